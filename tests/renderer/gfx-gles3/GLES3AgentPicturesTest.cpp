// The same frames drawn on the headless GLES3 device directly and through the device agent (render thread) give
// the same pixels, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-empty/EmptyDevice.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3Pictures.h"

namespace qz::gfx {
namespace {

using drawing::kSize;
using Vertex = drawing::FlatVertex;

// Draws two frames onto an uploaded pattern and reads the target back; only the device interface is used, so the
// device may be the backend itself or the agent in front of it.
std::vector<uint8_t> drawScene(Device *device) {
    drawing::Kept keep;

    TextureInfo targetInfo;
    targetInfo.format = Format::RGBA8;
    targetInfo.width = targetInfo.height = kSize;
    targetInfo.usage = TextureUsageBit::COLOR_ATTACHMENT | TextureUsageBit::TRANSFER_DST | TextureUsageBit::TRANSFER_SRC;
    Texture *target = keep(device->createTexture(targetInfo));

    // A pattern with padded rows, staged by the upload path.
    constexpr uint32_t stride = kSize + 3;
    std::vector<uint8_t> pattern(static_cast<size_t>(stride) * kSize * 4);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + i / 131);
    BufferTextureCopy upload;
    upload.texExtent = {kSize, kSize, 1};
    upload.buffStride = stride;
    const uint8_t *sources[] = {pattern.data()};
    device->copyBuffersToTexture(sources, target, &upload, 1);

    RenderPass *pass = drawing::colourPass(device, keep, LoadOp::LOAD); // draw over the pattern
    Framebuffer *fb = drawing::colourFramebuffer(device, keep, pass, target);
    Shader *shader = drawing::flatColourShader(device, keep, "pictures");

    const Vertex first[] = {{-1, -1, {255, 0, 0, 255}}, {0.8F, -1, {0, 255, 0, 255}}, {-1, 0.6F, {0, 0, 255, 255}}};
    const Vertex second[] = {{1, 1, {255, 255, 0, 255}}, {-0.4F, 1, {0, 255, 255, 128}}, {1, -0.7F, {30, 60, 90, 255}}};
    Buffer *vertices = keep(device->createBuffer(
        drawing::flatVertexBuffer(sizeof(first), BufferUsageBit::VERTEX | BufferUsageBit::TRANSFER_DST)));
    vertices->update(first, sizeof(first));

    const std::vector<Attribute> &attributes = drawing::flatAttributes();
    InputAssembler *ia = drawing::vertexInput(device, keep, attributes, vertices, 3);
    PipelineState *pso =
        keep(device->createPipelineState(drawing::pipelineOf(shader, pass, attributes, CullMode::NONE)));

    CommandBuffer *cmd = device->getCommandBuffer();
    const Color clear{};
    for (int frame = 0; frame < 2; ++frame) {
        cmd->begin();
        if (frame == 1) cmd->updateBuffer(vertices, second, sizeof(second));
        drawing::recordDraw(cmd, pass, fb, kSize, clear, pso, ia);
        cmd->end();
        drawing::submitAndPresent(device, cmd);
    }

    std::vector<uint8_t> pixels = drawing::readTarget(device, target);

    keep.objects.clear();
    device->destroy();
    delete device;
    return pixels;
}

TEST(GLES3AgentPictures, ThroughTheRenderThreadTheSameAsDirect) {
    DeviceInfo info;
    info.bindingMappingInfo = defaultBindingMappingInfo;

    auto *direct = new GLES3Device();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(direct->initialize(info)) << testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStdout();
    const std::vector<uint8_t> expected = drawScene(direct);

    auto *agent = new DeviceAgent(new GLES3Device());
    testing::internal::CaptureStdout();
    const bool ok = agent->initialize(info);
    const std::vector<uint8_t> viaAgent = ok ? drawScene(agent) : std::vector<uint8_t>{};
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok) << log;
    EXPECT_NE(log.find("]: Device thread detached.\n"), std::string::npos) << log;
    EXPECT_EQ(Device::getInstance(), nullptr);

    // The picture is not trivial: the pattern shows between the triangles, and both triangles were drawn.
    std::set<uint32_t> colours;
    for (size_t i = 0; i < expected.size(); i += 4) {
        colours.insert(expected[i] | expected[i + 1] << 8 | expected[i + 2] << 16 | uint32_t{expected[i + 3]} << 24);
    }
    EXPECT_GT(colours.size(), 100U);
    const uint8_t *lowerLeft = &expected[(1 * kSize + 1) * 4];
    EXPECT_GT(lowerLeft[0], 200); // close to the red corner of the first triangle
    const uint8_t *upperRight = &expected[((kSize - 2) * kSize + kSize - 2) * 4];
    EXPECT_GT(upperRight[0], 200); // close to the yellow corner of the second
    EXPECT_GT(upperRight[1], 200);

    ASSERT_EQ(viaAgent.size(), expected.size());
    EXPECT_EQ(drawing::bytesDiffering(viaAgent, expected), 0U);
}

} // namespace
} // namespace qz::gfx

