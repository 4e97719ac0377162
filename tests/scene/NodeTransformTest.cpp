// Node transforms: marking, lazy world values, world setters, skew and keep-world reparenting.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/LogCapture.h"
#include "scene/NodeEvents.h"

namespace qz {
namespace {

using testing::NodeEvents;
using testing::numbers;
using Lines = std::vector<std::string>;

// Positions are compared as text, so tiny float leftovers must vanish first: a turn by 90 degrees
// can leave about -4e-08 where 0 is meant, and that would print as a different string. Values
// below 1e-5 in size, and a negative zero, print as 0.
std::string text(const Vec3 &v) {
    auto clean = [](float f) { return std::fabs(f) < 1e-5F ? 0.0F : f; };
    return "(" + numbers({clean(v.x), clean(v.y), clean(v.z)}) + ")";
}

IntrusivePtr<Node> make(const std::string &name, Node *parent = nullptr) {
    IntrusivePtr<Node> node(new Node(name));
    if (parent != nullptr) parent->addChild(node);
    return node;
}

// Looks at the raw block because the world getters bring a node up to date and clear the bits.
// Position is 1, rotation 2 and scale 4, so 3 is position with rotation and 7 is all three.
uint32_t dirtyOf(const Node *node) { return node->getSharedBlock().dirtyFlag; }

Quaternion aboutZ(float degrees) {
    Quaternion q;
    Quaternion::fromAngleZ(degrees, &q);
    return q;
}

class NodeTransformTest : public ::testing::Test {
protected:
    // The skew count is shared by all nodes. Taking it back to zero here covers a test that raised
    // it, even one that stopped early at a failed assertion.
    void TearDown() override {
        while (Node::getSkewCompCount() > 0) Node::_decSkewCompCount();
    }
};

TEST_F(NodeTransformTest, WorldValuesFollowTheMovedAncestorAndOnlyItsSubtreeIsMarked) {
    IntrusivePtr<Node> top = make("top");
    IntrusivePtr<Node> parent = make("parent", top);
    IntrusivePtr<Node> sibling = make("sibling", top);
    IntrusivePtr<Node> child = make("child", parent);
    IntrusivePtr<Node> grandchild = make("grandchild", child);
    child->setPosition({0, 1, 0});
    grandchild->setPosition({0, 0, 1});
    // New nodes start stale. Reading the deepest node brings its whole chain of ancestors up to
    // date, while the sibling is off that chain and needs its own read.
    grandchild->getWorldPosition();
    sibling->getWorldPosition();
    for (Node *n : {top.get(), parent.get(), sibling.get(), child.get(), grandchild.get()}) ASSERT_EQ(dirtyOf(n), 0U);

    // Marks go down from the moved node, not up or sideways, so top and sibling stay clean.
    parent->setPosition({5, 0, 0});
    EXPECT_EQ(dirtyOf(parent), 1U);
    EXPECT_EQ(dirtyOf(grandchild), 1U);
    EXPECT_EQ(dirtyOf(sibling), 0U);
    EXPECT_EQ(dirtyOf(top), 0U);
    // The offsets add up: (5 0 0) + (0 1 0) + (0 0 1). The read recomputes from the highest stale
    // ancestor, so the parent is clean afterwards as well.
    EXPECT_EQ(text(grandchild->getWorldPosition()), "(5 1 1)");
    EXPECT_EQ(dirtyOf(grandchild), 0U);
    EXPECT_EQ(dirtyOf(parent), 0U);
    EXPECT_EQ(dirtyOf(sibling), 0U);

    // A rotation marks the children with ROTATION and POSITION; skip-transform-update keeps its subtree out.
    child->setSkipTransformUpdate(true);
    // Compared afterwards because a skipped node must be left alone completely: no dirty bits and
    // no new changed flags.
    const uint32_t flagsBefore = child->getChangedFlags();
    parent->invalidateChildren(TransformBit::ROTATION);
    EXPECT_EQ(dirtyOf(parent), 2U);
    EXPECT_EQ(dirtyOf(child), 0U);
    EXPECT_EQ(child->getChangedFlags(), flagsBefore);
    child->setSkipTransformUpdate(false);
    Node::resetHasChangedFlags(); // in the same version the parent would stop: it carries ROTATION already
    parent->invalidateChildren(TransformBit::ROTATION);
    // Turning a parent also moves what hangs under it, so ROTATION, 2, reaches the children joined
    // by POSITION, 1.
    EXPECT_EQ(dirtyOf(child), 3U);
    EXPECT_EQ(dirtyOf(grandchild), 3U);
    // Masked to the two bits in question, so other changed flags do not matter here.
    EXPECT_EQ(child->getChangedFlags() & 3U, 3U);
}

TEST_F(NodeTransformTest, MarkingStopsAtNodesCarryingTheBitsInThisVersion) {
    IntrusivePtr<Node> parent = make("parent");
    IntrusivePtr<Node> child = make("child", parent);
    parent->getWorldPosition();
    child->getWorldPosition();
    // Starts a new version after the nodes were read, so no flag from their setup can stop the
    // first marking.
    Node::resetHasChangedFlags();

    parent->setPosition({1, 0, 0});
    ASSERT_EQ(dirtyOf(child), 1U);
    child->getSharedBlock().dirtyFlag = 0; // as a script does after its own update
    // The child's dirty bits are clear but the parent still carries POSITION in this version, so
    // marking ends at the parent. A script that clears the bits itself has to count on this until
    // the next reset.
    parent->setPosition({2, 0, 0});
    EXPECT_EQ(dirtyOf(child), 0U) << "the parent already carried POSITION: its subtree is not walked again";
    Node::resetHasChangedFlags();
    EXPECT_EQ(parent->getChangedFlags(), 0U);
    // After the reset the parent's flags read 0, so the same kind of move goes down the subtree
    // again.
    parent->setPosition({3, 0, 0});
    EXPECT_EQ(dirtyOf(child), 1U);
    EXPECT_EQ(parent->getChangedFlags(), 1U);
}

TEST_F(NodeTransformTest, ChangesInsideTheToleranceDoNothing) {
    // The cases place the limit between 5e-6 and 2e-5. For large values it is relative: 1000.005
    // differs from 1000 by 5e-6 of its size and is dropped, 1000.02 by 2e-5 and is taken. Near
    // zero the plain difference counts, so 5e-6 against 0 is dropped too.
    struct Case {
        const char *name;
        std::function<void(Node *)> set;
        bool emits;
    } cases[] = {
        {"position, relative 5e-6", [](Node *n) { n->setPositionInternal(1000.005F, 0, 0, false); }, false},
        {"position, relative 2e-5", [](Node *n) { n->setPositionInternal(1000.02F, 0, 0, false); }, true},
        {"position near zero, absolute 5e-6", [](Node *n) { n->setPositionInternal(1000, 5e-6F, 0, false); }, false},
        {"two components keep z", [](Node *n) { n->setPositionInternal(1000, 0, false); }, false},
        {"rotation", [](Node *n) { n->setRotationInternal(0, 0, 5e-6F, 1, false); }, false},
        {"rotation beyond", [](Node *n) { n->setRotationInternal(0, 0, 2e-5F, 1, false); }, true},
        {"scale", [](Node *n) { n->setScaleInternal(1.000005F, 1, 1, false); }, false},
        {"scale beyond", [](Node *n) { n->setScaleInternal(1, 1, 1.00002F, false); }, true},
        {"angle", [](Node *n) { n->setAngle(5e-6F); }, false},
        {"world position", [](Node *n) { n->setWorldPosition(1000.005F, 0, 0); }, false},
        {"world scale", [](Node *n) { n->setWorldScale(1.000005F, 1, 1); }, false},
    };
    for (const Case &c : cases) {
        IntrusivePtr<Node> n = make("n");
        n->setPosition({1000, 0, 0});
        // Clears the bits left by creation and by setPosition; otherwise the final check could not
        // tell an ignored change from a taken one.
        n->getWorldPosition();
        n->getSharedBlock().eventMask = NodeSharedBlock::TRANSFORM_ON;
        NodeEvents events;
        events.listen(n);
        c.set(n);
        // A change is either both announced and marked or neither: an event without a mark would
        // leave stale world values, and a mark without an event would go unnoticed.
        EXPECT_EQ(!events.take().empty(), c.emits) << c.name;
        EXPECT_EQ(dirtyOf(n) != 0, c.emits) << c.name;
    }
}

TEST_F(NodeTransformTest, LocalSettersAnnounceUnlessTheScriptsMadeTheChange) {
    // A true last argument says the change came from script: the Local...Updated event is then
    // left out, while TransformChanged is still sent. Its number is the sum of position 1,
    // rotation 2 and scale 4. Order matters too: the plain setters send TransformChanged first,
    // setMatrix and translate send it last. The -4.37114e-08 is the float cosine of 90 degrees,
    // half of the 180 that was set.
    struct Case {
        const char *name;
        std::function<void(Node *)> set;
        Lines expected;
    } cases[] = {
        {"position", [](Node *n) { n->setPositionInternal(1, 2, 3, false); },
         {"n TransformChanged(1)", "n LocalPositionUpdated(1 2 3)"}},
        {"position from script", [](Node *n) { n->setPositionInternal(1, 2, 3, true); }, {"n TransformChanged(1)"}},
        {"scale from script", [](Node *n) { n->setScaleInternal(2, 2, true); }, {"n TransformChanged(4)"}},
        {"Euler angles", [](Node *n) { n->setEulerAngles(0, 0, 180); },
         {"n TransformChanged(2)", "n LocalRotationUpdated(0 0 1 -4.37114e-08)"}},
        {"RTS with only a position, from script",
         [](Node *n) {
             const Vec3 p(0, 0, 0); // equal to the current one: not compared
             n->setRTS(nullptr, &p, nullptr, true);
         },
         {"n TransformChanged(1)"}},
        {"RTS with nothing", [](Node *n) { n->setRTS(nullptr, nullptr, nullptr, false); },
         {"n LocalRTSUpdated(0 0 0 0 0 0 1 1 1 1)"}},
        {"RTS with nothing, from script", [](Node *n) { n->setRTS(nullptr, nullptr, nullptr, true); }, {}},
        {"matrix",
         [](Node *n) {
             Mat4 m;
             // Built from known parts so that the split can be checked: the event must give back
             // position (1 2 3), no rotation and scale (2 2 2).
             Mat4::fromRTS(Quaternion::IDENTITY, {1, 2, 3}, {2, 2, 2}, &m);
             n->setMatrix(m);
         },
         {"n LocalRTSUpdated(1 2 3 0 0 0 1 2 2 2)", "n TransformChanged(7)"}},
        {"rotate from script", [](Node *n) { n->rotate(aboutZ(90), NodeSpace::LOCAL, true); }, {"n TransformChanged(2)"}},
        {"translate", [](Node *n) { n->translate({1, 0, 0}); },
         {"n LocalPositionUpdated(1 0 0)", "n TransformChanged(1)"}},
        {"store-only setters", [](Node *n) {
             // These store the local values and do nothing else, so even with the event-mask bit
             // on the list stays empty.
             n->setPositionForJS(1, 2, 3);
             n->setRotationForJS(0, 0, 1, 0);
             n->setScaleForJS(2, 2, 2);
             n->setRotationFromEulerForJS(1, 2, 3);
         },
         {}},
    };
    for (const Case &c : cases) {
        IntrusivePtr<Node> n = make("n");
        n->getWorldPosition();
        // TransformChanged is sent only while this bit is on, and a new node has it off.
        n->getSharedBlock().eventMask = NodeSharedBlock::TRANSFORM_ON;
        NodeEvents events;
        events.listen(n);
        c.set(n);
        EXPECT_EQ(events.take(), c.expected) << c.name;
    }

    // Without the event-mask bit there is no TransformChanged.
    IntrusivePtr<Node> quiet = make("n");
    NodeEvents events;
    events.listen(quiet);
    // From script and with the mask bit off, both events are suppressed, yet the move itself takes
    // effect: the world position follows.
    quiet->setPositionInternal(4, 5, 6, true);
    EXPECT_TRUE(events.take().empty());
    EXPECT_EQ(text(quiet->getWorldPosition()), "(4 5 6)");

    // The Euler angles follow a rotation set without them when next read.
    quiet->setRotationInternal(aboutZ(30).x, aboutZ(30).y, aboutZ(30).z, aboutZ(30).w, false);
    EXPECT_NEAR(quiet->getAngle(), 30, 1e-4);
    quiet->setRotationForJS(0, 0, 0, 1);
    EXPECT_NEAR(quiet->getAngle(), 30, 1e-4); // a store-only rotation does not mark the angles stale
}

TEST_F(NodeTransformTest, WorldSettersUnderTransformedParents) {
    // The first word of expected picks what is read back from the child, and the rest is its
    // printed value.
    struct Case {
        const char *name;
        std::function<void(Node *parent, Node *child)> act;
        std::string expected;
    } cases[] = {
        {"world scale 2 under a parent of scale 2",
         [](Node *p, Node *c) {
             // The parent already supplies 2, so the child's local scale is 2 / 2 = 1.
             p->setScale({2, 2, 2});
             c->setWorldScale(2, 2, 2);
         },
         "scale (1 1 1)"},
        {"world scale 4 under a parent of scale 2",
         [](Node *p, Node *c) {
             p->setScale({2, 2, 2});
             // Brings the world scale to its current 2 first, so this case starts from an
             // up-to-date node, and 4 / 2 gives 2.
             c->getWorldScale();
             c->setWorldScale(4, 4, 4);
         },
         "scale (2 2 2)"},
        {"world scale measures the world axes under a turned parent",
         [](Node *p, Node *c) {
             // The child's x axis passes through the parent's scale of 2 and then points along
             // world y. Its length there is 2, so a world length of 1 needs a local 0.5; the other
             // axes already have length 1.
             p->setScale({2, 1, 1});
             p->setRotation(aboutZ(90));
             c->setWorldScale(1, 1, 1);
         },
         "scale (0.5 1 1)"},
        {"world position under a moved, turned and scaled parent",
         [](Node *p, Node *c) {
             // Undone from the outside in: (1 4 0) minus the parent's position is (0 4 0), turned
             // back by 90 degrees (4 0 0), halved (2 0 0).
             p->setPosition({1, 0, 0});
             p->setRotation(aboutZ(90));
             p->setScale({2, 2, 2});
             c->setWorldPosition(1, 4, 0);
         },
         "position (2 0 0)"},
        {"world position applies while the position is stale, even to the stale value",
         [](Node *p, Node *c) {
             // The child's stored world position is out of date, so comparing the new value with
             // it would wrongly drop the call. The result is 0 - 3 = -3.
             p->setPosition({3, 0, 0});
             c->setWorldPosition(0, 0, 0);
         },
         "position (-3 0 0)"},
        {"world rotation under a turned parent",
         [](Node *p, Node *c) {
             // World 30 under a parent at 90 leaves 30 - 90 = -60 for the child.
             p->setRotation(aboutZ(90));
             c->setWorldRotation(aboutZ(30));
         },
         "angle -60"},
        {"translate in world space under a turned parent",
         [](Node *p, Node *c) {
             // The step is along world x, so it has to be turned back into the parent's space, to
             // (0 -1 0), before it is added to the local position.
             p->setRotation(aboutZ(90));
             c->getWorldPosition();
             c->translate({1, 0, 0}, NodeSpace::WORLD);
         },
         "world (1 0 0)"},
        {"translate in local space follows the node's rotation",
         [](Node *, Node *c) {
             // The step is turned by the node's own rotation: x turned by 90 degrees is y.
             c->setRotation(aboutZ(90));
             c->translate({1, 0, 0});
         },
         "position (0 1 0)"},
        {"rotate in world space under a turned parent",
         [](Node *p, Node *c) {
             // The child stands at 90 + 10 = 100 in the world, 120 after the turn, and 120 - 90 =
             // 30 is its local angle.
             p->setRotation(aboutZ(90));
             c->setRotation(aboutZ(10));
             c->rotate(aboutZ(20), NodeSpace::WORLD);
         },
         "angle 30"},
        {"a space other than local and world moves nothing",
         [](Node *, Node *c) {
             c->translate({1, 0, 0}, static_cast<NodeSpace>(2));
             c->rotate(aboutZ(20), static_cast<NodeSpace>(2));
         },
         "position (0 0 0)"},
        {"look at a point on the x axis",
         [](Node *, Node *c) { c->lookAt({10, 0, 0}); },
         "forward (1 0 0)"},
        {"forward set from a direction", [](Node *, Node *c) { c->setForward({5, 0, 0}); }, "forward (1 0 0)"},
        {"a zero forward gives no rotation", [](Node *, Node *c) { c->setForward({0, 0, 0}); }, "forward (0 0 -1)"},
        {"2D transform", [](Node *p, Node *c) {
             // The parent sits at z 7, so the child gets z -7 locally to stand at world z 0.
             // Turning it afterwards must not move it.
             p->setPosition({0, 0, 7});
             c->setWorldPosition(2, 3, 0);
             c->setWorldRotationFromEuler(0, 0, 90);
         },
         "world (2 3 0)"},
    };
    for (const Case &k : cases) {
        IntrusivePtr<Node> parent = make("parent");
        IntrusivePtr<Node> child = make("child", parent);
        k.act(parent, child);
        // Takes the text up to the first space. A word that none of the lines below knows leaves
        // actual empty, and the case fails.
        const std::string what = k.expected.substr(0, k.expected.find(' '));
        std::string actual;
        if (what == "scale") actual = "scale " + text(child->getScale());
        if (what == "position") actual = "position " + text(child->getPosition());
        if (what == "world") actual = "world " + text(child->getWorldPosition());
        // A node without rotation faces (0 0 -1), which is why the zero forward case expects that
        // direction.
        if (what == "forward") actual = "forward " + text(child->getForward());
        // Rounded to three decimals, so 29.99998 compares as 30.
        if (what == "angle") actual = "angle " + numbers({std::round(child->getAngle() * 1000) / 1000});
        EXPECT_EQ(actual, k.expected) << k.name;
    }
}

TEST_F(NodeTransformTest, WorldScaleOverAZeroAxisAlsoMarksTheRotation) {
    IntrusivePtr<Node> parent = make("parent");
    IntrusivePtr<Node> child = make("child", parent);
    // Flattens the x axis: whatever the child's local scale is, its world length along x is 0, so
    // the usual division by the parent's scale has nothing to work with.
    parent->setScale({0, 1, 1});
    child->getWorldScale();
    child->getSharedBlock().eventMask = NodeSharedBlock::TRANSFORM_ON;
    NodeEvents events;
    events.listen(child);
    child->setWorldScale(3, 1, 1);
    // Scale 4 plus rotation 2. The event below must carry the same sum.
    EXPECT_EQ(dirtyOf(child), 6U);
    const Lines lines = events.take();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1], "child TransformChanged(6)");
}

