// Scene culling: which models a camera draws and which casters it lists, on the model-by-model path and through an
// octree query; depths; the lights that reach the frustum; and the casters each cascade layer takes.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "geometry/Frustum.h"
#include "math/Mat4.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/pipeline/SceneCulling.h"
#include "renderer/pipeline/SceneTestSupport.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Octree.h"
#include "scene/Skybox.h"

namespace qz::pipeline {
namespace {

using gfx::test::captureLog;

// The camera looks down -z from the origin through a box 10 wide and high, 100 deep.
geometry::Frustum viewBox(float width = 10.0F) {
    // The identity transform fixes the box in world space at the origin, whatever the camera's own
    // position and forward are. Width 10 gives x and y from -5 to 5 with z from 0 to -100; width 1
    // narrows the sides to -0.5 and 0.5.
    geometry::Frustum frustum;
    geometry::Frustum::createOrthographic(&frustum, width, width, 0.0F, 100.0F, Mat4());
    return frustum;
}

// Fixture that puts one camera and named models into the test scene and compares the culled lists
// as lists of names. Tests place models with add(), call scene.update() so that world bounds
// follow the nodes, run sceneCulling(), then read drawn(), casters() and layerObjects() from the
// pipeline's scene data. Since names are compared in order, the order of the add() calls is part
// of the expectations.
class SceneCullingTest : public test::SceneWithModels {
protected:
    // The base has to run first, because the device, the scene, the effect and the pipeline used
    // below are set up there.
    void SetUp() override {
        SceneWithModels::SetUp();
        camera = new scene::Camera(&device);
        scene::ICameraInfo info;
        info.name = "culling-camera";
        camera->initialize(info);
        camera->attachToScene(&scene);
        // The frustum is given directly instead of being derived from a projection. Position and
        // forward therefore matter for depths, while this box decides what is in view, and a test
        // can change the two independently.
        camera->setFrustum(viewBox());
        camera->setPosition(Vec3(0.0F, 0.0F, 0.0F));
        camera->setForward(Vec3(0.0F, 0.0F, -1.0F));
        // One material and one mesh serve the models made by add(), so they differ in position,
        // bounds and flags and not in what they render.
        shared = material();
        geometry = mesh();
    }
    // The hooks are replaced globally and the two lists are static, so both are put back here;
    // otherwise one test's level-of-detail or octree answers would leak into the next. The camera
    // is let go before the base destroys the scene it is attached to.
    void TearDown() override {
        setSceneCullingHooks(ownHooks);
        culledByLod.clear();
        octreeResults.clear();
        camera = nullptr;
        SceneWithModels::TearDown();
    }

    // A named model at `position`; with `halfSize` > 0 it has bounds of that half size around its node.
    scene::Model *add(const std::string &name, const Vec3 &position, float halfSize = 0.5F) {
        IntrusivePtr<scene::Model> model = modelAt(position, shared, geometry);
        // The shape is given around the model's own origin. With a half size of 0 no shape is
        // made, which leaves a model that culling cannot test against the frustum.
        if (halfSize > 0.0F) model->createBoundingShape(Vec3(-halfSize, -halfSize, -halfSize), Vec3(halfSize, halfSize, halfSize));
        // The raw pointer is the key, so a model made later at the address of a released one
        // simply takes over the entry. The reference pushed to `held` keeps the pointer returned
        // to the test valid after the scene drops the model.
        names[model.get()] = name;
        held.push_back(model);
        return model.get();
    }
    std::vector<std::string> namesOf(const std::vector<RenderObject> &objects) const {
        std::vector<std::string> out;
        for (const RenderObject &object : objects) {
            const auto it = names.find(object.model.get());
            // An object whose model has no name still yields an entry, so an unexpected model
            // makes the comparison fail instead of vanishing from the list.
            out.push_back(it != names.end() ? it->second : "?");
        }
        return out;
    }
    const std::vector<RenderObject> &drawn() const { return pipeline->getPipelineSceneData()->getRenderObjects(); }
    std::vector<RenderObject> &casters() const { return pipeline->getPipelineSceneData()->getCSMLayers()->getCastShadowObjects(); }
    // The casters still on offer to the cascade layers. sceneCulling() fills this list with the
    // casters, and shadowCulling() may shorten it from layer to layer.
    std::vector<RenderObject> &layerObjects() const { return pipeline->getPipelineSceneData()->getCSMLayers()->getLayerObjects(); }

    // Read when the fixture is constructed, before a test can install hooks of its own, so
    // TearDown() can restore what was there.
    const SceneCullingHooks ownHooks{getSceneCullingHooks()};
    // Static because the hook lambdas capture nothing and so cannot reach members of a fixture
    // instance. Models in this list are the ones the test's level-of-detail hook reports as
    // culled.
    static inline std::vector<const scene::Model *> culledByLod;
    // What the test's octree query hook returns, in this order, regardless of where the models
    // stand.
    static inline std::vector<const scene::Model *> octreeResults;

