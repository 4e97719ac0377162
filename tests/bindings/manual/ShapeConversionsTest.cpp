// The shape conversions on a real script engine: boxes, planes, frusta and splines from plain objects and from
// bound shapes, the lenient vector reading, and the messages of each.
#include <gtest/gtest.h>

#include <string>

#include "bindings/auto/jsb_geometry_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/kit/jsb_geometry_conversions.h"
#include "bindings/manual/jsb_geometry_manual.h"

using setest::LogCapture;

namespace {

using jsb::kit::Conv;
using jsb::kit::Lenient;
using qz::Vec3;
using namespace qz::geometry; // NOLINT(google-build-using-namespace)

// Evaluates script expressions and passes the results to the native shape converters, then checks
// both the target object and the captured log. Plain objects are read property by property into a
// target that already holds values, so what is missing shows up as an old value and a message.
// Bound shapes are copied from their native object instead, and values of the wrong kind must be
// refused. The bindings are registered first because the scripts construct bound shapes.
class ShapeConversions : public setest::EngineTest {
protected:
    void queueRegistrations() override {
        engine->queueRegistration(register_all_nerova);
        engine->queueRegistration(register_all_geometry);
        engine->queueRegistration(register_all_geometry_manual);
    }
    // C can be named separately because a lenient converter still fills an ordinary T:
    // Conv<Lenient<Vec3>> writes into a Vec3.
    template <typename T, typename C = Conv<T>>
    bool from(const std::string &source, T &out) {
        return C::from(eval(source), out);
    }
};

TEST_F(ShapeConversions, PlainObjectsFillWhatTheyHaveAndReportTheRest) {
    se::ScopedHandleScope scope;
    {
        LogCapture log;
        Vec3 v(7, 8, 9);
        // The extra brackets keep the comma between the template arguments from splitting the
        // macro's argument.
        EXPECT_TRUE((from<Vec3, Conv<Lenient<Vec3>>>("({x: 1})", v)));
        EXPECT_EQ(v, Vec3(1, 8, 9));
        const std::string text = log.take();
        // One message each for y and z, which keep their old values 8 and 9; the conversion still
        // succeeds.
        EXPECT_EQ(setest::countOf(text, "is not set"), 2U) << text;
        EXPECT_NE(text.find("Property 'y' is not set"), std::string::npos) << text;
    }
    {
        LogCapture log;
        AABB box(5, 5, 5, 2, 2, 2);
        EXPECT_TRUE(from("({halfExtents: {x: 1, y: 1, z: 1}})", box));
        EXPECT_EQ(box.halfExtents, Vec3(1, 1, 1));
        EXPECT_EQ(box.center, Vec3(5, 5, 5)) << "the missing centre is kept";
        EXPECT_NE(log.take().find("Property 'center' is not set"), std::string::npos);
    }
    {
        LogCapture log;
        Plane plane;
        EXPECT_TRUE(from("({n: {x: 0, y: 0, z: 2}, d: 3})", plane));
        // The normal is stored as given, with length 2; the conversion does not normalise it.
        EXPECT_EQ(plane.n, Vec3(0, 0, 2));
        EXPECT_EQ(plane.d, 3);
        EXPECT_EQ(log.take(), "");
    }
    {
        LogCapture log;
        Frustum frustum;
        // Remembered so that the check below can tell a plane filled in place from one that was
        // replaced.
        Plane *first = frustum.planes[0].get();
        EXPECT_TRUE(from("var p = {n: {x: 1, y: 0, z: 0}, d: 4}; ({planes: [p, p, p, p], vertices: []})", frustum));
        EXPECT_EQ(frustum.planes[0].get(), first) << "the frustum keeps its plane objects";
        EXPECT_EQ(first->d, 4);
        EXPECT_EQ(frustum.planes[3]->n, Vec3(1, 0, 0));
        EXPECT_EQ(frustum.planes[4]->n, Vec3(0, 1, 0)) << "planes past the array's end stay";
        const std::string text = log.take();
        // The script gives 4 of the 6 planes and none of the 8 vertices, so 2 plane and 8 vector
        // messages are logged, one per missing element, and the conversion still returns true.
        EXPECT_EQ(setest::countOf(text, "Convert parameter to Plane failed!"), 2U) << text;
        EXPECT_EQ(setest::countOf(text, "Convert parameter to Vec3 failed!"), 8U) << text;
    }
    {
        LogCapture log;
        Spline spline;
        EXPECT_TRUE(from("({_mode: 0, _knots: [{x: 1, y: 2, z: 3}]})", spline));
        EXPECT_EQ(spline.getMode(), SplineMode::LINEAR);
        ASSERT_EQ(spline.getKnotCount(), 1U);
        EXPECT_EQ(*spline.getKnot(0), Vec3(1, 2, 3));
        // The spline filled just above is used again: an empty object succeeds, leaves its one
        // knot alone and logs both missing properties.
        EXPECT_TRUE(from("({})", spline));
        EXPECT_EQ(spline.getKnotCount(), 1U);
        const std::string text = log.take();
        EXPECT_NE(text.find("Property '_mode' is not set"), std::string::npos) << text;
        EXPECT_NE(text.find("Property '_knots' is not set"), std::string::npos) << text;
    }
}

TEST_F(ShapeConversions, BoundShapesAreCopiedAndOtherClassesRefused) {
    se::ScopedHandleScope scope;
    {
        AABB box;
        // The script clears byte 48 of the bound box's own memory, which the native side reads as
        // 'valid'. The 0 reaches the target only if the copy goes beyond centre and half extents.
        EXPECT_TRUE(from("var b = new ns.AABB(1, 2, 3, 4, 5, 6); new Uint8Array(b.underlyingData(), 48, 1)[0] = 0; b",
                         box));
        EXPECT_EQ(box.center, Vec3(1, 2, 3));
        EXPECT_EQ(box.valid, 0) << "a bound box is copied whole";
    }
    {
        Plane plane;
        // A marker value: copying the whole plane would overwrite it.
        plane.setType(99);
        EXPECT_TRUE(from("new ns.Plane(0, 0, 1, 7)", plane));
        EXPECT_EQ(plane.d, 7);
        EXPECT_EQ(plane.getType(), 99) << "a plane copies its normal and distance only";
    }
    {
        Frustum frustum;
        Plane *kept = frustum.planes[5].get();
        // With a 90 degree field of view and an aspect of 1, the half width at the far distance 10
        // is 10 * tan(45 degrees) = 10, which is the x of vertex 4. Plane 4 gets the near distance
        // 1.
        EXPECT_TRUE(from("var f = new ns.Frustum(); ns.Frustum.createPerspective(f, Math.PI / 2, 1, 1, 10, "
                         "new jsb.Mat4()); f",
                         frustum));
        EXPECT_EQ(frustum.planes[5].get(), kept);
        EXPECT_NEAR(frustum.planes[4]->d, 1, 1e-5);
        EXPECT_NEAR(frustum.vertices[4].x, 10, 1e-4);
    }
    {
        Spline spline;
        EXPECT_TRUE(from("new ns.Spline(1, [new jsb.Vec3(1, 1, 1)])", spline));
        EXPECT_EQ(spline.getMode(), SplineMode::BEZIER);
        EXPECT_EQ(spline.getKnotCount(), 1U);
    }
    // A wrapped shape of another class is never read as the one asked for.
    struct Refusal {
        const char *source;
        const char *text;
        // Hides the target's type, so that refusals for four different shapes fit in one table.
        std::function<bool(const se::Value &)> convert;
    };
    // The rows below share these targets by reference, so a refused conversion that wrote to the
    // box or the plane would show in the checks after the loop.
    AABB box;
    Plane plane;
    Frustum frustum;
    Spline spline;
    const Refusal refusals[] = {
        {"new ns.Sphere()", "", [&](const se::Value &v) { return Conv<AABB>::from(v, box); }},
        {"new ns.AABB()", "", [&](const se::Value &v) { return Conv<Plane>::from(v, plane); }},
        {"new ns.Plane()", "Convert parameter to Frustum failed!",
         [&](const se::Value &v) { return Conv<Frustum>::from(v, frustum); }},
        {"new ns.Line()", "Convert parameter to Spline failed!",
         [&](const se::Value &v) { return Conv<Spline>::from(v, spline); }},
        {"5", "Convert parameter to AABB failed!", [&](const se::Value &v) { return Conv<AABB>::from(v, box); }},
        {"'x'", "Convert parameter to Plane failed!", [&](const se::Value &v) { return Conv<Plane>::from(v, plane); }},
        {"null", "Convert parameter to Frustum failed!",
         [&](const se::Value &v) { return Conv<Frustum>::from(v, frustum); }},
        {"true", "Convert parameter to Spline failed!",
         [&](const se::Value &v) { return Conv<Spline>::from(v, spline); }},
    };
    for (const Refusal &r : refusals) {
        // A new capture for each row, so a message from an earlier row cannot satisfy a later one.
        LogCapture log;
        EXPECT_FALSE(r.convert(eval(r.source))) << r.source;
        const std::string text = log.take();
        // A row without a text is checked for the refusal alone.
        if (*r.text) {
            EXPECT_NE(text.find(r.text), std::string::npos) << r.source << "\n" << text;
        }
    }
    // These are the values of a newly made box and plane, still there after every refusal.
    EXPECT_EQ(box.halfExtents, Vec3(1, 1, 1));
    EXPECT_EQ(plane.n, Vec3(0, 1, 0));
}

} // namespace
