// The execution of the custom pipeline's render graph on the journal-writing stand-in device: what a frame records
// for an empty graph and for a pass, the cache of render passes and framebuffers, the pipeline textures a frame
// mounts and releases, the per-pass descriptor sets and their defaults, the cache key, the swapchain generation
// and the errors a frame survives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "renderer/gfx-agent/StandInDevice.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/custom/CustomPipelineOnStandIn.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/custom/LayoutGraphUtils.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeExecutor.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Model.h"
#include "scene/RenderScene.h"
#include "scene/Root.h"

namespace qz::render {
namespace {

using gfx::test::captureLog;

class RenderGraphExecution : public CustomPipelineOnStandIn {
protected:


    // A pass on a 64 x 32 colour target and depth-stencil, with one queue; the queue's builder for values.
    std::unique_ptr<RenderQueueBuilder> setUpPass(const gfx::Viewport &viewport, const gfx::Color &clear) {
        pipeline->beginSetup();
        pipeline->addRenderTarget("colour", gfx::Format::RGBA8, 64, 32, kResidencyManaged);
        pipeline->addDepthStencil("ds", gfx::Format::DEPTH_STENCIL, 64, 32, kResidencyManaged);
        std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(64, 32, "default"));
        pass->addRenderTarget("colour", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, clear);
        pass->addDepthStencil("ds", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, 1.0F, 0, 7);
        pass->setViewport(viewport);
        std::unique_ptr<RenderQueueBuilder> queue(pass->addQueue(0, "default", ""));
        pipeline->endSetup();
        return queue;
    }

};

TEST_F(RenderGraphExecution, AnEmptyGraphBeginsEndsAndSubmitsNothingAndWritesStatistics) {
    pipeline->beginSetup();
    pipeline->addRenderTarget("colour", gfx::Format::RGBA8, 64, 32, kResidencyManaged);
    pipeline->endSetup();
    pipeline->statistics.pipelineTexturesTotal = 99;
    const std::vector<std::string> entries = frame();
    ASSERT_EQ(count(entries, "begin "), 1U);
    EXPECT_EQ(count(entries, "end "), 1U);
    EXPECT_EQ(count(entries, "submit "), 1U);
    EXPECT_EQ(count(entries, "beginRenderPass"), 0U);
    EXPECT_EQ(count(entries, "draw"), 0U);
    EXPECT_EQ(pipeline->statistics.pipelineTexturesTotal, 1U);
    EXPECT_EQ(pipeline->statistics.pipelineTexturesMounted, 0U);
    EXPECT_EQ(pipeline->statistics.renderPassCacheEntries, 0U);
}

TEST_F(RenderGraphExecution, PassesShareACacheEntryUnlessTheirDescriptionsDiffer) {
    struct Case {
        const char *what;
        gfx::Viewport viewport;
        gfx::Color clear;
        uint32_t entries;
    };
    const Case cases[] = {
        {"first pass", {0, 0, 0, 0, 0.0F, 1.0F}, {0.25F, 0, 0, 1}, 1},
        {"same again", {0, 0, 0, 0, 0.0F, 1.0F}, {0.25F, 0, 0, 1}, 1},
        {"another viewport", {8, 4, 16, 16, 0.0F, 1.0F}, {0.25F, 0, 0, 1}, 1},
        {"another clear colour", {0, 0, 0, 0, 0.0F, 1.0F}, {0.5F, 0, 0, 1}, 2},
    };
    for (const Case &c : cases) {
        setUpPass(c.viewport, c.clear);
        const std::vector<std::string> entries = frame();
        ASSERT_EQ(count(entries, "beginRenderPass"), 1U) << c.what;
        EXPECT_EQ(count(entries, "endRenderPass"), 1U) << c.what;
        EXPECT_EQ(pipeline->statistics.renderPassCacheEntries, c.entries) << c.what;
        EXPECT_EQ(pipeline->statistics.pipelineTexturesMounted, 2U) << c.what; // colour and depth-stencil
    }

    // A viewport of its own: the render area starts at its clamped origin; none: the whole pass.
    setUpPass({-8, 4, 100, 16, 0.0F, 1.0F}, {0.25F, 0, 0, 1});
    std::vector<std::string> entries = frame();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "viewport -8 4 100 16"), entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "scissor 0 4 64 16"), entries.end());
    setUpPass({0, 0, 0, 0, 0.0F, 1.0F}, {0.25F, 0, 0, 1});
    entries = frame();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "viewport 0 0 64 32"), entries.end());
}

