/*
 * Checks the string helpers for splitting, in-place replacement and printf-style formatting with
 * tables of inputs and exact results, mostly at their edge cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/StringHelper.h"

namespace {

using qz::StringHelper;
using Strings = std::vector<std::string>;

// A limit of 0 or -1 means no limit. Otherwise, after that many rounds the rest is kept whole: "a
// b  c d" with 2 gives "a", "b" and "c d", and the double space before the rest is skipped. Empty
// pieces are not returned.
TEST(StringHelperTest, SplitRoundsAndDelimiterRuns) {
    const struct {
        const char *text;
        const char *delimiters;
        int32_t maxSplits;
        Strings expected;
    } cases[] = {
        {"a,,b,", ",", 0, {"a", "b"}},
        {",a,b", ",", 1, {"a,b"}}, // the leading delimiter used the one round
        {"a b c", " ", 1, {"a", "b c"}},
        {"a b  c", " ", 2, {"a", "b", "c"}},
        {"a b  c d", " ", 2, {"a", "b", "c d"}},
        {"a;b,c;;d", ",;", 0, {"a", "b", "c", "d"}},
        {"  lead and trail  ", " ", 0, {"lead", "and", "trail"}},
        {"abc", ",", 0, {"abc"}},
        {"abc", "", 0, {"abc"}},
        {",,,", ",", 0, {}},
        {"", ",", 0, {}},
        {"a,b,c", ",", -1, {"a", "b", "c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.delimiters + " / " + std::to_string(c.maxSplits));
        EXPECT_EQ(StringHelper::split(c.text, c.delimiters, c.maxSplits), c.expected);
    }
}

// Scanning goes on after the inserted text, so "aaa" with "a" to "aa" ends at six letters, and
// "aaaa" with "aa" to "a" stops at "aa". An empty pattern changes nothing.
TEST(StringHelperTest, ReplaceAllDoesNotRescanItsReplacement) {
    const struct {
        const char *text;
        const char *pattern;
        const char *replacement;
        const char *expected;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},
        {"a\\b\\c", "\\", "/", "a/b/c"},
        {"abcabc", "bc", "", "aa"},
        {"xyz", "", "q", "xyz"},
        {"aaaa", "aa", "a", "aa"},
        {"none here", "zz", "y", "none here"},
    };
    for (const auto &c : cases) {
        std::string text = c.text;
        std::string &result = StringHelper::replaceAll(text, c.pattern, c.replacement);
        // The argument is edited in place and returned by reference.
        EXPECT_EQ(&result, &text);
        EXPECT_EQ(text, c.expected) << c.text << " / " << c.pattern;
    }
}

TEST(StringHelperTest, FormatCutsAt4094Characters) {
    EXPECT_EQ(StringHelper::format("%s-%d-%.2f", "a", 7, 1.5), "a-7-1.50");
    std::string big(5000, 'x');
    std::string cut = StringHelper::format("%s", big.c_str());
    EXPECT_EQ(cut.size(), 4094U);
    EXPECT_EQ(cut, big.substr(0, 4094));
    // Exactly 4094 characters still fit uncut.
    EXPECT_EQ(StringHelper::format("%s", std::string(4094, 'y').c_str()).size(), 4094U);
    EXPECT_EQ(StringHelper::format("%s", ""), "");
}

} // namespace
