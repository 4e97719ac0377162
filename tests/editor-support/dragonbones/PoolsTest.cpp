/*
 * Follows pooled objects from borrowing to return, reuse or deletion, and checks when a disposed
 * armature gives its parts back. Pools, their maximum counts, the limit switch and the recycle
 * callback are static, so they outlive a test and are shared with the others. Tests that count
 * therefore empty the pool first, and changed limits are put back at the end. Returns and
 * deletions are observed through a recorder that stores each callback, which allows questions
 * about objects that no longer exist.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "DragonBonesFixtures.h"
#include "DragonBonesTestSupport.h"

namespace db = dragonBones;

namespace {

// Records the callback's reports while it is in scope: kind 0 for an object that went into its
// pool, 1 for one that was deleted. The callback captures `this`, so a recorder must not be copied
// or moved, and a second one would take over the single callback.
struct Recorded {
    std::vector<std::pair<db::BaseObject*, int>> calls;
    Recorded() {
        db::BaseObject::setObjectRecycleOrDestroyCallback(
            [this](db::BaseObject* object, int kind) { calls.emplace_back(object, kind); });
    }
    // The callback must go before `calls` does, or a later return would write into a dead vector.
    // The limit is switched on again here so that a test left early by a failed ASSERT does not
    // leave it off.
    ~Recorded() {
        db::BaseObject::setObjectRecycleOrDestroyCallback(nullptr);
        db::BaseObject::setPoolLimitEnabled(true);
    }
    // The latest report wins, so an object that was pooled and later deleted gives 1; one never
    // reported gives -1. Pointers are compared and not followed, so deleted objects can be looked
    // up too.
    int kindOf(db::BaseObject* object) const {
        int kind = -1;
        for (const auto& [o, k] : calls) {
            if (o == object) {
                kind = k;
            }
        }
        return kind;
    }
};

}  // namespace

TEST(DragonBonesPools, ReturnedObjectsAreReusedClearedAndReported) {
    Recorded recorded;
    // Starting empty makes the exact pool sizes below hold whatever earlier tests left behind.
    db::BaseObject::clearPool(db::EventObject::getTypeIndex());
    auto* event = db::BaseObject::borrowObject<db::EventObject>();
    event->type = db::EventObject::START;
    event->name = "x";
    // Kept as a reference, so the search at the end of the test sees the list as it is after the
    // deletion.
    const auto& live = db::BaseObject::getAllObjects();
    EXPECT_NE(std::find(live.begin(), live.end(), event), live.end());

    event->returnToPool();
    EXPECT_TRUE(event->isInPool());
    EXPECT_EQ(recorded.kindOf(event), 0);
    EXPECT_EQ(db::BaseObject::getPoolSize(db::EventObject::getTypeIndex()), 1u);
    event->returnToPool();  // a second return is ignored
    EXPECT_EQ(db::BaseObject::getPoolSize(db::EventObject::getTypeIndex()), 1u);

    auto* again = db::BaseObject::borrowObject<db::EventObject>();
    // The pool held just this one object, so borrowing must hand out the same address, with the
    // fields set earlier cleared.
    EXPECT_EQ(again, event);
    EXPECT_FALSE(again->isInPool());
    EXPECT_TRUE(again->type.empty());
    EXPECT_TRUE(again->name.empty());
    again->returnToPool();

    // Clearing deletes what the pool holds and reports each deletion.
    db::BaseObject::clearPool(db::EventObject::getTypeIndex());
    EXPECT_EQ(recorded.kindOf(event), 1);
    EXPECT_EQ(db::BaseObject::getPoolSize(db::EventObject::getTypeIndex()), 0u);
    EXPECT_EQ(std::find(live.begin(), live.end(), event), live.end());
}

TEST(DragonBonesPools, MaximumCountAndTheLimitSwitch) {
    Recorded recorded;
    const auto type = db::UserData::getTypeIndex();
    db::BaseObject::clearPool(type);
    db::BaseObject::setMaxCount(type, 1);
    // All three are borrowed before any is returned; otherwise a later borrow would get the first
    // object back and the pool would never fill up.
    auto* first = db::BaseObject::borrowObject<db::UserData>();
    auto* second = db::BaseObject::borrowObject<db::UserData>();
    auto* third = db::BaseObject::borrowObject<db::UserData>();
    first->returnToPool();
    second->returnToPool();  // the pool is full: deleted
    EXPECT_EQ(recorded.kindOf(first), 0);
    EXPECT_EQ(recorded.kindOf(second), 1);
    EXPECT_EQ(db::BaseObject::getPoolSize(type), 1u);

    // With the limit off a full pool keeps what comes back.
    db::BaseObject::setPoolLimitEnabled(false);
    third->returnToPool();
    EXPECT_EQ(recorded.kindOf(third), 0);
    // Two objects now sit in a pool whose maximum is still 1.
    EXPECT_EQ(db::BaseObject::getPoolSize(type), 2u);

    // Clearing every pool (type index 0) deletes them all.
    db::BaseObject::clearPool();
    EXPECT_EQ(recorded.kindOf(first), 1);
    EXPECT_EQ(recorded.kindOf(third), 1);
    EXPECT_EQ(db::BaseObject::getPoolSize(type), 0u);
    db::BaseObject::setMaxCount(type, db::BaseObject::DEFAULT_MAX_COUNT);
}

TEST(DragonBonesPools, DisposedArmatureReturnsItsObjectsOnTheNextStep) {
    dbtest::TestFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(dbtest::kChainJson), nullptr);
    db::Armature* armature = factory.buildArmature("chain");
    ASSERT_NE(armature, nullptr);
    // The parts are gathered while the armature is whole, because its lists cannot be relied on
    // after disposal. The order matters below: armature, animation, three bones from index 2, then
    // three slots.
    std::vector<db::BaseObject*> parts = {armature, armature->getAnimation()};
    for (db::Bone* bone : armature->getBones()) {
        parts.push_back(bone);
    }
    for (db::Slot* slot : armature->getSlots()) {
        parts.push_back(slot);
    }
    ASSERT_EQ(parts.size(), 2u + 3u + 3u);
    const int proxies = dbtest::RecordingProxy::alive;

    // Created after the build, so it reports only what disposal causes. Being declared after the
    // factory, it is also destroyed first.
    Recorded recorded;
    armature->dispose();
    for (db::BaseObject* part : parts) {
        EXPECT_EQ(recorded.kindOf(part), -1) << "returned before the step";
    }
    factory.getDragonBones()->advanceTime(0.0f);
    for (db::BaseObject* part : parts) {
        EXPECT_EQ(recorded.kindOf(part), 0);
        EXPECT_TRUE(part->isInPool());
    }
    EXPECT_EQ(dbtest::RecordingProxy::alive, proxies - 1) << "the proxy is cleared with its armature";

    db::BaseObject::clearPool(db::Bone::getTypeIndex());
    EXPECT_EQ(recorded.kindOf(parts[2]), 1);  // the bones
    EXPECT_EQ(recorded.kindOf(parts[3]), 1);
}

// An event is queued in one step and dispatched in the next, so its state or armature can leave in
// between. Deleting returned objects at once means a pointer left in the queue would refer to
// freed memory, not to a pooled object that still looks usable.
TEST(DragonBonesPools, QueuedEventsNeverReachAStateOrArmatureThatLeft) {
    dbtest::TestFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(dbtest::kChainJson), nullptr);
    // Pools that keep nothing: whatever goes back is deleted at once.
    db::BaseObject::setMaxCount(db::AnimationState::getTypeIndex(), 0);
    db::BaseObject::setMaxCount(db::Armature::getTypeIndex(), 0);

    db::Armature* kept = factory.buildArmature("chain");
    factory.proxyOf(kept)->listened.insert(db::EventObject::START);
    factory.getClock()->add(kept);
    kept->getAnimation()->play("loop");
    factory.getDragonBones()->advanceTime(0.1f);  // queues "start"
    kept->getAnimation()->reset();                // its state is deleted
    factory.getDragonBones()->advanceTime(0.0f);
    // The event still arrives although its state is gone: only the link to the state is dropped.
    ASSERT_EQ(factory.proxyOf(kept)->events.size(), 1u);
    EXPECT_EQ(factory.proxyOf(kept)->events[0].type, "start");
    EXPECT_EQ(factory.proxyOf(kept)->events[0].animation, "") << "the event no longer names the state";

    db::Armature* gone = factory.buildArmature("chain");
    // Empties the record so that the final check concerns only `gone`. The other armature stays on
    // the clock but plays nothing after its reset.
    factory.eventManager()->events.clear();
    factory.getClock()->add(gone);
    gone->getAnimation()->play("loop");
    factory.getDragonBones()->advanceTime(0.6f);  // queues the sound of frame 5
    gone->dispose();
    factory.getDragonBones()->advanceTime(0.0f);  // deletes the armature, then dispatches
    EXPECT_TRUE(factory.eventManager()->events.empty()) << "the events of an armature that left go with it";

    kept->dispose();
    factory.getDragonBones()->advanceTime(0.0f);
    // The maximum counts are static, so later tests would otherwise run with pools that keep
    // nothing.
    db::BaseObject::setMaxCount(db::AnimationState::getTypeIndex(), db::BaseObject::DEFAULT_MAX_COUNT);
    db::BaseObject::setMaxCount(db::Armature::getTypeIndex(), db::BaseObject::DEFAULT_MAX_COUNT);
}
