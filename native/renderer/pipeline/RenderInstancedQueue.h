#pragma once

// The instanced buffers a stage touched this frame: each at most once, drawn in the order they were first added
// until sorted (buffers without blending first, then by the sort record's hash and shader). Main thread only.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/DeviceDeclarations.h"

namespace qz::pipeline {

class InstancedBuffer;

class RenderInstancedQueue : public RefCounted {
public:
    RenderInstancedQueue();
    ~RenderInstancedQueue() override;

    // Whether buffer a draws before buffer b once sorted.
    static bool instancedOrder(const InstancedBuffer *a, const InstancedBuffer *b);

    void add(InstancedBuffer *instancedBuffer);
    // Clears every buffer, then forgets them all.
    void clear();
    void sort();
    void uploadBuffers(gfx::CommandBuffer *cmdBuffer) const;
    // Draws every block holding instances: the pass's material set once per buffer, the pipeline state only when
    // it changes within a buffer, the global set (when given) with its offset, and the block's local set.
    void recordCommandBuffer(gfx::Device *device, gfx::RenderPass *renderPass, gfx::CommandBuffer *cmdBuffer,
                             gfx::DescriptorSet *ds = nullptr, uint32_t offset = 0,
                             const std::vector<uint32_t> *dynamicOffsets = nullptr) const;

    const std::vector<InstancedBuffer *> &getQueue() const { return _queue; }
    const std::vector<InstancedBuffer *> &getSortedQueue() const { return _renderQueue; }
    bool empty() const { return _queue.empty(); }

private:
    // In the order of first addition, each held by a reference in `_held`; `_members` answers whether a buffer is
    // in already.
    std::vector<InstancedBuffer *> _queue;
    std::vector<IntrusivePtr<const RefCounted>> _held;
    std::unordered_set<const InstancedBuffer *> _members;
    std::vector<InstancedBuffer *> _renderQueue;
};

} // namespace qz::pipeline
