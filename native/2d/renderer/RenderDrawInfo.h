#pragma once

// One draw of a 2D render entity: the attribute block scripts fill in place, the data it draws from and the
// device objects it makes for itself when it draws from its own buffers. Main thread only.

#include <cstdint>

#include "2d/renderer/Render2dTypes.h"
#include "base/RefCounted.h"

namespace qz {

class Material;
class Node;
class UIMeshBuffer;

namespace gfx {
class Buffer;
class DescriptorSet;
class DescriptorSetLayout;
class Device;
class InputAssembler;
class Sampler;
class Texture;
} // namespace gfx

namespace scene {
class Model;
}

// The local descriptor set of a draw and its uniform buffer, both owned.
struct LocalDSBF {
    LocalDSBF() = default;
    ~LocalDSBF();
    LocalDSBF(const LocalDSBF &) = delete;
    LocalDSBF &operator=(const LocalDSBF &) = delete;

    IntrusivePtr<gfx::DescriptorSet> ds;
    IntrusivePtr<gfx::Buffer> uboBuf;
};

class RenderDrawInfo final {
public:
    RenderDrawInfo();
    ~RenderDrawInfo();
    RenderDrawInfo(const RenderDrawInfo &) = delete;
    RenderDrawInfo &operator=(const RenderDrawInfo &) = delete;

    // ---- the attribute block ----
    DrawInfoAttrs &attrs() { return _attrs; }
    const DrawInfoAttrs &attrs() const { return _attrs; }
    se::Object *getAttrSharedBufferForJS();

    RenderDrawInfoType getDrawInfoType() const { return static_cast<RenderDrawInfoType>(_attrs.drawInfoType); }
    void setDrawInfoType(RenderDrawInfoType type) { _attrs.drawInfoType = static_cast<uint8_t>(type); }
    bool getVertDirty() const { return _attrs.vertDirty != 0; }
    void setVertDirty(bool dirty) { _attrs.vertDirty = dirty ? 1 : 0; }
    bool getIsMeshBuffer() const { return (_attrs.flags & DrawInfoAttrs::IS_MESH_BUFFER) != 0; }
    void setIsMeshBuffer(bool value) { setFlag(DrawInfoAttrs::IS_MESH_BUFFER, value); }
    bool getIsVertexPositionInWorld() const { return (_attrs.flags & DrawInfoAttrs::VERTEX_POSITION_IN_WORLD) != 0; }
    void setIsVertexPositionInWorld(bool value) { setFlag(DrawInfoAttrs::VERTEX_POSITION_IN_WORLD, value); }
    uint8_t getStride() const { return _attrs.stride; }
    void setStride(uint8_t stride) { _attrs.stride = stride; }
    uint16_t getBufferId() const { return _attrs.bufferId; }
    void setBufferId(uint16_t id) { _attrs.bufferId = id; }
    uint16_t getAccId() const { return _attrs.accId; }
    void setAccId(uint16_t id) { _attrs.accId = id; }
    uint32_t getVertexOffset() const { return _attrs.vertexOffset; }
    void setVertexOffset(uint32_t value) { _attrs.vertexOffset = value; }
    uint32_t getIndexOffset() const { return _attrs.indexOffset; }
    void setIndexOffset(uint32_t value) { _attrs.indexOffset = value; }
    uint32_t getVbCount() const { return _attrs.vbCount; }
    void setVbCount(uint32_t value) { _attrs.vbCount = value; }
    uint32_t getIbCount() const { return _attrs.ibCount; }
    void setIbCount(uint32_t value) { _attrs.ibCount = value; }
    uint32_t getDataHash() const { return _attrs.dataHash; }
    void setDataHash(uint32_t value) { _attrs.dataHash = value; }

