// The deferred pipeline's frame on the journal-writing stand-in device: a box on a 1280 x 720 window, drawn with
// effects this test defines for the three built-in materials (the bloom one with eight passes). The passes the
// bloom and post-process stages add to the frame graph (names, insert points, texture sizes, the uniform values
// and descriptor sets they draw with, the post-process input, sampler and present), the lighting stage's first
// ten lights and a frame of transparent objects alone. On a device with compute shaders and the limits a test
// chooses, the cluster light culling: its work-group size, dispatches, light capacity and the cluster-box pass that a
// frame with an unchanged projection leaves out. A bloom effect short of passes, and clustering turned on after
// the activation. The G-buffer stage's queues kept through still frames, with the changes beside the render objects
// that must still reach the draws; the light arrays and the transparent pass following lights and transparent boxes
// moved, added and removed between frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "3d/misc/Primitive.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "assets/RenderingSubMesh.h"
#include "core/QZObject.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-agent/StandInDevice.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/BoxSceneParts.h"
#include "renderer/pipeline/KeptQueuesCheck.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/PipelineTestSupport.h"
#include "renderer/pipeline/deferred/BloomStage.h"
#include "renderer/pipeline/deferred/ClusterLightCulling.h"
#include "renderer/pipeline/deferred/DeferredPipeline.h"
#include "renderer/pipeline/deferred/GbufferStage.h"
#include "renderer/pipeline/deferred/LightingStage.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Pass.h"
#include "scene/ModelFixtures.h"
#include "scene/PassFixtures.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/SubModel.h"

