// Level-of-detail groups and the render scene's LOD state cache: the level a camera gets from the group's screen
// usage, the level list's 8-bit indices and their warnings, locking, and which cameras see which models after the
// per-frame refresh, including what the cache lets go of when groups, models and cameras leave the scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/gfx-device/GfxTestSupport.h"
#include "scene/Camera.h"
#include "scene/LODGroup.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/RenderScene.h"

namespace qz::scene {
namespace {

using gfx::test::captureLog;

// Counts the living instances so that a test can prove a release. The count is shared by all tests
// and never reset, so compare it with a value taken earlier in the same test.
class CountedModel : public Model {
public:
    static inline int alive = 0;
    CountedModel() { ++alive; }
    ~CountedModel() override { --alive; }
};

// Does for groups what CountedModel does for models: a drop in the count shows that the last
// holder let go.
class CountedGroup : public LODGroup {
public:
    static inline int alive = 0;
    CountedGroup() { ++alive; }
    ~CountedGroup() override { --alive; }
};

// A camera on a node of its own; a fresh camera's projection matrix is the identity (element 5 is 1).
IntrusivePtr<Camera> cameraAt(const Vec3 &position, int32_t projection = Camera::PROJECTION_PERSPECTIVE) {
    // Made without a device, as these tests only need its projection, visibility and node.
    IntrusivePtr<Camera> camera(new Camera(nullptr));
    camera->setProjectionType(projection);
    IntrusivePtr<Node> node(new Node("eye"));
    node->setWorldPosition(position);
    camera->setNode(node);
    return camera;
}

// The node is needed even where a test never moves the model, because the refresh reads it to see
// whether the model is active.
IntrusivePtr<Model> modelOnNode() {
    IntrusivePtr<Model> model(new CountedModel());
    model->setNode(new Node("model"));
    return model;
}

// Models are added in the order given; with none, the level still counts when a level is chosen by
// its threshold.
IntrusivePtr<LODData> level(float threshold, std::vector<IntrusivePtr<Model>> models = {}) {
    IntrusivePtr<LODData> lod(new LODData());
    lod->setScreenUsagePercentage(threshold);
    for (const auto &model : models) lod->addModel(model);
    return lod;
}

// Inserting at the current count appends, so a threshold's position in the argument is its level
// index. Without a node the group has no position or scale to measure.
IntrusivePtr<LODGroup> groupOf(const std::vector<float> &thresholds, bool withNode = true) {
    IntrusivePtr<LODGroup> group(new CountedGroup());
    if (withNode) group->setNode(new Node("group"));
    for (float t : thresholds) group->insertLOD(group->getLodCount(), level(t));
    return group;
}

// Moves on to the next frame: nodes changed before it read as unchanged.
void nextFrame() { Node::resetHasChangedFlags(); }

// With element 5 of the projection at 1, the perspective usage is size * largest absolute scale /
// (2 * whole distance). The levels are tried in order and the first threshold not above the usage
// wins; -1 means none did. At distance 4 and size 1 the usage is 1/8, which fails 0.5 and 0.25 and
// reaches 0, so level 2.
TEST(LODGroupLevel, TheFirstLevelTheScreenUsageReachesIsChosen) {
    struct Case {
        const char *name;
        int32_t projection;
        float distance; // camera on the z axis, group node at the origin
        Vec3 scale;
        float objectSize;
        std::vector<float> thresholds;
        bool withNode;
        int expected;
    };
    constexpr int32_t P = Camera::PROJECTION_PERSPECTIVE;
    constexpr int32_t O = Camera::PROJECTION_ORTHO;
    // Distance 2.9 counts as 2 and gives 1/4, level 1. Scale -4 at distance 4 gives 4/8, level 0.
    // Distance 0.5 counts as 0, so size 1 gives infinity, which reaches even 1000, while size 0
    // gives 0/0, which compares false even with threshold 0.
    const Case cases[] = {
        {"distance 4: usage 1/8", P, 4.0F, Vec3::ONE, 1.0F, {0.5F, 0.25F, 0.0F}, true, 2},
        {"usage exactly 0.125 reaches 0.125 only", P, 4.0F, Vec3::ONE, 1.0F, {0.126F, 0.125F}, true, 1},
        {"distance 1: usage 1/2", P, 1.0F, Vec3::ONE, 1.0F, {0.5F, 0.25F, 0.0F}, true, 0},
        {"distance truncated: 2.9 reads 2", P, 2.9F, Vec3::ONE, 1.0F, {0.5F, 0.25F, 0.0F}, true, 1},
        {"closer than one unit: unbounded usage", P, 0.5F, Vec3::ONE, 1.0F, {1000.0F, 0.0F}, true, 0},
        {"closer than one unit with size 0: no level", P, 0.5F, Vec3::ONE, 0.0F, {0.5F, 0.0F}, true, -1},
        {"largest absolute scale counts", P, 4.0F, Vec3(-4.0F, 1.0F, 2.0F), 1.0F, {0.5F, 0.25F}, true, 0},
        {"object size scales the usage", P, 4.0F, Vec3::ONE, 2.0F, {0.5F, 0.25F, 0.0F}, true, 1},
        {"every threshold above the usage", P, 4.0F, Vec3::ONE, 1.0F, {0.9F, 0.8F}, true, -1},
        {"orthographic ignores the distance", O, 100.0F, Vec3::ONE, 1.0F, {0.5F, 0.25F}, true, 0},
        {"orthographic with size 0.4", O, 1.0F, Vec3::ONE, 0.4F, {0.5F, 0.25F, 0.0F}, true, 2},
        {"no node: usage 0", P, 1.0F, Vec3::ONE, 1.0F, {0.5F, 0.0F}, false, 1},
        {"no node and no zero threshold", P, 1.0F, Vec3::ONE, 1.0F, {0.5F}, false, -1},
        {"no levels", P, 1.0F, Vec3::ONE, 1.0F, {}, true, -1},
    };
    for (const Case &c : cases) {
        IntrusivePtr<LODGroup> group = groupOf(c.thresholds, c.withNode);
        group->setObjectSize(c.objectSize);
        // Groups made without a node skip the scale; their rows expect usage 0, which only a
        // threshold of 0 accepts.
        if (Node *node = group->getNode()) node->setWorldScale(c.scale);
        IntrusivePtr<Camera> camera = cameraAt(Vec3(0.0F, 0.0F, c.distance), c.projection);
        EXPECT_EQ(group->getVisibleLODLevel(camera), c.expected) << c.name;
    }
}

// Distance 4 gives usage 1/8 and level 2. Reading the local centre as a world position would put
// it 1 from the camera, with usage 1/2 and level 0.
TEST(LODGroupLevel, TheBoundaryCentreIsPlacedByTheNodesWorldMatrix) {
    IntrusivePtr<LODGroup> group = groupOf({0.5F, 0.25F, 0.0F});
    group->getNode()->setWorldPosition(0.0F, 0.0F, -3.0F);
    group->setLocalBoundaryCenter(Vec3(0.0F, 0.0F, 3.0F)); // world (0, 0, 0): 4 from the camera
    EXPECT_EQ(group->getVisibleLODLevel(cameraAt(Vec3(0.0F, 0.0F, 4.0F))), 2);
    // The last threshold is 0 and would accept any finite usage from 0 up, so -1 shows that no
    // usage was compared at all.
    EXPECT_EQ(group->getVisibleLODLevel(nullptr), -1) << "a group with a node needs a camera";
}

// An index is cut to its low eight bits before the range check: 257 becomes 1, 256 becomes 0 and
// 300 becomes 44. Erasing or updating past the end warns and leaves the list alone, whereas
// inserting past the end appends without a warning.
TEST(LODGroupLevels, IndicesAreTakenModulo256AndOutOfRangeOnesOnlyWarn) {
    struct Case {
        const char *name;
        int levels; // thresholds 0, 1, 2, ... so that the order shows
        void (*op)(LODGroup &, LODData *);
        std::vector<float> after; // the thresholds, with 9 for the level the operation brought
        const char *warning;      // empty: none
    };
    const Case cases[] = {
        {"eraseLOD(257) removes level 1", 2, [](LODGroup &g, LODData *) { g.eraseLOD(257); }, {0}, ""},
        {"eraseLOD(300) is index 44", 2, [](LODGroup &g, LODData *) { g.eraseLOD(300); }, {0, 1},
         "LODGroup eraseLOD error, index out of range."},
        {"eraseLOD(0) on no levels", 0, [](LODGroup &g, LODData *) { g.eraseLOD(0); }, {},
         "LODGroup eraseLOD error, index out of range."},
        {"updateLOD(3) of two levels", 2, [](LODGroup &g, LODData *l) { g.updateLOD(3, l); }, {0, 1},
         "LODGroup updateLOD error, index out of range."},
        {"updateLOD(257) replaces level 1", 2, [](LODGroup &g, LODData *l) { g.updateLOD(257, l); }, {0, 9}, ""},
        {"insertLOD(5) of two levels appends", 2, [](LODGroup &g, LODData *l) { g.insertLOD(5, l); }, {0, 1, 9}, ""},
        {"insertLOD(256) inserts first", 2, [](LODGroup &g, LODData *l) { g.insertLOD(256, l); }, {9, 0, 1}, ""},
        {"insertLOD(1) inserts before level 1", 2, [](LODGroup &g, LODData *l) { g.insertLOD(1, l); }, {0, 9, 1},
         ""},
        {"clearLODs", 3, [](LODGroup &g, LODData *) { g.clearLODs(); }, {}, ""},
    };
    for (const Case &c : cases) {
        IntrusivePtr<LODGroup> group(new LODGroup());
        // Index 255 lies past the end of these short lists, so each level is appended and level i
        // has threshold i.
        for (int i = 0; i < c.levels; ++i) group->insertLOD(255, level(static_cast<float>(i)));
        // Threshold 9 is used by no starting level, so the new level can be told apart in the
        // result.
        IntrusivePtr<LODData> brought = level(9.0F);
        const std::string log = captureLog([&] { c.op(*group, brought); });
        std::vector<float> thresholds;
        for (const auto &lod : group->getLodDataArray()) thresholds.push_back(lod->getScreenUsagePercentage());
        EXPECT_EQ(thresholds, c.after) << c.name;
        EXPECT_EQ(group->getLodCount(), c.after.size()) << c.name;
        if (*c.warning) {
            EXPECT_NE(log.find(c.warning), std::string::npos) << c.name << ": " << log;
        } else {
            EXPECT_EQ(log, "") << c.name;
        }
    }
}

// The request is compared in 32 bits with levels stored in 8. Locking {-1} stores 255, and locking
// {-1} again still reads as a change because -1 is not 255; locking {255} then does not. A
// different number of levels is a change too, as from {1, 3} to {1}.
TEST(LODGroupLevels, LockingComparesWithTheStoredEightBitLevels) {
    struct Step {
        std::vector<int32_t> lock;
        bool resetBefore;
        bool changed;
        std::vector<uint8_t> stored;
    };
    const Step steps[] = {
        {{1, 2}, false, true, {1, 2}},
        {{1, 2}, true, false, {1, 2}},
        {{1, 3}, true, true, {1, 3}},
        {{1}, true, true, {1}},
        {{-1}, true, true, {255}},
        {{-1}, true, true, {255}}, // -1 against the stored 255
        {{255}, true, false, {255}},
        {{256}, true, true, {0}},
        {{}, true, true, {}},
        {{}, true, false, {}},
    };
    LODGroup group;
    EXPECT_FALSE(group.isLockLevelChanged());
    for (const Step &step : steps) {
        // The flag is cleared between steps so that a true comes from this step's call and not
        // from an earlier one. The first step skips this, since a new group starts with the flag
        // clear.
        if (step.resetBefore) group.resetLockChangeFlag();
        group.lockLODLevels(step.lock);
        EXPECT_EQ(group.isLockLevelChanged(), step.changed) << ::testing::PrintToString(step.lock);
        EXPECT_EQ(group.getLockedLODLevels(), step.stored) << ::testing::PrintToString(step.lock);
        // Being locked means having at least one stored level, so an empty list is the way to
        // unlock.
        EXPECT_EQ(group.isLocked(), !step.stored.empty());
    }
}

TEST(LODDataModels, EraseRemovesTheFirstEqualEntryOnly) {
    IntrusivePtr<Model> a = modelOnNode();
    IntrusivePtr<Model> b = modelOnNode();
    LODData lod;
    lod.addModel(a);
    lod.addModel(nullptr);
    lod.addModel(a);
    lod.addModel(b);
    // From a, null, a, b the first call leaves null, a, b, and the null call then leaves a, b. A
    // null entry is thus stored and erased like any other.
    lod.eraseModel(a);
    lod.eraseModel(nullptr);
    ASSERT_EQ(lod.getModels().size(), 2U);
    EXPECT_EQ(lod.getModels()[0].get(), a.get());
    EXPECT_EQ(lod.getModels()[1].get(), b.get());
    lod.eraseModel(modelOnNode()); // absent: nothing
    EXPECT_EQ(lod.getModels().size(), 2U);
    lod.clearModels();
    EXPECT_TRUE(lod.getModels().empty());
}

// A scene with one group of three levels (thresholds 0.5, 0.25, 0), one model per level, and a camera at 4 that
// sees level 2.
class LodSceneTest : public testing::Test {
protected:
    void SetUp() override {
        scene = new RenderScene();
        // Initializing gives the scene its LOD state cache; without it nothing is culled by level.
        scene->initialize(IRenderSceneInfo{"lod"});
        group = new CountedGroup();
        group->setNode(new Node("group"));
        for (float t : {0.5F, 0.25F, 0.0F}) {
            models.push_back(modelOnNode());
            // Index 255 appends, so models[i] is the only model of level i.
            group->insertLOD(255, level(t, {models.back()}));
        }
        camera = cameraAt(Vec3(0.0F, 0.0F, 4.0F));
        scene->addCamera(camera);
    }
    // Also runs after a test that has destroyed the scene itself, so destroy has to tolerate a
    // second call.
    void TearDown() override { scene->destroy(); }

