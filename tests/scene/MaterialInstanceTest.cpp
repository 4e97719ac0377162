// Material instances on the recording device: pass instances start from the parent's values and then go their own
// way, state overrides accumulate per pass over the technique's description, define changes compile only when a
// define changed, the rebuild callback runs once per pass change and never inside a silent change, and passes
// outlive their owner safely.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "scene/FrameTestSupport.h"
#include "scene/MaterialInstance.h"
#include "scene/PassFixtures.h"
#include "scene/PassInstance.h"
#include "scene/Root.h"

namespace qz {
namespace {

using test::passOf;

// One recorded call of the rebuild callback. The material pointer does not own anything; tests
// only compare it with the instance they made.
struct Rebuild {
    int32_t subModelIdx;
    Material *material;
};

// Builds a root with a layout pipeline, a program library with a lit and a shadow program, and one
// effect shared by the materials of a test. Parents and instances are kept in vectors so that
// TearDown decides when they go, and the instances' callbacks append to one common record.
class MaterialInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        device = new test::FrameDevice();
        // Features are chosen before initialize. The first test depends on this one, because it
        // needs a parent whose lit pass is really instanced.
        device->chosenFeatures.push_back(gfx::Feature::INSTANCED_ARRAYS);
        device->initialize(gfx::DeviceInfo{});
        builtins.initBuiltinRes();
        root = std::make_unique<Root>(device);
        pipeline = new test::LayoutPipeline(device);
        ASSERT_TRUE(root->setRenderPipeline(pipeline));
        IShaderInfo lit = test::litProgram();
        // Only the lit program is given these two defines here, yet a USE_FOG override on all
        // passes counts as a change for the shadow pass too.
        lit.defines = {IDefineInfo{"USE_FOG", "boolean", {}, {}, {}, {}, {}},
                       IDefineInfo{"USE_INSTANCING", "boolean", {}, {}, {}, {}, {}}};
        library.define(lit);
        library.define(test::shadowProgram());
        effect = new EffectAsset();
        effect->setName("instance-effect");
    }
    // The order matters: instances go before the parents their passes point to, materials before
    // the effect, and the device is shut down last because textures, passes and the root were made
    // from it.
    void TearDown() override {
        instances.clear();
        parents.clear();
        // The effect is unregistered through its raw pointer, so this has to come before the
        // fixture drops its own reference.
        EffectAsset::remove(effect.get());
        effect = nullptr;
        root->setRenderPipeline(nullptr);
        pipeline = nullptr;
        root.reset();
        gfx::test::shutDown(device);
    }

    // A lit pass whose technique description sets a greater-than depth test, and a shadow pass.
    Material *makeParent(IMaterialInfo info = {}) {
        IPassInfoFull lit = passOf("lit");
        lit.depthStencilState = DepthStencilStateInfo{};
        lit.depthStencilState->depthFunc = gfx::ComparisonFunc::GREATER;
        // The shared effect gets its techniques anew for each parent. Pass 0 is lit and pass 1 is
        // shadow, and the tests address them by these indices.
        effect->setTechniques({ITechniqueInfo{{lit, passOf("shadow")}, {}}});
        info.effectAsset = effect.get();
        auto *material = new Material();
        // The vector takes ownership before initialize, so a reference taken and dropped during
        // initialization cannot delete the material.
        parents.emplace_back(material);
        material->initialize(info);
        return material;
    }

    // The callback captures the fixture and is kept by the instance, so the instance must be gone
    // before the fixture is. The default index 3 is an arbitrary non-zero value that the tests
    // expect back in each recorded call.
    MaterialInstance *makeInstance(Material *parent, int32_t subModelIdx = 3) {
        auto *instance = new MaterialInstance(IMaterialInstanceInfo{parent, subModelIdx});
        instances.emplace_back(instance);
        instance->setRebuildPSOCallback(
            [this](int32_t index, Material *material) { rebuilds.push_back({index, material}); });
        return instance;
    }

