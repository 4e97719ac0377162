#pragma once

#include <cstdint>
#include <vector>

namespace qz::gi {

// What the tetrahedralisation library returns for a point set: the points it kept (copies of input coordinates,
// possibly fewer and renumbered) and four indices into them per tetrahedron.
struct TetrahedralizeResult {
    std::vector<double> points; // x, y, z per point
    std::vector<int32_t> tetrahedra;
};

// The Delaunay tetrahedralisation of the points (x, y, z each), with the library's defaults but quiet output and
// no neighbour output. The library asserts on some inputs even after every check made before calling it, so it
// runs in a child process and such an input is a failure here (false) instead of the end of the engine.
bool tetrahedralizePoints(const std::vector<double> &xyz, TetrahedralizeResult &result);

} // namespace qz::gi
