#include "gi/Delaunay.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>
#include <unordered_map>

#include "base/Log.h"
#include "gi/Tetrahedralize.h"

namespace qz::gi {

namespace {

Vec3 sub(const Vec3 &a, const Vec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 add(const Vec3 &a, const Vec3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 cross(const Vec3 &a, const Vec3 &b) {
    Vec3 out;
    Vec3::cross(a, b, &out);
    return out;
}
Vec3 negate(const Vec3 &a) { return {-a.x, -a.y, -a.z}; }

// The library treats points closer than 1e-8 of the set's extent as one and ends the process when the set is then
// (nearly) coincident or collinear; exactly coplanar sets end it too. Sets are refused well above that.
constexpr double kFlatTolerance = 1e-5;

struct D3 {
    double x, y, z;
};
D3 toDouble(const Vec3 &v) { return {v.x, v.y, v.z}; }
D3 sub(const D3 &a, const D3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const D3 &a, const D3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(const D3 &a, const D3 &b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
D3 scale(const D3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }

// Exact bit patterns of a finite position, with -0 taken as +0, so coincident positions get one key.
using PositionKey = std::array<uint32_t, 3>;
PositionKey keyOf(float x, float y, float z) {
    return {std::bit_cast<uint32_t>(x + 0.0F), std::bit_cast<uint32_t>(y + 0.0F), std::bit_cast<uint32_t>(z + 0.0F)};
}
struct PositionKeyHash {
    size_t operator()(const PositionKey &k) const noexcept {
        uint64_t h = k[0];
        h = h * 0x9E3779B97F4A7C15ULL ^ k[1];
        h = h * 0x9E3779B97F4A7C15ULL ^ k[2];
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

constexpr double kMergeTolerance = 1e-6;

// The indices of the positions kept when every position within the merge tolerance of an earlier kept one is
// dropped, in order. Kept positions are found through a grid of cells one tolerance wide.
std::vector<int32_t> distinctPositions(const std::vector<Vec3> &positions) {
    D3 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::infinity()};
    D3 hi{-lo.x, -lo.y, -lo.z};
    for (const Vec3 &p : positions) {
        lo = {std::min<double>(lo.x, p.x), std::min<double>(lo.y, p.y), std::min<double>(lo.z, p.z)};
        hi = {std::max<double>(hi.x, p.x), std::max<double>(hi.y, p.y), std::max<double>(hi.z, p.z)};
    }
    const D3 extent = sub(hi, lo);
    const double tolerance = kMergeTolerance * std::sqrt(dot(extent, extent));
    using Cell = std::array<int64_t, 3>;
    struct CellHash {
        size_t operator()(const Cell &c) const noexcept {
            return static_cast<size_t>((c[0] * 73856093) ^ (c[1] * 19349663) ^ (c[2] * 83492791));
        }
    };
    // Cell coordinates stay below 2 / kMergeTolerance, far inside the integer range.
    auto cellOf = [&](const D3 &p) {
        return Cell{static_cast<int64_t>(std::floor((p.x - lo.x) / tolerance)),
                    static_cast<int64_t>(std::floor((p.y - lo.y) / tolerance)),
                    static_cast<int64_t>(std::floor((p.z - lo.z) / tolerance))};
    };
    std::unordered_map<Cell, std::vector<int32_t>, CellHash> cells;
    std::vector<int32_t> kept;
    for (size_t i = 0; i < positions.size(); ++i) {
        const D3 p = toDouble(positions[i]);
        const Cell c = cellOf(p);
        bool near = false;
        for (int64_t dx = -1; dx <= 1 && !near; ++dx) {
            for (int64_t dy = -1; dy <= 1 && !near; ++dy) {
                for (int64_t dz = -1; dz <= 1 && !near; ++dz) {
                    auto found = cells.find(Cell{c[0] + dx, c[1] + dy, c[2] + dz});
                    if (found == cells.end()) continue;
                    for (int32_t k : found->second) {
                        const D3 d = sub(p, toDouble(positions[k]));
                        if (dot(d, d) <= tolerance * tolerance) {
                            near = true;
                            break;
                        }
                    }
                }
            }
        }
        if (!near) {
            kept.push_back(static_cast<int32_t>(i));
            cells[c].push_back(static_cast<int32_t>(i));
        }
    }
    return kept;
}

} // namespace

void CircumSphere::init(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2, const Vec3 &p3) {
    const Vec3 a = sub(p1, p0);
    const Vec3 b = sub(p2, p0);
    const Vec3 c = sub(p3, p0);
    // Rows a, b, c, stored column-major.
    Mat3 m(a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z);
    m.inverse();
    const float p0Squared = p0.lengthSquared();
    const Vec3 r(0.5F * (p1.lengthSquared() - p0Squared), 0.5F * (p2.lengthSquared() - p0Squared),
                 0.5F * (p3.lengthSquared() - p0Squared));
    center.transformMat3(r, m);
    radiusSquared = p0.distanceSquared(center);
}

Tetrahedron::Tetrahedron(const Delaunay *delaunay, int32_t v0, int32_t v1, int32_t v2, int32_t v3)
: vertex0(v0), vertex1(v1), vertex2(v2), vertex3(v3) {
    if (v3 < 0 || delaunay == nullptr) return;
    const std::vector<Vertex> &probes = delaunay->getProbes();
    const auto count = static_cast<int64_t>(probes.size());
    for (int32_t v : {v0, v1, v2, v3}) {
        if (v < 0 || v >= count) return;
    }
    sphere.init(probes[v0].position, probes[v1].position, probes[v2].position, probes[v3].position);
}

bool Tetrahedron::contain(int32_t vertexIndex) const {
    return vertex0 == vertexIndex || vertex1 == vertexIndex || vertex2 == vertexIndex || vertex3 == vertexIndex;
}

bool Tetrahedron::isInCircumSphere(const Vec3 &point) const {
    const double dx = static_cast<double>(point.x) - sphere.center.x;
    const double dy = static_cast<double>(point.y) - sphere.center.y;
    const double dz = static_cast<double>(point.z) - sphere.center.z;
    return static_cast<double>(sphere.radiusSquared) - 0.000001 > dx * dx + dy * dy + dz * dz;
}

ProbeVolume classifyProbePositions(std::span<const Vec3> positions) {
    if (positions.size() < 4) return ProbeVolume::TOO_FEW;
    D3 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::infinity()};
    D3 hi{-lo.x, -lo.y, -lo.z};
    for (const Vec3 &p : positions) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return ProbeVolume::NOT_FINITE;
        lo = {std::min<double>(lo.x, p.x), std::min<double>(lo.y, p.y), std::min<double>(lo.z, p.z)};
        hi = {std::max<double>(hi.x, p.x), std::max<double>(hi.y, p.y), std::max<double>(hi.z, p.z)};
    }
    const D3 extent = sub(hi, lo);
    const double tolerance = kFlatTolerance * std::sqrt(dot(extent, extent));
    if (!(extent.x > tolerance && extent.y > tolerance && extent.z > tolerance)) return ProbeVolume::FLAT;

    // A tetrahedron of the set as large as a greedy search finds: the point farthest from the first, the point
    // farthest from their line, the point farthest from their plane.
    const D3 p0 = toDouble(positions[0]);
    auto farthest = [&](auto &&distance) {
        double best = 0.0;
        D3 at = p0;
        for (const Vec3 &p : positions) {
            const D3 q = toDouble(p);
            const double d = distance(sub(q, p0));
            if (d > best) {
                best = d;
                at = q;
            }
        }
        return std::pair{best, at};
    };
    const auto [d1, p1] = farthest([](const D3 &v) { return std::sqrt(dot(v, v)); });
    if (!(d1 > tolerance)) return ProbeVolume::FLAT;
    const D3 axis = scale(sub(p1, p0), 1.0 / d1);
    const auto [d2, p2] = farthest([&](const D3 &v) {
        const D3 c = cross(axis, v);
        return std::sqrt(dot(c, c));
    });
    if (!(d2 > tolerance)) return ProbeVolume::FLAT;
    const D3 n = cross(axis, sub(p2, p0));
    const D3 normal = scale(n, 1.0 / std::sqrt(dot(n, n)));
    const auto [d3, p3] = farthest([&](const D3 &v) { return std::fabs(dot(normal, v)); });
    (void)p3;
    return d3 > tolerance ? ProbeVolume::SOLID : ProbeVolume::FLAT;
}

bool probesSpanVolume(std::span<const Vec3> positions) {
    switch (classifyProbePositions(positions)) {
        case ProbeVolume::SOLID: return true;
        case ProbeVolume::TOO_FEW: return false;
        case ProbeVolume::NOT_FINITE:
            QZ_LOGW("Light probes: a probe position is not finite, no tetrahedra are built");
            return false;
        case ProbeVolume::FLAT:
            QZ_LOGW("Light probes: the %zu probe positions span no volume, no tetrahedra are built", positions.size());
            return false;
    }
    return false;
}

std::vector<Tetrahedron> Delaunay::build() {
    _tetrahedrons.clear();
    _triangles.clear();
    _edges.clear();

    tetrahedralize();
    computeAdjacency();
    for (Tetrahedron &tetrahedron : _tetrahedrons) {
        if (tetrahedron.vertex3 >= 0) {
            computeTetrahedronMatrix(tetrahedron);
        } else {
            computeOuterCellMatrix(tetrahedron);
        }
    }
    std::vector<Tetrahedron> result;
    result.swap(_tetrahedrons);
    return result;
}

void Delaunay::tetrahedralize() {
    const std::vector<Vertex> &probes = *_probes;
    std::vector<Vec3> positions;
    positions.reserve(probes.size());
    for (const Vertex &v : probes) positions.push_back(v.position);

    if (!probesSpanVolume(positions)) return;

    // Probes closer together than a millionth of the set's extent go in once, under the first one's index: the
    // library would drop or trip over such near copies and number its output points anew.
    const std::vector<int32_t> probeOfUnique = distinctPositions(positions);
    std::unordered_map<PositionKey, int32_t, PositionKeyHash> uniqueIndex;
    for (size_t u = 0; u < probeOfUnique.size(); ++u) {
        const Vec3 &p = positions[probeOfUnique[u]];
        uniqueIndex.emplace(keyOf(p.x, p.y, p.z), static_cast<int32_t>(u));
    }

    std::vector<double> xyz;
    xyz.reserve(3 * probeOfUnique.size());
    for (int32_t probe : probeOfUnique) {
        const Vec3 &p = positions[probe];
        xyz.insert(xyz.end(), {p.x, p.y, p.z});
    }
    TetrahedralizeResult result;
    if (!tetrahedralizePoints(xyz, result)) {
        QZ_LOGW("Light probes: the tetrahedralisation of %zu probes failed, no tetrahedra are built",
                probeOfUnique.size());
        return;
    }

    // The library may still merge points it finds too close and renumber what it keeps: its output points are
    // copies of input coordinates, so each is found again by its position.
    std::vector<int32_t> probeOfOutput(result.points.size() / 3, -1);
    for (size_t i = 0; i < probeOfOutput.size(); ++i) {
        const double *p = result.points.data() + 3 * i;
        auto found = uniqueIndex.find(
            keyOf(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])));
        if (found != uniqueIndex.end()) probeOfOutput[i] = probeOfUnique[found->second];
    }
    _tetrahedrons.reserve(result.tetrahedra.size() / 4);
    for (size_t t = 0; t + 3 < result.tetrahedra.size(); t += 4) {
        std::array<int32_t, 4> v{};
        bool mapped = true;
        for (size_t k = 0; k < 4; ++k) {
            const int32_t point = result.tetrahedra[t + k];
            v[k] = point >= 0 && static_cast<size_t>(point) < probeOfOutput.size() ? probeOfOutput[point] : -1;
            mapped = mapped && v[k] >= 0;
        }
        if (mapped) _tetrahedrons.emplace_back(this, v[0], v[1], v[2], v[3]);
    }
    sortByDistanceToCentre();
}

// Walks later start near the middle of the probe cloud.
void Delaunay::sortByDistanceToCentre() {
    Vec3 lo(3.4028235e38F, 3.4028235e38F, 3.4028235e38F);
    Vec3 hi(-3.4028235e38F, -3.4028235e38F, -3.4028235e38F);
    for (const Vertex &v : *_probes) {
        Vec3::min(lo, v.position, &lo);
        Vec3::max(hi, v.position, &hi);
    }
    const Vec3 centre((lo.x + hi.x) / 2.0F, (lo.y + hi.y) / 2.0F, (lo.z + hi.z) / 2.0F);
    std::vector<float> key(_tetrahedrons.size());
    for (size_t i = 0; i < key.size(); ++i) {
        const float d = _tetrahedrons[i].sphere.center.distanceSquared(centre);
        key[i] = std::isnan(d) ? std::numeric_limits<float>::infinity() : d; // keeps the order strict
    }
    std::vector<size_t> order(key.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
    std::vector<Tetrahedron> sorted;
    sorted.reserve(order.size());
    for (size_t i : order) sorted.push_back(_tetrahedrons[i]);
    _tetrahedrons.swap(sorted);
}

void Delaunay::computeAdjacency() {
    std::vector<Vertex> &probes = *_probes;
    const size_t innerCount = _tetrahedrons.size();

    // Face k of a tetrahedron is opposite its vertex k.
    _triangles.reserve(4 * innerCount);
    for (size_t j = 0; j < innerCount; ++j) {
        const Tetrahedron &t = _tetrahedrons[j];
        const int32_t faces[4][4] = {
            {t.vertex1, t.vertex3, t.vertex2, t.vertex0},
            {t.vertex0, t.vertex2, t.vertex3, t.vertex1},
            {t.vertex0, t.vertex3, t.vertex1, t.vertex2},
            {t.vertex0, t.vertex1, t.vertex2, t.vertex3},
        };
        for (int32_t k = 0; k < 4; ++k) {
            std::array<int32_t, 3> v{faces[k][0], faces[k][1], faces[k][2]};
            std::sort(v.begin(), v.end());
            _triangles.push_back({0, 1, static_cast<int32_t>(j), k, v[0], v[1], v[2], faces[k][3]});
        }
    }

    // The first later triangle with the same three probes, found through an order sorted by probes then position.
    auto sameFace = [](const Triangle &a, const Triangle &b) {
        return a.vertex0 == b.vertex0 && a.vertex1 == b.vertex1 && a.vertex2 == b.vertex2;
    };
    std::vector<size_t> order(_triangles.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Triangle &x = _triangles[a];
        const Triangle &y = _triangles[b];
        return std::tie(x.vertex0, x.vertex1, x.vertex2, a) < std::tie(y.vertex0, y.vertex1, y.vertex2, b);
    });
    std::vector<int64_t> nextSame(_triangles.size(), -1);
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        if (sameFace(_triangles[order[i]], _triangles[order[i + 1]])) {
            nextSame[order[i]] = static_cast<int64_t>(order[i + 1]);
        }
    }

