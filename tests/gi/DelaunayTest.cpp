#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "base/LogCapture.h"
#include "gi/Delaunay.h"
#include "gi/ProbeFixtures.h"

namespace {

using namespace qz;
using namespace qz::gi;
using namespace qz::gi::testing;

std::set<int32_t> verticesOf(const Tetrahedron &t) {
    std::set<int32_t> s{t.vertex0, t.vertex1, t.vertex2};
    if (t.vertex3 >= 0) s.insert(t.vertex3);
    return s;
}

int32_t vertexAt(const Tetrahedron &t, int k) {
    const int32_t v[4] = {t.vertex0, t.vertex1, t.vertex2, t.vertex3};
    return v[k];
}

float signedVolume(const std::vector<Vertex> &probes, const Tetrahedron &t) {
    const Vec3 &p3 = probes[t.vertex3].position;
    return sub(probes[t.vertex0].position, p3).dot(
               cross(sub(probes[t.vertex1].position, p3), sub(probes[t.vertex2].position, p3))) /
           6.0F;
}

// What every build must hold: indices in range, neighbour links that agree both ways, outer cells standing on
// a face of their inner tetrahedron with their normal pointing away from it.
// Nearly coplanar probes (a turned lattice) may give flat tetrahedra; `solid` asks for none.
void expectConsistent(const std::vector<Vertex> &probes, const std::vector<Tetrahedron> &tets, bool solid = true) {
    const auto n = static_cast<int32_t>(tets.size());
    for (int32_t i = 0; i < n; ++i) {
        const Tetrahedron &t = tets[i];
        SCOPED_TRACE("tetrahedron " + std::to_string(i));
        for (int32_t v : verticesOf(t)) ASSERT_TRUE(v >= 0 && v < static_cast<int32_t>(probes.size()));
        for (int k = 0; k < 4; ++k) {
            const int32_t j = t.neighbours[k];
            ASSERT_TRUE(j >= 0 && j < n) << "neighbour " << k;
            const auto &back = tets[j].neighbours;
            EXPECT_NE(std::find(back.begin(), back.end(), i), back.end()) << "neighbour " << k << " does not link back";
        }
        if (t.isInnerTetrahedron()) {
            if (solid) {
                EXPECT_NE(signedVolume(probes, t), 0.0F);
            }
            for (int k = 0; k < 4; ++k) {
                // Across face k lies a tetrahedron sharing the three other probes.
                std::set<int32_t> face = verticesOf(t);
                face.erase(vertexAt(t, k));
                const std::set<int32_t> other = verticesOf(tets[t.neighbours[k]]);
                EXPECT_TRUE(std::includes(other.begin(), other.end(), face.begin(), face.end())) << "face " << k;
            }
        } else {
            EXPECT_TRUE(t.vertex3 == Tetrahedron::OUTER_CELL || t.vertex3 == Tetrahedron::DEGENERATE_OUTER_CELL);
            const Tetrahedron &inner = tets[t.neighbours[3]];
            ASSERT_TRUE(inner.isInnerTetrahedron());
            const std::set<int32_t> hull = verticesOf(t);
            std::set<int32_t> rest = verticesOf(inner);
            for (int32_t v : hull) ASSERT_EQ(rest.erase(v), 1U);
            ASSERT_EQ(rest.size(), 1U);
            const Vec3 &p0 = probes[t.vertex0].position;
            const Vec3 normal = cross(sub(probes[t.vertex1].position, p0), sub(probes[t.vertex2].position, p0));
            const float away = normal.dot(sub(probes[*rest.begin()].position, p0));
            if (solid) {
                EXPECT_LT(away, 0.0F);
            } else {
                EXPECT_LE(away, 0.0F);
            }
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(tets[t.neighbours[k]].isOuterCell()) << "edge " << k;
        }
    }
}

TEST(Delaunay, FourProbes) {
    std::vector<Vertex> probes = probesAt(cornerTetrahedron());
    Delaunay delaunay(probes);
    const std::vector<Tetrahedron> tets = delaunay.build();
    ASSERT_EQ(tets.size(), 5U);
    expectConsistent(probes, tets);

    const Tetrahedron &inner = tets[0];
    ASSERT_TRUE(inner.isInnerTetrahedron());
    EXPECT_EQ(verticesOf(inner), (std::set<int32_t>{0, 1, 2, 3}));
    std::set<int32_t> cells;
    for (int k = 0; k < 4; ++k) {
        // The outer cell across face k stands on that face.
        const int32_t c = inner.neighbours[k];
        cells.insert(c);
        std::set<int32_t> face{0, 1, 2, 3};
        face.erase(vertexAt(inner, k));
        EXPECT_EQ(verticesOf(tets[c]), face);
        EXPECT_EQ(tets[c].vertex3, Tetrahedron::OUTER_CELL);
        EXPECT_EQ(tets[c].neighbours[3], 0);
        // Its three edge neighbours are the three other outer cells.
        std::set<int32_t> others{1, 2, 3, 4};
        others.erase(c);
        EXPECT_EQ((std::set<int32_t>{tets[c].neighbours[0], tets[c].neighbours[1], tets[c].neighbours[2]}), others);
    }
    EXPECT_EQ(cells, (std::set<int32_t>{1, 2, 3, 4}));

    // Normalised sums of the outward face normals, weighted by twice the faces' areas: the slanted face (area
    // sqrt(3)/2, normal (1, 1, 1)) cancels the two axis faces at each axis probe.
    const float third = 1.0F / std::sqrt(3.0F);
    const Vec3 expected[4] = {{-third, -third, -third}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(probes[i].normal.x, expected[i].x, 1e-6F) << i;
        EXPECT_NEAR(probes[i].normal.y, expected[i].y, 1e-6F) << i;
        EXPECT_NEAR(probes[i].normal.z, expected[i].z, 1e-6F) << i;
    }

    // The inner matrix gives barycentric weights: each probe's own position maps to its unit weight.
    for (int k = 0; k < 4; ++k) {
        Vec3 w;
        w.transformMat3(sub(probes[vertexAt(inner, k)].position, probes[inner.vertex3].position), inner.matrix);
        const float weights[4] = {w.x, w.y, w.z, 1.0F - w.x - w.y - w.z};
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(weights[j], j == k ? 1.0F : 0.0F, 1e-6F) << k << " " << j;
    }
    // The circumsphere of the unit corner is centred at (0.5, 0.5, 0.5).
    EXPECT_NEAR(inner.sphere.center.x, 0.5F, 1e-6F);
    EXPECT_NEAR(inner.sphere.radiusSquared, 0.75F, 1e-6F);
    // The list is handed over.
    EXPECT_TRUE(delaunay.build().size() == 5U);
}

struct UnusableCase {
    const char *name;
    std::vector<Vec3> points;
    const char *warning; // nullptr: none
};

TEST(Delaunay, SetsThatSpanNoVolumeGiveNoTetrahedra) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const char *flat = "span no volume";
    const std::vector<UnusableCase> cases = {
        {"three probes", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, nullptr},
        {"axis-aligned plane", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 3, 0}}, flat},
        {"plane off the origin", {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 1, 5}}, flat},
        {"tilted plane", {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 2}, {2, 3, 5}}, flat},
        {"line", {{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {3, 6, 9}}, flat},
        {"nearly a line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3.000001F}}, flat},
        {"one point four times", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, flat},
        {"a cluster and one far point",
         {{0, 0, 0}, {1e-7F, 0, 0}, {0, 1e-7F, 0}, {0, 0, 1e-7F}, {100, 100, 100}}, flat},
        {"a tetrahedron of three distinct points", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, flat},
        {"NaN", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, nan}}, "not finite"},
        {"infinity",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, std::numeric_limits<float>::infinity()}}, "not finite"},
    };
    for (const UnusableCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vertex> probes = probesAt(c.points);
        std::vector<Tetrahedron> tets;
        const std::string log = qz::testing::captureStdout([&] { tets = Delaunay(probes).build(); });
        EXPECT_TRUE(tets.empty());
        const auto lines = qz::testing::parseLog(log);
        if (c.warning) {
            ASSERT_EQ(lines.size(), 1U);
            EXPECT_EQ(lines[0].level, "WARN");
            EXPECT_NE(lines[0].message.find(c.warning), std::string::npos) << lines[0].message;
        } else {
            EXPECT_TRUE(lines.empty());
        }
        for (const Vertex &v : probes) EXPECT_EQ(v.normal, Vec3());
    }
}

