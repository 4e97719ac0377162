// The device render passes and framebuffers a frame makes for raster passes, on the journal-writing stand-in
// device: a G-buffer and lighting pass of two subpasses (the second reading the first's targets as inputs), a
// multisample pass with its resolve target, a depth-stencil view that clears one plane only, and the attachment
// barriers of the access graph carried into the render pass. Indices follow the attachment order of a render pass:
// colour attachments first, in the order subpasses first name them, then the depth-stencil attachment.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "renderer/gfx-agent/StandInDevice.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-device/RenderPass.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeExecutor.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "scene/Root.h"

namespace qz::render {
namespace {

using IndexList = std::vector<uint32_t>;

class RasterPassPlanExecution : public testing::Test {
protected:
    void SetUp() override {
        device->chooseCaps = [](gfx::DeviceCaps &caps) {
            caps.maxVertexUniformVectors = 1024;
            caps.maxFragmentUniformVectors = 1024;
            caps.uboOffsetAlignment = 256;
        };
        ASSERT_TRUE(device->initialize({}));
        const std::string bytes = test::layout::fixture("forward");
        module = Factory::init(device, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_NE(module, nullptr);
        root = std::make_unique<Root>(device);
        root->initialize();
        ASSERT_TRUE(root->setRenderPipeline(nullptr));
        pipeline = dynamic_cast<NativePipeline *>(root->getPipeline());
        ASSERT_NE(pipeline, nullptr);
    }
    void TearDown() override {
        root.reset();
        if (module != nullptr) Factory::destroy(module);
        gfx::test::shutDown(device);
    }

    // One frame; the journal entries it wrote.
    std::vector<std::string> frame() {
        const size_t from = device->journal.entries.size();
        executeRenderGraph(*pipeline, pipeline->renderGraph);
        const auto &all = device->journal.entries;
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
    }
    static size_t count(const std::vector<std::string> &entries, const std::string &prefix) {
        return static_cast<size_t>(std::count_if(entries.begin(), entries.end(),
                                                 [&](const std::string &e) { return e.rfind(prefix, 0) == 0; }));
    }
    // The one cached render pass and framebuffer.
    const RenderPassCacheEntry &onlyEntry() const {
        EXPECT_EQ(pipeline->resourceGraph.renderPassCache.size(), 1U);
        return pipeline->resourceGraph.renderPassCache.begin()->second;
    }
    gfx::Texture *textureOf(const char *name) const {
        return pipeline->resourceGraph.textureOf(pipeline->resourceGraph.find(name));
    }
    void addTarget(const char *name, gfx::SampleCount samples = gfx::SampleCount::X1) {
        pipeline->addRenderTarget(name, gfx::Format::RGBA8, 64, 32, kResidencyManaged);
        if (samples != gfx::SampleCount::X1) pipeline->updateResource(name, gfx::Format::RGBA8, 64, 32, 1, 1, 1, samples);
    }

    gfx::test::StandInDevice *device{new gfx::test::StandInDevice()};
    RenderingModule *module{nullptr};
    std::unique_ptr<Root> root;
    NativePipeline *pipeline{nullptr};
};

TEST_F(RasterPassPlanExecution, AGBufferAndLightingPassGetsTwoSubpassesTheSecondReadingTheFirstsTargets) {
    pipeline->beginSetup();
    addTarget("albedo");
    addTarget("normal");
    addTarget("lit");
    pipeline->addDepthStencil("ds", gfx::Format::DEPTH_STENCIL, 64, 32, kResidencyManaged);
    std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(64, 32, "default"));
    std::unique_ptr<RenderSubpassBuilder> gbuffer(pass->addRenderSubpass(""));
    gbuffer->addRenderTarget("albedo", kAccessWrite, "_", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {0.1F, 0, 0, 1});
    gbuffer->addRenderTarget("normal", kAccessWrite, "_", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {0, 0.2F, 0, 1});
    gbuffer->addDepthStencil("ds", kAccessWrite, "_", "_", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, 1.0F, 3, 6);
    std::unique_ptr<RenderSubpassBuilder> lighting(pass->addRenderSubpass(""));
    lighting->addRenderTarget("albedo", kAccessRead, "_", gfx::LoadOp::LOAD, gfx::StoreOp::DISCARD, {});
    lighting->addRenderTarget("normal", kAccessRead, "_", gfx::LoadOp::LOAD, gfx::StoreOp::DISCARD, {});
    lighting->addRenderTarget("lit", kAccessWrite, "_", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {0, 0, 0.3F, 1});
    pipeline->endSetup();

