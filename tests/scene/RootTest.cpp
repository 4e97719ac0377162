#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/QZObject.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/deferred/DeferredPipeline.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "scene/Camera.h"
#include "scene/FrameTestSupport.h"
#include "scene/Root.h"

namespace qz {
namespace {

// A classic pipeline that logs what the root asks of it.
class RecordingPipeline final : public pipeline::RenderPipeline {
public:
    explicit RecordingPipeline(std::vector<std::string> *log) : _log(log) {}
    bool activate(gfx::Swapchain *swapchain) override {
        activatedWith = swapchain;
        _log->push_back("activate");
        return activation;
    }
    bool destroy() override {
        ++destroyed;
        _log->push_back("destroy");
        return true;
    }
    void render(const std::vector<scene::Camera *> &cameras) override {
        std::string line = "render";
        for (const scene::Camera *camera : cameras) line += " " + camera->getName();
        _log->push_back(line);
    }
    void onGlobalPipelineStateChanged() override { _log->push_back("stateChanged"); }

    bool activation = true;
    gfx::Swapchain *activatedWith = nullptr;
    int destroyed = 0;

private:
    std::vector<std::string> *_log;
};

class Doomed final : public QZObject {
public:
    explicit Doomed(bool *gone) : _gone(gone) {}
    ~Doomed() override { *_gone = true; }

private:
    bool *_gone;
};

class RootTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        test::ensureTwoWindows();
    }

    void SetUp() override {
        device = test::makeFrameDevice();
        device->log = &log;
        root = std::make_unique<Root>(device);
        root->initialize();
        for (Root::Event event : {Root::Event::BeforeCommit, Root::Event::BeforeRender, Root::Event::AfterRender,
                                  Root::Event::AfterPresent}) {
            root->on(event, [this, event](Root *) { log.push_back(eventName(event)); });
        }
    }
    void TearDown() override {
        if (root) root->destroyWindows();
        root.reset();
        gfx::test::shutDown(device);
    }

    static std::string eventName(Root::Event event) {
        switch (event) {
            case Root::Event::BeforeCommit: return "BeforeCommit";
            case Root::Event::BeforeRender: return "BeforeRender";
            case Root::Event::AfterRender: return "AfterRender";
            case Root::Event::AfterPresent: return "AfterPresent";
            default: return "?";
        }
    }

    // An enabled camera of that name and priority in the window, placed by a node.
    IntrusivePtr<scene::Camera> camera(const std::string &name, uint32_t priority, scene::RenderWindow *window,
                                       scene::RenderScene *scene) {
        IntrusivePtr<scene::Camera> cam(root->createCamera());
        IntrusivePtr<Node> node(new Node(name));
        scene::ICameraInfo info;
        info.name = name;
        info.node = node;
        info.window = window;
        info.priority = priority;
        info.projection = 1;
        cam->initialize(info);
        scene->addCamera(cam);
        return cam;
    }

    std::vector<std::string> log;
    test::FrameDevice *device = nullptr;
    std::unique_ptr<Root> root;
};

TEST_F(RootTest, InitializeMakesARenderWindowPerSystemWindow) {
    ASSERT_EQ(root->getWindows().size(), 2U);
    std::set<std::string> titles;
    for (const auto &window : root->getWindows()) titles.insert(window->getTitle());
    EXPECT_EQ(titles, (std::set<std::string>{"renderWindow_1", "renderWindow_2"}));
    ASSERT_NE(root->getMainWindow(), nullptr);
    EXPECT_EQ(root->getMainWindow()->getTitle(), "renderWindow_1");
    EXPECT_EQ(root->getCurWindow(), root->getMainWindow());
    EXPECT_EQ(root->getMainWindow()->getWidth(), 320U);
    EXPECT_EQ(root->getMainWindow()->getHeight(), 200U);
    EXPECT_EQ(root->getMainWindow()->getSwapchain()->getWindowId(), 1U);
    ASSERT_EQ(root->getMainWindow()->getRenderPass()->getColorAttachments().size(), 1U);
    EXPECT_EQ(root->getMainWindow()->getRenderPass()->getColorAttachments()[0].format, gfx::Format::RGBA8);
    EXPECT_EQ(Root::getInstance(), root.get());
    EXPECT_EQ(root->createRenderWindowFromSystemWindow(0U), nullptr);
    EXPECT_EQ(root->createRenderWindowFromSystemWindow(9U), nullptr);
    EXPECT_NE(root->getDebugView(), nullptr);
}