// A solid set the tetrahedralisation library still asserts on (four probes exactly on one line, at three scales):
// the assertion ends a child process, the build ends with a warning and no tetrahedra.
TEST(Delaunay, LibraryAssertionsAreContained) {
    const float a = 4.17232506e-15F;
    const float b = 2.71516696e-13F;
    const float far = -1.97449505e-11F;
    const std::vector<Vec3> points = {{0, 0, 0}, {0, 4.17698162e-15F, a}, {a, a, a}, {a, a, 2.71499159e-13F},
                                      {b, b, b}, {b, 4.17259907e-15F, 6.36646279e-20F}, {far, far, far}};
    ASSERT_EQ(classifyProbePositions(points), ProbeVolume::SOLID);
    std::vector<Vertex> probes = probesAt(points);
    std::vector<Tetrahedron> tets;
    const std::string log = qz::testing::captureStdout([&] { tets = Delaunay(probes).build(); });
    EXPECT_TRUE(tets.empty());
    const auto lines = qz::testing::parseLog(log);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].message, "Light probes: the tetrahedralisation of 7 probes failed, no tetrahedra are built");

    // The same probes a little off that line build.
    probes[2].position.x *= 1.0001F;
    EXPECT_FALSE(Delaunay(probes).build().empty());
}

// Coincident probes, and probes a millionth of the set's extent apart, are tetrahedralised once and every index
// names the probe at that position.
TEST(Delaunay, CoincidentProbesKeepTheirIndices) {
    const std::vector<Vec3> corner = cornerTetrahedron();
    const std::vector<Vec3> points = {corner[0], corner[0], corner[1], corner[2], corner[3], corner[2],
                                      Vec3(3e-7F, 0, 1), Vec3(-0.0F, 0, 0)};
    std::vector<Vertex> probes = probesAt(points);
    const std::vector<Tetrahedron> tets = Delaunay(probes).build();
    ASSERT_EQ(tets.size(), 5U);
    expectConsistent(probes, tets);
    EXPECT_EQ(verticesOf(tets[0]), (std::set<int32_t>{0, 2, 3, 4}));
    EXPECT_NEAR(tets[0].sphere.center.y, 0.5F, 1e-6F);
    // The copies are in no tetrahedron, so they get no normal.
    EXPECT_EQ(probes[1].normal, Vec3());
    EXPECT_EQ(probes[5].normal, Vec3());
    EXPECT_EQ(probes[6].normal, Vec3());
    EXPECT_EQ(probes[7].normal, Vec3());
    EXPECT_NEAR(probes[2].normal.x, 1.0F, 1e-6F);
}

