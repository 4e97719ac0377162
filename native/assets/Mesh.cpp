/*
 * Turns a mesh's structure description and byte block into GPU buffers with one RenderingSubMesh
 * per drawable primitive, and reads, updates and merges the same data on the CPU. The setters and
 * replaceContents() store the description and bytes; initialize(), reached through
 * getRenderingSubMeshes() or merge(), decodes them, checks that the views stay inside the buffer
 * and takes the static or dynamic path. Static meshes upload at once and may drop their bytes
 * afterwards, while dynamic ones are filled later by updateSubMesh(). Reading attributes, indices
 * or bone bounds and merging work on the CPU bytes.
 */
#include "assets/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "assets/MeshUtils.h"
#include "assets/RenderingSubMesh.h"
#include "assets/Skeleton.h"
#include "base/Log.h"
#include "math/Quaternion.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Hash.h"

namespace qz {

namespace {

// The ComponentValue alternative that the reader of a format yields; 0 for formats without one.
uint8_t componentKind(gfx::Format format) {
    // The component size is the format size over its component count: RGBA8 is 4 / 4 = 1 byte and
    // gives kind 4, RG16F is 4 / 2 = 2 bytes and gives kind 5. A count of 0 cannot be divided by,
    // so it ends as size 0 and kind 0.
    const gfx::FormatInfo &info = gfx::getFormatInfo(format);
    const uint32_t size = info.count == 0 ? 0 : info.size / info.count;
    switch (info.type) {
    case gfx::FormatType::UNORM:
    case gfx::FormatType::UINT: return size == 1 ? 4 : size == 2 ? 5 : size == 4 ? 6 : 0;
    case gfx::FormatType::SNORM:
    case gfx::FormatType::INT: return size == 1 ? 1 : size == 2 ? 2 : size == 4 ? 3 : 0;
    // Half floats share kind 5 with 16-bit unsigned integers, so readers yield their raw bits, not
    // a converted number.
    case gfx::FormatType::FLOAT: return size == 2 ? 5 : size == 4 ? 7 : 0;
    default: return 0;
    }
}

template <typename T>
T loadAt(const uint8_t *p) {
    // Copying through memcpy allows any address; attribute offsets and strides need not match the
    // alignment of T.
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

Mesh::MorphRenderingMaker &morphRenderingMaker() {
    static Mesh::MorphRenderingMaker maker;
    return maker;
}

// A position or normal attribute the world-matrix path can rewrite: three or more 32-bit float components.
bool transformable(gfx::Format format) {
    // The size test keeps out half floats: RGB32F has 12 == 3 * 4, RGBA16F has 8 != 4 * 4. Callers
    // rely on it to touch x, y and z at byte offsets 0, 4 and 8.
    const gfx::FormatInfo &info = gfx::getFormatInfo(format);
    return info.type == gfx::FormatType::FLOAT && info.count >= 3 && info.size == info.count * 4;
}

// Positions take the whole matrix, translation and scale included. Any other name, which for the
// callers here means normals, takes only the rotation, so a direction is turned but not shifted or
// scaled.
void transformVector(const std::string &name, Vec3 &v, const Mat4 &world, const Quaternion &rotation) {
    if (name == "a_position") {
        v.transformMat4(v, world);
    } else {
        v.transformQuat(rotation);
    }
}

bool isPositionOrNormal(const std::string &name) { return name == "a_position" || name == "a_normal"; }

// Index i of a view that indexViewFits accepted.
uint32_t indexAt(const uint8_t *bytes, const IMeshBufferView &view, uint32_t i) {
    const uint8_t *p = bytes + view.offset + uint64_t{i} * view.stride;
    // Strides other than 1 and 2 are read as 4 bytes, which holds because indexViewFits() lets no
    // other stride through.
    switch (view.stride) {
    case 1: return *p;
    case 2: return loadAt<uint16_t>(p);
    default: return loadAt<uint32_t>(p);
    }
}

// Keeps only the low bytes of the value, so the caller must choose a size that holds it: 300
// stored with size 1 would become 44.
void storeIndex(uint8_t *block, uint32_t size, uint32_t i, uint32_t value) {
    uint8_t *p = block + uint64_t{i} * size;
    if (size == 1) {
        *p = static_cast<uint8_t>(value);
    } else if (size == 2) {
        const auto v = static_cast<uint16_t>(value);
        std::memcpy(p, &v, 2);
    } else {
        std::memcpy(p, &value, 4);
    }
}

} // namespace

// ---- component readers and writers ----

ComponentReader::ComponentReader(const uint8_t *base, gfx::Format format) : _base(base), _kind(componentKind(format)) {}

// The kind picks the raw stored type and nothing is normalised: a UNORM byte of 255 is read as
// 255, not 1.0. Kind 0 yields an empty value. The offset counts from the base given to the
// constructor and is not checked here.
ComponentValue ComponentReader::read(uint32_t offset) const {
    const uint8_t *p = _base + offset;
    switch (_kind) {
    case 1: return loadAt<int8_t>(p);
    case 2: return loadAt<int16_t>(p);
    case 3: return loadAt<int32_t>(p);
    case 4: return loadAt<uint8_t>(p);
    case 5: return loadAt<uint16_t>(p);
    case 6: return loadAt<uint32_t>(p);
    case 7: return loadAt<float>(p);
    default: return {};
    }
}

ComponentWriter::ComponentWriter(uint8_t *base, gfx::Format format) : _base(base), _kind(componentKind(format)) {}

bool ComponentWriter::write(uint32_t offset, const ComponentValue &value) const {
    // The kind equals the variant index of the value it accepts, so a float offered to an 8-bit
    // format is refused with nothing written instead of being converted.
    if (_kind == 0 || value.index() != _kind) return false;
    std::visit(
        [this, offset](auto v) {
            if constexpr (!std::is_same_v<decltype(v), std::monostate>) std::memcpy(_base + offset, &v, sizeof v);
        },
        value);
    return true;
}

// ---- view checks ----

uint32_t Mesh::attributeByteOffset(const std::vector<gfx::Attribute> &attributes, uint32_t k) {
    // Attributes are packed in list order: after a 12-byte position and a 12-byte normal, index 2
    // starts at byte 24. With k equal to the list size the sum is the size of the whole vertex,
    // which bundleFits() uses.
    uint32_t offset = 0;
    for (uint32_t i = 0; i < k && i < attributes.size(); ++i) offset += gfx::getFormatInfo(attributes[i].format).size;
    return offset;
}

bool Mesh::bundleFits(const IVertexBundle &bundle, uint32_t index, uint64_t base, uint64_t bufferLength) {
    const IMeshBufferView &v = bundle.view;
    // Uploads copy the view's length while reads walk count times stride, so the larger of the two
    // must fit. Length 90, count 3 and stride 32 reach 96 bytes. The 64-bit arithmetic keeps the
    // sums from wrapping.
    const uint64_t reach = std::max<uint64_t>(v.length, uint64_t{v.count} * v.stride);
    if (base + v.offset + reach > bufferLength) {
        QZ_LOGE("Mesh: vertex bundle %u (offset %u, length %u, count %u, stride %u) reaches past the mesh data (%llu "
                "bytes)",
                index, v.offset, v.length, v.count, v.stride, static_cast<unsigned long long>(bufferLength));
        return false;
    }
    const uint64_t vertexBytes = attributeByteOffset(bundle.attributes, static_cast<uint32_t>(bundle.attributes.size()));
    // An attribute past the stride would run into the next vertex, or past the end for the last
    // one. Attributes of 12, 12 and 8 bytes need a stride of at least 32. A bundle with no
    // vertices has nothing to read and skips the test.
    if (v.count > 0 && vertexBytes > v.stride) {
        QZ_LOGE("Mesh: vertex bundle %u: its attributes take %llu bytes of a %u-byte vertex", index,
                static_cast<unsigned long long>(vertexBytes), v.stride);
        return false;
    }
    return true;
}

bool Mesh::indexViewFits(const IMeshBufferView &v, uint32_t primitive, uint64_t base, uint64_t bufferLength) {
    const bool strideOk = v.stride == 1 || v.stride == 2 || v.stride == 4;
    const uint64_t reach = std::max<uint64_t>(v.length, uint64_t{v.count} * v.stride);
    // The stride test comes first so that the remainder is not taken by zero. Alignment matters
    // because readIndices() lays 16-bit and 32-bit arrays straight over the buffer: stride 2 at
    // offset 6 passes, at offset 7 it is refused.
    if (!strideOk || (base + v.offset) % v.stride != 0 || base + v.offset + reach > bufferLength) {
        QZ_LOGE("Mesh: index view of primitive %u (offset %u, length %u, count %u, stride %u) reaches past the mesh "
                "data (%llu bytes) or is not aligned to its stride",
                primitive, v.offset, v.length, v.count, v.stride, static_cast<unsigned long long>(bufferLength));
        return false;
    }
    return true;
}

bool Mesh::checkStructure(const IStruct &s, const Uint8Array &data) {
    // The base of 0 below means that view offsets count from the start of the whole buffer, not
    // from the start of the Uint8Array. No buffer gives length 0, which only empty views at offset
    // 0 can satisfy.
    const uint64_t length = data.buffer() ? data.buffer()->byteLength() : 0;
    for (uint32_t b = 0; b < s.vertexBundles.size(); ++b) {
        if (!bundleFits(s.vertexBundles[b], b, 0, length)) return false;
    }
    for (uint32_t p = 0; p < s.primitives.size(); ++p) {
        const ISubMesh &primitive = s.primitives[p];
        for (uint32_t b : primitive.vertexBundelIndices) {
            if (b >= s.vertexBundles.size()) {
                QZ_LOGE("Mesh: primitive %u draws from vertex bundle %u of %u", p, b,
                        static_cast<uint32_t>(s.vertexBundles.size()));
                return false;
            }
        }
        if (primitive.indexView && !indexViewFits(*primitive.indexView, p, 0, length)) return false;
    }
    return true;
}

// ---- life cycle ----

void Mesh::setMorphRenderingMaker(MorphRenderingMaker maker) { morphRenderingMaker() = std::move(maker); }

Mesh::Mesh() = default;

Mesh::~Mesh() {
    // Sub-meshes that outlive the mesh must not point back at it.
    for (const auto &subMesh : _renderingSubMeshes) subMesh->setMesh(nullptr);
}

boost::any Mesh::getNativeAsset() const { return _data; }

void Mesh::setNativeAsset(const boost::any &value) {
    const auto buffer = boost::any_cast<IntrusivePtr<ArrayBuffer>>(value);
    if (buffer) setAssetData(buffer.get());
}

void Mesh::setStruct(const IStruct &structInfo) { _struct = structInfo; }

void Mesh::setAssetData(ArrayBuffer *buffer) {
    _data = buffer ? Uint8Array(IntrusivePtr<ArrayBuffer>(buffer)) : Uint8Array();
    _dataDecoded = false;
}

void Mesh::initDefault(const std::optional<std::string> &uuid) {
    Asset::initDefault(uuid);
    destroyRenderingMesh();
    _struct = IStruct();
    _data.reset();
    _hash = 0;
    _dataDecoded = false;
}

bool Mesh::_destroy() {
    destroyRenderingMesh();
    return Asset::_destroy();
}

// Shared end of reset(), assign() and merge(): drops the rendering sub-meshes of the old contents,
// then swaps in the new ones and clears the cached hash, since 0 means not computed. The decoded
// flag tells decodeData() whether the new bytes still need unpacking.
void Mesh::replaceContents(IStruct &&structInfo, Uint8Array &&data, bool decoded) {
    destroyRenderingMesh();
    _struct = std::move(structInfo);
    _data = std::move(data);
    _hash = 0;
    _dataDecoded = decoded;
}

void Mesh::reset(ICreateInfo &&info) { replaceContents(std::move(info.structInfo), std::move(info.data), false); }

void Mesh::assign(const IStruct &structInfo, const Uint8Array &data) {
    replaceContents(IStruct(structInfo), Uint8Array(data), false);
}

void Mesh::destroyRenderingMesh() {
    if (_renderingSubMeshes.empty()) return;
    for (const auto &subMesh : _renderingSubMeshes) subMesh->destroy();
    _renderingSubMeshes.clear();
    _isMeshDataInitialized = false;
    _isMeshDataUploaded = false;
}

void Mesh::releaseData() { _data.reset(); }

void Mesh::setAllowDataAccess(bool allow) {
    _allowDataAccess = allow;
    // Bytes are dropped here only after the upload; before it, initStatic() still needs them and
    // releases them itself at its end. The dynamic path does not raise the uploaded flag, so the
    // bytes that updateSubMesh() writes to are kept.
    if (_isMeshDataUploaded && !allow) releaseData();
}

const std::vector<IntrusivePtr<RenderingSubMesh>> &Mesh::getRenderingSubMeshes() {
    initialize();
    return _renderingSubMeshes;
}

uint32_t Mesh::getHash() {
    // Zero stands for not computed yet. The cached value outlives releaseData(), so a hash asked
    // for while the bytes are present stays the same; one first asked for without a buffer is the
    // fixed value below.
    if (_hash != 0) return _hash;
    if (!_data.buffer()) {
        _hash = 974970688U;
        return _hash;
    }
    uint32_t h = 666;
    const uint8_t *bytes = bufferBytes();
    for (uint32_t i = 0; i < _data.byteLength(); ++i) h = gfx::hashCombine(h, bytes[i]);
    _hash = h;
    return _hash;
}

// ---- initialisation ----

bool Mesh::decodeData() {
    if (_dataDecoded) return true;
    // The order matters: inflating gives back the encoded bytes, decoding the quantised ones, and
    // each step works on the result of the one before. A failed step leaves the flag down, so the
    // data does not count as decoded.
    if (_struct.compressed && !MeshUtils::inflateMesh(_struct, _data)) return false;
    if (_struct.encoded && !MeshUtils::decodeMesh(_struct, _data)) return false;
    if (_struct.quantized) {
        gfx::Device *device = gfx::Device::getInstance();
        if (device != nullptr &&
            !hasFlag(device->getFormatFeatures(gfx::Format::RG16F), gfx::FormatFeatureBit::VERTEX_ATTRIBUTE) &&
            !MeshUtils::dequantizeMesh(_struct, _data)) {
            return false;
        }
    }
    _dataDecoded = true;
    return true;
}

void Mesh::initialize() {
    if (_isMeshDataInitialized) return;
    // Raised before the work, so a failure is not tried again on each call, and a morph maker that
    // asks for the sub-meshes does not start a second build.
    _isMeshDataInitialized = true;
    if (!decodeData()) return;
    if (!_struct.dynamic && !_data.buffer()) return;
    gfx::Device *device = gfx::Device::getInstance();
    if (device == nullptr) {
        QZ_LOGE("Mesh::initialize: there is no graphics device");
        return;
    }
    if (!checkStructure(_struct, _data)) return;
    if (_struct.dynamic) {
        initDynamic(*device);
    } else {
        initStatic(*device);
    }
}

void Mesh::initStatic(gfx::Device &device) {
    const uint8_t *bytes = bufferBytes();
    std::vector<IntrusivePtr<gfx::Buffer>> bundleBuffers;
    bundleBuffers.reserve(_struct.vertexBundles.size());
    for (const IVertexBundle &bundle : _struct.vertexBundles) {
        const IMeshBufferView &v = bundle.view;
        IntrusivePtr<gfx::Buffer> buffer = device.createBuffer(
            {gfx::BufferUsageBit::VERTEX, gfx::MemoryUsageBit::DEVICE, v.length, v.stride, gfx::BufferFlagBit::NONE});
        if (v.length > 0) buffer->update(bytes + v.offset, v.length);
        bundleBuffers.push_back(std::move(buffer));
    }

    std::vector<IntrusivePtr<RenderingSubMesh>> subMeshes;
    for (uint32_t i = 0; i < _struct.primitives.size(); ++i) {
        const ISubMesh &primitive = _struct.primitives[i];
        // A primitive without bundles gets no sub-mesh, so list positions can differ from
        // primitive numbers; setSubMeshIdx() below keeps the number. With primitive 1 of 3
        // skipped, the two sub-meshes carry 0 and 2.
        if (primitive.vertexBundelIndices.empty()) continue;
        const IVertexBundle &first = _struct.vertexBundles[primitive.vertexBundelIndices[0]];

        IntrusivePtr<gfx::Buffer> indexBuffer;
        if (primitive.indexView) {
            const IMeshBufferView &view = *primitive.indexView;
            uint32_t stride = view.stride;
            uint32_t length = view.length;
            // Without 32-bit index support the indices are stored in 16 bits. Fewer than 65,536
            // vertices means the highest index is at most 65,534, which fits; a 1,200-byte view
            // becomes a 600-byte buffer. With more vertices the primitive is left out with a
            // warning.
            if (stride == 4 && !device.hasFeature(gfx::Feature::ELEMENT_INDEX_UINT)) {
                const uint32_t vertexCount = first.view.count;
                if (vertexCount >= 65536) {
                    QZ_LOGW("Device does not support UINT element index type and vertexCount (%u) is larger than ushort",
                            vertexCount);
                    continue;
                }
                stride = 2;
                length = length / 2;
            }
            indexBuffer = device.createBuffer(
                {gfx::BufferUsageBit::INDEX, gfx::MemoryUsageBit::DEVICE, length, stride, gfx::BufferFlagBit::NONE});
            if (stride == view.stride) {
                if (length > 0) indexBuffer->update(bytes + view.offset, length);
            } else {
                // 32-bit indices below 65,536 vertices, kept as their low 16 bits; never more than the area holds.
                std::vector<uint8_t> narrowed(length);
                const uint32_t n = std::min(view.count, length / 2);
                for (uint32_t j = 0; j < n; ++j) storeIndex(narrowed.data(), 2, j, indexAt(bytes, view, j));
                if (length > 0) indexBuffer->update(narrowed.data(), length);
            }
        }

        std::vector<gfx::Buffer *> vertexBuffers;
        for (uint32_t b : primitive.vertexBundelIndices) vertexBuffers.push_back(bundleBuffers[b].get());
        IntrusivePtr<RenderingSubMesh> subMesh =
            new RenderingSubMesh(vertexBuffers, first.attributes, primitive.primitiveMode, indexBuffer.get());
        subMesh->setMesh(this);
        subMesh->setSubMeshIdx(i);
        subMeshes.push_back(std::move(subMesh));
    }
    // Stored before the morph maker runs, so that the maker can reach the finished sub-meshes
    // through this mesh. The bytes are released only after it, as it may still read them.
    _renderingSubMeshes = std::move(subMeshes);

    if (_struct.morph && morphRenderingMaker()) morphRendering = morphRenderingMaker()(*this, device);
    _isMeshDataUploaded = true;
    if (!_allowDataAccess) releaseData();
}

void Mesh::initDynamic(gfx::Device &device) {
    // The buffers are sized to the full views and get no contents here; TRANSFER_DST lets
    // updateSubMesh() copy new data into them repeatedly.
    const auto vertexUsage = gfx::BufferUsageBit::VERTEX | gfx::BufferUsageBit::TRANSFER_DST;
    const auto indexUsage = gfx::BufferUsageBit::INDEX | gfx::BufferUsageBit::TRANSFER_DST;
    std::vector<IntrusivePtr<gfx::Buffer>> bundleBuffers;
    for (const IVertexBundle &bundle : _struct.vertexBundles) {
        bundleBuffers.emplace_back(device.createBuffer(
            {vertexUsage, gfx::MemoryUsageBit::DEVICE, bundle.view.length, bundle.view.stride, gfx::BufferFlagBit::NONE}));
    }
    // No primitive is skipped here, unlike in the static path: updateSubMesh() finds a sub-mesh by
    // its primitive number, so list position and number must agree.
    for (uint32_t i = 0; i < _struct.primitives.size(); ++i) {
        const ISubMesh &primitive = _struct.primitives[i];
        IntrusivePtr<gfx::Buffer> indexBuffer;
        if (primitive.indexView) {
            indexBuffer = device.createBuffer({indexUsage, gfx::MemoryUsageBit::DEVICE, primitive.indexView->length,
                                               primitive.indexView->stride, gfx::BufferFlagBit::NONE});
        }
        std::vector<gfx::Buffer *> vertexBuffers;
        std::vector<gfx::Attribute> attributes;
        for (uint32_t b : primitive.vertexBundelIndices) {
            vertexBuffers.push_back(bundleBuffers[b].get());
            const auto &bundleAttributes = _struct.vertexBundles[b].attributes;
            attributes.insert(attributes.end(), bundleAttributes.begin(), bundleAttributes.end());
        }
        IntrusivePtr<RenderingSubMesh> subMesh =
            new RenderingSubMesh(vertexBuffers, attributes, primitive.primitiveMode, indexBuffer.get());
        // The empty draw info marks the sub-mesh as updatable: updateSubMesh() refuses one without
        // it and later writes the vertex and index counts into it.
        subMesh->setDrawInfo(gfx::DrawInfo{});
        subMesh->setMesh(this);
        subMesh->setSubMeshIdx(i);
        _renderingSubMeshes.push_back(std::move(subMesh));
    }
}

// ---- dynamic update ----

void Mesh::updateSubMesh(uint32_t primitiveIndex, const IDynamicGeometry &geometry) {
    if (!_struct.dynamic || primitiveIndex >= _struct.primitives.size()) return;
    if (primitiveIndex >= _renderingSubMeshes.size() || !_renderingSubMeshes[primitiveIndex]->getDrawInfo()) {
        QZ_LOGE("Mesh::updateSubMesh: primitive %u has no rendering sub-mesh to update", primitiveIndex);
        return;
    }
    ISubMesh &primitive = _struct.primitives[primitiveIndex];
    RenderingSubMesh &subMesh = *_renderingSubMeshes[primitiveIndex];

    // Stream k is written to the primitive's k-th bundle, in the order positions, normals, UVs,
    // tangents, colours, custom. Absent or empty streams close up, so positions and UVs alone use
    // slots 0 and 1, and the bundles must be laid out for that same set. Custom streams hold their
    // slot even when empty.
    std::vector<const Float32Array *> streams;
    if (geometry.positions.byteLength() != 0) streams.push_back(&geometry.positions);
    for (const auto *optional : {&geometry.normals, &geometry.uvs, &geometry.tangents, &geometry.colors}) {
        if (*optional && (*optional)->byteLength() != 0) streams.push_back(&**optional);
    }
    if (geometry.customAttributes) {
        for (const auto &custom : *geometry.customAttributes) streams.push_back(&custom.values);
    }

    // Everything is checked before anything is written.
    const uint64_t dataLength = bufferLength();
    if (streams.size() > primitive.vertexBundelIndices.size() || streams.size() > subMesh.getVertexBuffers().size()) {
        QZ_LOGE("Mesh::updateSubMesh: %u streams for primitive %u, which has %u vertex bundles",
                static_cast<uint32_t>(streams.size()), primitiveIndex,
                static_cast<uint32_t>(std::min(primitive.vertexBundelIndices.size(), subMesh.getVertexBuffers().size())));
        return;
    }
    for (uint32_t k = 0; k < streams.size(); ++k) {
        const uint32_t b = primitive.vertexBundelIndices[k];
        if (b >= _struct.vertexBundles.size() || !bundleFits(_struct.vertexBundles[b], b, 0, dataLength)) return;
        const IMeshBufferView &view = _struct.vertexBundles[b].view;
        const uint32_t size = streams[k]->byteLength();
        // The view's length is its capacity, not its present fill. A zero stride is refused for a
        // non-empty stream because no vertex count could be derived from it.
        if (size > view.length || (size > 0 && view.stride == 0)) {
            QZ_LOGE("Mesh::updateSubMesh: stream %u of primitive %u holds %u bytes, its view %u", k, primitiveIndex, size,
                    view.length);
            return;
        }
    }
    const std::optional<Uint16Array> *indices16 = nullptr;
    const std::optional<Uint32Array> *indices32 = nullptr;
    uint32_t indexCount = 0;
    uint32_t indexBytes = 0;
    if (primitive.indexView) {
        const IMeshBufferView &view = *primitive.indexView;
        // The stride of the view decides which array is read: stride 2 takes indices16, stride 4
        // takes indices32. If that array is absent the count is 0 and the primitive ends with no
        // indices to draw.
        if (view.stride == 2) {
            indices16 = &geometry.indices16;
            indexCount = *indices16 ? (*indices16)->byteLength() / 2 : 0;
            indexBytes = indexCount * 2;
        } else {
            indices32 = &geometry.indices32;
            indexCount = *indices32 ? (*indices32)->byteLength() / 4 : 0;
            indexBytes = indexCount * 4;
        }
        if (indexBytes > view.length || !indexViewFits(view, primitiveIndex, 0, dataLength) ||
            (indexBytes > 0 && subMesh.getIndexBuffer() == nullptr)) {
            QZ_LOGE("Mesh::updateSubMesh: %u index bytes for primitive %u, whose index view holds %u", indexBytes,
                    primitiveIndex, view.length);
            return;
        }
    }
    const bool newBounds = geometry.minPos && geometry.maxPos;
    if (newBounds && primitiveIndex >= _struct.dynamic->bounds.size()) {
        QZ_LOGE("Mesh::updateSubMesh: primitive %u has no bounds entry", primitiveIndex);
        return;
    }

    uint8_t *bytes = _data.buffer() ? _data.buffer()->getData() : nullptr;
    gfx::DrawInfo &drawInfo = *subMesh.getDrawInfo();
    for (uint32_t k = 0; k < streams.size(); ++k) {
        IMeshBufferView &view = _struct.vertexBundles[primitive.vertexBundelIndices[k]].view;
        const uint32_t size = streams[k]->byteLength();
        if (size != 0) {
            std::memcpy(bytes + view.offset, streams[k]->data(), size);
            subMesh.getVertexBuffers()[k]->update(streams[k]->data(), size);
        }
        // The count follows the new data while the length keeps the capacity, so a later, larger
        // stream can still fit: 36 bytes at stride 12 give 3 vertices. An empty stream sets the
        // count to 0.
        view.count = view.stride == 0 ? 0 : size / view.stride;
        // Each stream overwrites this, so the last one's count is drawn; the streams must describe
        // the same number of vertices.
        drawInfo.vertexCount = view.count;
    }
    if (primitive.indexView) {
        IMeshBufferView &view = *primitive.indexView;
        if (indexBytes != 0) {
            const void *source = indices16 ? static_cast<const void *>((*indices16)->data())
                                           : static_cast<const void *>((*indices32)->data());
            std::memcpy(bytes + view.offset, source, indexBytes);
            subMesh.getIndexBuffer()->update(source, indexBytes);
        }
        view.count = indexCount;
        drawInfo.indexCount = indexCount;
    }
    if (newBounds) {
        auto &bounds = _struct.dynamic->bounds;
        geometry::AABB::fromPoints(*geometry.minPos, *geometry.maxPos, &bounds[primitiveIndex]);
        // The mesh bounds are rebuilt as the union of the valid primitive boxes, seeded with the
        // new corners. If the new box spans 0 to 1 on an axis and another 3 to 4, the result is 0
        // to 4. Starting again from the boxes lets the bounds shrink as well as grow.
        Vec3 lo = *geometry.minPos;
        Vec3 hi = *geometry.maxPos;
        for (const geometry::AABB &box : bounds) {
            if (!box.isValid()) continue;
            Vec3 boxLo;
            Vec3 boxHi;
            box.getBoundary(&boxLo, &boxHi);
            Vec3::min(lo, boxLo, &lo);
            Vec3::max(hi, boxHi, &hi);
        }
        _struct.minPosition = lo;
        _struct.maxPosition = hi;
    }
    subMesh.invalidateGeometricInfo();
}

// ---- attribute and index access ----

TypedArray Mesh::readAttribute(uint32_t primitiveIndex, const std::string &attributeName) {
    // Stays empty when the attribute is not found, its bundle has no vertices or does not fit the
    // data, or its format has no reader. Callers test for variant index 0, as getBoneSpaceBounds()
    // does.
    TypedArray result;
    visitAttribute(primitiveIndex, attributeName, [&](const IVertexBundle &bundle, uint32_t k) {
        const IMeshBufferView &view = bundle.view;
        if (view.count == 0) return;
        const auto b = static_cast<uint32_t>(&bundle - _struct.vertexBundles.data());
        if (!bundleFits(bundle, b, 0, bufferLength())) return;
        const gfx::Format format = bundle.attributes[k].format;
        const ComponentReader reader =
            makeComponentReader(bufferBytes() + view.offset + attributeByteOffset(bundle.attributes, k), format);
        if (!reader) return;
        const gfx::FormatInfo &info = gfx::getFormatInfo(format);
        const uint32_t c = info.count;
        const uint32_t size = info.size / c;
        result = createTypedArrayForFormat(format, view.count * c);
        for (uint32_t i = 0; i < view.count; ++i) {
            // Packs the interleaved values tightly. With stride 32 and three float components,
            // component 1 of vertex 2 is read 2 * 32 + 4 = 68 bytes from the base and written to
            // element 2 * 3 + 1 = 7.
            for (uint32_t j = 0; j < c; ++j) writeTypedArrayElement(result, i * c + j, reader.read(i * view.stride + j * size));
        }
    });
    return result;
}

const gfx::FormatInfo *Mesh::readAttributeFormat(uint32_t primitiveIndex, const std::string &attributeName) {
    const gfx::FormatInfo *result = nullptr;
    visitAttribute(primitiveIndex, attributeName, [&result](const IVertexBundle &bundle, uint32_t k) {
        result = &gfx::getFormatInfo(bundle.attributes[k].format);
    });
    return result;
}

bool Mesh::copyAttribute(uint32_t primitiveIndex, const std::string &attributeName, ArrayBuffer *buffer, uint32_t stride,
                         uint32_t offset) {
    bool result = false;
    visitAttribute(primitiveIndex, attributeName, [&](const IVertexBundle &bundle, uint32_t k) {
        const IMeshBufferView &view = bundle.view;
        // Copying no vertices counts as success, even with a null buffer. Leaving here also keeps
        // the count - 1 below from wrapping.
        if (view.count == 0) {
            result = true;
            return;
        }
        const auto b = static_cast<uint32_t>(&bundle - _struct.vertexBundles.data());
        if (buffer == nullptr || !bundleFits(bundle, b, 0, bufferLength())) return;
        const gfx::Format format = bundle.attributes[k].format;
        const gfx::FormatInfo &info = gfx::getFormatInfo(format);
        const uint32_t c = info.count;
        const uint32_t size = c == 0 ? 0 : info.size / c;
        // The last vertex needs room for its components only, not for a full stride: offset 4, 10
        // vertices, stride 16 and 12 bytes each end at 4 + 9 * 16 + 12 = 160.
        const uint64_t lastByte = uint64_t{offset} + uint64_t{view.count - 1} * stride + uint64_t{c} * size;
        if (lastByte > buffer->byteLength()) {
            QZ_LOGE("Mesh::copyAttribute: %s needs %llu bytes, the buffer holds %u", attributeName.c_str(),
                    static_cast<unsigned long long>(lastByte), buffer->byteLength());
            return;
        }
        const ComponentReader reader =
            makeComponentReader(bufferBytes() + view.offset + attributeByteOffset(bundle.attributes, k), format);
        const ComponentWriter writer = makeComponentWriter(buffer->getData() + offset, format);
        if (!reader || !writer) return;
        for (uint32_t i = 0; i < view.count; ++i) {
            // Bytes between the written components are not touched, so several calls with
            // different offsets can interleave attributes in one buffer.
            for (uint32_t j = 0; j < c; ++j) writer.write(i * stride + j * size, reader.read(i * view.stride + j * size));
        }
        result = true;
    });
    return result;
}

IndexArray Mesh::readIndices(uint32_t primitiveIndex) {
    if (primitiveIndex >= _struct.primitives.size() || !_struct.primitives[primitiveIndex].indexView) return {};
    const IMeshBufferView &view = *_struct.primitives[primitiveIndex].indexView;
    if (!indexViewFits(view, primitiveIndex, 0, bufferLength())) return {};
    // The arrays are laid over the mesh's own buffer rather than filled with a copy, so writing to
    // them changes the mesh data. copyIndices() is the way to get separate values.
    const IntrusivePtr<ArrayBuffer> &buffer = _data.bufferRef();
    switch (view.stride) {
    case 1: return Uint8Array(buffer, view.offset, view.count);
    case 2: return Uint16Array(buffer, view.offset, view.count);
    default: return Uint32Array(buffer, view.offset, view.count);
    }
}

bool Mesh::copyIndices(uint32_t primitiveIndex, TypedArray &output) {
    if (primitiveIndex >= _struct.primitives.size() || !_struct.primitives[primitiveIndex].indexView) return false;
    const IMeshBufferView &view = *_struct.primitives[primitiveIndex].indexView;
    if (!indexViewFits(view, primitiveIndex, 0, bufferLength())) return false;
    if (typedArrayLength(output) < view.count) {
        QZ_LOGE("Mesh::copyIndices: the output holds %u elements, primitive %u has %u indices", typedArrayLength(output),
                primitiveIndex, view.count);
        return false;
    }
    for (uint32_t i = 0; i < view.count; ++i) writeTypedArrayElement(output, i, indexAt(bufferBytes(), view, i));
    return true;
}

const std::vector<uint32_t> &Mesh::getJointBufferIndices() {
    // Filled from the primitives on the first call; one without a joint map gets 0, so map indices
    // {2, none, 1} give {2, 0, 1}.
    if (_jointBufferIndices.empty()) {
        for (const ISubMesh &primitive : _struct.primitives) _jointBufferIndices.push_back(primitive.jointMapIndex.value_or(0));
    }
    return _jointBufferIndices;
}

Mesh::BoneSpaceBounds Mesh::getBoneSpaceBounds(Skeleton *skeleton) {
    if (skeleton == nullptr) return {};
    // Results are cached by the skeleton's hash, so the bytes are read only on the first call for
    // a given hash, and they must be present then. The returned list shares its boxes with the
    // cache, so callers should not change them.
    const uint64_t key = skeleton->getHash();
    if (auto found = _boneSpaceBounds.find(key); found != _boneSpaceBounds.end()) return found->second;

    const std::vector<Mat4> &bindposes = skeleton->getBindposes();
    BoneSpaceBounds &bounds = _boneSpaceBounds[key];
    constexpr float inf = std::numeric_limits<float>::infinity();
    // While points are gathered, center holds the lowest corner and halfExtents the highest.
    // Starting at plus and minus infinity makes the first point set both.
    for (size_t j = 0; j < bindposes.size(); ++j) bounds.emplace_back(new geometry::AABB(inf, inf, inf, -inf, -inf, -inf));
    std::vector<bool> touched(bindposes.size(), false);

    for (uint32_t p = 0; p < _struct.primitives.size(); ++p) {
        const TypedArray joints = readAttribute(p, "a_joints");
        const TypedArray weights = readAttribute(p, "a_weights");
        const TypedArray positions = readAttribute(p, "a_position");
        if (joints.index() == 0 || weights.index() == 0 || positions.index() == 0) continue;
        // Joints and weights hold 4 elements per vertex and positions 3. The smallest vertex count
        // keeps all three reads in range: 400, 400 and 297 elements give min(100, 100, 99) = 99.
        const uint32_t n = std::min({typedArrayLength(joints) / 4, typedArrayLength(weights) / 4,
                                     typedArrayLength(positions) / 3});
        for (uint32_t v = 0; v < n; ++v) {
            const Vec3 position(typedArrayElementAsFloat(positions, 3 * v), typedArrayElementAsFloat(positions, 3 * v + 1),
                                typedArrayElementAsFloat(positions, 3 * v + 2));
            for (uint32_t k = 0; k < 4; ++k) {
                const uint32_t joint = typedArrayElementAsUint(joints, 4 * v + k);
                const float weight = typedArrayElementAsFloat(weights, 4 * v + k);
                // A weight of practically zero means the joint does not move the vertex, so it
                // must not widen the box. The joint number is tested here because it is used on
                // bindposes next.
                if (std::fabs(weight) < 1.1920929e-7F || joint >= bindposes.size()) continue;
                Vec3 moved;
                Vec3::transformMat4(position, bindposes[joint], &moved);
                touched[joint] = true;
                geometry::AABB &box = *bounds[joint];
                Vec3::min(box.center, moved, &box.center);
                Vec3::max(box.halfExtents, moved, &box.halfExtents);
            }
        }
    }
    for (size_t j = 0; j < bounds.size(); ++j) {
        if (touched[j]) {
            // Copied out first, because fromPoints() overwrites the same box with its real centre
            // and half extents: corners 0 and 4 become centre 2 and half extent 2.
            const Vec3 lo = bounds[j]->center;
            const Vec3 hi = bounds[j]->halfExtents;
            geometry::AABB::fromPoints(lo, hi, bounds[j].get());
        } else {
            // Null tells the caller that no vertex follows this joint. The slot stays, so that a
            // position in the list remains the joint number.
            bounds[j] = nullptr;
        }
    }
    return bounds;
}

// ---- merging ----

bool Mesh::validateMergingMesh(Mesh *other) {
    if (other == nullptr || _struct.dynamic || other->_struct.dynamic) return false;
    const IStruct &a = _struct;
    const IStruct &b = other->_struct;
    if (a.vertexBundles.size() != b.vertexBundles.size()) return false;
    for (size_t i = 0; i < a.vertexBundles.size(); ++i) {
        const auto &x = a.vertexBundles[i].attributes;
        const auto &y = b.vertexBundles[i].attributes;
        if (x.size() != y.size()) return false;
        for (size_t k = 0; k < x.size(); ++k) {
            // Only formats are compared, pair by pair. Names are not, and appendBundles() later
            // matches by both and leaves an unmatched attribute zero.
            if (x[k].format != y[k].format) return false;
        }
    }
    if (a.primitives.size() != b.primitives.size()) return false;
    for (size_t i = 0; i < a.primitives.size(); ++i) {
        const ISubMesh &p = a.primitives[i];
        const ISubMesh &q = b.primitives[i];
        // Bundle numbers must agree because the merged primitive keeps this mesh's numbers.
        // Indices must be on both sides or on neither, since appendIndices() joins two lists or
        // writes none.
        if (p.vertexBundelIndices != q.vertexBundelIndices || p.primitiveMode != q.primitiveMode ||
            p.indexView.has_value() != q.indexView.has_value()) {
            return false;
        }
    }
    return true;
}

namespace {

// Moves the position or normal attributes of every bundle of a copied structure by the world matrix, through
// their component readers and writers over the copied data.
void transformAttributes(const Mesh::IStruct &s, uint8_t *bytes, const Mat4 &world, const Quaternion &rotation) {
    for (const Mesh::IVertexBundle &bundle : s.vertexBundles) {
        for (uint32_t k = 0; k < bundle.attributes.size(); ++k) {
            const gfx::Attribute &attr = bundle.attributes[k];
            if (!isPositionOrNormal(attr.name)) continue;
            if (!transformable(attr.format)) {
                QZ_LOGW("Mesh::merge: %s of format %s is left as it is", attr.name.c_str(),
                        gfx::getFormatInfo(attr.format).name);
                continue;
            }
            uint8_t *base = bytes + bundle.view.offset + Mesh::attributeByteOffset(bundle.attributes, k);
            const ComponentReader reader = Mesh::makeComponentReader(base, attr.format);
            const ComponentWriter writer = Mesh::makeComponentWriter(base, attr.format);
            for (uint32_t v = 0; v < bundle.view.count; ++v) {
                // transformable() has established 32-bit floats, so x, y and z lie at 0, 4 and 8;
                // a fourth component is left alone.
                const uint32_t at = v * bundle.view.stride;
                Vec3 value(componentValueAsFloat(reader.read(at)), componentValueAsFloat(reader.read(at + 4)),
                           componentValueAsFloat(reader.read(at + 8)));
                transformVector(attr.name, value, world, rotation);
                writer.write(at, value.x);
                writer.write(at + 4, value.y);
                writer.write(at + 8, value.z);
            }
        }
    }
}

// The box of a structure's bounds moved by the world matrix, as its two corners.
void transformedBounds(const Vec3 &minPos, const Vec3 &maxPos, const Mat4 &world, Vec3 *lo, Vec3 *hi) {
    geometry::AABB box;
    // Moves a box rather than the two corners, because turned corners need not be the lowest and
    // highest any more: a quarter turn about z sends (0, 0) and (2, 1) to (0, 0) and (-1, 2),
    // whose lowest corner is (-1, 0).
    geometry::AABB::fromPoints(minPos, maxPos, &box);
    box.transform(world, &box);
    box.getBoundary(lo, hi);
}

bool bundlesFit(const Mesh::IStruct &s, uint64_t base, uint64_t length) {
    for (uint32_t b = 0; b < s.vertexBundles.size(); ++b) {
        if (!Mesh::bundleFits(s.vertexBundles[b], b, base, length)) return false;
    }
    return true;
}

// One mesh's bytes as a merge reads them: its vertex data from the start of its view, its index views from the
// start of its buffer.
struct MergeSide {
    const uint8_t *vertices;
    const uint8_t *indices;
};

// The offset of the attribute named and formatted as `attr` in a bundle's vertex, or nothing when it has none.
std::optional<uint32_t> offsetOfMatching(const std::vector<gfx::Attribute> &attributes, const gfx::Attribute &attr) {
    uint32_t offset = 0;
    for (const gfx::Attribute &candidate : attributes) {
        if (candidate.name == attr.name && candidate.format == attr.format) return offset;
        offset += gfx::getFormatInfo(candidate.format).size;
    }
    return std::nullopt;
}

// Bundle `i` of this mesh followed by the other's vertices, in this bundle's layout: each attribute this bundle
// has is copied from the other's attribute of the same name and format (moved by the matrix when it is a position
// or normal); attributes the other lacks stay zero.
bool appendBundles(uint32_t i, const Mesh::IVertexBundle &bundleA, const MergeSide &mine,
                   const Mesh::IVertexBundle &bundleB, const MergeSide &theirs, const Mat4 *worldMatrix,
                   const Quaternion &rotation, ByteBufferBuilder &builder, Mesh::IVertexBundle &bundle) {
    const IMeshBufferView &va = bundleA.view;
    const IMeshBufferView &vb = bundleB.view;
    const uint64_t total = uint64_t{va.count} + vb.count;
    const uint64_t blockLength = uint64_t{va.stride} * total;
    // View lengths and counts are 32-bit, so larger results are refused before the numbers are
    // narrowed for the allocation.
    if (blockLength > UINT32_MAX || total > UINT32_MAX) {
        QZ_LOGE("Mesh::merge: vertex bundle %u would not fit 4 GiB", i);
        return false;
    }
    IntrusivePtr<ArrayBuffer> block = new ArrayBuffer(static_cast<uint32_t>(blockLength));
    uint8_t *out = block->getData();
    const uint32_t kept = std::min<uint32_t>(va.length, block->byteLength());
    if (kept > 0) std::memcpy(out, mine.vertices + va.offset, kept);

    for (uint32_t k = 0; k < bundleA.attributes.size(); ++k) {
        const gfx::Attribute &attr = bundleA.attributes[k];
        const std::optional<uint32_t> ob = offsetOfMatching(bundleB.attributes, attr);
        const uint32_t n = gfx::getFormatInfo(attr.format).size;
        if (!ob || n == 0) continue;
        const bool moved = worldMatrix != nullptr && isPositionOrNormal(attr.name);
        if (moved && !transformable(attr.format)) {
            QZ_LOGW("Mesh::merge: %s of format %s is left as it is", attr.name.c_str(),
                    gfx::getFormatInfo(attr.format).name);
        }
        // Walks the other mesh's vertices in the new block. With 3,200 bytes kept, stride 32 and
        // an attribute at byte 12, it starts at 3,212 and goes on to 3,244. The source is stepped
        // by the other bundle's own stride and offset, so the two layouts may differ.
        uint64_t w = uint64_t{va.length} + Mesh::attributeByteOffset(bundleA.attributes, k);
        for (uint32_t v = 0; v < vb.count; ++v, w += va.stride) {
            if (w + n > blockLength) break;
            std::memcpy(out + w, theirs.vertices + vb.offset + *ob + uint64_t{v} * vb.stride, n);
            if (!moved || !transformable(attr.format)) continue;
            float xyz[3];
            std::memcpy(xyz, out + w, sizeof xyz);
            Vec3 value(xyz[0], xyz[1], xyz[2]);
            transformVector(attr.name, value, *worldMatrix, rotation);
            xyz[0] = value.x;
            xyz[1] = value.y;
            xyz[2] = value.z;
            std::memcpy(out + w, xyz, sizeof xyz);
        }
    }
    bundle.attributes = bundleA.attributes;
    // The block's offset is the builder's length before the block is added, so this line must
    // precede addBuffer().
    bundle.view = {builder.length(), block->byteLength(), static_cast<uint32_t>(total), va.stride};
    builder.addBuffer(block);
    return true;
}

// Primitive `i`'s indices followed by the other's, moved past this mesh's `base` vertices, in the narrowest index
// size that holds the largest; a primitive without indices on either side keeps none.
bool appendIndices(uint32_t i, const Mesh::ISubMesh &p, const MergeSide &mine, const Mesh::ISubMesh &q,
                   const MergeSide &theirs, uint32_t base, ByteBufferBuilder &builder, Mesh::ISubMesh &primitive) {
    if (!p.indexView || !q.indexView) return true;
    const IMeshBufferView &vp = *p.indexView;
    const IMeshBufferView &vq = *q.indexView;
    const uint64_t total = uint64_t{vp.count} + vq.count;
    uint64_t top = 0;
    for (uint32_t j = 0; j < vp.count; ++j) top = std::max<uint64_t>(top, indexAt(mine.indices, vp, j));
    // The largest index after the shift decides the size. If this mesh's highest is 99, the base
    // 100 and the other's highest 200, top is 300 and 2 bytes are used, even where both sides had
    // 1-byte indices.
    for (uint32_t j = 0; j < vq.count; ++j) top = std::max<uint64_t>(top, uint64_t{indexAt(theirs.indices, vq, j)} + base);
    const uint32_t size = top < 256 ? 1 : top < 65536 ? 2 : 4;
    if (total * size > UINT32_MAX) {
        QZ_LOGE("Mesh::merge: the indices of primitive %u would not fit 4 GiB", i);
        return false;
    }
    IntrusivePtr<ArrayBuffer> block = new ArrayBuffer(static_cast<uint32_t>(total * size));
    uint8_t *out = block->getData();
    // An unchanged size allows one block copy; otherwise each index is widened or narrowed, which
    // loses nothing because the size was chosen from the largest value.
    if (size == vp.stride) {
        if (vp.count > 0) std::memcpy(out, mine.indices + vp.offset, uint64_t{vp.count} * vp.stride);
    } else {
        for (uint32_t j = 0; j < vp.count; ++j) storeIndex(out, size, j, indexAt(mine.indices, vp, j));
    }
    for (uint32_t j = 0; j < vq.count; ++j) {
        storeIndex(out, size, vp.count + j, static_cast<uint32_t>(uint64_t{indexAt(theirs.indices, vq, j)} + base));
    }
    // Alignment must be set before the offset is taken: indexViewFits() refuses an index view
    // whose offset is not a multiple of its stride, and the vertex data before it may end at any
    // byte.
    builder.alignAs(size);
    primitive.indexView = IMeshBufferView{builder.length(), block->byteLength(), static_cast<uint32_t>(total), size};
    builder.addBuffer(block);
    return true;
}

} // namespace

bool Mesh::merge(Mesh *other, const Mat4 *worldMatrix, bool validate) {
    if (other == nullptr) {
        QZ_LOGE("Mesh::merge: there is no mesh to merge");
        return false;
    }
    if (validate && !validateMergingMesh(other)) return false;
    Quaternion rotation;
    rotation.setIdentity();
    if (worldMatrix != nullptr) worldMatrix->getRotation(&rotation);

    const Uint8Array &otherData = other->_data;
    const uint64_t otherLength = other->bufferLength();

    // A mesh not yet initialised takes over the other's contents whole, and whatever it held
    // itself is dropped. One already initialised is appended to further below.
    if (!_isMeshDataInitialized) {
        // Replace: a copy of the other mesh, moved by the matrix.
        IStruct copy = other->_struct;
        // A fresh block with the other's visible range, so moving vertices in place does not
        // change the other mesh.
        IntrusivePtr<ArrayBuffer> bytes =
            new ArrayBuffer(otherData.buffer() ? otherData.buffer()->getData() + otherData.byteOffset() : nullptr,
                            otherData.byteLength());
        if (worldMatrix != nullptr) {
            if (copy.minPosition && copy.maxPosition) {
                Vec3 lo;
                Vec3 hi;
                transformedBounds(*copy.minPosition, *copy.maxPosition, *worldMatrix, &lo, &hi);
                copy.minPosition = lo;
                copy.maxPosition = hi;
            }
            // transformAttributes() writes without tests of its own, so the bundles are checked
            // against the copy first; on failure this mesh is still unchanged.
            if (!bundlesFit(copy, 0, bytes->byteLength())) return false;
            transformAttributes(copy, bytes->getData(), *worldMatrix, rotation);
        }
        // The copy is in the same state as its source, so the decoded flag travels with it: bytes
        // already unpacked must not be unpacked again.
        replaceContents(std::move(copy), Uint8Array(bytes), other->_dataDecoded);
        initialize();
        return true;
    }

    // Append.
    const IStruct &a = _struct;
    const IStruct &b = other->_struct;
    // The loops below walk this mesh's lists and use the same numbers in the other's, which
    // matters when validation was skipped. Extra bundles or primitives of the other mesh are
    // ignored.
    if (b.vertexBundles.size() < a.vertexBundles.size() || b.primitives.size() < a.primitives.size()) {
        QZ_LOGE("Mesh::merge: the other mesh has %u vertex bundles and %u primitives, this one %u and %u",
                static_cast<uint32_t>(b.vertexBundles.size()), static_cast<uint32_t>(b.primitives.size()),
                static_cast<uint32_t>(a.vertexBundles.size()), static_cast<uint32_t>(a.primitives.size()));
        return false;
    }
    // Vertices are read from the start of each byte view and indices from the start of the buffer,
    // so the bundles are checked against both origins.
    if (!bundlesFit(a, _data.byteOffset(), bufferLength()) || !bundlesFit(b, otherData.byteOffset(), otherLength) ||
        !checkStructure(a, _data) || !checkStructure(b, otherData)) {
        return false;
    }

    const uint8_t *thisBytes = bufferBytes();
    const uint8_t *otherBytes = other->bufferBytes();
    const MergeSide mine{thisBytes + _data.byteOffset(), thisBytes};
    const MergeSide theirs{otherBytes + otherData.byteOffset(), otherBytes};
    // The result is built beside the present contents, so a return of false before
    // replaceContents() leaves this mesh as it was. Bundles, primitive modes, bundle numbers,
    // indices and position bounds are what is carried over.
    IStruct merged;
    ByteBufferBuilder builder;
    for (uint32_t i = 0; i < a.vertexBundles.size(); ++i) {
        IVertexBundle bundle;
        if (!appendBundles(i, a.vertexBundles[i], mine, b.vertexBundles[i], theirs, worldMatrix, rotation, builder,
                           bundle)) {
            return false;
        }
        merged.vertexBundles.push_back(std::move(bundle));
    }
    for (uint32_t i = 0; i < a.primitives.size(); ++i) {
        const ISubMesh &p = a.primitives[i];
        ISubMesh primitive;
        primitive.primitiveMode = p.primitiveMode;
        primitive.vertexBundelIndices = p.vertexBundelIndices;
        uint32_t base = 0;
        // The other's vertices follow this mesh's in each bundle, so its indices move up by this
        // mesh's vertex count. With several bundles the largest count is taken: 100 and 100 give
        // 100.
        for (uint32_t bundle : p.vertexBundelIndices) base = std::max(base, a.vertexBundles[bundle].view.count);
        if (!appendIndices(i, p, mine, b.primitives[i], theirs, base, builder, primitive)) return false;
        merged.primitives.push_back(std::move(primitive));
    }

    merged.minPosition = a.minPosition;
    merged.maxPosition = a.maxPosition;
    // The union is taken only when both meshes have bounds; otherwise this mesh keeps its own. The
    // other's box is moved first, like its vertices.
    if (a.minPosition && a.maxPosition && b.minPosition && b.maxPosition) {
        Vec3 lo = *b.minPosition;
        Vec3 hi = *b.maxPosition;
        if (worldMatrix != nullptr) transformedBounds(*b.minPosition, *b.maxPosition, *worldMatrix, &lo, &hi);
        Vec3::min(*merged.minPosition, lo, &*merged.minPosition);
        Vec3::max(*merged.maxPosition, hi, &*merged.maxPosition);
    }

    IntrusivePtr<ArrayBuffer> bytes = builder.getBuffer();
    if (!bytes) {
        QZ_LOGE("Mesh::merge: the merged data would not fit 4 GiB");
        return false;
    }
    // Must come after the last use of a, which refers to _struct and is overwritten here.
    replaceContents(std::move(merged), Uint8Array(bytes), false);
    initialize();
    return true;
}

} // namespace qz
