#pragma once

// The image of the forward-scene game (tests/games/forward-scene) computed from the values its script uses: the
// sprite's colour inside its corners, else a ray from the camera through the pixel centre, the box's colour where
// the ray enters the box (its face normal mapped to a colour, times the light term of the game's effect with the
// main light's direction) and the camera's clear colour elsewhere. Shared by the games that draw that scene.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "3d/misc/Primitive.h"
#include "bindings/auto/RayBox.h"
#include "bindings/manual/ImageComparison.h"
#include "bindings/manual/SharedGameRun.h"

namespace qztest::forwardscene {

// The script's camera and box (tests/games/forward-scene/main.js).
inline constexpr double kCameraZ = 2.5;
inline constexpr double kHalfFov = 22.5 * 3.14159265358979323846 / 180.0; // vertical
inline constexpr std::array<double, 4> kBoxRotation = {0.2, 0.35, 0.05, 0.9131};
inline constexpr std::array<double, 3> kClear = {0.25, 0.5, 0.75};

// The script's main light (normalised as the script normalises it) and its sprite: corners in clip space, colour.
inline Vec lightDirection() {
    const Vec d = {-0.4, -0.5, -0.75};
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return {d[0] / n, d[1] / n, d[2] / n};
}
inline constexpr double kSpriteLeft = 0.6, kSpriteRight = 0.92, kSpriteBottom = 0.62, kSpriteTop = 0.92;
inline constexpr std::array<int, 3> kSprite = {255, 204, 51};

inline double dot(const Vec &a, const Vec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The computed colour of the pixel at (column, row from the bottom) of a width x height frame, 0..255.
// The sprite lies beside the box and is drawn over the clear colour.
inline std::array<int, 3> expectedPixel(int column, int rowFromBottom, int width, int height) {
    static const Rotation rotation(kBoxRotation);
    static const Vec light = lightDirection();
    const double clipX = (column + 0.5) / width * 2 - 1;
    const double clipY = (rowFromBottom + 0.5) / height * 2 - 1;
    if (clipX > kSpriteLeft && clipX < kSpriteRight && clipY > kSpriteBottom && clipY < kSpriteTop) return kSprite;
    const double t = std::tan(kHalfFov);
    const double aspect = static_cast<double>(width) / height;
    const Vec origin = rotation.applyInverse({0, 0, kCameraZ});
    const Vec direction = rotation.applyInverse({clipX * t * aspect, clipY * t, -1});
    Vec local;
    std::array<double, 3> colour = kClear;
    if (enterBox(origin, direction, {-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}, local)) {
        const Vec n = rotation.apply(local);
        const double lit = 0.25 + 0.75 * std::max(-dot(n, light), 0.0);
        for (int c = 0; c < 3; ++c) colour[c] = (n[c] * 0.5 + 0.5) * lit;
    }
    return {static_cast<int>(std::lround(colour[0] * 255)), static_cast<int>(std::lround(colour[1] * 255)),
            static_cast<int>(std::lround(colour[2] * 255))};
}

// The computed image of a width x height frame, the top row first.
inline RgbaImage image(int width, int height) {
    return paintedImage(width, height, [&](int column, int row) {
        const std::array<int, 3> c = expectedPixel(column, height - 1 - row, width, height);
        return std::array<uint8_t, 4>{static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                                      static_cast<uint8_t>(c[2]), 255};
    });
}

// The primitive box as the script reads it: its geometry's streams and indices as JSON arrays.
inline std::string boxJson() {
    const qz::IGeometry box = qz::primitive::makeBox();
    std::ostringstream json;
    json.precision(9);
    auto list = [&](const char *name, const auto &values) {
        json << '"' << name << "\":[";
        for (size_t i = 0; i < values.size(); ++i) json << (i ? "," : "") << values[i];
        json << ']';
    };
    json << '{';
    list("positions", box.positions);
    json << ',';
    list("normals", box.normals.value());
    json << ',';
    list("indices", box.indices.value());
    json << '}';
    return json.str();
}

// One shared run of a game that reads that box from its box.json: `class MyGame : public BoxGameRun<MyGame>` with
// its kGame, as for SharedGameRun.
template <typename Suite>
class BoxGameRun : public SharedGameRun<Suite> {
public:
    static void prepare(const GameFolder &folder) { folder.writeFile("box.json", boxJson()); }
};

} // namespace qztest::forwardscene
