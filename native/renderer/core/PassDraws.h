#pragma once

// What a draw reads of a material pass and of one pass of a sub-model, as plain handles and values. The scene side
// fills them (scene/PassDraws.cpp): the pipelines read passes and sub-models through these instead of their
// classes. Main thread only.

#include <cstdint>

#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/gfx-device/Records.h"

namespace qz::render {

// What a material pass contributes to a pipeline state: its hash (which covers its states) and the states
// themselves, read in place. The states are read only on a miss of the pipeline-state cache.
struct PassPipelineStates {
    uint32_t hash{0};
    gfx::PipelineLayout *pipelineLayout{nullptr};
    const gfx::RasterizerState *rasterizerState{nullptr};
    const gfx::DepthStencilState *depthStencilState{nullptr};
    const gfx::BlendState *blendState{nullptr};
    gfx::PrimitiveMode primitive{gfx::PrimitiveMode::TRIANGLE_LIST};
    gfx::DynamicStateFlagBit dynamicStates{gfx::DynamicStateFlagBit::NONE};
};

// A material pass as a recorded draw run is checked against: its hash and its material set.
struct PassBinding {
    uint32_t hash{0};
    gfx::DescriptorSet *descriptorSet{nullptr};
};

// One pass of a sub-model as a draw binds it: the pass, its shader variant, the sub-model's input assembler and
// local set. A pass index naming nothing gives a null pass and shader.
struct SubModelPassDraw {
    const scene::Pass *pass{nullptr};
    gfx::Shader *shader{nullptr};
    gfx::InputAssembler *inputAssembler{nullptr};
    gfx::DescriptorSet *localSet{nullptr};
};

PassPipelineStates pipelineStatesOf(const scene::Pass *pass);
PassBinding bindingOf(const scene::Pass *pass);
SubModelPassDraw passDrawOf(const scene::SubModel *subModel, uint32_t passIndex);

} // namespace qz::render
