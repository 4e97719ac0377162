#pragma once

// The colours the players carry per vertex and per slot: bytes as the vertices store them, floats as the runtimes
// compute them.

#include <cstdint>

namespace qz::middleware {

struct ColorB {
    uint8_t r{0};
    uint8_t g{0};
    uint8_t b{0};
    uint8_t a{0};

    friend bool operator==(const ColorB &x, const ColorB &y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
    friend bool operator!=(const ColorB &x, const ColorB &y) { return !(x == y); }
};
static_assert(sizeof(ColorB) == 4);

struct ColorF {
    float r{0};
    float g{0};
    float b{0};
    float a{0};

    ColorF() = default;
    ColorF(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    explicit ColorF(const ColorB &c)
        : r(static_cast<float>(c.r) / 255.0F), g(static_cast<float>(c.g) / 255.0F), b(static_cast<float>(c.b) / 255.0F),
          a(static_cast<float>(c.a) / 255.0F) {}

    // Any channel compared unequal, so a not-a-number channel always differs.
    friend bool operator!=(const ColorF &x, const ColorF &y) { return x.r != y.r || x.g != y.g || x.b != y.b || x.a != y.a; }
    friend bool operator==(const ColorF &x, const ColorF &y) { return !(x != y); }
};

// The vertex formats, named by their 32-bit words per vertex: position, uv, colour (and the dark colour).
constexpr int kVertexFormatSingleColor = 6;
constexpr int kVertexFormatTwoColor = 7;
constexpr uint32_t kMaxSegmentVertices = 65535;

// A player's node colour, given per channel from 0 to 255 and kept from 0 to 1.
inline void setNodeColor(float (&nodeColor)[4], float r, float g, float b, float a) {
    nodeColor[0] = r / 255.0F;
    nodeColor[1] = g / 255.0F;
    nodeColor[2] = b / 255.0F;
    nodeColor[3] = a / 255.0F;
}

} // namespace qz::middleware

namespace qz::middleware {

// One vertex of format 6: position, texture coordinate, colour.
struct SingleColorVertex {
    float x{0}, y{0}, z{0};
    float u{0}, v{0};
    ColorB color;
};
static_assert(sizeof(SingleColorVertex) == 24);

// One vertex of format 7: the same and the dark colour.
struct TwoColorVertex {
    float x{0}, y{0}, z{0};
    float u{0}, v{0};
    ColorB color;
    ColorB dark;
};
static_assert(sizeof(TwoColorVertex) == 28);

} // namespace qz::middleware