    for (size_t k = 0; k < _triangles.size(); ++k) {
        Triangle &face = _triangles[k];
        if (!face.isOuterFace) continue;
        if (nextSame[k] >= 0) {
            Triangle &other = _triangles[nextSame[k]];
            _tetrahedrons[face.tetrahedron].neighbours[face.index] = other.tetrahedron;
            _tetrahedrons[other.tetrahedron].neighbours[other.index] = face.tetrahedron;
            face.isOuterFace = 0;
            other.isOuterFace = 0;
            continue;
        }
        // A hull face: its outer cell is wound so that its normal points out of the hull.
        const int32_t a = face.vertex0;
        int32_t m = face.vertex1;
        int32_t b = face.vertex2;
        const Vec3 &pa = probes[a].position;
        Vec3 n = cross(sub(probes[m].position, pa), sub(probes[b].position, pa));
        if (n.dot(sub(probes[face.vertex3].position, pa)) > 0.0F) {
            n = negate(n);
            std::swap(m, b);
        }
        for (int32_t v : {a, m, b}) probes[v].normal = add(probes[v].normal, n);
        Tetrahedron cell(this, a, m, b, Tetrahedron::OUTER_CELL);
        cell.neighbours[3] = face.tetrahedron;
        _tetrahedrons[face.tetrahedron].neighbours[face.index] = static_cast<int32_t>(_tetrahedrons.size());
        _tetrahedrons.push_back(cell);
    }

