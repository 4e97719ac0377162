/*
 * Keeps the description of a pipeline: its shader, layout, render pass and fixed-function state.
 * Callers use initialize() and destroy(), while a backend subclass supplies the API-specific work
 * through doInit() and doDestroy(). The getters let other code read the description without
 * knowing the backend.
 */
#pragma once

#include "base/RefCounted.h"
#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

class PipelineState : public RefCounted, public GFXObject {
public:
    PipelineState();
    ~PipelineState() override;

    void initialize(const PipelineStateInfo &info);
    void destroy();

    Shader *getShader() const { return _shader; }
    PipelineBindPoint getBindPoint() const { return _bindPoint; }
    PrimitiveMode getPrimitive() const { return _primitive; }
    DynamicStateFlagBit getDynamicStates() const { return _dynamicStates; }
    // The four state getters return references into this object, so a caller that needs the state
    // for longer than the pipeline lives must copy it.
    const InputState &getInputState() const { return _inputState; }
    const RasterizerState &getRasterizerState() const { return _rasterizerState; }
    const DepthStencilState &getDepthStencilState() const { return _depthStencilState; }
    const BlendState &getBlendState() const { return _blendState; }
    RenderPass *getRenderPass() const { return _renderPass; }
    uint32_t getSubpass() const { return _subpass; }
    PipelineLayout *getPipelineLayout() const { return _pipelineLayout; }

protected:
    virtual void doInit(const PipelineStateInfo &info) = 0;
    virtual void doDestroy() = 0;

    // Shader, render pass and layout are raw pointers; these members by themselves do not keep the
    // objects alive.
    Shader *_shader{nullptr};
    PipelineBindPoint _bindPoint{PipelineBindPoint::GRAPHICS};
    PrimitiveMode _primitive{PrimitiveMode::TRIANGLE_LIST};
    DynamicStateFlagBit _dynamicStates{DynamicStateFlagBit::NONE};
    InputState _inputState;
    RasterizerState _rasterizerState;
    DepthStencilState _depthStencilState;
    BlendState _blendState;
    RenderPass *_renderPass{nullptr};
    uint32_t _subpass{0};
    PipelineLayout *_pipelineLayout{nullptr};
};

} // namespace qz::gfx
