// Nodes: the shared block, the hierarchy and its events, state and destruction.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/IdGenerator.h"
#include "base/LogCapture.h"
#include "scene/NodeEvents.h"

namespace qz {
namespace {

using testing::NodeEvents;
using Lines = std::vector<std::string>;

// Counts its deletions, so tests can see who freed a node and when.
class CountedNode final : public Node {
public:
    CountedNode(const std::string &name, int *deleted) : Node(name), _deleted(deleted) {}
    ~CountedNode() override { ++*_deleted; }

private:
    // Borrowed, not owned: the destructor writes through it, so the int must outlive the node. The
    // tests declare their counter before the pointers that hold the node.
    int *_deleted;
};

// Stands in for the scene node class: the top of a scene.
class SceneNode final : public Node {
public:
    // The flag is the whole difference from a plain node here; the persist root case that moves
    // under a scene depends on it.
    explicit SceneNode(const std::string &name) : Node(name) { _isSceneNode = true; }
};

// Once added, the node is also held by its parent, so a caller may drop the result, as make("d",
// c) does. Without a parent, a dropped result is freed at the end of the statement.
IntrusivePtr<Node> make(const std::string &name, Node *parent = nullptr) {
    IntrusivePtr<Node> node(new Node(name));
    if (parent != nullptr) parent->addChild(node);
    return node;
}

// Writes the bit straight into the shared block, so nothing is announced and no child is touched.
// It lets a test have an active parent without a running scene; the other state bits keep their
// values.
void setActiveInHierarchy(Node *node, bool value) {
    uint8_t &flags = node->getSharedBlock().activeFlags;
    flags = value ? (flags | NodeSharedBlock::ACTIVE_IN_HIERARCHY) : (flags & ~NodeSharedBlock::ACTIVE_IN_HIERARCHY);
}

// Gives list order and stored sibling index together, as in "c:0 first:1 " with a trailing space,
// so a list that was reordered without renumbering its nodes shows up as a mismatch.
std::string childNames(const Node *node) {
    std::string names;
    for (const auto &child : node->getChildren()) {
        names += child->_name + ":" + std::to_string(child->getSiblingIndex()) + " ";
    }
    return names;
}

std::vector<testing::LoggedLine> logOf(const std::function<void()> &f) {
    return testing::parseLog(testing::captureStdout(f));
}

class NodeTest : public ::testing::Test {
protected:
    // The queue of pending destroys is shared by all nodes, so what one test leaves there is
    // flushed before the next one, which may compare pendingDestroyCount with an exact number.
    void TearDown() override {
        QZObject::deferredDestroy();
        QZObject::deferredDestroy();
    }
};

TEST_F(NodeTest, NewNodeBlockNameAndId) {
    // The id counter is global and other tests move it too, so the expected ids are relative: with
    // the counter at 7, the two nodes get Node.8 and Node.9.
    const uint32_t before = nodeIdGenerator.getCounter();
    IntrusivePtr<Node> unnamed(new Node());
    IntrusivePtr<Node> named(new Node("hero"));
    EXPECT_EQ(unnamed->_name, "New Node");
    EXPECT_EQ(named->_name, "hero");
    EXPECT_EQ(unnamed->getUuid(), "Node." + std::to_string(before + 1));
    EXPECT_EQ(named->getUuid(), "Node." + std::to_string(before + 2));

    // The block as a script reads it: by byte offset, little-endian.
    auto expectNewBlock = [](const Node &node, const char *what) {
        // Reading raw bytes ties the test to the layout: a field moved inside the struct fails
        // here even if the C++ accessors still agree with each other.
        const auto *bytes = reinterpret_cast<const uint8_t *>(&node.getSharedBlock());
        auto u32 = [&](size_t at) {
            // Copying the bytes out avoids reading the block through a pointer of another type,
            // which the language does not allow for these values.
            uint32_t v;
            memcpy(&v, bytes + at, 4);
            return v;
        };
        auto f32 = [&](size_t at) {
            float v;
            memcpy(&v, bytes + at, 4);
            return v;
        };
        // Both columns are double, which holds any uint32_t and any float exactly, so one exact
        // comparison serves all the field types.
        struct Field {
            const char *name;
            size_t offset;
            double expected;
            double actual;
        } fields[] = {
            {"event mask", 0, 0, static_cast<double>(u32(0))},
            {"layer", 4, 0x40000000, static_cast<double>(u32(4))},
            {"dirty bits", 8, 15, static_cast<double>(u32(8))},
            {"sibling index", 12, 0, static_cast<double>(u32(12))},
            {"state bits", 16, 0x0A, static_cast<double>(bytes[16])},
            {"skew type", 17, 0, static_cast<double>(bytes[17])},
            {"skew x", 20, 0, f32(20)},
            {"skew y", 24, 0, f32(24)},
            {"local opacity", 28, 1.0, f32(28)},
            {"final opacity", 32, 1.0, f32(32)},
        };
        for (const Field &f : fields) EXPECT_EQ(f.actual, f.expected) << what << ": " << f.name << " at " << f.offset;
        EXPECT_EQ(node.getChangedFlags(), 0U) << what;
        EXPECT_EQ(node.getWorldWrites(), 0U) << what;
    };
    expectNewBlock(*unnamed, "a new node");
    EXPECT_EQ(sizeof(NodeSharedBlock), 36U);

    // Nodes made after others are gone start as new, whatever the ones gone had written: every byte of their blocks,
    // their changed flags and their world transform.
    for (int i = 0; i < 4; ++i) {
        // Each used node is freed at the end of its iteration, so its storage is free to be handed
        // out again before the second loop starts.
        IntrusivePtr<Node> used(new Node("used"));
        memset(&used->getSharedBlock(), 0x5A, sizeof(NodeSharedBlock));
        // The fill left the dirty bits as 0x5A5A5A5A. Setting them to 1, the position mark, gives
        // the update on the next line a defined piece of work, so the world transform is written
        // too.
        used->getSharedBlock().dirtyFlag = 1;
        used->updateWorldTransform();
        used->setChangedFlags(7);
    }
    for (int i = 0; i < 4; ++i) {
        IntrusivePtr<Node> again(new Node("again"));
        expectNewBlock(*again, "a node made after others were destroyed");
    }
    // The accessors must agree with the raw state byte: 0x0A has two bits set, matching active and
    // colour dirty, while the in-hierarchy and static bits are clear.
    EXPECT_TRUE(unnamed->isActive());
    EXPECT_FALSE(unnamed->isActiveInHierarchy());
    EXPECT_TRUE(unnamed->_isColorDirty());
    EXPECT_FALSE(unnamed->isStatic());
}

// One reparenting scenario: arrange prepares the nodes before anyone listens, act makes the one
// call under test, and expected is the full list of events in order, so an extra event fails as
// well as a missing one.
struct ReparentCase {
    const char *name;
    std::function<void(Node *a, Node *b, Node *child)> arrange; // child starts under a
    std::function<void(Node *a, Node *b, Node *child)> act;
    Lines expected;
};

TEST_F(NodeTest, ReparentEventsInOrderAsListenersSeeThem) {
    // Entries read "node Event(argument)", and ParentChanged carries the old parent. In a full
    // move the child hears first, then the old parent, then the new one, and a change of activity
    // comes last; keeping the world transform puts LocalRTSUpdated before all of them. In the case
    // of the unlisted child, modifyParent changes the link to b but leaves c in the list of a, so
    // setParent(a) ends after ParentChanged: b has nothing to remove and a already lists the
    // child.
    const ReparentCase cases[] = {
        {"move to an active parent",
         [](Node *, Node *b, Node *) { setActiveInHierarchy(b, true); },
         [](Node *, Node *b, Node *c) { c->setParent(b); },
         {"c ParentChanged(a)", "a SiblingOrderChanged()", "a ChildRemoved(c)", "b ChildAdded(c)", "c Reattach()",
          "c ActiveNode(true)"}},
        {"move keeping the world transform",
         [](Node *a, Node *, Node *) { a->setPosition({1, 2, 3}); },
         [](Node *, Node *b, Node *c) { c->setParent(b, true); },
         {"c LocalRTSUpdated(1 2 3 0 0 0 1 1 1 1)", "c ParentChanged(a)", "a SiblingOrderChanged()",
          "a ChildRemoved(c)", "b ChildAdded(c)", "c Reattach()"}},
        {"the same parent again", nullptr, [](Node *a, Node *, Node *c) { c->setParent(a, true); }, {}},
        {"detach from an active parent, not active in hierarchy",
         [](Node *a, Node *, Node *) { setActiveInHierarchy(a, true); },
         [](Node *, Node *, Node *c) { c->setParent(nullptr); },
         {"c ParentChanged(a)", "a SiblingOrderChanged()", "a ChildRemoved(c)", "c Reattach()"}},
        {"detach a child active in hierarchy",
         [](Node *, Node *, Node *c) { setActiveInHierarchy(c, true); },
         [](Node *, Node *, Node *c) { c->removeFromParent(); },
         {"c ParentChanged(a)", "a SiblingOrderChanged()", "a ChildRemoved(c)", "c Reattach()",
          "c ActiveNode(false)"}},
        {"a persist root node leaving for a node",
         [](Node *, Node *, Node *c) { c->setPersistNode(true); },
         [](Node *, Node *b, Node *c) { c->setParent(b); },
         {"c ParentChanged(a)", "a SiblingOrderChanged()", "a ChildRemoved(c)", "b ChildAdded(c)", "c Reattach()",
          "c RemovePersistRootNode()"}},
        {"a child the old parent does not list",
         [](Node *, Node *b, Node *c) { c->modifyParent(b); },
         [](Node *a, Node *, Node *c) { c->setParent(a); },
         {"c ParentChanged(b)"}},
        {"onto its own descendant", nullptr, [](Node *, Node *, Node *c) { c->setParent(c->getChildren()[0]); }, {}},
    };
    for (const ReparentCase &k : cases) {
        // Fresh nodes for each case, so bits and links set by one arrange can not leak into the
        // next.
        IntrusivePtr<Node> a = make("a");
        IntrusivePtr<Node> b = make("b");
        IntrusivePtr<Node> c = make("c", a);
        // Held by c alone. It gives c the descendant that the last case tries to use as a parent.
        make("d", c);
        // Must run before the listeners are attached, or the events of the preparation, such as
        // those of setPosition, would be counted with the result.
        if (k.arrange) k.arrange(a, b, c);
        NodeEvents events;
        for (Node *n : {a.get(), b.get(), c.get()}) events.listen(n);
        const auto log = logOf([&] { k.act(a, b, c); });
        EXPECT_EQ(events.take(), k.expected) << k.name;
        // Refused moves may warn, so warnings pass in any case, but a line of another level fails.
        for (const auto &line : log) EXPECT_EQ(line.level, "WARN") << k.name << ": " << line.message;
    }

    // A persist root node moving to a scene is not announced.
    IntrusivePtr<Node> scene(new SceneNode("scene"));
    IntrusivePtr<Node> persist = make("p");
    persist->setPersistNode(true);
    NodeEvents events;
    events.listen(persist);
    // The node had no parent, hence ParentChanged(null) and no ChildRemoved. The scene is not
    // listened to, so its side of the move is not in the list.
    persist->setParent(scene);
    EXPECT_EQ(events.take(), (Lines{"p ParentChanged(null)", "p Reattach()"}));
}

TEST_F(NodeTest, ANodeNeverBecomesItsOwnAncestor) {
    IntrusivePtr<Node> a = make("a");
    IntrusivePtr<Node> b = make("b", a);
    IntrusivePtr<Node> c = make("c", b);
    // Tries a descendant two levels down and then the node itself. Either link would close a loop,
    // and a walk along the parents would then have no end. Each refusal logs one warning.
    const auto log = logOf([&] {
        a->setParent(c);
        a->setParent(a);
    });
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0].level, "WARN");
    EXPECT_EQ(log[0].message, "Node a: a node can not become a child of itself or of its own descendant c.");
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(c->getChildren().size(), 0U);
}

