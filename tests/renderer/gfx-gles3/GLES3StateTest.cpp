// State binding: descriptor sets, dynamic offsets, sampler objects per level range and dynamic states.

#include <cstring>
#include <initializer_list>
#include <numeric>
#include <vector>

#include "renderer/gfx-gles3/GLES3Commands.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"

namespace qz::gfx {
namespace {

using testing::HasSubstr;
using namespace testing_gles3;

// Checks what one state bind leaves in GL and in the device's state cache. The fixture builds a
// pipeline with one dynamic uniform block and one texture, and `bind` flushes the descriptor set
// before handing set, offsets and dynamic states to gles3BindStates. Tests change the descriptors,
// or edit the GPU pipeline state in place, then call `bind` and compare the cache with values
// queried from GL. The closing compute test stands apart: it builds its own layout and records its
// dispatch through a command buffer.
constexpr const char *kVS = "void main() { gl_Position = vec4(0.0); }";
// Both the block and the texture feed the output colour, because a GL linker may drop unused
// uniforms and the tests look both up in the linked shader.
constexpr const char *kFS = R"(
precision mediump float;
uniform Params { vec4 tint; };
uniform sampler2D mainTexture;
out vec4 c;
void main() { c = tint + texture(mainTexture, vec2(0.0)); })";

// For names that return one value: a name such as GL_VIEWPORT writes four and would overrun the
// one GLint that receives it.
struct GLInteger {
    GLenum name;
    GLint value;
};

// Each of GL's integer states holds its value.
void expectIntegers(std::initializer_list<GLInteger> expected) {
    for (const GLInteger &e : expected) {
        // GL leaves the variable alone when it rejects a name, so a failed query shows up as -1,
        // which no caller expects.
        GLint value = -1;
        glGetIntegerv(e.name, &value);
        EXPECT_EQ(value, e.value) << "GL state 0x" << std::hex << e.name;
    }
}

// Fixture with one descriptor set. Its buffer starts out unbound, so a test that looks at buffers
// or textures binds them itself before calling `bind`, while the stencil and line width tests
// leave the set empty.
class GLES3StateTest : public GLES3DeviceTest {
protected:
    void SetUp() override {
        GLES3DeviceTest::SetUp();
        // Binding 0 is dynamic and takes one entry of the offsets given to `bind`; binding 1 takes
        // none.
        setLayout = setLayoutOf({layoutBinding(0, DescriptorType::DYNAMIC_UNIFORM_BUFFER, ShaderStageFlagBit::FRAGMENT),
                                 layoutBinding(1, DescriptorType::SAMPLER_TEXTURE, ShaderStageFlagBit::FRAGMENT)});
        pipelineLayout = pipelineLayoutOf(setLayout);

        ShaderInfo shaderInfo;
        shaderInfo.name = "state";
        shaderInfo.stages = {{ShaderStageFlagBit::VERTEX, kVS}, {ShaderStageFlagBit::FRAGMENT, kFS}};
        // The names have to match the identifiers in kFS, and the bindings 0 and 1 those of the
        // set layout above.
        shaderInfo.blocks = {{0, 0, "Params", {}, 1, 0}};
        shaderInfo.samplerTextures = {{0, 1, "mainTexture", Type::SAMPLER2D, 1, 0}};
        Shader *s = keep(device->createShader(shaderInfo));
        PipelineStateInfo psInfo;
        psInfo.shader = s;
        psInfo.pipelineLayout = pipelineLayout;
        pso = keep(device->createPipelineState(psInfo));
        // Kept beside `pso` because tests overwrite its depth-stencil state and dynamic state list
        // directly, without creating another pipeline.
        gpuPso = static_cast<GLES3PipelineState *>(pso)->gpuPipelineState();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a shader that fails to
        // build is reported here and not as a string of wrong bindings.
        ASSERT_NE(gpuPso->gpuShader->glProgram, 0U);

        BufferInfo bufferInfo;
        bufferInfo.usage = BufferUsageBit::UNIFORM;
        bufferInfo.size = 2048;
        buffer = keep(device->createBuffer(bufferInfo));
        BufferViewInfo viewInfo;
        viewInfo.buffer = buffer;
        // 256 is the largest uniform offset alignment ES 3 lets a driver demand, so this offset,
        // and 256 + 512 later, is valid on any of them. The buffer is large enough too: 768 + 64 =
        // 832 of 2048 bytes.
        viewInfo.offset = 256;
        viewInfo.range = 64;
        view = keep(device->createBuffer(viewInfo));

        DescriptorSetInfo setInfo;
        setInfo.layout = setLayout;
        set = keep(device->createDescriptorSet(setInfo));
    }

