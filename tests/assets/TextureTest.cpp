// Textures on a device that records what it is asked: the device textures they make (kind, levels, flags), every
// upload with its bytes, the sampler settings and the events the scripts listen to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Before the log capture: its qz::testing would hide ::testing inside this header.
#include "renderer/gfx-device/GfxTestSupport.h"

#include "3d/misc/ArrayBuffer.h"
#include "assets/BuiltinResMgr.h"
#include "assets/ImageAsset.h"
#include "assets/Texture2D.h"
#include "assets/TextureCube.h"
#include "base/IdGenerator.h"
#include "base/LogCapture.h"
#include "core/platform/Debug.h"
#include "image/ImageFixtures.h"

namespace qz::test {
namespace {

using gfx::Filter;
using gfx::Format;

// An image asset over a new buffer of `length` bytes (a pattern), optionally with level sizes.
IntrusivePtr<ImageAsset> imageAsset(uint32_t width, uint32_t height, uint32_t format, uint32_t length,
                                    std::vector<uint32_t> levelSizes = {}, const std::string &url = {}) {
    IMemoryImageSource source;
    // The pattern is seeded with width + height cut to 8 bits, so a test can rebuild the same
    // bytes with payloadOf: 256 x 64 gives 320, which becomes 64. Images of equal size and length
    // therefore have equal bytes. The length is taken as given and not checked against the size,
    // which lets a test make an image that is too short.
    source.data = new ArrayBuffer(payloadOf(length, static_cast<uint8_t>(width + height)).data(), length);
    source.width = width;
    source.height = height;
    source.format = format;
    // Left empty, the image holds one level; otherwise the sizes tell where the levels lie, packed
    // one after another in the buffer.
    source.mipmapLevelDataSize = std::move(levelSizes);
    IntrusivePtr<ImageAsset> image = new ImageAsset();
    image->setNativeAsset(source);
    image->setUrl(url);
    return image;
}

// One level in format 35, which is RGBA8 with 4 bytes per texel, so 8 x 8 takes 256 bytes.
IntrusivePtr<ImageAsset> rgba(uint32_t width, uint32_t height) { return imageAsset(width, height, 35, width * height * 4); }

// Sizes of a full RGBA8 chain from width x height down to 1 x 1.
std::vector<uint32_t> rgbaChain(uint32_t width, uint32_t height) {
    // For 256 x 64 this gives 65536, 16384, 4096, 1024, 256, 64, 16, 8 and 4: nine levels, the
    // last three being 4 x 1, 2 x 1 and 1 x 1.
    std::vector<uint32_t> sizes;
    for (;;) {
        sizes.push_back(width * height * 4);
        if (width == 1 && height == 1) return sizes;
        // A side that has reached 1 stays there while the other goes on halving. Plain halving
        // would turn it into 0, and the 1 x 1 end test might not be met.
        width = width < 2 ? 1 : width / 2;
        height = height < 2 ? 1 : height / 2;
    }
}

// Gives the length of an image whose levels are packed without gaps, as imageAsset expects for a
// chain.
uint32_t total(const std::vector<uint32_t> &sizes) {
    uint32_t sum = 0;
    for (uint32_t s : sizes) sum += s;
    return sum;
}

// Gives its tests an initialised recording device. Textures are not handed the device; they find
// the current one themselves, which is why the tests without a device use plain TEST instead of
// this fixture.
class Textures : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests need not check for the
    // device themselves.
    void SetUp() override { ASSERT_TRUE(device.initialize(gfx::DeviceInfo{})); }
    // Also runs after a test that has destroyed the device itself, so destroying it twice has to
    // be harmless.
    void TearDown() override { device.destroy(); }

    // "level widthxheight layer" of every upload so far.
    std::vector<std::string> uploads() const {
        // Formats the record in call order, so comparing the list checks the order of the uploads
        // as well. A 16 x 16 upload to level 2 of layer 0 reads "2 16x16 0".
        std::vector<std::string> out;
        for (const auto &u : device.uploads) {
            out.push_back(std::to_string(u.region.texSubres.mipLevel) + " " + std::to_string(u.region.texExtent.width) +
                          "x" + std::to_string(u.region.texExtent.height) + " " +
                          std::to_string(u.region.texSubres.baseArrayLayer));
        }
        return out;
    }

