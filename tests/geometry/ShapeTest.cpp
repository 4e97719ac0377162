// Shapes: the intersection tests, the builders and the spline modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/LogCapture.h"
#include "geometry/AABB.h"
#include "geometry/Capsule.h"
#include "geometry/Frustum.h"
#include "geometry/Line.h"
#include "geometry/Plane.h"
#include "geometry/Ray.h"
#include "geometry/Sphere.h"
#include "geometry/Spline.h"
#include "geometry/Triangle.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"

namespace qz::geometry {
namespace {

constexpr float kPi = 3.14159265358979F;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The overload follows the argument's exact type, so expected strings also pin return types: a
// bool prints as "true", an integer as "1".
std::string text(bool b) { return b ? "true" : "false"; }
std::string text(int32_t i) { return std::to_string(i); }
// Five significant digits hide rounding noise, so 0.70710678 gives "0.70711". Magnitudes below
// 1e-6 print as "0", which also removes the sign of a negative zero. NaN fails that comparison and
// is printed as it is.
std::string text(float f) {
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%.5g", std::fabs(f) < 1e-6F ? 0.0 : static_cast<double>(f));
    return buffer;
}
std::string text(const Vec3 &v) { return "(" + text(v.x) + ", " + text(v.y) + ", " + text(v.z) + ")"; }
std::string text(const Plane &p) { return "n" + text(p.n) + " d " + text(p.d); }
std::string text(const std::vector<Vec3> &points) {
    std::string out = "[";
    for (const Vec3 &p : points) out += text(p);
    return out + "]";
}

// A cube given by its centre and half its edge: box(0, 0, 0, 1) spans -1 to 1 on each axis.
AABB box(float x, float y, float z, float h) { return AABB(x, y, z, h, h, h); }

Frustum perspective(float fov, float aspect, float near, float far, const Mat4 &transform = Mat4::IDENTITY) {
    Frustum f;
    Frustum::createPerspective(&f, fov, aspect, near, far, transform);
    return f;
}

// With 0 degrees this is a pure translation, which is how the frustum builder case uses it.
Mat4 rotationZ(float degrees, const Vec3 &translation = Vec3::ZERO) {
    Quaternion q;
    Quaternion::fromAngleZ(degrees, &q);
    Mat4 m;
    Mat4::fromRT(q, translation, &m);
    return m;
}

Spline spline(SplineMode mode, std::vector<Vec3> knots) { return Spline(mode, std::move(knots)); }

// Two segments of length 1 with a right angle between them, so x and y show which segment a point
// came from.
const std::vector<Vec3> kLinearKnots = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
const std::vector<Vec3> kRowKnots = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
// Each group of four is one segment: start, two control points, end. The groups share no knot; the
// first ends at x = 1 and the second starts at x = 2.
const std::vector<Vec3> kBezierKnots = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0},
                                        {2, 0, 0}, {2, 2, 0}, {4, 2, 0}, {4, 0, 0}};

// One row of a test table. Several warnings are joined with newlines in the order logged, and an
// empty string demands that nothing is logged.
struct Case {
    const char *name;
    std::function<std::string()> run;
    std::string expected;
    std::string warning; // the WARN line it logs, if any
};

// Runs each case, comparing its result and the warnings it logs.
void runCases(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        std::string result;
        // The log is read from stdout, so a case hands back its result as a string and must not
        // print it.
        const std::string log = qz::testing::captureStdout([&] { result = c.run(); });
        EXPECT_EQ(result, c.expected) << c.name;
        std::string warnings;
        for (const auto &line : qz::testing::parseLog(log)) {
            // A line of another level fails the case even if its text is the expected one.
            EXPECT_EQ(line.level, "WARN") << c.name;
            warnings += (warnings.empty() ? "" : "\n") + line.message;
        }
        EXPECT_EQ(warnings, c.warning) << c.name;
    }
}