TEST_F(RenderGraphExecution, ATextureNoFrameUsesIsReleasedAndMountedAgain) {
    setUpPass({}, {0, 0, 0, 1});
    frame();
    EXPECT_EQ(pipeline->statistics.pipelineTexturesMounted, 2U);
    const gfx::Texture *before = pipeline->resourceGraph.textureOf(pipeline->resourceGraph.find("colour"));
    ASSERT_NE(before, nullptr);

    // A frame without the pass mounts nothing: at its end both textures and the cached pass built on them go
    // (the frame's statistics were written before).
    pipeline->beginSetup();
    pipeline->endSetup();
    frame();
    EXPECT_TRUE(pipeline->resourceGraph.renderPassCache.empty());
    EXPECT_EQ(pipeline->resourceGraph.textureOf(pipeline->resourceGraph.find("colour")), nullptr);
    EXPECT_EQ(pipeline->resourceGraph.textureOf(pipeline->resourceGraph.find("ds")), nullptr);
    frame();
    EXPECT_EQ(pipeline->statistics.pipelineTexturesMounted, 0U);
    EXPECT_EQ(pipeline->statistics.renderPassCacheEntries, 0U);

    setUpPass({}, {0, 0, 0, 1});
    const std::vector<std::string> entries = frame();
    EXPECT_EQ(count(entries, "beginRenderPass"), 1U);
    EXPECT_EQ(pipeline->statistics.pipelineTexturesMounted, 2U);
    EXPECT_EQ(pipeline->statistics.renderPassCacheEntries, 1U);
}

TEST_F(RenderGraphExecution, UnsetUniformsAreZeroMatricesIdentityAndAnEmptySamplerGetsTheDefaultTexture) {
    std::unique_ptr<RenderQueueBuilder> queue = setUpPass({}, {0, 0, 0, 1});
    queue->setVec4("qz_time", Vec4(1.0F, 2.0F, 3.0F, 4.0F));
    const uint32_t queueVertex = 1;
    ASSERT_TRUE(pipeline->renderGraph.holds<QueueTag>(queueVertex));
    // A draw without values of its own under the queue (a scene draw of no scene): it defers to the queue.
    const uint32_t draw = addVertex(SceneTag{}, "Scene", "", SceneDrawData{}, pipeline->renderGraph, queueVertex);
    pipeline->renderGraph.sortedVertices.push_back(draw);
    const std::vector<std::string> entries = frame();

    // The queue holds values of its own: it gets the pass-rate set, and neither the pass nor the draw does.
    PipelineRenderContext &ctx = pipeline->renderContext;
    auto set = ctx.vertexDescriptorSets.find(vertexFrequencyKey(queueVertex, UpdateFrequency::PER_PASS));
    ASSERT_NE(set, ctx.vertexDescriptorSets.end());
    EXPECT_EQ(ctx.vertexDescriptorSets.count(vertexFrequencyKey(0, UpdateFrequency::PER_PASS)), 0U);
    EXPECT_EQ(ctx.vertexDescriptorSets.count(vertexFrequencyKey(draw, UpdateFrequency::PER_PASS)), 0U);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "bindDescriptorSet 0 " + gfx::test::id(set->second)),
              entries.end());

    // The uniform bytes written: the global block with qz_time, the camera block of identities and zeros.
    const LayoutGraphData &g = pipeline->layoutGraph();
    const auto &blocks =
        g.layouts[0].descriptorSets.at(UpdateFrequency::PER_PASS).descriptorSetLayoutData.uniformBlocks;
    const uint32_t cameraSize = getUniformBlockSize(blocks.at(findDescriptorId(g, "QZCamera")).members);
    const uint32_t globalSize = getUniformBlockSize(blocks.at(findDescriptorId(g, "QZGlobal")).members);
    std::string camera;
    std::string global;
    for (const std::string &e : entries) {
        if (e.rfind("updateBuffer ", 0) != 0) continue;
        const std::string bytes = e.substr(e.find(' ', 13) + 1);
        // The pass-rate set is written before the phase-rate one, whose light block has the global's size.
        if (bytes.size() == cameraSize && camera.empty()) camera = bytes;
        if (bytes.size() == globalSize && global.empty()) global = bytes;
    }
    ASSERT_EQ(camera.size(), cameraSize);
    ASSERT_EQ(global.size(), globalSize);
    float time[4];
    std::memcpy(time, global.data(), sizeof(time));
    EXPECT_EQ(std::vector<float>(time, time + 4), std::vector<float>({1.0F, 2.0F, 3.0F, 4.0F}));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int m = 0; m < 6; ++m) {
        EXPECT_EQ(std::memcmp(camera.data() + m * 64, identity, 64), 0) << "matrix " << m;
    }
    EXPECT_TRUE(std::all_of(camera.begin() + 6 * 64, camera.end(), [](char c) { return c == 0; }));

    // The 2D shadow map's sampler-texture with no texture gets the default 2D texture, the cube one the default
    // cube.
    const uint32_t shadowMap = 4;
    const uint32_t environment = 5;
    EXPECT_EQ(set->second->getTexture(shadowMap, 0), ctx.defaultResources->texture2D.get());
    EXPECT_EQ(set->second->getTexture(environment, 0), ctx.defaultResources->textureCube.get());
}

