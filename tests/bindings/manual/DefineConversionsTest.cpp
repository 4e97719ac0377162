// Shader define values and the per-pass define lists read from script on a real engine: the kind each value gives,
// refused kinds leaving the define as it was, and a list whose elements replace, keep or add records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/auto/jsb_macro_conversions.h"

namespace {

using qz::MacroRecord;
using qz::MacroValue;

// Script values evaluated on the engine go through the kit's converters, and the native result is
// compared with targets filled beforehand, so a value left alone can be told from one written.
class DefineConversions : public setest::EngineTest {};

TEST_F(DefineConversions, ValuesTakeTheirKindAndOthersAreRefused) {
    const struct {
        const char *source;
        bool ok;
        MacroValue expected;
    } cases[] = {
        {"true", true, true},
        {"7.9", true, 7},
        {"-2", true, -2},
        {"'lo'", true, std::string("lo")},
        {"undefined", false, std::string("kept")},
        {"null", false, std::string("kept")},
        {"({})", false, std::string("kept")},
    };
    for (const auto &c : cases) {
        // Each case starts from the same text, so a refused kind must both return false and leave
        // "kept" in place; 7.9 is accepted and loses its fraction, giving 7.
        MacroValue value = std::string("kept");
        EXPECT_EQ(jsb::kit::Conv<MacroValue>::from(eval(c.source), value), c.ok) << c.source;
        EXPECT_EQ(value, c.expected) << c.source;
    }
    se::Value out;
    // The two directions are not symmetric: an empty value goes out as undefined, while reading
    // undefined in is refused above.
    ASSERT_TRUE(jsb::kit::Conv<MacroValue>::to(MacroValue{}, out));
    EXPECT_TRUE(out.isUndefined());
    ASSERT_TRUE(jsb::kit::Conv<MacroValue>::to(MacroValue{std::string("hi")}, out));
    EXPECT_TRUE(out.isString());
}

TEST_F(DefineConversions, ListsReplaceKeepAndAddRecords) {
    // Four entries meet three script elements by index: OLD is replaced, KEPT stays because 5 is
    // no object, the first GONE is emptied by {}, and the fourth entry is dropped.
    std::vector<MacroRecord> list{{{"OLD", 1}}, {{"KEPT", true}}, {{"GONE", 0}}, {{"GONE", 1}}};
    ASSERT_TRUE(jsb::kit::Conv<jsb::kit::MacroRecordList>::from(eval("[{A: true, B: 'x', C: {}}, 5, {}]"), list));
    ASSERT_EQ(list.size(), 3U);
    EXPECT_EQ(list[0], (MacroRecord{{"A", true}, {"B", std::string("x")}, {"C", MacroValue{}}}));
    EXPECT_EQ(list[1], (MacroRecord{{"KEPT", true}})) << "an element that is not an object keeps its entry";
    EXPECT_TRUE(list[2].empty());

    setest::LogCapture capture;
    EXPECT_FALSE(jsb::kit::Conv<jsb::kit::MacroRecordList>::from(eval("'text'"), list));
    const std::string log = capture.take();
    EXPECT_NE(log.find("sevalue_to_native(qzstd::vector<qz::MacroRecord>), not an object"), std::string::npos) << log;
    EXPECT_EQ(list.size(), 3U);
    // Null succeeds and clears the list, unlike the text above, which fails and leaves all three
    // entries.
    ASSERT_TRUE(jsb::kit::Conv<jsb::kit::MacroRecordList>::from(eval("null"), list));
    EXPECT_TRUE(list.empty());
}

} // namespace