// A system window the device can make no surface on (the window system refused one) gives no render window, and
// the root keeps no swapchain for it.
TEST_F(RootTest, AWindowTheDeviceMadeNoSurfaceOnGivesNoRenderWindow) {
    const size_t windows = root->getWindows().size();
    const size_t swapchains = device->getSwapchains().size();
    device->surfacesFail = true;
    EXPECT_EQ(root->createRenderWindowFromSystemWindow(2U), nullptr);
    EXPECT_EQ(root->getWindows().size(), windows);
    EXPECT_EQ(device->getSwapchains().size(), swapchains);
}

// Scripts may make a root without a device: it makes no windows of its own, and its frames count and collect
// cameras without acquiring, rendering or presenting anything.
TEST_F(RootTest, ARootWithoutADeviceMakesNothingAndItsFramesOnlyCount) {
    root.reset();
    Root bare(nullptr);
    bare.initialize();
    EXPECT_EQ(bare.getMainWindow(), nullptr);
    EXPECT_TRUE(bare.getWindows().empty());
    scene::IRenderWindowInfo info;
    info.width = 8;
    info.height = 8;
    scene::RenderWindow *window = bare.createWindow(info);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getFramebuffer(), nullptr);
    EXPECT_EQ(window->getWidth(), 1U);
    bare.setRenderPipeline(nullptr);
    for (int frame = 1; frame <= 5; ++frame) bare.frameMove(0.25F, frame);
    EXPECT_EQ(bare.getFps(), 5U);
    EXPECT_TRUE(log.empty());
}

TEST_F(RootTest, HiddenWindowLosesItsSurfaceAndResizeFindsItsWindow) {
    auto *main = static_cast<test::RotatableSwapchain *>(root->getMainWindow()->getSwapchain());
    event::EventBus::broadcast<WindowDestroyEvent>(1U);
    EXPECT_EQ(main->surfacesDestroyed, 1);
    event::EventBus::broadcast<WindowDestroyEvent>(5U);
    EXPECT_EQ(main->surfacesDestroyed, 1);

    root->resize(100, 80, 7U); // no swapchain of that window: nothing changes
    EXPECT_TRUE(main->resizes.empty());
    root->resize(100, 80, 1U);
    ASSERT_EQ(main->resizes.size(), 1U);
    EXPECT_EQ(root->getMainWindow()->getWidth(), 100U);

    // After destroy the handlers are cleared: the broadcast reaches no window.
    root->destroy();
    event::EventBus::broadcast<WindowDestroyEvent>(1U);
}

TEST_F(RootTest, FrameRunsThePipelineInPriorityOrder) {
    IntrusivePtr<RecordingPipeline> pipeline(new RecordingPipeline(&log));
    ASSERT_TRUE(root->setRenderPipeline(pipeline));
    EXPECT_EQ(pipeline->activatedWith, root->getMainWindow()->getSwapchain());
    EXPECT_NE(root->getPipeline(), nullptr);
    EXPECT_EQ(root->getCustomPipeline(), nullptr);

    scene::RenderScene *scene = root->createScene({"main"});
    scene::RenderWindow *other = nullptr;
    for (const auto &window : root->getWindows()) {
        if (window.get() != root->getMainWindow()) other = window.get();
    }
    // The main window comes first or second in the window list, depending on the platform's table; each window
    // lists its cameras by priority, and the frame sorts all of them stably by priority.
    auto a = camera("a1", 1, root->getMainWindow(), scene);
    auto b = camera("b1", 1, other, scene);
    auto c = camera("c0", 0, other, scene);
    auto d = camera("d2", 2, root->getMainWindow(), scene);
    const bool mainFirst = root->getWindows()[0].get() == root->getMainWindow();
    const std::string rendered = mainFirst ? "render c0 a1 b1 d2" : "render c0 b1 a1 d2";

    for (int frame = 0; frame < 2; ++frame) {
        log.clear();
        root->frameMove(0.016F, frame);
        EXPECT_EQ(log, (std::vector<std::string>{"acquire", "BeforeCommit", "BeforeRender", rendered, "AfterRender",
                                                 "present", "AfterPresent"}));
    }
    EXPECT_EQ(device->acquiredCounts, (std::vector<uint32_t>{2U, 2U}));
    EXPECT_EQ(root->getCameraList().size(), 4U);
}

