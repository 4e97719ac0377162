// Raster passes of the custom pipeline drawn on the machine's GL off screen and read back, each against the
// picture computed from the geometry and the shaders' arithmetic: a G-buffer and lighting graph as one pass of two
// subpasses and as two passes, a 4x multisample pass resolved into its target, and a depth-stencil target whose
// planes are cleared or kept each by its own operations.

#include "renderer/pipeline/custom/CustomPictureGraphs.h"

namespace qz::render::pictures {
namespace {

using RasterPassPicturesGLES3 = PictureGraphsOn<Surface::Offscreen>;

TEST_F(RasterPassPicturesGLES3, AGBufferAndLightingPassOfTwoSubpassesDrawsWhatTwoPassesDraw) { gbufferPicture(); }

TEST_F(RasterPassPicturesGLES3, AMultisamplePassResolvesPartialCoverageAtTheEdgesOfARotatedQuad) {
    multisamplePicture();
}

TEST_F(RasterPassPicturesGLES3, DepthAndStencilPlanesAreClearedOrKeptEachByItsOwnOperations) {
    depthStencilPicture();
}

} // namespace
} // namespace qz::render::pictures