    // Its upload list grows over the whole test; a test that wants to see the effect of one step
    // clears the list first.
    gfx::test::RecordingDevice device;
};

TEST_F(Textures, NewTextureDefaultsIdAndHash) {
    // The generator steps before it hands out a number, so 499 leads to 500. Fixing the counter
    // makes the ids, and the hashes made from them, independent of the tests that ran earlier.
    textureIdGenerator.setCounter(499);
    IntrusivePtr<Texture2D> first = new Texture2D();
    IntrusivePtr<Texture2D> second = new Texture2D();
    EXPECT_EQ(first->getId(), "Tex.500");
    EXPECT_EQ(second->getId(), "Tex.501");
    // The id's bytes folded from the seed 666, worked out apart from the engine.
    EXPECT_EQ(first->getHash(), 2357647436U);
    EXPECT_EQ(second->getHash(), 1007541377U);

    EXPECT_EQ(first->getPixelFormat(), 35U);
    EXPECT_EQ(first->_minFilter, Filter::LINEAR);
    EXPECT_EQ(first->_magFilter, Filter::LINEAR);
    EXPECT_EQ(first->_mipFilter, Filter::NONE);
    // One sum covers the three wrap modes and the anisotropy, which are all expected to be 0.
    EXPECT_EQ(first->_wrapS + first->_wrapT + first->_wrapR + first->getAnisotropy(), 0U);
    EXPECT_EQ(first->getWidth(), 1U);
    EXPECT_EQ(first->getHeight(), 1U);
    EXPECT_EQ(first->getSamplerInfo().cmpFunc, gfx::ComparisonFunc::ALWAYS);
    // The 1 x 1 default size does not mean that a device texture exists; it takes an image, a
    // create or a load to make one.
    EXPECT_EQ(first->getGFXTexture(), nullptr);
}

TEST_F(Textures, SamplerSettingsFetchTheSharedSamplerAndAnnounceIt) {
    IntrusivePtr<Texture2D> a = new Texture2D();
    IntrusivePtr<Texture2D> b = new Texture2D();
    std::vector<gfx::Sampler *> announced;
    // Listens to texture a alone, so the changes to b below add nothing to the list.
    a->getEventTarget().addEventListener<TextureBase::SamplerUpdated>(
        [&announced](TextureBase *, gfx::Sampler *sampler) { announced.push_back(sampler); });

    a->setFilters(Filter::POINT, Filter::POINT);
    a->setWrapMode(2, 1);
    // The same settings as a, made in the other order and with R given outright. Equal
    // descriptions must lead to the very same sampler object whatever the path to them.
    b->setWrapMode(2, 1, 2);
    b->setFilters(Filter::POINT, Filter::POINT);
    EXPECT_EQ(a->_wrapR, 2U) << "two wrap modes: R follows S";
    EXPECT_EQ(a->getGFXSampler(), b->getGFXSampler());
    // One announcement for the filters and one for the wrap modes; the last carries the sampler
    // the texture now uses.
    ASSERT_EQ(announced.size(), 2U);
    EXPECT_EQ(announced[1], a->getGFXSampler());
    // A single differing setting is enough to part the two textures' samplers.
    a->setAnisotropy(8);
    EXPECT_EQ(a->getSamplerInfo().maxAnisotropy, 8U);
    EXPECT_NE(a->getGFXSampler(), b->getGFXSampler());

    // Writing a field directly leaves the sampler description alone.
    a->_minFilter = Filter::LINEAR;
    EXPECT_EQ(a->getSamplerInfo().minFilter, Filter::POINT);

    a->_format = 1025;
    // The device format is derived from the stored number at the time of the call: 1025 gives
    // PVRTC_RGB4 and counts as an alpha atlas, and writing 35 back gives RGBA8 again.
    EXPECT_EQ(a->getGFXFormat(), Format::PVRTC_RGB4);
    EXPECT_TRUE(a->isAlphaAtlas());
    a->_format = 35;
    EXPECT_EQ(a->getGFXFormat(), Format::RGBA8);
}

TEST_F(Textures, DeserializeReadsTheSamplerString) {
    struct Case {
        const char *text;
        Filter min, mag, mip;
        uint32_t wrapS, wrapT, wrapR, anisotropy;
        size_t events;
    };
    // The fields of the text are min, mag, wrap S, wrap T, mip and anisotropy, the last two
    // optional. "1,1,0,2,2,8" thus means point filters, S 0, T 2, a linear mip filter and
    // anisotropy 8, with R following S. That is four settings and four events; "2,2,1,1" sets two.
    // With three fields nothing is applied and no event comes.
    const Case cases[] = {
        {"2,2,1,1", Filter::LINEAR, Filter::LINEAR, Filter::POINT, 1, 1, 1, 3, 2},
        {"1,1,0,2,2,8", Filter::POINT, Filter::POINT, Filter::LINEAR, 0, 2, 0, 8, 4},
        {",,1,1,0,2,2,8,", Filter::POINT, Filter::POINT, Filter::LINEAR, 0, 2, 0, 8, 4},
        {"2,2,1", Filter::POINT, Filter::POINT, Filter::POINT, 2, 2, 2, 3, 0},
        // A run of commas separates like one: the same as "2,2,1,1".
        {"2,2,,1,1", Filter::LINEAR, Filter::LINEAR, Filter::POINT, 1, 1, 1, 3, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        IntrusivePtr<Texture2D> texture = new Texture2D();
        // The starting values differ from a new texture's defaults, so a setting the text does not
        // name can be seen to keep its value, such as anisotropy 3 or the point mip filter.
        texture->setFilters(Filter::POINT, Filter::POINT);
        texture->setMipFilter(Filter::POINT);
        texture->setWrapMode(2, 2, 2);
        texture->setAnisotropy(3);
        size_t events = 0;
        // Added after the starting values are set, so that those calls are not counted.
        texture->getEventTarget().addEventListener<TextureBase::SamplerUpdated>(
            [&events](TextureBase *, gfx::Sampler *) { ++events; });
        // Calls the base class version by name, because Texture2D's own deserialize expects a
        // struct that holds this string, not the bare string.
        texture->TextureBase::deserialize(std::string(c.text), {});
        EXPECT_EQ(texture->getSamplerInfo().minFilter, c.min);
        EXPECT_EQ(texture->getSamplerInfo().magFilter, c.mag);
        EXPECT_EQ(texture->getSamplerInfo().mipFilter, c.mip);
        EXPECT_EQ(texture->_wrapS, c.wrapS);
        EXPECT_EQ(texture->_wrapT, c.wrapT);
        EXPECT_EQ(texture->_wrapR, c.wrapR);
        EXPECT_EQ(texture->getAnisotropy(), c.anisotropy);
        EXPECT_EQ(events, c.events);
    }
}

// The device's sampler cache goes with the device: a texture that fetched a sampler before hands out none after
// the device was destroyed, and a sampler change announces none.
TEST_F(Textures, ADestroyedDeviceLeavesTexturesWithoutSamplers) {
    IntrusivePtr<Texture2D> texture = new Texture2D();
    // The fetch has to come first: it gives the texture a sampler that it could wrongly hand out
    // again after the device is gone.
    ASSERT_NE(texture->getGFXSampler(), nullptr);
    std::vector<gfx::Sampler *> announced;
    texture->getEventTarget().addEventListener<TextureBase::SamplerUpdated>(
        [&announced](TextureBase *, gfx::Sampler *sampler) { announced.push_back(sampler); });
    device.destroy();
    EXPECT_EQ(texture->getGFXSampler(), nullptr);
    // The change is still announced once, with null in place of a sampler, so listeners must be
    // ready for null.
    texture->setFilters(Filter::POINT, Filter::POINT);
    ASSERT_EQ(announced.size(), 1U);
    EXPECT_EQ(announced[0], nullptr);
}

TEST(TexturesWithoutDevice, SamplerIsNoneWithDiagnostic9302) {
    IntrusivePtr<Texture2D> texture = new Texture2D();
    int events = 0;
    texture->getEventTarget().addEventListener<TextureBase::SamplerUpdated>(
        [&events](TextureBase *, gfx::Sampler *sampler) {
            EXPECT_EQ(sampler, nullptr);
            ++events;
        });
    // Without a device the setting is stored and announced all the same; just the sampler is
    // missing.
    texture->setFilters(Filter::POINT, Filter::LINEAR);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(texture->getSamplerInfo().minFilter, Filter::POINT);
    // The capture covers the getter alone, so the single line expected below belongs to that call
    // and not to the filter change before it.
    const auto lines = testing::parseLog(testing::captureStdout([&] { EXPECT_EQ(texture->getGFXSampler(), nullptr); }));
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].level, "ERROR");
    EXPECT_EQ(lines[0].message, "error error 9302, please go to " + debug::ERROR_MAP_URL + "#9302 to see details.");
}

