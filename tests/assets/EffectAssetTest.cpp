#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/EffectAsset.h"
#include "assets/RecordingProgramLib.h"
#include "base/LogCapture.h"
#include "core/event/EngineStatus.h"
#include "core/platform/Debug.h"

namespace qz::test {
namespace {

using qz::testing::captureStdout;
using qz::testing::parseLog;

// Sets the program alone. Properties and property index keep their defaults, so a test that shares
// properties has to ask for it.
IPassInfoFull passOf(const std::string &program) {
    IPassInfoFull pass;
    pass.program = program;
    return pass;
}

// Two techniques over one shader "unlit" with GLSL 3 sources.
IntrusivePtr<EffectAsset> makeEffect(const std::string &name, const std::string &uuid) {
    IntrusivePtr<EffectAsset> effect = new EffectAsset();
    effect->_name = name;
    effect->_uuid = uuid;
    ITechniqueInfo opaque;
    opaque.name = "opaque";
    opaque.passes = {passOf("unlit")};
    // Left unnamed and given two passes, so that the second pass can later share the properties of
    // the first within one technique.
    ITechniqueInfo transparent;
    transparent.passes = {passOf("unlit"), passOf("unlit")};
    effect->setTechniques({opaque, transparent});
    IShaderInfo shader;
    shader.name = "unlit";
    shader.glsl3.vert = "void main() { gl_Position = vec4(0.0); }";
    shader.glsl3.frag = "void main() {}";
    effect->setShaders({shader});
    return effect;
}

// Returns copies of the names, so TearDown can remove entries without walking the container it is
// changing.
std::vector<std::string> registeredNames() {
    std::vector<std::string> names;
    for (const auto &entry : EffectAsset::getAll()) names.push_back(entry.first);
    return names;
}

class EffectAssetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An entry left by an earlier test would change lookups and the order of getAll, so the
        // test stops here if there is one.
        ASSERT_TRUE(EffectAsset::getAll().empty());
        // Registrations in earlier tests clear this flag; each test starts with it set.
        EffectAsset::setLayoutValid();
    }
    void TearDown() override {
        // Removal by name passes over an effect that was renamed after it was registered, which is
        // why the registry is checked again afterwards.
        for (const std::string &name : registeredNames()) EffectAsset::remove(name);
        EXPECT_TRUE(EffectAsset::getAll().empty()) << "a test left a renamed effect registered";
        // Effects that a test destroyed are still referenced by the queue; this pass lets them go
        // before the next test.
        QZObject::deferredDestroy();
        // The derived fixture installs a provider that captures the fixture, so it must not stay
        // behind once the fixture is gone.
        setEngineStatusProvider(nullptr);
        EffectAsset::setLayoutValid();
    }
};

TEST_F(EffectAssetTest, RegisteredEffectIsFoundByNameThenByUuid) {
    IntrusivePtr<EffectAsset> effect = makeEffect("my-unlit", "uuid-1");
    EXPECT_TRUE(effect->validate());
    EffectAsset::registerAsset(effect);
    // The lookup tries the registered name first and falls back to the uuid; a string that matches
    // neither gives null.
    EXPECT_EQ(EffectAsset::get("my-unlit"), effect.get());
    EXPECT_EQ(EffectAsset::get("uuid-1"), effect.get());
    EXPECT_EQ(EffectAsset::get("uuid-2"), nullptr);

    // A name wins over a uuid that equals it.
    IntrusivePtr<EffectAsset> named = makeEffect("uuid-1", "other");
    EffectAsset::registerAsset(named);
    EXPECT_EQ(EffectAsset::get("uuid-1"), named.get());

    // An effect is valid only with both techniques and shaders, so each list is tried without the
    // other.
    IntrusivePtr<EffectAsset> partial = new EffectAsset();
    EXPECT_FALSE(partial->validate());
    partial->setTechniques(effect->getTechniques());
    EXPECT_FALSE(partial->validate()) << "no shaders";
    partial->setTechniques({});
    partial->setShaders(effect->getShaders());
    EXPECT_FALSE(partial->validate()) << "no techniques";
}

