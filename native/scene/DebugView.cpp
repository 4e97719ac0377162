/*
 * Each setter changes its field and then calls updateMacro, which condenses all settings into one
 * integer and compares it with the define held by the pipeline. A change that leaves that integer
 * alone, such as moving from single mode 3 to 5, costs no shader rebuild.
 */
#include "scene/DebugView.h"

#include <string>
#include <variant>

#include "renderer/core/PipelineRuntime.h"
#include "scene/Root.h"

namespace qz::pipeline {

namespace {
constexpr uint32_t ALL_COMPOSITE_BITS = (1U << DebugView::COMPOSITE_MODE_COUNT) - 1U;
} // namespace

void DebugView::setSingleMode(int32_t mode) {
    _singleMode = mode;
    updateMacro();
}

void DebugView::setLightingWithAlbedo(bool value) {
    _lightingWithAlbedo = value;
    updateMacro();
}

void DebugView::setCsmLayerColoration(bool value) {
    _csmLayerColoration = value;
    updateMacro();
}

void DebugView::enableCompositeMode(int32_t mode, bool enable) {
    if (enable) {
        _compositeModeValue |= bitOf(mode);
    } else {
        _compositeModeValue &= ~bitOf(mode);
    }
    updateMacro();
}

void DebugView::enableAllCompositeMode(bool enable) {
    if (enable) {
        _compositeModeValue |= ALL_COMPOSITE_BITS;
    } else {
        _compositeModeValue &= ~ALL_COMPOSITE_BITS;
    }
    updateMacro();
}

void DebugView::reset() {
    resetValues();
    updateMacro();
}

// Kept apart from reset so that the constructor can use it without reaching for the root.
void DebugView::resetValues() {
    _compositeModeValue |= ALL_COMPOSITE_BITS;
    _singleMode = 0;
    _lightingWithAlbedo = true;
    _csmLayerColoration = false;
}

int32_t DebugView::getType() const {
    // A single mode wins over the composite settings: with mode 3 and albedo off the result is 1,
    // not 2.
    if (_singleMode != 0) return 1;
    const bool allComposites = (_compositeModeValue & ALL_COMPOSITE_BITS) == ALL_COMPOSITE_BITS;
    if (!_lightingWithAlbedo || _csmLayerColoration || !allComposites) return 2;
    return 0;
}

// Only a changed integer rebuilds the variants; a define of another type is left as it is.
void DebugView::updateMacro() const {
    Root *root = Root::getInstance();
    render::PipelineRuntime *runtime = root ? root->getPipeline() : nullptr;
    // The settings stay stored without a pipeline, but the define is not written until a later
    // call finds one.
    if (runtime == nullptr) return;
    const int32_t type = getType();
    const MacroRecord &macros = runtime->getMacros();
    auto it = macros.find(MACRO_NAME);
    if (it != macros.end()) {
        const auto *current = std::get_if<int32_t>(&it->second);
        if (current == nullptr || *current == type) return;
    }
    // The define goes in first, so the rebuild that follows sees the new value.
    runtime->setValue(MACRO_NAME, type);
    root->onGlobalPipelineStateChanged();
}

} // namespace qz::pipeline
