// Executing compiled graphs on the journal-writing stand-in device: a forward frame as one render pass and a
// present, presents by move and by blit, the present targets' cache, pooled objects reused within a compilation
// and across frames, and render areas with the viewports and scissors set on the way.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/frame-graph/FrameGraphFixture.h"
#include "renderer/gfx-agent/DeviceAgent.h"

namespace qz::framegraph::test {
namespace {

using gfx::LoadOp;
using gfx::StoreOp;

// A texture that notes its deletion.
class NotingTexture final : public gfx::Texture {
public:
    explicit NotingTexture(bool *deleted) : _deleted(deleted) { initialize(colorInfo()); }
    ~NotingTexture() override { *_deleted = true; }

protected:
    void doInitForSwapchain(const gfx::SwapchainTextureInfo &) override {}
    void doInit(const gfx::TextureInfo &) override {}
    void doInit(const gfx::TextureViewInfo &) override {}
    void doDestroy() override {}
    void doResize(uint32_t, uint32_t, uint32_t) override {}

private:
    bool *_deleted;
};

class FrameGraphExecuteTest : public FrameGraphTest {
public:
    // What a forward stage declares for one camera: "forwardPass" clearing the colour "outputTexture" and the
    // depth "depthTexture" of the given size with its own viewport, then a present of "outputTexture".
    void forwardFrame(gfx::Texture *target, bool move, uint32_t width = 64, uint32_t height = 64,
                      const std::string &passName = "forwardPass") {
        const NameHandle output = intern("outputTexture");
        const NameHandle depth = intern("depthTexture");
        pass(passName, 100, [&](PassRecordBuilder &b, Out &out) {
            auto color = b.create<Texture>(output, colorInfo(width, height));
            color = b.writeAttachment(color, colorTarget());
            b.writeToTable(output, color);
            auto ds = b.create<Texture>(depth, depthInfo(width, height));
            ds = b.writeAttachment(ds, depthTarget());
            b.writeToTable(depth, ds);
            out = {color, ds};
            const gfx::Rect area{0, 0, width, height};
            b.setViewport(gfx::Viewport{0, 0, width, height, 0.0F, 1.0F}, area);
        });
        graph.present(output, target, move);
    }

    // The journal entries of one compile and execute.
    std::vector<std::string> frameEntries() {
        const size_t from = journal().size();
        runFrame();
        return {journal().begin() + static_cast<std::ptrdiff_t>(from), journal().end()};
    }

