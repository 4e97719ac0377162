#include "renderer/pipeline/RenderInstancedQueue.h"

#include <algorithm>

#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "scene/InstancedBuffer.h"
#include "scene/Pass.h"

namespace qz::pipeline {

namespace {

uint32_t blendOfFirstTarget(const InstancedBuffer *buffer) {
    const scene::Pass *pass = buffer->getPass();
    if (pass == nullptr || pass->getBlendState().targets.empty()) return 0;
    return pass->getBlendState().targets[0].blend;
}

} // namespace

RenderInstancedQueue::RenderInstancedQueue() = default;

RenderInstancedQueue::~RenderInstancedQueue() = default;

bool RenderInstancedQueue::instancedOrder(const InstancedBuffer *a, const InstancedBuffer *b) {
    const uint32_t blendA = blendOfFirstTarget(a);
    const uint32_t blendB = blendOfFirstTarget(b);
    if (blendA != blendB) return blendA < blendB;
    if (a->getSortRender().hash != b->getSortRender().hash) return a->getSortRender().hash < b->getSortRender().hash;
    return a->getSortRender().shaderID < b->getSortRender().shaderID;
}

void RenderInstancedQueue::add(InstancedBuffer *instancedBuffer) {
    if (instancedBuffer == nullptr || !_members.insert(instancedBuffer).second) return;
    _queue.emplace_back(instancedBuffer);
}

void RenderInstancedQueue::clear() {
    for (const auto &buffer : _queue) buffer->clear();
    _renderQueue.clear();
    _members.clear();
    _queue.clear();
}

void RenderInstancedQueue::sort() {
    _renderQueue.clear();
    for (const auto &buffer : _queue) _renderQueue.push_back(buffer.get());
    // The order is strict and total on the three integer keys, so any comparison sort stays in range.
    std::sort(_renderQueue.begin(), _renderQueue.end(), instancedOrder);
}

void RenderInstancedQueue::uploadBuffers(gfx::CommandBuffer *cmdBuffer) const {
    for (const auto &buffer : _queue) {
        if (buffer->hasPendingModels()) buffer->uploadBuffers(cmdBuffer);
    }
}

void RenderInstancedQueue::recordCommandBuffer(gfx::Device * /*device*/, gfx::RenderPass *renderPass,
                                               gfx::CommandBuffer *cmdBuffer, gfx::DescriptorSet *ds,
                                               uint32_t offset, const std::vector<uint32_t> *dynamicOffsets) const {
    auto draw = [&](const InstancedBuffer *buffer) {
        if (!buffer->hasPendingModels() || buffer->getPass() == nullptr) return;
        const scene::Pass *pass = buffer->getPass();
        cmdBuffer->bindDescriptorSet(materialSet, pass->getDescriptorSet());
        gfx::PipelineState *lastState = nullptr;
        for (const InstancedItem &item : buffer->getInstances()) {
            if (item.drawInfo.instanceCount == 0) continue;
            gfx::PipelineState *state = PipelineStateManager::getOrCreatePipelineState(
                pass, item.shader.get(), item.ia.get(), renderPass, 0);
            if (state != lastState) {
                cmdBuffer->bindPipelineState(state);
                lastState = state;
            }
            if (ds != nullptr) cmdBuffer->bindDescriptorSet(globalSet, ds, 1, &offset);
            if (dynamicOffsets != nullptr) {
                cmdBuffer->bindDescriptorSet(localSet, item.descriptorSet.get(), *dynamicOffsets);
            } else {
                cmdBuffer->bindDescriptorSet(localSet, item.descriptorSet.get(), buffer->dynamicOffsets());
            }
            cmdBuffer->bindInputAssembler(item.ia.get());
            cmdBuffer->draw(item.drawInfo);
        }
    };
    if (!_renderQueue.empty()) {
        for (const InstancedBuffer *buffer : _renderQueue) draw(buffer);
    } else {
        for (const auto &buffer : _queue) draw(buffer.get());
    }
}

} // namespace qz::pipeline
