// What a rendering sub-mesh derives from its mesh: the vertex-id channel, joint-remapped buffers, flat buffers
// and the geometric description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/MeshFixtures.h"

namespace qz::test {
namespace {

// Builds small meshes from hand-written bytes and checks what their sub-meshes derive from them. A
// test fills a struct with vertex bundles and primitives, turns it into an initialised mesh
// through meshOf, then asks a sub-mesh for a derived product and compares sizes, values and
// addresses. The buffers come from the recording device of the base fixture, so their bytes can be
// read back. Derived data is built on request and then kept, which the repeated calls verify by
// address.
class RenderingSubMeshTest : public MeshTestBase {};

// Takes the struct by value so that a test can go on using its own copy. The data has to be in
// place through reset before initialize runs. The returned pointer owns the mesh, and the callers
// keep it in a local for as long as they use a reference to one of its sub-meshes.
IntrusivePtr<Mesh> meshOf(Mesh::IStruct s, const Bytes &data) {
    IntrusivePtr<Mesh> mesh = new Mesh();
    mesh->reset({std::move(s), dataOf(data)});
    mesh->initialize();
    return mesh;
}

TEST_F(RenderingSubMeshTest, VertexIdChannelHoldsEachVertexPlusAHalf) {
    Mesh::IStruct s;
    // Bundle views read offset, length, count, stride: 5 vertices of 12 bytes make the 60. The
    // bytes can stay zero because the ids depend on the vertex count alone.
    s.vertexBundles = {bundle({0, 60, 5, 12}, {attribute("a_position", gfx::Format::RGB32F)})};
    s.primitives = {primitive({0})};
    IntrusivePtr<Mesh> mesh = meshOf(s, Bytes(60));
    RenderingSubMesh &subMesh = *mesh->getRenderingSubMeshes()[0];

    // A call without a device must leave no trace, or the real call below would find a channel and
    // do nothing.
    subMesh.enableVertexIdChannel(nullptr);
    EXPECT_FALSE(subMesh.getVertexIdChannel()) << "no device, no channel";
    subMesh.enableVertexIdChannel(&device);
    ASSERT_TRUE(subMesh.getVertexIdChannel());
    // Stream and attribute index are those of the next free places: one buffer and one attribute
    // existed before, so both are 1.
    EXPECT_EQ(subMesh.getVertexIdChannel()->stream, 1U);
    EXPECT_EQ(subMesh.getVertexIdChannel()->index, 1U);
    ASSERT_EQ(subMesh.getVertexBuffers().size(), 2U);
    const gfx::Buffer *ids = subMesh.getVertexBuffers()[1];
    // One 32-bit float per vertex: 5 x 4 = 20 bytes.
    EXPECT_EQ(infoOf(ids).size, 20U);
    EXPECT_EQ(static_cast<uint32_t>(infoOf(ids).usage), 10U);
    EXPECT_EQ(valuesOf<float>(contents(ids)), (std::vector<float>{0.5F, 1.5F, 2.5F, 3.5F, 4.5F}));
    const gfx::Attribute &added = subMesh.getAttributes().back();
    EXPECT_EQ(added.name, "a_vertexId");
    EXPECT_EQ(added.format, gfx::Format::R32F);
    EXPECT_EQ(added.stream, 1U);
    // The input-assembler description has to grow with the sub-mesh's own lists, otherwise a draw
    // would not bind the new stream.
    EXPECT_EQ(subMesh.getIaInfo().vertexBuffers.size(), 2U);
    EXPECT_EQ(subMesh.getIaInfo().attributes.size(), 2U);

    subMesh.enableVertexIdChannel(&device);
    EXPECT_EQ(subMesh.getVertexBuffers().size(), 2U) << "once only";
}

TEST_F(RenderingSubMeshTest, JointIndicesAreRemappedThroughTheJointMap) {
    // Bundle 0: position and four 16-bit joints; bundle 1: colours only.
    Bytes data;
    // A vertex takes 12 bytes of position and 8 of joints, so the two fill bytes 0 to 39 and the
    // colours start at 40.
    for (const std::vector<uint16_t> &joints : {std::vector<uint16_t>{9, 4, 7, 3}, std::vector<uint16_t>{3, 3, 9, 0}}) {
        append(data, std::vector<float>{1, 2, 3});
        append(data, joints);
    }
    append(data, std::vector<uint32_t>{0x01020304, 0x05060708});
    Mesh::IStruct s;
    s.vertexBundles = {bundle({0, 40, 2, 20}, {attribute("a_position", gfx::Format::RGB32F),
                                               attribute("a_joints", gfx::Format::RGBA16UI)}),
                       bundle({40, 8, 2, 4}, {attribute("a_color", gfx::Format::RGBA8)})};
    s.primitives = {primitive({0, 1})};
    s.primitives[0].jointMapIndex = 0;
    // A joint is replaced by its place in this list: 7 becomes 0, 3 becomes 1 and 9 becomes 2.
    // Joints 4 and 0 are not in it and become -1.
    s.jointMaps = std::vector<std::vector<uint32_t>>{{7, 3, 9}};
    IntrusivePtr<Mesh> mesh = meshOf(s, data);
    RenderingSubMesh &subMesh = *mesh->getRenderingSubMeshes()[0];

    const auto &mapped = subMesh.getJointMappedBuffers();
    ASSERT_EQ(mapped.size(), 2U);
    EXPECT_NE(mapped[0].get(), subMesh.getVertexBuffers()[0].get()) << "a new buffer for the bundle with joints";
    EXPECT_EQ(mapped[1].get(), subMesh.getVertexBuffers()[1].get()) << "the other bundle's buffer, shared";
    // Holds the indices of the bundles that got a buffer of their own, here bundle 0.
    EXPECT_EQ(subMesh.getRemappedBufferPositions(), std::vector<uint32_t>{0});
    EXPECT_EQ(static_cast<uint32_t>(infoOf(mapped[0]).usage), 10U);
    const Bytes remapped = contents(mapped[0]);
    ASSERT_EQ(remapped.size(), 40U);
    // Bytes outside the joint attribute have to come through unchanged.
    EXPECT_EQ(valuesOf<float>(Bytes(remapped.begin(), remapped.begin() + 12)), (std::vector<float>{1, 2, 3}));
    // Read as signed 16-bit, since a joint missing from the map is written as -1. Vertex 0 had {9,
    // 4, 7, 3}, which gives {2, -1, 0, 1}.
    EXPECT_EQ(valuesOf<int16_t>(Bytes(remapped.begin() + 12, remapped.begin() + 20)), (std::vector<int16_t>{2, -1, 0, 1}));
    // The second vertex starts at byte 20, so its joints lie at 20 + 12 = 32.
    EXPECT_EQ(valuesOf<int16_t>(Bytes(remapped.begin() + 32, remapped.begin() + 40)), (std::vector<int16_t>{1, 1, 2, -1}));
    EXPECT_EQ(&subMesh.getJointMappedBuffers(), &mapped) << "built once";

    const auto *own = static_cast<const gfx::test::RecordingBuffer *>(subMesh.getVertexBuffers()[1].get());
    const auto *made = static_cast<const gfx::test::RecordingBuffer *>(mapped[0].get());
    // These extra references keep both buffer objects alive past destroy(), so that their
    // destroyed flags can still be read. The const_cast is there because the pointer type holds a
    // non-const buffer.
    IntrusivePtr<gfx::Buffer> keepOwn(const_cast<gfx::test::RecordingBuffer *>(own));
    IntrusivePtr<gfx::Buffer> keepMade(const_cast<gfx::test::RecordingBuffer *>(made));
    subMesh.destroy();
    EXPECT_TRUE(made->destroyed);
    EXPECT_FALSE(own->destroyed) << "the mesh's buffers are not the sub-mesh's to destroy";
}

TEST_F(RenderingSubMeshTest, WithoutAJointMapTheVertexBuffersServe) {
    Mesh::IStruct s;
    s.vertexBundles = {bundle({0, 12, 1, 12}, {attribute("a_joints", gfx::Format::RGBA8UI)})};
    s.primitives = {primitive({0})};
    // The bundle does have joints, so it is the index past the end of the one-entry map list that
    // makes the sub-mesh fall back to the mesh's own buffers.
    s.primitives[0].jointMapIndex = 3; // no such map
    s.jointMaps = std::vector<std::vector<uint32_t>>{{1}};
    IntrusivePtr<Mesh> mesh = meshOf(s, Bytes(12));
    RenderingSubMesh &subMesh = *mesh->getRenderingSubMeshes()[0];
    ASSERT_EQ(subMesh.getJointMappedBuffers().size(), 1U);
    EXPECT_EQ(subMesh.getJointMappedBuffers()[0].get(), subMesh.getVertexBuffers()[0].get());
    EXPECT_TRUE(subMesh.getRemappedBufferPositions().empty());
}

TEST_F(RenderingSubMeshTest, FlatBuffersFollowTheIndicesAndSkipThoseNamingNoVertex) {
    Bytes data;
    // Vertex i is (i, i, i), so a flat buffer shows directly which vertex landed in which slot.
    append(data, std::vector<float>{0, 0, 0, 1, 1, 1, 2, 2, 2});
    append(data, std::vector<uint16_t>{2, 1, 0, 7, 1, 0});
    Mesh::IStruct s;
    s.vertexBundles = {bundle({0, 36, 3, 12}, {attribute("a_position", gfx::Format::RGB32F)})};
    // The index views start right after the 36 vertex bytes: the first reads 2, 1, 0, the second
    // 7, 1, 0. The third primitive has no index view.
    s.primitives = {primitive({0}, IMeshBufferView{36, 6, 3, 2}), primitive({0}, IMeshBufferView{42, 6, 3, 2}),
                    primitive({0})};
    IntrusivePtr<Mesh> mesh = meshOf(s, data);
    const auto &subMeshes = mesh->getRenderingSubMeshes();

    subMeshes[0]->genFlatBuffers();
    ASSERT_EQ(subMeshes[0]->getFlatBuffers().size(), 1U);
    // The count is that of the indices, not of the vertices, and the stride is the bundle's: 3 x
    // 12 = 36 bytes.
    const IFlatBuffer &flat = subMeshes[0]->getFlatBuffers()[0];
    EXPECT_EQ(flat.stride, 12U);
    EXPECT_EQ(flat.count, 3U);
    ASSERT_EQ(flat.buffer.byteLength(), 36U);
    EXPECT_EQ(valuesOf<float>(Bytes(flat.buffer.data(), flat.buffer.data() + 36)),
              (std::vector<float>{2, 2, 2, 1, 1, 1, 0, 0, 0}));
    const uint8_t *before = flat.buffer.data();
    subMeshes[0]->genFlatBuffers();
    EXPECT_EQ(subMeshes[0]->getFlatBuffers()[0].buffer.data(), before) << "built once";

    subMeshes[1]->genFlatBuffers();
    // Slot 0 belongs to index 7 and is left zero. The zeros in the last slot are vertex 0's real
    // position.
    const IFlatBuffer &skipped = subMeshes[1]->getFlatBuffers()[0];
    EXPECT_EQ(valuesOf<float>(Bytes(skipped.buffer.data(), skipped.buffer.data() + 36)),
              (std::vector<float>{0, 0, 0, 1, 1, 1, 0, 0, 0}))
        << "index 7 names no vertex of three: its slot stays zero";

    subMeshes[2]->genFlatBuffers();
    EXPECT_EQ(subMeshes[2]->getFlatBuffers()[0].count, 3U) << "unindexed: a copy of the view";
}

TEST_F(RenderingSubMeshTest, GeometricInfoByPositionFormat) {
    struct Case {
        gfx::Format format;
        Bytes vertices; // two vertices
        std::vector<float> positions;
        Vec3 min;
        Vec3 max;
    };
    Bytes rgb;
    append(rgb, std::vector<float>{1, -2, 3, -4, 5, 0.5F});
    Bytes rg;
    // With two components the positions stay pairs, while the box gets 0 for both its z limits.
    append(rg, std::vector<float>{1, -2, -4, 5});
    Bytes rgba;
    // The fourth component is 99, larger than the others, so it would show up in the positions or
    // in the box if it were not dropped.
    append(rgba, std::vector<float>{1, -2, 3, 99, -4, 5, 0.5F, 99});
    Bytes half;
    // The same six numbers as half floats: 0x3C00 is 1, 0xC000 is -2, 0x4200 is 3, 0xC400 is -4,
    // 0x4500 is 5 and 0x3800 is 0.5.
    append(half, std::vector<uint16_t>{0x3C00, 0xC000, 0x4200, 0xC400, 0x4500, 0x3800});
    const std::vector<Case> cases = {
        {gfx::Format::RGB32F, rgb, {1, -2, 3, -4, 5, 0.5F}, {-4, -2, 0.5F}, {1, 5, 3}},
        {gfx::Format::RG32F, rg, {1, -2, -4, 5}, {-4, -2, 0}, {1, 5, 0}},
        {gfx::Format::RGBA32F, rgba, {1, -2, 3, -4, 5, 0.5F}, {-4, -2, 0.5F}, {1, 5, 3}},
        {gfx::Format::RGB16F, half, {1, -2, 3, -4, 5, 0.5F}, {-4, -2, 0.5F}, {1, 5, 3}},
    };
    for (const Case &c : cases) {
        // Serves twice: as the length of the vertex bundle and as the offset of the indices behind
        // it. Half of it is the stride, because there are two vertices; RGB16F gives 12 bytes and
        // a stride of 6.
        const auto size = static_cast<uint32_t>(c.vertices.size());
        Bytes data = c.vertices;
        // Reversed indices, so that the first one read back is 1 and cannot be mistaken for zeroed
        // memory.
        append(data, std::vector<uint16_t>{1, 0});
        Mesh::IStruct s;
        s.vertexBundles = {bundle({0, size, 2, size / 2}, {attribute("a_position", c.format)})};
        s.primitives = {primitive({0}, IMeshBufferView{size, 4, 2, 2})};
        IntrusivePtr<Mesh> mesh = meshOf(s, data);
        RenderingSubMesh &subMesh = *mesh->getRenderingSubMeshes()[0];
        const IGeometricInfo &info = subMesh.getGeometricInfo();
        const char *name = gfx::getFormatInfo(c.format).name;
        EXPECT_EQ(std::vector<float>(info.positions.data(), info.positions.data() + info.positions.length()), c.positions)
            << name;
        EXPECT_EQ(info.boundingBox.min, c.min) << name;
        EXPECT_EQ(info.boundingBox.max, c.max) << name;
        ASSERT_TRUE(info.indices) << name;
        EXPECT_EQ(std::get<Uint16Array>(*info.indices)[0], 1U);
        EXPECT_EQ(&subMesh.getGeometricInfo(), &info) << name << ": cached";
    }

    Mesh::IStruct s;
    // A single component is too few for a position, and the result is an empty info rather than a
    // failure.
    s.vertexBundles = {bundle({0, 8, 2, 4}, {attribute("a_position", gfx::Format::R32F)})};
    s.primitives = {primitive({0})};
    IntrusivePtr<Mesh> mesh = meshOf(s, Bytes(8));
    EXPECT_TRUE(mesh->getRenderingSubMeshes()[0]->getGeometricInfo().positions.empty()) << "R32F positions: no info";
}

} // namespace
} // namespace qz::test