    static std::vector<std::string> only(const std::vector<std::string> &entries, const std::string &prefix) {
        std::vector<std::string> out;
        for (const auto &e : entries) {
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        }
        return out;
    }
};

TEST_F(FrameGraphExecuteTest, AForwardFrameIsOneRenderPassAndAPresentWithoutBlit) {
    IntrusivePtr<gfx::Texture> window = makeTarget();
    forwardFrame(window, true);
    EXPECT_TRUE(graph.hasPass(intern("Present")));
    const std::vector<std::string> first = frameEntries();

    ASSERT_EQ(only(first, "beginRenderPass").size(), 1U);
    EXPECT_EQ(first.front().substr(first.front().rfind(" 64 ")), " 64 clear 0.250000 1.000000 0 0");
    EXPECT_EQ(first.back(), "endRenderPass");
    EXPECT_EQ(only(first, "viewport"), std::vector<std::string>{"viewport 0 0 64 64"});
    EXPECT_EQ(only(first, "scissor"), std::vector<std::string>{"scissor 0 0 64 64"});
    EXPECT_TRUE(only(first, "blit").empty());
    EXPECT_EQ(ran, std::vector<std::string>{"forwardPass"});
    ASSERT_EQ(written["forwardPass"].size(), 2U);
    EXPECT_EQ(written["forwardPass"][0], window.get()) << "the pass renders straight into the window";

    const RenderPassGroup &group = *graph.getGroups()[0];
    ASSERT_EQ(group.getAttachments().size(), 2U);
    EXPECT_EQ(group.getAttachments()[0].renderTarget, window.get());
    EXPECT_EQ(group.getAttachments()[0].attachment.storeOp, StoreOp::STORE) << "imported";
    EXPECT_EQ(group.getAttachments()[1].attachment.storeOp, StoreOp::DISCARD) << "nobody reads the depth";
    EXPECT_TRUE(PresentTargets::instance().contains(window));

    // The next frame takes everything from the pools and the caches: no device object is made.
    graph.reset();
    const size_t pooled = texturePool().size() + renderPassPool().size() + framebufferPool().size();
    const size_t targets = PresentTargets::instance().size();
    const uint32_t nextObject = gfx::GFXObject::peekNextObjectID();
    forwardFrame(window, true);
    const std::vector<std::string> second = frameEntries();
    EXPECT_EQ(second, first) << "the same render pass and framebuffer";
    EXPECT_EQ(gfx::GFXObject::peekNextObjectID(), nextObject);
    EXPECT_EQ(texturePool().size() + renderPassPool().size() + framebufferPool().size(), pooled);
    EXPECT_EQ(PresentTargets::instance().size(), targets);
}

TEST_F(FrameGraphExecuteTest, PresentBlitsWithPointFilteringOnlyWithoutMove) {
    const struct {
        bool move;
        uint32_t size;
        bool blits;
    } cases[] = {{true, 64, false}, {false, 64, true}, {false, 32, true}};
    IntrusivePtr<gfx::Texture> window = makeTarget(64, 64);
    for (const auto &c : cases) {
        written.clear();
        forwardFrame(window, c.move, c.size, c.size);
        const std::vector<std::string> entries = frameEntries();
        gfx::GFXObject *rendered = written["forwardPass"][0];
        EXPECT_EQ(rendered == window.get(), c.move);
        const std::string size = std::to_string(c.size);
        const std::vector<std::string> blits =
            c.blits ? std::vector<std::string>{"blit 1 " + gfx::test::id(rendered) + " " + gfx::test::id(window) +
                                               " filter 1 " + size + "x" + size + "->64x64"}
                    : std::vector<std::string>{};
        EXPECT_EQ(only(entries, "blit"), blits) << c.move << " " << c.size;
        EXPECT_EQ(record("forwardPass")->attachments[0].storeOp, StoreOp::STORE) << "read by the present";
        graph.reset();
    }
}

// The cache holds its targets only while someone else does: a dropped target goes with its entry, and a new
// texture, wherever it lives, finds none of an old one. gc(0) empties it.
TEST_F(FrameGraphExecuteTest, APresentTargetsEntryGoesWithItsTexture) {
    PresentTargets &targets = PresentTargets::instance();
    bool firstDeleted = false;
    bool secondDeleted = false;
    IntrusivePtr<gfx::Texture> first(new NotingTexture(&firstDeleted));
    forwardFrame(first, true);
    const std::string name = "Present Target " + std::to_string(first->getTypedID());
    const auto &resources = graph.getResources();
    const bool named = std::any_of(resources.begin(), resources.end(), [&](const auto &r) {
        return r->imported && std::string(r->name.text) == name && r->getDeviceResource() == first.get();
    });
    EXPECT_TRUE(named);
    runFrame();
    graph.reset();
    const size_t entries = targets.size();
    forwardFrame(first, true);
    runFrame();
    graph.reset();
    EXPECT_EQ(targets.size(), entries) << "one entry per texture";

    first = nullptr;
    EXPECT_FALSE(firstDeleted) << "still held by its entry";
    IntrusivePtr<gfx::Texture> second(new NotingTexture(&secondDeleted));
    written.clear();
    forwardFrame(second, true);
    EXPECT_TRUE(firstDeleted) << "nothing else held it: entry and texture are gone";
    EXPECT_EQ(targets.size(), entries);
    runFrame();
    EXPECT_EQ(written["forwardPass"][0], second.get());
    graph.reset();

    FrameGraph::gc(0);
    EXPECT_FALSE(targets.contains(second));
    EXPECT_FALSE(secondDeleted);
    EXPECT_EQ(second->getReferenceCount(), 1);
}

// Nothing to present adds no pass: a name not in the table, a version no pass wrote, or no target.
TEST_F(FrameGraphExecuteTest, PresentingNothingAddsNoPass) {
    IntrusivePtr<gfx::Texture> window = makeTarget();
    const NameHandle unwritten = intern("unwritten");
    const NameHandle output = intern("outputTexture");
    pass("setup", 0, [&](PassRecordBuilder &b, Out &) {
        b.writeToTable(unwritten, b.create<Texture>(unwritten, colorInfo()));
    });
    forwardFrame(nullptr, true);
    const size_t passes = graph.getPasses().size();
    graph.present(intern("not in the table"), window, true);
    graph.present(unwritten, window, true);
    graph.present(TypedHandle<Texture>(), window, false);
    graph.present(output, nullptr, false);
    EXPECT_EQ(graph.getPasses().size(), passes);
    EXPECT_FALSE(graph.hasPass(intern("Present")));
    runFrame();
    EXPECT_TRUE(ran.empty()) << "and with no present the forward pass is culled";
}

// Both targets print the same name here (the stand-in's textures share typed id 0); each camera still lands on its own.
TEST_F(FrameGraphExecuteTest, TwoTargetsWithOneNameInOneGraphEachGetTheirOwn) {
    IntrusivePtr<gfx::Texture> left = makeTarget();
    IntrusivePtr<gfx::Texture> right = makeTarget();
    ASSERT_EQ(left->getTypedID(), right->getTypedID());
    forwardFrame(left, true, 64, 64, "left");
    forwardFrame(right, true, 64, 64, "right");
    runFrame();
    EXPECT_EQ(written["left"][0], left.get());
    EXPECT_EQ(written["right"][0], right.get());
}

// Transient objects are requested just before their first group and released after their last, so a later group
// with an equal description gets the object of an earlier one, and the next frame gets the same objects again.
TEST_F(FrameGraphExecuteTest, PooledObjectsAreReusedWithinACompilationAndAcrossFrames) {
    std::vector<gfx::GFXObject *> previous;
    for (int frame = 0; frame < 2; ++frame) {
        written.clear();
        const Out a = pass("A", 0, [&](PassRecordBuilder &b, Out &out) {
            out.push_back(b.writeAttachment(b.create<Texture>(intern("t1"), colorInfo()), colorTarget()));
        });
        const Out bOut = pass("B", 0, [&](PassRecordBuilder &b, Out &out) {
            b.read(a[0]);
            out.push_back(b.writeAttachment(b.create<Texture>(intern("t2"), colorInfo()), colorTarget()));
        });
        pass("C", 0, [&](PassRecordBuilder &b, Out &out) {
            b.read(bOut[0]);
            out.push_back(b.writeAttachment(b.create<Texture>(intern("t3"), colorInfo()), colorTarget()));
            b.sideEffect();
        });
        runFrame();
        EXPECT_NE(written["B"][0], written["A"][0]) << "A's texture is still read by B";
        EXPECT_EQ(written["C"][0], written["A"][0]) << "released after B's group";
        EXPECT_EQ(texturePool().size(), 2U);
        const std::vector<gfx::GFXObject *> now = {written["A"][0], written["B"][0]};
        if (frame == 1) {
            EXPECT_EQ(now, previous);
        }
        previous = now;
        graph.reset();
    }
    EXPECT_FALSE(texturePool().isInUse(static_cast<gfx::Texture *>(previous[0])));
}

// Pools age by compilations: FrameGraph::gc(1800) keeps what a frame released fewer than 1800 compilations ago.
TEST_F(FrameGraphExecuteTest, GcOf1800KeepsWhatWasReleasedUnder1800CompilationsAgo) {
    IntrusivePtr<gfx::Texture> window = makeTarget();
    forwardFrame(window, true, 32, 32); // a depth texture of 32 x 32, released at this compilation
    runFrame();
    graph.reset();
    gfx::Texture *old = nullptr;
    const size_t before = texturePool().size();
    for (int frame = 1; frame < 1800; ++frame) {
        written.clear();
        forwardFrame(window, true, 64, 64);
        runFrame();
        if (frame == 1) old = static_cast<gfx::Texture *>(written["forwardPass"][1]);
        graph.reset();
    }
    FrameGraph::gc(1800);
    EXPECT_EQ(texturePool().size(), before + 1) << "the 32 x 32 depth was released 1799 compilations ago";
    forwardFrame(window, true, 64, 64);
    runFrame();
    graph.reset();
    FrameGraph::gc(1800);
    EXPECT_EQ(texturePool().size(), before) << "1800 compilations ago: destroyed";
    EXPECT_TRUE(texturePool().contains(old)) << "the one released by the last frame stays";
    EXPECT_TRUE(PresentTargets::instance().contains(window)) << "still held by the window";
}

// Render areas: the smallest attachment when some pass has no viewport of its own, otherwise the union from the
// smallest left and top; viewports and scissors are set again only when they change.
TEST_F(FrameGraphExecuteTest, RenderAreaAndViewportsOfAGroup) {
    struct Pass {
        bool custom;
        gfx::Viewport vp;
    };
    const struct {
        const char *what;
        std::vector<Pass> passes;
        uint32_t depthWidth, depthHeight;
        std::vector<std::string> entries;
    } cases[] = {
        {"no own viewport: the smallest attachment",
         {{false, {}}, {false, {}}},
         32,
         48,
         {"beginRenderPass 32", "viewport 0 0 32 48", "scissor 0 0 32 48", "endRenderPass"}},
        {"all their own: from the smallest left and top",
         {{true, {8, 4, 32, 16, 0, 1}}, {true, {2, 6, 10, 10, 0, 1}}},
         64,
         64,
         {"beginRenderPass 32", "viewport 2 4 32 16", "scissor 2 4 32 16", "viewport 8 4 32 16",
          "scissor 8 4 32 16", "viewport 2 6 10 10", "scissor 2 6 10 10", "endRenderPass"}},
        {"one own, one not",
         {{true, {0, 0, 64, 64, 0, 1}}, {false, {}}},
         64,
         64,
         {"beginRenderPass 64", "viewport 0 0 64 64", "scissor 0 0 64 64", "endRenderPass"}},
        {"one own, one not, areas differ",
         {{true, {0, 0, 16, 16, 0, 1}}, {false, {}}},
         64,
         64,
         {"beginRenderPass 64", "viewport 0 0 64 64", "scissor 0 0 64 64", "viewport 0 0 16 16",
          "scissor 0 0 16 16", "viewport 0 0 64 64", "scissor 0 0 64 64", "endRenderPass"}},
    };
    for (const auto &c : cases) {
        Out previous;
        for (size_t i = 0; i < c.passes.size(); ++i) {
            const Pass p = c.passes[i];
            previous = pass("p" + std::to_string(i), 0, [&](PassRecordBuilder &b, Out &out) {
                const bool firstPass = previous.empty();
                auto color = firstPass ? b.create<Texture>(intern("area color"), colorInfo())
                                       : TypedHandle<Texture>(previous[0]);
                auto depth = firstPass ? b.create<Texture>(intern("area depth"), depthInfo(c.depthWidth, c.depthHeight))
                                       : TypedHandle<Texture>(previous[1]);
                out.push_back(b.writeAttachment(color, colorTarget(firstPass ? LoadOp::CLEAR : LoadOp::LOAD)));
                out.push_back(b.writeAttachment(depth, depthTarget(firstPass ? LoadOp::CLEAR : LoadOp::LOAD)));
                if (p.custom) b.setViewport(p.vp, gfx::Rect{p.vp.left, p.vp.top, p.vp.width, p.vp.height});
                b.sideEffect();
            });
        }
        std::vector<std::string> seen;
        for (const std::string &e : frameEntries()) {
            if (e.rfind("beginRenderPass", 0) == 0) {
                // the pass and framebuffer ids left out: "beginRenderPass <width>"
                const size_t widthAt = e.find(' ', e.find(' ', 16) + 1) + 1;
                seen.push_back("beginRenderPass " + e.substr(widthAt, e.find(' ', widthAt) - widthAt));
            } else if (e.rfind("viewport", 0) == 0 || e.rfind("scissor", 0) == 0 || e == "endRenderPass") {
                seen.push_back(e);
            }
        }
        EXPECT_EQ(seen, c.entries) << c.what;
        EXPECT_EQ(graph.getGroups()[0]->getSubpasses().size(), 1U) << c.what << ": one merged subpass";
        graph.reset();
    }
}

} // namespace
} // namespace qz::framegraph::test