    GLES3GPUDescriptorSet *gpuSet() { return static_cast<GLES3DescriptorSet *>(set)->gpuDescriptorSet(); }

    // Needs one offset for each dynamic descriptor in the set, which is one here, even when the
    // offset is zero.
    void bind(const std::vector<uint32_t> &offsets, DynamicStates dynamic = {}) {
        // Has to come first: bindBuffer, bindTexture and bindSampler calls made on the set since
        // the last bind are brought to the GPU set here, before it is used.
        set->update();
        GLES3GPUDescriptorSet *sets[] = {gpuSet()};
        auto *layout = static_cast<GLES3PipelineLayout *>(pipelineLayout)->gpuPipelineLayout();
        // The offsets go in twice, stored in the pipeline layout and passed as an argument, so
        // both must come from the same vector.
        layout->dynamicOffsets = offsets;
        gles3BindStates(device, gpuPso, nullptr, sets, 1, offsets.data(), static_cast<uint32_t>(offsets.size()), dynamic);
    }

    DescriptorSetLayout *setLayout{nullptr};
    PipelineLayout *pipelineLayout{nullptr};
    PipelineState *pso{nullptr};
    GLES3GPUPipelineState *gpuPso{nullptr};
    Buffer *buffer{nullptr};
    Buffer *view{nullptr};
    DescriptorSet *set{nullptr};
};

TEST_F(GLES3StateTest, DynamicUniformOffsetsAddToTheViewOffset) {
    auto *layout = static_cast<GLES3PipelineLayout *>(pipelineLayout)->gpuPipelineLayout();
    EXPECT_EQ(layout->dynamicOffsetCount, 1U);
    // Running totals of dynamic descriptors: set 0 starts at 0, and after its single dynamic
    // binding the total is 1.
    EXPECT_EQ(layout->dynamicOffsetOffsets, (std::vector<uint32_t>{0, 1}));

    set->bindBuffer(0, view, 0);
    // The view starts at byte 256 of the buffer, so the bind must land at 256 + 512 = 768.
    bind({512});
    auto *cache = device->stateCache();
    // The shader's own GL binding point is used for the lookup, since it need not equal the
    // descriptor's binding number.
    const uint32_t point = gpuPso->gpuShader->glBuffers.at(0).glBinding;
    // A view has no storage of its own: the object bound for it is that of the buffer it was made
    // from.
    EXPECT_EQ(cache->glBindUBOs[point], gles3BufferObject(device, static_cast<GLES3Buffer *>(buffer)->gpuBuffer()));
    EXPECT_EQ(cache->glBindUBOOffsets[point], 768U);
    GLint start = -1, size = -1;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_START, point, &start);
    // The size is the view's range of 64, not the 1280 bytes left in the buffer after offset 768.
    glGetIntegeri_v(GL_UNIFORM_BUFFER_SIZE, point, &size);
    EXPECT_EQ(start, 768);
    EXPECT_EQ(size, 64);

    // The same binding again changes nothing; binding the plain buffer without offset uses the whole buffer.
    EXPECT_EQ(cache->gpuPipelineState, gpuPso);
    set->bindBuffer(0, buffer, 0);
    bind({0});
    EXPECT_EQ(cache->glBindUBOOffsets[point], 0U);
}

