#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "gi/Delaunay.h"
#include "math/Vec3.h"

namespace qz::gi::testing {

inline Vec3 sub(const Vec3 &a, const Vec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 add(const Vec3 &a, const Vec3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 scaled(const Vec3 &a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 cross(const Vec3 &a, const Vec3 &b) {
    Vec3 out;
    Vec3::cross(a, b, &out);
    return out;
}

inline std::vector<Vertex> probesAt(const std::vector<Vec3> &points) {
    std::vector<Vertex> probes;
    for (const Vec3 &p : points) probes.emplace_back(p);
    return probes;
}

// The corner of a unit cube and its three neighbours on the axes.
inline std::vector<Vec3> cornerTetrahedron() { return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }

// n x n x n probes on a grid of the given spacing, turned about the axis (1, 2, 3) by `angle` radians: flat hull
// faces whose probe normals are exactly parallel unturned and only nearly so when turned.
inline std::vector<Vec3> lattice(int n, float spacing, float angle = 0.0F) {
    const Vec3 axis = Vec3(1, 2, 3).getNormalized();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    std::vector<Vec3> points;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < n; ++k) {
                const Vec3 p(spacing * static_cast<float>(i), spacing * static_cast<float>(j),
                             spacing * static_cast<float>(k));
                // Rodrigues' rotation.
                const Vec3 turned = add(add(scaled(p, c), scaled(cross(axis, p), s)),
                                        scaled(axis, axis.dot(p) * (1.0F - c)));
                points.push_back(turned);
            }
        }
    }
    return points;
}

inline std::vector<Vec3> randomCloud(size_t count, float extent, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-extent, extent);
    std::vector<Vec3> points;
    for (size_t i = 0; i < count; ++i) points.emplace_back(u(rng), u(rng), u(rng));
    return points;
}

} // namespace qz::gi::testing
