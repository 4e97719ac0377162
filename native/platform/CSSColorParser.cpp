/*
 * Turns CSS colour text into three 8-bit channels and an alpha from 0 to 1. parseCssColor lowers
 * the text and drops its spaces, then tries the keyword table, the "#" form and the function form
 * in that order. The helpers bring numbers into range before they are narrowed, so extreme input
 * is clamped instead of wrapping around. Text that fits no form gives opaque black, which a caller
 * cannot tell from the keyword "black".
 */
#include "platform/CSSColorParser.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace qz {

// Searched from the top, so the order of rows does not matter. Names must be lower case and free
// of spaces, because the text is brought into that shape before it is compared. The array size has
// to follow the number of rows: too many rows do not compile, too few leave value-initialised ones
// at the end.
const std::array<CSSColorKeyword, 148> cssColorTable{{
    {"transparent", 0, 0, 0, 0.F},
    {"aliceblue", 240, 248, 255, 1.F},
    {"antiquewhite", 250, 235, 215, 1.F},
    {"aqua", 0, 255, 255, 1.F},
    {"aquamarine", 127, 255, 212, 1.F},
    {"azure", 240, 255, 255, 1.F},
    {"beige", 245, 245, 220, 1.F},
    {"bisque", 255, 228, 196, 1.F},
    {"black", 0, 0, 0, 1.F},
    {"blanchedalmond", 255, 235, 205, 1.F},
    {"blue", 0, 0, 255, 1.F},
    {"blueviolet", 138, 43, 226, 1.F},
    {"brown", 165, 42, 42, 1.F},
    {"burlywood", 222, 184, 135, 1.F},
    {"cadetblue", 95, 158, 160, 1.F},
    {"chartreuse", 127, 255, 0, 1.F},
    {"chocolate", 210, 105, 30, 1.F},
    {"coral", 255, 127, 80, 1.F},
    {"cornflowerblue", 100, 149, 237, 1.F},
    {"cornsilk", 255, 248, 220, 1.F},
    {"crimson", 220, 20, 60, 1.F},
    {"cyan", 0, 255, 255, 1.F},
    {"darkblue", 0, 0, 139, 1.F},
    {"darkcyan", 0, 139, 139, 1.F},
    {"darkgoldenrod", 184, 134, 11, 1.F},
    {"darkgray", 169, 169, 169, 1.F},
    {"darkgreen", 0, 100, 0, 1.F},
    {"darkgrey", 169, 169, 169, 1.F},
    {"darkkhaki", 189, 183, 107, 1.F},
    {"darkmagenta", 139, 0, 139, 1.F},
    {"darkolivegreen", 85, 107, 47, 1.F},
    {"darkorange", 255, 140, 0, 1.F},
    {"darkorchid", 153, 50, 204, 1.F},
    {"darkred", 139, 0, 0, 1.F},
    {"darksalmon", 233, 150, 122, 1.F},
    {"darkseagreen", 143, 188, 143, 1.F},
    {"darkslateblue", 72, 61, 139, 1.F},
    {"darkslategray", 47, 79, 79, 1.F},
    {"darkslategrey", 47, 79, 79, 1.F},
    {"darkturquoise", 0, 206, 209, 1.F},
    {"darkviolet", 148, 0, 211, 1.F},
    {"deeppink", 255, 20, 147, 1.F},
    {"deepskyblue", 0, 191, 255, 1.F},
    {"dimgray", 105, 105, 105, 1.F},
    {"dimgrey", 105, 105, 105, 1.F},
    {"dodgerblue", 30, 144, 255, 1.F},
    {"firebrick", 178, 34, 34, 1.F},
    {"floralwhite", 255, 250, 240, 1.F},
    {"forestgreen", 34, 139, 34, 1.F},
    {"fuchsia", 255, 0, 255, 1.F},
    {"gainsboro", 220, 220, 220, 1.F},
    {"ghostwhite", 248, 248, 255, 1.F},
    {"gold", 255, 215, 0, 1.F},
    {"goldenrod", 218, 165, 32, 1.F},
    {"gray", 128, 128, 128, 1.F},
    {"green", 0, 128, 0, 1.F},
    {"greenyellow", 173, 255, 47, 1.F},
    {"grey", 128, 128, 128, 1.F},
    {"honeydew", 240, 255, 240, 1.F},
    {"hotpink", 255, 105, 180, 1.F},
    {"indianred", 205, 92, 92, 1.F},
    {"indigo", 75, 0, 130, 1.F},
    {"ivory", 255, 255, 240, 1.F},
    {"khaki", 240, 230, 140, 1.F},
    {"lavender", 230, 230, 250, 1.F},
    {"lavenderblush", 255, 240, 245, 1.F},
    {"lawngreen", 124, 252, 0, 1.F},
    {"lemonchiffon", 255, 250, 205, 1.F},
    {"lightblue", 173, 216, 230, 1.F},
    {"lightcoral", 240, 128, 128, 1.F},
    {"lightcyan", 224, 255, 255, 1.F},
    {"lightgoldenrodyellow", 250, 250, 210, 1.F},
    {"lightgray", 211, 211, 211, 1.F},
    {"lightgreen", 144, 238, 144, 1.F},
    {"lightgrey", 211, 211, 211, 1.F},
    {"lightpink", 255, 182, 193, 1.F},
    {"lightsalmon", 255, 160, 122, 1.F},
    {"lightseagreen", 32, 178, 170, 1.F},
    {"lightskyblue", 135, 206, 250, 1.F},
    {"lightslategray", 119, 136, 153, 1.F},
    {"lightslategrey", 119, 136, 153, 1.F},
    {"lightsteelblue", 176, 196, 222, 1.F},
    {"lightyellow", 255, 255, 224, 1.F},
    {"lime", 0, 255, 0, 1.F},
    {"limegreen", 50, 205, 50, 1.F},
    {"linen", 250, 240, 230, 1.F},
    {"magenta", 255, 0, 255, 1.F},
    {"maroon", 128, 0, 0, 1.F},
    {"mediumaquamarine", 102, 205, 170, 1.F},
    {"mediumblue", 0, 0, 205, 1.F},
    {"mediumorchid", 186, 85, 211, 1.F},
    {"mediumpurple", 147, 112, 219, 1.F},
    {"mediumseagreen", 60, 179, 113, 1.F},
    {"mediumslateblue", 123, 104, 238, 1.F},
    {"mediumspringgreen", 0, 250, 154, 1.F},
    {"mediumturquoise", 72, 209, 204, 1.F},
    {"mediumvioletred", 199, 21, 133, 1.F},
    {"midnightblue", 25, 25, 112, 1.F},
    {"mintcream", 245, 255, 250, 1.F},
    {"mistyrose", 255, 228, 225, 1.F},
    {"moccasin", 255, 228, 181, 1.F},
    {"navajowhite", 255, 222, 173, 1.F},
    {"navy", 0, 0, 128, 1.F},
    {"oldlace", 253, 245, 230, 1.F},
    {"olive", 128, 128, 0, 1.F},
    {"olivedrab", 107, 142, 35, 1.F},
    {"orange", 255, 165, 0, 1.F},
    {"orangered", 255, 69, 0, 1.F},
    {"orchid", 218, 112, 214, 1.F},
    {"palegoldenrod", 238, 232, 170, 1.F},
    {"palegreen", 152, 251, 152, 1.F},
    {"paleturquoise", 175, 238, 238, 1.F},
    {"palevioletred", 219, 112, 147, 1.F},
    {"papayawhip", 255, 239, 213, 1.F},
    {"peachpuff", 255, 218, 185, 1.F},
    {"peru", 205, 133, 63, 1.F},
    {"pink", 255, 192, 203, 1.F},
    {"plum", 221, 160, 221, 1.F},
    {"powderblue", 176, 224, 230, 1.F},
    {"purple", 128, 0, 128, 1.F},
    {"red", 255, 0, 0, 1.F},
    {"rosybrown", 188, 143, 143, 1.F},
    {"royalblue", 65, 105, 225, 1.F},
    {"saddlebrown", 139, 69, 19, 1.F},
    {"salmon", 250, 128, 114, 1.F},
    {"sandybrown", 244, 164, 96, 1.F},
    {"seagreen", 46, 139, 87, 1.F},
    {"seashell", 255, 245, 238, 1.F},
    {"sienna", 160, 82, 45, 1.F},
    {"silver", 192, 192, 192, 1.F},
    {"skyblue", 135, 206, 235, 1.F},
    {"slateblue", 106, 90, 205, 1.F},
    {"slategray", 112, 128, 144, 1.F},
    {"slategrey", 112, 128, 144, 1.F},
    {"snow", 255, 250, 250, 1.F},
    {"springgreen", 0, 255, 127, 1.F},
    {"steelblue", 70, 130, 180, 1.F},
    {"tan", 210, 180, 140, 1.F},
    {"teal", 0, 128, 128, 1.F},
    {"thistle", 216, 191, 216, 1.F},
    {"tomato", 255, 99, 71, 1.F},
    {"turquoise", 64, 224, 208, 1.F},
    {"violet", 238, 130, 238, 1.F},
    {"wheat", 245, 222, 179, 1.F},
    {"white", 255, 255, 255, 1.F},
    {"whitesmoke", 245, 245, 245, 1.F},
    {"yellow", 255, 255, 0, 1.F},
    {"yellowgreen", 154, 205, 50, 1.F},
}};

