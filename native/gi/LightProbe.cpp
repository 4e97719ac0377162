/*
 * Lights a model from baked probes: finds the tetrahedron around a position, blends the
 * spherical-harmonics coefficients of its probes and packs the result into the model's floats.
 * LightProbeInfo::update turns the probe groups into points, from which LightProbesData builds
 * probes first and tetrahedra second. LightProbeInfo and an activated LightProbes share one
 * LightProbesData and point at each other, so each destructor unlinks the other side. Probes start
 * without coefficients, and updateModelSH gives no result until these are filled in. The scene is
 * reached through the single hook pointer kept here.
 */
#include "gi/LightProbe.h"

#include <algorithm>
#include <cmath>

#include "gi/SH.h"
#include "math/Mat3.h"

namespace qz::gi {

namespace {

LightProbeSceneHooks *sceneHooks = nullptr;

Vec3 sub(const Vec3 &a, const Vec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(const Vec3 &a, const Vec3 &b) {
    Vec3 out;
    Vec3::cross(a, b, &out);
    return out;
}
Vec3 along(const Vec3 &p, const Vec3 &n, float t) { return {p.x + t * n.x, p.y + t * n.y, p.z + t * n.z}; }

// (u, v, w) of p projected onto the triangle's plane; (0, 0, 0) for a (nearly) degenerate triangle.
Vec3 triangleBarycentric(const Vec3 &a, const Vec3 &b, const Vec3 &c, const Vec3 &p) {
    // The length of n is twice the area, and each weight is the share of the sub-triangle opposite
    // its corner. With a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0) and p = (0.25, 0.25, 0), u is
    // 0.5, v is 0.25 and w is 0.25. A point outside gets a negative weight.
    const Vec3 n = cross(sub(b, a), sub(c, a));
    if (n.lengthSquared() <= 1e-6F) return {};
    const Vec3 unit = n.getNormalized();
    const float area = unit.dot(n);
    const float u = unit.dot(cross(sub(b, p), sub(c, p))) / area;
    const float v = unit.dot(cross(sub(c, p), sub(a, p))) / area;
    return {u, v, 1.0F - u - v};
}

// Outside the hull: the height t at which the point lies in the hull triangle moved along the probe normals, and
// the point's weights in that moved triangle. A point on the inner side is sent back through neighbour 3.
Vec4 outerCellWeights(const std::vector<Vertex> &probes, const Tetrahedron &cell, const Vec3 &position) {
    const Vertex &v0 = probes[cell.vertex0];
    const Vertex &v1 = probes[cell.vertex1];
    const Vertex &v2 = probes[cell.vertex2];
    const Vec3 n = cross(sub(v1.position, v0.position), sub(v2.position, v0.position));
    if (sub(position, v0.position).dot(n) < 0.0F) return {0.0F, 0.0F, 0.0F, -1.0F};

    Vec3 coefficients;
    // The matrix and the offset turn the position into the three coefficients of the polynomial in
    // t; vertex3 decides whether that is the cubic or the quadratic.
    coefficients.transformMat3(position, cell.matrix);
    coefficients = Vec3(coefficients.x + cell.offset.x, coefficients.y + cell.offset.y, coefficients.z + cell.offset.z);
    const float t = cell.vertex3 == Tetrahedron::OUTER_CELL
                        ? solveCubic(coefficients.x, coefficients.y, coefficients.z)
                        : solveQuadratic(coefficients.x, coefficients.y, coefficients.z);
    const Vec3 uvw = triangleBarycentric(along(v0.position, v0.normal, t), along(v1.position, v1.normal, t),
                                         along(v2.position, v2.normal, t), position);
    return {uvw.x, uvw.y, uvw.z, 0.0F};
}

Vec4 innerWeights(const std::vector<Vertex> &probes, const Tetrahedron &tetrahedron, const Vec3 &position) {
    Vec3 v;
    // Measured from vertex3, so a point on that probe gives (0, 0, 0, 1). The last weight is the
    // remainder, which keeps the sum at 1.
    v.transformMat3(sub(position, probes[tetrahedron.vertex3].position), tetrahedron.matrix);
    return {v.x, v.y, v.z, 1.0F - v.x - v.y - v.z};
}

// Tetrahedra set from script may name any index.
bool namesProbes(const Tetrahedron &t, size_t probeCount) {
    auto in = [&](int32_t v) { return v >= 0 && static_cast<size_t>(v) < probeCount; };
    return in(t.vertex0) && in(t.vertex1) && in(t.vertex2) && (t.vertex3 < 0 || in(t.vertex3));
}

// The smallest weight, strict comparisons in the order x, y, z, w.
int smallestWeight(const Vec4 &w) {
    // On a tie the later component wins: (-0.2, -0.2, 0.5, 0.9) gives 1.
    if (w.x < w.y && w.x < w.z && w.x < w.w) return 0;
    if (w.y < w.z && w.y < w.w) return 1;
    if (w.z < w.w) return 2;
    return 3;
}

#define QZ_LIGHT_PROBE_COPY(type, name, field, initial) to.field = from.field;
// Works from either record because both declare their fields with the same macro. _data is a
// pointer, so both sides use the same probes afterwards.
template <typename To, typename From>
void copySettings(To &to, const From &from) {
    QZ_LIGHT_PROBE_SETTINGS(QZ_LIGHT_PROBE_COPY)
    to._data = from._data;
}
#undef QZ_LIGHT_PROBE_COPY

} // namespace

float solveCubic(float a, float b, float c) {
    // With t = y - a / 3 the equation becomes y³ + 3p·y + 2q = 0, and the sign of d tells how many
    // real roots it has. For a = -6, b = 11, c = -6 (roots 1, 2 and 3) p is -1/3, q is 0 and d is
    // negative; the candidates come out as 3, 1, 2, so 3 is returned.
    const float p = b / 3.0F - a * a / 9.0F;
    const float q = a * a * a / 27.0F + c / 2.0F - a * b / 6.0F;
    const float d = p * p * p + q * q;
    float y[3] = {0.0F, 0.0F, 0.0F};
    int count = 1;
    if (d > 0.0F) {
        const float s = std::sqrt(d);
        y[0] = std::cbrt(s - q) + std::cbrt(-q - s);
    } else if (d < 0.0F) {
        // A negative d forces p below 0, so the square root is real and the division by p * p is
        // defined.
        const float r = std::sqrt(-p);
        // Rounding can push the cosine a hair outside [-1, 1].
        const float theta = std::acos(std::clamp(-q * r / (p * p), -1.0F, 1.0F));
        y[0] = 2.0F * r * std::cos(theta / 3.0F);
        y[1] = 2.0F * r * std::cos(theta / 3.0F + 2.0943952F);
        y[2] = 2.0F * r * std::cos(theta / 3.0F + 4.1887903F);
        count = 3;
    } else if (q != 0.0F) {
        // A double root and a single one of opposite sign. When q is 0 as well, all three meet at
        // y = 0, which y[0] already holds.
        const float root = std::cbrt(q);
        y[0] = root;
        y[1] = -2.0F * root;
        count = 2;
    }
    for (int i = 0; i < count; ++i) {
        const float t = y[i] - a / 3.0F;
        if (t >= 0.0F) return t;
    }
    return 0.0F;
}

float solveQuadratic(float a, float b, float c) {
    if (a != 0.0F) {
        // Both roots, the small one without cancellation: with a tiny leading term (nearly parallel probe normals)
        // one root is the height sought and the other lies far away.
        const double disc = static_cast<double>(b) * b - 4.0 * static_cast<double>(a) * c;
        // Written as a negation so that a NaN discriminant ends here too.
        if (!(disc >= 0.0)) return 0.0F;
        // b and the square root are added with equal signs, so nothing cancels; the other root
        // follows from the product of the roots, c / a. For a = 1, b = -5, c = 6, q is 3, the
        // roots are 3 and 2, and 2 is returned.
        const double q = -0.5 * (b + std::copysign(std::sqrt(disc), static_cast<double>(b)));
        const double r1 = q / a;
        const double r2 = q != 0.0 ? c / q : r1;
        const double lo = std::min(r1, r2);
        const double hi = std::max(r1, r2);
        if (lo >= 0.0) return static_cast<float>(lo);
        if (hi >= 0.0) return static_cast<float>(hi);
        return 0.0F;
    }
    if (b != 0.0F) return -c / b;
    return 0.0F;
}

void LightProbesData::updateProbes(const std::vector<Vec3> &points) {
    _probes.clear();
    _probes.reserve(points.size());
    for (const Vec3 &p : points) _probes.emplace_back(p);
}

void LightProbesData::updateTetrahedrons() {
    Delaunay delaunay(_probes);
    _tetrahedrons = delaunay.build();
}

void LightProbesData::reset() {
    _probes.clear();
    _tetrahedrons.clear();
}

int32_t LightProbesData::getInterpolationWeights(const Vec3 &position, int32_t tetIndex, Vec4 &weights) const {
    const auto n = static_cast<int32_t>(_tetrahedrons.size());
    // A cached index lets the walk start close to its goal. Without tetrahedra the loop does not
    // run and weights stays as it was.
    int32_t current = tetIndex < 0 || tetIndex >= n ? 0 : tetIndex;
    int32_t previous = -1;
    for (int32_t step = 0; step < n; ++step) {
        const Tetrahedron &t = _tetrahedrons[current];
        if (!namesProbes(t, _probes.size())) {
            weights = Vec4();
            return current;
        }
        weights = t.isOuterCell() ? outerCellWeights(_probes, t, position) : innerWeights(_probes, t, position);
        if (weights.x >= 0.0F && weights.y >= 0.0F && weights.z >= 0.0F && weights.w >= 0.0F) return current;
        // The most negative weight names the face the position lies beyond, so the walk crosses
        // that one.
        const int32_t next = t.neighbours[smallestWeight(weights)];
        // Stepping back would bounce between two tetrahedra for ever.
        if (next == previous || next < 0 || next >= n) return current;
        previous = current;
        current = next;
    }
    return current;
}

bool LightProbesData::getInterpolationSHCoefficients(int32_t tetIndex, const Vec4 &weights,
                                                     std::vector<Vec3> &coefficients) const {
    if (!hasCoefficients() || tetIndex < 0 || static_cast<size_t>(tetIndex) >= _tetrahedrons.size()) return false;
    const Tetrahedron &t = _tetrahedrons[tetIndex];
    if (!namesProbes(t, _probes.size())) return false;
    const bool inner = t.isInnerTetrahedron();
    const std::vector<Vec3> *c[4] = {&_probes[t.vertex0].coefficients, &_probes[t.vertex1].coefficients,
                                     &_probes[t.vertex2].coefficients,
                                     inner ? &_probes[t.vertex3].coefficients : nullptr};
    // hasCoefficients looks at the first probe only, so each list is measured before it is
    // indexed.
    for (const std::vector<Vec3> *list : c) {
        if (list && list->size() < SH::COEFFICIENT_COUNT) return false;
    }
    coefficients.resize(SH::COEFFICIENT_COUNT);
    for (uint32_t k = 0; k < SH::COEFFICIENT_COUNT; ++k) {
        const Vec3 &c0 = (*c[0])[k];
        const Vec3 &c1 = (*c[1])[k];
        const Vec3 &c2 = (*c[2])[k];
        Vec3 sum(weights.x * c0.x + weights.y * c1.x + weights.z * c2.x,
                 weights.x * c0.y + weights.y * c1.y + weights.z * c2.y,
                 weights.x * c0.z + weights.y * c1.z + weights.z * c2.z);
        if (inner) {
            const Vec3 &c3 = (*c[3])[k];
            sum = Vec3(sum.x + weights.w * c3.x, sum.y + weights.w * c3.y, sum.z + weights.w * c3.z);
        }
        coefficients[k] = sum;
    }
    return true;
}

LightProbes::LightProbes(const LightProbes &other) { copySettings(*this, other); }

// _infos is left alone: infos stay tied to the record they were activated into.
LightProbes &LightProbes::operator=(const LightProbes &other) {
    if (this != &other) copySettings(*this, other);
    return *this;
}

LightProbes::~LightProbes() {
    // The infos hold plain pointers to this record, which their setters and destructor would
    // otherwise still follow.
    for (LightProbeInfo *info : _infos) info->_resource = nullptr;
}

void LightProbes::initialize(const LightProbeInfo *info) {
    // Copies once without linking the two; later changes follow only after activate.
    if (info) copySettings(*this, *info);
}

bool LightProbes::updateModelSH(const Vec3 &position, int32_t &tetIndex, std::span<float> shData) const {
    if (empty()) return false;
    Vec4 weights;
    tetIndex = _data->getInterpolationWeights(position, tetIndex, weights);
    std::vector<Vec3> coefficients;
    if (!_data->getInterpolationSHCoefficients(tetIndex, weights, coefficients)) return false;
    // Damping works on the local blend, so the shared probe coefficients keep their values.
    SH::reduceRinging(coefficients, _reduceRinging);
    return SH::updateUBOData(shData, 0, coefficients);
}

void setLightProbeSceneHooks(LightProbeSceneHooks *hooks) { sceneHooks = hooks; }
LightProbeSceneHooks *getLightProbeSceneHooks() { return sceneHooks; }

void LightProbeInfo::setData(LightProbesData *data) {
    _data = data;
    if (_resource) _resource->_data = _data;
}

LightProbeInfo::~LightProbeInfo() {
    if (_resource) std::erase(_resource->_infos, this);
}

void LightProbeInfo::activate(Scene *scene, LightProbes *resource) {
    _scene = scene;
    // Activating the same resource again must not list this info twice, yet it still refreshes the
    // settings below.
    if (_resource != resource) {
        if (_resource) std::erase(_resource->_infos, this);
        if (resource) resource->_infos.push_back(this);
    }
    _resource = resource;
    if (_resource) copySettings(*_resource, *this);
}

void LightProbeInfo::update(bool updateTet) {
    // Goes through setData so that an attached resource gets the same new object.
    if (!_data) setData(new LightProbesData());

    // Probe groups are placed by their node's world position only; node rotation and scale do not apply.
    std::vector<Vec3> points;
    for (const ILightProbeNode &entry : _nodes) {
        const Vec3 base = sceneHooks && entry.node ? sceneHooks->getWorldPosition(entry.node) : Vec3();
        for (const Vec3 &probe : entry.probes) {
            points.emplace_back(base.x + probe.x, base.y + probe.y, base.z + probe.z);
        }
    }

    if (probesSpanVolume(points)) {
        _data->updateProbes(points);
        if (updateTet) {
            // The models' cached indices refer to the list that is about to be replaced.
            resetAllTetraIndices();
            _data->updateTetrahedrons();
        }
        return;
    }
    resetAllTetraIndices();
    // Emptied in place, so a resource sharing the object sees it too.
    _data->reset();
}

bool LightProbeInfo::addNode(Node *node) {
    if (!node) return false;
    auto same = [node](const ILightProbeNode &entry) { return entry.node == node; };
    if (std::any_of(_nodes.begin(), _nodes.end(), same)) return false;
    // The group adds no points until syncData fills it, and the probes change only with the next
    // update.
    _nodes.push_back({node, {}});
    return true;
}

bool LightProbeInfo::removeNode(Node *node) {
    if (!node) return false;
    auto found =
        std::find_if(_nodes.begin(), _nodes.end(), [node](const ILightProbeNode &e) { return e.node == node; });
    if (found == _nodes.end()) return false;
    _nodes.erase(found);
    return true;
}

void LightProbeInfo::syncData(Node *node, const std::vector<Vec3> &probes) {
    for (ILightProbeNode &entry : _nodes) {
        if (entry.node == node) {
            entry.probes = probes;
            return;
        }
    }
}

void LightProbeInfo::clearSHCoefficients() {
    if (!_data) return;
    // Empty lists make updateModelSH return false without writing, so models would keep their old
    // light if the hook did not zero their floats.
    for (Vertex &probe : _data->_probes) probe.coefficients.clear();
    if (_scene && sceneHooks) sceneHooks->clearModelSH(_scene);
}

void LightProbeInfo::onProbeBakeFinished() {
    if (_scene && sceneHooks) sceneHooks->emitProbeBakeChanged(_scene);
}

void LightProbeInfo::onProbeBakeCleared() {
    // Cleared first, so that whoever receives the event finds no coefficients.
    clearSHCoefficients();
    onProbeBakeFinished();
}

void LightProbeInfo::resetAllTetraIndices() {
    if (_scene && sceneHooks) sceneHooks->resetModelTetrahedra(_scene);
}

} // namespace qz::gi
