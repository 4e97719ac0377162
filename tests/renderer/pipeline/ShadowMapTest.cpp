// The shadow flow of the forward pipeline on the journal-writing stand-in device, with the capabilities and
// format features each test chooses: the cascade tiles of the main light's map, cascade support by the number of
// fragment uniform vectors, the map's format, the framebuffers and the render pass the maps share, the casters the
// shadow-caster queue draws, the clear of a map with nothing to cast, rebuilding the maps after a resize, the
// default texture bound again when the flow goes, and what goes with a light that goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/QZObject.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Texture.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/pipeline/ForwardTestSupport.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/shadow/ShadowCasterQueue.h"
#include "renderer/pipeline/shadow/ShadowFlow.h"
#include "scene/Light.h"
#include "scene/Pass.h"
#include "scene/PassFixtures.h"
#include "scene/Shadows.h"
#include "scene/SubModel.h"

namespace qz::pipeline {
namespace {

using qz::test::passOf;
using qz::test::tintBlock;

// The box scene with shadow maps on: a main light with a node casting shadows, and the box casting into it with a
// "shadow-caster" pass of its material. The device has 4096 fragment vectors unless a test chooses otherwise.
class ShadowMapTest : public test::ForwardBoxScene {
protected:
    // The hook reads fragmentVectors when the device calls it, not when it is stored. It captures
    // this, so it must not be called once the fixture is gone.
    ShadowMapTest() {
        device->chooseCaps = [this](gfx::DeviceCaps &caps) {
            caps.maxVertexUniformVectors = 4096;
            caps.maxFragmentUniformVectors = fragmentVectors;
        };
    }
    // The base scene comes first because the steps below use its library, box, camera and
    // pipeline. The caster program is defined before the effect whose technique names it.
    void SetUp() override {
        ForwardBoxScene::SetUp();
        library.define(qz::test::programWithBlocks("caster", {tintBlock()}));
        casterEffect = new EffectAsset();
        casterEffect->setName("box-caster");
        // One technique with two passes: the box's colour pass as before, and a second that runs
        // the "caster" program under "shadow-caster". A material without the second pass casts
        // nothing, which a later test relies on.
        casterEffect->setTechniques({ITechniqueInfo{{passOf("box-colour"), passOf("caster", "shadow-caster")}, {}}});
        IMaterialInfo info;
        info.effectAsset = casterEffect.get();
        casterMaterial = new Material();
        casterMaterial->initialize(info);
        box->setSubModelMaterial(0, casterMaterial.get());
        box->createBoundingShape(Vec3(-0.5F, -0.5F, -0.5F), Vec3(0.5F, 0.5F, 0.5F));
        box->setCastShadow(true);

        cameraNode = new Node("camera-node");
        cameraNode->setPosition(Vec3(0.0F, 0.0F, 5.0F));
        camera->setNode(cameraNode.get());
        camera->update(true);

        // The info object is local to SetUp. The tests read and change the settings through
        // data()->getShadows(), on which they are activated here.
        IntrusivePtr<scene::ShadowsInfo> shadows(new scene::ShadowsInfo());
        shadows->storeEnabled(true);
        shadows->storeType(scene::ShadowType::SHADOW_MAP);
        shadows->activate(data()->getShadows());

        lightNode = new Node("light-node");
        lightNode->setPosition(Vec3(0.0F, 5.0F, 0.0F));
        light = new scene::DirectionalLight();
        light->initialize();
        light->setNode(lightNode.get());
        light->setShadowEnabled(true);
        // Four levels make four passes into the main light's one map where cascades are supported,
        // and one pass where they are not.
        light->setCSMLevel(4);
        // The main light is registered twice, in the scene's list of directional lights and as the
        // main light, so taking it out needs both of the matching calls.
        scene->addDirectionalLight(light.get());
        scene->setMainLight(light.get());
    }
    // Undoes SetUp while the base scene still stands. The spot light is null unless a test added
    // one and left it in. Two tests have already taken the main light out themselves, so its two
    // calls are repeated for them.
    void TearDown() override {
        if (spot) scene->removeSpotLight(spot.get());
        spot = nullptr;
        scene->removeDirectionalLight(light.get());
        scene->unsetMainLight(light.get());
        light = nullptr;
        // The box belongs to the base scene and outlives this part of the teardown, so it gets the
        // base material back before the caster material is released.
        box->setSubModelMaterial(0, material.get());
        casterMaterial = nullptr;
        EffectAsset::remove(casterEffect.get());
        casterEffect = nullptr;
        data()->getShadows()->destroy();
        cameraNode = nullptr;
        lightNode = nullptr;
        spotNode = nullptr;
        ForwardBoxScene::TearDown();
        // Called after the base teardown, so that whatever any of the steps above leaves to
        // deferred destruction is included.
        QZObject::deferredDestroy();
    }

