// Effects from script on a real script engine, against a recording program library: what onLoaded asks the
// classic library to compile for combinations made in script, nothing while the custom library exists, the
// compiles waiting for the engine's start; and the conversion of lists of define sets, which no member of the
// unit takes yet.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/EffectAsset.h"
#include "assets/RecordingProgramLib.h"
#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/manual/UnitEngineFixtures.h"
#include "bindings/auto/jsb_macro_conversions.h"
#include "core/event/EngineStatus.h"

namespace {

using qz::MacroRecord;

// Loads effects built in script and compares what a recording library was asked to compile. The
// fixture owns that library, the set of status listeners and a flag for whether the engine has
// started, and it serves the last two through the engine status provider. A test picks the path
// before loading: by default requests come at once, with the flag off they wait for a status
// event, and with a custom library alive they do not come at all. The last test calls the list
// conversion directly and needs no effect.
class EffectsUnit : public qztest::AssetsUnitsTest {
protected:
    void SetUp() override {
        AssetsUnitsTest::SetUp();
        library = std::make_unique<qz::test::RecordingProgramLib>();
        listeners = std::make_shared<qz::event::TargetEventListenerSet>();
        // The flag is read whenever the status is asked for, so a test may change it after SetUp.
        // The lambda holds this fixture, which is why TearDown has to take the provider away.
        qz::setEngineStatusProvider([this]() { return qz::EngineStatusView{engineInited, listeners}; });
    }
    void TearDown() override {
        // Effects left in the registry would stay for the next test, so they are removed while
        // script can still run.
        eval("Object.keys(jsb.EffectAsset.getAll()).forEach(function (n) { jsb.EffectAsset.remove(n); })");
        qz::setEngineStatusProvider(nullptr);
        AssetsUnitsTest::TearDown();
        // What the removal and the engine's teardown released is destroyed here, before the
        // library goes.
        qz::QZObject::deferredDestroy();
        library.reset();
    }

    // An effect of one shader "unlit" with the combination given in script, loaded.
    void loadEffectWith(const std::string &combination) {
        // The wrapping function keeps the effect out of the globals, so no script variable holds
        // it after the call. The combination becomes the single element of the effect's list.
        eval("(function () { var effect = new jsb.EffectAsset(); effect._name = 'combined'; effect._uuid = 'u';"
             "effect.shaders = [{ name: 'unlit' }]; effect.techniques = [{ passes: [{ program: 'unlit' }] }];"
             "effect.combinations = [" +
             combination + "]; effect.onLoaded(); })()");
        for (int i = 0; i < 3; ++i) gc(); // the registry alone holds the effect
    }
    std::vector<MacroRecord> requested() const {
        std::vector<MacroRecord> sets;
        for (const auto &request : library->requests) {
            EXPECT_EQ(request.program, "unlit");
            sets.push_back(request.defines);
        }
        return sets;
    }

    std::unique_ptr<qz::test::RecordingProgramLib> library;
    std::shared_ptr<qz::event::TargetEventListenerSet> listeners;
    bool engineInited{true};
};

MacroRecord defines(std::initializer_list<MacroRecord::value_type> entries) { return MacroRecord(entries); }

TEST_F(EffectsUnit, PrecompileAsksForEachDefineSetOfACombinationMadeInScript) {
    // The sets are the product of the lists, the last key changing fastest: two values for A and
    // two for B give four sets. An empty list drops what was gathered before it: with A: [true,
    // false], B: [], C: ['x', 'y'] the result is two sets with C alone, not four with A.
    const struct {
        const char *combination;
        std::vector<MacroRecord> expected;
    } cases[] = {
        {"{ A: [true, false], B: [1, 2] }",
         {defines({{"A", true}, {"B", 1}}), defines({{"A", true}, {"B", 2}}), defines({{"A", false}, {"B", 1}}),
          defines({{"A", false}, {"B", 2}})}},
        {"{ A: [true, false], B: [], C: ['x', 'y'] }",
         {defines({{"C", std::string("x")}}), defines({{"C", std::string("y")}})}},
        {"{ A: [3] }", {defines({{"A", 3}})}},
        {"{}", {}},
    };
    for (const auto &c : cases) {
        // The library records across all cases, and the effect has the same name in each, so
        // records and effect are cleared between rounds.
        library->requests.clear();
        loadEffectWith(c.combination);
        EXPECT_EQ(requested(), c.expected) << c.combination;
        ASSERT_EQ(library->registered.size(), 1U) << c.combination;
        EXPECT_EQ(library->registered[0], qz::EffectAsset::get("combined")) << "handed to the classic library";
        eval("jsb.EffectAsset.remove('combined')");
        library->registered.clear();
    }
}

TEST_F(EffectsUnit, WithTheCustomLibraryNothingIsAsked) {
    // Its existence is enough to change the path; it is not handed to anything and must live until
    // the checks are done.
    qz::test::RecordingCustomProgramLibrary custom;
    loadEffectWith("{ A: [true, false] }");
    EXPECT_TRUE(library->requests.empty());
    EXPECT_TRUE(library->registered.empty());
    ASSERT_EQ(custom.added.size(), 1U);
    EXPECT_EQ(custom.added[0], qz::EffectAsset::get("combined"));
}

TEST_F(EffectsUnit, AnEffectLoadedBeforeTheStartCompilesAtStatusZero) {
    // Has to be set before loading, as onLoaded decides then whether to compile or to wait.
    engineInited = false;
    loadEffectWith("{ A: [true, false] }");
    EXPECT_TRUE(library->requests.empty());
    // Another status first, to show that the listener looks at which status came and stays in
    // place until the start.
    listeners->dispatch<qz::EngineStatusChangeEvent>(nullptr, qz::EngineStatus::ON_PAUSE);
    EXPECT_TRUE(library->requests.empty());
    listeners->dispatch<qz::EngineStatusChangeEvent>(nullptr, qz::EngineStatus::ON_START);
    EXPECT_EQ(requested(), (std::vector<MacroRecord>{defines({{"A", true}}), defines({{"A", false}})}));

    // Removed and freed before another start: its listener goes with it.
    eval("jsb.EffectAsset.remove('combined')");
    // Removal alone does not free the effect; its destruction is deferred until this call.
    qz::QZObject::deferredDestroy();
    EXPECT_TRUE(listeners->empty());
}

TEST_F(EffectsUnit, ListsOfDefineSetsComeFromArraysOnly) {
    const std::vector<MacroRecord> before{defines({{"KEEP", 1}})};
    // A list that converts takes the array's length, and an element that is no object leaves its
    // slot as it was: 5 at position 0 keeps the earlier KEEP set. An object element replaces the
    // slot, so KEEP is gone in the first case. Null gives an empty list and counts as success,
    // while an object that merely has a length is refused with the list untouched.
    const struct {
        const char *value;
        bool converts;
        std::vector<MacroRecord> expected;
    } cases[] = {
        {"[{ a: 1 }, { a: true, b: {} }]", true, {defines({{"a", 1}}), defines({{"a", true}, {"b", std::monostate{}}})}},
        {"[5, { s: 'x' }]", true, {defines({{"KEEP", 1}}), defines({{"s", std::string("x")}})}},
        {"null", true, {}},
        {"({ length: 1000000, 0: { a: 1 } })", false, before},
        {"7", false, before},
    };
    for (const auto &c : cases) {
        std::vector<MacroRecord> list = before;
        EXPECT_EQ(jsb::kit::Conv<jsb::kit::MacroRecordList>::from(eval(c.value), list), c.converts) << c.value;
        EXPECT_EQ(list, c.expected) << c.value;
    }
}

} // namespace
