// The custom pipeline's program library on the machine's GL: effects registered with the forward layout graph,
// their records and set layouts, variants made once per define set and compiled by the driver, and the effects
// the library refuses.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "assets/EffectAsset.h"
#include "renderer/core/ProgramLibFixtures.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "renderer/pipeline/custom/RenderInterface.h"

namespace qz::render {
namespace {

using gfx::test::captureLog;
using gfx::testing_gles3::hasLine;
using testing::HasSubstr;

constexpr uint32_t kPhase = 1; // phase "default" under pass "default" in the forward fixture

// The tinted test program with its resources split into the two rates a program describes itself: the local
// (per-instance) built-ins, then its material (per-batch) block and textures. The GLSL declares only these.
IShaderInfo tintedProgram() {
    IShaderInfo shader = test::splitTintedShader(true);
    shader.descriptors[0].samplerTextures = {
        ISamplerTextureInfo{0, "qz_lightingMap", gfx::Type::SAMPLER2D, 1, gfx::ShaderStageFlagBit::FRAGMENT, {}}};
    shader.descriptors[1].samplerTextures = shader.samplerTextures;
    return shader;
}

IntrusivePtr<EffectAsset> effectOf(const IShaderInfo &shader, IPassInfoFull pass) {
    IntrusivePtr<EffectAsset> effect = new EffectAsset();
    effect->setName("tinted-effect");
    pass.program = shader.name;
    ITechniqueInfo technique;
    technique.passes = {pass};
    effect->setTechniques({technique});
    effect->setShaders({shader});
    return effect;
}

class NativeProgramLibraryGLES3Test : public gfx::testing_gles3::GLES3DeviceTest {
protected:
    void SetUp() override {
        GLES3DeviceTest::SetUp();
        if (HasFatalFailure()) return;
        module = Factory::init(device, test::layout::fixtureBytes("forward"));
        ASSERT_NE(module, nullptr);
        library = static_cast<NativeProgramLibrary *>(getProgramLibrary());
    }
    void TearDown() override {
        if (module != nullptr) Factory::destroy(module);
        GLES3DeviceTest::TearDown();
    }

    RenderingModule *module = nullptr;
    NativeProgramLibrary *library = nullptr;
};

TEST_F(NativeProgramLibraryGLES3Test, AProgramWithTwoDescriptorSetsRegistersUnderTheDefaultPhase) {
    IntrusivePtr<EffectAsset> effect = effectOf(tintedProgram(), IPassInfoFull{});
    const std::string log = captureLog([&] { library->registerEffect(effect.get()); });
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(library->getProgramID(kPhase, "tinted"), 0U);

    // The record: the device description holds the pass's, the material's, the local and the phase's blocks
    // under their sets, and the material block got its binding in the program's own description.
    const gfx::ShaderInfo &info = library->getShaderInfo(kPhase, "tinted");
    const auto setOfBlock = [&](const std::string &name) {
        for (const auto &b : info.blocks) {
            if (b.name == name) return b.set;
        }
        return gfx::INVALID_BINDING;
    };
    EXPECT_EQ(setOfBlock("QZGlobal"), 0U);
    EXPECT_EQ(setOfBlock("Material"), 1U);
    EXPECT_EQ(setOfBlock("QZLocal"), 2U);
    EXPECT_EQ(setOfBlock("QZForwardLight"), 3U);
    EXPECT_EQ(library->getProgramInfo(kPhase, "tinted")->blocks[0].binding, 0U);
    EXPECT_EQ(library->getProgramInfo(kPhase, "tinted")->effectName, "tinted-effect");
    EXPECT_FALSE(library->getHandleMap(kPhase, "tinted").empty());
    EXPECT_EQ(library->getBlockSizes(kPhase, "tinted").size(), info.blocks.size());

    gfx::DescriptorSetLayout *material = library->getDescriptorSetLayout(device, kPhase, "tinted");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getBindings().size(), 2U);
    const IntrusivePtr<gfx::PipelineLayout> layout = library->getPipelineLayout(device, kPhase, "tinted");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getSetLayouts().size(), 4U);
    EXPECT_EQ(library->getPipelineLayout(device, kPhase, "tinted"), layout);

    // Registering again changes nothing.
    library->registerEffect(effect.get());
    EXPECT_EQ(library->layoutGraph.phase(kPhase).shaderPrograms.size(), 1U);
}