TEST_F(NodeTest, AChildHeldOnlyByItsParentSurvivesTheMove) {
    int deleted = 0;
    IntrusivePtr<Node> a = make("a");
    IntrusivePtr<Node> b = make("b");
    // A raw pointer on purpose: after addChild the parent's list holds the one reference, which
    // the count of 1 confirms.
    Node *child = new CountedNode("c", &deleted);
    a->addChild(child);
    EXPECT_EQ(child->getReferenceCount(), 1);
    // The move takes the child out of one list and puts it into another. If the count touched zero
    // in between, the node would be deleted halfway and the counter would read 1.
    child->setParent(b);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(child->getReferenceCount(), 1);
    b->insertChild(make("first"), 0);
    // Reordering within one list carries the same risk as moving between two. The child was pushed
    // to index 1 by "first" and goes back to 0, still with a single reference.
    child->setSiblingIndex(0);
    EXPECT_EQ(childNames(b), "c:0 first:1 ");
    EXPECT_EQ(child->getReferenceCount(), 1);
    // Detached with no other owner, it goes.
    b->removeChild(child);
    EXPECT_EQ(deleted, 1);
}

TEST_F(NodeTest, SiblingIndexMoves) {
    // Three children, and n0 is the one that moves. A negative index counts from the end: 3 + -1 =
    // 2. An index past the end lands last, yet the event carries the number asked for, 7. With -10
    // the sum stays below zero and gives the first place, where n0 already is, so nothing is
    // announced.
    struct Case {
        int32_t index;
        std::string order;
        Lines events;
    } cases[] = {
        {-1, "n1:0 n2:1 n0:2 ", {"p SiblingOrderChanged()", "n0 SiblingIndexChanged(2)"}},
        {7, "n1:0 n2:1 n0:2 ", {"p SiblingOrderChanged()", "n0 SiblingIndexChanged(7)"}},
        {1, "n1:0 n0:1 n2:2 ", {"p SiblingOrderChanged()", "n0 SiblingIndexChanged(1)"}},
        {0, "n0:0 n1:1 n2:2 ", {}},
        {-10, "n0:0 n1:1 n2:2 ", {}},
    };
    for (const Case &c : cases) {
        IntrusivePtr<Node> parent = make("p");
        std::vector<IntrusivePtr<Node>> kids;
        for (int i = 0; i < 3; ++i) kids.push_back(make("n" + std::to_string(i), parent));
        NodeEvents events;
        // Only the parent and the moved child are listened to. The siblings change index as well,
        // but whatever they announce stays out of the lists.
        events.listen(parent);
        events.listen(kids[0]);
        kids[0]->setSiblingIndex(c.index);
        EXPECT_EQ(childNames(parent), c.order) << c.index;
        EXPECT_EQ(events.take(), c.events) << c.index;
    }

    IntrusivePtr<Node> parent = make("p");
    IntrusivePtr<Node> first = make("first", parent);
    IntrusivePtr<Node> second = make("second", parent);
    // Set by hand to put the parent in the middle of deactivation. Reordering is then refused with
    // an error and the list keeps its order.
    parent->_objFlags |= Node::Deactivating;
    const auto log = logOf([&] { second->setSiblingIndex(0); });
    ASSERT_EQ(log.size(), 1U);
    EXPECT_EQ(log[0].level, "ERROR");
    // Compares the start of the message and leaves its tail open.
    EXPECT_EQ(log[0].message.rfind("error error 3821, please go to ", 0), 0U) << log[0].message;
    EXPECT_EQ(childNames(parent), "first:0 second:1 ");
    IntrusivePtr<Node> orphan = make("orphan");
    // Without a parent there is no list to move in, so the call changes nothing and the index
    // stays 0.
    orphan->setSiblingIndex(3);
    EXPECT_EQ(orphan->getSiblingIndex(), 0);
}

