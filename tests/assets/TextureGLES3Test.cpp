// Textures on the machine's own GL (headless): a decoded PNG read back from its device texture, and a quad drawn
// with the built-in checkerboard compared with the picture the test computes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/gfx-gles3/GLES3Pictures.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"

#include "assets/BuiltinResMgr.h"
#include "assets/ImageAsset.h"
#include "assets/Texture2D.h"
#include "image/Image.h"
#include "image/ImageFixtures.h"

namespace qz::gfx::testing_gles3 {
namespace {

using qz::test::Bytes;

class TexturesGLES3 : public GLES3DeviceTest {};

TEST_F(TexturesGLES3, DecodedPngReadsBackByteForByte) {
    // An odd width, so that rows are not 4-byte aligned in the file's row size either.
    const Bytes pixels = qz::test::patternRgba(13, 7);
    const Bytes file = qz::test::rgbaPng(13, 7, pixels);
    IntrusivePtr<Image> image = new Image();
    ASSERT_TRUE(image->initWithImageData(file.data(), static_cast<uint32_t>(file.size())));
    IntrusivePtr<ImageAsset> asset = new ImageAsset();
    asset->setNativeAsset(image.get());
    IntrusivePtr<Texture2D> texture = new Texture2D();
    texture->setImage(asset.get());
    texture->onLoaded();
    ASSERT_NE(texture->getGFXTexture(), nullptr);
    EXPECT_EQ(readBack(texture->getGFXTextureWithAllLevels(), 13, 7), pixels);
    texture->releaseTexture();
}

TEST_F(TexturesGLES3, QuadSamplingTheDefaultTextureShowsTheCheckerboard) {
    BuiltinResMgr manager;
    manager.initBuiltinRes();
    auto *checker = dynamic_cast<Texture2D *>(manager.getAsset("default-texture"));
    ASSERT_NE(checker, nullptr);
    checker->setFilters(Filter::POINT, Filter::POINT);

    // One quad over the whole target; each of the 16 x 16 texels covers 2 x 2 pixels, dark where the texel's row
    // and column are both below 8 or both from 8 on (texture row 0 lies at the bottom, as the target's row 0).
    drawing::Picture picture{"default texture", drawing::kTexturedFS,
                             {drawing::quad(-1, -1, 1, 1, 0, {255, 255, 255, 255})}, true, false, 0,
                             [](uint32_t x, uint32_t y) {
                                 const uint8_t grey = (x / 2 < 8) == (y / 2 < 8) ? 0x55 : 0xDD;
                                 return drawing::Rgba{grey, grey, grey, 0xFF};
                             }};
    picture.texture = checker->getGFXTexture();
    picture.sampler = checker->getGFXSampler();
    const std::vector<uint8_t> pixels = drawing::draw(device, picture);
    std::string firstOff;
    const uint32_t off = drawing::pixelsOff(pixels, picture, 5, firstOff);
    EXPECT_LE(off * 1000, drawing::kSize * drawing::kSize) << off << " pixels off, first " << firstOff;
}

} // namespace
} // namespace qz::gfx::testing_gles3