TEST(Shapes, EdgeCasesOfTests) {
    const Frustum view = perspective(kPi / 2, 1, 1, 10);
    // Touching counts as overlap: half sizes 1 + 1 reach a centre distance of 2 but not 2.001.
    // Being inside a frustum is stricter, and a box whose face lies on z = -1 fails it.
    // Comparisons with NaN are false, so the outcome depends on whether a test looks for a reason
    // to accept or to reject; the NaN rows pin it for each. Sphere against plane gives 1 for
    // contact, 0 in front and -1 behind. With a normal of length 2, a centre at 0.75 gives 1.5,
    // below the doubled radius 2, hence contact.
    runCases({
        // Boxes against boxes and points.
        {"boxes sharing a face", [] { return text(box(0, 0, 0, 1).overlapsAABB(box(2, 0, 0, 1))); }, "true", ""},
        {"boxes sharing a corner", [] { return text(box(0, 0, 0, 1).overlapsAABB(box(2, 2, 2, 1))); }, "true", ""},
        {"boxes apart", [] { return text(box(0, 0, 0, 1).overlapsAABB(box(2.001F, 0, 0, 1))); }, "false", ""},
        {"box with a NaN centre", [] { return text(box(kNaN, 0, 0, 1).overlapsAABB(box(0, 0, 0, 1))); }, "false", ""},
        {"point on a face", [] { return text(box(0, 0, 0, 1).containsPoint({1, 0, -1})); }, "true", ""},
        {"point just outside", [] { return text(box(0, 0, 0, 1).containsPoint({1.0001F, 0, 0})); }, "false", ""},
        {"NaN point", [] { return text(box(0, 0, 0, 1).containsPoint({kNaN, 0, 0})); }, "true", ""},
        // Boxes against the frustum of fov 90, near 1, far 10: the near plane is z = -1.
        {"face on the near plane overlaps",
         [&] { return text(AABB(0, 0, -2, 0.5F, 0.5F, 1).overlapsFrustum(view)); }, "true", ""},
        {"face on the near plane is not inside",
         [&] { return text(AABB(0, 0, -2, 0.5F, 0.5F, 1).insideFrustum(view)); }, "false", ""},
        {"box clear of the planes is inside", [&] { return text(AABB(0, 0, -3, 0.5F, 0.5F, 1).insideFrustum(view)); },
         "true", ""},
        {"box in front of the near plane", [&] { return text(box(0, 0, 0, 0.5F).overlapsFrustum(view)); }, "false", ""},
        {"NaN box never rejected", [&] { return text(box(kNaN, 0, 0, 1).overlapsFrustum(view)); }, "true", ""},
        // Spheres.
        {"sphere tangent in front of a plane", [] { return text(Sphere(0, 1, 0, 1).intersect(Plane(0, 1, 0, 0))); },
         "1", ""},
        {"sphere in front", [] { return text(Sphere(0, 2, 0, 1).intersect(Plane(0, 1, 0, 0))); }, "0", ""},
        {"sphere behind", [] { return text(Sphere(0, -1.5F, 0, 1).intersect(Plane(0, 1, 0, 0))); }, "-1", ""},
        {"normal of length 2 doubles the radius",
         [] { return text(Sphere(0, 0.75F, 0, 1).intersect(Plane(0, 2, 0, 0))); }, "1", ""},
        {"sphere inside the frustum", [&] { return text(Sphere(0, 0, -5, 1).intersect(view)); }, "true", ""},
        {"sphere beyond the far plane", [&] { return text(Sphere(0, 0, -11.5F, 1).intersect(view)); }, "false", ""},
        // Box transform and merge.
        {"box turned 45 degrees about z",
         [] {
             AABB b = box(0, 0, 0, 1);
             // Source and destination are the same box, so the result must not be written before
             // the input has been read. Half extents in x and y become cos 45 + sin 45 = 1.4142,
             // while z stays 1.
             b.transform(rotationZ(45, {1, 2, 3}), &b);
             return text(b.center) + text(b.halfExtents);
         },
         "(1, 2, 3)(1.4142, 1.4142, 1)", ""},
        {"box grown over a frustum",
         [&] {
             AABB b = box(0, 0, 0, 0.5F);
             // At fov 90 the far face reaches 10 in x and y. In z the union runs from -10 to the
             // box's 0.5, giving centre -4.75 and half extent 5.25.
             b.mergeFrustum(view);
             return text(b.center) + text(b.halfExtents);
         },
         "(0, 0, -4.75)(10, 10, 5.25)", ""},
    });
}

