// Frames drawn through the device's own command buffer and read back.

#include <memory>

#include "renderer/gfx-gles3/GLES3CommandBuffer.h"
#include "renderer/gfx-gles3/GLES3Pictures.h"
#include "renderer/gfx-gles3/GLES3Swapchain.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"

namespace qz::gfx {
namespace {

using namespace testing_gles3;

using drawing::kColorFS;
using Vertex = drawing::FlatVertex;
constexpr const char *kColorVS = drawing::kFlatVS;

class GLES3DrawTest : public GLES3DeviceTest {
protected:
    static constexpr uint32_t kSize = 8;

    void SetUp() override {
        GLES3DeviceTest::SetUp();
        const Vertex vertices[] = {{-1, -1, {255, 0, 0, 255}}, {1, -1, {255, 0, 0, 255}}, {-1, 1, {255, 0, 0, 255}}};
        vertexBuffer = keep(device->createBuffer(
            drawing::flatVertexBuffer(sizeof(vertices), BufferUsageBit::VERTEX | BufferUsageBit::TRANSFER_DST)));
        vertexBuffer->update(vertices, sizeof(vertices));

        attributes = drawing::flatAttributes();
        InputAssemblerInfo iaInfo;
        iaInfo.attributes = attributes;
        iaInfo.vertexBuffers = {vertexBuffer};
        ia = keep(device->createInputAssembler(iaInfo));
        DrawInfo draw;
        draw.vertexCount = 3;
        ia->setDrawInfo(draw);

        target = texture(Format::RGBA8, kSize, kSize, TextureUsageBit::COLOR_ATTACHMENT);
        pass = colorPass(Format::RGBA8);
        fb = framebuffer(pass, target);
    }

    PipelineState *pipeline(Shader *s, CullMode cull) {
        return keep(device->createPipelineState(drawing::pipelineOf(s, pass, attributes, cull)));
    }

    // The triangle drawn over the cleared target, recorded into cmd.
    void record(CommandBuffer *cmd, PipelineState *pso, const Color &clear) {
        cmd->begin();
        drawing::recordDraw(cmd, pass, fb, kSize, clear, pso, ia);
        cmd->end();
    }

    void frame(PipelineState *pso, const Color &clear) {
        CommandBuffer *cmd = device->getCommandBuffer();
        record(cmd, pso, clear);
        device->getQueue()->submit(&cmd, 1);
    }

    // The triangle drawn with nothing culled and with its front face culled, for occlusion queries to count.
    struct QueryDraws {
        PipelineState *visible{nullptr};
        PipelineState *culled{nullptr};
        QueryPool *pool{nullptr};
        CommandBuffer *cmd{nullptr};
    };
    QueryDraws queryDraws() {
        Shader *s = shader("color", kColorVS, kColorFS);
        return {pipeline(s, CullMode::NONE), pipeline(s, CullMode::FRONT), device->getQueryPool(),
                device->getCommandBuffer()};
    }

    Buffer *vertexBuffer{nullptr};
    std::vector<Attribute> attributes;
    InputAssembler *ia{nullptr};
    Texture *target{nullptr};
    RenderPass *pass{nullptr};
    Framebuffer *fb{nullptr};
};

// The lower-left half is the triangle's colour, the rest the clear colour; pixels whose centres lie on the
// diagonal belong to either side and are not compared.
TEST_F(GLES3DrawTest, TriangleOverClearedTarget) {
    PipelineState *pso = pipeline(shader("color", kColorVS, kColorFS), CullMode::NONE);
    frame(pso, Color{0.0F, 0.0F, 1.0F, 1.0F});

    const std::vector<uint8_t> pixels = readBack(target, kSize, kSize);
    uint32_t compared = 0;
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            if (x + y == kSize - 1) continue;
            const uint8_t *p = &pixels[(y * kSize + x) * 4];
            const bool inside = x + y < kSize - 1;
            const uint8_t expected[4] = {static_cast<uint8_t>(inside ? 255 : 0), 0, static_cast<uint8_t>(inside ? 0 : 255), 255};
            for (int c = 0; c < 4; ++c) ASSERT_NEAR(p[c], expected[c], 5) << "pixel " << x << "," << y << " channel " << c;
            ++compared;
        }
    }
    EXPECT_EQ(compared, kSize * kSize - kSize);

