/*
 * Checks vector, colour and scalar helpers, with most attention to the input where floats behave
 * oddly: NaN, infinity, negative zero and zero length. Functions with an output pointer are also
 * called with that pointer aimed at an operand. The hash tests tie hashing to equality, since an
 * unordered map finds a key only if equal keys hash alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "math/Color.h"
#include "math/MathUtil.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

namespace {

using qz::Color;
using qz::Vec3;
using qz::Vec4;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Vec3Test, NormalizeScalesToUnitAndLeavesZeroAndNaNAlone) {
    Vec3 v(3.0F, 0.0F, 4.0F);
    v.normalize();
    // The length is 5, so the parts become 3/5 and 4/5.
    EXPECT_EQ(v, Vec3(0.6F, 0.0F, 0.8F));

    Vec3 zero;
    zero.normalize();
    EXPECT_EQ(zero, Vec3(0.0F, 0.0F, 0.0F));

    const Vec3 withNaN(kNaN, 1.0F, 0.0F);
    const Vec3 n = withNaN.getNormalized();
    EXPECT_TRUE(std::isnan(n.x));
    // NaN never compares equal, so x is tested with isnan and y shows that the vector was left
    // alone.
    EXPECT_EQ(n.y, 1.0F); // unchanged, not scaled by a NaN factor
}

TEST(Vec3Test, CrossMayWriteIntoEitherOperand) {
    const Vec3 a(1.0F, 2.0F, 3.0F);
    const Vec3 b(-4.0F, 5.0F, 0.5F);
    Vec3 separate;
    Vec3::cross(a, b, &separate);
    // Each part needs the other two parts of both operands, so writing x straight into an operand
    // would spoil the later y and z.
    EXPECT_EQ(separate, Vec3(2.0F * 0.5F - 3.0F * 5.0F, 3.0F * -4.0F - 1.0F * 0.5F, 1.0F * 5.0F - 2.0F * -4.0F));

    Vec3 intoA = a;
    Vec3::cross(intoA, b, &intoA);
    EXPECT_EQ(intoA, separate);
    Vec3 intoB = b;
    Vec3::cross(a, intoB, &intoB);
    EXPECT_EQ(intoB, separate);
}

TEST(Vec3Test, MaxAndMinPreferTheNumberOverNaN) {
    Vec3 out;
    Vec3::max(Vec3(kNaN, 1.0F, 2.0F), Vec3(0.0F, 3.0F, -1.0F), &out);
    // Works part by part: x takes the 0 because the other value is NaN, y is max(1, 3) and z is
    // max(2, -1).
    EXPECT_EQ(out, Vec3(0.0F, 3.0F, 2.0F));
    Vec3::min(Vec3(kNaN, 1.0F, 2.0F), Vec3(0.0F, 3.0F, -1.0F), &out);
    EXPECT_EQ(out, Vec3(0.0F, 1.0F, -1.0F));
}

TEST(Vec3Test, DifferenceConstructorAndDistances) {
    const Vec3 from(1.0F, 2.0F, 3.0F);
    const Vec3 to(4.0F, 6.0F, 3.0F);
    // The two-point constructor gives second minus first, here (4, 6, 3) - (1, 2, 3). Vec4 below
    // follows the same order.
    EXPECT_EQ(Vec3(from, to), Vec3(3.0F, 4.0F, 0.0F));
    EXPECT_EQ(from.distanceSquared(to), 25.0F);
    EXPECT_EQ(Vec3::distance(from, to), 5.0F);
    EXPECT_EQ(Vec4(Vec4(1, 2, 3, 4), Vec4(0, 0, 0, 0)), Vec4(-1, -2, -3, -4));
}

TEST(Vec3Test, SharedConstants) {
    static_assert(Vec3::ONE == Vec3(1, 1, 1) && Vec3::FORWARD == Vec3(0, 0, -1));
    static_assert(Vec3::UNIT_X == Vec3(1, 0, 0) && Vec3::UNIT_Y == Vec3(0, 1, 0) && Vec3::UNIT_Z == Vec3(0, 0, 1));
    EXPECT_EQ(Vec3::ZERO, Vec3());
}

TEST(ApproxEqualTest, RelativeToleranceWithInfinityAndNaNNeverEqual) {
    struct Case {
        float a, b, epsilon;
        bool expected;
    };
    // The tolerance is epsilon times the larger magnitude, but at least epsilon itself, as the
    // case near zero shows. Equality counts as within it, so -2 and -2 match with an epsilon of 0.
    // Infinities need care: their own tolerance would be infinite and would accept a finite
    // number.
    const Case cases[] = {
        {1e-7F, 0.0F, 1e-6F, true},        // absolute near zero
        {1000.0F, 1000.5F, 1e-6F, false},  // tolerance is only 0.0010005
        {1000.0F, 1000.0009F, 1e-6F, true}, // within 1000.0009 * 1e-6
        {kInf, kInf, 1.0F, false},
        {kInf, 1.0F, 1.0F, false},
        {kNaN, kNaN, 1.0F, false},
        {1.0F, kNaN, 1.0F, false},
        {-2.0F, -2.0F, 0.0F, true},
        {1.0F, 1.0F + qz::math::FLOAT_EPSILON, qz::math::FLOAT_EPSILON, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(qz::math::approxEqual(c.a, c.b, c.epsilon), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(Vec4Test, InPlaceScaleSubtractAndDot) {
    Vec4 v(1.0F, -2.0F, 3.0F, 0.5F);
    // 1 * 2 - 2 * 1 + 3 * 1 + 0.5 * 4 = 5.
    EXPECT_EQ(v.dot(Vec4(2.0F, 1.0F, 1.0F, 4.0F)), 5.0F);
    v.scale(2.0F);
    EXPECT_EQ(v, Vec4(2.0F, -4.0F, 6.0F, 1.0F));
    v.subtract(Vec4(1.0F, 1.0F, 1.0F, 1.0F));
    EXPECT_EQ(v, Vec4(1.0F, -5.0F, 5.0F, 0.0F));
}

TEST(Vec4HashTest, MatchesTheFoldedBlockStep) {
    // Reference values from an independent implementation of the fold and Murmur3 block step.
    const qz::Vec4Hash hash;
    // Fixed values pin the hash down, so any change to the mixing or to the order of the parts
    // shows up here.
    EXPECT_EQ(hash(Vec4(0.0F, 0.0F, 1.0F, 1.0F)), 0x2eb589c0U);
    EXPECT_EQ(hash(Vec4(0.25F, 0.5F, 0.75F, 1.0F)), 0xc809ea84U);
    EXPECT_EQ(hash(Vec4()), 0xa9737b56U);
}

TEST(Vec4HashTest, KeysEqualUnderOperatorEqualsFindEachOther) {
    // A viewport at x = -0 must find the cache entry made for x = 0.
    std::unordered_map<Vec4, int, qz::Vec4Hash> cache;
    cache[Vec4(0.0F, 0.0F, 1.0F, 1.0F)] = 7;
    // -0 equals 0 but has a different sign bit, so hashing the raw bits would send the two keys to
    // different hashes.
    const Vec4 negativeZero(-0.0F, -0.0F, 1.0F, 1.0F);
    ASSERT_EQ(negativeZero, Vec4(0.0F, 0.0F, 1.0F, 1.0F));
    EXPECT_EQ(qz::Vec4Hash{}(negativeZero), qz::Vec4Hash{}(Vec4(0.0F, 0.0F, 1.0F, 1.0F)));
    // count does not insert, unlike the index operator, so the size of 2 below comes from the two
    // assignments alone.
    EXPECT_EQ(cache.count(negativeZero), 1U);
    cache[Vec4(0.0F, 0.0F, 0.5F, 1.0F)] = 8;
    EXPECT_EQ(cache.size(), 2U);
}

TEST(ColorTest, PackedFormAndChannelArithmetic) {
    const Color unpacked(0x80FF0000U);
    // Alpha is the top byte and red the lowest: 0x80 is alpha 128, 0xFF is blue 255, and green and
    // red are 0.
    EXPECT_EQ(unpacked, Color(0, 0, 255, 128));
    EXPECT_EQ(unpacked.toPacked(), 0x80FF0000U);

    // The packed form is the little-endian image of the bytes in memory.
    const Color c(1, 2, 3, 4);
    uint32_t memoryImage = 0;
    std::memcpy(&memoryImage, &c, sizeof(c));
    // For (1, 2, 3, 4) both are 0x04030201. This holds on a little-endian machine and needs r, g,
    // b, a to lie in memory in that order without gaps.
    EXPECT_EQ(memoryImage, c.toPacked());

    // Second minus first, as with the vectors, and wrapping within a byte: 5 - 10 = -5 becomes
    // 251.
    EXPECT_EQ(Color(Color(10, 0, 0, 0), Color(5, 0, 0, 0)).r, 251);
    EXPECT_EQ(Color(), Color(0, 0, 0, 0));

    Vec4 v;
    EXPECT_EQ(Color(255, 0, 51, 255).toVec4(&v), &v);
    // Each channel is divided by 255, so 51 gives 0.2.
    EXPECT_EQ(v, Vec4(1.0F, 0.0F, 0.2F, 1.0F));
}

TEST(MathUtilTest, LerpWeightsTheEnds) {
    EXPECT_EQ(qz::math::lerp(2.0F, 10.0F, 0.0F), 2.0F);
    EXPECT_EQ(qz::math::lerp(2.0F, 10.0F, 1.0F), 10.0F);
    // 2 * 0.75 + 10 * 0.25 = 4. At weights 0 and 1 the ends must come back exactly.
    EXPECT_EQ(qz::math::lerp(2.0F, 10.0F, 0.25F), 4.0F);
}

} // namespace
