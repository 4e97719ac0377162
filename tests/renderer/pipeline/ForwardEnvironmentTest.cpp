// What the forward pipeline's frame does with the scene's sky box and shadows, on the journal-writing stand-in
// device: the sky model drawn first for a camera clearing with the sky box, planar shadows drawn by the forward
// pass's planar-shadow queue while the shadow flow draws no map, and macro changes reaching the pipeline and the
// shader variants of every model.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/QZObject.h"
#include "math/Mat4.h"
#include "renderer/pipeline/ForwardTestSupport.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "scene/Light.h"
#include "scene/Pass.h"
#include "scene/PassFixtures.h"
#include "scene/Shadows.h"
#include "scene/Skybox.h"
#include "scene/SubModel.h"

namespace qz::pipeline {
namespace {

constexpr uint32_t kColor = 1;
constexpr uint32_t kDepthStencil = 2 | 4;
constexpr uint32_t kSkybox = 8;

using qz::test::passOf;
using qz::test::tintBlock;

// An effect of one technique registered under its name, so that materials made from the name find it.
IntrusivePtr<EffectAsset> namedEffect(const std::string &name, std::vector<IPassInfoFull> passes) {
    IntrusivePtr<EffectAsset> effect(new EffectAsset());
    effect->setName(name);
    effect->setTechniques({ITechniqueInfo{std::move(passes), {}}});
    EffectAsset::registerAsset(effect.get());
    return effect;
}

// A sky program samples the environment map the sky box gives its material.
IShaderInfo skyProgram(const std::string &name) {
    return qz::test::programWithBlocks(
        name, {tintBlock()},
        {ISamplerTextureInfo{1, "environmentMap", gfx::Type::SAMPLER_CUBE, 1, gfx::ShaderStageFlagBit::FRAGMENT, {}}});
}

// The box scene with the built-in effects the sky box and the planar shadows make their materials from, a camera
// placed at (0, 0, 5) looking at the box, and the box given bounds.
class ForwardEnvironmentTest : public test::ForwardBoxScene {
protected:
    void SetUp() override {
        ForwardBoxScene::SetUp();
        library.define(skyProgram("sky"));
        library.define(qz::test::programWithBlocks("flatten", {tintBlock()}));
        skyEffect = namedEffect("pipeline/skybox", {passOf("sky")});
        planarEffect = namedEffect("pipeline/planar-shadow", {passOf("flatten")});

        cameraNode = new Node("camera-node");
        cameraNode->setPosition(Vec3(0.0F, 0.0F, 5.0F));
        camera->setNode(cameraNode.get());
        camera->update(true);
        box->createBoundingShape(Vec3(-0.5F, -0.5F, -0.5F), Vec3(0.5F, 0.5F, 0.5F));
        box->updateTransform(0);
    }
    void TearDown() override {
        if (light) scene->unsetMainLight(light.get());
        light = nullptr;
        data()->getShadows()->destroy();
        EffectAsset::remove(skyEffect.get());
        EffectAsset::remove(planarEffect.get());
        skyEffect = nullptr;
        planarEffect = nullptr;
        cameraNode = nullptr;
        ForwardBoxScene::TearDown();
        // The planar and sky materials the scene data destroyed wait for the deferred pass of a frame.
        QZObject::deferredDestroy();
    }

    PipelineSceneData *data() const { return pipeline->getPipelineSceneData(); }

    // The input assemblers bound in the frame's forward pass, in order, named "sky", "box" or "?".
    std::vector<std::string> drawnAssemblers(const std::vector<std::string> &pass) const {
        std::vector<std::string> names;
        for (const std::string &entry : pass) {
            if (entry.rfind("bindInputAssembler ", 0) != 0) continue;
            const std::string id = entry.substr(std::string("bindInputAssembler ").size());
            names.push_back(id == assemblerId(box.get()) ? "box" : id == assemblerId(skyModel()) ? "sky" : "?");
        }
        return names;
    }
    static std::string assemblerId(const scene::Model *model) {
        if (model == nullptr || model->getSubModels().empty()) return "none";
        return gfx::test::id(model->getSubModels()[0]->getInputAssembler());
    }
    scene::Model *skyModel() const { return data()->getSkybox()->getModel(); }

    void makeMainLight() {
        light = new scene::DirectionalLight();
        light->initialize();
        scene->setMainLight(light.get());
    }

