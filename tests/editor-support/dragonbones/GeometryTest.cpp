/*
 * Checks the runtime's angle, transform, matrix and rectangle arithmetic on plain values, without
 * a factory or any shared state. Expected matrices come from the double-precision algebra of the
 * test support, and the tolerances allow for the runtime's single precision.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DragonBonesTestSupport.h"

namespace db = dragonBones;

TEST(DragonBonesGeometry, NormalizeRadianInSinglePrecision) {
    const float pi = 3.14159274f;
    struct Case {
        float value;
        float expected;
        // Zero demands an exact result. Both pi and -pi must give pi, so the range includes its
        // upper end only; 1.5 pi wraps to -0.5 pi.
        float tolerance;
    } cases[] = {
        {pi, pi, 0.0f},  {-pi, pi, 0.0f}, {1.5f * pi, -0.5f * pi, 1e-6f}, {0.0f, 0.0f, 0.0f},
        {2.0f * pi, 0.0f, 1e-6f}, {-0.5f * pi, -0.5f * pi, 1e-6f}, {4.0f, 4.0f - 2.0f * pi, 1e-6f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(db::Transform::normalizeRadian(c.value), c.expected, c.tolerance) << c.value;
    }
    EXPECT_NE(db::Transform::normalizeRadian(2.0f * pi), 0.0f) << "a float remainder, not an exact modulus";
}

TEST(DragonBonesGeometry, TransformsRoundTripThroughMatrices) {
    const db::Transform cases[] = {
        {3.0f, -4.0f, 0.0f, 0.0f, 1.0f, 1.0f},
        {10.0f, 5.0f, 0.0f, 0.7f, 2.0f, 0.5f},
        {-1.0f, 2.0f, 0.3f, -2.0f, 1.5f, 3.0f},
        {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, -2.0f},  // mirrored
    };
    for (const db::Transform& t : cases) {
        db::Matrix m;
        t.toMatrix(m);
        const auto expected = dbtest::Affine::fromPose(t.x, t.y, t.rotation, t.skew, t.scaleX, t.scaleY);
        EXPECT_TRUE(dbtest::matrixNear(m, expected, 1e-6));
        db::Transform back;
        back.fromMatrix(m);
        db::Matrix again;
        back.toMatrix(again);
        // The matrices are compared, not the angles and scales, because different poses can share
        // a matrix: scaleY -2 equals scaleY 2 with half a turn more skew.
        EXPECT_NEAR(again.a, m.a, 1e-5);
        EXPECT_NEAR(again.b, m.b, 1e-5);
        EXPECT_NEAR(again.c, m.c, 1e-5);
        EXPECT_NEAR(again.d, m.d, 1e-5);
        EXPECT_NEAR(back.x, t.x, 1e-6);
        EXPECT_NEAR(back.y, t.y, 1e-6);
    }
}

TEST(DragonBonesGeometry, ConcatAppliesTheArgumentAfterAndInvertUndoes) {
    db::Matrix local(0.0f, 1.0f, -1.0f, 0.0f, 5.0f, 0.0f);  // quarter turn, then 5 along x
    const db::Matrix parent(2.0f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f);
    // Changes local in place, so it now holds its own placement followed by the parent's doubling
    // and shift by (1, 1).
    local.concat(parent);
    float x = 0.0f;
    float y = 0.0f;
    local.transformPoint(1.0f, 0.0f, x, y);
    EXPECT_FLOAT_EQ(x, 11.0f);  // (1, 0) -> (0, 1) -> (5, 1) -> (11, 3)
    EXPECT_FLOAT_EQ(y, 3.0f);
    db::Matrix inverse = local;
    // Inverts in place, hence the copy.
    inverse.invert();
    float bx = 0.0f;
    float by = 0.0f;
    inverse.transformPoint(x, y, bx, by);
    EXPECT_NEAR(bx, 1.0f, 1e-6);
    EXPECT_NEAR(by, 0.0f, 1e-6);

    db::Rectangle r(1, 2, 3, 4);
    r.clear();
    EXPECT_EQ(r.x + r.y + r.width + r.height, 0.0f);
}
