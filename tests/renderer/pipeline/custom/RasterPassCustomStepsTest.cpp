// A raster pass whose custom behaviour names a registered callback, on the journal-writing stand-in device: the
// callback's begin and end stand for the render pass's begin and end, while the pass's resources are mounted, its
// sets built and its barriers before and after it recorded as for any pass; a name nobody registered leaves the
// built-in steps. The graph: three compute passes each write a storage image, and the raster pass samples the first
// one's (a split barrier that ends before the raster pass) while it draws into the window, which is handed over to
// presentation after it (a barrier after the raster pass).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/gfx-device/RenderPass.h"
#include "renderer/gfx-device/Swapchain.h"
#include "renderer/pipeline/custom/CustomPipelineOnStandIn.h"
#include "scene/RenderWindow.h"

namespace qz::render {
namespace {

class RasterPassCustomSteps : public CustomPipelineOnStandIn {
protected:
    void TearDown() override {
        ownFramebuffer = nullptr;
        ownPass = nullptr;
        root.reset();
        swapchain.reset();
        CustomPipelineOnStandIn::TearDown();
    }

    // `extra`: a second target of the raster pass alone, which only the pass's own mounting gives a texture.
    void build(const std::string &custom, const char *extra = "extra") {
        if (window == nullptr) {
            gfx::SwapchainInfo swapchainInfo;
            swapchainInfo.width = 64;
            swapchainInfo.height = 32;
            swapchain.reset(device->createSwapchain(swapchainInfo));
            scene::IRenderWindowInfo info;
            info.width = 64;
            info.height = 32;
            info.swapchain = swapchain.get();
            info.renderPassInfo.colorAttachments.push_back(gfx::ColorAttachment{gfx::Format::RGBA8});
            window = root->createWindow(info);
        }
        pipeline->beginSetup();
        for (const char *name : {"early", "b", "c"}) {
            pipeline->addStorageTexture(name, gfx::Format::RGBA8, 64, 32, kResidencyManaged);
        }
        pipeline->addRenderWindow("window", gfx::Format::RGBA8, 64, 32, window, "");
        pipeline->addRenderTarget(extra, gfx::Format::RGBA8, 64, 32, kResidencyManaged);
        for (const char *name : {"early", "b", "c"}) {
            std::unique_ptr<ComputePassBuilder>(pipeline->addComputePass("default"))
                ->addStorageImage(name, kAccessWrite, "image");
        }
        std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(64, 32, "default"));
        pass->setCustomBehavior(custom);
        pass->addRenderTarget("window", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{});
        pass->addRenderTarget(extra, gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{});
        pass->addTexture("early", "qz_spotShadowMap", nullptr, 0);
        std::unique_ptr<RenderQueueBuilder> queue(pass->addQueue(0, "default", ""));
        queue->setViewport(gfx::Viewport{0, 0, 16, 16, 0.0F, 1.0F});
        pipeline->endSetup();
    }

    // A callback that begins a render pass of its own on the pass's target `extra`, 8 pixels wide, and ends it.
    void registerOwnRenderPass(const std::string &name, const char *extra = "extra") {
        pipeline->customBehaviors.rasterPasses[name] = CustomCallback{
            [this, extra](const std::shared_ptr<void> &context, uint32_t v) {
                EXPECT_EQ(context, pipeline->customContext);
                ++begins;
                beganOn = v;
                // Mounting ran before the custom begin: the target has its device texture.
                gfx::Texture *target = pipeline->resourceGraph.textureOf(pipeline->resourceGraph.find(extra));
                ASSERT_NE(target, nullptr);
                gfx::RenderPassInfo info;
                info.colorAttachments.push_back(gfx::ColorAttachment{gfx::Format::RGBA8});
                ownPass = device->createRenderPass(info);
                gfx::FramebufferInfo fbInfo;
                fbInfo.renderPass = ownPass.get();
                fbInfo.colorTextures.push_back(target);
                ownFramebuffer = device->createFramebuffer(fbInfo);
                const gfx::Color clear{0.5F, 0, 0, 1};
                pipeline->commandBuffers[0]->beginRenderPass(ownPass.get(), ownFramebuffer.get(), gfx::Rect{0, 0, 8, 8},
                                                             &clear, 1.0F, 0, nullptr, 0);
            },
            [this](const std::shared_ptr<void> &, uint32_t v) {
                ++ends;
                EXPECT_EQ(v, beganOn);
                pipeline->commandBuffers[0]->endRenderPass();
                pipeline->commandBuffers[0]->insertMarker(gfx::MarkerInfo{"custom end", {}});
            }};
    }

    // The frame's barriers and render-pass steps, the first raster pass's own entries (from its render pass's
    // begin to its end and a custom step's marker) in `inside`, a token in their place in the list answered.
    static std::vector<std::string> around(const std::vector<std::string> &entries, std::vector<std::string> *inside) {
        std::vector<std::string> out;
        bool within = false;
        bool done = false;
        for (const std::string &e : entries) {
            const bool kept = e.rfind("barrier", 0) == 0 || e.rfind("beginRenderPass", 0) == 0 ||
                              e == "endRenderPass" || e.rfind("viewport", 0) == 0 || e.rfind("scissor", 0) == 0 ||
                              e.rfind("marker", 0) == 0;
            if (!kept) continue;
            if (!done && !within && e.rfind("beginRenderPass", 0) == 0) {
                within = true;
                out.emplace_back("the pass");
            }
            if (within || (done && e.rfind("marker", 0) == 0 && out.back() == "the pass")) {
                inside->push_back(e);
                if (e == "endRenderPass") {
                    within = false;
                    done = true;
                }
                continue;
            }
            // The pipeline's own render passes are new objects each frame the cache is emptied.
            out.push_back(e.rfind("beginRenderPass", 0) == 0 ? "beginRenderPass" : e);
        }
        return out;
    }

