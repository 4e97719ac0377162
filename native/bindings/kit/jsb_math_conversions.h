#pragma once

// The engine's math values as records: their fields, rejection texts and script forms, declared once for every
// unit that converts them. Vectors, the quaternion and the colour are read from their properties; a value that is
// not an object, or an object that lacks one of them, fails with the record's own text ("Convert parameter to
// Vec3 failed!"), as the constructor forms of the math classes require. Matrices follow their own rules (below).

#include "bindings/kit/jsb_kit_records.h"
#include "math/Color.h"
#include "math/Geometry.h"
#include "math/Mat3.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

template <>
struct jsb::kit::Record<qz::Vec2> : jsb::kit::RecordTraits<qz::Vec2> {
    static constexpr const char *name = "Vec2";
    static constexpr Absent absent = Absent::Fail;
    static constexpr bool plain = true;
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(x), JSB_FIELD(y));
};

template <>
struct jsb::kit::Record<qz::Vec3> : jsb::kit::RecordTraits<qz::Vec3> {
    static constexpr const char *name = "Vec3";
    static constexpr Absent absent = Absent::Fail;
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(x), JSB_FIELD(y), JSB_FIELD(z));
};

template <>
struct jsb::kit::Record<qz::Vec4> : jsb::kit::RecordTraits<qz::Vec4> {
    static constexpr const char *name = "Vec4";
    static constexpr Absent absent = Absent::Fail;
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(x), JSB_FIELD(y), JSB_FIELD(z), JSB_FIELD(w));
};

template <>
struct jsb::kit::Record<qz::Quaternion> : jsb::kit::RecordTraits<qz::Quaternion> {
    static constexpr const char *name = "Quaternion";
    static constexpr Absent absent = Absent::Fail;
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(x), JSB_FIELD(y), JSB_FIELD(z), JSB_FIELD(w));
};

// The channels read as unsigned numbers of which each keeps its low 8 bits (300 is 44, -1 is 255).
template <>
struct jsb::kit::Record<qz::Color> : jsb::kit::RecordTraits<qz::Color> {
    static constexpr const char *name = "Color";
    static constexpr Absent absent = Absent::Fail;
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(r), JSB_FIELD(g), JSB_FIELD(b), JSB_FIELD(a));
};

// Sizes and rectangles go to script as plain objects with a "type" mark; a missing property is reported and
// leaves its field as it was.
template <>
struct jsb::kit::Record<qz::Size> : jsb::kit::RecordTraits<qz::Size> {
    static constexpr const char *name = "Size";
    static constexpr Absent absent = Absent::Report;
    static constexpr bool plain = true;
    static constexpr int typeTag = 6;
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(width), JSB_FIELD(height));
};

template <>
struct jsb::kit::Record<qz::Rect> : jsb::kit::RecordTraits<qz::Rect> {
    static constexpr const char *name = "Rect";
    static constexpr Absent absent = Absent::Report;
    static constexpr bool plain = true;
    static constexpr int typeTag = 7;
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(x), JSB_FIELD(y), JSB_FIELD(width), JSB_FIELD(height));
};

namespace jsb::kit {

template <>
struct ElementName<qz::Vec3> {
    static const char *get() { return "qz::Vec3"; }
};

// Matrices: a wrapped matrix of the class is copied; a typed array's bytes fill the elements in storage order (a
// shorter array leaves the rest); otherwise the elements are read from "m00", "m01", ... in order. A missing
// element gives the identity and false; one that is not a number writes " (%s, %d): %u, not supported type in
// matrix", gives the identity and false. A value that is not an object writes "Convert parameter to Matrix3
// failed!" (or Matrix4) and leaves the matrix as it was.
bool matrixFrom(const se::Value &v, float *elements, size_t count, const char *name, const float *identity);

template <typename M, size_t N>
struct MatrixConv {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.boundClass(typeid(M));
        if (f.isResult()) {
            f.text(" (a new copy)");
        } else {
            f.text(N == 9 ? ", typed array of 9 floats or {m00, ..., m08}"
                          : ", typed array of 16 floats or {m00, ..., m15}");
        }
    }
    static bool from(const se::Value &v, M &out) {
        if (v.isObject() && v.asObject()->nativePointer() && se::ClassRegistry::get<M>()) {
            M *native = se::nativeOf<M>(v.asObject());
            if (native) out = *native;
            return native != nullptr;
        }
        static constexpr M kIdentity;
        return matrixFrom(v, out.m, N, N == 9 ? "Matrix3" : "Matrix4", kIdentity.m);
    }
    static bool to(const M &value, se::Value &out) { return wrap(new M(value), out, Hold::RawOwned); }
};
template <>
struct Conv<qz::Mat3> : MatrixConv<qz::Mat3, 9> {};
template <>
struct Conv<qz::Mat4> : MatrixConv<qz::Mat4, 16> {};

// A Vec2 result shown as a size: {width, height, type: 6} (a window's view size).
struct AsSize {};
template <>
struct Conv<AsSize> {
    static void script(ScriptForm &f) { f.text("{width, height}"); }
    static bool to(const qz::Vec2 &value, se::Value &out) { return Conv<qz::Size>::to(qz::Size(value.x, value.y), out); }
};

} // namespace jsb::kit