TEST_F(NodeTest, LookupsByNamePathAndUuid) {
    IntrusivePtr<Node> top = make("top");
    IntrusivePtr<Node> a = make("a", top);
    IntrusivePtr<Node> b = make("b", a);
    make("b", a); // a second "b": the first one is found
    // Empty segments are skipped, so doubled, leading and trailing slashes do not matter, and an
    // empty path gives the starting node itself. A path is followed from direct children: "b" is
    // not found from top, because it lies one level deeper.
    struct Case {
        const char *path;
        const Node *found;
    } cases[] = {
        {"a/b", b}, {"a//b", b}, {"/a/b/", b}, {"//a///b", b}, {"", top}, {"a", a}, {"a/x", nullptr}, {"b", nullptr},
    };
    for (const Case &c : cases) EXPECT_EQ(top->getChildByPath(c.path), c.found) << '"' << c.path << '"';
    EXPECT_EQ(a->getChildByName("b"), b.get());
    EXPECT_EQ(a->getChildByUuid(b->getUuid()), b.get());
    // The lookup has to follow the current id, so a parent that remembered the ids its children
    // were added with would fail on the next line.
    b->setUuid("renamed");
    EXPECT_EQ(a->getChildByUuid("renamed"), b.get());
    // The path leaves out the topmost node, except when that node is itself the one asked, where
    // its own name is returned.
    EXPECT_EQ(b->getPathInHierarchy(), "a/b");
    EXPECT_EQ(a->getPathInHierarchy(), "a");
    EXPECT_EQ(top->getPathInHierarchy(), "top");

    // Three failed lookups but two log lines: an empty key is reported, a name that is merely
    // absent is not.
    const auto log = logOf([&] {
        EXPECT_EQ(a->getChildByName(""), nullptr);
        EXPECT_EQ(a->getChildByUuid(""), nullptr);
        EXPECT_EQ(a->getChildByName("missing"), nullptr);
    });
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0].level + " " + log[0].message, "INFO Invalid name");
    EXPECT_EQ(log[1].level + " " + log[1].message, "INFO Invalid uuid");

    // A node counts as a child of itself, and any ancestor further up matches too. Null gives
    // false although the chain of parents ends in null.
    EXPECT_TRUE(b->isChildOf(b));
    EXPECT_TRUE(b->isChildOf(top));
    EXPECT_FALSE(top->isChildOf(b));
    EXPECT_FALSE(b->isChildOf(nullptr));
}

