#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "math/Vec3.h"
#include "renderer/gfx-device/Records.h"

namespace qz {

// A vertex stream beyond the standard ones: its attribute record and its values, in the attribute's format.
struct CustomAttribute {
    gfx::Attribute attr;
    std::vector<float> values;
};

// Plain geometry arrays: what the primitive builders produce and what mesh creation turns into a mesh. Absent
// optional fields mean "not given"; an absent primitive mode is drawn as a triangle list.
struct IGeometry {
    std::vector<float> positions; // 3 floats per vertex with the default position attribute
    std::optional<std::vector<float>> normals;
    std::optional<std::vector<float>> uvs;
    std::optional<std::vector<float>> tangents;
    std::optional<std::vector<float>> colors;
    // Overrides, by name, the attribute records used for the standard streams.
    std::optional<std::vector<gfx::Attribute>> attributes;
    std::optional<std::vector<CustomAttribute>> customAttributes;
    std::optional<float> boundingRadius;
    std::optional<Vec3> minPos;
    std::optional<Vec3> maxPos;
    std::optional<std::vector<uint32_t>> indices;
    std::optional<gfx::PrimitiveMode> primitiveMode;
    std::optional<bool> doubleSided;
};

// Which optional streams a builder emits.
struct IGeometryOptions {
    bool includeNormal{true};
    bool includeUV{true};
};

} // namespace qz
