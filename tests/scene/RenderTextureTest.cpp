/*
 * Drives a render texture through a real Root on top of a device double, so sizes, attachments and
 * pixel reads can be checked without a GPU. The fixture's make() builds each texture on that
 * device, and a later readPixels ends in copyTextureToBuffers, which stores the requested region
 * and fills the caller's buffer with a known byte. A test can then compare both what was asked of
 * the device and what came back. Teardown has a fixed order, because textures, windows and root
 * all depend on the device, which goes last.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/QZObject.h"
#include "scene/FrameTestSupport.h"
#include "scene/RenderTexture.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"

namespace qz {
namespace {

// The frame device that also records texture reads, with the region and the room the caller gave.
class ReadingDevice final : public gfx::test::RecordingDevice {
public:
    struct Read {
        gfx::Texture *texture;
        gfx::BufferTextureCopy region;
    };
    std::vector<Read> reads;

    using RecordingDevice::copyTextureToBuffers;
    void copyTextureToBuffers(gfx::Texture *src, uint8_t *const *buffers, const gfx::BufferTextureCopy *regions,
                              uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i) {
            // The region is copied into the log by value, so the tests can inspect it after the
            // caller's region array is gone.
            reads.push_back({src, regions[i]});
            // Writes every byte the region covers in the texture's format, as a real device does.
            const auto bytes = gfx::formatSize(src->getFormat(), regions[i].texExtent.width,
                                               regions[i].texExtent.height, 1);
            for (uint64_t b = 0; b < bytes; ++b) buffers[i][b] = 0xAB;
        }
    }
};

class RenderTextureTest : public testing::Test {
protected:
    void SetUp() override {
        device = new ReadingDevice();
        device->initialize(gfx::DeviceInfo{});
        root = std::make_unique<Root>(device);
    }
    void TearDown() override {
        // The fixture's reference has to go before the deferred queue is drained, and the queue
        // before the root and device that the textures were built on.
        texture = nullptr;
        QZObject::deferredDestroy(); // the destroyed textures wait in the deferred queue
        root->destroyWindows();
        root.reset();
        gfx::test::shutDown(device);
    }
    // Replaces the fixture's reference, so a pointer returned by an earlier call must not be used
    // after the next one. The caller gets a borrowed pointer.
    RenderTexture *make(uint32_t width, uint32_t height, gfx::Format format = gfx::Format::RGBA8) {
        texture = new RenderTexture();
        IRenderTextureCreateInfo info;
        info.name = "target";
        info.width = width;
        info.height = height;
        // For RGBA8 passInfo stays unset and the texture picks its own default pass. For other
        // formats that default is taken and only its first colour format is swapped.
        if (format != gfx::Format::RGBA8) {
            gfx::RenderPassInfo pass = RenderTexture::defaultPassInfo(device);
            pass.colorAttachments[0].format = format;
            info.passInfo = pass;
        }
        texture->initialize(info);
        return texture.get();
    }

    ReadingDevice *device = nullptr;
    std::unique_ptr<Root> root;
    IntrusivePtr<RenderTexture> texture;
};

TEST_F(RenderTextureTest, WindowSizeAndValidation) {
    RenderTexture *rt = make(16, 8);
    ASSERT_NE(rt->getWindow(), nullptr);
    EXPECT_EQ(rt->getWindow()->getTitle(), "target");
    EXPECT_EQ(root->getWindows().size(), 1U);
    ASSERT_NE(rt->getGFXTexture(), nullptr);
    EXPECT_EQ(rt->getGFXTexture()->getWidth(), 16U);
    EXPECT_NE(rt->getWindow()->getDepthStencilTexture(), nullptr);

    // Each side is clamped on its own to 1..2048: width 0 becomes 1 and height 5000 becomes 2048.
    rt->resize(0, 5000);
    EXPECT_EQ(rt->getWidth(), 1U);
    EXPECT_EQ(rt->getHeight(), 2048U);
    EXPECT_EQ(rt->getGFXTexture()->getHeight(), 2048U);

    struct Case {
        uint32_t width;
        uint32_t height;
        bool valid;
    };
    for (const Case c : {Case{0, 1, false}, Case{2049, 1, false}, Case{2048, 1, true}, Case{1, 2048, true}}) {
        // The fields are written directly because resize would clamp them, and validate would then
        // never see 0 or 2049.
        rt->_width = c.width;
        rt->_height = c.height;
        EXPECT_EQ(rt->validate(), c.valid) << c.width << "x" << c.height;
    }

    // A reset keeps the same window object and remakes its attachments.
    scene::RenderWindow *window = rt->getWindow();
    rt->reset({std::string("again"), 4, 4, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(rt->getWindow(), window);
    EXPECT_EQ(rt->getGFXTexture()->getWidth(), 4U);

    rt->_destroy();
    EXPECT_EQ(rt->getWindow(), nullptr);
    EXPECT_EQ(rt->getGFXTexture(), nullptr);
    EXPECT_TRUE(root->getWindows().empty());
}

// The read is sized by the attachment's format and clipped to the texture, so the device never writes past the
// returned bytes.
TEST_F(RenderTextureTest, ReadPixelsIsSizedByFormatAndClipped) {
    // The first four numbers are the request; readWidth and readHeight are what should remain of
    // it after clipping.
    struct Case {
        gfx::Format format;
        uint32_t x, y, width, height;
        uint32_t readWidth, readHeight;
        size_t bytes;
    };
    // The texture is 8 by 4. A read of 10 by 10 from (6, 2) keeps 8 - 6 = 2 columns and 4 - 2 = 2
    // rows, so 2 * 2 * 4 = 16 bytes; at 16 bytes a pixel, RGBA32F gives 64 for the same area. An x
    // of 9 lies past the edge and leaves nothing.
    const Case cases[] = {
        {gfx::Format::RGBA8, 0, 0, 2, 2, 2, 2, 16},
        {gfx::Format::RGBA32F, 0, 0, 2, 2, 2, 2, 64},
        {gfx::Format::RGBA8, 6, 2, 10, 10, 2, 2, 16},
        {gfx::Format::RGBA8, 9, 0, 1, 1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        RenderTexture *rt = make(8, 4, c.format);
        device->reads.clear();
        const std::vector<uint8_t> pixels = rt->readPixels(c.x, c.y, c.width, c.height);
        EXPECT_EQ(pixels.size(), c.bytes) << c.x << "," << c.y;
        // An empty region must not reach the device at all, not even as a copy of zero size.
        if (c.bytes == 0) {
            EXPECT_TRUE(device->reads.empty());
        } else {
            ASSERT_EQ(device->reads.size(), 1U);
            EXPECT_EQ(device->reads[0].region.texExtent.width, c.readWidth);
            EXPECT_EQ(device->reads[0].region.texExtent.height, c.readHeight);
            EXPECT_EQ(device->reads[0].region.texOffset.x, static_cast<int32_t>(c.x));
            // The last byte carries the device's fill value, so the copy reached the end of the
            // returned buffer.
            EXPECT_EQ(pixels.back(), 0xAB);
        }
        rt->_destroy();
    }

    // Never initialized, so it has no window to read from: the result is empty and the failure
    // shows up in the log.
    RenderTexture empty;
    const std::string log = gfx::test::captureLog([&] { EXPECT_TRUE(empty.readPixels(0, 0, 2, 2).empty()); });
    EXPECT_NE(log.find("7606"), std::string::npos);
}

} // namespace
} // namespace qz