    // Casting to a reference throws when the pass is not a PassInstance, so a wrong pass type
    // fails the test instead of being used.
    static PassInstance &passOfInstance(MaterialInstance *instance, size_t i) {
        return dynamic_cast<PassInstance &>(*(*instance->getPasses())[i]);
    }
    // Computes the expected material hash independently from the passes' own hashes. With no
    // passes it is 0, which is also what an instance without a parent reports.
    static uint32_t xorOfPasses(const Material *material) {
        uint32_t hash = 0;
        for (const auto &pass : *material->getPasses()) hash ^= pass->getHash();
        return hash;
    }

    // A plain pointer: shutDown in TearDown ends the device, not a smart pointer here.
    test::FrameDevice *device = nullptr;
    BuiltinResMgr builtins;
    ProgramLib library;
    std::unique_ptr<Root> root;
    IntrusivePtr<test::LayoutPipeline> pipeline;
    IntrusivePtr<EffectAsset> effect;
    std::vector<IntrusivePtr<Material>> parents;
    std::vector<IntrusivePtr<MaterialInstance>> instances;
    // Grows through a whole test and is not cleared between steps, so the tests compare its size
    // before and after a change.
    std::vector<Rebuild> rebuilds;
};

TEST_F(MaterialInstanceTest, PassInstancesStartFromTheParentAndDoNotFollowIt) {
    IMaterialInfo info;
    // Instancing is on in the parent so that the loop below can show the instance switching it
    // off, both in the defines and in the batching scheme.
    info.defines = MacroRecord{{"USE_INSTANCING", true}};
    Material *parent = makeParent(info);
    // In the lit block mainColor takes floats 0 to 3 and tiling floats 4 and 5, hence the 6 floats
    // compared for pass 0 and the index 4 used for tiling at the end.
    parent->setPropertyVec4("mainColor", Vec4{0.25F, 0.5F, 0.75F, 1.0F});
    parent->setPropertyVec2("tiling", Vec2{2, 3});
    parent->setPropertyVec4("bias", Vec4{7, 8, 9, 10});
    gfx::TextureInfo textureInfo;
    textureInfo.width = textureInfo.height = 4;
    textureInfo.format = gfx::Format::RGBA8;
    IntrusivePtr<gfx::Texture> texture(device->createTexture(textureInfo));
    // This fills element 0 of the texture binding, and the direct bind that follows fills element
    // 1. Checking both elements later shows that the whole array is copied, not just its first
    // texture.
    parent->setPropertyGFXTexture("mainTexture", texture.get());
    (*parent->getPasses())[0]->bindTexture(1, texture.get(), 1);
    ASSERT_EQ((*parent->getPasses())[0]->getBatchingScheme(), 1U) << "the parent itself is instanced";

    MaterialInstance *instance = makeInstance(parent, 5);
    EXPECT_EQ(instance->getParent(), parent);
    EXPECT_EQ(instance->getSubModelIdx(), 5);
    EXPECT_EQ(instance->getEffectAsset(), effect.get());
    ASSERT_EQ(instance->getPasses()->size(), 2U);
    EXPECT_EQ(instance->getHash(), xorOfPasses(instance));
    EXPECT_TRUE(rebuilds.empty()) << "making the instance asks for no rebuild";

    const struct {
        size_t pass;
        size_t floats;
    } blocks[] = {{0, 6}, {1, 4}};
    for (const auto &b : blocks) {
        const scene::Pass &from = *(*parent->getPasses())[b.pass];
        PassInstance &mine = passOfInstance(instance, b.pass);
        EXPECT_EQ(mine.getParent(), &from);
        EXPECT_EQ(mine.getOwner(), instance);
        EXPECT_TRUE(mine.getRootBufferDirty());
        EXPECT_EQ(mine.getBatchingScheme(), 0U) << "pass " << b.pass << " draws through the ordinary queues";
        EXPECT_EQ(mine.getDefines().at("USE_INSTANCING"), MacroValue{false});
        EXPECT_NE(mine.getShader(), nullptr);
        // Stops the test if both passes share memory, since comparing the floats would then prove
        // nothing.
        ASSERT_NE(mine.getBlockRefs()[0].data, from.getBlockRefs()[0].data) << "a block of its own";
        for (size_t f = 0; f < b.floats; ++f) {
            EXPECT_EQ(mine.getBlockRefs()[0].data[f], from.getBlockRefs()[0].data[f]) << b.pass << ":" << f;
        }
    }
    const PassInstance &lit = passOfInstance(instance, 0);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(lit.getDescriptorSet()->getTexture(1, i), texture.get()) << i;
        EXPECT_EQ(lit.getDescriptorSet()->getSampler(1, i),
                  (*parent->getPasses())[0]->getDescriptorSet()->getSampler(1, i));
    }

    // From now on each goes its own way.
    parent->setPropertyVec4("mainColor", Vec4{9, 9, 9, 9});
    IntrusivePtr<gfx::Texture> other(device->createTexture(textureInfo));
    (*parent->getPasses())[0]->bindTexture(1, other.get(), 0);
    // Red is still 0.25 although the parent's block now holds 9: the values were copied once, when
    // the instance was made.
    EXPECT_FLOAT_EQ(lit.getBlockRefs()[0].data[0], 0.25F);
    EXPECT_EQ(lit.getDescriptorSet()->getTexture(1, 0), texture.get());
    // The other direction: the parent keeps its tiling of 2 while the instance has 5.
    instance->setPropertyVec2("tiling", Vec2{5, 5});
    EXPECT_FLOAT_EQ((*parent->getPasses())[0]->getBlockRefs()[0].data[4], 2.0F);
    EXPECT_FLOAT_EQ(lit.getBlockRefs()[0].data[4], 5.0F);
}

