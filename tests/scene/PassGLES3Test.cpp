// A pass on the machine's GL with a classic pipeline installed: its program's glsl3 variant is built and linked
// by the driver, a broken source fails where GL builds it, and an unknown program reports its failed shader.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "assets/BuiltinResMgr.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"
#include "scene/Pass.h"
#include "scene/PassFixtures.h"
#include "scene/Root.h"

namespace qz {
namespace {

using gfx::testing_gles3::hasLine;

// Runs passes against a real GL driver: glsl3 sources are defined in the fixture's program
// library, a pass is initialised from them, and GL compiles and links the variant when build is
// called on the pass's shader. Uniform writes go to the pass's block in memory first and reach the
// GL buffer at update, so the tests count the bytes handed over or read the buffer back. The
// fixture installs a classic pipeline before the passes are made, because a pass needs one to get
// its shader.
constexpr const char *kVert = R"(precision highp float;
in vec3 a_position;
out vec2 v_uv;
void main() {
  v_uv = a_position.xy;
  gl_Position = vec4(a_position, 1.0);
}
)";

// Under std140, mainColor takes bytes 0 to 15 and tiling 16 to 23. The block description in
// coloredShader lists the same members in the same order, and the byte counts expected below rest
// on it, so the two have to change together.
constexpr const char *kFrag = R"(precision highp float;
layout(std140) uniform Constants {
  vec4 mainColor;
  vec2 tiling;
};
uniform sampler2D mainTexture;
in vec2 v_uv;
out vec4 fragColor;
void main() {
#if USE_COLOR
  fragColor = mainColor * texture(mainTexture, v_uv * tiling);
#else
  fragColor = texture(mainTexture, v_uv * tiling);
#endif
}
)";

// Takes the fragment source as an argument, so a test can pair the valid block description with a
// source that does not compile.
IShaderInfo coloredShader(const std::string &name, const std::string &frag) {
    IShaderInfo shader = test::programWithBlocks(
        name,
        {IBlockInfo{0, "Constants", {{"mainColor", gfx::Type::FLOAT4, 1}, {"tiling", gfx::Type::FLOAT2, 1}},
                    gfx::ShaderStageFlagBit::FRAGMENT, {}}},
        {ISamplerTextureInfo{1, "mainTexture", gfx::Type::SAMPLER2D, 1, gfx::ShaderStageFlagBit::FRAGMENT, {}}});
    shader.glsl3 = {kVert, frag, {}};
    // Declaring USE_COLOR makes it part of the variant: a pass that sets it gets the shader named
    // with the suffix "|USE_COLOR1".
    shader.defines = {IDefineInfo{"USE_COLOR", "boolean", {}, {}, {}, {}, {}}};
    shader.attributes = {IAttributeInfo{"a_position", gfx::Format::RGB32F, false, 0, false, 0, {}}};
    return shader;
}

class PassGLES3Test : public gfx::testing_gles3::GLES3DeviceTest {
protected:
    void SetUp() override {
        GLES3DeviceTest::SetUp();
        // A fatal failure in the base set-up returns from that function alone. Without this check
        // the lines below would go on with a device that may not be there.
        if (HasFatalFailure()) return;
        builtins = std::make_unique<BuiltinResMgr>();
        builtins->initBuiltinRes();
        root = std::make_unique<Root>(device);
        pipeline = new test::LayoutPipeline(device);
        ASSERT_TRUE(root->setRenderPipeline(pipeline));
    }
    // Takes things down from user to used: the root first, then the pipeline, whose destructor
    // destroys its descriptor set manager and so has to run before the base ends the device.
    void TearDown() override {
        root.reset();
        pipeline = nullptr;
        library.reset();
        builtins.reset();
        GLES3DeviceTest::TearDown();
    }

    // Defines the program before the pass looks it up by name.
    IntrusivePtr<scene::Pass> makePass(const IShaderInfo &shader) {
        library->define(shader);
        IPassInfoFull info;
        info.program = shader.name;
        info.defines = {{"USE_COLOR", true}};
        IntrusivePtr<scene::Pass> pass(new scene::Pass(root.get()));
        pass->initialize(info);
        return pass;
    }

    std::unique_ptr<BuiltinResMgr> builtins;
    std::unique_ptr<ProgramLib> library = std::make_unique<ProgramLib>();
    std::unique_ptr<Root> root;
    IntrusivePtr<test::LayoutPipeline> pipeline;
};

// The capture starts after the pass exists, so the success line can come from nothing but the
// build call: initialising gives a shader object, and GL compiles it later.
TEST_F(PassGLES3Test, InitialisationCompilesTheGlsl3VariantOfItsDefines) {
    IntrusivePtr<scene::Pass> pass = makePass(coloredShader("colored", kFrag));
    gfx::Shader *shader = pass->getShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->getName(), "colored|USE_COLOR1");
    testing::internal::CaptureStdout();
    gfx::GLES3GPUShader *gpu = build(shader);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hasLine(log, "Shader 'colored|USE_COLOR1' compilation succeeded.")) << log;
    EXPECT_NE(gpu->glProgram, 0U);
    EXPECT_NE(pass->getPipelineLayout(), nullptr);
    EXPECT_EQ(pass->getHash(), scene::Pass::getPassHash(pass.get()));

    // The uniform block reaches the device buffer in one upload.
    pass->setUniform(pass->getHandle("mainColor"), Vec4{1, 0.5F, 0, 1});
    // setUniform changes the block in memory; update uploads it and clears the dirty flag.
    pass->update();
    EXPECT_FALSE(pass->getRootBufferDirty());
}