    device->present();
    EXPECT_EQ(device->getNumDrawCalls(), 1U);
    EXPECT_EQ(device->getNumTris(), 1U);
}

// The triangle winds counter-clockwise: culling front faces drops it, culling back faces keeps it.
TEST_F(GLES3DrawTest, CullModeFollowsThePipelineState) {
    Shader *s = shader("color", kColorVS, kColorFS);
    PipelineState *front = pipeline(s, CullMode::FRONT);
    PipelineState *back = pipeline(s, CullMode::BACK);
    frame(front, Color{0.0F, 1.0F, 0.0F, 1.0F});
    EXPECT_EQ(readBack(target, kSize, kSize)[0], 0U); // corner (0, 0) still the clear colour
    frame(back, Color{0.0F, 1.0F, 0.0F, 1.0F});
    EXPECT_EQ(readBack(target, kSize, kSize)[0], 255U);
    EXPECT_TRUE(device->stateCache()->isCullFaceEnabled);
    EXPECT_EQ(device->stateCache()->rs.cullMode, CullMode::BACK);
}

// Vertex arrays are built per program; when the program goes they go with it, so a later program that GL gives the
// same name cannot pick up attribute locations of the old one.
TEST_F(GLES3DrawTest, VertexArraysGoWithTheirProgram) {
    Shader *first = shader("first", kColorVS, kColorFS);
    frame(pipeline(first, CullMode::NONE), Color{});
    auto *gpuIA = static_cast<GLES3InputAssembler *>(ia)->gpuInputAssembler();
    ASSERT_EQ(gpuIA->glVAOs.size(), 1U);
    const uint32_t program = static_cast<GLES3Shader *>(first)->gpuShader()->glProgram;

    first->destroy();
    EXPECT_TRUE(gpuIA->glVAOs.empty());
    EXPECT_EQ(device->stateCache()->glVAO, 0U);

    // Same attributes in the other order: other locations, and still the right picture.
    const char *swapped = "in vec4 a_color; in vec2 a_position; out vec4 v_color;"
                          "void main() { v_color = a_color; gl_Position = vec4(a_position, 0.0, 1.0); }";
    Shader *second = shader("second", swapped, kColorFS);
    frame(pipeline(second, CullMode::NONE), Color{0.0F, 0.0F, 1.0F, 1.0F});
    std::printf("first program %u, second %u\n", program, static_cast<GLES3Shader *>(second)->gpuShader()->glProgram);
    const std::vector<uint8_t> pixels = readBack(target, kSize, kSize);
    EXPECT_EQ(pixels[0], 255U);
    EXPECT_EQ(pixels[2], 0U);
}

