// Scene draws and dispatches of the custom pipeline on the journal-writing stand-in device: the boxes of one
// instanced material and mesh become one instanced draw with its instances uploaded before the passes, where a
// plain material draws every box; the frame's instanced buffers stay held for one more frame; a reflection capture
// gives its sub-models the RGBE output define for its queue only; a dispatch binds its compute program's state;
// custom steps registered by name replace the built-in steps of their kind; a probe's capture culls by its box;
// the profiler overlay is drawn where its pass shows statistics; a model list draws every pass of its sub-models and
// the camera's 2D batches draw where the camera sees their layers.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "assets/EffectAsset.h"
#include "assets/RenderingSubMesh.h"
#include "renderer/core/ProgramLibFixtures.h"
#include "renderer/gfx-agent/StandInDevice.h"
#include "renderer/pipeline/custom/CustomPipelineOnStandIn.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/BatchVisibility.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeExecutor.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "scene/Camera.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/ModelFixtures.h"
#include "scene/Node.h"
#include "scene/ReflectionProbe.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/SubModel.h"

namespace qz::render {
namespace {

constexpr uint32_t kBoxes = 40;
constexpr uint32_t kOpaque = 0x1;
constexpr uint32_t kReflection = 1U << 13U;

class InstancedQueueExecution : public BoxesOnCustomPipeline {
protected:
    void SetUp() override {
        BoxesOnCustomPipeline::SetUp();
        if (HasFatalFailure()) return;

        IShaderInfo shader = test::splitTintedShader();
        shader.defines.push_back(IDefineInfo{"USE_INSTANCING", "boolean", {}, {}, {}, {}, {}});
        shader.defines.push_back(IDefineInfo{"QZ_USE_RGBE_OUTPUT", "boolean", {}, {}, {}, {}, {}});
        setUpBoxes("instanced-boxes", shader);
        camera = mainCamera(scene);
    }
    void TearDown() override {
        models.clear();
        nodes.clear();
        BoxesOnCustomPipeline::TearDown();
    }

    Material *material(bool instanced) {
        IMaterialInfo info;
        info.defines = MacroRecord{{"USE_INSTANCING", instanced}};
        return effectMaterial(info);
    }
    // kBoxes models without bounds (so none is culled), one instance row each.
    void addBoxes(Material *with) {
        for (uint32_t i = 0; i < kBoxes; ++i) {
            IntrusivePtr<Node> node(new Node("box"));
            node->setPosition(Vec3(static_cast<float>(i), 0.0F, -5.0F));
            IntrusivePtr<scene::Model> model(new scene::Model());
            model->setNode(node.get());
            model->setTransform(node.get());
            model->initSubModel(0, mesh.get(), with);
            model->setEnabled(true);
            scene::SubModel *subModel = model->getSubModels()[0].get();
            if (subModel->getInstancedAttributeBlock().buffer.byteLength() == 0) {
                subModel->buildInstancedAttributeBlock({{"a_tint", gfx::Format::RGBA32F, false, 0, true, 5}});
            }
            scene->addModel(model.get());
            nodes.push_back(node);
            models.push_back(model);
        }
    }
    void buildGraph(const char *phase = "default", uint32_t flags = kOpaque) {
        const ColourPass graph = beginColourPass(phase);
        std::unique_ptr<SceneBuilder> sceneDraw(graph.queue->addScene(camera.get(), flags, nullptr, nullptr));
        pipeline->endSetup();
    }
    static size_t position(const std::vector<std::string> &entries, const std::string &prefix) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].rfind(prefix, 0) == 0) return i;
        }
        return entries.size();
    }

    std::vector<IntrusivePtr<Node>> nodes;
    std::vector<IntrusivePtr<scene::Model>> models;
};

TEST_F(InstancedQueueExecution, APlainMaterialDrawsEveryBox) {
    Material *plain = material(false);
    ASSERT_EQ((*plain->getPasses())[0]->getBatchingScheme(), 0U);
    addBoxes(plain);
    buildGraph();
    const std::vector<std::string> entries = frame();
    EXPECT_EQ(count(entries, "draw"), kBoxes);
    EXPECT_EQ(pipeline->statistics.instancedBuffersRetained, 0U);
}

