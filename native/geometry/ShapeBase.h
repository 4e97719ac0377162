#pragma once

#include <cstddef>
#include <cstdint>

#include "base/RefCounted.h"

// Shapes are counted objects with a vtable, so the language does not promise their field offsets; scripts read
// the fields by byte offset all the same. The layouts below are explicit and every offset is checked here, where
// the compiler computes them. These two macros silence only the warning about offsetof on such classes.
#define QZ_LAYOUT_CHECKS_BEGIN _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
#define QZ_LAYOUT_CHECKS_END _Pragma("GCC diagnostic pop")

namespace qz::geometry {

// One bit per shape class, stored in ShapeBase::_type.
enum class ShapeType : int32_t {
    RAY = 1,
    LINE = 2,
    SPHERE = 4,
    AABB = 8,
    PLANE = 32,
    TRIANGLE = 64,
    FRUSTUM = 128,
    FRUSTUM_ACCURATE = 256, // set by cameras on their own frustum
    CAPSULE = 512,
    SPLINE = 1024,
};

constexpr int32_t toInt(ShapeType type) { return static_cast<int32_t>(type); }

// Base of the shapes. Bytes 0-15 are the counted base (vtable and count, opaque to scripts), bytes 16-19 the type
// and 20-23 reserved, so every shape's own fields start at byte 24. Without the explicit alignment g++ would put
// the type into the tail padding of the counted base, at byte 12.
class ShapeBase : public RefCounted {
public:
    explicit ShapeBase(int32_t type) : _type(type) {}
    explicit ShapeBase(ShapeType type) : _type(toInt(type)) {}
    ShapeBase(const ShapeBase &) = default; // copies the type; the copy's count starts at 0
    ShapeBase &operator=(const ShapeBase &) = default;
    ~ShapeBase() override = default;

    int32_t getType() const { return _type; }
    void setType(int32_t type) { _type = type; }

    alignas(8) int32_t _type;

private:
    [[maybe_unused]] int32_t _reserved{0};
};

QZ_LAYOUT_CHECKS_BEGIN
static_assert(sizeof(RefCounted) == 16);
static_assert(offsetof(ShapeBase, _type) == 16 && sizeof(ShapeBase) == 24);
QZ_LAYOUT_CHECKS_END

} // namespace qz::geometry
