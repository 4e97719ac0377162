// The engine's slot: what its frame and mesh hooks leave in its vertex and index arrays, in one table over the
// displays of the fixture's "duo" armature and of a binary armature with a weighted mesh.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor-support/dragonbones-support/DragonBonesAdapterFixtures.h"
#include "editor-support/dragonbones/DragonBonesBinaryWriter.h"
#include "editor-support/dragonbones/DragonBonesTestSupport.h"

namespace qz::test {
namespace {

using dragonBones::QZSlot;

class DragonBonesSlotTest : public DragonBonesAdapterFixture {};

constexpr float kEps = 1e-5F;

void expectVertex(const QZSlot::Vertex &v, float x, float y, float u, float uv) {
    EXPECT_NEAR(v.x, x, kEps);
    EXPECT_NEAR(v.y, y, kEps);
    EXPECT_NEAR(v.u, u, kEps);
    EXPECT_NEAR(v.v, uv, kEps);
}

TEST_F(DragonBonesSlotTest, FrameAndMeshHooksFillTheArraysAsTheFormatSays) {
    dragonBones::QZArmatureDisplay *duo = build("duo");
    ASSERT_NE(duo, nullptr);
    // The binary sample's weighted triangle, its two atlas regions named after its meshes.
    const std::string bytes = dbtest::sampleBinary().bytes();
    ASSERT_NE(factory->parseDragonBonesData(bytes.data(), bytes.size(), "bin"), nullptr);
    ASSERT_NE(factory->parseTextureAtlasData(R"({"name": "bin", "imagePath": "bin.png", "width": 64, "height": 64,
        "SubTexture": [{"name": "quad", "x": 0, "y": 0, "width": 8, "height": 8},
                       {"name": "weighted", "x": 8, "y": 0, "width": 8, "height": 8}]})",
                                             middlewarePage.get(), "bin"),
              nullptr);
    dragonBones::QZArmatureDisplay *bin = factory->buildArmatureDisplay("arm", "bin");
    ASSERT_NE(bin, nullptr);