// Level counts and the generate-mipmaps flag follow the mip filter, the size and whether the format is compressed.
TEST_F(Textures, DeviceTextureLevelsAndGenerateFlag) {
    struct Case {
        const char *name;
        uint32_t width, height, format, length;
        Filter mip;
        uint32_t levels;
        bool generate;
    };
    // A full chain has one level per halving down to 1: 64 gives 7, 32 x 16 gives 6 and 16 gives
    // 5. The 100 x 100 image, not a power of two, stays at one level in spite of its mip filter.
    // Compressed formats get the levels but not the generate flag. Their lengths count half a byte
    // per pixel, so 16 x 16 takes 128 bytes.
    const Case cases[] = {
        {"RGBA8 64 x 64, mip filter", 64, 64, 35, 64 * 64 * 4, Filter::LINEAR, 7, true},
        {"ETC_RGB8 64 x 64, mip filter", 64, 64, 72, 64 * 64 / 2, Filter::LINEAR, 7, false},
        {"RGBA8 64 x 64, no mip filter", 64, 64, 35, 64 * 64 * 4, Filter::NONE, 1, false},
        {"RGBA8 100 x 100, mip filter", 100, 100, 35, 100 * 100 * 4, Filter::LINEAR, 1, false},
        {"alpha atlas 1026 32 x 16, mip filter", 32, 16, 1026, 32 * 16 / 2, Filter::POINT, 6, false},
        // The device here takes any format; the GL of this machine cannot sample PVRTC.
        {"PVRTC_RGBA4 16 x 16, mip filter", 16, 16, 86, 16 * 16 / 2, Filter::LINEAR, 5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IntrusivePtr<Texture2D> texture = new Texture2D();
        // Set before loading, because the level count and the generate flag are fixed when the
        // device texture is created.
        texture->setMipFilter(c.mip);
        // Hands over the image without uploading it; onLoaded then creates the device texture and
        // uploads. The list checked after the loop would otherwise hold two entries per case.
        texture->syncMipmapsForJS({imageAsset(c.width, c.height, c.format, c.length)});
        texture->onLoaded();
        gfx::Texture *created = texture->getGFXTextureWithAllLevels();
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->getInfo().levelCount, c.levels);
        EXPECT_EQ(gfx::hasFlag(created->getInfo().flags, gfx::TextureFlagBit::GEN_MIPMAP), c.generate);
        EXPECT_EQ(created->getInfo().usage, gfx::TextureUsageBit::TRANSFER_DST | gfx::TextureUsageBit::SAMPLED |
                                                gfx::TextureUsageBit::COLOR_ATTACHMENT);
        EXPECT_EQ(created->getFormat(), texture->getGFXFormat());
        // getGFXTexture is a view over the texture with all levels, and here its range covers the
        // whole chain.
        EXPECT_EQ(texture->getGFXTexture()->getViewInfo().levelCount, c.levels);
        EXPECT_TRUE(texture->isLoaded());
    }
    // One upload per case, collected over the loop: a single-level image fills level 0 even where
    // the texture has seven levels.
    EXPECT_EQ(uploads(),
              (std::vector<std::string>{"0 64x64 0", "0 64x64 0", "0 64x64 0", "0 100x100 0", "0 32x16 0", "0 16x16 0"}));
    // The last case is the 16 x 16 one, whose 16 x 16 / 2 bytes arrive whole.
    EXPECT_EQ(device.uploads.back().bytes.size(), 128U);
}

