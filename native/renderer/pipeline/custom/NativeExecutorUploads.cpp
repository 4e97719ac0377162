// The frame's uploads and the pools behind them: uniform buffers and descriptor sets reused frame to frame, the
// forward-light buffer filled from the culling's light queries, and the local sets rebound to it.

#include "renderer/pipeline/custom/NativeExecutorDetail.h"

#include <algorithm>
#include <cstring>

#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/custom/NativeBuiltinUtils.h"
#include "renderer/pipeline/custom/NativeDispatcher.h"

namespace qz::render {

// ---- pools and the render context -----------------------------------------------------------------------------

gfx::Buffer *UniformBufferPool::allocate() {
    return take([this] {
        return device->createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST,
                                                    gfx::MemoryUsageBit::DEVICE | gfx::MemoryUsageBit::HOST,
                                                    bufferSize, bufferSize});
    });
}

gfx::DescriptorSet *DescriptorSetPool::allocate() {
    return take([this] { return device->createDescriptorSet(gfx::DescriptorSetInfo{layout.get()}); });
}

PipelineRenderContext::PipelineRenderContext(PmrResource *frameResource)
    : frameResource(frameResource), lightBuffer(frameResource),
      culling(std::make_unique<FrameSceneCulling>(frameResource)),
      accessGraphs(std::make_unique<FrameAccessGraphs>(frameResource)), vertexDescriptorSets(frameResource) {}
PipelineRenderContext::~PipelineRenderContext() = default;

void PipelineRenderContext::releaseFrame(uint64_t frameID) {
    while (!resourceGroups.empty() && resourceGroups.begin()->first <= frameID) {
        clearInstancedBuffers(resourceGroups.begin()->second);
        // The group's node, its buffers let go of, serves the next frame's group.
        spareGroup = resourceGroups.extract(resourceGroups.begin());
        spareGroup.mapped().clear();
    }
    for (LayoutNodeResources &resources : layoutResources) {
        for (auto &[id, block] : resources.uniformBlocks) block.bufferPool.recycle();
        resources.descriptorSetPool.recycle();
    }
    for (auto &[key, values] : descriptorValues) values.clear();
    for (auto &[vertex, index] : passResourceIndex) index.clear();
    vertexDescriptorSets.clear();
}

// ---- the forward lights -----------------------------------------------------------------------------------------

void ForwardLightBuffer::clear() {
    std::fill(data.begin(), data.end(), 0);
    lights.clear();
    lightSlots.clear();
}

uint32_t ForwardLightBuffer::addLight(const scene::Light *light, bool hdr, float exposure,
                                      const scene::Shadows *shadows) {
    if (auto it = lightSlots.find(light); it != lightSlots.end()) return it->second * elementSize;
    if (lights.size() >= capacity) {
        changed = true;
        capacity = std::max(capacity * 2, 1U);
        buffer->resize(capacity * elementSize);
        view = device->createBuffer(gfx::BufferViewInfo{buffer.get(), 0, elementSize});
        data.resize(static_cast<size_t>(capacity) * elementSize, 0);
        lights.reserve(capacity);
    }
    const auto slot = static_cast<uint32_t>(lights.size());
    lights.push_back(light);
    lightSlots.emplace(light, slot);
    float block[20] = {};
    packLightEntry(light, hdr, exposure, shadows, block);
    std::memcpy(data.data() + static_cast<size_t>(slot) * elementSize, block,
                std::min<size_t>(sizeof(block), elementSize));
    return slot * elementSize;
}

void ForwardLightBuffer::upload(gfx::CommandBuffer *cmd) const {
    if (!lights.empty()) cmd->updateBuffer(buffer.get(), data.data(), static_cast<uint32_t>(lights.size()) * elementSize);
}

// ---- the frame's light uploads ------------------------------------------------------------------------------

// Each light a scene draw is shaded by gets its slot, and each queue of that light the slot's offset.
void fillLights(NativePipeline &p) {
    PipelineRenderContext &ctx = p.renderContext;
    FrameSceneCulling &culling = *ctx.culling;
    ForwardLightBuffer &lights = ctx.lightBuffer;
    lights.clear();
    if (lights.buffer == nullptr) return;
    pipeline::PipelineSceneData *data = p.getPipelineSceneData();
    const bool hdr = data != nullptr && data->isHDR();
    const scene::Shadows *shadows = data != nullptr ? data->getShadows() : nullptr;
    // Slots in the order the queries were met, so that a frame's layout of the buffer does not depend on hashes.
    std::vector<const LightBoundsCullingKey *> &queries = culling.lightQueriesInOrder;
    queries.assign(culling.numLightBoundsQueries, nullptr);
    for (const auto &[scene, sceneQueries] : culling.lightBoundsQueries) {
        for (const auto &[key, index] : sceneQueries) queries[index] = &key;
    }
    for (uint32_t index = 0; index < queries.size(); ++index) {
        const LightBoundsCullingKey &key = *queries[index];
        LightBoundsResult &result = culling.lightBoundsResults[index];
        result.lightBufferOffset = lights.addLight(key.light, hdr, result.exposure, shadows);
    }
    for (const auto &[vertex, entry] : culling.sceneQueues) {
        if (entry.lightBoundsQuery == kNullId) continue;
        culling.renderQueues[entry.queue].lightBufferOffset =
            culling.lightBoundsResults[entry.lightBoundsQuery].lightBufferOffset;
    }
}

} // namespace qz::render
