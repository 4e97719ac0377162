// A compute pass of the custom pipeline on the machine's GL, off screen: its dispatch writes a gradient into a
// storage texture, and the next raster pass samples that texture into its target, read back as the gradient
// computed from the texel coordinates.

#include "renderer/pipeline/custom/CustomPictureGraphs.h"

namespace qz::render::pictures {
namespace {

using ComputePicturesGLES3 = PictureGraphsOn<Surface::Offscreen>;

TEST_F(ComputePicturesGLES3, ARasterPassSamplesTheGradientTheComputePassBeforeItWrote) { gradientPicture(); }

} // namespace
} // namespace qz::render::pictures