// A chain of a non-square texture ends in levels one texel high: they upload at 2 x 1 and 1 x 1.
TEST_F(Textures, NonSquareChainUploadsEveryLevel) {
    IntrusivePtr<Texture2D> texture = new Texture2D();
    texture->setMipFilter(Filter::LINEAR);
    const std::vector<uint32_t> sizes = rgbaChain(256, 64);
    ASSERT_EQ(sizes.size(), 9U);
    // One image carries the whole chain, and the level sizes tell the texture where to cut it.
    texture->syncMipmapsForJS({imageAsset(256, 64, 35, total(sizes), sizes)});
    texture->onLoaded();
    EXPECT_EQ(texture->mipmapLevel(), 9U);
    EXPECT_EQ(uploads(), (std::vector<std::string>{"0 256x64 0", "1 128x32 0", "2 64x16 0", "3 32x8 0", "4 16x4 0",
                                                    "5 8x2 0", "6 4x1 0", "7 2x1 0", "8 1x1 0"}));
    // Each level's bytes are the level's own part of the chain.
    EXPECT_EQ(device.uploads[7].bytes.size(), 8U);
    // Levels 7 and 8 take the last 8 + 4 bytes, so level 7 starts 12 bytes before the end of the
    // chain. The seed is the one imageAsset uses for this size.
    EXPECT_EQ(device.uploads[7].bytes[0], payloadOf(total(sizes), static_cast<uint8_t>(256 + 64))[total(sizes) - 12]);
}

TEST_F(Textures, ImagesPerLevelAndPartialUpdates) {
    IntrusivePtr<Texture2D> chain = new Texture2D();
    // The seven levels come from the image's own chain, as the mip filter is still the default
    // NONE. setImage uploads at once, with no onLoaded needed.
    chain->setImage(imageAsset(64, 64, 35, total(rgbaChain(64, 64)), rgbaChain(64, 64)).get());
    EXPECT_EQ(uploads().size(), 7U);
    EXPECT_EQ(uploads().back(), "6 1x1 0");

    device.uploads.clear();
    IntrusivePtr<Texture2D> two = new Texture2D();
    // With a list of images, the place in the list is the level. The upload size comes from the
    // level and not from the image, so the second 8 x 8 image is uploaded as 4 x 4.
    two->setMipmaps({rgba(8, 8), rgba(8, 8)});
    EXPECT_EQ(two->mipmapLevel(), 2U);
    EXPECT_EQ(uploads(), (std::vector<std::string>{"0 8x8 0", "1 4x4 0"}));

    device.uploads.clear();
    // A count of 0 means from the first level to the end, here levels 2 to 6.
    chain->updateMipmaps(2, 0);
    EXPECT_EQ(uploads(), (std::vector<std::string>{"2 16x16 0", "3 8x8 0", "4 4x4 0", "5 2x2 0", "6 1x1 0"}));
    device.uploads.clear();
    // A start of 1 and a count of 2 give levels 1 and 2. The next call starts at 7, past the last
    // level 6, and uploads nothing.
    chain->updateMipmaps(1, 2);
    chain->updateMipmaps(7, 0);
    EXPECT_EQ(uploads(), (std::vector<std::string>{"1 32x32 0", "2 16x16 0"}));
}

TEST_F(Textures, ImagesWithoutPixelsAndShortImages) {
    IntrusivePtr<Texture2D> texture = new Texture2D();
    int assigned = 0;
    texture->getEventTarget().addEventListener<SimpleTexture::AfterAssignImage>(
        [&assigned](SimpleTexture *, ImageAsset *) { ++assigned; });
    // Creating by size makes a device texture of one RGBA8 level without any image, so there is
    // nothing to upload.
    texture->create(4, 4);
    EXPECT_EQ(texture->getGFXTextureWithAllLevels()->getInfo().levelCount, 1U);
    EXPECT_EQ(texture->getGFXTextureWithAllLevels()->getFormat(), Format::RGBA8);
    EXPECT_TRUE(device.uploads.empty());

    IntrusivePtr<ImageAsset> empty = new ImageAsset();
    // An image without data is passed over: no event tells listeners of an assignment that did not
    // happen.
    texture->assignImage(empty.get(), 0);
    EXPECT_EQ(assigned, 0);

    // 63 bytes for a 4 x 4 RGBA8 level: refused, nothing read past the image.
    IntrusivePtr<ImageAsset> shortImage = imageAsset(4, 4, 35, 63);
    // The level needs 4 x 4 x 4 = 64 bytes and the image is one short. The refusal has to come
    // before both the upload and the event.
    const auto lines = testing::parseLog(testing::captureStdout([&] { texture->assignImage(shortImage.get(), 0); }));
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].level, "ERROR");
    EXPECT_EQ(lines[0].message, "Texture upload refused: level 0 of 4 x 4 needs 64 bytes of RGBA8, the image holds 63");
    EXPECT_TRUE(device.uploads.empty());
    EXPECT_EQ(assigned, 0);

    texture->assignImage(rgba(4, 4).get(), 0);
    texture->uploadData(std::span<const uint8_t>(payloadOf(64, 1)));
    // The texture was created with one level, so this call adds no upload to the two before it.
    texture->assignImage(rgba(4, 4).get(), 1); // no level 1
    EXPECT_EQ(uploads(), (std::vector<std::string>{"0 4x4 0", "0 4x4 0"}));
    EXPECT_EQ(assigned, 2);
}

