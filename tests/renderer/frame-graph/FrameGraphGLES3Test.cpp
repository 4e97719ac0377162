// A frame graph executed on the GLES3 device, headless: a pass clears its colour target and a present blits it into
// a texture of another size, by move or by blit; the pixels are read back from GL.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/frame-graph/FrameGraphFixture.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"

namespace qz::framegraph {
namespace {

using gfx::Format;
using gfx::TextureUsageBit;

// A single graph serves every frame of a test, and submitFrame resets it after each one. What it
// drew from the shared pools must be gone before the GL device is.
class FrameGraphGLES3Test : public gfx::testing_gles3::GLES3DeviceTest {
protected:
    // The order matters. Resetting the graph ends its use of pooled objects, gc(0) then drops the
    // free ones, and only after that may the base class take the device down. The pools keep
    // objects still in use even at limit 0.
    void TearDown() override {
        graph.reset();
        FrameGraph::gc(0);
        GLES3DeviceTest::TearDown();
    }

    // The pass's setup runs inside addPass, so the name is already in the table when present looks
    // it up.
    void frame(gfx::Texture *target, bool move, uint32_t size) {
        struct Data {
            TypedHandle<Texture> color;
        };
        const NameHandle output = intern("outputTexture");
        graph.addPass<Data>(
            100, intern("forwardPass"),
            [&](PassRecordBuilder &b, Data &data) {
                gfx::TextureInfo info;
                info.format = Format::RGBA8;
                info.usage = TextureUsageBit::COLOR_ATTACHMENT | TextureUsageBit::TRANSFER_SRC;
                info.width = info.height = size;
                PassAttachmentDesc desc;
                desc.loadOp = gfx::LoadOp::CLEAR;
                desc.clearColor = {0.25F, 0.5F, 0.75F, 1.0F};
                desc.beginAccesses = desc.endAccesses = gfx::AccessFlagBit::COLOR_ATTACHMENT_WRITE;
                data.color = b.writeAttachment(b.create<Texture>(output, info), desc);
                // The handle stored is the written version that writeAttachment returned, so
                // present reads the cleared contents.
                b.writeToTable(output, data.color);
            },
            [](const Data &, const PassResourceTable &) {});
        graph.present(output, target, move);

        test::submitFrame(graph, device);
    }

    FrameGraph graph;
};

TEST_F(FrameGraphGLES3Test, AClearedFrameReachesTheTargetByMoveAndByBlit) {
    const struct {
        bool move;
        // Edge of the colour target. The target texture is always 16, so 8 makes the blit scale
        // up.
        uint32_t size;
    } cases[] = {{true, 16}, {false, 8}, {false, 16}};
    for (const auto &c : cases) {
        gfx::Texture *target = texture(Format::RGBA8, 16, 16,
                                       TextureUsageBit::COLOR_ATTACHMENT | TextureUsageBit::TRANSFER_DST |
                                           TextureUsageBit::TRANSFER_SRC);
        frame(target, c.move, c.size);
        const std::vector<uint8_t> pixels = readBack(target, 16, 16);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            // 0.25 * 255 = 63.75, 0.5 * 255 = 127.5 and 0.75 * 255 = 191.25; the tolerance of 1
            // allows either rounding. Alpha 1.0 is exactly 255.
            ASSERT_NEAR(pixels[i], 64, 1) << c.move << " " << c.size << " at " << i / 4;
            ASSERT_NEAR(pixels[i + 1], 128, 1);
            ASSERT_NEAR(pixels[i + 2], 191, 1);
            ASSERT_EQ(pixels[i + 3], 255);
        }
    }
}

} // namespace
} // namespace qz::framegraph