// The bytes of the GL buffer object `name`, read through the copy-read target.
std::vector<float> floatsOfObject(uint32_t name, uint32_t size) {
    // `size` must be a multiple of 4: the vector gets size / 4 floats while the copy below writes
    // `size` bytes. If mapping fails the floats stay zero, so a comparison with non-zero values
    // fails.
    std::vector<float> out(size / sizeof(float));
    // The copy-read target takes no part in drawing, so reading here leaves the uniform binding
    // points under test as they were.
    glBindBuffer(GL_COPY_READ_BUFFER, name);
    if (const void *mapped = glMapBufferRange(GL_COPY_READ_BUFFER, 0, size, GL_MAP_READ_BIT)) {
        std::memcpy(out.data(), mapped, size);
        glUnmapBuffer(GL_COPY_READ_BUFFER);
    }
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return out;
}

// A uniform buffer needs no GL object until it is bound as a buffer: it is made then, holding every byte given
// before (over a resize, full and ranged updates), and later updates reach it.
TEST_F(GLES3StateTest, AUniformBufferGetsItsGLObjectWhenFirstBoundHoldingItsBytes) {
    Buffer *lazy = uniformBuffer(64);
    GLES3GPUBuffer *gpu = static_cast<GLES3Buffer *>(lazy)->gpuBuffer();
    // 32 floats are the 128 bytes the buffer has after the resize; the first update sends just the
    // first 16 of them, its original 64 bytes.
    std::vector<float> expected(32);
    std::iota(expected.begin(), expected.begin() + 16, 1.0F);
    lazy->update(expected.data(), 64);
    lazy->resize(128);
    // The values now run from 101 to 132, so anything left over from the first update, 1 to 16,
    // would be noticed.
    std::iota(expected.begin(), expected.end(), 101.0F);
    lazy->update(expected.data(), 128);
    const float pair[] = {7.0F, 8.0F};
    // Byte offset 16 is float 16 / 4 = 4, hence the changes to elements 4 and 5 of the expected
    // values.
    ASSERT_TRUE(lazy->update(pair, 16, sizeof(pair)));
    expected[4] = 7.0F;
    expected[5] = 8.0F;
    EXPECT_EQ(gpu->glBuffer, 0U) << "nothing has bound it as a buffer yet";

    set->bindBuffer(0, lazy, 0);
    bind({0});
    const uint32_t point = gpuPso->gpuShader->glBuffers.at(0).glBinding;
    GLint bound = 0;
    // Asks GL itself for the object, so that the cache and the buffer's own record are both
    // checked against an independent answer.
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, point, &bound);
    ASSERT_NE(bound, 0) << "the bind made the GL object";
    EXPECT_EQ(static_cast<uint32_t>(bound), gpu->glBuffer);
    EXPECT_EQ(device->stateCache()->glBindUBOs[point], gpu->glBuffer);
    EXPECT_EQ(floatsOfObject(static_cast<uint32_t>(bound), 128), expected);

    // The last float sits at bytes 124 to 127, beyond the original 64, so the update must cover
    // the resized length. The read below uses the same object name, so it must also write to the
    // object already bound.
    expected[31] = -1.0F;
    lazy->update(expected.data(), 128);
    EXPECT_EQ(floatsOfObject(static_cast<uint32_t>(bound), 128), expected) << "an update after the bind reaches GL";
}

// A uniform buffer destroyed before any bind never had a GL object, and a view left behind makes none.
TEST_F(GLES3StateTest, AUniformBufferDestroyedBeforeAnyBindMakesNoGLObject) {
    Buffer *source = uniformBuffer(64);
    const float values[16] = {1.0F};
    source->update(values, 64);
    // The view is made while its source is alive and outlives it; asking for its GL object
    // afterwards must give 0 and not create one.
    Buffer *leftBehind = keep(device->createBuffer(BufferViewInfo{source, 0, 32}));
    GLES3GPUBuffer *gpu = static_cast<GLES3Buffer *>(source)->gpuBuffer();
    EXPECT_EQ(gpu->glBuffer, 0U);
    source->destroy();
    GLES3GPUBuffer *view = static_cast<GLES3Buffer *>(leftBehind)->gpuBuffer();
    EXPECT_EQ(gles3BufferObject(device, view), 0U);
}