TEST(Shapes, EdgeCasesOfBuilders) {
    const Frustum view = perspective(kPi / 2, 1, 1, 10);
    // Planes satisfy dot(n, p) = d, so near plane z = -1 reads n(0, 0, -1) d 1 and far plane z =
    // -10 reads n(0, 0, 1) d -10. Moving the frustum by -3 in z puts the near plane at z = -4,
    // hence d 4. From the perspective builder, vertex 0 is a near corner and vertex 4 a far one.
    runCases({
        // Frustum builders.
        {"perspective vertices 0 and 4", [&] { return text(view.vertices[0]) + text(view.vertices[4]); },
         "(1, 1, -1)(10, 10, -10)", ""},
        {"perspective near and far planes", [&] { return text(*view.planes[4]) + " " + text(*view.planes[5]); },
         "n(0, 0, -1) d 1 n(0, 0, 1) d -10", ""},
        {"perspective planes face inwards",
         [&] {
             std::string sides;
             // The point lies on the view axis between near and far, so dot(n, p) >= d must hold
             // for each plane if the normals face inwards.
             for (const auto &plane : view.planes) sides += Vec3::dot(plane->n, {0, 0, -5}) >= plane->d ? "in " : "out ";
             return sides;
         },
         "in in in in in in ", ""},
        {"orthographic vertex 0 and left plane",
         [] {
             Frustum f;
             // Width 2 and height 4 are full sizes, so the corner sits at half of each, (1, 2),
             // and the left plane at x = -1.
             f.createOrthographic(2, 4, 1, 10, Mat4::IDENTITY);
             return text(f.vertices[0]) + " " + text(*f.planes[0]);
         },
         "(1, 2, -1) n(1, 0, 0) d -1", ""},
        {"transformed builder moves the planes",
         [] { return text(*perspective(kPi / 2, 1, 1, 10, rotationZ(0, {0, 0, -3})).planes[4]); }, "n(0, 0, -1) d 4",
         ""},
        {"frustum from a projection and its inverse",
         [] {
             Mat4 projection;
             Mat4::createPerspective(kPi / 2, 1, 1, 10, true, -1, 1, 0, &projection);
             Frustum f;
             // Vertex order differs from the perspective builder's: here vertex 0 is a far corner
             // and vertex 4 a near one. Plane 4 is still the near plane.
             f.update(projection, projection.getInversed());
             return text(f.vertices[0]) + text(f.vertices[4]) + " " + text(*f.planes[4]) + " " + text(*f.planes[0]);
         },
         "(10, 10, -10)(1, 1, -1) n(0, 0, -1) d 1 n(0.70711, 0, -0.70711) d 0", ""},
        // Other builders and the capsule.
        {"plane through three points",
         [] {
             Plane p;
             // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), so the order of
             // the points decides which way the normal faces.
             return text(*Plane::fromPoints(&p, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}));
         },
         "n(0, 0, 1) d 2", ""},
        {"plane through three points on a line",
         [] {
             Plane p;
             // Points on a line have a zero cross product; the normal must stay zero and not turn
             // into NaN through a division by its length.
             return text(*Plane::fromPoints(&p, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}));
         },
         "n(0, 0, 0) d 0", ""},
        {"ray from two points",
         [] {
             Ray r;
             // The direction is normalised: the difference (0, 0, 4) becomes (0, 0, 1).
             Ray::fromPoints(&r, {1, 1, 1}, {1, 1, 5});
             return text(r.o) + text(r.d);
         },
         "(1, 1, 1)(0, 0, 1)", ""},
        {"capsule along x", [] {
             // Radius 1, half height 2, axis 0 for x. The centres lie at plus and minus the half
             // height; the radius does not move them.
             Capsule c(1, 2, 0);
             return text(c.ellipseCenter0) + text(c.ellipseCenter1);
         },
         "(2, 0, 0)(-2, 0, 0)", ""},
        {"capsule of an unknown axis keeps the y centres", [] {
             Capsule c(1, 2, 7);
             return text(c.ellipseCenter0) + text(c.ellipseCenter1);
         },
         "(0, 2, 0)(0, -2, 0)", ""},
    });
}