    std::unique_ptr<gfx::Swapchain> swapchain;
    scene::RenderWindow *window{nullptr};
    uint32_t begins{0};
    uint32_t ends{0};
    uint32_t beganOn{kNullId};
    IntrusivePtr<gfx::RenderPass> ownPass;
    IntrusivePtr<gfx::Framebuffer> ownFramebuffer;
};

TEST_F(RasterPassCustomSteps, ARegisteredCallbackBeginsAndEndsThePassInPlaceOfTheBuiltInSteps) {
    build("overlay");
    std::vector<std::string> builtInPass;
    const std::vector<std::string> builtIn = around(frame(), &builtInPass);
    EXPECT_EQ(pipeline->resourceGraph.renderPassCache.size(), 1U);

    pipeline->customContext = std::make_shared<int>(7);
    registerOwnRenderPass("overlay", "fresh");
    build("overlay", "fresh");
    ASSERT_EQ(pipeline->resourceGraph.textureOf(pipeline->resourceGraph.find("fresh")), nullptr);
    pipeline->resourceGraph.renderPassCache.clear();
    const std::vector<std::string> entries = frame();
    EXPECT_EQ(begins, 1U);
    EXPECT_EQ(ends, 1U);
    EXPECT_EQ(pipeline->renderGraph.kindOf(beganOn), 1U);
    // The pipeline made no render pass or framebuffer of its own.
    EXPECT_TRUE(pipeline->resourceGraph.renderPassCache.empty());
    std::vector<std::string> customPass;
    const std::vector<std::string> custom = around(entries, &customPass);
    // Around the pass, the same barriers in the same places: before it the end of the split barrier of the
    // storage image the first compute pass wrote, after it the window's hand-over to presentation.
    EXPECT_EQ(custom, builtIn);
    const auto pass = std::find(custom.begin(), custom.end(), "the pass");
    ASSERT_NE(pass, custom.end());
    ASSERT_NE(pass, custom.begin());
    EXPECT_EQ(*(pass - 1), "barrier") << "the barrier before the pass";
    ASSERT_NE(pass + 1, custom.end());
    EXPECT_EQ(*(pass + 1), "barrier") << "the barrier after the pass";
    // Within it, the callback's render pass and no built-in begin, viewport or scissor; the queue's viewport still
    // set, and not the pass's again on leaving the queue: the custom begin pushed none.
    const std::string own = "beginRenderPass " + gfx::test::id(ownPass.get()) + " " +
                            gfx::test::id(ownFramebuffer.get()) + " 8 clear 0.500000 1.000000 0 0";
    EXPECT_EQ(customPass, (std::vector<std::string>{own, "viewport 0 0 16 16", "endRenderPass", "marker custom end"}));
    ASSERT_EQ(builtInPass.size(), 6U);
    EXPECT_EQ(std::vector<std::string>(builtInPass.begin() + 1, builtInPass.end()),
              (std::vector<std::string>{"viewport 0 0 64 32", "scissor 0 0 64 32", "viewport 0 0 16 16",
                                        "viewport 0 0 64 32", "endRenderPass"}));
}

// The callback's render pass is the one the pass's subpasses move through.
TEST_F(RasterPassCustomSteps, TheSubpassesOfACustomPassMoveOnInTheCallbacksRenderPass) {
    registerOwnRenderPass("overlay");
    pipeline->beginSetup();
    for (const char *name : {"extra", "lit"}) {
        pipeline->addRenderTarget(name, gfx::Format::RGBA8, 64, 32, kResidencyManaged);
    }
    {
        std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(64, 32, "default"));
        pass->setCustomBehavior("overlay");
        std::unique_ptr<RenderSubpassBuilder> first(pass->addRenderSubpass(""));
        first->addRenderTarget("extra", kAccessWrite, "_", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
        std::unique_ptr<RenderSubpassBuilder> second(pass->addRenderSubpass(""));
        second->addRenderTarget("extra", kAccessRead, "_", gfx::LoadOp::LOAD, gfx::StoreOp::DISCARD, {});
        second->addRenderTarget("lit", kAccessWrite, "_", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
    }
    pipeline->endSetup();
    const std::vector<std::string> entries = frame();
    EXPECT_EQ(begins, 1U);
    EXPECT_EQ(count(entries, "beginRenderPass"), 1U);
    EXPECT_EQ(count(entries, "nextSubpass"), 1U);
    const auto at = [&](const std::string &prefix) {
        return std::find_if(entries.begin(), entries.end(),
                            [&](const std::string &e) { return e.rfind(prefix, 0) == 0; });
    };
    EXPECT_LT(at("beginRenderPass"), at("nextSubpass"));
    EXPECT_LT(at("nextSubpass"), at("endRenderPass"));
}

TEST_F(RasterPassCustomSteps, ANameWithNoRegisteredCallbackKeepsTheBuiltInSteps) {
    registerOwnRenderPass("overlay");
    for (const char *name : {"", "underlay"}) {
        SCOPED_TRACE(name);
        build(name);
        std::vector<std::string> within;
        around(frame(), &within);
        EXPECT_EQ(begins, 0U);
        EXPECT_EQ(ends, 0U);
        EXPECT_EQ(pipeline->resourceGraph.renderPassCache.size(), 1U);
        ASSERT_EQ(within.size(), 6U);
        EXPECT_EQ(within[0].rfind("beginRenderPass", 0), 0U);
        EXPECT_EQ(within[1], "viewport 0 0 64 32");
        EXPECT_EQ(within[5], "endRenderPass");
    }
}

} // namespace
} // namespace qz::render