TEST_F(NodeTransformTest, SkewOfTheMatrixAndOfAncestors) {
    // The scale puts 2 in m0 and 3 in m5. Standard skew adds a multiple of the tangent, which is 1
    // at 45 degrees: m4 becomes 0 + 2 * 1 and m1 becomes 0 + 3 * 1. Rotational skew turns the axis
    // instead: at 30 degrees on x, m4 is 3 * sin 30 = 1.5 and m5 is 3 * cos 30 = 2.598.
    struct Case {
        const char *name;
        uint8_t type;
        float x, y;
        float m0, m1, m4, m5;
    } cases[] = {
        {"standard, 45 degrees on x adds m0 to m4", 1, 45, 0, 2, 0, 2, 3},
        {"standard, 45 degrees on y adds m5 to m1", 1, 0, 45, 2, 3, 0, 3},
        {"any other type is standard", 9, 45, 0, 2, 0, 2, 3},
        {"rotational, 30 degrees on x", 2, 30, 0, 2, 0, 1.5F, 2.598076F},
        {"no angles, no skew", 1, 0, 0, 2, 0, 0, 3},
    };
    for (const Case &c : cases) {
        IntrusivePtr<Node> n = make("n");
        n->setScale({2, 3, 1});
        // Writing the block marks nothing by itself. The skew still shows because the node is new
        // and its matrix has not been worked out yet.
        NodeSharedBlock &block = n->getSharedBlock();
        block.skewType = c.type;
        block.skewX = c.x;
        block.skewY = c.y;
        const float *m = n->getWorldMatrix().m;
        EXPECT_NEAR(m[0], c.m0, 1e-5) << c.name;
        EXPECT_NEAR(m[1], c.m1, 1e-5) << c.name;
        EXPECT_NEAR(m[4], c.m4, 1e-5) << c.name;
        EXPECT_NEAR(m[5], c.m5, 1e-5) << c.name;
    }

    // Under a skewed parent the child's world matrix carries the skew, its scale and position come from the
    // unskewed chain.
    Node::_incSkewCompCount();
    IntrusivePtr<Node> top = make("top");
    IntrusivePtr<Node> skewed = make("skewed", top);
    IntrusivePtr<Node> child = make("child", skewed);
    top->setPosition({10, 0, 0});
    skewed->getSharedBlock().skewType = NodeSharedBlock::SKEW_STANDARD;
    skewed->getSharedBlock().skewX = 45;
    child->setPosition({0, 1, 0});
    const Mat4 &w = child->getWorldMatrix();
    EXPECT_NEAR(w.m[4], 1, 1e-5);
    EXPECT_NEAR(w.m[5], 1, 1e-5);
    // The skew shifts the child's point (0 1 0) by 1 along x, and top adds 10, which gives 11.
    EXPECT_EQ(text(child->getWorldPosition()), "(11 1 0)");
    // The second axis of the matrix is (1 1 0), about 1.414 long, so a scale measured from the
    // matrix would not be 1.
    EXPECT_EQ(text(child->getWorldScale()), "(1 1 1)");
    EXPECT_EQ(text(skewed->getWorldScale()), "(1 1 1)");
}

