// Probe tetrahedralisation on positions taken from the input, shaped towards the sets the tetrahedralisation
// library cannot take (planes, lines, coincident points, clusters, huge and non-finite values). Nothing may end
// the process; every tetrahedron built must name real probes and neighbours, and walks over them must stay in.
// The library runs in a child process per build, so a run here makes tens of inputs a second, not thousands.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gi/Delaunay.h"
#include "gi/LightProbe.h"

namespace {

using qz::Vec3;

class Input {
public:
    Input(const uint8_t *data, size_t size) : _data(data), _size(size) {}
    bool empty() const { return _at >= _size; }
    uint8_t byte() { return _at < _size ? _data[_at++] : 0; }
    float value() {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(byte()) << (8 * i);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    Vec3 point() {
        const float x = value();
        const float y = value();
        return {x, y, value()};
    }

private:
    const uint8_t *_data;
    size_t _size;
    size_t _at{0};
};

void check(bool ok) {
    if (!ok) __builtin_trap();
}

Vec3 sub(const Vec3 &a, const Vec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in(data, size);
    const uint8_t shape = in.byte() % 8;
    const size_t count = 4 + in.byte() % 61;
    std::vector<Vec3> points;
    while (points.size() < count && !in.empty()) {
        Vec3 p = in.point();
        switch (shape) {
            case 1: // one axis-aligned plane
                if (!points.empty()) p.z = points[0].z;
                break;
            case 2: // a tilted plane through the first point, normal (1, 2, 3)
                if (!points.empty()) {
                    const Vec3 n = Vec3(1, 2, 3).getNormalized();
                    const float d = sub(p, points[0]).dot(n);
                    p = Vec3(p.x - d * n.x, p.y - d * n.y, p.z - d * n.z);
                }
                break;
            case 3: // a line through the first two points, the parameter from the input
                if (points.size() >= 2) {
                    const float t = p.x;
                    const Vec3 d = sub(points[1], points[0]);
                    p = Vec3(points[0].x + t * d.x, points[0].y + t * d.y, points[0].z + t * d.z);
                }
                break;
            case 4: // copies of earlier points
                if (!points.empty() && (in.byte() & 1)) p = points[in.byte() % points.size()];
                break;
            case 5: // a small integer lattice: many coplanar and cospherical subsets
                p = Vec3(static_cast<float>(in.byte() % 4), static_cast<float>(in.byte() % 4),
                         static_cast<float>(in.byte() % 4));
                break;
            case 6: // a tight cluster and the odd far point
                if (in.byte() % 8 != 0) {
                    p = Vec3(std::fmod(p.x, 1.0F) * 1e-7F, std::fmod(p.y, 1.0F) * 1e-7F, std::fmod(p.z, 1.0F) * 1e-7F);
                }
                break;
            case 7: // near the float range's ends
                p = Vec3(std::fmod(p.x, 4.0F) * 1e38F, std::fmod(p.y, 4.0F) * 1e38F, std::fmod(p.z, 4.0F) * 1e-38F);
                break;
            default: break;
        }
        points.push_back(p);
    }

    std::vector<qz::gi::Vertex> probes;
    for (const Vec3 &p : points) probes.emplace_back(p);
    qz::gi::Delaunay delaunay(probes);
    const std::vector<qz::gi::Tetrahedron> tets = delaunay.build();

    const auto n = static_cast<int32_t>(tets.size());
    const auto probeCount = static_cast<int32_t>(probes.size());
    for (const qz::gi::Tetrahedron &t : tets) {
        for (int32_t v : {t.vertex0, t.vertex1, t.vertex2}) check(v >= 0 && v < probeCount);
        check(t.vertex3 < probeCount && t.vertex3 >= -2);
        for (int32_t neighbour : t.neighbours) check(neighbour >= 0 && neighbour < n);
    }

    if (!tets.empty()) {
        qz::IntrusivePtr<qz::gi::LightProbesData> baked(new qz::gi::LightProbesData());
        baked->_probes = probes;
        baked->_tetrahedrons = tets;
        for (qz::gi::Vertex &v : baked->_probes) v.coefficients.assign(9, Vec3(1, 1, 1));
        int32_t index = -1;
        for (size_t i = 0; i < points.size() && i < 8; ++i) {
            qz::Vec4 weights;
            index = baked->getInterpolationWeights(points[i], index, weights);
            check(index >= 0 && index < n);
            std::vector<Vec3> coefficients;
            check(baked->getInterpolationSHCoefficients(index, weights, coefficients));
        }
    }
    return 0;
}
