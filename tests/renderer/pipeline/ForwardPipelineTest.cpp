// The classic pipeline's shared values and the forward pipeline's frame: the constant header, render areas and
// scissors, clear colours, quads, the frame-counter collection, the default flows, the clear-flag load operations
// and target sizes of the forward pass, a frame on the journal-writing stand-in device, and destruction by the root.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "renderer/frame-graph/DeviceObjectPool.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/frame-graph/PresentTargets.h"
#include "renderer/gfx-agent/StandInDevice.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-device/Texture.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/PipelineTestSupport.h"
#include "renderer/pipeline/RenderFlow.h"
#include "renderer/pipeline/forward/ForwardFlow.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "renderer/pipeline/forward/ForwardQueues.h"
#include "renderer/pipeline/forward/ForwardStage.h"
#include "renderer/pipeline/reflection-probe/ReflectionProbeFlow.h"
#include "renderer/pipeline/shadow/ShadowFlow.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/Shadows.h"

namespace qz::pipeline {
namespace {

// The camera's clear-flag bits, one power of two each, so that cases combine them with an or. The
// sky-box bit is apart from the colour bit: a camera with kSkybox alone does not count as clearing
// its colour.
constexpr uint32_t kColor = 1;
constexpr uint32_t kDepth = 2;
constexpr uint32_t kStencil = 4;
constexpr uint32_t kSkybox = 8;

gfx::RenderPassInfo windowPass() {
    gfx::RenderPassInfo info;
    info.colorAttachments.push_back(gfx::ColorAttachment{gfx::Format::RGBA8});
    info.depthStencilAttachment.format = gfx::Format::DEPTH_STENCIL;
    return info;
}

// A root on a device of chosen capabilities with a forward pipeline made after it, and cameras on windows.
template <typename Device>
class ForwardFixture : public testing::Test {
protected:
    // Called by each test rather than from SetUp, so that a test can first choose the device's
    // capabilities and features, which the pipeline reads while it is activated by
    // setRenderPipeline.
    void start() {
        test::startRoot(device, root);
        // A fatal assertion inside startRoot leaves that helper but not this function; without the
        // check a pipeline would be made on a root that did not start.
        if (HasFatalFailure()) return;
        pipeline = new ForwardPipeline();
        ASSERT_TRUE(pipeline->initialize({}));
        ASSERT_TRUE(root->setRenderPipeline(pipeline));
        scene = root->createScene({"forward-scene"});
    }
    // The order matters: cameras go while the root that made their windows and scene still lives,
    // and the root goes before the fixture drops its own pipeline reference. The frame graph's
    // pools are reached through free functions and so outlive the pipeline; they are collected
    // before the device they took their objects from is shut down.
    void TearDown() override {
        cameras.clear();
        root.reset();
        pipeline = nullptr;
        framegraph::FrameGraph::gc(0);
        gfx::test::shutDown(device);
    }

    // Makes a new window for every camera, so cameras of one test never share a target. The
    // viewport is given in fractions of the window. The returned pointer is kept alive by the
    // cameras list and ends with TearDown.
    scene::Camera *camera(uint32_t width, uint32_t height, uint32_t clearFlags = kColor | kDepth | kStencil,
                          const Vec4 &viewport = Vec4(0.0F, 0.0F, 1.0F, 1.0F)) {
        scene::IRenderWindowInfo windowInfo;
        windowInfo.title = "forward";
        windowInfo.width = width;
        windowInfo.height = height;
        windowInfo.renderPassInfo = windowPass();
        scene::RenderWindow *window = root->createWindow(windowInfo);
        IntrusivePtr<scene::Camera> made(new scene::Camera(device));
        scene::ICameraInfo info;
        info.name = "camera";
        info.window = window;
        made->initialize(info);
        made->attachToScene(scene);
        made->setViewport(viewport);
        made->setClearFlag(clearFlags);
        // Four different channel values let a swapped channel show, and the alpha of 1 tells the
        // two users of this colour apart: getClearcolor answers alpha 0, the forward pass keeps
        // the 1.
        made->setClearColor(gfx::Color{0.25F, 0.5F, 0.75F, 1.0F});
        cameras.push_back(made);
        return made.get();
    }