    // Outer cells meet across hull edges; edge k is opposite vertex k of the cell.
    for (size_t c = innerCount; c < _tetrahedrons.size(); ++c) {
        const Tetrahedron &cell = _tetrahedrons[c];
        const int32_t ends[3][2] = {
            {cell.vertex1, cell.vertex2}, {cell.vertex2, cell.vertex0}, {cell.vertex0, cell.vertex1}};
        for (int32_t k = 0; k < 3; ++k) {
            const auto [low, high] = std::minmax(ends[k][0], ends[k][1]);
            _edges.push_back({static_cast<int32_t>(c), k, low, high});
        }
    }
    // Every pair of edges with the same probes is linked, pairs in order, so a later pair overwrites an earlier one.
    std::vector<size_t> edgeOrder(_edges.size());
    std::iota(edgeOrder.begin(), edgeOrder.end(), size_t{0});
    std::sort(edgeOrder.begin(), edgeOrder.end(), [&](size_t a, size_t b) {
        return std::tie(_edges[a].vertex0, _edges[a].vertex1, a) < std::tie(_edges[b].vertex0, _edges[b].vertex1, b);
    });
    for (size_t start = 0; start < edgeOrder.size();) {
        size_t end = start + 1;
        while (end < edgeOrder.size() && _edges[edgeOrder[end]].vertex0 == _edges[edgeOrder[start]].vertex0 &&
               _edges[edgeOrder[end]].vertex1 == _edges[edgeOrder[start]].vertex1) {
            ++end;
        }
        for (size_t i = start; i < end; ++i) {
            for (size_t j = i + 1; j < end; ++j) {
                const Edge &e = _edges[edgeOrder[i]];
                const Edge &f = _edges[edgeOrder[j]];
                _tetrahedrons[e.tetrahedron].neighbours[e.index] = f.tetrahedron;
                _tetrahedrons[f.tetrahedron].neighbours[f.index] = e.tetrahedron;
            }
        }
        start = end;
    }

