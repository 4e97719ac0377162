/*
 * Checks the spherical harmonics used for light probes, from the nine basis functions up to the
 * floats a model receives. The first two tests evaluate the functions themselves, at chosen
 * directions and integrated over the sphere. The next two take sets of nine coefficients through
 * packing into a 28-float block and through damping by band. The last runs the whole chain on a
 * tetrahedron of probes, and takes its expected block from the damping and packing calls tested
 * before it, so a fault there shows in their own tests first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gi/LightProbe.h"
#include "gi/ProbeFixtures.h"
#include "gi/SH.h"

namespace {

using namespace qz;
using namespace qz::gi;
using namespace qz::gi::testing;

TEST(SH, BasisValues) {
    // The sixth function is 0.946175 * (z * z - 1/3). Along z that gives about 0.6308; for
    // directions with z = 0 it gives about -0.3154, the value below.
    const float c20 = 0.946175F * (1.0F - 0.33333334F);
    const float c20side = 0.946175F * -0.33333334F;
    const struct {
        Vec3 direction;
        float values[9];
    } cases[] = {
        {{0, 0, 1}, {0.282095F, 0, 0.488603F, 0, 0, 0, c20, 0, 0}},
        {{1, 0, 0}, {0.282095F, 0, 0, 0.488603F, 0, 0, c20side, 0, 0.546274F}},
        {{0, 1, 0}, {0.282095F, 0.488603F, 0, 0, 0, 0, c20side, 0, -0.546274F}},
        // Tells the three mixed terms apart: xy, yz, zx of (1, 2, 3) / sqrt(14) are 2/14, 6/14, 3/14.
        {Vec3(1, 2, 3).getNormalized(),
         {0.282095F, 0.488603F * 2 / std::sqrt(14.0F), 0.488603F * 3 / std::sqrt(14.0F),
          0.488603F / std::sqrt(14.0F), 1.09255F * 2 / 14, 1.09255F * 6 / 14, 0.946175F * (9.0F / 14 - 0.33333334F),
          1.09255F * 3 / 14, 0.546274F * (1.0F - 4.0F) / 14}},
    };
    for (const auto &c : cases) {
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(SH::basisFunctions[i](c.direction), c.values[i], 1e-6F) << "function " << i;
        }
    }
}

// The nine functions are orthonormal over the sphere (midpoint quadrature in latitude and longitude).
TEST(SH, BasisIsOrthonormal) {
    // One-degree cells, sampled at their centres. Each weight is the cell's solid angle,
    // sin(theta) * dtheta * dphi, so cells near the poles count for less and the weights add up to
    // about 4 pi.
    const int rows = 180;
    const int columns = 360;
    double integral[9][9] = {};
    for (int r = 0; r < rows; ++r) {
        const double theta = (r + 0.5) * M_PI / rows;
        const double weight = std::sin(theta) * (M_PI / rows) * (2 * M_PI / columns);
        for (int c = 0; c < columns; ++c) {
            const double phi = (c + 0.5) * 2 * M_PI / columns;
            const Vec3 d(static_cast<float>(std::sin(theta) * std::cos(phi)),
                         static_cast<float>(std::sin(theta) * std::sin(phi)), static_cast<float>(std::cos(theta)));
            float y[9];
            for (int i = 0; i < 9; ++i) y[i] = SH::basisFunctions[i](d);
            for (int i = 0; i < 9; ++i) {
                for (int j = 0; j < 9; ++j) integral[i][j] += weight * y[i] * y[j];
            }
        }
    }
    for (int i = 0; i < 9; ++i) {
        for (int j = 0; j < 9; ++j) EXPECT_NEAR(integral[i][j], i == j ? 1.0 : 0.0, 2e-4) << i << " " << j;
    }
}

// All 27 numbers differ, so a swapped index or channel in the packing changes the result. For
// example, k = 3 gives (4, 40, -400).
std::vector<Vec3> distinctCoefficients() {
    std::vector<Vec3> c;
    for (int k = 0; k < 9; ++k) c.emplace_back(1.0F + k, 10.0F * (1 + k), -100.0F * (1 + k));
    return c;
}

TEST(SH, UniformBlockPacking) {
    const std::vector<Vec3> c = distinctCoefficients();
    // The block, written out: per channel (x, y, z = red, green, blue) the band-1 terms in the order 3, 1, 2 and
    // the constant, which also carries -c6/3; then 4, 5, 6, 7; then c8's three channels and a zero.
    const float C0 = 0.0897936F, C1 = 0.155527F, C4 = 0.347769F, C6 = 0.301177F, C8 = 0.173884F;
    std::vector<float> expected;
    for (int ch = 0; ch < 3; ++ch) {
        auto at = [&](int k) { return ch == 0 ? c[k].x : (ch == 1 ? c[k].y : c[k].z); };
        // For red this is 4 * C1, 2 * C1, 3 * C1 and then 0.0897936 * 1 - 0.301177 * 7 / 3, about
        // -0.61295.
        expected.insert(expected.end(), {at(3) * C1, at(1) * C1, at(2) * C1, C0 * at(0) - (C6 * at(6)) / 3.0F});
    }
    for (int ch = 0; ch < 3; ++ch) {
        auto at = [&](int k) { return ch == 0 ? c[k].x : (ch == 1 ? c[k].y : c[k].z); };
        expected.insert(expected.end(), {at(4) * C4, at(5) * C4, C6 * at(6), at(7) * C4});
    }
    expected.insert(expected.end(), {c[8].x * C8, c[8].y * C8, c[8].z * C8, 0.0F});
    ASSERT_EQ(expected.size(), 28U);

    // Packing starts at float 3, so the 28 floats fill 3 to 30. The three 5s on either side show
    // that nothing outside that range is written.
    std::vector<float> block(34, 5.0F);
    ASSERT_TRUE(SH::updateUBOData(block, 3, c));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(block[i], 5.0F);
    for (int i = 0; i < 28; ++i) EXPECT_FLOAT_EQ(block[3 + i], expected[i]) << "float " << i;
    for (int i = 31; i < 34; ++i) EXPECT_EQ(block[i], 5.0F);

    // Nothing is written when the coefficients or the floats fall short.
    std::vector<float> untouched(28, 5.0F);
    EXPECT_FALSE(SH::updateUBOData(untouched, 0, std::vector<Vec3>(8)));
    EXPECT_FALSE(SH::updateUBOData(untouched, 1, c));
    // An offset beyond the end needs its own case: 28 - 40 in unsigned arithmetic would wrap to a
    // huge remainder.
    EXPECT_FALSE(SH::updateUBOData(untouched, 40, c));
    EXPECT_EQ(untouched, std::vector<float>(28, 5.0F));
}

// The expected factors follow 1 / (1 + lambda * l^2 * (l + 1)^2) for band l. With lambda 1, band 1
// gives 1 / (1 + 4) and band 2 gives 1 / (1 + 36).
TEST(SH, ReduceRinging) {
    const struct {
        float lambda;
        float band[3];
    } cases[] = {
        {0.0F, {1, 1, 1}},
        {1.0F, {1, 1.0F / 5, 1.0F / 37}},
        {0.5F, {1, 1.0F / 3, 1.0F / 19}},
    };
    for (const auto &c : cases) {
        std::vector<Vec3> coefficients(9, Vec3(1, 2, 3));
        SH::reduceRinging(coefficients, c.lambda);
        for (int k = 0; k < 9; ++k) {
            // Band 0 is coefficient 0, band 1 is 1 to 3 and band 2 is 4 to 8.
            const float f = c.band[k == 0 ? 0 : (k < 4 ? 1 : 2)];
            EXPECT_FLOAT_EQ(coefficients[k].x, f) << c.lambda << " " << k;
            EXPECT_FLOAT_EQ(coefficients[k].z, 3 * f) << c.lambda << " " << k;
        }
    }
    // Fewer than nine coefficients are accepted, and those present are damped by their own band's
    // factor.
    std::vector<Vec3> short_(2, Vec3(1, 1, 1));
    SH::reduceRinging(short_, 1.0F);
    EXPECT_FLOAT_EQ(short_[1].x, 0.2F);
}

// A model's step: walk from its cached tetrahedron, blend, damp, pack.
TEST(SH, ModelStep) {
    LightProbes probes;
    probes._reduceRinging = 1.0F;
    std::vector<float> sh(28, 5.0F);
    int32_t index = 3;
    EXPECT_FALSE(probes.updateModelSH(Vec3(0.1F, 0.1F, 0.1F), index, sh)); // no data
    EXPECT_EQ(index, 3);

    probes._data = new LightProbesData();
    probes._data->updateProbes(cornerTetrahedron());
    probes._data->updateTetrahedrons();
    EXPECT_FALSE(probes.updateModelSH(Vec3(0.1F, 0.1F, 0.1F), index, sh)); // not baked: the index still moves
    EXPECT_EQ(index, 0);
    EXPECT_EQ(sh, std::vector<float>(28, 5.0F));

    // Equal probes blend to their own coefficients wherever the point is, inside or outside.
    const std::vector<Vec3> baked = distinctCoefficients();
    for (Vertex &v : probes._data->_probes) v.coefficients = baked;
    std::vector<Vec3> damped = baked;
    SH::reduceRinging(damped, 1.0F);
    std::vector<float> expected(28);
    ASSERT_TRUE(SH::updateUBOData(expected, 0, damped));
    for (const Vec3 &x : {Vec3(0.1F, 0.2F, 0.3F), Vec3(4, 4, 4)}) {
        // No cached tetrahedron, so the second point does not start from where the first one
        // ended.
        index = -1;
        ASSERT_TRUE(probes.updateModelSH(x, index, sh));
        // The first point's coordinates add up to 0.6, below 1, so it lies in the corner
        // tetrahedron; (4, 4, 4) lies outside. Comparing x with 1 is enough to tell these two
        // apart.
        EXPECT_EQ(probes._data->_tetrahedrons[index].isInnerTetrahedron(), x.x < 1.0F);
        // The tolerance grows with the value, because the expected floats range from below one to
        // hundreds.
        for (int i = 0; i < 28; ++i) EXPECT_NEAR(sh[i], expected[i], 1e-3F * (1.0F + std::fabs(expected[i]))) << i;
    }
}

} // namespace