namespace qz::gfx {
namespace {

int countLines(const std::string &log, const std::string &message) {
    int n = 0;
    const std::string needle = "]: " + message + "\n";
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
    return n;
}

// The engine's device choice puts the GLES3 device behind the agent; the render thread reports itself once.
TEST(GLES3AgentPictures, TheDeviceManagerStartsTheGLES3DeviceBehindTheAgent) {
    DeviceManager::resetRegistrations();
    registerGLES3Device();
    registerDeviceAgent();
    registerEmptyDeviceFallback();
    testing::internal::CaptureStdout();
    Device *device = DeviceManager::create();
    auto *agent = dynamic_cast<DeviceAgent *>(device);
    const bool wrapped = agent != nullptr && dynamic_cast<GLES3Device *>(agent->getActor()) != nullptr;
    if (device) {
        for (int frame = 0; frame < 3; ++frame) device->present();
        device->destroy();
        delete device;
    }
    const std::string log = testing::internal::GetCapturedStdout();
    DeviceManager::resetRegistrations();
    EXPECT_TRUE(wrapped) << log;
    EXPECT_EQ(countLines(log, "GLES3 device initialized."), 1) << log;
    EXPECT_EQ(countLines(log, "Device thread detached."), 1) << log;
    EXPECT_EQ(Device::getInstance(), nullptr);
}

} // namespace
} // namespace qz::gfx

namespace qz::gfx {
namespace {

// Through the agent a fetch lands in the backend pool on the render thread; the agent's pool shows it at the next
// call, so results arrive one call late and are then those of the real draws.
TEST(GLES3AgentPictures, OcclusionQueryResultsArriveAtTheNextFetch) {
    auto *device = new DeviceAgent(new GLES3Device());
    testing::internal::CaptureStdout();
    const bool ok = device->initialize(DeviceInfo{});
    if (!ok || !device->getCapabilities().supportQuery) {
        testing::internal::GetCapturedStdout();
        device->destroy();
        delete device;
        if (ok) GTEST_SKIP() << "no occlusion queries here";
        FAIL() << "the GLES3 device did not start";
    }
    {
        drawing::Kept keep;
        TextureInfo targetInfo;
        targetInfo.format = Format::RGBA8;
        targetInfo.width = targetInfo.height = 8;
        targetInfo.usage = TextureUsageBit::COLOR_ATTACHMENT;
        Texture *target = keep(device->createTexture(targetInfo));
        RenderPass *pass = drawing::colourPass(device, keep);
        Framebuffer *fb = drawing::colourFramebuffer(device, keep, pass, target);
        Shader *shader = drawing::flatColourShader(device, keep, "queries");
        const Vertex tri[] = {{-1, -1, {255, 0, 0, 255}}, {1, -1, {255, 0, 0, 255}}, {-1, 1, {255, 0, 0, 255}}};
        Buffer *vb = keep(device->createBuffer(drawing::flatVertexBuffer(sizeof(tri), BufferUsageBit::VERTEX)));
        vb->update(tri, sizeof(tri));
        const std::vector<Attribute> &attributes = drawing::flatAttributes();
        InputAssembler *ia = drawing::vertexInput(device, keep, attributes, vb, 3);
        auto pipeline = [&](CullMode cull) {
            return keep(device->createPipelineState(drawing::pipelineOf(shader, pass, attributes, cull)));
        };
        PipelineState *visible = pipeline(CullMode::NONE);
        PipelineState *culled = pipeline(CullMode::FRONT);

        QueryPool *pool = device->getQueryPool();
        CommandBuffer *cmd = device->getCommandBuffer();
        drawing::recordCountedDraws(cmd, pool, pass, fb, 8, ia, visible, culled);
        drawing::submitAndPresent(device, cmd);

        device->getQueryPoolResults(pool);
        EXPECT_FALSE(pool->hasResult(7)); // the fetch has only been posted
        device->getMessageQueue()->kickAndWait();
        device->getQueryPoolResults(pool);
        ASSERT_TRUE(pool->hasResult(7));
        ASSERT_TRUE(pool->hasResult(9));
        EXPECT_EQ(pool->getResult(7), 1U);
        EXPECT_EQ(pool->getResult(9), 0U);
    }
    device->destroy();
    delete device;
    testing::internal::GetCapturedStdout();
}

} // namespace
} // namespace qz::gfx

