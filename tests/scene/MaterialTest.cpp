// Materials on the recording device: how defines and states of an info merge, which passes an effect's technique
// gives, property values stored per property index and written into the passes (colours in linear space,
// textures, defaults), the hash, rebuild notifications and copies.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/TextureBase.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-empty/EmptyObjects.h"
#include "scene/FrameRootTest.h"
#include "scene/Material.h"
#include "scene/Pass.h"
#include "scene/PassFixtures.h"
#include "scene/Root.h"

namespace qz {
namespace {

using gfx::test::captureLog;
using test::passOf;

// Builds materials from hand-written pass infos and checks what they store and what reaches the
// passes' uniform blocks and descriptor sets. A test makes its material with makeMaterial, changes
// it through the setters and reads the outcome back through getPasses, getPropsInternal or
// _getProperty. The materials of a test share one effect, and each makeMaterial call replaces its
// technique, so a material initialized later sees the passes set last. Refused calls are checked
// in the captured log, where logged wants the message to fill its line from the "]: " prefix to
// the line break.
bool logged(const std::string &log, const std::string &message) { return log.find("]: " + message + "\n") != std::string::npos; }

// A texture asset over a given device texture.
class FixedTexture final : public TextureBase {
public:
    explicit FixedTexture(gfx::Texture *texture) : _texture(texture) {}
    gfx::Texture *getGFXTexture() const override { return _texture.get(); }

private:
    IntrusivePtr<gfx::Texture> _texture;
};

class MaterialTest : public test::FrameRootTest {
protected:
    void SetUp() override {
        FrameRootTest::SetUp();
        library.define(test::litProgram());
        library.define(test::shadowProgram());
        effect = new EffectAsset();
        effect->setName("test-effect");
    }
    void TearDown() override {
        // remove still needs the pointer, so it comes before the fixture drops its reference.
        EffectAsset::remove(effect.get());
        effect = nullptr;
        FrameRootTest::TearDown();
    }

    // One technique of the given passes; a `linear` flag (false) on mainColor.
    Material *makeMaterial(std::vector<IPassInfoFull> passes, IMaterialInfo info = {}) {
        for (IPassInfoFull &pass : passes) {
            if (!pass.properties) pass.properties = IPropertyInfoMap{};
            (*pass.properties)["mainColor"].linear = false;
        }
        // The passes are moved away here, so the loop above has to be done with them.
        effect->setTechniques({ITechniqueInfo{std::move(passes), {}}});
        info.effectAsset = effect.get();
        auto *material = new Material();
        // The list takes its reference before initialize runs; the caller gets a plain pointer
        // that lives as long as the list holds the material.
        materials.emplace_back(material);
        material->initialize(info);
        return material;
    }

