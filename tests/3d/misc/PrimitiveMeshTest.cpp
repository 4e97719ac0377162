// A primitive made into a mesh as the sky box makes its cube: the builder's streams interleave into one bundle,
// its indices into 16 bits, its bounds become the mesh's, and the device receives both buffers.
#include <gtest/gtest.h>

#include "assets/MeshFixtures.h"

#include "3d/misc/Primitive.h"
#include "assets/MeshUtils.h"

namespace qz::test {
namespace {

class PrimitiveMeshTest : public MeshTestBase {};

TEST_F(PrimitiveMeshTest, SkyBoxCubeReachesTheDevice) {
    primitive::BoxOptions options;
    options.width = options.height = options.length = 2.0F;
    IntrusivePtr<Mesh> mesh = MeshUtils::createMesh(primitive::makeByType(primitive::PrimitiveType::BOX, options));
    const Mesh::IStruct &s = mesh->getStruct();
    ASSERT_EQ(s.vertexBundles.size(), 1U);
    std::vector<std::string> names;
    for (const gfx::Attribute &a : s.vertexBundles[0].attributes) names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a_position", "a_normal", "a_texCoord", "a_tangent"}));
    EXPECT_EQ(s.vertexBundles[0].view.stride, 48U);
    EXPECT_EQ(s.vertexBundles[0].view.count, 24U);
    ASSERT_EQ(s.primitives.size(), 1U);
    ASSERT_TRUE(s.primitives[0].indexView);
    EXPECT_EQ(s.primitives[0].indexView->count, 36U);
    EXPECT_EQ(s.primitives[0].indexView->stride, 2U);
    EXPECT_EQ(s.minPosition, Vec3(-1, -1, -1));
    EXPECT_EQ(s.maxPosition, Vec3(1, 1, 1));

    mesh->initialize();
    const auto &subMeshes = mesh->getRenderingSubMeshes();
    ASSERT_EQ(subMeshes.size(), 1U);
    ASSERT_EQ(subMeshes[0]->getVertexBuffers().size(), 1U);
    const Bytes vertices = contents(subMeshes[0]->getVertexBuffers()[0].get());
    ASSERT_EQ(vertices.size(), 24U * 48);
    // The first vertex: corner (1, 1, 1) of the front face, its normal, uv (0, 0) and tangent.
    EXPECT_EQ(valuesOf<float>(Bytes(vertices.begin(), vertices.begin() + 48)),
              (std::vector<float>{1, 1, 1, 0, 0, 1, 0, 0, -1, 0, 0, 1}));
    const std::vector<uint16_t> indices = valuesOf<uint16_t>(contents(subMeshes[0]->getIndexBuffer()));
    ASSERT_EQ(indices.size(), 36U);
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 6), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
}

} // namespace
} // namespace qz::test
