// Font families registered by file: the source text's url('...') form, resolution through the search paths,
// the first file of a family staying, and the message for a file that cannot be found.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/Regex.h"
#include "platform/FileUtilsTestSupport.h"
#include "platform/FontFamilyMapping.h"

namespace {

TEST(FontSource, UrlFormsAndTheirNames) {
    // The name is the text between `url('` and the first quote that is followed by optional
    // whitespace and `)`. So `url('a'b')` keeps its inner quote and gives a'b, while in
    // `url('a')url('b')` the first form wins. Double quotes, a line break inside the name, a
    // missing end and upper-case URL all give an empty name.
    const std::pair<const char *, const char *> cases[] = {
        {"url('fonts/t.ttf')", "fonts/t.ttf"},
        {"url(  ' fonts/t.ttf '  )", "fonts/t.ttf"},
        {"local(x), url('a b.ttf') format('truetype')", "a b.ttf"},
        {"url(\"fonts/t.ttf\")", ""},
        {"fonts/t.ttf", ""},
        {"url('')", ""},
        {"url('a'b')", "a'b"},
        {"url('a\nb')", ""},
        {"url('a')url('b')", "a"},
        {"url('x)", ""},
        {"URL('x')", ""},
    };
    for (const auto &[source, name] : cases) EXPECT_EQ(qz::fontUrlFromSource(source), name) << source;
}

// The reader against the pattern it implements, on random texts made of the pieces that matter to it.
TEST(FontSource, AgreesWithThePatternOnRandomTexts) {
    const std::regex url(R"(url\(\s*'\s*(.*?)\s*'\s*\))");
    const std::vector<std::string> pieces{"url(", "url('", "')", "' )", "(", ")", "'", " ", "\t", "\n", "\r",
                                          "a", "b.ttf"};
    // The fixed seed makes every run test the same texts, so a failure can be repeated.
    std::mt19937 random(2024);
    int found = 0;
    for (int round = 0; round < 30000; ++round) {
        std::string text;
        const size_t length = random() % 9;
        for (size_t i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
        std::smatch m;
        // No match and a match with an empty name both count as "", because the reader returns ""
        // for either.
        const std::string expected = std::regex_search(text, m, url) ? m[1].str() : "";
        found += expected.empty() ? 0 : 1;
        ASSERT_EQ(qz::fontUrlFromSource(text), expected) << "[" << text << "]";
    }
    // Guards against a vacuous pass: without enough texts that hold a name, the loop would mostly
    // compare "" with "".
    EXPECT_GT(found, 300);
    // Here the result is compared with a literal, not with the pattern: 600,000 blanks around one
    // letter must all be trimmed.
    const std::string longSource = "url('" + std::string(300000, ' ') + "x" + std::string(300000, ' ') + "')";
    EXPECT_EQ(qz::fontUrlFromSource(longSource), "x");
}

class FontLoading : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::writeAll(files.folder / "fonts" / "t.ttf", "font one");
        qz::test::writeAll(files.folder / "fonts" / "u.ttf", "font two");
    }
    // Built anew for each test, with its folder as the resource root. The family mapping is
    // reached through free functions and not through this member, so the tests use family names of
    // their own.
    qz::test::FilesFixture files;
};

TEST_F(FontLoading, AFoundFileIsRegisteredAndTheFirstFileOfAFamilyStays) {
    EXPECT_EQ(qz::loadFontFamily("LoadedOne", "url('fonts/t.ttf')"), "LoadedOne");
    EXPECT_EQ(qz::getFontFamilyNameMapping().at("LoadedOne"), files.root + "fonts/t.ttf");
    EXPECT_EQ(qz::loadFontFamily("LoadedTwo", "url(  ' fonts/t.ttf '  )"), "LoadedTwo");
    EXPECT_EQ(qz::getFontFamilyNameMapping().at("LoadedTwo"), files.root + "fonts/t.ttf");

    // The second file exists, yet the call still answers with the family name and the mapping
    // keeps t.ttf; success here does not mean that the given file was taken.
    EXPECT_EQ(qz::loadFontFamily("LoadedOne", "url('fonts/u.ttf')"), "LoadedOne");
    EXPECT_EQ(qz::getFontFamilyNameMapping().at("LoadedOne"), files.root + "fonts/t.ttf");
    EXPECT_FALSE(qz::registerFontFamily("LoadedOne", "/elsewhere.ttf"));
}

TEST_F(FontLoading, AFileThatCannotBeFoundIsReportedWithItsEmptyPath) {
    // The first source names a file that exists, but without the url form no name is read from it.
    // The second has the form but no file. Both end in the same message, with nothing between its
    // parentheses.
    for (const char *source : {"fonts/t.ttf", "url('fonts/missing.ttf')", ""}) {
        std::optional<std::string> result;
        testing::internal::CaptureStdout();
        result = qz::loadFontFamily("NotLoaded", source);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(result.has_value()) << source;
        EXPECT_NE(out.find("[ERROR]: E/ Font () doesn't exist!\n"), std::string::npos) << out;
    }
    EXPECT_EQ(qz::getFontFamilyNameMapping().count("NotLoaded"), 0U);
}

} // namespace
