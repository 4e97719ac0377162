/*
 * Checks what lights compute and write, and how a render scene keeps its light lists. The colour
 * conversions need only a bare light; the other tests run on a fixture with a root and a forward
 * pipeline. A test can so switch HDR before it initializes a light, and read back the shadow
 * macros the light wrote into the pipeline. The bounds test places lights through nodes and calls
 * update before it reads a box or a frustum. The scene tests cover null entries, the choice of the
 * main light, and what removal and destroy leave behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "renderer/core/PipelineRuntime.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "scene/Camera.h"
#include "scene/FrameTestSupport.h"
#include "scene/Light.h"
#include "scene/RenderScene.h"
#include "scene/Root.h"
#include "scene/RootWithPipelineTest.h"

namespace qz::scene {
namespace {

constexpr float PI = 3.14159265358979323846F;

TEST(LightValues, ColorTemperatureAndLuminanceConversions) {
    struct Case {
        float kelvin;
        Vec3 rgb;
    };
    // The expected colours are not clamped: at 1000 K blue comes out slightly negative, -0.092,
    // and red far above 1.
    for (const Case &c : {Case{6550.0F, {1.040F, 0.984F, 1.044F}}, Case{1000.0F, {4.600F, 0.040F, -0.092F}}}) {
        const Vec3 rgb = Light::colorTemperatureToRGB(c.kelvin);
        EXPECT_NEAR(rgb.x, c.rgb.x, 2e-3) << c.kelvin;
        EXPECT_NEAR(rgb.y, c.rgb.y, 2e-3) << c.kelvin;
        EXPECT_NEAR(rgb.z, c.rgb.z, 2e-3) << c.kelvin;
    }
    // Temperatures below 1000 or above 15000 take the colour of the nearer limit, so 500 gives the
    // same as 1000.
    EXPECT_EQ(Light::colorTemperatureToRGB(500.0F), Light::colorTemperatureToRGB(1000.0F));
    EXPECT_EQ(Light::colorTemperatureToRGB(20000.0F), Light::colorTemperatureToRGB(15000.0F));
    // The factor is 4 * PI^2 times the square of the size. For 0.15 that is 39.47842 * 0.0225 =
    // 0.888, and 1700 / 0.888 gives the 1913.844 that an initialized spot light reports in HDR
    // below.
    EXPECT_FLOAT_EQ(Light::nt2lm(1.0F), 39.47842F);
    EXPECT_NEAR(1700.0F / Light::nt2lm(0.15F), 1913.844F, 1e-2);

    Light light;
    light.initialize();
    EXPECT_FLOAT_EQ(light.getColorTemperature(), 6550.0F);
    EXPECT_EQ(light.getColorTemperatureRGB(), Vec3()); // only the setter computes it
    light.setColorTemperature(6550.0F);
    EXPECT_NEAR(light.getColorTemperatureRGB().x, 1.040F, 2e-3);
}

// Lights read HDR or LDR from the active pipeline's scene data: a root with a recording pipeline makes the mode
// a test choice.
class LightTest : public test::RootWithPipelineTest<pipeline::ForwardPipeline> {
protected:
    // Lights look at this flag when they initialize or take a luminance, so a test sets it before
    // those calls.
    void setHDR(bool hdr) { pipeline->getPipelineSceneData()->setHDR(hdr); }
    // Indexing adds an entry for a missing name, so a test that a macro is absent has to use count
    // instead.
    const MacroValue &macro(const std::string &name) { return pipeline->getMacros()[name]; }
};

// A point light initialized in LDR leaves its HDR slot at 0, and setLuminance then writes the LDR
// slot. The directional light differs: both of its slots hold 65000 although the mode is LDR.
TEST_F(LightTest, InitializeFillsTheSlotOfTheCurrentMode) {
    setHDR(false);
    IntrusivePtr<DirectionalLight> sun(new DirectionalLight());
    sun->initialize();
    EXPECT_FLOAT_EQ(sun->getIlluminanceLDR(), 65000.0F);
    EXPECT_FLOAT_EQ(sun->getIlluminanceHDR(), 65000.0F);
    IntrusivePtr<PointLight> point(new PointLight());
    point->initialize();
    EXPECT_FLOAT_EQ(point->getLuminanceHDR(), 0.0F);
    EXPECT_FLOAT_EQ(point->getLuminanceLDR(), 1.0F);
    point->setLuminance(7.0F);
    EXPECT_FLOAT_EQ(point->getLuminanceLDR(), 7.0F);

    setHDR(true);
    IntrusivePtr<SpotLight> spot(new SpotLight());
    spot->initialize();
    EXPECT_NEAR(spot->getLuminanceHDR(), 1913.844F, 1e-2);
    EXPECT_NEAR(spot->getRange(), 0.8660254F, 1e-6);
    spot->setSpotAngle(PI / 2.0F);
    EXPECT_FLOAT_EQ(spot->getAngle(), PI / 2.0F);
    // getAngle returns the full angle as set, while getSpotAngle returns the cosine of half of it:
    // cos(PI / 4) = 0.7071068.
    EXPECT_NEAR(spot->getSpotAngle(), 0.7071068F, 1e-6);
    EXPECT_EQ(spot->getFrustum()->getType(), 128);
}

// The shadow type macro is 0 while shadows are off, 2 with several cascade levels and the layer
// transition on, and 1 once the level drops to 1.
TEST_F(LightTest, DirectionalShadowMacros) {
    IntrusivePtr<DirectionalLight> sun(new DirectionalLight());
    sun->activate();
    EXPECT_EQ(macro("QZ_DIR_LIGHT_SHADOW_TYPE"), MacroValue(int32_t{0}));
    sun->setShadowPcf(2);
    sun->setCSMLayersTransition(true);
    sun->setShadowEnabled(true);
    EXPECT_EQ(macro("QZ_DIR_LIGHT_SHADOW_TYPE"), MacroValue(int32_t{2}));
    EXPECT_EQ(macro("QZ_CASCADED_LAYERS_TRANSITION"), MacroValue(true));
    EXPECT_EQ(macro("QZ_DIR_SHADOW_PCF_TYPE"), MacroValue(int32_t{2}));
    // Removed by hand so that the count below shows whether setCSMLevel(1) writes it again; with
    // one level it does not.
    pipeline->getMacros().erase("QZ_CASCADED_LAYERS_TRANSITION");
    sun->setCSMLevel(1);
    EXPECT_EQ(macro("QZ_DIR_LIGHT_SHADOW_TYPE"), MacroValue(int32_t{1}));
    EXPECT_EQ(pipeline->getMacros().count("QZ_CASCADED_LAYERS_TRANSITION"), 0U);
    sun->setCSMTransitionRange(0.2F);
    EXPECT_FLOAT_EQ(sun->getCSMTransitionRange(), 0.2F);
}

TEST_F(LightTest, BoundsFollowTheNodeAndRangeChanges) {
    IntrusivePtr<Node> node(new Node("lamp"));
    node->setPosition(Vec3(1.0F, 2.0F, 3.0F));
    IntrusivePtr<SphereLight> sphere(new SphereLight());
    sphere->initialize();
    sphere->setNode(node);
    sphere->update();
    EXPECT_EQ(sphere->getAABB().center, Vec3(1.0F, 2.0F, 3.0F));
    // The box reaches as far as the range on each axis, here the initial range of 1.
    EXPECT_EQ(sphere->getAABB().halfExtents, Vec3(1.0F, 1.0F, 1.0F));
    // With the flags cleared the node no longer counts as changed, so only the new range can make
    // the next update recompute the box.
    Node::resetHasChangedFlags(); // a new frame: the node is still
    sphere->setRange(4.0F);
    sphere->update();
    EXPECT_EQ(sphere->getAABB().halfExtents, Vec3(4.0F, 4.0F, 4.0F));

    // A spot light looking down -z from the origin: its frustum encloses points of its cone.
    IntrusivePtr<Node> spotNode(new Node("spot"));
    IntrusivePtr<SpotLight> spot(new SpotLight());
    spot->initialize();
    spot->setNode(spotNode);
    spot->setRange(10.0F);
    spot->setSpotAngle(PI / 3.0F);
    spot->update();
    EXPECT_NEAR(spot->getDirection().z, -1.0F, 1e-6);
    // The planes face inwards: a point is inside when it is on the positive side of all six.
    const geometry::Frustum &frustum = *spot->getFrustum();
    // The small negative tolerance keeps rounding from rejecting a point that lies on a plane.
    auto inside = [&frustum](const Vec3 &p) {
        for (const auto &plane : frustum.planes) {
            if (Vec3::dot(plane->n, p) - plane->d < -1e-4F) return false;
        }
        return true;
    };
    // The range of 10 puts the far end at z = -10, so -5 and -9 are inside and -11 is not. Half of
    // the 60 degree angle opens the side by tan(30) = 0.577 per unit of depth: about 5.2 at depth
    // 9, but only 0.58 at depth 1, which leaves x = 5 outside.
    EXPECT_TRUE(inside(Vec3(0.0F, 0.0F, -5.0F)));
    EXPECT_TRUE(inside(Vec3(0.5F, 0.5F, -9.0F)));
    EXPECT_FALSE(inside(Vec3(0.0F, 0.0F, -11.0F)));
    EXPECT_FALSE(inside(Vec3(0.0F, 0.0F, 1.0F)));
    EXPECT_FALSE(inside(Vec3(5.0F, 0.0F, -1.0F)));
}

// Every add of a render scene refuses null (script passes undefined and null as null): no list holds an entry
// that the frame would dereference.
TEST_F(LightTest, RenderSceneListsRefuseNull) {
    RenderScene *scene = root->createScene({"empty"});
    scene->addCamera(nullptr);
    scene->addDirectionalLight(nullptr);
    scene->addSphereLight(nullptr);
    scene->addSpotLight(nullptr);
    scene->addPointLight(nullptr);
    scene->addRangedDirLight(nullptr);
    const size_t sizes[] = {scene->getCameras().size(),     scene->getDirectionalLights().size(),
                            scene->getSphereLights().size(), scene->getSpotLights().size(),
                            scene->getPointLights().size(),  scene->getRangedDirLights().size()};
    for (size_t i = 0; i < std::size(sizes); ++i) EXPECT_EQ(sizes[i], 0U) << "list " << i;
    scene->update(1);
}

TEST_F(LightTest, RenderSceneListsAndMainLight) {
    RenderScene *scene = root->createScene({"lit"});
    EXPECT_EQ(scene->getName(), "lit");
    EXPECT_EQ(scene->generateModelId(), 0U);
    EXPECT_EQ(scene->generateModelId(), 1U);

    IntrusivePtr<DirectionalLight> a(new DirectionalLight());
    IntrusivePtr<DirectionalLight> b(new DirectionalLight());
    scene->addDirectionalLight(a);
    scene->addDirectionalLight(b);
    scene->setMainLight(a);
    // Unsetting the current main light falls back to another directional light still in the list,
    // here b.
    scene->unsetMainLight(a);
    EXPECT_EQ(scene->getMainLight(), b.get());
    scene->unsetMainLight(a); // not the main light: nothing
    EXPECT_EQ(scene->getMainLight(), b.get());

    IntrusivePtr<PointLight> point(new PointLight());
    scene->addPointLight(point);
    // Adding to the list does not set the light's scene; attachToScene does, and removePointLights
    // clears it again.
    EXPECT_EQ(point->getScene(), nullptr);
    point->attachToScene(scene);
    scene->removePointLights();
    EXPECT_EQ(point->getScene(), nullptr);
    // The list is already empty, so removing the light once more only logs a warning.
    const std::string warned = gfx::test::captureLog([&] { scene->removePointLight(point); });
    EXPECT_NE(warned.find("Try to remove invalid point light."), std::string::npos);

    IntrusivePtr<RangedDirectionalLight> ranged(new RangedDirectionalLight());
    scene->addRangedDirLight(ranged);
    scene->destroy();
    // destroy does not empty these two lists, unlike the explicit removal of point lights above.
    EXPECT_EQ(scene->getDirectionalLights().size(), 2U);
    EXPECT_EQ(scene->getRangedDirLights().size(), 1U);
}

} // namespace
} // namespace qz::scene
