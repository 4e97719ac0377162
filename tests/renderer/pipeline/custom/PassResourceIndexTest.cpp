// The resources a pass or subpass of the custom pipeline views, by the descriptor id of the slot it reads each
// under, on the journal-writing stand-in device: a depth-stencil read through a view of one plane names that
// plane's view, and a subpass's input attachments follow from 128 in the order of their slot names (the depth and
// stencil slots of a depth-stencil naming its two planes), what it writes not among them. The index lasts a frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "renderer/gfx-agent/StandInDevice.h"
#include "renderer/pipeline/custom/CustomPipelineOnStandIn.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/custom/LayoutGraphUtils.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeExecutor.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "scene/Root.h"

namespace qz::render {
namespace {

class PassResourceIndexTest : public CustomPipelineOnStandIn {
protected:
    uint32_t id(const char *name) const { return pipeline->resourceGraph.find(name); }
    uint32_t slot(const char *name) const {
        const LayoutGraphData &g = static_cast<NativeProgramLibrary *>(getProgramLibrary())->layoutGraph;
        return g.descriptorIds.at(name);
    }

};

TEST_F(PassResourceIndexTest, PlaneViewsAndInputAttachmentsFrom128ByTheirSlotNames) {
    pipeline->beginSetup();
    for (const char *name : {"albedo", "normal", "lit", "shade"}) {
        pipeline->addRenderTarget(name, gfx::Format::RGBA8, 64, 32, kResidencyManaged);
    }
    pipeline->addDepthStencil("ds", gfx::Format::DEPTH_STENCIL, 64, 32, kResidencyManaged);
    pipeline->addDepthStencil("shadow", gfx::Format::DEPTH_STENCIL, 64, 32, kResidencyManaged);
    {
        std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(64, 32, "default"));
        pass->addRenderTarget("shade", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
        pass->addDepthStencil("shadow", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, 1.0F, 0, 7);
    }
    std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(64, 32, "default"));
    // Plane 1 of a depth-stencil is its stencil view.
    pass->addTexture("shadow", "qz_shadowMap", nullptr, 1);
    std::unique_ptr<RenderSubpassBuilder> gbuffer(pass->addRenderSubpass(""));
    gbuffer->addRenderTarget("albedo", kAccessWrite, "_", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
    gbuffer->addRenderTarget("normal", kAccessWrite, "_", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
    gbuffer->addDepthStencil("ds", kAccessWrite, "_", "_", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, 1.0F, 0, 7);
    std::unique_ptr<RenderSubpassBuilder> lighting(pass->addRenderSubpass(""));
    lighting->addRenderTarget("albedo", kAccessRead, "gb_b", gfx::LoadOp::LOAD, gfx::StoreOp::DISCARD, {});
    lighting->addRenderTarget("normal", kAccessRead, "gb_a", gfx::LoadOp::LOAD, gfx::StoreOp::DISCARD, {});
    lighting->addDepthStencil("ds", kAccessRead, "ds_d", "ds_s", gfx::LoadOp::LOAD, gfx::StoreOp::DISCARD, 1.0F, 0,
                              0);
    lighting->addRenderTarget("lit", kAccessWrite, "out", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
    // Plane 0 of a depth-stencil is its depth view.
    lighting->addTexture("shadow", "qz_spotShadowMap", nullptr, 0);
    std::unique_ptr<RenderQueueBuilder> queue(lighting->addQueue(0, "default", ""));
    queue->setFloat("testFloat", 1.0F);
    pipeline->endSetup();
    executeRenderGraph(*pipeline, pipeline->renderGraph);

    const auto &index = pipeline->renderContext.passResourceIndex;
    const uint32_t passVertex = pipeline->renderGraph.sortedVertices.at(1);
    ASSERT_TRUE(pipeline->renderGraph.holds<RasterPassTag>(passVertex));
    ASSERT_EQ(index.count(passVertex), 1U);
    EXPECT_EQ(index.at(passVertex), (PassResourceIndex{{slot("qz_shadowMap"), id("shadow/stencil")}}));

    uint32_t lightingVertex = kNullId;
    for (uint32_t v = 0; v < pipeline->renderGraph.numVertices(); ++v) {
        if (pipeline->renderGraph.holds<RasterSubpassTag>(v)) lightingVertex = v;
    }
    ASSERT_NE(lightingVertex, kNullId);
    ASSERT_EQ(index.count(lightingVertex), 1U);
    // Slot names in order: ds_d, ds_s, gb_a, gb_b; "out" is written, not read.
    EXPECT_EQ(index.at(lightingVertex), (PassResourceIndex{{slot("qz_spotShadowMap"), id("shadow/depth")},
                                                           {128, id("ds/depth")},
                                                           {129, id("ds/stencil")},
                                                           {130, id("normal")},
                                                           {131, id("albedo")}}));

    // The next frame starts from empty indexes: a graph without the subpass leaves its entry empty.
    pipeline->beginSetup();
    pipeline->endSetup();
    executeRenderGraph(*pipeline, pipeline->renderGraph);
    for (const auto &[vertex, entries] : pipeline->renderContext.passResourceIndex) EXPECT_TRUE(entries.empty());
}

} // namespace
} // namespace qz::render