TEST_F(NodeTransformTest, KeepWorldReparenting) {
    IntrusivePtr<Node> from = make("from");
    IntrusivePtr<Node> to = make("to");
    IntrusivePtr<Node> child = make("child", from);
    from->setPosition({1, 2, 3});
    from->setRotation(aboutZ(90));
    child->setPosition({1, 0, 0});
    to->setPosition({0, 0, 5});
    to->setScale({2, 2, 2});
    // Kept as a copy, since the moves below write the node's own value. (1 0 0) turned by 90
    // degrees is (0 1 0), plus (1 2 3) gives (1 3 3).
    const Vec3 world = child->getWorldPosition();
    EXPECT_EQ(text(world), "(1 3 3)");
    child->setParent(to, true);
    EXPECT_EQ(text(child->getWorldPosition()), "(1 3 3)");
    // (1 3 3) minus (0 0 5) is (1 3 -2), halved by the new parent's scale. That parent is not
    // turned, so the angle stays 90, and the scale becomes 1 / 2.
    EXPECT_EQ(text(child->getPosition()), "(0.5 1.5 -1)");
    EXPECT_NEAR(child->getAngle(), 90, 1e-3);
    EXPECT_EQ(text(child->getScale()), "(0.5 0.5 0.5)");

    // With no parent the local values become the world values.
    child->setParent(nullptr, true);
    EXPECT_EQ(text(child->getPosition()), "(1 3 3)");
    EXPECT_EQ(text(child->getScale()), "(1 1 1)");

    // Under a parent of zero scale the world transform cannot be kept: the local values stay.
    IntrusivePtr<Node> flat = make("flat");
    // A zero scale on one axis cannot be undone, as no local x would bring the child back to world
    // x 1.
    flat->setScale({0, 1, 1});
    NodeEvents events;
    events.listen(child);
    const auto log = testing::parseLog(testing::captureStdout([&] { child->setParent(flat, true); }));
    ASSERT_EQ(log.size(), 1U);
    EXPECT_EQ(log[0].level + " " + log[0].message, "WARN 14300");
    EXPECT_EQ(text(child->getPosition()), "(1 3 3)");
    const Lines lines = events.take();
    ASSERT_FALSE(lines.empty());
    // Sent even though the local values did not change, and only its beginning, the position, is
    // compared.
    EXPECT_EQ(lines[0].rfind("child LocalRTSUpdated(1 3 3 ", 0), 0U) << lines[0];
    // Position, rotation and scale are all stale: the same local values now mean another place in
    // the world.
    EXPECT_EQ(dirtyOf(child), 7U);
}

