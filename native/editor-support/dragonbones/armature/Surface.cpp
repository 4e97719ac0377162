/*
 * Bends a grid of points and turns it into matrices that place other things. Each update adds
 * _deformVertices to the data's grid, sends the points through the parent's _matrixAt (or the
 * armature's root transform) and derives two affine matrices per cell. _matrixAt later picks one
 * of them for a point, so a parent has to be updated before what hangs on it. When getSurfaceData
 * gives null, the surface behaves as a plain bone.
 */
#include "editor-support/dragonbones/armature/Surface.h"

#include <algorithm>
#include <cmath>

#include "editor-support/dragonbones/armature/Armature.h"
#include "editor-support/dragonbones/model/SurfaceData.h"

namespace dragonBones {

void Surface::_onClear() {
    Bone::_onClear();
    _deformVertices.clear();
    _vertices.clear();
    _cellMatrices.clear();
}

const SurfaceData* Surface::getSurfaceData() const {
    const auto* data = dynamic_cast<const SurfaceData*>(_boneData);
    // Zero segments would make the cell sizes divide by zero, and a list without two floats per
    // point would be read past its end, so both count as no grid.
    if (data == nullptr || data->segmentX == 0 || data->segmentY == 0 ||
        data->vertices.size() != static_cast<std::size_t>(data->getPointCount()) * 2) {
        return nullptr;
    }
    return data;
}

void Surface::_clearDeform() {
    // Sized here too, so that the first blend after the build finds room for its offsets.
    const SurfaceData* data = getSurfaceData();
    _deformVertices.assign(data != nullptr ? data->vertices.size() : 0, 0.0f);
}

const Matrix& Surface::_matrixAt(float x, float y) const {
    const SurfaceData* data = getSurfaceData();
    // Before the first update there are no cell matrices, and a NaN or infinite coordinate cannot
    // become a cell index.
    if (data == nullptr || _cellMatrices.empty() || !std::isfinite(x) || !std::isfinite(y)) {
        return globalTransformMatrix;
    }
    const float cellWidth = SurfaceData::SIZE / static_cast<float>(data->segmentX);
    const float cellHeight = SurfaceData::SIZE / static_cast<float>(data->segmentY);
    // u and v count cells from the top-left corner. With 2 columns, x = -SIZE / 4 gives u = 0.5
    // and column 0; the right edge gives u = 2, which the clamp brings back to column 1.
    const float u = (x + SurfaceData::SIZE * 0.5f) / cellWidth;
    const float v = (y + SurfaceData::SIZE * 0.5f) / cellHeight;
    const float column = std::clamp(std::floor(u), 0.0f, static_cast<float>(data->segmentX - 1));
    const float row = std::clamp(std::floor(v), 0.0f, static_cast<float>(data->segmentY - 1));
    // The diagonal runs from top right to bottom left, where the fractions add up to 1: (0.25,
    // 0.5) is upper left, (0.75, 0.5) lower right. Both matrices agree along it, so a point on the
    // line may use either.
    const bool lowerRight = (u - column) + (v - row) > 1.0f;
    const auto cell = static_cast<std::size_t>(row) * data->segmentX + static_cast<std::size_t>(column);
    return _cellMatrices[cell * 2 + (lowerRight ? 1 : 0)];
}

void Surface::_updateGlobalTransformMatrix() {
    const SurfaceData* data = getSurfaceData();
    if (data == nullptr) {
        // A surface without a usable grid places what is on it like a bone.
        Bone::_updateGlobalTransformMatrix();
        return;
    }
    const std::size_t count = data->vertices.size();
    if (_deformVertices.size() != count) {
        _deformVertices.assign(count, 0.0f);
    }
    _vertices.resize(count);
    // A surface at the root is placed in the engine's frame as a root bone is.
    const Matrix root = _armature != nullptr ? _armature->_rootTransform() : Matrix();
    for (std::size_t i = 0; i < count; i += 2) {
        const float x = data->vertices[i] + _deformVertices[i];
        const float y = data->vertices[i + 1] + _deformVertices[i + 1];
        if (_parent != nullptr) {
            // Each point asks for its own matrix, because a parent surface can have a different
            // one in every triangle. The offset is already included and may carry the point into
            // another cell.
            _parent->_matrixAt(x, y).transformPoint(x, y, _vertices[i], _vertices[i + 1]);
        } else {
            root.transformPoint(x, y, _vertices[i], _vertices[i + 1]);
        }
    }

    const unsigned columns = data->segmentX;
    const unsigned rows = data->segmentY;
    const float cellWidth = SurfaceData::SIZE / static_cast<float>(columns);
    const float cellHeight = SurfaceData::SIZE / static_cast<float>(rows);
    auto point = [this, columns](unsigned column, unsigned row, float& x, float& y) {
        // A row has one point more than it has cells: with 2 columns, the x of point (1, 1) stands
        // at (1 * 3 + 1) * 2 = 8.
        const std::size_t at = (static_cast<std::size_t>(row) * (columns + 1) + column) * 2;
        x = _vertices[at];
        y = _vertices[at + 1];
    };
    _cellMatrices.resize(static_cast<std::size_t>(columns) * rows * 2);
    for (unsigned row = 0; row < rows; ++row) {
        for (unsigned column = 0; column < columns; ++column) {
            float tlX, tlY, trX, trY, blX, blY, brX, brY;
            point(column, row, tlX, tlY);
            point(column + 1, row, trX, trY);
            point(column, row + 1, blX, blY);
            point(column + 1, row + 1, brX, brY);
            const float left = -SurfaceData::SIZE * 0.5f + static_cast<float>(column) * cellWidth;
            const float top = -SurfaceData::SIZE * 0.5f + static_cast<float>(row) * cellHeight;
            Matrix* matrices = &_cellMatrices[(static_cast<std::size_t>(row) * columns + column) * 2];
            // Upper left: from the top-left corner along the top and down the left edge.
            Matrix& upper = matrices[0];
            // a and b are the placed top edge per unit of cell width: a cell 100 wide whose edge
            // now spans (150, 0) gets a = 1.5 and b = 0.
            upper.a = (trX - tlX) / cellWidth;
            upper.b = (trY - tlY) / cellWidth;
            upper.c = (blX - tlX) / cellHeight;
            upper.d = (blY - tlY) / cellHeight;
            // Solved so that (left, top) lands exactly on the placed corner.
            upper.tx = tlX - upper.a * left - upper.c * top;
            upper.ty = tlY - upper.b * left - upper.d * top;
            // Lower right: from the bottom-right corner back along the bottom and up the right edge.
            Matrix& lower = matrices[1];
            lower.a = (brX - blX) / cellWidth;
            lower.b = (brY - blY) / cellWidth;
            lower.c = (brX - trX) / cellHeight;
            lower.d = (brY - trY) / cellHeight;
            lower.tx = brX - lower.a * (left + cellWidth) - lower.c * (top + cellHeight);
            lower.ty = brY - lower.b * (left + cellWidth) - lower.d * (top + cellHeight);
        }
    }

    float tlX, tlY, trX, trY, blX, blY;
    point(0, 0, tlX, tlY);
    point(columns, 0, trX, trY);
    point(0, rows, blX, blY);
    Matrix& own = globalTransformMatrix;
    own.a = (trX - tlX) / SurfaceData::SIZE;
    own.b = (trY - tlY) / SurfaceData::SIZE;
    own.c = (blX - tlX) / SurfaceData::SIZE;
    own.d = (blY - tlY) / SurfaceData::SIZE;
    // The square is centred on its origin, so the translation is the top-left corner plus half of
    // each side. Corners still at plus and minus SIZE / 2 give the identity.
    own.tx = tlX + own.a * SurfaceData::SIZE * 0.5f + own.c * SurfaceData::SIZE * 0.5f;
    own.ty = tlY + own.b * SurfaceData::SIZE * 0.5f + own.d * SurfaceData::SIZE * 0.5f;
    // Without this, updateGlobalTransform would keep the old decomposed pose.
    _globalDirty = true;
}

}  // namespace dragonBones