    struct Case {
        const char *what;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"an image is a quad of its region's size with the region's texture coordinates",
         [&] {
             QZSlot *slot = slotOf(duo, "a");
             ASSERT_EQ(slot->vertexCount, 4);
             ASSERT_EQ(slot->indexCount, 6);
             expectVertex(slot->localVertices[0], 0, 0, 0, 0.25F);
             expectVertex(slot->localVertices[1], 16, 0, 0.25F, 0.25F);
             expectVertex(slot->localVertices[2], 0, 16, 0, 0);
             expectVertex(slot->localVertices[3], 16, 16, 0.25F, 0);
             EXPECT_EQ(std::vector<uint16_t>(slot->indices, slot->indices + 6), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
         }},
        {"a mesh stores the data's y negated, its texture coordinates inside its region",
         [&] {
             QZSlot *slot = slotOf(duo, "m");
             ASSERT_EQ(slot->vertexCount, 4);
             expectVertex(slot->localVertices[0], 0, 0, 48.0F / 64, 0);
             expectVertex(slot->localVertices[3], 20, -20, 1, 0.25F);
             EXPECT_EQ(std::vector<uint16_t>(slot->indices, slot->indices + 6), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
             // White, whatever the slot's colour.
             EXPECT_EQ(slot->localVertices[2].color, (middleware::ColorB{255, 255, 255, 255}));
         }},
        {"a rotated region maps u through 1 - tv and v through tu",
         [&] {
             QZSlot *slot = slotOf(duo, "r");
             ASSERT_EQ(slot->vertexCount, 3);
             // Region (0, 16, 30, 50) on the 64 x 64 page; vertex 0 has (tu, tv) = (0.25, 0.5).
             expectVertex(slot->localVertices[0], 0, 0, ((1 - 0.5F) * 30 + 0) / 64, (0.25F * 50 + 16) / 64);
             expectVertex(slot->localVertices[1], 10, 0, ((1 - 0.0F) * 30) / 64, (1 * 50.0F + 16) / 64);
             expectVertex(slot->localVertices[2], 0, -10, ((1 - 1.0F) * 30) / 64, (0 * 50.0F + 16) / 64);
         }},
        {"an unweighted mesh without deform values reports empty bounds",
         [&] {
             QZSlot *slot = slotOf(duo, "m");
             EXPECT_EQ(slot->boundsWidth, -1999998.0F);
             EXPECT_EQ(slot->boundsHeight, -1999998.0F);
         }},
        {"a mesh of 4 vertices after one of 10 keeps the arrays and reports 4",
         [&] {
             QZSlot *slot = slotOf(duo, "t");
             ASSERT_EQ(slot->vertexCount, 10);
             ASSERT_EQ(slot->indexCount, 24);
             const QZSlot::Vertex *vertices = slot->localVertices;
             const uint16_t *indices = slot->indices;
             slot->setDisplayIndex(1);
             duo->armature()->advanceTime(0);
             EXPECT_EQ(slot->vertexCount, 4);
             EXPECT_EQ(slot->indexCount, 6);
             EXPECT_EQ(slot->localVertices, vertices);
             EXPECT_EQ(slot->indices, indices);
             expectVertex(slot->localVertices[3], 5, -5, 1, 0.25F);
         }},
        {"a weighted mesh sums its bones' placements of its points, then is placed by identity with y flipped",
         [&] {
             QZSlot *slot = QZSlot::cast(bin->armature()->getSlot("w"));
             ASSERT_NE(slot, nullptr);
             ASSERT_EQ(slot->vertexCount, 3);
             // Bones root (identity) and arm (at x 20), in the data: (1, 2); 0.5 (3, 4) + 0.5 (5 + 20, 6); (7 + 20,
             // 8). On a y-up screen they lie as far below the origin: stored with y negated, flipped back on drawing.
             EXPECT_NEAR(slot->localVertices[0].x, 1, kEps);
             EXPECT_NEAR(slot->localVertices[0].y, 2, kEps);
             EXPECT_NEAR(slot->localVertices[1].x, 14, kEps);
             EXPECT_NEAR(slot->localVertices[1].y, 5, kEps);
             EXPECT_NEAR(slot->localVertices[2].x, 27, kEps);
             EXPECT_NEAR(slot->localVertices[2].y, 8, kEps);
             EXPECT_NEAR(slot->boundsWidth, 26, kEps);
             EXPECT_NEAR(slot->boundsHeight, 6, kEps);
             EXPECT_EQ(slot->localMatrix.m[5], -1.0F);
             EXPECT_TRUE(std::signbit(slot->localMatrix.m[4]));
         }},
        {"a weighted vertex whose bones are all missing lands at (0, -0)",
         [&] {
             QZSlot *slot = QZSlot::cast(bin->armature()->getSlot("w"));
             ASSERT_NE(slot, nullptr);
             for (auto &bone : slot->getDeformVertices()->bones) bone = nullptr;
             slot->_updateMesh();
             EXPECT_EQ(slot->localVertices[0].x, 0.0F);
             EXPECT_EQ(slot->localVertices[0].y, 0.0F);
             EXPECT_TRUE(std::signbit(slot->localVertices[0].y));
         }},
        {"the colour bytes are the colour transform's multipliers, truncated",
         [&] {
             EXPECT_EQ(slotOf(duo, "b")->color, (middleware::ColorB{255, 255, 255, 127}));
             EXPECT_EQ(slotOf(duo, "a")->color, (middleware::ColorB{255, 255, 255, 255}));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
}

TEST_F(DragonBonesSlotTest, TransformsTakeTheGlobalMatrixWithTheYColumnNegatedAndThePivotTakenOff) {
    dragonBones::QZArmatureDisplay *duo = build("duo");
    ASSERT_NE(duo, nullptr);
    QZSlot *slot = slotOf(duo, "b");
    const dragonBones::Matrix &m = slot->globalTransformMatrix;
    const float *l = slot->localMatrix.m;
    EXPECT_FLOAT_EQ(l[0], m.a);
    EXPECT_FLOAT_EQ(l[1], m.b);
    EXPECT_FLOAT_EQ(l[4], -m.c);
    EXPECT_FLOAT_EQ(l[5], -m.d);
    // The default pivot is the image's centre: 8 across, 16 - 8 up.
    EXPECT_NEAR(l[12], m.tx - (8 * m.a - 8 * m.c), 1e-4);
    EXPECT_NEAR(l[13], m.ty - (8 * m.b - 8 * m.d), 1e-4);
    slot->updateWorldMatrix();
    EXPECT_FALSE(slot->worldMatrixDirty);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(slot->worldMatrix.m[i], l[i]) << i;
}

// An image whose pivot is not its centre, on a bone at (10, 4) of the data (y down): the pivot (0.25, 0.75) is a
// quarter across and three quarters down the image's frame, and lands on the bone. "plain" is a 16 x 8 region: its
// top left corner at (10 - 4, 4 - 6) = (6, -2). "trim" is a 12 x 6 region cut from a 16 x 8 frame whose top left
// corner lies 2 left of and 1 above it: the frame's corner at (6, -2), the region's at (8, -1). Each quad corner's
// texture coordinates say which point of the region it shows; that point must be where the data puts it, on the
// screen of an engine whose y axis points up (the data mirrored) and of one whose y axis points down.
TEST_F(DragonBonesSlotTest, AnImagePivotOffItsCentreLandsOnTheBoneWhicheverWayTheEngineYAxisPoints) {
    ASSERT_NE(factory->parseDragonBonesData(R"({"name": "piv", "version": "5.5", "frameRate": 10, "armature": [
        {"name": "piv", "bone": [{"name": "root"}, {"name": "arm", "parent": "root", "transform": {"x": 10, "y": 4}}],
         "slot": [{"name": "plain", "parent": "arm"}, {"name": "trim", "parent": "arm"}],
         "skin": [{"slot": [{"name": "plain", "display": [{"name": "plain", "pivot": {"x": 0.25, "y": 0.75}}]},
                            {"name": "trim", "display": [{"name": "trim", "pivot": {"x": 0.25, "y": 0.75}}]}]}],
         "animation": [{"name": "idle", "duration": 10}]}]})",
                                            "piv"),
              nullptr);
    ASSERT_NE(factory->parseTextureAtlasData(R"({"name": "piv", "imagePath": "piv.png", "width": 64, "height": 64,
        "SubTexture": [{"name": "plain", "x": 0, "y": 0, "width": 16, "height": 8},
                       {"name": "trim", "x": 16, "y": 16, "width": 12, "height": 6,
                        "frameX": -2, "frameY": -1, "frameWidth": 16, "frameHeight": 8}]})",
                                             middlewarePage.get(), "piv"),
              nullptr);
    struct Region {
        const char *slot;
        double pageX, pageY, width, height; // on the 64 x 64 page
        double left, top;                   // the region's top left corner in the data
    } regions[] = {{"plain", 0, 0, 16, 8, 6, -2}, {"trim", 16, 16, 12, 6, 8, -1}};
    const bool previousYDown = dragonBones::DragonBones::yDown;
    for (const bool yDown : {false, true}) {
        dragonBones::DragonBones::yDown = yDown;
        dragonBones::QZArmatureDisplay *display = factory->buildArmatureDisplay("piv", "piv");
        ASSERT_NE(display, nullptr);
        display->armature()->advanceTime(0);
        for (const Region &region : regions) {
            SCOPED_TRACE(std::string(yDown ? "y down, " : "y up, ") + region.slot);
            QZSlot *slot = slotOf(display, region.slot);
            ASSERT_NE(slot, nullptr);
            ASSERT_EQ(slot->vertexCount, 4);
            slot->updateWorldMatrix();
            const float *m = slot->worldMatrix.m;
            for (int i = 0; i < 4; ++i) {
                const QZSlot::Vertex &v = slot->localVertices[i];
                // The region's point this corner shows, then where the data puts it.
                const double across = (v.u * 64 - region.pageX) / region.width;
                const double down = (v.v * 64 - region.pageY) / region.height;
                const double x = region.left + across * region.width;
                const double y = region.top + down * region.height;
                EXPECT_NEAR(m[0] * v.x + m[4] * v.y + m[12], x, 1e-4) << i;
                EXPECT_NEAR(m[1] * v.x + m[5] * v.y + m[13], yDown ? y : -y, 1e-4) << i;
            }
        }
        display->dispose();
        factory->update(0);
    }
    dragonBones::DragonBones::yDown = previousYDown;
}