// Each call rebuilds a pass from its technique description plus every override stored for it so far; what the pass
// was given directly in between is reset to the defaults.
TEST_F(MaterialInstanceTest, StateOverridesAccumulatePerPass) {
    MaterialInstance *instance = makeInstance(makeParent());
    // Written straight into the passes and not stored as overrides, so the first rebuild must lose
    // both values; the end of the test checks for 0 and 1.
    passOfInstance(instance, 0).getBlendState().isA2C = 1;
    passOfInstance(instance, 1).getRasterizerState().lineWidth = 4.0F;

    IPassStates cullFront;
    cullFront.rasterizerState = RasterizerStateInfo{};
    cullFront.rasterizerState->cullMode = gfx::CullMode::FRONT;
    // Sets only the depth test and leaves the rasterizer state unset, so a cull mode stored by an
    // earlier step must survive this one.
    IPassStates noDepthTest;
    noDepthTest.depthStencilState = DepthStencilStateInfo{};
    noDepthTest.depthStencilState->depthTest = false;
    IPassStates cullNone;
    cullNone.rasterizerState = RasterizerStateInfo{};
    cullNone.rasterizerState->cullMode = gfx::CullMode::NONE;

    // The steps run in order on one instance, so each row lists the state after all rows up to it.
    // Pass 0 goes from FRONT to FRONT without depth test, while pass 1 goes from FRONT to NONE
    // with its depth test still on. The last row overrides nothing: the hash stays the same, but
    // both passes still ask for a rebuild.
    const struct {
        const char *what;
        IPassStates overrides;
        uint32_t passIdx;
        size_t calls; // rebuild calls this step adds
        bool changesHash;
        gfx::CullMode cull[2];
        uint32_t depthTest[2];
    } steps[] = {
        {"cull front everywhere", cullFront, Material::kAllPasses, 2, true,
         {gfx::CullMode::FRONT, gfx::CullMode::FRONT}, {1, 1}},
        {"no depth test on pass 0", noDepthTest, 0, 1, true, {gfx::CullMode::FRONT, gfx::CullMode::FRONT}, {0, 1}},
        {"cull none on pass 1", cullNone, 1, 1, true, {gfx::CullMode::FRONT, gfx::CullMode::NONE}, {0, 1}},
        {"pass 2 does not exist", cullNone, 2, 0, false, {gfx::CullMode::FRONT, gfx::CullMode::NONE}, {0, 1}},
        {"without an index: every pass", IPassStates{}, Material::kAllPasses, 2, false,
         {gfx::CullMode::FRONT, gfx::CullMode::NONE}, {0, 1}},
    };
    uint32_t previousHash = instance->getHash();
    for (const auto &step : steps) {
        const size_t before = rebuilds.size();
        if (step.passIdx == Material::kAllPasses) {
            // Leaves the index out on purpose, to cover the default argument as well.
            instance->overridePipelineStates(step.overrides);
        } else {
            instance->overridePipelineStates(step.overrides, step.passIdx);
        }
        EXPECT_EQ(rebuilds.size() - before, step.calls) << step.what;
        // Looks only at the calls this step added.
        for (size_t i = before; i < rebuilds.size(); ++i) {
            EXPECT_EQ(rebuilds[i].subModelIdx, 3) << step.what;
            EXPECT_EQ(rebuilds[i].material, instance) << step.what;
        }
        for (size_t p = 0; p < 2; ++p) {
            const PassInstance &pass = passOfInstance(instance, p);
            EXPECT_EQ(pass.getRasterizerState().cullMode, step.cull[p]) << step.what << ", pass " << p;
            EXPECT_EQ(pass.getDepthStencilState().depthTest, step.depthTest[p]) << step.what << ", pass " << p;
            // The stored hash must equal one computed afresh from the current state. The cast is
            // needed because getPassHash takes a pointer to a non-const pass.
            EXPECT_EQ(pass.getHash(), scene::Pass::getPassHash(const_cast<PassInstance *>(&pass))) << step.what;
        }
        EXPECT_EQ(instance->getHash(), xorOfPasses(instance)) << step.what;
        EXPECT_EQ(instance->getHash() != previousHash, step.changesHash) << step.what;
        previousHash = instance->getHash();
    }
    EXPECT_EQ(instance->getStates().size(), 2U) << "an index past the passes stores nothing";
    const PassInstance &lit = passOfInstance(instance, 0);
    // Depth overrides merge field by field: turning the depth test off did not replace the
    // comparison from the technique.
    EXPECT_EQ(lit.getDepthStencilState().depthFunc, gfx::ComparisonFunc::GREATER) << "the technique's own state";
    EXPECT_EQ(lit.getBlendState().isA2C, 0U) << "reset before the description is applied";
    EXPECT_FLOAT_EQ(passOfInstance(instance, 1).getRasterizerState().lineWidth, 1.0F);

    const Material *parent = instance->getParent();
    // Overrides stay in the instance: the parent keeps its BACK culling and has no stored states.
    EXPECT_EQ((*parent->getPasses())[0]->getRasterizerState().cullMode, gfx::CullMode::BACK) << "parent untouched";
    EXPECT_TRUE(parent->getStates()[0] == IPassStates{});
}