TEST_F(NodeTest, StateChangesAnnounceOnlyRealChanges) {
    IntrusivePtr<Node> parent = make("p");
    IntrusivePtr<Node> n = make("n", parent);
    NodeEvents events;
    events.listen(n);

    n->setActive(true);         // unchanged
    n->setActive(false);        // parent not active in hierarchy: stored, not announced
    EXPECT_FALSE(n->isActive());
    // From here the parent counts as active, so switching the child on again is announced, unlike
    // switching it off just before.
    setActiveInHierarchy(parent, true);
    n->setActive(true);
    n->setLayer(0x40000000);    // unchanged
    n->setLayer(5);
    n->setMobility(0);          // unchanged
    n->setMobility(2);
    n->_setMobility(3);         // stored silently
    n->setStatic(true);
    n->_setColorDirty(false);
    n->_setFinalOpacity(0.5F);
    n->onBatchCreated(true);
    // One list covers all the calls above, so the unchanged values and the silent setters are
    // proved by their absence from it.
    EXPECT_EQ(events.take(), (Lines{"n ActiveNode(true)", "n LayerChanged(5)", "n MobilityChanged()",
                                    "n BatchCreated(true)"}));
    EXPECT_EQ(n->getMobility(), 3);
    // The in-hierarchy bit is still clear although ActiveNode(true) was announced: setActive
    // stores only the node's own state. The colour bit a new node starts with was cleared above.
    EXPECT_EQ(n->getSharedBlock().activeFlags, NodeSharedBlock::ACTIVE | NodeSharedBlock::STATIC);
    EXPECT_EQ(n->_getFinalOpacity(), 0.5F);

    n->setChangedFlags(5);
    EXPECT_EQ(n->getChangedFlags(), 5U);
    const uint32_t stamped = n->getFlagChangedVersion();
    // Works on all nodes at once without visiting them: the version moves on, and a node's flags
    // count only if they were stamped in the current one. Here the 5 reads as 0 while the stamp
    // keeps its old value, and setting 2 afterwards gives 2, not 5 and 2 combined.
    Node::resetHasChangedFlags();
    EXPECT_EQ(n->getChangedFlags(), 0U);
    EXPECT_EQ(n->getFlagChangedVersion(), stamped);
    n->setChangedFlags(2);
    EXPECT_EQ(n->getChangedFlags(), 2U);
}