TEST_F(NativeProgramLibraryGLES3Test, EqualDefinesGiveOneProxyAndVariantsCompile) {
    library->registerEffect(effectOf(tintedProgram(), IPassInfoFull{}).get());
    MacroRecord first{{"USE_TINT", true}, {"COUNT", 2}};
    MacroRecord same{{"USE_TINT", 1}, {"COUNT", 2}};
    MacroRecord plain;
    ProgramProxy *a = library->getProgramVariant(device, kPhase, "tinted", first, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(library->getProgramVariant(device, kPhase, "tinted", same, nullptr), a);
    ProgramProxy *b = library->getProgramVariant(device, kPhase, "tinted", plain, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(a->getName(), "tinted|USE_TINT1|COUNT2");
    EXPECT_EQ(library->getKey(kPhase, "tinted", first), library->getKey(kPhase, "tinted", same));

    // The stages start with the device header the library derived from this device.
    const auto &stages = static_cast<gfx::GLES3Shader *>(a->getShader())->gpuShader()->gpuStages;
    ASSERT_EQ(stages.size(), 2U);
    EXPECT_THAT(stages[0].source, HasSubstr("#define QZ_DEVICE_MAX_VERTEX_UNIFORM_VECTORS 4096\n"));
    EXPECT_THAT(stages[1].source, HasSubstr("#define USE_TINT 1\n#define COUNT 2\n"));

    testing::internal::CaptureStdout();
    EXPECT_NE(build(a->getShader())->glProgram, 0U);
    EXPECT_NE(build(b->getShader())->glProgram, 0U);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hasLine(log, "Shader 'tinted|USE_TINT1|COUNT2' compilation succeeded.")) << log;
    EXPECT_TRUE(hasLine(log, "Shader 'tinted' compilation succeeded.")) << log;
}

TEST_F(NativeProgramLibraryGLES3Test, OnGLSL3TheSourcesStayAsTheEffectHasThem) {
    IShaderInfo shader = tintedProgram();
    shader.glsl4 = {"x; layout(std140) uniform Material { vec4 tint; };", "frag of glsl4", {}};
    library->registerEffect(effectOf(shader, IPassInfoFull{}).get());
    const IProgramInfo *info = library->getProgramInfo(kPhase, "tinted");
    EXPECT_EQ(info->glsl4.vert, shader.glsl4.vert);
    EXPECT_EQ(info->glsl3.frag, shader.glsl3.frag);
}

TEST_F(NativeProgramLibraryGLES3Test, EffectsTheLibraryRefuses) {
    IPassInfoFull unknownPhase;
    unknownPhase.phase = "nowhere";
    IPassInfoFull unknownPass;
    unknownPass.pass = "nowhere";
    IShaderInfo oneSet = tintedProgram();
    oneSet.descriptors.resize(1);
    IShaderInfo noSets = tintedProgram();
    noSets.descriptors.clear();
    const struct {
        const char *what;
        IShaderInfo shader;
        IPassInfoFull pass;
        std::vector<std::string> lines;
    } cases[] = {
        {"unknown phase", tintedProgram(), unknownPhase, {"Invalid render phase", "program not found"}},
        {"unknown pass", tintedProgram(), unknownPass, {"Invalid render pass", "program not found"}},
        {"one descriptor set", oneSet, IPassInfoFull{}, {"Too few descriptors in shaderInfo: tinted"}},
        {"no descriptor sets", noSets, IPassInfoFull{}, {"No descriptors in shaderInfo"}},
    };
    for (const auto &c : cases) {
        const std::string log = captureLog([&] { library->registerEffect(effectOf(c.shader, c.pass).get()); });
        size_t at = 0;
        for (const std::string &line : c.lines) {
            at = log.find(line, at);
            EXPECT_NE(at, std::string::npos) << c.what << ": " << line << "\n" << log;
        }
        // The phase holds no program at all: its look-ups raise as those of an unknown phase.
        EXPECT_THROW(library->getProgramInfo(kPhase, "tinted"), std::out_of_range) << c.what;
    }
    std::string log = captureLog([&] { EXPECT_EQ(library->getKey(kPhase, "tinted", {}), ""); });
    EXPECT_THAT(log, HasSubstr("phase not found"));
    MacroRecord none;
    log = captureLog([&] { EXPECT_EQ(library->getProgramVariant(device, kPhase, "tinted", none, nullptr), nullptr); });
    EXPECT_THAT(log, HasSubstr("phase not found"));

    // Once the phase holds a program, another name is an unknown program.
    library->registerEffect(effectOf(tintedProgram(), IPassInfoFull{}).get());
    EXPECT_THROW(library->getProgramInfo(kPhase, "other"), std::invalid_argument);
    EXPECT_THROW(library->getBlockSizes(kPhase, "other"), std::invalid_argument);
    log = captureLog([&] { EXPECT_EQ(library->getProgramVariant(device, kPhase, "other", none, nullptr), nullptr); });
    EXPECT_THAT(log, HasSubstr("program not found"));
}

} // namespace
} // namespace qz::render