    // Per model: whether the camera sees it.
    std::vector<bool> seenBy(const Camera *c) const {
        std::vector<bool> seen;
        // A model the cache does not manage is not culled, so it reads as seen here. All true can
        // therefore mean that the group has not been refreshed yet.
        for (const auto &m : models) seen.push_back(!scene->isCulledByLod(c, m));
        return seen;
    }
    // Goes through the node because a changed node is what makes the refresh compute the camera's
    // level again.
    void moveCamera(const Camera *c, float z) { c->getNode()->setWorldPosition(0.0F, 0.0F, z); }

    IntrusivePtr<RenderScene> scene;
    // Not added to the scene by SetUp: each test adds it at the point where its own checks need
    // it.
    IntrusivePtr<LODGroup> group;
    std::vector<IntrusivePtr<Model>> models;
    IntrusivePtr<Camera> camera;
};

using Seen = std::vector<bool>;

// Levels come into force in scene update, not when the group is added. At distance 4 the usage is
// 1/8, level 2; at distance 1 it is 1/2, level 0.
TEST_F(LodSceneTest, ModelsInNoGroupAreNeverCulledAndGroupModelsShowTheirCamerasLevel) {
    IntrusivePtr<Model> loose = modelOnNode();
    scene->addModel(loose);
    scene->addLODGroup(group);
    EXPECT_EQ(group->getScene(), scene.get());
    EXPECT_EQ(seenBy(camera), Seen({true, true, true})) << "not LOD-managed before the refresh";
    scene->update(1);
    EXPECT_FALSE(scene->isCulledByLod(camera, loose));
    EXPECT_EQ(seenBy(camera), Seen({false, false, true}));

    // The flags are cleared before the move. Clearing them after it would hide the move from the
    // update, and the old level would stay.
    nextFrame();
    moveCamera(camera, 1.0F);
    scene->update(2);
    EXPECT_EQ(seenBy(camera), Seen({true, false, false}));

    // Nothing moved: the level stays, whatever the thresholds became since.
    nextFrame();
    group->getLodDataArray()[0]->setScreenUsagePercentage(100.0F);
    scene->update(3);
    EXPECT_EQ(seenBy(camera), Seen({true, false, false}));
    nextFrame();
    group->getNode()->setWorldPosition(0.0F, 0.0F, -1.0F); // the group moved, to 2 from the camera: recomputed
    scene->update(4);
    // Distance 2 gives usage 1/4. Level 0 now asks for 100, so level 1 with its 0.25 is the first
    // one reached.
    EXPECT_EQ(seenBy(camera), Seen({false, true, false}));
    EXPECT_FALSE(scene->isCulledByLod(camera, loose));
}

// The group's layer is bit 3 and the blind camera's visibility is bit 4, so they share no bit and
// the camera takes no part in the group. The group's models are still managed, which is why they
// are culled for that camera instead of shown.
TEST_F(LodSceneTest, CamerasOutsideTheGroupsLayerAndInactiveModelsSeeNothing) {
    group->getNode()->setLayer(1U << 3);
    IntrusivePtr<Camera> blind = cameraAt(Vec3(0.0F, 0.0F, 4.0F));
    blind->setVisibility(1U << 4);
    scene->addCamera(blind); // no group of the scene yet
    scene->addLODGroup(group);
    EXPECT_FALSE(scene->getLodStateCache()->takesPart(blind));
    EXPECT_TRUE(scene->getLodStateCache()->takesPart(camera));
    // Level 2 is the one the camera at distance 4 gets, so making its model inactive leaves that
    // camera with nothing to see.
    models[2]->getNode()->setActive(false);
    scene->update(1);
    EXPECT_EQ(seenBy(blind), Seen({false, false, false}));
    EXPECT_EQ(seenBy(camera), Seen({false, false, false})) << "the level's only model is inactive";

    // Thresholds all above the usage: no level, yet the models stay managed.
    IntrusivePtr<Camera> far = cameraAt(Vec3(0.0F, 0.0F, 1000.0F));
    nextFrame();
    // Level 2 loses its catch-all threshold of 0. The far camera's usage is 1/2000, below 0.5,
    // 0.25 and 0.5, so it gets no level.
    group->getLodDataArray()[2]->setScreenUsagePercentage(0.5F);
    scene->addCamera(far);
    scene->update(2);
    EXPECT_EQ(seenBy(far), Seen({false, false, false}));
    EXPECT_TRUE(scene->getLodStateCache()->isManaged(models[2]));
}

// A lock overrides the level computed per camera. Before it, the cameras at distance 4 and 1 get
// levels 2 and 0; under the lock both show level 1.
TEST_F(LodSceneTest, ALockedGroupShowsItsLockedLevelsToEveryCameraAndUnlockingRestoresTheirOwn) {
    IntrusivePtr<Camera> near = cameraAt(Vec3(0.0F, 0.0F, 1.0F));
    scene->addCamera(near);
    scene->addLODGroup(group);
    scene->update(1);
    EXPECT_EQ(seenBy(camera), Seen({false, false, true}));
    EXPECT_EQ(seenBy(near), Seen({true, false, false}));

    group->lockLODLevels({1});
    // Clears only the nodes' changed flags. The group's lock flag survives until the refresh has
    // applied it.
    nextFrame();
    scene->update(2);
    EXPECT_FALSE(group->isLockLevelChanged()) << "the refresh applied the lock";
    EXPECT_EQ(seenBy(camera), Seen({false, true, false}));
    EXPECT_EQ(seenBy(near), Seen({false, true, false}));

    // The group moves while locked: both cameras recompute once it is unlocked.
    nextFrame();
    group->getNode()->setWorldPosition(0.0F, 0.0F, 3.0F); // now 1 from the far camera, 2 from the near one
    scene->update(3);
    EXPECT_EQ(seenBy(camera), Seen({false, true, false}));
    // Nothing moves in this frame, so the cache must have remembered the move made under the lock.
    // The distances 1 and 2 now give usages 1/2 and 1/4, hence levels 0 and 1.
    group->lockLODLevels({});
    nextFrame();
    scene->update(4);
    EXPECT_EQ(seenBy(camera), Seen({true, false, false}));
    EXPECT_EQ(seenBy(near), Seen({false, true, false}));

    // Locked to a level the level lists do not have: nothing shows.
    group->lockLODLevels({7});
    nextFrame();
    scene->update(5);
    EXPECT_EQ(seenBy(camera), Seen({false, false, false}));
}

// Walks through three ways out of the cache: a group removed before its first refresh, a group
// removed after it, and a model removed from the scene. The instance counts show when the last
// hold on an object has gone.
TEST_F(LodSceneTest, TheCacheKeepsNoGroupOrModelAfterTheSceneLetsThemGo) {
    const int groupsBefore = CountedGroup::alive;
    // A group removed before its first refresh is no longer pending, and goes when its last holder lets go.
    scene->addLODGroup(group);
    EXPECT_EQ(scene->getLodStateCache()->pendingCount(), 1U);
    scene->removeLODGroup(group);
    // Removal has to drop the pending entry as well, or the next update would take in a group that
    // has left the scene.
    EXPECT_EQ(scene->getLodStateCache()->pendingCount(), 0U);
    EXPECT_EQ(group->getScene(), nullptr);
    group = nullptr;
    EXPECT_EQ(CountedGroup::alive, groupsBefore - 1);
    scene->update(1);
    EXPECT_EQ(seenBy(camera), Seen({true, true, true})) << "its models were never taken";

    // A model erased from its level after the level lists were taken stays reachable by the cache until the group
    // leaves the scene, and is released then.
    IntrusivePtr<LODGroup> second = groupOf({0.0F});
    IntrusivePtr<Model> erased = modelOnNode();
    second->getLodDataArray()[0]->addModel(erased);
    scene->addLODGroup(second);
    scene->update(2);
    EXPECT_FALSE(scene->isCulledByLod(camera, erased));
    const int modelsBefore = CountedModel::alive;
    second->getLodDataArray()[0]->eraseModel(erased);
    // Kept only as an address to look up once the model is gone; it must not be dereferenced after
    // the group is removed.
    Model *erasedModel = erased.get();
    erased = nullptr;
    EXPECT_EQ(CountedModel::alive, modelsBefore) << "the cache still holds it";
    // A new lock makes the refresh show the level again although no node has moved, which sends it
    // through the stored list that still has the erased model.
    second->lockLODLevels({0});
    scene->update(3); // shows the level lists taken before: reads the erased model's node
    scene->removeLODGroup(second);
    EXPECT_EQ(CountedModel::alive, modelsBefore - 1);
    EXPECT_FALSE(scene->isCulledByLod(camera, erasedModel)) << "no entry left for the address";

    // A model removed from the scene is forgotten, and the cache's hold on it goes with it.
    IntrusivePtr<LODGroup> third = groupOf({0.0F});
    IntrusivePtr<Model> member = modelOnNode();
    third->getLodDataArray()[0]->addModel(member);
    scene->addModel(member);
    scene->addLODGroup(third);
    scene->update(4);
    EXPECT_TRUE(scene->getLodStateCache()->isManaged(member));
    scene->removeModel(member);
    EXPECT_FALSE(scene->getLodStateCache()->isManaged(member));
    // Drops the level's hold on the model. The scene and the cache let go in removeModel, so the
    // local handle is the last one, and resetting it must lower the count.
    third->clearLODs();
    const int beforeRelease = CountedModel::alive;
    member = nullptr;
    EXPECT_EQ(CountedModel::alive, beforeRelease - 1);
    nextFrame();
    // The group is still in the scene but has no levels. Moving the camera makes the refresh work
    // on it again, which must not touch the released model.
    moveCamera(camera, 3.0F);
    scene->update(5);
}

// The fixture still holds the camera, so it can be asked about after its removal. The models
// remain managed and are in no visible set of that camera, so all three count as culled.
TEST_F(LodSceneTest, ARemovedCameraLeavesNoTraceInTheVisibleSets) {
    scene->addLODGroup(group);
    scene->update(1);
    EXPECT_EQ(seenBy(camera), Seen({false, false, true}));
    scene->removeCamera(camera);
    EXPECT_FALSE(scene->getLodStateCache()->takesPart(camera));
    EXPECT_EQ(seenBy(camera), Seen({false, false, false}));
}

TEST_F(LodSceneTest, RemovingAnAbsentGroupWarnsAndDestroyEmptiesTheCache) {
    IntrusivePtr<LODGroup> absent = groupOf({0.0F});
    EXPECT_NE(captureLog([&] { scene->removeLODGroup(absent); }).find("Try to remove invalid LODGroup."),
              std::string::npos);
    scene->addLODGroup(group);
    scene->addLODGroup(absent);
    scene->update(1);
    // Without this check the final expectations would also pass if the cache had never taken the
    // group in.
    ASSERT_TRUE(scene->getLodStateCache()->isManaged(models[0]));
    // Destroying the scene detaches its groups, but the fixture still holds them, so their scene
    // pointer can be read afterwards and must be null.
    scene->destroy();
    EXPECT_TRUE(scene->getLODGroups().empty());
    EXPECT_EQ(group->getScene(), nullptr);
    EXPECT_FALSE(scene->getLodStateCache()->isManaged(models[0]));
    EXPECT_FALSE(scene->getLodStateCache()->hasLevelModels(group));
}

// The scene is never initialized, so adding, updating, culling queries and removal all have to
// work without a cache. The group list is kept by the scene itself and still has its one entry.
TEST(LodSceneUninitialised, ASceneWithoutCacheCullsNothingAndStillListsItsGroups) {
    IntrusivePtr<RenderScene> scene(new RenderScene());
    IntrusivePtr<LODGroup> group = groupOf({0.0F});
    IntrusivePtr<Camera> camera = cameraAt(Vec3::ZERO);
    scene->addCamera(camera);
    scene->addLODGroup(group);
    scene->update(1);
    EXPECT_EQ(scene->getLODGroups().size(), 1U);
    EXPECT_FALSE(scene->isCulledByLod(camera, modelOnNode()));
    scene->removeLODGroup(group);
    scene->destroy();
}

} // namespace
} // namespace qz::scene
