/*
 * Resets the frame's arrays and searches them by comparing addresses. Both lookups test the open
 * flag first, so records still in the arrays after closing are not found.
 */
#include "renderer/core/FrameView.h"

namespace qz::render {

void FrameView::begin() {
    _cameras.clear();
    _lights.clear();
    _draws.clear();
    _environment = EnvironmentRecord{};
    _models = 0;
    _open = true;
    _drawsPacked = false;
    _batchDraws.clear();
    _batchDrawsPacked = false;
}

const CameraRecord *FrameView::findCamera(const scene::Camera *camera) const {
    if (!_open || camera == nullptr) return nullptr;
    // A frame has a handful of cameras: a walk beats any index.
    for (const CameraRecord &record : _cameras) {
        if (record.camera == camera) return &record;
    }
    return nullptr;
}

const LightRecord *FrameView::findLight(const scene::Light *light) const {
    if (!_open || light == nullptr) return nullptr;
    for (const LightRecord &record : _lights) {
        if (record.light == light) return &record;
    }
    return nullptr;
}

FrameViewFigures FrameView::getFigures() const {
    FrameViewFigures figures;
    figures.cameras = _cameras.size();
    figures.lights = _lights.size();
    figures.models = _models;
    figures.draws = _draws.size();
    // Capacity, not size: clearing the vectors keeps their memory, so this figure does not drop
    // when a new frame begins.
    figures.bytes = _cameras.capacity() * sizeof(CameraRecord) + _lights.capacity() * sizeof(LightRecord) +
                    _draws.capacity() * sizeof(DrawRecord) + _batchDraws.capacity() * sizeof(BatchDrawRecord);
    // Whole-number division: 12 draw records over 5 models give 12 * sizeof(DrawRecord) / 5,
    // rounded down. The test for zero avoids a division by zero.
    figures.bytesPerModel = _models == 0 ? 0 : _draws.size() * sizeof(DrawRecord) / _models;
    return figures;
}

} // namespace qz::render
