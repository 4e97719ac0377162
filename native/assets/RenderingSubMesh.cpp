/*
 * Holds the device buffers of one sub-mesh and derives other forms of its vertices from the mesh's
 * data. Joint-mapped buffers, flat buffers and geometric info are built on request and then kept.
 * Their builders read the mesh through _mesh and _subMeshIdx, so both must be set first. The
 * vertex-id channel adds a stream to the plain buffers, and has to be enabled before the
 * joint-mapped buffers are built for these to carry it too. Releasing drops the references and
 * destroys the buffers made by remapping.
 */
#include "assets/RenderingSubMesh.h"

#include <algorithm>
#include <cstring>

#include "assets/Mesh.h"
#include "base/Log.h"
#include "renderer/gfx-device/Device.h"

namespace qz {

namespace {

std::vector<gfx::Buffer *> rawBuffers(const std::vector<IntrusivePtr<gfx::Buffer>> &buffers) {
    std::vector<gfx::Buffer *> out;
    out.reserve(buffers.size());
    for (const auto &b : buffers) out.push_back(b.get());
    return out;
}

// The position of `value` in the joint map, or -1.
int32_t jointPosition(const std::vector<uint32_t> &jointMap, int64_t value) {
    for (size_t i = 0; i < jointMap.size(); ++i) {
        // The unsigned entry is widened to 64 bits here, so joint -1 does not match an entry of
        // 4294967295. With duplicate entries the first position wins.
        if (jointMap[i] == value) return static_cast<int32_t>(i);
    }
    return -1;
}

} // namespace

RenderingSubMesh::RenderingSubMesh(const std::vector<gfx::Buffer *> &vertexBuffers,
                                   const std::vector<gfx::Attribute> &attributes, gfx::PrimitiveMode primitiveMode,
                                   gfx::Buffer *indexBuffer, gfx::Buffer *indirectBuffer, bool isOwnerOfIndexBuffer)
: _isOwnerOfIndexBuffer(isOwnerOfIndexBuffer), _vertexBuffers(vertexBuffers.begin(), vertexBuffers.end()),
  _attributes(attributes), _indexBuffer(indexBuffer), _indirectBuffer(indirectBuffer), _primitiveMode(primitiveMode) {
    _iaInfo.attributes = _attributes;
    _iaInfo.vertexBuffers = vertexBuffers;
    _iaInfo.indexBuffer = indexBuffer;
    _iaInfo.indirectBuffer = indirectBuffer;
}

RenderingSubMesh::~RenderingSubMesh() { releaseBuffers(); }

void RenderingSubMesh::releaseBuffers() {
    _vertexBuffers.clear();
    _indexBuffer = nullptr;
    _indirectBuffer = nullptr;
    if (!_jointMappedBuffers.empty() && !_remappedBufferPositions.empty()) {
        // The list mixes shared vertex buffers with remapped copies. The recorded positions pick
        // out the copies, which were made here and so are destroyed here; the shared ones just
        // lose a reference.
        for (uint32_t position : _remappedBufferPositions) {
            if (position < _jointMappedBuffers.size()) _jointMappedBuffers[position]->destroy();
        }
        _jointMappedBuffers.clear();
        _remappedBufferPositions.clear();
    }
}

bool RenderingSubMesh::destroy() {
    releaseBuffers();
    return true;
}

gfx::Buffer *RenderingSubMesh::createVertexIdBuffer(gfx::Device *device) const {
    uint32_t vertexCount = 0;
    // The count comes from the first stream: 1200 bytes at stride 24 give 50 vertices and a
    // 200-byte id buffer. Without a stream, or with stride 0, it stays 0, which also avoids
    // dividing by zero.
    if (!_vertexBuffers.empty() && _vertexBuffers[0]->getStride() != 0) {
        vertexCount = _vertexBuffers[0]->getSize() / _vertexBuffers[0]->getStride();
    }
    std::vector<float> ids(vertexCount);
    // The half keeps the id away from an integer boundary: vertex 3 is stored as 3.5, which still
    // truncates to 3 after a small rounding error.
    for (uint32_t i = 0; i < vertexCount; ++i) ids[i] = static_cast<float>(i) + 0.5F;
    gfx::Buffer *buffer =
        device->createBuffer({gfx::BufferUsageBit::VERTEX | gfx::BufferUsageBit::TRANSFER_DST, gfx::MemoryUsageBit::DEVICE,
                              4 * vertexCount, 4, gfx::BufferFlagBit::NONE});
    if (vertexCount > 0) buffer->update(ids.data(), 4 * vertexCount);
    return buffer;
}

void RenderingSubMesh::enableVertexIdChannel(gfx::Device *device) {
    if (_vertexIdChannel || device == nullptr) return;
    const auto stream = static_cast<uint32_t>(_vertexBuffers.size());
    const auto index = static_cast<uint32_t>(_attributes.size());
    _vertexBuffers.emplace_back(createVertexIdBuffer(device));
    _attributes.push_back({"a_vertexId", gfx::Format::R32F, false, stream, false, 0});
    _iaInfo.attributes = _attributes;
    _iaInfo.vertexBuffers = rawBuffers(_vertexBuffers);
    _vertexIdChannel = VertexIdChannel{stream, index};
}

const std::vector<IntrusivePtr<gfx::Buffer>> &RenderingSubMesh::getJointMappedBuffers() {
    // A non-empty result is kept, even when it is just the plain buffers, so a mesh or sub-mesh
    // index set after the first call has no effect on it.
    if (!_jointMappedBuffers.empty()) return _jointMappedBuffers;

    gfx::Device *device = gfx::Device::getInstance();
    const Mesh::ISubMesh *primitive = nullptr;
    const std::vector<uint32_t> *jointMap = nullptr;
    if (_mesh != nullptr && _subMeshIdx && device != nullptr) {
        const Mesh::IStruct &s = _mesh->getStruct();
        if (s.jointMaps && *_subMeshIdx < s.primitives.size()) {
            primitive = &s.primitives[*_subMeshIdx];
            if (primitive->jointMapIndex && *primitive->jointMapIndex < s.jointMaps->size() &&
                !(*s.jointMaps)[*primitive->jointMapIndex].empty()) {
                jointMap = &(*s.jointMaps)[*primitive->jointMapIndex];
            }
        }
    }
    if (jointMap == nullptr) {
        _jointMappedBuffers = _vertexBuffers;
        return _jointMappedBuffers;
    }

    const Mesh::IStruct &s = _mesh->getStruct();
    const Uint8Array &data = _mesh->getData();
    const uint64_t dataLength = data.buffer() ? data.buffer()->byteLength() : 0;
    // With a joint map of {4, 7, 9}, joint 7 becomes 1 and joint 5, which is absent, becomes -1.
    // Integer and float values keep their type; a value of another kind passes unchanged.
    const auto remap = [jointMap](const MapValue &value, uint32_t /*component*/, const DataView & /*source*/) -> MapValue {
        if (const int32_t *v = std::get_if<int32_t>(&value)) return jointPosition(*jointMap, *v);
        if (const float *f = std::get_if<float>(&value)) {
            const float v = *f;
            for (size_t i = 0; i < jointMap->size(); ++i) {
                if (static_cast<float>((*jointMap)[i]) == v) return static_cast<float>(i);
            }
            return -1.0F;
        }
        return value;
    };
    for (uint32_t i = 0; i < primitive->vertexBundelIndices.size(); ++i) {
        const uint32_t b = primitive->vertexBundelIndices[i];
        if (b >= s.vertexBundles.size()) break;
        const Mesh::IVertexBundle &bundle = s.vertexBundles[b];
        const auto joints = std::find_if(bundle.attributes.begin(), bundle.attributes.end(),
                                         [](const gfx::Attribute &a) { return a.name == "a_joints"; });
        // A bundle without joints, or whose view does not fit the data, contributes the vertex
        // buffer already in use, so the streams keep their order.
        if (joints == bundle.attributes.end() || !data.buffer() || !Mesh::bundleFits(bundle, b, 0, dataLength)) {
            if (i < _vertexBuffers.size()) _jointMappedBuffers.push_back(_vertexBuffers[i]);
            continue;
        }
        const IMeshBufferView &view = bundle.view;
        const uint32_t offset = Mesh::attributeByteOffset(bundle.attributes,
                                                          static_cast<uint32_t>(joints - bundle.attributes.begin()));
        // The joints are rewritten in a copy, so the mesh's own data keeps the original indices
        // for later reads.
        IntrusivePtr<ArrayBuffer> copy = new ArrayBuffer(data.buffer()->getData() + view.offset, view.length);
        const DataView bytes(copy);
        mapBuffer(bytes, remap, joints->format, offset, view.length, view.stride, &bytes);
        IntrusivePtr<gfx::Buffer> buffer = device->createBuffer(
            {gfx::BufferUsageBit::VERTEX | gfx::BufferUsageBit::TRANSFER_DST, gfx::MemoryUsageBit::DEVICE, view.length,
             view.stride, gfx::BufferFlagBit::NONE});
        if (view.length > 0) buffer->update(copy->getData(), view.length);
        _jointMappedBuffers.push_back(std::move(buffer));
        _remappedBufferPositions.push_back(i);
    }
    // The loop covers the primitive's bundles alone, so the id stream that enableVertexIdChannel
    // added to the plain buffers is made anew here, as the last stream.
    if (_vertexIdChannel) _jointMappedBuffers.emplace_back(createVertexIdBuffer(device));
    return _jointMappedBuffers;
}

// Without indices each bundle is copied whole; with them, slot n receives the vertex that index n
// names. The list is stored only after all bundles succeed, so a failure leaves it empty and a
// later call tries again.
void RenderingSubMesh::genFlatBuffers() {
    if (!_flatBuffers.empty() || _mesh == nullptr || !_subMeshIdx) return;
    const Mesh::IStruct &s = _mesh->getStruct();
    if (*_subMeshIdx >= s.primitives.size()) return;
    const Mesh::ISubMesh &primitive = s.primitives[*_subMeshIdx];
    const Uint8Array &data = _mesh->getData();
    if (!data.buffer()) return;
    const uint64_t dataLength = data.buffer()->byteLength();

    IndexArray indices;
    uint32_t indexCount = 0;
    if (primitive.indexView) {
        indices = _mesh->readIndices(*_subMeshIdx);
        if (indices.index() == 0) return;
        indexCount = primitive.indexView->count;
    }
    std::vector<IFlatBuffer> flat;
    for (uint32_t b : primitive.vertexBundelIndices) {
        if (b >= s.vertexBundles.size() || !Mesh::bundleFits(s.vertexBundles[b], b, 0, dataLength)) return;
        const IMeshBufferView &view = s.vertexBundles[b].view;
        const uint8_t *source = data.buffer()->getData() + view.offset;
        const uint32_t stride = view.stride;
        if (primitive.indexView) {
            // Multiplied in 64 bits because 200000000 indices at stride 32 need 6400000000 bytes,
            // which would wrap in 32 bits and allocate too little.
            const uint64_t bytes = uint64_t{indexCount} * stride;
            if (bytes > UINT32_MAX) return;
            Uint8Array out(static_cast<uint32_t>(bytes));
            for (uint32_t n = 0; n < indexCount; ++n) {
                const uint32_t index = std::visit(
                    [n](const auto &array) -> uint32_t {
                        if constexpr (std::is_same_v<std::decay_t<decltype(array)>, std::monostate>) {
                            return 0;
                        } else {
                            return array[n];
                        }
                    },
                    indices);
                // An index naming no vertex of this bundle leaves its slot zero.
                if (index >= view.count) continue;
                // Indices {2, 0, 2} at stride 12 copy source bytes 24-35, 0-11 and 24-35 into
                // slots 0, 1 and 2.
                std::memcpy(out.data() + uint64_t{n} * stride, source + uint64_t{index} * stride, stride);
            }
            flat.push_back({stride, indexCount, std::move(out)});
        } else {
            Uint8Array out(view.length);
            if (view.length > 0) std::memcpy(out.data(), source, view.length);
            flat.push_back({stride, view.count, std::move(out)});
        }
    }
    _flatBuffers = std::move(flat);
}

// A failure returns the empty info without keeping it, so the next call tries again; a success is
// kept until invalidateGeometricInfo, which also ends the life of the returned object.
const IGeometricInfo &RenderingSubMesh::getGeometricInfo() {
    if (_geometricInfo) return *_geometricInfo;
    _emptyGeometricInfo = IGeometricInfo();
    if (_mesh == nullptr || !_subMeshIdx) return _emptyGeometricInfo;
    const gfx::FormatInfo *format = _mesh->readAttributeFormat(*_subMeshIdx, "a_position");
    if (format == nullptr) return _emptyGeometricInfo;
    const TypedArray read = _mesh->readAttribute(*_subMeshIdx, "a_position");

    using gfx::Format;
    // The format pointer points into the formatInfos table, where the position of an entry is its
    // enum value.
    const auto formatValue = static_cast<Format>(format - gfx::formatInfos);
    uint32_t inComponents = 0;
    uint32_t outComponents = 3;
    bool half = false;
    // A fourth component is stepped over and not copied; two-component positions stay two wide.
    // Formats other than these float ones give the empty info.
    switch (formatValue) {
    case Format::RG32F: inComponents = 2; outComponents = 2; break;
    case Format::RGB32F: inComponents = 3; break;
    case Format::RGBA32F: inComponents = 4; break;
    case Format::RG16F: inComponents = 2; outComponents = 2; half = true; break;
    case Format::RGB16F: inComponents = 3; half = true; break;
    case Format::RGBA16F: inComponents = 4; half = true; break;
    default: return _emptyGeometricInfo;
    }
    // std::get below throws on the wrong alternative: 5 has to be the Uint16Array of raw half
    // floats and 7 the Float32Array.
    if ((half && read.index() != 5) || (!half && read.index() != 7)) return _emptyGeometricInfo;

    const uint32_t vertexCount = typedArrayLength(read) / inComponents;
    Float32Array positions(vertexCount * outComponents);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        for (uint32_t c = 0; c < outComponents; ++c) {
            const uint32_t at = v * inComponents + c;
            positions[v * outComponents + c] =
                half ? halfToFloat(std::get<Uint16Array>(read)[at]) : std::get<Float32Array>(read)[at];
        }
    }

    IGeometricInfo info;
    if (vertexCount > 0) {
        const auto component = [&](uint32_t v, uint32_t c) { return c < outComponents ? positions[v * outComponents + c] : 0.0F; };
        // Starting from vertex 0 rather than the origin keeps the box tight for geometry that lies
        // away from the origin.
        Vec3 lo(component(0, 0), component(0, 1), component(0, 2));
        Vec3 hi = lo;
        for (uint32_t v = 1; v < vertexCount; ++v) {
            const Vec3 p(component(v, 0), component(v, 1), component(v, 2));
            Vec3::min(lo, p, &lo);
            Vec3::max(hi, p, &hi);
        }
        info.boundingBox = {lo, hi};
    }
    // Moved only after the bounds, which read positions through the component lambda.
    info.positions = std::move(positions);
    IndexArray indices = _mesh->readIndices(*_subMeshIdx);
    if (indices.index() != 0) info.indices = std::move(indices);
    _geometricInfo = std::move(info);
    return *_geometricInfo;
}

} // namespace qz