TEST(Shapes, EdgeCasesOfSplines) {
    const std::string lessThan2 = "Spline error: less than 2 knots.";
    const std::string notMultipleOf4 = "Spline error: less than 4 knots or not a multiple of 4.";
    // Without a segment index, t covers the whole curve in equal shares per segment: 0.75 over two
    // segments is 1.5, the middle of segment 1. Catmull-Rom needs a neighbour on both sides, so an
    // end knot stands in for its missing one. At the middle the weights are (-1, 9, 9, -1) / 16: x
    // values 0, 0, 1, 2 give 7 / 16 = 0.4375, and 0, 1, 2, 2 give 25 / 16 = 1.5625. Too few knots
    // give zero and a warning, an unknown mode zero without one.
    runCases({
        // Splines.
        {"linear at 0.75", [] { return text(spline(SplineMode::LINEAR, kLinearKnots).getPoint(0.75F)); },
         "(1, 0.5, 0)", ""},
        {"linear at 1 is the last knot", [] { return text(spline(SplineMode::LINEAR, kLinearKnots).getPoint(1)); },
         "(1, 1, 0)", ""},
        {"linear below 0 and NaN start the curve",
         [] {
             const Spline s = spline(SplineMode::LINEAR, kLinearKnots);
             return text(s.getPoint(-0.5F)) + text(s.getPoint(kNaN));
         },
         "(0, 0, 0)(0, 0, 0)", ""},
        {"linear on segment 1", [] { return text(spline(SplineMode::LINEAR, kLinearKnots).getPoint(0.25F, 1)); },
         "(1, 0.25, 0)", ""},
        {"segment past the end is the last knot",
         [] { return text(spline(SplineMode::LINEAR, kLinearKnots).getPoint(0.5F, 5)); }, "(1, 1, 0)", ""},
        {"linear with one knot", [] { return text(spline(SplineMode::LINEAR, {{1, 1, 1}}).getPoint(0.5F)); },
         "(0, 0, 0)", lessThan2},
        {"Bezier with 6 knots",
         [] {
             // Six knots are enough for one segment but not a multiple of 4, so the whole spline
             // is refused.
             return text(spline(SplineMode::BEZIER, {kBezierKnots.begin(), kBezierKnots.begin() + 6}).getPoint(0.5F));
         },
         "(0, 0, 0)", notMultipleOf4},
        {"Bezier with 8 knots has two segments",
         [] {
             const Spline s = spline(SplineMode::BEZIER, kBezierKnots);
             // 0.25 and 0.75 are the middles of segments 0 and 1, so the last two points agree.
             // There the weights are (1, 3, 3, 1) / 8: x = (2 + 6 + 12 + 4) / 8 = 3 and y = (6 +
             // 6) / 8 = 1.5.
             return text(s.getPoint(0.25F)) + text(s.getPoint(0.75F)) + text(s.getPoint(0.5F, 1));
         },
         "(0.5, 0, 0)(3, 1.5, 0)(3, 1.5, 0)", ""},
        {"Catmull-Rom uses the first knot twice on segment 0",
         [] { return text(spline(SplineMode::CATMULL_ROM, kRowKnots).getPoint(0.5F, 0)); }, "(0.4375, 0, 0)", ""},
        {"Catmull-Rom uses the last knot twice on the last segment",
         [] { return text(spline(SplineMode::CATMULL_ROM, kRowKnots).getPoint(0.5F, 1)); }, "(1.5625, 0, 0)", ""},
        {"Catmull-Rom with no knots", [] { return text(Spline().getPoint(0)); }, "(0, 0, 0)", lessThan2},
        {"unknown mode gives zero silently",
         [] { return text(spline(static_cast<SplineMode>(7), kLinearKnots).getPoint(0.5F)); }, "(0, 0, 0)", ""},
        {"getPoints 0, 1 and 3",
         [] {
             const Spline s = spline(SplineMode::LINEAR, kLinearKnots);
             // Three points fall at t = 0, 0.5 and 1, which are the knots themselves. A single
             // point is the start of the curve.
             return text(s.getPoints(0)) + text(s.getPoints(1)) + text(s.getPoints(3));
         },
         "[][(0, 0, 0)][(0, 0, 0)(1, 0, 0)(1, 1, 0)]", ""},
        {"getPoints warns once per point", [] { return text(Spline().getPoints(2)); }, "[(0, 0, 0)(0, 0, 0)]",
         lessThan2 + "\n" + lessThan2},
        {"getPoints of more points than can be held gives none",
         [] { return text(spline(SplineMode::LINEAR, kLinearKnots).getPoints(4294967295U)); }, "[]",
         "Spline error: getPoints: 4294967295 points is more than 4194304."},
    });
}

