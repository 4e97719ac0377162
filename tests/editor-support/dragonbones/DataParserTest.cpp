/*
 * Checks what the readers build from fixture data: JSON skeletons, an atlas and a binary file. The
 * fixture tests parse one JSON text afresh and look first at the object tree, then at the packed
 * arrays that meshes, weights and timelines point into by offset. Reading those arrays takes two
 * hops: an object holds the offset of a header in the integer or timeline array, and that header
 * holds the position of the values in another array. The tween, atlas and binary tests stand
 * alone, and the binary one also plays an animation to show that the loaded arrays drive a pose.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DragonBonesBinaryWriter.h"
#include "editor-support/dragonbones/animation/TimelineSampler.h"
#include "DragonBonesFixtures.h"
#include "DragonBonesTestSupport.h"

namespace db = dragonBones;

namespace {

// Gives every test its own factory and a newly parsed chain, so nothing a test does to the data
// reaches the next one.
class ParsedChain : public ::testing::Test {
protected:
    // A fatal assertion in SetUp makes GoogleTest skip the test body, so the tests use both
    // pointers without checking them again.
    void SetUp() override {
        data = factory.parseDragonBonesData(dbtest::kChainJson, "hero");
        ASSERT_NE(data, nullptr);
        armature = data->getArmature("chain");
        ASSERT_NE(armature, nullptr);
    }
    dbtest::TestFactory factory;
    db::DragonBonesData* data = nullptr;
    db::ArmatureData* armature = nullptr;
};

}  // namespace

TEST_F(ParsedChain, ArmatureBonesSlotsAndSkins) {
    EXPECT_EQ(data->name, "chain");
    EXPECT_EQ(data->frameRate, 10u);
    EXPECT_EQ(data->getArmatureNames(), std::vector<std::string>{"chain"});
    EXPECT_EQ(armature->getParent(), data);
    EXPECT_FLOAT_EQ(armature->getAABB()->width, 120.0f);

    // The root must come first in the sorted list, since a bone's pose builds on its parent's.
    ASSERT_EQ(armature->sortedBones.size(), 3u);
    EXPECT_EQ(armature->sortedBones[0]->name, "root");
    const db::BoneData* mid = armature->getBone("mid");
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->parent, armature->getBone("root"));
    EXPECT_FLOAT_EQ(mid->length, 50.0f);
    // The JSON gives skX and skY in degrees, both 30. The data holds radians, and equal angles
    // mean a pure rotation, hence the zero skew on the next line.
    EXPECT_NEAR(mid->transform.rotation, 30.0 * dbtest::kDeg, 1e-6);
    EXPECT_NEAR(mid->transform.skew, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(armature->getBone("tip")->transform.scaleX, 1.5f);

    const db::SlotData* hand = armature->getSlot("hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->blendMode, db::BlendMode::Add);
    EXPECT_EQ(hand->displayIndex, 1);
    // The slot gives no z-order of its own. The 1 is its place in the slot list, after "body" at
    // 0.
    EXPECT_EQ(hand->zOrder, 1);
    EXPECT_FLOAT_EQ(armature->getSlot("body")->color->alphaMultiplier, 0.5f);

    db::SkinData* skin = armature->getDefaultSkin();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->name, "default") << "an unnamed skin is the default one";
    ASSERT_EQ(skin->getDisplays("hand")->size(), 2u);
    // This display has no "type" in the JSON and is read as an image, which the type check below
    // confirms.
    auto* body = static_cast<db::ImageDisplayData*>(skin->getDisplay("body", "body.png"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->type, db::DisplayType::Image);
    EXPECT_FLOAT_EQ(body->pivot.x, 0.25f);
    EXPECT_EQ(armature->getAnimationNames(), (std::vector<std::string>{"move", "a", "b", "loop"}));
    // "move" is listed first, so this also shows that the default action wins over list order.
    EXPECT_EQ(armature->getDefaultAnimation(), armature->getAnimation("a")) << "the default action's animation";
}

TEST_F(ParsedChain, MeshVerticesLieInTheIntAndFloatArrays) {
    // An empty skin name finds the mesh in the default skin. The weights test reaches the same
    // skin as "default".
    const db::MeshDisplayData* cloth = armature->getMesh("", "skin", "cloth");
    ASSERT_NE(cloth, nullptr);
    const unsigned o = cloth->vertices.offset;
    const auto& ints = data->intArray;
    const auto& floats = data->floatArray;
    // Four header integers and 2 triangles of 3 indices make 10. The check is fatal because the
    // iterators below would otherwise run past the end.
    ASSERT_LE(o + 10, ints.size());
    EXPECT_EQ(ints[o + db::MESH_VERTEX_COUNT], 4);
    EXPECT_EQ(ints[o + db::MESH_TRIANGLE_COUNT], 2);
    EXPECT_EQ(ints[o + db::MESH_WEIGHT_OFFSET], -1);
    const std::vector<int16_t> indices(ints.begin() + o + 4, ints.begin() + o + 10);
    EXPECT_EQ(indices, (std::vector<int16_t>{0, 1, 2, 1, 3, 2}));
    // The header stores the offset in a signed 16-bit integer. Casting to unsigned keeps offsets
    // from 32768 to 65535 from turning negative.
    const std::size_t f = static_cast<uint16_t>(ints[o + db::MESH_FLOAT_ARRAY_OFFSET]);
    // 4 vertices take 8 floats of positions followed by 8 of texture coordinates.
    ASSERT_LE(f + 16, floats.size());
    const std::vector<float> positions(floats.begin() + f, floats.begin() + f + 8);
    const std::vector<float> uvs(floats.begin() + f + 8, floats.begin() + f + 16);
    EXPECT_EQ(positions, (std::vector<float>{0, 0, 20, 0, 0, 20, 20, 20}));
    EXPECT_EQ(uvs, (std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1}));
    EXPECT_EQ(cloth->vertices.weight, nullptr);
    EXPECT_EQ(cloth->vertices.data, data);
}

TEST_F(ParsedChain, WeightsHoldEachPointInItsBonesBindSpace) {
    const db::MeshDisplayData* mesh = armature->getMesh("default", "skin", "weighted");
    ASSERT_NE(mesh, nullptr);
    const db::WeightData* weight = mesh->vertices.weight;
    ASSERT_NE(weight, nullptr);
    // Counts vertex and bone pairs, not vertices: the three vertices have 1, 2 and 1 bones, which
    // makes 4.
    EXPECT_EQ(weight->count, 4u);
    ASSERT_EQ(weight->bones.size(), 2u);
    EXPECT_EQ(weight->bones[0], armature->getBone("root"));
    EXPECT_EQ(weight->bones[1], armature->getBone("mid"));
    const auto& ints = data->intArray;
    const unsigned w = weight->offset;
    EXPECT_EQ(ints[mesh->vertices.offset + db::MESH_WEIGHT_OFFSET], static_cast<int16_t>(w));
    // Two header integers and two bone indices come first, so the per-vertex list starts at w + 4.
    // Its 7 entries are 3 counts and 4 bone indices, grouped as (1, 0), (2, 0, 1), (1, 1).
    EXPECT_EQ(ints[w + db::WEIGHT_BONE_COUNT], 2);
    // Per vertex: its bone count and its bones' indices in the weight's bone list.
    const std::vector<int16_t> perVertex(ints.begin() + w + 4, ints.begin() + w + 4 + 7);
    EXPECT_EQ(perVertex, (std::vector<int16_t>{1, 0, 2, 0, 1, 1, 1}));
    // (15, 0) under the root bound at x = 10; (60, 0) under the root and under mid, bound at (60, 0) turned a
    // quarter; (60, 10) under mid, 10 along its bound x axis.
    const std::size_t f = static_cast<uint16_t>(ints[w + db::WEIGHT_FLOAT_OFFSET]);
    // Each of the 4 pairs takes three floats: x, y and weight.
    const std::vector<float> points(data->floatArray.begin() + f, data->floatArray.begin() + f + 12);
    const std::vector<float> expected = {5, 0, 1, 50, 0, 0.25f, 0, 0, 0.75f, 10, 0, 1};
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i], expected[i], 1e-5) << i;
    }
}

TEST_F(ParsedChain, TimelinesByBoneAndSlot) {
    db::AnimationData* move = armature->getAnimation("move");
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->frameCount, 20u);
    // 20 frames at 10 a second last 2 seconds.
    EXPECT_FLOAT_EQ(move->duration, 2.0f);
    EXPECT_EQ(move->getParent(), armature);
    ASSERT_NE(move->getBoneTimelines("root"), nullptr);
    EXPECT_EQ(move->getBoneTimelines("root")->front()->type, db::TimelineType::BoneTranslate);
    EXPECT_EQ(move->getBoneTimelines("mid")->front()->type, db::TimelineType::BoneRotate);
    EXPECT_EQ(move->getBoneTimelines("tip")->front()->type, db::TimelineType::BoneScale);
    ASSERT_NE(move->getSlotTimelines("skin"), nullptr);
    EXPECT_EQ(move->getSlotTimelines("skin")->front()->type, db::TimelineType::SlotDeform);
    EXPECT_EQ(move->getSlotTimelines("hand")->front()->type, db::TimelineType::SlotDisplay);
    EXPECT_EQ(move->getSlotTimelines("body")->front()->type, db::TimelineType::SlotColor);

    // The rotate timeline's header and key frames.
    const db::TimelineData* rotate = move->getBoneTimelines("mid")->front();
    const auto& t = data->timelineArray;
    // The header is followed by one frame offset per key frame, three here, and all must lie
    // inside the array before it is indexed.
    ASSERT_LE(rotate->offset + db::TIMELINE_FRAME_OFFSET + 3, t.size());
    EXPECT_EQ(t[rotate->offset + db::TIMELINE_KEY_FRAME_COUNT], 3);
    EXPECT_EQ(t[rotate->offset + db::TIMELINE_FRAME_VALUE_COUNT], 2);
    const int16_t* second = &data->frameArray[t[rotate->offset + db::TIMELINE_FRAME_OFFSET + 1]];
    EXPECT_EQ(second[db::FRAME_POSITION], 10);
    EXPECT_EQ(second[db::FRAME_TWEEN_TYPE], static_cast<int16_t>(db::TweenType::Line));
    // With 2 values per key frame, index 4 is the first value of the third key. Its -170 degrees
    // is stored as 190, so the tween from 90 turns 100 degrees forward instead of 260 back.
    const float* values = &data->frameFloatArray[t[rotate->offset + db::TIMELINE_FRAME_VALUE_OFFSET]];
    EXPECT_NEAR(values[4], 190.0 * dbtest::kDeg, 1e-5) << "the half turn crossed the short way";

    db::AnimationData* loop = armature->getAnimation("loop");
    EXPECT_EQ(loop->playTimes, 0u);
    // The JSON has two frames, but the first carries no event or sound and leaves no entry. The
    // second starts at 5, after the first one's duration, and lists its event before its sound.
    ASSERT_EQ(loop->actionFrames.size(), 1u);
    EXPECT_EQ(loop->actionFrames[0].frameStart, 5u);
    ASSERT_EQ(loop->actionFrames[0].actions.size(), 2u);
    EXPECT_EQ(loop->actionFrames[0].actions[0]->type, db::ActionType::Frame);
    EXPECT_EQ(loop->actionFrames[0].actions[0]->bone, armature->getBone("tip"));
    EXPECT_EQ(loop->actionFrames[0].actions[1]->type, db::ActionType::Sound);
}

TEST(DragonBonesTween, EasingAndCurvesAtKnownPoints) {
    using db::TweenType;
    const float curve[] = {0.25f, 0.1f, 0.25f, 1.0f};
    // Two segments through the anchor (0.5, 0.2): straight lines when the control points lie on them.
    const float twoSegments[] = {0.25f, 0.1f, 0.4f, 0.16f, 0.5f, 0.2f, 0.6f, 0.36f, 0.75f, 0.6f};
    // count is the number of floats in curve: 4 for one segment's two control points, 10 for two
    // segments with an anchor between, the ends (0, 0) and (1, 1) being implied. An easing below 1
    // mixes with linear: QuadOut at 0.5 gives 0.75, and half easing gives 0.5 + 0.5 * 0.25 =
    // 0.625. The long Curve row picks t = 1/3 first and works out both coordinates from it, about
    // x = 0.204 and y = 0.304, so the expected value needs no solver.
    struct Case {
        TweenType type;
        float easing;
        const float* curve;
        unsigned count;
        float p;
        float expected;
    } cases[] = {
        {TweenType::None, 0, nullptr, 0, 0.7f, 0.0f},
        {TweenType::Line, 0, nullptr, 0, 0.7f, 0.7f},
        {TweenType::QuadIn, 1, nullptr, 0, 0.5f, 0.25f},
        {TweenType::QuadOut, 1, nullptr, 0, 0.5f, 0.75f},
        {TweenType::QuadOut, 0.5f, nullptr, 0, 0.5f, 0.625f},
        {TweenType::QuadInOut, 1, nullptr, 0, 0.25f, static_cast<float>(0.5 * (1 - std::cos(0.25 * dbtest::kPi)))},
        {TweenType::Curve, 0, curve, 4, 0.0f, 0.0f},
        {TweenType::Curve, 0, curve, 4, 1.0f, 1.0f},
        // At x(t) = 0.25 the parameter is the root of 0.75 t (1 - t)^2 + 0.75 t^2 (1 - t) + t^3 = 0.25, t = 1/3.
        {TweenType::Curve, 0, curve, 4, static_cast<float>(0.75 / 3 * 4 / 9 + 0.75 / 9 * 2 / 3 + 1.0 / 27),
         static_cast<float>(0.3 / 3 * 4 / 9 + 3.0 / 9 * 2 / 3 + 1.0 / 27)},
        {TweenType::Curve, 0, twoSegments, 10, 0.25f, 0.1f},
        {TweenType::Curve, 0, twoSegments, 10, 0.75f, 0.6f},
        {TweenType::Curve, 0, curve, 3, 0.4f, 0.4f},  // a broken curve is linear
    };
    // The check is not fatal, so one failing row still lets the others run, and the message tells
    // them apart by type and progress.
    for (const Case& c : cases) {
        EXPECT_NEAR(db::timeline::tweenProgress(c.type, c.easing, c.curve, c.count, c.p), c.expected, 1e-5)
            << static_cast<int>(c.type) << " at " << c.p;
    }
}

TEST(DragonBonesAtlas, SubTexturesFramesAndRotation) {
    // Borrowed, as it goes back to the pool at the end: a pool must never hold an object of this scope.
    db::TextureAtlasData& atlas = *db::BaseObject::borrowObject<db::TextureAtlasData>();
    ASSERT_TRUE(db::JSONDataParser::getInstance()->parseTextureAtlasData(dbtest::kAtlasJson, atlas));
    EXPECT_EQ(atlas.name, "chain");
    EXPECT_EQ(atlas.imagePath, "chain.png");
    EXPECT_EQ(atlas.width, 128u);
    ASSERT_EQ(atlas.textures.size(), 4u);
    db::TextureData* body = atlas.getTexture("body.png");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->rotated);
    EXPECT_EQ(body->getParent(), &atlas);
    // The region keeps the width and height written in the JSON, even for a rotated texture.
    // getAtlasRect swaps them below.
    EXPECT_FLOAT_EQ(body->region.width, 30.0f);
    EXPECT_FLOAT_EQ(body->region.height, 50.0f);
    // A rotated 30 x 50 region covers 50 x 30 pixels of the atlas image.
    const db::Rectangle covered = body->getAtlasRect();
    EXPECT_FLOAT_EQ(covered.x, 2.0f);
    EXPECT_FLOAT_EQ(covered.y, 4.0f);
    EXPECT_FLOAT_EQ(covered.width, 50.0f);
    EXPECT_FLOAT_EQ(covered.height, 30.0f);
    const db::TextureData* open = atlas.getTexture("open");
    ASSERT_NE(open->getFrame(), nullptr);
    EXPECT_FLOAT_EQ(open->getFrame()->x, -2.0f);
    EXPECT_FLOAT_EQ(open->getFrame()->width, 20.0f);
    // Without frame values in the JSON there is no frame at all, rather than one equal to the
    // region.
    EXPECT_EQ(atlas.getTexture("closed")->getFrame(), nullptr);
    EXPECT_FALSE(atlas.getTexture("closed")->rotated);
    // Must stay last, as the texture pointers above belong to this atlas.
    atlas.returnToPool();
}

TEST(DragonBonesBinary, ReadsTheHeaderAndTheArraysItPointsInto) {
    const std::string bytes = dbtest::sampleBinary().bytes();
    dbtest::TestFactory factory;
    dbtest::ErrorLines errors;
    // The length is passed along because the bytes contain zeros, for instance in the version
    // number, and can't be read as a C string.
    db::DragonBonesData* data = factory.parseDragonBonesData(bytes.data(), bytes.size(), "bin");
    ASSERT_NE(data, nullptr) << errors.all();
    EXPECT_TRUE(errors.lines.empty()) << errors.all();
    // The quad takes 4 + 6 integers, the triangle 4 + 3 and its weights 2 + 2 + 7, which makes 28.
    // The floats are 16 + 12 + 12 = 40, and the two timelines take 8 entries each.
    EXPECT_EQ(data->intArray.size(), 28u);
    EXPECT_EQ(data->floatArray.size(), 40u);
    EXPECT_EQ(data->timelineArray.size(), 16u);
    db::ArmatureData* armatureData = data->getArmature("arm");
    ASSERT_NE(armatureData, nullptr);
    const db::MeshDisplayData* weighted = armatureData->getMesh("", "w", "weighted");
    ASSERT_NE(weighted, nullptr);
    ASSERT_NE(weighted->vertices.weight, nullptr);
    EXPECT_EQ(weighted->vertices.weight->count, 4u);
    EXPECT_EQ(weighted->vertices.weight->bones[1], armatureData->getBone("arm"));

    db::Armature* armature = factory.buildArmature("arm", "bin");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("turn");
    // Half a second at 10 frames a second is frame 5 of 10, midway between the two keys.
    armature->advanceTime(0.5f);
    const db::Matrix& m = armature->getBone("arm")->globalTransformMatrix;
    // Half of the quarter turn is pi / 4. The root has no transform, so the bone's global matrix
    // is its own pose at x = 20.
    const auto expected = dbtest::Affine::fromPose(20, 0, dbtest::kPi / 4, 0, 1, 1);
    EXPECT_NEAR(m.a, expected.a, 1e-5);
    EXPECT_NEAR(m.b, expected.b, 1e-5);
    EXPECT_NEAR(m.tx, expected.tx, 1e-5);
    const db::DeformVertices* deform = armature->getSlot("s")->getDeformVertices();
    ASSERT_NE(deform, nullptr);
    // The second key moves the first vertex by (1, 1), so midway it has moved by half of that and
    // the other three stay put.
    EXPECT_EQ(deform->vertices, (std::vector<float>{0.5f, 0.5f, 0, 0, 0, 0, 0, 0}));
    armature->dispose();
}
