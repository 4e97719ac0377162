// The frame's resource access graph, the render-pass plans of raster passes, the barriers computed from the access
// histories and the dispatcher's ordering with reordering on, for graphs the pipeline's builders make on the
// journal-writing stand-in device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "renderer/gfx-agent/StandInDevice.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeBuilders.h"
#include "renderer/pipeline/custom/NativeDispatcher.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "scene/Root.h"

namespace qz::render {
namespace {

bool hasEdge(const ResourceAccessGraph &g, uint32_t from, uint32_t to) {
    const auto &out = g.vertices[from].outEdges;
    return std::find(out.begin(), out.end(), to) != out.end();
}

class AccessGraph : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device->initialize({}));
        const std::string bytes = test::layout::fixture("forward");
        module = Factory::init(device, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_NE(module, nullptr);
        root = std::make_unique<Root>(device);
        root->initialize();
        ASSERT_TRUE(root->setRenderPipeline(nullptr));
        pipeline = dynamic_cast<NativePipeline *>(root->getPipeline());
        ASSERT_NE(pipeline, nullptr);
        pipeline->beginSetup();
    }
    void TearDown() override {
        root.reset();
        if (module != nullptr) Factory::destroy(module);
        gfx::test::shutDown(device);
    }

    std::unique_ptr<RenderGraphDispatcher> dispatch(bool reorder = false) {
        pipeline->endSetup();
        auto d = std::make_unique<RenderGraphDispatcher>(pipeline->resourceGraph, pipeline->renderGraph,
                                                         pipeline->layoutGraph());
        d->setEnablePassReorder(reorder);
        d->dispatch();
        return d;
    }
    // A raster pass drawing into the target, sampling the textures under the spot shadow map's slot.
    void rasterPass(const std::string &target, const std::vector<std::string> &sampled = {}) {
        std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(32, 32, "default"));
        pass->addRenderTarget(target, gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{});
        for (const std::string &name : sampled) pass->addTexture(name, "qz_spotShadowMap", nullptr, 0);
    }
    // A compute pass writing storage images and reading textures.
    void computePass(const std::vector<std::string> &written, const std::vector<std::string> &read = {}) {
        std::unique_ptr<ComputePassBuilder> pass(pipeline->addComputePass("default"));
        for (const std::string &name : written) pass->addStorageImage(name, kAccessWrite, "image");
        for (const std::string &name : read) pass->addTexture(name, "qz_spotShadowMap", nullptr, 0);
    }
    uint32_t storage(const std::string &name, uint8_t residency = kResidencyManaged) {
        return pipeline->addStorageTexture(name, gfx::Format::RGBA8, 32, 32, residency);
    }
    uint32_t window(const std::string &name) {
        ResourceDesc desc;
        desc.dimension = 2;
        desc.width = 32;
        desc.height = 32;
        desc.depthOrArraySize = 1;
        desc.mipLevels = 1;
        desc.format = gfx::Format::RGBA8;
        desc.flags = 0x10;
        return addVertex(SwapchainTag{}, name, desc, kResidencyBackbuffer, SwapchainData{}, pipeline->resourceGraph);
    }

    gfx::test::StandInDevice *device{new gfx::test::StandInDevice()};
    RenderingModule *module{nullptr};
    std::unique_ptr<Root> root;
    NativePipeline *pipeline{nullptr};
};