    IntrusivePtr<EffectAsset> skyEffect;
    IntrusivePtr<EffectAsset> planarEffect;
    IntrusivePtr<Node> cameraNode;
    IntrusivePtr<scene::DirectionalLight> light;
};

TEST_F(ForwardEnvironmentTest, TheSkyModelIsDrawnFirstForACameraClearingWithTheSkyBox) {
    const struct {
        const char *what;
        bool skyEnabled;
        uint32_t clearFlags;
        std::vector<std::string> drawn;
    } cases[] = {
        {"enabled, cleared with", true, kSkybox | kDepthStencil, {"sky", "box"}},
        {"enabled, cleared with colour too", true, kColor | kSkybox | kDepthStencil, {"sky", "box"}},
        {"enabled, cleared without", true, kColor | kDepthStencil, {"box"}},
        {"disabled", false, kSkybox | kDepthStencil, {"box"}},
    };
    for (const auto &c : cases) {
        IntrusivePtr<scene::SkyboxInfo> info(new scene::SkyboxInfo());
        info->storeEnabled(c.skyEnabled);
        info->activate(data()->getSkybox());
        ASSERT_NE(skyModel(), nullptr) << c.what;
        camera->setClearFlag(c.clearFlags);
        const std::vector<std::string> pass = renderPassOfFrame();
        EXPECT_EQ(drawnAssemblers(pass), c.drawn) << c.what;
        EXPECT_EQ(count(pass, "draw"), c.drawn.size()) << c.what;
        const auto &objects = data()->getRenderObjects();
        ASSERT_FALSE(objects.empty()) << c.what;
        EXPECT_EQ(objects.front().model == skyModel(), c.drawn.size() == 2) << c.what << ": the sky comes first";
    }
}

// Planar shadows are drawn in the forward pass after the opaque queue, one draw per sub-model of each caster whose
// projection onto the plane reaches the camera's frustum: with the caster's own "planar-shadow" pass when it has
// one, else with the shadows' material. The shadow flow draws no shadow map for them, so the frame keeps its one
// render pass.
TEST_F(ForwardEnvironmentTest, PlanarShadowsDrawTheCastersInTheForwardPassAndNoShadowMap) {
    // A caster of its own "planar-shadow" pass.
    IntrusivePtr<EffectAsset> ownShadowEffect =
        namedEffect("box-with-shadow", {passOf("box-colour"), passOf("flatten", "planar-shadow")});
    IMaterialInfo ownInfo;
    ownInfo.effectAsset = ownShadowEffect.get();
    IntrusivePtr<Material> ownPass(new Material());
    ownPass->initialize(ownInfo);

    const uint32_t defaultLayer = node->getLayer();
    constexpr uint32_t kVisible = scene::Camera::DEFAULT_VISIBILITY;
    enum class Caster { PLAIN, OWN_PASS };
    const struct {
        const char *what;
        scene::ShadowType type;
        bool mainLight, casts;
        Caster caster;
        uint32_t visibility;
        std::vector<std::string> drawn;
        float projectedZ = 0.0F; // the plane's projection moves the caster's bounds along z
    } cases[] = {
        {"planar caster", scene::ShadowType::PLANAR, true, true, Caster::PLAIN, kVisible, {"box", "box"}},
        {"its own pass", scene::ShadowType::PLANAR, true, true, Caster::OWN_PASS, kVisible, {"box", "box"}},
        {"shadow maps", scene::ShadowType::SHADOW_MAP, true, true, Caster::PLAIN, kVisible, {"box"}},
        {"no main light", scene::ShadowType::PLANAR, false, true, Caster::PLAIN, kVisible, {"box"}},
        {"casting no shadow", scene::ShadowType::PLANAR, true, false, Caster::PLAIN, kVisible, {"box"}},
        {"a camera without the planar-shadow bit", scene::ShadowType::PLANAR, true, true, Caster::PLAIN,
         kVisible & ~(1U << 30U), {"box"}},
        {"a projection behind the camera", scene::ShadowType::PLANAR, true, true, Caster::PLAIN, kVisible, {"box"},
         100.0F},
    };
    for (const auto &c : cases) {
        IntrusivePtr<scene::ShadowsInfo> info(new scene::ShadowsInfo());
        info->storeEnabled(true);
        info->storeType(c.type);
        info->activate(data()->getShadows());
        Mat4 projection;
        projection.translate(0.0F, 0.0F, c.projectedZ);
        data()->getShadows()->setMatLight(projection);
        if (c.mainLight && !light) makeMainLight();
        if (!c.mainLight && light) {
            scene->unsetMainLight(light.get());
            light = nullptr;
        }
        box->setCastShadow(c.casts);
        box->setSubModelMaterial(0, c.caster == Caster::PLAIN ? material.get() : ownPass.get());
        camera->setVisibility(c.visibility);
        // The box stays visible on a layer of its own when the camera leaves out the planar-shadow bit.
        node->setLayer((c.visibility & defaultLayer) != 0 ? defaultLayer : 1U);

        const std::vector<std::string> pass = renderPassOfFrame();
        if (c.type == scene::ShadowType::PLANAR) {
            EXPECT_EQ(count(pass, "beginRenderPass"), 1U) << c.what << ": no shadow-map pass";
            EXPECT_TRUE(data()->getShadowFramebufferMap().empty()) << c.what;
        }
        EXPECT_EQ(drawnAssemblers(pass), c.drawn) << c.what;
        EXPECT_EQ(count(pass, "draw"), c.drawn.size()) << c.what;
        if (c.drawn.size() == 1) continue;

        // The shadow draw, last, binds its pass's set as the material set.
        const scene::Pass *shadowPass = c.caster == Caster::PLAIN
                                            ? data()->getShadows()->getMaterial()->getPasses()->front().get()
                                            : box->getSubModels()[0]->getPass(1);
        ASSERT_NE(shadowPass, nullptr) << c.what;
        const std::string materialSet = "bindDescriptorSet 1 " + gfx::test::id(shadowPass->getDescriptorSet());
        auto last = std::find_if(pass.rbegin(), pass.rend(),
                                 [](const std::string &e) { return e.rfind("bindDescriptorSet 1 ", 0) == 0; });
        ASSERT_NE(last, pass.rend()) << c.what;
        EXPECT_EQ(*last, materialSet) << c.what;
        EXPECT_EQ(count(pass, "bindPipelineState"), 2U) << c.what;
    }
    box->setSubModelMaterial(0, material.get());
    EffectAsset::remove(ownShadowEffect.get());
}

// A macro written by the sky box after its activation reaches the pipeline's macro record and, through the root,
// every model: the box and the sky model rebuild their shader variants over the new value.
TEST_F(ForwardEnvironmentTest, MacroChangesReachThePipelineAndTheShadersOfEveryModel) {
    for (IShaderInfo shader : {qz::test::programWithBlocks("hdr-box", {tintBlock()}), skyProgram("hdr-sky")}) {
        shader.defines = {IDefineInfo{"QZ_USE_HDR", "boolean", {}, {}, {}, {}, {}}};
        library.define(shader);
    }
    skyEffect->setTechniques({ITechniqueInfo{{passOf("hdr-sky")}, {}}});
    effect->setTechniques({ITechniqueInfo{{passOf("hdr-box")}, {}}});
    IMaterialInfo boxInfo;
    boxInfo.effectAsset = effect.get();
    IntrusivePtr<Material> hdrBox(new Material());
    hdrBox->initialize(boxInfo);
    box->setSubModelMaterial(0, hdrBox.get());

    IntrusivePtr<scene::SkyboxInfo> info(new scene::SkyboxInfo());
    info->storeEnabled(true);
    scene::Skybox &skybox = *data()->getSkybox();
    info->activate(&skybox);
    ASSERT_EQ(std::get<bool>(pipeline->getMacros().at("QZ_USE_HDR")), true);
    const gfx::Shader *boxBefore = box->getSubModels()[0]->getShader(0);
    const gfx::Shader *skyBefore = skyModel()->getSubModels()[0]->getShader(0);
    ASSERT_NE(boxBefore, nullptr);
    ASSERT_NE(skyBefore, nullptr);

    skybox.setUseHDR(false);
    EXPECT_EQ(std::get<bool>(pipeline->getMacros().at("QZ_USE_HDR")), false);
    const gfx::Shader *boxAfter = box->getSubModels()[0]->getShader(0);
    const gfx::Shader *skyAfter = skyModel()->getSubModels()[0]->getShader(0);
    EXPECT_NE(boxAfter, boxBefore) << "the scene's model took the new macro";
    EXPECT_NE(skyAfter, skyBefore) << "the sky model took the new macro";

    // The next frame draws with the new variants.
    camera->setClearFlag(kSkybox | kDepthStencil);
    const std::vector<std::string> pass = renderPassOfFrame();
    EXPECT_EQ(drawnAssemblers(pass), (std::vector<std::string>{"sky", "box"}));
    box->setSubModelMaterial(0, material.get());
}

} // namespace
} // namespace qz::pipeline