    PipelineSceneData *data() const { return pipeline->getPipelineSceneData(); }
    // The casts here and in stage() are unchecked: they hold only while the shadow flow is the
    // pipeline's first flow and the shadow stage is that flow's first stage.
    ShadowFlow *flow() const { return static_cast<ShadowFlow *>(pipeline->getFlows()[0].get()); }
    ShadowStage *stage() const { return static_cast<ShadowStage *>(flow()->getStages()[0].get()); }
    // Looks the framebuffer up by the light's address and returns null for a light that has none.
    // The map is filled while a frame is rendered, so tests call frame() first and assert the
    // result before using it.
    gfx::Framebuffer *mapOf(const scene::Light *of) const {
        const auto &map = data()->getShadowFramebufferMap();
        auto it = map.find(of);
        return it == map.end() ? nullptr : it->second.get();
    }
    // Casts away const so that a test can change the capabilities of a running device. A change
    // reaches only code that reads them afterwards; what was decided on activation needs the flow
    // activated again.
    gfx::DeviceCaps &caps() const { return const_cast<gfx::DeviceCaps &>(device->getCapabilities()); }

    // A spot light at (0, 2, 0) pointing down at the box, in range of the camera, casting shadows.
    void addSpot(bool shadows = true) {
        spotNode = new Node("spot-node");
        spotNode->setPosition(Vec3(0.0F, 2.0F, 0.0F));
        // A turn of -90 degrees about x: the sine of half the angle is -0.7071 and the cosine
        // 0.7071. It takes the forward direction (0, 0, -1) to (0, -1, 0), straight down.
        spotNode->setRotation(Quaternion(-0.70710678F, 0.0F, 0.0F, 0.70710678F));
        spot = new scene::SpotLight();
        spot->initialize();
        spot->setNode(spotNode.get());
        spot->setRange(5.0F);
        spot->setSpotAngle(2.0F);
        spot->setShadowEnabled(shadows);
        scene->addSpotLight(spot.get());
    }

    // The journal of one frame, after the scene's update (lights and model bounds follow their nodes).
    std::vector<std::string> frame() {
        scene->update(++stamp);
        // The journal grows over the whole test, so its length is noted after the scene update and
        // before the render. The result then holds what this render call wrote and nothing
        // earlier.
        const size_t from = device->journal.entries.size();
        pipeline->render({camera.get()});
        // The strings are copied out, so a test can keep one frame's entries while later frames
        // add to the journal.
        return {device->journal.entries.begin() + static_cast<std::ptrdiff_t>(from), device->journal.entries.end()};
    }
    // The entries of each render pass into `framebuffer`, from its begin to its end.
    static std::vector<std::vector<std::string>> passesInto(const std::vector<std::string> &entries,
                                                            const gfx::Framebuffer *framebuffer) {
        std::vector<std::vector<std::string>> passes;
        // The space at the end closes the framebuffer's id, so an id that merely begins with the
        // same characters does not match.
        const std::string begin = "beginRenderPass " + gfx::test::id(framebuffer->getRenderPass()) + " " +
                                  gfx::test::id(framebuffer) + " ";
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            // rfind from position 0 can match only at the start of the entry, which makes this a
            // prefix test.
            if (it->rfind(begin, 0) != 0) continue;
            auto end = std::find(it, entries.end(), std::string("endRenderPass"));
            // The range takes in the "endRenderPass" entry itself. A pass that never ends runs to
            // the last entry, and the test for that keeps the iterator from stepping past the end.
            passes.emplace_back(it, end == entries.end() ? end : end + 1);
        }
        return passes;
    }

