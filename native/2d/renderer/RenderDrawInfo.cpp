/*
 * Gives one 2D draw its device side: an input assembler with its own vertex and index buffers,
 * made on request, and a local descriptor set carrying a world matrix. Counts and ids come from
 * the attribute block, which scripts reach through an array buffer laid over the same bytes.
 * requestIA has to run before uploadBuffers, which does nothing until the buffers exist. After
 * resetForReuse the device objects are made anew on the next request.
 */
#include "2d/renderer/RenderDrawInfo.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "2d/renderer/Batcher2d.h"
#include "2d/renderer/UIMeshBuffer.h"
#include "bindings/jswrapper/v8/Object.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "scene/Node.h"
#include "scene/Root.h"

namespace qz {

namespace {
constexpr uint32_t kDrawVertexStride = sizeof(Render2dLayout);
constexpr uint32_t kLocalBlockBytes = 224;
constexpr uint32_t kLocalBinding = 0;
constexpr uint32_t kTextureBinding = 12;
} // namespace

LocalDSBF::~LocalDSBF() {
    if (ds) ds->destroy();
    if (uboBuf) uboBuf->destroy();
}

RenderDrawInfo::RenderDrawInfo() = default;

RenderDrawInfo::~RenderDrawInfo() {
    releaseDeviceObjects();
    se::releaseRootedObject(&_attrSharedBuffer);
}

se::Object *RenderDrawInfo::getAttrSharedBufferForJS() {
    if (_attrSharedBuffer != nullptr && _attrSharedBuffer->isEmpty()) se::releaseRootedObject(&_attrSharedBuffer);
    // The array buffer aliases _attrs rather than copying it, so the block must keep its address
    // for as long as scripts can hold the buffer.
    if (_attrSharedBuffer == nullptr) se::newRootedExternalArrayBuffer(&_attrSharedBuffer, &_attrs, sizeof(_attrs));
    return _attrSharedBuffer;
}

void RenderDrawInfo::releaseDeviceObjects() {
    if (_ia) _ia->destroy();
    if (_vb) _vb->destroy();
    if (_ib) _ib->destroy();
    _ia = nullptr;
    _vb = nullptr;
    _ib = nullptr;
    delete _localDSBF;
    _localDSBF = nullptr;
}

void RenderDrawInfo::changeMeshBuffer() {
    Root *root = Root::getInstance();
    Batcher2d *batcher = root ? root->getBatcher2D() : nullptr;
    // Looked up from accId and bufferId as they stand now, so call this again after either
    // changes. Without a root or batcher the previous pointer is replaced by null.
    _meshBuffer = batcher ? batcher->getMeshBuffer(_attrs.accId, _attrs.bufferId) : nullptr;
}

gfx::InputAssembler *RenderDrawInfo::requestIA(gfx::Device *device) {
    if (_ia || device == nullptr) return _ia.get();
    const auto usage = gfx::BufferUsageBit::VERTEX | gfx::BufferUsageBit::TRANSFER_DST;
    const auto memory = gfx::MemoryUsageBit::HOST | gfx::MemoryUsageBit::DEVICE;
    // Room for three vertices and, below, three 16-bit indices (6 bytes); uploadBuffers resizes
    // both to the real counts.
    _vb = device->createBuffer(gfx::BufferInfo{usage, memory, 3 * kDrawVertexStride, kDrawVertexStride});
    _ib = device->createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::INDEX | gfx::BufferUsageBit::TRANSFER_DST,
                                               memory, 6, 2});
    gfx::InputAssemblerInfo info;
    info.attributes = Batcher2d::defaultAttributes();
    info.vertexBuffers = {_vb.get()};
    info.indexBuffer = _ib.get();
    _ia = device->createInputAssembler(info);
    return _ia.get();
}

void RenderDrawInfo::uploadBuffers() {
    if (_attrs.vbCount == 0 || _attrs.ibCount == 0 || !_vb || !_ib) return;
    // Sized exactly to the counts, up or down: 4 vertices take 4 strides, and 6 indices take 12
    // bytes. vertDirty is not cleared here.
    _vb->resize(_attrs.vbCount * kDrawVertexStride);
    if (!_vDataBuffer.empty()) _vb->update(_vDataBuffer.data(), _vDataBuffer.bytesWithin(_vb->getSize()));
    _ib->resize(_attrs.ibCount * 2);
    if (!_iDataBuffer.empty()) _ib->update(_iDataBuffer.data(), _iDataBuffer.bytesWithin(_ib->getSize()));
}

void RenderDrawInfo::updateLocalDescriptorSet(Node *transform, gfx::DescriptorSetLayout *layout) {
    if (_localDSBF == nullptr) {
        Root *root = Root::getInstance();
        gfx::Device *device = root ? root->getDevice() : nullptr;
        // Needed only for the first call; later calls keep the set made with the first layout,
        // whatever layout they pass.
        if (device == nullptr || layout == nullptr) return;
        _localDSBF = new LocalDSBF();
        _localDSBF->ds = device->createDescriptorSet(gfx::DescriptorSetInfo{layout});
        _localDSBF->uboBuf = device->createBuffer(
            gfx::BufferInfo{gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST,
                            gfx::MemoryUsageBit::HOST | gfx::MemoryUsageBit::DEVICE, kLocalBlockBytes, kLocalBlockBytes});
    }
    // With either one missing, the set keeps the texture and sampler bound by an earlier call.
    if (_texture && _sampler) {
        _localDSBF->ds->bindTexture(kTextureBinding, _texture, 0);
        _localDSBF->ds->bindSampler(kTextureBinding, _sampler, 0);
    }
    _localDSBF->ds->bindBuffer(kLocalBinding, _localDSBF->uboBuf.get(), 0);
    _localDSBF->ds->update();
    if (transform == nullptr) return;
    // 224 / 4 = 56 floats, zeroed; the matrix fills the first 16 and the other 40 go up as zeros.
    std::array<float, kLocalBlockBytes / 4> block{};
    const Mat4 &world = transform->getWorldMatrix();
    std::memcpy(block.data(), world.m, 64);
    _localDSBF->uboBuf->update(block.data(), kLocalBlockBytes);
}

void RenderDrawInfo::resetForReuse() {
    releaseDeviceObjects();
    // Must precede the copy of the flags below, or the mesh buffer bit would be restored with
    // them.
    setIsMeshBuffer(false);
    const uint8_t type = _attrs.drawInfoType;
    const uint8_t flags = _attrs.flags;
    // Assigned in place, so an array buffer already handed to scripts sees the cleared values.
    _attrs = DrawInfoAttrs{};
    _attrs.drawInfoType = type;
    _attrs.flags = flags;
    _vbBuffer.reset();
    _ibBuffer.reset();
    _vDataBuffer.reset();
    _iDataBuffer.reset();
    _render2dBuffer.reset();
    _material = nullptr;
    _texture = nullptr;
    _sampler = nullptr;
    _model = nullptr;
    _subNode = nullptr;
}

} // namespace qz
