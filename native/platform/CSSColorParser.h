#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qz {

// A colour as the canvas styles give it: 8-bit channels and an alpha in 0..1.
struct CSSColor {
    uint8_t r{0};
    uint8_t g{0};
    uint8_t b{0};
    float a{1.F};

    friend bool operator==(const CSSColor &, const CSSColor &) = default;
};

struct CSSColorKeyword {
    const char *name;
    uint8_t r;
    uint8_t g;
    uint8_t b;
    float a;
};

// "transparent", then the 147 extended colour keywords in alphabetical order; searched front to back.
extern const std::array<CSSColorKeyword, 148> cssColorTable;

// Reads a CSS colour: a keyword, "#rgb", "#rrggbb", or rgb(), rgba(), hsl(), hsla(). Spaces anywhere are dropped
// and case is ignored. Never fails: whatever cannot be read is opaque black.
CSSColor parseCssColor(const std::string &text);

} // namespace qz
