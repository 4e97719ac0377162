// The per-model block read through default uniforms: the rewrite of its declaration (members at their std140
// places, forms it cannot keep the meaning of left as blocks) and, on GL, what a program is sent when a buffer is
// bound, changed or bound again, and the picture drawn from it.

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <numeric>

#include "renderer/gfx-device/DrawRun.h"
#include "renderer/gfx-gles3/GLES3CommandBuffer.h"
#include "renderer/gfx-gles3/GLES3Commands.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"
#include "renderer/gfx-gles3/GLES3UniformVectors.h"

namespace qz::gfx {
namespace {

using namespace testing_gles3;
using Members = std::vector<std::pair<std::string, std::string>>;

TEST(GLES3UniformVectors, MembersReadTheirStd140Places) {
    struct Case {
        const char *body;
        uint32_t vectors;
        Members members;
    };
    const Case cases[] = {
        {"highp mat4 qz_matWorld; highp mat4 qz_matWorldIT; mediump vec4 qz_lightingMapUVParam;",
         9,
         {{"qz_matWorld", "mat4(B[0], B[1], B[2], B[3])"},
          {"qz_matWorldIT", "mat4(B[4], B[5], B[6], B[7])"},
          {"qz_lightingMapUVParam", "B[8]"}}},
        // A vec2 after a float waits for its 8-byte place; a vec3 starts a vector, and a float fills its last lane.
        {"float a; vec2 b; vec3 c; float d; vec4 e; float f;",
         4,
         {{"a", "B[0].x"}, {"b", "B[0].zw"}, {"c", "B[1].xyz"}, {"d", "B[1].w"}, {"e", "B[2]"}, {"f", "B[3].x"}}},
        {"\n  lowp float a;\n  mat4 m;\n", 5, {{"a", "B[0].x"}, {"m", "mat4(B[1], B[2], B[3], B[4])"}}},
    };
    for (const Case &c : cases) {
        const std::string source = "precision highp float;\nlayout(std140) uniform B {" + std::string(c.body) +
                                   "};\nvoid main() {}\n";
        std::vector<GLES3VectorBlockDeclaration> found;
        ASSERT_TRUE(gles3FindVectorBlock(source, "B", found)) << c.body;
        ASSERT_EQ(found.size(), 1U) << c.body;
        EXPECT_EQ(found[0].vectors, c.vectors) << c.body;
        EXPECT_EQ(found[0].members, c.members) << c.body;
        EXPECT_EQ(source.substr(found[0].begin, 6), "layout");
        EXPECT_EQ(source.substr(found[0].end), "\nvoid main() {}\n");
    }
}

// Each of these would change what the shader reads, or is not what the rewrite understands: the block stays.
TEST(GLES3UniformVectors, FormsItCannotKeepTheMeaningOfStayBlocks) {
    const char *sources[] = {
        "layout(std140) uniform B { vec4 a; } instance;",   // members read through an instance name
        "layout(std140) uniform B { vec4 a[2]; };",         // an array
        "uniform B { vec4 a; };",                           // the shared layout: offsets are GL's own
        "layout(packed) uniform B { vec4 a; };",
        "layout(std140, row_major) uniform B { mat4 a; };", // matrices stored by rows
        "layout(std140) uniform B { layout(row_major) mat4 a; };",
        "layout(std140) uniform B { ivec4 a; };",           // not floats
        "layout(std140) uniform B { mat3 a; };",
        "layout(std140) uniform B { S a; };",               // a structure
        "layout(std140) uniform B { vec4 a; // note\n };",  // a comment inside
        "layout(std140) uniform B { vec4 a };",             // a member without its ';'
        "layout(std140) uniform B { vec4 GL_a; };",         // a name that cannot be a macro
        "layout(std140) uniform B { mat4 a; mat4 b; mat4 c; mat4 d; float e; };", // 17 vec4
        "precision highp float; layout(std140) uniform B { vec4 a; };", // something else before it on its line
    };
    for (const char *source : sources) {
        std::vector<GLES3VectorBlockDeclaration> found;
        EXPECT_FALSE(gles3FindVectorBlock(source, "B", found)) << source;
    }
    // The name anywhere but after `uniform` is not a declaration, nor is another block whose name ends with it.
    std::vector<GLES3VectorBlockDeclaration> found;
    const char *elsewhere = "// B holds the model\nlayout(std140) uniform AB { vec4 a; };\nvec4 B;";
    EXPECT_TRUE(gles3FindVectorBlock(elsewhere, "B", found));
    EXPECT_TRUE(found.empty());
}

TEST(GLES3UniformVectors, EveryDeclarationIsReplacedAndTheRestKept) {
    std::string source = "#if A\n  layout(std140) uniform B { vec4 x; };\n#else\n"
                         "layout(std140) uniform B { vec4 x; vec4 y; };\n#endif\nvoid main() { x; }\n";
    std::vector<GLES3VectorBlockDeclaration> found;
    ASSERT_TRUE(gles3FindVectorBlock(source, "B", found));
    ASSERT_EQ(found.size(), 2U);
    gles3RewriteVectorBlock(source, "B", found, 3);
    EXPECT_EQ(source, "#if A\n  uniform highp vec4 B[3];\n#undef x\n#define x B[0]\n\n#else\n"
                      "uniform highp vec4 B[3];\n#undef x\n#define x B[0]\n#undef y\n#define y B[1]\n\n#endif\n"
                      "void main() { x; }\n");
}

// The vertex stage declares the start of the block, the fragment stage all of it: one array of the larger size.
constexpr const char *kVS = R"(in vec2 a_position;
layout(std140) uniform QZLocal { highp mat4 qz_matWorld; };
void main() { gl_Position = qz_matWorld * vec4(a_position, 0.0, 1.0); })";
constexpr const char *kFS = R"(precision mediump float;
layout(std140) uniform QZLocal {
  highp mat4 qz_matWorld;
  mediump vec4 qz_tint;
  float qz_alpha;
  vec3 qz_add;
};
out vec4 fragColor;
void main() { fragColor = vec4(qz_tint.rgb + qz_add, qz_alpha); })";

