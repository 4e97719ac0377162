// Frames drawn through the device's own command buffer and read back.

#include "renderer/gfx-gles3/GLES3CommandBuffer.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"

namespace qz::gfx {
namespace {

using namespace testing_gles3;

constexpr const char *kColorVS = R"(
in vec2 a_position;
in vec4 a_color;
out vec4 v_color;
void main() { v_color = a_color; gl_Position = vec4(a_position, 0.0, 1.0); })";

constexpr const char *kColorFS = R"(
precision mediump float;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; })";

struct Vertex {
    float x, y;
    uint8_t rgba[4];
};

class GLES3DrawTest : public GLES3DeviceTest {
protected:
    static constexpr uint32_t kSize = 8;

    void SetUp() override {
        GLES3DeviceTest::SetUp();
        const Vertex vertices[] = {{-1, -1, {255, 0, 0, 255}}, {1, -1, {255, 0, 0, 255}}, {-1, 1, {255, 0, 0, 255}}};
        BufferInfo vbInfo;
        vbInfo.usage = BufferUsageBit::VERTEX | BufferUsageBit::TRANSFER_DST;
        vbInfo.memUsage = MemoryUsageBit::DEVICE;
        vbInfo.size = sizeof(vertices);
        vbInfo.stride = sizeof(Vertex);
        vertexBuffer = keep(device->createBuffer(vbInfo));
        vertexBuffer->update(vertices, sizeof(vertices));

        attributes = {{"a_position", Format::RG32F, false, 0, false, 0}, {"a_color", Format::RGBA8, true, 0, false, 1}};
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
        PipelineStateInfo info;
        info.shader = s;
        info.renderPass = pass;
        info.inputState.attributes = attributes;
        info.rasterizerState.cullMode = cull;
        return keep(device->createPipelineState(info));
    }

    void frame(PipelineState *pso, const Color &clear) {
        CommandBuffer *cmd = device->getCommandBuffer();
        cmd->begin();
        cmd->beginRenderPass(pass, fb, Rect{0, 0, kSize, kSize}, &clear, 1.0F, 0);
        cmd->bindPipelineState(pso);
        cmd->bindInputAssembler(ia);
        cmd->draw(ia);
        cmd->endRenderPass();
        cmd->end();
        device->getQueue()->submit(&cmd, 1);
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

} // namespace
} // namespace qz::gfx
