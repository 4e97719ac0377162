// A mesh structure and its data from arbitrary bytes, through initialisation (inflating, codec decoding and
// dequantising on the way), then every reader of the built mesh, merging and a dynamic update. The device checks
// that no buffer is written past its size and reads every byte it is handed.
//
// Input: a flags byte (1 compressed, 2 encoded, 4 quantized, 8 dynamic, 16 the device has 32-bit indices, 32 data
// dropped after upload, 64 joint maps, 128 the device reads no half floats), a bundle count and a primitive count
// (each modulo 5); per bundle offset, length and count (32 bits each, little-endian), a stride byte, an attribute
// count (modulo 4) and per attribute a format byte and a name byte; per primitive a bundle count (modulo 4) with
// bundle bytes, a mode byte, an index flag byte with, when odd, offset, length and count (32 bits) and a stride
// byte, and a joint-map byte; with flag 64 a joint-map length byte and its entries; the rest is the data.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "assets/RenderingSubMesh.h"
#include "assets/Skeleton.h"
#include "renderer/gfx-device/Gfx.h"
#include "renderer/gfx-empty/EmptyDevice.h"

namespace {

using namespace qz;

volatile uint8_t sink = 0;

void touch(const void *bytes, uint32_t size) {
    const auto *p = static_cast<const uint8_t *>(bytes);
    for (uint32_t i = 0; i < size; i += 97) sink = sink ^ p[i];
    if (size > 0) sink = sink ^ p[size - 1];
}

class CheckingBuffer final : public gfx::Buffer {
public:
    using Buffer::update;
    void update(const void *data, uint32_t size) override {
        if (size > getSize()) abort();
        touch(data, size);
    }

protected:
    void doInit(const gfx::BufferInfo & /*info*/) override {}
    void doInit(const gfx::BufferViewInfo & /*info*/) override {}
    void doResize(uint32_t /*size*/, uint32_t /*count*/) override {}
    void doDestroy() override {}
    void doUpdate(const void *data, uint32_t offset, uint32_t size) override {
        if (uint64_t{offset} + size > getSize()) abort();
        touch(data, size);
    }
};

class CheckingDevice final : public gfx::EmptyDevice {
public:
    using EmptyDevice::createBuffer;
    gfx::Buffer *createBuffer() override { return new CheckingBuffer(); }
    bool wideIndices = false;
    bool halfFloats = true;

protected:
    bool doInit(const gfx::DeviceInfo &info) override {
        const bool ok = EmptyDevice::doInit(info);
        _features[static_cast<uint32_t>(gfx::Feature::ELEMENT_INDEX_UINT)] = wideIndices;
        if (!halfFloats) _formatFeatures[static_cast<uint32_t>(gfx::Format::RG16F)] = gfx::FormatFeatureBit::SAMPLED_TEXTURE;
        return ok;
    }
};

struct Reader {
    const uint8_t *at;
    size_t left;
    uint8_t u8() {
        if (left == 0) return 0;
        --left;
        return *at++;
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{u8()} << (8 * i);
        return v;
    }
};

const char *const names[] = {"a_position", "a_normal", "a_joints", "a_weights", "a_texCoord", "a_color"};

IMeshBufferView viewFrom(Reader &in) {
    IMeshBufferView v;
    v.offset = in.u32();
    v.length = in.u32();
    v.count = in.u32();
    v.stride = in.u8();
    return v;
}

Mesh::ICreateInfo meshFrom(Reader in, uint8_t flags) {
    Mesh::ICreateInfo info;
    Mesh::IStruct &s = info.structInfo;
    const uint32_t bundles = in.u8() % 5;
    const uint32_t primitives = in.u8() % 5;
    for (uint32_t b = 0; b < bundles; ++b) {
        Mesh::IVertexBundle bundle;
        bundle.view = viewFrom(in);
        const uint32_t attributes = in.u8() % 4;
        for (uint32_t a = 0; a < attributes; ++a) {
            gfx::Attribute attribute;
            attribute.format = static_cast<gfx::Format>(in.u8() % gfx::FORMAT_COUNT);
            attribute.name = names[in.u8() % 6];
            bundle.attributes.push_back(attribute);
        }
        s.vertexBundles.push_back(bundle);
    }
    for (uint32_t p = 0; p < primitives; ++p) {
        Mesh::ISubMesh primitive;
        const uint32_t listed = in.u8() % 4;
        for (uint32_t i = 0; i < listed; ++i) primitive.vertexBundelIndices.push_back(in.u8() % 6);
        primitive.primitiveMode = static_cast<gfx::PrimitiveMode>(in.u8() % 14);
        if (in.u8() & 1) primitive.indexView = viewFrom(in);
        const uint8_t jointMap = in.u8();
        if (jointMap < 4) primitive.jointMapIndex = jointMap;
        s.primitives.push_back(primitive);
    }
    if (flags & 64) {
        std::vector<uint32_t> map(in.u8() % 16);
        for (uint32_t &entry : map) entry = in.u8();
        s.jointMaps = std::vector<std::vector<uint32_t>>{map};
    }
    if (flags & 1) s.compressed = true;
    if (flags & 2) s.encoded = true;
    if (flags & 4) s.quantized = true;
    if (flags & 8) {
        s.dynamic = Mesh::IDynamicStruct{};
        s.dynamic->bounds.resize(primitives);
    }
    info.data = Uint8Array(IntrusivePtr<ArrayBuffer>(new ArrayBuffer(in.at, static_cast<uint32_t>(in.left))));
    return info;
}

void readEverything(Mesh &mesh, Skeleton &skeleton) {
    const auto &subMeshes = mesh.getRenderingSubMeshes();
    for (uint32_t p = 0; p < mesh.getStruct().primitives.size(); ++p) {
        for (const char *name : names) {
            const TypedArray values = mesh.readAttribute(p, name);
            if (typedArrayLength(values) > 0) sink = sink ^ readTypedArrayElement<uint8_t>(values, typedArrayLength(values) - 1);
        }
        TypedArray indices = Uint32Array(64);
        mesh.copyIndices(p, indices);
        mesh.readIndices(p);
    }
    mesh.getBoneSpaceBounds(&skeleton);
    mesh.getHash();
    for (const auto &subMesh : subMeshes) {
        subMesh->genFlatBuffers();
        for (const IFlatBuffer &flat : subMesh->getFlatBuffers()) touch(flat.buffer.data(), flat.buffer.byteLength());
        subMesh->getGeometricInfo();
        subMesh->enableVertexIdChannel(gfx::Device::getInstance());
        subMesh->getJointMappedBuffers();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
    // A few bytes may claim streams of gigabytes; keep each decode to a size the run can afford.
    MeshUtils::setMaxDecodedBytes(uint64_t{16} << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > 64 * 1024) return 0;
    const uint8_t flags = data[0];
    CheckingDevice device;
    device.wideIndices = (flags & 16) != 0;
    device.halfFloats = (flags & 128) == 0;
    if (!device.initialize(gfx::DeviceInfo{})) return 0;
    {
        IntrusivePtr<Skeleton> skeleton = new Skeleton();
        Mat4 moved;
        moved.translate(1, 2, 3);
        skeleton->setBindposes({Mat4::IDENTITY, moved});

        const Reader in{data + 1, size - 1};
        IntrusivePtr<Mesh> mesh = new Mesh();
        mesh->setAllowDataAccess((flags & 32) == 0);
        mesh->reset(meshFrom(in, flags));
        readEverything(*mesh, *skeleton);

        if (mesh->getStruct().dynamic) {
            IDynamicGeometry geometry;
            geometry.positions = Float32Array(static_cast<uint32_t>(size % 50));
            geometry.normals = Float32Array(static_cast<uint32_t>(size % 7));
            geometry.indices16 = Uint16Array(static_cast<uint32_t>(size % 11));
            geometry.indices32 = Uint32Array(static_cast<uint32_t>(size % 13));
            geometry.minPos = Vec3(0, 0, 0);
            geometry.maxPos = Vec3(1, 1, 1);
            mesh->updateSubMesh(0, geometry);
        }

        // A copy merged into a new mesh, then appended to the built one, with and without a matrix.
        IntrusivePtr<Mesh> other = new Mesh();
        other->reset(meshFrom(in, flags));
        other->initialize();
        IntrusivePtr<Mesh> copy = new Mesh();
        copy->merge(other.get());
        mesh->merge(other.get(), nullptr, (flags & 1) != 0);
        mesh->merge(copy.get(), &moved);
        readEverything(*mesh, *skeleton);
        Mesh::IStruct structInfo = mesh->getStruct();
        Uint8Array bytes = mesh->getData();
        MeshUtils::dequantizeMesh(structInfo, bytes);
    }
    device.destroy();
    return 0;
}