TEST_F(RenderGraphExecution, ATargetAnEarlierPassDrewIsSampledByTheSlotTheNextPassReadsItUnder) {
    pipeline->beginSetup();
    pipeline->addRenderTarget("offscreen", gfx::Format::RGBA8, 32, 32, kResidencyManaged);
    pipeline->addRenderTarget("colour", gfx::Format::RGBA8, 64, 32, kResidencyManaged);
    {
        std::unique_ptr<RenderPassBuilder> first(pipeline->addRenderPass(32, 32, "default"));
        first->addRenderTarget("offscreen", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{1, 0, 0, 1});
    }
    std::unique_ptr<RenderPassBuilder> second(pipeline->addRenderPass(64, 32, "default"));
    second->addRenderTarget("colour", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{});
    second->addTexture("offscreen", "qz_spotShadowMap", nullptr, 0);
    std::unique_ptr<RenderQueueBuilder> queue(second->addQueue(0, "default", ""));
    queue->setVec4("qz_time", Vec4(1.0F, 0.0F, 0.0F, 0.0F));
    pipeline->endSetup();
    const uint32_t queueVertex = 2;
    ASSERT_TRUE(pipeline->renderGraph.holds<QueueTag>(queueVertex));
    const uint32_t draw = addVertex(SceneTag{}, "Scene", "", SceneDrawData{}, pipeline->renderGraph, queueVertex);
    pipeline->renderGraph.sortedVertices.push_back(draw);

    const std::vector<std::string> entries = frame();
    EXPECT_EQ(count(entries, "beginRenderPass"), 2U);
    const auto &sets = pipeline->renderContext.vertexDescriptorSets;
    auto set = sets.find(vertexFrequencyKey(queueVertex, UpdateFrequency::PER_PASS));
    ASSERT_NE(set, sets.end());
    const gfx::Texture *offscreen = pipeline->resourceGraph.textureOf(pipeline->resourceGraph.find("offscreen"));
    ASSERT_NE(offscreen, nullptr);
    const uint32_t spotShadowMap = 6;
    EXPECT_EQ(set->second->getTexture(spotShadowMap, 0), offscreen);
}

TEST_F(RenderGraphExecution, TheWalkSubmitsEachPassesBarriersAroundItsCommands) {
    pipeline->beginSetup();
    pipeline->addStorageTexture("img", gfx::Format::RGBA8, 32, 32, kResidencyManaged);
    pipeline->addRenderTarget("colour", gfx::Format::RGBA8, 64, 32, kResidencyManaged);
    {
        std::unique_ptr<ComputePassBuilder> compute(pipeline->addComputePass("default"));
        compute->addStorageImage("img", kAccessWrite, "image");
    }
    std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(64, 32, "default"));
    pass->addRenderTarget("colour", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{});
    pass->addTexture("img", "qz_spotShadowMap", nullptr, 0);
    pipeline->endSetup();
    const std::vector<std::string> entries = frame();

    // The storage texture enters the frame before the compute pass and goes from its write to the sampling after
    // it, both before the render pass begins; the render pass's own target is carried by its render pass.
    EXPECT_EQ(count(entries, "barrier"), 2U);
    const auto begin = std::find_if(entries.begin(), entries.end(),
                                    [](const std::string &e) { return e.rfind("beginRenderPass", 0) == 0; });
    ASSERT_NE(begin, entries.end());
    EXPECT_EQ(count({entries.begin(), begin}, "barrier"), 2U);
}