    // The cast is unchecked and relies on the name belonging to a ForwardStage. A null result of
    // the lookup stays null through it, which is why tests assert on the pointer.
    ForwardStage *forwardStage() const {
        return static_cast<ForwardStage *>(pipeline->getRenderstageByName("ForwardStage"));
    }

    // Made with the fixture, before start, so that its capabilities can still be set; no smart
    // pointer holds it, and TearDown hands it to shutDown.
    Device *device{new Device()};
    std::unique_ptr<Root> root;
    IntrusivePtr<ForwardPipeline> pipeline;
    // Obtained from the root and held here without a reference, so it must not be used once the
    // root is gone.
    scene::RenderScene *scene{nullptr};
    std::vector<IntrusivePtr<scene::Camera>> cameras;
};

using ForwardPipelineValuesTest = ForwardFixture<gfx::test::RecordingDevice>;

TEST_F(ForwardPipelineValuesTest, ActivationWritesTheConstantHeaderOfTheDevice) {
    device->chosenCaps.maxVertexUniformVectors = 4096;
    device->chosenCaps.maxFragmentUniformVectors = 4096;
    device->chosenFeatures = {gfx::Feature::INPUT_ATTACHMENT_BENEFIT};
    // Both float formats can be sampled but not rendered to. That is enough for the float-texture
    // macros below to be on, but not for a float shadow map, whose format macro is therefore
    // expected to be 1.
    device->chosenFormatFeatures = {{gfx::Format::RGBA32F, gfx::FormatFeatureBit::SAMPLED_TEXTURE},
                                    {gfx::Format::R32F, gfx::FormatFeatureBit::SAMPLED_TEXTURE}};
    start();
    // The header is compared as one string, so the order of the defines, the leading newline and
    // the blanks after the last newline are all part of the expectation.
    EXPECT_EQ(pipeline->getConstantMacros(),
              "\n#define QZ_DEVICE_SUPPORT_FLOAT_TEXTURE 1\n#define QZ_ENABLE_CLUSTERED_LIGHT_CULLING 0\n"
              "#define QZ_DEVICE_MAX_VERTEX_UNIFORM_VECTORS 4096\n#define QZ_DEVICE_MAX_FRAGMENT_UNIFORM_VECTORS 4096\n"
              "#define QZ_DEVICE_CAN_BENEFIT_FROM_INPUT_ATTACHMENT 1\n#define QZ_PLATFORM_ANDROID_AND_WEBGL 0\n"
              "#define QZ_ENABLE_WEBGL_HIGHP_STRUCT_VALUES 0\n#define QZ_JOINT_UNIFORM_CAPACITY 256\n        ");
    const MacroRecord &macros = pipeline->getMacros();
    // The macro values are variants: get throws when another type is stored, and at throws when
    // the name is missing, so these lines check the presence and the type as well as the value.
    EXPECT_EQ(std::get<int32_t>(macros.at("QZ_PIPELINE_TYPE")), 0);
    EXPECT_TRUE(std::get<bool>(macros.at("QZ_SUPPORT_FLOAT_TEXTURE")));
    EXPECT_TRUE(std::get<bool>(macros.at("QZ_SUPPORT_CASCADED_SHADOW_MAP")));
    EXPECT_EQ(std::get<int32_t>(macros.at("QZ_SHADOWMAP_FORMAT")), 1) << "no renderable, sampleable R32F";
    ASSERT_EQ(pipeline->getCommandBuffers().size(), 1U);
    EXPECT_EQ(pipeline->getCommandBuffers()[0], device->getCommandBuffer());
    EXPECT_NE(pipeline->getQuadIndexBuffer(), nullptr);
    EXPECT_EQ(RenderPipeline::getInstance(), pipeline.get());
}

TEST_F(ForwardPipelineValuesTest, RenderAreasScissorsAndViewportsFollowTheWindowAndTheShadingScale) {
    start();
    const scene::Camera *half = camera(1280, 720, kColor, Vec4(0.0F, 0.0F, 0.5F, 1.0F));
    const struct {
        float scale;
        gfx::Rect scissor;
    } cases[] = {{1.0F, {0, 0, 640, 720}}, {0.5F, {0, 0, 320, 360}}};
    // The camera covers the left half of a 1280 x 720 window, an area of 640 x 720 at either
    // scale. At scale 0.5 the scissor and the viewport shrink to 320 x 360, and both must agree,
    // or drawing would be cut off or stretched.
    for (const auto &c : cases) {
        pipeline->setShadingScale(c.scale);
        const gfx::Rect area = RenderPipeline::getRenderArea(half);
        EXPECT_EQ(area.x, 0);
        EXPECT_EQ(area.width, 640U) << "the area ignores the scale";
        EXPECT_EQ(area.height, 720U);
        const gfx::Rect scissor = pipeline->getScissor(half);
        EXPECT_EQ(scissor.width, c.scissor.width) << c.scale;
        EXPECT_EQ(scissor.height, c.scissor.height) << c.scale;
        const gfx::Viewport vp = pipeline->getViewport(half);
        EXPECT_EQ(vp.width, c.scissor.width);
        EXPECT_EQ(vp.height, c.scissor.height);
        EXPECT_EQ(vp.minDepth, 0.0F);
        EXPECT_EQ(vp.maxDepth, 1.0F);
    }
    // An offset area truncates each product toward zero.
    const scene::Camera *offset = camera(1280, 720, kColor, Vec4(0.3F, 0.55F, 0.35F, 0.45F));
    // The products are 1280 x 0.3 = 384, 720 x 0.55 = 396, 1280 x 0.35 = 448 and 720 x 0.45 = 324.
    // The last two depend on float arithmetic: 0.35F lies just below 0.35, so its product in
    // double is about 447.99999 and would truncate to 447, while float rounds it to 448 first.
    const gfx::Rect area = RenderPipeline::getRenderArea(offset);
    EXPECT_EQ(area.x, 384);
    EXPECT_EQ(area.y, 396);
    EXPECT_EQ(area.width, 448U);
    EXPECT_EQ(area.height, 324U);
}

TEST_F(ForwardPipelineValuesTest, TheClearColourHasAlphaZeroAndIsBlackWithoutTheColourBit) {
    start();
    const struct {
        uint32_t flags;
        gfx::Color expected;
    } cases[] = {{kColor | kDepth, {0.25F, 0.5F, 0.75F, 0.0F}}, {kDepth | kStencil, {0.0F, 0.0F, 0.0F, 0.0F}},
                 {kSkybox, {0.0F, 0.0F, 0.0F, 0.0F}}};
    for (const auto &c : cases) {
        // Every case uses the fixture's clear colour, so black comes from the missing colour bit
        // and not from the camera. The sky-box case shows that kSkybox does not stand in for that
        // bit.
        const gfx::Color color = RenderPipeline::getClearcolor(camera(64, 64, c.flags));
        EXPECT_EQ(color.x, c.expected.x) << c.flags;
        EXPECT_EQ(color.y, c.expected.y) << c.flags;
        EXPECT_EQ(color.z, c.expected.z) << c.flags;
        EXPECT_EQ(color.w, 0.0F) << c.flags;
    }
}

TEST_F(ForwardPipelineValuesTest, QuadUvsFollowTheSignOfYAndQuadsAreCachedPerArea) {
    const struct {
        float signY;
        float topV;
        float bottomV;
    } cases[] = {{-1.0F, 0.25F, 0.75F}, {1.0F, 0.75F, 0.25F}};
    device->chosenCaps.screenSpaceSignY = cases[0].signY;
    start();
    for (const auto &c : cases) {
        // Changes the capabilities of the running device, past the const of the getter. The second
        // case can pass only if genQuadVertexData reads the sign at the call instead of keeping
        // the one seen at activation.
        const_cast<gfx::DeviceCaps &>(device->getCapabilities()).screenSpaceSignY = c.signY;
        std::array<float, 16> data{};
        pipeline->genQuadVertexData(Vec4(0.5F, 0.25F, 0.5F, 0.5F), data);
        // Four vertices of x, y, u, v, the bottom pair first. The area starts at (0.5, 0.25) and
        // is 0.5 wide and high, so u runs from 0.5 to 1 and v from 0.25 to 0.75; a sign of -1
        // gives the bottom vertices the larger v, a sign of 1 the smaller.
        const std::array<float, 16> expected{-1.0F, -1.0F, 0.5F, c.bottomV, 1.0F, -1.0F, 1.0F, c.bottomV,
                                             -1.0F, 1.0F,  0.5F, c.topV,    1.0F, 1.0F,  1.0F, c.topV};
        EXPECT_EQ(data, expected) << c.signY;
    }
    camera(100, 50);
    pipeline->ensureEnoughSize({cameras.back().get()});
    gfx::InputAssembler *whole = pipeline->getIAByRenderArea({0, 0, 100, 50});
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(pipeline->getIAByRenderArea({0, 0, 100, 50}), whole);
    EXPECT_NE(pipeline->getIAByRenderArea({0, 0, 50, 50}), whole);
    // Three lookups over two different areas leave two quads, so the repeated area added none.
    EXPECT_EQ(pipeline->getQuadCount(), 2U);

    // A device destroyed under the pipeline makes no quad any more; the cached ones stay.
    device->destroy();
    // The area has to be one not asked for before, since a cached area is answered without making
    // anything on the device.
    EXPECT_EQ(pipeline->getIAByRenderArea({0, 0, 25, 50}), nullptr);
    IntrusivePtr<gfx::Buffer> vertexBuffer;
    IntrusivePtr<gfx::InputAssembler> inputAssembler;
    EXPECT_FALSE(pipeline->createQuadInputAssembler(nullptr, vertexBuffer, inputAssembler));
    EXPECT_EQ(vertexBuffer, nullptr);
    EXPECT_EQ(pipeline->getIAByRenderArea({0, 0, 100, 50}), whole);
}

TEST_F(ForwardPipelineValuesTest, InitialisingWithoutFlowsGivesTheShadowProbeAndForwardFlows) {
    start();
    std::vector<std::string> names;
    for (const auto &flow : pipeline->getFlows()) names.push_back(flow->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"ShadowFlow", "ReflectionProbeFlow", "ForwardFlow"}));
    const RenderFlow *forward = pipeline->getFlows()[2].get();
    EXPECT_TRUE(forward->isResourceOwner());
    EXPECT_FALSE(pipeline->getFlows()[1]->isResourceOwner());
    ForwardStage *stage = forwardStage();
    ASSERT_NE(stage, nullptr);
    ASSERT_EQ(stage->getRenderQueues().size(), 2U);
    EXPECT_FALSE(stage->getRenderQueues()[0]->isTransparent());
    EXPECT_TRUE(stage->getRenderQueues()[1]->isTransparent());
    // Phase ids are bits and a queue takes a mask of them, so the transparent queue accepts passes
    // of either phase. This is how planar shadows come to be drawn after the opaque queue.
    EXPECT_EQ(stage->getRenderQueues()[1]->getPhases(), getPhaseID("default") | getPhaseID("planarShadow"));
    ASSERT_NE(stage->getAdditiveLightQueue(), nullptr);
    EXPECT_EQ(stage->getAdditiveLightQueue()->getLightBufferCount(), 16U);