    for (Vertex &v : probes) v.normal.normalize();
}

void Delaunay::computeTetrahedronMatrix(Tetrahedron &tetrahedron) const {
    const std::vector<Vertex> &probes = *_probes;
    const Vec3 &p3 = probes[tetrahedron.vertex3].position;
    const Vec3 e0 = sub(probes[tetrahedron.vertex0].position, p3);
    const Vec3 e1 = sub(probes[tetrahedron.vertex1].position, p3);
    const Vec3 e2 = sub(probes[tetrahedron.vertex2].position, p3);
    tetrahedron.matrix.set(e0.x, e0.y, e0.z, e1.x, e1.y, e1.z, e2.x, e2.y, e2.z); // columns
    tetrahedron.matrix.inverse(); // a singular edge matrix gives the zero matrix
}

// A point X is in the cell at height t when it lies in the triangle (P0 + tN0, P1 + tN1, P2 + tN2), which makes
// a cubic in t whose coefficients are linear in X. The matrix and offset map X to those coefficients.
void Delaunay::computeOuterCellMatrix(Tetrahedron &tetrahedron) const {
    const std::vector<Vertex> &probes = *_probes;
    const Vertex &v0 = probes[tetrahedron.vertex0];
    const Vertex &v1 = probes[tetrahedron.vertex1];
    const Vertex &v2 = probes[tetrahedron.vertex2];
    const Vec3 &p2 = v2.position;
    const Vec3 a = sub(v0.position, p2);
    const Vec3 b = sub(v0.normal, v2.normal);
    const Vec3 c = sub(v1.position, p2);
    const Vec3 d = sub(v1.normal, v2.normal);
    const Vec3 e = negate(v2.normal);

    const Vec3 dxe = cross(d, e);
    const Vec3 cxe = cross(c, e);
    const float a3 = b.dot(dxe);
    const Vec3 r2 = cross(b, d);
    const float o2 = a.dot(dxe) + b.dot(cxe) - p2.dot(r2);
    const Vec3 r1 = add(cross(a, d), cross(b, c));
    const float o1 = a.dot(cxe) - p2.dot(r1);
    const Vec3 r0 = cross(a, c);
    const float o0 = -p2.dot(r0);

    float m[12] = {r2.x, r1.x, r0.x, r2.y, r1.y, r0.y, r2.z, r1.z, r0.z, o2, o1, o0};
    if (std::fabs(a3) > 1e-6F) {
        for (float &x : m) x /= a3;
    } else {
        tetrahedron.vertex3 = Tetrahedron::DEGENERATE_OUTER_CELL;
    }
    tetrahedron.matrix.set(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
    tetrahedron.offset = Vec3(m[9], m[10], m[11]);
}

} // namespace qz::gi