    IntrusivePtr<scene::Camera> camera;
    // Both pointers are borrowed: the base fixture's `materials` and `meshes` hold the references
    // until its TearDown() clears them.
    Material *shared{nullptr};
    RenderingSubMesh *geometry{nullptr};
    std::map<const scene::Model *, std::string> names;
    std::vector<IntrusivePtr<scene::Model>> held;
};

// Models are added in an order that the expected lists repeat, each one exercising a single rule:
// frustum, caster flag, enabled flag, level of detail, missing bounds, or layer and visibility
// flags.
TEST_F(SceneCullingTest, TheCameraDrawsWhatItSeesAndEveryKeptCasterIsListed) {
    add("inside", Vec3(1.5F, 0.0F, -10.0F));
    add("outside", Vec3(50.0F, 0.0F, -10.0F));
    // The nearer side of its bounds lies at 5.4 - 0.5 = 4.9, just within the box's side at 5.
    add("edge", Vec3(5.4F, 0.0F, -10.0F)); // its bounds reach into the box
    scene::Model *casterOutside = add("caster outside", Vec3(-50.0F, 0.0F, -10.0F));
    casterOutside->setCastShadow(true);
    scene::Model *casterInside = add("caster inside", Vec3(0.0F, 2.0F, -20.0F));
    casterInside->setCastShadow(true);
    // Disabling outranks the caster flag: this model stands in the middle of the view and still
    // belongs to neither list.
    scene::Model *disabled = add("disabled", Vec3(0.0F, 0.0F, -5.0F));
    disabled->setCastShadow(true);
    disabled->setEnabled(false);
    // Made a caster on purpose. Its absence from both expected lists shows that a level-of-detail
    // cull also keeps a model from being listed as a caster.
    scene::Model *lod = add("culled by lod", Vec3(0.0F, 0.0F, -5.0F));
    lod->setCastShadow(true);
    culledByLod.push_back(lod);
    // It lies behind the camera and far to the side, yet it is drawn, because without bounds there
    // is nothing to test against the frustum.
    add("boundless far away", Vec3(500.0F, 0.0F, 300.0F), 0.0F);
    scene::Model *hidden = add("hidden layer", Vec3(0.0F, 0.0F, -5.0F));
    hidden->getNode()->setLayer(1U << 3);
    // With flags of 0 and a node on bit 3, the model shares no bit with the camera's visibility of
    // bit 30. The next model has the same layer but carries bit 30 in its flags, and that alone is
    // enough to draw it.
    hidden->setVisFlags(0);
    scene::Model *flagged = add("hidden layer, shared flag", Vec3(0.0F, 0.0F, -6.0F));
    flagged->getNode()->setLayer(1U << 3);
    flagged->setVisFlags(1U << 30);
    camera->setVisibility(1U << 30);
    // Moves the nodes' positions into the world bounds. Without it the frustum test would not see
    // the bounds at the positions given above.
    scene.update(1);
    // Only the level-of-detail hook is filled in. With the two octree hooks left null, the models
    // are drawn in the scene's own order.
    setSceneCullingHooks({nullptr, nullptr, [](const scene::RenderScene *, const scene::Camera *, const scene::Model *m) {
                              return std::find(culledByLod.begin(), culledByLod.end(), m) != culledByLod.end();
                          }});

    sceneCulling(pipeline.get(), camera.get());
    EXPECT_EQ(namesOf(drawn()), (std::vector<std::string>{"inside", "edge", "caster inside", "boundless far away",
                                                           "hidden layer, shared flag"}));
    // The caster at x = -50 is outside the view but listed, since its shadow may still fall into
    // it.
    EXPECT_EQ(namesOf(casters()), (std::vector<std::string>{"caster outside", "caster inside"}));
    EXPECT_EQ(namesOf(layerObjects()), namesOf(casters()));

    // Depth along the forward axis from the bounds' centre, from the node without bounds.
    std::map<std::string, float> depths;
    // Depth is the offset from the camera projected on its forward axis. For "inside" that is (-10
    // - 0) * -1 = 10, and for the model at z = 300 it is -300, so a depth may be negative.
    for (const RenderObject &object : drawn()) depths[names[object.model.get()]] = object.depth;
    EXPECT_FLOAT_EQ(depths["inside"], 10.0F);
    EXPECT_FLOAT_EQ(depths["caster inside"], 20.0F);
    EXPECT_FLOAT_EQ(depths["boundless far away"], -300.0F);

    // Every list is rebuilt: a second camera of another view sees only what it sees.
    camera->setPosition(Vec3(0.0F, 0.0F, -100.0F));
    camera->setForward(Vec3(0.0F, 0.0F, 1.0F));
    // The box again starts at the world origin and runs down -z although the camera now looks
    // along +z. At half a unit to each side, "inside" (x from 1 to 2) and "caster inside" (y from
    // 1.5 to 2.5) fall out, while the flagged model on the axis stays.
    camera->setFrustum(viewBox(1.0F));
    sceneCulling(pipeline.get(), camera.get());
    EXPECT_EQ(namesOf(drawn()), (std::vector<std::string>{"boundless far away", "hidden layer, shared flag"}));
    // The camera stands at z = -100 and looks along +z, so the model at z = 300 has a depth of 300
    // + 100 = 400.
    EXPECT_FLOAT_EQ(drawn()[0].depth, 400.0F);
    // The count is the same as for the first camera, because the frustum does not filter casters.
    EXPECT_EQ(casters().size(), 2U);
}

// Without hooks of a test, culling asks the scene's own octree: once the pipeline's octree is enabled and linked,
// models without bounds come first and the octree's finds after them; a disabled octree leaves the scene's order.
TEST_F(SceneCullingTest, TheScenesOwnOctreeIsAskedOnceItIsEnabled) {
    scene::Octree *octree = pipeline->getPipelineSceneData()->getOctree();
    ASSERT_NE(octree, nullptr);
    octree->initialize(scene::OctreeInfo());
    // Activation links the pipeline's octree to the scene, which the assertion below confirms
    // before anything relies on it.
    scene.activate();
    ASSERT_EQ(scene.getOctree(), octree);
    for (const bool enabled : {false, true}) {
        // The state is chosen before the models are added and the scene is updated, so both steps
        // run under the setting being tested.
        octree->setEnabled(enabled);
        add("bounded", Vec3(1.0F, 0.0F, -10.0F));
        add("boundless", Vec3(0.0F, 0.0F, -3.0F), 0.0F);
        add("bounded outside", Vec3(80.0F, 0.0F, -10.0F));
        scene.update(1);
        sceneCulling(pipeline.get(), camera.get());
        // The same two models are drawn either way and only the order tells the paths apart.
        // "bounded outside" reaches from 79.5 to 80.5 on x and is drawn in neither case.
        EXPECT_EQ(namesOf(drawn()), enabled ? (std::vector<std::string>{"boundless", "bounded"})
                                            : (std::vector<std::string>{"bounded", "boundless"}))
            << enabled;
        // Each pass starts from an empty scene; models left from the first pass would show up
        // again in the second one's lists.
        scene.removeModels();
        held.clear();
    }
}

// Without a node there is no layer to compare and no position to measure, so the visibility flags
// alone decide whether the model is drawn, and its depth is 0.
TEST_F(SceneCullingTest, AModelWithoutANodeHasDepthZeroAndIsDrawnOnlyForASharedFlag) {
    struct Case {
        uint32_t visFlags;
        bool drawn;
    };
    for (const Case c : {Case{1U << 30, true}, Case{1U << 2, false}}) {
        // Built by hand because add() would give it a node. It has no entry in `names`, which is
        // why the checks below count objects instead of comparing names.
        IntrusivePtr<scene::Model> loose(new scene::Model());
        loose->initSubModel(0, geometry, shared);
        loose->setEnabled(true);
        loose->setVisFlags(c.visFlags);
        loose->setCastShadow(true);
        scene.addModel(loose.get());
        camera->setVisibility(1U << 30);
        sceneCulling(pipeline.get(), camera.get());
        ASSERT_EQ(drawn().size(), c.drawn ? 1U : 0U) << c.visFlags;
        // One caster is expected in both cases: a model the camera cannot see for its flags is
        // still listed as a caster.
        ASSERT_EQ(casters().size(), 1U);
        EXPECT_EQ(casters()[0].depth, 0.0F);
        scene.removeModel(loose.get());
        loose->destroy();
    }
}

// The query is replaced by a fixed answer, so the drawn list reveals which models culling takes
// from the query and which checks it still makes on them.
TEST_F(SceneCullingTest, TheOctreePathListsBoundlessModelsFirstThenTheQueryResultsKeptByLevelOfDetail) {
    add("bounded in view", Vec3(0.0F, 0.0F, -10.0F));
    add("boundless", Vec3(0.0F, 0.0F, -3.0F), 0.0F);
    // At x = 80 it is far outside the box. Being drawn on the octree path shows that the query's
    // finds are not tested against the frustum a second time.
    scene::Model *queriedOutside = add("returned by the query", Vec3(80.0F, 0.0F, -10.0F));
    scene::Model *lodCulled = add("returned but culled by lod", Vec3(1.0F, 0.0F, -10.0F));
    // It is neither in view nor among the query's results, yet it is expected as a caster in both
    // cases, so casters do not depend on the query.
    scene::Model *caster = add("caster", Vec3(90.0F, 0.0F, -10.0F));
    caster->setCastShadow(true);
    scene.update(1);
    octreeResults = {queriedOutside, lodCulled};
    culledByLod = {lodCulled};

    struct Case {
        const char *what;
        bool enabled;
        std::vector<std::string> drawn;
    };
    const std::vector<Case> cases = {
        {"an enabled octree", true, {"boundless", "returned by the query"}},
        {"a disabled octree", false, {"bounded in view", "boundless"}},
    };
    for (const Case &c : cases) {
        // Static so that the captureless hook below can read it. The initializer runs once, hence
        // the separate assignment for each case.
        static bool octreeOn = false;
        octreeOn = c.enabled;
        setSceneCullingHooks(
            {[](const scene::RenderScene *) { return octreeOn; },
             [](const scene::RenderScene *, const scene::Camera *, const geometry::Frustum &, bool isShadow,
                std::vector<const scene::Model *> &results) {
                 // Culling for the camera's view must ask the query for visible models and not for
                 // shadow casters.
                 EXPECT_FALSE(isShadow);
                 // Results are appended, leaving whatever the caller already has in the vector.
                 results.insert(results.end(), octreeResults.begin(), octreeResults.end());
             },
             [](const scene::RenderScene *, const scene::Camera *, const scene::Model *m) {
                 return std::find(culledByLod.begin(), culledByLod.end(), m) != culledByLod.end();
             }});
        sceneCulling(pipeline.get(), camera.get());
        EXPECT_EQ(namesOf(drawn()), c.drawn) << c.what;
        EXPECT_EQ(namesOf(casters()), (std::vector<std::string>{"caster"})) << c.what;
    }
}

TEST_F(SceneCullingTest, ACameraClearingWithTheSkyBoxAloneIsWarnedAbout) {
    struct Case {
        uint32_t clearFlags;
        bool warned;
    };
    // The flags are compared as a whole: 8 on its own draws the warning, whereas adding 2 to it
    // silences the warning, as does leaving 8 out.
    for (const Case c : {Case{8, true}, Case{8 | 2, false}, Case{1, false}}) {
        camera->setClearFlag(c.clearFlags);
        // Culling runs inside the capture, so the string holds what was logged during this one
        // call.
        const std::string log = captureLog([&] { sceneCulling(pipeline.get(), camera.get()); });
        EXPECT_EQ(log.find("15100") != std::string::npos, c.warned) << c.clearFlags << ": " << log;
        if (c.warned) {
            EXPECT_NE(log.find("culling-camera"), std::string::npos) << log;
        }
    }
}

// A camera clearing with the sky box draws the scene data's sky box first while it is enabled, and only then.
TEST_F(SceneCullingTest, AnEnabledSkyBoxIsDrawnFirstByACameraClearingWithIt) {
    IntrusivePtr<scene::SkyboxInfo> info(new scene::SkyboxInfo());
    scene::Skybox *skybox = pipeline->getPipelineSceneData()->getSkybox();
    ASSERT_NE(skybox, nullptr);
    // Activation gives the sky box its model, which the assertion below requires, as that model is
    // the one expected in the drawn list.
    info->activate(skybox);
    ASSERT_NE(skybox->getModel(), nullptr);
    add("in view", Vec3(0.0F, 0.0F, -10.0F));
    // The sky box's model does not come from add(), so it is named by hand; otherwise it would
    // appear as "?".
    names[skybox->getModel()] = "sky";
    scene.update(1);
    struct Case {
        uint32_t clearFlags;
        bool enabled;
        std::vector<std::string> drawn;
        bool warned;
    };
    // The warning depends on both values: flags of 8 warn when the sky box is disabled and stay
    // silent when it is enabled. Flags of 2 leave out even an enabled sky box.
    const Case cases[] = {
        {8, true, {"sky", "in view"}, false},
        {8 | 2, true, {"sky", "in view"}, false},
        {2, true, {"in view"}, false},
        {8, false, {"in view"}, true},
        {8 | 2, false, {"in view"}, false},
    };
    for (const Case &c : cases) {
        skybox->setEnabled(c.enabled);
        camera->setClearFlag(c.clearFlags);
        const std::string log = captureLog([&] { sceneCulling(pipeline.get(), camera.get()); });
        EXPECT_EQ(namesOf(drawn()), c.drawn) << c.clearFlags << " " << c.enabled;
        EXPECT_EQ(log.find("15100") != std::string::npos, c.warned) << c.clearFlags << " " << c.enabled << ": " << log;
    }
    skybox->setEnabled(false);
}

// The four kinds of light go through one culling. The box's side at x = 5 separates the near
// lights from the far ones, and one light inside the view is left out for being baked.
TEST_F(SceneCullingTest, OnlyUnbakedLightsReachingTheFrustumAreValid) {
    const auto placed = [](scene::Light *light, const Vec3 &position) {
        IntrusivePtr<Node> node(new Node("light-node"));
        node->setPosition(position);
        light->setNode(node.get());
        // The light has to take over its node's position before culling, so the update follows
        // setNode().
        light->update();
    };
    IntrusivePtr<scene::SphereLight> sphereNear(new scene::SphereLight());
    // Reach against the side at 5: 6 - 2 = 4 lies inside, whereas the next light, at x = 8 with
    // the same range, gets no closer than 8 - 2 = 6.
    sphereNear->setRange(2.0F);
    placed(sphereNear.get(), Vec3(6.0F, 0.0F, -10.0F)); // its sphere reaches over the box's side
    IntrusivePtr<scene::SphereLight> sphereFar(new scene::SphereLight());
    sphereFar->setRange(2.0F);
    placed(sphereFar.get(), Vec3(8.0F, 0.0F, -10.0F));
    IntrusivePtr<scene::SpotLight> spot(new scene::SpotLight());
    spot->setRange(1.0F);
    placed(spot.get(), Vec3(0.0F, 0.0F, -50.0F));
    IntrusivePtr<scene::PointLight> bakedPoint(new scene::PointLight());
    bakedPoint->setRange(5.0F);
    placed(bakedPoint.get(), Vec3(0.0F, 0.0F, -10.0F));
    // Its position and range would put it in view, so being baked is the sole reason it is missing
    // from the expected list.
    bakedPoint->setBaked(true);
    IntrusivePtr<scene::PointLight> point(new scene::PointLight());
    point->setRange(1.0F);
    placed(point.get(), Vec3(0.0F, 0.0F, -1.0F));
    IntrusivePtr<scene::RangedDirectionalLight> rangedNear(new scene::RangedDirectionalLight());
    IntrusivePtr<Node> rangedNode(new Node("ranged"));
    rangedNode->setPosition(Vec3(5.2F, 0.0F, -10.0F)); // its half-unit box touches the box
    rangedNear->setNode(rangedNode.get());
    IntrusivePtr<scene::RangedDirectionalLight> rangedFar(new scene::RangedDirectionalLight());
    IntrusivePtr<Node> farNode(new Node("ranged-far"));
    farNode->setPosition(Vec3(5.2F, 0.0F, -10.0F));
    // The node's scale shrinks the light's box. At the same position as the near one, the half
    // size falls from 0.5 to 0.05, so the closest side moves from 4.7 to 5.15 and no longer
    // touches the view.
    farNode->setScale(Vec3(0.1F, 0.1F, 0.1F));
    rangedFar->setNode(farNode.get());

    scene.addSphereLight(sphereNear.get());
    scene.addSphereLight(sphereFar.get());
    scene.addSpotLight(spot.get());
    scene.addPointLight(bakedPoint.get());
    scene.addPointLight(point.get());
    scene.addRangedDirLight(rangedNear.get());
    scene.addRangedDirLight(rangedFar.get());
    lightCulling(pipeline.get(), camera.get());
    // The comparison includes the order: sphere, spot, point, then ranged directional lights.
    const std::vector<const scene::Light *> expected = {sphereNear.get(), spot.get(), point.get(), rangedNear.get()};
    EXPECT_EQ(pipeline->getPipelineSceneData()->getValidPunctualLights(), expected);
    // The lights are owned by local pointers, so the scene gives them up before those go out of
    // scope.
    scene.removeSphereLights();
    scene.removeSpotLights();
    scene.removePointLights();
    scene.removeRangedDirLights();
}

// Layer 0 spans x from -5 to 5 and layer 1 from -10 to 10. With half-unit bounds the casters cover
// -0.5 to 0.5, 4.5 to 5.5 and 7.5 to 8.5, which makes them inside, across and beyond layer 0, and
// wholly inside layer 1.
TEST_F(SceneCullingTest, LayersTakeOverlappingCastersAndModeTwoKeepsCastersInsideALayerFromLaterOnes) {
    IntrusivePtr<scene::DirectionalLight> light(new scene::DirectionalLight());
    light->setCSMLevel(4);
    // The optimization mode changed per case is set on this light, so it has to be the scene's
    // main light while the layers are culled.
    scene.setMainLight(light.get());
    scene::Model *inside = add("wholly inside layer 0", Vec3(0.0F, 0.0F, -10.0F));
    scene::Model *across = add("across layer 0's side", Vec3(5.0F, 0.0F, -10.0F));
    scene::Model *beyond = add("beyond layer 0", Vec3(8.0F, 0.0F, -10.0F));
    scene::Model *goneLater = add("disabled after culling", Vec3(0.0F, 1.0F, -10.0F));
    for (scene::Model *m : {inside, across, beyond, goneLater}) m->setCastShadow(true);
    scene.update(1);

    ShadowTransformInfo layer0(0);
    layer0.copyToValidFrustum(viewBox(10.0F));
    ShadowTransformInfo layer1(1);
    layer1.copyToValidFrustum(viewBox(20.0F));
    // What stays for the later layers after layer 0 (the disabled model is dropped, and in mode 2 the first one too,
    // wholly inside layer 0, the ones after it keeping their order), what layer 1 takes, and what stays after it.
    struct Case {
        int32_t mode;
        std::vector<std::string> afterLayer0;
        std::vector<std::string> layer1Objects;
        std::vector<std::string> remaining;
    };
    const std::vector<std::string> threeEnabled = {"wholly inside layer 0", "across layer 0's side", "beyond layer 0"};
    const std::vector<Case> cases = {
        {2,
         {"across layer 0's side", "beyond layer 0"},
         {"across layer 0's side", "beyond layer 0"},
         {}}, // both lie wholly inside layer 1
        {0, threeEnabled, threeEnabled, threeEnabled},
    };
    for (const Case &c : cases) {
        light->setCSMOptimizationMode(c.mode);
        // Enabled again for the culling and disabled straight after it, so the model does enter
        // the layer objects (four are asserted) and it is shadowCulling() that has to drop it.
        goneLater->setEnabled(true);
        sceneCulling(pipeline.get(), camera.get());
        ASSERT_EQ(layerObjects().size(), 4U);
        goneLater->setEnabled(false);
        // The calls share the layer objects, so their order matters: layer 1 chooses from what
        // layer 0 left. sceneCulling() at the top of the loop fills the list anew, which keeps one
        // mode's removals out of the next.
        shadowCulling(pipeline.get(), camera.get(), &layer0);
        EXPECT_EQ(namesOf(layer0.getShadowObjects()),
                  (std::vector<std::string>{"wholly inside layer 0", "across layer 0's side"}))
            << "mode " << c.mode;
        EXPECT_EQ(namesOf(layerObjects()), c.afterLayer0) << "mode " << c.mode;
        shadowCulling(pipeline.get(), camera.get(), &layer1);
        EXPECT_EQ(namesOf(layer1.getShadowObjects()), c.layer1Objects) << "mode " << c.mode;
        EXPECT_EQ(namesOf(layerObjects()), c.remaining) << "mode " << c.mode;
    }
    // The light is a local of this test, so the scene must let go of it before the test ends.
    scene.unsetMainLight(light.get());
}

TEST_F(SceneCullingTest, ListsKeptFromAnEarlierCameraHoldTheirModels) {
    scene::Model *model = add("kept", Vec3(0.0F, 0.0F, -10.0F));
    // As a caster in view the model enters the render objects, the casters and the layer objects,
    // which are the three lists counted below.
    model->setCastShadow(true);
    scene.update(1);
    sceneCulling(pipeline.get(), camera.get());
    ASSERT_EQ(drawn().size(), 1U);
    // Taken after culling, so the count already includes the lists' references along with those of
    // the scene and `held`.
    const int32_t count = model->getReferenceCount();
    scene.removeModel(model);
    model->destroy();
    // From here on the raw pointer `model` stays valid through the lists' references alone.
    held.clear();
    EXPECT_EQ(model->getReferenceCount(), count - 2) << "scene and test let go; the three lists still hold it";
    EXPECT_EQ(drawn()[0].model.get(), model);
    // Destroying the model released its sub-models although the object itself lives on in the
    // lists.
    EXPECT_TRUE(model->getSubModels().empty());
}

// A camera's lists stand from one culling to the next while nothing culling reads has changed: the still frame
// tests no model. After each change (made through the engine or, for what scripts write in place, straight into
// the node's layer or the model's bounds) the next culling gives what a fresh walk gives, to the bit of every depth.
TEST_F(SceneCullingTest, AStillFrameKeepsItsListsAndEveryChangeGivesWhatAFreshWalkGives) {
    scene::Model *nearBox = add("near", Vec3(0.0F, 0.0F, -10.0F));
    scene::Model *farBox = add("far", Vec3(3.0F, 0.0F, -20.0F));
    scene::Model *outside = add("outside", Vec3(50.0F, 0.0F, -10.0F));
    scene::Model *caster = add("caster", Vec3(-50.0F, 0.0F, -10.0F));
    caster->setCastShadow(true);
    scene::Model *boundless = add("boundless", Vec3(2.0F, 0.0F, -30.0F), 0.0F);
    camera->setVisibility(1U << 30);
    scene.update(1);
    // Its walk count rises when culling tests the models, and its kept count when the previous
    // lists are reused. The test reads both to tell the two paths apart.
    SceneCullingCache &cache = *pipeline->getPipelineSceneData()->getCullingCache();

    struct Lists {
        std::vector<std::string> drawn;
        std::vector<float> depths;
        std::vector<std::string> casters;
        std::vector<std::string> layerObjects;
        // The depths are compared exactly, so a kept depth that differs by rounding from a
        // recomputed one fails.
        bool operator==(const Lists &) const = default;
    };
    const auto cull = [&] {
        sceneCulling(pipeline.get(), camera.get());
        Lists lists{namesOf(drawn()), {}, namesOf(casters()), namesOf(layerObjects())};
        for (const RenderObject &object : drawn()) lists.depths.push_back(object.depth);
        return lists;
    };
    // What a culling that remembers nothing gives, leaving the cache as it found it but for its counts.
    const auto freshWalk = [&] {
        // Swapping in an empty cache forces a full walk, and swapping back restores the remembered
        // lists, so the next ordinary culling can still keep them.
        SceneCullingCache fresh;
        std::swap(*pipeline->getPipelineSceneData()->getCullingCache(), fresh);
        Lists lists = cull();
        std::swap(*pipeline->getPipelineSceneData()->getCullingCache(), fresh);
        return lists;
    };

    const Lists first = cull();
    EXPECT_EQ(first.drawn, (std::vector<std::string>{"near", "far", "boundless"}));
    EXPECT_EQ(first.casters, (std::vector<std::string>{"caster"}));
    const uint32_t walks = cache.getWalkCount();
    const uint32_t keeps = cache.getKeptCount();
    EXPECT_EQ(cull(), first);
    EXPECT_EQ(cache.getWalkCount(), walks) << "a still frame tests no model";
    EXPECT_EQ(cache.getKeptCount(), keeps + 1);

    // Declared outside the table because one case creates the model and a later one makes it a
    // caster.
    IntrusivePtr<scene::Model> added;
    // The changes accumulate, so each expected list depends on the cases above it and reordering
    // them would break the test. For instance, bounds centred at x = 50 come back into view once
    // the half extent is 48, because their near side then lies at 2.
    const struct {
        const char *change;
        std::function<void()> apply;
        std::vector<std::string> drawn;
    } cases[] = {
        {"a model moved into the view",
         [&] {
             outside->getNode()->setPosition(Vec3(-2.0F, 0.0F, -10.0F));
             scene.update(2);
         },
         {"near", "far", "outside", "boundless"}},
        {"its bounds written in place out of the view",
         [&] { outside->getWorldBounds()->center = Vec3(50.0F, 0.0F, -10.0F); },
         {"near", "far", "boundless"}},
        {"bounds grown in place into the view",
         [&] { outside->getWorldBounds()->halfExtents = Vec3(48.0F, 1.0F, 1.0F); },
         {"near", "far", "outside", "boundless"}},
        {"a model hidden", [&] { farBox->setEnabled(false); }, {"near", "outside", "boundless"}},
        {"its layer changed out of the camera's", [&] { nearBox->getNode()->setLayer(1U << 3); },
         {"outside", "boundless"}},
        {"a layer written in place into the camera's", [&] { nearBox->getNode()->getSharedBlock().layer = 1U << 30; },
         {"near", "outside", "boundless"}},
        {"a visibility flag shared with the camera",
         [&] {
             // The layer alone would remove the model and the flag alone keeps it, so the drawn
             // names stay the same while two of the values culling reads have changed.
             outside->getNode()->setLayer(1U << 3);
             outside->setVisFlags(1U << 30);
         },
         {"near", "outside", "boundless"}},
        {"a model added",
         [&] {
             added = add("added", Vec3(2.0F, 2.0F, -15.0F));
             scene.update(3);
         },
         {"near", "outside", "boundless", "added"}},
        {"a model removed", [&] { scene.removeModel(outside); }, {"near", "boundless", "added"}},
        {"a model made a caster", [&] { added->setCastShadow(true); }, {"near", "boundless", "added"}},
        {"a model without bounds moved", [&] { boundless->getNode()->setPosition(Vec3(2.0F, 0.0F, -40.0F)); },
         {"near", "boundless", "added"}},
        {"the camera moved",
         [&] {
             camera->setPosition(Vec3(0.0F, 0.0F, -12.0F));
             geometry::Frustum moved;
             Mat4 at;
             at.translate(0.0F, 0.0F, -12.0F);
             // The box is moved along with the camera and now runs from z = -12 to -112. "near",
             // with bounds from -9.5 to -10.5, falls behind it.
             geometry::Frustum::createOrthographic(&moved, 10.0F, 10.0F, 0.0F, 100.0F, at);
             camera->setFrustum(moved);
         },
         {"boundless", "added"}},
        {"its projection changed", [&] { camera->setFrustum(viewBox(1.0F)); }, {"near", "boundless"}},
        {"its visibility changed", [&] { camera->setVisibility(1U << 3); }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        c.apply();
        const Lists after = cull();
        EXPECT_EQ(after.drawn, c.drawn);
        EXPECT_EQ(after, freshWalk());
        // Read after the fresh walk, so the increase below belongs to the one culling that
        // follows.
        const uint32_t keptBefore = cache.getKeptCount();
        EXPECT_EQ(cull(), after) << "the still frame after the change";
        EXPECT_EQ(cache.getKeptCount(), keptBefore + 1);
    }
    // The depth of the model without bounds followed its node and the camera.
    camera->setVisibility(1U << 30);
    sceneCulling(pipeline.get(), camera.get());
    ASSERT_EQ(namesOf(drawn()), (std::vector<std::string>{"near", "boundless"}));
    // Its node was moved to z = -40 and the camera to z = -12, which gives 40 - 12 = 28.
    EXPECT_FLOAT_EQ(drawn().back().depth, 28.0F);
}

// A model without bounds keeps the depth of its node's world position while the lists are kept, and takes it again
// after every way the world position can change without the node's layer, any bounds or the culling count moving:
// through a parent, with the world transform brought up to date before the culling, through a world setter on a
// node that takes no marks, and by a script writing the local position and the dirty bits in place. Each culling
// after a change gives what a fresh walk gives, to the bit, and the still frame after it keeps that.
TEST_F(SceneCullingTest, AKeptDepthWithoutBoundsFollowsEveryWriteOfItsNodesWorldPosition) {
    add("near", Vec3(0.0F, 0.0F, -10.0F));
    scene::Model *boundless = add("boundless", Vec3(2.0F, 0.0F, -30.0F), 0.0F);
    // Without bounds as well, so it appears in the drawn list and among the casters with a depth
    // taken from its node, and both copies have to be refreshed.
    scene::Model *caster = add("caster", Vec3(1.0F, 0.0F, -20.0F), 0.0F);
    caster->setCastShadow(true);
    IntrusivePtr<Node> parent(new Node("parent"));
    // The parent sits at the origin, so the world position is unchanged for now; later cases move
    // the parent and leave the child's local position alone.
    parent->addChild(boundless->getNode());
    camera->setVisibility(1U << 30);
    scene.update(1);
    SceneCullingCache &cache = *pipeline->getPipelineSceneData()->getCullingCache();
    Node *node = boundless->getNode();

    struct Depths {
        std::vector<std::string> drawn;
        std::vector<float> depths;
        std::vector<float> casterDepths;
        bool operator==(const Depths &) const = default;
    };
    const auto cull = [&] {
        sceneCulling(pipeline.get(), camera.get());
        Depths depths{namesOf(drawn()), {}, {}};
        for (const RenderObject &object : drawn()) depths.depths.push_back(object.depth);
        for (const RenderObject &object : casters()) depths.casterDepths.push_back(object.depth);
        return depths;
    };
    const auto freshWalk = [&] {
        SceneCullingCache fresh;
        std::swap(cache, fresh);
        Depths depths = cull();
        std::swap(cache, fresh);
        return depths;
    };
    const Depths first = cull();
    ASSERT_EQ(first.drawn, (std::vector<std::string>{"near", "boundless", "caster"}));
    ASSERT_EQ(first.depths[1], 30.0F);

    // The cases build on one another. The parent's z of -7 from the second case still applies
    // later: a local z of -20 gives a depth of 27, and a local z of -8 gives 15.
    const struct {
        const char *change;
        std::function<void()> apply;
        float depth; // of "boundless"
        float casterDepth;
    } cases[] = {
        {"the parent moved", [&] { parent->setPosition(Vec3(0.0F, 0.0F, -5.0F)); }, 35.0F, 20.0F},
        {"the parent moved and the world brought up to date",
         [&] {
             parent->setPosition(Vec3(0.0F, 0.0F, -7.0F));
             // Reading the world position brings the transform up to date before culling runs, so
             // culling cannot rely on finding the node still marked as changed.
             node->getWorldPosition();
         },
         37.0F, 20.0F},
        {"the node moved and the world brought up to date",
         [&] {
             node->setPosition(Vec3(2.0F, 0.0F, -20.0F));
             node->getWorldMatrix();
         },
         27.0F, 20.0F},
        {"a world setter on a node that takes no marks",
         [&] {
             // While this is set, the world setter below leaves no marks on the node. It is
             // switched off again so that the following case finds the node in its usual state.
             node->setSkipTransformUpdate(true);
             node->setWorldPosition(Vec3(2.0F, 0.0F, -50.0F));
             node->setSkipTransformUpdate(false);
         },
         50.0F, 20.0F},
        {"a script wrote the local position and the dirty bits",
         [&] {
             node->setPositionForJS(2.0F, 0.0F, -8.0F);
             // The local position was written directly, so the bit has to be set by hand for the
             // world position to be recomputed.
             node->getSharedBlock().dirtyFlag |= toBits(TransformBit::POSITION);
         },
         15.0F, 20.0F},
        {"a caster's script wrote its position and the world was brought up to date",
         [&] {
             caster->getNode()->setPositionForJS(1.0F, 0.0F, -25.0F);
             caster->getNode()->getSharedBlock().dirtyFlag |= toBits(TransformBit::POSITION);
             caster->getNode()->updateWorldTransform();
         },
         15.0F, 25.0F},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        c.apply();
        const uint32_t keptBefore = cache.getKeptCount();
        const Depths after = cull();
        // Unlike the changes in the test before, these must not cause a new walk: the lists are
        // reused and just the depths are taken again.
        EXPECT_EQ(cache.getKeptCount(), keptBefore + 1) << "nothing the kept lists watch has changed";
        ASSERT_EQ(after.drawn, first.drawn);
        EXPECT_EQ(after.depths[1], c.depth);
        ASSERT_EQ(after.casterDepths.size(), 1U);
        EXPECT_EQ(after.casterDepths[0], c.casterDepth);
        EXPECT_EQ(after, freshWalk());
        EXPECT_EQ(cull(), after) << "the still frame after the change";
    }
}

// A camera culled by level of detail is walked each frame; a second camera keeps lists of its own.
TEST_F(SceneCullingTest, LevelOfDetailIsWalkedEachFrameAndEachCameraKeepsItsOwnLists) {
    add("near", Vec3(0.0F, 0.0F, -10.0F));
    scene::Model *lod = add("lod", Vec3(2.0F, 0.0F, -10.0F));
    scene.update(1);
    SceneCullingCache &cache = *pipeline->getPipelineSceneData()->getCullingCache();
    // The level-of-detail answer comes from outside the scene and may differ from one frame to the
    // next, as `culledByLod` does here, with no change on a model or the camera to announce it.
    setSceneCullingHooks({nullptr, nullptr, [](const scene::RenderScene *, const scene::Camera *, const scene::Model *m) {
                              return std::find(culledByLod.begin(), culledByLod.end(), m) != culledByLod.end();
                          }});
    sceneCulling(pipeline.get(), camera.get());
    culledByLod.push_back(lod);
    const uint32_t walks = cache.getWalkCount();
    sceneCulling(pipeline.get(), camera.get());
    // The scene and the camera are untouched since the last culling, so this walk is due to the
    // level-of-detail hook.
    EXPECT_EQ(cache.getWalkCount(), walks + 1);
    EXPECT_EQ(namesOf(drawn()), (std::vector<std::string>{"near"}));
    culledByLod.clear();
    sceneCulling(pipeline.get(), camera.get());
    EXPECT_EQ(namesOf(drawn()), (std::vector<std::string>{"near", "lod"}));
    // Back to the hooks found at the start, so that the rest of the test can expect lists to be
    // kept.
    setSceneCullingHooks(ownHooks);

    IntrusivePtr<scene::Camera> other = new scene::Camera(&device);
    scene::ICameraInfo info;
    info.name = "other-camera";
    other->initialize(info);
    other->attachToScene(&scene);
    // At half a unit to each side this view holds "near" but not "lod", whose bounds start at x =
    // 1.5. The differing lists would expose one camera being given the other's.
    other->setFrustum(viewBox(1.0F));
    other->setForward(Vec3(0.0F, 0.0F, -1.0F));
    // The cameras alternate as they would within a frame, so lists shared between them would be
    // overwritten at each switch.
    for (int frame = 0; frame < 3; ++frame) {
        sceneCulling(pipeline.get(), camera.get());
        EXPECT_EQ(namesOf(drawn()), (std::vector<std::string>{"near", "lod"}));
        sceneCulling(pipeline.get(), other.get());
        EXPECT_EQ(namesOf(drawn()), (std::vector<std::string>{"near"}));
    }
    const uint32_t kept = cache.getKeptCount();
    sceneCulling(pipeline.get(), camera.get());
    sceneCulling(pipeline.get(), other.get());
    EXPECT_EQ(cache.getKeptCount(), kept + 2) << "each camera's lists stand beside the other's";
}

} // namespace
} // namespace qz::pipeline