    IntrusivePtr<RenderFlow> own(new ForwardFlow());
    own->initialize(ForwardFlow::getInitializeInfo());
    IntrusivePtr<ForwardPipeline> given(new ForwardPipeline());
    // A list with one flow is kept as given, down to the same pointer, and none of the three
    // default flows is added to it.
    given->initialize({0, {own}});
    ASSERT_EQ(given->getFlows().size(), 1U);
    EXPECT_EQ(given->getFlows()[0], own);
    // This pipeline was never set on the root, so nothing else destroys it; destroying must also
    // work without an activation before it.
    given->destroy();
}

// The forward pass as its setup declares it, before the graph compiles: load operations by clear flags, and the
// target size and usage by the shading scale.
TEST_F(ForwardPipelineValuesTest, ClearFlagsAndShadingScaleShapeTheForwardPass) {
    start();
    // Without the colour bit the old colour is loaded, unless the sky box is to fill the target,
    // when it may be discarded. The depth-stencil attachment has a single load operation here: it
    // clears when both bits are set, and with the depth bit alone it loads, so that the stencil is
    // not lost.
    const struct {
        uint32_t flags;
        float scale;
        gfx::LoadOp color;
        gfx::LoadOp depth;
        uint32_t width, height;
    } cases[] = {
        {kColor | kDepth | kStencil, 1.0F, gfx::LoadOp::CLEAR, gfx::LoadOp::CLEAR, 1280, 720},
        {kDepth | kStencil, 1.0F, gfx::LoadOp::LOAD, gfx::LoadOp::CLEAR, 1280, 720},
        {kDepth | kStencil | kSkybox, 1.0F, gfx::LoadOp::DISCARD, gfx::LoadOp::CLEAR, 1280, 720},
        {kColor | kDepth, 1.0F, gfx::LoadOp::CLEAR, gfx::LoadOp::LOAD, 1280, 720},
        {kColor | kDepth | kStencil, 0.5F, gfx::LoadOp::CLEAR, gfx::LoadOp::CLEAR, 640, 360},
    };
    framegraph::FrameGraph &graph = pipeline->getFrameGraph();
    for (const auto &c : cases) {
        pipeline->setShadingScale(c.scale);
        scene::Camera *cam = camera(1280, 720, c.flags);
        // Rendering the stage directly, not through the pipeline, leaves the declared passes in
        // the graph, where they can be read before anything is compiled or executed.
        forwardStage()->render(cam);
        ASSERT_EQ(graph.getPasses().size(), 2U) << "the forward pass and the present";
        const framegraph::PassRecord &pass = *graph.getPasses()[0];
        ASSERT_EQ(pass.attachments.size(), 2U);
        EXPECT_EQ(pass.attachments[0].desc.loadOp, c.color) << c.flags;
        EXPECT_EQ(pass.attachments[1].desc.loadOp, c.depth) << c.flags;
        EXPECT_EQ(pass.attachments[0].desc.clearColor.w, 1.0F) << "the camera's alpha";
        // The cast relies on the colour texture being the first resource entered in the graph; the
        // entry's base type does not tell what kind of resource it describes.
        const auto *color = static_cast<const framegraph::ResourceEntry<framegraph::Texture> *>(
            graph.getResources()[0].get());
        EXPECT_EQ(color->desc.width, c.width);
        EXPECT_EQ(color->desc.height, c.height);
        // A scaled target is drawn apart from the window and copied into it by a blit, so it has
        // to be a transfer source. At scale 1 there is no blit, and the usage bit stays off.
        EXPECT_EQ(gfx::hasFlag(color->desc.usage, gfx::TextureUsageBit::TRANSFER_SRC), c.scale != 1.0F);
        // Empties the graph for the next case; otherwise the passes would add up, and index 0
        // would still be the pass of the first case.
        graph.reset();
    }
}