TEST_F(Textures, ImageListsSizeAndDescription) {
    IntrusivePtr<Texture2D> texture = new Texture2D();
    EXPECT_FALSE(texture->validate());
    // The image's url becomes the name in the description and the result of toString, and its size
    // becomes the texture's.
    texture->setImage(imageAsset(256, 128, 35, 256 * 128 * 4, {}, "a/b.png").get());
    EXPECT_TRUE(texture->validate());
    EXPECT_EQ(texture->description(), "<qz.Texture2D | Name = a/b.png | Dimension256 x 128>");
    EXPECT_EQ(texture->toString(), "a/b.png");

    std::vector<gfx::Texture *> updates;
    texture->getEventTarget().addEventListener<SimpleTexture::TextureUpdated>(
        [&updates](SimpleTexture *, gfx::Texture *t) { updates.push_back(t); });
    // Taking the image away drops the size to 0 x 0 and the device texture to null, and tells
    // listeners so with a null texture. The pixel format stays as it was.
    texture->setImage(nullptr);
    EXPECT_FALSE(texture->validate());
    EXPECT_EQ(texture->getWidth(), 0U);
    EXPECT_EQ(texture->getPixelFormat(), 35U);
    EXPECT_EQ(texture->getGFXTexture(), nullptr);
    EXPECT_EQ(updates, (std::vector<gfx::Texture *>{nullptr}));
    EXPECT_EQ(texture->description(), "<qz.Texture2D | Name =  | Dimension0 x 0>");

    // A value of the wrong type is reported in one line and otherwise ignored; the texture stays
    // usable for the proper call that follows.
    const auto log = testing::parseLog(testing::captureStdout([&] { texture->deserialize(42, {}); }));
    ASSERT_EQ(log.size(), 1U);
    EXPECT_EQ(log[0].message, "serializedData is not ITexture2DSerializeData");
    // The three names give three mipmap entries, and the string goes through the same sampler
    // parsing as in the base class: its third field sets wrap S to 2.
    texture->deserialize(ITexture2DSerializeData{"1,1,2,2", {"u1", "u2", "u3"}}, {});
    EXPECT_EQ(texture->getMipmaps().size(), 3U);
    EXPECT_EQ(texture->_wrapS, 2U);
}

TEST_F(Textures, MipRangeIsClampedToTheTexture) {
    IntrusivePtr<Texture2D> texture = new Texture2D();
    texture->setMipFilter(Filter::LINEAR);
    texture->setImage(rgba(64, 64).get());
    ASSERT_EQ(texture->mipmapLevel(), 7U);

    // The assertion reports the reversed range but does not stop the call, so both numbers are
    // stored as given.
    const auto lines = testing::parseLog(testing::captureStdout([&] { texture->setMipRange(3, 1); }));
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].level, "FATAL");
    EXPECT_EQ(lines[0].message, "assert assert 3124, please go to " + debug::ERROR_MAP_URL + "#3124 to see details.");
    EXPECT_EQ(texture->getBaseLevel(), 3U);
    EXPECT_EQ(texture->getMaxLevel(), 1U);
    // The reversed range would give a level count that wraps; the view is one level at the base instead.
    EXPECT_EQ(texture->getGFXTexture()->getViewInfo().baseLevel, 3U);
    EXPECT_EQ(texture->getGFXTexture()->getViewInfo().levelCount, 1U);

    // Both ends lie past the last level 6, so the view is pinned to that one level.
    texture->setMipRange(9, 20);
    EXPECT_EQ(texture->getGFXTexture()->getViewInfo().baseLevel, 6U);
    EXPECT_EQ(texture->getGFXTexture()->getViewInfo().levelCount, 1U);
    // Both ends are included: 2, 3 and 4 make three levels.
    texture->setMipRange(2, 4);
    EXPECT_EQ(texture->getGFXTexture()->getViewInfo().baseLevel, 2U);
    EXPECT_EQ(texture->getGFXTexture()->getViewInfo().levelCount, 3U);

    // An end of 0 sticks: asking for 0 to 5 straight after it leaves the end at 0 and the view at
    // one level.
    texture->setMipRange(0, 0);
    texture->setMipRange(0, 5);
    EXPECT_EQ(texture->getMaxLevel(), 0U);
    EXPECT_EQ(texture->getGFXTexture()->getViewInfo().levelCount, 1U);
}

