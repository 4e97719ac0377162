#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "3d/misc/Geometry.h"

// Builders of simple shapes as plain geometry: positions, the builder's streams, a triangle list wound
// counter-clockwise seen from the side its normals point to, and the bounds. Everything is in the shape's local
// space, centred on the origin. Segment counts are divisors: callers pass at least 1.
namespace qz::primitive {

enum class PrimitiveType : uint32_t {
    BOX = 0,
    SPHERE = 1,
    CYLINDER = 2,
    CONE = 3,
    CAPSULE = 4,
    TORUS = 5,
    PLANE = 6,
    QUAD = 7,
};

// The box always emits normals, uvs and tangents, whatever the geometry flags say.
struct BoxOptions : IGeometryOptions {
    std::optional<float> width;  // absent: 1
    std::optional<float> height; // absent: 1
    std::optional<float> length; // absent: 1
    std::optional<uint32_t> widthSegments;
    std::optional<uint32_t> heightSegments;
    std::optional<uint32_t> lengthSegments;
};

struct PlaneOptions : IGeometryOptions {
    float width{10.0F};
    float length{10.0F};
    uint32_t widthSegments{10};
    uint32_t lengthSegments{10};
};

inline constexpr float PI = 3.1415927F;
inline constexpr float TWO_PI = 6.2831855F;

struct SphereOptions {
    uint32_t segments{32};
};

struct TorusOptions {
    uint32_t sectionSegments{32}; // around the tube's cross-section
    uint32_t sweepSegments{32};   // along the ring
    float arc{TWO_PI};            // swept ring angle
};

struct CylinderOptions {
    uint32_t radialSegments{32};
    uint32_t heightSegments{1};
    bool capped{true};
    float arc{TWO_PI};
};

// The cone is a cylinder whose top radius is 0.
struct ConeOptions : CylinderOptions {};

struct CapsuleOptions {
    uint32_t sides{32};
    uint32_t heightSegments{32};
    float arc{TWO_PI}; // of the side only; the hemispheres always sweep the full circle
};

// The options of one builder, chosen by type in makeByType.
using PrimitiveOptions = std::variant<IGeometryOptions, BoxOptions, SphereOptions, TorusOptions, CylinderOptions,
                                      ConeOptions, CapsuleOptions, PlaneOptions>;

IGeometry makeBox(const std::optional<BoxOptions> &options = std::nullopt);
IGeometry makePlane(const std::optional<PlaneOptions> &options = std::nullopt);
IGeometry makeQuad(const std::optional<IGeometryOptions> &options = std::nullopt);
IGeometry makeSphere(float radius, const std::optional<SphereOptions> &options = std::nullopt);
// radius: from the ring's centre to the tube's centre; tube: the tube's radius.
IGeometry makeTorus(float radius, float tube, const std::optional<TorusOptions> &options = std::nullopt);
IGeometry makeCylinder(float radiusTop, float radiusBottom, float height,
                       const std::optional<CylinderOptions> &options = std::nullopt);
IGeometry makeCone(float radius, float height, const std::optional<ConeOptions> &options = std::nullopt);
// height is the total height, hemispheres included; it must exceed radiusTop + radiusBottom.
IGeometry makeCapsule(float radiusTop, float radiusBottom, float height,
                      const std::optional<CapsuleOptions> &options = std::nullopt);

// The shape of a type with its unit sizes (sphere and cylinder radius 0.5, cylinder and capsule height 2, cone
// height 1, torus 0.4 and 0.1). Given options must hold the type's alternative (geometry options for the quad,
// plane or geometry options for the plane); another alternative throws std::bad_variant_access. An unknown type
// gives the default box and ignores the options.
IGeometry makeByType(PrimitiveType type, const std::optional<PrimitiveOptions> &options = std::nullopt);

} // namespace qz::primitive