TEST_F(ForwardPipelineValuesTest, TheFramesGraphPoolsAreCollectedEvery1800Renders) {
    start();
    framegraph::TexturePool &pool = framegraph::texturePool();
    gfx::TextureInfo info;
    info.usage = gfx::TextureUsageBit::COLOR_ATTACHMENT;
    info.format = gfx::Format::RGBA8;
    info.width = info.height = 8;
    gfx::Texture *idle = pool.request(info);
    pool.release(idle);
    // Ages the idle texture by a whole interval by hand, because the loop below may run just a few
    // renders, too few to make it old by themselves.
    for (uint32_t i = 0; i < RenderPipeline::kGcInterval; ++i) pool.tick();
    // The render counter is static, so earlier tests in the same process may have moved it. The
    // loop stops one render short of the next multiple of 1800: from a count of 5 it goes on to
    // 1799, and the render after the loop is the 1800th.
    while ((RenderPipeline::getRenderedFrames() + 1) % RenderPipeline::kGcInterval != 0) {
        // The qualified name calls the base class's render and not the forward pipeline's
        // override, so the count moves on without drawing a frame.
        pipeline->RenderPipeline::render({});
        ASSERT_TRUE(pool.contains(idle));
    }
    pipeline->RenderPipeline::render({});
    EXPECT_FALSE(pool.contains(idle)) << "collected on the 1800th render";
}