// A move the access graph aliases copies nothing: the compute pass writes its source straight into the target,
// which is the only one of the two that gets a device object, and the source's barriers land on it. A move that
// may not alias (another format) copies inside its copy vertex's barriers.
TEST_F(RenderGraphExecution, AnAliasedMoveCopiesNothingAndAnotherIsCopiedInsideItsBarriers) {
    struct Case {
        const char *what;
        gfx::Format targetFormat;
        bool aliases;
    };
    const Case cases[] = {{"same shape and format", gfx::Format::RGBA8, true},
                          {"another format", gfx::Format::RGBA16F, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        device = new gfx::test::StandInDevice();
        SetUp();
        pipeline->beginSetup();
        const uint32_t source = pipeline->addStorageTexture("src", gfx::Format::RGBA8, 32, 32, kResidencyManaged);
        const uint32_t target =
            pipeline->addTexture("arr", gfx::TextureType::TEX2D_ARRAY, c.targetFormat, 32, 32, 1, 4, 1,
                                 gfx::SampleCount::X1, 0x10 | 0x20, kResidencyManaged);
        {
            std::unique_ptr<ComputePassBuilder> compute(pipeline->addComputePass("default"));
            compute->addStorageImage("src", kAccessWrite, "image");
        }
        MovePair pair;
        pair.source = "src";
        pair.target = "arr";
        pair.mipLevels = 1;
        pair.numSlices = 1;
        pair.targetFirstSlice = 2;
        pipeline->addMovePass({pair});
        pipeline->endSetup();
        const std::vector<std::string> entries = frame();
        const ResourceGraph &res = pipeline->resourceGraph;
        const auto copy = std::find_if(entries.begin(), entries.end(),
                                       [](const std::string &e) { return e.rfind("copyTexture", 0) == 0; });
        EXPECT_NE(res.textureOf(target), nullptr);
        if (c.aliases) {
            EXPECT_EQ(copy, entries.end());
            EXPECT_EQ(res.textureOf(source), nullptr) << "the aliased source has no storage of its own";
            // Only the target's entry into the frame, before the compute pass writes the source into it.
            EXPECT_EQ(count(entries, "barrier"), 1U);
            continue;
        }
        ASSERT_NE(copy, entries.end());
        EXPECT_EQ(*copy, "copyTexture 1");
        EXPECT_EQ(count(entries, "copyTexture"), 1U);
        EXPECT_NE(res.textureOf(source), nullptr);
        // The source's entry before the compute pass and its write handed on to the transfer read after it; then
        // the copy vertex's own, the target's entry as the copy's destination, right before the copy.
        EXPECT_EQ(count({entries.begin(), copy}, "barrier"), 3U);
        EXPECT_EQ(*std::prev(copy), "barrier");
    }
}

TEST_F(RenderGraphExecution, The17thLightDoublesTheLightBufferAndALightSeenTwiceKeepsItsSlot) {
    ForwardLightBuffer &lights = pipeline->renderContext.lightBuffer;
    ASSERT_EQ(lights.capacity, 16U);
    ASSERT_EQ(lights.elementSize % 256, 0U);
    const gfx::Buffer *firstView = lights.view.get();
    IntrusivePtr<scene::Camera> camera = new scene::Camera(device);
    scene::ICameraInfo info;
    info.name = "lit";
    camera->initialize(info);
    camera->attachToScene(root->createScene({"lights"}));
    std::vector<IntrusivePtr<scene::SphereLight>> spheres;
    for (int i = 0; i < 17; ++i) spheres.emplace_back(new scene::SphereLight());

    pipeline->beginSetup();
    pipeline->addRenderTarget("colour", gfx::Format::RGBA8, 64, 32, kResidencyManaged);
    std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(64, 32, "default"));
    pass->addRenderTarget("colour", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{});
    std::unique_ptr<RenderQueueBuilder> queue(pass->addQueue(0, "default", ""));
    std::vector<uint32_t> draws;
    for (const auto &sphere : spheres) {
        queue->addSceneOfCamera(camera.get(), LightInfo{sphere, nullptr, 0, false}, 0x1);
        draws.push_back(pipeline->renderGraph.numVertices() - 1);
    }
    queue->addSceneOfCamera(camera.get(), LightInfo{spheres[3], nullptr, 0, false}, 0x1);
    draws.push_back(pipeline->renderGraph.numVertices() - 1);
    pipeline->endSetup();
    const std::vector<std::string> entries = frame();

    EXPECT_EQ(lights.capacity, 32U);
    EXPECT_NE(lights.view.get(), firstView);
    EXPECT_EQ(lights.lights.size(), 17U);
    const FrameSceneCulling &culling = *pipeline->renderContext.culling;
    const auto offsetOf = [&](uint32_t draw) {
        return culling.renderQueues[culling.sceneQueues.at(draw).queue].lightBufferOffset;
    };
    EXPECT_EQ(offsetOf(draws[0]), 0U);
    EXPECT_EQ(offsetOf(draws[16]), 16 * lights.elementSize);
    EXPECT_EQ(offsetOf(draws[17]), offsetOf(draws[3]));
    EXPECT_EQ(count(entries, "updateBuffer " + gfx::test::id(lights.buffer.get())), 1U);

    // A frame without light queries uploads no light.
    pipeline->beginSetup();
    pipeline->endSetup();
    EXPECT_EQ(count(frame(), "updateBuffer " + gfx::test::id(lights.buffer.get())), 0U);
}