TEST_F(AccessGraph, AFrameWithoutPassesHasTheStartAndPresentVerticesOnly) {
    const auto d = dispatch();
    const ResourceAccessGraph &g = d->accessGraph;
    EXPECT_EQ(g.passOrder, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(g.passID, (std::vector<uint32_t>{kStartPassID, kPresentPassID}));
    EXPECT_EQ(g.presentVertex, 1U);
    EXPECT_TRUE(g.vertices[0].outEdges.empty() && g.vertices[1].inEdges.empty());
    EXPECT_TRUE(g.accessHistory.empty());
}

TEST_F(AccessGraph, AccessesMakePassesWaitForTheConflictingPassOnly) {
    pipeline->addRenderTarget("shadow", gfx::Format::RGBA8, 32, 32, kResidencyManaged);
    pipeline->addRenderTarget("a", gfx::Format::RGBA8, 32, 32, kResidencyManaged);
    pipeline->addRenderTarget("b", gfx::Format::RGBA8, 32, 32, kResidencyManaged);
    rasterPass("shadow");
    rasterPass("a", {"shadow"});
    rasterPass("b", {"shadow"});
    const auto d = dispatch();
    const ResourceAccessGraph &g = d->accessGraph;
    ASSERT_EQ(g.numVertices(), 5U);

    // The first access: the start vertex with the state before the frame, then the pass; the pass follows it.
    // Both readers come after.
    const auto &history = g.accessHistory.at("shadow");
    ASSERT_EQ(history.size(), 4U);
    EXPECT_EQ(history.begin()->first, 0U);
    EXPECT_EQ(history.begin()->second.accessFlags, 0U);
    EXPECT_EQ(std::next(history.begin())->first, 1U);
    EXPECT_FALSE(isReadOnlyAccess(std::next(history.begin())->second.accessFlags));
    EXPECT_TRUE(hasEdge(g, 0, 1));

    // Both readers depend on the writer and not on each other; the sampled flags are a read.
    EXPECT_TRUE(hasEdge(g, 1, 2));
    EXPECT_TRUE(hasEdge(g, 1, 3));
    EXPECT_FALSE(hasEdge(g, 2, 3));
    EXPECT_TRUE(isReadOnlyAccess(g.accesses[2].at("shadow").accessFlags));
    EXPECT_EQ(g.accesses[2].at("shadow").accessFlags, g.accesses[3].at("shadow").accessFlags);
    EXPECT_EQ(g.passOrder, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(d->dependencyGraph.vertices.size(), 5U);
}

TEST_F(AccessGraph, TheFirstWriterOfAWindowLeadsToThePresentVertex) {
    window("window");
    rasterPass("window");
    const auto d = dispatch();
    const ResourceAccessGraph &g = d->accessGraph;
    ASSERT_EQ(g.presentVertex, 2U);
    EXPECT_TRUE(hasEdge(g, 1, 2));
    // Only in the access graph: the dependency graph has no edge to the present vertex.
    EXPECT_TRUE(d->dependencyGraph.vertices[2].inEdges.empty());
}

TEST_F(AccessGraph, ALaterWriterOfTheWindowIsNoFirstAccessAndLeadsNowhere) {
    window("window");
    rasterPass("window");
    rasterPass("window");
    const auto d = dispatch();
    const ResourceAccessGraph &g = d->accessGraph;
    ASSERT_EQ(g.presentVertex, 3U);
    EXPECT_TRUE(hasEdge(g, 1, 2));
    EXPECT_TRUE(g.vertices[3].inEdges.empty());
}

TEST_F(AccessGraph, ANameTheResourceGraphLacksStopsTheBuild) {
    pipeline->addRenderTarget("colour", gfx::Format::RGBA8, 32, 32, kResidencyManaged);
    rasterPass("colour", {"missing"});
    pipeline->endSetup();
    RenderGraphDispatcher d(pipeline->resourceGraph, pipeline->renderGraph, pipeline->layoutGraph());
    try {
        d.dispatch();
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
    }
}

TEST_F(AccessGraph, RenderPassPlansOfASingleAndAMultisamplePass) {
    pipeline->addRenderTarget("colour", gfx::Format::RGBA8, 32, 32, kResidencyManaged);
    pipeline->addDepthStencil("ds", gfx::Format::DEPTH_STENCIL, 32, 32, kResidencyManaged);
    {
        std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(32, 32, "default"));
        pass->addRenderTarget("colour", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{});
        pass->addDepthStencil("ds", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, 1.0F, 0, 7);
    }
    const auto add = [&](const char *name, gfx::Format format, gfx::SampleCount samples, uint32_t flags) {
        pipeline->addTexture(name, gfx::TextureType::TEX2D, format, 32, 32, 1, 1, 1, samples, flags,
                             kResidencyManaged);
    };
    add("c", gfx::Format::RGBA8, gfx::SampleCount::X4, 0x10);
    add("cr", gfx::Format::RGBA8, gfx::SampleCount::X1, 0x10 | 0x8);
    add("msds", gfx::Format::DEPTH_STENCIL, gfx::SampleCount::X4, 0x20);
    add("dsr", gfx::Format::DEPTH_STENCIL, gfx::SampleCount::X1, 0x20 | 0x8);
    {
        std::unique_ptr<BasicMultisampleRenderPassBuilder> pass(
            pipeline->addMultisampleRenderPass(32, 32, 4, 0, "default"));
        pass->addRenderTarget("c", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{});
        pass->addDepthStencil("msds", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, 1.0F, 0, 7);
        pass->resolveRenderTarget("c", "cr");
        pass->resolveDepthStencil("msds", "dsr", gfx::ResolveMode::SAMPLE_ZERO, gfx::ResolveMode::SAMPLE_ZERO);
    }
    const auto d = dispatch();
    const ResourceAccessGraph &g = d->accessGraph;

    // One colour target and a depth-stencil: the depth-stencil moves from the resolve slot to its own.
    const RenderPassPlan &single = g.renderPassPlan[1];
    ASSERT_EQ(single.renderPassInfo.colorAttachments.size(), 1U);
    EXPECT_EQ(single.renderPassInfo.depthStencilAttachment.format, gfx::Format::DEPTH_STENCIL);
    EXPECT_EQ(single.renderPassInfo.depthStencilResolveAttachment.format, gfx::Format::UNKNOWN);
    EXPECT_EQ(single.orderedAttachments, (std::vector<std::string>{"colour", "ds"}));
    EXPECT_NE(single.renderPassInfo.colorAttachments[0].barrier, nullptr);
    EXPECT_NE(single.renderPassInfo.depthStencilAttachment.barrier, nullptr);

    // The multisample pass is planned by its subpass.
    const uint32_t msPass = 2;
    ASSERT_EQ(g.passID[msPass], pipeline->renderGraph.sortedVertices[1]);
    const RenderPassPlan &ms = g.renderPassPlan[msPass];
    EXPECT_EQ(ms.resolveCount, 2U);
    EXPECT_EQ(ms.uniqueAttachmentCount, 2U);
    const auto &info = ms.renderPassInfo;
    ASSERT_EQ(info.colorAttachments.size(), 2U);
    EXPECT_EQ(info.colorAttachments[0].sampleCount, gfx::SampleCount::X4);
    EXPECT_EQ(info.colorAttachments[1].sampleCount, gfx::SampleCount::X1);
    EXPECT_EQ(ms.orderedAttachments[0], "c");
    EXPECT_EQ(ms.orderedAttachments[1], "cr");
    EXPECT_EQ(info.depthStencilAttachment.sampleCount, gfx::SampleCount::X4);
    EXPECT_EQ(info.depthStencilResolveAttachment.format, gfx::Format::DEPTH_STENCIL);
    EXPECT_EQ(info.depthStencilResolveAttachment.sampleCount, gfx::SampleCount::X1);
    ASSERT_EQ(info.subpasses.size(), 1U);
    EXPECT_EQ(info.subpasses[0].colors, (gfx::IndexList{0}));
    EXPECT_EQ(info.subpasses[0].resolves, (gfx::IndexList{1}));
    EXPECT_EQ(info.subpasses[0].depthStencil, 3U);
    EXPECT_EQ(info.subpasses[0].depthStencilResolve, 4U);
}

TEST_F(AccessGraph, BarriersFollowTheDistanceBetweenTheAccesses) {
    storage("img");
    storage("b");
    storage("c");
    storage("near");
    computePass({"img", "near"});  // 1
    computePass({"b"}, {"near"});  // 2
    computePass({"c"});            // 3
    computePass({}, {"img"});      // 4
    const auto d = dispatch();
    const ResourceAccessGraph &g = d->accessGraph;
    ASSERT_EQ(g.numVertices(), 6U);
    const auto recordsOf = [&](const std::vector<PassBarrier> &list, uint32_t resource) {
        std::vector<PassBarrier> out;
        for (const PassBarrier &b : list) {
            if (b.resource == resource) out.push_back(b);
        }
        return out;
    };
    const ResourceGraph &res = pipeline->resourceGraph;
    const uint32_t img = res.find("img");
    const uint32_t nearby = res.find("near");

    // Entry into the frame: one full record before the first pass, from the start vertex.
    const auto entry = recordsOf(g.barriers[1].beforePass, img);
    ASSERT_EQ(entry.size(), 1U);
    EXPECT_EQ(entry[0].type, 0U);
    EXPECT_EQ(entry[0].fromPassID, g.passID[1]);

    // Adjacent vertices: one full record after the earlier pass, nothing before the later.
    const auto adjacent = recordsOf(g.barriers[1].afterPass, nearby);
    ASSERT_EQ(adjacent.size(), 1U);
    EXPECT_EQ(adjacent[0].type, 0U);
    EXPECT_EQ(adjacent[0].toPassID, g.passID[2]);
    EXPECT_NE(adjacent[0].barrierObject, nullptr);
    EXPECT_TRUE(recordsOf(g.barriers[2].beforePass, nearby).empty());

    // Three apart: a split begin after the writer and its end before the reader, each with its own object.
    const auto begin = recordsOf(g.barriers[1].afterPass, img);
    const auto end = recordsOf(g.barriers[4].beforePass, img);
    ASSERT_EQ(begin.size(), 1U);
    ASSERT_EQ(end.size(), 1U);
    EXPECT_EQ(begin[0].type, 1U);
    EXPECT_EQ(end[0].type, 2U);
    EXPECT_NE(begin[0].barrierObject, end[0].barrierObject);
    EXPECT_EQ(begin[0].fromAccess.accessFlags, end[0].fromAccess.accessFlags);
    EXPECT_TRUE(isReadOnlyAccess(end[0].toAccess.accessFlags));
    EXPECT_EQ(&d->getPassBarriers(g.passID[4]), &g.barriers[4]);
    EXPECT_THROW(d->getPassBarriers(9999), std::out_of_range);
}

TEST_F(AccessGraph, AWindowIsHandedToPresentationAfterItsLastUse) {
    const uint32_t w = window("window");
    pipeline->addRenderTarget("colour", gfx::Format::RGBA8, 32, 32, kResidencyManaged);
    rasterPass("window");
    rasterPass("colour");
    const auto d = dispatch();
    const ResourceAccessGraph &g = d->accessGraph;
    std::vector<PassBarrier> present;
    for (const PassBarrier &b : g.barriers[1].afterPass) {
        if (b.resource == w) present.push_back(b);
    }
    ASSERT_EQ(present.size(), 1U);
    EXPECT_EQ(present[0].toAccess.accessFlags, kPresentAccess);
    EXPECT_EQ(present[0].type, 0U);
    EXPECT_EQ(present[0].fromPassID, g.passID[1]);
    EXPECT_EQ(pipeline->resourceGraph.accessStates[w], 0U);
    // A render pass's own attachment gets no record of its own before the pass: its render pass carries it.
    EXPECT_TRUE(g.barriers[1].beforePass.empty());
}

TEST_F(AccessGraph, WithReorderingOnAWriterOfAMemorylessResourceGoesFirst) {
    storage("x");
    storage("m", kResidencyMemoryless);
    storage("y");
    computePass({"x"});
    computePass({"m"});
    computePass({"y"});
    const auto d = dispatch(true);
    const ResourceAccessGraph &g = d->accessGraph;
    EXPECT_EQ(g.passOrder, (std::vector<uint32_t>{0, 2, 3, 1, 4}));
    EXPECT_EQ(d->orderingKey(2), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(d->orderingKey(1), 0);
    // The access graph keeps the dependency edges as they stood.
    EXPECT_TRUE(hasEdge(g, 0, 1) && hasEdge(g, 0, 2) && hasEdge(g, 0, 3));
}

} // namespace
} // namespace qz::render
