#pragma once

// Sub-models each drawn with one of its passes: those of instanced passes merged into the pass's instanced buffer
// and drawn through an instanced queue, the others one sub-model at a time with the pass's state and material set
// and the sub-model's local set. The shadow-caster and reflection-probe queues gather into one, through the walk
// over models they share (which models a view keeps, and each sub-model's first pass of a phase).

#include <cstdint>
#include <memory>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/core/ModelWalk.h"
#include "renderer/pipeline/QueueDeclarations.h"
#include "renderer/pipeline/RenderInstancedQueue.h"

namespace qz::pipeline {

class PassDrawList final {
public:
    PassDrawList();
    ~PassDrawList();
    PassDrawList(const PassDrawList &) = delete;
    PassDrawList &operator=(const PassDrawList &) = delete;

    // Adds the sub-model drawn with its pass at `passIndex` (which must exist).
    void add(scene::SubModel *subModel, uint32_t passIndex);
    // Adds the sub-model drawn one at a time with a pass and shader not its own (a fallback material's).
    void addPlain(scene::SubModel *subModel, scene::Pass *pass, gfx::Shader *shader);
    // Adds each sub-model of the model with its first pass of the phase; sub-models without one are left out.
    void addPhase(const scene::Model &model, uint32_t phase);
    // Uploads the instances merged since the last clear.
    void uploadBuffers(gfx::CommandBuffer *cmdBuffer) { _instancedQueue->uploadBuffers(cmdBuffer); }
    // The instanced draws, then the others in the order they were added.
    void recordCommandBuffer(gfx::Device *device, gfx::RenderPass *renderPass, gfx::CommandBuffer *cmdBuffer,
                             uint32_t subpassID = 0) const;
    void clear();

    const std::vector<scene::SubModel *> &getSubModels() const { return _subModels; }
    const std::vector<scene::Pass *> &getPasses() const { return _passes; }
    RenderInstancedQueue *getInstancedQueue() const { return _instancedQueue.get(); }

private:
    // Each sub-model held by a reference in `_held`.
    std::vector<scene::SubModel *> _subModels;
    std::vector<IntrusivePtr<const RefCounted>> _held;
    std::vector<scene::Pass *> _passes;
    std::vector<gfx::Shader *> _shaders;
    std::unique_ptr<RenderInstancedQueue> _instancedQueue;
};

} // namespace qz::pipeline
