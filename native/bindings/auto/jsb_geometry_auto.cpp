#include "bindings/auto/jsb_geometry_auto.h"

#include <array>
#include <string_view>

#include "bindings/kit/jsb_geometry_conversions.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "geometry/AABB.h"
#include "geometry/Capsule.h"
#include "geometry/Frustum.h"
#include "geometry/Line.h"
#include "geometry/Plane.h"
#include "geometry/Ray.h"
#include "geometry/ShapeBase.h"
#include "geometry/Sphere.h"
#include "geometry/Spline.h"
#include "geometry/Triangle.h"
#include "math/Mat4.h"

namespace jsb::kit {
namespace {

constexpr const char *kUnit = "bindings/auto/jsb_geometry_auto.cpp";

using namespace qz::geometry; // NOLINT(google-build-using-namespace): the unit binds this namespace only
using V3 = Lenient<qz::Vec3>;
using Q = Lenient<qz::Quaternion>;
using IndexAndKnot = Args<Default, V3>;

// ---- constructors whose trailing arguments default -----------------------------------------------------------

// A shape made from the first K of its N float arguments, the rest from its defaults.
template <typename S, size_t N, const std::array<float, N> &Defaults, typename... F>
S *makeShape(F... given) {
    std::array<float, N> values = Defaults;
    size_t i = 0;
    ((values[i++] = given), ...);
    return std::apply([](auto... v) { return new S(v...); }, values);
}
template <typename S, size_t N, const std::array<float, N> &Defaults, size_t... I>
constexpr Row partialForm(int line, std::index_sequence<I...>) {
    return makeForm(static_cast<int>(sizeof...(I)), line, &constant<&makeShape<S, N, Defaults, Repeat<I, float>...>>);
}
// Forms for every count from 0 to N.
template <typename S, size_t N, const std::array<float, N> &Defaults, size_t... K>
constexpr std::array<Row, N + 1> partialForms(int line, std::index_sequence<K...>) {
    return {partialForm<S, N, Defaults>(line, std::make_index_sequence<K>{})...};
}
template <typename S, size_t N, const std::array<float, N> &Defaults>
constexpr std::array<Row, N + 1> partialForms(int line) {
    return partialForms<S, N, Defaults>(line, std::make_index_sequence<N + 1>{});
}
// The constructor row over those forms, both of the row's line.
template <typename S, size_t N, const std::array<float, N> &Defaults, int Line>
constexpr auto kPartialForms = partialForms<S, N, Defaults>(Line);
template <typename S, size_t N, const std::array<float, N> &Defaults, int Line>
constexpr Row partialConstructors() {
    return constructors(Line, kPartialForms<S, N, Defaults, Line>);
}

// A shape made with no arguments or with all of them.
template <typename S, typename... A>
constexpr Row kNoneOrAllForms[] = {JSB_NEW(0, S), JSB_NEW(1, S, A...)};

constexpr std::array<float, 6> kLineDefaults{0, 0, 0, 0, 0, -1};
constexpr std::array<float, 6> kRayDefaults{0, 0, 0, 0, 0, -1};
constexpr std::array<float, 4> kSphereDefaults{0, 0, 0, 1};
constexpr std::array<float, 9> kTriangleDefaults{0, 0, 0, 1, 0, 0, 0, 1, 0};

// ---- members no row carries --------------------------------------------------------------------------------------

// A list of `count` elements of the frustum a getter is called on, element(frustum, i, value) giving each; an
// element that does not convert is reported and fails the getter.
template <typename Element>
bool frustumListGet(se::CallState &s, const Row &r, uint32_t count, Element element) {
    bool ok = true;
    auto *frustum = thisOf<Frustum>(s, r, Half::Main, &ok);
    if (!frustum) return ok;
    se::Object *array = se::Object::newArray(count);
    if (!array) return false;
    se::Value keep(array, true);
    se::dropReference(array);
    se::Value value;
    for (uint32_t i = 0; i < count; ++i) {
        if (!element(*frustum, i, value)) {
            reportArguments(r);
            return false;
        }
        array->setElementAt(i, value);
    }
    s.rval() = keep;
    return true;
}

// A setter's list, read by read(list, frustum) into the frustum it is called on; a value that is not an object
// is reported.
template <typename Read>
bool frustumListSet(se::CallState &s, const Row &r, Read read) {
    bool ok = true;
    auto *frustum = thisOf<Frustum>(s, r, Half::Setter, &ok);
    if (!frustum) return ok;
    const se::Value &v = s.args()[0];
    if (!v.isObject()) {
        reportArguments(r, Half::Setter);
        return false;
    }
    read(v.asObject(), *frustum);
    return true;
}

// The eight vertices as views of the frustum's own vectors, vertex 0 first; each view keeps the frustum's script
// object alive.
bool frustumVerticesGet(se::CallState &s, const Row &r) {
    return frustumListGet(s, r, Frustum::VERTEX_COUNT, [&s](Frustum &frustum, uint32_t i, se::Value &view) {
        return viewOf(&frustum.vertices[i], view, s.thisObject());
    });
}

// Elements 0 to 7 into the vertices; elements that do not convert are reported and leave their vertex.
bool frustumVerticesSet(se::CallState &s, const Row &r) {
    return frustumListSet(s, r, [](se::Object *list, Frustum &frustum) { readVertices(list, frustum.vertices); });
}

// The six planes, shared with the frustum (null for an empty slot).
bool frustumPlanesGet(se::CallState &s, const Row &r) {
    return frustumListGet(s, r, Frustum::PLANE_COUNT, [](Frustum &frustum, uint32_t i, se::Value &plane) {
        return wrap(frustum.planes[i].get(), plane);
    });
}

// Elements 0 to 5 into the frustum's own plane objects: script planes taken from the getter see the change.
bool frustumPlanesSet(se::CallState &s, const Row &r) {
    return frustumListSet(s, r, [](se::Object *list, Frustum &frustum) { readPlanes(list, frustum); });
}

// The static builders name their target first; undefined and null give none, and nothing is built.
void orthographicInto(Frustum *out, float width, float height, float near, float far, const qz::Mat4 &transform) {
    if (out) Frustum::createOrthographic(out, width, height, near, far, transform);
}
void perspectiveInto(Frustum *out, float fov, float aspect, float near, float far, const qz::Mat4 &transform) {
    if (out) Frustum::createPerspective(out, fov, aspect, near, far, transform);
}

// A knot is handed out as a copy: a view into the knot storage would point into freed memory after the next
// change of the knots, and script may keep it that long.
qz::Vec3 knotAt(Spline *spline, uint32_t index) {
    const qz::Vec3 *knot = spline->getKnot(index);
    return knot ? *knot : qz::Vec3::ZERO;
}
qz::Vec3 pointOnCurve(Spline *spline, float t) { return spline->getPoint(t); }
std::vector<qz::Vec3> pointsOnCurve(Spline *spline, uint32_t count) { return spline->getPoints(count); }
Spline *createWithMode(SplineMode mode) { return Spline::create(mode); }
Spline *copyInto(Spline *out, const Spline &source) { return out ? Spline::copy(out, source) : nullptr; }

// ---- the class table ---------------------------------------------------------------------------------------------

/// Makes a bare shape of the given type number (1 ray, 2 line, 4 sphere, and so on).
constexpr Row kShapeBaseNew = JSB_NEW_EXACT(ShapeBase, int32_t);
constexpr Row kShapeBaseRows[] = {
    /// The shape's type number: 1 ray, 2 line, 4 sphere, and so on, as the shape types give it.
    JSB_ACCESSOR(_type, &ShapeBase::_type),
};

/// Makes a box: at the origin with zero size, or from centre x, y, z and half extents x, y, z.
constexpr Row kAABBNew = JSB_CONSTRUCTORS((kNoneOrAllForms<AABB, float, float, float, float, float, float>));
constexpr Row kAABBRows[] = {
    /// The centre point of the box.
    JSB_ACCESSOR_AS(center, V3, &AABB::center),
    /// Half the box's size along each axis, so that it spans centre - halfExtents to centre + halfExtents.
    JSB_ACCESSOR_AS(halfExtents, V3, &AABB::halfExtents),
};

/// Makes a segment from up to six numbers, start x, y, z and end x, y, z; missing ones default to (0,0,0)-(0,0,-1).
constexpr Row kLineNew = partialConstructors<Line, 6, kLineDefaults, __LINE__>();
constexpr Row kLineRows[] = {
    /// The point the segment starts from, s.
    JSB_ACCESSOR_AS(s, V3, &Line::s),
    /// The point the segment ends at, e.
    JSB_ACCESSOR_AS(e, V3, &Line::e),
};

/// Makes a plane: normal (0, 1, 0) at distance 0, or from normal x, y, z and distance d.
constexpr Row kPlaneNew = JSB_CONSTRUCTORS((kNoneOrAllForms<Plane, float, float, float, float>));
constexpr Row kPlaneRows[] = {
    /// The plane's normal, kept as given; points p with n . p >= d lie on the inner side.
    JSB_ACCESSOR_AS(n, V3, &Plane::n),
    /// The plane's distance from the origin along its normal: the plane holds the points p with n . p = d.
    JSB_ACCESSOR(d, &Plane::d),
};

/// Makes a frustum: eight zero vertices and six new planes, or a copy of another frustum with planes of its own.
constexpr Row kFrustumNew = JSB_CONSTRUCTORS((kNoneOrAllForms<Frustum, Frustum>));
constexpr Row kOrthographicForms[] = {
    JSB_FORM(0, &orthographicInto),
    JSB_FORM(1, static_cast<void (Frustum::*)(float, float, float, float, const qz::Mat4 &)>(
                    &Frustum::createOrthographic)),
};
constexpr Row kFrustumRows[] = {
    /// The eight corner vertices as views that keep the frustum alive; setting copies elements 0 to 7 into them.
    JSB_DECLARE(JSB_CUSTOM_ACCESSOR("vertices", &frustumVerticesGet, &frustumVerticesSet),
                hand::ListOf<hand::Object<qz::Vec3>>, std::array<qz::Vec3, Frustum::VERTEX_COUNT>),
    /// The six planes (left, right, bottom, top, near, far), shared with the frustum; setting copies into them.
    JSB_DECLARE(JSB_CUSTOM_ACCESSOR("planes", &frustumPlanesGet, &frustumPlanesSet),
                hand::ListOf<hand::OrNull<hand::Object<Plane>>>, std::array<Plane, Frustum::PLANE_COUNT>),
    /// Makes this frustum (or one given first) an orthographic box of width, height, near and far, then transformed.
    JSB_OVERLOADS(createOrthographic, kOrthographicForms),
    /// Makes the given frustum a perspective one of field of view, aspect, near and far, moved by a transform.
    JSB_STATIC(createPerspective, &perspectiveInto),
};

constexpr Row kCapsuleForms[] = {
    JSB_NEW(0, Capsule),
    JSB_NEW(1, Capsule, float),
    JSB_NEW(2, Capsule, float, float),
    JSB_NEW(3, Capsule, float, float, int32_t),
};
/// Makes a capsule of radius, half height and axis (0 x, 1 y, 2 z); missing ones are 0.5, 0.5 and the y axis.
constexpr Row kCapsuleNew = JSB_CONSTRUCTORS(kCapsuleForms);
constexpr Row kCapsuleRows[] = {
    /// The radius of the cylinder and of its hemispherical caps.
    JSB_ACCESSOR(radius, &Capsule::radius),
    /// Half the height of the cylinder between the caps' centres.
    JSB_ACCESSOR(halfHeight, &Capsule::halfHeight),
    /// The axis the capsule lies along: 0 x, 1 y, 2 z.
    JSB_ACCESSOR(axis, &Capsule::axis),
    /// The centre point of the capsule, which updateEllipseCenters moves the caps' centres by.
    JSB_ACCESSOR_AS(center, V3, &Capsule::center),
    /// The rotation applied to the capsule's axis.
    JSB_ACCESSOR_AS(rotation, Q, &Capsule::rotation),
    /// The centre of the first hemispherical cap, at +halfHeight along the axis before rotation.
    JSB_ACCESSOR_AS(ellipseCenter0, V3, &Capsule::ellipseCenter0),
    /// The centre of the second hemispherical cap, at -halfHeight along the axis before rotation.
    JSB_ACCESSOR_AS(ellipseCenter1, V3, &Capsule::ellipseCenter1),
};

// A sphere against a plane object is the plane test; anything else is tried as a frustum first, then as a plane.
bool sphereIntersect(se::CallState &s, const Row &r) {
    if (s.argc() == 1 && s.args()[0].isObject()) {
        if (se::nativeOf<Plane>(s.args()[0].asObject())) return r.forms[1].body(s, r.forms[1]);
    }
    return overloadBody(s, r);
}
constexpr Row withBody(Row row, Body body) {
    row.body = body;
    return row;
}

/// Makes a sphere from up to four numbers, centre x, y, z and radius; missing ones default to the origin and 1.
constexpr Row kSphereNew = partialConstructors<Sphere, 4, kSphereDefaults, __LINE__>();
constexpr Row kIntersectForms[] = {
    JSB_FORM(0, static_cast<bool (Sphere::*)(const Frustum &) const>(&Sphere::intersect)),
    JSB_FORM(1, static_cast<int32_t (Sphere::*)(const Plane &) const>(&Sphere::intersect)),
};
constexpr Row kSphereRows[] = {
    /// The sphere's radius; plane tests scale it by the plane normal's length.
    JSB_ACCESSOR(_radius, &Sphere::_radius),
    /// The sphere's centre point.
    JSB_ACCESSOR_AS(_center, V3, &Sphere::_center),
    /// Against a frustum: false if wholly outside; against a plane: -1 behind, 0 in front, 1 touching or crossing.
    withBody(JSB_OVERLOADS(intersect, kIntersectForms), &sphereIntersect),
};

/// Makes a triangle from up to nine numbers, a, b and c by x, y, z; missing ones default to (0,0,0), (1,0,0), (0,1,0).
constexpr Row kTriangleNew = partialConstructors<Triangle, 9, kTriangleDefaults, __LINE__>();
constexpr Row kTriangleRows[] = {
    /// The triangle's first corner, a; (0, 0, 0) unless given.
    JSB_ACCESSOR_AS(a, V3, &Triangle::a),
    /// The triangle's second corner, b; (1, 0, 0) unless given.
    JSB_ACCESSOR_AS(b, V3, &Triangle::b),
    /// The triangle's third corner, c; (0, 1, 0) unless given.
    JSB_ACCESSOR_AS(c, V3, &Triangle::c),
};

/// Makes a ray from up to six numbers, origin x, y, z and direction x, y, z; missing ones default to the -z axis.
constexpr Row kRayNew = partialConstructors<Ray, 6, kRayDefaults, __LINE__>();
constexpr Row kRayRows[] = {
    /// The point the ray starts from.
    JSB_ACCESSOR_AS(o, V3, &Ray::o),
    /// The direction the ray points in, stored as given (not normalised).
    JSB_ACCESSOR_AS(d, V3, &Ray::d),
};

constexpr Row kSplineForms[] = {
    JSB_NEW(1, Spline),
    JSB_NEW(2, Spline, SplineMode),
    JSB_NEW(0, Spline, SplineMode, std::vector<qz::Vec3>),
};
/// Makes a curve of a mode (0 linear, 1 Bezier, 2 Catmull-Rom, the default) and an optional list of knots.
constexpr Row kSplineNew = JSB_CONSTRUCTORS(kSplineForms);
constexpr Row kGetPointForms[] = {
    JSB_FORM(0, &Spline::getPoint),
    JSB_FORM_ON(1, &pointOnCurve),
};
// The count is a size: a negative one must not wrap to four billion points (48 GB asked for at once).
constexpr Row kGetPointsForms[] = {
    JSB_FORM_WITH(0, Default, Args<Size>, &Spline::getPoints),
    JSB_FORM_ON_WITH(1, Default, Args<Size>, &pointsOnCurve),
};
constexpr Row kCreateForms[] = {
    JSB_FORM(0, &Spline::create),
    JSB_FORM(1, &createWithMode),
};
constexpr Row kSplineRows[] = {
    /// Sets the curve's mode: 0 linear, 1 Bezier, 2 Catmull-Rom.
    JSB_METHOD(setMode, &Spline::setMode),
    /// The curve's mode: 0 linear, 1 Bezier, 2 Catmull-Rom.
    JSB_METHOD(getMode, &Spline::getMode),
    /// Replaces the curve's knots with copies of the given points.
    JSB_METHOD(setKnots, &Spline::setKnots),
    /// Copies of the curve's knots, in order.
    JSB_METHOD(getKnots, &Spline::getKnots),
    /// Removes every knot.
    JSB_METHOD(clearKnots, &Spline::clearKnots),
    /// How many knots the curve has.
    JSB_METHOD(getKnotCount, &Spline::getKnotCount),
    /// Appends a knot after the last.
    JSB_METHOD_WITH(addKnot, Default, Args<V3>, &Spline::addKnot),
    /// Sets the mode and replaces the knots in one call.
    JSB_METHOD(setModeAndKnots, &Spline::setModeAndKnots),
    /// Inserts a knot before the given index; appended when the index is not below the knot count.
    JSB_METHOD_WITH(insertKnot, Default, IndexAndKnot, &Spline::insertKnot),
    /// Removes the knot at the given index; past the end it warns and changes nothing.
    JSB_METHOD(removeKnot, &Spline::removeKnot),
    /// Replaces the knot at the given index; past the end it warns and changes nothing.
    JSB_METHOD_WITH(setKnot, Default, IndexAndKnot, &Spline::setKnot),
    /// A copy of the knot at the given index; (0, 0, 0) past the end.
    JSB_METHOD_ON(getKnot, &knotAt),
    /// The point at t from 0 to 1 (clamped) on the whole curve or on the segment of the given index.
    JSB_OVERLOADS(getPoint, kGetPointForms),
    /// The given count of points at even steps of t from 0 to 1, on the whole curve or one segment.
    JSB_OVERLOADS(getPoints, kGetPointsForms),
    /// A new curve of a mode (default Catmull-Rom) and optional knots.
    JSB_STATIC_OVERLOADS(create, kCreateForms),
    /// A new curve with the mode and knots of the given one.
    JSB_STATIC(clone, &Spline::clone),
    /// Copies the mode and knots of the second curve into the first and returns it; null when the first is missing.
    JSB_STATIC(copy, &copyInto),
};

constexpr int kParentShape = 0;

constexpr ClassDef kClasses[] = {
    JSB_CLASS(ShapeBase, &kShapeBaseNew, kShapeBaseRows),
    JSB_CLASS(AABB, &kAABBNew, kAABBRows, kParentShape),
    JSB_CLASS(Line, &kLineNew, kLineRows, kParentShape),
    JSB_CLASS(Plane, &kPlaneNew, kPlaneRows, kParentShape),
    JSB_CLASS(Frustum, &kFrustumNew, kFrustumRows, kParentShape),
    JSB_CLASS(Capsule, &kCapsuleNew, kCapsuleRows, kParentShape),
    JSB_CLASS(Sphere, &kSphereNew, kSphereRows, kParentShape),
    JSB_CLASS(Triangle, &kTriangleNew, kTriangleRows, kParentShape),
    JSB_CLASS(Ray, &kRayNew, kRayRows, kParentShape),
    JSB_CLASS(Spline, &kSplineNew, kSplineRows, kParentShape),
};
static_assert(std::string_view(kClasses[kParentShape].script) == "ShapeBase");

constinit Unit g_unit{kUnit, "ns", "qz_geometry", kClasses};

} // namespace
} // namespace jsb::kit

JSB_UNIT_ENTRY(geometryUnit, register_all_geometry)