TEST_F(EffectAssetTest, LegacyNamesWarnOnceWhenNothingAnswersThem) {
    IntrusivePtr<EffectAsset> unlit = makeEffect("unlit", "u-unlit");
    EffectAsset::registerAsset(unlit);
    // Only the exact lower-case legacy names warn, and only when the lookup fails: "Standard" and
    // the empty string stay silent. The last two entries find the registered effect, one by name
    // and one by uuid.
    const struct {
        const char *text;
        bool warns;
    } cases[] = {{"standard", true},   {"planar-shadow", true}, {"debug-renderer", true}, {"Standard", false},
                 {"my-effect", false}, {"", false},             {"unlit", false},         {"u-unlit", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EffectAsset *found = nullptr;
        const auto lines = parseLog(captureStdout([&] { found = EffectAsset::get(c.text); }));
        if (c.warns) {
            EXPECT_EQ(found, nullptr);
            ASSERT_EQ(lines.size(), 1U);
            EXPECT_EQ(lines[0].level, "WARN");
            // The whole message is compared, with the requested name at its end.
            EXPECT_EQ(lines[0].message, "warn warn 16101, please go to " + debug::ERROR_MAP_URL +
                                            "#16101 to see details. " + c.text);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST_F(EffectAssetTest, FirstRegistrationWinsAndDestroyingTheSecondLeavesTheFirst) {
    IntrusivePtr<EffectAsset> first = makeEffect("shared", "u-first");
    IntrusivePtr<EffectAsset> second = makeEffect("shared", "u-second");
    EffectAsset::registerAsset(first);
    // Sets the flag again so that what the second registration does to it can be seen on its own.
    EffectAsset::setLayoutValid();
    EffectAsset::registerAsset(second);
    EXPECT_FALSE(EffectAsset::isLayoutValid()) << "a registration that enters nothing still counts";
    EXPECT_EQ(EffectAsset::get("shared"), first.get());
    // The refused effect is not reachable by its uuid either, since the uuid search covers
    // registered effects only.
    EXPECT_EQ(EffectAsset::get("u-second"), nullptr);

    // Both effects bear the name "shared". Destroying or removing the second must compare the
    // effect itself, because going by name alone would throw out the first.
    EXPECT_TRUE(second->_destroy());
    EXPECT_EQ(EffectAsset::get("shared"), first.get());
    EffectAsset::remove(second.get());
    EXPECT_EQ(EffectAsset::get("shared"), first.get());

    EXPECT_TRUE(first->_destroy());
    EXPECT_EQ(EffectAsset::get("shared"), nullptr);
}

TEST_F(EffectAssetTest, DestroyingAnEffectOnlyTheRegistryHoldsKeepsItUntilTheDeferredPass) {
    // A raw pointer on purpose: the registry then holds the only reference, which the count of 1
    // below confirms.
    auto *effect = new EffectAsset();
    effect->_name = "held-by-registry";
    EffectAsset::registerAsset(effect);
    ASSERT_EQ(effect->getReferenceCount(), 1);
    // Leaving the registry drops that only reference. The queue must take its own before this
    // happens, or the effect would be freed in the middle of its own destruction.
    EXPECT_TRUE(effect->_destroy());
    EXPECT_EQ(EffectAsset::get("held-by-registry"), nullptr);
    EXPECT_EQ(effect->getReferenceCount(), 1) << "the destroy queue's reference";
    EXPECT_NE(effect->_objFlags & QZObject::ToDestroy, 0U);
    // The queue gives up its reference here, so the pointer must not be used after this line.
    QZObject::deferredDestroy();
}

TEST_F(EffectAssetTest, LayoutValidFlagFollowsRegistrationsOnly) {
    EXPECT_TRUE(EffectAsset::isLayoutValid());
    // Null is accepted and ignored: no entry appears and the flag stays as it was.
    EffectAsset::registerAsset(nullptr);
    EXPECT_TRUE(EffectAsset::isLayoutValid()) << "registering none changes nothing";
    EXPECT_TRUE(EffectAsset::getAll().empty());

    IntrusivePtr<EffectAsset> effect = makeEffect("flagged", "u-flagged");
    EffectAsset::registerAsset(effect);
    EXPECT_FALSE(EffectAsset::isLayoutValid());
    EffectAsset::setLayoutValid();
    EXPECT_TRUE(EffectAsset::isLayoutValid());
    EffectAsset::remove("flagged");
    EXPECT_TRUE(EffectAsset::isLayoutValid()) << "removing is not registering";
}

TEST_F(EffectAssetTest, GetAllIsEmptyThenInRegistrationOrder) {
    EXPECT_TRUE(EffectAsset::getAll().empty());
    std::vector<IntrusivePtr<EffectAsset>> effects;
    // The names are in no sorted order, so a container that sorts its keys would fail the
    // comparison.
    const std::vector<std::string> names{"zeta", "alpha", "mid", "beta", "omega", "gamma"};
    for (const std::string &name : names) {
        effects.push_back(makeEffect(name, "u-" + name));
        EffectAsset::registerAsset(effects.back());
    }
    EXPECT_EQ(registeredNames(), names);
    EffectAsset::remove("mid");
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"zeta", "alpha", "beta", "omega", "gamma"}));
    for (const auto &[name, effect] : EffectAsset::getAll()) EXPECT_EQ(EffectAsset::get(name), effect.get());
    // An effect that is removed and registered again goes to the end; its old place between
    // "alpha" and "beta" is not kept.
    EffectAsset::registerAsset(effects[2]);
    EXPECT_EQ(registeredNames().back(), "mid");
}

TEST_F(EffectAssetTest, RemoveByNameByUuidAndByEffect) {
    IntrusivePtr<EffectAsset> renamed = makeEffect("old-name", "u-renamed");
    IntrusivePtr<EffectAsset> plain = makeEffect("plain", "u-plain");
    IntrusivePtr<EffectAsset> sameName = makeEffect("plain", "u-same");
    EffectAsset::registerAsset(renamed);
    EffectAsset::registerAsset(plain);
    EffectAsset::registerAsset(sameName); // not entered: the name is taken
    // The registry keeps the key it was given, so from here on the entry is filed under "old-name"
    // while its effect calls itself "new-name".
    renamed->_name = "new-name";

    // The entry under the old name no longer bears it; only the uuid finds that effect for removal.
    EffectAsset::remove("old-name");
    // Lookup goes by the key and still finds the effect under its old name, although removal by
    // that name did nothing.
    EXPECT_EQ(EffectAsset::get("old-name"), renamed.get());
    EXPECT_EQ(EffectAsset::get("u-renamed"), renamed.get());
    // This string is neither a key nor a uuid in the registry, so nothing is removed.
    EffectAsset::remove("new-name");
    EXPECT_EQ(EffectAsset::get("u-renamed"), renamed.get());

    // By effect: only the entry that holds this very effect.
    EffectAsset::remove(sameName.get());
    EffectAsset::remove(static_cast<EffectAsset *>(nullptr));
    EXPECT_EQ(EffectAsset::get("plain"), plain.get());
    // Removal by effect searches under the effect's current name, "new-name", and no entry has
    // that key.
    EffectAsset::remove(renamed.get());
    EXPECT_EQ(EffectAsset::get("u-renamed"), renamed.get()) << "its name names no entry";

    // The uuid does not depend on the name, so it still reaches the renamed effect.
    EffectAsset::remove("u-renamed");
    EXPECT_EQ(EffectAsset::get("u-renamed"), nullptr);
    EffectAsset::remove("u-plain");
    EXPECT_TRUE(EffectAsset::getAll().empty());
}

TEST_F(EffectAssetTest, PassesWithAPropertyIndexShareThatPassesProperties) {
    IPropertyInfoMap own{{"mainColor", IPropertyInfo{}}};
    IPropertyInfoMap other{{"tiling", IPropertyInfo{}}};
    IPassInfoFull source = passOf("p");
    source.properties = own;
    // Makes a pass without properties that points at another pass of its technique by index.
    const auto sharing = [](int32_t index) {
        IPassInfoFull pass = passOf("p");
        pass.propertyIndex = index;
        return pass;
    };
    IPassInfoFull keepsItsOwn = sharing(0);
    keepsItsOwn.properties = other;
    ITechniqueInfo technique;
    // Passes are resolved from first to last, so a chain works when each index points backwards:
    // pass 6 takes from pass 3, which took from pass 1, which took from pass 0. With seven passes,
    // the index 9 lies past the end and is ignored, as is -1.
    technique.passes = {source, sharing(0), keepsItsOwn, sharing(1), sharing(9), sharing(-1), sharing(3)};
    ITechniqueInfo separate; // indices name passes of their own technique only
    separate.passes = {passOf("q"), sharing(0)};

    IntrusivePtr<EffectAsset> effect = makeEffect("props", "u-props");
    effect->setTechniques({technique, separate});
    effect->resolvePassProperties();

    const std::vector<IPassInfoFull> &passes = effect->getTechniques()[0].passes;
    EXPECT_EQ(passes[1].properties, own);
    EXPECT_EQ(passes[2].properties, other) << "a pass with properties of its own keeps them";
    EXPECT_EQ(passes[3].properties, own) << "the pass at the index was resolved before it";
    EXPECT_FALSE(passes[4].properties.has_value()) << "index past the technique";
    EXPECT_FALSE(passes[5].properties.has_value()) << "negative index";
    EXPECT_EQ(passes[6].properties, own) << "pass 3 had its properties by then";
    // Pass 0 of this technique has no properties to share. A value here would mean the index had
    // reached into the first technique.
    EXPECT_FALSE(effect->getTechniques()[1].passes[1].properties.has_value());
}

TEST_F(EffectAssetTest, InitDefaultBecomesBuiltinUnlitWithTheRegisteredOnesLists) {
    // With no "builtin-unlit" registered the effect takes the name and uuid but has no shaders.
    // Taking the name does not enter it in the registry, or the registration further down would be
    // refused.
    IntrusivePtr<EffectAsset> alone = new EffectAsset();
    alone->initDefault(std::string("default-uuid"));
    EXPECT_EQ(alone->_name, "builtin-unlit");
    EXPECT_EQ(alone->getUuid(), "default-uuid");
    EXPECT_TRUE(alone->isDefault());
    EXPECT_TRUE(alone->getShaders().empty());

    IntrusivePtr<EffectAsset> unlit = makeEffect("builtin-unlit", "u-builtin");
    EffectCombination combination;
    combination["USE_TEXTURE"] = std::vector<bool>{true, false};
    unlit->setCombinations({combination});
    EffectAsset::registerAsset(unlit);
    // Now that an effect is registered under the built-in name, a new default effect takes over
    // its techniques, shaders and combinations.
    IntrusivePtr<EffectAsset> copy = new EffectAsset();
    copy->initDefault();
    EXPECT_EQ(copy->getTechniques().size(), 2U);
    EXPECT_EQ(copy->getShaders()[0].glsl3.vert, unlit->getShaders()[0].glsl3.vert);
    EXPECT_EQ(copy->getCombinations(), unlit->getCombinations());

    // Source and target are the same object here, so the lists must not be cleared before they are
    // copied.
    unlit->initDefault();
    EXPECT_EQ(unlit->getTechniques().size(), 2U) << "the registered effect itself keeps its lists";
}

// ---- loading and precompiling ------------------------------------------------------------------------------------

MacroRecord defines(std::initializer_list<MacroRecord::value_type> entries) { return MacroRecord(entries); }

// Adds a library that records requests and an engine the test controls. By default the engine
// counts as started; a test that wants the waiting path clears engineInited before it loads.
class EffectLoadTest : public EffectAssetTest {
protected:
    void SetUp() override {
        EffectAssetTest::SetUp();
        library = std::make_unique<RecordingProgramLib>();
        listeners = std::make_shared<event::TargetEventListenerSet>();
        // The provider reads both members at each call, so a test can change them after SetUp and
        // the next load sees the new state.
        setEngineStatusProvider([this]() { return EngineStatusView{engineInited, listeners}; });
    }
    void TearDown() override {
        // The base goes first: it removes the effects and clears the provider while the library is
        // still alive.
        EffectAssetTest::TearDown();
        library.reset();
    }

    // Plays the engine's part by sending a status to whatever the effects have subscribed. The
    // listener set must still exist when this is called.
    void sendStatus(EngineStatus status) { listeners->dispatch<EngineStatusChangeEvent>(nullptr, status); }

    // Returns the macro sets in the order they were requested, so comparisons also check the
    // order. A request for another program fails the test.
    std::vector<MacroRecord> requestedDefines(const std::string &program) const {
        std::vector<MacroRecord> sets;
        for (const auto &request : library->requests) {
            EXPECT_EQ(request.program, program);
            sets.push_back(request.defines);
        }
        return sets;
    }

    IntrusivePtr<EffectAsset> effectWith(const EffectCombination &combination) {
        IntrusivePtr<EffectAsset> effect = makeEffect("combined", "u-combined");
        effect->setCombinations({combination});
        return effect;
    }

    // The a/b combination, and a second pass in the second technique that shares the first one's properties.
    IntrusivePtr<EffectAsset> effectSharingProperties() {
        IntrusivePtr<EffectAsset> effect = effectWith(abCombination());
        // Works on a copy of the list and sets it back as a whole, since the effect's own list is
        // only read here.
        std::vector<ITechniqueInfo> techniques = effect->getTechniques();
        techniques[1].passes[1].propertyIndex = 0;
        techniques[1].passes[0].properties = IPropertyInfoMap{{"albedo", IPropertyInfo{}}};
        effect->setTechniques(techniques);
        return effect;
    }

    static EffectCombination abCombination() {
        EffectCombination combination;
        combination["A"] = std::vector<bool>{true, false};
        combination["B"] = std::vector<int32_t>{1, 2};
        return combination;
    }
    // Two candidates for A and two for B make four sets. The first entry varies slowest: both
    // values of B come under A = true before A turns false.
    static std::vector<MacroRecord> abSets() {
        return {defines({{"A", true}, {"B", 1}}), defines({{"A", true}, {"B", 2}}),
                defines({{"A", false}, {"B", 1}}), defines({{"A", false}, {"B", 2}})};
    }

    std::unique_ptr<RecordingProgramLib> library;
    // Held by shared pointer so that a test can reset it and play an engine that is gone before
    // its effects.
    std::shared_ptr<event::TargetEventListenerSet> listeners;
    bool engineInited{true};
};

TEST_F(EffectLoadTest, PrecompileExpandsEachCombinationEntryByEntry) {
    const auto combination = [](std::initializer_list<EffectCombination::value_type> entries) {
        EffectCombination made;
        for (const auto &[name, candidates] : entries) made[name] = candidates;
        return made;
    };
    const IPreCompileInfoValueType xy = std::vector<std::string>{"x", "y"};
    const std::vector<MacroRecord> xySets{defines({{"C", std::string("x")}}), defines({{"C", std::string("y")}})};
    // Sets are built up entry by entry, and an entry without candidates leaves none to build on.
    // The next entry then starts afresh: A gives two sets, B wipes them out, and C yields just x
    // and y without A. When the empty entry comes last nothing remains, so nothing is requested.
    const struct {
        const char *name;
        EffectCombination combination;
        std::vector<MacroRecord> expected;
    } cases[] = {
        {"booleans then integers", abCombination(), abSets()},
        {"an entry without candidates",
         combination({{"A", std::vector<bool>{true, false}}, {"B", {}}, {"C", xy}}), xySets},
        {"an empty candidate list",
         combination({{"A", std::vector<bool>{true}}, {"B", std::vector<int32_t>{}}, {"C", xy}}), xySets},
        {"an empty last entry",
         combination({{"A", std::vector<int32_t>{1, 2}}, {"B", std::vector<std::string>{}}}), {}},
        {"one entry", combination({{"C", xy}}), xySets},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The library is shared by all cases, so requests of the case before must not be counted
        // again.
        library->requests.clear();
        effectWith(c.combination)->precompile();
        EXPECT_EQ(requestedDefines("unlit"), c.expected);
    }
}

TEST_F(EffectLoadTest, CombinationIBelongsToShaderI) {
    IntrusivePtr<EffectAsset> effect = makeEffect("three-shaders", "u-three");
    IShaderInfo second = effect->getShaders()[0];
    second.name = "second";
    IShaderInfo third = second;
    third.name = "third";
    effect->setShaders({effect->getShaders()[0], second, third});
    EffectCombination forSecond;
    forSecond["N"] = std::vector<int32_t>{4};
    // Combinations and shaders are matched by position. The empty first one asks for nothing, the
    // second gives N = 4 to "second", and the third shader has no partner, so a single request is
    // expected.
    effect->setCombinations({EffectCombination{}, forSecond}); // none for the third
    effect->precompile();
    ASSERT_EQ(library->requests.size(), 1U);
    EXPECT_EQ(library->requests[0].program, "second");
    EXPECT_EQ(library->requests[0].defines, defines({{"N", 4}}));
}

TEST_F(EffectLoadTest, LoadingRegistersWithTheClassicLibraryAndCompilesAtOnceOnceStarted) {
    IntrusivePtr<EffectAsset> effect = effectSharingProperties();

    // The engine counts as started, so the variants are requested within this call and no listener
    // is added.
    effect->onLoaded();
    EXPECT_EQ(library->registered, std::vector<EffectAsset *>{effect.get()});
    EXPECT_TRUE(effect->getTechniques()[1].passes[1].properties.has_value()) << "the library resolves them";
    EXPECT_EQ(EffectAsset::get("combined"), effect.get());
    EXPECT_FALSE(EffectAsset::isLayoutValid());
    EXPECT_EQ(requestedDefines("unlit"), abSets());
    EXPECT_TRUE(listeners->empty());
}

TEST_F(EffectLoadTest, WithTheCustomLibraryNothingIsAskedOfTheClassicOne) {
    // Constructing this object is all it takes to send loading down the custom path; no other call
    // switches it over.
    RecordingCustomProgramLibrary custom;
    IntrusivePtr<EffectAsset> effect = effectSharingProperties();

    effect->onLoaded();
    // Must hold before the next line, which reads what the library saw for its first effect.
    ASSERT_EQ(custom.added, std::vector<const EffectAsset *>{effect.get()});
    EXPECT_TRUE(custom.techniquesSeen[0][1].passes[1].properties.has_value()) << "resolved before it is handed over";
    EXPECT_EQ(EffectAsset::get("combined"), effect.get());
    // A direct call must not reach the classic library either while the custom one is in place.
    effect->precompile();
    EXPECT_TRUE(library->registered.empty());
    EXPECT_TRUE(library->requests.empty());
}

TEST_F(EffectLoadTest, AnEffectLoadedBeforeTheStartCompilesAtStatusZero) {
    // The provider now reports an engine that has not started, so loading has to wait for its
    // status event.
    engineInited = false;
    IntrusivePtr<EffectAsset> effect = effectWith(abCombination());
    effect->onLoaded();
    effect->onLoaded(); // loaded again before the start: still one listener
    EXPECT_TRUE(library->requests.empty());
    // Other statuses must neither trigger the requests nor use up the listener, which is still
    // needed for the start.
    sendStatus(EngineStatus::ON_PAUSE);
    sendStatus(EngineStatus::ON_RESUME);
    EXPECT_TRUE(library->requests.empty());
    sendStatus(EngineStatus::ON_START);
    // Exactly four sets: a second listener from the repeated load would have asked for eight.
    EXPECT_EQ(requestedDefines("unlit"), abSets());

    EXPECT_TRUE(effect->_destroy());
    EXPECT_TRUE(listeners->empty()) << "destroying the effect removes its listener";
}

TEST_F(EffectLoadTest, AnEffectFreedBeforeTheStartLeavesNoListenerBehind) {
    engineInited = false;
    {
        IntrusivePtr<EffectAsset> effect = effectWith(abCombination());
        effect->onLoaded();
        EXPECT_FALSE(listeners->empty());
        // After this the handle in this block holds the last reference, so the effect is freed at
        // the closing brace without _destroy being called.
        EffectAsset::remove("combined"); // the registry's reference goes without a destroy
    }
    EXPECT_TRUE(listeners->empty());
    // A listener left behind would now be called for an effect that no longer exists.
    sendStatus(EngineStatus::ON_START);
    EXPECT_TRUE(library->requests.empty());

    // An engine that went first leaves nothing to remove.
    IntrusivePtr<EffectAsset> outlives = effectWith(abCombination());
    outlives->onLoaded();
    // Drops the listener set while the effect is still subscribed. The effect may not rely on the
    // set being there when it is freed at the end of the test.
    listeners.reset();
    EffectAsset::remove("combined");
}

TEST_F(EffectLoadTest, WithoutAnEngineLoadingRegistersAndWaitsForNothing) {
    // No provider means no engine: the effect is registered, but it neither asks for variants nor
    // waits for a start.
    setEngineStatusProvider(nullptr);
    IntrusivePtr<EffectAsset> effect = effectWith(abCombination());
    effect->onLoaded();
    EXPECT_EQ(EffectAsset::get("combined"), effect.get());
    EXPECT_TRUE(library->requests.empty());
    EXPECT_TRUE(listeners->empty());
}

} // namespace
// ---- interface bounds ---------------------------------------------------------------------------------------------

