#pragma once

// Sub-models each drawn with one of its passes: those of instanced passes merged into the pass's instanced buffer
// and drawn through an instanced queue, the others one sub-model at a time with the pass's state and material set
// and the sub-model's local set. The shadow-caster and reflection-probe queues gather into one, through the walk
// over models they share (which models a view keeps, and each sub-model's first pass of a phase).

#include <cstdint>
#include <memory>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/pipeline/QueueDeclarations.h"
#include "renderer/pipeline/RenderInstancedQueue.h"

namespace qz::geometry {
class AABB;
class Frustum;
} // namespace qz::geometry

namespace qz::pipeline {

// Which models a view of the scene draws: enabled ones with a node and world bounds, whose layer bits all lie in
// `layers` (or, with `orVisFlags`, whose visibility flags share one with it), overlapping the frustum (or, without
// one, the box; with neither, none), and only shadow casters or models baked into reflection probes when asked.
struct ModelFilter {
    uint32_t layers{0};
    bool orVisFlags{false};
    bool castersOnly{false};
    bool bakedOnly{false};
    const geometry::Frustum *frustum{nullptr};
    const geometry::AABB *box{nullptr};
};

bool keepsModel(const ModelFilter &filter, const scene::Model &model);
// The index of the sub-model's first pass of the phase, or its pass count (0 without passes) when it has none.
uint32_t firstPassOfPhase(const scene::SubModel &subModel, uint32_t phase);

// A pass of a model: the index of its sub-model and its index there.
struct ModelPassIndex {
    uint32_t subModel{0};
    uint32_t pass{0};
};
// Every pass of the phase in the model's sub-models, in order, into `out` (emptied first).
void passesOfPhase(const scene::Model &model, uint32_t phase, std::vector<ModelPassIndex> &out);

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
