#include <gtest/gtest.h>

#include "base/StartupTables.h"
#include "math/Vec3.h"

namespace {

using qz::Vec3;
using namespace qz::primitives;

// Corners of a 2 x 4 x 6 box centred on the origin, numbered as the box generator numbers them.
constexpr Vec3 kCorners[8] = {{-1, -2, 3}, {1, -2, 3}, {1, 2, 3}, {-1, 2, 3},
                              {1, -2, -3}, {-1, -2, -3}, {-1, 2, -3}, {1, 2, -3}};

Vec3 faceCentre(uint32_t face) { return boxFacePoint(kCorners, face, 0.5F, 0.5F); }

TEST(BoxFaceTablesTest, OneSegmentFaceSpansFromCornerC0) {
    BoxFaceVertices face;
    ASSERT_TRUE(buildBoxFace(kCorners, 0, 1, 1, &face));
    ASSERT_EQ(face.positions.size(), 4U);
    EXPECT_EQ(face.positions[0], kCorners[2]);                                   // u 0, v 0
    EXPECT_EQ(face.positions[1], kCorners[3]);                                   // u 1, v 0
    EXPECT_EQ(face.positions[2], kCorners[1]);                                   // u 0, v 1
    EXPECT_EQ(face.positions[3], Vec3(kCorners[3].x + kCorners[1].x - kCorners[2].x,
                                      kCorners[3].y + kCorners[1].y - kCorners[2].y,
                                      kCorners[3].z + kCorners[1].z - kCorners[2].z)); // u 1, v 1
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(face.normals[i], Vec3(0, 0, 1));
        EXPECT_EQ(face.tangents[i], qz::Vec4(-1, 0, 0, 1));
    }
}

TEST(BoxFaceTablesTest, EveryFaceLiesOnItsNormalSideWithTangentInItsPlane) {
    const float halfExtent[3] = {1, 2, 3};
    for (uint32_t f = 0; f < BOX_FACE_COUNT; ++f) {
        SCOPED_TRACE(f);
        const Vec3 &n = boxFaceNormals[f];
        const Vec3 centre = faceCentre(f);
        // The centre of face f is the box's extent along its outward normal.
        const int axis = n.x != 0 ? 0 : (n.y != 0 ? 1 : 2);
        const float along[3] = {centre.x, centre.y, centre.z};
        EXPECT_EQ(along[axis], halfExtent[axis] * (n.x + n.y + n.z));
        // The tangent is perpendicular to the normal, and the three corners of a row are distinct.
        const qz::Vec4 &t = boxFaceTangents[f];
        EXPECT_EQ(t.x * n.x + t.y * n.y + t.z * n.z, 0.0F);
        EXPECT_EQ(t.w, 1.0F);
        const uint32_t *c = boxFaceCorners[f];
        EXPECT_TRUE(c[0] != c[1] && c[1] != c[2] && c[0] != c[2]);
        // Winding: u x v points along the outward normal.
        Vec3 u(kCorners[c[0]], kCorners[c[1]]);
        const Vec3 v(kCorners[c[0]], kCorners[c[2]]);
        Vec3::cross(u, v, &u);
        EXPECT_GT(Vec3::dot(u, n), 0.0F);
    }
}

TEST(BoxFaceTablesTest, GridCountsAndRejectedArguments) {
    BoxFaceVertices face;
    ASSERT_TRUE(buildBoxFace(kCorners, 4, 3, 2, &face));
    EXPECT_EQ(face.positions.size(), 12U);
    EXPECT_EQ(face.positions[3], kCorners[4]); // end of the first row: u = 1
    EXPECT_EQ(face.positions[11], Vec3(1, 2, -3));

    BoxFaceVertices untouched;
    EXPECT_FALSE(buildBoxFace(kCorners, 6, 1, 1, &untouched));
    EXPECT_FALSE(buildBoxFace(kCorners, 0, 0, 1, &untouched));
    EXPECT_FALSE(buildBoxFace(kCorners, 0, 1, 0, &untouched));
    EXPECT_TRUE(untouched.positions.empty());
}

TEST(StartupConstantsTest, OctreeBoundsAndMorphBlock) {
    EXPECT_EQ(qz::scene::octreeDefaultWorldMin, Vec3(-1024, -1024, -1024));
    EXPECT_EQ(qz::scene::octreeDefaultWorldMax, Vec3(1024, 1024, 1024));
    static_assert(qz::pipeline::UBOMorph::COUNT_BASE_4_BYTES == 64);
    static_assert(qz::pipeline::UBOMorph::SIZE == 256);
}

} // namespace
