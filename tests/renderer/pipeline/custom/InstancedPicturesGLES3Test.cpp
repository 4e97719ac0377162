// A thousand boxes drawn by the custom pipeline on the machine's GL, off screen: once with an instanced material
// and once with a plain one. Both frames are the computed grid of boxes, and the instanced frame hands the device
// at most a hundredth of the draws of the plain one.

#include "renderer/pipeline/custom/CustomPictureGraphs.h"

namespace qz::render::pictures {
namespace {

using InstancedPicturesGLES3 = PictureGraphsOn<Surface::Offscreen>;

TEST_F(InstancedPicturesGLES3, AThousandInstancedBoxesAreThePlainPictureWithAHundredthOfTheDraws) {
    instancedPicture();
}

} // namespace
} // namespace qz::render::pictures
