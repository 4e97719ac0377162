// The batcher on the recording device behind the stand-in pipeline: merging, opacity, priorities, the batch
// pool, the descriptor-set cache, uploads, the vertices and indices it writes, and what the root drives.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "2d/Batcher2dFixtures.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "scene/Pass.h"

namespace qz {
namespace {

using gfx::test::RecordingBuffer;
using test::Sprite;

// Adds nothing to the fixture; it gives these tests a suite of their own. The tests that build new
// sprites for each case also clean up within the loop: batcher reset, index offset back to 0,
// nodes detached, sprites dropped. Without that a case would also see the batches and slots of the
// case before it.
class Batcher2dTest : public test::Batcher2dFixture {};

// Two sibling quads of six indices each give one batch of 12 when they merge, or two batches of 6
// when they don't.
TEST_F(Batcher2dTest, SiblingDrawsMergeOnlyWithEqualNonZeroHashAndMaterial) {
    struct Case {
        const char *what;
        uint32_t hashA;
        uint32_t hashB;
        bool sameMaterial;
        // One entry per expected batch, in draw order, so its length is also the expected number
        // of batches.
        std::vector<uint32_t> indexCounts;
    };
    const Case cases[] = {
        {"equal hash, same material", 7, 7, true, {12}},
        {"hash 0 never merges", 0, 0, true, {6, 6}},
        {"different hashes", 7, 8, true, {6, 6}},
        {"different materials", 7, 7, false, {6, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Material *first = material();
        sprite(c.hashA, first);
        // A second call to material() gives a separate material, which by itself must keep equal
        // hashes apart.
        sprite(c.hashB, c.sameMaterial ? first : material());
        const auto &batches = frame();
        ASSERT_EQ(batches.size(), c.indexCounts.size());
        // Running sum of the counts: a batch must start where the one before it ended, so {6, 6}
        // expects first indices 0 and 6.
        uint32_t expectedFirst = 0;
        for (size_t i = 0; i < batches.size(); ++i) {
            EXPECT_EQ(batches[i]->getDrawInfo().firstIndex, expectedFirst);
            EXPECT_EQ(batches[i]->getDrawInfo().indexCount, c.indexCounts[i]);
            EXPECT_EQ(batches[i]->getInputAssembler(), meshBuffer->getInputAssembler());
            expectedFirst += c.indexCounts[i];
        }
        // Merging changes the batches, not the index data: both quads are written either way, 2 *
        // 6 = 12.
        EXPECT_EQ(meshBuffer->getIndexOffset(), 12U);
        // The upload has to come before the batcher's reset, because without batches it sends
        // nothing. It also puts the index offset back to 0, so the next case starts at first index
        // 0 again.
        batcher->uploadBuffers();
        batcher->reset();
        // Detach the nodes before dropping the sprites, so the next walk from the root no longer
        // meets them.
        for (auto &s : sprites) s->node->removeFromParent();
        sprites.clear();
    }
}

TEST_F(Batcher2dTest, AnInvisibleEntityIsSkippedWithItsChildren) {
    struct Case {
        float opacity;
        size_t batches;
        float vertexAlpha; // of the child's first vertex
    };
    // The third row is above zero and still counts as invisible, so the cut-off is a small
    // threshold and not a comparison with 0. In the two skipped rows the expected alpha of 0 is
    // the value left by the fill below, which shows that the child's vertices were not written.
    const Case cases[] = {{1.0F, 2, 1.0F}, {0.5F, 2, 0.5F}, {0.0000005F, 0, 0.0F}, {0.0F, 0, 0.0F}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.opacity);
        Sprite &parent = sprite(1, material());
        // Hash and material both differ from the parent's, so a visible pair always counts as two
        // batches.
        Sprite &child = sprite(2, material(), parent.node.get());
        // Opacity is set on the parent alone; the child's alpha can follow it only through the
        // walk, 0.5 * 1 = 0.5.
        parent.node->getSharedBlock().localOpacity = c.opacity;
        std::fill(vData.begin(), vData.end(), 0.0F);
        EXPECT_EQ(frame().size(), c.batches);
        // A vertex is nine floats with alpha last, so float 8 of the child's slot is the alpha of
        // its first vertex.
        EXPECT_FLOAT_EQ(vData[child.slot * test::kQuadFloats + 8], c.vertexAlpha);
        batcher->reset();
        meshBuffer->reset();
        for (auto &s : sprites) s->node->removeFromParent();
        sprites.clear();
    }
}

TEST_F(Batcher2dTest, SortingProcessesByPriorityAndKeepsWalkOrderForTies) {
    struct Case {
        std::vector<uint32_t> priorities;
        // For priorities {3, 1, 2} the sprite with priority 1 is drawn first, then the one with 2,
        // then the one with 3, which gives {1, 2, 0}.
        std::vector<uint32_t> order; // sprites, by the batches' first indices
    };
    // In {2, 2, 1} sprite 2 moves to the front and sprites 0 and 1 keep their walk order, so the
    // sort must be stable. 0xFFFFFFFF has to come last: compared as a signed number it would be -1
    // and come first.
    const Case cases[] = {{{3, 1, 2}, {1, 2, 0}}, {{2, 2, 1}, {2, 0, 1}}, {{0xFFFFFFFFU, 0, 5}, {1, 2, 0}}};
    Batcher2d::setSorting2DCount(1);
    for (const Case &c : cases) {
        // Hash 0 keeps the sprites in separate batches, so a batch can be traced back to exactly
        // one sprite.
        for (uint32_t priority : c.priorities) sprite(0, material()).entity->attrs().priority = priority;
        const auto &batches = frame();
        ASSERT_EQ(batches.size(), c.order.size());
        for (size_t i = 0; i < batches.size(); ++i) EXPECT_EQ(spriteAt(batches[i]), c.order[i]) << i;
        batcher->reset();
        meshBuffer->reset();
        for (auto &s : sprites) s->node->removeFromParent();
        sprites.clear();
    }
}

TEST_F(Batcher2dTest, ThePoolGrowsByTenAndResetFreesEveryBatch) {
    EXPECT_EQ(batcher->getPooledBatchCount(), 10U);
    EXPECT_EQ(batcher->getFreeBatchCount(), 10U);
    Material *mat = material();
    // Eleven draws that can't merge need one batch more than the first ten. The pool grows once to
    // 20, and 20 - 11 = 9 stay free.
    for (int i = 0; i < 11; ++i) sprite(0, mat);
    EXPECT_EQ(frame().size(), 11U);
    EXPECT_EQ(batcher->getPooledBatchCount(), 20U);
    EXPECT_EQ(batcher->getFreeBatchCount(), 9U);
    batcher->reset();
    // Reset hands the batches back but keeps the grown pool, so all 20 are free.
    EXPECT_EQ(batcher->getFreeBatchCount(), 20U);
    EXPECT_TRUE(batcher->getBatches().empty());
    // The next frame takes from the pool without growing it.
    EXPECT_EQ(frame().size(), 11U);
    EXPECT_EQ(batcher->getPooledBatchCount(), 20U);
}

TEST_F(Batcher2dTest, ATextureAndSamplerShareOneDescriptorSetUntilReleased) {
    IntrusivePtr<gfx::Texture> texture = device.createTexture(gfx::TextureInfo{});
    gfx::Sampler *sampler = device.getSampler(gfx::SamplerInfo{});
    Material *mat = material();
    for (int i = 0; i < 2; ++i) {
        // With hash 0 the two draws stay separate batches, so the same texture and sampler are
        // looked up twice within one frame.
        Sprite &s = sprite(0, mat);
        s.draw()->setTexture(texture.get());
        s.draw()->setSampler(sampler);
    }
    const auto &batches = frame();
    ASSERT_EQ(batches.size(), 2U);
    // The plain pointer is kept to compare with the set of the next frame.
    gfx::DescriptorSet *set = batches[0]->getDescriptorSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(batches[1]->getDescriptorSet(), set);
    // The batcher puts the texture and the sampler at binding 12, element 0.
    EXPECT_EQ(set->getTexture(12, 0), texture.get());
    EXPECT_EQ(set->getSampler(12, 0), sampler);
    EXPECT_EQ(batcher->getDescriptorSetCacheSize(), 1U);
    batcher->reset();

    // Reset drops the batches but not the cached set, so a later frame gets the same one again.
    EXPECT_EQ(frame()[0]->getDescriptorSet(), set);
    batcher->reset();
    // The cache entry is named by its texture and sampler together, and it is released after the
    // reset, when no batch of the frame is left to use the set.
    batcher->releaseDescriptorSetCache(texture.get(), sampler);
    EXPECT_EQ(batcher->getDescriptorSetCacheSize(), 0U);
    frame();
    // The size is checked and not the pointer, since a newly made set could land at the old
    // address.
    EXPECT_EQ(batcher->getDescriptorSetCacheSize(), 1U);
}

TEST_F(Batcher2dTest, AFrameWithoutBatchesUploadsNothing) {
    sprite(1, material());
    // Pretends that six indices were written and marked. An upload would clear both values, so
    // finding them unchanged at the end shows that none took place.
    meshBuffer->getLayout()->indexOffset = 6;
    meshBuffer->getLayout()->dirtyMark = 1;
    // No draw is walked in this test, so the device buffers are made here for their update count
    // to be read.
    meshBuffer->requireFreeIA(&device);
    auto *vertices = dynamic_cast<RecordingBuffer *>(meshBuffer->getVertexBuffer());
    ASSERT_NE(vertices, nullptr);
    // With an empty root list the walk reaches nothing, although the sprite is still in the scene.
    batcher->syncRootNodesToNative({});
    batcher->update();
    ASSERT_TRUE(batcher->getBatches().empty());
    batcher->uploadBuffers();
    EXPECT_EQ(vertices->updates, 0);
    EXPECT_EQ(meshBuffer->getIndexOffset(), 6U);
    EXPECT_EQ(meshBuffer->getLayout()->dirtyMark, 1U);
}

TEST_F(Batcher2dTest, UploadSendsTheWrittenVerticesAndIndicesAndResetsTheLayout) {
    Material *mat = material();
    // Equal non-zero hash and one material: both quads must end up in a single batch and a single
    // upload.
    sprite(4, mat, nullptr, 10.0F, 20.0F);
    sprite(4, mat, nullptr, 30.0F, 40.0F);
    ASSERT_EQ(frame().size(), 1U);
    batcher->uploadBuffers();
    auto *vertices = dynamic_cast<RecordingBuffer *>(meshBuffer->getVertexBuffer());
    auto *indices = dynamic_cast<RecordingBuffer *>(meshBuffer->getIndexBuffer());
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    // Two quads of kQuadFloats floats at 4 bytes each; the buffer grows to exactly what was
    // written.
    EXPECT_EQ(vertices->getSize(), 2 * test::kQuadFloats * 4);
    ASSERT_EQ(vertices->contents.size(), vertices->getSize());
    float second[3];
    // Skips the bytes of the first quad to reach the first vertex of the second.
    std::memcpy(second, vertices->contents.data() + test::kQuadFloats * 4, sizeof(second));
    EXPECT_FLOAT_EQ(second[0], 30.0F);
    EXPECT_FLOAT_EQ(second[1], 40.0F);
    EXPECT_EQ(indices->getSize(), 24U);
    std::vector<uint16_t> sent(12);
    std::memcpy(sent.data(), indices->contents.data(), 24);
    // The second quad's indices are the first's plus 4, its first vertex: 0, 1, 2 becomes 4, 5, 6.
    EXPECT_EQ(sent, (std::vector<uint16_t>{0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}));
    // The upload clears the mark and the offset together, so the next frame writes from the start
    // and is not sent again unless it is marked.
    EXPECT_EQ(meshBuffer->getLayout()->dirtyMark, 0U);
    EXPECT_EQ(meshBuffer->getIndexOffset(), 0U);
}

TEST_F(Batcher2dTest, BatchContentsFollowTheNodesAndTheMaterial) {
    // A material with two passes, so that a batch must carry a pass and a shader for each.
    Material *mat = material("contents", 2);
    Sprite &a = sprite(0, mat, nullptr, 1.0F, 2.0F);
    Sprite &b = sprite(0, mat, nullptr, 0.0F, 0.0F);
    // Different layer bits let the visibility flags show which node a batch took them from.
    a.node->setLayer(1U << 3);
    b.node->setLayer(1U << 5);
    b.node->setPosition(Vec3(100.0F, 0.0F, 0.0F));
    b.entity->attrs().colorR = 51;
    b.entity->attrs().colorG = 102;
    b.entity->attrs().colorB = 255;
    b.entity->attrs().colorA = 128;

    const auto &batches = frame();
    ASSERT_EQ(batches.size(), 2U);
    struct Expected {
        uint32_t firstIndex;
        uint32_t indexCount;
        uint32_t visFlags;
    };
    const Expected expected[] = {{0, 6, 1U << 3}, {6, 6, 1U << 5}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(batches[i]->getDrawInfo().firstIndex, expected[i].firstIndex);
        EXPECT_EQ(batches[i]->getDrawInfo().indexCount, expected[i].indexCount);
        EXPECT_EQ(batches[i]->getVisFlags(), expected[i].visFlags);
        ASSERT_EQ(batches[i]->getPasses().size(), 2U);
        ASSERT_EQ(batches[i]->getShaders().size(), 2U);
        for (size_t p = 0; p < 2; ++p) {
            // The batch's pass takes the descriptor set from the material's pass, but its hash is
            // the source hash XOR the hash of the stencil state. At depth 0 that is 0, so the two
            // are equal here.
            scene::Pass *own = batches[i]->getPasses()[p].get();
            scene::Pass *source = (*mat->getPasses())[p].get();
            // Stage DISABLED at depth 0: state hash 0.
            EXPECT_EQ(own->getHash(), source->getHash() ^ 0U);
            EXPECT_EQ(own->getDescriptorSet(), source->getDescriptorSet());
            EXPECT_EQ(own->getDepthStencilState().stencilTestFront, 0U);
        }
    }
    // World positions of b: moved by 100 in x; colours (R, G, B) / 255 and the entity opacity 128 / 255.
    const float *bv = vData.data() + b.slot * test::kQuadFloats;
    // Float 9 is the x of the second vertex. The quad is 1 wide and starts at 0, so the node's
    // position gives 0 + 1 + 100 = 101.
    EXPECT_FLOAT_EQ(bv[9 + 0], 101.0F);
    EXPECT_FLOAT_EQ(bv[5], 51.0F / 255.0F);
    EXPECT_FLOAT_EQ(bv[6], 102.0F / 255.0F);
    EXPECT_FLOAT_EQ(bv[7], 1.0F);
    EXPECT_FLOAT_EQ(bv[8], 128.0F / 255.0F);
    const float *av = vData.data() + a.slot * test::kQuadFloats;
    // Fourth vertex of a, whose node was not moved: (1, 2) plus the quad's side of 1 in both
    // directions is (2, 3).
    EXPECT_FLOAT_EQ(av[9 * 3 + 0], 2.0F);
    EXPECT_FLOAT_EQ(av[9 * 3 + 1], 3.0F);
    batcher->uploadBuffers();
    batcher->reset();

    // A still frame: positions are not rewritten (the sentinel stays) until the node moves or the draw is dirty.
    Node::resetHasChangedFlags();
    float *bx = vData.data() + b.slot * test::kQuadFloats;
    struct Frame {
        const char *what;
        bool move;
        bool vertDirty;
        float x;
    };
    // The rows depend on their order. The dirty draw is refilled while the node still stands at
    // 100, and only the last row moves it to 200.
    const Frame frames[] = {{"still", false, false, -7.0F}, {"dirty draw", false, true, 100.0F}, {"moved", true, false, 200.0F}};
    for (const Frame &f : frames) {
        SCOPED_TRACE(f.what);
        bx[0] = -7.0F;
        if (f.move) b.node->setPosition(Vec3(200.0F, 0.0F, 0.0F));
        // Set on every pass, so in the "moved" row the changed node alone must cause the rewrite.
        b.draw()->setVertDirty(f.vertDirty);
        frame();
        EXPECT_FLOAT_EQ(bx[0], f.x);
        // Filling the vertices clears the flag; a draw left dirty would be rewritten in every
        // later frame.
        EXPECT_FALSE(b.draw()->getVertDirty());
        batcher->uploadBuffers();
        batcher->reset();
        // Without this the node would still count as changed in the next pass, and the sentinel
        // check would mean nothing.
        Node::resetHasChangedFlags();
    }
}

TEST_F(Batcher2dTest, IndexCopiesStayInsideTheMeshBuffersIndexData) {
    Sprite &s = sprite(0, material());
    struct Case {
        const char *what;
        uint32_t ibCount;
        uint32_t indexDataLength;
        uint32_t startOffset;
        uint32_t endOffset;
    };
    // The number copied is the least of the index count, the six indices the draw holds and the
    // room left. A count of 1000 gives 6 and a length of 4 gives 4. An offset of 10 in a length of
    // 4 leaves no room, so nothing is written and the offset stays at 10.
    const Case cases[] = {
        {"as declared", 6, 64, 0, 6},
        {"more indices than the draw holds", 1000, 64, 0, 6},
        {"index data ends inside the draw", 6, 4, 0, 4},
        {"offset past the index data", 6, 4, 10, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The filler differs from the sprite's indices, so an entry that was not written can't
        // pass for a copied one.
        std::vector<uint16_t> indexData(c.indexDataLength, 0xEEEE);
        s.draw()->setIDataBuffer(indexData.data(), c.indexDataLength);
        s.draw()->setIbCount(c.ibCount);
        meshBuffer->setIndexOffset(c.startOffset);
        frame();
        EXPECT_EQ(meshBuffer->getIndexOffset(), c.endOffset);
        const uint32_t written = c.endOffset - c.startOffset;
        for (uint32_t i = 0; i < written; ++i) EXPECT_EQ(indexData[c.startOffset + i], s.indices[i]);
        batcher->reset();
        meshBuffer->reset();
        // The vector dies at the end of this pass, so the draw must let go of its pointer first.
        s.draw()->setIDataBuffer(nullptr, 0);
    }
}

TEST_F(Batcher2dTest, TheRootMakesTheBatcherOnceAndDrivesItEveryFrame) {
    EXPECT_TRUE(batcher->isInitialized());
    // Setting the same pipeline again must keep the existing batcher, so pointers to it stay
    // valid.
    ASSERT_TRUE(root->setRenderPipeline(pipeline.get()));
    EXPECT_EQ(root->getBatcher2D(), batcher);
    sprite(3, material());
    batcher->syncRootNodesToNative({rootNode.get()});
    // No camera: the frame updates and resets the batcher without uploading.
    root->frameMove(0.016F, 1);
    EXPECT_TRUE(batcher->getBatches().empty());
    // All ten are free again, so the batch made in this frame went back to the pool.
    EXPECT_EQ(batcher->getFreeBatchCount(), 10U);
    // The six written indices are still counted because an upload, which would have set the offset
    // to 0, did not run.
    EXPECT_EQ(meshBuffer->getIndexOffset(), 6U);
}

} // namespace
} // namespace qz