    uint32_t fragmentVectors{4096};
    uint32_t stamp{0};
    IntrusivePtr<EffectAsset> casterEffect;
    IntrusivePtr<Material> casterMaterial;
    IntrusivePtr<Node> cameraNode;
    IntrusivePtr<Node> lightNode;
    IntrusivePtr<Node> spotNode;
    IntrusivePtr<scene::DirectionalLight> light;
    IntrusivePtr<scene::SpotLight> spot;
};

TEST_F(ShadowMapTest, ACascadeDrawsIntoItsQuarterOfTheMapByTheSignOfY) {
    // A whole frame is rendered first because that is what creates the framebuffer the cases below
    // draw into.
    frame();
    gfx::Framebuffer *map = mapOf(light.get());
    ASSERT_NE(map, nullptr);
    const Vec2 &size = data()->getShadows()->getSize();
    const auto w = static_cast<uint32_t>(size.x);
    const auto h = static_cast<uint32_t>(size.y);
    // The offsets are signed and the extents unsigned, as the fields of gfx::Rect are compared
    // below.
    const auto halfW = static_cast<int32_t>(w / 2);
    const auto halfH = static_cast<int32_t>(h / 2);
    enum class Kind { CASCADE, FIXED_AREA, ONE_LEVEL, NO_CASCADES };
    // The low bit of the level picks the column and the next bit the row, and a positive sign puts
    // the first row at the upper y. In a map of 1024 by 1024, level 1 with sign 1 is the tile at
    // (512, 512) with sides of 512, and level 2 is at (0, 0). With sign -1 the rows change places,
    // so level 0 is at (0, 0) and level 2 at (0, 512).
    const struct {
        Kind kind;
        float signY;
        uint32_t level;
        gfx::Rect area;
    } cases[] = {
        {Kind::CASCADE, 1.0F, 0, {0, halfH, w / 2, h / 2}},      {Kind::CASCADE, 1.0F, 1, {halfW, halfH, w / 2, h / 2}},
        {Kind::CASCADE, 1.0F, 2, {0, 0, w / 2, h / 2}},          {Kind::CASCADE, 1.0F, 3, {halfW, 0, w / 2, h / 2}},
        {Kind::CASCADE, -1.0F, 0, {0, 0, w / 2, h / 2}},         {Kind::CASCADE, -1.0F, 2, {0, halfH, w / 2, h / 2}},
        {Kind::FIXED_AREA, 1.0F, 2, {0, 0, w, h}},               {Kind::ONE_LEVEL, 1.0F, 2, {0, 0, w, h}},
        {Kind::NO_CASCADES, 1.0F, 2, {0, 0, w, h}},
    };
    for (const auto &c : cases) {
        caps().screenSpaceSignY = c.signY;
        // Each pass of the loop sets all the switches, so no case inherits one from the case
        // before. A fixed area, a single level or missing support is enough alone to give the
        // whole map. Those cases keep level 2 with sign 1, whose tile also starts at (0, 0), so it
        // is the width and height that tell them apart.
        light->setShadowFixedArea(c.kind == Kind::FIXED_AREA);
        light->setCSMLevel(c.kind == Kind::ONE_LEVEL ? 1 : 4);
        data()->setCSMSupported(c.kind != Kind::NO_CASCADES);
        // The stage is driven directly, past the flow, so that a case can choose its level and no
        // other level follows before the area is read.
        stage()->setUsage(pipeline->getDescriptorSet(), light.get(), map, c.level);
        stage()->render(camera.get());
        const gfx::Rect &area = stage()->getRenderArea();
        // The kind is printed as its number: 0 for a cascade, 1 for a fixed area, 2 for one level
        // and 3 for no cascades.
        const std::string what = std::to_string(static_cast<int>(c.kind)) + " sign " + std::to_string(c.signY) +
                                 " level " + std::to_string(c.level);
        EXPECT_EQ(area.x, c.area.x) << what;
        EXPECT_EQ(area.y, c.area.y) << what;
        EXPECT_EQ(area.width, c.area.width) << what;
        EXPECT_EQ(area.height, c.area.height) << what;
    }
    // The loop wrote the sign into the device's own capabilities, so it is put back before the
    // teardown uses the device.
    caps().screenSpaceSignY = 1.0F;
}

TEST_F(ShadowMapTest, NinetyNineFragmentVectorsGiveCascadesAndNinetyEightOneLevel) {
    // The first two rows stand on either side of the limit: 98 vectors give one pass over the full
    // width, 99 give four passes over half the width each.
    const struct {
        uint32_t vectors;
        bool cascades;
        size_t passes;
    } cases[] = {{98, false, 1}, {99, true, 4}, {4096, true, 4}};
    for (const auto &c : cases) {
        caps().maxFragmentUniformVectors = c.vectors;
        // Activating again makes the flow decide from the count just written. The macro and the
        // scene data's flag are both checked before the frame, since shaders and stages must agree
        // on the answer.
        flow()->activate(pipeline.get());
        EXPECT_EQ(std::get<bool>(pipeline->getMacros().at("QZ_SUPPORT_CASCADED_SHADOW_MAP")), c.cascades) << c.vectors;
        EXPECT_EQ(data()->getCSMSupported(), c.cascades) << c.vectors;
        const std::vector<std::string> entries = frame();
        gfx::Framebuffer *map = mapOf(light.get());
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(passesInto(entries, map).size(), c.passes) << c.vectors << ": one pass per level";
        // After the frame the stage still has the area of the last pass it drew, so its width
        // shows whether that pass used a tile or the whole map.
        EXPECT_EQ(stage()->getRenderArea().width,
                  static_cast<uint32_t>(data()->getShadows()->getSize().x) / (c.cascades ? 2 : 1))
            << c.vectors;
    }
}

// The map's colour format: single-channel float where the device renders and samples it, else RGBA8 with the
// shader told to pack depth.
class ShadowMapFormatTest : public ShadowMapTest, public testing::WithParamInterface<bool> {
protected:
    // Without the parameter, R32F can be sampled but not rendered to, so one of the two needed
    // features is missing. This is set in the constructor because SetUp already builds the
    // pipeline that asks for it.
    ShadowMapFormatTest() {
        if (!GetParam()) {
            device->chosenFormatFeatures = {{gfx::Format::R32F, gfx::FormatFeatureBit::SAMPLED_TEXTURE}};
        }
    }
};

TEST_P(ShadowMapFormatTest, TheMapIsSingleChannelFloatOnlyWhereTheDeviceRendersAndSamplesIt) {
    const bool floatTarget = GetParam();
    // The macro is read before any frame, so the format must be settled by the time the pipeline
    // is set up. 0 stands for the float map and 1 for depth packed into RGBA8.
    EXPECT_EQ(std::get<int32_t>(pipeline->getMacros().at("QZ_SHADOWMAP_FORMAT")), floatTarget ? 0 : 1);
    frame();
    gfx::Framebuffer *map = mapOf(light.get());
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getColorTextures().size(), 1U);
    EXPECT_EQ(map->getColorTextures()[0]->getFormat(), floatTarget ? gfx::Format::R32F : gfx::Format::RGBA8);
    EXPECT_EQ(map->getDepthStencilTexture()->getFormat(), gfx::Format::DEPTH);
    EXPECT_EQ(pipeline->getDescriptorSet()->getTexture(SHADOWMAP::BINDING, 0), map->getColorTextures()[0])
        << "the forward pass samples the main light's map";
}

