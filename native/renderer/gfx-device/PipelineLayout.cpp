/*
 * Records the set layouts in their given order before the backend's setup, and forgets them only
 * after its teardown.
 */
#include "renderer/gfx-device/PipelineLayout.h"

namespace qz::gfx {

PipelineLayout::PipelineLayout() : GFXObject(ObjectType::PIPELINE_LAYOUT) {}

PipelineLayout::~PipelineLayout() = default;

void PipelineLayout::initialize(const PipelineLayoutInfo &info) {
    _setLayouts = info.setLayouts;
    doInit(info);
}

void PipelineLayout::destroy() {
    doDestroy();
    _setLayouts.clear();
}

} // namespace qz::gfx