class GLES3VectorBlockTest : public GLES3DeviceTest {
protected:
    static constexpr uint32_t kSize = 4;
    static constexpr uint32_t kBlockFloats = 28; // 7 vec4

    void SetUp() override {
        GLES3DeviceTest::SetUp();
        setLayout = setLayoutOf({layoutBinding(0, DescriptorType::DYNAMIC_UNIFORM_BUFFER,
                                               ShaderStageFlagBit::VERTEX | ShaderStageFlagBit::FRAGMENT)});
        pipelineLayout = pipelineLayoutOf(setLayout);

        ShaderInfo shaderInfo;
        shaderInfo.name = "vectors";
        shaderInfo.stages = {{ShaderStageFlagBit::VERTEX, kVS}, {ShaderStageFlagBit::FRAGMENT, kFS}};
        shaderInfo.blocks = {{0, 0, "QZLocal", {}, 1, 0}};
        attributes = {{"a_position", Format::RG32F, false, 0, false, 0}};
        Shader *s = keep(device->createShader(shaderInfo));
        pass = colorPass(Format::RGBA8);
        PipelineStateInfo psInfo;
        psInfo.shader = s;
        psInfo.pipelineLayout = pipelineLayout;
        psInfo.renderPass = pass;
        psInfo.inputState.attributes = attributes;
        psInfo.rasterizerState.cullMode = CullMode::NONE;
        pso = keep(device->createPipelineState(psInfo));
        gpuPso = static_cast<GLES3PipelineState *>(pso)->gpuPipelineState();
        ASSERT_NE(gpuPso->gpuShader->glProgram, 0U);

        DescriptorSetInfo setInfo;
        setInfo.layout = setLayout;
        set = keep(device->createDescriptorSet(setInfo));
        first = uniformBuffer(512);
        second = uniformBuffer(512);
    }

    // The block's floats: an identity world matrix, then the tint, alpha and the added colour.
    static std::array<float, kBlockFloats> block(float r, float g, float b, float alpha, float add) {
        std::array<float, kBlockFloats> v{};
        for (int i = 0; i < 4; ++i) v[i * 5] = 1.0F;
        v[16] = r;
        v[17] = g;
        v[18] = b;
        v[20] = alpha;
        v[24] = v[25] = v[26] = add;
        return v;
    }

    void bind(Buffer *buffer, uint32_t offset) {
        set->bindBuffer(0, buffer, 0);
        set->update();
        GLES3GPUDescriptorSet *sets[] = {static_cast<GLES3DescriptorSet *>(set)->gpuDescriptorSet()};
        gles3BindStates(device, gpuPso, nullptr, sets, 1, &offset, 1, DynamicStates{});
    }

