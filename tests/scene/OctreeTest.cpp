// The octree: where models land, how moves and removals prune, what a resize keeps, what the visibility query
// admits, the parallel query against the serial one (run under ThreadSanitizer too), the settings record written
// through to its octree, and the render scene and scene globals wired to the pipeline's octree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "scene/Camera.h"
#include "scene/FrameTestSupport.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Octree.h"
#include "scene/RenderScene.h"
#include "scene/Root.h"
#include "scene/RootWithPipelineTest.h"
#include "scene/Scene.h"

namespace qz::scene {
namespace {

using gfx::test::captureLog;

// Matched as a substring of the captured log, so text a logger puts around the message does not
// matter. Changing the wording in the octree's warning makes the refusal and resize tests fail.
const std::string kOutside =
    "Octree insert: model is outside of the scene bounding box, please modify DEFAULT_WORLD_MIN_POS and "
    "DEFAULT_WORLD_MAX_POS.";

// Sets bounds and the enabled switch and leaves the node unset. A test that wants the model seen
// therefore has to give it either a node with a fitting layer or visibility flags that share a bit
// with the camera.
IntrusivePtr<Model> modelAt(const Vec3 &center, const Vec3 &half) {
    IntrusivePtr<Model> model(new Model());
    model->setWorldBounds(new geometry::AABB(center.x, center.y, center.z, half.x, half.y, half.z));
    model->setEnabled(true);
    return model;
}

// Edits the bounds in place and keeps the half extents. The octree is not told, so the model stays
// linked to its old cube until the caller runs update or updateOctree.
void moveTo(Model *model, const Vec3 &center) { model->getWorldBounds()->center = center; }

// A frustum that is exactly the box: six inward planes.
geometry::Frustum boxFrustum(const Vec3 &min, const Vec3 &max) {
    // A point p is inside a plane when dot(n, p) >= d. That is why the upper planes negate both
    // parts: for max.x = 8 the row is n = (-1, 0, 0), d = -8, and -x >= -8 means x <= 8.
    geometry::Frustum frustum;
    const float planes[6][4] = {{1, 0, 0, min.x},  {-1, 0, 0, -max.x}, {0, 1, 0, min.y},
                                {0, -1, 0, -max.y}, {0, 0, 1, min.z},  {0, 0, -1, -max.z}};
    for (size_t i = 0; i < 6; ++i) {
        frustum.planes[i]->n = Vec3(planes[i][0], planes[i][1], planes[i][2]);
        frustum.planes[i]->d = planes[i][3];
    }
    return frustum;
}

// A small world: the root cube is (0, 0, 0) to (16, 16, 16), its centre 8.
std::unique_ptr<Octree> smallTree(uint32_t depth) {
    // The minimum is 10 because initialize takes a margin of 10 off the minimum and leaves the
    // maximum alone: 10 - 10 = 0, and 16 stays 16. With depth 3 the cubes have sides 16, 8 and 4
    // at depths 0, 1 and 2.
    IntrusivePtr<OctreeInfo> info(new OctreeInfo());
    info->_minPos = Vec3(10, 10, 10);
    info->_maxPos = Vec3(16, 16, 16);
    info->_depth = depth;
    auto tree = std::make_unique<Octree>();
    tree->initialize(*info);
    return tree;
}

// Maps a null node to -1, so the tables can state "no parent" for a model held at the root. The
// cast to signed keeps that value apart from the real child indices 0 to 7.
int32_t indexOf(const OctreeNode *node) { return node ? static_cast<int32_t>(node->getIndex()) : -1; }

TEST(OctreeTest, InitializeGivesTheRootItsCube) {
    struct Case {
        const char *name;
        Vec3 minPos;
        Vec3 maxPos;
        uint32_t depth;
        Vec3 rootMin;
        Vec3 rootMax;
        uint32_t maxDepth;
    };
    // The margin of 10 shows in rootMin alone: -1024 becomes -1034, while 1024 is kept. The second
    // row uses three different maxima so that mixed-up axes would show.
    const Case cases[] = {
        {"defaults", DEFAULT_WORLD_MIN_POS, DEFAULT_WORLD_MAX_POS, 8, {-1034, -1034, -1034}, {1024, 1024, 1024}, 8},
        {"margin on the minimum only", {0, 0, 0}, {100, 50, 25}, 3, {-10, -10, -10}, {100, 50, 25}, 3},
        {"depth 0 is stored as 1", {0, 0, 0}, {1, 1, 1}, 0, {-10, -10, -10}, {1, 1, 1}, 1},
    };
    for (const Case &c : cases) {
        IntrusivePtr<OctreeInfo> info(new OctreeInfo());
        info->_minPos = c.minPos;
        info->_maxPos = c.maxPos;
        info->_depth = c.depth;
        info->_enabled = true;
        Octree tree;
        tree.initialize(*info);
        const BBox &box = tree.getRoot()->getBox();
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_FLOAT_EQ((&box.min.x)[axis], (&c.rootMin.x)[axis]) << c.name;
            EXPECT_FLOAT_EQ((&box.max.x)[axis], (&c.rootMax.x)[axis]) << c.name;
        }
        EXPECT_EQ(tree.getMaxDepth(), c.maxDepth) << c.name;
        EXPECT_TRUE(tree.isEnabled()) << c.name;
        // The octree reports the world minimum as it was given, without the margin. Only the
        // root's box carries the margin, so the two must not be used in place of each other.
        EXPECT_FLOAT_EQ(tree.getMinPos().x, c.minPos.x) << c.name;
    }
    // A new record carries the world defaults.
    IntrusivePtr<OctreeInfo> fresh(new OctreeInfo());
    EXPECT_FLOAT_EQ(fresh->getMinPos().y, -1024.0F);
    EXPECT_FLOAT_EQ(fresh->getMaxPos().z, 1024.0F);
    EXPECT_EQ(fresh->getDepth(), 8U);
    EXPECT_FALSE(fresh->isEnabled());
}

// A model goes down a level while a child cube holds its whole box, and stops at the level where
// it straddles a split or the depth limit is reached. The child index has one bit per axis: x adds
// 1, y adds 2, z adds 4.
TEST(OctreeTest, EachModelLandsInTheDeepestCubeThatHoldsIt) {
    struct Case {
        const char *name;
        uint32_t maxDepth;
        Vec3 center;
        Vec3 half;
        uint32_t depth;
        int32_t index;
        int32_t parentIndex;
    };
    // Depth runs from 0 to maxDepth - 1, so 3 gives leaves at depth 2. Take the flat box at (8, 8,
    // 8): a centre on the split counts as upper, so it enters child 7, whose cube is 8 to 16 with
    // centre 12. Now 8 is below 12 on each axis, so it ends in child 0 of child 7. The model at
    // (1, 15, 15) gets 2 + 4 = 6 at both levels.
    const Case cases[] = {
        {"straddling the root's centre stays at the root", 3, {8, 8, 8}, {1, 1, 1}, 0, 0, -1},
        {"a centre on the x split goes to the upper child", 3, {8, 4, 4}, {0, 1, 1}, 1, 1, 0},
        {"on the split but reaching below it stays above", 3, {8, 4, 4}, {0.5F, 1, 1}, 0, 0, -1},
        {"on every split, flat", 3, {8, 8, 8}, {0, 0, 0}, 2, 0, 7},
        {"the lowest corner, deepest", 3, {1, 1, 1}, {0.5F, 0.5F, 0.5F}, 2, 0, 0},
        {"the highest corner, deepest", 3, {15, 15, 15}, {0.5F, 0.5F, 0.5F}, 2, 7, 7},
        {"upper y and z only", 3, {1, 15, 15}, {0.5F, 0.5F, 0.5F}, 2, 6, 6},
        {"partly outside the root cube is taken at the root", 3, {-0.5F, 4, 4}, {1, 1, 1}, 0, 0, -1},
        {"with depth 1 everything stays at the root", 1, {1, 1, 1}, {0.5F, 0.5F, 0.5F}, 0, 0, -1},
    };
    for (const Case &c : cases) {
        auto tree = smallTree(c.maxDepth);
        IntrusivePtr<Model> model = modelAt(c.center, c.half);
        tree->insert(model);
        const OctreeNode *node = model->getOctreeNode();
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(node->getDepth(), c.depth) << c.name;
        EXPECT_EQ(indexOf(node), c.index) << c.name;
        // The index alone is ambiguous, since it counts within the parent: the flat box and the
        // lowest corner both have index 0 at depth 2 and differ in the parent's index, 7 against
        // 0.
        EXPECT_EQ(indexOf(node->getParent()), c.parentIndex) << c.name;
        ASSERT_EQ(node->getModels().size(), 1U) << c.name;
        EXPECT_EQ(node->getModels()[0], model.get()) << c.name;
        // The root is left out because it also takes models it does not fully contain. The box
        // centred at x = -0.5 with half 1 spans -1.5 to 0.5, while the root cube starts at 0.
        if (c.depth > 0) {
            EXPECT_TRUE(node->getBox().contain(BBox(*model->getWorldBounds()))) << c.name;
        }
        EXPECT_EQ(tree->getModelCount(), 1U) << c.name;
    }
}

TEST(OctreeTest, InsertCountsAModelOnceAndRefusesOneWhollyOutside) {
    auto tree = smallTree(3);
    IntrusivePtr<Model> model = modelAt({1, 1, 1}, {0.5F, 0.5F, 0.5F});
    tree->insert(model);
    // Inserting again, or updating a model that has not moved, must leave one entry in the cube
    // and one in the count. A second entry would make the query return the model twice.
    tree->insert(model);
    tree->update(model);
    EXPECT_EQ(tree->getModelCount(), 1U);
    EXPECT_EQ(model->getOctreeNode()->getModels().size(), 1U);

    // No bounds: neither inserted nor counted.
    IntrusivePtr<Model> unbounded(new Model());
    tree->insert(unbounded);
    EXPECT_EQ(unbounded->getOctreeNode(), nullptr);
    EXPECT_EQ(tree->getModelCount(), 1U);

    struct Case {
        const char *name;
        Vec3 center;
    };
    // One row per face of the root cube, each clear of it by 1. With half 1, a centre at -2 spans
    // -3 to -1, below 0, and a centre at 18 spans 17 to 19, above 16.
    const Case outside[] = {
        {"below x", {-2, 4, 4}},  {"above x", {18, 4, 4}}, {"below y", {4, -2, 4}},
        {"above y", {4, 18, 4}},  {"below z", {4, 4, -2}}, {"above z", {4, 4, 18}},
    };
    for (const Case &c : outside) {
        IntrusivePtr<Model> stranger = modelAt(c.center, {1, 1, 1});
        const std::string log = captureLog([&] { tree->insert(stranger); });
        EXPECT_NE(log.find(kOutside), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(stranger->getOctreeNode(), nullptr) << c.name;
        EXPECT_EQ(tree->getModelCount(), 1U) << c.name;

        // A model in the tree that moves out keeps its old cube.
        const OctreeNode *before = model->getOctreeNode();
        moveTo(model, c.center);
        const std::string moved = captureLog([&] { tree->update(model); });
        EXPECT_NE(moved.find(kOutside), std::string::npos) << c.name;
        EXPECT_EQ(model->getOctreeNode(), before) << c.name;
        // Puts the bounds back where the model's cube is, so the next row starts from a tree whose
        // links and bounds agree.
        moveTo(model, {1, 1, 1});
    }
}

TEST(OctreeTest, MovesAndRemovalsPruneEmptyBranchesButNeverTheRoot) {
    auto tree = smallTree(3);
    const OctreeNode *root = tree->getRoot();
    IntrusivePtr<Model> a = modelAt({1, 1, 1}, {0.5F, 0.5F, 0.5F});
    // Its box spans 4.5 to 5.5 and lies in the root's child 0 (0 to 8). It is above that cube's
    // centre, 4, on all axes, so it lands in child 7 there, while a lands in child 0 of the same
    // branch.
    IntrusivePtr<Model> b = modelAt({5, 5, 5}, {0.5F, 0.5F, 0.5F}); // same depth-1 branch, other leaf
    tree->insert(a);
    tree->insert(b);
    // The chained getChild calls below would dereference null if the branch were not there, hence
    // ASSERT rather than EXPECT.
    ASSERT_NE(root->getChild(0), nullptr);
    EXPECT_EQ(root->getChild(0)->getChild(0), a->getOctreeNode());
    EXPECT_EQ(root->getChild(0)->getChild(7), b->getOctreeNode());

    // a moves to the far corner: its old leaf goes, the branch b still needs stays.
    moveTo(a, {15, 15, 15});
    tree->update(a);
    EXPECT_EQ(root->getChild(0)->getChild(0), nullptr);
    EXPECT_EQ(root->getChild(0)->getChild(7), b->getOctreeNode());
    ASSERT_NE(root->getChild(7), nullptr);
    EXPECT_EQ(root->getChild(7)->getChild(7), a->getOctreeNode());
    EXPECT_EQ(tree->getModelCount(), 2U);

    // b moves to straddle the centre: the whole lower branch goes, b sits at the root.
    moveTo(b, {8, 8, 8});
    // The box now spans 7.5 to 8.5 and crosses the root's centre, so no child can hold it. Leaving
    // the leaf empties the leaf and then its parent, and pruning has to climb both levels.
    tree->update(b);
    EXPECT_EQ(root->getChild(0), nullptr);
    EXPECT_EQ(b->getOctreeNode(), root);

    tree->remove(a);
    EXPECT_EQ(a->getOctreeNode(), nullptr);
    EXPECT_EQ(root->getChild(7), nullptr);
    tree->remove(b);
    tree->remove(b); // not in the tree any more: nothing
    // The root stays the same object even when the tree is empty. Code that holds on to the root
    // pointer relies on this as long as the tree is not rebuilt.
    EXPECT_EQ(tree->getRoot(), root);
    EXPECT_TRUE(root->getModels().empty());
    EXPECT_EQ(tree->getModelCount(), 0U);
    for (uint32_t i = 0; i < OCTREE_CHILDREN_NUM; ++i) EXPECT_EQ(root->getChild(i), nullptr) << i;
}

TEST(OctreeTest, ResizeRebuildsOnlyForNewBoundsOrDepthAndKeepsTheCountTrue) {
    auto tree = smallTree(3);
    std::vector<IntrusivePtr<Model>> models = {modelAt({1, 1, 1}, {0.5F, 0.5F, 0.5F}),
                                               modelAt({15, 15, 15}, {0.5F, 0.5F, 0.5F}),
                                               modelAt({8, 8, 8}, {1, 1, 1})};
    for (const auto &m : models) tree->insert(m);
    const OctreeNode *root = tree->getRoot();
    const OctreeNode *leaf = models[0]->getOctreeNode();

    // The arguments are world bounds, to which the margin is applied as in initialize, so a
    // minimum of 10 matches the present cube's 0. With nothing changed, the nodes must survive,
    // and the pointers taken above stay valid.
    tree->resize(Vec3(10, 10, 10), Vec3(16, 16, 16), 3); // the current cube and depth
    EXPECT_EQ(tree->getRoot(), root);
    EXPECT_EQ(models[0]->getOctreeNode(), leaf);

    struct Case {
        const char *name;
        Vec3 minPos;
        Vec3 maxPos;
        uint32_t depth;
        uint32_t kept;
        bool warned;
    };
    // The third row gives a cube from 0 to 12. The model at 15 spans 14.5 to 15.5 and is dropped,
    // while the one at 8 spans 7 to 9 and is kept. The last row gives 90 to 200, which misses all
    // three models.
    const Case cases[] = {
        {"deeper", {10, 10, 10}, {16, 16, 16}, 5, 3, false},
        {"depth 0 keeps everything at the root", {10, 10, 10}, {16, 16, 16}, 0, 3, false},
        {"a cube that loses the far corner", {10, 10, 10}, {12, 12, 12}, 3, 2, true},
        {"a cube that loses all", {100, 100, 100}, {200, 200, 200}, 3, 0, true},
    };
    for (const Case &c : cases) {
        auto resized = smallTree(3);
        // On the first pass the models still belong to tree, and inserting them here moves them
        // over, since a model lives in one tree. On later passes the previous resized tree is
        // already gone and has cleared their links.
        for (const auto &m : models) resized->insert(m);
        const std::string log = captureLog([&] { resized->resize(c.minPos, c.maxPos, c.depth); });
        EXPECT_EQ(log.find(kOutside) != std::string::npos, c.warned) << c.name;
        EXPECT_EQ(resized->getModelCount(), c.kept) << c.name;
        // Counts the links from the models' side, independently of getModelCount. A dropped model
        // that kept its link, or a kept one counted twice, would make the two disagree.
        uint32_t linked = 0;
        for (const auto &m : models) {
            if (m->getOctreeNode()) {
                ++linked;
                EXPECT_EQ(m->getOctreeNode()->getOwner(), resized.get()) << c.name;
            }
        }
        EXPECT_EQ(linked, c.kept) << c.name;
        EXPECT_EQ(resized->getMaxDepth(), c.depth == 0 ? 1U : c.depth) << c.name;
        // The world fields are not the cube: resize leaves them.
        EXPECT_FLOAT_EQ(resized->getMinPos().x, 10.0F) << c.name;
        // Depth 0 is stored as 1, which leaves the root as the single level, so even the models in
        // the corners are held there.
        if (c.depth == 0) {
            for (const auto &m : models) EXPECT_EQ(m->getOctreeNode(), resized->getRoot()) << c.name;
        }
    }
}

TEST(OctreeTest, TheQueryAdmitsWhatTheCameraSeesAndShadowQueriesOnlyCasters) {
    struct Case {
        const char *name;
        uint32_t visibility;
        bool hasNode;
        uint32_t layer;
        uint32_t visFlags;
        bool enabled;
        bool castShadow;
        bool shadowQuery;
        Vec3 center;
        bool seen;
    };
    const Vec3 in{4, 4, 4};
    const Vec3 out{14, 14, 14};
    // With a node, the layer passes when all its bits are in the camera's visibility: 0b0110 &
    // 0b0100 gives 0b0100, a pass, but 0b0110 & 0b1100 gives 0b0100, not 0b1100. Failing that, one
    // shared bit in the flags is enough, as 0b0010 shows. Layer 0 has no bit to miss and passes
    // even with visibility 0. Without a node the flags alone decide.
    const Case cases[] = {
        {"layer within the visibility", 0b0110, true, 0b0100, 0, true, false, false, in, true},
        {"layer missing one bit", 0b0110, true, 0b1100, 0, true, false, false, in, false},
        {"layer missing a bit, flags sharing one", 0b0110, true, 0b1100, 0b0010, true, false, false, in, true},
        {"layer 0 always passes", 0, true, 0, 0, true, false, false, in, true},
        {"no node, no shared flag", 0b0110, false, 0, 0b1000, true, false, false, in, false},
        {"no node, a shared flag", 0b0110, false, 0, 0b0100, true, false, false, in, true},
        {"disabled", 0b0110, true, 0b0100, 0, false, false, false, in, false},
        {"outside the frustum", 0b0110, true, 0b0100, 0, true, false, false, out, false},
        {"shadow query, not a caster", 0b0110, true, 0b0100, 0, true, false, true, in, false},
        {"shadow query, a caster", 0b0110, true, 0b0100, 0, true, true, true, in, true},
    };
    Camera camera(nullptr);
    // The box reaches from 0 to 8. A model at 4 with half 0.5 is well inside, and one at 14 starts
    // at 13.5 and is out, so the frustum rows do not depend on how touching edges are treated.
    const geometry::Frustum frustum = boxFrustum(Vec3(0, 0, 0), Vec3(8, 8, 8));
    for (const Case &c : cases) {
        auto tree = smallTree(3);
        IntrusivePtr<Model> model = modelAt(c.center, {0.5F, 0.5F, 0.5F});
        IntrusivePtr<Node> node(new Node("holder"));
        if (c.hasNode) {
            node->setLayer(c.layer);
            model->setNode(node);
        }
        model->setVisFlags(c.visFlags);
        model->setEnabled(c.enabled);
        model->setCastShadow(c.castShadow);
        camera.setVisibility(c.visibility);
        tree->insert(model);
        std::vector<Model *> seen;
        tree->queryVisibility(&camera, frustum, c.shadowQuery, seen);
        EXPECT_EQ(seen.size(), c.seen ? 1U : 0U) << c.name;
    }

    // Results are appended; a model that lost its bounds is skipped.
    auto tree = smallTree(3);
    IntrusivePtr<Model> kept = modelAt(in, {0.5F, 0.5F, 0.5F});
    IntrusivePtr<Model> dropped = modelAt(in, {0.5F, 0.5F, 0.5F});
    tree->insert(kept);
    tree->insert(dropped);
    // The model is still linked in the tree when its bounds go, so the query meets it and has to
    // check for null bounds before testing it against the frustum.
    dropped->setWorldBounds(nullptr);
    kept->setVisFlags(1);
    dropped->setVisFlags(1);
    camera.setVisibility(1);
    // The null entry marks what was in the vector beforehand. It must still be first afterwards,
    // which shows that the query appends and does not clear; callers that reuse a vector have to
    // clear it themselves.
    std::vector<Model *> seen{nullptr};
    tree->queryVisibility(&camera, frustum, false, seen);
    EXPECT_EQ(seen, (std::vector<Model *>{nullptr, kept.get()}));
}

TEST(OctreeTest, ParallelQueryGivesTheSerialResultInTheSerialOrder) {
    Octree tree;
    IntrusivePtr<OctreeInfo> info(new OctreeInfo());
    tree.initialize(*info);
    std::vector<IntrusivePtr<Model>> models;
    // Spread over every octant and depth, some at the root, some not cast, some out of view.
    for (int i = 0; models.size() < USE_MULTI_THRESHOLD + 1; ++i) {
        // Centres fall between -1000 and 999, and the small halves go up to 7, so the boxes stay
        // inside the default root cube of -1034 to 1024. No model is refused, which the count
        // check after the loop depends on.
        const float x = static_cast<float>((i * 37) % 2000 - 1000);
        const float y = static_cast<float>((i * 91) % 2000 - 1000);
        const float z = static_cast<float>((i * 53) % 2000 - 1000);
        // A half of 600 makes a box 1200 wide. The cubes at depth 1 are 2058 / 2 = 1029 wide, so
        // these models cannot go below the root.
        const float half = (i % 50 == 0) ? 600.0F : 1.0F + static_cast<float>(i % 7);
        IntrusivePtr<Model> model = modelAt({x, y, z}, {half, half, half});
        model->setCastShadow(i % 3 != 0);
        // The models have no node and the camera's visibility is 1, so flags of 0 hide every fifth
        // model from the query.
        model->setVisFlags(i % 5 == 0 ? 0U : 1U);
        models.push_back(model);
        tree.insert(model);
    }
    ASSERT_EQ(tree.getModelCount(), USE_MULTI_THRESHOLD + 1);
    ASSERT_FALSE(tree.getRoot()->getModels().empty());
    Camera camera(nullptr);
    camera.setVisibility(1);
    // The box cuts the root cube at both ends of x, at the top of y and at the bottom of z. On the
    // other two sides it reaches past the cube, so some cubes lie wholly inside, some across a
    // plane and some outside.
    const geometry::Frustum frustum = boxFrustum(Vec3(-900, -1100, -700), Vec3(800, 600, 1100));
    for (const bool shadow : {false, true}) {
        std::vector<Model *> serial;
        tree.queryVisibilitySerial(&camera, frustum, shadow, serial);
        // Keeps the comparison from passing on trivial results: there must be plenty of hits, and
        // something must have been left out.
        ASSERT_GT(serial.size(), 100U);
        ASSERT_LT(serial.size(), models.size());
        // Repeated because thread timing differs from run to run; an ordering mistake or a race
        // may not show in a single round.
        for (int round = 0; round < 20; ++round) {
            std::vector<Model *> parallel;
            tree.queryVisibilityParallel(&camera, frustum, shadow, parallel);
            // Vectors compare element by element, so this demands the same order as well as the
            // same models. The parallel form therefore has to join its partial results in the
            // order of the serial walk, not in the order the work finishes.
            ASSERT_EQ(parallel, serial) << "round " << round;
            std::vector<Model *> chosen;
            tree.queryVisibility(&camera, frustum, shadow, chosen);
            ASSERT_EQ(chosen, serial) << "round " << round;
        }
    }
    // A frustum that misses the root cube gives nothing in either form.
    const geometry::Frustum away = boxFrustum(Vec3(5000, 5000, 5000), Vec3(6000, 6000, 6000));
    std::vector<Model *> none;
    tree.queryVisibilityParallel(&camera, away, false, none);
    tree.queryVisibilitySerial(&camera, away, false, none);
    EXPECT_TRUE(none.empty());
}

TEST(OctreeTest, TheRecordWritesThroughToItsOctreeUntilTheOctreeGoes) {
    IntrusivePtr<OctreeInfo> info(new OctreeInfo());
    auto tree = std::make_unique<Octree>();
    info->_minPos = Vec3(-5, -5, -5);
    // Links the record and the octree in both directions and builds the octree from the record's
    // present values: a minimum of -5 gives a root starting at -15.
    info->activate(tree.get());
    EXPECT_EQ(info->getResource(), tree.get());
    EXPECT_FLOAT_EQ(tree->getRoot()->getBox().min.x, -15.0F);

    info->setEnabled(true);
    info->setMinPos(Vec3(1, 2, 3));
    info->setMaxPos(Vec3(7, 8, 9));
    // The record keeps the 0 it was given, while the octree raises it to 1, so the two depths may
    // differ after a write.
    info->setDepth(0);
    EXPECT_TRUE(tree->isEnabled());
    EXPECT_FLOAT_EQ(tree->getMinPos().y, 2.0F);
    EXPECT_FLOAT_EQ(tree->getMaxPos().z, 9.0F);
    EXPECT_EQ(tree->getMaxDepth(), 1U);
    EXPECT_EQ(info->getDepth(), 0U);
    // A rebuild from the new minimum of 1 would have put this at -9. The setters store values, and
    // the cube changes through initialize or resize.
    EXPECT_FLOAT_EQ(tree->getRoot()->getBox().min.x, -15.0F); // stored, not rebuilt

    // The fields written directly touch the record alone; the octree's own switch is not the record's.
    info->_minPos = Vec3(50, 50, 50);
    info->_depth = 6;
    EXPECT_FLOAT_EQ(tree->getMinPos().x, 1.0F);
    EXPECT_EQ(tree->getMaxDepth(), 1U);
    tree->setEnabled(false);
    info->setEnabled(true); // unchanged in the record: not passed on
    EXPECT_FALSE(tree->isEnabled());

    // Models in a tree that goes lose their link; the record lets go too.
    IntrusivePtr<Model> model = modelAt({0, 0, 0}, {1, 1, 1});
    tree->insert(model);
    ASSERT_NE(model->getOctreeNode(), nullptr);
    // Destroying the octree has to clear both kinds of pointer into it: the node link in each
    // model it holds and the resource link in the record. Either would dangle otherwise, as both
    // objects outlive the tree here.
    tree.reset();
    EXPECT_EQ(model->getOctreeNode(), nullptr);
    EXPECT_EQ(info->getResource(), nullptr);
    info->setMinPos(Vec3(0, 0, 0)); // nothing to write into
    info->activate(nullptr);
    EXPECT_EQ(info->getResource(), nullptr);
}

TEST(OctreeTest, AModelLivesInOneTreeAndLeavesItWhenReleased) {
    auto first = smallTree(3);
    auto second = smallTree(3);
    IntrusivePtr<Model> model = modelAt({1, 1, 1}, {0.5F, 0.5F, 0.5F});
    first->insert(model);
    // The model has one node link, so inserting it elsewhere must first take it out of the old
    // tree. That removal also updates the old count and prunes the emptied branch.
    second->insert(model);
    EXPECT_EQ(first->getModelCount(), 0U);
    EXPECT_EQ(first->getRoot()->getChild(0), nullptr);
    EXPECT_EQ(second->getModelCount(), 1U);
    EXPECT_EQ(model->getOctreeNode()->getOwner(), second.get());
    first->remove(model); // not its tree: nothing
    EXPECT_EQ(second->getModelCount(), 1U);

    // The tree holds no reference of its own, or the model would survive this line. The model's
    // own release must unlink it, because the cube stores a plain pointer that the next query
    // would follow.
    model = nullptr; // the last reference: the model leaves the tree as it goes
    EXPECT_EQ(second->getModelCount(), 0U);
    EXPECT_EQ(second->getRoot()->getChild(0), nullptr);
    Camera camera(nullptr);
    std::vector<Model *> seen;
    second->queryVisibility(&camera, boxFrustum(Vec3(0, 0, 0), Vec3(16, 16, 16)), false, seen);
    EXPECT_TRUE(seen.empty());
}

// ---- the render scene and the scene globals on the pipeline's octree ---------------------------------------------

class OctreeSceneTest : public test::RootWithPipelineTest<pipeline::RenderPipeline> {};

TEST_F(OctreeSceneTest, ActivationLinksThePipelinesOctreeAndTheSceneKeepsItsModelsThere) {
    Octree *octree = pipeline->getPipelineSceneData()->getOctree();
    ASSERT_NE(octree, nullptr);
    IntrusivePtr<Scene> scene(new Scene("level"));
    RenderScene *renderScene = scene->getRenderScene();
    ASSERT_NE(renderScene, nullptr);
    EXPECT_EQ(renderScene->getOctree(), nullptr);

    IntrusivePtr<Model> early = modelAt({1, 1, 1}, {1, 1, 1});
    renderScene->addModel(early); // no octree linked yet
    EXPECT_EQ(early->getOctreeNode(), nullptr);

    OctreeInfo *info = scene->getSceneGlobals()->getOctreeInfo();
    ASSERT_NE(info, nullptr);
    // Activation links the render scene and the record to the pipeline's octree and sizes it from
    // the record's defaults. The octree starts disabled because a new record is.
    scene->_activate();
    EXPECT_EQ(renderScene->getOctree(), octree);
    EXPECT_EQ(info->getResource(), octree);
    EXPECT_FLOAT_EQ(octree->getRoot()->getBox().min.x, -1034.0F);
    EXPECT_FLOAT_EQ(octree->getRoot()->getBox().max.x, 1024.0F);
    EXPECT_FALSE(octree->isEnabled());

    // Disabled: the scene leaves the octree alone.
    IntrusivePtr<Model> model = modelAt({100, 100, 100}, {1, 1, 1});
    renderScene->addModel(model);
    EXPECT_EQ(model->getOctreeNode(), nullptr);
    renderScene->removeModel(model);

    info->setEnabled(true);
    EXPECT_TRUE(octree->isEnabled());
    // Enabling does not sweep in models added earlier. The count of 1 below covers this model
    // alone; the early one is in the scene but was never put in the octree.
    renderScene->addModel(model);
    ASSERT_NE(model->getOctreeNode(), nullptr);
    EXPECT_EQ(octree->getModelCount(), 1U);
    const OctreeNode *before = model->getOctreeNode();
    // The default root's centre is (-1034 + 1024) / 2 = -5, so going from 100 to -100 crosses the
    // first split on all three axes and must change the node.
    moveTo(model, {-100, -100, -100});
    renderScene->updateOctree(model);
    EXPECT_NE(model->getOctreeNode(), before);
    EXPECT_EQ(octree->getModelCount(), 1U);
    renderScene->removeModel(model);
    EXPECT_EQ(model->getOctreeNode(), nullptr);
    EXPECT_EQ(octree->getModelCount(), 0U);

    renderScene->addModel(model);
    // Clearing the scene in one call must unlink the models from the octree just as removeModel
    // does for one.
    renderScene->removeModels();
    EXPECT_EQ(model->getOctreeNode(), nullptr);
    EXPECT_EQ(octree->getModelCount(), 0U);
}

TEST_F(OctreeSceneTest, APipelineThatGoesTakesItsOctreeOutOfTheSceneAndTheRecord) {
    IntrusivePtr<Scene> scene(new Scene("level"));
    // Written directly before activation, while there is no octree to pass it on to; activation
    // then carries it over, so the model added below goes into the octree.
    scene->getSceneGlobals()->getOctreeInfo()->_enabled = true;
    scene->_activate();
    RenderScene *renderScene = scene->getRenderScene();
    IntrusivePtr<Model> model = modelAt({1, 1, 1}, {1, 1, 1});
    renderScene->addModel(model);
    ASSERT_NE(model->getOctreeNode(), nullptr);

    // Another pipeline: the first one, and its scene data with the octree, go.
    pipeline::RenderPipeline *first = pipeline.get();
    pipeline = new pipeline::RenderPipeline();
    ASSERT_TRUE(root->setRenderPipeline(pipeline));
    ASSERT_NE(pipeline.get(), first);
    EXPECT_EQ(renderScene->getOctree(), nullptr);
    EXPECT_EQ(scene->getSceneGlobals()->getOctreeInfo()->getResource(), nullptr);
    EXPECT_EQ(model->getOctreeNode(), nullptr);
    // With no octree linked, both calls must cope with a null octree and a model without a node.
    // There is no expectation to check here; getting through is the test.
    renderScene->updateOctree(model);
    renderScene->removeModel(model);

    // Changing the pipeline clears the old link but does not make a new one. The scene has to be
    // activated again before it uses the new pipeline's octree.
    scene->_activate();
    EXPECT_EQ(renderScene->getOctree(), pipeline->getPipelineSceneData()->getOctree());
}

} // namespace
} // namespace qz::scene
