#pragma once

// The geometry shapes as script values, declared once for every unit that takes or gives them (the geometry
// unit, the scene unit, the render classes): boxes and planes are records read from their properties, frusta and
// splines have readings of their own. A script object wrapping a shape of the class is copied (a plane's and a
// frustum's copy assignment: normals, distances and vertices, never the plane objects or the type); a missing
// property writes "Property '%s' is not set" and leaves its part as it was; a value that is not an object writes
// "Convert parameter to <Shape> failed!" and fails.

#include "bindings/kit/jsb_math_conversions.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "geometry/Plane.h"
#include "geometry/Spline.h"

template <>
struct jsb::kit::Record<qz::geometry::AABB> : jsb::kit::RecordTraits<qz::geometry::AABB> {
    static constexpr const char *name = "AABB";
    static constexpr Absent absent = Absent::Report;
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD_AS(halfExtents, Lenient<qz::Vec3>),
                                                   JSB_FIELD_AS(center, Lenient<qz::Vec3>));
};

template <>
struct jsb::kit::Record<qz::geometry::Plane> : jsb::kit::RecordTraits<qz::geometry::Plane> {
    static constexpr const char *name = "Plane";
    static constexpr Absent absent = Absent::Report;
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD_AS(n, Lenient<qz::Vec3>), JSB_FIELD(d));
};

namespace jsb::kit {

// Elements 0 to N-1 of an array-like object, each read with the lenient vector reading into the vector of the
// same index; an element that does not convert (one past the end of a shorter array) is reported and left.
template <size_t N>
void readVertices(se::Object *array, std::array<qz::Vec3, N> &out) {
    se::Value element;
    for (uint32_t i = 0; i < N; ++i) {
        if (!array->elementAt(i, &element)) element.assignUndefined();
        Conv<Lenient<qz::Vec3>>::from(element, out[i]);
    }
}

// Elements 0 to 5 each into the frustum's existing plane object of that index (the objects stay the same).
inline void readPlanes(se::Object *array, qz::geometry::Frustum &out) {
    se::Value element;
    for (uint32_t i = 0; i < qz::geometry::Frustum::PLANE_COUNT; ++i) {
        if (!array->elementAt(i, &element)) element.assignUndefined();
        if (qz::geometry::Plane *plane = out.planes[i].get()) Conv<qz::geometry::Plane>::from(element, *plane);
    }
}

// A frustum: a bound frustum is copied; from a plain object "planes" (array of six planes) and "vertices" (array
// of eight vectors) are read. It converts whatever was reported.
template <>
struct Conv<qz::geometry::Frustum> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.boundClass(typeid(qz::geometry::Frustum));
        f.text(f.isResult() ? " (a new copy)" : " or {planes: six planes, vertices: eight vectors}");
    }
    static bool from(const se::Value &v, qz::geometry::Frustum &out) {
        if (!v.isObject()) {
            reportRejection("Frustum");
            return false;
        }
        se::Object *object = v.asObject();
        if (object->nativePointer()) {
            auto *native = se::nativeOf<qz::geometry::Frustum>(object);
            if (!native) {
                reportRejection("Frustum");
                return false;
            }
            out = *native;
            return true;
        }
        se::Value part;
        if (!readRecordProperty(object, "planes", part)) {
            reportPropertyNotSet("planes");
        } else if (!part.isObject()) {
            reportPropertyFailed("planes");
        } else {
            readPlanes(part.asObject(), out);
        }
        if (!readRecordProperty(object, "vertices", part)) {
            reportPropertyNotSet("vertices");
        } else if (!part.isObject()) {
            reportPropertyFailed("vertices");
        } else {
            readVertices(part.asObject(), out.vertices);
        }
        return true;
    }
    static bool to(const qz::geometry::Frustum &value, se::Value &out) {
        return wrap(new qz::geometry::Frustum(value), out);
    }
};

// A spline: a bound spline's mode and knots are copied; from a plain object "_mode" (integer) and "_knots" (array
// of vectors) are read.
template <>
struct Conv<qz::geometry::Spline> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.boundClass(typeid(qz::geometry::Spline));
        f.text(f.isResult() ? " (a new copy)" : " or {_mode: integer, _knots: array of vectors}");
    }
    static bool from(const se::Value &v, qz::geometry::Spline &out) {
        if (!v.isObject()) {
            reportRejection("Spline");
            return false;
        }
        se::Object *object = v.asObject();
        if (object->nativePointer()) {
            auto *native = se::nativeOf<qz::geometry::Spline>(object);
            if (!native) {
                reportRejection("Spline");
                return false;
            }
            qz::geometry::Spline::copy(&out, *native);
            return true;
        }
        se::Value part;
        if (!readRecordProperty(object, "_mode", part)) {
            reportPropertyNotSet("_mode");
        } else {
            qz::geometry::SplineMode mode{};
            Conv<qz::geometry::SplineMode>::from(part, mode);
            out.setMode(mode);
        }
        if (!readRecordProperty(object, "_knots", part)) {
            reportPropertyNotSet("_knots");
        } else {
            std::vector<qz::Vec3> knots;
            if (Conv<std::vector<qz::Vec3>>::from(part, knots)) {
                out.setKnots(knots);
            } else {
                reportPropertyFailed("_knots");
            }
        }
        return true;
    }
};

} // namespace jsb::kit
