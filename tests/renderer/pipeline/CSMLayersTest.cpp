// Cascaded shadow layers on the empty device: the split distances and when they are recomputed, the atlas quadrants,
// the fixed-area light, and a cascade count outside the four layers.

#include <gtest/gtest.h>

#include <string>

#include "renderer/core/FrameView.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/RenderScene.h"
#include "scene/Shadows.h"

namespace qz::pipeline {
namespace {

// The splits of four cascades over 100 with lambda 0.5: near(i) = 0.1 * 1000^(i/4) * 0.5 + (99.9 * i/4 + 0.1) * 0.5,
// each far 1.005 times the next near and the last far the distance.
constexpr float kFourNears[] = {0.1F, 12.8187F, 26.6061F, 46.4039F};
// Each far reaches a little past the next near, for example 12.8828 against 12.8187, so
// neighbouring cascades overlap and leave no gap at the split.
constexpr float kFourFars[] = {12.8828F, 26.7392F, 46.6359F, 100.0F};

// Puts a shadow-casting main light and a camera in one scene and lets update() run the cascades on
// them. The light is not passed to update(); it is found through the scene the camera is attached
// to. A test changes the light or the shadow settings, calls update() and reads the layers.
class CSMLayersTest : public testing::Test {
protected:
    void SetUp() override {
        // The capabilities are chosen before initialize(), and the scene data, which owns the
        // layers, is made after it, because the layers read the clip-space sign from the device
        // when they are built.
        device.chosenCaps.clipSpaceSignY = 1.0F;
        ASSERT_TRUE(device.initialize({}));
        data = new PipelineSceneData();
        data->getShadows()->setEnabled(true);
        data->getShadows()->setType(scene::ShadowType::SHADOW_MAP);
        data->getShadows()->setShadowMapSize(2048.0F);

        renderScene = new scene::RenderScene();
        renderScene->initialize({"main"});
        light = new scene::DirectionalLight();
        light->setNode(new Node("sun"));
        light->setShadowEnabled(true);
        light->setCSMLevel(4);
        light->setCSMLayerLambda(0.5F);
        light->setShadowDistance(100.0F);
        renderScene->setMainLight(light);

        camera = new scene::Camera(&device);
        camera->setNode(new Node("eye"));
        camera->attachToScene(renderScene);
    }
    void TearDown() override {
        // The objects are released before the device they were made on is destroyed.
        camera = nullptr;
        light = nullptr;
        renderScene = nullptr;
        data = nullptr;
        device.destroy();
    }

    CSMLayers &layers() { return *data->getCSMLayers(); }
    void update() { layers().update(data, camera); }
    // The `level` is not checked against the level count: four layers exist whatever the count,
    // and those never split keep their initial values.
    float nearOf(uint32_t level) { return layers().getLayers()[level]->getSplitCameraNear(); }
    float farOf(uint32_t level) { return layers().getLayers()[level]->getSplitCameraFar(); }

