// Engine objects: flags, two-phase destruction and the deferred pass's references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/QZObject.h"

namespace qz {
namespace {

// Counts its pre-destroy hooks and deletions; a hook may queue other objects.
class Probe final : public QZObject {
public:
    // `deleted` must outlive the probe, and the objects in `queueOnDestroy` must still be alive
    // when the hook runs, as both are held by plain pointers.
    explicit Probe(std::string name, int *deleted, std::vector<Probe *> queueOnDestroy = {})
    : QZObject(std::move(name)), _deleted(deleted), _queue(std::move(queueOnDestroy)) {}
    // The count lives outside the object, so a test can still read it after the probe is gone.
    ~Probe() override { ++*_deleted; }
    bool _onPreDestroy() override {
        ++hooks;
        for (Probe *p : _queue) p->_destroy();
        return true;
    }
    int hooks{0};

private:
    int *_deleted;
    std::vector<Probe *> _queue;
};

class QZObjectTest : public testing::Test {
protected:
    // The queue is shared by all objects, so leftovers would upset the next test's counts. The
    // second pass takes what hooks queued during the first; a longer chain of hooks would need
    // more passes.
    void TearDown() override {
        QZObject::deferredDestroy();
        QZObject::deferredDestroy();
    }
    int deleted{0};
};

TEST_F(QZObjectTest, HideFlagsTouchOnlyTheirFourBits) {
    struct Case {
        uint32_t flags, written, expected;
    };
    // The mask is 0x618, that is 0x400, 0x200, 0x10 and 0x8, and the result is (flags & ~0x618) |
    // (written & 0x618). Writing all ones over 1 gives 0x619; writing 0x400 over 0x618 clears the
    // other three bits.
    const Case cases[] = {
        {1, 0xFFFFFFFFU, 0x619}, {0xFFFFFFFFU, 0, 0xFFFFF9E7U}, {0x4, 0x18, 0x1C}, {0x618, 0x400, 0x400},
    };
    for (const Case &c : cases) {
        QZObject o("x");
        o._objFlags = c.flags;
        o.setHideFlags(c.written);
        EXPECT_EQ(o._objFlags, c.expected) << std::hex << c.flags << " " << c.written;
        EXPECT_EQ(o.getHideFlags(), c.expected & 0x618U);
    }
}

TEST_F(QZObjectTest, QueuedOnceDestroyedByThePassAndFreedWithTheLastReference) {
    auto *p = new Probe("a", &deleted);
    EXPECT_TRUE(p->_destroy());
    // The second call also reports true, but adds neither a queue entry nor a reference.
    EXPECT_TRUE(p->_destroy());
    EXPECT_EQ(QZObject::pendingDestroyCount(), 1U);
    EXPECT_TRUE(p->isValid());
    EXPECT_EQ(p->getReferenceCount(), 1);
    // Frees the probe, so `p` must not be used after this; only the counter is read.
    QZObject::deferredDestroy();
    // The list held the only reference.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(QZObject::pendingDestroyCount(), 0U);
}

TEST_F(QZObjectTest, DestroyedAtOnceWhileQueuedStillDropsTheQueuesReference) {
    IntrusivePtr<Probe> p(new Probe("b", &deleted));
    p->_destroy();
    // One reference is the test's own and one is the queue's.
    EXPECT_EQ(p->getReferenceCount(), 2);
    p->_destroyImmediate();
    EXPECT_FALSE(p->isValid());
    QZObject::deferredDestroy();
    EXPECT_EQ(p->hooks, 1) << "the pass must not run the hook again";
    EXPECT_EQ(p->getReferenceCount(), 1) << "the queue's reference must go";
    p.reset();
    EXPECT_EQ(deleted, 1);
}

TEST_F(QZObjectTest, ObjectsQueuedByHooksWaitForTheNextPass) {
    IntrusivePtr<Probe> later1(new Probe("l1", &deleted));
    IntrusivePtr<Probe> later2(new Probe("l2", &deleted));
    // The hook of `first` queues the other two while the pass is running.
    IntrusivePtr<Probe> first(new Probe("f", &deleted, {later1.get(), later2.get()}));
    first->_destroy();
    QZObject::deferredDestroy();
    EXPECT_FALSE(first->isValid());
    EXPECT_TRUE(later1->isValid());
    // Both still wait, so the pass handled only what was queued before it began.
    EXPECT_EQ(QZObject::pendingDestroyCount(), 2U);
    QZObject::deferredDestroy();
    EXPECT_FALSE(later1->isValid());
    EXPECT_FALSE(later2->isValid());
    EXPECT_EQ(QZObject::pendingDestroyCount(), 0U);
}

TEST_F(QZObjectTest, DestroyAfterDestructionFailsAndChangesNothing) {
    // This object is on the stack, so it must not stay in the queue, whose pass frees an object
    // with its last reference.
    QZObject o("c");
    o._destroyImmediate();
    const uint32_t flags = o._objFlags;
    EXPECT_FALSE(o._destroy());
    o._destroyImmediate();
    EXPECT_EQ(o._objFlags, flags);
    EXPECT_EQ(QZObject::pendingDestroyCount(), 0U);
    // destruct() also clears the name, which toString() then shows.
    o.destruct();
    EXPECT_EQ(o._name, "");
    EXPECT_EQ(o.toString(), "");
}

} // namespace
} // namespace qz
