/*
 * Turns geometry arrays into mesh descriptions with one packed byte buffer, and undoes three
 * encodings of stored mesh data: zlib compression, meshoptimizer streams and half-float
 * attributes. Static meshes interleave their streams in a single vertex bundle, while dynamic ones
 * reserve a separate block per attribute for every sub-mesh and start out with no vertices. The
 * decoding steps take a mesh description and its bytes and replace them only on success, so a
 * failed step leaves both as they were. Dequantizing reads plain vertex elements through the
 * views, so compressed or encoded data has to be inflated and decoded first. Inflating and
 * decoding share one process-wide size limit.
 */
#include "assets/MeshUtils.h"

#include <meshoptimizer.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/Log.h"

namespace qz {

namespace {

// Holds the limit in a function-local static and hands out a reference, so the setter, the getter
// and the checks work on one variable that is initialised on first use.
uint64_t &maxDecodedBytes() {
    static uint64_t bytes = UINT32_MAX;
    return bytes;
}

// The fourth field is the stream number. It is 0 here because the static layout puts its
// attributes in one interleaved bundle.
gfx::Attribute defaultAttribute(const char *name, gfx::Format format) { return {name, format, false, 0, false, 0}; }

// The standard streams of createMesh, in their order.
const std::array<gfx::Attribute, 5> &defaultGeometryAttributes() {
    static const std::array<gfx::Attribute, 5> table{
        defaultAttribute("a_position", gfx::Format::RGB32F), defaultAttribute("a_normal", gfx::Format::RGB32F),
        defaultAttribute("a_texCoord", gfx::Format::RG32F), defaultAttribute("a_tangent", gfx::Format::RGBA32F),
        defaultAttribute("a_color", gfx::Format::RGBA32F)};
    return table;
}

// The geometry's own record for a standard stream when it gives one, else the table's.
const gfx::Attribute &pickAttribute(const IGeometry &geometry, size_t row) {
    // The table row supplies both the name to look for and the record to fall back on. The
    // returned reference points into the geometry or into the static table, so it must not outlive
    // the geometry.
    const gfx::Attribute &fallback = defaultGeometryAttributes()[row];
    if (geometry.attributes) {
        for (const gfx::Attribute &a : *geometry.attributes) {
            // The first record with the name wins. Its format then decides how the stream's floats
            // are stored and how many bytes they take in a vertex.
            if (a.name == fallback.name) return a;
        }
    }
    return fallback;
}

// Counts whole elements only: 10 values in RGB32F make 3 elements and the last value is ignored. A
// format without components gives 0 instead of a division by zero, and larger counts are capped at
// UINT32_MAX.
uint32_t elementsOf(size_t values, gfx::Format format) {
    const uint32_t count = gfx::getFormatInfo(format).count;
    return count == 0 ? 0 : static_cast<uint32_t>(std::min<size_t>(values / count, UINT32_MAX));
}

// A component of `bits` bits (8, 16 or 32; nothing for any other width) at byte `at`, converted to the integer type
// of that width.
template <typename Int8, typename Int16, typename Int32, typename Value>
void writeInteger(const DataView &view, uint32_t at, uint32_t bits, Value value) {
    if (bits == 8) view.set(at, convertNumber<Int8>(value));
    if (bits == 16) view.set(at, convertNumber<Int16>(value));
    if (bits == 32) view.set(at, convertNumber<Int32>(value));
}

// Spreads a flat array over elements that lie `stride` bytes apart, beginning at `offset`;
// leftover values that do not fill an element are dropped. With RGB32F, offset 12 and stride 32,
// component 1 of element 2 lands at 12 + 2 * 32 + 1 * 4 = 80.
template <typename Value>
void writeValues(const DataView &view, const Value *values, size_t n, gfx::Format format, uint32_t offset,
                 uint32_t stride) {
    const gfx::FormatInfo &info = gfx::getFormatInfo(format);
    if (info.count == 0) return;
    const uint32_t componentSize = info.size / info.count;
    const uint32_t bits = componentSize * 8;
    const size_t elements = n / info.count;
    for (size_t i = 0; i < elements; ++i) {
        for (uint32_t j = 0; j < info.count; ++j) {
            const uint32_t at = offset + j * componentSize;
            const Value value = values[i * info.count + j];
            switch (info.type) {
            case gfx::FormatType::SNORM:
            case gfx::FormatType::INT: writeInteger<int8_t, int16_t, int32_t>(view, at, bits, value); break;
            case gfx::FormatType::UFLOAT:
            case gfx::FormatType::FLOAT:
                if (bits == 32) view.setFloat32(at, static_cast<float>(value));
                break;
            case gfx::FormatType::UNORM:
            case gfx::FormatType::UINT: writeInteger<uint8_t, uint16_t, uint32_t>(view, at, bits, value); break;
            default: break;
            }
        }
        // A stride of 0 means tightly packed, so the next element follows directly after this one.
        offset += stride != 0 ? stride : info.size;
    }
}

// One attribute's place in the interleaved vertex. `values` is borrowed from the geometry, so a
// channel is valid only while that geometry is alive and unchanged.
struct Channel {
    uint32_t offset;
    const std::vector<float> *values;
    gfx::Format format;
};

// Whether `data` has a buffer for a decoding step to read; logs "there is no data to <verb>" for the step when not.
bool hasData(const Uint8Array &data, const char *step, const char *verb) {
    if (data.buffer()) return true;
    QZ_LOGE("MeshUtils::%s: there is no data to %s", step, verb);
    return false;
}

// The effective limit is the lower of the configured one and UINT32_MAX. Callers depend on that
// cap when they narrow the passed size to 32 bits for an allocation.
bool fitsDecodeLimit(uint64_t bytes, const char *what, uint32_t index) {
    if (bytes <= std::min<uint64_t>(maxDecodedBytes(), UINT32_MAX)) return true;
    QZ_LOGE("MeshUtils: %s %u would take %llu bytes, more than the %llu allowed", what, index,
            static_cast<unsigned long long>(bytes),
            static_cast<unsigned long long>(std::min<uint64_t>(maxDecodedBytes(), UINT32_MAX)));
    return false;
}

// Half-float formats, each beside the 32-bit format with the same component count, so widening
// doubles an attribute's size and keeps its components in order.
const gfx::Format quantizedFormats[][2] = {{gfx::Format::R16F, gfx::Format::R32F},
                                           {gfx::Format::RG16F, gfx::Format::RG32F},
                                           {gfx::Format::RGB16F, gfx::Format::RGB32F},
                                           {gfx::Format::RGBA16F, gfx::Format::RGBA32F}};

// Replaces a half-float format in place and reports that it did; any other format is left alone.
// The caller must keep the result, because the new format no longer shows whether it was widened.
bool widen(gfx::Format &format) {
    for (const auto &pair : quantizedFormats) {
        if (format == pair[0]) {
            format = pair[1];
            return true;
        }
    }
    return false;
}

} // namespace

// Takes effect for later inflateMesh and decodeMesh calls. Values above UINT32_MAX are stored but
// act as UINT32_MAX; dequantizeMesh does not consult the limit.
void MeshUtils::setMaxDecodedBytes(uint64_t bytes) { maxDecodedBytes() = bytes; }

// Gives back the value as it was set, even where the checks apply the lower 32-bit cap.
uint64_t MeshUtils::getMaxDecodedBytes() { return maxDecodedBytes(); }

// `count` is the number of single values, not of vertices: four RGB32F positions need a count of
// 12. The overload for unsigned integers shares the same code and also writes the index buffers.
void MeshUtils::writeAttributeData(const DataView &view, const float *values, size_t count, gfx::Format format,
                                   uint32_t offset, uint32_t stride) {
    writeValues(view, values, count, format, offset, stride);
}

void MeshUtils::writeAttributeData(const DataView &view, const uint32_t *values, size_t count, gfx::Format format,
                                   uint32_t offset, uint32_t stride) {
    writeValues(view, values, count, format, offset, stride);
}

// ---- static meshes ----

Mesh::ICreateInfo MeshUtils::buildMeshCreateInfo(const IGeometry &geometry,
                                                 const std::optional<ICreateMeshOptions> &options) {
    // Works in two passes: the streams are first collected to learn the vertex size and count, and
    // only then is the buffer allocated and filled, since each stream needs the final stride to be
    // written.
    const std::vector<float> &positions = geometry.positions;
    uint32_t vertexCount = 0;
    uint64_t stride = 0;
    std::vector<gfx::Attribute> attributes;
    std::vector<Channel> channels;
    // Takes the current stride as the attribute's offset and then grows it. Positions (12 bytes),
    // normals (12) and texture coordinates (8) get offsets 0, 12 and 24 and a stride of 32. The
    // longest stream sets the vertex count; a shorter one writes nothing for the remaining
    // vertices.
    const auto addChannel = [&](const gfx::Attribute &attribute, const std::vector<float> &values) {
        attributes.push_back(attribute);
        vertexCount = std::max(vertexCount, elementsOf(values.size(), attribute.format));
        channels.push_back({static_cast<uint32_t>(std::min<uint64_t>(stride, UINT32_MAX)), &values, attribute.format});
        stride += gfx::getFormatInfo(attribute.format).size;
    };
    if (!positions.empty()) addChannel(pickAttribute(geometry, 0), positions);
    const std::optional<std::vector<float>> *streams[] = {&geometry.normals, &geometry.uvs, &geometry.tangents,
                                                         &geometry.colors};
    // Row 0, the position, has been handled above, so `streams` is one entry behind the attribute
    // table. Its order has to match the table's, or a stream would be given another one's name and
    // format.
    for (size_t row = 1; row < 5; ++row) {
        if (*streams[row - 1] && !(*streams[row - 1])->empty()) addChannel(pickAttribute(geometry, row), **streams[row - 1]);
    }
    if (geometry.customAttributes) {
        // Unlike the standard streams, a custom attribute is added even when it has no values, and
        // it then still takes its room in every vertex.
        for (const CustomAttribute &custom : *geometry.customAttributes) addChannel(custom.attr, custom.values);
    }

    Mesh::ICreateInfo info;
    // Computed in 64 bits, so an oversized product is caught here before it is narrowed for the
    // allocation and the view. The caller gets an empty description.
    if (stride * vertexCount > UINT32_MAX) {
        QZ_LOGE("MeshUtils::createMesh: %u vertices of %llu bytes do not fit 4 GiB", vertexCount,
                static_cast<unsigned long long>(stride));
        return info;
    }
    IntrusivePtr<ArrayBuffer> vertices = new ArrayBuffer(static_cast<uint32_t>(stride * vertexCount));
    const DataView vertexView(vertices);
    // The channels share the stride and differ in offset, which is what interleaves them.
    for (const Channel &channel : channels) {
        writeAttributeData(vertexView, channel.values->data(), channel.values->size(), channel.format, channel.offset,
                           static_cast<uint32_t>(stride));
    }

    ByteBufferBuilder builder;
    builder.alignAs(0);
    Mesh::IVertexBundle bundle;
    // The offset is the builder's length before the block is added, so it names the block's first
    // byte. Reading it after addBuffer would point past the data.
    bundle.view = {builder.length(), vertices->byteLength(), vertexCount, static_cast<uint32_t>(stride)};
    bundle.attributes = std::move(attributes);
    builder.addBuffer(vertices);

    Mesh::ISubMesh primitive;
    primitive.vertexBundelIndices = {0};
    primitive.primitiveMode = geometry.primitiveMode.value_or(gfx::PrimitiveMode::TRIANGLE_LIST);
    if (geometry.indices) {
        const std::vector<uint32_t> &indices = *geometry.indices;
        // 16-bit indices unless one of them needs more.
        const bool wide = std::any_of(indices.begin(), indices.end(), [](uint32_t i) { return i > 65535; });
        const uint32_t indexStride = wide ? 4 : 2;
        // The 4 bytes held back cover the padding in front of the indices, which is at most 3
        // bytes for a 4-byte stride.
        if (uint64_t{indices.size()} * indexStride > UINT32_MAX - uint64_t{builder.length()} - 4) {
            QZ_LOGE("MeshUtils::createMesh: %llu indices do not fit 4 GiB", static_cast<unsigned long long>(indices.size()));
            return Mesh::ICreateInfo();
        }
        IntrusivePtr<ArrayBuffer> indexBytes = new ArrayBuffer(static_cast<uint32_t>(indices.size() * indexStride));
        writeAttributeData(DataView(indexBytes), indices.data(), indices.size(),
                           wide ? gfx::Format::R32UI : gfx::Format::R16UI, 0, 0);
        // Alignment has to come before the offset is read: 4-byte indices after a block that ends
        // at byte 38 start at 40.
        builder.alignAs(indexStride);
        primitive.indexView = IMeshBufferView{builder.length(), indexBytes->byteLength(),
                                              static_cast<uint32_t>(indices.size()), indexStride};
        builder.addBuffer(indexBytes);
    }

    // Bounds are computed only when the option is present and true. A minimum or maximum given by
    // the geometry takes precedence, and the two are decided separately, so one can be given and
    // the other computed.
    const bool computeBounds = options && options->calculateBounds && *options->calculateBounds;
    // Bounds come from whole positions only, however many vertices the other streams make.
    const uint32_t boundedVertices = std::min<uint32_t>(vertexCount, static_cast<uint32_t>(std::min<size_t>(positions.size() / 3, UINT32_MAX)));
    if (geometry.minPos) {
        info.structInfo.minPosition = geometry.minPos;
    } else if (computeBounds) {
        constexpr float inf = std::numeric_limits<float>::infinity();
        // Infinity is the neutral start for a minimum, so the first position replaces it. Without
        // a whole position it stays in the result.
        Vec3 lo(inf, inf, inf);
        for (uint32_t v = 0; v < boundedVertices; ++v) {
            Vec3::min(lo, Vec3(positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]), &lo);
        }
        info.structInfo.minPosition = lo;
    }
    if (geometry.maxPos) {
        info.structInfo.maxPosition = geometry.maxPos;
    } else if (computeBounds) {
        constexpr float inf = std::numeric_limits<float>::infinity();
        // The mirror case: negative infinity gives way to the first position, and remains when
        // there is none.
        Vec3 hi(-inf, -inf, -inf);
        for (uint32_t v = 0; v < boundedVertices; ++v) {
            Vec3::max(hi, Vec3(positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]), &hi);
        }
        info.structInfo.maxPosition = hi;
    }

    info.structInfo.vertexBundles.push_back(std::move(bundle));
    info.structInfo.primitives.push_back(std::move(primitive));
    info.data = Uint8Array(builder.getBuffer());
    return info;
}

