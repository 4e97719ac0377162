/*
 * Plays an animation from data in an earlier form of the format and checks what each part of it
 * does to the armature at chosen times: the bone's matrix, slot "c"'s display and colour, and the
 * draw order. The second test damages the draw order in the same data and expects one logged
 * complaint and an armature that still plays. Both dispose of the armature and then advance the
 * core by zero, which completes the disposal while the factory still exists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DragonBonesFixtures.h"
#include "DragonBonesTestSupport.h"

namespace db = dragonBones;

namespace {

std::vector<std::string> drawOrder(const db::Armature* armature) {
    std::vector<std::string> names;
    for (const db::Slot* slot : armature->getSlots()) {
        names.push_back(slot->getName());
    }
    return names;
}

}  // namespace

TEST(DragonBonesEarlierForm, WholeTransformFramesSlotFramesAndDrawOrder) {
    dbtest::TestFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(dbtest::kEarlierFormJson), nullptr);
    db::Armature* armature = factory.buildArmature("earlier");
    ASSERT_NE(armature, nullptr);
    auto* c = static_cast<dbtest::RecordingSlot*>(armature->getSlot("c"));
    EXPECT_EQ(drawOrder(armature), (std::vector<std::string>{"a", "b", "c"}));

    armature->getAnimation()->play("old");
    armature->advanceTime(0.25f);  // frame 2.5: a quarter of the bone's tween, before the colour's end
    // With no skew, the entries are a = 1.5 cos 22.5° = 1.386, b = 1.5 sin 22.5° = 0.574, c =
    // -0.383, d = 0.924, tx = 13 and ty = 1.
    const auto expected =
        dbtest::Affine::fromPose(10 + 2 + 1, 1, 22.5 * dbtest::kDeg, 0, 1.5, 1);
    const db::Matrix& arm = armature->getBone("arm")->globalTransformMatrix;
    EXPECT_TRUE(dbtest::matrixNear(arm, expected, 1e-5));
    EXPECT_EQ(c->getDisplayIndex(), 0);
    EXPECT_NEAR(c->lastColor.alphaMultiplier, 0.5f, 1e-6);
    EXPECT_EQ(drawOrder(armature), (std::vector<std::string>{"a", "b", "c"}));

    armature->advanceTime(0.5f);  // frame 7.5: "a" moved two places on, "c" shown its second display
    EXPECT_EQ(c->getDisplayIndex(), 1);
    EXPECT_NEAR(c->lastColor.alphaMultiplier, 0.0f, 1e-6);
    EXPECT_EQ(drawOrder(armature), (std::vector<std::string>{"b", "c", "a"}));
    armature->dispose();
    factory.getDragonBones()->advanceTime(0.0f);
}

TEST(DragonBonesEarlierForm, DrawOrderThatDoesNotFitIsLeftOut) {
    std::string json = dbtest::kEarlierFormJson;
    // The entry moves slot 0 by two places, which takes "a" to the end of three slots; seven
    // places would run past it.
    json.replace(json.find("[0, 2]"), 6, "[0, 7]");
    dbtest::TestFactory factory;
    dbtest::ErrorLines errors;
    ASSERT_NE(factory.parseDragonBonesData(json.c_str()), nullptr);
    EXPECT_TRUE(errors.contains("draw order that does not fit")) << errors.all();
    db::Armature* armature = factory.buildArmature("earlier");
    armature->getAnimation()->play("old");
    // One step of 0.75 s reaches the frame where the test above finds b, c, a.
    armature->advanceTime(0.75f);
    EXPECT_EQ(drawOrder(armature), (std::vector<std::string>{"a", "b", "c"}));
    armature->dispose();
    factory.getDragonBones()->advanceTime(0.0f);
}