// The list must hold at least six images, as they are taken by index without a check. They fill
// the members in their declared order, in which index 4 is the top face.
ITextureCubeMipmap faces(const std::vector<IntrusivePtr<ImageAsset>> &six) {
    return {six[0], six[1], six[2], six[3], six[4], six[5]};
}

std::vector<IntrusivePtr<ImageAsset>> chainFaces(uint32_t side, size_t levels) {
    std::vector<uint32_t> sizes = rgbaChain(side, side);
    // Cuts the chain after the wanted number of levels. A side of 16 has five, so asking for more
    // would append levels of size 0.
    sizes.resize(levels);
    std::vector<IntrusivePtr<ImageAsset>> six;
    for (int f = 0; f < 6; ++f) six.push_back(imageAsset(side, side, 35, total(sizes), sizes));
    return six;
}

TEST_F(Textures, CubeFacesUploadToTheirLayers) {
    IntrusivePtr<TextureCube> cube = new TextureCube();
    cube->setMipmapsForJS({faces(chainFaces(16, 5))});
    cube->onLoaded();
    // Five levels of six faces give the 30 uploads.
    ASSERT_EQ(device.uploads.size(), 30U);
    const gfx::Texture *created = cube->getGFXTextureWithAllLevels();
    EXPECT_EQ(created->getInfo().type, gfx::TextureType::CUBE);
    EXPECT_EQ(created->getInfo().layerCount, 6U);
    EXPECT_EQ(cube->getGFXTexture()->getViewInfo().layerCount, 6U);
    for (uint32_t level = 0; level < 5; ++level) {
        std::vector<uint32_t> layers;
        for (uint32_t f = 0; f < 6; ++f) {
            // Uploads go level by level with the six faces inside, so face f of level 2 is at 12 +
            // f.
            const auto &u = device.uploads[level * 6 + f];
            EXPECT_EQ(u.region.texSubres.mipLevel, level);
            layers.push_back(u.region.texSubres.baseArrayLayer);
        }
        // The faces are visited in the order of the mipmap's members, which is not the order of
        // the device's layers. The top face, fifth in the list, goes to layer 2.
        EXPECT_EQ(layers, (std::vector<uint32_t>{4, 5, 1, 0, 2, 3})) << "level " << level;
    }

    // One face with a shorter chain: no cube at all.
    device.uploads.clear();
    auto six = chainFaces(16, 5);
    // Four levels against five on the other faces. The whole cube is refused instead of leaving
    // one layer without its last level.
    six[4] = chainFaces(16, 4)[4]; // top
    IntrusivePtr<TextureCube> uneven = new TextureCube();
    uneven->setImage(faces(six));
    EXPECT_EQ(uneven->getGFXTextureWithAllLevels(), nullptr);
    EXPECT_TRUE(device.uploads.empty());
    // validate looks at the images, which are present, and not at the device texture, which is
    // missing.
    EXPECT_TRUE(uneven->validate());

    // Textures in groups of six, layer order; the thirteenth is left out.
    std::vector<IntrusivePtr<Texture2D>> owned;
    // Raw pointers for the call; the owning list above keeps the textures alive meanwhile.
    std::vector<Texture2D *> flat;
    for (int i = 0; i < 13; ++i) {
        owned.push_back(new Texture2D());
        // The first six are 8 x 8 and the rest 4 x 4, so that the two groups form two levels of
        // one chain.
        owned.back()->setImage(rgba(i < 6 ? 8 : 4, i < 6 ? 8 : 4).get());
        flat.push_back(owned.back().get());
    }
    IntrusivePtr<TextureCube> fromArray = TextureCube::fromTexture2DArray(flat);
    // 13 / 6 leaves two full groups. The first texture of a group is the right face and the sixth
    // the back one, hence index 0 for level 0 and 6 + 5 = 11 for level 1.
    ASSERT_EQ(fromArray->getMipmaps().size(), 2U);
    EXPECT_EQ(fromArray->getMipmaps()[0].right.get(), owned[0]->getImage());
    EXPECT_EQ(fromArray->getMipmaps()[1].back.get(), owned[11]->getImage());
    EXPECT_EQ(fromArray->mipmapLevel(), 2U);
}