// Refills `out` when one is given, else makes a new mesh. If the geometry does not fit, the mesh
// is reset with an empty description, so an existing mesh does not keep its former contents.
Mesh *MeshUtils::createMesh(const IGeometry &geometry, Mesh *out, const std::optional<ICreateMeshOptions> &options) {
    Mesh *mesh = out != nullptr ? out : new Mesh();
    mesh->reset(buildMeshCreateInfo(geometry, options));
    return mesh;
}

// ---- dynamic meshes ----

bool MeshUtils::buildDynamicMeshCreateInfo(const IDynamicGeometry &geometry,
                                           const std::optional<ICreateDynamicMeshOptions> &options,
                                           Mesh::ICreateInfo &out) {
    // The limits fix the whole layout up front. With 100 vertices and 50 indices per sub-mesh,
    // positions, texture coordinates and 16-bit indices, a sub-mesh has positions at 0 (1200
    // bytes), coordinates at 1200 (800) and indices at 2000 (100), and the next sub-mesh begins at
    // 2100.
    const ICreateDynamicMeshOptions limits = options.value_or(ICreateDynamicMeshOptions{});
    std::vector<gfx::Attribute> attributes;
    uint32_t stream = 0;
    // Streams are numbered in the order they are added, because here every attribute has a vertex
    // bundle of its own.
    const auto add = [&](const char *name, gfx::Format format) {
        attributes.push_back({name, format, false, stream++, false, 0});
    };
    // An array that exists but is empty counts as missing, so no space is reserved for it.
    const auto present = [](const auto &array) { return array && array->byteLength() != 0; };
    if (geometry.positions.byteLength() != 0) add("a_position", gfx::Format::RGB32F);
    if (present(geometry.normals)) add("a_normal", gfx::Format::RGB32F);
    if (present(geometry.uvs)) add("a_texCoord", gfx::Format::RG32F);
    if (present(geometry.tangents)) add("a_tangent", gfx::Format::RGBA32F);
    if (present(geometry.colors)) add("a_color", gfx::Format::RGBA32F);
    if (geometry.customAttributes) {
        for (const DynamicCustomAttribute &custom : *geometry.customAttributes) {
            attributes.push_back(custom.attr);
            // The attribute's own stream number is overwritten, so that custom streams continue
            // the numbering of the standard ones.
            attributes.back().stream = stream++;
        }
    }
    // 16-bit indices win when both kinds are given; 0 stands for a mesh without indices.
    const uint32_t indexStride = present(geometry.indices16) ? 2 : present(geometry.indices32) ? 4 : 0;

    Mesh::IStruct s;
    uint64_t end = 0;
    for (uint32_t m = 0; m < limits.maxSubMeshes; ++m) {
        Mesh::ISubMesh primitive;
        primitive.primitiveMode = geometry.primitiveMode.value_or(gfx::PrimitiveMode::TRIANGLE_LIST);
        for (const gfx::Attribute &attribute : attributes) {
            const uint32_t elementSize = gfx::getFormatInfo(attribute.format).size;
            const uint64_t length = uint64_t{elementSize} * limits.maxSubMeshVertices;
            Mesh::IVertexBundle bundle;
            bundle._padding = 0;
            // The length is the reserved capacity, while the count of 0 says that no vertices are
            // in use yet.
            bundle.view = {static_cast<uint32_t>(end), static_cast<uint32_t>(length), 0, elementSize};
            bundle.attributes = {attribute};
            primitive.vertexBundelIndices.push_back(static_cast<uint32_t>(s.vertexBundles.size()));
            s.vertexBundles.push_back(std::move(bundle));
            end += length;
            // Past 4 GiB the narrowed offsets and lengths no longer mean anything. Leaving the
            // loop leads to the error return below, which discards them along with the rest of the
            // layout.
            if (end > UINT32_MAX) break;
        }
        if (indexStride != 0 && end <= UINT32_MAX) {
            // Rounds up to a multiple of the index size: with 4-byte indices, 1202 becomes (1202 +
            // 3) / 4 * 4 = 1204.
            end = (end + indexStride - 1) / indexStride * indexStride;
            const uint64_t length = uint64_t{indexStride} * limits.maxSubMeshIndices;
            primitive.indexView = IMeshBufferView{static_cast<uint32_t>(end), static_cast<uint32_t>(length), 0, indexStride};
            end += length;
        }
        if (end > UINT32_MAX) {
            QZ_LOGE("MeshUtils::createDynamicMesh: %u sub-meshes of %u vertices and %u indices do not fit 4 GiB",
                    limits.maxSubMeshes, limits.maxSubMeshVertices, limits.maxSubMeshIndices);
            return false;
        }
        s.primitives.push_back(std::move(primitive));
    }
    Mesh::IDynamicStruct dynamic;
    dynamic.info = {limits.maxSubMeshes, limits.maxSubMeshVertices, limits.maxSubMeshIndices};
    dynamic.bounds.resize(limits.maxSubMeshes);
    // There is one box per possible sub-mesh, marked invalid because no positions have been stored
    // yet.
    for (geometry::AABB &box : dynamic.bounds) box.setValid(false);
    s.dynamic = std::move(dynamic);

    // `out` is first touched here, so a layout that is too large leaves it unchanged.
    out.structInfo = std::move(s);
    out.data = Uint8Array(static_cast<uint32_t>(end));
    return true;
}