// In HDR a light's entry carries its luminance times the exposure of the camera whose draw it shades, times 10000.
TEST_F(RenderGraphExecution, EachLightIsPackedWithTheExposureOfTheCameraItShades) {
    ASSERT_TRUE(pipeline->pipelineSceneData->isHDR());
    scene::RenderScene *scene = root->createScene({"exposures"});
    std::vector<IntrusivePtr<scene::Camera>> cameras;
    std::vector<IntrusivePtr<scene::SphereLight>> spheres;
    for (int shutter : {4, 9}) {
        IntrusivePtr<scene::Camera> &camera = cameras.emplace_back(new scene::Camera(device));
        scene::ICameraInfo info;
        info.name = "exposed";
        camera->initialize(info);
        camera->attachToScene(scene);
        camera->setShutter(shutter);
        spheres.emplace_back(new scene::SphereLight())->setLuminanceHDR(2.0F);
    }
    ASSERT_NE(cameras[0]->getExposure(), cameras[1]->getExposure());

    pipeline->beginSetup();
    pipeline->addRenderTarget("colour", gfx::Format::RGBA8, 64, 32, kResidencyManaged);
    std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(64, 32, "default"));
    pass->addRenderTarget("colour", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{});
    std::unique_ptr<RenderQueueBuilder> queue(pass->addQueue(0, "default", ""));
    for (size_t i = 0; i < cameras.size(); ++i) {
        queue->addSceneOfCamera(cameras[i].get(), LightInfo{spheres[i], nullptr, 0, false}, 0x1);
    }
    pipeline->endSetup();
    frame();

    const ForwardLightBuffer &lights = pipeline->renderContext.lightBuffer;
    ASSERT_EQ(lights.lights.size(), 2U);
    for (uint32_t slot = 0; slot < 2; ++slot) {
        float luminance = 0.0F; // the fourth float of the entry's second vector
        std::memcpy(&luminance, lights.data.data() + slot * lights.elementSize + 7 * sizeof(float), sizeof(float));
        EXPECT_FLOAT_EQ(luminance, 2.0F * cameras[slot]->getExposure() * 10000.0F) << "slot " << slot;
    }
}

// A scene draw holds its light twice (the light it is seen through and the one it is shaded by) and a model list
// each model, from the setup that added them until the next setup replaces the graph.
TEST_F(RenderGraphExecution, TheGraphHoldsItsLightsAndModelsUntilTheNextSetup) {
    IntrusivePtr<scene::Camera> camera = new scene::Camera(device);
    scene::ICameraInfo info;
    info.name = "holder";
    camera->initialize(info);
    camera->attachToScene(root->createScene({"held"}));
    IntrusivePtr<scene::SphereLight> sphere = new scene::SphereLight();
    IntrusivePtr<scene::Model> model = new scene::Model();
    ASSERT_EQ(sphere->getReferenceCount(), 1);
    ASSERT_EQ(model->getReferenceCount(), 1);

    pipeline->beginSetup();
    pipeline->addRenderTarget("colour", gfx::Format::RGBA8, 64, 32, kResidencyManaged);
    std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(64, 32, "default"));
    pass->addRenderTarget("colour", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{});
    std::unique_ptr<RenderQueueBuilder> queue(pass->addQueue(0, "default", ""));
    queue->addSceneOfCamera(camera.get(), LightInfo{sphere, nullptr, 0, false}, 0x1);
    queue->addDraw3D(camera.get(), {model.get(), model.get()}, 0);
    pipeline->endSetup();
    EXPECT_EQ(sphere->getReferenceCount(), 3);
    EXPECT_EQ(model->getReferenceCount(), 3);
    frame();
    EXPECT_EQ(sphere->getReferenceCount(), 3);
    EXPECT_EQ(model->getReferenceCount(), 3);

    pipeline->beginSetup();
    pipeline->endSetup();
    EXPECT_EQ(sphere->getReferenceCount(), 1);
    EXPECT_EQ(model->getReferenceCount(), 1);
}