// An occlusion query over a draw that covers pixels reports samples; one that is culled away reports none.
// Every model of one sub-mesh has an input assembler of its own over the same buffers: they share their GL side and
// its vertex array, so that drawing them one after another binds it once; each keeps its own draw info, and the
// vertex array goes with the last of them.
TEST_F(GLES3DrawTest, InputAssemblersOfOneLayoutShareOneVertexArray) {
    InputAssemblerInfo same;
    same.attributes = attributes;
    same.vertexBuffers = {vertexBuffer};
    InputAssembler *twin = device->createInputAssembler(same);
    BufferInfo otherInfo;
    otherInfo.usage = BufferUsageBit::VERTEX | BufferUsageBit::TRANSFER_DST;
    otherInfo.memUsage = MemoryUsageBit::DEVICE;
    otherInfo.size = vertexBuffer->getSize();
    otherInfo.stride = sizeof(Vertex);
    Buffer *otherBuffer = keep(device->createBuffer(otherInfo));
    InputAssemblerInfo other = same;
    other.vertexBuffers = {otherBuffer};
    InputAssembler *apart = keep(device->createInputAssembler(other));
    DrawInfo draw;
    draw.vertexCount = 3;
    twin->setDrawInfo(draw);
    apart->setDrawInfo(draw);

    PipelineState *pso = pipeline(shader("color", kColorVS, kColorFS), CullMode::NONE);
    auto drawAll = [&](const std::vector<InputAssembler *> &list) {
        const uint64_t before = device->counters().vertexArrayBinds.get();
        const Color clear{0.0F, 0.0F, 1.0F, 1.0F};
        CommandBuffer *cmd = device->getCommandBuffer();
        cmd->begin();
        cmd->beginRenderPass(pass, fb, Rect{0, 0, kSize, kSize}, &clear, 1.0F, 0);
        cmd->bindPipelineState(pso);
        for (InputAssembler *each : list) {
            cmd->bindInputAssembler(each);
            cmd->draw(each);
        }
        cmd->endRenderPass();
        cmd->end();
        device->getQueue()->submit(&cmd, 1);
        return device->counters().vertexArrayBinds.get() - before;
    };
    EXPECT_EQ(drawAll({ia, twin, ia, twin}), 1U) << "one vertex array for the four draws";
    auto vaoOf = [](InputAssembler *each) {
        const auto &vaos = static_cast<GLES3InputAssembler *>(each)->gpuInputAssembler()->glVAOs;
        return vaos.size() == 1 ? vaos.begin()->second : 0U;
    };
    const uint32_t shared = vaoOf(ia);
    ASSERT_NE(shared, 0U);
    EXPECT_EQ(vaoOf(twin), shared);
    EXPECT_EQ(drawAll({ia, apart}), 1U) << "the shared one is still bound; another vertex buffer, another array";
    EXPECT_NE(vaoOf(apart), shared);

    auto held = [&] {
        for (const auto &entry : device->sharedVertexArrays()) {
            if (entry.second.glVAO == shared) return entry.second.users;
        }
        return 0U;
    };
    auto glSideOf = [](InputAssembler *each) { return static_cast<GLES3InputAssembler *>(each)->gpuInputAssembler(); };
    EXPECT_EQ(glSideOf(twin), glSideOf(ia));
    EXPECT_NE(glSideOf(apart), glSideOf(ia));
    ia->setFirstVertex(1);
    EXPECT_EQ(twin->getFirstVertex(), 0U);
    EXPECT_EQ(held(), 1U) << "held once, by the GL side the two share";
    ia->destroy();
    EXPECT_EQ(held(), 1U) << "the twin still uses it";
    drawAll({twin});
    EXPECT_EQ(readBack(target, kSize, kSize)[0], 255U) << "the twin still draws its triangle";
    twin->destroy();
    delete twin;
    EXPECT_EQ(held(), 0U) << "gone with its last user";
}

TEST_F(GLES3DrawTest, OcclusionQueryOverVisibleAndCulledDraws) {
    if (!device->getCapabilities().supportQuery) GTEST_SKIP() << "no occlusion queries here";
    const auto [visible, culled, pool, cmd] = queryDraws();
    drawing::recordCountedDraws(cmd, pool, pass, fb, kSize, ia, visible, culled);
    device->getQueryPoolResults(pool);
    ASSERT_TRUE(pool->hasResult(7));
    ASSERT_TRUE(pool->hasResult(9));
    EXPECT_EQ(pool->getResult(7), 1U);
    EXPECT_EQ(pool->getResult(9), 0U);
}