// The geometry is used twice: first for which streams it has, to lay out the buffers, then for its
// contents, to fill sub-mesh `primitiveIndex`. The update therefore has to follow reset and
// initialize. When the layout does not fit, the mesh is returned without being reset.
Mesh *MeshUtils::createDynamicMesh(int32_t primitiveIndex, const IDynamicGeometry &geometry, Mesh *out,
                                   const std::optional<ICreateDynamicMeshOptions> &options) {
    Mesh *mesh = out != nullptr ? out : new Mesh();
    Mesh::ICreateInfo info;
    if (!buildDynamicMeshCreateInfo(geometry, options, info)) return mesh;
    mesh->reset(std::move(info));
    mesh->initialize();
    mesh->updateSubMesh(static_cast<uint32_t>(primitiveIndex), geometry);
    return mesh;
}

// ---- decoding steps ----

bool MeshUtils::inflateMesh(Mesh::IStruct &s, Uint8Array &data) {
    // The inflated size is not known beforehand, so the views, which describe the data after
    // inflation, provide an upper bound. The description itself is only read.
    if (!hasData(data, "inflateMesh", "inflate")) return false;
    // Room for every view plus a stride of padding each.
    uint64_t capacity = 0;
    // Adding up in 64 bits keeps many large views from wrapping to a small capacity. A view of
    // 1200 bytes with stride 12 counts as 1212.
    const auto room = [&capacity](const IMeshBufferView &v) { capacity += uint64_t{v.length} + v.stride; };
    for (const Mesh::ISubMesh &primitive : s.primitives) {
        if (primitive.indexView) room(*primitive.indexView);
        if (primitive.cluster) {
            room(primitive.cluster->clusterView);
            room(primitive.cluster->triangleView);
            room(primitive.cluster->vertexView);
            room(primitive.cluster->coneView);
        }
    }
    for (const Mesh::IVertexBundle &bundle : s.vertexBundles) room(bundle.view);
    // Tested before allocating, so a description that asks for too much costs no memory.
    if (!fitsDecodeLimit(capacity, "inflated data of primitives and bundles", 0)) return false;

    IntrusivePtr<ArrayBuffer> inflated = new ArrayBuffer(static_cast<uint32_t>(capacity));
    // zlib reads this as the room available and overwrites it with the number of bytes it
    // produced.
    uLongf length = static_cast<uLongf>(capacity);
    // Gives zlib a real address to write to when the capacity is 0, whatever pointer an empty
    // buffer would return.
    Bytef placeholder = 0;
    const int rc = uncompress(capacity > 0 ? inflated->getData() : &placeholder, &length, data.buffer()->getData(),
                              data.byteLength());
    if (rc != Z_OK) {
        QZ_LOGE("MeshUtils::inflateMesh: the data does not inflate into %llu bytes (zlib error %d)",
                static_cast<unsigned long long>(capacity), rc);
        return false;
    }
    // The array covers just the bytes that were produced, not the spare room allowed for padding.
    data = Uint8Array(inflated, 0, static_cast<uint32_t>(length));
    return true;
}