// A mipmap atlas per face: level 0 on top, the smaller levels side by side in the band below it.
TEST_F(Textures, AtlasLevelsAreCutFromTheBandBelowLevelZero) {
    constexpr uint32_t kW0 = 128;
    // Level 0 takes 128 rows and the band 64, in all 192 rows of 128 pixels or 98304 bytes.
    const uint32_t atlasBytes = (kW0 * kW0 + kW0 * 64) * 4;
    std::vector<IntrusivePtr<ImageAsset>> six;
    for (int f = 0; f < 6; ++f) six.push_back(imageAsset(kW0, kW0 + 64, 35, atlasBytes));
    TextureCubeMipmapAtlasInfo atlas;
    atlas.atlas = faces(six);
    // An entry reads left, top, width, height, level. Both smaller levels start at row 128, with
    // level 2 to the right of level 1.
    atlas.layout = {{0, 0, 128, 128, 0}, {0, 128, 64, 64, 1}, {64, 128, 32, 32, 2}};

    IntrusivePtr<TextureCube> cube = new TextureCube();
    // The mode decides how the images are read, so it is set before onLoaded creates the texture.
    cube->_mipmapMode = TextureCube::MIPMAP_MODE_ATLAS;
    cube->setMipFilter(Filter::LINEAR);
    cube->setMipmapAtlasForJS(atlas);
    cube->onLoaded();
    EXPECT_TRUE(cube->isUsingOfflineMipmaps());
    EXPECT_TRUE(cube->validate());
    ASSERT_NE(cube->getGFXTextureWithAllLevels(), nullptr);
    // The levels come ready-made from the atlas, so the linear mip filter must not make the device
    // generate its own over them.
    EXPECT_FALSE(gfx::hasFlag(cube->getGFXTextureWithAllLevels()->getInfo().flags, gfx::TextureFlagBit::GEN_MIPMAP));
    // Three levels listed in the layout times six faces. Level 2 therefore starts at upload 12.
    ASSERT_EQ(device.uploads.size(), 18U);
    const Bytes source = payloadOf(atlasBytes, static_cast<uint8_t>(kW0 + kW0 + 64));
    const auto &level2 = device.uploads[12];
    EXPECT_EQ(level2.region.texSubres.mipLevel, 2U);
    EXPECT_EQ(level2.region.texExtent.width, 32U);
    // Row 0 of level 2 starts at pixel 128 x 128 + 64; row 1 one atlas row (128 pixels) further.
    EXPECT_EQ(Bytes(level2.bytes.begin(), level2.bytes.begin() + 128),
              Bytes(source.begin() + (kW0 * kW0 + 64) * 4, source.begin() + (kW0 * kW0 + 64) * 4 + 128));
    // Cutting packs the rows tightly: a row of level 2 is 32 x 4 = 128 bytes, while in the atlas
    // the next row lies 128 x 4 = 512 bytes further on.
    EXPECT_EQ(Bytes(level2.bytes.begin() + 128, level2.bytes.begin() + 256),
              Bytes(source.begin() + (kW0 * kW0 + kW0 + 64) * 4, source.begin() + (kW0 * kW0 + kW0 + 64) * 4 + 128));
}

TEST_F(Textures, AtlasCutsOutsideTheImageOrOfBlockFormatsAreRefused) {
    TextureCubeMipmapAtlasInfo atlas;
    std::vector<IntrusivePtr<ImageAsset>> six;
    // Room for level 0 and the band's first rows only.
    for (int f = 0; f < 6; ++f) six.push_back(imageAsset(16, 20, 35, (16 * 16 + 16 * 4) * 4));
    atlas.atlas = faces(six);
    // Level 1 would use rows 16 to 23, but the image ends after row 19. Level 2 fits in height,
    // but 12 + 8 = 20 goes past the width of 16.
    atlas.layout = {{0, 0, 16, 16, 0}, {0, 16, 8, 8, 1}, {12, 16, 8, 4, 2}};
    IntrusivePtr<TextureCube> cube = new TextureCube();
    const auto lines = testing::parseLog(testing::captureStdout([&] { cube->setMipmapAtlas(atlas); }));
    // Level 1 needs 8 rows of the band, level 2 reaches past the atlas width: only level 0 is cut.
    EXPECT_EQ(lines.size(), 12U);
    EXPECT_EQ(lines[0].message, "TextureCube: level 1 (8 x 8 at 0) lies outside the 1280 bytes of the front atlas image");
    // A refused cut does not take the others with it: level 0 still reaches all six faces.
    EXPECT_EQ(uploads().size(), 6U);

    std::vector<IntrusivePtr<ImageAsset>> etc;
    for (int f = 0; f < 6; ++f) etc.push_back(imageAsset(16, 20, 72, 256));
    atlas.atlas = faces(etc);
    IntrusivePtr<TextureCube> compressed = new TextureCube();
    const auto refused = testing::parseLog(testing::captureStdout([&] { compressed->setMipmapAtlas(atlas); }));
    // The format is turned down once for the whole atlas, before any cutting, so there is one line
    // instead of one per face or level, and no device texture.
    ASSERT_EQ(refused.size(), 1U);
    EXPECT_EQ(refused[0].message, "TextureCube: the mipmap atlas is in the compressed format 72 and cannot be cut into levels");
    EXPECT_EQ(compressed->getGFXTextureWithAllLevels(), nullptr);
}

TEST_F(Textures, CubeResetReportsAReversedRange) {
    IntrusivePtr<TextureCube> cube = new TextureCube();
    ITexture2DCreateInfo info;
    info.width = 8;
    info.height = 8;
    info.baseLevel = 2;
    info.maxLevel = 1;
    // The cube reports a range whose base 2 lies above its end 1. The flat texture below takes the
    // same description without a word.
    const auto lines = testing::parseLog(testing::captureStdout([&] { cube->reset(info); }));
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].level, "FATAL");
    IntrusivePtr<Texture2D> flat = new Texture2D();
    EXPECT_TRUE(testing::captureStdout([&] { flat->reset(info); }).empty());
}

// A manager made later (a script's) is published until it goes; then the newest one still alive is again, and an
// earlier one going leaves the published one alone.
TEST(BuiltinResMgrInstance, ALaterManagerIsPublishedWhileItLives) {
    // A manager publishes itself when constructed. No device is needed for this, as the textures
    // are made later by initBuiltinRes.
    auto engines = std::make_unique<BuiltinResMgr>();
    {
        BuiltinResMgr scripts;
        EXPECT_EQ(BuiltinResMgr::getInstance(), &scripts);
    }
    EXPECT_EQ(BuiltinResMgr::getInstance(), engines.get());
    auto later = std::make_unique<BuiltinResMgr>();
    // The older manager goes first here, so its destructor must not clear or replace the newer one
    // that is published.
    engines.reset();
    EXPECT_EQ(BuiltinResMgr::getInstance(), later.get());
    later.reset();
    EXPECT_EQ(BuiltinResMgr::getInstance(), nullptr);
}

