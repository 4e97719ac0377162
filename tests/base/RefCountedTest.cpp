/*
 * Checks the intrusive reference count, first through the free take and drop functions, then
 * through the smart pointer built on it. Test objects add to a counter owned by the test when they
 * are destroyed, so a deletion can be seen without reading the dead object. An object starts at
 * zero, each holder adds one, and the drop that brings the count back to zero deletes it. The last
 * test repeats this with several threads on one object.
 */
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "base/RefCounted.h"

namespace {

// Records its own destruction so a test can tell "deleted" from "still alive" without touching freed memory.
class Tracked : public qz::RefCounted {
public:
    // The counter is borrowed and must outlive the object and its copies, so tests declare it
    // before the holders.
    explicit Tracked(int *deletions) : _deletions(deletions) {}
    ~Tracked() override { ++*_deletions; }

private:
    int *_deletions;
};

// The last drop must run the most derived destructor through the base.
class TrackedChild : public Tracked {
public:
    TrackedChild(int *deletions, int *childDeletions) : Tracked(deletions), _childDeletions(childDeletions) {}
    ~TrackedChild() override { ++*_childDeletions; }

private:
    int *_childDeletions;
};

// A fresh object counts zero, so the first take makes the first owner: the count goes 0, 1, 2,
// then 1 and deletion.
TEST(RefCountedTest, NewObjectHasNoOwnerAndTheLastDropDeletesIt) {
    int deletions = 0;
    auto *object = new Tracked(&deletions);
    EXPECT_EQ(object->getReferenceCount(), 0);

    qz::takeReference(object);
    qz::takeReference(object);
    EXPECT_EQ(object->getReferenceCount(), 2);
    qz::dropReference(object);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(object->getReferenceCount(), 1);
    qz::dropReference(object);
    EXPECT_EQ(deletions, 1);

    int childDeletions = 0;
    deletions = 0;
    // Held as the base type, so both counters reach 1 only if deletion goes through the virtual
    // destructor.
    qz::RefCounted *base = new TrackedChild(&deletions, &childDeletions);
    qz::takeReference(base);
    qz::dropReference(base);
    EXPECT_EQ(childDeletions, 1);
    EXPECT_EQ(deletions, 1);
}

// The count belongs to the object's identity, not its value. A copied count of 1 would claim an
// owner that the copy on the stack doesn't have.
TEST(RefCountedTest, CopiesOfACountedObjectStartWithTheirOwnZeroCount) {
    int deletions = 0;
    qz::IntrusivePtr<Tracked> held(new Tracked(&deletions));
    Tracked copy(*held);
    EXPECT_EQ(copy.getReferenceCount(), 0);
    copy = *held;
    EXPECT_EQ(copy.getReferenceCount(), 0);
    EXPECT_EQ(held->getReferenceCount(), 1);
}

TEST(RefCountedTest, HoldersTakeAndDropOneReferenceEach) {
    int deletions = 0;
    auto *object = new Tracked(&deletions);
    {
        qz::IntrusivePtr<Tracked> first(object);
        EXPECT_EQ(object->getReferenceCount(), 1);
        {
            qz::IntrusivePtr<Tracked> second(first);
            qz::IntrusivePtr<qz::RefCounted> asBase(second);
            EXPECT_EQ(object->getReferenceCount(), 3);
            // A move hands over the reference: three holders remain, namely first, asBase and
            // moved, and second becomes null. Leaving the scope drops two of them.
            qz::IntrusivePtr<Tracked> moved(std::move(second));
            EXPECT_EQ(second.get(), nullptr);
            EXPECT_EQ(object->getReferenceCount(), 3);
        }
        EXPECT_EQ(object->getReferenceCount(), 1);
        EXPECT_EQ(deletions, 0);

        // Replacing the held object drops the old one.
        int otherDeletions = 0;
        // The new object is taken and the old one goes from 1 to 0, which deletes it at once.
        first = new Tracked(&otherDeletions);
        EXPECT_EQ(deletions, 1);
        first.reset();
        EXPECT_EQ(otherDeletions, 1);
        EXPECT_FALSE(first);
    }
    // Still 1: the holder was null when its scope ended, so nothing was dropped twice.
    EXPECT_EQ(deletions, 1);
}

TEST(RefCountedTest, SelfAssignmentKeepsTheObjectAlive) {
    int deletions = 0;
    qz::IntrusivePtr<Tracked> holder(new Tracked(&deletions));
    Tracked *object = holder.get();

    auto &alias = holder;
    // With a single owner, dropping the old value before taking the new one would delete the
    // object being assigned.
    holder = alias;
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(holder.get(), object);
    EXPECT_EQ(object->getReferenceCount(), 1);

    holder = object;
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(object->getReferenceCount(), 1);

    // A move onto itself must not leave the holder null or lose its reference.
    holder = std::move(alias);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(holder.get(), object);
    EXPECT_EQ(object->getReferenceCount(), 1);
}

TEST(RefCountedTest, NullHoldersDoNothing) {
    qz::IntrusivePtr<Tracked> empty;
    EXPECT_FALSE(empty);
    empty.reset();
    empty = nullptr;
    EXPECT_EQ(empty.get(), nullptr);
    qz::IntrusivePtr<Tracked> copy(empty);
    EXPECT_EQ(copy.get(), nullptr);

    // Assigning null over a held object drops it; assigning an object over null takes one reference only.
    int deletions = 0;
    copy = new Tracked(&deletions);
    EXPECT_EQ(copy->getReferenceCount(), 1);
    copy = empty;
    EXPECT_EQ(deletions, 1);
}

// Counted objects cross threads: concurrent holders on one object must neither lose an update nor free it early.
TEST(RefCountedTest, CountsStayExactAcrossThreads) {
    int deletions = 0;
    qz::IntrusivePtr<Tracked> shared(new Tracked(&deletions));
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each round takes two references and drops two. The outer holder keeps its own
        // throughout, so the count never reaches zero in a worker and can't exceed 1 + 8 * 2 = 17.
        threads.emplace_back([&shared] {
            for (int i = 0; i < kRounds; ++i) {
                qz::IntrusivePtr<Tracked> local(shared);
                qz::takeReference(local.get());
                qz::dropReference(local.get());
            }
        });
    }
    // Joining comes first because the workers use shared by reference, and the exact count is
    // settled only once they have ended.
    for (auto &thread : threads) thread.join();
    EXPECT_EQ(shared->getReferenceCount(), 1);
    EXPECT_EQ(deletions, 0);
    shared.reset();
    EXPECT_EQ(deletions, 1);
}

} // namespace