TEST_F(RootTest, FrameWithoutPipelineOrCameraOnlyCountsUpdatesAndDestroys) {
    scene::RenderScene *scene = root->createScene({"main"});
    auto cam = camera("a", 0, root->getMainWindow(), scene);
    cam->getNode()->setPosition(Vec3(0.0F, 0.0F, 5.0F));
    bool gone = false;
    auto *doomed = new Doomed(&gone);
    doomed->_destroy();
    root->frameMove(0.5F, 0);
    EXPECT_TRUE(gone);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(root->getFrameCount(), 1U);
    EXPECT_NEAR(cam->getMatView().m[14], -5.0F, 1e-5); // the camera was updated from its node

    // With a pipeline but no enabled camera, still nothing is acquired or rendered.
    IntrusivePtr<RecordingPipeline> pipeline(new RecordingPipeline(&log));
    ASSERT_TRUE(root->setRenderPipeline(pipeline));
    scene->removeCamera(cam);
    log.clear();
    root->frameMove(0.5F, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(device->acquiredCounts.empty());
}

TEST_F(RootTest, FpsIsSampledOnceMoreThanASecondAccumulated) {
    for (int i = 0; i < 4; ++i) root->frameMove(0.25F, i);
    EXPECT_EQ(root->getFps(), 0U); // exactly 1.0 takes no sample
    EXPECT_EQ(root->getFrameCount(), 4U);
    root->frameMove(0.25F, 4);
    EXPECT_EQ(root->getFps(), 5U);
    EXPECT_EQ(root->getFrameCount(), 0U);
    EXPECT_FLOAT_EQ(root->getFpsTime(), 0.0F);
    EXPECT_FLOAT_EQ(root->getCumulativeTime(), 1.25F);
    EXPECT_FLOAT_EQ(root->getFrameTime(), 0.25F);
}

TEST_F(RootTest, DestroyReachesTheClassicPipelineOnceAndFreesOnlyTheBridge) {
    IntrusivePtr<RecordingPipeline> pipeline(new RecordingPipeline(&log));
    ASSERT_TRUE(root->setRenderPipeline(pipeline));
    EXPECT_EQ(pipeline->getPipelineRuntime(), root->getPipeline());
    root->destroy();
    EXPECT_EQ(pipeline->destroyed, 1) << "through the bridge only";
    EXPECT_EQ(root->getPipeline(), nullptr);
    EXPECT_EQ(pipeline->getReferenceCount(), 1); // the root dropped its reference; the test's keeps it alive
    EXPECT_EQ(pipeline->getPipelineRuntime(), nullptr); // no pointer to the freed bridge is left behind
    root->destroy();
    EXPECT_EQ(pipeline->destroyed, 1);
}

// A pipeline that fails to activate is dropped together with its bridge: the bridge only points at the pipeline,
// so a frame after the failure must not reach it.
TEST_F(RootTest, FailedActivationDropsThePipelineAndItsBridge) {
    IntrusivePtr<RecordingPipeline> pipeline(new RecordingPipeline(&log));
    pipeline->activation = false;
    EXPECT_FALSE(root->setRenderPipeline(pipeline));
    EXPECT_EQ(root->getPipeline(), nullptr);
    EXPECT_EQ(pipeline->getPipelineRuntime(), nullptr);
    EXPECT_EQ(pipeline->getReferenceCount(), 1);

    // The same with the root holding the only reference: the frame renders nothing and touches no freed object.
    auto *lone = new RecordingPipeline(&log);
    lone->activation = false;
    EXPECT_FALSE(root->setRenderPipeline(lone));
    scene::RenderScene *scene = root->createScene({"main"});
    auto cam = camera("a", 0, root->getMainWindow(), scene);
    log.clear();
    root->frameMove(0.1F, 0);
    EXPECT_TRUE(log.empty());

    // The deferred flag sticks once set; cluster shading needs the deferred pipeline and compute shaders.
    IntrusivePtr<pipeline::DeferredPipeline> deferred(new pipeline::DeferredPipeline());
    deferred->setClusterEnabled(true);
    deferred->setBloomEnabled(true);
    EXPECT_TRUE(root->setRenderPipeline(deferred));
    EXPECT_TRUE(root->isUsingDeferredPipeline());
    EXPECT_FALSE(deferred->getClusterEnabled());
    EXPECT_FALSE(deferred->getBloomEnabled());
    IntrusivePtr<pipeline::ForwardPipeline> forward(new pipeline::ForwardPipeline());
    EXPECT_TRUE(root->setRenderPipeline(forward));
    EXPECT_TRUE(root->isUsingDeferredPipeline());

    // No custom pipeline exists in this build: asking for it fails and leaves no runtime.
    EXPECT_FALSE(root->setRenderPipeline(nullptr));
    EXPECT_EQ(root->getPipeline(), nullptr);
}

TEST_F(RootTest, BridgeForwardsMacrosAndReadsOtherTypesAsAbsent) {
    IntrusivePtr<RecordingPipeline> pipeline(new RecordingPipeline(&log));
    ASSERT_TRUE(root->setRenderPipeline(pipeline));
    render::PipelineRuntime *runtime = root->getPipeline();
    runtime->setMacroInt("QZ_USE_FOG", 3);
    runtime->setValue("QZ_USE_HDR", true);
    runtime->setMacroString("NAME", "x");
    EXPECT_EQ(runtime->getMacroInt("QZ_USE_FOG"), 3);
    EXPECT_TRUE(runtime->getMacroBool("QZ_USE_HDR"));
    EXPECT_EQ(runtime->getMacroString("NAME"), "x");
    EXPECT_EQ(runtime->getMacroInt("NAME"), 0);
    EXPECT_EQ(runtime->getMacroString("QZ_USE_FOG"), "");
    EXPECT_FALSE(runtime->getMacroBool("MISSING"));
    EXPECT_FALSE(runtime->isOcclusionQueryEnabled());
    EXPECT_EQ(runtime->getGeometryRenderer(), nullptr);
    runtime->setShadingScale(0.5F);
    EXPECT_FLOAT_EQ(pipeline->getShadingScale(), 0.5F);
    runtime->resetRenderQueue(false);
    EXPECT_FALSE(pipeline->isRenderQueueReset());
    EXPECT_EQ(runtime->getPipelineSceneData(), pipeline->getPipelineSceneData());
}

TEST_F(RootTest, DestroyLightRemovesItFromItsListByType) {
    scene::RenderScene *scene = root->createScene({"main"});
    IntrusivePtr<scene::RangedDirectionalLight> ranged(new scene::RangedDirectionalLight());
    IntrusivePtr<scene::SphereLight> sphere(new scene::SphereLight());
    scene->addRangedDirLight(ranged);
    ranged->attachToScene(scene);
    scene->addSphereLight(sphere);
    IntrusivePtr<Node> node(new Node("light"));
    ranged->setNode(node);
    root->destroyLight(ranged);
    root->destroyLight(sphere);
    root->destroyLight(nullptr);
    EXPECT_TRUE(scene->getRangedDirLights().empty());
    EXPECT_TRUE(scene->getSphereLights().empty());
    EXPECT_EQ(ranged->getNode(), nullptr);
    EXPECT_EQ(sphere->getScene(), nullptr);
}

// The joint capacity is what the vertex uniform vectors leave after the other 74, three per joint, at most 256;
// a device with fewer than 74 gets none instead of a wrapped-around count.
TEST(RootJointCapacity, FollowsTheVertexUniformVectors) {
    struct Case {
        uint32_t vectors;
        uint32_t joints;
    };
    for (const Case c : {Case{256, 60}, Case{74, 0}, Case{73, 0}, Case{0, 0}, Case{4096, 256}, Case{842, 256}}) {
        test::FrameDevice *device = test::makeFrameDevice(1.0F, -1.0F, c.vectors);
        {
            Root root(device);
            root.initialize();
            EXPECT_EQ(pipeline::UBOSkinning::count, c.joints * 12U) << c.vectors;
            root.destroyWindows();
        }
        EXPECT_EQ(Root::getInstance(), nullptr);
        gfx::test::shutDown(device);
    }
}

} // namespace
} // namespace qz