// The count of world writes moves with every way the world transform is written, the world setters on a node that
// takes no marks included, and stays while reads find nothing stale: readers keep what they derived by it.
TEST_F(NodeTransformTest, EveryWriteOfTheWorldTransformIsCountedAndReadsAreNot) {
    IntrusivePtr<Node> parent = make("parent");
    IntrusivePtr<Node> node = make("node", parent);
    IntrusivePtr<Node> other = make("other");
    node->getWorldMatrix();
    // The writes run in this order on the same nodes, so each starts from the state the one before
    // left, and the last moves the node to another parent. The written field names the node whose
    // count is watched.
    const struct {
        const char *write;
        Node *written;
        std::function<void()> apply;
    } writes[] = {
        {"brought up to date after a local move", node.get(),
         [&] {
             node->setPosition({1, 0, 0});
             // Moving the node marks it stale; this read is what brings the world transform up to
             // date.
             node->getWorldPosition();
         }},
        {"brought up to date after the parent turned", node.get(),
         [&] {
             parent->setRotation(aboutZ(30));
             node->getWorldRotation();
         }},
        {"world position", node.get(), [&] { node->setWorldPosition({0, 2, 0}); }},
        {"world rotation", node.get(), [&] { node->setWorldRotation(aboutZ(45)); }},
        {"world scale under a parent", node.get(), [&] { node->setWorldScale({2, 2, 2}); }},
        {"world scale at the top", parent.get(), [&] { parent->setWorldScale({3, 3, 3}); }},
        {"world position of a node that takes no marks", node.get(),
         [&] {
             // On for this one write, and off again so that the next case can mark the node as
             // usual.
             node->setSkipTransformUpdate(true);
             node->setWorldPosition({0, 4, 0});
             node->setSkipTransformUpdate(false);
         }},
        {"reparented keeping the world transform", node.get(),
         [&] {
             node->setParent(other, true);
             node->getWorldMatrix();
         }},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.write);
        Node *written = w.written;
        // Settles pending updates first, or the count could move because of an old mark rather
        // than the write under test.
        written->getWorldMatrix();
        const uint32_t before = written->getWorldWrites();
        w.apply();
        // Only a difference is asked for: one call may count more than once.
        EXPECT_NE(written->getWorldWrites(), before);
        // A write may leave other parts stale, so the transform is brought up to date again before
        // the reads are checked.
        written->getWorldMatrix();
        const uint32_t settled = written->getWorldWrites();
        written->getWorldPosition();
        written->getWorldRotation();
        written->getWorldScale();
        written->updateWorldTransform();
        EXPECT_EQ(written->getWorldWrites(), settled) << "reads of an up-to-date transform write nothing";
    }
}