    const std::vector<std::string> entries = frame();
    EXPECT_EQ(count(entries, "beginRenderPass"), 1U);
    EXPECT_EQ(count(entries, "nextSubpass"), 1U);
    const RenderPassCacheEntry &entry = onlyEntry();
    const gfx::RenderPass &rp = *entry.renderPass;
    ASSERT_EQ(rp.getColorAttachments().size(), 3U);
    ASSERT_EQ(rp.getSubpasses().size(), 2U);
    // The G-buffer subpass writes albedo (0), normal (1) and the depth-stencil after the three colours (3).
    EXPECT_EQ(rp.getSubpasses()[0].colors, (IndexList{0, 1}));
    EXPECT_TRUE(rp.getSubpasses()[0].inputs.empty());
    EXPECT_EQ(rp.getSubpasses()[0].depthStencil, 3U);
    // The lighting subpass reads both as inputs and writes lit (2).
    EXPECT_EQ(rp.getSubpasses()[1].inputs, (IndexList{0, 1}));
    EXPECT_EQ(rp.getSubpasses()[1].colors, (IndexList{2}));
    EXPECT_FALSE(rp.getDependencies().empty());
    // The first subpass to name a target gives its load operation, the last its store operation.
    EXPECT_EQ(rp.getColorAttachments()[0].loadOp, gfx::LoadOp::CLEAR);
    EXPECT_EQ(rp.getColorAttachments()[0].storeOp, gfx::StoreOp::DISCARD);
    EXPECT_EQ(rp.getDepthStencilAttachment().format, gfx::Format::DEPTH_STENCIL);
    const gfx::Framebuffer &fb = *entry.framebuffer;
    EXPECT_EQ(fb.getColorTextures(),
              (std::vector<gfx::Texture *>{textureOf("albedo"), textureOf("normal"), textureOf("lit")}));
    EXPECT_EQ(fb.getDepthStencilTexture(), textureOf("ds"));
    ASSERT_EQ(entry.clearColors.size(), 3U);
    EXPECT_FLOAT_EQ(entry.clearColors[0].x, 0.1F);
    EXPECT_FLOAT_EQ(entry.clearColors[1].y, 0.2F);
    EXPECT_FLOAT_EQ(entry.clearColors[2].z, 0.3F);
    EXPECT_FLOAT_EQ(entry.clearDepth, 1.0F);
    EXPECT_EQ(entry.clearStencil, 3U);
    // Each attachment carries the transition of its accesses as a barrier of the render pass.
    for (const gfx::ColorAttachment &attachment : rp.getColorAttachments()) EXPECT_NE(attachment.barrier, nullptr);
    EXPECT_NE(rp.getDepthStencilAttachment().barrier, nullptr);
}

TEST_F(RasterPassPlanExecution, AMultisamplePassResolvesIntoItsTargetWithinTheRenderPass) {
    pipeline->beginSetup();
    addTarget("samples", gfx::SampleCount::X4);
    addTarget("target");
    std::unique_ptr<MultisampleRenderPassBuilder> pass(pipeline->addMultisampleRenderPass(64, 32, 4, 0, "default"));
    pass->addRenderTarget("samples", gfx::LoadOp::CLEAR, gfx::StoreOp::DISCARD, {0.5F, 0.25F, 0, 1});
    pass->resolveRenderTarget("samples", "target");
    pipeline->endSetup();

    const std::vector<std::string> entries = frame();
    EXPECT_EQ(count(entries, "beginRenderPass"), 1U);
    EXPECT_EQ(count(entries, "nextSubpass"), 0U);
    const RenderPassCacheEntry &entry = onlyEntry();
    const gfx::RenderPass &rp = *entry.renderPass;
    ASSERT_EQ(rp.getColorAttachments().size(), 2U);
    EXPECT_EQ(rp.getColorAttachments()[0].sampleCount, gfx::SampleCount::X4);
    EXPECT_EQ(rp.getColorAttachments()[1].sampleCount, gfx::SampleCount::X1);
    ASSERT_EQ(rp.getSubpasses().size(), 1U);
    EXPECT_EQ(rp.getSubpasses()[0].colors, (IndexList{0}));
    EXPECT_EQ(rp.getSubpasses()[0].resolves, (IndexList{1}));
    EXPECT_EQ(entry.framebuffer->getColorTextures(),
              (std::vector<gfx::Texture *>{textureOf("samples"), textureOf("target")}));
    // The resolve target is written whole by the resolve: it has no clear value of its own.
    ASSERT_EQ(entry.clearColors.size(), 2U);
    EXPECT_FLOAT_EQ(entry.clearColors[0].x, 0.5F);
    EXPECT_FLOAT_EQ(entry.clearColors[1].x, 0.0F);
    EXPECT_FLOAT_EQ(entry.clearColors[1].w, 0.0F);
}

TEST_F(RasterPassPlanExecution, ADepthStencilViewClearingOnePlaneLoadsTheOther) {
    struct Case {
        uint32_t clearFlags;
        gfx::LoadOp depth;
        gfx::LoadOp stencil;
    };
    const Case cases[] = {
        {6, gfx::LoadOp::CLEAR, gfx::LoadOp::CLEAR}, // depth and stencil
        {2, gfx::LoadOp::CLEAR, gfx::LoadOp::LOAD},  // depth only
        {4, gfx::LoadOp::LOAD, gfx::LoadOp::CLEAR},  // stencil only
    };
    for (const Case &c : cases) {
        pipeline->beginSetup();
        addTarget("colour");
        pipeline->addDepthStencil("ds", gfx::Format::DEPTH_STENCIL, 64, 32, kResidencyManaged);
        std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(64, 32, "default"));
        pass->addRenderTarget("colour", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
        pass->addDepthStencil("ds", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, 1.0F, 0, c.clearFlags);
        pipeline->endSetup();
        frame();
        const gfx::DepthStencilAttachment *ds = nullptr;
        for (const auto &[key, entry] : pipeline->resourceGraph.renderPassCache) {
            if (entry.key->attachments.begin()->second.clearFlags == 1 &&
                std::prev(entry.key->attachments.end())->second.clearFlags == c.clearFlags) {
                ds = &entry.renderPass->getDepthStencilAttachment();
            }
        }
        ASSERT_NE(ds, nullptr) << c.clearFlags;
        EXPECT_EQ(ds->depthLoadOp, c.depth) << c.clearFlags;
        EXPECT_EQ(ds->stencilLoadOp, c.stencil) << c.clearFlags;
        EXPECT_EQ(ds->depthStoreOp, gfx::StoreOp::STORE) << c.clearFlags;
        EXPECT_EQ(ds->stencilStoreOp, gfx::StoreOp::STORE) << c.clearFlags;
    }
}

} // namespace
} // namespace qz::render
