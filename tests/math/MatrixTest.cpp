/*
 * Checks the 4 x 4 and 3 x 3 matrix code against hand-worked entries and against identities such
 * as inverse times matrix. Matrices are stored by column, so each group of four numbers in a Mat4
 * literal is one column and the translation comes last. Where a result is exactly representable
 * the comparison is exact, and elsewhere a small tolerance is used. Output objects often start
 * with recognisable values, which shows whether a call wrote them or left them alone. One general
 * matrix serves as the common input and is never modified.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "math/Mat3.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

namespace {

using qz::Mat3;
using qz::Mat4;
using qz::Quaternion;
using qz::Vec3;
using qz::Vec4;

// Rounded to float, so angles built from it are close to, but not exactly, fractions of pi.
constexpr float kPi = std::numbers::pi_v<float>;

// Exact comparison of every entry (zeros of either sign are equal).
void expectExactly(const Mat4 &actual, const std::array<float, 16> &expected) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(actual.m[i], expected[i]) << "m[" << i << "]";
    }
}

// The tolerance is absolute, so it suits entries of about unit size, such as those of an identity.
void expectNear(const Mat4 &actual, const Mat4 &expected, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "m[" << i << "]";
    }
}

// A general, well-conditioned matrix with a projective bottom row.
const Mat4 kGeneral(2.0F, 0.5F, -1.0F, 0.1F, 0.3F, 3.0F, 0.7F, -0.2F, -0.4F, 1.1F, 1.5F, 0.05F, 4.0F, -2.0F, 6.0F, 1.0F);

// One projection setup with its result in storage order. signY of -1 negates the clip-space y, and
// orientation counts quarter turns from 0 to 3.
struct PerspectiveCase {
    const char *name;
    float minClipZ;
    float signY;
    uint32_t orientation;
    std::array<float, 16> expected;
};

TEST(ProjectionTest, PerspectiveWorkedExamples) {
    // fov pi/2, aspect 2, near 1, far 3, vertical field of view.
    const PerspectiveCase cases[] = {
        {"clip -1..1", -1.0F, 1.0F, 0, {0.5F, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}},
        {"clip 0..1", 0.0F, 1.0F, 0, {0.5F, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.5F, -1, 0, 0, -1.5F, 0}},
        {"turned 90", -1.0F, 1.0F, 1, {0, 0.5F, 0, 0, -1, 0, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}},
        {"turned 180", -1.0F, 1.0F, 2, {-0.5F, 0, 0, 0, 0, -1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}},
        {"turned 270", -1.0F, 1.0F, 3, {0, -0.5F, 0, 0, 1, 0, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}},
        {"flipped y", -1.0F, -1.0F, 0, {0.5F, 0, 0, 0, 0, -1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}},
    };
    for (const PerspectiveCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a matrix with no zero entries, so an entry the call forgets to write cannot
        // pass as an expected zero.
        Mat4 out(kGeneral);
        // The y scale is 1 / tan(pi/4) = 1 and x is divided by the aspect, giving 0.5. For depth
        // -1..1, m[10] = -(3 + 1) / (3 - 1) = -2 and m[14] = -2 * 3 * 1 / (3 - 1) = -3. For depth
        // 0..1 both are -3 / (3 - 1) = -1.5.
        Mat4::createPerspective(kPi / 2.0F, 2.0F, 1.0F, 3.0F, true, c.minClipZ, c.signY, c.orientation, &out);
        expectExactly(out, c.expected);
    }
}

TEST(ProjectionTest, PerspectiveHorizontalFieldOfViewScalesYByAspect) {
    Mat4 out;
    Mat4::createPerspective(kPi / 2.0F, 2.0F, 1.0F, 3.0F, false, -1.0F, 1.0F, 0, &out);
    // With a horizontal angle x keeps the scale 1 / tan(pi/4) = 1 and y is multiplied by the
    // aspect 2, the reverse of the vertical case.
    EXPECT_EQ(out.m[0], 1.0F);
    EXPECT_EQ(out.m[5], 2.0F);
}

TEST(ProjectionTest, PerspectiveMapsNearAndFarToTheClipRange) {
    for (const float minClipZ : {-1.0F, 0.0F}) {
        Mat4 p;
        Mat4::createPerspective(1.0F, 1.5F, 0.5F, 100.0F, true, minClipZ, 1.0F, 0, &p);
        Vec3 nearPoint;
        // The camera looks along -z, so the near plane 0.5 lies at z = -0.5. For the range -1..1
        // the clip z there is about 0.505 - 1.005 = -0.5 and w is 0.5, so the division gives -1.
        nearPoint.transformMat4(Vec3(0.0F, 0.0F, -0.5F), p);
        Vec3 farPoint;
        farPoint.transformMat4(Vec3(0.0F, 0.0F, -100.0F), p);
        EXPECT_NEAR(nearPoint.z, minClipZ, 1e-5F);
        EXPECT_NEAR(farPoint.z, 1.0F, 1e-5F);
    }
}

TEST(ProjectionTest, OrthographicWorkedExamples) {
    Mat4 out;
    Mat4::createOrthographic(-2.0F, 2.0F, -1.0F, 1.0F, 0.0F, 10.0F, -1.0F, 1.0F, 0, &out);
    // The scales are 2 / width = 0.5, 2 / height = 1 and -2 / depth = -0.2. The depth offset is
    // -(10 + 0) / 10 = -1, and the centred box has no x or y offset.
    expectExactly(out, {0.5F, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.2F, 0, 0, 0, -1, 1});

    Mat4::createOrthographic(-2.0F, 2.0F, -1.0F, 1.0F, 0.0F, 10.0F, -1.0F, -1.0F, 0, &out);
    expectExactly(out, {0.5F, 0, 0, 0, 0, -1, 0, 0, 0, 0, -0.2F, 0, 0, 0, -1, 1});

    // An off-centre box moves its centre to the origin; the turned rows rotate the offsets too.
    Mat4::createOrthographic(0.0F, 4.0F, 0.0F, 2.0F, 1.0F, 5.0F, 0.0F, 1.0F, 0, &out);
    // With depth 0..1, m[10] = -1 / (5 - 1) and m[14] = -1 / (5 - 1), both -0.25. The box centre
    // (2, 1) times the scales 0.5 and 1 gives the offsets -1 and -1.
    expectExactly(out, {0.5F, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.25F, 0, -1, -1, -0.25F, 1});
    Mat4::createOrthographic(0.0F, 4.0F, 0.0F, 2.0F, 1.0F, 5.0F, 0.0F, 1.0F, 1, &out);
    // A quarter turn sends (x, y) to (-y, x), so the offset (-1, -1) becomes (1, -1).
    expectExactly(out, {0, 0.5F, 0, 0, -1, 0, 0, 0, 0, 0, -0.25F, 0, 1, -1, -0.25F, 1});
}

TEST(ProjectionTest, OrientationOutsideTheTableIsTakenAsUnturned) {
    Mat4 unturned;
    Mat4::createPerspective(1.0F, 1.0F, 1.0F, 10.0F, true, -1.0F, 1.0F, 0, &unturned);
    Mat4 out;
    // 7 lies beyond the four turns 0 to 3. It must neither read past them nor wrap round to 3.
    Mat4::createPerspective(1.0F, 1.0F, 1.0F, 10.0F, true, -1.0F, 1.0F, 7, &out);
    EXPECT_EQ(out, unturned);
}

TEST(Mat4Test, InverseOfAnAffineMatrixIsExact) {
    // The scales are powers of two, so their reciprocals are exact. The translation becomes -1/2,
    // -2/4 and -3/8.
    Mat4 m(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1);
    ASSERT_TRUE(m.inverse());
    expectExactly(m, {0.5F, 0, 0, 0, 0, 0.25F, 0, 0, 0, 0, 0.125F, 0, -0.5F, -0.5F, -0.375F, 1});
}

TEST(Mat4Test, InverseTimesMatrixIsIdentity) {
    const Mat4 inv = kGeneral.getInversed();
    Mat4 product;
    // Both orders are multiplied out, since rounding differs between them and a mixed-up operand
    // order would be easier to miss with one.
    Mat4::multiply(kGeneral, inv, &product);
    expectNear(product, Mat4::IDENTITY, 1e-5F);
    Mat4::multiply(inv, kGeneral, &product);
    expectNear(product, Mat4::IDENTITY, 1e-5F);
    EXPECT_NEAR(kGeneral.determinant() * inv.determinant(), 1.0F, 1e-5F);
}

TEST(Mat4Test, SingularMatricesAreReportedAndLeftAlone) {
    const Mat4 zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    Mat4 m = zero;
    // Failure is signalled by the return value, and the matrix keeps its old contents instead of
    // being half overwritten.
    EXPECT_FALSE(m.inverse());
    EXPECT_EQ(m, zero);
    // This form has no way to report failure: for a singular matrix the caller gets back a copy of
    // the input.
    EXPECT_EQ(zero.getInversed(), zero);

    Mat4 out(kGeneral);
    // The output keeps whatever it held before, so callers should give it a usable value first.
    Mat4::inverseTranspose(zero, &out);
    EXPECT_EQ(out, kGeneral);

    // Below the tolerance of inverse() but not exactly singular: inverse() refuses, inverseTranspose() does not.
    const Mat4 tiny(2e-38F, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 5); // det 1e-37
    // The reciprocal of 2e-38 is 5e37, still within float range, so the inverse can be represented
    // although the determinant is tiny.
    m = tiny;
    EXPECT_FALSE(m.inverse());
    EXPECT_EQ(m, tiny);
    Mat4::inverseTranspose(tiny, &out);
    // Divided by the expected size, so that the tolerance is relative; an absolute 1e-6 would mean
    // nothing at 5e37.
    EXPECT_NEAR(out.m[0] / 5e37F, 1.0F, 1e-6F);
    EXPECT_NEAR(out.m[5], 1.0F, 1e-6F);
    // The source has 5 here. The result is 1 and not 0.2 because just the upper 3 x 3 block is
    // inverted.
    EXPECT_EQ(out.m[15], 1.0F);
}

TEST(Mat4Test, InverseTransposeIsTheNormalMatrix) {
    Mat4 model;
    Mat4::fromRTS(Quaternion(Vec3(1, 2, 3), 0.7F), Vec3(5, 6, 7), Vec3(2, 0.5F, 3), &model);
    // m[4] is row 0 of column 1, so this adds some of y to x.
    model.m[4] += 0.4F; // shear, so that the normal matrix differs from the rotation-scale part
    Mat4 normal;
    Mat4::inverseTranspose(model, &normal);
    // N^T * M3 = I on the 3 x 3 block; the rest is the identity.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0F;
            // Dot product of column r of the normal matrix with column c of the model, which is
            // entry (r, c) of the transposed normal matrix times the model.
            for (int k = 0; k < 3; ++k) sum += normal.m[r * 4 + k] * model.m[c * 4 + k];
            EXPECT_NEAR(sum, r == c ? 1.0F : 0.0F, 1e-5F) << r << "," << c;
        }
    }
    // Only the 3 x 3 block is filled; translation and projective parts are those of the identity.
    for (const int i : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(normal.m[i], 0.0F) << i;
    EXPECT_EQ(normal.m[15], 1.0F);
}

TEST(Mat4Test, ProductOrderAndAliasing) {
    Mat4 t;
    t.translate(1.0F, 2.0F, 3.0F);
    Mat4 s;
    s.scale(2.0F, 2.0F, 2.0F);
    Mat4 ts;
    // The right operand acts first: (1, 1, 1) is scaled to (2, 2, 2) and then moved by (1, 2, 3)
    // to (3, 4, 5).
    Mat4::multiply(t, s, &ts); // scale first, then translate
    Vec3 p;
    p.transformMat4(Vec3(1.0F, 1.0F, 1.0F), ts);
    EXPECT_EQ(p, Vec3(3.0F, 4.0F, 5.0F));

    const Mat4 b(kGeneral.getInversed());
    Mat4 separate;
    // The product into separate storage is the reference. Writing into either operand must give
    // the same floats, which fails if an input entry is overwritten before its last use.
    qz::math::multiplyMatrix(kGeneral.m, b.m, separate.m);
    Mat4 intoA(kGeneral);
    qz::math::multiplyMatrix(intoA.m, b.m, intoA.m);
    EXPECT_EQ(intoA, separate);
    Mat4 intoB(b);
    qz::math::multiplyMatrix(kGeneral.m, intoB.m, intoB.m);
    EXPECT_EQ(intoB, separate);
    Mat4 self(kGeneral);
    self.multiply(b);
    EXPECT_EQ(self, separate);

    Mat4 tr(kGeneral);
    tr.transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(tr.m[c * 4 + r], kGeneral.m[r * 4 + c]);
}

TEST(Mat4Test, ScaleAndTranslateIntoAnOutputKeepTheSource) {
    const Mat4 source(kGeneral);
    Mat4 out;
    source.translate(1.0F, -1.0F, 2.0F, &out);
    EXPECT_EQ(source, kGeneral);
    Vec4 origin(0.0F, 0.0F, 0.0F, 1.0F);
    // The new translation is applied before the source matrix, so moving the origin must equal
    // transforming the point (1, -1, 2) directly.
    out.transformVector(&origin);
    Vec4 direct(1.0F, -1.0F, 2.0F, 1.0F);
    kGeneral.transformVector(&direct);
    EXPECT_EQ(origin, direct);

    source.scale(2.0F, 3.0F, 4.0F, &out);
    for (int r = 0; r < 4; ++r) {
        // Scaling on the right multiplies whole columns: x by 2 and z by 4, including their
        // bottom-row entries. The translation column stays as it was.
        EXPECT_EQ(out.m[r], kGeneral.m[r] * 2.0F);
        EXPECT_EQ(out.m[8 + r], kGeneral.m[8 + r] * 4.0F);
        EXPECT_EQ(out.m[12 + r], kGeneral.m[12 + r]);
    }
}

TEST(Mat4Test, PointTransformDividesByWOnlyWhenItCan) {
    struct Case {
        const char *name;
        float w;           // bottom-right entry; the rest of the bottom row is 0
        Vec3 expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Before division the point is (1, 2, 3) + (2, 2, 2) = (3, 4, 5). A w of 2 halves it. A w that
    // is zero, close to zero or NaN leaves it undivided, while an infinite w has the reciprocal 0.
    const Case cases[] = {
        {"w = 2", 2.0F, {1.5F, 2.0F, 2.5F}},
        {"w = 0, undivided", 0.0F, {3.0F, 4.0F, 5.0F}},
        {"w tiny, undivided", 1e-7F, {3.0F, 4.0F, 5.0F}},
        {"w NaN, undivided", std::numeric_limits<float>::quiet_NaN(), {3.0F, 4.0F, 5.0F}},
        {"w infinite, zeros", inf, {0.0F, 0.0F, 0.0F}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Translation (2, 2, 2) on the identity's upper block.
        const Mat4 m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 2, 2, c.w);
        Vec3 out;
        Vec3::transformMat4(Vec3(1.0F, 2.0F, 3.0F), m, &out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(Mat4Test, DecomposeRecoversRotationTranslationAndScale) {
    Quaternion q(Vec3(0.2F, -1.0F, 0.4F), 2.1F);
    const Vec3 t(1.0F, -2.0F, 3.5F);
    Mat4 m;
    Mat4::fromRTS(q, t, Vec3(2.0F, 3.0F, 4.0F), &m);
    Vec3 scale, translation;
    // Not a valid rotation, so it can't be mistaken for a result if the call leaves it untouched.
    Quaternion rotation(9, 9, 9, 9);
    ASSERT_TRUE(m.decompose(&scale, &rotation, &translation));
    EXPECT_EQ(translation, t);
    EXPECT_NEAR(scale.x, 2.0F, 1e-5F);
    EXPECT_NEAR(scale.y, 3.0F, 1e-5F);
    EXPECT_NEAR(scale.z, 4.0F, 1e-5F);
    // q and -q describe the same rotation and the decomposition may return either. The sign of w
    // picks the one to compare with; this works because w is well away from zero here.
    const float sign = rotation.w * q.w < 0.0F ? -1.0F : 1.0F;
    EXPECT_NEAR(rotation.x, sign * q.x, 1e-5F);
    EXPECT_NEAR(rotation.y, sign * q.y, 1e-5F);
    EXPECT_NEAR(rotation.z, sign * q.z, 1e-5F);
    EXPECT_NEAR(rotation.w, sign * q.w, 1e-5F);

    // The same through the reordered form and the quaternion constructor.
    Quaternion viaRTS;
    Vec3 s2, t2;
    // The argument order here is rotation, translation, scale, but decompose takes scale,
    // rotation, translation. Scale and translation have the same type, so the compiler won't
    // notice a swap.
    ASSERT_TRUE(m.toRTS(&viaRTS, &t2, &s2));
    EXPECT_EQ(viaRTS, rotation);
    EXPECT_EQ(Quaternion(m), rotation);
}

TEST(Mat4Test, DecomposeCoversEveryTraceBranch) {
    // Rotations by pi about x, y and z make the trace negative and pick each axis branch in turn.
    const Vec3 axes[] = {Vec3::UNIT_X, Vec3::UNIT_Y, Vec3::UNIT_Z, Vec3(1, 1, 0)};
    for (const Vec3 &axis : axes) {
        // The trace of a rotation by angle a is 1 + 2 cos a, here -1. The last axis has equal x
        // and y parts and so tests a tie.
        const Quaternion q(axis, kPi);
        Mat4 m;
        Mat4::fromRT(q, Vec3(), &m);
        Quaternion back;
        ASSERT_TRUE(m.getRotation(&back));
        // Compares a rotated vector and not the quaternions, because w is close to zero here and
        // can't settle the sign.
        Vec3 v(0.3F, 0.5F, -0.7F);
        Vec3 expected = v;
        expected.transformQuat(q);
        v.transformQuat(back);
        EXPECT_NEAR(v.x, expected.x, 1e-5F);
        EXPECT_NEAR(v.y, expected.y, 1e-5F);
        EXPECT_NEAR(v.z, expected.z, 1e-5F);
    }
}

TEST(Mat4Test, DecomposeMirrorAndDegenerateMatrices) {
    const Mat4 mirror(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    Vec3 scale;
    Quaternion rotation(9, 9, 9, 9);
    ASSERT_TRUE(mirror.decompose(&scale, &rotation, nullptr));
    // The determinant is -1, which no rotation can have, so the mirroring is put into the x scale
    // and the rotation stays the identity. A null output is simply skipped.
    EXPECT_EQ(scale, Vec3(-1.0F, 1.0F, 1.0F));
    EXPECT_EQ(rotation, Quaternion::IDENTITY);

    const Mat4 flat(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1); // zero y column
    rotation.set(9, 9, 9, 9);
    Vec3 translation;
    // Although the result is false, scale and translation are still filled in, and the rotation is
    // set to the identity because a zero column has no direction.
    EXPECT_FALSE(flat.decompose(&scale, &rotation, &translation));
    EXPECT_EQ(scale, Vec3(1.0F, 0.0F, 1.0F));
    EXPECT_EQ(rotation, Quaternion::IDENTITY);
    EXPECT_EQ(translation, Vec3(7.0F, 8.0F, 9.0F));
    // The constructor cannot return false, so a matrix without a usable rotation gives the
    // identity.
    EXPECT_EQ(Quaternion(flat), Quaternion::IDENTITY);

    // Translation only: succeeds even for the degenerate matrix and writes nothing else.
    translation = Vec3();
    EXPECT_TRUE(flat.decompose(nullptr, nullptr, &translation));
    EXPECT_EQ(translation, Vec3(7.0F, 8.0F, 9.0F));
}

TEST(Mat4Test, CopiesAndIdentity) {
    Mat4 m(kGeneral);
    Mat4 copy;
    // Returns the destination pointer, so the call can be used inside another expression.
    EXPECT_EQ(m.copyTo(&copy), &copy);
    EXPECT_EQ(copy, kGeneral);
    m.setIdentity();
    EXPECT_EQ(m, Mat4::IDENTITY);
    EXPECT_EQ(Mat4(), Mat4::IDENTITY);
    copy.set(m);
    EXPECT_EQ(copy, Mat4::IDENTITY);
}

TEST(Mat3Test, InverseTransposeAndSingular) {
    Mat3 m(2, 1, 0, 0, 1, 3, 1, 0, 1);
    const Mat3 original = m;
    m.inverse();
    Mat3 product;
    Mat3::multiply(original, m, &product);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(product.m[i], Mat3::IDENTITY.m[i], 1e-6F) << i;

    Mat3 singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
    // The second column is twice the first, so the determinant is 0. Unlike Mat4, which keeps its
    // contents and returns false, Mat3 becomes all zeros.
    singular.inverse();
    EXPECT_EQ(singular, Mat3(0, 0, 0, 0, 0, 0, 0, 0, 0));

    Mat3 t(1, 2, 3, 4, 5, 6, 7, 8, 9);
    t.transpose();
    EXPECT_EQ(t, Mat3(1, 4, 7, 2, 5, 8, 3, 6, 9));

    // multiply may write into an operand.
    Mat3 a = original;
    Mat3::multiply(a, t, &a);
    Mat3 expected;
    Mat3::multiply(original, t, &expected);
    EXPECT_EQ(a, expected);
}

TEST(Mat3Test, FromMat4AndFromQuatAgreeWithTheMat4Forms) {
    const Quaternion q(Vec3(1, -2, 0.5F), 1.3F);
    Mat4 m4;
    Mat4::fromRT(q, Vec3(4, 5, 6), &m4);
    Mat3 block;
    Mat3::fromMat4(m4, &block);
    Mat3 fromQ;
    Mat3::fromQuat(q, &fromQ);
    // Exact equality requires the 3 x 3 and 4 x 4 builders to use the same arithmetic, not merely
    // equivalent formulas.
    EXPECT_EQ(block, fromQ);

    // transformMat3 rotates like the quaternion.
    Vec3 v;
    v.transformMat3(Vec3(1, 2, 3), fromQ);
    Vec3 expected(1, 2, 3);
    expected.transformQuat(q);
    EXPECT_NEAR(v.x, expected.x, 1e-5F);
    EXPECT_NEAR(v.y, expected.y, 1e-5F);
    EXPECT_NEAR(v.z, expected.z, 1e-5F);
}

TEST(Mat3Test, FromViewUpBuildsAnOrthonormalBasisOrTheIdentity) {
    Mat3 out(2, 2, 2, 2, 2, 2, 2, 2, 2);
    Mat3::fromViewUp(Vec3(0, 0, -1), Vec3::UNIT_Y, &out);
    // The columns are the x, y and z axes. z is the view (0, 0, -1), x is up cross view = (-1, 0,
    // 0), and y is z cross x = (0, 1, 0).
    EXPECT_EQ(out, Mat3(-1, 0, 0, 0, 1, 0, 0, 0, -1));

    // In each case up cross view is the zero vector, so there is no x axis to build from.
    const struct {
        const char *name;
        Vec3 view, up;
    } degenerate[] = {
        {"view parallel to up", {0, 1, 0}, {0, 1, 0}},
        {"view opposite to up", {0, -1, 0}, {0, 1, 0}},
        {"zero view", {0, 0, 0}, {0, 1, 0}},
        {"zero up", {1, 0, 0}, {0, 0, 0}},
    };
    for (const auto &c : degenerate) {
        // Refilled for each case; otherwise the identity left by the previous one would let a call
        // that writes nothing pass.
        out = Mat3(2, 2, 2, 2, 2, 2, 2, 2, 2);
        Mat3::fromViewUp(c.view, c.up, &out);
        EXPECT_EQ(out, Mat3::IDENTITY) << c.name;
    }
}

TEST(MatrixLayoutTest, ColumnMajorStorage) {
    // Row r, column c at m[c * 4 + r]: the translation sits in m[12..14].
    Mat4 m;
    m.translate(7.0F, 8.0F, 9.0F);
    EXPECT_EQ(m.m[12], 7.0F);
    EXPECT_EQ(m.m[13], 8.0F);
    EXPECT_EQ(m.m[14], 9.0F);
    // Checked at compile time, which also requires these constants to stay usable in constant
    // expressions.
    static_assert(Mat3::IDENTITY.m[4] == 1.0F && Mat4::IDENTITY.m[15] == 1.0F && Mat4::IDENTITY.m[1] == 0.0F);
}

} // namespace