TEST(Shapes, ConstructorDefaultsAndTypes) {
    const AABB b;
    const Capsule c;
    const Line l;
    const Ray r;
    const Plane p;
    const Sphere s;
    const Triangle t;
    const Frustum f;
    const Spline sp;
    // Values are joined without separators; in the capsule's text below, "0.50.51" is radius 0.5,
    // half height 0.5 and axis 1.
    EXPECT_EQ(text(b.center) + text(b.halfExtents) + text(b.isValid()), "(0, 0, 0)(1, 1, 1)true");
    EXPECT_EQ(text(c.radius) + text(c.halfHeight) + text(c.axis) + text(c.ellipseCenter0) + text(c.ellipseCenter1),
              "0.50.51(0, 0.5, 0)(0, -0.5, 0)");
    EXPECT_EQ(text(l.s) + text(l.e) + text(r.o) + text(r.d), "(0, 0, 0)(0, 0, -1)(0, 0, 0)(0, 0, -1)");
    EXPECT_EQ(text(p) + " " + text(s.getCenter()) + text(s.getRadius()), "n(0, 1, 0) d 0 (0, 0, 0)1");
    EXPECT_EQ(text(t.a) + text(t.b) + text(t.c), "(0, 0, 0)(1, 0, 0)(0, 1, 0)");
    // A default frustum already owns plane objects, so they can be dereferenced before any builder
    // has run; its vertices are all zero.
    EXPECT_EQ(text(f.vertices[7]) + text(*f.planes[5]), "(0, 0, 0)n(0, 1, 0) d 0");
    EXPECT_EQ(sp.getMode(), SplineMode::CATMULL_ROM);
    EXPECT_EQ(sp.getKnotCount(), 0U);

    // The order must match the expected numbers below. Each type is a separate power of two, so a
    // changed value would show here.
    const ShapeBase *shapes[] = {&r, &l, &s, &b, &p, &t, &f, &c, &sp};
    std::string types;
    for (const ShapeBase *shape : shapes) types += text(shape->getType()) + " ";
    EXPECT_EQ(types, "1 2 4 8 32 64 128 512 1024 ");
}