    // What the program holds in its array, read back from GL.
    std::vector<float> held() {
        auto getUniform = reinterpret_cast<PFNGLGETUNIFORMFVPROC>(gles3GetProcAddress("glGetUniformfv"));
        const uint32_t program = gpuPso->gpuShader->glProgram;
        std::vector<float> out(static_cast<size_t>(gpuPso->gpuShader->glBuffers.back().vectors) * 4);
        for (size_t i = 0; i < out.size() / 4; ++i) {
            const std::string element = "QZLocal[" + std::to_string(i) + "]";
            getUniform(program, glGetUniformLocation(program, element.c_str()), &out[i * 4]);
        }
        return out;
    }

    uint64_t uploads() const { return device->counters().vectorUploads.get(); }

    // The block placing a unit square at cell (x, y) of a kSize x kSize grid over the target, its colour
    // (x + 1) / 4, (y + 1) / 4 and `blue`.
    static std::array<float, kBlockFloats> cellBlock(uint32_t x, uint32_t y, float blue) {
        constexpr float kCell = 2.0F / kSize;
        std::array<float, kBlockFloats> v =
            block(0.25F * static_cast<float>(x + 1), 0.25F * static_cast<float>(y + 1), blue, 1.0F, 0.0F);
        v[0] = v[5] = kCell;
        v[12] = -1.0F + kCell * static_cast<float>(x);
        v[13] = -1.0F + kCell * static_cast<float>(y);
        return v;
    }
    // Each cell's expected pixel: its colour, blue where `blue` says.
    void expectCells(Texture *target, uint32_t blueCell, const std::string &what) {
        const std::vector<uint8_t> pixels = readBack(target, kSize, kSize);
        for (uint32_t i = 0; i < kSize * kSize; ++i) {
            const std::array<int, 4> expected = {64 * static_cast<int>(i % kSize + 1),
                                                 64 * static_cast<int>(i / kSize + 1), i == blueCell ? 255 : 0, 255};
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(pixels[i * 4 + c], std::min(expected[c], 255), 2)
                    << what << " pixel " << i << " channel " << c;
            }
        }
    }
    // One frame of the run over the target, on the device's own command buffer.
    void drawFrame(const DrawRun &run, Framebuffer *fb) {
        const Color clear{0, 0, 0, 0};
        CommandBuffer *cmd = device->getCommandBuffer();
        cmd->begin();
        cmd->beginRenderPass(pass, fb, Rect{0, 0, kSize, kSize}, &clear, 1.0F, 0);
        cmd->drawRun(run);
        cmd->endRenderPass();
        cmd->end();
        device->getQueue()->submit(&cmd, 1);
    }

    // Triangles of 2D positions (x, y pairs), drawn whole.
    InputAssembler *assembler(const std::vector<float> &xy) {
        BufferInfo vbInfo;
        vbInfo.usage = BufferUsageBit::VERTEX | BufferUsageBit::TRANSFER_DST;
        vbInfo.memUsage = MemoryUsageBit::DEVICE;
        vbInfo.size = static_cast<uint32_t>(xy.size() * sizeof(float));
        vbInfo.stride = 8;
        Buffer *vertexBuffer = keep(device->createBuffer(vbInfo));
        vertexBuffer->update(xy.data(), vbInfo.size);
        InputAssemblerInfo iaInfo;
        iaInfo.attributes = attributes;
        iaInfo.vertexBuffers = {vertexBuffer};
        InputAssembler *ia = keep(device->createInputAssembler(iaInfo));
        DrawInfo draw;
        draw.vertexCount = static_cast<uint32_t>(xy.size() / 2);
        ia->setDrawInfo(draw);
        return ia;
    }

    std::vector<Attribute> attributes;
    DescriptorSetLayout *setLayout{nullptr};
    PipelineLayout *pipelineLayout{nullptr};
    RenderPass *pass{nullptr};
    PipelineState *pso{nullptr};
    GLES3GPUPipelineState *gpuPso{nullptr};
    DescriptorSet *set{nullptr};
    Buffer *first{nullptr};
    Buffer *second{nullptr};
};

