#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "math/Mat3.h"
#include "math/Vec3.h"

// The tetrahedra that baked light probes are cut into. Inside the convex hull of the probes a point is blended
// from the four probes of its tetrahedron; outside, an outer cell stands on each hull triangle and extrapolates
// along the probes' hull normals.
namespace qz::gi {

// One probe.
struct Vertex {
    std::vector<Vec3> coefficients; // nine RGB spherical-harmonics coefficients once baked, empty before
    Vec3 position;
    Vec3 normal; // hull probes: the normalised sum of the outward normals of the hull faces touching it

    Vertex() = default;
    explicit Vertex(const Vec3 &position_) : position(position_) {}
};

struct CircumSphere {
    float radiusSquared{0.0F};
    Vec3 center;

    // The sphere through four points; four coplanar points give the centre (0, 0, 0).
    void init(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2, const Vec3 &p3);
};

class Delaunay;

// An inner tetrahedron of four probes, or an outer cell on a hull triangle (vertex3 -1, or -2 when its
// coefficients could not be made monic).
struct Tetrahedron {
    static constexpr int32_t OUTER_CELL = -1;
    static constexpr int32_t DEGENERATE_OUTER_CELL = -2;

    bool invalid{false};
    int32_t vertex0{-1};
    int32_t vertex1{-1};
    int32_t vertex2{-1};
    int32_t vertex3{-1};
    // Across the face opposite vertex k; an outer cell's entries 0..2 are its neighbours across hull edges and
    // entry 3 the inner tetrahedron it stands on. -1 where there is none.
    std::array<int32_t, 4> neighbours{-1, -1, -1, -1};
    // Inner: the inverse of the edge matrix from vertex3. Outer cell: X -> the coefficients of its cubic.
    Mat3 matrix;
    Vec3 offset; // outer cells: the coefficients' constant terms
    CircumSphere sphere;

    Tetrahedron() = default;
    // With vertex3 not negative the sphere is computed from the Delaunay's probes; it stays zero when there is no
    // Delaunay or an index is outside its probe list.
    Tetrahedron(const Delaunay *delaunay, int32_t v0, int32_t v1, int32_t v2, int32_t v3 = OUTER_CELL);

    bool contain(int32_t vertexIndex) const;
    // Strictly inside, by more than 1e-6 of the squared radius (computed in double precision).
    bool isInCircumSphere(const Vec3 &point) const;
    bool isInnerTetrahedron() const { return vertex3 >= 0; }
    bool isOuterCell() const { return vertex3 < 0; }
};

// One face of an inner tetrahedron while neighbours are linked.
struct Triangle {
    uint8_t invalid{0};
    uint8_t isOuterFace{1};
    int32_t tetrahedron{-1};
    int32_t index{-1};   // face k is opposite vertex k of its tetrahedron
    int32_t vertex0{-1}; // the face's probes, ascending
    int32_t vertex1{-1};
    int32_t vertex2{-1};
    int32_t vertex3{-1}; // the tetrahedron's probe opposite the face
};

// One edge of an outer cell's hull triangle while outer cells are linked.
struct Edge {
    int32_t tetrahedron{-1};
    int32_t index{-1}; // edge k is opposite vertex k of the cell
    int32_t vertex0{-1};
    int32_t vertex1{-1};
};

// Whether a set of probe positions can be tetrahedralised. The tetrahedralisation library ends the process on
// sets that span no volume, so sets are tested first, with a margin far above the library's own tolerance.
enum class ProbeVolume {
    SOLID,
    TOO_FEW,    // fewer than four positions
    NOT_FINITE, // a coordinate is infinite or NaN
    FLAT,       // coincident, collinear or coplanar, relative to the set's extent
};
ProbeVolume classifyProbePositions(std::span<const Vec3> positions);
// True for a solid set; a flat or non-finite one is also logged as a warning.
bool probesSpanVolume(std::span<const Vec3> positions);

class Delaunay {
public:
    // Over a probe list the caller keeps alive and unchanged while the Delaunay is used.
    explicit Delaunay(std::vector<Vertex> &probes) : _probes(&probes) {}
    // Over a probe list it keeps itself (an empty one for null).
    explicit Delaunay(std::shared_ptr<std::vector<Vertex>> probes)
    : _ownProbes(probes ? std::move(probes) : std::make_shared<std::vector<Vertex>>()), _probes(_ownProbes.get()) {}

    // Tetrahedralises the probe positions, links neighbours, makes the outer cells and their matrices, and hands
    // the list over. Probe normals are accumulated into the probe list. Coincident probes are tetrahedralised
    // once, under the first probe's index. A set that spans no volume gives no tetrahedra, with a warning.
    std::vector<Tetrahedron> build();

    const std::vector<Vertex> &getProbes() const { return *_probes; }

private:
    void tetrahedralize();
    void computeAdjacency();
    void computeTetrahedronMatrix(Tetrahedron &tetrahedron) const;
    void computeOuterCellMatrix(Tetrahedron &tetrahedron) const;
    void sortByDistanceToCentre();

    std::shared_ptr<std::vector<Vertex>> _ownProbes;
    std::vector<Vertex> *_probes;
    std::vector<Tetrahedron> _tetrahedrons;
    std::vector<Triangle> _triangles;
    std::vector<Edge> _edges;
};

} // namespace qz::gi
