#include "scene/InstancedBuffer.h"

#include <algorithm>
#include <cstring>

#include "base/Log.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Device.h"
#include "scene/Pass.h"
#include "scene/SubModel.h"

namespace qz::pipeline {

InstancedBuffer::InstancedBuffer(const scene::Pass *pass) : _pass(pass), _device(gfx::Device::getInstance()) {}

InstancedBuffer::~InstancedBuffer() { destroy(); }

int32_t InstancedBuffer::findBlock(const gfx::InputAssembler *sourceIA, uint32_t stride, const gfx::Texture *lightmap,
                                   uint32_t probeType, const gfx::Texture *cubemap,
                                   const gfx::Texture *planarMap) const {
    for (size_t i = 0; i < _instances.size(); ++i) {
        const InstancedItem &item = _instances[i];
        const gfx::InputAssembler *ia = item.ia.get();
        // The block draws the geometry of its first sub-model: a sub-model must bring the same index buffer and
        // the same vertex buffers, also when there is no index buffer to tell meshes apart.
        const std::vector<gfx::Buffer *> &vertexBuffers = ia->getVertexBuffers();
        const std::vector<gfx::Buffer *> &sourceBuffers = sourceIA->getVertexBuffers();
        const bool sameGeometry = ia->getIndexBuffer() == sourceIA->getIndexBuffer() &&
                                  vertexBuffers.size() == sourceBuffers.size() + 1 &&
                                  std::equal(sourceBuffers.begin(), sourceBuffers.end(), vertexBuffers.begin());
        if (sameGeometry && item.drawInfo.instanceCount < kMaxInstancesPerBlock && item.lightingMap.get() == lightmap &&
            item.reflectionProbeType == probeType && item.reflectionProbeCubemap.get() == cubemap &&
            item.reflectionProbePlanarMap.get() == planarMap && !item.reflectionProbeBlendCubemap &&
            item.stride == stride) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void InstancedBuffer::merge(scene::SubModel *subModel, uint32_t passIndex, gfx::Shader *shaderImplant) {
    const scene::IInstancedAttributeBlock &attributes = subModel->getInstancedAttributeBlock();
    const uint32_t stride = attributes.buffer.byteLength();
    if (stride == 0) return;
    gfx::InputAssembler *sourceIA = subModel->getInputAssembler();
    if (sourceIA == nullptr) return; // a destroyed sub-model has nothing to draw
    const uint8_t *instance = attributes.buffer.data();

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

    const int32_t found = findBlock(sourceIA, stride, lightmap, probeType, cubemap, planarMap);
    if (found >= 0) {
        InstancedItem &item = _instances[static_cast<size_t>(found)];
        uint32_t &count = item.drawInfo.instanceCount;
        if (count >= item.capacity) {
            item.capacity *= 2;
            const uint32_t newBytes = item.capacity * stride;
            item.data.resize(newBytes);
            item.vb->resize(newBytes);
        }
        item.shader = shader;
        item.descriptorSet = descriptorSet;
        std::memcpy(item.data.data() + static_cast<size_t>(count) * stride, instance, stride);
        ++count;
        _hasPendingModels = true;
        return;
    }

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
    item.shader = shader;
    item.descriptorSet = descriptorSet;
    item.lightingMap = lightmap;
    item.reflectionProbeCubemap = cubemap;
    item.reflectionProbePlanarMap = planarMap;
    item.reflectionProbeType = probeType;
    item.drawInfo = item.ia->getDrawInfo();
    item.drawInfo.instanceCount = 1;
    _instances.push_back(std::move(item));
    _hasPendingModels = true;
}

void InstancedBuffer::uploadBuffers(gfx::CommandBuffer *cmdBuff) const {
    for (const InstancedItem &item : _instances) {
        if (item.drawInfo.instanceCount == 0) continue;
        cmdBuff->updateBuffer(item.vb.get(), item.data.data(), item.vb->getSize());
        item.ia->setInstanceCount(item.drawInfo.instanceCount);
    }
}

void InstancedBuffer::clear() {
    for (InstancedItem &item : _instances) item.drawInfo.instanceCount = 0;
    _hasPendingModels = false;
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
    for (InstancedItem &item : _instances) {
        if (item.vb) item.vb->destroy();
        if (item.ia) item.ia->destroy();
    }
    _instances.clear();
    _hasPendingModels = false;
}

} // namespace qz::pipeline