TEST_F(MaterialInstanceTest, DefineOverridesCompileOnlyWhenADefineChanges) {
    MaterialInstance *instance = makeInstance(makeParent());
    // These steps build on each other too. Repeating USE_FOG = true causes no call, and an index
    // past the passes is ignored, so fog stays on until pass 0 alone turns it off. The last step
    // asks for instancing: it costs one rebuild call, yet the define ends up false again.
    const struct {
        const char *what;
        MacroRecord overrides;
        uint32_t passIdx;
        size_t calls;
        bool fogOnLit;
    } steps[] = {
        {"a new define everywhere", {{"USE_FOG", true}}, Material::kAllPasses, 2, true},
        {"the same value again", {{"USE_FOG", true}}, Material::kAllPasses, 0, true},
        {"pass 99 of two", {{"USE_FOG", false}}, 99, 0, true},
        {"one pass only", {{"USE_FOG", false}}, 0, 1, false},
        {"the instancing define stays off", {{"USE_INSTANCING", true}}, 0, 1, false},
    };
    for (const auto &step : steps) {
        const size_t before = rebuilds.size();
        const uint32_t hashBefore = passOfInstance(instance, 0).getHash();
        instance->recompileShaders(step.overrides, step.passIdx);
        EXPECT_EQ(rebuilds.size() - before, step.calls) << step.what;
        const PassInstance &lit = passOfInstance(instance, 0);
        EXPECT_EQ(lit.getDefines().at("USE_FOG"), MacroValue{step.fogOnLit}) << step.what;
        EXPECT_EQ(lit.getDefines().at("USE_INSTANCING"), MacroValue{false}) << step.what;
        EXPECT_EQ(lit.getBatchingScheme(), 0U) << step.what;
        EXPECT_EQ(instance->getHash(), xorOfPasses(instance)) << step.what;
        // Only steps without a call promise an unchanged hash; the others make no claim about it
        // here.
        if (step.calls == 0) {
            EXPECT_EQ(lit.getHash(), hashBefore) << step.what;
        }
    }
    // The define overrides never reach the parent, which still has no USE_FOG entry at all.
    EXPECT_EQ(instance->getParent()->getPasses()->at(0)->getDefines().count("USE_FOG"), 0U);

    // A failed compile (no pipeline to compile for) still reports the change with the new hash.
    root->setRenderPipeline(nullptr);
    // Calls the pass directly instead of going through the instance, because the return value of
    // the compile is checked here.
    const size_t before = rebuilds.size();
    EXPECT_FALSE(passOfInstance(instance, 0).tryCompile(MacroRecord{{"USE_FOG", true}}));
    EXPECT_EQ(rebuilds.size() - before, 1U);
    EXPECT_EQ(passOfInstance(instance, 0).getHash(), scene::Pass::getPassHash(&passOfInstance(instance, 0)));
}