TEST(Shapes, CopiesOwnTheirPlanesAndStartUncounted) {
    Frustum source = perspective(kPi / 2, 1, 1, 10);
    // Gives the source a type other than the default 128, so the checks can tell whether a copy or
    // an assignment carries it over.
    source.setType(toInt(ShapeType::FRUSTUM_ACCURATE));
    IntrusivePtr<Frustum> copy(new Frustum(source));
    // The count belongs to the object, not to its value: the copy has just the reference held by
    // this pointer.
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_EQ(copy->getType(), 256);
    for (size_t i = 0; i < Frustum::PLANE_COUNT; ++i) {
        EXPECT_NE(copy->planes[i].get(), source.planes[i].get());
        EXPECT_EQ(text(*copy->planes[i]), text(*source.planes[i]));
    }
    // Writing through the copy would change the source too if the planes were shared.
    copy->planes[4]->d = 99;
    EXPECT_EQ(source.planes[4]->d, 1);

    // Assignment keeps the plane objects (scripts may hold them) and the type.
    Frustum target;
    const Plane *held = target.planes[4].get();
    target = source;
    // Self-assignment must leave planes and vertices intact, which the next checks confirm.
    target = target;
    EXPECT_EQ(target.planes[4].get(), held);
    EXPECT_EQ(text(*target.planes[4]), "n(0, 0, -1) d 1");
    EXPECT_EQ(text(target.vertices[4]), "(10, 10, -10)");
    // The source has type 256. Copy construction took it over, but assignment leaves the target's
    // own 128.
    EXPECT_EQ(target.getType(), 128);

    // A plane kept from a frustum outlives it.
    IntrusivePtr<Plane> plane = copy->planes[0];
    // Dropping the last reference destroys the frustum, which gives up its own hold on the plane
    // and leaves the one taken above. Plane 0 was not edited in the copy, so it still equals the
    // source's.
    copy = nullptr;
    EXPECT_EQ(plane->getReferenceCount(), 1);
    EXPECT_EQ(text(*plane), text(*source.planes[0]));

    AABB invalid = box(1, 2, 3, 4);
    invalid.setValid(false);
    IntrusivePtr<AABB> boxCopy(new AABB(invalid));
    EXPECT_EQ(boxCopy->getReferenceCount(), 1);
    // The validity flag is part of the copied value, unlike the reference count.
    EXPECT_EQ(text(boxCopy->center) + text(boxCopy->isValid()), "(1, 2, 3)false");
}

TEST(Shapes, KnotEditsPastTheEndAreRefusedWithAWarning) {
    Spline s(SplineMode::LINEAR, kLinearKnots);
    // The accepted edits take the count from 3 to 4 to 5 and back to 4, where removeKnot(1) drops
    // the original (0, 0, 0). The refused ones log a warning and change nothing.
    const std::string log = qz::testing::captureStdout([&] {
        s.insertKnot(3, {9, 9, 9}); // at the count: appended
        s.insertKnot(0, {-1, 0, 0});
        s.removeKnot(1);
        EXPECT_EQ(s.getKnot(5), nullptr);
        s.setKnot(5, {7, 7, 7});
        // Index 4 equals the count, which insertKnot accepts as an append but removeKnot refuses.
        s.removeKnot(4);
        s.setKnot(0, {-2, 0, 0});
    });
    EXPECT_EQ(text(s.getKnots()), "[(-2, 0, 0)(1, 0, 0)(1, 1, 0)(9, 9, 9)]");
    std::vector<std::string> messages;
    for (const auto &line : qz::testing::parseLog(log)) messages.push_back(line.level + " " + line.message);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "WARN Spline error: getKnot: knot index 5 is not below the knot count 4.",
                            "WARN Spline error: setKnot: knot index 5 is not below the knot count 4.",
                            "WARN Spline error: removeKnot: knot index 4 is not below the knot count 4.",
                        }));

    IntrusivePtr<Spline> copy(Spline::clone(s));
    EXPECT_EQ(text(copy->getKnots()), text(s.getKnots()));
    // copy returns its destination and replaces both mode and knots, even with an empty list.
    EXPECT_EQ(Spline::copy(copy, spline(SplineMode::BEZIER, {})), copy.get());
    EXPECT_EQ(copy->getMode(), SplineMode::BEZIER);
    EXPECT_EQ(copy->getKnotCount(), 0U);
    // Copying a spline onto itself must be harmless as well.
    EXPECT_EQ(Spline::copy(copy, *copy), copy.get());
}

} // namespace
} // namespace qz::geometry