TEST_F(RenderGraphExecution, TheCacheKeyCoversTheDescriptionButNotTheViewport) {
    RenderPassData a;
    a.width = 64;
    a.height = 32;
    AttachmentView view;
    view.slotName = "colour";
    view.clearColor = gfx::Color{0.25F, 0, 0, 1};
    a.attachments.emplace("colour", view);
    RenderPassData b(a);
    b.viewport = gfx::Viewport{4, 4, 8, 8, 0.0F, 1.0F};
    b.showStatistics = true;
    b.version = 7;
    EXPECT_EQ(hashRenderPassKey(a), hashRenderPassKey(b));
    EXPECT_TRUE(sameRenderPassKey(a, b));
    RenderPassData c(a);
    c.attachments.begin()->second.clearColor.x = 0.5F;
    EXPECT_NE(hashRenderPassKey(a), hashRenderPassKey(c));
    EXPECT_FALSE(sameRenderPassKey(a, c));
    RenderPassData d(a);
    d.height = 16;
    EXPECT_FALSE(sameRenderPassKey(a, d));
}

TEST_F(RenderGraphExecution, AResizedSwapchainDropsEveryCachedRenderPass) {
    gfx::SwapchainInfo info;
    info.width = 64;
    info.height = 32;
    std::unique_ptr<gfx::Swapchain> swapchain(device->createSwapchain(info));
    const uint32_t generation = swapchain->getGeneration();
    swapchain->resize(128, 64, gfx::SurfaceTransform::IDENTITY);
    EXPECT_EQ(swapchain->getGeneration(), generation + 1);

    setUpPass({}, {0, 0, 0, 1});
    frame();
    ASSERT_EQ(pipeline->statistics.renderPassCacheEntries, 1U);
    SwapchainData data;
    data.swapchain = swapchain.get();
    data.generation = swapchain->getGeneration();
    ResourceGraph &g = pipeline->resourceGraph;
    addVertex(SwapchainTag{}, "window", ResourceDesc{}, kResidencyBackbuffer, std::move(data), g);
    validateRenderPassCache(g);
    EXPECT_EQ(g.renderPassCache.size(), 1U) << "the generation it saw";
    swapchain->resize(64, 32, gfx::SurfaceTransform::IDENTITY);
    validateRenderPassCache(g);
    EXPECT_TRUE(g.renderPassCache.empty()) << "also the pass that does not draw to the window";
}

TEST_F(RenderGraphExecution, APassOfALayoutTheGraphLacksSkipsItsSetsAndTheFrameGoesOn) {
    setUpPass({}, {0, 0, 0, 1})->setVec4("qz_time", Vec4(1.0F, 2.0F, 3.0F, 4.0F));
    pipeline->renderGraph.layoutNames[0] = "nowhere";
    const uint32_t draw = addVertex(SceneTag{}, "Scene", "", SceneDrawData{}, pipeline->renderGraph, 1);
    pipeline->renderGraph.sortedVertices.push_back(draw);
    std::vector<std::string> entries;
    const std::string log = captureLog([&] { entries = frame(); });
    EXPECT_NE(log.find("the layout graph has no pass nowhere"), std::string::npos) << log;
    EXPECT_EQ(count(entries, "beginRenderPass"), 1U);
    EXPECT_EQ(count(entries, "submit "), 1U);
    // The phase below the pass is known: only the pass-rate sets are skipped.
    for (const auto &[key, set] : pipeline->renderContext.vertexDescriptorSets) {
        EXPECT_EQ(key & 0xFFU, static_cast<uint64_t>(UpdateFrequency::PER_PHASE)) << (key >> 8U);
    }
}

// A resolve pass after the pass that drew its source records one resolve of each pair; a quad naming a pass its
// material lacks is skipped with an error line, and the frame goes on.
TEST_F(RenderGraphExecution, AResolvePassResolvesEachPairAndAQuadOfAMissingMaterialPassIsSkipped) {
    pipeline->beginSetup();
    pipeline->addRenderTarget("drawn", gfx::Format::RGBA8, 64, 32, kResidencyManaged);
    pipeline->addRenderTarget("resolved", gfx::Format::RGBA8, 64, 32, kResidencyManaged);
    std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(64, 32, "default"));
    pass->addRenderTarget("drawn", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{0, 0, 0, 1});
    std::unique_ptr<RenderQueueBuilder> queue(pass->addQueue(0, "default", ""));
    queue->addFullscreenQuad(nullptr, 3, 0);
    ResolvePair pair;
    pair.source = "drawn";
    pair.target = "resolved";
    pipeline->addResolvePass({pair});
    pipeline->endSetup();
    std::vector<std::string> entries;
    const std::string log = captureLog([&] { entries = frame(); });
    EXPECT_NE(log.find("names pass 3 of a material with 0: it is skipped"), std::string::npos) << log;
    EXPECT_EQ(count(entries, "draw"), 0U);
    EXPECT_EQ(count(entries, "resolveTexture"), 1U);
    EXPECT_EQ(count(entries, "submit "), 1U);
}