// In the incoming views, offset and length locate the encoded bytes, while count and stride
// describe the decoded elements. New views are gathered on the side and stored once everything has
// decoded, so an error halfway does not leave a mix of old and new offsets.
bool MeshUtils::decodeMesh(Mesh::IStruct &s, Uint8Array &data) {
    if (!hasData(data, "decodeMesh", "decode")) return false;
    const uint8_t *bytes = data.buffer()->getData();
    const uint64_t dataLength = data.buffer()->byteLength();
    ByteBufferBuilder builder;
    uint64_t decoded = 0;
    // Decodes one stream whose sizes passed the decoder's own tests into a block appended to the builder at a
    // multiple of its stride; false (logged) when it reaches past the data, is too large or does not decode.
    const auto decodeStream = [&](const IMeshBufferView &v, bool vertices, const char *what, uint32_t index,
                                  std::vector<IMeshBufferView> &views) {
        // The sum is taken in 64 bits; in 32 bits a large offset could wrap around and pass the
        // test.
        if (uint64_t{v.offset} + v.length > dataLength) {
            QZ_LOGE("MeshUtils::decodeMesh: %s %u (offset %u, length %u) reaches past the data (%llu bytes)", what,
                    index, v.offset, v.length, static_cast<unsigned long long>(dataLength));
            return false;
        }
        const uint64_t size = uint64_t{v.count} * v.stride;
        // A running total over vertex and index streams, so the limit applies to the whole mesh:
        // many moderate streams can exceed it together.
        decoded += size;
        if (!fitsDecodeLimit(decoded, what, index)) return false;
        IntrusivePtr<ArrayBuffer> block = new ArrayBuffer(static_cast<uint32_t>(size));
        const int rc = vertices
                           ? meshopt_decodeVertexBuffer(block->getData(), v.count, v.stride, bytes + v.offset, v.length)
                           : meshopt_decodeIndexBuffer(block->getData(), v.count, v.stride, bytes + v.offset, v.length);
        if (rc != 0) {
            QZ_LOGE("MeshUtils::decodeMesh: %s %u does not decode (error %d)", what, index, rc);
            return false;
        }
        builder.alignAs(v.stride);
        // The length changes from encoded to decoded size: 1000 vertices of 32 bytes now take
        // 32000, however short the encoded stream was.
        views.push_back({builder.length(), static_cast<uint32_t>(size), v.count, v.stride});
        builder.addBuffer(block);
        return true;
    };

    // Every bundle adds exactly one view, so position b here belongs to bundle b.
    std::vector<IMeshBufferView> bundleViews;
    for (uint32_t b = 0; b < s.vertexBundles.size(); ++b) {
        const IMeshBufferView &v = s.vertexBundles[b].view;
        // The decoder aborts the process on any other vertex size.
        if (v.stride == 0 || v.stride > 256 || v.stride % 4 != 0) {
            QZ_LOGE("MeshUtils::decodeMesh: vertex bundle %u has stride %u; encoded vertices need a multiple of 4 up "
                    "to 256",
                    b, v.stride);
            return false;
        }
        if (!decodeStream(v, true, "vertex bundle", b, bundleViews)) return false;
    }
    std::vector<IMeshBufferView> indexViews;
    for (uint32_t p = 0; p < s.primitives.size(); ++p) {
        // Primitives without indices add no entry, so `indexViews` can be shorter than the list of
        // primitives.
        if (!s.primitives[p].indexView) continue;
        const IMeshBufferView &v = *s.primitives[p].indexView;
        // The decoder aborts the process on other index sizes and on counts that are not whole triangles.
        if ((v.stride != 2 && v.stride != 4) || v.count % 3 != 0) {
            QZ_LOGE("MeshUtils::decodeMesh: primitive %u has %u indices of %u bytes; encoded indices need whole "
                    "triangles of 2 or 4-byte indices",
                    p, v.count, v.stride);
            return false;
        }
        if (!decodeStream(v, false, "index view of primitive", p, indexViews)) return false;
    }
    IntrusivePtr<ArrayBuffer> packed = builder.getBuffer();
    // The padding between blocks is not part of the decoded total, so the packed result can still
    // be too large after every stream has passed the limit.
    if (!packed) {
        QZ_LOGE("MeshUtils::decodeMesh: the decoded data does not fit 4 GiB");
        return false;
    }
    for (uint32_t b = 0; b < s.vertexBundles.size(); ++b) s.vertexBundles[b].view = bundleViews[b];
    // Walks `indexViews` in the order it was filled. If primitives 0 and 2 have indices and 1 has
    // none, they take entries 0 and 1.
    size_t next = 0;
    for (Mesh::ISubMesh &primitive : s.primitives) {
        if (primitive.indexView) primitive.indexView = indexViews[next++];
    }
    data = Uint8Array(packed);
    return true;
}

