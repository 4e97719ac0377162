/*
 * Holds plain geometry and colour values that own nothing, start at neutral defaults and can be
 * reset in place for reuse.
 */
#pragma once

namespace dragonBones {

class Rectangle {
public:
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    Rectangle() = default;
    Rectangle(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}

    void clear() { x = y = width = height = 0.0f; }
};

class Point {
public:
    float x = 0.0f;
    float y = 0.0f;

    Point() = default;
    Point(float x_, float y_) : x(x_), y(y_) {}

    void clear() { x = y = 0.0f; }
};

// Colour multipliers (0..1 normally) and offsets (-255..255) applied to a slot's pixels.
class ColorTransform {
public:
    float alphaMultiplier = 1.0f;
    float redMultiplier = 1.0f;
    float greenMultiplier = 1.0f;
    float blueMultiplier = 1.0f;
    int alphaOffset = 0;
    int redOffset = 0;
    int greenOffset = 0;
    int blueOffset = 0;

    // Assigning a fresh object takes the values from the member initialisers, so a field added
    // later is reset here too, but operator== needs it listed by hand.
    void identity() { *this = ColorTransform(); }

    bool operator==(const ColorTransform& o) const {
        // Floats are compared exactly, so 0.5f and a value one rounding step away count as
        // different.
        return alphaMultiplier == o.alphaMultiplier && redMultiplier == o.redMultiplier &&
               greenMultiplier == o.greenMultiplier && blueMultiplier == o.blueMultiplier &&
               alphaOffset == o.alphaOffset && redOffset == o.redOffset && greenOffset == o.greenOffset &&
               blueOffset == o.blueOffset;
    }
    bool operator!=(const ColorTransform& o) const { return !(*this == o); }
};

}  // namespace dragonBones
