/*
 * Collects instanced buffers without duplicates, then uploads their instance data and records
 * their draws. The expected order is add, sort if wanted, uploadBuffers, recordCommandBuffer, and
 * clear before the next round of adds. Uploading walks the unsorted list, while recording prefers
 * the sorted copy.
 */
#include "renderer/pipeline/RenderInstancedQueue.h"

#include <algorithm>

#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/InstancedDraws.h"
#include "renderer/core/PassDraws.h"
#include "renderer/core/RenderQueueRecord.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/pipeline/PipelineStateManager.h"

namespace qz::pipeline {

namespace {

// A buffer without a pass, or whose pass has no blend targets, counts as 0 and so sorts with the
// unblended ones.
uint32_t blendOfFirstTarget(const InstancedBuffer *buffer) {
    const scene::Pass *pass = render::passOf(*buffer);
    if (pass == nullptr) return 0;
    const gfx::BlendState &blend = *render::pipelineStatesOf(pass).blendState;
    return blend.targets.empty() ? 0 : blend.targets[0].blend;
}

} // namespace

RenderInstancedQueue::RenderInstancedQueue() = default;

RenderInstancedQueue::~RenderInstancedQueue() = default;

// Compares blend, then hash, then shader: keys (0, 9, 1) come before (1, 2, 1) because blend
// decides first, and (0, 9, 1) before (0, 9, 4) on the shader.
bool RenderInstancedQueue::instancedOrder(const InstancedBuffer *a, const InstancedBuffer *b) {
    const uint32_t blendA = blendOfFirstTarget(a);
    const uint32_t blendB = blendOfFirstTarget(b);
    if (blendA != blendB) return blendA < blendB;
    const RenderPass &sortA = render::sortRecordOf(*a);
    const RenderPass &sortB = render::sortRecordOf(*b);
    if (sortA.hash != sortB.hash) return sortA.hash < sortB.hash;
    return sortA.shaderID < sortB.shaderID;
}

void RenderInstancedQueue::add(InstancedBuffer *instancedBuffer) {
    // The insertion into the set doubles as the duplicate test: its second member is false when
    // the buffer was there already.
    if (instancedBuffer == nullptr || !_members.insert(instancedBuffer).second) return;
    _queue.push_back(instancedBuffer);
    _held.emplace_back(render::refCountedOf(instancedBuffer));
}

void RenderInstancedQueue::clear() {
    // Must come before the references in _held are dropped, since that may free a buffer still
    // listed in _queue.
    for (InstancedBuffer *buffer : _queue) render::clearInstances(*buffer);
    _renderQueue.clear();
    _members.clear();
    _queue.clear();
    _held.clear();
}

void RenderInstancedQueue::sort() {
    // The sorted list is a snapshot: a buffer added later is missing from it until sort runs
    // again.
    _renderQueue.clear();
    _renderQueue = _queue;
    // The order is strict and total on the three integer keys, so any comparison sort stays in range.
    std::sort(_renderQueue.begin(), _renderQueue.end(), instancedOrder);
}

void RenderInstancedQueue::uploadBuffers(gfx::CommandBuffer *cmdBuffer) const {
    for (InstancedBuffer *buffer : _queue) {
        if (render::hasPendingModels(*buffer)) render::uploadInstances(*buffer, cmdBuffer);
    }
}

void RenderInstancedQueue::recordCommandBuffer(gfx::Device * /*device*/, gfx::RenderPass *renderPass,
                                               gfx::CommandBuffer *cmdBuffer, gfx::DescriptorSet *ds,
                                               uint32_t offset, const std::vector<uint32_t> *dynamicOffsets) const {
    auto draw = [&](const InstancedBuffer *buffer) {
        const scene::Pass *pass = render::drawnPassOf(*buffer);
        if (pass == nullptr) return;
        cmdBuffer->bindDescriptorSet(materialSet, render::bindingOf(pass).descriptorSet);
        // Offsets given by the caller replace the buffer's own for all of its blocks.
        const std::vector<uint32_t> &offsets = dynamicOffsets != nullptr ? *dynamicOffsets
                                                                         : render::dynamicOffsetsOf(*buffer);
        // Starts empty for each buffer, so the first drawn block binds its state even if the
        // previous buffer used the same one.
        gfx::PipelineState *lastState = nullptr;
        const uint32_t blocks = render::instanceBlockCountOf(*buffer);
        for (uint32_t b = 0; b < blocks; ++b) {
            const render::InstanceBlockDraw block = render::instanceBlockDrawOf(*buffer, b);
            if (block.drawInfo->instanceCount == 0) continue;
            gfx::PipelineState *state = PipelineStateManager::getOrCreatePipelineState(
                pass, block.draw.shader, block.draw.inputAssembler, renderPass, 0);
            if (state != lastState) {
                cmdBuffer->bindPipelineState(state);
                lastState = state;
            }
            if (ds != nullptr) cmdBuffer->bindDescriptorSet(globalSet, ds, 1, &offset);
            cmdBuffer->bindDescriptorSet(localSet, block.draw.localSet, offsets);
            cmdBuffer->bindInputAssembler(block.draw.inputAssembler);
            cmdBuffer->draw(*block.drawInfo);
        }
    };
    // An empty sorted list means sort has not run since the last clear, so the order of addition
    // is used.
    if (!_renderQueue.empty()) {
        for (const InstancedBuffer *buffer : _renderQueue) draw(buffer);
    } else {
        for (const InstancedBuffer *buffer : _queue) draw(buffer);
    }
}

} // namespace qz::pipeline
