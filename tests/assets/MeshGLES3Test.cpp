// A mesh made from geometry arrays on the machine's own GL (headless): its device buffers, read back from GL,
// hold the geometry.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "renderer/gfx-gles3/GLES3TestDevice.h"

#include "assets/MeshUtils.h"
#include "assets/RenderingSubMesh.h"

namespace qz::gfx::testing_gles3 {
namespace {

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class MeshGLES3 : public GLES3DeviceTest {};

TEST_F(MeshGLES3, QuadFromGeometryReadsBackFromItsDeviceBuffers) {
    IGeometry quad;
    quad.positions = {-0.5F, -0.5F, 0, -0.5F, 0.5F, 0, 0.5F, 0.5F, 0, 0.5F, -0.5F, 0};
    quad.uvs = std::vector<float>{0, 0, 0, 1, 1, 1, 1, 0};
    // Passed as 32-bit values, but the index buffer is expected to hold them as 16-bit ones.
    quad.indices = std::vector<uint32_t>{0, 3, 1, 3, 2, 1};
    IntrusivePtr<Mesh> mesh = MeshUtils::createMesh(quad);
    const auto &subMeshes = mesh->getRenderingSubMeshes();
    ASSERT_EQ(subMeshes.size(), 1U);
    const RenderingSubMesh &subMesh = *subMeshes[0];
    ASSERT_EQ(subMesh.getVertexBuffers().size(), 1U);
    ASSERT_NE(subMesh.getIndexBuffer(), nullptr);

    // The expected layout puts each vertex's position directly before its uv: three floats and two
    // floats, 5 * 4 = 20 bytes of stride. Vertex 1, for example, becomes -0.5, 0.5, 0, 0, 1. Whole
    // buffers are compared, so extra trailing bytes would fail too.
    std::vector<float> interleaved;
    for (uint32_t v = 0; v < 4; ++v) {
        interleaved.insert(interleaved.end(), quad.positions.begin() + 3 * v, quad.positions.begin() + 3 * v + 3);
        interleaved.insert(interleaved.end(), quad.uvs->begin() + 2 * v, quad.uvs->begin() + 2 * v + 2);
    }
    EXPECT_EQ(subMesh.getVertexBuffers()[0]->getStride(), 20U);
    EXPECT_EQ(as<float>(bufferBytes(subMesh.getVertexBuffers()[0])), interleaved);
    EXPECT_EQ(as<uint16_t>(bufferBytes(subMesh.getIndexBuffer())), (std::vector<uint16_t>{0, 3, 1, 3, 2, 1}));
}

} // namespace
} // namespace qz::gfx::testing_gles3