TEST_F(InstancedQueueExecution, InstancedBoxesAreOneDrawUploadedBeforeThePass) {
    Material *instanced = material(true);
    ASSERT_EQ((*instanced->getPasses())[0]->getBatchingScheme(), 1U);
    addBoxes(instanced);
    buildGraph();
    const std::vector<std::string> entries = frame();
    EXPECT_EQ(count(entries, "draw"), 1U) << "one block of 40 instances";
    const FrameSceneCulling &culling = *pipeline->renderContext.culling;
    ASSERT_EQ(culling.numRenderQueues, 1U);
    const SceneRenderQueue &queue = culling.renderQueues[0];
    EXPECT_TRUE(queue.opaqueDraws.empty());
    ASSERT_EQ(queue.opaqueInstancing.sortedBatches.size(), 1U);
    const pipeline::InstancedBuffer *buffer = queue.opaqueInstancing.sortedBatches[0];
    ASSERT_EQ(buffer->getInstances().size(), 1U);
    EXPECT_EQ(buffer->getInstances()[0].drawInfo.instanceCount, kBoxes);
    // The instances go up once, after the command buffer begins and before the pass.
    const std::string upload = "updateBuffer " + gfx::test::id(buffer->getInstances()[0].vb.get());
    EXPECT_EQ(count(entries, upload), 1U);
    EXPECT_LT(position(entries, "begin "), position(entries, upload));
    EXPECT_LT(position(entries, upload), position(entries, "beginRenderPass"));
    EXPECT_EQ(pipeline->statistics.instancedBuffersRetained, 1U);
    EXPECT_EQ(pipeline->statistics.instanceBlocksRetained, 1U);

    // The next frame keeps its own group and lets the last one go: still one buffer held, drawn once again.
    const std::vector<std::string> next = frame();
    EXPECT_EQ(count(next, "draw"), 1U);
    EXPECT_EQ(pipeline->renderContext.resourceGroups.size(), 1U);
    EXPECT_EQ(pipeline->statistics.instancedBuffersRetained, 1U);
}

