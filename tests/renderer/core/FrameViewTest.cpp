// The frame's view as the scene publishes it: each scene's lights and (on request) draw records packed once for all
// its cameras, the draw records carrying their passes' handles, a light's reach as a box in the world, the
// lights that reach a camera's frustum, the settings, the figures, and a camera read outside a frame as it is now.

#include <gtest/gtest.h>

#include <vector>

#include "geometry/Frustum.h"
#include "math/Mat4.h"
#include "renderer/core/FrameView.h"
#include "renderer/pipeline/SceneTestSupport.h"
#include "renderer/pipeline/deferred/ClusterLightCulling.h"
#include "scene/Camera.h"
#include "scene/Fog.h"
#include "scene/Light.h"
#include "scene/Pass.h"
#include "scene/Shadows.h"

namespace qz::pipeline {
namespace {

// The camera looks down -z from the origin through a box 10 wide and high, 100 deep.
geometry::Frustum viewBox() {
    geometry::Frustum frustum;
    geometry::Frustum::createOrthographic(&frustum, 10.0F, 10.0F, 0.0F, 100.0F, Mat4());
    return frustum;
}

class FrameViewTest : public test::SceneWithModels {
protected:
    void TearDown() override {
        for (scene::RenderScene *s : {&scene, &other}) {
            s->removeSphereLights();
            s->removeSpotLights();
            s->removePointLights();
            s->removeRangedDirLights();
        }
        cameras.clear();
        held.clear();
        SceneWithModels::TearDown();
    }

    scene::Camera *cameraIn(scene::RenderScene *in) {
        IntrusivePtr<scene::Camera> camera(new scene::Camera(&device));
        scene::ICameraInfo info;
        info.name = "view-camera";
        camera->initialize(info);
        camera->attachToScene(in);
        camera->setFrustum(viewBox());
        cameras.push_back(camera);
        return camera.get();
    }
    template <typename L>
    L *light(const Vec3 &position, float range) {
        IntrusivePtr<Node> node(new Node("light-node"));
        node->setPosition(position);
        auto *made = new L();
        made->setNode(node.get());
        made->setRange(range);
        made->update();
        nodes.push_back(node);
        return made;
    }