TEST_F(NodeTest, RemovingChildrenAndWalking) {
    IntrusivePtr<Node> p = make("p");
    IntrusivePtr<Node> stranger = make("stranger");
    for (const char *name : {"x", "y", "z"}) make(name, p);
    make("x1", p->getChildren()[0]);
    std::string visits;
    // The first callback runs before a node's children and the second after them, so the brackets
    // nest: x opens, x1 opens and closes, then x closes.
    p->walk([&](Node *n) { visits += "<" + n->_name; }, [&](Node *n) { visits += n->_name + ">"; });
    EXPECT_EQ(visits, "<p<x<x1x1>x><yy><zz>p>");
    // Either callback may be null, even both.
    p->walk(nullptr, nullptr);

    NodeEvents events;
    events.listen(p);
    // A node that is no child, a null and a node without a parent are all ignored without an
    // event.
    p->removeChild(stranger);
    p->removeChild(nullptr);
    stranger->removeFromParent();
    EXPECT_TRUE(events.take().empty());
    // Children leave from the back, z first, so the indices of those still listed do not shift
    // along the way.
    p->removeAllChildren();
    EXPECT_EQ(events.take(), (Lines{"p SiblingOrderChanged()", "p ChildRemoved(z)", "p SiblingOrderChanged()",
                                    "p ChildRemoved(y)", "p SiblingOrderChanged()", "p ChildRemoved(x)"}));
    EXPECT_TRUE(p->getChildren().empty());
    EXPECT_EQ(Node::instantiate(nullptr, false), nullptr);

    // A replaced list keeps its nodes in order and drops empty entries (script's null, or an element that was no
    // node): walking and destroying the children take every entry for a node.
    IntrusivePtr<Node> a = make("a");
    IntrusivePtr<Node> b = make("b");
    p->_setChildren({nullptr, a, nullptr, b, nullptr});
    // Both indices read 0 because replacing the list does not renumber: each node keeps the index
    // it was created with.
    EXPECT_EQ(childNames(p.get()), "a:0 b:0 ");
    visits.clear();
    p->walk([&](Node *n) { visits += n->_name; }, nullptr);
    EXPECT_EQ(visits, "pab");
    // Only marks the children for the deferred pass; they are still alive and readable on the next
    // lines.
    p->destroyAllChildren();
    EXPECT_TRUE(a->_objFlags & QZObject::ToDestroy);
    EXPECT_TRUE(b->_objFlags & QZObject::ToDestroy);
}

