#pragma once

// One pass of one sub-model in a render queue, with the keys the queues sort by. The record holds its sub-model,
// so a queue drawn again without a refill never reaches a sub-model that was freed since.

#include <cstdint>

#include "base/RefCounted.h"

namespace qz::scene {
class SubModel;
} // namespace qz::scene

namespace qz::pipeline {

struct RenderPass {
    // Taking and letting go of the sub-model's reference, done by the scene side, where the sub-model's class is
    // known (scene/QueuePasses.cpp).
    RenderPass();
    ~RenderPass();
    RenderPass(const RenderPass &);
    RenderPass &operator=(const RenderPass &);
    void setSubModel(scene::SubModel *held);

    uint32_t priority{0};
    // (pass priority << 16) | (sub-model priority << 8) | pass index, the priorities unmasked.
    uint32_t hash{0};
    float depth{0.0F};
    // The low 32 bits of the shader variant's address.
    uint32_t shaderID{0};
    uint32_t passIndex{0};
    IntrusivePtr<scene::SubModel> subModel;
};

// The sort hash of a pass at `passIndex` with the given priorities.
inline uint32_t renderPassHash(uint32_t passPriority, uint32_t subModelPriority, uint32_t passIndex) {
    return (passPriority << 16U) | (subModelPriority << 8U) | passIndex;
}

// The identity of a shader variant the queues sort by.
inline uint32_t shaderIdentity(const void *shader) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(shader) & 0xFFFFFFFFU);
}

} // namespace qz::pipeline
