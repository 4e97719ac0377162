#pragma once

// A vertex and index store of 2D draws, normally over script typed arrays, with its layout block and the device
// buffers it fills from them. The device objects appear on demand and grow, never shrink. Main thread only.

#include <cstdint>
#include <vector>

#include "2d/renderer/Render2dTypes.h"
#include "base/RefCounted.h"

namespace qz {

namespace gfx {
class Buffer;
class Device;
class InputAssembler;
} // namespace gfx

class UIMeshBuffer final {
public:
    UIMeshBuffer() = default;
    ~UIMeshBuffer();
    UIMeshBuffer(const UIMeshBuffer &) = delete;
    UIMeshBuffer &operator=(const UIMeshBuffer &) = delete;

    // Stores the attributes and the vertex size; with createLayout, a zeroed layout of its own.
    void initialize(std::vector<gfx::Attribute> &&attributes, bool createLayout = false);
    // The script's block becomes the layout; `holder` (the script object over it) is kept while it is in use.
    void syncSharedBufferToNative(MeshBufferLayout *block, se::Object *holder = nullptr);

    // Counts in elements; the data stays the owner's.
    void setVData(float *data, uint32_t count, se::Object *holder = nullptr) { _vData.set(data, count, holder); }
    void setIData(uint16_t *data, uint32_t count, se::Object *holder = nullptr) { _iData.set(data, count, holder); }
    float *getVData() const { return _vData.data(); }
    uint16_t *getIData() const { return _iData.data(); }
    uint32_t getVDataCount() const { return _vData.size(); }
    uint32_t getIDataCount() const { return _iData.size(); }

    void uploadBuffers();
    void reset();
    void destroy();

    gfx::InputAssembler *requireFreeIA(gfx::Device *device);
    gfx::InputAssembler *getInputAssembler() const { return _ia.get(); }
    gfx::Buffer *getVertexBuffer() const { return _vb.get(); }
    gfx::Buffer *getIndexBuffer() const { return _ib.get(); }

    MeshBufferLayout *getLayout() const { return _layout; }
    uint32_t getByteOffset() const { return _layout ? _layout->byteOffset : 0; }
    uint32_t getVertexOffset() const { return _layout ? _layout->vertexOffset : 0; }
    uint32_t getIndexOffset() const { return _layout ? _layout->indexOffset : 0; }
    void setIndexOffset(uint32_t offset) {
        if (_layout) _layout->indexOffset = offset;
    }
    bool getDirty() const { return _layout && _layout->dirtyMark != 0; }
    void setDirty(bool dirty) {
        if (_layout) _layout->dirtyMark = dirty ? 1 : 0;
    }
    uint32_t getVertexFormatBytes() const { return _vertexFormatBytes; }
    const std::vector<gfx::Attribute> &getAttributes() const { return _attributes; }

private:
    void releaseLayout();

    ForeignSpan<float> _vData;
    ForeignSpan<uint16_t> _iData;
    MeshBufferLayout *_layout{nullptr};
    se::Object *_layoutHolder{nullptr};
    uint32_t _vertexFormatBytes{0};
    std::vector<gfx::Attribute> _attributes;
    IntrusivePtr<gfx::InputAssembler> _ia;
    IntrusivePtr<gfx::Buffer> _vb;
    IntrusivePtr<gfx::Buffer> _ib;
    bool _ownsLayout{false};
};

} // namespace qz
