// The colour parser against the keyword values and the text forms a canvas style can take.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "platform/CSSColorParser.h"

namespace {

using qz::CSSColor;
using qz::parseCssColor;

// Turns a colour into text for failure messages. The channels become plain numbers, so opaque red
// starts "(255, 0, 0, " and its alpha follows as a decimal.
std::string show(const CSSColor &c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// The extended colour keywords with their sRGB values, written out independently of the parser's table.
struct Keyword {
    const char *name;
    // Packed as 0xRRGGBB with no alpha; the keyword test supplies an alpha of 1 itself.
    uint32_t rgb;
};
// The order matters as well as the values: the table test compares row i of the parser's table
// with entry i - 1 here, so a keyword added in one place must go to the same position in the
// other. The counts of 147 in the two tests below change with it.
const Keyword kKeywords[] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000}, {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A}, {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E}, {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C}, {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B}, {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkkhaki", 0xBDB76B}, {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC}, {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F}, {"darkslateblue", 0x483D8B}, {"darkslategray", 0x2F4F4F},
    {"darkslategrey", 0x2F4F4F}, {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3}, {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969}, {"dimgrey", 0x696969}, {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0}, {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC}, {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"gray", 0x808080},
    {"green", 0x008000}, {"greenyellow", 0xADFF2F}, {"grey", 0x808080}, {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C}, {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C}, {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5}, {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080}, {"lightcyan", 0xE0FFFF}, {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90}, {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA}, {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899}, {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00},
    {"limegreen", 0x32CD32}, {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF}, {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA}, {"mediumblue", 0x0000CD}, {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371}, {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC}, {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970}, {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD}, {"navy", 0x000080},
    {"oldlace", 0xFDF5E6}, {"olive", 0x808000}, {"olivedrab", 0x6B8E23}, {"orange", 0xFFA500}, {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98}, {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5}, {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F},
    {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD}, {"powderblue", 0xB0E0E6}, {"purple", 0x800080}, {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57}, {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB}, {"slateblue", 0x6A5ACD}, {"slategray", 0x708090},
    {"slategrey", 0x708090}, {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4}, {"tan", 0xD2B48C},
    {"teal", 0x008080}, {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF}, {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};

// Each keyword is parsed in three spellings that must give the same colour: as listed, in
// capitals, and with spaces around every letter.
TEST(CSSColorParser, EveryKeywordHasItsValueInAnyCaseAndSpacing) {
    ASSERT_EQ(std::size(kKeywords), 147U);
    for (const Keyword &k : kKeywords) {
        // Each cast keeps the low eight bits of the shifted value. For 0xF0F8FF the shifts give
        // 0xF0, then 0xF0F8 cut to 0xF8, then 0xFF.
        const CSSColor expected{static_cast<uint8_t>(k.rgb >> 16), static_cast<uint8_t>(k.rgb >> 8),
                                static_cast<uint8_t>(k.rgb), 1.F};
        std::string upper = k.name;
        for (char &c : upper) c = static_cast<char>(toupper(c));
        std::string spaced;
        // Puts a space in front of each letter, so "red" becomes " r e d"; the check below adds
        // one more at the end. The parser therefore has to drop leading, inner and trailing
        // spaces.
        for (char c : std::string(k.name)) (spaced += ' ') += c;
        EXPECT_EQ(parseCssColor(k.name), expected) << k.name << " gave " << show(parseCssColor(k.name));
        EXPECT_EQ(parseCssColor(upper), expected) << upper;
        EXPECT_EQ(parseCssColor(spaced + " "), expected) << spaced;
    }
}

// Pins the layout of the parser's table: "transparent" in row 0 with alpha 0, then the opaque
// keywords. The loop starts at 1 because of that first row.
TEST(CSSColorParser, TableIsTransparentThenTheKeywordsInOrderWithoutDuplicates) {
    ASSERT_STREQ(qz::cssColorTable[0].name, "transparent");
    EXPECT_EQ(qz::cssColorTable[0].a, 0.F);
    std::set<std::string> names;
    for (size_t i = 1; i < qz::cssColorTable.size(); ++i) {
        EXPECT_STREQ(qz::cssColorTable[i].name, kKeywords[i - 1].name) << "row " << i;
        EXPECT_EQ(qz::cssColorTable[i].a, 1.F);
        // The set swallows repeats, so a name listed twice would leave fewer than 147 entries
        // after the loop.
        names.insert(qz::cssColorTable[i].name);
    }
    EXPECT_EQ(names.size(), 147U);
    EXPECT_EQ(parseCssColor("transparent"), (CSSColor{0, 0, 0, 0.F}));
    // This name is not in the table, so it gets what unreadable text gets: opaque black, which
    // differs from "transparent" in the alpha alone.
    EXPECT_EQ(parseCssColor("rebeccapurple"), (CSSColor{0, 0, 0, 1.F}));
}

struct Case {
    const char *text;
    CSSColor expected;
};

// Covers keywords, hex, rgb and hsl forms, each with malformed neighbours. Spaces are dropped
// anywhere, but a tab is not: "\tred" fails as a keyword, while tabs in front of the numbers
// inside rgb() do no harm.
TEST(CSSColorParser, TextForms) {
    // The result for text the parser rejects. Rows that spell out {0, 0, 0, 1.F} instead are texts
    // that are accepted and happen to come out black, such as "rgb(a,b,c)", where each unreadable
    // number counts as 0.
    const CSSColor black{0, 0, 0, 1.F};
    // Some values worked out: "#0f8" doubles each digit, so 8 becomes 0x88 = 136. "#12g456" stops
    // reading at the g and leaves the number 0x12, which lands in blue. Percentages round, so 50%
    // of 255 = 127.5 gives 128 and 0.2% = 0.51 gives 1, while the plain number 12.9 is cut to 12.
    // Channels and alpha are clamped to their ranges. Hues wrap, so -240 and 480 both mean 120,
    // and an infinite hue gives red, as hue 0 does. One trailing comma is tolerated; a wrong count
    // of components is not.
    const Case cases[] = {
        {"red", {255, 0, 0, 1.F}},
        {"RED", {255, 0, 0, 1.F}},
        {"r e d", {255, 0, 0, 1.F}},
        {"\tred", black},
        {"#0f8", {0, 255, 136, 1.F}},
        {"#FFF", {255, 255, 255, 1.F}},
        {"#1a2B3c", {0x1a, 0x2b, 0x3c, 1.F}},
        {"# 0 f 8", {0, 255, 136, 1.F}},
        {"#00ff8", black},
        {"#", black},
        {"#ff", black},
        {"#fffffff", black},
        {"#-01", black},
        {"#0g0", {0, 0, 0, 1.F}},
        {"#12g456", {0, 0, 0x12, 1.F}},
        {"rgba(255,0,0,0.5)", {255, 0, 0, 0.5F}},
        {"rgba(255,0,0,50%)", {255, 0, 0, 0.5F}},
        {"RGBA( 255 , 0 , 0 , .25 )", {255, 0, 0, 0.25F}},
        {"rgb(100%,50%,0%)", {255, 128, 0, 1.F}},
        {"rgb(300,-5,12.9)", {255, 0, 12, 1.F}},
        {"rgb(-10%,200%,0.2%)", {0, 255, 1, 1.F}},
        {"rgba(1,2,3)", black},
        {"rgb(1,2,3,4)", black},
        {"rgb()", black},
        {"rgb(1,2,3,)", {1, 2, 3, 1.F}},
        {"rgb(1,,3)", {1, 0, 3, 1.F}},
        {"rgb(1,2,3) ", {1, 2, 3, 1.F}},
        {"rgb(\t1,\t2,\t3)", {1, 2, 3, 1.F}},
        {"rgb(1,2,3)x", black},
        {"rgb(1,2)3)", black},
        {"rgb)1,2,3(", black},
        {"rgb(a,b,c)", {0, 0, 0, 1.F}},
        {"rgba(1,2,3,-1)", {1, 2, 3, 0.F}},
        {"rgba(1,2,3,7)", {1, 2, 3, 1.F}},
        {"rgba(1,2,3,nan)", {1, 2, 3, 0.F}},
        {"hsl(120,100%,50%)", {0, 255, 0, 1.F}},
        {"hsl(-240,100%,50%)", {0, 255, 0, 1.F}},
        {"hsl(480,100%,50%)", {0, 255, 0, 1.F}},
        {"hsl(0,0%,50%)", {128, 128, 128, 1.F}},
        {"hsl(240,100%,25%)", {0, 0, 128, 1.F}},
        {"hsl(60,100%,75%)", {255, 255, 128, 1.F}},
        {"hsla(0,100%,50%,2)", {255, 0, 0, 1.F}},
        {"hsla(0,100%,50%,0.3)", {255, 0, 0, 0.3F}},
        {"hsl(1e30,100%,50%)", {255, 0, 0, 1.F}},
        {"hsl(inf,100%,50%)", {255, 0, 0, 1.F}},
        {"hsl(-inf,100%,50%)", {255, 0, 0, 1.F}},
        {"hsla(0,100%,50%)", black},
        {"cmyk(1,2,3)", black},
        {"", black},
        {"nonsense", black},
    };
    // The check is an EXPECT, so one wrong form does not hide the results of those after it.
    for (const Case &c : cases) {
        EXPECT_EQ(parseCssColor(c.text), c.expected) << c.text << " gave " << show(parseCssColor(c.text));
    }
}

} // namespace