TEST_F(ForwardPipelineValuesTest, TheRootDestroysItsPipelineOnceAndAgainNothingHappens) {
    start();
    // This reference keeps the pipeline object alive after the root has destroyed it, so that its
    // emptied state can be examined.
    IntrusivePtr<ForwardPipeline> keep = pipeline;
    ForwardStage *stage = forwardStage();
    ASSERT_NE(stage, nullptr);
    root->destroy();
    EXPECT_EQ(keep->getGlobalDSManager(), nullptr);
    EXPECT_EQ(keep->getPipelineUBO(), nullptr);
    EXPECT_TRUE(keep->getFlows().empty());
    EXPECT_TRUE(keep->destroy()) << "a second destroy finds nothing left to free";
}

// A frame on the journal-writing stand-in device: one "forwardPass" render pass straight into the window and a
// present without blit; the next frame is the same and makes no device object, pipeline state or pooled object.
class ForwardFrameTest : public ForwardFixture<gfx::test::StandInDevice> {
protected:
    // The journal of one frame from its render pass on (the per-frame blocks upload before it).
    std::vector<std::string> frame(scene::Camera *cam) {
        // The journal grows through the whole test, so its length before the render marks where
        // this frame's entries start.
        const size_t from = device->journal.entries.size();
        pipeline->render({cam});
        std::vector<std::string> entries(device->journal.entries.begin() + static_cast<std::ptrdiff_t>(from),
                                         device->journal.entries.end());
        auto begin = std::find_if(entries.begin(), entries.end(),
                                  [](const std::string &e) { return e.rfind("beginRenderPass", 0) == 0; });
        // Iterators do not convert to strings, so the braces choose the vector's range
        // constructor. A frame without a render pass gives an empty vector.
        return {begin, entries.end()};
    }
    static std::vector<std::string> only(const std::vector<std::string> &entries, const std::string &prefix) {
        std::vector<std::string> out;
        for (const auto &e : entries) {
            // A backward search from position 0 can match nowhere but at the start, which makes
            // this a prefix test.
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        }
        return out;
    }
};