// Bool() gives false and then true, so the RGBA8 case runs as well as the float one.
INSTANTIATE_TEST_SUITE_P(FloatTargetOrNot, ShadowMapFormatTest, testing::Bool());

// The main light's and the spot light's maps share one render pass; each light has its framebuffer in the scene
// data, the spot light a full map drawn with its own global set, and only sub-models with a "shadow-caster" pass
// that the light's visibility covers are drawn into a map.
TEST_F(ShadowMapTest, LightsShareTheRenderPassAndDrawTheirCastersWithTheirOwnSet) {
    addSpot();
    std::vector<std::string> entries = frame();
    gfx::Framebuffer *mainMap = mapOf(light.get());
    gfx::Framebuffer *spotMap = mapOf(spot.get());
    ASSERT_NE(mainMap, nullptr);
    ASSERT_NE(spotMap, nullptr);
    EXPECT_EQ(mainMap->getRenderPass(), spotMap->getRenderPass());
    // The cache is read through a static call, so it is not tied to this flow: a render pass left
    // behind by another flow would count here too.
    EXPECT_EQ(ShadowFlow::getRenderPassCacheSize(), 1U);
    EXPECT_EQ(flow()->getOwnedTextures().size(), 4U) << "a colour and a depth texture per light";
    EXPECT_EQ(flow()->getSpotLights(), std::vector<const scene::Light *>{spot.get()});

    // Asked for after the frame, this returns the set the spot light was drawn with. A set created
    // only now would appear in no journal entry, and the search below would fail.
    gfx::DescriptorSet *spotSet = pipeline->getGlobalDSManager()->getOrCreateDescriptorSet(spot.get());
    const auto spotPasses = passesInto(entries, spotMap);
    ASSERT_EQ(spotPasses.size(), 1U);
    const std::vector<std::string> &pass = spotPasses[0];
    const std::string boxAssembler = gfx::test::id(box->getSubModels()[0]->getInputAssembler());
    // The first entry of a pass is its begin. The space before the width keeps a width of 512 from
    // matching the end of 1512.
    EXPECT_NE(pass[0].find(" " + std::to_string(static_cast<uint32_t>(data()->getShadows()->getSize().x)) + " clear 1.000000"),
              std::string::npos)
        << pass[0] << ": the full map, cleared white";
    EXPECT_NE(std::find(pass.begin(), pass.end(), "bindDescriptorSet 0 " + gfx::test::id(spotSet) + " 0"), pass.end());
    EXPECT_EQ(std::count(pass.begin(), pass.end(), "bindInputAssembler " + boxAssembler), 1);
    for (const auto &mainPass : passesInto(entries, mainMap)) {
        EXPECT_NE(std::find(mainPass.begin(), mainPass.end(),
                            "bindDescriptorSet 0 " + gfx::test::id(pipeline->getDescriptorSet()) + " 0"),
                  mainPass.end());
    }

    // The inverse of the layer covers every layer bit but the box's own: a layer of 0x1 gives
    // 0xFFFFFFFE. The spot light then leaves out the box although its material could cast.
    const uint32_t layer = node->getLayer();
    const struct {
        const char *what;
        bool casterPass;
        uint32_t visibility;
        long draws;
    } cases[] = {{"a shadow-caster pass", true, 0xFFFFFFFFU, 1},
                 {"no shadow-caster pass", false, 0xFFFFFFFFU, 0},
                 {"a spot light not covering the layer", true, ~layer, 0}};
    for (const auto &c : cases) {
        box->setSubModelMaterial(0, c.casterPass ? casterMaterial.get() : material.get());
        spot->setVisibility(c.visibility);
        entries = frame();
        const auto passes = passesInto(entries, spotMap);
        // One pass is expected even where nothing is drawn, because the map must still be cleared
        // of the casters of an earlier frame.
        ASSERT_EQ(passes.size(), 1U) << c.what;
        EXPECT_EQ(std::count_if(passes[0].begin(), passes[0].end(),
                                [](const std::string &e) { return e.rfind("draw", 0) == 0; }),
                  c.draws)
            << c.what;
        // The stage keeps its queue after the frame, so the casters gathered can be checked beside
        // the draws recorded. This separates a caster never queued from one queued and not drawn.
        EXPECT_EQ(stage()->getCasterQueue()->getSubModels().size(), static_cast<size_t>(c.draws)) << c.what;
    }
}

