#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "gi/LightProbe.h"
#include "gi/ProbeFixtures.h"
#include "gi/SH.h"

namespace {

using namespace qz;
using namespace qz::gi;
using namespace qz::gi::testing;

TEST(LightProbeSolvers, Cubic) {
    const struct {
        float a, b, c, root;
    } cases[] = {
        {0, 0, -8, 2},   // one real root
        {-6, 11, -6, 3}, // roots 1, 2, 3: the first candidate of three is the largest
        {3, 3, 1, 0},    // (t + 1)³: no non-negative root
        {0, -3, 2, 1},   // (t - 1)²(t + 2): a double root
        {2, -5, -6, 2},  // roots -3, -1, 2
    };
    for (const auto &c : cases) {
        EXPECT_NEAR(solveCubic(c.a, c.b, c.c), c.root, 1e-5F) << c.a << " " << c.b << " " << c.c;
    }
}

TEST(LightProbeSolvers, Quadratic) {
    const struct {
        float a, b, c, root;
    } cases[] = {
        {0, 2, -4, 2},     // linear
        {0, 0, 5, 0},      // nothing to solve
        {0, 2, 4, -2},     // linear roots are taken whatever their sign
        {1, -3, 2, 1},     // roots 1 and 2: the smaller
        {1, 2, -3, 1},     // roots -3 and 1: the non-negative one
        {1, 0, 1, 0},      // no real root
        {1e-7F, 1, -2, 2}, // a vanishing leading term keeps the near root, not the far one at -1e7
        {-1e-7F, 1, -2, 2},
    };
    for (const auto &c : cases) {
        EXPECT_NEAR(solveQuadratic(c.a, c.b, c.c), c.root, 1e-5F) << c.a << " " << c.b << " " << c.c;
    }
}

struct Built {
    IntrusivePtr<LightProbesData> data{new LightProbesData()};
    explicit Built(const std::vector<Vec3> &points) {
        data->updateProbes(points);
        data->updateTetrahedrons();
    }
    const std::vector<Vertex> &probes() const { return data->_probes; }
    const Tetrahedron &at(int32_t i) const { return data->_tetrahedrons[i]; }
    Vec3 position(int32_t probe) const { return data->_probes[probe].position; }
};

// Inside: four non-negative weights summing to 1 that rebuild the point from the tetrahedron's probes.
void expectInside(const Built &b, int32_t found, const Vec4 &w, const Vec3 &x) {
    const Tetrahedron &t = b.at(found);
    ASSERT_TRUE(t.isInnerTetrahedron());
    EXPECT_GE(std::min({w.x, w.y, w.z, w.w}), 0.0F);
    EXPECT_NEAR(w.x + w.y + w.z + w.w, 1.0F, 1e-5F);
    Vec3 rebuilt = add(add(scaled(b.position(t.vertex0), w.x), scaled(b.position(t.vertex1), w.y)),
                       add(scaled(b.position(t.vertex2), w.z), scaled(b.position(t.vertex3), w.w)));
    EXPECT_NEAR(rebuilt.distanceSquared(x), 0.0F, 1e-8F);
}

// Outside: (u, v, w, 0) summing to 1, and some height t >= 0 along the probe normals at which the weights rebuild
// the point from the moved hull triangle. t is found here by least squares, not by the cell's cubic.
void expectOutside(const Built &b, int32_t found, const Vec4 &w, const Vec3 &x) {
    const Tetrahedron &t = b.at(found);
    ASSERT_TRUE(t.isOuterCell());
    EXPECT_EQ(w.w, 0.0F);
    EXPECT_GE(std::min({w.x, w.y, w.z}), -1e-4F);
    EXPECT_NEAR(w.x + w.y + w.z, 1.0F, 1e-5F);
    const Vertex &v0 = b.probes()[t.vertex0];
    const Vertex &v1 = b.probes()[t.vertex1];
    const Vertex &v2 = b.probes()[t.vertex2];
    const Vec3 base = add(add(scaled(v0.position, w.x), scaled(v1.position, w.y)), scaled(v2.position, w.z));
    const Vec3 lift = add(add(scaled(v0.normal, w.x), scaled(v1.normal, w.y)), scaled(v2.normal, w.z));
    const Vec3 rest = sub(x, base);
    const float height = rest.dot(lift) / lift.dot(lift);
    EXPECT_GE(height, -1e-4F);
    const float miss = std::sqrt(sub(rest, scaled(lift, height)).lengthSquared());
    EXPECT_LT(miss, 1e-3F * (1.0F + height)) << "height " << height;
}

TEST(LightProbeWeights, FourProbes) {
    const Built b(cornerTetrahedron());
    ASSERT_EQ(b.data->_tetrahedrons.size(), 5U);
    Vec4 w;
    const Vec3 inside(0.1F, 0.2F, 0.3F);
    const int32_t found = b.data->getInterpolationWeights(inside, 0, w);
    EXPECT_EQ(found, 0);
    expectInside(b, found, w, inside);

    // Outside every face and corner: the walk leaves through the face and lands in an outer cell.
    for (const Vec3 &x : {Vec3(2, 2, 2), Vec3(-1, 0.2F, 0.2F), Vec3(0.3F, -2, 0.1F), Vec3(0.2F, 0.2F, -0.5F),
                          Vec3(-1, -1, -1), Vec3(3, 0.1F, 0.1F)}) {
        SCOPED_TRACE(std::to_string(x.x) + " " + std::to_string(x.y) + " " + std::to_string(x.z));
        const int32_t cell = b.data->getInterpolationWeights(x, 0, w);
        expectOutside(b, cell, w, x);
    }
}

TEST(LightProbeWeights, StartIndex) {
    const Built b(cornerTetrahedron());
    const Vec3 x(0.25F, 0.25F, 0.25F);
    Vec4 expected;
    ASSERT_EQ(b.data->getInterpolationWeights(x, 0, expected), 0);
    // A start outside the list starts at 0; a start in an outer cell walks back in through neighbour 3.
    for (int32_t start : {-1, 5, 1000, 1, 4}) {
        Vec4 w;
        EXPECT_EQ(b.data->getInterpolationWeights(x, start, w), 0) << start;
        EXPECT_EQ(w, expected) << start;
    }
    Vec4 untouched(9, 9, 9, 9);
    LightProbesData none;
    EXPECT_EQ(none.getInterpolationWeights(x, 3, untouched), 0);
    EXPECT_EQ(untouched, Vec4(9, 9, 9, 9));
}

// Points inside and outside probe sets of several shapes: the walk from anywhere ends where the point is.
TEST(LightProbeWeights, WalkFindsThePoint) {
    const struct {
        const char *name;
        std::vector<Vec3> points;
        Vec3 centre;
        float radius;
    } cases[] = {
        // Flat hull faces: parallel probe normals make most outer cells degenerate.
        {"lattice", lattice(4, 1.0F), {1.5F, 1.5F, 1.5F}, 1.5F},
        {"cloud", randomCloud(120, 4.0F, 11), {0, 0, 0}, 2.0F},
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0F, 1.0F);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Built b(c.points);
        const auto n = static_cast<int32_t>(b.data->_tetrahedrons.size());
        for (int i = 0; i < 200; ++i) {
            const Vec3 dir = Vec3(u(rng), u(rng), u(rng)).getNormalized();
            const bool inside = i % 2 == 0;
            // Inside: within the hull's inscribed ball; outside: far beyond the hull.
            const float r = inside ? c.radius * 0.9F * std::fabs(u(rng)) : 10.0F + 30.0F * std::fabs(u(rng));
            const Vec3 x = add(c.centre, scaled(dir, r));
            Vec4 w;
            const int32_t start = static_cast<int32_t>(rng() % static_cast<unsigned>(n));
            const int32_t found = b.data->getInterpolationWeights(x, start, w);
            SCOPED_TRACE("point " + std::to_string(i) + " from " + std::to_string(start));
            if (inside) {
                expectInside(b, found, w, x);
            } else {
                expectOutside(b, found, w, x);
            }
        }
    }
}