// A frame of a few hundred queries, then a shorter one: every query's result belongs to its own draw, in both
// frames. A visible draw covers the target's pixels (one sample passed at least), a culled one covers none.
TEST_F(GLES3DrawTest, ManyOcclusionQueriesEachReportTheirOwnDraw) {
    if (!device->getCapabilities().supportQuery) GTEST_SKIP() << "no occlusion queries here";
    const auto [visible, culled, pool, cmd] = queryDraws();
    const auto seen = [](uint32_t id) { return id % 3 != 1; }; // two of every three draws are visible
    for (const uint32_t queries : {300U, 20U}) {
        const Color clear{};
        cmd->begin();
        cmd->resetQueryPool(pool);
        cmd->beginRenderPass(pass, fb, Rect{0, 0, kSize, kSize}, &clear, 1.0F, 0);
        cmd->bindInputAssembler(ia);
        for (uint32_t id = 0; id < queries; ++id) {
            cmd->bindPipelineState(seen(id) ? visible : culled);
            cmd->beginQuery(pool, 1000 + id);
            cmd->draw(ia);
            cmd->endQuery(pool, 1000 + id);
        }
        cmd->endRenderPass();
        cmd->end();
        device->getQueryPoolResults(pool);
        for (uint32_t id = 0; id < queries; ++id) {
            ASSERT_TRUE(pool->hasResult(1000 + id)) << "query " << id << " of " << queries;
            EXPECT_EQ(pool->getResult(1000 + id), seen(id) ? 1U : 0U) << "query " << id << " of " << queries;
        }
    }
}

// A blit writes its whole destination rectangle, also where it lies outside the scissor of the current pass.
TEST_F(GLES3DrawTest, OffsetBlitIsNotClippedByTheScissor) {
    const auto usage = TextureUsageBit::SAMPLED | TextureUsageBit::TRANSFER_SRC | TextureUsageBit::TRANSFER_DST;
    Texture *src = texture(Format::RGBA8, 2, 2, usage);
    Texture *dst = texture(Format::RGBA8, 8, 8, usage);
    upload(src, std::vector<uint8_t>(16, 200), 2, 2);
    upload(dst, std::vector<uint8_t>(8 * 8 * 4, 10), 8, 8);

    CommandBuffer *cmd = device->getCommandBuffer();
    cmd->begin();
    cmd->setScissor(Rect{0, 0, 4, 4});
    TextureBlit blit;
    blit.srcExtent = {2, 2, 1};
    blit.dstOffset = {5, 5, 0};
    blit.dstExtent = {2, 2, 1};
    cmd->blitTexture(src, dst, &blit, 1, Filter::POINT);
    MarkerInfo marker;
    marker.name = "after blit";
    cmd->beginMarker(marker); // without the debug-marker extension these do nothing
    cmd->insertMarker(marker);
    cmd->endMarker();
    cmd->end();

    const std::vector<uint8_t> pixels = readBack(dst, 8, 8);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            const bool inBlit = x >= 5 && x < 7 && y >= 5 && y < 7;
            ASSERT_EQ(pixels[(y * 8 + x) * 4], inBlit ? 200 : 10) << x << "," << y;
        }
    }
    EXPECT_EQ(device->stateCache()->scissor, (Rect{0, 0, 4, 4})); // the pass's scissor is kept
    GLboolean scissorTest = GL_FALSE;
    auto getBooleanv = reinterpret_cast<PFNGLGETBOOLEANVPROC>(gles3GetProcAddress("glGetBooleanv"));
    getBooleanv(GL_SCISSOR_TEST, &scissorTest);
    EXPECT_EQ(scissorTest, GL_TRUE);
}

// ---- recording command buffers -------------------------------------------------------------------------------------

class GLES3RecordingTest : public GLES3DrawTest {
protected:
    GLES3CommandBuffer *recorder() {
        CommandBufferInfo info;
        info.queue = device->getQueue();
        info.type = CommandBufferType::SECONDARY;
        auto *cmd = static_cast<GLES3CommandBuffer *>(keep(device->createCommandBuffer(info)));
        EXPECT_EQ(dynamic_cast<GLES3PrimaryCommandBuffer *>(cmd), nullptr);
        return cmd;
    }

