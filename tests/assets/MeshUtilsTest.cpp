// Meshes from geometry arrays, dynamic meshes, and the two stored forms a mesh may arrive in: one zlib stream,
// and codec-encoded vertex and index streams (encoded here with the codec library's own encoders).
#include <gtest/gtest.h>

#include <meshoptimizer.h>
#include <zlib.h>

#include "assets/MeshFixtures.h"

#include "assets/MeshUtils.h"

namespace qz::test {
namespace {

// Checks the ways mesh data comes about: built from geometry arrays, laid out for dynamic updates,
// or unpacked from stored streams. createMesh leaves the device buffers to a later call, while
// createDynamicMesh returns a mesh that already has them. inflateMesh and decodeMesh put a new
// buffer into the array they are given, or log, return false and leave the old one in place. A
// mesh inflates before it decodes, as the stored views describe bytes that are inflated but still
// encoded. encodedMesh makes such input and keeps the plain vertices and indices for comparison.
class MeshUtilsTest : public MeshTestBase {};

// The index codec keeps every triangle but may start it at another corner.
::testing::AssertionResult sameTriangles(const std::vector<uint32_t> &got, const std::vector<uint32_t> &want) {
    if (got.size() != want.size()) return ::testing::AssertionFailure() << got.size() << " indices, not " << want.size();
    // Triangles have to come in the same order. Writing t + 2 < size also skips an empty list,
    // where size - 2 would wrap around.
    for (size_t t = 0; t + 2 < want.size(); t += 3) {
        bool found = false;
        for (size_t r = 0; r < 3 && !found; ++r) {
            // Tries the three rotations: for 0 1 2, the starts r = 0, 1 and 2 accept 0 1 2, 1 2 0
            // and 2 0 1. The mirrored 0 2 1 matches none of them, so a flipped winding fails.
            found = got[t] == want[t + r] && got[t + 1] == want[t + (r + 1) % 3] && got[t + 2] == want[t + (r + 2) % 3];
        }
        if (!found) return ::testing::AssertionFailure() << "triangle " << t / 3 << " differs";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(MeshUtilsTest, PositionsOnlyGiveOneBundleOfOneAttribute) {
    IGeometry geometry;
    geometry.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    IntrusivePtr<Mesh> mesh = MeshUtils::createMesh(geometry);
    const Mesh::IStruct &s = mesh->getStruct();
    ASSERT_EQ(s.vertexBundles.size(), 1U);
    ASSERT_EQ(s.vertexBundles[0].attributes.size(), 1U);
    EXPECT_EQ(s.vertexBundles[0].attributes[0].name, "a_position");
    EXPECT_EQ(s.vertexBundles[0].attributes[0].format, gfx::Format::RGB32F);
    EXPECT_EQ(s.vertexBundles[0].view.stride, 12U);
    EXPECT_EQ(s.vertexBundles[0].view.count, 3U);
    ASSERT_EQ(s.primitives.size(), 1U);
    EXPECT_FALSE(s.primitives[0].indexView);
    EXPECT_EQ(s.primitives[0].primitiveMode, gfx::PrimitiveMode::TRIANGLE_LIST);
    EXPECT_FALSE(s.minPosition);
    // createMesh fills the struct and the data and stops there; device buffers wait for initialize
    // or the first access to the sub-meshes.
    EXPECT_FALSE(mesh->isInitialized());
    EXPECT_EQ(valuesOf<float>(Bytes(mesh->getData().data(), mesh->getData().data() + 36)), geometry.positions);
}

TEST_F(MeshUtilsTest, StreamsInterleaveAndIndicesWidenOnlyWhenTheyMust) {
    IGeometry geometry;
    geometry.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    geometry.normals = std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1};
    geometry.uvs = std::vector<float>{0, 0, 1, 0, 0, 1};

    struct Case {
        std::vector<uint32_t> indices;
        uint32_t stride;
        uint32_t offset; // 96 vertex bytes, then padding to the index size
    };
    // The largest index picks the width: 65535 still fits 16 bits, 65536 needs 32. In the last row
    // it comes first, so looking at the final index would not do. The large ones lie beyond the
    // three vertices, which createMesh accepts. 96 is a multiple of 2 and of 4, so none of the
    // rows needs padding.
    const Case cases[] = {{{0, 1, 2}, 2, 96}, {{0, 1, 65535}, 2, 96}, {{0, 1, 65536}, 4, 96}, {{70000, 2, 1}, 4, 96}};
    for (const Case &c : cases) {
        geometry.indices = c.indices;
        IntrusivePtr<Mesh> mesh = MeshUtils::createMesh(geometry);
        const Mesh::IStruct &s = mesh->getStruct();
        EXPECT_EQ(s.vertexBundles[0].view.stride, 32U);
        EXPECT_EQ(Mesh::attributeByteOffset(s.vertexBundles[0].attributes, 2), 24U);
        ASSERT_TRUE(s.primitives[0].indexView);
        EXPECT_EQ(s.primitives[0].indexView->stride, c.stride) << c.indices[2];
        EXPECT_EQ(s.primitives[0].indexView->offset, c.offset);
        const IndexArray read = mesh->readIndices(0);
        for (uint32_t i = 0; i < 3; ++i) {
            const uint32_t value = c.stride == 2 ? std::get<Uint16Array>(read)[i] : std::get<Uint32Array>(read)[i];
            EXPECT_EQ(value, c.indices[i]) << "index " << i << " of " << c.indices[2];
        }
    }
}

TEST_F(MeshUtilsTest, ComputedBoundsReadOnlyTheGivenPositions) {
    // Four normals make four vertices; the positions cover three of them.
    IGeometry geometry;
    // The smallest components come from different vertices: x = -3 and y = 0 from the second, z =
    // -2 from the first. The largest would be (2, 5, 4), but the given maxPos takes their place.
    geometry.positions = {1, 5, -2, -3, 0, 4, 2, 2, 2};
    // 12 floats are four normals, which sets the vertex count to 4. Taking that count for the
    // bounds would read three floats past the nine positions.
    geometry.normals = std::vector<float>(12, 0.0F);
    geometry.maxPos = Vec3(9, 9, 9);
    IntrusivePtr<Mesh> mesh = MeshUtils::createMesh(geometry, nullptr, ICreateMeshOptions{true});
    const Mesh::IStruct &s = mesh->getStruct();
    EXPECT_EQ(s.vertexBundles[0].view.count, 4U);
    ASSERT_TRUE(s.minPosition && s.maxPosition);
    EXPECT_EQ(*s.minPosition, Vec3(-3, 0, -2));
    EXPECT_EQ(*s.maxPosition, Vec3(9, 9, 9)) << "a given end is kept";

    IntrusivePtr<Mesh> unbounded = MeshUtils::createMesh(geometry, nullptr, ICreateMeshOptions{false});
    EXPECT_FALSE(unbounded->getStruct().minPosition);
    // The same mesh object comes back when one is given.
    EXPECT_EQ(MeshUtils::createMesh(geometry, mesh.get()), mesh.get());
}

TEST_F(MeshUtilsTest, DynamicMeshDefaultsAndDeviceBuffers) {
    IDynamicGeometry geometry;
    geometry.positions = Float32Array(9);
    geometry.normals = Float32Array(9);
    geometry.uvs = Float32Array(6);
    geometry.indices16 = Uint16Array(3);
    for (uint32_t i = 0; i < 9; ++i) geometry.positions[i] = static_cast<float>(i);
    for (uint16_t i = 0; i < 3; ++i) (*geometry.indices16)[i] = static_cast<uint16_t>(2 - i);
    geometry.minPos = Vec3(0, 1, 2);
    geometry.maxPos = Vec3(6, 7, 8);

    // Without options there is room for 1024 vertices and 1024 indices. Positions and normals take
    // 1024 * 12 = 12288 bytes each and texture coordinates 1024 * 8 = 8192. Together that is
    // 32768, where the 2048 index bytes begin, and 34816 in all.
    IntrusivePtr<Mesh> mesh = MeshUtils::createDynamicMesh(0, geometry);
    const Mesh::IStruct &s = mesh->getStruct();
    ASSERT_EQ(s.vertexBundles.size(), 3U);
    const uint32_t lengths[] = {12288, 12288, 8192};
    const uint32_t offsets[] = {0, 12288, 24576};
    for (uint32_t b = 0; b < 3; ++b) {
        EXPECT_EQ(s.vertexBundles[b].view.length, lengths[b]);
        EXPECT_EQ(s.vertexBundles[b].view.offset, offsets[b]);
        EXPECT_EQ(s.vertexBundles[b].attributes[0].stream, b);
    }
    ASSERT_TRUE(s.primitives[0].indexView);
    EXPECT_EQ(s.primitives[0].indexView->offset, 32768U);
    EXPECT_EQ(s.primitives[0].indexView->length, 2048U);
    EXPECT_EQ(mesh->getData().byteLength(), 34816U);
    ASSERT_TRUE(s.dynamic);
    EXPECT_EQ(s.dynamic->info.maxSubMeshVertices, 1024U);

    // The device buffers are made at full size for transfers, then the given streams are written.
    ASSERT_EQ(mesh->getSubMeshCount(), 1U);
    // The count above is 1 without a call to initialize: createDynamicMesh builds the sub-mesh
    // itself, because the given streams are written into its buffers.
    const RenderingSubMesh &subMesh = *mesh->getRenderingSubMeshes()[0];
    ASSERT_EQ(subMesh.getVertexBuffers().size(), 3U);
    for (uint32_t b = 0; b < 3; ++b) {
        const gfx::BufferInfo &info = infoOf(subMesh.getVertexBuffers()[b]);
        EXPECT_EQ(static_cast<uint32_t>(info.usage), 10U);
        EXPECT_EQ(static_cast<uint32_t>(info.memUsage), 1U);
        EXPECT_EQ(info.size, lengths[b]);
    }
    EXPECT_EQ(static_cast<uint32_t>(infoOf(subMesh.getIndexBuffer()).usage), 6U);
    EXPECT_EQ(subMesh.getAttributes().size(), 3U) << "a dynamic primitive gets every listed bundle's attributes";
    // The buffer is 12288 bytes long, but the recorded contents are just the 36 written ones, so
    // an update sends the stream's own length and not the whole view.
    EXPECT_EQ(valuesOf<float>(contents(subMesh.getVertexBuffers()[0])), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(valuesOf<uint16_t>(contents(subMesh.getIndexBuffer())), (std::vector<uint16_t>{2, 1, 0}));
    ASSERT_TRUE(subMesh.getDrawInfo());
    EXPECT_EQ(subMesh.getDrawInfo()->vertexCount, 3U);
    EXPECT_EQ(subMesh.getDrawInfo()->indexCount, 3U);
    EXPECT_EQ(s.vertexBundles[0].view.count, 3U);
    EXPECT_EQ(*s.minPosition, Vec3(0, 1, 2));
    EXPECT_EQ(*s.maxPosition, Vec3(6, 7, 8));
}

TEST_F(MeshUtilsTest, DynamicMeshesTooLargeForOneBufferAreRefused) {
    IDynamicGeometry geometry;
    geometry.positions = Float32Array(3);
    const std::string log = logOf([&] {
        // 4096 * 2^20 is 2^32 vertices, at 12 bytes each 48 GiB. Cut to 32 bits that product is 0
        // and would seem to fit, so the sizes have to be worked out in a wider type. The refused
        // mesh comes back empty and not null, which the next lines rely on.
        IntrusivePtr<Mesh> mesh = MeshUtils::createDynamicMesh(0, geometry, nullptr, ICreateDynamicMeshOptions{4096, 1U << 20, 0});
        EXPECT_EQ(mesh->getSubMeshCount(), 0U);
        EXPECT_TRUE(mesh->getStruct().primitives.empty());
    });
    EXPECT_NE(log.find("MeshUtils::createDynamicMesh: 4096 sub-meshes of 1048576 vertices and 0 indices do not fit 4 GiB"),
              std::string::npos)
        << log;
}

// ---- stored forms ----

struct Encoded {
    // Offsets and lengths in here are those of the encoded streams, counts and strides those of
    // the decoded data.
    Mesh::IStruct structInfo;
    Bytes data;
    Bytes vertices; // what decoding must give back
    std::vector<uint32_t> indices;
};

// Two bundles (stride 16 and 4) and one primitive with 32-bit or 16-bit indices, each stream encoded by the codec.
Encoded encodedMesh(uint32_t indexStride) {
    Encoded out;
    const uint32_t vertexCount = 40;
    Bytes first(vertexCount * 16);
    Bytes second(vertexCount * 4);
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(i * 7 + i / 16);
    for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<uint8_t>(255 - i);
    // Each triangle shares an edge with the one before it: 40 vertices give 38 triangles, or 114
    // indices.
    for (uint32_t t = 0; t + 2 < vertexCount; ++t) out.indices.insert(out.indices.end(), {t, t + 1, t + 2});

    const auto encodeVertices = [&](const Bytes &v, uint32_t stride) {
        // The bound is the worst case. The encoder returns the length it used and resize cuts off
        // the rest, so that the view gets the true length.
        Bytes e(meshopt_encodeVertexBufferBound(v.size() / stride, stride));
        e.resize(meshopt_encodeVertexBuffer(e.data(), e.size(), v.data(), v.size() / stride, stride));
        return e;
    };
    // The codec is given 32-bit indices in either case. indexStride goes into the view alone,
    // where it picks the width that decoding writes out.
    Bytes indexCode(meshopt_encodeIndexBufferBound(out.indices.size(), vertexCount));
    indexCode.resize(meshopt_encodeIndexBuffer(indexCode.data(), indexCode.size(), out.indices.data(), out.indices.size()));

    const Bytes a = encodeVertices(first, 16);
    const Bytes b = encodeVertices(second, 4);
    out.data = a;
    append(out.data, b);
    append(out.data, indexCode);
    out.structInfo.vertexBundles = {
        bundle({0, static_cast<uint32_t>(a.size()), vertexCount, 16},
               {attribute("a_position", gfx::Format::RGB32F), attribute("a_color", gfx::Format::RGBA8)}),
        bundle({static_cast<uint32_t>(a.size()), static_cast<uint32_t>(b.size()), vertexCount, 4},
               {attribute("a_joints", gfx::Format::RGBA8UI)})};
    out.structInfo.primitives = {primitive(
        {0, 1}, IMeshBufferView{static_cast<uint32_t>(a.size() + b.size()), static_cast<uint32_t>(indexCode.size()),
                                static_cast<uint32_t>(out.indices.size()), indexStride})};
    out.structInfo.encoded = true;
    out.vertices = first;
    append(out.vertices, second);
    return out;
}

TEST_F(MeshUtilsTest, DecodedStreamsMatchWhatWasEncodedByteForByte) {
    for (uint32_t indexStride : {2U, 4U}) {
        Encoded e = encodedMesh(indexStride);
        Uint8Array data = dataOf(e.data);
        // Decoding rewrites the views in place: 40 * 16 = 640 bytes, then 40 * 4 = 160, then the
        // indices at 800, which take 228 bytes at stride 2 and 456 at stride 4.
        ASSERT_TRUE(MeshUtils::decodeMesh(e.structInfo, data));
        const Mesh::IStruct &s = e.structInfo;
        EXPECT_EQ(s.vertexBundles[0].view.offset, 0U);
        EXPECT_EQ(s.vertexBundles[0].view.length, 640U);
        EXPECT_EQ(s.vertexBundles[1].view.offset, 640U);
        EXPECT_EQ(s.vertexBundles[1].view.length, 160U);
        const IMeshBufferView &indices = *s.primitives[0].indexView;
        EXPECT_EQ(indices.offset, 800U);
        EXPECT_EQ(indices.length, e.indices.size() * indexStride);
        EXPECT_TRUE(s.encoded) << "the flag stays";
        EXPECT_EQ(Bytes(data.data(), data.data() + 800), e.vertices);
        const Bytes indexBytes(data.data() + 800, data.data() + data.byteLength());
        if (indexStride == 2) {
            const std::vector<uint16_t> got = valuesOf<uint16_t>(indexBytes);
            EXPECT_TRUE(sameTriangles(std::vector<uint32_t>(got.begin(), got.end()), e.indices));
        } else {
            EXPECT_TRUE(sameTriangles(valuesOf<uint32_t>(indexBytes), e.indices));
        }
    }
}

TEST_F(MeshUtilsTest, EncodedMeshesTheDecoderWouldAbortOnAreRefused) {
    struct Case {
        const char *what;
        void (*damage)(Encoded &);
        const char *message;
    };
    // The stride and triangle rules are preconditions that the codec asserts instead of reporting,
    // so they have to be checked before it is called. Damage inside a stream is another matter:
    // there the decoder returns an error code, which ends up in the message.
    const Case cases[] = {
        {"stride not a multiple of 4", [](Encoded &e) { e.structInfo.vertexBundles[1].view.stride = 6; },
         "vertex bundle 1 has stride 6; encoded vertices need a multiple of 4 up to 256"},
        {"stride above 256", [](Encoded &e) { e.structInfo.vertexBundles[0].view.stride = 260; },
         "vertex bundle 0 has stride 260"},
        {"stride 0", [](Encoded &e) { e.structInfo.vertexBundles[0].view.stride = 0; }, "vertex bundle 0 has stride 0"},
        {"indices not whole triangles", [](Encoded &e) { e.structInfo.primitives[0].indexView->count = 100; },
         "primitive 0 has 100 indices of 2 bytes; encoded indices need whole triangles of 2 or 4-byte indices"},
        {"1-byte indices", [](Encoded &e) { e.structInfo.primitives[0].indexView->stride = 1; },
         "primitive 0 has 114 indices of 1 bytes"},
        {"view past the data", [](Encoded &e) { e.structInfo.vertexBundles[1].view.length = 0xFFFFFFF0U; },
         "vertex bundle 1 (offset"},
        {"damaged vertex stream", [](Encoded &e) { e.data[0] = 0x00; }, "vertex bundle 0 does not decode (error"},
        {"truncated index stream", [](Encoded &e) { e.structInfo.primitives[0].indexView->length = 3; },
         "index view of primitive 0 does not decode (error"},
    };
    for (const Case &c : cases) {
        Encoded e = encodedMesh(2);
        c.damage(e);
        const Mesh::IStruct before = e.structInfo;
        Uint8Array data = dataOf(e.data);
        // The buffer itself is compared, not its bytes: decoded streams have to be collected
        // elsewhere and swapped in once all have succeeded. The truncated index stream puts this
        // to the test, since both of its vertex bundles are sound.
        ArrayBuffer *original = data.buffer();
        bool ok = true;
        const std::string log = logOf([&] { ok = MeshUtils::decodeMesh(e.structInfo, data); });
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(log.find("[ERROR]: MeshUtils::decodeMesh: "), std::string::npos) << c.what << ": " << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
        EXPECT_EQ(data.buffer(), original) << c.what << ": the data is left as it was";
        EXPECT_EQ(e.structInfo.vertexBundles[0].view.offset, before.vertexBundles[0].view.offset);
    }
}

TEST_F(MeshUtilsTest, EveryDecodingStepRefusesDataWithoutABuffer) {
    struct Case {
        bool (*step)(Mesh::IStruct &, Uint8Array &);
        const char *message;
    };
    const Case cases[] = {
        {MeshUtils::inflateMesh, "[ERROR]: MeshUtils::inflateMesh: there is no data to inflate"},
        {MeshUtils::decodeMesh, "[ERROR]: MeshUtils::decodeMesh: there is no data to decode"},
        {MeshUtils::dequantizeMesh, "[ERROR]: MeshUtils::dequantizeMesh: there is no data to dequantize"},
    };
    for (const Case &c : cases) {
        // Just the encoded flag is set here, yet inflating and dequantising refuse as well: the
        // missing buffer is noticed whatever the flags say.
        Encoded e = encodedMesh(2);
        Uint8Array data;
        bool ok = true;
        const std::string log = logOf([&] { ok = c.step(e.structInfo, data); });
        EXPECT_FALSE(ok) << c.message;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(data.buffer(), nullptr) << c.message;
    }
}

TEST_F(MeshUtilsTest, InflatedDataIsExactlyWhatWasCompressed) {
    Bytes plain(300);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i % 17);
    Bytes packed(compressBound(plain.size()));
    // Goes into compress as the room available and comes back as the length used, to which the
    // array is then cut.
    uLongf packedLength = packed.size();
    ASSERT_EQ(compress(packed.data(), &packedLength, plain.data(), plain.size()), Z_OK);
    packed.resize(packedLength);

    Mesh::IStruct s;
    s.vertexBundles = {bundle({0, 240, 20, 12}, {attribute("a_position", gfx::Format::RGB32F)})};
    // A zlib stream does not carry its plain length, so the room for the output is taken from the
    // views. With a stride added for each that is 240 + 12 + 60 + 2 = 314 bytes, of which 300 are
    // used.
    s.primitives = {primitive({0}, IMeshBufferView{240, 60, 30, 2})};
    s.compressed = false; // present counts, whatever it holds
    Uint8Array data = dataOf(packed);
    ASSERT_TRUE(MeshUtils::inflateMesh(s, data));
    EXPECT_EQ(data.byteLength(), 300U) << "the view has the inflated length";
    EXPECT_EQ(data.buffer()->byteLength(), 240U + 12 + 60 + 2) << "room for every view and a stride each";
    EXPECT_EQ(Bytes(data.data(), data.data() + 300), plain);

    // Too little room, a damaged stream, no stream at all: refused and logged, the data kept.
    struct Case {
        const char *what;
        Bytes input;
        uint32_t bundleLength;
    };
    Bytes damaged = packed;
    damaged[packed.size() / 2] ^= 0x5A;
    // With length 100 the room is 100 + 12 + 60 + 2 = 174 bytes, too few for 300. The plain bytes
    // begin with 0 and 1, which is no zlib header. The cases share s, so each one sets the bundle
    // length it needs.
    const Case cases[] = {{"too little room", packed, 100}, {"damaged", damaged, 240}, {"not deflated", plain, 240}};
    for (const Case &c : cases) {
        s.vertexBundles[0].view.length = c.bundleLength;
        Uint8Array input = dataOf(c.input);
        ArrayBuffer *original = input.buffer();
        bool ok = true;
        const std::string log = logOf([&] { ok = MeshUtils::inflateMesh(s, input); });
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(log.find("MeshUtils::inflateMesh: the data does not inflate"), std::string::npos) << c.what << log;
        EXPECT_EQ(input.buffer(), original);
    }
}

TEST_F(MeshUtilsTest, InitialiseInflatesThenDecodesAndRefusesWhatFails) {
    Encoded e = encodedMesh(2);
    Bytes packed(compressBound(e.data.size()));
    uLongf packedLength = packed.size();
    ASSERT_EQ(compress(packed.data(), &packedLength, e.data.data(), e.data.size()), Z_OK);
    packed.resize(packedLength);
    // Now both flags are set. The lengths in the views are those of the encoded streams, which is
    // what inflating gives back, so decoding has to come second.
    e.structInfo.compressed = true;

    IntrusivePtr<Mesh> mesh = resetMesh({e.structInfo, dataOf(packed)});
    ASSERT_EQ(mesh->getRenderingSubMeshes().size(), 1U);
    const RenderingSubMesh &subMesh = *mesh->getRenderingSubMeshes()[0];
    EXPECT_EQ(contents(subMesh.getVertexBuffers()[0]), Bytes(e.vertices.begin(), e.vertices.begin() + 640));
    EXPECT_EQ(contents(subMesh.getVertexBuffers()[1]), Bytes(e.vertices.begin() + 640, e.vertices.end()));
    const std::vector<uint16_t> indices = valuesOf<uint16_t>(contents(subMesh.getIndexBuffer()));
    EXPECT_TRUE(sameTriangles(std::vector<uint32_t>(indices.begin(), indices.end()), e.indices));

    // Built again after its sub-meshes were dropped, the plain data is not decoded a second time.
    mesh->destroyRenderingMesh();
    // decodeMesh leaves the encoded flag set, so that flag alone does not tell that the data is
    // plain by now. The empty log shows that the plain bytes were not put through the decoder
    // again.
    const std::string again = logOf([&] { EXPECT_EQ(mesh->getRenderingSubMeshes().size(), 1U); });
    EXPECT_EQ(again, "");

    // Damaged streams leave the mesh without sub-meshes, with the reason in the log.
    packed[packed.size() / 2] ^= 0x5A;
    IntrusivePtr<Mesh> broken = resetMesh({e.structInfo, dataOf(packed)});
    const std::string log = logOf([&] { EXPECT_TRUE(broken->getRenderingSubMeshes().empty()); });
    EXPECT_NE(log.find("[ERROR]: MeshUtils::inflateMesh"), std::string::npos) << log;
    EXPECT_TRUE(broken->isInitialized());
}

} // namespace
} // namespace qz::test