// (Without a main light: drawing the main light's map with the same stage would count as a draw.)
TEST_F(ShadowMapTest, WithNothingToCastASpotLightsMapIsClearedOnceUntilDrawnAgain) {
    scene->removeDirectionalLight(light.get());
    scene->unsetMainLight(light.get());
    addSpot();
    // The box is the scene's caster, and it goes before the first frame, so the spot light's map
    // starts with nothing to draw.
    scene->removeModel(box.get());
    const auto clearsOfSpot = [&] {
        // The frame comes before the lookup because the first frame is what creates the map.
        // Without a map the count is 0.
        const std::vector<std::string> entries = frame();
        gfx::Framebuffer *spotMap = mapOf(spot.get());
        return spotMap ? passesInto(entries, spotMap).size() : 0U;
    };
    // The counts below depend on their order: clear once, skip while still clear, draw, then clear
    // again because the draw left something in the map.
    EXPECT_EQ(clearsOfSpot(), 1U);
    EXPECT_TRUE(stage()->isCleared());
    EXPECT_EQ(clearsOfSpot(), 0U) << "still clear";
    scene->addModel(box.get());
    EXPECT_EQ(clearsOfSpot(), 1U) << "drawn into";
    scene->removeModel(box.get());
    EXPECT_EQ(clearsOfSpot(), 1U) << "cleared again after a draw";
    // Puts the box back into the scene as SetUp left it, for the teardown.
    scene->addModel(box.get());
}

