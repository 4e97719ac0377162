#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "3d/misc/Buffer.h"
#include "base/RefCounted.h"
#include "math/Vec3.h"
#include "renderer/gfx-device/Records.h"

namespace qz {

namespace gfx {
class Buffer;
class Device;
}

class Mesh;

// De-indexed vertex data of one vertex bundle.
struct IFlatBuffer {
    uint32_t stride{0};
    uint32_t count{0};
    Uint8Array buffer;
};

struct BoundingBox {
    Vec3 min;
    Vec3 max;
};

struct IGeometricInfo {
    Float32Array positions;
    std::optional<IndexArray> indices;
    bool doubleSided{false};
    BoundingBox boundingBox;
};

// Where the vertex-id stream and its attribute were added.
struct VertexIdChannel {
    uint32_t stream{0};
    uint32_t index{0};
};

// The device side of one sub-mesh: vertex buffers, attributes, primitive mode and optional index and indirect
// buffers, from which input assemblers are made. Knowing its mesh and primitive, it derives on demand flat
// (de-indexed) copies of its vertices, buffers with joint indices remapped for skinning, a vertex-id channel and
// a geometric description. It holds references to the buffers it was given and destroys only those it made by
// remapping joints. Main thread only.
class RenderingSubMesh : public RefCounted {
public:
    RenderingSubMesh(const std::vector<gfx::Buffer *> &vertexBuffers, const std::vector<gfx::Attribute> &attributes,
                     gfx::PrimitiveMode primitiveMode, gfx::Buffer *indexBuffer = nullptr,
                     gfx::Buffer *indirectBuffer = nullptr, bool isOwnerOfIndexBuffer = true);
    ~RenderingSubMesh() override;

    const std::vector<IntrusivePtr<gfx::Buffer>> &getVertexBuffers() const { return _vertexBuffers; }
    const std::vector<gfx::Attribute> &getAttributes() const { return _attributes; }
    gfx::Buffer *getIndexBuffer() const { return _indexBuffer.get(); }
    gfx::Buffer *getIndirectBuffer() const { return _indirectBuffer.get(); }
    gfx::PrimitiveMode getPrimitiveMode() const { return _primitiveMode; }
    const gfx::InputAssemblerInfo &getIaInfo() const { return _iaInfo; }
    gfx::InputAssemblerInfo &getIaInfo() { return _iaInfo; }

    Mesh *getMesh() const { return _mesh; }
    void setMesh(Mesh *mesh) { _mesh = mesh; }
    const std::optional<uint32_t> &getSubMeshIdx() const { return _subMeshIdx; }
    void setSubMeshIdx(const std::optional<uint32_t> &index) { _subMeshIdx = index; }

    const std::optional<gfx::DrawInfo> &getDrawInfo() const { return _drawInfo; }
    std::optional<gfx::DrawInfo> &getDrawInfo() { return _drawInfo; }
    void setDrawInfo(const gfx::DrawInfo &info) { _drawInfo = info; }

    const std::vector<IFlatBuffer> &getFlatBuffers() const { return _flatBuffers; }
    void setFlatBuffers(const std::vector<IFlatBuffer> &buffers) { _flatBuffers = buffers; }
    // Builds the flat buffers once, from the mesh's data. Indices past the bundle's vertices leave their slot zero.
    void genFlatBuffers();

    // Vertex buffers with the joint indices remapped through the primitive's joint map (the plain vertex buffers
    // when there is nothing to remap); built on first use.
    const std::vector<IntrusivePtr<gfx::Buffer>> &getJointMappedBuffers();
    const std::vector<uint32_t> &getRemappedBufferPositions() const { return _remappedBufferPositions; }

    // Adds a stream holding i + 0.5 for every vertex i, and its attribute "a_vertexId"; once. Nothing without a
    // device.
    void enableVertexIdChannel(gfx::Device *device);
    const std::optional<VertexIdChannel> &getVertexIdChannel() const { return _vertexIdChannel; }

    // Positions, indices and bounds of the primitive, built on first use; empty when they cannot be read.
    const IGeometricInfo &getGeometricInfo();
    void invalidateGeometricInfo() { _geometricInfo.reset(); }

    bool destroy();

    bool ownerFlag() const { return _isOwnerOfIndexBuffer; }

private:
    gfx::Buffer *createVertexIdBuffer(gfx::Device *device) const;
    void releaseBuffers();

    bool _isOwnerOfIndexBuffer{true};
    Mesh *_mesh{nullptr};
    std::optional<uint32_t> _subMeshIdx;
    std::vector<IFlatBuffer> _flatBuffers;
    std::vector<IntrusivePtr<gfx::Buffer>> _jointMappedBuffers;
    std::vector<uint32_t> _remappedBufferPositions;
    std::optional<VertexIdChannel> _vertexIdChannel;
    std::optional<IGeometricInfo> _geometricInfo;
    IGeometricInfo _emptyGeometricInfo;
    std::vector<IntrusivePtr<gfx::Buffer>> _vertexBuffers;
    std::vector<gfx::Attribute> _attributes;
    IntrusivePtr<gfx::Buffer> _indexBuffer;
    IntrusivePtr<gfx::Buffer> _indirectBuffer;
    gfx::PrimitiveMode _primitiveMode{gfx::PrimitiveMode::TRIANGLE_LIST};
    gfx::InputAssemblerInfo _iaInfo;
    std::optional<gfx::DrawInfo> _drawInfo;
};

} // namespace qz
