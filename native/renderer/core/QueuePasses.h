#pragma once

// What the classic render queues read of models, sub-models and passes when they are filled, as plain records and
// functions. The scene side implements them (scene/QueuePasses.cpp): the queues are filled and kept without the
// scene's classes. Main thread only.

#include <cstdint>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/core/PassDraws.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/core/SceneRevisions.h"

namespace qz::pipeline {
class InstancedBuffer;
} // namespace qz::pipeline

namespace qz::render {

// A sub-model's list of passes.
using PassList = std::vector<IntrusivePtr<scene::Pass>>;

// What a queue's fill reads of a pass: its phase, layout id, batching scheme and priority, and whether its first
// blend target blends.
struct PassQueueFields {
    uint32_t phase{0};
    uint32_t passID{0};
    uint32_t batchingScheme{0};
    uint32_t priority{0};
    bool blends{false};
    bool operator==(const PassQueueFields &) const = default;
};
PassQueueFields queueFieldsOf(const scene::Pass &pass);

// One pass of a sub-model as a queue records it: what its draw binds, the sort hash of its pass priority,
// sub-model priority and index (pipeline::renderPassHash), its phase and blending, and the pass's instanced buffer
// when its draws are instanced.
struct QueuePass {
    SubModelPassDraw draw;
    scene::SubModel *subModel{nullptr};
    pipeline::InstancedBuffer *instancedBuffer{nullptr};
    uint32_t passIndex{0};
    uint32_t hash{0};
    uint32_t phase{0};
    bool blends{false};
};

// The model's pass at `passIndex` of its sub-model at `subModelIndex` into `out` (its instanced buffer left null);
// false when the indices name no pass.
bool queuePassOf(const scene::Model &model, uint32_t subModelIndex, uint32_t passIndex, QueuePass &out);
// Appends to `out`, in order, every pass of the phase left to the classic pipeline (of an unresolved layout id) in
// the model's sub-models: an instanced one with its buffer alone, the others with what their draws bind. With
// `lists`, appends the pass list of every sub-model that has one to it.
void appendQueuePasses(const scene::Model &model, uint32_t phase, std::vector<QueuePass> &out,
                       std::vector<const PassList *> *lists);
uint32_t priorityOf(const scene::Model &model);

} // namespace qz::render