namespace qz::pipeline {
namespace {

using framegraph::FrameGraph;

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;

ISamplerTextureInfo samplerAt(uint32_t binding, const std::string &name) {
    return ISamplerTextureInfo{binding, name, gfx::Type::SAMPLER2D, 1, gfx::ShaderStageFlagBit::FRAGMENT, {}};
}
IBlockInfo bloomBlock() {
    return IBlockInfo{0, "BloomUBO", {{"bloomParams", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}};
}
using qz::test::passOf;

struct PassSeen {
    std::string name;
    uint16_t insertPoint;
    std::string output; // "name width x height" of the first attachment
};

class DeferredFrameTest : public testing::Test {
protected:
    void SetUp() override {
        test::startRoot(device, root);
        if (HasFatalFailure()) return;
        builtins.initBuiltinRes();

        IShaderInfo lighting = qz::test::programWithBlocks(
            "deferred-lighting", {},
            {samplerAt(0, "gbuffer_albedoMap"), samplerAt(1, "gbuffer_normalMap"), samplerAt(2, "gbuffer_emissiveMap"),
             samplerAt(3, "depth_stencil")});
        // The clustered lighting reads the culling's light records, indices and grid.
        for (uint32_t binding : {4U, 5U, 6U}) {
            lighting.buffers.push_back(IBufferInfo{binding, "clusterBuffer" + std::to_string(binding),
                                                   gfx::MemoryAccessBit::READ_ONLY, gfx::ShaderStageFlagBit::FRAGMENT});
        }
        library.define(lighting);
        library.define(qz::test::programWithBlocks("bloom-scale", {bloomBlock()}, {samplerAt(1, "inputTexture")}));
        library.define(
            qz::test::programWithBlocks("bloom-combine", {bloomBlock()}, {samplerAt(1, "inputTexture"), samplerAt(2, "bloomTexture")}));
        library.define(qz::test::programWithBlocks("post-process", {}, {samplerAt(0, "outputResultMap")}));
        library.define(qz::test::programWithBlocks(
            "box-colour", {IBlockInfo{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}}}));
        effect("pipeline/deferred-lighting", {passOf("deferred-lighting")});
        std::vector<IPassInfoFull> bloom;
        for (const char *program : {"bloom-scale", "bloom-scale", "bloom-scale", "bloom-combine", "bloom-scale", "bloom-scale",
                                    "bloom-scale", "bloom-scale"}) {
            if (bloom.size() < bloomPasses) bloom.push_back(passOf(program));
        }
        effect("pipeline/bloom", bloom);
        effect("pipeline/post-process", {passOf("post-process")});
        boxEffect = effect("deferred-box", {passOf("box-colour")});
        glassEffect = effect("deferred-glass", {passOf("box-colour", nullptr, true)});

        pipeline = new DeferredPipeline();
        ASSERT_TRUE(pipeline->initialize({}));
        pipeline->setClusterEnabled(clustered);
        activationLog = gfx::test::captureLog([&] { ASSERT_TRUE(root->setRenderPipeline(pipeline)); });

        scene = root->createScene({"deferred-scene"});
        scene::IRenderWindowInfo windowInfo;
        windowInfo.title = "deferred";
        windowInfo.width = kWidth;
        windowInfo.height = kHeight;
        windowInfo.renderPassInfo.colorAttachments.push_back(gfx::ColorAttachment{gfx::Format::RGBA8});
        windowInfo.renderPassInfo.depthStencilAttachment.format = gfx::Format::DEPTH_STENCIL;
        window = root->createWindow(windowInfo);
        cameraNode = new Node("camera-node");
        cameraNode->setPosition(Vec3(0.0F, 0.0F, 5.0F));
        camera = qz::test::perspectiveCamera(device, window, cameraNode.get(), "deferred-camera");
        camera->attachToScene(scene);
        camera->setClearFlag(7);
        camera->update(true);

        mesh = MeshUtils::createMesh(primitive::makeBox());
        boxNode = new Node("box-node");
        box = qz::test::modelOn(boxNode.get(), mesh->getRenderingSubMeshes()[0], materialOf(boxEffect.get()).get());
        scene->addModel(box.get());
    }
    void TearDown() override {
        for (const auto &light : sphereLights) scene->removeSphereLight(light.get());
        for (const auto &light : spotLights) scene->removeSpotLight(light.get());
        for (const auto &light : pointLights) scene->removePointLight(light.get());
        for (const auto &light : rangedLights) scene->removeRangedDirLight(light.get());
        sphereLights.clear();
        spotLights.clear();
        pointLights.clear();
        rangedLights.clear();
        lightNodes.clear();
        scene->removeModel(box.get());
        box = nullptr;
        boxNode = nullptr;
        camera = nullptr;
        cameraNode = nullptr;
        mesh = nullptr;
        materials.clear();
        for (const auto &e : effects) EffectAsset::remove(e.get());
        effects.clear();
        boxEffect = glassEffect = nullptr;
        root.reset();
        pipeline = nullptr;
        PipelineStateManager::destroyAll();
        FrameGraph::gc(0);
        QZObject::deferredDestroy();
        gfx::test::shutDown(device);
    }

    IntrusivePtr<EffectAsset> effect(const std::string &name, const std::vector<IPassInfoFull> &passes) {
        IntrusivePtr<EffectAsset> made(new EffectAsset());
        made->setName(name);
        made->setTechniques({ITechniqueInfo{passes, {}}});
        EffectAsset::registerAsset(made.get());
        effects.push_back(made);
        return made;
    }
    IntrusivePtr<Material> materialOf(EffectAsset *of) {
        IMaterialInfo info;
        info.effectAsset = of;
        IntrusivePtr<Material> made(new Material());
        made->initialize(info);
        materials.push_back(made);
        return made;
    }

    BloomStage *bloomStage() const { return static_cast<BloomStage *>(pipeline->getRenderstageByName("BloomStage")); }
    LightingStage *lightingStage() const {
        return static_cast<LightingStage *>(pipeline->getRenderstageByName("LightingStage"));
    }
    RenderStage *stage(const char *name) const { return pipeline->getRenderstageByName(name); }

    // One frame, the box's node and those in `lightNodes` brought up to date first: the journal lines it added that
    // `keep` takes, in order.
    std::vector<std::string> frameLines(const std::function<bool(const std::string &)> &keep) {
        boxNode->updateWorldTransform();
        for (const auto &node : lightNodes) node->updateWorldTransform();
        scene->update(++frameStamp);
        const size_t from = device->journal.entries.size();
        pipeline->render({camera.get()});
        std::vector<std::string> lines;
        const auto &entries = device->journal.entries;
        for (size_t k = from; k < entries.size(); ++k) {
            if (keep(entries[k])) lines.push_back(entries[k]);
        }
        return lines;
    }

    // A frame, then the passes the named stages add for the camera, read off the graph before it runs.
    std::vector<PassSeen> passesOf(std::initializer_list<const char *> stages) {
        pipeline->render({camera.get()});
        FrameGraph &graph = pipeline->getFrameGraph();
        graph.reset();
        for (const char *name : stages) stage(name)->render(camera.get());
        std::vector<PassSeen> seen;
        for (const auto &record : graph.getPasses()) {
            std::string output;
            if (!record->attachments.empty()) {
                const auto *resource = static_cast<const framegraph::ResourceEntry<framegraph::Texture> *>(
                    graph.getResourceVersion(record->attachments[0].handle).virtualResource);
                output = std::string(resource->name.text) + " " + std::to_string(resource->desc.width) + "x" +
                         std::to_string(resource->desc.height);
            }
            seen.push_back({record->name.text, record->insertPoint, output});
        }
        return seen;
    }
    // The names of the resources the pass of this name reads, in order.
    std::vector<std::string> readsOf(const char *passName) const {
        const FrameGraph &graph = const_cast<DeferredPipeline *>(pipeline.get())->getFrameGraph();
        std::vector<std::string> names;
        for (const auto &record : graph.getPasses()) {
            if (std::string(record->name.text) != passName) continue;
            for (framegraph::ResourceHandle h : record->reads) names.emplace_back(graph.getResourceVersion(h).virtualResource->name.text);
        }
        return names;
    }
    const framegraph::ResourceEntry<framegraph::Texture> *resourceNamed(const std::string &name) const {
        const FrameGraph &graph = const_cast<DeferredPipeline *>(pipeline.get())->getFrameGraph();
        for (const auto &resource : graph.getResources()) {
            if (name == resource->name.text) return static_cast<const framegraph::ResourceEntry<framegraph::Texture> *>(resource.get());
        }
        return nullptr;
    }

    template <typename L>
    L *addLight(std::vector<IntrusivePtr<L>> &list, const Vec3 &at, float red) {
        IntrusivePtr<Node> node(new Node("light"));
        node->setPosition(at);
        IntrusivePtr<L> light(new L());
        light->initialize();
        light->setNode(node.get());
        light->setColor(Vec3(red, 0.0F, 0.0F));
        lightNodes.push_back(node);
        list.push_back(light);
        return light.get();
    }

    gfx::test::StandInDevice *device{new gfx::test::StandInDevice()};
    bool clustered{false};
    size_t bloomPasses{8};
    std::string activationLog;
    std::unique_ptr<Root> root;
    IntrusivePtr<DeferredPipeline> pipeline;
    BuiltinResMgr builtins;
    ProgramLib library;
    std::vector<IntrusivePtr<EffectAsset>> effects;
    std::vector<IntrusivePtr<Material>> materials;
    IntrusivePtr<EffectAsset> boxEffect;
    IntrusivePtr<EffectAsset> glassEffect;
    scene::RenderScene *scene{nullptr};
    scene::RenderWindow *window{nullptr};
    IntrusivePtr<scene::Camera> camera;
    IntrusivePtr<Node> cameraNode;
    IntrusivePtr<Mesh> mesh;
    IntrusivePtr<Node> boxNode;
    IntrusivePtr<scene::Model> box;
    std::vector<IntrusivePtr<Node>> lightNodes;
    uint32_t frameStamp{0};
    std::vector<IntrusivePtr<scene::SphereLight>> sphereLights;
    std::vector<IntrusivePtr<scene::SpotLight>> spotLights;
    std::vector<IntrusivePtr<scene::PointLight>> pointLights;
    std::vector<IntrusivePtr<scene::RangedDirectionalLight>> rangedLights;
};

TEST_F(DeferredFrameTest, BloomHalvesDownAndDoublesBackAtItsInsertPoints) {
    pipeline->setBloomEnabled(true);
    const struct {
        int32_t iterations;
        std::vector<std::string> passes; // "name@insert point -> output"
    } cases[] = {
        {2,
         {"bloomPrefilterPass@350 -> prefilterTex 640x360", "bloomDownsamplePass0@351 -> bloomDownsampleTex0 320x180",
          "bloomDownsamplePass1@352 -> bloomDownsampleTex1 160x90", "bloomUpsamplePass0@353 -> bloomUpsampleTex0 320x180",
          "bloomUpsamplePass1@354 -> bloomUpsampleTex1 640x360", "bloomCombinePass@355 -> combineTex 1280x720"}},
        {1,
         {"bloomPrefilterPass@350 -> prefilterTex 640x360", "bloomDownsamplePass0@351 -> bloomDownsampleTex0 320x180",
          "bloomUpsamplePass0@352 -> bloomUpsampleTex0 640x360", "bloomCombinePass@353 -> combineTex 1280x720"}},
    };
    for (const auto &c : cases) {
        bloomStage()->setIterations(c.iterations);
        std::vector<std::string> seen;
        for (const PassSeen &p : passesOf({"BloomStage"})) {
            seen.push_back(p.name + "@" + std::to_string(p.insertPoint) + " -> " + p.output);
        }
        EXPECT_EQ(seen, c.passes) << c.iterations;
        EXPECT_EQ(readsOf("bloomCombinePass"),
                  (std::vector<std::string>{"outputTexture", "bloomUpsampleTex" + std::to_string(c.iterations - 1)}));
        pipeline->getFrameGraph().reset();
    }
}

// Each pass uploads its own uniform value and draws with a descriptor set of its own: a device reads a set when it
// runs the commands, so passes sharing one would all sample the textures bound last.
TEST_F(DeferredFrameTest, EachBloomPassDrawsItsOwnUniformValueWithItsOwnDescriptorSet) {
    pipeline->setBloomEnabled(true);
    pipeline->render({camera.get()});
    const size_t from = device->journal.entries.size();
    pipeline->render({camera.get()});
    BloomStage *bloom = bloomStage();
    std::map<std::string, std::string> roles{{gfx::test::id(bloom->getPrefilterUBO()), "prefilter"},
                                             {gfx::test::id(bloom->getCombineUBO()), "combine"}};
    for (int i = 0; i < BloomStage::MAX_ITERATIONS; ++i) {
        roles[gfx::test::id(bloom->getDownsampleUBO()[i])] = "down" + std::to_string(i);
        roles[gfx::test::id(bloom->getUpsampleUBO()[i])] = "up" + std::to_string(i);
    }
    std::vector<std::string> uploads;
    std::vector<std::string> sets;
    const std::string materialSetPrefix = "bindDescriptorSet " + std::to_string(materialSet) + " ";
    bool awaitingSet = false;
    const auto &entries = device->journal.entries;
    for (size_t k = from; k < entries.size(); ++k) {
        const std::string &e = entries[k];
        if (e.rfind("updateBuffer ", 0) == 0) {
            const size_t space = e.find(' ', 13);
            const auto role = roles.find(e.substr(13, space - 13));
            if (role == roles.end()) continue;
            float v[4];
            ASSERT_EQ(e.size() - space - 1, sizeof(v)) << e;
            std::memcpy(v, e.data() + space + 1, sizeof(v));
            char text[96];
            std::snprintf(text, sizeof(text), "%s %g %g %g %g", role->second.c_str(), v[0], v[1], v[2], v[3]);
            uploads.emplace_back(text);
            awaitingSet = true;
        } else if (awaitingSet && e.rfind(materialSetPrefix, 0) == 0) {
            sets.push_back(e.substr(materialSetPrefix.size()));
            awaitingSet = false;
        }
    }
    EXPECT_EQ(uploads, (std::vector<std::string>{"prefilter 0 0 1 0", "down0 640 360 0 0", "down1 320 180 0 0",
                                                 "up0 160 90 0 0", "up1 320 180 0 0", "combine 0 0 0 0.8"}));
    ASSERT_EQ(sets.size(), uploads.size());
    EXPECT_EQ(std::set<std::string>(sets.begin(), sets.end()).size(), sets.size()) << "a set is shared by two passes";
    for (scene::Pass *pass : {pipeline->getDeferredSceneData()->getBloomPrefilterPass(),
                              pipeline->getDeferredSceneData()->getBloomCombinePass()}) {
        EXPECT_EQ(std::count(sets.begin(), sets.end(), gfx::test::id(pass->getDescriptorSet())), 0)
            << "the material pass's own set is left alone";
    }
}

TEST_F(DeferredFrameTest, PostProcessReadsTheCombinedImageOrTheLitOneAndScalesItsOutput) {
    const struct {
        bool bloom;
        float scale;
        const char *reads;
        const char *size;
        const char *drawsInto; // moved: the window's target itself
        gfx::TextureUsageBit usage;
        bool pointSampled;
        bool copied;
    } cases[] = {
        {false, 1.0F, "outputTexture", "1280x720", "Present Target 0 1280x720", gfx::TextureUsageBit::COLOR_ATTACHMENT,
         false, false},
        {true, 1.0F, "combineTex", "1280x720", "Present Target 0 1280x720", gfx::TextureUsageBit::COLOR_ATTACHMENT, false,
         false},
        {false, 0.5F, "outputTexture", "640x360", "postProcessOutputTexture 640x360",
         gfx::TextureUsageBit::COLOR_ATTACHMENT | gfx::TextureUsageBit::TRANSFER_SRC, true, true},
    };
    for (const auto &c : cases) {
        pipeline->setBloomEnabled(c.bloom);
        pipeline->getPipelineSceneData()->setShadingScale(c.scale);
        const std::vector<PassSeen> passes = passesOf({"GbufferStage", "LightingStage", "BloomStage", "PostProcessStage"});
        const auto post = std::find_if(passes.begin(), passes.end(), [](const PassSeen &p) { return p.name == "pipelinePostPass"; });
        ASSERT_NE(post, passes.end());
        EXPECT_EQ(post->insertPoint, 400);
        EXPECT_EQ(post->output, c.drawsInto);
        std::vector<std::string> reads = readsOf("pipelinePostPass");
        ASSERT_FALSE(reads.empty());
        EXPECT_EQ(reads[0], c.reads) << c.bloom << " " << c.scale;
        const auto *output = resourceNamed("postProcessOutputTexture");
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(std::to_string(output->desc.width) + "x" + std::to_string(output->desc.height), c.size);
        EXPECT_EQ(output->desc.usage, c.usage);
        pipeline->getFrameGraph().reset();

        const size_t from = device->journal.entries.size();
        pipeline->render({camera.get()});
        const bool blitted = std::any_of(device->journal.entries.begin() + static_cast<std::ptrdiff_t>(from),
                                         device->journal.entries.end(),
                                         [](const std::string &e) { return e.rfind("blit ", 0) == 0; });
        EXPECT_EQ(blitted, c.copied) << c.scale;
        gfx::DescriptorSet *set = pipeline->getDeferredSceneData()->getPostProcessPass()->getDescriptorSet();
        GlobalDSManager *manager = pipeline->getGlobalDSManager();
        EXPECT_EQ(set->getSampler(0, 0), c.pointSampled ? manager->getPointSampler() : manager->getLinearSampler()) << c.scale;
    }
}

TEST_F(DeferredFrameTest, TheLightingStageKeepsTheFirstTenLightsSphereSpotPointRanged) {
    // Three of each kind in reach of the camera, each with its own red: sphere 1-3, spot 4-6, point 7-9, ranged 10-12.
    for (int i = 0; i < 3; ++i) {
        scene->addSphereLight(addLight(sphereLights, Vec3(0.0F, 0.0F, 0.0F), 1.0F + i));
        auto *spot = addLight(spotLights, Vec3(0.0F, 0.0F, 0.0F), 4.0F + i);
        spot->setRange(2.0F);
        scene->addSpotLight(spot);
        auto *point = addLight(pointLights, Vec3(0.0F, 0.0F, 0.0F), 7.0F + i);
        point->setRange(2.0F);
        scene->addPointLight(point);
        scene->addRangedDirLight(addLight(rangedLights, Vec3(0.0F, 0.0F, 0.0F), 10.0F + i));
    }
    for (const auto &n : lightNodes) n->updateWorldTransform();
    for (const auto &l : sphereLights) l->update();
    for (const auto &l : spotLights) l->update();
    for (const auto &l : pointLights) l->update();
    for (const auto &l : rangedLights) l->update();
    pipeline->render({camera.get()});
    lightingStage()->collectLights(camera.get());
    const std::vector<float> &data = lightingStage()->getDeferredLightData();
    constexpr uint32_t n = LightingStage::MAX_DEFERRED_LIGHTS;
    ASSERT_GE(data.size(), 5U * n * 4);
    std::vector<float> reds;
    for (uint32_t k = 0; k < n; ++k) reds.push_back(data[(1 * n + k) * 4]); // the colour array is the second
    EXPECT_EQ(reds, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(data[(3 * n + 0) * 4 + 3], 10.0F) << "the count in the first direction's w";
}

TEST_F(DeferredFrameTest, WithOnlyTransparentObjectsTheStagesAddTheTransparentPassAlone) {
    box->setSubModelMaterial(0, materialOf(glassEffect.get()).get());
    std::vector<std::string> names;
    for (const PassSeen &p : passesOf({"GbufferStage", "LightingStage"})) names.push_back(p.name);
    EXPECT_EQ(names, std::vector<std::string>{"deferredTransparentPass"});
    pipeline->getFrameGraph().reset();
}

// A refill of the G-buffer stage's queues from the same render objects while nothing a fill reads has changed keeps
// their records without walking the models; every change the render objects do not show still reaches the next
// frame's draws: a sub-model's priority, a pass's priority or blending changed in place (the box then leaves the
// G-buffer for the transparent pass), another shader, another input assembler. Each change is undone and followed
// by a still frame.
TEST_F(DeferredFrameTest, AStillSceneKeepsTheGbufferQueuesWithoutAWalkAndChangesBesideTheObjectsReachTheDraws) {
    const auto *gbuffer = dynamic_cast<GbufferStage *>(stage("GbufferStage"));
    ASSERT_NE(gbuffer, nullptr);
    const RenderQueueFill &fill = gbuffer->getQueueFill();

    // The other box's material is of a program of its own, so that the two boxes draw with different shaders.
    library.define(qz::test::programWithBlocks(
        "box-colour-kept", {IBlockInfo{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}}}));
    IntrusivePtr<Node> otherNode(new Node("other-node"));
    IntrusivePtr<scene::Model> other = qz::test::modelOn(
        otherNode.get(), mesh->getRenderingSubMeshes()[0],
        materialOf(effect("deferred-box-kept", {passOf("box-colour-kept")}).get()).get());
    // The camera stands at z = 5 looking down -z: the box is the nearer.
    otherNode->setPosition(Vec3(0.0F, 0.0F, -2.0F));
    boxNode->updateWorldTransform();
    otherNode->updateWorldTransform();
    scene->addModel(other.get());

    const test::KeptQueuesScene kept = test::keptQueuesScene(device, mesh.get(), box.get(), other.get(), "the transparent pass");
    const std::string &boxSet = kept.boxSet;
    const std::string &otherSet = kept.otherSet;
    // One frame's draws of the two boxes by their local sets in drawing order, and the pipeline state bound before
    // the other box's set and the input assembler bound after it.
    const auto frame = [&]() -> test::DrawnBoxes {
        const size_t from = device->journal.entries.size();
        pipeline->render({camera.get()});
        test::DrawnBoxes drawn;
        std::string state;
        bool afterOther = false;
        const auto &entries = device->journal.entries;
        for (size_t k = from; k < entries.size(); ++k) {
            const std::string &e = entries[k];
            if (e.rfind("bindPipelineState", 0) == 0) state = e;
            if (e == boxSet || e == otherSet) drawn.sets.push_back(e);
            if (e == otherSet) {
                drawn.otherState = state;
                afterOther = true;
            }
            if (afterOther && e.rfind("bindInputAssembler", 0) == 0) {
                drawn.otherAssembler = e;
                afterOther = false;
            }
        }
        return drawn;
    };
    test::expectKeptQueuesFollowChanges(frame, fill, kept);

    scene->removeModel(other.get());
    other->destroy();
    other = nullptr;
}

// The light arrays the buffer holds after each frame, as the frames' uploads left it, while point lights move, come,
// go and leave the camera's reach between frames of an otherwise still scene: the next frame lights with the lights
// as they stand, each light's colour (its red is its name) at its node's position, and the count in the first
// direction's w. A frame where nothing changed leaves the arrays as they were.
TEST_F(DeferredFrameTest, LightsMovedAddedAndRemovedBetweenFramesReachTheNextFramesLightArrays) {
    constexpr uint32_t n = LightingStage::MAX_DEFERRED_LIGHTS;
    const auto point = [&](float red, const Vec3 &at) {
        scene::PointLight *light = addLight(pointLights, at, red);
        light->setRange(2.0F);
        scene->addPointLight(light);
        return light;
    };
    scene::PointLight *first = point(1.0F, Vec3(0.0F, 0.0F, 0.0F));
    point(2.0F, Vec3(0.5F, 0.0F, 0.0F));
    const std::string upload = "updateBuffer " + gfx::test::id(lightingStage()->getLightsBuffer()) + " ";
    std::vector<float> held;
    uint32_t stamp = 0;
    // A frame; then the arrays as the last upload so far wrote them.
    const auto frame = [&] {
        for (const auto &node : lightNodes) node->updateWorldTransform();
        scene->update(++stamp);
        pipeline->render({camera.get()});
        const auto &entries = device->journal.entries;
        for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
            if (e->rfind(upload, 0) != 0) continue;
            held.assign((e->size() - upload.size()) / sizeof(float), 0.0F);
            std::memcpy(held.data(), e->data() + upload.size(), held.size() * sizeof(float));
            break;
        }
    };
    struct Lit {
        float red;
        Vec3 at;
    };
    const auto expectHeld = [&](const std::vector<Lit> &lights, const std::string &what) {
        ASSERT_GE(held.size(), 5U * n * 4) << what;
        EXPECT_EQ(held[(3 * n + 0) * 4 + 3], static_cast<float>(lights.size())) << what << ": the count";
        for (uint32_t k = 0; k < lights.size(); ++k) {
            EXPECT_EQ(held[(1 * n + k) * 4], lights[k].red) << what << ": light " << k;
            const float *p = &held[(0 * n + k) * 4];
            EXPECT_EQ(Vec3(p[0], p[1], p[2]), lights[k].at) << what << ": light " << k;
            EXPECT_EQ(held[(2 * n + k) * 4 + 1], 2.0F) << what << ": range of light " << k;
        }
    };
    frame();
    expectHeld({{1.0F, Vec3(0.0F, 0.0F, 0.0F)}, {2.0F, Vec3(0.5F, 0.0F, 0.0F)}}, "the first frame");