namespace {

constexpr CSSColor kBlack{0, 0, 0, 1.F};

// Numbers are read as the C library reads them: leading white space skipped, trailing text ignored, nothing
// readable gives 0. A NaN ("nan" is readable) counts as 0, so no NaN reaches a channel or an alpha.
float readFloat(const std::string &text) {
    // strtof also reads "inf"; that passes through here and is dealt with by the clamps and by
    // normalisedHue.
    const float value = std::strtof(text.c_str(), nullptr);
    return std::isnan(value) ? 0.F : value;
}

// A NaN would fail both comparisons and come out unchanged, so this relies on readFloat having
// removed it.
float clampUnit(float value) { return value < 0.F ? 0.F : (value > 1.F ? 1.F : value); }

// Takes a long so that the clamp sees the whole number: 300 becomes 255 and -5 becomes 0, where a
// direct cast would wrap.
uint8_t clampByte(long value) { return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value)); }

uint8_t roundToByte(float value) {
    const float rounded = std::round(value);
    // The clamp must come before the cast, since converting a float outside the range of uint8_t
    // is undefined.
    return static_cast<uint8_t>(rounded < 0.F ? 0.F : (rounded > 255.F ? 255.F : rounded));
}

bool endsWithPercent(const std::string &part) { return !part.empty() && part.back() == '%'; }