TEST(Delaunay, LatticesAndClouds) {
    struct Case {
        const char *name;
        std::vector<Vec3> points;
        float volume;
        bool solid;
    };
    const std::vector<Case> cases = {
        {"3 x 3 x 3 lattice", lattice(3, 1.0F), 8.0F, true},
        {"turned 4 x 4 x 4 lattice", lattice(4, 0.5F, 0.7F), 3.375F, false},
        {"cloud of 200", randomCloud(200, 5.0F, 7), -1.0F, true},
        {"far from the origin", [] {
             std::vector<Vec3> p = lattice(3, 1.0F);
             for (Vec3 &v : p) v = add(v, Vec3(1000, -2000, 500));
             return p;
         }(), 8.0F, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vertex> probes = probesAt(c.points);
        const std::vector<Tetrahedron> tets = Delaunay(probes).build();
        ASSERT_FALSE(tets.empty());
        expectConsistent(probes, tets, c.solid);
        // Inner tetrahedra come first and tile the hull.
        float volume = 0.0F;
        size_t inner = 0;
        while (inner < tets.size() && tets[inner].isInnerTetrahedron()) {
            volume += std::fabs(signedVolume(probes, tets[inner++]));
        }
        for (size_t i = inner; i < tets.size(); ++i) EXPECT_TRUE(tets[i].isOuterCell());
        if (c.volume > 0.0F) {
            EXPECT_NEAR(volume, c.volume, 1e-3F * c.volume);
        }
        // Sorted by the distance of their circumcentres to the middle of the probes.
        Vec3 lo(1e30F, 1e30F, 1e30F), hi(-1e30F, -1e30F, -1e30F);
        for (const Vertex &v : probes) {
            Vec3::min(lo, v.position, &lo);
            Vec3::max(hi, v.position, &hi);
        }
        const Vec3 centre = scaled(add(lo, hi), 0.5F);
        for (size_t i = 1; i < inner; ++i) {
            EXPECT_LE(tets[i - 1].sphere.center.distanceSquared(centre), tets[i].sphere.center.distanceSquared(centre));
        }
        // Hull probes have unit normals; probes inside have none.
        for (const Vertex &v : probes) {
            const float l = v.normal.lengthSquared();
            EXPECT_TRUE(l == 0.0F || std::fabs(l - 1.0F) < 1e-5F);
        }
    }
}

TEST(Delaunay, OwnProbeList) {
    auto probes = std::make_shared<std::vector<Vertex>>(probesAt(cornerTetrahedron()));
    Delaunay delaunay(probes);
    probes.reset();
    EXPECT_EQ(delaunay.build().size(), 5U);
    EXPECT_NEAR(delaunay.getProbes()[1].normal.x, 1.0F, 1e-6F);
    EXPECT_TRUE(Delaunay(std::shared_ptr<std::vector<Vertex>>()).build().empty());
}

TEST(Tetrahedron, Construction) {
    std::vector<Vertex> probes = probesAt({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}});
    const Delaunay delaunay(probes);
    const Tetrahedron inner(&delaunay, 0, 1, 2, 3);
    EXPECT_EQ(inner.sphere.center, Vec3(1, 1, 1));
    EXPECT_FLOAT_EQ(inner.sphere.radiusSquared, 3.0F);
    EXPECT_TRUE(inner.isInnerTetrahedron());
    EXPECT_EQ(inner.neighbours, (std::array<int32_t, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(inner.matrix, Mat3::IDENTITY);

    const Tetrahedron cell(&delaunay, 0, 1, 2);
    EXPECT_TRUE(cell.isOuterCell());
    EXPECT_TRUE(cell.contain(-1));
    EXPECT_FALSE(inner.contain(-1));
    EXPECT_TRUE(inner.contain(2));
    EXPECT_EQ(cell.sphere.radiusSquared, 0.0F);

    // No Delaunay, or an index outside its probes: no sphere.
    EXPECT_EQ(Tetrahedron(nullptr, 0, 1, 2, 3).sphere.radiusSquared, 0.0F);
    EXPECT_EQ(Tetrahedron(&delaunay, 0, 1, 2, 4).sphere.radiusSquared, 0.0F);
    EXPECT_EQ(Tetrahedron(&delaunay, -5, 1, 2, 3).sphere.radiusSquared, 0.0F);

    const Tetrahedron made;
    EXPECT_EQ(made.vertex0, -1);
    EXPECT_EQ(made.vertex3, -1);
    EXPECT_FALSE(made.invalid);
}

TEST(Tetrahedron, InCircumSphere) {
    Tetrahedron t;
    t.sphere.center = Vec3(1, 0, 0);
    t.sphere.radiusSquared = 4.0F;
    const struct {
        Vec3 point;
        bool inside;
    } cases[] = {
        {{1, 0, 0}, true},
        {{2.9F, 0, 0}, true},
        {{3, 0, 0}, false},                  // on the sphere
        {{1, 1.9999998F, 0}, false},         // within the 1e-6 margin
        {{1, 0, 1.9999990F}, true},          // beyond it
        {{4, 0, 0}, false},
    };
    for (const auto &c : cases) EXPECT_EQ(t.isInCircumSphere(c.point), c.inside) << c.point.x << " " << c.point.z;
}

TEST(CircumSphere, Init) {
    CircumSphere s;
    const Vec3 p[4] = {{1, 2, 3}, {4, 2, 3}, {1, 6, 3}, {1, 2, -2}};
    s.init(p[0], p[1], p[2], p[3]);
    for (const Vec3 &q : p) EXPECT_NEAR(q.distanceSquared(s.center), s.radiusSquared, 1e-4F);
    // Coplanar points: the centre is the origin.
    s.init({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    EXPECT_EQ(s.center, Vec3());
    EXPECT_EQ(s.radiusSquared, 0.0F);
}

} // namespace