// Tetrahedra set from script may name anything: the walk stops instead of reading outside the lists.
TEST(LightProbeWeights, MalformedTetrahedra) {
    const Built good(cornerTetrahedron());
    const struct {
        const char *name;
        void (*spoil)(std::vector<Tetrahedron> &);
    } cases[] = {
        {"no neighbours", [](std::vector<Tetrahedron> &t) { for (auto &x : t) x.neighbours = {-1, -1, -1, -1}; }},
        {"neighbour beyond the list",
         [](std::vector<Tetrahedron> &t) { for (auto &x : t) x.neighbours = {99, 99, 99, 99}; }},
        {"probe beyond the list", [](std::vector<Tetrahedron> &t) { for (auto &x : t) x.vertex1 = 42; }},
        {"negative probe", [](std::vector<Tetrahedron> &t) { for (auto &x : t) x.vertex0 = -7; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LightProbesData data;
        data._probes = good.probes();
        data._tetrahedrons = good.data->_tetrahedrons;
        c.spoil(data._tetrahedrons);
        for (auto &p : data._probes) p.coefficients.assign(9, Vec3(1, 1, 1));
        Vec4 w;
        const int32_t found = data.getInterpolationWeights(Vec3(5, 5, 5), 0, w);
        EXPECT_TRUE(found >= 0 && found < 5);
        std::vector<Vec3> coefficients;
        data.getInterpolationSHCoefficients(found, w, coefficients);
    }
}

std::vector<Vec3> coefficientsOf(float base) {
    std::vector<Vec3> c;
    for (int k = 0; k < 9; ++k) c.emplace_back(base + k, base + 10 * k, base - k);
    return c;
}

TEST(LightProbeCoefficients, Blending) {
    Built b(cornerTetrahedron());
    for (size_t i = 0; i < 4; ++i) b.data->_probes[i].coefficients = coefficientsOf(static_cast<float>(100 * i));
    const Tetrahedron &inner = b.at(0);
    const Tetrahedron &cell = b.at(1);
    const Vec4 w(0.1F, 0.2F, 0.3F, 0.4F);

    auto expected = [&](const Tetrahedron &t, bool withFourth) {
        std::vector<Vec3> out;
        const int32_t v[4] = {t.vertex0, t.vertex1, t.vertex2, t.vertex3};
        const float weights[4] = {w.x, w.y, w.z, w.w};
        for (int k = 0; k < 9; ++k) {
            Vec3 sum;
            for (int j = 0; j < (withFourth ? 4 : 3); ++j) {
                sum = add(sum, scaled(b.probes()[v[j]].coefficients[k], weights[j]));
            }
            out.push_back(sum);
        }
        return out;
    };
    std::vector<Vec3> c;
    ASSERT_TRUE(b.data->getInterpolationSHCoefficients(0, w, c));
    ASSERT_EQ(c.size(), 9U);
    const std::vector<Vec3> innerExpected = expected(inner, true);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(c[k].distanceSquared(innerExpected[k]), 0.0F, 1e-6F) << k;
    // An outer cell blends three probes; w belongs to none.
    ASSERT_TRUE(b.data->getInterpolationSHCoefficients(1, w, c));
    const std::vector<Vec3> cellExpected = expected(cell, false);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(c[k].distanceSquared(cellExpected[k]), 0.0F, 1e-6F) << k;
}

TEST(LightProbeCoefficients, Refusals) {
    const struct {
        const char *name;
        void (*setUp)(LightProbesData &);
        int32_t index;
    } cases[] = {
        {"no coefficients", [](LightProbesData &) {}, 0},
        {"no tetrahedra", [](LightProbesData &d) { d._tetrahedrons.clear(); }, 0},
        {"index beyond the list", [](LightProbesData &) {}, 5},
        {"negative index", [](LightProbesData &) {}, -1},
        {"a probe with eight coefficients",
         [](LightProbesData &d) { d._probes[d._tetrahedrons[0].vertex2].coefficients.resize(8); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Built b(cornerTetrahedron());
        if (std::string(c.name) != "no coefficients") {
            for (auto &p : b.data->_probes) p.coefficients = coefficientsOf(1.0F);
        }
        c.setUp(*b.data);
        std::vector<Vec3> untouched{Vec3(7, 7, 7)};
        EXPECT_FALSE(b.data->getInterpolationSHCoefficients(c.index, Vec4(0.25F, 0.25F, 0.25F, 0.25F), untouched));
        EXPECT_EQ(untouched.size(), 1U);
    }
}

TEST(LightProbesData, Lists) {
    LightProbesData data;
    EXPECT_TRUE(data.empty());
    data.updateProbes(cornerTetrahedron());
    EXPECT_TRUE(data.empty()); // probes without tetrahedra
    EXPECT_FALSE(data.hasCoefficients());
    data.updateTetrahedrons();
    EXPECT_FALSE(data.empty());
    EXPECT_FALSE(data.hasCoefficients());
    data._probes[0].coefficients = coefficientsOf(0);
    EXPECT_TRUE(data.hasCoefficients());
    // Fresh probes: the old normals and coefficients go.
    data.updateProbes({{5, 5, 5}});
    ASSERT_EQ(data._probes.size(), 1U);
    EXPECT_EQ(data._probes[0].normal, Vec3());
    EXPECT_TRUE(data._probes[0].coefficients.empty());
    data.reset();
    EXPECT_TRUE(data._probes.empty() && data._tetrahedrons.empty());
}

} // namespace