// "50%" becomes 127.5 and rounds to 128. Without a percent sign the part is read as a whole
// number, so "12.7" gives 12.
uint8_t channelValue(const std::string &part) {
    if (endsWithPercent(part)) {
        return roundToByte(readFloat(part.substr(0, part.size() - 1)) / 100.F * 255.F);
    }
    return clampByte(std::strtol(part.c_str(), nullptr, 10));
}

// Used for alpha, saturation and lightness. "50%" and "0.5" both give 0.5, while a plain "50" is
// clamped to 1.
float unitValue(const std::string &part) {
    if (endsWithPercent(part)) {
        return clampUnit(readFloat(part.substr(0, part.size() - 1)) / 100.F);
    }
    return clampUnit(readFloat(part));
}

// Gives one channel from the hue `t` in turns, where `p` is the lowest and `q` the highest value
// it can take. It climbs from p to q over the first sixth, stays at q up to one half, falls back
// by two thirds and stays at p for the rest. At t = 1/12 it is halfway between the two.
float hueToChannel(float p, float q, float t) {
    // One step is enough to wrap: the caller's hue lies in 0..1 and is shifted by a third of a
    // turn at most.
    if (t < 0.F) {
        t += 1.F;
    } else if (t > 1.F) {
        t -= 1.F;
    }
    if (6.F * t < 1.F) return p + (q - p) * 6.F * t;
    if (2.F * t < 1.F) return q;
    if (3.F * t < 2.F) return p + (q - p) * (2.F / 3.F - t) * 6.F;
    return p;
}

// The hue in turns, brought into 0..1 by whole turns. One step instead of adding or subtracting 1 until it fits,
// which never ends for huge or infinite values; for the others the result is the same.
float normalisedHue(float degrees) {
    float h = degrees / 360.F;
    // An infinite hue counts as 0; the steps below would turn it into a NaN.
    if (!std::isfinite(h)) return 0.F;
    if (h < 0.F) {
        // -120 degrees is about -0.333 turns; one whole turn is added, which gives 0.667.
        h += std::ceil(-h);
    } else if (h > 1.F) {
        // 480 degrees is about 1.333 turns; one whole turn is taken off, which gives 0.333.
        // Exactly 360 stays at 1 and yields the same colour as 0.
        h -= std::ceil(h - 1.F);
    }
    return h;
}