    static size_t freeCount(const GLES3CmdPoolBase &pool) { return static_cast<size_t>(pool.freeIdx + 1); }
};

// A frame recorded into a package and replayed by the queue looks exactly like the same frame executed at once.
TEST_F(GLES3RecordingTest, RecordedFrameMatchesTheImmediateOne) {
    PipelineState *pso = pipeline(shader("color", kColorVS, kColorFS), CullMode::NONE);
    const Color clear{0.0F, 0.0F, 1.0F, 1.0F};
    frame(pso, clear);
    const std::vector<uint8_t> immediate = readBack(target, kSize, kSize);

    CommandBuffer *primary = device->getCommandBuffer();
    const Color green{0.0F, 1.0F, 0.0F, 1.0F};
    primary->begin();
    primary->beginRenderPass(pass, fb, Rect{0, 0, kSize, kSize}, &green, 1.0F, 0);
    primary->endRenderPass();
    primary->end();
    GLES3CommandBuffer *cmd = recorder();
    record(cmd, pso, clear);
    EXPECT_EQ(cmd->pendingPackageCount(), 1U);
    EXPECT_NE(readBack(target, kSize, kSize), immediate); // nothing ran yet
    CommandBuffer *buffers[] = {cmd};
    device->getQueue()->submit(buffers, 1);
    EXPECT_EQ(cmd->pendingPackageCount(), 0U);
    EXPECT_EQ(readBack(target, kSize, kSize), immediate);
}

TEST_F(GLES3RecordingTest, StatesAreRecordedOnlyWhenChanged) {
    PipelineState *pso = pipeline(shader("color", kColorVS, kColorFS), CullMode::NONE);
    GLES3CommandBuffer *cmd = recorder();
    using T = GLES3CmdType;
    cmd->begin();
    cmd->bindPipelineState(pso);
    cmd->bindInputAssembler(ia);
    DrawInfo five;
    five.vertexCount = 5;
    cmd->draw(five);
    cmd->draw(five);
    cmd->setViewport(Viewport{}); // the current value: nothing to record
    cmd->setLineWidth(1.0000001F);
    cmd->draw(five);
    cmd->setLineWidth(2.0F);
    cmd->end(); // a trailing state change is recorded at the end
    EXPECT_EQ(cmd->getNumDrawCalls(), 3U);
    EXPECT_EQ(cmd->getNumTris(), 3U);  // 5 vertices of a triangle list make 1 triangle, instanceCount 0 counts once
    EXPECT_EQ(cmd->getNumInstances(), 0U);

    // Inspect the package through another buffer's merge: the kinds in recording order.
    GLES3CommandBuffer *outer = recorder();
    outer->begin();
    CommandBuffer *inner[] = {cmd};
    outer->execute(inner, 1);
    EXPECT_EQ(outer->currentPackage()->cmds,
              (std::vector<T>{T::BIND_STATES, T::DRAW, T::DRAW, T::DRAW, T::BIND_STATES}));
    EXPECT_EQ(outer->getNumDrawCalls(), 3U);
}

TEST_F(GLES3RecordingTest, PoolsDoubleWhileRecordsAreHeld) {
    GLES3CommandBuffer *cmd = recorder();
    cmd->begin();
    const auto &pool = cmd->cmdAllocator()->drawCmdsPool;
    EXPECT_EQ(pool.size, 1U);
    const uint32_t expected[] = {1, 2, 4, 4, 8};
    for (uint32_t i = 0; i < 5; ++i) {
        cmd->draw(DrawInfo{});
        EXPECT_EQ(pool.size, expected[i]) << "after draw " << i + 1;
    }
    cmd->begin(); // clears the package: every record is free again
    EXPECT_EQ(freeCount(pool), 8U);
}

