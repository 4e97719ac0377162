// Merging meshes, bone-space bounds and skeletons.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "assets/MeshFixtures.h"

#include "assets/Skeleton.h"
#include "renderer/gfx-device/Hash.h"

namespace qz::test {
namespace {

// SetUp calls configure before it initialises the device, so the feature is already chosen by
// then. The merge of two 40000-vertex meshes is the case here that ends up with 4-byte indices.
class MeshMergeTest : public MeshTestBase {
    void configure(gfx::test::RecordingDevice &d) override { d.chosenFeatures = {gfx::Feature::ELEMENT_INDEX_UINT}; }
};

// `vertexCount` positions (i, 0, 0) and `indexCount` indices counting down from the last vertex, 16-bit.
Mesh::ICreateInfo line(uint32_t vertexCount, uint32_t indexCount) {
    // Positions come first and the indices follow at vertexCount * 12, which is always even and so
    // aligned for 16-bit values. line(3, 3) gives 36 bytes of positions, then 2, 1, 0. Past
    // vertexCount indices the countdown starts over. vertexCount must be at least 1 when there are
    // indices, because of the modulo, and at most 65536 for the last vertex to fit in 16 bits.
    Bytes data;
    std::vector<float> positions;
    for (uint32_t i = 0; i < vertexCount; ++i) positions.insert(positions.end(), {float(i), 0, 0});
    append(data, positions);
    std::vector<uint16_t> indices;
    for (uint32_t i = 0; i < indexCount; ++i) indices.push_back(static_cast<uint16_t>(vertexCount - 1 - i % vertexCount));
    append(data, indices);
    Mesh::ICreateInfo info;
    info.structInfo.vertexBundles = {
        bundle({0, vertexCount * 12, vertexCount, 12}, {attribute("a_position", gfx::Format::RGB32F)})};
    info.structInfo.primitives = {primitive({0}, IMeshBufferView{vertexCount * 12, indexCount * 2, indexCount, 2})};
    info.structInfo.minPosition = Vec3(0, 0, 0);
    info.structInfo.maxPosition = Vec3(float(vertexCount - 1), 0, 0);
    // Present so that the tests can see whether a merge drops the joint maps or a copy keeps them.
    info.structInfo.jointMaps = std::vector<std::vector<uint32_t>>{{1}};
    info.structInfo.primitives[0].jointMapIndex = 0;
    info.data = dataOf(data);
    return info;
}

// The mesh has to be initialised as well as reset: merging into one that never was takes the other
// path, where the result is a copy.
IntrusivePtr<Mesh> built(Mesh::ICreateInfo info) {
    IntrusivePtr<Mesh> mesh = resetMesh(std::move(info));
    mesh->initialize();
    return mesh;
}

// Widens the indices of primitive 0 to 32 bits whatever their stored size, so one expected list
// serves all three widths.
std::vector<uint32_t> indicesOf(Mesh &mesh) {
    const IndexArray read = mesh.readIndices(0);
    std::vector<uint32_t> out;
    std::visit(
        [&out](const auto &array) {
            // The empty alternative of the variant has no length(), so it must be excluded at
            // compile time. A primitive without indices then gives an empty list.
            if constexpr (!std::is_same_v<std::decay_t<decltype(array)>, std::monostate>) {
                for (uint32_t i = 0; i < array.length(); ++i) out.push_back(array[i]);
            }
        },
        read);
    return out;
}

TEST_F(MeshMergeTest, MergedIndicesTakeTheSmallestSizeThatHoldsThem) {
    struct Case {
        uint32_t vertices;
        uint32_t indices;
        uint32_t mergedStride;
    };
    // The highest merged index decides the size. Two meshes of 200 vertices reach 399, too much
    // for a byte; two of 40000 reach 79999, too much for 16 bits; two of 100 reach 199, which fits
    // a byte, so the result is narrower than the 16-bit input.
    for (const Case &c : {Case{200, 30, 2}, Case{40000, 6, 4}, Case{100, 9, 1}}) {
        IntrusivePtr<Mesh> mesh = built(line(c.vertices, c.indices));
        IntrusivePtr<Mesh> copy = built(line(c.vertices, c.indices));
        ASSERT_TRUE(mesh->merge(copy.get()));
        const Mesh::IStruct &s = mesh->getStruct();
        const IMeshBufferView &view = *s.primitives[0].indexView;
        EXPECT_EQ(view.count, 2 * c.indices) << c.vertices;
        EXPECT_EQ(view.stride, c.mergedStride) << c.vertices;
        EXPECT_EQ(view.offset % c.mergedStride, 0U);
        EXPECT_EQ(s.vertexBundles[0].view.count, 2 * c.vertices);
        const std::vector<uint32_t> merged = indicesOf(*mesh);
        ASSERT_EQ(merged.size(), 2 * c.indices);
        // Both lists count down from their last vertex. With 200 vertices the first starts at 199
        // and the appended one at 199 + 200 = 399.
        EXPECT_EQ(merged[0], c.vertices - 1);
        EXPECT_EQ(merged[c.indices], 2 * c.vertices - 1) << "the appended list is offset by this mesh's vertex count";
        EXPECT_EQ(*s.maxPosition, Vec3(float(c.vertices - 1), 0, 0));
        EXPECT_FALSE(s.jointMaps) << "merged meshes carry no joint maps";
        EXPECT_FALSE(s.primitives[0].jointMapIndex);
        ASSERT_EQ(mesh->getSubMeshCount(), 1U) << "built again from the merged data";
        // Reads the last 12 bytes of the device buffer, one position, to show that the appended
        // vertices reached the device and not just the mesh's data.
        const Bytes uploaded = contents(mesh->getRenderingSubMeshes()[0]->getVertexBuffers()[0]);
        EXPECT_EQ(valuesOf<float>(Bytes(uploaded.end() - 12, uploaded.end())),
                  (std::vector<float>{float(c.vertices - 1), 0, 0}));
    }
}

TEST_F(MeshMergeTest, OddVertexBlocksArePaddedBeforeWideIndices) {
    // Three RGB8 vertices (9 bytes) merged with themselves: 18 bytes, then 2-byte indices once the values pass 255.
    Bytes data{1, 2, 3, 4, 5, 6, 7, 8, 9};
    append(data, std::vector<uint8_t>{0, 1, 2});
    Mesh::ICreateInfo info;
    info.structInfo.vertexBundles = {bundle({0, 9, 3, 3}, {attribute("a_color", gfx::Format::RGB8)})};
    info.structInfo.primitives = {primitive({0}, IMeshBufferView{9, 3, 3, 1})};
    info.data = dataOf(data);
    IntrusivePtr<Mesh> mesh = built(info);
    IntrusivePtr<Mesh> other = built(info);
    ASSERT_TRUE(mesh->merge(other.get()));
    EXPECT_EQ(mesh->getStruct().primitives[0].indexView->offset, 18U);
    // The second mesh's 0, 1, 2 become 3, 4, 5 because three vertices precede its own.
    EXPECT_EQ(indicesOf(*mesh), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(MeshMergeTest, AWorldMatrixMovesTheAppendedPositionsAndBounds) {
    Mat4 world;
    world.translate(10, 20, 30);
    IntrusivePtr<Mesh> mesh = built(line(3, 3));
    IntrusivePtr<Mesh> other = built(line(3, 3));
    ASSERT_TRUE(mesh->merge(other.get(), &world));
    // 72 bytes are the six merged positions, with the indices left out. The appended vertex (1, 0,
    // 0) turns into (11, 20, 30), while the first three stay put. The bounds then span both
    // groups, from the origin to (12, 20, 30).
    const std::vector<float> all = valuesOf<float>(Bytes(mesh->getData().data(), mesh->getData().data() + 72));
    EXPECT_EQ(all, (std::vector<float>{0, 0, 0, 1, 0, 0, 2, 0, 0, 10, 20, 30, 11, 20, 30, 12, 20, 30}));
    EXPECT_EQ(*mesh->getStruct().minPosition, Vec3(0, 0, 0));
    EXPECT_EQ(*mesh->getStruct().maxPosition, Vec3(12, 20, 30));

    // Into a mesh never built: a moved copy of the other, then built.
    IntrusivePtr<Mesh> fresh = new Mesh();
    // The same source mesh is used again, and its vertices land at 10, not 20: the first merge
    // moved the appended copy and left the source untouched.
    ASSERT_TRUE(fresh->merge(other.get(), &world));
    EXPECT_TRUE(fresh->isInitialized());
    EXPECT_EQ(valuesOf<float>(Bytes(fresh->getData().data(), fresh->getData().data() + 36)),
              (std::vector<float>{10, 20, 30, 11, 20, 30, 12, 20, 30}));
    EXPECT_EQ(*fresh->getStruct().minPosition, Vec3(10, 20, 30));
    EXPECT_TRUE(fresh->getStruct().jointMaps) << "a copy keeps what the other mesh has";
}

TEST_F(MeshMergeTest, MergesThatCannotBeMadeChangeNothing) {
    IntrusivePtr<Mesh> mesh = built(line(4, 3));
    // Taken before the attempts and compared after them, so a refused merge that had altered the
    // mesh would show up in the hash.
    const uint32_t hash = mesh->getHash();
    logOf([&] { EXPECT_FALSE(mesh->merge(nullptr)); });

    Mesh::ICreateInfo otherLayout = line(4, 3);
    // RGB32I takes 12 bytes like RGB32F, so sizes, counts and strides still agree and the format
    // is the only difference validation can find.
    otherLayout.structInfo.vertexBundles[0].attributes[0].format = gfx::Format::RGB32I;
    IntrusivePtr<Mesh> other = built(otherLayout);
    EXPECT_FALSE(mesh->validateMergingMesh(other.get()));
    // The third argument asks for validation. Without it, as further down, the same pair is
    // merged.
    EXPECT_FALSE(mesh->merge(other.get(), nullptr, true));

    IntrusivePtr<Mesh> empty = new Mesh();
    empty->initialize();
    const std::string log = logOf([&] { EXPECT_FALSE(mesh->merge(empty.get())); });
    EXPECT_NE(log.find("Mesh::merge: the other mesh has 0 vertex bundles and 0 primitives, this one 1 and 1"),
              std::string::npos)
        << log;
    EXPECT_EQ(mesh->getHash(), hash);
    EXPECT_EQ(mesh->getSubMeshCount(), 1U);

    // Without validation, attributes that match by name and format are appended; the others stay zero.
    IntrusivePtr<Mesh> loose = built(line(4, 3));
    ASSERT_TRUE(loose->merge(other.get()));
    // Bytes 48 to 96 are the four appended vertices, 12 floats. The name matches but the format
    // does not, so nothing is copied into them.
    EXPECT_EQ(valuesOf<float>(Bytes(loose->getData().data() + 48, loose->getData().data() + 96)), std::vector<float>(12, 0));
}

// ---- bone-space bounds ----

TEST_F(MeshMergeTest, BoneSpaceBoundsGatherTheVerticesEachJointMoves) {
    Bytes data;
    const std::vector<float> positions{1, 2, 3, -1, 0, 5, 4, 4, 4};
    // Four joints per vertex, paired by position with the four weights below. Vertex 0 names joint
    // 3 with a weight of 0.25, well above the limit, so only its being out of range can exclude
    // it.
    const std::vector<uint8_t> joints{0, 1, 3, 3, 0, 2, 0, 0, 0, 0, 0, 0};
    // A power of two is held exactly in a float, so eps and eps / 2 test the limit itself: a
    // weight equal to it counts, half of it does not.
    const float eps = std::ldexp(1.0F, -23);
    const std::vector<float> weights{1, eps, 0, 0.25F, 1, eps / 2, 0, 0, 0.5F, 0, 0, 0};
    append(data, positions);
    append(data, joints);
    append(data, weights);
    Mesh::ICreateInfo info;
    info.structInfo.vertexBundles = {bundle({0, 36, 3, 12}, {attribute("a_position", gfx::Format::RGB32F)}),
                                     bundle({36, 12, 3, 4}, {attribute("a_joints", gfx::Format::RGBA8UI)}),
                                     bundle({48, 48, 3, 16}, {attribute("a_weights", gfx::Format::RGBA32F)})};
    info.structInfo.primitives = {primitive({0, 1, 2})};
    info.data = dataOf(data);
    IntrusivePtr<Mesh> mesh = built(info);

    IntrusivePtr<Skeleton> skeleton = new Skeleton();
    Mat4 moved;
    moved.translate(10, 0, 0);
    skeleton->setBindposes({Mat4::IDENTITY, moved, Mat4::IDENTITY});
    const Mesh::BoneSpaceBounds bounds = mesh->getBoneSpaceBounds(skeleton.get());
    ASSERT_EQ(bounds.size(), 3U);
    // Joint 0 moves all three vertices.
    ASSERT_NE(bounds[0], nullptr);
    // The positions span x from -1 to 4, y from 0 to 4 and z from 3 to 5. The centre is the middle
    // of each range and the half extents are half its length.
    EXPECT_EQ(bounds[0]->center, Vec3(1.5F, 2, 4));
    EXPECT_EQ(bounds[0]->halfExtents, Vec3(2.5F, 2, 1));
    // Joint 1 moves vertex 0 with a weight of exactly 2^-23, through its bind pose.
    ASSERT_NE(bounds[1], nullptr);
    EXPECT_EQ(bounds[1]->center, Vec3(11, 2, 3));
    // A single vertex gives a box of zero size, which is still a box; null is reserved for joints
    // that move no vertex.
    EXPECT_EQ(bounds[1]->halfExtents, Vec3(0, 0, 0));
    EXPECT_EQ(bounds[2], nullptr) << "its only weight is below 2^-23: no box";

    // Joint index 3 is the number of bind poses: ignored. Asked again, the same boxes come back.
    const Mesh::BoneSpaceBounds again = mesh->getBoneSpaceBounds(skeleton.get());
    EXPECT_EQ(again[0].get(), bounds[0].get());
}

TEST(Skeletons, HashFoldsTheBindPosesAsTextWithTwoDecimals) {
    IntrusivePtr<Skeleton> skeleton = new Skeleton();
    EXPECT_EQ(skeleton->getHash(), 666U) << "no bind poses";
    // The hash computed above is kept, and setting it to 0 makes the next getHash compute it
    // again. Without this the skeleton would go on returning 666 after the bind pose is set.
    skeleton->setHash(0);
    skeleton->setBindposes({Mat4::IDENTITY});
    const std::string line = "1.00 0.00 0.00 0.00 0.00 1.00 0.00 0.00 0.00 0.00 1.00 0.00 0.00 0.00 0.00 1.00\n";
    // Sixteen numbers of four characters, fifteen spaces between them and the line end make 80.
    // This guards the hand-written text before it is hashed.
    ASSERT_EQ(line.size(), 80U);
    uint32_t expected = 666;
    for (char c : line) expected = gfx::hashCombine(expected, static_cast<uint32_t>(static_cast<int32_t>(c)));
    EXPECT_EQ(skeleton->getHash(), expected);

    IntrusivePtr<Skeleton> close = new Skeleton();
    Mat4 nearly = Mat4::IDENTITY;
    // Printed with two decimals, 0.004 becomes 0.00, so the text and therefore the hash equal
    // those of the identity.
    nearly.m[12] = 0.004F;
    close->setBindposes({nearly});
    EXPECT_EQ(close->getHash(), expected) << "the third decimal does not count";

    Mat4 moved;
    moved.translate(1, 2, 3);
    close->setBindposes({moved});
    EXPECT_EQ(close->getHash(), expected) << "kept until reset";
    close->setHash(0);
    EXPECT_NE(close->getHash(), expected);
}

TEST(Skeletons, InverseBindPosesAreKeptOnceComputed) {
    IntrusivePtr<Skeleton> skeleton = new Skeleton();
    Mat4 moved;
    moved.translate(1, 2, 3);
    skeleton->setBindposes({moved});
    EXPECT_FALSE(skeleton->validate()) << "bind poses without joint paths";
    skeleton->setJoints({"root"});
    EXPECT_TRUE(skeleton->validate());
    ASSERT_EQ(skeleton->getInverseBindposes().size(), 1U);
    EXPECT_EQ(skeleton->getInverseBindposes()[0].m[12], -1.0F);
    // Setting new bind poses does not discard inverses already computed, so the count stays 1
    // although there are now two poses.
    skeleton->setBindposes({Mat4::IDENTITY, Mat4::IDENTITY});
    EXPECT_EQ(skeleton->getInverseBindposes().size(), 1U) << "the old inverses";
    skeleton->setBindposes({});
    EXPECT_FALSE(skeleton->validate());
}

} // namespace
} // namespace qz::test