TEST_F(GLES3StateTest, SamplerObjectsPerLevelRangeAndDefaultSampler) {
    TextureInfo info;
    info.format = Format::RGBA8;
    info.width = info.height = 8;
    // Four levels are the full chain of an 8 x 8 texture: 8, 4, 2 and 1.
    info.levelCount = 4;
    info.usage = TextureUsageBit::SAMPLED;
    Texture *t = keep(device->createTexture(info));
    TextureViewInfo viewInfo;
    viewInfo.texture = t;
    viewInfo.format = Format::RGBA8;
    viewInfo.baseLevel = 2;
    viewInfo.levelCount = 1;
    Texture *level2 = keep(device->createTexture(viewInfo));

    set->bindBuffer(0, view, 0);
    set->bindTexture(1, t, 0); // no sampler bound: the device's linear, repeating one
    bind({0});
    // Asking for a default SamplerInfo must return the very sampler the bind fell back to, as its
    // GL objects are inspected next.
    auto *fallback = static_cast<GLES3Sampler *>(device->getSampler(SamplerInfo{}))->gpuSampler();
    ASSERT_EQ(fallback->glSamplers.size(), 1U);
    // The key holds the first level in its high half and the level after the last in its low half.
    // The whole texture covers levels 0 to 3, giving 0 and 4; the view of level 2 gives 2 and 2 +
    // 1 = 3, so 0x00020003.
    EXPECT_EQ(fallback->glSamplers.begin()->first, 0x00000004U);

    Sampler *sampler = device->getSampler(SamplerInfo{});
    // Same SamplerInfo as the fallback, so the second GL sampler object appears in the map
    // `fallback` already points to.
    set->bindSampler(1, sampler, 0);
    set->bindTexture(1, level2, 0);
    bind({0});
    // Counted before the lookup below, because operator[] would insert a missing key.
    EXPECT_EQ(fallback->glSamplers.count(0x00020003U), 1U);
    const uint32_t unit = gpuPso->gpuShader->glSamplerTextures.at(0).units.at(0);
    EXPECT_EQ(device->stateCache()->glSamplers[unit], fallback->glSamplers[0x00020003U]);
}

TEST_F(GLES3StateTest, UnknownDynamicStateIsReported) {
    // The unknown 0x8 stands before 0x1, the line width, so the test can tell skipping one entry
    // from giving up on the list.
    gpuPso->dynamicStates = {0x8, 0x1};
    DynamicStates dynamic;
    dynamic.lineWidth = 2.0F;
    // The message is written to stdout, so capturing has to start before the bind.
    testing::internal::CaptureStdout();
    bind({0}, dynamic);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hasLine(log, "Invalid dynamic states.")) << log;
    EXPECT_EQ(device->stateCache()->rs.lineWidth, 2.0F); // binding went on with the next bit
}