    gfx::test::RecordingDevice device;
    IntrusivePtr<PipelineSceneData> data;
    IntrusivePtr<scene::RenderScene> renderScene;
    IntrusivePtr<scene::DirectionalLight> light;
    IntrusivePtr<scene::Camera> camera;
};

TEST_F(CSMLayersTest, FourCascadesSplitBetweenLogarithmicAndLinear) {
    update();
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(nearOf(i), kFourNears[i], 1e-3F) << i;
        EXPECT_NEAR(farOf(i), kFourFars[i], 1e-3F) << i;
        if (i > 0) {
            EXPECT_FLOAT_EQ(farOf(i - 1), nearOf(i) * 1.005F) << i;
        }
        EXPECT_GT(layers().getLayers()[i]->getShadowCameraFar(), 0.0F) << i;
        // A matrix that is still the identity would mean that the layer was never computed.
        EXPECT_NE(layers().getLayers()[i]->getMatShadowViewProj(), Mat4::IDENTITY) << i;
    }
    EXPECT_EQ(layers().getLevelCount(), 4U);
    EXPECT_FALSE(light->getCSMNeedUpdate());
    // The extra layer is filled as well when cascades are in use, not only with a fixed area.
    EXPECT_GT(layers().getSpecialLayer().getShadowCameraFar(), 0.0F);
}

TEST_F(CSMLayersTest, SplitsAreRecomputedOnlyWhenTheyMustBe) {
    const struct {
        const char *what;
        float distance;
        bool needUpdate;
        int32_t level;
        bool recomputed;
    } cases[] = {
        {"distance 0.5 further", 100.5F, false, 4, false},
        {"distance 1.5 further", 101.5F, false, 4, true},
        {"the light asks for it", 100.0F, true, 4, true},
        {"another level count", 100.0F, false, 3, true},
    };
    for (const auto &c : cases) {
        // Each row starts from four fresh splits over 100, forced by the request flag, so the
        // outcome does not depend on the row before.
        light->setShadowDistance(100.0F);
        light->setCSMLevel(4);
        light->setCSMNeedUpdate(true);
        update();
        light->setShadowDistance(c.distance);
        light->setCSMNeedUpdate(c.needUpdate);
        light->setCSMLevel(c.level);
        update();
        // The last cascade in use ends at the shadow distance, so its far shows which splits are
        // in place. For three levels that is layer 2: it ended at 46.6359 with four cascades and
        // must now reach 100.
        const uint32_t last = static_cast<uint32_t>(c.recomputed ? c.level : 4) - 1;
        EXPECT_FLOAT_EQ(farOf(last), c.recomputed ? c.distance : 100.0F) << c.what;
        EXPECT_FLOAT_EQ(layers().getShadowDistance(), c.recomputed ? c.distance : 100.0F) << c.what;
    }
}

// Only four layers exist: a count beyond them would index past the layers and the cascade block's arrays.
TEST_F(CSMLayersTest, CascadeCountOutsideOneToFourIsClampedWithAWarning) {
    const struct {
        int32_t level;
        uint32_t used;
        bool warns;
    } cases[] = {{7, 4, true}, {0, 1, true}, {-3, 1, true}, {2, 2, false}};
    // From 0 to -3 the used count stays 1, yet the warning is expected again, with the new number
    // in it.
    for (const auto &c : cases) {
        light->setCSMLevel(c.level);
        const std::string log = gfx::test::captureLog([&] { update(); });
        EXPECT_EQ(layers().getLevelCount(), c.used) << c.level;
        EXPECT_FLOAT_EQ(farOf(c.used - 1), 100.0F) << c.level;
        EXPECT_EQ(log.find("csmLevel " + std::to_string(c.level) + " is outside 1 to 4") != std::string::npos,
                  c.warns)
            << log;
    }
    // Without support the light's four levels count as one, and no warning is checked for here.
    data->setCSMSupported(false);
    light->setCSMLevel(4);
    update();
    EXPECT_EQ(layers().getLevelCount(), 1U) << "no cascades without support";
    EXPECT_EQ(layers().getSpecialLayer().getMatShadowViewProj(), layers().getLayers()[0]->getMatShadowViewProj())
        << "the single map is layer 0's";
}

TEST_F(CSMLayersTest, AtlasQuadrantsFollowTheClipSpaceSign) {
    // Each atlas vector is a scale of 0.5 and an offset. Layer 0 with sign 1 has offset (-0.5,
    // 0.5), which maps x from -1..1 to -1..0. A sign of -1 turns the y offsets over and leaves x
    // alone.
    const float xs[] = {-0.5F, 0.5F, -0.5F, 0.5F};
    const float ys[] = {0.5F, 0.5F, -0.5F, -0.5F};
    for (float signY : {1.0F, -1.0F}) {
        // The sign is read when the layers are built, so every case needs its own device,
        // initialized before the layers are made.
        gfx::test::RecordingDevice flipped;
        flipped.chosenCaps.clipSpaceSignY = signY;
        ASSERT_TRUE(flipped.initialize({}));
        CSMLayers made;
        for (uint32_t i = 0; i < 4; ++i) {
            const Vec4 &atlas = made.getLayers()[i]->getCSMAtlas();
            EXPECT_EQ(atlas, Vec4(0.5F, 0.5F, xs[i], ys[i] * signY)) << i << " sign " << signY;
        }
        flipped.destroy();
    }
}

TEST_F(CSMLayersTest, FixedAreaLightFillsOnlyTheExtraLayer) {
    light->setShadowFixedArea(true);
    light->setShadowOrthoSize(8.0F);
    light->setShadowNear(1.0F);
    light->setShadowFar(30.0F);
    update();
    const ShadowTransformInfo &special = layers().getSpecialLayer();
    // An orthographic size of 8 is a half extent: the projection covers -8 to 8, hence the factor
    // 1/8 on both axes.
    EXPECT_FLOAT_EQ(special.getMatShadowProj().m[0], 1.0F / 8.0F);
    EXPECT_FLOAT_EQ(special.getMatShadowProj().m[5], 1.0F / 8.0F);
    EXPECT_EQ(layers().getLevelCount(), 0U) << "no splits were computed";
    EXPECT_FLOAT_EQ(farOf(0), 0.0F);
    EXPECT_EQ(layers().getLayers()[0]->getMatShadowViewProj(), Mat4::IDENTITY);
}

// The light's request for new splits is met, and so cleared, only by a frame that makes them; a frame that cannot
// (shadows off, a fixed area) leaves it standing, and a frame without one leaves the flag alone.
TEST_F(CSMLayersTest, TheLightsRequestIsClearedOnlyByAFrameThatMakesTheSplits) {
    const struct {
        const char *what;
        bool shadows, fixedArea, request;
        float distance;
        bool requestAfter;
    } cases[] = {
        {"asked, nothing else changed", true, false, true, 100.0F, false},
        {"not asked, distance changed", true, false, false, 120.0F, false},
        {"not asked, nothing changed", true, false, false, 100.0F, false},
        {"asked with shadows off", false, false, true, 100.0F, true},
        {"asked with a fixed area", true, true, true, 100.0F, true},
    };
    for (const auto &c : cases) {
        // Brings the cascades to splits over 100 before each row. A request left standing by the
        // row before is met by this update, so the flag is set to the row's value only afterwards.
        data->getShadows()->setEnabled(true);
        light->setShadowFixedArea(false);
        light->setShadowDistance(100.0F);
        update();
        data->getShadows()->setEnabled(c.shadows);
        light->setShadowFixedArea(c.fixedArea);
        light->setShadowDistance(c.distance);
        light->setCSMNeedUpdate(c.request);
        update();
        EXPECT_EQ(light->getCSMNeedUpdate(), c.requestAfter) << c.what;
    }
}

// The cascades read only the records: a camera at the origin looking down -z and a light straight above, packed by
// hand, give the splits of the rule, and say when they were made again.
TEST_F(CSMLayersTest, RecordsAloneDriveTheSplits) {
    render::CameraRecord eye;
    eye.fov = 0.8F;
    eye.aspect = 1.5F;
    render::LightRecord sun;
    sun.kind = render::LightKind::DIRECTIONAL;
    sun.shadowEnabled = true;
    sun.csmLevel = 4;
    sun.csmLayerLambda = 0.5F;
    sun.shadowDistance = 100.0F;
    sun.csmOptimizationMode = 2;
    sun.shadowInvisibleOcclusionRange = 200.0F;
    // A turn of -90 degrees about x, which takes the forward direction -z to -y, so the light
    // shines straight down.
    sun.nodeRotation = Quaternion(-0.70710678F, 0.0F, 0.0F, 0.70710678F);
    sun.csmNeedUpdate = true;
    render::EnvironmentRecord environment;
    environment.shadowsEnabled = true;
    environment.shadowMapSize = Vec2(2048.0F, 2048.0F);

    // These layers are separate from the fixture's and start without splits. update() returns
    // whether it made them.
    CSMLayers made;
    EXPECT_TRUE(made.update(eye, sun, environment, true)) << "asked for";
    // Left raised, the request would make the next call split again and hide that nothing else had
    // changed.
    sun.csmNeedUpdate = false;
    EXPECT_FALSE(made.update(eye, sun, environment, true)) << "nothing changed";
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(made.getLayers()[i]->getSplitCameraNear(), kFourNears[i], 1e-3F) << i;
        EXPECT_NEAR(made.getLayers()[i]->getSplitCameraFar(), kFourFars[i], 1e-3F) << i;
        EXPECT_NE(made.getLayers()[i]->getMatShadowViewProj(), Mat4::IDENTITY) << i;
    }
    sun.shadowDistance = 50.0F;
    EXPECT_TRUE(made.update(eye, sun, environment, true)) << "distance changed";
    EXPECT_FLOAT_EQ(made.getLayers()[3]->getSplitCameraFar(), 50.0F);
}

// Both switches are needed, the scene's and the light's own. No earlier update has made splits in
// this test, so a count of 0 shows that neither row made them.
TEST_F(CSMLayersTest, NothingChangesWithoutShadows) {
    const struct {
        const char *what;
        bool shadows, lightShadows;
    } cases[] = {{"shadows off", false, true}, {"light casts none", true, false}};
    for (const auto &c : cases) {
        data->getShadows()->setEnabled(c.shadows);
        light->setShadowEnabled(c.lightShadows);
        update();
        EXPECT_EQ(layers().getLevelCount(), 0U) << c.what;
    }
}

} // namespace
} // namespace qz::pipeline
