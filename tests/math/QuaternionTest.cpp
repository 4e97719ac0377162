/*
 * Checks quaternions mainly by what they do to vectors, and by comparison with the matrix built
 * from the same rotation. Since q and -q rotate alike, comparisons between computed quaternions go
 * through a helper that ignores the common sign. Euler angles are in degrees, whereas axis-angle
 * construction takes radians. Zero-length and degenerate input has its own fixed results, which
 * the tests compare exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "math/Mat3.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec3.h"

namespace {

using qz::Quaternion;
using qz::Vec3;

constexpr float kPi = std::numbers::pi_v<float>;

void expectNear(const Vec3 &actual, const Vec3 &expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Equal as rotations: q and -q are the same rotation.
void expectSameRotation(const Quaternion &a, const Quaternion &b, float tolerance) {
    // The four-component dot product is negative when the two lie on opposite sides, and b is then
    // negated before comparing.
    const float sign = (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) < 0.0F ? -1.0F : 1.0F;
    EXPECT_NEAR(a.x, sign * b.x, tolerance);
    EXPECT_NEAR(a.y, sign * b.y, tolerance);
    EXPECT_NEAR(a.z, sign * b.z, tolerance);
    EXPECT_NEAR(a.w, sign * b.w, tolerance);
}

// Takes the vector by value, so shared constants such as the unit axes can be passed and stay
// unchanged.
Vec3 rotated(Vec3 v, const Quaternion &q) {
    v.transformQuat(q);
    return v;
}

TEST(QuaternionTest, DefaultIsIdentity) {
    EXPECT_EQ(Quaternion(), Quaternion(0, 0, 0, 1));
    // Compares addresses: the function must return the shared constant itself and not a copy.
    EXPECT_EQ(&Quaternion::identity(), &Quaternion::IDENTITY);
    Quaternion q(1, 2, 3, 4);
    q.setIdentity();
    EXPECT_EQ(q, Quaternion::IDENTITY);
}

TEST(QuaternionTest, AxisAngleNormalisesTheAxisButNotAZeroOne) {
    const Quaternion q(Vec3(0.0F, 0.0F, 5.0F), kPi * 0.5F);
    // The axis has length 5. Without normalising, z would be 5 sin(pi/4) and the quaternion would
    // no longer be a unit one.
    EXPECT_FLOAT_EQ(q.z, std::sin(kPi * 0.25F));
    EXPECT_FLOAT_EQ(q.w, std::cos(kPi * 0.25F));
    expectNear(rotated(Vec3::UNIT_X, q), Vec3::UNIT_Y, 1e-6F);

    const Quaternion fromZero(Vec3(), kPi);
    // A zero axis leaves x, y and z at 0 but w still follows the half angle, so the result is
    // close to zero and is not the identity.
    EXPECT_EQ(fromZero, Quaternion(0.0F, 0.0F, 0.0F, std::cos(kPi * 0.5F)));
}

TEST(QuaternionTest, ProductAppliesTheRightOperandFirst) {
    const Quaternion aboutZ(Vec3::UNIT_Z, kPi * 0.5F);
    const Quaternion aboutX(Vec3::UNIT_X, kPi * 0.5F);
    Quaternion combined = aboutZ;
    combined.multiply(aboutX); // aboutZ * aboutX
    const Vec3 v(0.3F, -1.2F, 2.0F);
    // Rotations about different axes do not commute, so a reversed product would fail here.
    expectNear(rotated(v, combined), rotated(rotated(v, aboutX), aboutZ), 1e-5F);
}

TEST(QuaternionTest, InverseNormalizeAndConjugateEdgeCases) {
    Quaternion q(1.0F, 2.0F, 3.0F, 4.0F);
    Quaternion inv = q;
    // The squared length is 1 + 4 + 9 + 16 = 30, so the inverse must divide the conjugate by 30;
    // the conjugate alone would give a product of 30 and not 1.
    inv.inverse();
    q.multiply(inv);
    expectSameRotation(q, Quaternion::IDENTITY, 1e-6F);

    Quaternion zero(0, 0, 0, 0);
    // A zero quaternion has no inverse and no direction. Both calls leave it as it is, avoiding a
    // division by zero.
    zero.inverse();
    EXPECT_EQ(zero, Quaternion(0, 0, 0, 0));
    zero.normalize();
    EXPECT_EQ(zero, Quaternion(0, 0, 0, 0)); // not the identity

    Quaternion n(0.0F, 3.0F, 0.0F, 4.0F);
    n.normalize();
    EXPECT_FLOAT_EQ(n.y, 0.6F);
    EXPECT_FLOAT_EQ(n.w, 0.8F);

    Quaternion out;
    EXPECT_EQ(Quaternion::conjugate(Quaternion(0.0F, 1.0F, -2.0F, 3.0F), &out), &out);
    EXPECT_EQ(out, Quaternion(0.0F, -1.0F, 2.0F, 3.0F));
    // Needed because -0 and 0 compare equal in the check above.
    EXPECT_TRUE(std::signbit(out.x)); // the sign bit flips even for zero
}

TEST(QuaternionTest, EulerAnglesInDegrees) {
    Quaternion q;
    Quaternion::fromEuler(0.0F, 90.0F, 0.0F, &q);
    // A positive quarter turn about y takes +z to +x.
    expectNear(rotated(Vec3::UNIT_Z, q), Vec3::UNIT_X, 1e-6F);

    Quaternion::fromAngleZ(90.0F, &q);
    expectNear(rotated(Vec3::UNIT_X, q), Vec3::UNIT_Y, 1e-6F);
    Quaternion viaEuler;
    Quaternion::fromEuler(0.0F, 0.0F, 90.0F, &viaEuler);
    expectSameRotation(q, viaEuler, 1e-7F);
}

TEST(QuaternionTest, ToEulerRoundTripsAndTheAlternateIsTheSameRotation) {
    // The z angles stay within -90..90 while x and y may go beyond, which is the form the
    // non-alternate conversion gives back.
    const Vec3 angles[] = {{10.0F, 20.0F, 30.0F}, {-45.0F, 120.0F, 5.0F}, {170.0F, -60.0F, -80.0F}, {0, 0, 0}};
    for (const Vec3 &a : angles) {
        Quaternion q;
        Quaternion::fromEuler(a.x, a.y, a.z, &q);
        Vec3 back;
        Quaternion::toEuler(q, false, &back);
        expectNear(back, a, 1e-3F);

        Vec3 alternate;
        // The alternate triple may have different angles for the same rotation, so it is turned
        // back into a quaternion before comparing.
        Quaternion::toEuler(q, true, &alternate);
        Quaternion again;
        Quaternion::fromEuler(alternate.x, alternate.y, alternate.z, &again);
        expectSameRotation(again, q, 1e-5F);
    }
}

TEST(QuaternionTest, ToEulerAtThePoles) {
    Vec3 out;
    // Here x * y + z * w = 0.5, which means z = 90 degrees. The x and y turns then share one axis,
    // so x is set to 0 and y carries the whole turn. The alternate form has nothing else to offer
    // and returns the same triple.
    Quaternion::toEuler(Quaternion(0.5F, 0.5F, 0.5F, 0.5F), false, &out);
    EXPECT_EQ(out.x, 0.0F);
    EXPECT_FLOAT_EQ(out.y, 90.0F);
    EXPECT_EQ(out.z, 90.0F);
    Vec3 alternate;
    Quaternion::toEuler(Quaternion(0.5F, 0.5F, 0.5F, 0.5F), true, &alternate);
    EXPECT_EQ(alternate, out);

    // The mirrored pole: x * y + z * w = -0.5, so z is -90.
    Quaternion::toEuler(Quaternion(-0.5F, 0.5F, -0.5F, 0.5F), false, &out);
    EXPECT_EQ(out.z, -90.0F);
    EXPECT_FLOAT_EQ(out.y, 90.0F);
}

TEST(QuaternionTest, InverseRTSUndoesTheMatrixOfRTS) {
    Quaternion r;
    Quaternion::fromEuler(30.0F, -50.0F, 70.0F, &r);
    const Vec3 t(4.0F, -2.0F, 0.5F);
    const Vec3 s(2.0F, 0.5F, 3.0F);
    qz::Mat4 m;
    qz::Mat4::fromRTS(r, t, s, &m);
    const Vec3 p(1.0F, 2.0F, -3.0F);
    Vec3 world;
    world.transformMat4(p, m);
    Vec3 local;
    // The matrix scales, rotates and then translates, so the inverse has to undo the translation
    // first and the scale last. With unequal scales another order gives a different point.
    Vec3::transformByInverseRTS(world, r, t, s, &local);
    expectNear(local, p, 1e-5F);
}

TEST(QuaternionTest, FromViewUpLooksAlongTheView) {
    Quaternion q;
    Quaternion::fromViewUp(Vec3::UNIT_X, &q);
    // The basis maps local +z onto the view and keeps up.
    expectNear(rotated(Vec3::UNIT_Z, q), Vec3::UNIT_X, 1e-6F);
    expectNear(rotated(Vec3::UNIT_Y, q), Vec3::UNIT_Y, 1e-6F);

    const Vec3 view = Vec3(-1.0F, -1.0F, 0.5F).getNormalized();
    Quaternion::fromViewUp(view, Vec3::UNIT_Y, &q);
    // The view is not perpendicular to y, so the up axis has to tilt and only the view direction
    // is compared.
    expectNear(rotated(Vec3::UNIT_Z, q), view, 1e-6F);

    // View and up are parallel, so no sideways axis exists and the identity is returned.
    Quaternion::fromViewUp(Vec3::UNIT_Y, Vec3::UNIT_Y, &q); // degenerate basis
    EXPECT_EQ(q, Quaternion::IDENTITY);

    // Each branch of the largest-component choice (w, y, x, z in this order) rebuilds the basis it came from.
    const Vec3 cases[][2] = {
        {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}},         {{0, 0, -1}, {0, -1, 0}},
        {{0, 0, 1}, {0, -1, 0}}, {{0.6F, 0, -0.8F}, {0.3F, 1, 0}}, {{-0.48F, 0.6F, 0.64F}, {0, 1, 0}},
    };
    // The first four cases are the identity and the half turns about y, x and z, whose largest
    // component is w, y, x and z in turn. The matrices are compared because q and -q rebuild the
    // same one.
    for (const auto &c : cases) {
        qz::Mat3 basis;
        qz::Mat3::fromViewUp(c[0], c[1], &basis);
        Quaternion::fromViewUp(c[0], c[1], &q);
        qz::Mat3 rebuilt;
        qz::Mat3::fromQuat(q, &rebuilt);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(rebuilt.m[i], basis.m[i], 1e-5F) << i;
    }
}

} // namespace