    // ---- what it draws from (none of it owned) ----
    Material *getMaterial() const { return _material; }
    void setMaterial(Material *material) { _material = material; }
    UIMeshBuffer *getMeshBuffer() const { return _meshBuffer; }
    void setMeshBuffer(UIMeshBuffer *buffer) { _meshBuffer = buffer; }
    gfx::Texture *getTexture() const { return _texture; }
    void setTexture(gfx::Texture *texture) { _texture = texture; }
    gfx::Sampler *getSampler() const { return _sampler; }
    void setSampler(gfx::Sampler *sampler) { _sampler = sampler; }
    scene::Model *getModel() const { return _model; }
    void setModel(scene::Model *model) { _model = model; }
    Node *getSubNode() const { return _subNode; }
    void setSubNode(Node *node) { _subNode = node; }

    // Counts are in elements (floats or 16-bit indices); `holder` is the script object owning the memory.
    ForeignSpan<float> &vDataBuffer() { return _vDataBuffer; }
    ForeignSpan<uint16_t> &iDataBuffer() { return _iDataBuffer; }
    ForeignSpan<float> &vbBuffer() { return _vbBuffer; }
    ForeignSpan<uint16_t> &ibBuffer() { return _ibBuffer; }
    void setVDataBuffer(float *data, uint32_t count, se::Object *holder = nullptr) { _vDataBuffer.set(data, count, holder); }
    void setIDataBuffer(uint16_t *data, uint32_t count, se::Object *holder = nullptr) { _iDataBuffer.set(data, count, holder); }
    void setVbBuffer(float *data, uint32_t count, se::Object *holder = nullptr) { _vbBuffer.set(data, count, holder); }
    void setIbBuffer(uint16_t *data, uint32_t count, se::Object *holder = nullptr) { _ibBuffer.set(data, count, holder); }
    // The local vertex data, Render2dLayout records read `stride` floats apart: `count` floats.
    void setRender2dBufferToNative(float *data, uint32_t count, se::Object *holder = nullptr) {
        _render2dBuffer.set(data, count, holder);
    }
    ForeignSpan<float> &render2dBuffer() { return _render2dBuffer; }

    LocalDSBF *getLocalDes() const { return _localDSBF; }

    // ---- drawing ----
    void changeMeshBuffer();
    gfx::InputAssembler *requestIA(gfx::Device *device);
    void uploadBuffers();
    void updateLocalDescriptorSet(Node *transform, gfx::DescriptorSetLayout *layout);
    void resetMeshIA() {}

    // Back to an unused inline record: device objects released, block bytes 1 and 3-27 and the data cleared.
    // The kind, the mesh buffer and the in-world flag stay.
    void resetForReuse();

    gfx::InputAssembler *getInputAssembler() const { return _ia.get(); }
    gfx::Buffer *getVertexBuffer() const { return _vb.get(); }
    gfx::Buffer *getIndexBuffer() const { return _ib.get(); }

private:
    void setFlag(uint8_t bit, bool value) { _attrs.flags = value ? (_attrs.flags | bit) : (_attrs.flags & ~bit); }
    void releaseDeviceObjects();

    se::Object *_attrSharedBuffer{nullptr};
    Material *_material{nullptr};
    ForeignSpan<float> _vDataBuffer;
    ForeignSpan<uint16_t> _iDataBuffer;
    UIMeshBuffer *_meshBuffer{nullptr};
    gfx::Texture *_texture{nullptr};
    gfx::Sampler *_sampler{nullptr};
    ForeignSpan<float> _vbBuffer;
    ForeignSpan<uint16_t> _ibBuffer;
    ForeignSpan<float> _render2dBuffer;
    scene::Model *_model{nullptr};
    Node *_subNode{nullptr};
    LocalDSBF *_localDSBF{nullptr};
    IntrusivePtr<gfx::InputAssembler> _ia;
    IntrusivePtr<gfx::Buffer> _vb;
    IntrusivePtr<gfx::Buffer> _ib;
    DrawInfoAttrs _attrs;
};

} // namespace qz
