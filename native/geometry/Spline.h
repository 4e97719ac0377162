#pragma once

#include <cstdint>
#include <vector>

#include "geometry/ShapeBase.h"
#include "math/Vec3.h"

namespace qz::geometry {

enum class SplineMode : int32_t {
    LINEAR = 0,
    BEZIER = 1,
    CATMULL_ROM = 2,
};

// A curve through (Catmull-Rom, linear) or along (Bezier) its knots. Linear and Catmull-Rom curves have a segment
// between each pair of neighbouring knots; a Bezier curve has one segment per four knots, sharing none.
class Spline final : public ShapeBase {
public:
    // Picks the segment from t when passed as the segment index of getPoint and getPoints.
    static constexpr uint32_t WHOLE_CURVE = 0xFFFFFFFFU;

    explicit Spline(SplineMode mode = SplineMode::CATMULL_ROM, std::vector<Vec3> knots = {});
    Spline(const Spline &) = default;
    Spline &operator=(const Spline &) = default;

    // New splines with a count of 0, for the caller to adopt.
    static Spline *create(SplineMode mode, const std::vector<Vec3> &knots = {});
    static Spline *clone(const Spline &source);
    // Mode and knots of source into out (nothing when they are the same spline); returns out.
    static Spline *copy(Spline *out, const Spline &source);

    void setModeAndKnots(SplineMode mode, const std::vector<Vec3> &knots);
    void setMode(SplineMode mode) { _mode = mode; }
    SplineMode getMode() const { return _mode; }
    void setKnots(const std::vector<Vec3> &knots) { _knots = knots; }
    const std::vector<Vec3> &getKnots() const { return _knots; }
    uint32_t getKnotCount() const { return static_cast<uint32_t>(_knots.size()); }
    void clearKnots() { _knots.clear(); }
    void addKnot(const Vec3 &knot) { _knots.push_back(knot); }
    // Before the knot at index; appended when index is not below the knot count.
    void insertKnot(uint32_t index, const Vec3 &knot);
    // Past the end these three log a warning and change nothing; getKnot then gives null.
    void removeKnot(uint32_t index);
    void setKnot(uint32_t index, const Vec3 &knot);
    // The knot inside the spline's storage. The pointer is good until the knots change: a view that outlives
    // one call asks again on every use, with its index.
    Vec3 *getKnot(uint32_t index);
    const Vec3 *getKnot(uint32_t index) const;

    // The point at t (clamped to [0, 1]) on segment `index`, or on the whole curve for WHOLE_CURVE. A knot count
    // that does not suit the mode logs a warning and gives (0, 0, 0).
    Vec3 getPoint(float t, uint32_t index = WHOLE_CURVE) const;
    // count points at even steps of t from 0 to 1.
    // At most MAX_POINTS points (48 MiB of them); a larger count gives none, with a warning.
    static constexpr uint32_t MAX_POINTS = 1U << 22;
    std::vector<Vec3> getPoints(uint32_t count, uint32_t index = WHOLE_CURVE) const;

    static Vec3 cubicBezier(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2, const Vec3 &p3, float t);
    static Vec3 catmullRom(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2, const Vec3 &p3, float t);

private:
    bool knotIndexValid(uint32_t index, const char *operation) const;

    SplineMode _mode;
    std::vector<Vec3> _knots;
};

} // namespace qz::geometry
