// The pipeline scene data (defaults, shadow framebuffers, the shading-scale guard) and the debug view, whose changes
// reach the active pipeline's "QZ_USE_DEBUG_VIEW" define through the root.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/PipelineTestSupport.h"
#include "scene/DebugView.h"
#include "scene/Light.h"
#include "scene/Shadows.h"

namespace qz::pipeline {
namespace {

// Nothing is activated before the reads, so each value comes from construction alone. Shadows
// start switched off with type NONE although the map size and colour already hold usable values.
TEST(PipelineSceneDataTest, StartsWithItsDefaults) {
    IntrusivePtr<PipelineSceneData> data(new PipelineSceneData());
    EXPECT_TRUE(data->isHDR());
    EXPECT_TRUE(data->getCSMSupported());
    EXPECT_FLOAT_EQ(data->getShadingScale(), 1.0F);
    EXPECT_TRUE(data->getRenderObjects().empty());
    EXPECT_TRUE(data->getValidPunctualLights().empty());
    ASSERT_NE(data->getCSMLayers(), nullptr);
    EXPECT_FALSE(data->getShadows()->isEnabled());
    EXPECT_EQ(data->getShadows()->getType(), scene::ShadowType::NONE);
    EXPECT_EQ(data->getShadows()->getSize().x, 1024.0F);
    // 0.298039 is an alpha of 76 out of 255 (76 / 255 = 0.2980392), and the tolerance covers the
    // digits the literal leaves out.
    EXPECT_NEAR(data->getShadows()->getShadowColor4f().w, 0.298039F, 1e-6F);
}

// Reference counts show who holds a framebuffer. The test's own pointer accounts for one
// reference, so a count of 1 means that the scene data holds none.
TEST(PipelineSceneDataTest, ShadowFramebufferIsReplacedPerLightAndDestroyEmptiesTheMap) {
    gfx::test::RecordingDevice device;
    ASSERT_TRUE(device.initialize({}));
    {
        // The inner scope makes the smart pointers let go of the scene data, framebuffers, texture
        // and render pass before device.destroy() runs below it.
        IntrusivePtr<PipelineSceneData> data(new PipelineSceneData());
        data->activate(&device);
        EXPECT_EQ(data->getDevice(), &device);
        IntrusivePtr<scene::DirectionalLight> light(new scene::DirectionalLight());
        gfx::RenderPassInfo passInfo;
        passInfo.colorAttachments.push_back(gfx::ColorAttachment{gfx::Format::R32F});
        IntrusivePtr<gfx::RenderPass> renderPass(device.createRenderPass(passInfo));
        IntrusivePtr<gfx::Texture> map(device.createTexture(gfx::TextureInfo{
            gfx::TextureType::TEX2D, gfx::TextureUsageBit::COLOR_ATTACHMENT, gfx::Format::R32F, 8, 8}));
        // Both framebuffers are built from the same description, so only their identity can tell
        // which of them the map holds.
        const gfx::FramebufferInfo framebufferInfo{renderPass, {map}};
        IntrusivePtr<gfx::Framebuffer> first(device.createFramebuffer(framebufferInfo));
        IntrusivePtr<gfx::Framebuffer> second(device.createFramebuffer(framebufferInfo));
        data->setShadowFramebuffer(light, first);
        data->setShadowFramebuffer(light, second);
        ASSERT_EQ(data->getShadowFramebufferMap().size(), 1U);
        EXPECT_EQ(data->getShadowFramebufferMap().at(light).get(), second.get());
        EXPECT_EQ(first->getReferenceCount(), 1) << "the map let the first one go";
        // Gives destroy() a punctual light to drop; without it the later check for an empty list
        // would pass on a list that never held anything.
        data->addValidPunctualLight(light);
        data->destroy();
        EXPECT_TRUE(data->getShadowFramebufferMap().empty());
        EXPECT_TRUE(data->getValidPunctualLights().empty());
        EXPECT_EQ(second->getReferenceCount(), 1);
    }
    device.destroy();
}

// A scale that is not a positive finite number would make the screen scale infinite and the targets empty or huge.
TEST(PipelineSceneDataTest, ShadingScaleThatIsNotPositiveAndFiniteIsRefused) {
    IntrusivePtr<PipelineSceneData> data(new PipelineSceneData());
    // 0.5 differs from the default of 1.0, so a refused scale that leaves the old value alone can
    // be told from one that resets it.
    data->setShadingScale(0.5F);
    // Each value gets past some simpler test: negative zero compares equal to zero, NaN makes
    // every ordered comparison false, so a check for scale <= 0 would let it through, and infinity
    // is greater than zero.
    const float refused[] = {0.0F, -0.0F, -2.0F, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()};
    for (float scale : refused) {
        // The log is captured anew for each scale, so a warning from one value cannot satisfy the
        // check for the next.
        const std::string log = gfx::test::captureLog([&] { data->setShadingScale(scale); });
        EXPECT_FLOAT_EQ(data->getShadingScale(), 0.5F) << scale;
        EXPECT_NE(log.find("[WARN]"), std::string::npos) << scale;
        EXPECT_NE(log.find("shadingScale"), std::string::npos) << log;
    }
    data->setShadingScale(2.0F);
    EXPECT_FLOAT_EQ(data->getShadingScale(), 2.0F);
}

// The type sums up the whole view: 0 when nothing departs from the defaults, 1 when a single mode
// is set, and 2 when only the composite settings, albedo lighting or cascade colouring differ. A
// single mode wins over the others.
TEST(DebugViewTest, TypeAndCompositeBits) {
    DebugView view;
    EXPECT_EQ(view.getType(), 0);
    EXPECT_FALSE(view.isEnabled());
    // Sixteen set bits, one for each composite mode from 0 to 15, so all of them start switched
    // on.
    EXPECT_EQ(view.getCompositeModeBits(), 0xFFFFU);

    const struct {
        const char *what;
        void (*change)(DebugView &);
        int32_t type;
    } cases[] = {
        {"single mode", [](DebugView &v) { v.setSingleMode(5); }, 1},
        {"single mode over cleared composites",
         [](DebugView &v) {
             // Cleared composites alone would make the type 2; the expected 1 shows that the
             // single mode takes precedence.
             v.enableAllCompositeMode(false);
             v.setSingleMode(2);
         },
         1},
        {"one composite mode off", [](DebugView &v) { v.enableCompositeMode(3, false); }, 2},
        {"mode 35 is bit 3", [](DebugView &v) { v.enableCompositeMode(35, false); }, 2},
        {"lighting without albedo", [](DebugView &v) { v.setLightingWithAlbedo(false); }, 2},
        {"cascade colouring", [](DebugView &v) { v.setCsmLayerColoration(true); }, 2},
        {"bit 16 is outside the composite view", [](DebugView &v) { v.enableCompositeMode(16, false); }, 0},
        {"off and on again",
         [](DebugView &v) {
             // Ending at 0 shows that the type follows from the current bits and not from the fact
             // that a setter was called.
             v.enableCompositeMode(7, false);
             v.enableCompositeMode(7, true);
         },
         0},
    };
    for (const auto &c : cases) {
        DebugView v;
        c.change(v);
        EXPECT_EQ(v.getType(), c.type) << c.what;
        // A setting that reset() forgot would keep the type above 0, so running it after each case
        // covers the single mode, the composite bits and both flags.
        v.reset();
        EXPECT_EQ(v.getType(), 0) << c.what << ", after reset";
    }
    // The loop worked on its own views, so this one still has its defaults. Mode numbers wrap at
    // 32: 35 - 32 = 3, hence bit 3 is the one cleared.
    view.enableCompositeMode(35, false);
    EXPECT_FALSE(view.isCompositeModeEnabled(3));
}

using DebugViewMacroTest = test::RootWithPipeline;

int32_t debugViewMacro(render::PipelineRuntime *runtime) { return runtime->getMacroInt(DebugView::MACRO_NAME); }

// The steps share one view and build on each other, so their order matters. Modes 3 and 4 stay off
// while the single mode is set, which is why clearing it brings the define back to 2 and not to 0.
TEST_F(DebugViewMacroTest, ChangesReachTheDefineAndRebuildOnlyWhenItChanges) {
    DebugView *view = root->getDebugView();
    ASSERT_NE(view, nullptr);
    // Counting entries tells a define that is absent from one that was written as 0. The first
    // step depends on this: its reset() has to write the 0 and cause one rebuild.
    EXPECT_EQ(runtime()->getMacros().count(DebugView::MACRO_NAME), 0U) << "the root's own reset writes nothing";

    const struct {
        const char *what;
        void (*change)(DebugView *);
        int32_t macro;
        int rebuilds; // since the step before
    } steps[] = {
        {"absent define is written", [](DebugView *v) { v->reset(); }, 0, 1},
        {"composite mode 3 off", [](DebugView *v) { v->enableCompositeMode(3, false); }, 2, 1},
        {"a second composite mode off keeps 2", [](DebugView *v) { v->enableCompositeMode(4, false); }, 2, 0},
        {"single mode", [](DebugView *v) { v->setSingleMode(5); }, 1, 1},
        {"same single mode again", [](DebugView *v) { v->setSingleMode(5); }, 1, 0},
        {"single mode cleared", [](DebugView *v) { v->setSingleMode(0); }, 2, 1},
        {"composites back on", [](DebugView *v) { v->enableAllCompositeMode(true); }, 0, 1},
    };
    for (const auto &s : steps) {
        const int before = pipeline->stateChanges;
        s.change(view);
        EXPECT_EQ(debugViewMacro(runtime()), s.macro) << s.what;
        EXPECT_EQ(pipeline->stateChanges - before, s.rebuilds) << s.what;
    }
}

TEST_F(DebugViewMacroTest, DefineOfAnotherTypeIsLeftAlone) {
    runtime()->setMacroBool(DebugView::MACRO_NAME, true);
    root->getDebugView()->setSingleMode(3);
    EXPECT_TRUE(runtime()->getMacroBool(DebugView::MACRO_NAME));
    // SetUp() zeroed the counter, so this covers both calls above: neither the bool written
    // directly nor the refused change of the debug view asks for a rebuild.
    EXPECT_EQ(pipeline->stateChanges, 0);
}

// No root is created here, so there is no pipeline to receive the define. The view must still keep
// its own state and return from type 1 to 0.
TEST(DebugViewWithoutRootTest, ChangesNeedNoPipeline) {
    DebugView view;
    view.setSingleMode(4);
    view.reset();
    EXPECT_EQ(view.getType(), 0);
}

} // namespace
} // namespace qz::pipeline