namespace qz::framegraph {
namespace {

// Behind the threaded agent the render thread replays the frame: one render pass on the stand-in's own objects,
// the second frame the same one, and no blit.
TEST(FrameGraphAgentTest, AForwardFrameReplaysAsOneRenderPassBehindTheAgent) {
    auto *standIn = new gfx::test::StandInDevice();
    gfx::DeviceAgent *agent = gfx::test::startAgent(standIn);
    ASSERT_NE(agent, nullptr);
    {
        IntrusivePtr<gfx::Texture> window = agent->createTexture(test::colorInfo());
        FrameGraph graph;
        for (int frame = 0; frame < 2; ++frame) {
            const NameHandle output = intern("outputTexture");
            struct Data {
                TypedHandle<Texture> color;
            };
            graph.addPass<Data>(
                100, intern("forwardPass"),
                [&](PassRecordBuilder &b, Data &data) {
                    data.color = b.writeAttachment(b.create<Texture>(output, test::colorInfo()), test::colorTarget());
                    b.writeToTable(output, data.color);
                    auto depth = b.create<Texture>(intern("depthTexture"), test::depthInfo());
                    b.writeAttachment(depth, test::depthTarget());
                },
                [](const Data &, const PassResourceTable &) {});
            graph.present(output, window, true);
            test::submitFrame(graph, agent);
        }
        agent->getMessageQueue()->kickAndWait();
        const auto passes = standIn->journal.only("beginRenderPass ");
        ASSERT_EQ(passes.size(), 2U);
        EXPECT_EQ(passes[0], passes[1]);
        EXPECT_EQ(passes[0].substr(passes[0].rfind(" 64 ")), " 64 clear 0.250000 1.000000 0 0");
        EXPECT_EQ(standIn->journal.only("endRenderPass").size(), 2U);
        EXPECT_TRUE(standIn->journal.only("blit").empty());
        FrameGraph::gc(0);
    }
    agent->destroy();
    testing::internal::GetCapturedStdout();
    delete agent;
}

} // namespace
} // namespace qz::framegraph
