#pragma once

// Sub-models each drawn with one of its passes: those of instanced passes merged into the pass's instanced buffer
// and drawn through an instanced queue, the others one sub-model at a time with the pass's state and material set
// and the sub-model's local set. The shadow-caster and reflection-probe queues gather into one.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/pipeline/RenderInstancedQueue.h"

namespace qz::gfx {
class CommandBuffer;
class Device;
class RenderPass;
class Shader;
} // namespace qz::gfx

namespace qz::scene {
class Pass;
class SubModel;
} // namespace qz::scene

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
    // Uploads the instances merged since the last clear.
    void uploadBuffers(gfx::CommandBuffer *cmdBuffer) { _instancedQueue->uploadBuffers(cmdBuffer); }
    // The instanced draws, then the others in the order they were added.
    void recordCommandBuffer(gfx::Device *device, gfx::RenderPass *renderPass, gfx::CommandBuffer *cmdBuffer,
                             uint32_t subpassID = 0) const;
    void clear();

    const std::vector<IntrusivePtr<scene::SubModel>> &getSubModels() const { return _subModels; }
    const std::vector<scene::Pass *> &getPasses() const { return _passes; }
    RenderInstancedQueue *getInstancedQueue() const { return _instancedQueue.get(); }

private:
    std::vector<IntrusivePtr<scene::SubModel>> _subModels;
    std::vector<scene::Pass *> _passes;
    std::vector<gfx::Shader *> _shaders;
    std::unique_ptr<RenderInstancedQueue> _instancedQueue;
};

} // namespace qz::pipeline
