#include "scene/InstancedBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/Log.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Device.h"
#include "scene/Pass.h"
#include "scene/SubModel.h"

namespace qz::pipeline {

InstancedBuffer::InstancedBuffer(const scene::Pass *pass) : _pass(pass), _device(gfx::Device::getInstance()) {}

InstancedBuffer::~InstancedBuffer() { destroy(); }

namespace {

void mix(size_t &seed, size_t value) { seed ^= value + 0x9E3779B97F4A7C15ULL + (seed << 6U) + (seed >> 2U); }
size_t pointerValue(const void *p) { return reinterpret_cast<size_t>(p); }

// A hash of everything findBlock compares that the sub-model brings: its geometry, stride and lighting textures.
size_t blockKey(const gfx::InputAssembler *sourceIA, uint32_t stride, const gfx::Texture *lightmap, uint32_t probeType,
                const gfx::Texture *cubemap, const gfx::Texture *planarMap) {
    size_t seed = pointerValue(sourceIA->getIndexBuffer());
    for (const gfx::Buffer *buffer : sourceIA->getVertexBuffers()) mix(seed, pointerValue(buffer));
    mix(seed, stride);
    mix(seed, pointerValue(lightmap));
    mix(seed, probeType);
    mix(seed, pointerValue(cubemap));
    mix(seed, pointerValue(planarMap));
    return seed;
}

// The last sub-model merged into a block gives the shader and the local set its draw binds.
void drawWith(InstancedItem &item, gfx::Shader *shader, gfx::DescriptorSet *descriptorSet) {
    if (item.shader.get() != shader) item.shader = shader;
    if (item.descriptorSet.get() != descriptorSet) item.descriptorSet = descriptorSet;
}

} // namespace

int32_t InstancedBuffer::findBlock(const gfx::InputAssembler *sourceIA, uint32_t stride, const gfx::Texture *lightmap,
                                   uint32_t probeType, const gfx::Texture *cubemap, const gfx::Texture *planarMap,
                                   size_t key) const {
    const auto candidates = _blocksByKey.find(key);
    if (candidates == _blocksByKey.end()) return -1;
    // The blocks of one hash in block order: the first that takes the sub-model is the one a walk over every block
    // would find, since a block of another hash never takes it.
    for (uint32_t i : candidates->second) {
        const InstancedItem &item = _instances[i];
        // Blocks fill in order: those before the one taking instances are mostly full, which is told at once.
        if (item.drawInfo.instanceCount >= kMaxInstancesPerBlock) continue;
        const gfx::InputAssembler *ia = item.ia.get();
        // The block draws the geometry of its first sub-model: a sub-model must bring the same index buffer and
        // the same vertex buffers, also when there is no index buffer to tell meshes apart.
        const std::vector<gfx::Buffer *> &vertexBuffers = ia->getVertexBuffers();
        const std::vector<gfx::Buffer *> &sourceBuffers = sourceIA->getVertexBuffers();
        const bool sameGeometry = ia->getIndexBuffer() == sourceIA->getIndexBuffer() &&
                                  vertexBuffers.size() == sourceBuffers.size() + 1 &&
                                  std::equal(sourceBuffers.begin(), sourceBuffers.end(), vertexBuffers.begin());
        if (sameGeometry && item.lightingMap.get() == lightmap && item.reflectionProbeType == probeType &&
            item.reflectionProbeCubemap.get() == cubemap && item.reflectionProbePlanarMap.get() == planarMap &&
            !item.reflectionProbeBlendCubemap && item.stride == stride) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void InstancedBuffer::writeInstance(InstancedItem &item, uint32_t slot, const uint8_t *instance) {
    const uint32_t begin = slot * item.stride;
    const uint32_t end = begin + item.stride;
    uint8_t *target = item.data.data() + begin;
    // Bytes the vertex buffer already holds need no upload when they are the same.
    if (end <= item.uploadedBytes && std::memcmp(target, instance, item.stride) == 0) return;
    std::memcpy(target, instance, item.stride);
    if (item.dirtyBegin == item.dirtyEnd) {
        item.dirtyBegin = begin;
        item.dirtyEnd = end;
    } else {
        item.dirtyBegin = std::min(item.dirtyBegin, begin);
        item.dirtyEnd = std::max(item.dirtyEnd, end);
    }
}

bool InstancedBuffer::repeats(const Merged &merged, const scene::SubModel *subModel, uint32_t passIndex,
                              const gfx::Shader *shaderImplant, const gfx::InputAssembler *sourceIA) const {
    return merged.subModel == subModel && merged.passIndex == passIndex && merged.shaderImplant == shaderImplant &&
           merged.sourceIA == sourceIA && merged.block < _instances.size() &&
           _instances[merged.block].drawInfo.instanceCount == merged.slot;
}

void InstancedBuffer::merge(scene::SubModel *subModel, uint32_t passIndex, gfx::Shader *shaderImplant) {
    ++_changes;
    const scene::IInstancedAttributeBlock &attributes = std::as_const(*subModel).getInstancedAttributeBlock();
    const uint32_t stride = attributes.buffer.byteLength();
    if (stride == 0) return;
    gfx::InputAssembler *sourceIA = subModel->getInputAssembler();
    if (sourceIA == nullptr) return; // a destroyed sub-model has nothing to draw

    gfx::DescriptorSet *descriptorSet = subModel->getDescriptorSet();
    gfx::Texture *lightmap = descriptorSet != nullptr ? descriptorSet->getTexture(kLightmapBinding, 0) : nullptr;
    gfx::Texture *cubemap =
        descriptorSet != nullptr ? descriptorSet->getTexture(kReflectionProbeCubemapBinding, 0) : nullptr;
    gfx::Texture *planarMap =
        descriptorSet != nullptr ? descriptorSet->getTexture(kReflectionProbePlanarBinding, 0) : nullptr;
    const uint32_t probeType = subModel->getReflectionProbeType();
    gfx::Shader *ownShader = subModel->getShader(passIndex);
    gfx::Shader *shader = shaderImplant != nullptr ? shaderImplant : ownShader;

    const scene::Pass *pass = subModel->getPass(passIndex);
    _sortRender.hash = renderPassHash(pass != nullptr ? pass->getPriority() : 0, subModel->getPriority(), passIndex);
    _sortRender.shaderID = shaderIdentity(ownShader);
    _sortRender.passIndex = passIndex;

    // The same merge as at this turn of the last fill, into a block that took the same merges before it: a search
    // would find that block again, and the slot holds this sub-model's bytes as they were then, which are only
    // read again when they changed since.
    const size_t turn = _turn++;
    if (turn < _merged.size() && repeats(_merged[turn], subModel, passIndex, shaderImplant, sourceIA)) {
        Merged &merged = _merged[turn];
        InstancedItem &item = _instances[merged.block];
        if (item.stride == stride && item.lightingMap.get() == lightmap && item.reflectionProbeType == probeType &&
            item.reflectionProbeCubemap.get() == cubemap && item.reflectionProbePlanarMap.get() == planarMap) {
            drawWith(item, shader, descriptorSet);
            Copied &copied = _copied[turn];
            if (copied.revision != subModel->getInstanceRevision()) {
                writeInstance(item, merged.slot, attributes.buffer.data());
                copied.revision = subModel->getInstanceRevision();
            }
            // A sub-model made where a freed one was holds a cell of its own.
            copied.cell = subModel->takeInstanceCell();
            ++item.drawInfo.instanceCount;
            _hasPendingModels = true;
            return;
        }
    }
    // The rest of the last fill no longer follows.
    _merged.resize(turn);
    _copied.resize(turn);

    const uint8_t *instance = attributes.buffer.data();
    const size_t key = blockKey(sourceIA, stride, lightmap, probeType, cubemap, planarMap);
    const int32_t found = findBlock(sourceIA, stride, lightmap, probeType, cubemap, planarMap, key);
    uint32_t block = 0;
    uint32_t slot = 0;
    if (found >= 0) {
        block = static_cast<uint32_t>(found);
        InstancedItem &item = _instances[block];
        uint32_t &count = item.drawInfo.instanceCount;
        if (count >= item.capacity) {
            item.capacity *= 2;
            const uint32_t newBytes = item.capacity * stride;
            item.data.resize(newBytes);
            // A resized vertex buffer holds none of the bytes sent before: all go again.
            item.vb->resize(newBytes);
            item.uploadedBytes = 0;
            item.dirtyBegin = 0;
            item.dirtyEnd = count * stride;
        }
        drawWith(item, shader, descriptorSet);
        writeInstance(item, count, instance);
        slot = count++;
    } else {
        block = addBlock(subModel, instance, stride, key);
        InstancedItem &item = _instances[block];
        item.shader = shader;
        item.lightingMap = lightmap;
        item.reflectionProbeCubemap = cubemap;
        item.reflectionProbePlanarMap = planarMap;
        item.reflectionProbeType = probeType;
    }
    _merged.push_back({subModel, passIndex, shaderImplant, sourceIA, block, slot});
    _copied.push_back({subModel->takeInstanceCell(), subModel->getInstanceRevision()});
    _hasPendingModels = true;
}

uint32_t InstancedBuffer::addBlock(scene::SubModel *subModel, const uint8_t *instance, uint32_t stride, size_t key) {
    gfx::InputAssembler *sourceIA = subModel->getInputAssembler();
    const scene::IInstancedAttributeBlock &attributes = std::as_const(*subModel).getInstancedAttributeBlock();
    const uint32_t bytes = kInitialCapacity * stride;
    InstancedItem item;
    item.capacity = kInitialCapacity;
    item.stride = stride;
    item.vb = _device->createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::VERTEX | gfx::BufferUsageBit::TRANSFER_DST,
                                                    gfx::MemoryUsageBit::DEVICE, bytes, stride,
                                                    gfx::BufferFlagBit::NONE});

    gfx::InputAssemblerInfo iaInfo;
    iaInfo.attributes = sourceIA->getAttributes();
    const auto stream = static_cast<uint32_t>(sourceIA->getVertexBuffers().size());
    for (const gfx::Attribute &attribute : attributes.attributes) {
        iaInfo.attributes.push_back(
            gfx::Attribute{attribute.name, attribute.format, attribute.isNormalized, stream, true, attribute.location});
    }
    iaInfo.vertexBuffers = sourceIA->getVertexBuffers();
    iaInfo.vertexBuffers.push_back(item.vb.get());
    iaInfo.indexBuffer = sourceIA->getIndexBuffer();
    item.ia = _device->createInputAssembler(iaInfo);
    for (gfx::Buffer *buffer : sourceIA->getVertexBuffers()) item.geometry.emplace_back(buffer);
    if (sourceIA->getIndexBuffer() != nullptr) item.geometry.emplace_back(sourceIA->getIndexBuffer());

    item.data.assign(bytes, 0);
    std::memcpy(item.data.data(), instance, stride);
    item.dirtyBegin = 0;
    item.dirtyEnd = stride;
    item.descriptorSet = subModel->getDescriptorSet();
    item.drawInfo = item.ia->getDrawInfo();
    item.drawInfo.instanceCount = 1;
    const auto index = static_cast<uint32_t>(_instances.size());
    _blocksByKey[key].push_back(index);
    _instances.push_back(std::move(item));
    return index;
}

void InstancedBuffer::uploadBuffers(gfx::CommandBuffer *cmdBuff) {
    for (InstancedItem &item : _instances) {
        if (item.drawInfo.instanceCount == 0) continue;
        if (item.dirtyEnd > item.dirtyBegin) {
            // Updates write from the buffer's start: the bytes up to the last changed one go.
            cmdBuff->updateBuffer(item.vb.get(), item.data.data(), item.dirtyEnd);
            item.uploadedBytes = std::max(item.uploadedBytes, item.dirtyEnd);
            item.dirtyBegin = item.dirtyEnd = 0;
        }
        // Setting a count counts as a change of draws (InputAssembler::getDrawInfoRevision): only a new one is set.
        if (item.ia->getInstanceCount() != item.drawInfo.instanceCount) {
            item.ia->setInstanceCount(item.drawInfo.instanceCount);
        }
    }
}

bool InstancedBuffer::rewriteChangedInstances() {
    const size_t merges = std::min(_turn, _merged.size());
    for (size_t i = 0; i < merges; ++i) {
        Copied &copied = _copied[i];
        // Read from the cells side by side rather than from each sub-model, which lie apart in memory.
        const uint64_t revision = copied.cell != nullptr ? copied.cell->load(std::memory_order_relaxed)
                                                         : _merged[i].subModel->getInstanceRevision();
        if (revision == copied.revision) continue;
        const Merged &merged = _merged[i];
        const scene::IInstancedAttributeBlock &attributes = merged.subModel->getInstancedAttributeBlock();
        InstancedItem &item = _instances[merged.block];
        if (attributes.buffer.byteLength() != item.stride) return false;
        writeInstance(item, merged.slot, attributes.buffer.data());
        copied.revision = revision;
    }
    return true;
}

void InstancedBuffer::clear() {
    ++_changes;
    for (InstancedItem &item : _instances) item.drawInfo.instanceCount = 0;
    _hasPendingModels = false;
    _turn = 0;
}

void InstancedBuffer::setDynamicOffset(uint32_t idx, uint32_t value) {
    if (idx >= kMaxDynamicOffsets) {
        QZ_LOGW("dynamic offset index %u refused: the local set has %u bindings", idx, kMaxDynamicOffsets);
        return;
    }
    if (idx >= _dynamicOffsets.size()) _dynamicOffsets.resize(static_cast<size_t>(idx) + 1, 0);
    _dynamicOffsets[idx] = value;
}

void InstancedBuffer::destroy() {
    ++_changes;
    for (InstancedItem &item : _instances) {
        if (item.vb) item.vb->destroy();
        if (item.ia) item.ia->destroy();
    }
    _instances.clear();
    _blocksByKey.clear();
    _merged.clear();
    _copied.clear();
    _turn = 0;
    _hasPendingModels = false;
}

} // namespace qz::pipeline