TEST_F(ShadowMapTest, ANewMapSizeRebuildsEachLightsTexturesOnceAndBindsTheNewMap) {
    addSpot();
    frame();
    gfx::Framebuffer *mainMap = mapOf(light.get());
    gfx::Framebuffer *spotMap = mapOf(spot.get());
    ASSERT_NE(mainMap, nullptr);
    ASSERT_NE(spotMap, nullptr);
    // The id is kept rather than the pointer, since a new texture may be allocated at the address
    // of the one just freed.
    const uint32_t oldMainColor = gfx::GFXObject::getObjectID(mainMap->getColorTextures()[0]);
    // This only marks the maps dirty. The textures are rebuilt during the next frame, which also
    // takes the mark away once both lights have the new size.
    data()->getShadows()->setShadowMapSize(256.0F);
    ASSERT_TRUE(data()->getShadows()->isShadowMapDirty());
    frame();
    EXPECT_FALSE(data()->getShadows()->isShadowMapDirty());
    EXPECT_EQ(mapOf(light.get()), mainMap) << "the framebuffer is initialised again, not replaced";
    ASSERT_EQ(mainMap->getColorTextures().size(), 1U);
    EXPECT_NE(gfx::GFXObject::getObjectID(mainMap->getColorTextures()[0]), oldMainColor);
    EXPECT_EQ(mainMap->getColorTextures()[0]->getWidth(), 256U);
    EXPECT_EQ(spotMap->getDepthStencilTexture()->getWidth(), 256U);
    EXPECT_EQ(flow()->getOwnedTextures().size(), 4U) << "the old textures were let go";
    EXPECT_EQ(pipeline->getDescriptorSet()->getTexture(SHADOWMAP::BINDING, 0), mainMap->getColorTextures()[0]);
    // The spot light's map is bound under its own slot in that light's own set, while the main
    // light's is in the pipeline's set.
    EXPECT_EQ(pipeline->getGlobalDSManager()->getOrCreateDescriptorSet(spot.get())->getTexture(SPOTSHADOWMAP::BINDING, 0),
              spotMap->getColorTextures()[0]);
    // A second frame with the size unchanged must leave the texture's id as it is, which shows
    // that the rebuild does not repeat.
    const uint32_t rebuilt = gfx::GFXObject::getObjectID(mainMap->getColorTextures()[0]);
    frame();
    EXPECT_EQ(gfx::GFXObject::getObjectID(mainMap->getColorTextures()[0]), rebuilt) << "once";
}