// A buffer whose records were merged into another may go first: the records live on until the other lets go,
// and its package still replays them.
TEST_F(GLES3RecordingTest, MergedRecordsOutliveTheBufferThatMadeThem) {
    PipelineState *pso = pipeline(shader("color", kColorVS, kColorFS), CullMode::NONE);
    const Color clear{0.0F, 0.0F, 1.0F, 1.0F};
    CommandBufferInfo info;
    info.queue = device->getQueue();
    info.type = CommandBufferType::SECONDARY;
    IntrusivePtr<CommandBuffer> maker(device->createCommandBuffer(info));
    maker->begin();
    maker->beginRenderPass(pass, fb, Rect{0, 0, kSize, kSize}, &clear, 1.0F, 0);
    maker->bindPipelineState(pso);
    maker->bindInputAssembler(ia);
    maker->draw(ia);
    maker->endRenderPass();
    maker->end();
    GLES3CommandBuffer *outer = recorder();
    outer->begin();
    CommandBuffer *inner[] = {maker.get()};
    outer->execute(inner, 1);
    outer->end();
    maker->destroy();
    maker = nullptr;

    CommandBuffer *buffers[] = {outer};
    device->getQueue()->submit(buffers, 1);
    const std::vector<uint8_t> pixels = readBack(target, kSize, kSize);
    EXPECT_EQ(pixels[0], 255U) << "the merged draw ran: red in the lower-left corner";
    EXPECT_EQ(pixels[(kSize * kSize - 1) * 4 + 2], 255U) << "and the clear colour in the upper-right one";
}

// Records merged into another buffer are released by that buffer but return to the pool that made them; the
// other buffer's pools never receive records they did not make.
TEST_F(GLES3RecordingTest, MergedRecordsReturnToTheirOwnPool) {
    GLES3CommandBuffer *secondary = recorder();
    GLES3CommandBuffer *outer = recorder();
    const auto &innerPool = secondary->cmdAllocator()->drawCmdsPool;
    const auto &outerPool = outer->cmdAllocator()->drawCmdsPool;
    for (int round = 0; round < 4; ++round) {
        secondary->begin();
        for (int i = 0; i < 6; ++i) secondary->draw(DrawInfo{});
        secondary->end();

        outer->begin();
        CommandBuffer *inner[] = {secondary};
        outer->execute(inner, 1);
        // The secondary records on and clears the merged package first, so the outer buffer drops the last hold.
        secondary->begin();
        secondary->end();
        secondary->begin();
        CommandBuffer *emptyFrame[] = {secondary};
        device->getQueue()->submit(emptyFrame, 1);
        outer->end();
        CommandBuffer *buffers[] = {outer};
        device->getQueue()->submit(buffers, 1); // replays and releases the merged records

        EXPECT_LE(freeCount(outerPool), outerPool.size);
        EXPECT_LE(freeCount(innerPool), innerPool.size);
    }
    secondary->begin(); // releases what the outer buffer let go: every record is back on its own free stack
    EXPECT_EQ(freeCount(innerPool), innerPool.size);
    EXPECT_EQ(outerPool.size, 1U); // the outer buffer never made a draw record
    EXPECT_EQ(freeCount(outerPool), 1U);
}

// A query recorded in a secondary buffer runs in the primary buffer's stream.
TEST_F(GLES3RecordingTest, QueriesOfSecondaryBuffersRunInThePrimaryStream) {
    if (!device->getCapabilities().supportQuery) GTEST_SKIP() << "no occlusion queries here";
    PipelineState *pso = pipeline(shader("color", kColorVS, kColorFS), CullMode::NONE);
    QueryPool *pool = device->getQueryPool();
    GLES3CommandBuffer *secondary = recorder();
    secondary->begin();
    secondary->bindPipelineState(pso);
    secondary->bindInputAssembler(ia);
    secondary->beginQuery(pool, 3);
    secondary->draw(ia);
    secondary->endQuery(pool, 3);
    secondary->end();

    CommandBuffer *cmd = device->getCommandBuffer();
    const Color clear{};
    cmd->begin();
    cmd->resetQueryPool(pool);
    cmd->beginRenderPass(pass, fb, Rect{0, 0, kSize, kSize}, &clear, 1.0F, 0);
    CommandBuffer *inner[] = {secondary};
    cmd->execute(inner, 1);
    cmd->endRenderPass();
    cmd->end();
    device->getQueryPoolResults(pool);
    ASSERT_TRUE(pool->hasResult(3));
    EXPECT_EQ(pool->getResult(3), 1U);
    EXPECT_EQ(readBack(target, kSize, kSize)[0], 255U);
}