// Each face's stencil function, reference, masks and operations reach that face of GL, not the other, and the
// state cache holds them per face.
TEST_F(GLES3StateTest, EachStencilFaceReachesItsOwnFace) {
    // Each stencil field differs between front and back, and read masks differ from write masks,
    // so swapped faces, one face written to both or mixed-up masks all give a wrong value.
    const DepthStencilState wanted{
        .stencilTestFront = 1, .stencilFuncFront = ComparisonFunc::LESS, .stencilReadMaskFront = 0x0F,
        .stencilWriteMaskFront = 0x1E, .stencilFailOpFront = StencilOp::ZERO, .stencilZFailOpFront = StencilOp::REPLACE,
        .stencilPassOpFront = StencilOp::INCR, .stencilRefFront = 3, .stencilTestBack = 0,
        .stencilFuncBack = ComparisonFunc::GREATER, .stencilReadMaskBack = 0xF0, .stencilWriteMaskBack = 0xE1,
        .stencilFailOpBack = StencilOp::INVERT, .stencilZFailOpBack = StencilOp::DECR,
        .stencilPassOpBack = StencilOp::INCR_WRAP, .stencilRefBack = 5};
    gpuPso->dss = wanted;
    bind({0});

    // GL's stencil names without BACK report the front face.
    expectIntegers({
        {GL_STENCIL_FUNC, GL_LESS},         {GL_STENCIL_REF, 3},
        {GL_STENCIL_VALUE_MASK, 0x0F},      {GL_STENCIL_WRITEMASK, 0x1E},
        {GL_STENCIL_FAIL, GL_ZERO},         {GL_STENCIL_PASS_DEPTH_FAIL, GL_REPLACE},
        {GL_STENCIL_PASS_DEPTH_PASS, GL_INCR},
        {GL_STENCIL_BACK_FUNC, GL_GREATER}, {GL_STENCIL_BACK_REF, 5},
        {GL_STENCIL_BACK_VALUE_MASK, 0xF0}, {GL_STENCIL_BACK_WRITEMASK, 0xE1},
        {GL_STENCIL_BACK_FAIL, GL_INVERT},  {GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_DECR},
        {GL_STENCIL_BACK_PASS_DEPTH_PASS, GL_INCR_WRAP},
    });

    // The cache holds every stencil field as wanted; the depth fields are another test's.
    DepthStencilState expected = wanted;
    const DepthStencilState &cached = device->stateCache()->dss;
    // The depth fields are copied from the cache itself, so they compare equal whatever they hold
    // and the memcmp judges the stencil fields alone.
    expected.depthTest = cached.depthTest;
    expected.depthWrite = cached.depthWrite;
    expected.depthFunc = cached.depthFunc;
    // 19 is 3 depth fields plus 8 stencil fields for each of two faces. Adding a field stops the
    // build here, a reminder to decide whether it is compared or copied like the depth ones.
    static_assert(sizeof(DepthStencilState) == 19 * sizeof(uint32_t), "every field is a 32-bit word, no padding");
    EXPECT_EQ(std::memcmp(&cached, &expected, sizeof(expected)), 0);
}

// The dynamic stencil masks and references reach each face of GL with the face's own function from the pipeline.
TEST_F(GLES3StateTest, DynamicStencilStatesReachEachFace) {
    // GL sets function, reference and read mask in a single call, so applying a dynamic reference
    // or mask must send the pipeline's function along with it.
    gpuPso->dss.stencilFuncFront = ComparisonFunc::LESS_EQUAL;
    gpuPso->dss.stencilFuncBack = ComparisonFunc::NOT_EQUAL;
    gpuPso->dynamicStates = {0x10, 0x20};
    DynamicStates dynamic;
    // The order is write mask, read mask, reference, as the expected values below show.
    dynamic.stencilStatesFront = {0x0F, 0x3C, 7};
    dynamic.stencilStatesBack = {0xF0, 0xC3, 9};
    bind({0}, dynamic);

    expectIntegers({
        {GL_STENCIL_WRITEMASK, 0x0F},       {GL_STENCIL_BACK_WRITEMASK, 0xF0}, {GL_STENCIL_VALUE_MASK, 0x3C},
        {GL_STENCIL_BACK_VALUE_MASK, 0xC3}, {GL_STENCIL_REF, 7},               {GL_STENCIL_BACK_REF, 9},
        {GL_STENCIL_FUNC, GL_LEQUAL},       {GL_STENCIL_BACK_FUNC, GL_NOTEQUAL},
    });
    // The cache must hold the dynamic values and not the pipeline's, or it would no longer
    // describe what GL has.
    const DepthStencilState &cached = device->stateCache()->dss;
    EXPECT_EQ(cached.stencilWriteMaskFront, 0x0FU);
    EXPECT_EQ(cached.stencilWriteMaskBack, 0xF0U);
    EXPECT_EQ(cached.stencilReadMaskFront, 0x3CU);
    EXPECT_EQ(cached.stencilReadMaskBack, 0xC3U);
    EXPECT_EQ(cached.stencilRefFront, 7U);
    EXPECT_EQ(cached.stencilRefBack, 9U);
}