TEST_F(NodeTest, DestructionDetachesOnceAndLeavesNoStaleLinks) {
    // Parent and child destroyed in the same pass: the child leaves the parent's list alone.
    IntrusivePtr<Node> top = make("top");
    IntrusivePtr<Node> parent = make("parent", top);
    IntrusivePtr<Node> child = make("child", parent);
    setActiveInHierarchy(top, true);
    NodeEvents events;
    for (Node *n : {top.get(), parent.get(), child.get()}) events.listen(n);
    // Destroying queues the node and switches it off at once. Its parent, top, is active in
    // hierarchy, so this is announced; the child's parent is not, so the next _destroy stays
    // silent.
    EXPECT_TRUE(parent->_destroy());
    EXPECT_FALSE(parent->isActive());
    EXPECT_TRUE(child->_destroy());
    EXPECT_EQ(events.take(), (Lines{"parent ActiveNode(false)"}));
    EXPECT_EQ(QZObject::pendingDestroyCount(), 2U);
    // The queued work is done here. The parent leaves the list of top, and the child sends
    // nothing, as it stays linked to a parent that goes in the same pass.
    QZObject::deferredDestroy();
    EXPECT_EQ(events.take(), (Lines{"parent ParentChanged(parent)", "top SiblingOrderChanged()",
                                    "top ChildRemoved(parent)"}));
    EXPECT_TRUE(top->getChildren().empty());
    EXPECT_EQ(childNames(parent), "child:0 ");
    EXPECT_EQ(child->getParent(), parent.get());
    // The detached node points at no parent that may go before it; its listeners are gone.
    EXPECT_EQ(parent->getParent(), nullptr);
    // A live listener would hear LayerChanged(3), so the silence shows that destruction removed
    // it.
    parent->setLayer(3);
    EXPECT_TRUE(events.take().empty());
    EXPECT_TRUE(child->_onPreDestroyBase());

    // A released children list leaves its surviving children without a parent link.
    IntrusivePtr<Node> holder = make("holder");
    IntrusivePtr<Node> kept = make("kept", holder);
    // Called directly while the test still holds the node, so the emptied state can be looked at.
    // The count of 1 on the kept child shows that the list gave up its reference.
    holder->destruct();
    EXPECT_EQ(holder->_name, "");
    EXPECT_TRUE(holder->getChildren().empty());
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1);
}

