/*
 * Copies a pipeline's whole description into the object before the backend builds from it, so the
 * getters and doInit() see the same values.
 */
#include "renderer/gfx-device/PipelineState.h"

namespace qz::gfx {

PipelineState::PipelineState() : GFXObject(ObjectType::PIPELINE_STATE) {}

PipelineState::~PipelineState() = default;

void PipelineState::initialize(const PipelineStateInfo &info) {
    _primitive = info.primitive;
    _shader = info.shader;
    _inputState = info.inputState;
    _rasterizerState = info.rasterizerState;
    _depthStencilState = info.depthStencilState;
    _bindPoint = info.bindPoint;
    _blendState = info.blendState;
    _dynamicStates = info.dynamicStates;
    _renderPass = info.renderPass;
    _subpass = info.subpass;
    _pipelineLayout = info.pipelineLayout;
    doInit(info);
}

void PipelineState::destroy() {
    // Comes first, while the shader, pass and layout can still be read. Only these pointers are
    // reset afterwards; the other states keep their values.
    doDestroy();
    _shader = nullptr;
    _renderPass = nullptr;
    _pipelineLayout = nullptr;
}

} // namespace qz::gfx
