/*
 * Holds vertex and index data for 2D draws and copies it to device buffers when the layout block
 * is marked dirty. The block is either made here or supplied by scripts, and tells how much is in
 * use. initialize must come before requireFreeIA, which takes the stride and attributes from it,
 * and uploadBuffers waits until that assembler exists.
 */
#include "2d/renderer/UIMeshBuffer.h"

#include <algorithm>

#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Formats.h"
#include "renderer/gfx-device/InputAssembler.h"

namespace qz {

UIMeshBuffer::~UIMeshBuffer() { destroy(); }

void UIMeshBuffer::initialize(std::vector<gfx::Attribute> &&attributes, bool createLayout) {
    _attributes = std::move(attributes);
    _vertexFormatBytes = 0;
    for (const gfx::Attribute &attribute : _attributes) _vertexFormatBytes += gfx::getFormatInfo(attribute.format).size;
    // A block that is already set, such as one synced from scripts, is kept.
    if (createLayout && _layout == nullptr) {
        _layout = new MeshBufferLayout();
        _ownsLayout = true;
    }
}

void UIMeshBuffer::releaseLayout() {
    // A synced block is not deleted here, since its memory belongs to the holder, which is let go
    // only after the pointer is dropped.
    if (_ownsLayout) delete _layout;
    _layout = nullptr;
    _ownsLayout = false;
    holdScriptMemory(_layoutHolder, false);
    _layoutHolder = nullptr;
}

void UIMeshBuffer::syncSharedBufferToNative(MeshBufferLayout *block, se::Object *holder) {
    // Take the new holder before letting the old one go: the same script block may be synced twice.
    holdScriptMemory(holder, true);
    releaseLayout();
    _layout = block;
    _layoutHolder = holder;
}

gfx::InputAssembler *UIMeshBuffer::requireFreeIA(gfx::Device *device) {
    if (_ia || device == nullptr) return _ia.get();
    const auto memory = gfx::MemoryUsageBit::HOST | gfx::MemoryUsageBit::DEVICE;
    // Keeps the stride and buffer size above zero when there are no attributes.
    const uint32_t stride = std::max(_vertexFormatBytes, 1U);
    _vb = device->createBuffer(
        gfx::BufferInfo{gfx::BufferUsageBit::VERTEX | gfx::BufferUsageBit::TRANSFER_DST, memory, 3 * stride, stride});
    _ib = device->createBuffer(
        gfx::BufferInfo{gfx::BufferUsageBit::INDEX | gfx::BufferUsageBit::TRANSFER_DST, memory, 6, 2});
    gfx::InputAssemblerInfo info;
    info.attributes = _attributes;
    info.vertexBuffers = {_vb.get()};
    info.indexBuffer = _ib.get();
    _ia = device->createInputAssembler(info);
    return _ia.get();
}

void UIMeshBuffer::uploadBuffers() {
    // Returning early leaves dirtyMark set, so data marked before the assembler exists still goes
    // up later.
    if (_layout == nullptr || _layout->byteOffset == 0 || _layout->dirtyMark == 0 || !_ia) return;
    const uint32_t byteOffset = _layout->byteOffset;
    // Grows but never shrinks: after 1000 bytes, a need for 400 keeps the 1000.
    if (_vb->getSize() < byteOffset) _vb->resize(byteOffset);
    // Never read past the end of the data the buffer is filled from.
    const uint64_t vertexBytes = static_cast<uint64_t>(_vData.size()) * sizeof(float);
    // Sends as much data as fits, not just byteOffset bytes: 300 floats (1200 bytes) into a
    // 1000-byte buffer send 1000.
    if (!_vData.empty()) _vb->update(_vData.data(), static_cast<uint32_t>(std::min<uint64_t>(vertexBytes, _vb->getSize())));
    // Widened first because a 32-bit product could wrap: 0x80000000 * 2 would become 0, while here
    // it is capped at 0xFFFFFFFF.
    const uint64_t indexBytes64 = static_cast<uint64_t>(_layout->indexOffset) * 2U;
    const auto indexBytes = static_cast<uint32_t>(std::min<uint64_t>(indexBytes64, 0xFFFFFFFFU));
    if (_ib->getSize() < indexBytes) _ib->resize(indexBytes);
    const uint64_t indexDataBytes = static_cast<uint64_t>(_iData.size()) * sizeof(uint16_t);
    if (!_iData.empty()) _ib->update(_iData.data(), static_cast<uint32_t>(std::min<uint64_t>(indexDataBytes, _ib->getSize())));
    _layout->dirtyMark = 0;
}

void UIMeshBuffer::reset() {
    if (_layout == nullptr) return;
    _layout->indexOffset = 0;
    _layout->dirtyMark = 0;
}

void UIMeshBuffer::destroy() {
    // Has to run before releaseLayout, as it writes into the block that call may free.
    reset();
    _attributes.clear();
    if (_vb) _vb->destroy();
    if (_ib) _ib->destroy();
    _vb = nullptr;
    _ib = nullptr;
    _vData.reset();
    _iData.reset();
    if (_ia) _ia->destroy();
    _ia = nullptr;
    releaseLayout();
}

} // namespace qz
