#pragma once

#include <array>

#include "base/RefCounted.h"
#include "geometry/Plane.h"
#include "geometry/ShapeBase.h"
#include "math/Vec3.h"

namespace qz {
class Mat4;
}

namespace qz::geometry {

// Eight corner vertices and six inward-facing planes in the order left, right, bottom, top, near, far. Each plane
// is an object of its own that the frustum holds counted, so a script may keep one after the frustum is gone.
class Frustum final : public ShapeBase {
public:
    static constexpr size_t VERTEX_COUNT = 8;
    static constexpr size_t PLANE_COUNT = 6;

    // Eight zero vertices and six new planes of normal (0, 1, 0) and distance 0.
    Frustum();
    // Copies the type and the vertices, and makes six new planes with the other frustum's normals and distances.
    Frustum(const Frustum &other);
    // Copies the vertices and each plane's normal and distance into this frustum's own planes; the plane objects
    // and the type stay.
    Frustum &operator=(const Frustum &other);
    ~Frustum() override = default;

    // Vertices in the transform's view space (near corners at z = -near first), then moved by the transform.
    static void createOrthographic(Frustum *out, float width, float height, float near, float far, const Mat4 &transform);
    void createOrthographic(float width, float height, float near, float far, const Mat4 &transform) {
        createOrthographic(this, width, height, near, far, transform);
    }
    static void createPerspective(Frustum *out, float fov, float aspect, float near, float far, const Mat4 &transform);
    // The perspective frustum between the view distances start and end (cascaded shadow slices).
    void setPerspectiveSlice(float start, float end, float aspect, float fov, const Mat4 &transform) {
        createPerspective(this, fov, aspect, start, end, transform);
    }

    // Planes from the rows of a view-projection matrix (normalised), vertices from the clip-space corners moved
    // by its inverse: vertices 0 to 3 on z = +1, 4 to 7 on z = -1.
    void update(const Mat4 &m, const Mat4 &inverse);
    // Moves the vertices by m, then rebuilds the planes from them.
    void transform(const Mat4 &m);
    void updatePlanes();
    // Six new planes in place of the current ones.
    void createPlanes();

    std::array<Vec3, VERTEX_COUNT> vertices{};
    std::array<IntrusivePtr<Plane>, PLANE_COUNT> planes;
};

} // namespace qz::geometry