// A compute dispatch writes a storage buffer bound through a descriptor set; a barrier makes it readable.
TEST_F(GLES3DeviceTest, ComputeDispatchWritesAStorageBuffer) {
    if (!device->hasFeature(Feature::COMPUTE_SHADER)) GTEST_SKIP() << "no compute shaders here";
    DescriptorSetLayout *setLayout =
        setLayoutOf({layoutBinding(0, DescriptorType::STORAGE_BUFFER, ShaderStageFlagBit::COMPUTE)});
    PipelineLayout *pipelineLayout = pipelineLayoutOf(setLayout);

    ShaderInfo shaderInfo;
    shaderInfo.name = "double";
    // Eight groups of eight invocations give indices 0 to 63, each writing twice its index to its
    // own element, so no two invocations touch the same one.
    shaderInfo.stages = {{ShaderStageFlagBit::COMPUTE,
                          "layout(local_size_x = 8) in;\n"
                          "layout(std430, binding = 0) buffer Data { uint v[]; };\n"
                          "void main() { v[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * 2u; }"}};
    shaderInfo.buffers = {{0, 0, "Data", 1, MemoryAccessBit::WRITE_ONLY, 0}};
    Shader *s = keep(device->createShader(shaderInfo));
    PipelineStateInfo psInfo;
    psInfo.shader = s;
    psInfo.pipelineLayout = pipelineLayout;
    psInfo.bindPoint = PipelineBindPoint::COMPUTE;
    PipelineState *pso = keep(device->createPipelineState(psInfo));
    auto *gpuShader = static_cast<GLES3Shader *>(s)->gpuShader();
    ASSERT_NE(gpuShader->glProgram, 0U);
    ASSERT_EQ(gpuShader->glBuffers.size(), 1U);
    EXPECT_TRUE(gpuShader->glBuffers[0].isStorage);

    BufferInfo bufferInfo;
    bufferInfo.usage = BufferUsageBit::STORAGE;
    // One 4-byte uint for each of the 64 invocations, 256 bytes in all.
    bufferInfo.size = 64 * 4;
    Buffer *buffer = keep(device->createBuffer(bufferInfo));
    DescriptorSetInfo setInfo;
    setInfo.layout = setLayout;
    DescriptorSet *set = keep(device->createDescriptorSet(setInfo));
    set->bindBuffer(0, buffer, 0);

    // Shader writes to storage buffers are not coherent with later reads in GL; without a barrier
    // the mapping below could see old contents.
    GeneralBarrierInfo barrierInfo;
    barrierInfo.prevAccesses = AccessFlagBit::COMPUTE_SHADER_WRITE;
    barrierInfo.nextAccesses = AccessFlagBit::TRANSFER_READ;
    CommandBuffer *cmd = device->getCommandBuffer();
    cmd->begin();
    cmd->bindPipelineState(pso);
    cmd->bindDescriptorSet(0, set);
    DispatchInfo dispatch;
    dispatch.groupCountX = 8;
    dispatch.groupCountY = dispatch.groupCountZ = 1;
    cmd->dispatch(dispatch);
    cmd->pipelineBarrier(device->getGeneralBarrier(barrierInfo));
    // Nothing is submitted after this, so the readback depends on the commands having reached GL
    // while they were recorded.
    cmd->end();

    const uint32_t name = static_cast<GLES3Buffer *>(buffer)->gpuBuffer()->glBuffer;
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, name);
    // The line above binds behind the device's back, so the cache is told the same name to stay in
    // step with GL.
    device->stateCache()->glShaderStorageBuffer = name;
    const auto *values = static_cast<const uint32_t *>(glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, 256, GL_MAP_READ_BIT));
    ASSERT_NE(values, nullptr);
    // The assertion ends the test at the first wrong element instead of reporting up to 64 of
    // them.
    for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(values[i], 2 * i) << i;
    glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
}

} // namespace
} // namespace qz::gfx