// Between the brackets the pass and the material hash still change; only the owner is not asked to rebuild. The
// brackets do not nest, and clearing the callback silences every later change.
TEST_F(MaterialInstanceTest, SilentChangesAndAClearedCallbackCallNothing) {
    MaterialInstance *instance = makeInstance(makeParent());
    PassInstance &lit = passOfInstance(instance, 0);
    IPassStates cullFront;
    cullFront.rasterizerState = RasterizerStateInfo{};
    cullFront.rasterizerState->cullMode = gfx::CullMode::FRONT;

    // Begun twice and ended once: the single end below must be enough to leave the silent state.
    lit.beginChangeStatesSilently();
    lit.beginChangeStatesSilently();
    const uint32_t hashBefore = instance->getHash();
    instance->overridePipelineStates(cullFront, 0);
    instance->recompileShaders({{"USE_FOG", true}}, 0);
    // The argument says whether the change is silent. True calls nothing here, while false further
    // down calls the callback once.
    instance->onPassStateChange(true);
    EXPECT_TRUE(rebuilds.empty());
    EXPECT_EQ(lit.getRasterizerState().cullMode, gfx::CullMode::FRONT);
    EXPECT_NE(instance->getHash(), hashBefore);
    EXPECT_EQ(instance->getHash(), xorOfPasses(instance));
    lit.endChangeStatesSilently();
    EXPECT_FALSE(lit.isChangingStatesSilently());

    // This override was already stored during the silent part, yet it still causes one call: a
    // rebuild is asked for on each override, whether or not the state differs.
    instance->overridePipelineStates(cullFront, 0);
    EXPECT_EQ(rebuilds.size(), 1U);
    instance->overridePipelineStates(cullFront, 1);
    EXPECT_EQ(rebuilds.size(), 2U) << "another pass was never silent";

    int replaced = 0;
    // The callback refers to a local variable while the instance lives until TearDown, so it must
    // be cleared before the test returns, as happens below.
    instance->setRebuildPSOCallback([&](int32_t, Material *) { ++replaced; });
    instance->onPassStateChange(false);
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(rebuilds.size(), 2U) << "the earlier callback is gone";
    instance->setRebuildPSOCallback(nullptr);
    instance->overridePipelineStates(cullFront);
    instance->recompileShaders({{"USE_FOG", false}});
    EXPECT_EQ(replaced, 1);
}

