/*
 * Builds armatures from JSON through a test factory and checks two things: slots that display a
 * whole child armature, and hit tests against bounding boxes carried by bones. A child armature
 * belongs to the slot that shows it, so it is posed, stepped and disposed through its parent and
 * not by the test. Disposal takes effect on the next factory step, which is why tests call
 * `advanceTime(0.0f)` after `dispose()`, passing no time but letting the queued objects go.
 */
#include <gtest/gtest.h>

#include "DragonBonesFixtures.h"
#include "DragonBonesTestSupport.h"

namespace db = dragonBones;

TEST(DragonBonesNested, ChildArmatureFollowsItsSlotAndLeavesWithIt) {
    dbtest::TestFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(dbtest::kNestedJson), nullptr);
    db::Armature* outer = factory.buildArmature("outer");
    ASSERT_NE(outer, nullptr);
    db::Slot* holder = outer->getSlot("holder");
    db::Armature* inner = holder->getChildArmature();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getName(), "inner");
    EXPECT_EQ(inner->getParent(), holder);
    EXPECT_EQ(holder->getDisplay(), inner->getDisplay()) << "the slot shows the child's display";
    EXPECT_EQ(holder->getTextureData(), nullptr);
    EXPECT_EQ(inner->getAnimation()->getLastAnimationName(), "spin") << "a child plays its default animation";

    factory.getClock()->add(outer);
    EXPECT_EQ(inner->getClock(), factory.getClock()) << "the child shares the clock without joining it";
    // The single entry is `outer`. A child listed here as well would be stepped by the clock and
    // again by its parent.
    EXPECT_EQ(factory.getClock()->getAnimatables().size(), 1u);
    factory.getDragonBones()->advanceTime(0.5f);
    // This reference points into a bone of `inner`, so it is read only before the skin change
    // below disposes that armature.
    const db::Matrix& hub = inner->getBone("hub")->globalTransformMatrix;
    EXPECT_NEAR(hub.a, std::cos(dbtest::kPi / 4), 1e-5) << "advanced once, by its parent";
    EXPECT_NEAR(hub.b, std::sin(dbtest::kPi / 4), 1e-5);

    // Another skin gives the slot an image: the child armature is disposed.
    ASSERT_TRUE(factory.replaceSkin(outer, outer->getArmatureData()->getSkin("plain")));
    EXPECT_EQ(holder->getChildArmature(), nullptr);
    EXPECT_EQ(holder->getDisplay(), holder->getRawDisplay());
    // The slot lets go of the child at once, but the child reaches its pool only in this step.
    // `inner` can still be asked afterwards because a pool with room keeps the object instead of
    // deleting it.
    factory.getDragonBones()->advanceTime(0.0f);
    EXPECT_TRUE(inner->isInPool());

    // The default skin brings a new child back; disposing the parent takes it along.
    ASSERT_TRUE(factory.replaceSkin(outer, outer->getArmatureData()->getDefaultSkin()));
    db::Armature* again = holder->getChildArmature();
    ASSERT_NE(again, nullptr);
    outer->dispose();
    factory.getDragonBones()->advanceTime(0.0f);
    EXPECT_TRUE(outer->isInPool());
    EXPECT_TRUE(again->isInPool());
    // The test never removes `outer` from the clock itself; disposing it has to do that.
    EXPECT_TRUE(factory.getClock()->getAnimatables().empty());
}

TEST(DragonBonesNested, ReplacedAnimationsAndFlip) {
    dbtest::TestFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(dbtest::kNestedJson), nullptr);
    db::Armature* outer = factory.buildArmature("outer");
    db::ArmatureData* innerData = factory.getArmatureData("inner");
    ASSERT_NE(innerData, nullptr);
    EXPECT_FALSE(outer->getAnimation()->hasAnimation("spin"));
    // With false the animations of `inner` are added to those `outer` already has. The later call
    // leaves the argument out and gets the replacing behaviour, so "idle" disappears.
    ASSERT_TRUE(factory.replaceAnimation(outer, innerData, false));
    EXPECT_TRUE(outer->getAnimation()->hasAnimation("spin"));
    EXPECT_TRUE(outer->getAnimation()->hasAnimation("idle")) << "kept without override";
    ASSERT_TRUE(factory.replaceAnimation(outer, innerData));
    EXPECT_FALSE(outer->getAnimation()->hasAnimation("idle"));

    outer->setFlipX(true);
    // Bone matrices are recomputed during an advance, so a step of zero is needed before the flip
    // shows. Mirroring x negates both `a` and `tx`, while the animation time stays put. The
    // armature is not on the clock here and is stepped directly.
    outer->advanceTime(0.0f);
    const db::Matrix& base = outer->getBone("base")->globalTransformMatrix;
    EXPECT_FLOAT_EQ(base.a, -1.0f);
    EXPECT_FLOAT_EQ(base.tx, -5.0f);
    outer->dispose();
    factory.getDragonBones()->advanceTime(0.0f);
}