    scene::PointLight *third = nullptr;
    const struct {
        const char *what;
        std::function<void()> change;
        std::vector<Lit> lit;
    } cases[] = {
        {"nothing changed", [] {}, {{1.0F, Vec3(0.0F, 0.0F, 0.0F)}, {2.0F, Vec3(0.5F, 0.0F, 0.0F)}}},
        {"the first moved", [&] { first->getNode()->setPosition(Vec3(0.0F, 1.0F, 0.0F)); },
         {{1.0F, Vec3(0.0F, 1.0F, 0.0F)}, {2.0F, Vec3(0.5F, 0.0F, 0.0F)}}},
        {"a third added", [&] { third = point(3.0F, Vec3(-0.5F, 0.0F, 0.0F)); },
         {{1.0F, Vec3(0.0F, 1.0F, 0.0F)}, {2.0F, Vec3(0.5F, 0.0F, 0.0F)}, {3.0F, Vec3(-0.5F, 0.0F, 0.0F)}}},
        {"the first removed", [&] { scene->removePointLight(first); },
         {{2.0F, Vec3(0.5F, 0.0F, 0.0F)}, {3.0F, Vec3(-0.5F, 0.0F, 0.0F)}}},
        // Behind the camera (at z = 5 looking down -z) and further than its range from the near plane.
        {"the third out of reach", [&] { third->getNode()->setPosition(Vec3(0.0F, 0.0F, 20.0F)); },
         {{2.0F, Vec3(0.5F, 0.0F, 0.0F)}}},
        {"the second's colour", [&] { pointLights[1]->setColor(Vec3(5.0F, 0.0F, 0.0F)); },
         {{5.0F, Vec3(0.5F, 0.0F, 0.0F)}}},
    };
    for (const auto &c : cases) {
        c.change();
        frame();
        expectHeld(c.lit, c.what);
        frame();
        expectHeld(c.lit, std::string(c.what) + ", a still frame after");
    }
}

// Transparent boxes are drawn in the transparent pass farthest first, in still frames too, where the G-buffer
// stage keeps its queues; a box moved nearer than the other, a box taken away and a box added reach the next frame.
TEST_F(DeferredFrameTest, TransparentBoxesFollowMovesRemovalsAndAdditionsThroughStillFrames) {
    box->setSubModelMaterial(0, materialOf(glassEffect.get()).get());
    const auto glass = [&](const Vec3 &at) {
        IntrusivePtr<Node> node(new Node("glass-node"));
        node->setPosition(at);
        IntrusivePtr<scene::Model> model =
            qz::test::modelOn(node.get(), mesh->getRenderingSubMeshes()[0], materialOf(glassEffect.get()).get());
        scene->addModel(model.get());
        lightNodes.push_back(node);
        return model;
    };
    // The camera stands at z = 5 looking down -z.
    IntrusivePtr<scene::Model> far = glass(Vec3(0.0F, 0.0F, -2.0F));
    const auto setOf = [](const scene::Model *model) {
        return "bindDescriptorSet 2 " + gfx::test::id(model->getSubModels()[0]->getDescriptorSet());
    };
    // The lighting stage binds its light arrays at the local set's slot too.
    const std::string lightsSet = "bindDescriptorSet 2 " + gfx::test::id(lightingStage()->getDescriptorSet()) + " ";
    // The local sets of the boxes' draws in a frame, in order.
    const auto frame = [&] {
        return frameLines([&](const std::string &e) {
            return e.rfind("bindDescriptorSet 2 ", 0) == 0 && e.rfind(lightsSet, 0) != 0;
        });
    };
    const auto *gbuffer = dynamic_cast<GbufferStage *>(stage("GbufferStage"));
    ASSERT_NE(gbuffer, nullptr);
    const std::string boxSet = setOf(box.get());
    const std::string farSet = setOf(far.get());
    ASSERT_EQ(frame(), (std::vector<std::string>{farSet, boxSet}));
    const uint32_t kept = gbuffer->getQueueFill().getKeptCount();
    EXPECT_EQ(frame(), (std::vector<std::string>{farSet, boxSet})) << "a still frame";
    EXPECT_EQ(gbuffer->getQueueFill().getKeptCount(), kept + 1) << "the still frame kept the G-buffer's queues";

    IntrusivePtr<scene::Model> added;
    std::string addedSet;
    const struct {
        const char *what;
        std::function<void()> change;
        std::function<std::vector<std::string>()> drawn;
    } cases[] = {
        {"the far box moved nearest", [&] { far->getNode()->setPosition(Vec3(0.0F, 0.0F, 2.0F)); },
         [&] { return std::vector<std::string>{boxSet, farSet}; }},
        {"the box taken away", [&] { scene->removeModel(box.get()); },
         [&] { return std::vector<std::string>{farSet}; }},
        {"a box added farthest",
         [&] {
             added = glass(Vec3(0.0F, 0.0F, -3.0F));
             addedSet = setOf(added.get());
         },
         [&] { return std::vector<std::string>{addedSet, farSet}; }},
    };
    for (const auto &c : cases) {
        c.change();
        EXPECT_EQ(frame(), c.drawn()) << c.what;
        EXPECT_EQ(frame(), c.drawn()) << c.what << ", a still frame after";
    }
    scene->removeModel(far.get());
    scene->removeModel(added.get());
    scene->addModel(box.get());
}

// Glass boxes of an instancing pass decide none of the G-buffer stage's queues by their depth, which keeps its fill
// when one moves; the transparent pass draws them one by one farthest first from the same render objects, so the
// box moved nearest reaches its order, in the frame of the move and the still frame after.
TEST_F(DeferredFrameTest, AnInstancedGlassBoxMovedNearestReachesTheTransparentOrder) {
    IntrusivePtr<Material> glass = materialOf(glassEffect.get());
    scene::Pass *pass = (*glass->getPasses())[0].get();
    pass->getDefines()["USE_INSTANCING"] = true;
    pass->updateBatchingScheme();
    ASSERT_EQ(pass->getBatchingScheme(), 1U);
    box->setSubModelMaterial(0, glass.get());
    IntrusivePtr<Node> farNode(new Node("far-glass-node"));
    farNode->setPosition(Vec3(0.0F, 0.0F, -2.0F));
    IntrusivePtr<scene::Model> far = qz::test::modelOn(farNode.get(), mesh->getRenderingSubMeshes()[0], glass.get());
    scene->addModel(far.get());
    lightNodes.push_back(farNode);
    for (scene::Model *model : {box.get(), far.get()}) {
        model->getSubModels()[0]->buildInstancedAttributeBlock(
            {{"a_matWorld0", gfx::Format::RGBA32F, false, 0, true, 6},
             {"a_matWorld1", gfx::Format::RGBA32F, false, 0, true, 7},
             {"a_matWorld2", gfx::Format::RGBA32F, false, 0, true, 8}});
    }
    const auto setOf = [](const scene::Model *model) {
        return "bindDescriptorSet 2 " + gfx::test::id(model->getSubModels()[0]->getDescriptorSet());
    };
    const std::string boxSet = setOf(box.get());
    const std::string farSet = setOf(far.get());
    // The local sets the transparent pass binds for the boxes, in order: the draws of one box each, after the
    // G-buffer's one instanced draw (which binds the set of one of them).
    const auto frame = [&] {
        std::vector<std::string> sets =
            frameLines([&](const std::string &e) { return e == boxSet || e == farSet; });
        if (sets.size() > 2) sets.erase(sets.begin(), sets.end() - 2);
        return sets;
    };
    const auto *gbuffer = dynamic_cast<GbufferStage *>(stage("GbufferStage"));
    ASSERT_NE(gbuffer, nullptr);
    ASSERT_EQ(frame(), (std::vector<std::string>{farSet, boxSet}));
    EXPECT_EQ(frame(), (std::vector<std::string>{farSet, boxSet})) << "a still frame";
    const uint32_t walks = gbuffer->getQueueFill().getWalkCount();

    farNode->setPosition(Vec3(0.0F, 0.0F, 2.0F));
    EXPECT_EQ(frame(), (std::vector<std::string>{boxSet, farSet})) << "the far box moved nearest";
    EXPECT_EQ(gbuffer->getQueueFill().getWalkCount(), walks) << "the G-buffer's fill was kept";
    EXPECT_EQ(frame(), (std::vector<std::string>{boxSet, farSet})) << "a still frame after";
    scene->removeModel(far.get());
}

// A bloom effect short of the eight passes its roles take turns bloom off, with an error line, instead of drawing
// with passes that are not there.
class ShortBloomTest : public DeferredFrameTest {
protected:
    ShortBloomTest() { bloomPasses = 7; }
};

TEST_F(ShortBloomTest, TurnsBloomOffWithAnErrorLine) {
    EXPECT_FALSE(pipeline->getDeferredSceneData()->isBloomUsable());
    pipeline->setBloomEnabled(true);
    const std::string log = gfx::test::captureLog([&] { pipeline->render({camera.get()}); });
    EXPECT_NE(log.find("[ERROR]: The bloom effect needs 8 passes: bloom is off.\n"), std::string::npos) << log;
    EXPECT_FALSE(pipeline->getBloomEnabled());
    pipeline->setBloomEnabled(true);
    for (const PassSeen &p : passesOf({"GbufferStage", "LightingStage", "BloomStage", "PostProcessStage"})) {
        EXPECT_EQ(p.name.rfind("bloom", 0), std::string::npos) << p.name;
    }
    EXPECT_EQ(readsOf("pipelinePostPass").at(0), "outputTexture");
    pipeline->getFrameGraph().reset();
}

// The clustering mode is the one of the activation: the stages made the objects of that mode only.
class ClusterModeTest : public DeferredFrameTest {
protected:
    ClusterModeTest() {
        device->chosenFeatures = {gfx::Feature::COMPUTE_SHADER};
        device->chooseCaps = [](gfx::DeviceCaps &caps) {
            caps.maxComputeWorkGroupInvocations = 1024;
            caps.maxComputeSharedMemorySize = 32768;
        };
    }
};

TEST_F(ClusterModeTest, TurningClusteringOnAfterActivationWaitsForTheNextActivation) {
    ASSERT_FALSE(pipeline->isClusterActive());
    auto *point = addLight(pointLights, Vec3(0.0F, 0.0F, 0.0F), 1.0F);
    point->setRange(2.0F);
    scene->addPointLight(point);
    lightNodes.back()->updateWorldTransform();
    point->update();
    pipeline->setClusterEnabled(true);
    const size_t from = device->journal.entries.size();
    const std::string log = gfx::test::captureLog([&] { pipeline->render({camera.get()}); });
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(pipeline->getClusterLightCulling(), nullptr);
    EXPECT_FALSE(std::any_of(device->journal.entries.begin() + static_cast<std::ptrdiff_t>(from), device->journal.entries.end(),
                             [](const std::string &e) { return e.rfind("dispatch ", 0) == 0; }));
    // The light buffer of the mode it was activated in is still the one filled.
    EXPECT_NE(lightingStage()->getLightsBuffer(), nullptr);
    EXPECT_EQ(lightingStage()->getDeferredLightData()[(3 * LightingStage::MAX_DEFERRED_LIGHTS) * 4 + 3], 1.0F);
}

struct ComputeLimits {
    uint32_t invocations;
    uint32_t depth;
    uint32_t dispatchZ;
};

class DeferredClusterTest : public DeferredFrameTest, public testing::WithParamInterface<ComputeLimits> {
protected:
    DeferredClusterTest() {
        device->chosenFeatures = {gfx::Feature::COMPUTE_SHADER};
        device->chooseCaps = [](gfx::DeviceCaps &caps) {
            caps.maxComputeWorkGroupInvocations = GetParam().invocations;
            caps.maxComputeSharedMemorySize = 32768;
        };
        clustered = true;
    }
    ClusterLightCulling *culling() const { return pipeline->getClusterLightCulling(); }
    std::vector<std::string> dispatchesOfAFrame() {
        const size_t from = device->journal.entries.size();
        pipeline->render({camera.get()});
        std::vector<std::string> out;
        for (size_t k = from; k < device->journal.entries.size(); ++k) {
            if (device->journal.entries[k].rfind("dispatch ", 0) == 0) out.push_back(device->journal.entries[k]);
        }
        return out;
    }
    void addPoints(int count) {
        for (int i = 0; i < count; ++i) {
            auto *point = addLight(pointLights, Vec3(0.0F, 0.0F, 0.0F), 1.0F);
            point->setRange(1.0F);
            scene->addPointLight(point);
        }
        for (const auto &n : lightNodes) n->updateWorldTransform();
        for (const auto &l : pointLights) l->update();
    }
};

TEST_P(DeferredClusterTest, TheWorkGroupFollowsTheInvocationLimitAndTheClusterBoxesAreBuiltOnlyForANewProjection) {
    ASSERT_NE(culling(), nullptr);
    ASSERT_TRUE(culling()->isInitialized());
    const std::string z = std::to_string(GetParam().dispatchZ);
    EXPECT_NE(activationLog.find("]:  work group size: 16x8x" + std::to_string(GetParam().depth) + "\n"), std::string::npos)
        << activationLog;
    EXPECT_NE(activationLog.find("]:  work group size: 8x8\n"), std::string::npos) << activationLog;
    EXPECT_EQ(culling()->getWorkGroupZ(), GetParam().depth);

    // A frame without lights adds no pass, and leaves the boxes to the first frame with lights.
    EXPECT_TRUE(dispatchesOfAFrame().empty()) << "no light, no culling";
    addPoints(5);
    // The first frame with lights builds the cluster boxes, resets the index count and culls; the next, with the
    // same projection, leaves the boxes as they are.
    EXPECT_EQ(dispatchesOfAFrame(), (std::vector<std::string>{"dispatch 1 1 " + z, "dispatch 1 1 1", "dispatch 1 1 " + z}));
    EXPECT_EQ(dispatchesOfAFrame(), (std::vector<std::string>{"dispatch 1 1 1", "dispatch 1 1 " + z}));
    camera->setFov(camera->getFov() * 0.5F);
    camera->update(true);
    EXPECT_EQ(dispatchesOfAFrame().size(), 3U) << "a new projection builds them again";
}

INSTANTIATE_TEST_SUITE_P(Limits, DeferredClusterTest,
                         testing::Values(ComputeLimits{1024, 4, 6}, ComputeLimits{511, 2, 12}, ComputeLimits{256, 2, 12},
                                         ComputeLimits{255, 1, 24}));

TEST_P(DeferredClusterTest, TheLightBufferGrowsToThePowerOfTwoAtOrAboveTheLightCount) {
    const struct {
        int lights; // in all, after this step
        uint32_t capacity;
    } steps[] = {{5, 8}, {8, 8}, {9, 16}};
    int added = 0;
    for (const auto &step : steps) {
        addPoints(step.lights - added);
        added = step.lights;
        const size_t from = device->journal.entries.size();
        pipeline->render({camera.get()});
        EXPECT_EQ(culling()->getLightCapacity(), step.capacity) << step.lights;
        EXPECT_EQ(culling()->getLightData().size(), step.capacity * 16U);
        EXPECT_EQ(culling()->getLightData()[15], static_cast<float>(step.lights)) << "the count in record 0";

        // The frame graph's pool makes the buffer for the grown record count.
        EXPECT_EQ(std::count(device->journal.entries.begin() + static_cast<std::ptrdiff_t>(from), device->journal.entries.end(),
                             "init buffer " + std::to_string(step.capacity * ClusterLightCulling::LIGHT_STRIDE)),
                  step.lights == 8 ? 0 : 1)
            << step.lights;
    }
}

} // namespace
} // namespace qz::pipeline