    scene::RenderScene other;
    std::vector<IntrusivePtr<scene::Camera>> cameras;
    std::vector<IntrusivePtr<scene::Model>> held;
    std::vector<IntrusivePtr<Node>> nodes;
};

TEST_F(FrameViewTest, EachSceneIsPackedOnceAndItsCamerasShareItsLightsAndDraws) {
    RenderingSubMesh *geometry = mesh();
    Material *twoPasses = material({IPassInfoFull{}, IPassInfoFull{}});
    held.push_back(modelAt(Vec3(0.0F, 0.0F, -5.0F), twoPasses, geometry));
    held.push_back(modelAt(Vec3(1.0F, 0.0F, -5.0F), material(), geometry));
    held.push_back(modelAt(Vec3(2.0F, 0.0F, -5.0F), material(), geometry));
    held.back()->setEnabled(false);
    scene.addSphereLight(light<scene::SphereLight>(Vec3(0.0F, 0.0F, -3.0F), 1.0F));
    scene.addSpotLight(light<scene::SpotLight>(Vec3(0.0F, 0.0F, -4.0F), 1.0F));
    other.initialize({"other-scene"});
    other.addPointLight(light<scene::PointLight>(Vec3(0.0F, 0.0F, -2.0F), 1.0F));

    scene::Camera *first = cameraIn(&scene);
    scene::Camera *elsewhere = cameraIn(&other);
    scene::Camera *second = cameraIn(&scene);
    PipelineSceneData *settings = pipeline->getPipelineSceneData();
    settings->getFog()->setEnabledDirect(true);
    settings->getFog()->setTypeDirect(2);
    settings->getShadows()->setEnabledDirect(true);
    settings->getShadows()->setTypeDirect(scene::ShadowType::PLANAR);
    render::FrameView view;
    scene::publishFrameView({first, elsewhere, second}, settings, view);
    EXPECT_TRUE(view.getDraws().empty()) << "draw records wait for their first request";
    scene::packFrameDraws(view);

    ASSERT_EQ(view.getCameras().size(), 3U);
    const render::CameraRecord &a = *view.findCamera(first);
    const render::CameraRecord &b = *view.findCamera(second);
    const render::CameraRecord &c = *view.findCamera(elsewhere);
    // The two lights and the enabled models' three passes, once; the other scene's one light and no draw.
    EXPECT_EQ(view.getLights().size(), 3U);
    EXPECT_EQ(view.getDraws().size(), 3U);
    EXPECT_EQ(a.lightCount, 2U);
    EXPECT_EQ(a.drawCount, 3U);
    EXPECT_EQ(std::vector<uint32_t>({b.firstLight, b.lightCount, b.firstDraw, b.drawCount}),
              std::vector<uint32_t>({a.firstLight, a.lightCount, a.firstDraw, a.drawCount}));
    EXPECT_EQ(c.lightCount, 1U);
    EXPECT_EQ(c.drawCount, 0U);
    EXPECT_EQ(view.getLights()[c.firstLight].kind, render::LightKind::POINT);

    // Each record names its pass and carries the pass's own handles, in the sub-model's pass order.
    const auto &passes = *held[0]->getSubModels()[0]->getPasses();
    for (size_t i = 0; i < 2; ++i) {
        const render::DrawRecord &d = view.getDraws()[a.firstDraw + i];
        EXPECT_EQ(d.model, held[0].get());
        EXPECT_EQ(d.pass, passes[i].get());
        EXPECT_EQ(d.shader, passes[i]->getShader());
        EXPECT_EQ(d.descriptorSet, passes[i]->getDescriptorSet());
        EXPECT_EQ(d.passHash, passes[i]->getHash());
    }
    EXPECT_EQ(view.getDraws()[a.firstDraw + 2].model, held[1].get());

    const render::EnvironmentRecord &env = view.getEnvironment();
    EXPECT_TRUE(env.fogEnabled);
    EXPECT_EQ(env.fogType, 2U);
    EXPECT_TRUE(env.shadowsEnabled);
    EXPECT_EQ(env.shadowType, static_cast<uint32_t>(scene::ShadowType::PLANAR));

    // Two models drawn: their three records' memory is counted over them.
    const render::FrameViewFigures figures = view.getFigures();
    EXPECT_EQ(figures.models, 2U);
    EXPECT_EQ(figures.draws, 3U);
    EXPECT_EQ(figures.bytesPerModel, 3 * sizeof(render::DrawRecord) / 2);
    EXPECT_GE(figures.bytes, 3 * sizeof(render::CameraRecord) + 3 * sizeof(render::LightRecord) +
                                 3 * sizeof(render::DrawRecord));

    view.close();
    EXPECT_EQ(view.findCamera(first), nullptr) << "a closed view holds no current camera";
    other.destroy();
}

// A ranged light reaches as far as the unit box under its node; the lights of the camera's scene that reach its
// frustum come in the order sphere, spot, point, ranged, each kind in scene order, up to the limit.
TEST_F(FrameViewTest, TheLightsReachingTheFrustumComeByKindUpToTheLimit) {
    auto *sphereNear = light<scene::SphereLight>(Vec3(6.0F, 0.0F, -10.0F), 2.0F); // reaches over the box's side
    auto *sphereFar = light<scene::SphereLight>(Vec3(8.0F, 0.0F, -10.0F), 2.0F);
    auto *spot = light<scene::SpotLight>(Vec3(0.0F, 0.0F, -50.0F), 1.0F);
    auto *point = light<scene::PointLight>(Vec3(0.0F, 0.0F, -1.0F), 1.0F);
    auto *behind = light<scene::PointLight>(Vec3(0.0F, 0.0F, 3.0F), 1.0F);
    IntrusivePtr<scene::RangedDirectionalLight> rangedNear(new scene::RangedDirectionalLight());
    IntrusivePtr<Node> nearNode(new Node("ranged"));
    nearNode->setPosition(Vec3(5.2F, 0.0F, -10.0F)); // its half-unit box touches the box
    rangedNear->setNode(nearNode.get());
    IntrusivePtr<scene::RangedDirectionalLight> rangedFar(new scene::RangedDirectionalLight());
    IntrusivePtr<Node> farNode(new Node("ranged-far"));
    farNode->setPosition(Vec3(10.0F, 2.0F, -10.0F));
    farNode->setScale(Vec3(2.0F, 4.0F, 6.0F));
    rangedFar->setNode(farNode.get());
    // Added out of kind order: the view keeps each kind's scene order.
    scene.addRangedDirLight(rangedNear.get());
    scene.addPointLight(point);
    scene.addPointLight(behind);
    scene.addSphereLight(sphereNear);
    scene.addSphereLight(sphereFar);
    scene.addSpotLight(spot);
    scene.addRangedDirLight(rangedFar.get());

    render::FrameView view;
    scene::Camera *camera = cameraIn(&scene);
    scene::publishFrameView({camera}, nullptr, view);
    const render::CameraRecord &record = *view.findCamera(camera);

    const render::LightRecord *far = nullptr;
    for (const render::LightRecord &l : view.getLights()) {
        if (l.light == rangedFar.get()) far = &l;
    }
    ASSERT_NE(far, nullptr);
    // The box of half extents 0.5 scaled by (2, 4, 6) around the node: half extents (1, 2, 3), so it stops at
    // x = 9, past the frustum's side at 5.
    EXPECT_FLOAT_EQ(far->bounds.center.x, 10.0F);
    EXPECT_FLOAT_EQ(far->bounds.center.y, 2.0F);
    EXPECT_FLOAT_EQ(far->bounds.halfExtents.x, 1.0F);
    EXPECT_FLOAT_EQ(far->bounds.halfExtents.y, 2.0F);
    EXPECT_FLOAT_EQ(far->bounds.halfExtents.z, 3.0F);

    const auto keys = [](const std::vector<const render::LightRecord *> &records) {
        std::vector<const scene::Light *> out;
        for (const render::LightRecord *r : records) out.push_back(r->light);
        return out;
    };
    std::vector<const render::LightRecord *> visible;
    collectVisibleLights(view, record, visible);
    EXPECT_EQ(keys(visible), (std::vector<const scene::Light *>{sphereNear, spot, point, rangedNear.get()}));
    collectVisibleLights(view, record, visible, 2);
    EXPECT_EQ(keys(visible), (std::vector<const scene::Light *>{sphereNear, spot}));
}

// The shadow stages read a light's shadow flags from its record, a spot light's layers and its own frustum too; a
// light of no packed scene has no record.
TEST_F(FrameViewTest, ALightsRecordCarriesWhatItsShadowIsDrawnWith) {
    IntrusivePtr<scene::DirectionalLight> sun(new scene::DirectionalLight());
    IntrusivePtr<Node> sunNode(new Node("sun"));
    sun->setNode(sunNode.get());
    sun->setShadowEnabled(true);
    sun->setShadowFixedArea(true);
    scene.addDirectionalLight(sun.get());
    auto *spot = light<scene::SpotLight>(Vec3(0.0F, 0.0F, -4.0F), 1.0F);
    spot->setShadowEnabled(true);
    spot->setVisibility(6U);
    scene.addSpotLight(spot);
    auto *unlisted = light<scene::SphereLight>(Vec3(), 1.0F);
    IntrusivePtr<scene::Light> keepUnlisted(unlisted);

    render::FrameView view;
    scene::publishFrameView({cameraIn(&scene)}, nullptr, view);
    const render::LightRecord *sunRecord = view.findLight(sun.get());
    const render::LightRecord *spotRecord = view.findLight(spot);
    ASSERT_NE(sunRecord, nullptr);
    ASSERT_NE(spotRecord, nullptr);
    EXPECT_EQ(sunRecord->kind, render::LightKind::DIRECTIONAL);
    EXPECT_TRUE(sunRecord->shadowEnabled);
    EXPECT_TRUE(sunRecord->shadowFixedArea);
    EXPECT_EQ(spotRecord->kind, render::LightKind::SPOT);
    EXPECT_TRUE(spotRecord->shadowEnabled);
    EXPECT_EQ(spotRecord->visibility, 6U);
    ASSERT_NE(spot->getFrustum(), nullptr);
    EXPECT_EQ(spotRecord->frustum, spot->getFrustum()) << "read in place, as the camera's";
    EXPECT_EQ(view.findLight(unlisted), nullptr);
    view.close();
    EXPECT_EQ(view.findLight(sun.get()), nullptr) << "a closed view holds no current light";
    scene.removeDirectionalLight(sun.get());
}

// A punctual light's record carries its reach as a box in the world (its position, the range each way) and the
// layers it lights, whatever its kind; a light of no scene packed alone gets the same record.
TEST_F(FrameViewTest, APunctualLightsRecordCarriesItsReachAndLayers) {
    struct Case {
        const char *what;
        scene::Light *light;
        Vec3 center;
        float range;
        uint32_t layers;
    };
    auto *sphere = light<scene::SphereLight>(Vec3(1.0F, 2.0F, 3.0F), 2.0F);
    auto *point = light<scene::PointLight>(Vec3(-4.0F, 0.0F, 0.5F), 0.5F);
    auto *spot = light<scene::SpotLight>(Vec3(0.0F, -1.0F, -4.0F), 3.0F);
    scene.addSphereLight(sphere);
    scene.addPointLight(point);
    scene.addSpotLight(spot);
    const Case cases[] = {
        {"sphere", sphere, Vec3(1.0F, 2.0F, 3.0F), 2.0F, 1U},
        {"point", point, Vec3(-4.0F, 0.0F, 0.5F), 0.5F, 2U | 8U},
        {"spot", spot, Vec3(0.0F, -1.0F, -4.0F), 3.0F, 16U},
    };
    for (const Case &c : cases) c.light->setVisibility(c.layers);

    render::FrameView view;
    scene::publishFrameView({cameraIn(&scene)}, nullptr, view);
    for (const Case &c : cases) {
        const render::LightRecord *inView = view.findLight(c.light);
        ASSERT_NE(inView, nullptr) << c.what;
        render::LightRecord alone;
        scene::packLight(*c.light, alone);
        for (const render::LightRecord *r : {inView, static_cast<const render::LightRecord *>(&alone)}) {
            EXPECT_FLOAT_EQ(r->bounds.center.x, c.center.x) << c.what;
            EXPECT_FLOAT_EQ(r->bounds.center.y, c.center.y) << c.what;
            EXPECT_FLOAT_EQ(r->bounds.center.z, c.center.z) << c.what;
            EXPECT_FLOAT_EQ(r->bounds.halfExtents.x, c.range) << c.what;
            EXPECT_FLOAT_EQ(r->bounds.halfExtents.y, c.range) << c.what;
            EXPECT_FLOAT_EQ(r->bounds.halfExtents.z, c.range) << c.what;
            EXPECT_EQ(r->visibility, c.layers) << c.what;
        }
    }
}

// The shadow flow finds the main light of a camera's scene through the camera's record: the light has a record
// (with its cascade count) whether or not it was also added to the scene's directional lights, and once however
// many cameras look at the scene; the maps' size comes with the shadow settings.
TEST_F(FrameViewTest, ACamerasRecordNamesItsScenesMainLightWhichHasARecord) {
    IntrusivePtr<scene::DirectionalLight> added(new scene::DirectionalLight());
    IntrusivePtr<scene::DirectionalLight> alone(new scene::DirectionalLight());
    added->setCSMLevel(2);
    alone->setCSMLevel(4);
    scene.addDirectionalLight(added.get());
    other.initialize({"other-scene"});
    PipelineSceneData *settings = pipeline->getPipelineSceneData();
    settings->getShadows()->setShadowMapSize(512.0F);
    const struct {
        scene::DirectionalLight *main;
        size_t directionalRecords;
    } cases[] = {{nullptr, 1}, {added.get(), 1}, {alone.get(), 2}};
    for (const auto &c : cases) {
        scene.setMainLight(c.main);
        scene::Camera *first = cameraIn(&scene);
        scene::Camera *second = cameraIn(&scene);
        scene::Camera *elsewhere = cameraIn(&other);
        render::FrameView view;
        scene::publishFrameView({first, second, elsewhere}, settings, view);
        const std::string what = c.main == nullptr ? "no main light" : c.main == alone.get() ? "alone" : "added";
        EXPECT_EQ(view.findCamera(first)->mainLight, c.main) << what;
        EXPECT_EQ(view.findCamera(second)->mainLight, c.main) << what;
        EXPECT_EQ(view.findCamera(elsewhere)->mainLight, nullptr) << what;
        EXPECT_EQ(view.getLights().size(), c.directionalRecords) << what;
        if (c.main != nullptr) {
            const render::LightRecord *record = view.findLight(c.main);
            ASSERT_NE(record, nullptr) << what;
            EXPECT_EQ(record->kind, render::LightKind::DIRECTIONAL) << what;
            EXPECT_EQ(record->csmLevel, c.main == alone.get() ? 4 : 2) << what;
        }
        EXPECT_EQ(view.getEnvironment().shadowMapSize.x, 512.0F) << what;
        EXPECT_EQ(view.getEnvironment().shadowMapSize.y, 512.0F) << what;
    }
    scene.setMainLight(nullptr);
    scene.removeDirectionalLight(added.get());
}

// Outside a frame a camera is read as it is at that moment, not as an earlier frame packed it.
TEST_F(FrameViewTest, OutsideAFrameACameraIsReadAsItIsNow) {
    scene::Camera *camera = cameraIn(&scene);
    camera->setClearDepth(0.25F);
    EXPECT_FLOAT_EQ(pipeline->cameraRecord(camera).clearDepth, 0.25F);
    camera->setClearDepth(0.75F);
    EXPECT_FLOAT_EQ(pipeline->cameraRecord(camera).clearDepth, 0.75F);
    EXPECT_FALSE(pipeline->getFrameView().isOpen());
}

} // namespace
} // namespace qz::pipeline
