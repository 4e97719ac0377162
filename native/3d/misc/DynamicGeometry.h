#pragma once

#include <optional>
#include <vector>

#include "3d/misc/Buffer.h"
#include "math/Vec3.h"
#include "renderer/gfx-device/Records.h"

namespace qz {

// A vertex stream beyond the standard ones of a dynamic mesh: its attribute and its values.
struct DynamicCustomAttribute {
    gfx::Attribute attr;
    Float32Array values;
};

// The geometry of one primitive of a dynamic mesh, in typed arrays that the scripts fill. A stream counts as
// given only when it is present and not empty.
struct IDynamicGeometry {
    Float32Array positions;
    std::optional<Float32Array> normals;
    std::optional<Float32Array> uvs;
    std::optional<Float32Array> tangents;
    std::optional<Float32Array> colors;
    std::optional<std::vector<DynamicCustomAttribute>> customAttributes;
    std::optional<Vec3> minPos;
    std::optional<Vec3> maxPos;
    std::optional<Uint16Array> indices16;
    std::optional<Uint32Array> indices32;
    std::optional<gfx::PrimitiveMode> primitiveMode;
    std::optional<bool> doubleSided;
};

} // namespace qz
