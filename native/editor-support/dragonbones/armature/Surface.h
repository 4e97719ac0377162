#pragma once

#include <vector>

#include "editor-support/dragonbones/armature/Bone.h"
#include "editor-support/dragonbones/geom/Matrix.h"

namespace dragonBones {

class SurfaceData;

// A surface bone at run time: its grid points placed by its parent and moved by surface timelines, and the matrix
// of every cell triangle, through which the bones on it are placed. Its own matrix maps its square onto the
// parallelogram of its first row's and first column's end points, for what hangs on it like on a bone.
class Surface final : public Bone {
    DRAGONBONES_POOLED_CLASS(Surface)

public:
    // The animation's offsets of the grid points, x, y per point; summed by weight at every blend.
    std::vector<float> _deformVertices;
    // The grid points in the armature's space.
    std::vector<float> _vertices;

    Surface() = default;
    ~Surface() override { Surface::_onClear(); }
    void _onClear() override;

    const SurfaceData* getSurfaceData() const;
    // The matrix of the cell triangle that holds the point of the surface's square (the nearest edge triangle,
    // extended, for a point outside it).
    const Matrix& _matrixAt(float x, float y) const override;
    void _updateGlobalTransformMatrix() override;
    // The animation's offsets back to none, before a blend sums them anew.
    void _clearDeform();

private:
    std::vector<Matrix> _cellMatrices;  // two per cell, row by row: the upper-left triangle, then the lower-right
};

}  // namespace dragonBones