TEST_F(ForwardFrameTest, AFrameIsOneForwardPassPresentedByMoveAndTheNextIsTheSame) {
    start();
    scene::Camera *cam = camera(64, 64);
    const std::vector<std::string> first = frame(cam);
    EXPECT_EQ(only(first, "beginRenderPass").size(), 1U);
    EXPECT_EQ(only(first, "endRenderPass").size(), 1U);
    EXPECT_TRUE(only(first, "blit").empty());
    EXPECT_EQ(only(first, "viewport"), std::vector<std::string>{"viewport 0 0 64 64"});
    EXPECT_EQ(first.back(), "submit " + gfx::test::id(device->getCommandBuffer()));
    const gfx::Texture *windowColor = cam->getWindow()->getFramebuffer()->getColorTextures()[0];
    EXPECT_TRUE(framegraph::PresentTargets::instance().contains(windowColor));

    // Peeking does not use up an id, so an unchanged value after the second frame proves that no
    // device object was made in between, even one that was freed again.
    const uint32_t nextObject = gfx::GFXObject::peekNextObjectID();
    const size_t pooled = framegraph::texturePool().size() + framegraph::renderPassPool().size() +
                          framegraph::framebufferPool().size();
    const std::vector<std::string> second = frame(cam);
    // Journal entries carry object ids, so equal journals mean that the second frame used the very
    // same objects, not merely the same calls.
    EXPECT_EQ(second, first);
    EXPECT_EQ(gfx::GFXObject::peekNextObjectID(), nextObject) << "no device object, pipeline state included";
    EXPECT_EQ(framegraph::texturePool().size() + framegraph::renderPassPool().size() +
                  framegraph::framebufferPool().size(),
              pooled);
}