// A copy from a name the resource graph lacks stops the frame's walk with the container's error and the name, logged
// instead of reaching the root's frame and the script; nothing is copied, and the next frame runs.
TEST_F(RenderGraphExecution, AnErrorInTheWalkEndsTheFrameWithALineAndTheNextFrameRuns) {
    CopyPair pair;
    pair.source = "nowhere";
    pair.target = "colour";
    pipeline->beginSetup();
    pipeline->addRenderTarget("colour", gfx::Format::RGBA8, 64, 32, kResidencyManaged);
    pipeline->addCopyPass({pair});
    pipeline->endSetup();
    std::vector<std::string> entries;
    const std::string log = captureLog([&] { entries = frame(); });
    EXPECT_NE(log.find("the render graph's frame stops: the pass Copy uses nowhere, which no resource of the graph is "
                       "(invalid unordered_map<K, T> key)"),
              std::string::npos)
        << log;
    EXPECT_EQ(count(entries, "copyTexture"), 0U);
    setUpPass({}, {0, 0, 0, 1});
    entries = frame();
    EXPECT_EQ(count(entries, "beginRenderPass"), 1U);
}

// Graph faults a frame survives, each with its line: a pass sampling the target it renders to (named with the
// target), and a raster pass reading a name no resource has (the frame stops at the access graph). The next frame
// of a sound graph draws.
TEST_F(RenderGraphExecution, AGraphFaultWritesALineNamingItAndTheNextFrameDraws) {
    struct Case {
        const char *what;
        const char *sampled;
        const char *line;
        size_t renderPasses;
        size_t submits; // a frame that stops before its command buffer begins submits nothing
    };
    const Case cases[] = {
        {"its own target", "colour",
         "the pass default reads what it writes (colour): what it draws there is undefined", 1, 1},
        {"a name no resource has", "unwritten",
         "the render graph's frame stops: the pass default uses unwritten, which no resource of the graph is "
         "(invalid unordered_map<K, T> key)",
         0, 0},
    };
    for (const Case &c : cases) {
        pipeline->beginSetup();
        pipeline->addRenderTarget("colour", gfx::Format::RGBA8, 64, 32, kResidencyManaged);
        std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(64, 32, "default"));
        pass->addRenderTarget("colour", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
        pass->addTexture(c.sampled, "qz_shadowMap", nullptr, 0);
        pipeline->endSetup();
        std::vector<std::string> entries;
        const std::string log = captureLog([&] { entries = frame(); });
        EXPECT_NE(log.find(c.line), std::string::npos) << c.what << "\n" << log;
        EXPECT_EQ(count(entries, "beginRenderPass"), c.renderPasses) << c.what;
        EXPECT_EQ(count(entries, "submit "), c.submits) << c.what;

        setUpPass({}, {0, 0, 0, 1});
        const std::string next = captureLog([&] { entries = frame(); });
        EXPECT_EQ(count(entries, "beginRenderPass"), 1U) << c.what;
        EXPECT_EQ(next.find("[ERROR]"), std::string::npos) << c.what << "\n" << next;
    }
}