TEST_F(DragonBonesSlotTest, MeshCountsAndOffsetsPastTheArraysSkipTheMesh) {
    dragonBones::QZArmatureDisplay *duo = build("duo");
    ASSERT_NE(duo, nullptr);
    QZSlot *slot = slotOf(duo, "m");
    auto *data = const_cast<dragonBones::VerticesData *>(slot->getDeformVertices()->verticesData);
    ASSERT_NE(data, nullptr);
    std::vector<int16_t> &ints = data->data->intArray;
    const unsigned offset = data->offset;
    struct Damage {
        const char *what;
        std::size_t at;
        int16_t value;
    };
    const std::vector<Damage> damages = {
        {"vertex count past the floats", offset + dragonBones::MESH_VERTEX_COUNT, 30000},
        {"triangle count past the ints", offset + dragonBones::MESH_TRIANGLE_COUNT, 30000},
        {"float offset past the floats", offset + dragonBones::MESH_FLOAT_ARRAY_OFFSET, 32000},
        {"negative vertex count", offset + dragonBones::MESH_VERTEX_COUNT, -4},
        {"an index past the vertices", offset + dragonBones::MESH_VERTEX_INDICES, 9},
    };
    dbtest::ErrorLines errors;
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.what);
        const int16_t kept = ints[damage.at];
        ints[damage.at] = damage.value;
        errors.lines.clear();
        slot->_updateFrame();
        EXPECT_EQ(slot->vertexCount, 0);
        EXPECT_EQ(slot->indexCount, 0);
        EXPECT_TRUE(errors.contains("display skipped")) << errors.all();
        slot->_updateMesh(); // reads nothing either
        ints[damage.at] = kept;
    }
    slot->_updateFrame();
    EXPECT_EQ(slot->vertexCount, 4);
}

