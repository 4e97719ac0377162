// The custom pipeline's pictures drawn into a window: an SDL window on a private X server, whose swapchain each
// picture's last pass draws into (the multisample pass resolves into it), read back from the server and compared
// with the same computed pictures as off screen.

#include "renderer/pipeline/custom/CustomPictureGraphs.h"

namespace qz::render::pictures {
namespace {

using CustomPicturesWindowGLES3 = PictureGraphsOn<Surface::Window>;

TEST_F(CustomPicturesWindowGLES3, AGBufferAndLightingPassOfTwoSubpassesDrawsWhatTwoPassesDraw) { gbufferPicture(); }

TEST_F(CustomPicturesWindowGLES3, AMultisamplePassResolvedIntoTheWindowShowsPartialCoverageAtTheEdges) {
    multisamplePicture();
}

TEST_F(CustomPicturesWindowGLES3, ARasterPassSamplesTheGradientTheComputePassBeforeItWrote) { gradientPicture(); }

TEST_F(CustomPicturesWindowGLES3, AThousandInstancedBoxesAreThePlainPictureWithAHundredthOfTheDraws) {
    instancedPicture();
}

TEST_F(CustomPicturesWindowGLES3, DepthAndStencilPlanesAreClearedOrKeptEachByItsOwnOperations) {
    depthStencilPicture();
}

} // namespace
} // namespace qz::render::pictures
