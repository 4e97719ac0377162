// Compile: order, culling of what nobody needs, slots, merging of passes on the same targets, group numbers, load
// and store decisions, and resources that get no device object.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "renderer/frame-graph/FrameGraphFixture.h"

namespace qz::framegraph::test {
namespace {

using gfx::LoadOp;
using gfx::StoreOp;

// Compiles small frame graphs and checks the decisions left in the pass records and render pass
// groups. Handles link the passes: a write returns a handle for the new version, and reading or
// loading that version later is what makes one pass need another. Tests that also run the frame
// compare the passes that ran and the device journal. Tables run many rows on one fixture, so each
// row ends with graph.reset(), while the journal and the pools live on from row to row.
class FrameGraphCompileTest : public FrameGraphTest {
public:
    // A pass that clears a new colour texture of its own, optionally kept by a side effect.
    ResourceHandle producer(const std::string &name, bool keep, uint16_t insertPoint = 0) {
        // The setup runs within the call, so the lambda may capture locals by reference and its
        // handle is ready to be returned. That handle names the version after the write, the one a
        // consumer has to read to depend on this pass.
        return pass(name, insertPoint, [&](PassRecordBuilder &b, Out &out) {
            out.push_back(b.writeAttachment(b.create<Texture>(intern(name + ".color"), colorInfo()), colorTarget()));
            if (keep) b.sideEffect();
        })[0];
    }
    // A pass that reads the handle; it writes a texture of its own when writes is set.
    void consumer(const std::string &name, ResourceHandle input, bool keep, bool writes = false) {
        // Without writes the pass has no result, so a side effect is what can keep it. With writes
        // it has one, but the handle is dropped here and no later pass can read it.
        pass(name, 0, [&](PassRecordBuilder &b, Out &out) {
            b.read(input);
            if (writes) out.push_back(b.write(b.create<Texture>(intern(name + ".out"), colorInfo())));
            if (keep) b.sideEffect();
        });
    }
};

TEST_F(FrameGraphCompileTest, CullsEveryPassWhoseResultsNobodyNeeds) {
    const struct {
        const char *what;
        std::function<void(FrameGraphCompileTest &)> build;
        std::vector<std::string> runs;
    } cases[] = {
        {"a pass nobody reads", [](auto &t) { t.producer("lonely", false); }, {}},
        {"a pass nobody reads beside a kept one",
         [](auto &t) {
             t.producer("lonely", false);
             t.producer("kept", true);
         },
         {"kept"}},
        {"a reader without side effect and what only it read",
         [](auto &t) { t.consumer("reader", t.producer("source", false), false); }, {}},
        {"a chain whose last result nobody reads",
         [](auto &t) { t.consumer("middle", t.producer("source", false), false, true); }, {}},
        {"what a side-effect pass reads",
         [](auto &t) { t.consumer("sink", t.producer("source", false), true); }, {"source", "sink"}},
        {"contents an attachment loads",
         [](auto &t) {
             const ResourceHandle h = t.producer("first", false);
             t.pass("loader", 0, [&](PassRecordBuilder &b, Out &) {
                 // Loading old contents counts as needing the pass that wrote them, so 'first'
                 // survives without a side effect and without an explicit read.
                 b.writeAttachment(TypedHandle<Texture>(h), colorTarget(LoadOp::LOAD));
                 b.sideEffect();
             });
         },
         {"first", "loader"}},
        {"insert points order the passes, equal ones keep their order",
         [](auto &t) {
             t.producer("late", true, 200);
             t.producer("early", true, 100);
             t.producer("early too", true, 100);
         },
         {"early", "early too", "late"}},
    };
    for (const auto &c : cases) {
        // The list of executed passes and the pools outlive a row, so the list is emptied and the
        // pool size noted before the row builds its passes.
        ran.clear();
        const size_t pooled = texturePool().size();
        c.build(*this);
        runFrame();
        EXPECT_EQ(ran, c.runs) << c.what;
        if (c.runs.empty()) {
            ASSERT_EQ(graph.getGroups().size(), 1U) << c.what << ": all culled is one empty group";
            EXPECT_TRUE(graph.getGroups()[0]->getSubpasses().empty()) << c.what;
            EXPECT_EQ(texturePool().size(), pooled) << c.what << ": culled passes' resources are never made";
        }
        graph.reset();
    }
    // One render pass per kept pass with targets; the loader shares the first's.
    EXPECT_EQ(countEntries("beginRenderPass"), 6U);
}

TEST_F(FrameGraphCompileTest, AnEmptyGraphCompilesToNothing) {
    graph.compile();
    graph.execute();
    // No passes means no groups, unlike a graph whose passes were all culled, which leaves one
    // empty group.
    EXPECT_TRUE(graph.getGroups().empty());
    EXPECT_EQ(countEntries("beginRenderPass"), 0U);
}

TEST_F(FrameGraphCompileTest, AutomaticColourSlotsCountUpAndDepthTakesThirteen) {
    pass("many", 0, [&](PassRecordBuilder &b, Out &) {
        b.writeAttachment(b.create<Texture>(intern("fixed"), colorInfo()), colorTarget(LoadOp::CLEAR, 5));
        // Slot 5 is taken, so 0 to 12 leave twelve colour slots for thirteen attachments, and the
        // last one finds none.
        for (int i = 0; i < 13; ++i) {
            b.writeAttachment(b.create<Texture>(intern("auto"), colorInfo()), colorTarget());
        }
        b.writeAttachment(b.create<Texture>(intern("depth"), depthInfo()), depthTarget());
        PassAttachmentDesc depthOnly = depthTarget();
        depthOnly.usage = AttachmentUsage::DEPTH;
        depthOnly.slot = 3; // not a colour: the usage decides
        b.writeAttachment(b.create<Texture>(intern("depth only"), depthInfo()), depthOnly);
        b.sideEffect();
    });
    std::vector<int> slots;
    for (const PassAttachment &a : record("many")->attachments) slots.push_back(a.desc.slot);
    // In order of declaration: the fixed 5, the automatic ones skipping it, 0xFF for the
    // attachment left without a slot, 15 for depth-stencil and 13 for depth alone. The 0xFF takes
    // no bit in the mask.
    const std::vector<int> expected = {5, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 0xFF, 15, 13};
    EXPECT_EQ(slots, expected);
    EXPECT_EQ(record("many")->usedSlotMask, 0xFFFF & ~0x4000);
    EXPECT_TRUE(record("many")->hasClearedAttachment);

    // A given slot past the mask is kept and takes no bit.
    pass("far", 0, [&](PassRecordBuilder &b, Out &) {
        b.writeAttachment(b.create<Texture>(intern("far"), colorInfo()), colorTarget(LoadOp::LOAD, 20));
    });
    EXPECT_EQ(record("far")->attachments[0].desc.slot, 20);
    EXPECT_EQ(record("far")->usedSlotMask, 0);
    EXPECT_FALSE(record("far")->hasClearedAttachment);
}

// Two passes on the same targets without a clear run as one subpass of one render pass; a clear starts anew.
TEST_F(FrameGraphCompileTest, PassesOnTheSameTargetsWithoutClearShareASubpass) {
    const struct {
        LoadOp secondColor;
        bool merged;
    } cases[] = {{LoadOp::LOAD, true}, {LoadOp::DISCARD, true}, {LoadOp::CLEAR, false}};
    for (const auto &c : cases) {
        const size_t before = countEntries("beginRenderPass");
        const Out first = pass("opaque", 0, [&](PassRecordBuilder &b, Out &out) {
            out.push_back(b.writeAttachment(b.create<Texture>(intern("color"), colorInfo()), colorTarget()));
            out.push_back(b.writeAttachment(b.create<Texture>(intern("depth"), depthInfo()), depthTarget()));
        });
        const Out second = pass("transparent", 0, [&](PassRecordBuilder &b, Out &out) {
            // Writing through the first pass's handles makes new versions of the same two
            // resources, so both passes have the same targets and the colour's load operation is
            // what differs between the rows.
            out.push_back(b.writeAttachment(TypedHandle<Texture>(first[0]), colorTarget(c.secondColor)));
            out.push_back(b.writeAttachment(TypedHandle<Texture>(first[1]), depthTarget(LoadOp::LOAD)));
        });
        // The sink's side effect keeps the chain through the colour it reads. In the CLEAR row the
        // opaque pass is still needed, for the depth that the second pass loads.
        consumer("sink", second[0], true);
        ran.clear();
        runFrame();
        EXPECT_EQ(ran, (std::vector<std::string>{"opaque", "transparent", "sink"}));
        PassRecord *opaque = record("opaque");
        const auto &groups = graph.getGroups();
        if (c.merged) {
            // A merged pass hangs on the next link of the pass before it and has a refCount of 0,
            // yet it is not culled: its callback still runs, as the list above shows.
            EXPECT_EQ(opaque->next, record("transparent"));
            EXPECT_EQ(record("transparent")->refCount, 0);
            // One group for the merged pair and one for the sink; unmerged, each pass has its own,
            // which makes three. The sink has no targets, so it adds nothing to the render pass
            // counts.
            ASSERT_EQ(groups.size(), 2U);
            ASSERT_EQ(groups[0]->getSubpasses().size(), 1U);
            EXPECT_EQ(groups[0]->getSubpasses()[0].entries.size(), 2U);
            EXPECT_EQ(record("transparent")->groupId, opaque->groupId);
            // The colour is read after the merged chain: its one attachment is stored.
            ASSERT_EQ(groups[0]->getAttachments().size(), 2U);
            EXPECT_EQ(groups[0]->getAttachments()[0].attachment.storeOp, StoreOp::STORE);
            EXPECT_EQ(countEntries("beginRenderPass") - before, 1U);
        } else {
            EXPECT_EQ(opaque->next, nullptr);
            EXPECT_EQ(groups.size(), 3U);
            EXPECT_EQ(countEntries("beginRenderPass") - before, 2U);
            EXPECT_EQ(opaque->attachments[0].storeOp, StoreOp::DISCARD) << "cleared over, never read";
        }
        EXPECT_EQ(countEntries("nextSubpass"), 0U);
        graph.reset();
    }
}

// Group numbers from the subpass flags: each pass writes its own target, so nothing merges.
TEST_F(FrameGraphCompileTest, SubpassesJoinAnOpenChainUnlessTheyClear) {
    struct Flags {
        bool subpass;
        // Closes the chain after this pass, so a following subpass has to open a new one.
        bool end;
        bool clears;
        // Lets a clearing subpass stay in the open chain, where a clear would otherwise start a
        // new group.
        bool ignorable;
    };
    const Flags plain{false, false, false, false};
    const Flags sub{true, false, false, false};
    const Flags subEnd{true, true, false, false};
    const Flags subClear{true, false, true, false};
    const Flags subClearIgnorable{true, false, true, true};
    const struct {
        std::vector<Flags> passes;
        // Numbers start at 1 and go up by one, so the last is also the count of groups. In the
        // last row the clear opens group 2, the subpass marked as end joins and closes it, and the
        // final one opens 3.
        std::vector<int> groups;
    } cases[] = {
        {{plain, plain}, {1, 2}},
        {{plain, sub}, {1, 2}},
        {{sub, sub, sub}, {1, 1, 1}},
        {{sub, subClear}, {1, 2}},
        {{sub, subClearIgnorable}, {1, 1}},
        {{subEnd, sub}, {1, 2}},
        {{sub, plain}, {1, 2}},
        {{sub, subClear, sub}, {1, 2, 2}},
        {{sub, subClear, subEnd, sub}, {1, 2, 2, 3}},
    };
    for (const auto &c : cases) {
        for (size_t i = 0; i < c.passes.size(); ++i) {
            const Flags f = c.passes[i];
            pass("p" + std::to_string(i), 0, [&](PassRecordBuilder &b, Out &) {
                b.writeAttachment(b.create<Texture>(intern("t"), colorInfo()),
                                  colorTarget(f.clears ? LoadOp::CLEAR : LoadOp::DISCARD));
                // A plain pass must not make this call at all, since subpass(false, false) also
                // turns a pass into a subpass.
                if (f.subpass) b.subpass(f.end, f.ignorable);
                b.sideEffect();
            });
        }
        graph.compile();
        std::vector<int> groups;
        for (size_t i = 0; i < c.passes.size(); ++i) groups.push_back(record("p" + std::to_string(i))->groupId);
        EXPECT_EQ(groups, c.groups) << "case of " << c.passes.size() << " ending in group " << c.groups.back();
        EXPECT_EQ(graph.getGroups().size(), static_cast<size_t>(c.groups.back()));
        graph.reset();
    }
}

// An attachment of a pass that is no subpass is stored only when its version is read later or its resource is
// imported, and only with a write mask.
TEST_F(FrameGraphCompileTest, AttachmentsAreStoredOnlyWhenReadLaterOrImported) {
    const struct {
        const char *what;
        bool readLater;
        bool imported;
        uint8_t writeMask;
        StoreOp store;
    } cases[] = {
        {"read later", true, false, 0xFF, StoreOp::STORE},
        {"imported", false, true, 0xFF, StoreOp::STORE},
        {"neither", false, false, 0xFF, StoreOp::DISCARD},
        {"read later without write mask", true, false, 0, StoreOp::DISCARD},
    };
    IntrusivePtr<gfx::Texture> target = makeTarget();
    for (const auto &c : cases) {
        const Out out = pass("draw", 10, [&](PassRecordBuilder &b, Out &handles) {
            PassAttachmentDesc desc = colorTarget();
            desc.writeMask = c.writeMask;
            handles.push_back(b.writeAttachment(b.create<Texture>(intern("scene"), colorInfo()), desc));
            handles.push_back(b.writeAttachment(b.create<Texture>(intern("depth"), depthInfo()), depthTarget()));
            // Keeps the pass in every row, so its store operations can be checked even where
            // nobody needs the colour.
            b.sideEffect();
        });
        if (c.readLater) consumer("sink", out[0], true);
        // Presenting with move puts the given target behind the handle, which makes the colour an
        // imported resource.
        if (c.imported) graph.present(TypedHandle<Texture>(out[0]), target, true);
        runFrame();
        const auto &attachments = record("draw")->attachments;
        EXPECT_EQ(attachments[0].storeOp, c.store) << c.what;
        EXPECT_EQ(attachments[1].storeOp, StoreOp::DISCARD) << c.what << ": the depth nobody reads";
        graph.reset();
    }
}

// A subpass that loads what the subpass before it wrote in the same render pass neither loads nor makes the writer
// store; what a later render pass reads is stored.
TEST_F(FrameGraphCompileTest, ContentsKeptInsideARenderPassAreNeitherStoredNorLoaded) {
    const Out gbuffer = pass("gbuffer", 0, [&](PassRecordBuilder &b, Out &out) {
        out.push_back(b.writeAttachment(b.create<Texture>(intern("albedo"), colorInfo()), colorTarget()));
        out.push_back(b.writeAttachment(b.create<Texture>(intern("depth"), depthInfo()), depthTarget()));
        // Leaves the chain open so that lighting can join it. Lighting then closes it, which puts
        // both readers into later groups.
        b.subpass(false, false);
    });
    const Out lighting = pass("lighting", 0, [&](PassRecordBuilder &b, Out &out) {
        b.read(gbuffer[0]);
        b.read(gbuffer[1]);
        // DISCARD matters here: a clear would start a new group, and the depth would no longer
        // stay inside one render pass.
        out.push_back(b.writeAttachment(b.create<Texture>(intern("lit"), colorInfo()), colorTarget(LoadOp::DISCARD)));
        out.push_back(b.writeAttachment(TypedHandle<Texture>(gbuffer[1]), depthTarget(LoadOp::LOAD)));
        b.subpass(true, false);
    });
    consumer("post", lighting[0], true);
    consumer("depth reader", lighting[1], true);
    runFrame();
    PassRecord *g = record("gbuffer");
    PassRecord *l = record("lighting");
    EXPECT_EQ(g->groupId, l->groupId);
    EXPECT_EQ(g->attachments[1].storeOp, StoreOp::DISCARD) << "the depth stays in the render pass";
    // The pass asked for LOAD; compile rewrites the operation in the record.
    EXPECT_EQ(l->attachments[1].desc.loadOp, LoadOp::DISCARD);
    EXPECT_EQ(l->attachments[1].storeOp, StoreOp::STORE) << "read by a later render pass";
    EXPECT_EQ(l->attachments[0].storeOp, StoreOp::STORE);

    // One render pass of two subpasses; both write the one depth attachment, and the lighting's colour takes the
    // next free slot. Reading the albedo and the depth makes them input attachments: positions after sorting.
    const RenderPassGroup &group = *graph.getGroups()[0];
    ASSERT_EQ(group.getSubpasses().size(), 2U);
    const auto &attachments = group.getAttachments();
    // Albedo, lit and one shared depth. Automatic slots count from 0 in each pass, so lit has to
    // move to slot 1 when the two passes are joined.
    ASSERT_EQ(attachments.size(), 3U);
    EXPECT_EQ(attachments[0].attachment.desc.slot, 0);
    EXPECT_EQ(attachments[1].attachment.desc.slot, 1);
    EXPECT_EQ(attachments[2].attachment.desc.slot, 15) << "a depth-stencil attachment";
    EXPECT_EQ(group.getSubpasses()[0].desc.colors, gfx::IndexList{0});
    EXPECT_EQ(group.getSubpasses()[1].desc.colors, gfx::IndexList{1});
    EXPECT_EQ(group.getSubpasses()[0].desc.depthStencil, 15U);
    EXPECT_EQ(group.getSubpasses()[1].desc.depthStencil, 15U);
    // Inputs are positions in the sorted list, 0 for albedo and 2 for depth, whereas depthStencil
    // above holds the slot number 15.
    EXPECT_EQ(group.getSubpasses()[1].desc.inputs, (gfx::IndexList{0, 2}));
    EXPECT_EQ(countEntries("beginRenderPass"), 1U) << "the readers have no targets";
    EXPECT_EQ(countEntries("nextSubpass"), 1U);
}

TEST_F(FrameGraphCompileTest, AResourceOnlyWrittenAndNeverReadGetsNoDeviceObject) {
    gfx::BufferInfo info;
    info.size = 64;
    pass("compute", 0, [&](PassRecordBuilder &b, Out &out) {
        // This write is the buffer's sole use. The side effect below keeps the pass, but does not
        // count as a need for what the pass writes.
        out.push_back(b.write(b.create<Buffer>(intern("lights"), info)));
        b.sideEffect();
    });
    runFrame();
    EXPECT_EQ(ran, std::vector<std::string>{"compute"});
    // The pass still runs and finds null for its buffer, so an execute callback has to expect that
    // for a result nobody reads.
    EXPECT_EQ(written["compute"], std::vector<gfx::GFXObject *>{nullptr});
    EXPECT_EQ(bufferPool().size(), 0U);
    EXPECT_EQ(countEntries("beginRenderPass"), 0U) << "a group without attachments begins no render pass";
}

} // namespace
} // namespace qz::framegraph::test