TEST(DragonBonesNested, ArmaturesThatShowThemselvesStopThere) {
    // "self" shows itself; "ping" and "pong" show each other.
    const char* json = R"({"name": "loops", "armature": [
      {"name": "self", "bone": [{"name": "b"}], "slot": [{"name": "s", "parent": "b"}],
       "skin": [{"slot": [{"name": "s", "display": [{"type": "armature", "name": "self"}]}]}]},
      {"name": "ping", "bone": [{"name": "b"}], "slot": [{"name": "s", "parent": "b"}],
       "skin": [{"slot": [{"name": "s", "display": [{"type": "armature", "name": "pong"}]}]}]},
      {"name": "pong", "bone": [{"name": "b"}], "slot": [{"name": "s", "parent": "b"}],
       "skin": [{"slot": [{"name": "s", "display": [{"type": "armature", "name": "ping"}]}]}]}]})";
    dbtest::TestFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(json), nullptr);
    // Declared after parsing and before the first build, since the message checked below comes
    // from building.
    dbtest::ErrorLines errors;
    db::Armature* self = factory.buildArmature("self");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->getSlot("s")->getChildArmature(), nullptr);
    EXPECT_TRUE(errors.contains("'self' would show itself")) << errors.all();

    db::Armature* ping = factory.buildArmature("ping");
    ASSERT_NE(ping, nullptr);
    db::Armature* pong = ping->getSlot("s")->getChildArmature();
    ASSERT_NE(pong, nullptr);
    EXPECT_EQ(pong->getName(), "pong");
    // Building "ping" creates "pong" for its slot, and the slot of that "pong" asks for "ping"
    // again, which is already being built above it. That slot stays without a child, so the
    // nesting ends instead of recursing forever.
    EXPECT_EQ(pong->getSlot("s")->getChildArmature(), nullptr) << "the loop stops at the second level";
    self->dispose();
    // Only the two armatures built directly are disposed; `pong` goes with the slot of `ping`.
    ping->dispose();
    factory.getDragonBones()->advanceTime(0.0f);
}

TEST(DragonBonesNested, BoundingBoxesFollowTheirBones) {
    const char* json = R"({"name": "boxes", "frameRate": 10, "armature": [{"name": "boxes",
      "bone": [{"name": "b", "transform": {"x": 100}}],
      "slot": [{"name": "box", "parent": "b"}, {"name": "round", "parent": "b"}],
      "skin": [{"slot": [
        {"name": "box", "display": [{"type": "boundingBox", "subType": "rectangle", "name": "r", "width": 20, "height": 10}]},
        {"name": "round", "display": [{"type": "boundingBox", "subType": "polygon", "name": "p",
                                       "vertices": [0, -40, 10, -30, 0, -20]}]}]}],
      "animation": [{"name": "slide", "duration": 10,
        "bone": [{"name": "b", "translateFrame": [{"duration": 10, "x": 50}]}]}]}]})";
    dbtest::TestFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(json), nullptr);
    db::Armature* armature = factory.buildArmature("boxes");
    ASSERT_NE(armature, nullptr);
    db::Slot* box = armature->getSlot("box");
    ASSERT_NE(box->getBoundingBoxData(), nullptr);
    // No advance comes before these hit tests, so building must already have posed the bones. Bone
    // "b" is at x 100, so the point is (5, 2) in its space, within the half sizes 10 and 5 of the
    // rectangle. The next point is (30, 0) there and misses.
    EXPECT_EQ(armature->containsPoint(105, 2), box);
    EXPECT_EQ(armature->containsPoint(130, 0), nullptr);
    EXPECT_EQ(armature->containsPoint(103, -30), armature->getSlot("round"));
    // In bone space this is (9, -38). It lies within the triangle's extents, x 0 to 10 and y -40
    // to -20, but the edge from (0, -40) to (10, -30) has only reached x 2 at that height. A test
    // of extents alone would wrongly hit.
    EXPECT_EQ(armature->containsPoint(109, -38), nullptr) << "outside the polygon's slanted edge";

    armature->getAnimation()->play("slide");
    armature->advanceTime(0.1f);
    // The only key frame holds an offset of 50 for the whole animation, so the first step already
    // puts the bone at 100 + 50 = 150. Now 155 is 5 from the bone and hits, while 105 is 45 to its
    // left and misses.
    EXPECT_EQ(armature->containsPoint(155, 0), box);
    EXPECT_EQ(armature->containsPoint(105, 2), nullptr);
    armature->dispose();
    factory.getDragonBones()->advanceTime(0.0f);
}