// A parent that gives nothing to copy, an instance destroyed at once, and passes kept past their owner.
TEST_F(MaterialInstanceTest, EmptyInstancesAndPassesOutlivingTheirOwner) {
    // Without a parent there are no passes, so overrides and recompiles have nothing to loop over
    // and end without a call.
    auto *empty = new MaterialInstance(IMaterialInstanceInfo{nullptr, 1});
    instances.emplace_back(empty);
    empty->setRebuildPSOCallback([this](int32_t i, Material *m) { rebuilds.push_back({i, m}); });
    empty->overridePipelineStates(IPassStates{});
    empty->recompileShaders({{"USE_FOG", true}});
    EXPECT_TRUE(empty->getPasses()->empty());
    EXPECT_EQ(empty->getParent(), nullptr);
    EXPECT_EQ(empty->getHash(), 0U);
    EXPECT_TRUE(rebuilds.empty());

    // With neither parent nor owner the pass can be made, but it has no shader and its compile
    // reports false.
    IntrusivePtr<PassInstance> orphan(new PassInstance(nullptr, nullptr));
    EXPECT_EQ(orphan->getParent(), nullptr);
    EXPECT_EQ(orphan->getShader(), nullptr);
    EXPECT_FALSE(orphan->tryCompile(MacroRecord{{"USE_FOG", true}}));

    Material *parent = makeParent();
    auto *destroyed = new MaterialInstance(IMaterialInstanceInfo{parent, 0});
    instances.emplace_back(destroyed);
    // Holding the list itself shows that _destroy empties this same list and does not swap in a
    // new one, so other holders see the passes go as well.
    const std::shared_ptr<Material::PassList> list = destroyed->getPasses();
    ASSERT_EQ(list->size(), 2U);
    EXPECT_TRUE(destroyed->_destroy());
    EXPECT_TRUE(list->empty()) << "the passes go at once";
    EXPECT_EQ(destroyed->getPasses(), list);

    // Declared outside the inner scope so that these references keep the passes alive after the
    // instance is gone.
    std::vector<IntrusivePtr<PassInstance>> kept;
    {
        IntrusivePtr<MaterialInstance> instance(new MaterialInstance(IMaterialInstanceInfo{parent, 0}));
        int calls = 0;
        instance->setRebuildPSOCallback([&](int32_t, Material *) { ++calls; });
        // One kept pass comes from the instance's own list; the other is made by hand with the
        // same owner and never enters that list.
        kept.emplace_back(&dynamic_cast<PassInstance &>(*(*instance->getPasses())[0]));
        kept.emplace_back(new PassInstance((*parent->getPasses())[1], instance));
        kept.back()->tryCompile(MacroRecord{{"USE_FOG", true}});
        EXPECT_EQ(calls, 1) << "a pass made outside the list still reports to its owner";
    }
    IPassStates cullFront;
    cullFront.rasterizerState = RasterizerStateInfo{};
    cullFront.rasterizerState->cullMode = gfx::CullMode::FRONT;
    for (const IntrusivePtr<PassInstance> &pass : kept) {
        // The owner is cleared when the instance dies, so a later change finds null instead of a
        // dangling pointer and has nobody to report to.
        EXPECT_EQ(pass->getOwner(), nullptr);
        pass->overridePipelineStates(IPassInfoFull{}, cullFront);
        EXPECT_EQ(pass->getRasterizerState().cullMode, gfx::CullMode::FRONT);
        // USE_FOG = false is a real change for both: the first pass has no such define yet, and
        // the second had it set to true above. Both therefore compile without an owner.
        EXPECT_TRUE(pass->tryCompile(MacroRecord{{"USE_FOG", false}}));
    }
}

} // namespace
} // namespace qz