TEST_F(NodeTransformTest, WorldQueriesAndInversePoints) {
    IntrusivePtr<Node> top = make("top");
    IntrusivePtr<Node> parent = make("parent", top);
    IntrusivePtr<Node> child = make("child", parent);
    top->setPosition({100, 0, 0}); // the top node's transform is not undone
    parent->setPosition({1, 0, 0});
    parent->setScale({2, 2, 2});
    child->setPosition({0, 1, 0});
    child->setRotation(aboutZ(90));
    // Undoes the parent, then the child: (1 2 0) - (1 0 0) = (0 2 0), halved (0 1 0), minus the
    // child's (0 1 0) gives zero. The next point ends at (0 1 0) instead, and turning that back by
    // 90 degrees gives (1 0 0).
    EXPECT_EQ(text(child->inverseTransformPoint({1, 2, 0})), "(0 0 0)");
    EXPECT_EQ(text(child->inverseTransformPoint({1, 4, 0})), "(1 0 0)");
    EXPECT_EQ(text(top->inverseTransformPoint({3, 4, 0})), "(3 4 0)");

    const Mat4 rs = child->getWorldRS();
    EXPECT_EQ(rs.m[12] + rs.m[13] + rs.m[14], 0);
    // The x axis turned by 90 degrees points along y, and the parent's scale of 2 is still in it;
    // the translation is gone.
    EXPECT_NEAR(rs.m[1], 2, 1e-5);
    const Mat4 rt = child->getWorldRT();
    // Here the scale is taken out, so the same axis has length 1, while the position stays: 100 +
    // 1 along x and 2 * 1 along y.
    EXPECT_NEAR(rt.m[1], 1, 1e-5);
    EXPECT_EQ(text(Vec3(rt.m[12], rt.m[13], rt.m[14])), "(101 2 0)");
    // Up, turned by 90 degrees, points to negative x. Both directions have length 1 in spite of
    // the scale of 2 above.
    EXPECT_EQ(text(child->getUp()), "(-1 0 0)");
    EXPECT_EQ(text(child->getRight()), "(0 1 0)");
}

} // namespace
} // namespace qz