TEST_F(GLES3VectorBlockTest, TheBlockBecomesOneArrayOfItsLargestDeclaration) {
    GLint blocks = -1;
    glGetProgramiv(gpuPso->gpuShader->glProgram, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    EXPECT_EQ(blocks, 0);
    ASSERT_EQ(gpuPso->gpuShader->glBuffers.size(), 1U);
    const GLES3GPUUniformBuffer &entry = gpuPso->gpuShader->glBuffers[0];
    EXPECT_EQ(entry.name, "QZLocal");
    EXPECT_EQ(entry.set, 0U);
    EXPECT_EQ(entry.binding, 0U);
    EXPECT_EQ(entry.glBinding, 0xFFFFFFFFu);
    EXPECT_GE(entry.glVectors, 0);
    EXPECT_EQ(entry.vectors, 7U);
    EXPECT_TRUE(gpuPso->gpuShader->hasVectorBlocks);
}

// The program is sent a buffer's bytes when the buffer, its offset or its bytes differ from what it was sent last.
TEST_F(GLES3VectorBlockTest, AProgramIsSentWhatChangedSinceItWasLastSent) {
    std::array<float, 128> values{};
    std::iota(values.begin(), values.end(), 1.0F);
    first->update(values.data(), sizeof values);
    const std::array<float, kBlockFloats> other = block(0.5F, 0.25F, 0.0F, 1.0F, 0.125F);
    second->update(other.data(), sizeof other);
    const uint64_t before = uploads();

    bind(first, 0);
    EXPECT_EQ(held(), std::vector<float>(values.begin(), values.begin() + kBlockFloats));
    bind(first, 0);
    EXPECT_EQ(uploads(), before + 1) << "the same buffer again";

    bind(first, 256); // a dynamic offset
    EXPECT_EQ(held(), std::vector<float>(values.begin() + 64, values.begin() + 64 + kBlockFloats));
    bind(second, 0);
    EXPECT_EQ(held(), std::vector<float>(other.begin(), other.end()));
    first->update(values.data(), sizeof values); // the same bytes: no change to send
    bind(first, 256);
    bind(first, 256);
    EXPECT_EQ(uploads(), before + 4);
    EXPECT_EQ(device->counters().vectorBytesUploaded.get() % (7 * 16), 0U);

    values[64] = -1.0F;
    first->update(values.data(), sizeof values);
    bind(first, 256);
    EXPECT_EQ(uploads(), before + 5);
    EXPECT_EQ(held()[0], -1.0F);
}

// A buffer changed between two draws of one bound state: the draw sends the program the new bytes.
TEST_F(GLES3VectorBlockTest, AChangeBetweenDrawsOfOneStateReachesTheNextDraw) {
    std::array<float, kBlockFloats> values = block(1.0F, 0.0F, 0.0F, 1.0F, 0.0F);
    first->update(values.data(), sizeof values);
    bind(first, 0);
    const uint64_t sent = uploads();
    gles3RefreshVectorBlocks(device);
    EXPECT_FALSE(device->stateCache()->vectorsStale);
    EXPECT_EQ(uploads(), sent) << "nothing changed since the bind";

    values[17] = 1.0F;
    first->update(values.data(), sizeof values);
    EXPECT_TRUE(device->stateCache()->vectorsStale);
    gles3RefreshVectorBlocks(device);
    EXPECT_EQ(uploads(), sent + 1);
    EXPECT_EQ(held()[17], 1.0F);
}

// Drawn through the command buffer: the picture is the colour the members hold. The buffer changes between two
// render passes of one command buffer, the second drawing without binding anything again.
TEST_F(GLES3VectorBlockTest, DrawsReadTheMembersFromTheirPlaces) {
    const std::vector<float> vertices = {-1, -1, 3, -1, -1, 3};
    InputAssembler *ia = assembler(vertices);
    Texture *targets[] = {texture(Format::RGBA8, kSize, kSize, TextureUsageBit::COLOR_ATTACHMENT),
                          texture(Format::RGBA8, kSize, kSize, TextureUsageBit::COLOR_ATTACHMENT)};
    Framebuffer *framebuffers[] = {framebuffer(pass, targets[0]), framebuffer(pass, targets[1])};
    set->bindBuffer(0, first, 0);
    set->update();

    const std::array<float, kBlockFloats> red = block(1.0F, 0.0F, 0.0F, 1.0F, 0.0F);
    const std::array<float, kBlockFloats> mixed = block(0.0F, 0.5F, 0.25F, 0.5F, 0.25F);
    first->update(red.data(), sizeof red);
    const Color clear{0, 0, 0, 0};
    CommandBuffer *cmd = device->getCommandBuffer();
    cmd->begin();
    cmd->beginRenderPass(pass, framebuffers[0], Rect{0, 0, kSize, kSize}, &clear, 1.0F, 0);
    cmd->bindPipelineState(pso);
    cmd->bindDescriptorSet(0, set, std::vector<uint32_t>{0});
    cmd->bindInputAssembler(ia);
    cmd->draw(ia);
    cmd->endRenderPass();
    cmd->updateBuffer(first, mixed.data(), sizeof mixed);
    cmd->beginRenderPass(pass, framebuffers[1], Rect{0, 0, kSize, kSize}, &clear, 1.0F, 0);
    cmd->draw(ia);
    cmd->endRenderPass();
    cmd->end();
    device->getQueue()->submit(&cmd, 1);

    const std::array<uint8_t, 4> expected[] = {{255, 0, 0, 255}, {64, 191, 128, 128}};
    for (int t = 0; t < 2; ++t) {
        const std::vector<uint8_t> pixels = readBack(targets[t], kSize, kSize);
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(pixels[c], expected[t][c], 2) << "target " << t << " channel " << c;
    }
}

// A run of draws, one per pixel of the target, each with a local set of its own: the world matrix of each set's block
// moves the unit square onto its pixel (clip space spans 2 / kSize per pixel) and its tint colours it, red from the
// column and green from the row. Drawn twice, one set bound to another buffer between the two: every pixel is
// its own draw's colour, the changed set's the new one, and each draw sent the program its block once.
TEST_F(GLES3VectorBlockTest, ARunDrawsEveryLocalSetsBlockInItsPlace) {
    InputAssembler *ia = assembler({0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1});
    Texture *target = texture(Format::RGBA8, kSize, kSize, TextureUsageBit::COLOR_ATTACHMENT);
    Framebuffer *fb = framebuffer(pass, target);
    constexpr uint32_t kChanged = 5;
    // Without a dynamic offset and with one: the block then lies 256 bytes into each buffer.
    for (const uint32_t offset : {DrawRun::kNoOffset, 256U}) {
        const uint32_t at = offset == DrawRun::kNoOffset ? 0 : offset;
        DrawRun run(1, 0, offset);
        std::vector<DescriptorSet *> sets;
        for (uint32_t i = 0; i < kSize * kSize; ++i) {
            std::array<float, 128> bytes{};
            const std::array<float, kBlockFloats> v = cellBlock(i % kSize, i / kSize, 0.0F);
            std::copy(v.begin(), v.end(), bytes.begin() + at / 4);
            Buffer *buffer = uniformBuffer(512);
            buffer->update(bytes.data(), sizeof bytes);
            DescriptorSetInfo setInfo;
            setInfo.layout = setLayout;
            sets.push_back(keep(device->createDescriptorSet(setInfo)));
            sets.back()->bindBuffer(0, buffer, 0);
            run.add(pso, nullptr, sets.back(), ia, ia->getDrawInfo());
        }
        Buffer *changed = uniformBuffer(512);
        std::array<float, 128> changedBytes{};
        const std::array<float, kBlockFloats> blue = cellBlock(kChanged % kSize, kChanged / kSize, 1.0F);
        std::copy(blue.begin(), blue.end(), changedBytes.begin() + at / 4);
        changed->update(changedBytes.data(), sizeof changedBytes);

        for (int frame = 0; frame < 2; ++frame) {
            if (frame == 1) sets[kChanged]->bindBuffer(0, changed, 0);
            const uint64_t sent = uploads();
            drawFrame(run, fb);
            EXPECT_EQ(uploads(), sent + kSize * kSize) << "offset " << at << " frame " << frame;
            expectCells(target, frame == 1 ? kChanged : kSize * kSize,
                        "offset " + std::to_string(at) + " frame " + std::to_string(frame));
        }
    }
}

// A run drawn frame after frame on the device's own buffer (which reads ahead of the draw it issues): each way a
// draw's set or block can change between two frames reaches that draw's picture, and the others stay as they were.
TEST_F(GLES3VectorBlockTest, ARunDrawnAgainSeesEveryChangeOfItsSetsBetweenFrames) {
    InputAssembler *ia = assembler({0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1});
    Texture *target = texture(Format::RGBA8, kSize, kSize, TextureUsageBit::COLOR_ATTACHMENT);
    Framebuffer *fb = framebuffer(pass, target);
    constexpr uint32_t kChanged = 6;
    constexpr uint32_t kNone = kSize * kSize;
    struct Case {
        const char *name;
        // Between the frames; `extra` is a set made and updated before the first frame, bound to the blue block.
        std::function<void(std::vector<DescriptorSet *> &sets, std::vector<Buffer *> &buffers, DescriptorSet *extra,
                           DrawRun &run)>
            change;
        uint32_t blueCell;
    };
    const std::array<float, kBlockFloats> blue = cellBlock(kChanged % kSize, kChanged / kSize, 1.0F);
    auto remake = [&](DrawRun &run, const std::vector<DescriptorSet *> &sets) {
        run.clear();
        for (DescriptorSet *s : sets) run.add(pso, nullptr, s, ia, ia->getDrawInfo());
    };
    const Case cases[] = {
        {"nothing", [](auto &, auto &, auto *, auto &) {}, kNone},
        {"a block's bytes",
         [&](auto &, auto &buffers, auto *, auto &) { buffers[kChanged]->update(blue.data(), sizeof blue); },
         kChanged},
        {"a set bound to another buffer",
         [&](auto &sets, auto &, auto *, auto &) {
             Buffer *other = uniformBuffer(512);
             other->update(blue.data(), sizeof blue);
             sets[kChanged]->bindBuffer(0, other, 0);
         },
         kChanged},
        {"another set in the run, refilled in place",
         [&](auto &sets, auto &, auto *extra, auto &run) {
             std::vector<DescriptorSet *> drawn = sets;
             drawn[kChanged] = extra;
             remake(run, drawn);
         },
         kChanged},
        {"a set bound to another buffer while the run skipped it, then drawn again",
         [&](auto &sets, auto &, auto *, auto &run) {
             Buffer *other = uniformBuffer(512);
             other->update(blue.data(), sizeof blue);
             sets[kChanged]->bindBuffer(0, other, 0);
             // A frame whose draw kChanged draws with the set of the draw before it, binding none.
             std::vector<DescriptorSet *> drawn = sets;
             drawn[kChanged] = sets[kChanged - 1];
             remake(run, drawn);
             drawFrame(run, fb);
             remake(run, sets);
         },
         kChanged},
        {"a buffer made again and its set updated by force",
         [&](auto &sets, auto &buffers, auto *, auto &) {
             BufferInfo info;
             info.usage = BufferUsageBit::UNIFORM | BufferUsageBit::TRANSFER_DST;
             info.memUsage = MemoryUsageBit::HOST | MemoryUsageBit::DEVICE;
             info.size = 512;
             buffers[kChanged]->destroy();
             // Made between, so that the buffer's new record does not take the place of its old one.
             uniformBuffer(512);
             buffers[kChanged]->initialize(info);
             buffers[kChanged]->update(blue.data(), sizeof blue);
             sets[kChanged]->forceUpdate();
         },
         kChanged},
    };
    for (const Case &c : cases) {
        DrawRun run(1, 0);
        std::vector<DescriptorSet *> sets;
        std::vector<Buffer *> buffers;
        for (uint32_t i = 0; i < kSize * kSize; ++i) {
            const std::array<float, kBlockFloats> v = cellBlock(i % kSize, i / kSize, 0.0F);
            buffers.push_back(uniformBuffer(512));
            buffers.back()->update(v.data(), sizeof v);
            DescriptorSetInfo setInfo;
            setInfo.layout = setLayout;
            sets.push_back(keep(device->createDescriptorSet(setInfo)));
            sets.back()->bindBuffer(0, buffers.back(), 0);
        }
        remake(run, sets);
        DescriptorSetInfo setInfo;
        setInfo.layout = setLayout;
        DescriptorSet *extra = keep(device->createDescriptorSet(setInfo));
        Buffer *extraBuffer = uniformBuffer(512);
        extraBuffer->update(blue.data(), sizeof blue);
        extra->bindBuffer(0, extraBuffer, 0);
        extra->update();

        // Twice as it was, so that the second frame already binds from the copies.
        for (int frame = 0; frame < 2; ++frame) drawFrame(run, fb);
        expectCells(target, kNone, std::string(c.name) + ", before");
        c.change(sets, buffers, extra, run);
        const uint64_t sent = uploads();
        drawFrame(run, fb);
        // Every draw sends its block: each differs from the draw before.
        EXPECT_EQ(uploads(), sent + kSize * kSize) << c.name;
        expectCells(target, c.blueCell, c.name);
    }
}

} // namespace
} // namespace qz::gfx
