// Names, resource versions, the named-handle table and the pools of device objects behind transient resources.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "renderer/frame-graph/FrameGraphFixture.h"

namespace qz::framegraph::test {
namespace {

// The pool is shared by the whole process, so indices are checked relative to its size at the
// start. The two texts must not have been interned earlier, or the size would not grow by two.
TEST(NamePoolTest, InternsEachTextOnceWithTheNextIndex) {
    NamePool &pool = NamePool::instance();
    const size_t before = pool.size();
    std::string text = "name-pool-first";
    const NameHandle first = intern(text);
    const NameHandle second = intern("name-pool-second");
    text[0] = 'X'; // the pool keeps its own copy
    const NameHandle again = intern("name-pool-first");

    EXPECT_EQ(first.index, before);
    EXPECT_EQ(second.index, before + 1);
    EXPECT_EQ(again.index, first.index);
    // Compares pointers: the same stored copy comes back, not just equal characters.
    EXPECT_EQ(again.text, first.text);
    EXPECT_STREQ(first.text, "name-pool-first");
    EXPECT_EQ(pool.size(), before + 2);
    EXPECT_NE(first, second);
}

// Every byte is one block, widened from a signed 8-bit value; there is no tail or final mixing.
TEST(NamePoolTest, HashesEveryByteAsASignedBlock) {
    const struct {
        const char *text;
        // The last case has bytes above 0x7f, which tell signed from unsigned widening: 0xc3
        // becomes -61, or 0xffffffc3 as a block, rather than 0x000000c3.
        uint32_t hash;
    } cases[] = {{"", 0x0U}, {"a", 0x3079bd91U}, {"outputTexture", 0x3ffa4b97U}, {"\xc3\x9c", 0x06716e2bU}};
    for (const auto &c : cases) EXPECT_EQ(NamePool::hashText(c.text), c.hash) << c.text;
}

// A version number is only eight bits wide and can repeat within one resource, while handles stay
// distinct.
TEST_F(FrameGraphTest, VersionsCountWritesInEightBits) {
    TypedHandle<Texture> created;
    std::vector<ResourceHandle> writes;
    pass("writer", 0, [&](PassRecordBuilder &b, std::vector<ResourceHandle> &) {
        created = b.create<Texture>(intern("versioned"), colorInfo());
        ResourceHandle h = created;
        // Each write starts from the handle the previous one returned, so writes[i] carries
        // version (i + 1) % 256: writes[0] is 1, writes[254] is 255 and writes[255] is 0 again.
        for (int i = 0; i < 256; ++i) writes.push_back(h = b.write(h));
    });
    ASSERT_EQ(created.handle, 0);
    const ResourceVersion &v0 = graph.getResourceVersion(created);
    EXPECT_EQ(v0.version, 0);
    EXPECT_EQ(v0.writer, nullptr);
    VirtualResource *resource = v0.virtualResource;
    EXPECT_EQ(resource->id, 0);
    EXPECT_FALSE(resource->imported);

    const ResourceVersion &v1 = graph.getResourceVersion(writes[0]);
    EXPECT_EQ(v1.version, 1);
    EXPECT_EQ(v1.writer, record("writer"));
    EXPECT_EQ(v1.virtualResource, resource);
    EXPECT_EQ(graph.getResourceVersion(writes[254]).version, 255);
    EXPECT_EQ(graph.getResourceVersion(writes[255]).version, 0) << "the 256th write wraps";
    // The first version in list order with that number.
    EXPECT_EQ(graph.getResourceVersion(resource, 0), &graph.getResourceVersion(created));
    // The created version takes number 0, so number 7 belongs to the seventh write.
    EXPECT_EQ(graph.getResourceVersion(resource, 7), &graph.getResourceVersion(writes[6]));

    // Created on the graph itself, outside any pass, and never written: it has version 0 alone, so
    // asking for version 1 gives null.
    const ResourceHandle otherHandle = graph.create<Texture>(intern("other"), colorInfo());
    VirtualResource *other = graph.getResourceVersion(otherHandle).virtualResource;
    EXPECT_EQ(other->id, 1);
    EXPECT_EQ(graph.getResourceVersion(other, 1), nullptr);
}

// The table maps a name to the handle last stored under it, and a name with no entry reads as the
// invalid handle.
TEST_F(FrameGraphTest, TableHandsHandlesOnByNameUntilReset) {
    const NameHandle name = intern("table-entry");
    EXPECT_EQ(graph.readFromTable(name), INVALID_RESOURCE_HANDLE);
    pass("producer", 0, [&](PassRecordBuilder &b, std::vector<ResourceHandle> &) {
        EXPECT_EQ(b.readFromTable(name), INVALID_RESOURCE_HANDLE);
        auto h = b.create<Texture>(name, colorInfo());
        b.writeToTable(name, h);
        EXPECT_EQ(b.readFromTable(name), h.handle);
        // The created version has handle 0 and the write adds handle 1; storing again under the
        // same name replaces the entry.
        b.writeToTable(name, b.write(h));
    });
    EXPECT_EQ(graph.readFromTable(name), 1) << "overwritten by the written version";
    EXPECT_TRUE(graph.hasPass(intern("producer")));
    graph.reset();
    EXPECT_EQ(graph.readFromTable(name), INVALID_RESOURCE_HANDLE);
    EXPECT_FALSE(graph.hasPass(intern("producer")));
    EXPECT_TRUE(graph.getVersions().empty());
    EXPECT_TRUE(graph.getResources().empty());
    EXPECT_TRUE(graph.isMergeEnabled());
}

// ---- pools ---------------------------------------------------------------------------------------------------------

class DeviceObjectPoolTest : public FrameGraphTest {};

// A request returns a plain pointer and marks the object in use until release; the pool alone
// keeps it alive.
TEST_F(DeviceObjectPoolTest, HandsOutAFreeObjectOfAnEqualDescriptionOrMakesOne) {
    TexturePool pool;
    gfx::Texture *first = pool.request(colorInfo());
    gfx::Texture *second = pool.request(colorInfo());
    EXPECT_NE(first, second) << "the only matching object is in use";
    EXPECT_EQ(first->getInfo(), colorInfo());
    pool.release(first);
    EXPECT_EQ(pool.request(colorInfo()), first);
    // The size differs, so a third object is made.
    EXPECT_NE(pool.request(colorInfo(32, 32)), first);
    EXPECT_EQ(pool.size(), 3U);
    EXPECT_EQ(first->getReferenceCount(), 1) << "the pool's own reference";
}

// Objects released `ago` ticks before the gc, or in use (-1), after gc(limit): which remain.
TEST_F(DeviceObjectPoolTest, GcKeepsObjectsInUseOrReleasedRecently) {
    const struct {
        // One entry per object, in request order. A free object stays only while its age is below
        // the limit: 1799 stays at 1800 and 1800 goes. At limit 0 even one released just now goes.
        std::vector<int> ago;
        int64_t limit;
        std::vector<bool> kept;
    } cases[] = {
        {{1799, 1800, -1}, 1800, {true, false, true}},
        {{1800}, 1800, {false}},
        {{0}, 1800, {true}},
        {{1800, 0, 1800, 1800, -1, 0}, 1800, {false, true, false, false, true, true}},
        {{0, 0, 5, -1}, 0, {false, false, false, true}},
        {{3000, 2000, 100, 1799}, 1800, {false, false, true, true}},
        {{-1, -1}, 0, {true, true}},
    };
    for (const auto &c : cases) {
        BufferPool pool;
        gfx::BufferInfo info;
        info.size = 16;
        std::vector<IntrusivePtr<gfx::Buffer>> held; // keeps the destroyed ones readable
        for (size_t i = 0; i < c.ago.size(); ++i) held.emplace_back(pool.request(info));
        // The oldest age sets the length of the run. For {3000, 2000, 100, 1799} the releases fall
        // at steps 0, 1000, 2900 and 1201 of 3000 ticks. If every object is in use, this is -1 and
        // the loop never runs.
        const int most = *std::max_element(c.ago.begin(), c.ago.end());
        for (int t = 0; t <= most; ++t) {
            for (size_t i = 0; i < c.ago.size(); ++i) {
                if (c.ago[i] >= 0 && most - c.ago[i] == t) pool.release(held[i]);
            }
            // No tick follows the last step, so an object with age 0 is released at the very tick
            // the gc sees.
            if (t < most) pool.tick();
        }
        pool.gc(c.limit);
        size_t keptCount = 0;
        for (size_t i = 0; i < c.ago.size(); ++i) {
            EXPECT_EQ(pool.contains(held[i]), c.kept[i]) << "case of " << c.ago.size() << " at " << i;
            if (c.kept[i]) {
                ++keptCount;
            } else {
                // The one reference left is the one in held.
                EXPECT_EQ(held[i]->getReferenceCount(), 1) << "the pool let its reference go";
            }
        }
        EXPECT_EQ(pool.size(), keptCount);
        // The retained free objects are still handed out before a new one is made.
        for (size_t i = 0; i < c.ago.size(); ++i) {
            // Each request takes one retained object out of the free ones, so there are exactly
            // enough for this loop and the pool must not grow.
            if (c.kept[i] && c.ago[i] >= 0) {
                gfx::Buffer *again = pool.request(info);
                EXPECT_TRUE(pool.contains(again));
                EXPECT_EQ(pool.size(), keptCount);
            }
        }
    }
}

// Descriptions with equal 32-bit hashes share one list, but a framebuffer goes only to the description it was made
// for: a colour list [t, none] and [none, t] hash alike.
TEST_F(DeviceObjectPoolTest, FramebuffersOfOtherTexturesWithTheSameHashAreNotHandedOut) {
    IntrusivePtr<gfx::Texture> texture = device->createTexture(colorInfo());
    IntrusivePtr<gfx::RenderPass> renderPass = device->createRenderPass(gfx::RenderPassInfo{});
    gfx::FramebufferInfo a;
    a.renderPass = renderPass;
    a.colorTextures = {texture.get(), nullptr};
    gfx::FramebufferInfo b = a;
    b.colorTextures = {nullptr, texture.get()};
    // The rest of the test depends on this collision; with different hashes the two descriptions
    // would not meet in one list.
    ASSERT_EQ(gfx::hashRecord(a), gfx::hashRecord(b));

    FramebufferPool pool;
    gfx::Framebuffer *forA = pool.request(a);
    pool.release(forA);
    // forA is free and in the list searched here, so only comparing the full description keeps it
    // from being handed out.
    gfx::Framebuffer *forB = pool.request(b);
    EXPECT_NE(forB, forA);
    EXPECT_EQ(forB->getColorTextures(), b.colorTextures);
    pool.release(forB);
    // Both framebuffers are now free in the same list, and each description must still find its
    // own.
    EXPECT_EQ(pool.request(a), forA);
    EXPECT_EQ(pool.request(b), forB);
}

} // namespace
} // namespace qz::framegraph::test