class GLES3SwapchainTest : public GLES3DeviceTest {
protected:
    Swapchain *swapchain(uint32_t w, uint32_t h, VsyncMode vsync = VsyncMode::ON) {
        SwapchainInfo info;
        info.width = w;
        info.height = h;
        info.vsyncMode = vsync;
        Swapchain *s = device->createSwapchain(info);
        owned.emplace_back(s);
        return s;
    }

    void TearDown() override {
        objects.clear();
        owned.clear();
        GLES3DeviceTest::TearDown();
    }

    // A pass over a swapchain's colour and depth-stencil, and its framebuffer over the swapchain's textures.
    RenderPass *surfacePass() {
        RenderPassInfo passInfo;
        ColorAttachment attachment;
        attachment.format = Format::RGBA8;
        passInfo.colorAttachments.push_back(attachment);
        passInfo.depthStencilAttachment.format = Format::DEPTH_STENCIL;
        return keep(device->createRenderPass(passInfo));
    }
    Framebuffer *surfaceFrame(Swapchain *s, RenderPass *rp) {
        FramebufferInfo fbInfo;
        fbInfo.renderPass = rp;
        fbInfo.colorTextures.push_back(s->getColorTexture());
        fbInfo.depthStencilTexture = s->getDepthStencilTexture();
        return keep(device->createFramebuffer(fbInfo));
    }

    // One frame that clears the swapchain through the device: acquire, a pass over its textures, present.
    void clearFrame(Swapchain *s, const Color &color) {
        RenderPass *rp = surfacePass();
        Framebuffer *frame = surfaceFrame(s, rp);

        device->acquire({s});
        CommandBuffer *cmd = device->getCommandBuffer();
        cmd->begin();
        cmd->beginRenderPass(rp, frame, Rect{0, 0, s->getWidth(), s->getHeight()}, &color, 1.0F, 0);
        cmd->endRenderPass();
        cmd->end();
        device->getQueue()->submit(&cmd, 1);
        device->present();
    }

    std::vector<std::unique_ptr<Swapchain>> owned;
};

TEST_F(GLES3SwapchainTest, HeadlessSwapchainIsAPbufferOfItsSize) {
    Swapchain *s = swapchain(16, 8);
    auto *gpu = static_cast<GLES3Swapchain *>(s)->gpuSwapchain();
    ASSERT_NE(gpu->eglSurface, EGL_NO_SURFACE);
    ASSERT_NE(s->getColorTexture(), nullptr);
    EXPECT_EQ(s->getWidth(), 16U);
    EXPECT_EQ(static_cast<GLES3Texture *>(s->getColorTexture())->gpuTexture()->swapchain, gpu);

    clearFrame(s, Color{0.0F, 1.0F, 0.0F, 1.0F});
    std::vector<uint8_t> pixels = readBack(s->getColorTexture(), 16, 8);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(pixels.end() - 4, pixels.end()), (std::vector<uint8_t>{0, 255, 0, 255}));

    s->resize(4, 4, SurfaceTransform::IDENTITY);
    EXPECT_EQ(s->getWidth(), 4U);
    clearFrame(s, Color{1.0F, 0.0F, 0.0F, 1.0F});
    pixels = readBack(s->getColorTexture(), 4, 4);
    EXPECT_EQ(std::vector<uint8_t>(pixels.end() - 4, pixels.end()), (std::vector<uint8_t>{255, 0, 0, 255}));
}

