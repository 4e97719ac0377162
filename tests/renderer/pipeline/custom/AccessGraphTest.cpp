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
#include "renderer/pipeline/custom/CustomPipelineOnStandIn.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeBuilders.h"
#include "renderer/pipeline/custom/NativeDispatcher.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "scene/Root.h"

namespace qz::render {
namespace {

std::vector<uint32_t> listOf(const PmrVector<uint32_t> &ids) { return {ids.begin(), ids.end()}; }

bool hasEdge(const ResourceAccessGraph &g, uint32_t from, uint32_t to) {
    const auto &out = g.vertices[from].outEdges;
    return std::find(out.begin(), out.end(), to) != out.end();
}

class AccessGraph : public testing::Test {
protected:
    void SetUp() override {
        installForwardCustomPipeline(device, module, root, pipeline);
        if (HasFatalFailure()) return;
        pipeline->beginSetup();
    }
    void TearDown() override {
        root.reset();
        if (module != nullptr) Factory::destroy(module);
        gfx::test::shutDown(device);
    }

    // The frame's build stops with std::out_of_range saying `what`.
    void expectBuildStops(const char *what) {
        pipeline->endSetup();
        RenderGraphDispatcher d(pipeline->resourceGraph, pipeline->renderGraph, pipeline->layoutGraph());
        try {
            d.dispatch();
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range &e) {
            EXPECT_STREQ(e.what(), what);
        }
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

    // A texture array of 32 x 32 slices, one level each.
    uint32_t array(const std::string &name, uint32_t slices, gfx::Format format = gfx::Format::RGBA8) {
        return pipeline->addTexture(name, gfx::TextureType::TEX2D_ARRAY, format, 32, 32, 1, slices, 1,
                                    gfx::SampleCount::X1, 0x10 | 0x20, kResidencyManaged);
    }
    static MovePair movePair(const char *source, const char *target, uint32_t slice) {
        MovePair pair;
        pair.source = source;
        pair.target = target;
        pair.mipLevels = 1;
        pair.numSlices = 1;
        pair.targetFirstSlice = slice;
        return pair;
    }

    gfx::test::StandInDevice *device{new gfx::test::StandInDevice()};
    RenderingModule *module{nullptr};
    std::unique_ptr<Root> root;
    NativePipeline *pipeline{nullptr};
};

TEST_F(AccessGraph, AFrameWithoutPassesHasTheStartAndPresentVerticesOnly) {
    const auto d = dispatch();
    const ResourceAccessGraph &g = d->accessGraph;
    EXPECT_EQ(listOf(g.passOrder), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(listOf(g.passID), (std::vector<uint32_t>{kStartPassID, kPresentPassID}));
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
    EXPECT_EQ(listOf(g.passOrder), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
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
    expectBuildStops("invalid unordered_map<K, T> key");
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
    EXPECT_EQ(listOf(g.passOrder), (std::vector<uint32_t>{0, 2, 3, 1, 4}));
    EXPECT_EQ(d->orderingKey(2), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(d->orderingKey(1), 0);
    // The access graph keeps the dependency edges as they stood.
    EXPECT_TRUE(hasEdge(g, 0, 1) && hasEdge(g, 0, 2) && hasEdge(g, 0, 3));
}

// A move of a written texture into one slice of an array aliases when both have the same shape and format and the
// source is no long-lived resource; otherwise every pair of the move is one copy vertex reading the source and
// writing the target.
TEST_F(AccessGraph, AMoveAliasesIntoTheTargetsSliceOrIsCarriedOutAsCopies) {
    struct Case {
        const char *what;
        gfx::Format targetFormat;
        uint8_t sourceResidency;
        bool secondPairCopies; // a second pair into another target of another format
        bool aliases;
    };
    const Case cases[] = {
        {"same shape and format", gfx::Format::RGBA8, kResidencyManaged, false, true},
        {"another format", gfx::Format::RGBA16F, kResidencyManaged, false, false},
        {"an external source", gfx::Format::RGBA8, kResidencyExternal, false, false},
        {"one pair of two may not alias", gfx::Format::RGBA8, kResidencyManaged, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        device = new gfx::test::StandInDevice();
        SetUp();
        storage("src", c.sourceResidency);
        const uint32_t target = array("arr", 4, c.targetFormat);
        std::vector<MovePair> pairs{movePair("src", "arr", 2)};
        if (c.secondPairCopies) {
            storage("src2");
            array("other", 2, gfx::Format::RGBA16F);
            computePass({"src2"});
            pairs.push_back(movePair("src2", "other", 1));
        }
        computePass({"src"});
        pipeline->addMovePass(pairs);
        const auto d = dispatch();
        const ResourceAccessGraph &g = d->accessGraph;
        const uint32_t passes = c.secondPairCopies ? 2 : 1;
        if (c.aliases) {
            // No vertex for the move: start, writer, present.
            ASSERT_EQ(g.numVertices(), 3U);
            const AccessRecord &moved = g.movedSources.at("src");
            EXPECT_EQ(moved.range.firstSlice, 2U);
            EXPECT_EQ(moved.range.numSlices, 1U);
            EXPECT_EQ(rangeLabel(moved.range), "0_0_2_1_0_1");
            EXPECT_EQ(g.resourceIndex.at("src"), target);
            EXPECT_EQ(g.subresourceNames.at("arr").at("0_0_2_1_0_1"), "src");
            // The target's history starts from the source's last access.
            const auto &history = g.accessHistory.at("arr");
            ASSERT_EQ(history.size(), 1U);
            EXPECT_EQ(history.begin()->first, 1U);
            continue;
        }
        // One copy vertex per pair, all for the move pass, after the writers.
        ASSERT_EQ(g.numVertices(), 2 + passes + pairs.size());
        EXPECT_TRUE(g.movedSources.empty());
        const uint32_t movePass = pipeline->renderGraph.sortedVertices.back();
        for (uint32_t i = 0; i < pairs.size(); ++i) {
            const uint32_t v = 1 + passes + i;
            EXPECT_EQ(g.passID[v], movePass);
            EXPECT_EQ(g.accesses[v].at(pairs[i].source).accessFlags, 0x10000U);
            EXPECT_EQ(g.accesses[v].at(pairs[i].target).accessFlags, 0x1000000U);
        }
        EXPECT_EQ(g.passIndex.at(movePass), 1 + passes);
        // The coverage of every target is marked either way: slice 2 of "arr" holds its level 0.
        const MoveTargetStatus &status = g.moveTargets.at("arr");
        ASSERT_EQ(status.planes.size(), 1U);
        ASSERT_EQ(status.planes[0].slices.size(), 4U);
        EXPECT_TRUE(status.planes[0].slices[2].full);
        EXPECT_FALSE(status.planes[0].slices[1].full);
        EXPECT_FALSE(status.complete);
        if (c.secondPairCopies) {
            EXPECT_TRUE(g.moveTargets.at("other").planes[0].slices[1].full);
        }
    }
}

TEST_F(AccessGraph, AMoveOfASourceNothingAccessedYetStopsTheBuild) {
    storage("src");
    array("arr", 2);
    pipeline->addMovePass({movePair("src", "arr", 0)});
    expectBuildStops("invalid map<K, T> key");
}

// Two sources moved into the two slices of one target get a view each, named after the target and the source, over
// the slice they landed in; a source moved into one of them before follows it; a later frame reuses the views.
TEST_F(AccessGraph, SourcesMovedIntoOneTargetGetSubrangeViews) {
    storage("a");
    storage("b");
    storage("c");
    storage("d");
    const uint32_t target = array("T", 2);
    computePass({"c", "b", "d"});
    pipeline->addMovePass({movePair("c", "a", 0)});
    pipeline->addMovePass({movePair("a", "T", 0), movePair("b", "T", 1)});
    // The same range again: the first source keeps the label.
    pipeline->addMovePass({movePair("d", "T", 1)});
    const ResourceGraph &res = pipeline->resourceGraph;
    const uint32_t before = res.numVertices();
    const auto d = dispatch();
    const ResourceAccessGraph &g = d->accessGraph;
    const auto &labels = g.subresourceNames.at("T");
    ASSERT_EQ(labels.size(), 2U);
    EXPECT_EQ(labels.at("0_0_0_1_0_1"), "a");
    EXPECT_EQ(labels.at("0_0_1_1_0_1"), "b");
    EXPECT_TRUE(g.moveTargets.at("T").complete);

    struct View {
        const char *source;
        const char *name;
        uint16_t slice;
    };
    for (const View &view : {View{"a", "T/a", 0}, View{"b", "T/b", 1}, View{"c", "T/a", 0}}) {
        const uint32_t v = res.find(view.name);
        ASSERT_NE(v, kNullId) << view.name;
        EXPECT_EQ(g.resourceIndex.at(view.source), v) << view.source;
        ASSERT_TRUE(res.holds<SubrangeViewTag>(v));
        const SubrangeViewData &data = get(SubrangeViewTag{}, v, res);
        EXPECT_EQ(data.firstArraySlice, view.slice) << view.name;
        EXPECT_EQ(data.numArraySlices, 1U);
        EXPECT_EQ(data.firstMipLevel, 0U);
        EXPECT_EQ(data.numMipLevels, 1U);
        EXPECT_EQ(data.format, gfx::Format::RGBA8);
        EXPECT_EQ(res.vertices[v].inEdges.front(), target);
        EXPECT_EQ(res.samplerInfos[v].cmpFunc, static_cast<gfx::ComparisonFunc>(7));
        EXPECT_EQ(res.samplerInfos[v].mipFilter, static_cast<gfx::Filter>(1));
    }
    EXPECT_EQ(res.numVertices(), before + 2);
    // d landed where b did: the label keeps b, and d names the whole target.
    EXPECT_EQ(g.resourceIndex.at("d"), target);

    // The next frame's build finds the views and adds none.
    RenderGraphDispatcher again(pipeline->resourceGraph, pipeline->renderGraph, pipeline->layoutGraph());
    again.dispatch();
    EXPECT_EQ(res.numVertices(), before + 2);
    EXPECT_EQ(again.accessGraph.resourceIndex.at("b"), res.find("T/b"));
}

} // namespace
} // namespace qz::render