// Rebuilds each vertex bundle with half-float attributes widened to 32 bits and copies the index
// data behind them. Changes go into a copy of the description, because the old formats and offsets
// are still needed to read the source while the new ones are written.
bool MeshUtils::dequantizeMesh(Mesh::IStruct &s, Uint8Array &data) {
    if (!hasData(data, "dequantizeMesh", "dequantize")) return false;
    const uint8_t *bytes = data.buffer()->getData();
    const uint64_t dataLength = data.buffer()->byteLength();
    Mesh::IStruct result = s;
    ByteBufferBuilder builder;

    for (uint32_t b = 0; b < s.vertexBundles.size(); ++b) {
        const Mesh::IVertexBundle &old = s.vertexBundles[b];
        // Must come before the loops below, which read the source through raw pointers and rely on
        // the bundle lying within the data.
        if (!Mesh::bundleFits(old, b, 0, dataLength)) return false;
        Mesh::IVertexBundle &bundle = result.vertexBundles[b];
        const uint32_t n = old.view.count;
        const uint32_t oldStride = old.view.stride;
        std::vector<bool> widened(bundle.attributes.size());
        uint64_t newStride = 0;
        // The new stride is the sum of the attribute sizes, so spare bytes in the old vertex are
        // not carried over. RGB16F with RG16F gives 12 + 8 = 20, even if the old stride was 12
        // instead of 6 + 4.
        for (size_t k = 0; k < bundle.attributes.size(); ++k) {
            widened[k] = widen(bundle.attributes[k].format);
            newStride += gfx::getFormatInfo(bundle.attributes[k].format).size;
        }
        if (newStride * n > UINT32_MAX) {
            QZ_LOGE("MeshUtils::dequantizeMesh: vertex bundle %u would not fit 4 GiB", b);
            return false;
        }
        IntrusivePtr<ArrayBuffer> block = new ArrayBuffer(static_cast<uint32_t>(newStride * n));
        uint8_t *out = block->getData();
        const auto stride = static_cast<uint32_t>(newStride);
        for (uint32_t k = 0; k < bundle.attributes.size(); ++k) {
            const gfx::Format oldFormat = old.attributes[k].format;
            const gfx::Format newFormat = bundle.attributes[k].format;
            const uint32_t oldOffset = Mesh::attributeByteOffset(old.attributes, k);
            const uint32_t newOffset = Mesh::attributeByteOffset(bundle.attributes, k);
            // Reader and writer are each based at the attribute in the first vertex, so the
            // offsets passed to them count from there.
            const ComponentReader reader = Mesh::makeComponentReader(bytes + old.view.offset + oldOffset, oldFormat);
            const ComponentWriter writer = Mesh::makeComponentWriter(out + newOffset, newFormat);
            const gfx::FormatInfo &info = gfx::getFormatInfo(newFormat);
            // Skipping here also keeps a format without components from reaching the division by
            // `info.count` below.
            if (info.size == 0) continue; // nothing of it in a vertex
            if (widened[k]) {
                for (uint32_t v = 0; v < n; ++v) {
                    for (uint32_t j = 0; j < info.count; ++j) {
                        // Halves arrive as raw 16-bit patterns and are converted in software,
                        // stepping 2 bytes on the source side and 4 on the target side. With
                        // strides 12 and 20, component 1 of vertex 2 goes from 2 * 12 + 2 = 26 to
                        // 2 * 20 + 4 = 44.
                        const ComponentValue half = reader.read(v * oldStride + j * 2);
                        writer.write(v * stride + j * 4, halfToFloat(std::get<uint16_t>(half)));
                    }
                }
            } else if (reader && writer) {
                // The format is the same on both sides here, so one component size serves for
                // reading and writing, and only the strides differ.
                const uint32_t size = info.size / info.count;
                for (uint32_t v = 0; v < n; ++v) {
                    for (uint32_t j = 0; j < info.count; ++j) {
                        writer.write(v * stride + j * size, reader.read(v * oldStride + j * size));
                    }
                }
            } else {
                // No component reader for this format: its bytes go across unchanged.
                for (uint32_t v = 0; v < n; ++v) {
                    std::memcpy(out + uint64_t{v} * stride + newOffset,
                                bytes + old.view.offset + uint64_t{v} * oldStride + oldOffset, info.size);
                }
            }
        }
        builder.alignAs(stride);
        bundle.view = {builder.length(), block->byteLength(), n, stride};
        builder.addBuffer(block);
    }
    for (uint32_t p = 0; p < result.primitives.size(); ++p) {
        Mesh::ISubMesh &primitive = result.primitives[p];
        if (!primitive.indexView) continue;
        IMeshBufferView &view = *primitive.indexView;
        if (!Mesh::indexViewFits(view, p, 0, dataLength)) return false;
        // The bytes are copied while the view still holds its old offset, which is replaced just
        // below. Length, count and stride stay valid because the indices themselves do not change.
        IntrusivePtr<ArrayBuffer> block = new ArrayBuffer(bytes + view.offset, view.length);
        builder.alignAs(view.stride);
        view.offset = builder.length();
        builder.addBuffer(block);
    }
    IntrusivePtr<ArrayBuffer> packed = builder.getBuffer();
    if (!packed) {
        QZ_LOGE("MeshUtils::dequantizeMesh: the data would not fit 4 GiB");
        return false;
    }
    // Cleared in the copy, so the flag reaches the caller together with the widened formats and
    // the new data.
    result.quantized = false;
    s = std::move(result);
    data = Uint8Array(packed);
    return true;
}

} // namespace qz