// A changed uniform hands the device its own bytes, not the whole block (counted by the device before it leaves
// out what GL holds already); the GL buffer always ends up holding the pass's block.
TEST_F(PassGLES3Test, AnUpdateHandsTheDeviceTheChangedBytesOnly) {
    IntrusivePtr<scene::Pass> pass = makePass(coloredShader("ranged", kFrag));
    const uint32_t color = pass->getHandle("mainColor");
    const uint32_t tiling = pass->getHandle("tiling");
    const uint32_t blockBytes = pass->getRootBlock()->byteLength();
    // Sends what initialisation left pending. Otherwise the first measurement would count the
    // whole block.
    pass->update();
    const auto &counters = device->counters();
    // Makes the change, updates, and returns how far the device's byte counter moved in between.
    const auto given = [&](const auto &change) {
        const uint64_t before = counters.bufferBytesGiven.get();
        change();
        pass->update();
        return counters.bufferBytesGiven.get() - before;
    };
    // tiling is a Vec2, 8 bytes; mainColor is a Vec4, 16. Changed together they span bytes 0 to
    // 23, which gives 24.
    EXPECT_EQ(given([&] { pass->setUniform(tiling, Vec2{3, 1}); }), 8U);
    EXPECT_EQ(given([&] { pass->setUniform(color, Vec4{1, 0, 0, 1}); }), 16U);
    EXPECT_EQ(given([&] {
                  pass->setUniform(tiling, Vec2{2, 2});
                  pass->setUniform(color, Vec4{0, 1, 0, 1});
              }),
              24U)
        << "from the first changed byte to the last";
    EXPECT_EQ(given([] {}), 0U) << "nothing changed";
    // Float offset 400 lies far beyond a block of six floats.
    EXPECT_EQ(given([&] { pass->setUniform(genHandle(gfx::Type::FLOAT4, 0, 1, 400), Vec4{}); }), 0U)
        << "a handle past the block writes and sends nothing";
    // A write through a block view bypasses setUniform, so no range is known and marking the
    // buffer dirty sends the whole block.
    EXPECT_EQ(given([&] { pass->setRootBufferDirty(true); }), blockBytes) << "after writes through the block views";

    const std::vector<uint8_t> held = gfx::testing_gles3::bufferBytes(pass->getRootUniformBuffer());
    // The GL buffer may be longer than the block, so the comparison covers just the block's bytes.
    ASSERT_GE(held.size(), blockBytes);
    EXPECT_EQ(std::vector<uint8_t>(held.begin(), held.begin() + blockBytes),
              std::vector<uint8_t>(pass->getRootBlock()->getData(), pass->getRootBlock()->getData() + blockBytes));
}

// The block written through its plan holds what the members written one by one hold, and is sent as one range.
TEST_F(PassGLES3Test, ABlockWrittenThroughItsPlanMatchesItsMembersWrittenOneByOne) {
    IntrusivePtr<scene::Pass> planned = makePass(coloredShader("planned", kFrag));
    IntrusivePtr<scene::Pass> single = makePass(coloredShader("single", kFrag));
    // The first value is a Color going into a FLOAT4 member, so both ways of writing have to
    // convert it to the same bytes.
    const MaterialProperty values[] = {Color(255, 0, 51, 255), Vec2{4, 5}};
    single->setUniform(single->getHandle("mainColor"), values[0]);
    single->setUniform(single->getHandle("tiling"), values[1]);
    // Clears the range left by initialisation, so that the range checked at the end is the plan's
    // own: 16 bytes of mainColor and 8 of tiling, 24 from the start.
    planned->update();
    ASSERT_NE(planned->getBlockWritePlan(0), nullptr);
    EXPECT_EQ(planned->getBlockWritePlan(1), nullptr) << "the sampler's binding has no block";
    planned->setBlockUniforms(0, values, 2);
    const uint32_t blockBytes = planned->getRootBlock()->byteLength();
    EXPECT_EQ(std::memcmp(planned->getRootBlock()->getData(), single->getRootBlock()->getData(), blockBytes), 0);
    EXPECT_EQ(planned->getRootDirtyRange(), std::make_pair(0U, 24U));
}

TEST_F(PassGLES3Test, ABrokenSourceFailsWhereGLBuildsItAndAnUnknownProgramHasNoShader) {
    IntrusivePtr<scene::Pass> pass = makePass(coloredShader("broken", "void main() { this is not glsl }"));
    // The backend keeps stage texts until the first pipeline state: the variant exists, its GL program does not.
    ASSERT_NE(pass->getShader(), nullptr);
    testing::internal::CaptureStdout();
    // Compilation fails here and is reported as a zero GL program; the pass's shader object stays.
    gfx::GLES3GPUShader *gpu = build(pass->getShader());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(gpu->glProgram, 0U) << log;

    IPassInfoFull info;
    info.program = "unregistered";
    IntrusivePtr<scene::Pass> lost(new scene::Pass(root.get()));
    testing::internal::CaptureStdout();
    lost->initialize(info);
    const bool compiled = lost->tryCompile();
    const std::string failed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(compiled);
    EXPECT_TRUE(hasLine(failed, "create shader unregistered failed")) << failed;
    EXPECT_EQ(lost->getShader(), nullptr);

    // With the pipeline gone, asking for a variant returns null and logs that the pass is
    // incomplete.
    root->setRenderPipeline(nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(lost->getShaderVariant(), nullptr);
    EXPECT_TRUE(hasLine(testing::internal::GetCapturedStdout(), "pass resources incomplete"));
}

} // namespace
} // namespace qz
