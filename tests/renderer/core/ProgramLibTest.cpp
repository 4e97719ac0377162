// The classic program library on the empty device: registration and template infos, built-ins from the layout
// descriptions, descriptor-set layouts, variant compilation with its cache, the source by graphics API, and
// destroying variants by their define values.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/EffectAsset.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/core/ProgramLibFixtures.h"
#include "renderer/gfx-device/GfxTestSupport.h"

namespace qz {
namespace {

using gfx::DescriptorType;
using testing::HasSubstr;
using testing::StartsWith;
using namespace test;

// The empty device reporting a chosen graphics-API value.
class ApiDevice final : public gfx::test::RecordingDevice {
public:
    explicit ApiDevice(uint32_t api) : _chosenApi(api) {}

protected:
    // The base initialises first and the chosen value is written afterwards, so whatever the base
    // stores in _api does not survive.
    bool doInit(const gfx::DeviceInfo &info) override {
        const bool ok = RecordingDevice::doInit(info);
        _api = static_cast<gfx::API>(_chosenApi);
        return ok;
    }

private:
    // Kept apart from _api because that one is only overwritten during initialisation.
    uint32_t _chosenApi;
};

// Runs the library on a recording device, so variants are created without a driver and their
// source texts can be read back.
class ProgramLibTest : public testing::Test {
protected:
    void SetUp() override {
        // If initialisation fails, the assertion leaves SetUp and the test body does not run.
        ASSERT_TRUE(device.initialize({}));
        dsManager.activate(&device);
        pipeline.layout = dsManager.getDescriptorSetLayout();
    }
    void TearDown() override {
        // Takes things down in the reverse of their dependencies: the library's layouts use the
        // global layout, and that belongs to the manager on this device.
        library.reset();
        pipeline.layout = nullptr;
        dsManager.destroy();
        device.destroy();
    }

    // Takes the record by value, so the macros merged in by the library stay out of the caller's
    // set; a test that wants to see them calls getGFXShader itself. With a null key the library
    // works the key out from the defines.
    gfx::Shader *compile(MacroRecord defines, const std::string &name = "tinted", const std::string *key = nullptr) {
        return library->getGFXShader(&device, name, defines, &pipeline, key);
    }

