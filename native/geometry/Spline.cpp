/*
 * Holds a mode and a list of knots and evaluates the curve they describe. getPoint does the main
 * work: it clamps t, checks that the knot count suits the mode, turns t and the index into a
 * segment with its own local t, and blends that segment's knots. getPoints samples through
 * getPoint, so both treat the ends alike. No segment data is cached, so mode and knots may change
 * between calls.
 */
#include "geometry/Spline.h"

#include <cmath>
#include <utility>

#include "base/Log.h"

namespace qz::geometry {

namespace {

// Weights are applied as given, without normalising; both curve functions below pass weights that
// sum to 1.
Vec3 weighted(const Vec3 &p0, float w0, const Vec3 &p1, float w1, const Vec3 &p2, float w2, const Vec3 &p3, float w3) {
    return Vec3(p0.x * w0 + p1.x * w1 + p2.x * w2 + p3.x * w3, p0.y * w0 + p1.y * w1 + p2.y * w2 + p3.y * w3,
                p0.z * w0 + p1.z * w1 + p2.z * w2 + p3.z * w3);
}

} // namespace

Spline::Spline(SplineMode mode, std::vector<Vec3> knots)
: ShapeBase(ShapeType::SPLINE), _mode(mode), _knots(std::move(knots)) {}

Spline *Spline::create(SplineMode mode, const std::vector<Vec3> &knots) { return new Spline(mode, knots); }

Spline *Spline::clone(const Spline &source) { return new Spline(source._mode, source._knots); }

Spline *Spline::copy(Spline *out, const Spline &source) {
    if (out != &source) {
        out->_mode = source._mode;
        out->_knots = source._knots;
    }
    return out;
}

void Spline::setModeAndKnots(SplineMode mode, const std::vector<Vec3> &knots) {
    _mode = mode;
    _knots = knots;
}

void Spline::insertKnot(uint32_t index, const Vec3 &knot) {
    if (index >= _knots.size()) {
        _knots.push_back(knot);
    } else {
        _knots.insert(_knots.begin() + index, knot);
    }
}

// An empty spline fails for every index.
bool Spline::knotIndexValid(uint32_t index, const char *operation) const {
    if (index < _knots.size()) return true;
    QZ_LOGW("Spline error: %s: knot index %u is not below the knot count %u.", operation, index, getKnotCount());
    return false;
}

void Spline::removeKnot(uint32_t index) {
    if (knotIndexValid(index, "removeKnot")) _knots.erase(_knots.begin() + index);
}

void Spline::setKnot(uint32_t index, const Vec3 &knot) {
    if (knotIndexValid(index, "setKnot")) _knots[index] = knot;
}

Vec3 *Spline::getKnot(uint32_t index) { return knotIndexValid(index, "getKnot") ? &_knots[index] : nullptr; }

const Vec3 *Spline::getKnot(uint32_t index) const {
    return knotIndexValid(index, "getKnot") ? &_knots[index] : nullptr;
}

Vec3 Spline::getPoint(float t, uint32_t index) const {
    // A NaN t counts as 0.
    if (!(t > 0.0F)) t = 0.0F;
    if (t > 1.0F) t = 1.0F;
    const size_t knotCount = _knots.size();
    size_t segments = 0;
    switch (_mode) {
    case SplineMode::LINEAR:
    case SplineMode::CATMULL_ROM:
        if (knotCount < 2) {
            QZ_LOGW("Spline error: less than 2 knots.");
            return Vec3::ZERO;
        }
        segments = knotCount - 1;
        break;
    case SplineMode::BEZIER:
        if (knotCount < 4 || knotCount % 4 != 0) {
            QZ_LOGW("Spline error: less than 4 knots or not a multiple of 4.");
            return Vec3::ZERO;
        }
        segments = knotCount / 4;
        break;
    default: return Vec3::ZERO;
    }

    size_t segment = index;
    // Each segment gets an equal share of t, whatever its length. Three knots in linear mode make
    // 2 segments and a step of 0.5, so t = 0.75 gives segment 1 and a local t of 0.25 / 0.5 = 0.5.
    if (index == WHOLE_CURVE) {
        const float step = 1.0F / static_cast<float>(segments);
        segment = static_cast<size_t>(t / step);
        t = std::fmod(t, step) / step;
    }
    // Catches the end of the whole curve, where t = 1 over 2 segments gives segment 2, and an
    // explicit index past the last segment. The count checks above guarantee that back() has a
    // knot to return.
    if (segment >= segments) return _knots.back();

    const auto &k = _knots;
    switch (_mode) {
    case SplineMode::LINEAR: {
        const Vec3 &a = k[segment];
        const Vec3 &b = k[segment + 1];
        const float s = 1.0F - t;
        return Vec3(a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t);
    }
    case SplineMode::BEZIER:
        return cubicBezier(k[segment * 4], k[segment * 4 + 1], k[segment * 4 + 2], k[segment * 4 + 3], t);
    default: {
        // The first and last segments lack an outer neighbour, so their own end knot is used
        // twice. With 2 knots, p0 is k[0] and p3 is k[1].
        const Vec3 &p0 = segment == 0 ? k[0] : k[segment - 1];
        const Vec3 &p3 = segment + 2 < knotCount ? k[segment + 2] : k[segment + 1];
        return catmullRom(p0, k[segment], k[segment + 1], p3, t);
    }
    }
}

std::vector<Vec3> Spline::getPoints(uint32_t count, uint32_t index) const {
    std::vector<Vec3> points;
    if (count == 0) return points;
    if (count > MAX_POINTS) {
        // Billions of points cannot be held; asking for them is a mistake, not a reason to end the process.
        QZ_LOGW("Spline error: getPoints: %u points is more than %u.", count, MAX_POINTS);
        return points;
    }
    if (count == 1) {
        points.push_back(getPoint(0.0F, index));
        return points;
    }
    points.reserve(count);
    // Dividing by count - 1 puts samples on both ends: 5 points give t = 0, 0.25, 0.5, 0.75 and 1.
    // A count of 1 would divide by zero here, hence its own branch.
    const float step = 1.0F / static_cast<float>(count - 1);
    for (uint32_t j = 0; j < count; ++j) points.push_back(getPoint(static_cast<float>(j) * step, index));
    return points;
}

Vec3 Spline::cubicBezier(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2, const Vec3 &p3, float t) {
    const float u = 1.0F - t;
    return weighted(p0, u * u * u, p1, 3.0F * t * u * u, p2, 3.0F * t * t * u, p3, t * t * t);
}

// The weights are 0, 1, 0, 0 at t = 0 and 0, 0, 1, 0 at t = 1, so the curve runs from p1 to p2
// while p0 and p3 only shape it.
Vec3 Spline::catmullRom(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2, const Vec3 &p3, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return weighted(p0, t2 - 0.5F * t3 - 0.5F * t, p1, 1.5F * t3 - 2.5F * t2 + 1.0F, p2, 2.0F * t2 - 1.5F * t3 + 0.5F * t,
                    p3, 0.5F * t3 - 0.5F * t2);
}

} // namespace qz::geometry