// A compute program of the forward layout's default phase, its material and a compute pass dispatching it twice.
TEST_F(InstancedQueueExecution, ADispatchBindsTheComputeStateOfItsProgramAndItsMaterialSet) {
    IShaderInfo shader;
    shader.name = "fill";
    shader.hash = 91;
    shader.glsl3 = {"", "", std::string("layout(local_size_x = 8, local_size_y = 8) in;\nvoid main() {}")};
    shader.blocks = {IBlockInfo{0, "Params", {{"scale", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::COMPUTE, {}}};
    shader.descriptors.resize(2);
    shader.descriptors[1].blocks = shader.blocks;
    IntrusivePtr<EffectAsset> compute = registeredEffect("fill-effect", shader);
    auto *library = static_cast<NativeProgramLibrary *>(getProgramLibrary());
    IMaterialInfo info;
    info.effectAsset = compute.get();
    IntrusivePtr<Material> fill = new Material();
    fill->initialize(info);
    scene::Pass *fillPass = (*fill->getPasses())[0].get();

    pipeline->beginSetup();
    std::unique_ptr<ComputePassBuilder> computePass(pipeline->addComputePass("default"));
    std::unique_ptr<ComputeQueueBuilder> queue(computePass->addQueue("default", ""));
    queue->addDispatch(8, 4, 1, fill.get(), 0);
    queue->addDispatch(2, 2, 2, fill.get(), 0);
    pipeline->endSetup();
    const std::vector<std::string> entries = frame();

    gfx::PipelineState *state = library->getComputePipelineState(device, fillPass->getPhaseID(), "fill",
                                                                 fillPass->getDefines(), nullptr);
    ASSERT_NE(state, nullptr);
    const std::string bind = "bindPipelineState " + gfx::test::id(state);
    const std::string material = "bindDescriptorSet 1 " + gfx::test::id(fillPass->getDescriptorSet());
    std::vector<std::string> dispatches;
    for (const std::string &e : entries) {
        if (e == bind || e.rfind(material, 0) == 0 || e.rfind("dispatch ", 0) == 0) dispatches.push_back(e);
    }
    EXPECT_EQ(dispatches, std::vector<std::string>({bind, material, "dispatch 8 4 1", bind, material,
                                                    "dispatch 2 2 2"}));
    EffectAsset::remove(compute.get());
}

TEST_F(InstancedQueueExecution, CustomStepsReplaceTheBuiltInStepsOfTheVerticesThatNameThem) {
    Material *plain = material(false);
    const auto build = [&] {
        const ColourPass graph = beginColourPass();
        graph.queue->setCustomBehavior("overlay");
        graph.queue->setViewport(gfx::Viewport{0, 0, 16, 16, 0.0F, 1.0F});
        graph.queue->addFullscreenQuad(plain, 0, 0);
        graph.queue->addCustomCommand("overlay");
        std::unique_ptr<ComputePassBuilder> compute(pipeline->addComputePass("default"));
        compute->setCustomBehavior("fill");
        pipeline->endSetup();
    };
    build();
    // Nothing registered: the queue sets its viewport and the quad is drawn; the custom command, a quad of no
    // material pass, is skipped with a line.
    std::vector<std::string> entries;
    const std::string log = gfx::test::captureLog([&] { entries = frame(); });
    EXPECT_EQ(count(entries, "draw"), 1U);
    EXPECT_EQ(count(entries, "viewport 0 0 16 16"), 1U);
    EXPECT_NE(log.find("the draw FullscreenQuad names pass"), std::string::npos) << log;

    std::vector<std::string> calls;
    const auto step = [&](const char *what) {
        return [&calls, what, this](const std::shared_ptr<void> &context, uint32_t v) {
            EXPECT_EQ(context, pipeline->customContext);
            calls.push_back(std::string(what) + " " + std::string(pipeline->renderGraph.names[v]));
        };
    };
    pipeline->customContext = std::make_shared<int>(7);
    pipeline->customBehaviors.renderQueues["overlay"] = CustomCallback{step("queue begin"), step("queue end")};
    pipeline->customBehaviors.materialDraws["overlay"] = CustomCallback{step("draw begin"), {}};
    pipeline->customBehaviors.computePasses["fill"] = CustomCallback{step("compute begin"), step("compute end")};
    build();
    entries = frame();
    EXPECT_EQ(count(entries, "draw"), 1U) << "the quad without a custom behaviour";
    EXPECT_EQ(count(entries, "viewport 0 0 16 16"), 0U) << "the queue's step is the custom one";
    EXPECT_EQ(calls, std::vector<std::string>({"queue begin " + std::string(pipeline->renderGraph.names[1]),
                                               "draw begin FullscreenQuad",
                                               "queue end " + std::string(pipeline->renderGraph.names[1]),
                                               "compute begin default", "compute end default"}));
}

// A cube probe's capture takes the models inside the probe's box; a planar probe's (another type) every model on a
// reflected layer, wherever it is.
TEST_F(InstancedQueueExecution, AProbesCaptureCullsByTheProbesBoxOrByTheReflectedLayers) {
    addBoxes(material(false));
    for (uint32_t i = 0; i < kBoxes; ++i) {
        models[i]->createBoundingShape(Vec3(-0.25F, -0.25F, -0.25F), Vec3(0.25F, 0.25F, 0.25F));
        nodes[i]->updateWorldTransform();
        models[i]->updateWorldBound();
    }
    // Boxes sit at x = 0, 1, ..., 39 on z = -5; the probe's box spans x from 2 to 6.
    IntrusivePtr<Node> probeNode(new Node("probe"));
    probeNode->setPosition(Vec3(4.0F, 0.0F, -5.0F));
    probeNode->updateWorldTransform();
    IntrusivePtr<Node> probeCamera(new Node("probe-camera"));
    scene::ReflectionProbe probe(1);
    probe.setSize(Vec3(2.0F, 1.0F, 1.0F));
    probe.initialize(probeNode.get(), probeCamera.get());
    ASSERT_NE(probe.getCamera(), nullptr);
    probe.getCamera()->setVisibility(0xFFFFFFFFU);

    const auto cull = [&](int32_t type) {
        probe.setProbeType(type);
        const ColourPass graph = beginColourPass();
        LightInfo light;
        light.probe = &probe;
        graph.queue->addSceneOfCamera(camera.get(), light, kOpaque | kReflection);
        pipeline->endSetup();
        frame();
        const FrameSceneCulling &culling = *pipeline->renderContext.culling;
        EXPECT_EQ(culling.numFrustumQueries, 1U);
        std::vector<float> xs;
        for (const scene::Model *model : culling.frustumResults[0]) xs.push_back(model->getNode()->getPosition().x);
        return xs;
    };
    EXPECT_EQ(cull(0), std::vector<float>({2.0F, 3.0F, 4.0F, 5.0F, 6.0F})) << "the boxes overlapping the probe's box";
    EXPECT_EQ(cull(1).size(), kBoxes) << "every box on a reflected layer";
}

TEST_F(InstancedQueueExecution, TheProfilerOverlayIsDrawnWhereItsPassShowsStatistics) {
    IntrusivePtr<Node> node(new Node("overlay"));
    IntrusivePtr<scene::Model> overlay(new scene::Model());
    overlay->setNode(node.get());
    overlay->setTransform(node.get());
    overlay->initSubModel(0, mesh.get(), material(false));
    overlay->setEnabled(true);
    pipeline->setProfiler(overlay.get());
    const auto drawn = [&](bool show) {
        const ColourPass graph = beginColourPass("default", 48, 40);
        graph.pass->setShowStatistics(show);
        std::unique_ptr<SceneBuilder> draw(graph.queue->addScene(camera.get(), kSceneProfiler, nullptr, nullptr));
        pipeline->endSetup();
        const std::vector<std::string> entries = frame();
        const std::string ia =
            "bindInputAssembler " + gfx::test::id(overlay->getSubModels()[0]->getInputAssembler());
        EXPECT_EQ(count(entries, ia), count(entries, "draw")) << "the overlay's geometry";
        return count(entries, "draw");
    };
    EXPECT_EQ(drawn(false), 0U);
    EXPECT_EQ(drawn(true), 1U);
    overlay->setEnabled(false);
    EXPECT_EQ(drawn(true), 0U) << "a disabled overlay";
    pipeline->setProfiler(nullptr);
}

// A model list draws each pass of each of its sub-models with that sub-model's geometry, once per listing; a 2D
// batch draws its one pass only when the camera sees one of its layers.
TEST_F(InstancedQueueExecution, AModelListDrawsEveryPassOfItsSubModelsAndBatchesDrawOnTheCamerasLayers) {
    addBoxes(material(false));
    scene::Model *box = models[0].get();
    gfx::InputAssembler *ia = box->getSubModels()[0]->getInputAssembler();
    const std::string boxGeometry = "bindInputAssembler " + gfx::test::id(ia);
    const auto entriesOf = [&](const std::vector<scene::Model *> &listed) {
        const ColourPass graph = beginColourPass();
        if (!listed.empty()) graph.queue->addDraw3D(camera.get(), listed, 0);
        graph.queue->addDraw2D(camera.get());
        pipeline->endSetup();
        return frame();
    };
    const std::vector<std::string> listedTwice = entriesOf({box, nullptr, box});
    EXPECT_EQ(count(listedTwice, "draw"), 2U) << "one pass of one sub-model, listed twice; the null entry skipped";
    EXPECT_EQ(count(listedTwice, boxGeometry), 2U);

    const auto batchDraws = [&](size_t draws) {
        const std::vector<std::string> entries = entriesOf({});
        EXPECT_EQ(count(entries, "draw"), draws);
        EXPECT_EQ(count(entries, boxGeometry), draws);
    };
    pipeline::test::forBatchOnAndOffTheCamerasLayers(scene, camera->getVisibility(), materials[0].get(), ia, batchDraws);
}

bool hasRgbeDefine(const scene::SubModel &subModel) {
    const auto &patches = subModel.getPatches();
    return std::any_of(patches.begin(), patches.end(),
                       [](const scene::IMacroPatch &p) { return p.name == "QZ_USE_RGBE_OUTPUT"; });
}

// A reflection capture in a phase the material lacks: its opaque sub-models draw their default pass with the RGBE
// output define, which they lose again once the queue is recorded; without the capture flag nothing is drawn.
TEST_F(InstancedQueueExecution, AReflectionCaptureDrawsTheDefaultPassWithRgbeOutputForItsQueueOnly) {
    addBoxes(material(false));
    buildGraph("capture", kOpaque);
    EXPECT_EQ(count(frame(), "draw"), 0U) << "no pass of the queue's phase";

    buildGraph("capture", kOpaque | kReflection);
    const std::string log = gfx::test::captureLog([&] { EXPECT_EQ(count(frame(), "draw"), kBoxes); });
    EXPECT_NE(log.find("QZ_USE_RGBE_OUTPUT"), std::string::npos) << "a variant with the define was made: " << log;
    const SceneRenderQueue &queue = pipeline->renderContext.culling->renderQueues[0];
    EXPECT_EQ(queue.rgbePatchedSubModels.size(), kBoxes);
    for (const auto &model : models) EXPECT_FALSE(hasRgbeDefine(*model->getSubModels()[0]));

    // A capture in the material's own phase needs no define.
    buildGraph("default", kOpaque | kReflection);
    EXPECT_EQ(count(frame(), "draw"), kBoxes);
    EXPECT_TRUE(pipeline->renderContext.culling->renderQueues[0].rgbePatchedSubModels.empty());
}

} // namespace
} // namespace qz::render