TEST_F(ShadowMapTest, DestroyingTheFlowBindsTheDefaultTextureWhereTheMapsWere) {
    addSpot();
    frame();
    GlobalDSManager *manager = pipeline->getGlobalDSManager();
    gfx::DescriptorSet *spotSet = manager->getOrCreateDescriptorSet(spot.get());
    // Shows that a real map was bound before, so that finding the default texture afterwards
    // proves destroy() changed the binding.
    ASSERT_NE(pipeline->getDescriptorSet()->getTexture(SHADOWMAP::BINDING, 0), manager->getDefaultTexture());
    flow()->destroy();
    // Both slots are checked in both sets, because either set could go on naming a texture the
    // flow has released.
    for (gfx::DescriptorSet *set : {pipeline->getDescriptorSet(), spotSet}) {
        EXPECT_EQ(set->getTexture(SHADOWMAP::BINDING, 0), manager->getDefaultTexture());
        EXPECT_EQ(set->getTexture(SPOTSHADOWMAP::BINDING, 0), manager->getDefaultTexture());
    }
    EXPECT_EQ(ShadowFlow::getRenderPassCacheSize(), 0U);
    EXPECT_TRUE(flow()->getOwnedTextures().empty());
    EXPECT_TRUE(data()->getShadowFramebufferMap().empty()) << "no framebuffer names a texture let go";
}

// A light that goes takes its global set, its 256-byte shadow block and its map with it, so that neither grows
// with every light ever lit nor is found by a later light at the same address.
TEST_F(ShadowMapTest, ALightThatGoesTakesItsSetItsShadowBlockAndItsMap) {
    GlobalDSManager *manager = pipeline->getGlobalDSManager();
    // The counts are taken before the spot light exists and compared as differences, so whatever
    // the manager already holds does not matter.
    const size_t sets = manager->getDescriptorSetCount();
    const size_t blocks = manager->getShadowBufferCount();
    addSpot();
    frame();
    EXPECT_EQ(manager->getDescriptorSetCount(), sets + 1);
    EXPECT_EQ(manager->getShadowBufferCount(), blocks + 1);
    ASSERT_NE(mapOf(spot.get()), nullptr);
    // The address is kept only as a key for the map. The light may be freed below, so the pointer
    // must not be dereferenced.
    const scene::Light *gone = spot.get();
    scene->removeSpotLight(spot.get());
    spot = nullptr;
    // No frame runs between the light's release and these checks, so the clean-up has to happen as
    // the light goes and not on the next render.
    EXPECT_EQ(manager->getDescriptorSetCount(), sets);
    EXPECT_EQ(manager->getShadowBufferCount(), blocks);
    EXPECT_EQ(data()->getShadowFramebufferMap().count(gone), 0U);
    EXPECT_EQ(flow()->getOwnedTextures().size(), 2U) << "the main light's two";
    // Renders with the spot light gone, so the flow has to manage without it in its lists.
    frame();

    // The main light's map was bound in the global set: the default texture takes its place.
    scene->removeDirectionalLight(light.get());
    scene->unsetMainLight(light.get());
    // The fixture still holds a reference that TearDown uses, so releasing one would not end the
    // light. It is destroyed explicitly instead.
    light->destroy();
    EXPECT_EQ(pipeline->getDescriptorSet()->getTexture(SHADOWMAP::BINDING, 0), manager->getDefaultTexture());
    EXPECT_TRUE(flow()->getOwnedTextures().empty());
    // The stage keeps a plain pointer to the light it drew last, which must be null before the
    // next frame.
    EXPECT_EQ(stage()->getLight(), nullptr);
    frame();
}

} // namespace
} // namespace qz::pipeline
