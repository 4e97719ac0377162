// Shadows and the sky box activated into the stand-in pipeline and, for the cases every pipeline shows alike, into
// a forward pipeline: the macros they write into its record and the state changes they tell the root of, the
// planar materials, the global bindings of the environment maps, the HDR switch, and records that outlive the
// runtime objects they were activated into.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "assets/BuiltinResMgr.h"
#include "assets/TextureCube.h"
#include "core/QZObject.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/PipelineTestSupport.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "scene/MacroPatch.h"
#include "scene/Material.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Shadows.h"
#include "scene/Skybox.h"

namespace qz::scene {
namespace {

template <typename F>
std::string captureStdout(F &&f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

// A forward pipeline that counts the state changes the root passes on to it.
class CountingForwardPipeline final : public pipeline::ForwardPipeline {
public:
    void onGlobalPipelineStateChanged() override {
        ++stateChanges;
        ForwardPipeline::onGlobalPipelineStateChanged();
    }
    int stateChanges = 0;
};

// The pipelines the records activate into: the stand-in with its own macro record and global set, or a forward
// pipeline activated on the same recording device in its place.
struct OnStandIn {};
struct OnForward {};

template <typename On>
class EnvironmentOnPipeline : public pipeline::test::RootWithPipeline {
protected:
    void SetUp() override {
        RootWithPipeline::SetUp();
        pipeline->prepare(&device);
        builtins.initBuiltinRes();
        if constexpr (std::is_same_v<On, OnForward>) {
            forward = new CountingForwardPipeline();
            ASSERT_TRUE(forward->initialize({}));
            ASSERT_TRUE(root->setRenderPipeline(forward));
            forward->stateChanges = 0;
        }
    }
    void TearDown() override {
        pipeline->releaseDeviceObjects();
        RootWithPipeline::TearDown();
        forward = nullptr;
        // Destroyed materials wait for the deferred pass of a frame, which these tests never run.
        QZObject::deferredDestroy();
    }

    render::PipelineRuntime *active() const { return root->getPipeline(); }
    MacroValue macro(const std::string &name) const {
        auto it = active()->getMacros().find(name);
        return it == active()->getMacros().end() ? MacroValue() : it->second;
    }
    pipeline::PipelineSceneData *data() const { return active()->getPipelineSceneData(); }
    // What is bound in the global set of the pipeline under test, active or not.
    gfx::Texture *bound(uint32_t binding) const {
        pipeline::GlobalDSManager *manager = forward ? forward->getGlobalDSManager() : &pipeline->manager;
        return manager->getGlobalDescriptorSet()->getTexture(binding, 0);
    }
    int stateChanges() const { return forward ? forward->stateChanges : pipeline->stateChanges; }
    TextureCube *builtinCube(const char *name) { return dynamic_cast<TextureCube *>(builtins.getAsset(name)); }

    BuiltinResMgr builtins;
    IntrusivePtr<CountingForwardPipeline> forward;
};

using ShadowsSkyboxTest = EnvironmentOnPipeline<OnStandIn>;

// The cases every pipeline must show alike.
template <typename On>
class ShadowsSkyboxOnEachPipelineTest : public EnvironmentOnPipeline<On> {};

struct PipelineName {
    template <typename On>
    static std::string GetName(int /*index*/) {
        return std::is_same_v<On, OnForward> ? "Forward" : "StandIn";
    }
};
using Pipelines = testing::Types<OnStandIn, OnForward>;
TYPED_TEST_SUITE(ShadowsSkyboxOnEachPipelineTest, Pipelines, PipelineName);

TYPED_TEST(ShadowsSkyboxOnEachPipelineTest, ShadowRecordWritesTheShadowTypeMacro) {
    const struct {
        const char *what;
        bool enabled;
        ShadowType type;
        int32_t macro;
        ShadowType runtimeType;
        bool planarMaterials;
    } cases[] = {
        {"planar", true, ShadowType::PLANAR, 1, ShadowType::PLANAR, true},
        {"disabled", false, ShadowType::PLANAR, 0, ShadowType::NONE, false},
        {"shadow map", true, ShadowType::SHADOW_MAP, 2, ShadowType::SHADOW_MAP, false},
        {"none, enabled", true, ShadowType::NONE, 2, ShadowType::NONE, false},
    };
    for (const auto &c : cases) {
        IntrusivePtr<ShadowsInfo> info(new ShadowsInfo());
        info->storeEnabled(c.enabled);
        info->storeType(c.type);
        Shadows shadows;
        info->activate(&shadows);
        EXPECT_EQ(this->macro("QZ_SHADOW_TYPE"), MacroValue(c.macro)) << c.what;
        EXPECT_EQ(shadows.getType(), c.runtimeType) << c.what;
        EXPECT_EQ(shadows.getMaterial() != nullptr, c.planarMaterials) << c.what;
        EXPECT_EQ(shadows.getInstancingMaterial() != nullptr, c.planarMaterials) << c.what;
        EXPECT_EQ(info->getResource(), &shadows) << c.what;
    }
    EXPECT_EQ(this->stateChanges(), 0) << "shadows never tell the root";
}

TYPED_TEST(ShadowsSkyboxOnEachPipelineTest, ShadowColourSizeAndPlaneReachTheRuntimeObject) {
    IntrusivePtr<ShadowsInfo> info(new ShadowsInfo());
    Shadows &shadows = *this->data()->getShadows();
    info->activate(&shadows);
    EXPECT_NEAR(shadows.getShadowColor4f().w, 0.2980392F, 1e-6F);
    info->setShadowColor(Color(255, 0, 0, 128));
    EXPECT_EQ(shadows.getShadowColor4f().x, 1.0F);
    EXPECT_NEAR(shadows.getShadowColor4f().w, 0.50196F, 1e-5F);

    // Through activation a width within 0.1 of the runtime one is no change; the setter always marks the maps.
    shadows.setShadowMapSize(1024.05F);
    shadows.setShadowMapDirty(false);
    info->activate(&shadows);
    EXPECT_FLOAT_EQ(shadows.getSize().x, 1024.05F);
    EXPECT_FALSE(shadows.isShadowMapDirty());
    info->storeSize(Vec2(2048.0F, 2048.0F));
    info->activate(&shadows);
    EXPECT_EQ(shadows.getSize(), Vec2(2048.0F, 2048.0F));
    EXPECT_TRUE(shadows.isShadowMapDirty());

    // The plane from a node stays on the record until the next activation.
    IntrusivePtr<Node> node(new Node("plane"));
    node->setPosition(Vec3(0.0F, 5.0F, 0.0F));
    info->setPlaneFromNode(node);
    EXPECT_EQ(info->getPlaneDirection(), Vec3(0.0F, 1.0F, 0.0F));
    EXPECT_FLOAT_EQ(info->getPlaneHeight(), 5.0F);
    EXPECT_FLOAT_EQ(shadows.getDistance(), 0.0F);
    info->activate(&shadows);
    EXPECT_FLOAT_EQ(shadows.getDistance(), 5.0F);

    // Enabling again when enabled does nothing; a disabled runtime object keeps type NONE whatever is asked.
    shadows.setEnabled(true);
    info->setEnabled(false);
    EXPECT_TRUE(shadows.isEnabled());
    shadows.setEnabled(false);
    shadows.setType(ShadowType::SHADOW_MAP);
    EXPECT_EQ(shadows.getType(), ShadowType::NONE);

    // Each plain setter keeps its value on the record and hands it to the activated runtime object.
    info->setMaxReceived(7);
    info->setPlaneHeight(-2.5F);
    info->setPlaneBias(0.25F);
    info->setPlaneDirection(Vec3(1.0F, 0.0F, 0.0F));
    EXPECT_EQ(info->getMaxReceived(), 7U);
    EXPECT_EQ(shadows.getMaxReceived(), 7U);
    EXPECT_FLOAT_EQ(info->getPlaneHeight(), -2.5F);
    EXPECT_FLOAT_EQ(shadows.getDistance(), -2.5F);
    EXPECT_FLOAT_EQ(info->getPlaneBias(), 0.25F);
    EXPECT_FLOAT_EQ(shadows.getPlaneBias(), 0.25F);
    EXPECT_EQ(info->getPlaneDirection(), Vec3(1.0F, 0.0F, 0.0F));
    EXPECT_EQ(shadows.getNormal(), Vec3(1.0F, 0.0F, 0.0F));
}

TEST_F(ShadowsSkyboxTest, PlanarShaderMakesItsMaterialAndDestroyDropsBoth) {
    Shadows shadows;
    EXPECT_EQ(shadows.getMaterial(), nullptr);
    // No "pipeline/planar-shadow" effect is registered here: the material has no pass and so no shader.
    EXPECT_EQ(shadows.getPlanarShader({}), nullptr);
    EXPECT_NE(shadows.getMaterial(), nullptr);
    EXPECT_EQ(shadows.getInstancingMaterial(), nullptr);
    EXPECT_EQ(shadows.getPlanarInstanceShader({}), nullptr);
    ASSERT_NE(shadows.getInstancingMaterial(), nullptr);
    shadows.destroy();
    EXPECT_EQ(shadows.getMaterial(), nullptr);
    EXPECT_EQ(shadows.getInstancingMaterial(), nullptr);
    shadows.destroy();
}

TYPED_TEST(ShadowsSkyboxOnEachPipelineTest, SkyboxWithoutMapsBindsTheDefaultCubeAndWritesItsMacros) {
    this->data()->setHDR(false);
    IntrusivePtr<SkyboxInfo> info(new SkyboxInfo());
    Skybox &skybox = *this->data()->getSkybox();
    info->activate(&skybox);
    EXPECT_TRUE(this->data()->isHDR()) << "the record's useHDR";

    TextureCube *fallback = this->builtinCube("default-cube-texture");
    ASSERT_NE(fallback, nullptr);
    ASSERT_NE(fallback->getGFXTexture(), nullptr);
    EXPECT_EQ(this->bound(Skybox::ENVIRONMENT_BINDING), fallback->getGFXTexture());
    EXPECT_EQ(this->bound(Skybox::DIFFUSE_BINDING), fallback->getGFXTexture());
    EXPECT_EQ(this->macro("QZ_USE_IBL"), MacroValue(int32_t{0}));
    EXPECT_EQ(this->macro("QZ_USE_DIFFUSEMAP"), MacroValue(int32_t{0}));
    EXPECT_EQ(this->macro("QZ_USE_HDR"), MacroValue(true));
    EXPECT_EQ(this->macro("QZ_IBL_CONVOLUTED"), MacroValue(false));
    EXPECT_TRUE(skybox.isActivated());
    EXPECT_NE(skybox.getModel(), nullptr);
    EXPECT_NE(skybox.getSkyboxMaterial(), nullptr);
    EXPECT_EQ(this->stateChanges(), 0) << "activation through the record never notifies";
    EXPECT_EQ(info->getEnvmap(), nullptr) << "the fallback is the runtime object's, not the record's";

    // Once activated, a changed macro notifies, the same value again does not.
    skybox.setUseHDR(false);
    EXPECT_EQ(this->macro("QZ_USE_HDR"), MacroValue(false));
    EXPECT_EQ(this->stateChanges(), 1);
    skybox.setUseHDR(false);
    EXPECT_EQ(this->stateChanges(), 1);
}

TYPED_TEST(ShadowsSkyboxOnEachPipelineTest, LightingTypeNeedsAnEnvironmentMap) {
    IntrusivePtr<SkyboxInfo> info(new SkyboxInfo());
    Skybox &skybox = *this->data()->getSkybox();
    info->activate(&skybox);
    for (int32_t type : {1, 2}) {
        const std::string log = captureStdout([&] { info->setEnvLightingType(type); });
        EXPECT_EQ(info->getEnvLightingType(), 0) << type;
        EXPECT_NE(log.find("15001"), std::string::npos) << type << ": " << log;
        EXPECT_EQ(this->macro("QZ_USE_IBL"), MacroValue(int32_t{0})) << type;
    }

    IntrusivePtr<TextureCube> envmap(new TextureCube());
    info->setEnvmap(envmap);
    const struct {
        bool rgbe;
        int32_t type, ibl;
    } cases[] = {{false, 2, 1}, {true, 2, 2}, {false, 1, 1}, {false, 5, 1}};
    for (const auto &c : cases) {
        envmap->isRGBE = c.rgbe;
        info->setEnvLightingType(c.type);
        EXPECT_EQ(info->getEnvLightingType(), c.type);
        EXPECT_EQ(this->macro("QZ_USE_IBL"), MacroValue(c.ibl)) << c.type << " rgbe " << c.rgbe;
        EXPECT_EQ(this->macro("QZ_USE_DIFFUSEMAP"), MacroValue(int32_t{0})) << "no diffuse map";
    }
    EXPECT_TRUE(info->isUseIBL());
}

// Switching the mode takes the runtime object's maps of the new mode into the record; a diffuse lighting type
// without a diffuse map there falls back to 1.
TEST_F(ShadowsSkyboxTest, SwitchingToLDRWithoutADiffuseMapFallsBackToLightingType1) {
    IntrusivePtr<TextureCube> envmap(new TextureCube());
    IntrusivePtr<TextureCube> diffuse(new TextureCube());
    IntrusivePtr<SkyboxInfo> info(new SkyboxInfo());
    info->storeEnvmapHDR(envmap);
    info->storeEnvmapLDR(envmap);
    info->storeDiffuseMapHDR(diffuse);
    info->storeEnvLightingType(2);
    Skybox &skybox = *data()->getSkybox();
    info->activate(&skybox);
    ASSERT_EQ(info->getEnvLightingType(), 2);
    const std::string log = captureStdout([&] { info->setUseHDR(false); });
    EXPECT_NE(log.find("15000"), std::string::npos) << log;
    EXPECT_EQ(info->getEnvLightingType(), 1);
    EXPECT_EQ(info->getEnvmapLDR(), envmap.get());
    EXPECT_FALSE(data()->isHDR());
    EXPECT_EQ(macro("QZ_USE_HDR"), MacroValue(false));
}

// Once activated, each macro write tells the root; the same values again write nothing.
TYPED_TEST(ShadowsSkyboxOnEachPipelineTest, UnchangedMacrosDoNotNotifyTheRoot) {
    IntrusivePtr<TextureCube> envmap(new TextureCube());
    envmap->isRGBE = true;
    IntrusivePtr<TextureCube> diffuse(new TextureCube());
    Skybox &skybox = *this->data()->getSkybox();
    IntrusivePtr<SkyboxInfo> info(new SkyboxInfo());
    info->activate(&skybox);
    skybox.setEnvMaps(envmap, envmap);
    skybox.setUseIBL(true);
    skybox.setUseDiffuseMap(true);
    const int before = this->stateChanges();
    for (int round = 0; round < 2; ++round) {
        skybox.setDiffuseMaps(diffuse, diffuse);
        EXPECT_EQ(this->macro("QZ_USE_DIFFUSEMAP"), MacroValue(int32_t{2})) << round;
        EXPECT_EQ(this->stateChanges(), before + 1) << round;
    }
}

TYPED_TEST(ShadowsSkyboxOnEachPipelineTest, UseHDRFalseSwitchesThePipelineToLDR) {
    const struct {
        const char *what;
        bool attached;
    } cases[] = {{"unattached record", false}, {"attached record", true}};
    for (const auto &c : cases) {
        this->data()->setHDR(true);
        IntrusivePtr<SkyboxInfo> info(new SkyboxInfo());
        if (c.attached) info->activate(this->data()->getSkybox());
        info->setUseHDR(false);
        EXPECT_FALSE(this->data()->isHDR()) << c.what;
        EXPECT_FALSE(info->getUseHDR()) << c.what;
    }
    this->data()->setHDR(true);
    Skybox own;
    own.setUseHDR(false);
    EXPECT_FALSE(this->data()->isHDR()) << "the runtime object's setter";

    // In LDR mode the map setters and getters reach the LDR members.
    IntrusivePtr<SkyboxInfo> info(new SkyboxInfo());
    IntrusivePtr<TextureCube> diffuse(new TextureCube());
    info->setDiffuseMap(diffuse);
    EXPECT_EQ(info->getDiffuseMap(), diffuse.get());
    EXPECT_EQ(info->getDiffuseMapLDR(), diffuse.get());
    EXPECT_EQ(info->getDiffuseMapHDR(), nullptr);
}

TEST_F(ShadowsSkyboxTest, RuntimeMapsFallBackAndPreferTheReflectionMap) {
    IntrusivePtr<SkyboxInfo> info(new SkyboxInfo());
    Skybox &skybox = *data()->getSkybox();
    info->activate(&skybox);
    TextureCube *white = builtinCube("white-cube-texture");
    ASSERT_NE(white, nullptr);
    skybox.setDiffuseMaps(white, white);
    EXPECT_EQ(bound(Skybox::DIFFUSE_BINDING), white->getGFXTexture());
    skybox.setUseDiffuseMap(true);
    EXPECT_EQ(skybox.getDiffuseMap(), nullptr);
    EXPECT_EQ(bound(Skybox::DIFFUSE_BINDING), builtinCube("default-cube-texture")->getGFXTexture());

    IntrusivePtr<TextureCube> convoluted(new TextureCube());
    convoluted->_mipmapMode = TextureCube::MIPMAP_MODE_ATLAS;
    IntrusivePtr<TextureCube> plain(new TextureCube());
    const struct {
        TextureCube *envmap, *reflection;
        bool expected;
    } cases[] = {{plain, convoluted, true}, {convoluted, plain, false}, {convoluted, nullptr, true},
                 {nullptr, nullptr, false}};
    for (const auto &c : cases) {
        skybox.setEnvMaps(c.envmap, c.envmap);
        skybox.setReflectionMaps(c.reflection, c.reflection);
        EXPECT_EQ(skybox.isUsingConvolutionMap(), c.expected);
        EXPECT_EQ(macro("QZ_IBL_CONVOLUTED"), MacroValue(c.expected));
    }
    skybox.setReflectionMaps(white, white);
    EXPECT_EQ(bound(Skybox::ENVIRONMENT_BINDING), white->getGFXTexture()) << "the reflection map wins binding 5";
}

// A record keeps a plain pointer into the runtime object; when the object goes (with its pipeline's scene data)
// the record lets go of it, and its setters only store from then on.
TEST_F(ShadowsSkyboxTest, RecordsLetGoOfRuntimeObjectsThatGo) {
    IntrusivePtr<ShadowsInfo> shadows(new ShadowsInfo());
    IntrusivePtr<SkyboxInfo> skybox(new SkyboxInfo());
    {
        IntrusivePtr<pipeline::PipelineSceneData> gone(new pipeline::PipelineSceneData());
        shadows->activate(gone->getShadows());
        skybox->activate(gone->getSkybox());
        ASSERT_EQ(shadows->getResource(), gone->getShadows());
        ASSERT_EQ(skybox->getResource(), gone->getSkybox());
    }
    EXPECT_EQ(shadows->getResource(), nullptr);
    EXPECT_EQ(skybox->getResource(), nullptr);
    shadows->setEnabled(true);
    shadows->setShadowMapSize(512.0F);
    skybox->setEnabled(true);
    skybox->setEnvLightingType(0);
    skybox->setRotationAngle(1.0F);
    EXPECT_TRUE(shadows->isEnabled());
    EXPECT_FLOAT_EQ(skybox->getRotationAngle(), 1.0F);
}

// A sky box keeps the descriptor-set manager of the pipeline it was activated under; once another pipeline is
// active, map changes bind nothing into the old one's set.
TEST_F(ShadowsSkyboxTest, SkyboxBindsOnlyIntoThePipelineItWasActivatedUnder) {
    Skybox own;
    IntrusivePtr<SkyboxInfo> info(new SkyboxInfo());
    info->activate(&own);
    TextureCube *white = builtinCube("white-cube-texture");
    ASSERT_NE(white, nullptr);
    own.setDiffuseMaps(white, white);
    ASSERT_EQ(bound(Skybox::DIFFUSE_BINDING), white->getGFXTexture());
    own.setDiffuseMaps(nullptr, nullptr);
    gfx::Texture *before = bound(Skybox::DIFFUSE_BINDING);

    IntrusivePtr<pipeline::test::StandInPipeline> next(new pipeline::test::StandInPipeline());
    ASSERT_TRUE(root->setRenderPipeline(next));
    own.setDiffuseMaps(white, white);
    EXPECT_EQ(bound(Skybox::DIFFUSE_BINDING), before) << "the old pipeline's set is left alone";
    EXPECT_EQ(own.getDiffuseMap(), white);
    ASSERT_TRUE(root->setRenderPipeline(pipeline));
}

TEST_F(ShadowsSkyboxTest, SceneGlobalsActivateShadowsAndSkybox) {
    IntrusivePtr<SceneGlobals> globals(new SceneGlobals());
    ASSERT_NE(globals->getShadowsInfo(), nullptr);
    ASSERT_NE(globals->getSkyboxInfo(), nullptr);
    globals->getShadowsInfo()->storeEnabled(true);
    globals->activate(nullptr);
    EXPECT_EQ(globals->getShadowsInfo()->getResource(), data()->getShadows());
    EXPECT_EQ(globals->getSkyboxInfo()->getResource(), data()->getSkybox());
    EXPECT_EQ(macro("QZ_SHADOW_TYPE"), MacroValue(int32_t{1}));
    EXPECT_EQ(macro("QZ_USE_HDR"), MacroValue(true));

    globals->setShadowsInfo(nullptr);
    globals->setSkyboxInfo(nullptr);
    data()->getShadows()->setEnabledDirect(false);
    globals->activate(nullptr);
    EXPECT_FALSE(data()->getShadows()->isEnabled()) << "an absent record is skipped";
}

} // namespace
} // namespace qz::scene