TEST_F(ForwardFrameTest, AScaledFrameIsBlittedIntoTheWindow) {
    start();
    pipeline->setShadingScale(0.5F);
    scene::Camera *cam = camera(64, 64);
    const std::vector<std::string> entries = frame(cam);
    ASSERT_EQ(only(entries, "blit").size(), 1U);
    EXPECT_NE(only(entries, "blit")[0].find("32x32->64x64"), std::string::npos) << only(entries, "blit")[0];
}

// A shadow stage clears its light's map once, in white over the camera's share of the map, and not again until
// something is drawn into it; without a light or framebuffer it does nothing.
TEST_F(ForwardFrameTest, AShadowStageClearsItsLightsMapOnce) {
    start();
    scene::Camera *cam = camera(64, 64, kColor | kDepth | kStencil, Vec4(0.0F, 0.0F, 0.5F, 1.0F));
    IntrusivePtr<ShadowStage> stage(new ShadowStage());
    stage->initialize(ShadowStage::getInitializeInfo());
    stage->activate(pipeline.get(), nullptr);
    IntrusivePtr<scene::DirectionalLight> light(new scene::DirectionalLight());
    // The window's framebuffer serves as the shadow map, as the stage needs no more than a
    // framebuffer to clear.
    gfx::Framebuffer *map = cam->getWindow()->getFramebuffer();
    // Counts the render passes begun while the given action runs, which is the number of clears it
    // made.
    const auto clears = [&](auto &&act) {
        const size_t from = device->journal.entries.size();
        act();
        size_t n = 0;
        for (size_t i = from; i < device->journal.entries.size(); ++i) {
            n += device->journal.entries[i].rfind("beginRenderPass", 0) == 0 ? 1 : 0;
        }
        return n;
    };
    stage->setUsage(pipeline->getDescriptorSet(), nullptr, map);
    EXPECT_EQ(clears([&] { stage->clearFramebuffer(cam); }), 0U) << "no light";
    stage->setUsage(pipeline->getDescriptorSet(), light.get(), map);
    const size_t from = device->journal.entries.size();
    stage->clearFramebuffer(cam);
    // The width comes from the shadows' configured map size and not from the 64 pixels of this
    // framebuffer; the camera's viewport covers half of it, hence the factor 0.5.
    const auto width = static_cast<uint32_t>(pipeline->getPipelineSceneData()->getShadows()->getSize().x * 0.5F);
    const std::string expected = "beginRenderPass " + gfx::test::id(map->getRenderPass()) + " " +
                                 gfx::test::id(map) + " " + std::to_string(width) + " clear 1.000000";
    // Guards the two reads below: the clear must have written at least a begin and an end entry.
    ASSERT_GT(device->journal.entries.size(), from + 1);
    EXPECT_EQ(device->journal.entries[from].rfind(expected, 0), 0U) << device->journal.entries[from];
    EXPECT_EQ(device->journal.entries[from + 1], "endRenderPass");
    EXPECT_EQ(clears([&] { stage->clearFramebuffer(cam); }), 0U) << "already clear";
    // The stage remembers that its map is clear, and activating it again resets that memory, so
    // the same call that just did nothing begins one pass again.
    stage->activate(pipeline.get(), nullptr);
    EXPECT_EQ(clears([&] { stage->clearFramebuffer(cam); }), 1U) << "activation forgets the clear";
}

} // namespace
} // namespace qz::pipeline
