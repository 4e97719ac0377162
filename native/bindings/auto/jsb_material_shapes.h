#pragma once

// The rule by which a script object becomes a material property's value shape, kept apart from the conversion so
// that a faster reader of the same values (Pass.setUniform's) follows the same tests in the same order.

#include <cstddef>
#include <cstdint>

namespace jsb::kit {

// The shapes of a script object that the conversion to a material property tells apart by its properties, and the
// properties it tests for them; a shape's values are read afterwards. None: no shape of these (the texture
// shapes, told apart by class).
enum class PropertyShape : uint8_t { None, Color, Vec2, Vec3, Vec4, Mat3, Mat4 };
enum class ShapeProperty : uint8_t { Val, X, Y, Z, W, EulerAngles, M00, M08, M15 };
inline constexpr const char *kShapePropertyNames[] = {"_val", "x",   "y",   "z",  "w",
                                                      "getEulerAngles", "m00", "m08", "m15"};

// The conversion's order of tests, for it and for any faster reader of the same values: `has(property)` answers
// whether the property reads as something other than undefined. A packed colour wins over the vector fields, and
// those over a matrix's elements.
template <typename Has>
PropertyShape propertyShapeOf(Has &&has) {
    if (has(ShapeProperty::Val)) return PropertyShape::Color;
    if (has(ShapeProperty::X) && has(ShapeProperty::Y)) {
        if (!has(ShapeProperty::Z)) return PropertyShape::Vec2;
        return has(ShapeProperty::W) ? PropertyShape::Vec4 : PropertyShape::Vec3;
    }
    if (has(ShapeProperty::M00) && has(ShapeProperty::M08)) {
        return has(ShapeProperty::M15) ? PropertyShape::Mat4 : PropertyShape::Mat3;
    }
    return PropertyShape::None;
}
// A four-component object is a quaternion when it has the quaternion's getEulerAngles (its own or inherited).
template <typename Has>
bool isQuaternionShape(Has &&has) {
    return has(ShapeProperty::EulerAngles);
}

} // namespace jsb::kit