// A shader whose numbers come from a malformed description (a -1 read as 4294967295, a binding of -7): every case
// is refused before the program library sizes anything from it, with a line naming the shader, the resource and
// the number; the effect goes neither to the library nor to the registry, and `define` refuses the shader too.
// A shader exactly at the bounds loads.
TEST_F(EffectLoadTest, ShadersWithNumbersBeyondTheBoundsAreRefusedBeforeAnythingIsSized) {
    // Builds a uniform block under a fixed name, so the expected lines differ only in the number
    // under test.
    const auto block = [](uint32_t binding, std::vector<gfx::Uniform> members) {
        IBlockInfo info;
        info.binding = binding;
        info.name = "Constants";
        info.members = std::move(members);
        return info;
    };
    const auto samplerTexture = [](uint32_t binding, uint32_t count) {
        ISamplerTextureInfo info;
        info.binding = binding;
        info.name = "mainTexture";
        info.type = gfx::Type::SAMPLER2D;
        info.count = count;
        return info;
    };
    // An image, subpass input or texture `name` of `count` elements at `binding`.
    const auto bound = [](auto info, uint32_t binding, const char *name, uint32_t count) {
        info.binding = binding;
        info.name = name;
        info.count = count;
        return info;
    };
    // Takes 16 bytes, the unit in the block sizes below.
    const gfx::Uniform tint{"tint", gfx::Type::FLOAT4, 1};
    const std::string prefix = "Shader 'unlit': ";
    // Each case spoils the shader and lists the lines expected for it. A count of 4294967295 at 16
    // bytes gives 68719476720, which does not fit in 32 bits, so the size has to be computed
    // wider. In the second case 16 + 1024 x 64 = 65552 is just 16 bytes too many, although 1024
    // members alone would be allowed.
    const struct {
        const char *name;
        std::function<void(IShaderInfo &)> spoil;
        std::vector<std::string> lines;
    } cases[] = {
        {"a member count of -1",
         [&](IShaderInfo &s) { s.blocks = {block(0, {{"tint", gfx::Type::FLOAT4, 0xFFFFFFFFU}})}; },
         {prefix + "member 'tint' of block 'Constants' has 4294967295 elements, above the most a block holds (16384)",
          prefix + "block 'Constants' holds 68719476720 bytes, above the largest uniform block (65536 bytes)"}},
        {"a block of more than the largest size",
         [&](IShaderInfo &s) { s.blocks = {block(0, {tint, {"joints", gfx::Type::MAT4, 1024}})}; },
         {prefix + "block 'Constants' holds 65552 bytes, above the largest uniform block (65536 bytes)"}},
        {"a block binding of 5000",
         [&](IShaderInfo &s) { s.blocks = {block(5000, {tint})}; },
         {prefix + "block 'Constants' has the binding 5000, above the largest binding number 1023"}},
        {"a sampler binding of -7",
         [&](IShaderInfo &s) { s.samplerTextures = {samplerTexture(0xFFFFFFF9U, 1)}; },
         {prefix + "sampler texture 'mainTexture' has the binding 4294967289, above the largest binding number 1023"}},
        {"a sampler count of -1",
         [&](IShaderInfo &s) { s.samplerTextures = {samplerTexture(1, 0xFFFFFFFFU)}; },
         {prefix + "sampler texture 'mainTexture' has 4294967295 elements, above the most one binding holds (1024)"}},
        {"an image count of 1025",
         [&](IShaderInfo &s) { s.images = {bound(IImageInfo{}, 2, "target", 1025)}; },
         {prefix + "image 'target' has 1025 elements, above the most one binding holds (1024)"}},
        {"a buffer and a subpass input out of range",
         [&](IShaderInfo &s) {
             IBufferInfo buffer;
             // One above the largest binding number. The subpass input is out of range as well,
             // and both must be reported, so the check may not stop at the first finding.
             buffer.binding = 1024;
             buffer.name = "particles";
             s.buffers = {buffer};
             s.subpassInputs = {bound(IInputAttachmentInfo{}, 3, "previous", 70000)};
         },
         {prefix + "buffer 'particles' has the binding 1024, above the largest binding number 1023",
          prefix + "subpass input 'previous' has 70000 elements, above the most one binding holds (1024)"}},
        {"a descriptor rate's texture binding of -2",
         [&](IShaderInfo &s) {
             IDescriptorInfo rate;
             rate.textures = {bound(ITextureInfo{}, 0xFFFFFFFEU, "albedo", 1)};
             // The first rate is left empty, so the check has to look beyond it to find the
             // texture.
             s.descriptors = {IDescriptorInfo{}, rate};
         },
         {prefix + "texture 'albedo' has the binding 4294967294, above the largest binding number 1023"}},
    };
    for (const auto &c : cases) {
        // Each case starts from a new effect under the same name, which works because the refused
        // ones never enter the registry.
        IntrusivePtr<EffectAsset> effect = makeEffect("bounded", "u-bounded");
        std::vector<IShaderInfo> shaders = effect->getShaders();
        c.spoil(shaders[0]);
        effect->setShaders(shaders);

        std::vector<std::string> expected = c.lines;
        // The closing line for the effect comes after the lines on single resources; the
        // comparison below covers the order too.
        expected.emplace_back("Effect 'bounded' not loaded: a shader's interface is out of bounds");
        std::vector<std::string> logged;
        for (const auto &line : parseLog(captureStdout([&] { effect->onLoaded(); }))) {
            EXPECT_EQ(line.level, "ERROR") << c.name;
            logged.push_back(line.message);
        }
        EXPECT_EQ(logged, expected) << c.name;
        EXPECT_TRUE(library->registered.empty()) << c.name;
        EXPECT_FALSE(library->hasProgram("unlit")) << c.name;
        EXPECT_EQ(EffectAsset::get("bounded"), nullptr) << c.name;

        // Hands the same shader to the library directly: define has to check the bounds by itself
        // and return null, without relying on onLoaded. The text is searched for, not compared
        // whole, so other lines may stand beside it.
        const std::string defined = captureStdout([&] { EXPECT_EQ(library->define(shaders[0]), nullptr) << c.name; });
        EXPECT_NE(defined.find("ProgramLib: program 'unlit' not defined: its interface is out of bounds"),
                  std::string::npos)
            << c.name << "\n"
            << defined;
        EXPECT_FALSE(library->hasProgram("unlit")) << c.name;
    }

    IntrusivePtr<EffectAsset> edge = makeEffect("edge", "u-edge");
    std::vector<IShaderInfo> shaders = edge->getShaders();
    // 16 + 1023 x 64 + 3 x 16 bytes: the largest block exactly.
    shaders[0].blocks = {
        block(gfx::MAX_BINDING_NUMBER, {tint, {"joints", gfx::Type::MAT4, 1023}, {"pad", gfx::Type::FLOAT4, 3}})};
    // The largest count allowed for one binding, so the limits are inclusive for counts as well as
    // for block size and binding number.
    shaders[0].samplerTextures = {samplerTexture(0, gfx::MAX_DESCRIPTORS_PER_BINDING)};
    edge->setShaders(shaders);
    // At the limits nothing may be logged, and the effect has to reach both the library and the
    // registry.
    EXPECT_EQ(captureStdout([&] { edge->onLoaded(); }), "");
    EXPECT_EQ(library->registered, std::vector<EffectAsset *>{edge.get()});
    EXPECT_TRUE(library->hasProgram("unlit"));
    EXPECT_EQ(EffectAsset::get("edge"), edge.get());
}

} // namespace qz::test
