#pragma once

#include <vector>

namespace dragonBones {
class ArmatureData;  // the bone records' header names it before declaring it
}  // namespace dragonBones

#include "editor-support/dragonbones/model/ArmatureData.h"

namespace dragonBones {

// A surface bone: a grid of segmentX x segmentY cells whose (segmentX + 1) x (segmentY + 1) points, row by row
// with y down, lie in the space of the surface's parent (the armature's when it has none). The bones on a surface
// have their positions in the surface's own square, SIZE on each side and centred on its origin; each cell's
// two triangles map their part of that square onto the points as the animation moves them.
class SurfaceData final : public BoneData {
    DRAGONBONES_POOLED_CLASS(SurfaceData)

public:
    static constexpr float SIZE = 400.0f;
    static constexpr unsigned MAX_SEGMENTS = 100;

    unsigned segmentX = 0;
    unsigned segmentY = 0;
    std::vector<float> vertices;  // x, y per grid point

    SurfaceData() = default;
    ~SurfaceData() override { SurfaceData::_onClear(); }
    void _onClear() override {
        BoneData::_onClear();
        segmentX = 0;
        segmentY = 0;
        vertices.clear();
    }

    unsigned getPointCount() const { return (segmentX + 1) * (segmentY + 1); }
};

}  // namespace dragonBones