    ProgramLib library;
    IntrusivePtr<EffectAsset> effect;
    // Declared last, so destroyed before the effect pointer and the library; that happens with the
    // fixture itself, after TearDown.
    std::vector<IntrusivePtr<Material>> materials;
};

TEST_F(MaterialTest, DefinesAndStatesMergeByPass) {
    IMaterialInfo one;
    // A single record goes to every pass of the technique, here three times; the list further down
    // goes by pass index instead.
    one.defines = MacroRecord{{"A", true}, {"B", 1}};
    Material *m = makeMaterial({passOf("lit"), passOf("lit"), passOf("shadow")}, one);
    ASSERT_EQ(m->getDefines().size(), 3U);
    for (const MacroRecord &defines : m->getDefines()) EXPECT_EQ(defines, (MacroRecord{{"A", true}, {"B", 1}}));

    IMaterialInfo list;
    list.defines = std::vector<MacroRecord>{{{"B", 2}}, {{"C", std::string("x")}}};
    IPassStates onlyPass;
    onlyPass.pass = "elsewhere";
    list.states = onlyPass;
    // fillInfo merges into what initialize stored. Pass 0 keeps A and has B go from 1 to 2, pass 1
    // gains C, and pass 2, for which the list has no record, stays as it was.
    m->fillInfo(list);
    EXPECT_EQ(m->getDefines()[0], (MacroRecord{{"A", true}, {"B", 2}}));
    EXPECT_EQ(m->getDefines()[1], (MacroRecord{{"A", true}, {"B", 1}, {"C", std::string("x")}}));
    EXPECT_EQ(m->getDefines()[2], (MacroRecord{{"A", true}, {"B", 1}}));
    for (const IPassStates &states : m->getStates()) EXPECT_EQ(states, IPassStates{}) << "`pass` overrides nothing";

    // A list shorter than the technique leaves the last pass with no material defines of its own.
    auto *fresh = new Material();
    materials.emplace_back(fresh);
    IMaterialInfo two;
    // The effect still holds the three-pass technique set by makeMaterial, so two records meet
    // three passes.
    two.effectAsset = effect.get();
    two.defines = std::vector<MacroRecord>{{{"A", true}}, {{"A", false}}};
    fresh->initialize(two);
    ASSERT_EQ(fresh->getPasses()->size(), 3U);
    EXPECT_TRUE((*fresh->getPasses())[2]->getDefines().empty());
}

TEST_F(MaterialTest, PassesFollowSwitchesEmbeddedMacrosAndPropertyIndices) {
    IPassInfoFull switched = passOf("shadow");
    switched.switch_ = "USE_SHADOW";
    IPassInfoFull embedded = passOf("lit");
    embedded.embeddedMacros = MacroRecord{{"A", 5}, {"E", true}};
    IPassInfoFull shared = passOf("lit");
    shared.propertyIndex = 1;
    IPassInfoFull far = passOf("lit");
    far.propertyIndex = 9; // past the material's defines: shares none

    struct Case {
        const char *what;
        MacroRecord defines;
        size_t passCount;
    };
    // The presence of the define decides, not its value: with USE_SHADOW set to false the shadow
    // pass is made all the same, which gives 4 passes instead of 3.
    const std::vector<Case> cases = {{"switch absent", {{"A", 1}}, 3}, {"switch false", {{"A", 1}, {"USE_SHADOW", false}}, 4}};
    for (const Case &c : cases) {
        IMaterialInfo info;
        // Two records for four passes. Passes 0 and 1 have their own, the third reads record 1
        // through its property index, and index 9 finds none.
        info.defines = std::vector<MacroRecord>{c.defines, c.defines};
        Material *m = makeMaterial({embedded, switched, shared, far}, info);
        const auto &passes = *m->getPasses();
        ASSERT_EQ(passes.size(), c.passCount) << c.what;
        EXPECT_EQ(passes[0]->getDefines().at("A"), MacroValue{1}) << "the material's define wins";
        EXPECT_EQ(passes[0]->getDefines().at("E"), MacroValue{true});
        // The sharing pass is second from the end in both cases, at position 1 of 3 or 2 of 4,
        // while its pass index stays 2.
        const scene::Pass &sharing = *passes[c.passCount - 2];
        EXPECT_EQ(sharing.getPassIndex(), 2U) << "a skipped pass keeps the indices of the later ones";
        EXPECT_EQ(sharing.getDefines().at("A"), MacroValue{1}) << "defines of the pass at the property index";
        EXPECT_TRUE(passes[c.passCount - 1]->getDefines().empty());
    }
}

// Property indices come with the effect from script: one that names no pass of the technique keeps the pass's
// values under its own index instead of reaching far past the tables.
TEST_F(MaterialTest, PropertyIndicesOutsideTheTechniqueUseThePassIndex) {
    IPassInfoFull unset = passOf("lit");
    unset.propertyIndex = -1;
    IPassInfoFull far = passOf("lit");
    far.propertyIndex = 1000000;
    IPassInfoFull shared = passOf("lit");
    shared.propertyIndex = 0;
    Material *m = makeMaterial({unset, far, shared});
    ASSERT_EQ(m->getPasses()->size(), 3U);
    // Indices -1 and 1000000 fall back to the passes' own 0 and 1. The third pass writes to table
    // 0 last, so its {2, 1} replaces the {0, 1} of the first.
    for (uint32_t i = 0; i < 3; ++i) m->setPropertyVec2("tiling", qz::Vec2{float(i), 1}, i);
    ASSERT_EQ(m->getPropsInternal().size(), 3U);
    EXPECT_EQ(std::get<Vec2>(std::get<MaterialProperty>(m->_getProperty("tiling", 0))), (Vec2{2, 1}))
        << "the third pass shares the first one's table";
    EXPECT_EQ(std::get<Vec2>(std::get<MaterialProperty>(m->_getProperty("tiling", 1))), (Vec2{1, 1}));
    m->onLoaded(); // a rebuild uploads the stored values again
    // Float 4 is the x of tiling, behind the four floats of mainColor.
    EXPECT_FLOAT_EQ((*m->getPasses())[1]->getBlockRefs()[0].data[4], 1.0F);
}

TEST_F(MaterialTest, ColoursInLinearSpaceReadBackFromTheBlock) {
    Material *m = makeMaterial({passOf("lit")});
    m->setPropertyColor("mainColor", Color{255, 128, 0, 255});
    const scene::Pass &pass = *(*m->getPasses())[0];
    // The setters write into this memory in place, so the one pointer serves for the reads after
    // each call.
    const float *block = pass.getBlockRefs()[0].data;
    EXPECT_FLOAT_EQ(block[0], 1.0F);
    // 128 / 255 = 0.50196, and its square is 0.25197: the conversion squares the channel, where
    // the piecewise sRGB curve would give about 0.216.
    EXPECT_NEAR(block[1], 0.2520F, 1e-4);
    EXPECT_FLOAT_EQ(block[2], 0.0F);
    EXPECT_FLOAT_EQ(block[3], 1.0F);

    m->setPropertyVec2("tiling", Vec2{2, 3}); // no linear flag: written as given
    EXPECT_FLOAT_EQ(block[4], 2.0F);
    EXPECT_FLOAT_EQ(block[5], 3.0F);
    EXPECT_EQ(std::get<Vec2>(std::get<MaterialProperty>(m->_getProperty("tiling"))), (Vec2{2, 3}));

    m->setPropertyNull("tiling"); // the uniform's default: no property value, so it stays
    m->setPropertyNull("mainTexture", 0);
    // The first argument is the binding and the second the array element; a null property puts the
    // default texture back there.
    EXPECT_EQ(pass.getDescriptorSet()->getTexture(1, 0),
              static_cast<TextureBase *>(builtins.getAsset("default-texture"))->getGFXTexture());
}

TEST_F(MaterialTest, IllegalNamesAndPassIndicesAreReportedAndStoreNothing) {
    Material *m = makeMaterial({passOf("shadow"), passOf("lit")});
    const struct {
        const char *name;
        uint32_t passIdx;
        const char *message;
    } cases[] = {
        {"nothing", Material::kAllPasses, "illegal property name: nothing."},
        {"mainColor", 2, "illegal pass index: 2."},
        {"mainColor", 0, "illegal property name: mainColor."},
    };
    for (const auto &c : cases) {
        const std::string log = captureLog([&] { m->setPropertyVec4(c.name, Vec4{1, 1, 1, 1}, c.passIdx); });
        EXPECT_TRUE(logged(log, c.message)) << log;
    }
    // The read without a pass index looks through the tables and finds nothing, so the refused
    // calls left no value behind in any of them.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(m->_getProperty("mainColor")));

    // Only the second pass has it: stored once, at that pass's property index, without a message.
    const std::string quiet = captureLog([&] { m->setPropertyColor("mainColor", Color{0, 0, 0, 255}); });
    EXPECT_EQ(quiet.find("illegal"), std::string::npos) << quiet;
    EXPECT_EQ(m->getPropsInternal()[0].count("mainColor"), 0U);
    EXPECT_EQ(m->getPropsInternal()[1].count("mainColor"), 1U);

    // A list ignores its pass index.
    m->setPropertyVec4Array("bias", {Vec4{7, 7, 7, 7}}, 1);
    // The call named pass 1, yet the 7 arrives in the block of pass 0.
    EXPECT_FLOAT_EQ((*m->getPasses())[0]->getBlockRefs()[0].data[0], 7.0F);
}

TEST_F(MaterialTest, PropertyReadsCheckThePassListToo) {
    IPassInfoFull switched = passOf("lit");
    switched.switch_ = "NEVER";
    Material *m = makeMaterial({passOf("lit"), switched});
    // NEVER is not defined, so the second pass is not made, but the property tables are counted by
    // the technique's passes. Index 1 is therefore valid for the tables and out of range for the
    // pass list.
    ASSERT_EQ(m->getPasses()->size(), 1U);
    ASSERT_EQ(m->getPropsInternal().size(), 2U);
    m->getPropsInternal()[1]["tiling"] = MaterialProperty{Vec2{4, 4}};
    std::string log = captureLog([&] { EXPECT_TRUE(std::holds_alternative<std::monostate>(m->_getProperty("tiling", 1))); });
    EXPECT_TRUE(logged(log, "illegal pass index: 1.")) << log;
    // Without an index the read does search table 1 and finds the value put there by hand.
    EXPECT_FALSE(std::holds_alternative<std::monostate>(m->_getProperty("tiling")));
}

TEST_F(MaterialTest, TexturesBindWhenTheyHaveASize) {
    Material *m = makeMaterial({passOf("lit")});
    m->_uuid = "mat-uuid";
    // Never initialized, so its size is 0.
    IntrusivePtr<gfx::Texture> empty(new gfx::EmptyTexture());
    gfx::TextureInfo info;
    info.width = 4;
    info.height = 4;
    info.format = gfx::Format::RGBA8;
    IntrusivePtr<gfx::Texture> sized(device->createTexture(info));
    IntrusivePtr<FixedTexture> zero(new FixedTexture(empty));
    IntrusivePtr<FixedTexture> good(new FixedTexture(sized));
    const scene::Pass &pass = *(*m->getPasses())[0];
    // Kept to show that a refused bind leaves the earlier texture in place.
    gfx::Texture *before = pass.getDescriptorSet()->getTexture(1, 0);

    const std::string sizeLog = captureLog([&] { m->setPropertyTextureBase("mainTexture", zero.get()); });
    EXPECT_NE(sizeLog.find("::bindTexture failed, texture size is 0"), std::string::npos) << sizeLog;
    EXPECT_NE(sizeLog.find(", mat-uuid)"), std::string::npos) << sizeLog;
    EXPECT_EQ(pass.getDescriptorSet()->getTexture(1, 0), before);
    const std::string nullLog = captureLog([&] { m->setPropertyTextureBase("mainTexture", nullptr); });
    EXPECT_NE(nullLog.find("::bindTexture failed, texture is nullptr"), std::string::npos) << nullLog;

    // The null at element 0 does not stop the binding of element 1.
    m->setPropertyTextureBaseArray("mainTexture", {nullptr, good.get()});
    EXPECT_EQ(pass.getDescriptorSet()->getTexture(1, 1), sized.get());
    m->setPropertyGFXTexture("mainTexture", sized.get());
    EXPECT_EQ(pass.getDescriptorSet()->getTexture(1, 0), sized.get());
}

TEST_F(MaterialTest, RebuildsNotifyRecomputeTheHashAndCarryValues) {
    Material *m = makeMaterial({passOf("lit"), passOf("shadow")});
    EXPECT_EQ(Material::getHash(nullptr), 0U);
    const auto &passes = *m->getPasses();
    ASSERT_EQ(passes.size(), 2U);
    // XOR makes the hash independent of the order of the passes; two passes of equal hash would
    // cancel to 0, and the two here are of different programs.
    EXPECT_EQ(m->getHash(), passes[0]->getHash() ^ passes[1]->getHash());
    EXPECT_EQ(Material::getHash(m), m->getHash());

    int updates = 0;
    m->getPassesUpdatedListeners().addEventListener<Material::PassesUpdated>(
        [&](Material *, event::Event<Material::PassesUpdated> *) { ++updates; });
    // A second initialize is refused with a warning and notifies nobody, whereas onLoaded rebuilds
    // the passes and does notify.
    const std::string log = captureLog([&] { m->initialize({}); });
    EXPECT_NE(log.find("warn 12005"), std::string::npos) << log;
    EXPECT_EQ(updates, 0);
    m->onLoaded();
    EXPECT_EQ(updates, 1);

    m->setPropertyColor("mainColor", Color{255, 255, 255, 255});
    auto *copy = new Material();
    materials.emplace_back(copy);
    copy->copy(m);
    ASSERT_EQ(copy->getPasses()->size(), 2U);
    EXPECT_FLOAT_EQ((*copy->getPasses())[0]->getBlockRefs()[0].data[0], 1.0F);

    const std::shared_ptr<Material::PassList> list = m->getPasses();
    // The list is emptied in place, so holders of the shared pointer see the passes go, and the
    // listeners hear of it as of a rebuild.
    m->releasePasses();
    EXPECT_EQ(updates, 2);
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(m->getPasses(), list) << "one list object for the material's life";
    EXPECT_FALSE(m->validate());
}

TEST_F(MaterialTest, SharedMaterialsRefuseRuntimeChanges) {
    Material *m = makeMaterial({passOf("lit")});
    m->setName("plain");
    std::string log = captureLog([&] {
        m->recompileShaders({{"A", true}});
        m->overridePipelineStates(IPassStates{});
    });
    EXPECT_TRUE(logged(log, "Shaders in material asset 'plain' cannot be modified at runtime, please instantiate the "
                            "material first."))
        << log;
    EXPECT_TRUE(logged(log, "Pipeline states in material asset 'plain' cannot be modified at runtime, please "
                            "instantiate the material first."))
        << log;
    EXPECT_EQ(m->getParent(), nullptr);
    // The refused calls leave the passes usable.
    EXPECT_TRUE(m->validate());
}

} // namespace
} // namespace qz