// A name declared again as the other kind of target (or with a format of the other kind) is updated to the last
// declaration; a pass rendering to it in a role its format cannot take is skipped with a line naming it, the other
// passes draw, and nothing reaches the device as an incomplete framebuffer. A pass that samples a target only a later
// pass draws waits on that pass in a circle: its line names both passes and the target. The next frame of a sound
// graph draws.
TEST_F(RenderGraphExecution, ANameDeclaredAgainOrReadBeforeItsWriterWritesALineAndTheNextFrameDraws) {
    struct Case {
        const char *what;
        bool colourAsDepthStencil; // "colour" declared again as a depth-stencil, else "ds" again as a render target
        bool readBeforeWriter;
        const char *line;
        size_t renderPasses;
    };
    const Case cases[] = {
        {"a render target declared again as a depth-stencil", true, false,
         "the pass default renders to colour as a colour target, but colour has the format of a depth-stencil: the "
         "pass is skipped",
         1},
        {"a depth-stencil declared again as a render target", false, false,
         "the pass default renders to ds as a depth-stencil, but ds has the format of a colour target: the pass is "
         "skipped",
         1},
        {"a target sampled before the pass that draws it", false, true,
         "the pass sampler reads offscreen before the pass default writes it: the passes wait on each other in a "
         "circle, and the read sees what the frame before left",
         3},
    };
    for (const Case &c : cases) {
        pipeline->beginSetup();
        pipeline->addRenderTarget("colour", gfx::Format::RGBA8, 64, 32, kResidencyManaged);
        pipeline->addDepthStencil("ds", gfx::Format::DEPTH_STENCIL, 64, 32, kResidencyManaged);
        pipeline->addRenderTarget("offscreen", gfx::Format::RGBA8, 64, 32, kResidencyManaged);
        if (c.readBeforeWriter) {
            std::unique_ptr<RenderPassBuilder> sampler(pipeline->addRenderPass(64, 32, "default"));
            sampler->addRenderTarget("colour", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
            sampler->addTexture("offscreen", "qz_shadowMap", nullptr, 0);
            pipeline->renderGraph.names[pipeline->renderGraph.numVertices() - 1] = "sampler";
        } else if (c.colourAsDepthStencil) {
            pipeline->addDepthStencil("colour", gfx::Format::DEPTH_STENCIL, 64, 32, kResidencyManaged);
        } else {
            pipeline->addRenderTarget("ds", gfx::Format::RGBA8, 64, 32, kResidencyManaged);
        }
        {
            std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(64, 32, "default"));
            pass->addRenderTarget("colour", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
            pass->addDepthStencil("ds", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, 1.0F, 0, 7);
        }
        // A sound pass of its own after it.
        std::unique_ptr<RenderPassBuilder> other(pipeline->addRenderPass(64, 32, "default"));
        other->addRenderTarget("offscreen", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
        pipeline->endSetup();
        std::vector<std::string> entries;
        const std::string log = captureLog([&] { entries = frame(); });
        EXPECT_NE(log.find(c.line), std::string::npos) << c.what << "\n" << log;
        EXPECT_EQ(count(entries, "beginRenderPass"), c.renderPasses) << c.what;
        EXPECT_EQ(count(entries, "submit "), 1U) << c.what;

        // The graph declared soundly again (each name as the kind it first had): the next frame draws.
        setUpPass({}, {0, 0, 0, 1});
        const std::string next = captureLog([&] { entries = frame(); });
        EXPECT_EQ(count(entries, "beginRenderPass"), 1U) << c.what;
        EXPECT_EQ(next.find("[ERROR]"), std::string::npos) << c.what << "\n" << next;
    }
}

// A pass drawing into an external texture is cached with it; updated with another texture, the resource draws
// there from the next frame on, through a render pass made anew.
TEST_F(RenderGraphExecution, AnExternalTextureUpdatedWithAnotherDropsItsRenderPassAndTheNextFrameDrawsIntoTheNew) {
    gfx::TextureInfo info;
    info.usage = gfx::TextureUsageBit::COLOR_ATTACHMENT | gfx::TextureUsageBit::SAMPLED;
    info.format = gfx::Format::RGBA8;
    info.width = 64;
    info.height = 32;
    IntrusivePtr<gfx::Texture> first(static_cast<gfx::Device *>(device)->createTexture(info));
    IntrusivePtr<gfx::Texture> second(static_cast<gfx::Device *>(device)->createTexture(info));
    const auto build = [&] {
        pipeline->beginSetup();
        pipeline->addExternalTexture("video", first.get(), 0x10 | 0x8);
        std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(64, 32, "default"));
        pass->addRenderTarget("video", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
        pipeline->endSetup();
    };
    build();
    frame();
    ASSERT_EQ(pipeline->resourceGraph.renderPassCache.size(), 1U);
    EXPECT_EQ(pipeline->resourceGraph.renderPassCache.begin()->second.framebuffer->getColorTextures().at(0),
              first.get());

    pipeline->updateExternalTexture("video", second.get());
    EXPECT_TRUE(pipeline->resourceGraph.renderPassCache.empty());
    build();
    frame();
    ASSERT_EQ(pipeline->resourceGraph.renderPassCache.size(), 1U);
    EXPECT_EQ(pipeline->resourceGraph.renderPassCache.begin()->second.framebuffer->getColorTextures().at(0),
              second.get());
}

} // namespace
} // namespace qz::render