// Links the parent's children list does not hold (modifyParent, a list replaced by _setChildren) must not outlive
// the parent either: script reaches both.
TEST_F(NodeTest, ParentLinksOutsideTheChildrenListGoWithTheParent) {
    // Shared by two nodes, so it reads 1 once the parent is gone and 2 after the survivor.
    int deleted = 0;
    IntrusivePtr<Node> linked = make("linked");
    IntrusivePtr<Node> dropped = make("dropped");
    IntrusivePtr<Node> foreign = make("foreign");
    IntrusivePtr<Node> realParent = make("real");
    IntrusivePtr<Node> adopted = make("adopted", realParent);
    {
        IntrusivePtr<Node> parent(new CountedNode("parent", &deleted));
        // Sets the link alone: the parent's list does not gain the node, so clearing the list's
        // children would not reach it.
        linked->modifyParent(parent);
        parent->addChild(dropped);
        parent->_setChildren({});
        EXPECT_EQ(dropped->getParent(), parent.get()) << "the list goes, the link stays";
        // The opposite mismatch: the node is in this parent's list while its link still names the
        // other parent.
        parent->_setChildren({adopted});
        EXPECT_EQ(adopted->getParent(), realParent.get());
        // Linked here and then moved away. The parent's end must not clear a link that has since
        // gone to another node.
        foreign->modifyParent(parent);
        foreign->modifyParent(realParent);
    }
    // The parent was freed with its scope, so a link to a parent does not keep it alive.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(linked->getParent(), nullptr);
    EXPECT_EQ(dropped->getParent(), nullptr);
    EXPECT_EQ(adopted->getParent(), realParent.get()) << "a node listed elsewhere keeps its own parent";
    EXPECT_EQ(foreign->getParent(), realParent.get());
    EXPECT_EQ(childNames(realParent), "adopted:0 ");

    // A node that points at a parent and goes first leaves nothing behind in it.
    IntrusivePtr<Node> survivor(new CountedNode("survivor", &deleted));
    // The temporary node dies at the end of this statement with its link still set. If the
    // survivor kept a record of it, the survivor's own end would reach freed memory.
    make("short-lived")->modifyParent(survivor);
    Node::instantiate(linked, false);
    linked->modifyParent(survivor);
    linked->modifyParent(nullptr);
    survivor = nullptr;
    EXPECT_EQ(deleted, 2);
}

} // namespace
} // namespace qz