    // The value 2 selects the glsl3 sources, which the header tests compare against.
    ApiDevice device{2};
    pipeline::GlobalDSManager dsManager;
    StandInPipeline pipeline;
    std::unique_ptr<ProgramLib> library = std::make_unique<ProgramLib>();
};

TEST_F(ProgramLibTest, TheLatestLibraryIsTheCurrentOne) {
    EXPECT_EQ(ProgramLib::getInstance(), library.get());
    {
        // The constructor makes the new library current. Its destructor clears the pointer rather
        // than putting the earlier one back, so getInstance() returns null even though the
        // fixture's library is still alive.
        ProgramLib other;
        EXPECT_EQ(ProgramLib::getInstance(), &other);
    }
    EXPECT_EQ(ProgramLib::getInstance(), nullptr) << "the destroyed one clears the pointer";
}

TEST_F(ProgramLibTest, DefiningTheSameNameAndHashAgainChangesNothing) {
    const IShaderInfo shader = tintedShader();
    IProgramInfo *first = library->define(shader);
    // Written through the returned pointer to mark the stored record: if a later define replaced
    // the whole record, this name would be lost.
    first->effectName = "fx";
    ITemplateInfo *info = library->getTemplateInfo("tinted");
    ASSERT_NE(info, nullptr);
    // Taken before the second define, so bindings appended twice to the same info would show up.
    const size_t bindings = info->bindings.size();
    EXPECT_EQ(library->define(shader), first);
    EXPECT_EQ(library->getTemplateInfo("tinted"), info);
    EXPECT_EQ(info->bindings.size(), bindings) << "no second template info";
    EXPECT_TRUE(library->hasProgram("tinted"));
    EXPECT_FALSE(library->hasProgram("other"));
    EXPECT_EQ(library->getTemplate("other"), nullptr);

    IShaderInfo changed = shader;
    // The new hash is what makes the library treat this as a redefinition; the same name with the
    // same hash is ignored.
    changed.hash = 99;
    // Without blocks the rebuilt template info must have no block sizes, which proves it was made
    // from the changed record.
    changed.blocks.clear();
    IProgramInfo *redefined = library->define(changed);
    EXPECT_EQ(redefined, first) << "stored under the same name";
    EXPECT_EQ(redefined->effectName, "fx") << "kept over a redefinition";
    ITemplateInfo *newInfo = library->getTemplateInfo("tinted");
    EXPECT_NE(newInfo, info);
    EXPECT_EQ(newInfo->blockSizes.size(), 0U);
}

TEST_F(ProgramLibTest, TemplateInfoDescribesTheMaterialSet) {
    library->define(tintedShader());
    const ITemplateInfo &info = *library->getTemplateInfo("tinted");

    // One row for each resource kind of the tinted shader, in binding order. mainTexture is an
    // array, hence the count of 2.
    const struct {
        uint32_t binding;
        DescriptorType type;
        uint32_t count;
    } expected[] = {{0, DescriptorType::UNIFORM_BUFFER, 1},  {1, DescriptorType::SAMPLER_TEXTURE, 2},
                    {2, DescriptorType::SAMPLER, 1},         {3, DescriptorType::TEXTURE, 1},
                    {4, DescriptorType::STORAGE_BUFFER, 1},  {5, DescriptorType::STORAGE_IMAGE, 1},
                    {6, DescriptorType::INPUT_ATTACHMENT, 1}};
    // Fatal, because the loop indexes both lists with the same counter.
    ASSERT_EQ(info.bindings.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(info.bindings[i].binding, expected[i].binding);
        EXPECT_EQ(info.bindings[i].descriptorType, expected[i].type);
        EXPECT_EQ(info.bindings[i].count, expected[i].count);
        EXPECT_EQ(info.bindings[i].stageFlags, gfx::ShaderStageFlagBit::FRAGMENT);
    }
    // tint takes 16 bytes and params 2 × 16, which makes 48.
    EXPECT_EQ(info.blockSizes, std::vector<uint32_t>{48});
    // Material holds binding 0, so the sampler textures begin at 1.
    EXPECT_EQ(info.samplerStartBinding, 1);

    // The local built-ins go in front of the program's own block.
    const gfx::ShaderInfo &shader = info.shaderInfo;
    ASSERT_EQ(shader.blocks.size(), 2U);
    EXPECT_EQ(shader.blocks[0].name, "QZLocal");
    EXPECT_EQ(shader.blocks[0].set, pipeline::localSet);
    // The effect gives no members for QZLocal; these eight come from the layout description.
    EXPECT_EQ(shader.blocks[0].members.size(), 8U);
    EXPECT_EQ(shader.blocks[1].name, "Material");
    EXPECT_EQ(shader.blocks[1].set, 1U);
    ASSERT_EQ(shader.samplerTextures.size(), 2U);
    EXPECT_EQ(shader.samplerTextures[0].name, "qz_lightingMap");
    EXPECT_EQ(shader.samplerTextures[1].name, "mainTexture");
    EXPECT_EQ(shader.samplerTextures[1].count, 2U);
    ASSERT_EQ(shader.samplers.size(), 1U);
    EXPECT_EQ(shader.samplers[0].set, 1U);
    EXPECT_EQ(shader.textures[0].type, gfx::Type::TEXTURE2D);
    EXPECT_EQ(shader.buffers[0].memoryAccess, gfx::MemoryAccessBit::READ_ONLY);
    EXPECT_EQ(shader.images[0].memoryAccess, gfx::MemoryAccessBit::WRITE_ONLY);
    EXPECT_EQ(shader.subpassInputs[0].name, "gbuffer");
    ASSERT_EQ(shader.stages.size(), 2U);
    EXPECT_EQ(shader.stages[0].stage, gfx::ShaderStageFlagBit::VERTEX);
    EXPECT_EQ(shader.stages[1].stage, gfx::ShaderStageFlagBit::FRAGMENT);
    // The template only records which stages exist. Source text is filled in for each variant,
    // since it depends on the defines.
    EXPECT_TRUE(shader.stages[0].source.empty());

    ASSERT_EQ(info.gfxAttributes.size(), 2U);
    EXPECT_EQ(info.gfxAttributes[1].name, "a_color");
    EXPECT_EQ(info.gfxAttributes[1].stream, 0U) << "the effect's stream 3 is not kept";
    EXPECT_TRUE(info.gfxAttributes[1].isNormalized);
    EXPECT_EQ(info.gfxAttributes[1].location, 1U);
    // params lies in the block at binding 0, has 2 elements and starts at offset 4, counted in
    // floats, because tint fills floats 0 to 3.
    EXPECT_EQ(info.handleMap.at("params"), genHandle(gfx::Type::FLOAT4, 0, 2, 4));
    // Registration involves no device, so set layouts and the pipeline layout are still unmade
    // here.
    EXPECT_TRUE(info.setLayouts.empty());
    EXPECT_FALSE(info.pipelineLayout);
}

TEST_F(ProgramLibTest, BuiltinsMissingFromTheLayoutsAreLoggedAndLeftOut) {
    IShaderInfo shader = tintedShader();
    // One missing block and one missing sampler texture, since the two kinds are looked up and
    // reported separately.
    shader.builtins.locals.blocks.push_back({"QZNowhere", {}});
    shader.builtins.locals.samplerTextures.push_back({"qz_reflectionProbeBlendCubemap", {}});
    const std::string log = gfx::test::captureLog([&] { library->define(shader); });
    EXPECT_THAT(log, HasSubstr("[WARN]: builtin UBO 'QZNowhere' not available !\n"));
    EXPECT_THAT(log, HasSubstr("[WARN]: builtin samplerTexture 'qz_reflectionProbeBlendCubemap' not available !\n"));
    const gfx::ShaderInfo &info = library->getTemplateInfo("tinted")->shaderInfo;
    // What remains is qz_lightingMap and mainTexture; below, QZLocal and Material. A missing
    // built-in is skipped without losing the ones around it.
    ASSERT_EQ(info.samplerTextures.size(), 2U);
    EXPECT_EQ(info.samplerTextures[0].name, "qz_lightingMap");
    EXPECT_EQ(info.blocks.size(), 2U);
}

TEST_F(ProgramLibTest, DescriptorSetLayoutsOfTheMaterialAndLocalSets) {
    IShaderInfo bare = tintedShader();
    bare.name = "bare";
    bare.hash = 5;
    // Removes every built-in declaration, so that the size of the local layout cannot come from
    // the effect.
    bare.builtins = {};
    library->define(bare);
    // The last argument picks the local set; left out, the call returns the material set.
    gfx::DescriptorSetLayout *local = library->getDescriptorSetLayout(&device, "bare", true);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->getBindings().size(), 16U) << "the whole local layout, without local built-ins declared";
    gfx::DescriptorSetLayout *material = library->getDescriptorSetLayout(&device, "bare");
    ASSERT_NE(material, nullptr);
    // One binding for each of the resources numbered 0 to 6.
    EXPECT_EQ(material->getBindings().size(), 7U);
    EXPECT_EQ(library->getDescriptorSetLayout(&device, "bare", true), local) << "made once";
    EXPECT_EQ(library->getDescriptorSetLayout(&device, "unknown"), nullptr);
}

TEST_F(ProgramLibTest, AVariantHasTheHeaderTheDefinesAndItsAttributes) {
    library->define(tintedShader());
    // Passed to the library directly instead of through compile(), whose copy would hide the
    // merged macro checked below.
    MacroRecord defines{{"USE_TINT", true}, {"COUNT", 2}};
    gfx::Shader *shader = library->getGFXShader(&device, "tinted", defines, &pipeline);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(defines.at("QZ_PIPELINE_TYPE"), MacroValue{0}) << "the pipeline's macros are merged into the caller's set";

    // Every define gets a line, including those the caller left out: MODE falls back to its first
    // option and USE_COLOR to 0. The blank line stands between statistics and defines.
    const std::string header = pipeline.constants + "#define QZ_EFFECT_STAT 3\n" + "\n" +
                               "#define USE_TINT 1\n#define COUNT 2\n#define MODE lo\n#define USE_COLOR 0\n";
    ASSERT_EQ(shader->getStages().size(), 2U);
    EXPECT_EQ(shader->getStages()[0].source, header + tintedShader().glsl3.vert);
    EXPECT_EQ(shader->getStages()[1].source, header + tintedShader().glsl3.frag);
    // Defines the caller did not set leave no part in the name, although they are written into the
    // source.
    EXPECT_EQ(shader->getName(), "tinted|USE_TINT1|COUNT2");
    EXPECT_EQ(shader->getHash(), 77U);
    // a_color depends on USE_COLOR, which is 0 here, so only the position is left.
    ASSERT_EQ(shader->getAttributes().size(), 1U);
    EXPECT_EQ(shader->getAttributes()[0].name, "a_position");

    // The global built-ins join at the first compile; the pipeline layout has the pipeline's global layout as set 0.
    const ITemplateInfo &info = *library->getTemplateInfo("tinted");
    // QZGlobal is put in front of the two blocks the template already had, so the template's block
    // list grows at this compile.
    ASSERT_EQ(shader->getBlocks().size(), 3U);
    EXPECT_EQ(shader->getBlocks()[0].name, "QZGlobal");
    EXPECT_EQ(shader->getBlocks()[1].name, "QZLocal");
    ASSERT_TRUE(info.pipelineLayout);
    const auto &setLayouts = info.pipelineLayout->getSetLayouts();
    // The index is the set number: global is 0, material 1 and local 2. Both library layouts must
    // be the cached objects, not equal copies.
    ASSERT_EQ(setLayouts.size(), 3U);
    EXPECT_EQ(setLayouts[0], dsManager.getDescriptorSetLayout());
    EXPECT_EQ(setLayouts[1], library->getDescriptorSetLayout(&device, "tinted"));
    EXPECT_EQ(setLayouts[2], library->getDescriptorSetLayout(&device, "tinted", true));

    // The option is spelled as std::string because a bare literal is a pointer, and a pointer can
    // convert to bool.
    MacroRecord withColor{{"USE_COLOR", true}, {"MODE", std::string("hi")}};
    gfx::Shader *colored = compile(withColor);
    ASSERT_EQ(colored->getAttributes().size(), 2U);
    EXPECT_EQ(colored->getAttributes()[1].name, "a_color");
    EXPECT_EQ(colored->getBlocks().size(), 3U) << "the global built-ins are inserted once";
    EXPECT_THAT(colored->getStages()[0].source, HasSubstr("#define MODE hi\n"));
}

TEST_F(ProgramLibTest, EqualKeysGiveOneShader) {
    library->define(tintedShader());
    gfx::Shader *first = compile({{"USE_TINT", true}});
    // true and 1 are different value types but encode to the same bit.
    EXPECT_EQ(compile({{"USE_TINT", 1}}), first) << "the same key";
    EXPECT_EQ(compile({{"USE_TINT", true}, {"OTHER", 4}}), first) << "names the program lacks add nothing";
    EXPECT_NE(compile({{"USE_TINT", false}}), first);
    // USE_TINT is the first define and so takes the lowest bit, giving 1; COUNT, MODE and
    // USE_COLOR add 0. The effect's hash follows the bar.
    EXPECT_EQ(library->getKey("tinted", {{"USE_TINT", true}}), "1|77");

    // A given key replaces the computed one, and the defines then play no part in the lookup.
    // Asking for COUNT 3 under this key returns the shader made with USE_TINT off.
    const std::string given = "my-key";
    gfx::Shader *keyed = compile({{"USE_TINT", false}}, "tinted", &given);
    EXPECT_NE(keyed, first);
    EXPECT_EQ(compile({{"COUNT", 3}}, "tinted", &given), keyed) << "the caller's key decides";
}

// A value outside a string define's options used to spill into the next define's bits, so two different variants
// shared one key and the second got the first one's shader.
TEST_F(ProgramLibTest, AValueOutsideItsOptionsDoesNotShareAnotherVariantsShader) {
    IShaderInfo shader = tintedShader();
    // Four options have indexes 0 to 3 and fill exactly two bits. An index of 4 for an unknown
    // value would set the next bit, which belongs to USE_TINT, and so read as MODE "a" with
    // USE_TINT on: the variant compiled first below.
    shader.defines = {IDefineInfo{"MODE", "string", {}, StringList{"a", "b", "c", "d"}, {}, {}, {}},
                      IDefineInfo{"USE_TINT", "boolean", {}, {}, {}, {}, {}}};
    library->define(shader);
    gfx::Shader *tinted = compile({{"MODE", std::string("a")}, {"USE_TINT", true}});
    gfx::Shader *unknownMode = nullptr;
    gfx::test::captureLog([&] { unknownMode = compile({{"MODE", std::string("zzz")}, {"USE_TINT", false}}); });
    EXPECT_NE(unknownMode, tinted);
    // An unknown option is compiled as the first one, so the source says "a" while USE_TINT keeps
    // the caller's 0.
    EXPECT_THAT(unknownMode->getStages()[0].source, HasSubstr("#define MODE a\n#define USE_TINT 0\n"));
}

TEST_F(ProgramLibTest, TheSourceFollowsTheGraphicsApi) {
    const struct {
        uint32_t api;
        const char *language;
    } cases[] = {{1, "glsl1"}, {2, "glsl3"}, {4, "glsl4"}, {6, "glsl1"}, {7, "glsl3"}, {0, "glsl4"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.api);
        ApiDevice other(c.api);
        ASSERT_TRUE(other.initialize({}));
        EXPECT_STREQ(shaderLanguageOf(&other), c.language);
        // A fresh library for each device, because a template keeps the layouts it made on the
        // device it was first compiled for.
        ProgramLib lib;
        lib.define(tintedShader());
        MacroRecord defines;
        gfx::Shader *shader = lib.getGFXShader(&other, "tinted", defines, &pipeline);
        ASSERT_NE(shader, nullptr);
        // Only the end is compared: the header comes first, and each source closes with a marker
        // naming its stage and language.
        EXPECT_THAT(shader->getStages()[0].source, testing::EndsWith(std::string("vert of ") + c.language));
        EXPECT_THAT(shader->getStages()[1].source, testing::EndsWith(std::string("frag of ") + c.language));
        other.destroy();
    }
}

TEST_F(ProgramLibTest, NoPipelineOrAnUnknownProgramCompilesNothing) {
    library->define(tintedShader());
    MacroRecord defines;
    // Without a pipeline there are no macros, constants or global layout to build from, so the
    // result is null even for a registered program.
    EXPECT_EQ(library->getGFXShader(&device, "tinted", defines, nullptr), nullptr);
    EXPECT_FALSE(library->getTemplateInfo("tinted")->pipelineLayout) << "no layout without the global set";
    // An unregistered name gives null and a warning, not a crash; getKey answers the same case
    // with an empty string.
    std::string log = gfx::test::captureLog([&] { EXPECT_EQ(compile({}, "missing"), nullptr); });
    EXPECT_THAT(log, HasSubstr("[WARN]: shader program 'missing' is not registered\n"));
    EXPECT_EQ(library->getKey("missing", {}), "");
}

// Keys hold only digits, hexadecimal letters and "|": the variants to destroy are found by their define values.
TEST_F(ProgramLibTest, DestroyingByDefinesMatchesTheVariantsValues) {
    library->define(tintedShader());
    // The test holds its own reference to each variant, so a count of 2 means cache plus test, and
    // 1 means the cache has let go. The objects also stay readable after being dropped.
    IntrusivePtr<gfx::Shader> tintedHi = compile({{"USE_TINT", true}, {"MODE", std::string("hi")}});
    IntrusivePtr<gfx::Shader> plain = compile({{"USE_TINT", false}});
    IntrusivePtr<gfx::Shader> tinted = compile({{"USE_TINT", true}});
    const std::string given = "caller-key";
    // Same values as the variant above but stored under a key that says nothing about them, so it
    // can only be found by its recorded define values.
    IntrusivePtr<gfx::Shader> keyed = compile({{"USE_TINT", 1}}, "tinted", &given);

    // Every variant would match an empty set, so the library has to treat it as a request for
    // nothing.
    library->destroyShaderByDefines({});
    EXPECT_EQ(tinted->getReferenceCount(), 2) << "an empty set destroys nothing";

    // A variant matches when it has all the given values, whatever else it sets: tintedHi goes
    // although MODE was not mentioned, and keyed goes although it was given 1 instead of true.
    library->destroyShaderByDefines({{"USE_TINT", true}});
    for (gfx::Shader *destroyed : {tintedHi.get(), tinted.get(), keyed.get()}) {
        EXPECT_EQ(destroyed->getReferenceCount(), 1) << destroyed->getName() << " dropped from the cache";
    }
    EXPECT_EQ(plain->getReferenceCount(), 2);
    EXPECT_EQ(compile({{"USE_TINT", false}}), plain.get());
    // The old shader is still held by the test, so its address cannot be reused and a different
    // pointer proves a new compile.
    EXPECT_NE(compile({{"USE_TINT", true}}), tinted.get()) << "compiled anew";

    // No caller passed this macro; it reached the variant when the pipeline's macros were merged
    // at compile time.
    library->destroyShaderByDefines({{"QZ_PIPELINE_TYPE", 0}});
    EXPECT_EQ(plain->getReferenceCount(), 1) << "the pipeline's macros are among the variant's values";
}

TEST_F(ProgramLibTest, RegisteringAnEffectDefinesItsShadersAndSharesPassProperties) {
    IntrusivePtr<EffectAsset> effect = new EffectAsset();
    effect->setName("fx-tinted");
    // A separate name and hash, so that registering the effect stores two programs rather than
    // redefining one.
    IShaderInfo second = tintedShader();
    second.name = "second";
    second.hash = 78;
    effect->setShaders({tintedShader(), second});
    ITechniqueInfo technique;
    technique.passes.resize(2);
    // Only the first pass owns properties; the second points to them by index and has none until
    // the effect is registered.
    technique.passes[0].properties = IPropertyInfoMap{{"albedo", IPropertyInfo{}}};
    technique.passes[1].propertyIndex = 0;
    effect->setTechniques({technique});

    library->registerEffect(effect.get());
    ASSERT_NE(library->getTemplate("tinted"), nullptr);
    EXPECT_EQ(library->getTemplate("tinted")->effectName, "fx-tinted");
    EXPECT_EQ(library->getTemplate("second")->effectName, "fx-tinted");
    // Registration wrote into the effect itself, filling the second pass from the pass its index
    // names.
    EXPECT_TRUE(effect->getTechniques()[0].passes[1].properties.has_value());
    // Null has to be accepted quietly; returning at all is the check.
    library->registerEffect(nullptr);
}

} // namespace
} // namespace qz
