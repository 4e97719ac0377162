/*
 * Checks the debug messages by capturing standard output and parsing it into log lines with a
 * level and a message. The kind passed to printById decides the level and the leading word, while
 * the arguments are either formatted into the text or appended to it. An argument of an
 * unsupported type replaces the message with an error report.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/LogCapture.h"
#include "core/platform/Debug.h"

namespace {

namespace debug = qz::debug;
using qz::testing::captureStdout;
using qz::testing::parseLog;

// The word appears twice because the printer puts the kind in front of a hint that already begins
// with it.
TEST(DebugTest, WarnByIdWritesOneWarnLineWithTheHint) {
    auto lines = parseLog(captureStdout([] { debug::warnById(5000); }));
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].level, "WARN");
    EXPECT_EQ(lines[0].message, "warn warn 5000, please go to " + debug::ERROR_MAP_URL + "#5000 to see details.");
}

// Kinds outside 1 to 4, here 0 and 9, fall back to "assert".
TEST(DebugTest, HintNamesTheKindWord) {
    const struct {
        int32_t kind;
        const char *word;
    } kinds[] = {{1, "log"}, {2, "assert"}, {3, "warn"}, {4, "error"}, {0, "assert"}, {9, "assert"}};
    for (const auto &k : kinds) {
        EXPECT_EQ(debug::makeDetailsHint(k.kind, 12006),
                  std::string(k.word) + " 12006, please go to " + debug::ERROR_MAP_URL + "#12006 to see details.");
    }
}

TEST(DebugTest, ArgumentsFillPlaceholdersOrAreAppended) {
    using Args = std::vector<boost::any>;
    // When the first percent sign does not start a known placeholder, the argument goes at the end
    // after a space and the text stays as it is. The unsigned row uses a value above the int32
    // maximum, so printing it as signed would show a negative number.
    const struct {
        const char *message;
        Args args;
        const char *expected;
    } cases[] = {
        {"hint", {}, "hint"},
        {"count %d", {boost::any(int32_t{7})}, "count 7"},
        {"count", {boost::any(int32_t{7})}, "count 7"},
        {"%s and %s", {boost::any(std::string("one")), boost::any("two")}, "one and two"},
        {"u=%d f=%f", {boost::any(uint32_t{4000000000U}), boost::any(1.5F)}, "u=4000000000 f=1.500000"},
        {"100% sure", {boost::any(int32_t{3})}, "100% sure 3"}, // "% " is no placeholder
        {"end %", {boost::any(int32_t{3})}, "end % 3"},
        {"%x then %d", {boost::any(int32_t{3})}, "%x then %d 3"}, // only the first % is looked at
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        auto lines = parseLog(captureStdout([&] { debug::printById(debug::KIND_ERROR, c.message, c.args); }));
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_EQ(lines[0].level, "ERROR");
        EXPECT_EQ(lines[0].message, std::string("error ") + c.expected);
    }
}

TEST(DebugTest, KindsLogAtTheirLevelAndLogKindIsNeverWritten) {
    EXPECT_TRUE(captureStdout([] { debug::printById(debug::KIND_LOG, "quiet", {}); }).empty());
    auto lines = parseLog(captureStdout([] { debug::printById(debug::KIND_ASSERT, debug::makeDetailsHint(2, 3124), {}); }));
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].level, "FATAL");
    // A match at position 0 means the message starts with this text; the rest of the hint is left
    // unchecked.
    EXPECT_EQ(lines[0].message.rfind("assert assert 3124, ", 0), 0U);
}

// A float is accepted but a double is not. The index in the report counts from 1, so the second
// argument is named as 2. All four lines are errors although the message was a warning, and the
// position text is compared exactly.
TEST(DebugTest, UnsupportedArgumentReportsInsteadOfPrinting) {
    const std::vector<boost::any> withDouble = {boost::any(int32_t{1}), boost::any(2.5)};
    auto lines = parseLog(captureStdout([&] { debug::printById(debug::KIND_WARN, "a %d b %d", withDouble); }));
    ASSERT_EQ(lines.size(), 4U);
    for (const auto &line : lines) EXPECT_EQ(line.level, "ERROR");
    EXPECT_EQ(lines[0].message, "[ERROR] file core/platform/Debug: line 135 ");
    EXPECT_EQ(lines[1].message, "DebugInfos: unsupport params data type: 'double'");
    EXPECT_EQ(lines[2].message, "[ERROR] file core/platform/Debug: line 136 ");
    EXPECT_EQ(lines[3].message, " fmt: \"a %d b %d\", parameter index: 2");

    // An empty boost::any holds no value and reports its type as void, so it takes the same error
    // path.
    lines = parseLog(captureStdout([] { debug::printById(debug::KIND_WARN, "x", {boost::any()}); }));
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[1].message, "DebugInfos: unsupport params data type: 'void'");
}

} // namespace