// Reads "#rgb" and "#rrggbb"; other lengths, and digits that read past the form's range, are black.
CSSColor parseHex(const std::string &text) {
    // The lengths include the "#".
    if (text.size() != 4 && text.size() != 7) return kBlack;
    // A minus sign is read too: "#-12" is negative and becomes a huge unsigned value, which the
    // range check below turns into black.
    const auto value = static_cast<uint32_t>(std::strtol(text.substr(1).c_str(), nullptr, 16));
    if (text.size() == 4) {
        if (value > 0xFFF) return kBlack;
        // Multiplying by 17 doubles a hex digit: 0xA becomes 0xAA, or 170. "#fa0" therefore gives
        // 255, 170, 0.
        return CSSColor{static_cast<uint8_t>(17 * ((value >> 8) & 0xF)), static_cast<uint8_t>(17 * ((value >> 4) & 0xF)),
                        static_cast<uint8_t>(17 * (value & 0xF)), 1.F};
    }
    if (value > 0xFFFFFF) return kBlack;
    // The casts keep the low 8 bits, so no masks are needed: "#ff8000" gives 255, 128, 0.
    return CSSColor{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value),
                    1.F};
}

// Splits at every ','; an empty part after a final ',' is not one, inner empty parts are.
std::vector<std::string> splitArguments(const std::string &text) {
    std::vector<std::string> parts;
    size_t start = 0;
    // "1,,2," gives "1", an empty part and "2"; empty text gives no parts at all.
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return parts;
}

CSSColor parseFunction(const std::string &name, const std::vector<std::string> &parts) {
    // Name and number of parts must agree: "rgb" with four parts or "rgba" with three is black.
    const bool rgb = (name == "rgba" && parts.size() == 4) || (name == "rgb" && parts.size() == 3);
    const bool hsl = (name == "hsla" && parts.size() == 4) || (name == "hsl" && parts.size() == 3);
    if (!rgb && !hsl) return kBlack;
    CSSColor color;
    color.a = parts.size() == 4 ? unitValue(parts[3]) : 1.F;
    if (rgb) {
        color.r = channelValue(parts[0]);
        color.g = channelValue(parts[1]);
        color.b = channelValue(parts[2]);
        return color;
    }
    // Trailing text is ignored by the number reader, so "120deg" reads as 120.
    const float h = normalisedHue(readFloat(parts[0]));
    const float s = unitValue(parts[1]);
    const float l = unitValue(parts[2]);
    // p and q lie equally far below and above the lightness, further apart as saturation grows; at
    // saturation 0 both equal l and the result is grey. For "hsl(120,100%,50%)" q is 1 and p is 0.
    const float q = l <= 0.5F ? l * (1.F + s) : l + s - l * s;
    const float p = 2.F * l - q;
    // Red looks a third of a turn ahead of the hue and blue a third behind. With a hue of 1/3,
    // green falls on the plateau at q while red and blue get p: 0, 255, 0.
    color.r = roundToByte(hueToChannel(p, q, h + 1.F / 3.F) * 255.F);
    color.g = roundToByte(hueToChannel(p, q, h) * 255.F);
    color.b = roundToByte(hueToChannel(p, q, h - 1.F / 3.F) * 255.F);
    return color;
}

} // namespace

CSSColor parseCssColor(const std::string &text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        // Spaces go wherever they stand, so "rgb( 1, 2, 3 )" reads like "rgb(1,2,3)". The cast to
        // unsigned char is needed because tolower is undefined for negative values other than EOF.
        if (c != ' ') s.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    for (const auto &row : cssColorTable) {
        if (s == row.name) return CSSColor{row.r, row.g, row.b, row.a};
    }
    if (!s.empty() && s[0] == '#') return parseHex(s);
    const size_t open = s.find('(');
    const size_t close = s.find(')');
    // The first ")" must be the last character, so "rgb(1,2,3)x" is black. For empty text both
    // sides of the second comparison wrap to npos and are equal; the test of `open` is what keeps
    // that case out.
    if (open != std::string::npos && close == s.size() - 1) {
        return parseFunction(s.substr(0, open), splitArguments(s.substr(open + 1, close - open - 1)));
    }
    return kBlack;
}

} // namespace qz