TEST_F(Textures, BuiltinTexturesAreMadeOnceWithTheirPixels) {
    BuiltinResMgr manager;
    EXPECT_EQ(BuiltinResMgr::getInstance(), &manager);
    EXPECT_TRUE(manager.initBuiltinRes());
    const size_t uploadsAfterFirst = device.uploads.size();
    // A second call succeeds without doing the work again, so callers need not know whether it has
    // run.
    EXPECT_TRUE(manager.initBuiltinRes());
    EXPECT_EQ(device.uploads.size(), uploadsAfterFirst);
    // Each texture is made from its image and then loaded, which uploads it again: 2 x (6 + 4 x 6).
    EXPECT_EQ(uploadsAfterFirst, 60U);

    // Looks the asset up by name and returns the bytes of the first upload to its device texture.
    // The reference points into the device's upload list, so it is good only while nothing more is
    // uploaded.
    auto pixelsOf = [&](const char *name) -> const Bytes & {
        auto *texture = dynamic_cast<SimpleTexture *>(manager.getAsset(name));
        EXPECT_NE(texture, nullptr) << name;
        for (const auto &u : device.uploads) {
            if (texture != nullptr && u.texture == texture->getGFXTextureWithAllLevels()) return u.bytes;
        }
        // Gives the reference something that outlives the call when no upload matches, so the
        // comparison fails instead of reading a dead object.
        static const Bytes none;
        return none;
    };
    EXPECT_EQ(pixelsOf("grey-texture"), filledSamples(4, {0x77, 0x77, 0x77, 0xFF}));
    EXPECT_EQ(pixelsOf("black-texture"), filledSamples(4, {0, 0, 0, 0xFF}));
    EXPECT_EQ(pixelsOf("empty-texture"), filledSamples(4, {0, 0, 0, 0}));
    EXPECT_EQ(pixelsOf("white-texture"), filledSamples(4, {0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(pixelsOf("normal-texture"), filledSamples(4, {0x7F, 0x7F, 0xFF, 0xFF}));
    const Bytes &checker = pixelsOf("default-texture");
    ASSERT_EQ(checker.size(), 16U * 16U * 4U);
    // Picks one texel of the 16 x 16 picture: row 8, column 0 starts at byte 8 x 16 x 4 = 512.
    auto at = [&checker](uint32_t row, uint32_t column) {
        return Bytes(checker.begin() + (row * 16 + column) * 4, checker.begin() + (row * 16 + column) * 4 + 4);
    };
    // One texel from each quarter: top left and bottom right are dark, the other two light.
    EXPECT_EQ(at(0, 0), (Bytes{0x55, 0x55, 0x55, 0xFF}));
    EXPECT_EQ(at(0, 8), (Bytes{0xDD, 0xDD, 0xDD, 0xFF}));
    EXPECT_EQ(at(8, 0), (Bytes{0xDD, 0xDD, 0xDD, 0xFF}));
    EXPECT_EQ(at(15, 15), (Bytes{0x55, 0x55, 0x55, 0xFF}));

    auto *cube = dynamic_cast<TextureCube *>(manager.getAsset("default-cube-texture"));
    ASSERT_NE(cube, nullptr);
    // The built-in cube is given a point mip filter, while the flat texture below keeps the
    // default NONE.
    EXPECT_EQ(cube->getSamplerInfo().mipFilter, Filter::POINT);
    EXPECT_EQ(cube->getUuid(), "default-cube-texture");
    EXPECT_EQ(dynamic_cast<TextureBase *>(manager.getAsset("default-texture"))->getSamplerInfo().mipFilter, Filter::NONE);
    for (const char *name : {"black-cube-texture", "grey-cube-texture", "white-cube-texture"}) {
        EXPECT_NE(dynamic_cast<TextureCube *>(manager.getAsset(name)), nullptr) << name;
    }

    IntrusivePtr<Texture2D> other = new Texture2D();
    Asset *white = manager.getAsset("white-texture");
    // A name already taken keeps its first asset, so a built-in cannot be replaced this way. A
    // free name is registered, and an unknown one gives null.
    manager.addAsset("white-texture", other.get());
    EXPECT_EQ(manager.getAsset("white-texture"), white);
    manager.addAsset("mine", other.get());
    EXPECT_EQ(manager.getAsset("mine"), other.get());
    EXPECT_EQ(manager.getAsset("never-registered"), nullptr);
}

// Covers the simplest case, one manager in a scope: with no older one to fall back on, the
// published pointer must become null and not point at the dead object.
TEST(BuiltinResources, TheInstanceIsClearedWithTheManager) {
    {
        BuiltinResMgr manager;
        EXPECT_EQ(BuiltinResMgr::getInstance(), &manager);
    }
    EXPECT_EQ(BuiltinResMgr::getInstance(), nullptr);
}

} // namespace
} // namespace qz::test