namespace qz::gfx {
namespace {

// A uniform block rewritten every frame while the render thread draws the frames before: each frame's target shows
// the colour written for that frame, whether the caller hands its bytes over (reusing its memory at once), whole or
// as a range, or writes the buffer's staging copy and flushes it. The main thread runs a frame ahead of the render
// thread, so a frame's bytes that the next frame's writes could reach would show as the next frame's colour.
TEST(GLES3AgentPictures, ABlockRewrittenEveryFrameDrawsTheBytesOfEachFrame) {
    enum class Write { Whole, Range, Staged };
    const struct {
        const char *what;
        Write write;
    } cases[] = {{"whole, handed over", Write::Whole},
                 {"a range, handed over", Write::Range},
                 {"into the staging copy", Write::Staged}};
    constexpr int kFrames = 12;
    constexpr uint32_t kSide = drawing::kSize;
    const auto colourOf = [](int frame) {
        return drawing::Rgba{static_cast<uint8_t>(20 * frame + 15), static_cast<uint8_t>(250 - 20 * frame),
                     static_cast<uint8_t>(frame % 2 ? 200 : 40), 255};
    };

    auto *device = new DeviceAgent(new GLES3Device());
    testing::internal::CaptureStdout();
    const bool ok = device->initialize(DeviceInfo{});
    std::string log;
    if (!ok) log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok) << log;
    {
        drawing::Kept keep;
        RenderPass *pass = drawing::colourPass(device, keep);

        PipelineLayout *layout = nullptr;
        DescriptorSetLayout *setLayout =
            drawing::fragmentSetLayout(device, keep, DescriptorType::UNIFORM_BUFFER, layout);

        ShaderInfo shaderInfo;
        shaderInfo.name = "tinted";
        shaderInfo.stages = {{ShaderStageFlagBit::VERTEX, "in vec2 a_position;\n"
                                                          "void main() { gl_Position = vec4(a_position, 0.0, 1.0); }"},
                             {ShaderStageFlagBit::FRAGMENT, "precision mediump float;\n"
                                                            "layout(std140) uniform Tint { vec4 tint; };\n"
                                                            "out vec4 fragColor;\n"
                                                            "void main() { fragColor = tint; }"}};
        shaderInfo.blocks = {{0, 0, "Tint", {}, 1, 0}};
        const std::vector<Attribute> attributes = {{"a_position", Format::RG32F, false, 0, false, 0}};
        PipelineStateInfo psoInfo;
        psoInfo.shader = keep(device->createShader(shaderInfo));
        psoInfo.pipelineLayout = layout;
        psoInfo.renderPass = pass;
        psoInfo.inputState.attributes = attributes;
        psoInfo.rasterizerState.cullMode = CullMode::NONE;
        PipelineState *pso = keep(device->createPipelineState(psoInfo));

        const float cover[] = {-1, -1, 3, -1, -1, 3}; // one triangle over the whole target
        Buffer *vertices = keep(device->createBuffer(BufferInfo{BufferUsageBit::VERTEX | BufferUsageBit::TRANSFER_DST,
                                                                MemoryUsageBit::DEVICE, sizeof cover, 8}));
        vertices->update(cover, sizeof cover);
        InputAssembler *ia = drawing::vertexInput(device, keep, attributes, vertices, 3);

        for (const auto &c : cases) {
            const BufferFlagBit flags =
                c.write == Write::Staged ? BufferFlagBit::ENABLE_STAGING_WRITE : BufferFlagBit::NONE;
            Buffer *block = keep(device->createBuffer(BufferInfo{BufferUsageBit::UNIFORM | BufferUsageBit::TRANSFER_DST,
                                                                 MemoryUsageBit::DEVICE, 16, 16, flags}));
            DescriptorSet *set = keep(device->createDescriptorSet(DescriptorSetInfo{setLayout}));
            set->bindBuffer(0, block, 0);
            set->update();

            std::vector<Texture *> targets;
            for (int frame = 0; frame < kFrames; ++frame) {
                TextureInfo targetInfo;
                targetInfo.format = Format::RGBA8;
                targetInfo.width = targetInfo.height = kSide;
                targetInfo.usage = TextureUsageBit::COLOR_ATTACHMENT | TextureUsageBit::TRANSFER_SRC;
                targets.push_back(keep(device->createTexture(targetInfo)));
                Framebuffer *fb = drawing::colourFramebuffer(device, keep, pass, targets.back());

                const drawing::Rgba colour = colourOf(frame);
                float bytes[4];
                for (int k = 0; k < 4; ++k) bytes[k] = static_cast<float>(colour[k]) / 255.0F;
                if (c.write == Write::Whole) {
                    block->update(bytes, sizeof bytes);
                } else if (c.write == Write::Range) {
                    block->update(bytes, 0, sizeof bytes);
                } else {
                    block->write(reinterpret_cast<const uint8_t *>(bytes), 0, sizeof bytes);
                    block->update();
                }
                std::fill(std::begin(bytes), std::end(bytes), 0.5F); // the caller's memory, reused at once

                CommandBuffer *cmd = device->getCommandBuffer();
                const Color clear{};
                cmd->begin();
                drawing::recordDraw(cmd, pass, fb, kSide, clear, pso, ia, set);
                cmd->end();
                drawing::submitAndPresent(device, cmd);
            }
            for (int frame = 0; frame < kFrames; ++frame) {
                const std::vector<uint8_t> pixels = drawing::readTarget(device, targets[frame]);
                const drawing::Rgba colour = colourOf(frame);
                for (int k = 0; k < 4; ++k) {
                    EXPECT_NEAR(pixels[k], colour[k], 1) << c.what << ", frame " << frame << ", channel " << k;
                    EXPECT_NEAR(pixels[pixels.size() - 4 + k], colour[k], 1) << c.what << ", frame " << frame;
                }
            }
        }
        keep.objects.clear();
    }
    device->destroy();
    delete device;
    log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(countLines(log, "Device thread detached."), 1) << log;
}

} // namespace
} // namespace qz::gfx