TEST_F(DragonBonesSlotTest, ADisposedArmatureReturnsItsSlotsClearedToThePool) {
    dragonBones::QZArmatureDisplay *duo = build("duo");
    ASSERT_NE(duo, nullptr);
    std::vector<dragonBones::BaseObject *> returned;
    dragonBones::BaseObject::setObjectRecycleOrDestroyCallback([&](dragonBones::BaseObject *object, int kind) {
        if (kind == 0 && QZSlot::cast(dynamic_cast<dragonBones::Slot *>(object)) != nullptr) returned.push_back(object);
    });
    QZSlot *slot = slotOf(duo, "a");
    const std::size_t slots = duo->armature()->getSlots().size();
    duo->dispose();
    factory->update(0); // the runtime's step returns the armature
    dragonBones::BaseObject::setObjectRecycleOrDestroyCallback(nullptr);
    EXPECT_EQ(returned.size(), slots);
    EXPECT_TRUE(slot->isInPool());
    EXPECT_EQ(slot->vertexCount, 0);
    EXPECT_EQ(slot->localVertices, nullptr);
    EXPECT_TRUE(slot->worldMatrixDirty);
    // A new build takes the pooled slot again.
    dragonBones::QZArmatureDisplay *again = build("duo");
    ASSERT_NE(again, nullptr);
    bool reused = false;
    for (dragonBones::Slot *s : again->armature()->getSlots()) reused = reused || s == slot;
    EXPECT_TRUE(reused);
}

} // namespace
} // namespace qz::test