// A pass without a depth-stencil attachment tests no depth, also on a surface with a depth buffer of its own (the
// window's, here the pbuffer's): a first pass over the surface's depth clears it to 0, which every fragment fails
// under LESS; the next pass, over the colour alone, still draws its triangle with the default depth test on.
TEST_F(GLES3SwapchainTest, APassWithoutDepthStencilTestsNoDepthOfTheSurface) {
    constexpr uint32_t kSide = 8;
    Swapchain *s = swapchain(kSide, kSide);
    RenderPass *depthPass = surfacePass();
    Framebuffer *depthFrame = surfaceFrame(s, depthPass);
    RenderPass *colourPass = colorPass(Format::RGBA8);
    Framebuffer *colourFrame = framebuffer(colourPass, s->getColorTexture());

    const Vertex vertices[] = {{-1, -1, {255, 0, 0, 255}}, {3, -1, {255, 0, 0, 255}}, {-1, 3, {255, 0, 0, 255}}};
    Buffer *vb = keep(device->createBuffer(
        drawing::flatVertexBuffer(sizeof(vertices), BufferUsageBit::VERTEX | BufferUsageBit::TRANSFER_DST)));
    vb->update(vertices, sizeof(vertices));
    InputAssemblerInfo iaInfo;
    iaInfo.attributes = drawing::flatAttributes();
    iaInfo.vertexBuffers = {vb};
    InputAssembler *triangle = keep(device->createInputAssembler(iaInfo));
    PipelineStateInfo psoInfo;
    psoInfo.shader = shader("color", kColorVS, kColorFS);
    psoInfo.renderPass = colourPass;
    psoInfo.inputState.attributes = iaInfo.attributes;
    psoInfo.rasterizerState.cullMode = CullMode::NONE;
    ASSERT_EQ(psoInfo.depthStencilState.depthTest, 1U);
    PipelineState *pso = keep(device->createPipelineState(psoInfo));

    device->acquire({s});
    const Color blue{0.0F, 0.0F, 1.0F, 1.0F};
    CommandBuffer *cmd = device->getCommandBuffer();
    cmd->begin();
    cmd->beginRenderPass(depthPass, depthFrame, Rect{0, 0, kSide, kSide}, &blue, 0.0F, 0);
    cmd->endRenderPass();
    cmd->beginRenderPass(colourPass, colourFrame, Rect{0, 0, kSide, kSide}, &blue, 1.0F, 0);
    cmd->bindPipelineState(pso);
    cmd->bindInputAssembler(triangle);
    DrawInfo three;
    three.vertexCount = 3;
    cmd->draw(three);
    cmd->endRenderPass();
    cmd->end();
    device->getQueue()->submit(&cmd, 1);
    const std::vector<uint8_t> pixels = readBack(s->getColorTexture(), kSide, kSide);
    device->present();
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
        ASSERT_EQ(std::vector<uint8_t>(pixels.begin() + i * 4, pixels.begin() + i * 4 + 4),
                  (std::vector<uint8_t>{255, 0, 0, 255}))
            << "pixel " << i;
    }
}

TEST_F(GLES3SwapchainTest, VsyncModesMapToSwapIntervals) {
    const std::pair<VsyncMode, int32_t> cases[] = {
        {VsyncMode::OFF, 0}, {VsyncMode::ON, 1}, {VsyncMode::RELAXED, 1}, {VsyncMode::MAILBOX, 0}, {VsyncMode::HALF, 2}};
    for (const auto &[mode, interval] : cases) {
        Swapchain *s = swapchain(2, 2, mode);
        EXPECT_EQ(static_cast<GLES3Swapchain *>(s)->gpuSwapchain()->swapInterval, interval) << static_cast<uint32_t>(mode);
    }
    // Presenting applies the interval once; the context remembers it.
    Swapchain *half = swapchain(2, 2, VsyncMode::HALF);
    device->acquire({half});
    device->present();
    EXPECT_EQ(device->context()->eglCurrentInterval, 2);
}

} // namespace
} // namespace qz::gfx
