/*
 * Checks the geometry made by the primitive generators: counts, bounds, optional streams, winding
 * and the handling of options. One table of shapes with their expected figures feeds the two broad
 * tests, which put every entry through the same checks; the tests after them pin single vertices,
 * indices and options of particular shapes. The table holds functions that make a shape, not
 * finished geometry, so each test builds its own and none depends on another having run. Positions
 * and normals are flat float lists with three values per vertex, read through the small vector
 * helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <variant>

#include "3d/misc/Primitive.h"

namespace {

using namespace qz;
using namespace qz::primitive;

// The index counts vertices, not floats: i = 2 reads floats 6 to 8. There is no range check, so
// callers stay below size / 3.
Vec3 at3(const std::vector<float> &v, size_t i) { return {v[3 * i], v[3 * i + 1], v[3 * i + 2]}; }
Vec3 sub(const Vec3 &a, const Vec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(const Vec3 &a, const Vec3 &b) {
    Vec3 out;
    Vec3::cross(a, b, &out);
    return out;
}

// The tolerance is absolute and tight: near 5, the plane's half size, neighbouring floats are
// already about 5e-7 apart.
void expectVec3(const Vec3 &actual, const Vec3 &expected, const std::string &what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6F) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6F) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-6F) << what;
}

struct ShapeCase {
    const char *name;
    std::function<IGeometry()> make;
    size_t vertices;
    size_t indices;
    float boundingRadius;
    Vec3 minPos;
    Vec3 maxPos;
    // Whether the shape is expected to carry tangents; in the table only the boxes do.
    bool tangents;
};

const std::vector<ShapeCase> &shapeCases() {
    // Built on the first call and kept, so the returned reference stays valid. Counts follow from
    // the grids: 32 by 32 segments need 33 * 33 = 1089 vertices, since the seam is stored twice,
    // and 32 * 32 * 6 = 6144 indices. Radii reach the farthest corner, as in sqrt(0.25 + 1) =
    // 1.118 for the cylinder. Type number 8 yields the default box and ignores the sphere options
    // it is given.
    static const std::vector<ShapeCase> cases = {
        {"box", [] { return makeBox(); }, 24, 36, 0.8660254F, {-0.5F, -0.5F, -0.5F}, {0.5F, 0.5F, 0.5F}, true},
        {"plane", [] { return makePlane(); }, 121, 600, 14.142136F, {-5, 0, -5}, {5, 0, 5}, false},
        {"quad", [] { return makeQuad(); }, 4, 6, 0.70710677F, {-0.5F, -0.5F, 0}, {0.5F, 0.5F, 0}, false},
        {"sphere", [] { return makeByType(PrimitiveType::SPHERE); }, 1089, 6144, 0.5F, {-0.5F, -0.5F, -0.5F},
         {0.5F, 0.5F, 0.5F}, false},
        {"torus", [] { return makeByType(PrimitiveType::TORUS); }, 1089, 6144, 0.5F, {-0.5F, -0.1F, -0.5F},
         {0.5F, 0.1F, 0.5F}, false},
        {"cylinder", [] { return makeByType(PrimitiveType::CYLINDER); }, 196, 384, 1.118034F, {-0.5F, -1, -0.5F},
         {0.5F, 1, 0.5F}, false},
        {"cylinder uncapped",
         [] {
             CylinderOptions o;
             // Without caps only the side is left: 33 * 2 = 66 vertices and 32 * 6 = 192 indices,
             // with the bounds unchanged.
             o.capped = false;
             return makeByType(PrimitiveType::CYLINDER, o);
         },
         66, 192, 1.118034F, {-0.5F, -1, -0.5F}, {0.5F, 1, 0.5F}, false},
        {"cone", [] { return makeByType(PrimitiveType::CONE); }, 131, 288, 0.70710677F, {-0.5F, -0.5F, -0.5F},
         {0.5F, 0.5F, 0.5F}, false},
        {"capsule", [] { return makeByType(PrimitiveType::CAPSULE); }, 1155, 6144, 1.0F, {-0.5F, -1, -0.5F},
         {0.5F, 1, 0.5F}, false},
        {"type 8 with sphere options", [] { return makeByType(static_cast<PrimitiveType>(8), SphereOptions{4}); },
         24, 36, 0.8660254F, {-0.5F, -0.5F, -0.5F}, {0.5F, 0.5F, 0.5F}, true},
        {"sky box", [] {
             BoxOptions o;
             o.width = o.height = o.length = 2.0F;
             return makeByType(PrimitiveType::BOX, o);
         },
         24, 36, 1.7320508F, {-1, -1, -1}, {1, 1, 1}, true},
    };
    return cases;
}

TEST(Primitive, CountsBoundsAndStreams) {
    for (const ShapeCase &c : shapeCases()) {
        SCOPED_TRACE(c.name);
        const IGeometry g = c.make();
        const size_t n = g.positions.size() / 3;
        EXPECT_EQ(g.positions.size() % 3, 0U);
        EXPECT_EQ(n, c.vertices);
        // Asserted and not just expected, because the optional is dereferenced next.
        ASSERT_TRUE(g.indices);
        EXPECT_EQ(g.indices->size(), c.indices);
        ASSERT_TRUE(g.normals && g.uvs);
        EXPECT_EQ(g.normals->size(), 3 * n);
        EXPECT_EQ(g.uvs->size(), 2 * n);
        EXPECT_EQ(g.tangents.has_value(), c.tangents);
        if (g.tangents) {
            EXPECT_EQ(g.tangents->size(), 4 * n);
        }
        ASSERT_TRUE(g.boundingRadius && g.minPos && g.maxPos);
        // Near the plane's radius of 14.14 neighbouring floats are about 9.5e-7 apart, so there
        // the tolerance allows a single step.
        EXPECT_NEAR(*g.boundingRadius, c.boundingRadius, 1e-6F);
        expectVec3(*g.minPos, c.minPos, "minPos");
        expectVec3(*g.maxPos, c.maxPos, "maxPos");
        // An index equal to n would already read past the last vertex, hence the strict
        // comparison.
        for (uint32_t i : *g.indices) ASSERT_LT(i, n);
        // Left for mesh creation to default.
        EXPECT_FALSE(g.primitiveMode || g.colors || g.attributes || g.customAttributes || g.doubleSided);
        // Every vertex within the stated bounds.
        for (size_t i = 0; i < n; ++i) {
            // The loop shows that the bounds are wide enough; that they have the expected size is
            // checked above against the table.
            const Vec3 p = at3(g.positions, i);
            EXPECT_TRUE(p.x >= c.minPos.x - 1e-5F && p.y >= c.minPos.y - 1e-5F && p.z >= c.minPos.z - 1e-5F &&
                        p.x <= c.maxPos.x + 1e-5F && p.y <= c.maxPos.y + 1e-5F && p.z <= c.maxPos.z + 1e-5F)
                << "vertex " << i;
        }
    }
}

// Triangles are counter-clockwise seen from the side their normals point to, and normals are unit length.
TEST(Primitive, WindingFollowsTheNormals) {
    for (const ShapeCase &c : shapeCases()) {
        SCOPED_TRACE(c.name);
        const IGeometry g = c.make();
        const std::vector<float> &normals = *g.normals;
        for (size_t i = 0; i < normals.size() / 3; ++i) {
            ASSERT_NEAR(at3(normals, i).lengthSquared(), 1.0F, 1e-5F) << "normal " << i;
        }
        const std::vector<uint32_t> &idx = *g.indices;
        size_t checked = 0;
        // Writing the test as t + 2 < size avoids subtracting from an unsigned size, which would
        // wrap for an empty list.
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            const Vec3 a = at3(g.positions, idx[t]);
            // The cross product of the edges from the first corner points towards a viewer who
            // sees the corners counter-clockwise. For the box's first triangle the edges are (-1,
            // 0, 0) and (0, -1, 0), which gives (0, 0, 1), the front normal.
            const Vec3 face = cross(sub(at3(g.positions, idx[t + 1]), a), sub(at3(g.positions, idx[t + 2]), a));
            // The squared length is four times the squared area, so this skips triangles below
            // about 5e-7 in area, whose direction is only rounding noise.
            if (face.lengthSquared() < 1e-12F) continue; // collapsed at a pole or the apex
            const Vec3 n0 = at3(normals, idx[t]);
            const Vec3 n1 = at3(normals, idx[t + 1]);
            const Vec3 n2 = at3(normals, idx[t + 2]);
            // The sum is left undivided because only the sign of the dot product matters. Using
            // all three corners suits smooth shapes, where no single corner normal matches the
            // flat face.
            const Vec3 average(n0.x + n1.x + n2.x, n0.y + n1.y + n2.y, n0.z + n1.z + n2.z);
            ASSERT_GT(face.dot(average), 0.0F) << "triangle " << t / 3;
            ++checked;
        }
        // Guards against a test that passes by skipping: size / 6 is half the triangles. The cone
        // has 96, of which the 32 collapsed at the apex are skipped, leaving 64 against a bound of
        // 48.
        EXPECT_GT(checked, idx.size() / 6);
    }
}

TEST(Primitive, BoxFaces) {
    const IGeometry box = makeBox();
    expectVec3(at3(box.positions, 0), {0.5F, 0.5F, 0.5F}, "first vertex");
    EXPECT_EQ((*box.uvs)[0], 0.0F);
    EXPECT_EQ((*box.uvs)[1], 0.0F);
    EXPECT_EQ(std::vector<uint32_t>(box.indices->begin(), box.indices->begin() + 6),
              (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    // With one segment per side every vertex is a corner, so each coordinate is exactly plus or
    // minus half the size.
    for (float v : box.positions) EXPECT_EQ(std::fabs(v), 0.5F);

    // Faces in emission order: front, right, back, left, bottom, top; four vertices each.
    const Vec3 normals[6] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    const float tangents[6][4] = {{-1, 0, 0, 1}, {0, 0, -1, 1}, {-1, 0, 0, 1},
                                  {0, 0, 1, 1},  {-1, 0, 0, 1}, {-1, 0, 0, 1}};
    for (size_t f = 0; f < 6; ++f) {
        for (size_t v = 4 * f; v < 4 * f + 4; ++v) {
            SCOPED_TRACE("face " + std::to_string(f) + " vertex " + std::to_string(v));
            expectVec3(at3(*box.normals, v), normals[f], "normal");
            // The face lies on its normal's side.
            EXPECT_NEAR(at3(box.positions, v).dot(normals[f]), 0.5F, 1e-6F);
            // Tangents take four floats per vertex, so vertex v starts at 4 * v; the fourth is 1
            // on all faces.
            for (size_t k = 0; k < 4; ++k) EXPECT_EQ((*box.tangents)[4 * v + k], tangents[f][k]);
        }
    }
}

TEST(Primitive, BoxOptions) {
    BoxOptions flagsOff;
    flagsOff.includeNormal = false;
    flagsOff.includeUV = false;
    const IGeometry plain = makeBox(flagsOff);
    // The box emits all its streams whatever the flags say, unlike the plane and the quad below.
    EXPECT_TRUE(plain.normals && plain.uvs && plain.tangents);

    BoxOptions wide;
    wide.widthSegments = 2;
    const IGeometry box = makeBox(wide);
    // The front face comes first: 3 x 2 vertices and two cells.
    expectVec3(at3(box.positions, 1), {0.0F, 0.5F, 0.5F}, "front vertex 1");
    // The second cell repeats the first one's pattern moved on by one column, with three vertices
    // to a row: 0, 1, 3, 3, 1, 4 becomes 1, 2, 4, 4, 2, 5.
    EXPECT_EQ(std::vector<uint32_t>(box.indices->begin(), box.indices->begin() + 12),
              (std::vector<uint32_t>{0, 1, 3, 3, 1, 4, 1, 2, 4, 4, 2, 5}));
    // The right face starts after the front's six vertices.
    expectVec3(at3(*box.normals, 6), {1, 0, 0}, "right face");
    // Extra width segments affect only the faces that span the width: front, back, bottom and top
    // have 6 vertices, right and left keep 4, 32 in all.
    EXPECT_EQ(box.positions.size() / 3, 6U + 4 + 6 + 4 + 6 + 6);
}

TEST(Primitive, PlaneAndQuadFlags) {
    const IGeometry plane = makePlane();
    expectVec3(at3(plane.positions, 0), {-5, 0, 5}, "plane vertex 0");
    for (size_t i = 0; i < 121; ++i) expectVec3(at3(*plane.normals, i), {0, 1, 0}, "plane normal");

    PlaneOptions bare;
    bare.includeNormal = false;
    bare.includeUV = false;
    const IGeometry plain = makePlane(bare);
    EXPECT_EQ(plain.positions.size(), 121U * 3);
    EXPECT_EQ(plain.indices->size(), 600U);
    // Streams that are switched off are absent, not empty, while positions and indices stay
    // complete.
    EXPECT_FALSE(plain.normals || plain.uvs || plain.tangents);

    const IGeometry quad = makeQuad(IGeometryOptions{true, false});
    EXPECT_TRUE(quad.normals);
    EXPECT_FALSE(quad.uvs);
    // The two triangles share the diagonal between vertices 3 and 1.
    EXPECT_EQ(*quad.indices, (std::vector<uint32_t>{0, 3, 1, 3, 2, 1}));
}

TEST(Primitive, RoundShapeLandmarks) {
    const IGeometry sphere = makeByType(PrimitiveType::SPHERE);
    expectVec3(at3(sphere.positions, 0), {0, -0.5F, 0}, "sphere bottom pole");
    EXPECT_EQ((*sphere.uvs)[0], 0.0F);
    EXPECT_EQ((*sphere.uvs)[1], 0.0F);

    const IGeometry torus = makeByType(PrimitiveType::TORUS);
    // The first vertex lies on the outer rim, where the ring radius and the tube radius add up to
    // 0.5, so its normal points straight outwards.
    expectVec3(at3(torus.positions, 0), {0, 0, 0.5F}, "torus vertex 0");
    expectVec3(at3(*torus.normals, 0), {0, 0, 1}, "torus normal 0");

    // Cylinder side: 33 x 2 vertices with horizontal normals; u mirrored twice around the circle.
    const IGeometry cylinder = makeByType(PrimitiveType::CYLINDER);
    // The caps follow the side in the vertex list and have vertical normals, so the loop must stop
    // at 66.
    for (size_t i = 0; i < 66; ++i) EXPECT_NEAR((*cylinder.normals)[3 * i + 1], 0.0F, 1e-7F) << i;
    const float u[5] = {0.0F, 0.5F, 0.0F, 0.5F, 0.0F};
    // Eight of the 32 columns are a quarter turn, and each vertex takes two floats, so column 8
    // has its u at index 16.
    for (size_t k = 0; k < 5; ++k) EXPECT_NEAR((*cylinder.uvs)[2 * (8 * k)], u[k], 1e-6F) << "column " << 8 * k;

    // Cone side normals lean up by the squared radius difference over the height (0.25) before normalising.
    const IGeometry cone = makeByType(PrimitiveType::CONE);
    // The outward part has length 1 and the upward part 0.25, so the normalised y is 0.25 / sqrt(1
    // + 0.0625), about 0.2425.
    for (size_t i = 0; i < 66; ++i) EXPECT_NEAR((*cone.normals)[3 * i + 1], 0.25F / std::sqrt(1.0625F), 1e-6F) << i;
    expectVec3(at3(cone.positions, 65), {0, 0.5F, 0}, "apex");

    // Capsule parts of 8, 16 and 8 segments: the bottom hemisphere's last ring and the side's first share the
    // torso's bottom height; the top hemisphere ends at the pole.
    const IGeometry capsule = makeByType(PrimitiveType::CAPSULE);
    EXPECT_NEAR(at3(capsule.positions, 9 * 33 - 1).y, -0.5F, 1e-6F);
    EXPECT_NEAR(at3(capsule.positions, 9 * 33).y, -0.5F, 1e-6F);
    // A part has one ring more than its segments, so the bottom and the side take 9 + 17 = 26
    // rings of 33 vertices, and this is the side's last vertex.
    EXPECT_NEAR(at3(capsule.positions, 26 * 33 - 1).y, 0.5F, 1e-6F);
    expectVec3(at3(capsule.positions, 1154), {0, 1, 0}, "top pole");
}

TEST(Primitive, MakeByTypeOptions) {
    // The 4 is the number of segments, giving 5 * 5 = 25 vertices.
    EXPECT_EQ(makeByType(PrimitiveType::SPHERE, SphereOptions{4}).positions.size() / 3, 25U);
    TorusOptions torus;
    torus.sectionSegments = 3;
    torus.sweepSegments = 5;
    // Three by five segments make 15 cells of two triangles each, six indices per cell.
    EXPECT_EQ(makeByType(PrimitiveType::TORUS, torus).indices->size(), 6U * 15);

    PlaneOptions small;
    small.width = 2.0F;
    small.widthSegments = 1;
    small.lengthSegments = 1;
    const IGeometry plane = makeByType(PrimitiveType::PLANE, small);
    EXPECT_EQ(plane.positions.size() / 3, 4U);
    // Only the width was changed, to 2, so x ends at 1 while z still ends at half the default
    // length, 5.
    expectVec3(*plane.maxPos, {1, 0, 5}, "plane with options");
    // A plane asked for with geometry options keeps the plane's sizes and takes the flags.
    const IGeometry flagged = makeByType(PrimitiveType::PLANE, IGeometryOptions{false, false});
    EXPECT_EQ(flagged.positions.size() / 3, 121U);
    EXPECT_FALSE(flagged.normals || flagged.uvs);

    // Options of another shape are a programming error.
    EXPECT_THROW(makeByType(PrimitiveType::SPHERE, BoxOptions{}), std::bad_variant_access);
    // Options have to be of the shape's exact type: those of a cylinder are not accepted for a
    // cone, however alike the shapes are.
    EXPECT_THROW(makeByType(PrimitiveType::CONE, CylinderOptions{}), std::bad_variant_access);
    EXPECT_THROW(makeByType(PrimitiveType::QUAD, PlaneOptions{}), std::bad_variant_access);
}

} // namespace
