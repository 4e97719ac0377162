/*
 * Free functions through which drawing code reaches an InstancedBuffer, nearly all of them plain
 * forwards. A fill runs clearInstances, then mergeInstances per sub-model, then uploadInstances,
 * after which the blocks are read one by one; a kept fill calls rewriteChangedInstances in place
 * of the first two.
 */
#include "renderer/core/InstancedDraws.h"

#include "scene/InstancedBuffer.h"
#include "scene/Pass.h"

namespace qz::render {

const RefCounted *refCountedOf(const pipeline::InstancedBuffer *buffer) { return buffer; }

const scene::Pass *passOf(const pipeline::InstancedBuffer &buffer) { return buffer.getPass(); }

bool hasPendingModels(const pipeline::InstancedBuffer &buffer) { return buffer.hasPendingModels(); }

uint64_t changeCountOf(const pipeline::InstancedBuffer &buffer) { return buffer.getChangeCount(); }

const pipeline::RenderPass &sortRecordOf(const pipeline::InstancedBuffer &buffer) { return buffer.getSortRender(); }

// Blocks emptied by a clear are counted too, so a block's instance count can be 0.
uint32_t instanceBlockCountOf(const pipeline::InstancedBuffer &buffer) {
    return static_cast<uint32_t>(buffer.getInstances().size());
}

// Null when nothing was merged since the last clear, even though the blocks remain.
const scene::Pass *drawnPassOf(const pipeline::InstancedBuffer &buffer) {
    return buffer.hasPendingModels() ? buffer.getPass() : nullptr;
}

const std::vector<uint32_t> &dynamicOffsetsOf(const pipeline::InstancedBuffer &buffer) {
    return buffer.dynamicOffsets();
}

// The draw info points into the buffer's block list: a merge that adds a block, or a destroy,
// leaves it dangling.
InstanceBlockDraw instanceBlockDrawOf(const pipeline::InstancedBuffer &buffer, uint32_t block) {
    const pipeline::InstancedItem &item = buffer.getInstances()[block];
    return {{nullptr, item.shader.get(), item.ia.get(), item.descriptorSet.get()}, &item.drawInfo};
}

// Null unless the pass's batching scheme is 1.
pipeline::InstancedBuffer *instancedBufferOf(scene::Pass *pass, uint32_t key) {
    return pass->getBatchingScheme() == 1 ? pass->getInstancedBuffer(key) : nullptr;
}

void mergeInstances(pipeline::InstancedBuffer &buffer, scene::SubModel *subModel, uint32_t passIndex,
                    gfx::Shader *shaderImplant) {
    buffer.merge(subModel, passIndex, shaderImplant);
}

bool rewriteChangedInstances(pipeline::InstancedBuffer &buffer) { return buffer.rewriteChangedInstances(); }

void clearInstances(pipeline::InstancedBuffer &buffer) { buffer.clear(); }

void uploadInstances(pipeline::InstancedBuffer &buffer, gfx::CommandBuffer *cmdBuffer) {
    buffer.uploadBuffers(cmdBuffer);
}

} // namespace qz::render
