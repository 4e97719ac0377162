// What the tests that follow a full-screen pass chain on the CPU share (the bloom passes of the deferred pipeline):
// a picture of red, green and blue not yet clamped into bytes, a linear tap of it clamped to its edges, as the
// passes read their input, and one pass into a target of another size.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace qztest {

struct Texels {
    using Colour = std::array<double, 3>; // red, green and blue, 0 to 1 and above

    int width{0};
    int height{0};
    std::vector<Colour> texels;

    Texels(int w, int h) : width(w), height(h), texels(static_cast<size_t>(w) * h) {}
    Colour &at(int x, int y) { return texels[static_cast<size_t>(y) * width + x]; }
    const Colour &at(int x, int y) const { return texels[static_cast<size_t>(y) * width + x]; }
    // The linear tap at (u, v): the four texels around it weighed by their distances, the edge ones repeated.
    Colour sample(double u, double v) const {
        const double x = u * width - 0.5, y = v * height - 0.5;
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        auto texel = [&](int i, int j) { return at(std::clamp(i, 0, width - 1), std::clamp(j, 0, height - 1)); };
        Colour out{};
        for (int c = 0; c < 3; ++c) {
            const double near = texel(x0, y0)[c] * (1 - fx) + texel(x0 + 1, y0)[c] * fx;
            const double far = texel(x0, y0 + 1)[c] * (1 - fx) + texel(x0 + 1, y0 + 1)[c] * fx;
            out[c] = near * (1 - fy) + far * fy;
        }
        return out;
    }
    // A full-screen pass into w x h: each texel is `shade` of the tap at its centre.
    template <typename Shade>
    Texels pass(int w, int h, Shade shade) const {
        Texels out(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) out.at(x, y) = shade(sample((x + 0.5) / w, (y + 0.5) / h));
        }
        return out;
    }
};

} // namespace qztest
