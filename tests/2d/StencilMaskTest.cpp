// Stencil patterns and states of the mask stages, and masks in the batcher's walk: the clear batch, the levels
// a mask opens and closes, and the bounds of the stencil's bits.

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "2d/Batcher2dFixtures.h"
#include "scene/Model.h"
#include "scene/Pass.h"

namespace qz {
namespace {

using gfx::ComparisonFunc;
using gfx::StencilOp;
using test::Sprite;

// The manager is process-wide: every test leaves it as a balanced frame does.
class StencilPatternTest : public testing::Test {
protected:
    void TearDown() override {
        // Sets the depth and the stage separately, because neither call is relied on to reset the
        // other.
        manager->setMaskStackSize(0);
        manager->setStage(StencilStage::DISABLED);
    }
    StencilManager *manager = StencilManager::getInstance();
};

TEST_F(StencilPatternTest, EachStageGivesItsStateAtTheCurrentDepth) {
    struct Case {
        StencilStage stage;
        // The number of open masks; the read mask, write mask and reference are worked out from
        // it.
        uint32_t depth;
        uint32_t test;
        ComparisonFunc func;
        StencilOp fail;
        uint32_t readMask;
        uint32_t writeMask;
        uint32_t ref;
    };
    // The bit of a level is 1 << (depth - 1): depth 2 gives 2, depth 4 gives 8 and depth 8 gives
    // 128. Clear and enter stages use that one bit. ENABLED at depth 3 writes bit 4 but compares
    // all open levels, 1 + 2 + 4 = 7. With NEVER the stencil test rejects every fragment, so it is
    // the fail operation that writes the stencil and no colour is drawn.
    const Case cases[] = {
        {StencilStage::DISABLED, 0, 0, ComparisonFunc::ALWAYS, StencilOp::KEEP, 0xFFFF, 0xFFFF, 1},
        {StencilStage::CLEAR, 2, 1, ComparisonFunc::NEVER, StencilOp::ZERO, 2, 2, 2},
        {StencilStage::ENTER_LEVEL, 1, 1, ComparisonFunc::NEVER, StencilOp::REPLACE, 1, 1, 1},
        {StencilStage::ENABLED, 3, 1, ComparisonFunc::EQUAL, StencilOp::KEEP, 7, 4, 7},
        {StencilStage::CLEAR_INVERTED, 4, 1, ComparisonFunc::NEVER, StencilOp::REPLACE, 8, 8, 8},
        {StencilStage::ENTER_LEVEL_INVERTED, 8, 1, ComparisonFunc::NEVER, StencilOp::ZERO, 128, 128, 128},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stage));
        // The depth must be set before the state is asked for, since the masks come from it.
        manager->setMaskStackSize(c.depth);
        const gfx::DepthStencilState *state = manager->getDepthStencilState(c.stage);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->depthTest, 0U);
        EXPECT_EQ(state->depthWrite, 0U);
        EXPECT_EQ(state->depthFunc, ComparisonFunc::LESS);
        // Front and back faces must carry the same values, so a quad is masked alike whichever way
        // it faces.
        for (const auto &[test, func, fail, zfail, pass, read, write, ref] :
             {std::tuple{state->stencilTestFront, state->stencilFuncFront, state->stencilFailOpFront,
                         state->stencilZFailOpFront, state->stencilPassOpFront, state->stencilReadMaskFront,
                         state->stencilWriteMaskFront, state->stencilRefFront},
              std::tuple{state->stencilTestBack, state->stencilFuncBack, state->stencilFailOpBack,
                         state->stencilZFailOpBack, state->stencilPassOpBack, state->stencilReadMaskBack,
                         state->stencilWriteMaskBack, state->stencilRefBack}}) {
            EXPECT_EQ(test, c.test);
            EXPECT_EQ(func, c.func);
            EXPECT_EQ(fail, c.fail);
            EXPECT_EQ(zfail, StencilOp::KEEP);
            EXPECT_EQ(pass, StencilOp::KEEP);
            EXPECT_EQ(read, c.readMask);
            EXPECT_EQ(write, c.writeMask);
            EXPECT_EQ(ref, c.ref);
        }
    }
}

TEST_F(StencilPatternTest, ACachedStateLeavesThePatternAlone) {
    manager->setMaskStackSize(3);
    // The first request at depth 3 builds the state and caches it.
    gfx::DepthStencilState *enabled = manager->getDepthStencilState(StencilStage::ENABLED);
    // Changes the pattern without asking for a state, so the pattern now differs from the cached
    // ENABLED state.
    manager->setStencilStage(StencilStage::CLEAR);
    const StencilManager::Pattern clear = manager->getPattern();
    // A cache hit returns the same pointer and must not load ENABLED into the pattern. The
    // function and the fail operation are what tell the two apart: the write mask is 1 << 2 = 4
    // for both stages at this depth.
    EXPECT_EQ(manager->getDepthStencilState(StencilStage::ENABLED), enabled);
    EXPECT_EQ(manager->getPattern().func, clear.func);
    EXPECT_EQ(manager->getPattern().failOp, StencilOp::ZERO);
    EXPECT_EQ(manager->getPattern().writeMask, 4U);
    // Another depth is another key.
    manager->setMaskStackSize(2);
    EXPECT_NE(manager->getDepthStencilState(StencilStage::ENABLED), enabled);
}

class MaskBatchTest : public test::Batcher2dFixture {
protected:
    // The base set-up runs first, because the material and the asset table come from the fixture.
    void SetUp() override {
        Batcher2dFixture::SetUp();
        clearMaterial = material("clear");
        // Registered under the name by which the batcher finds the material for its clear batches;
        // the hash check in the next test shows that its passes are the ones used.
        builtins.addAsset("default-clear-stencil", clearMaterial);
    }

    // The mask draws with hash 0, so its batch never merges with those around it and the batch
    // counts below stay exact.
    Sprite &mask(MaskMode mode, Node *parent = nullptr) {
        Sprite &s = sprite(0, spriteMaterial(), parent);
        s.entity->attrs().maskMode = static_cast<uint8_t>(mode);
        return s;
    }
    // Made on first use and then shared by masks, children and siblings, so their batches differ
    // in stencil state and not in material.
    Material *spriteMaterial() {
        if (shared == nullptr) shared = material("shared");
        return shared;
    }
    // Looks at the first pass of the batch, which is enough for these checks.
    static const gfx::DepthStencilState &stateOf(const scene::DrawBatch2D *batch) {
        return batch->getPasses()[0]->getDepthStencilState();
    }

    Material *clearMaterial{nullptr};
    Material *shared{nullptr};
};

TEST_F(MaskBatchTest, AMaskClearsEntersAndEnablesItsLevelThenReturnsToDisabled) {
    struct Case {
        MaskMode mode;
        StencilOp clearFail;
        StencilOp enterFail;
    };
    // A plain mask zeroes its level and then writes the bit where the mask is drawn. An inverted
    // one does the opposite: it fills the level first and cuts the mask's shape out of it.
    const Case cases[] = {{MaskMode::MASK, StencilOp::ZERO, StencilOp::REPLACE},
                          {MaskMode::MASK_INVERTED, StencilOp::REPLACE, StencilOp::ZERO}};
    StencilManager *manager = StencilManager::getInstance();
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Sprite &m = mask(c.mode);
        Sprite &child = sprite(0, spriteMaterial(), m.node.get());
        Sprite &after = sprite(0, spriteMaterial());
        const auto &batches = frame();
        // In order: the clear, the mask itself, its child, and the sibling that follows.
        ASSERT_EQ(batches.size(), 4U);
        // The walk must close each level it opens, since the manager outlives the batcher's frame.
        EXPECT_EQ(manager->getMaskStackSize(), 0U);
        EXPECT_EQ(manager->getStencilStage(), StencilStage::DISABLED);

        const scene::DrawBatch2D *clear = batches[0];
        // A clear batch is drawn through a model, not from a sprite's indices, and the model is
        // tied to the mask's node.
        ASSERT_NE(clear->getModel(), nullptr);
        EXPECT_EQ(clear->getModel()->getNode(), m.node.get());
        EXPECT_EQ(clear->getVisFlags(), m.node->getLayer());
        EXPECT_EQ(stateOf(clear).stencilFuncFront, ComparisonFunc::NEVER);
        EXPECT_EQ(stateOf(clear).stencilFailOpFront, c.clearFail);
        // The stage's number as it enters the state hash, 1 for the plain clear and 5 for the
        // inverted one.
        const uint32_t clearStage = c.mode == MaskMode::MASK ? 1 : 5;
        // The state hash is stage * 256 + depth: 257 for the plain clear and 1281 for the inverted
        // one. It keeps passes of one material apart when their stencil state differs.
        EXPECT_EQ(clear->getPasses()[0]->getHash(), (*clearMaterial->getPasses())[0]->getHash() ^ (clearStage * 256 + 1));

        EXPECT_EQ(spriteAt(batches[1]), m.slot);
        EXPECT_EQ(stateOf(batches[1]).stencilFailOpFront, c.enterFail);
        EXPECT_EQ(stateOf(batches[1]).stencilRefFront, 1U);
        EXPECT_EQ(spriteAt(batches[2]), child.slot);
        // The child passes where the stencil equals the open level's bit, which is the area the
        // mask has left visible.
        EXPECT_EQ(stateOf(batches[2]).stencilFuncFront, ComparisonFunc::EQUAL);
        EXPECT_EQ(batches[2]->getPasses()[0]->getHash(), (*shared->getPasses())[0]->getHash() ^ (3U * 256 + 1));
        EXPECT_EQ(spriteAt(batches[3]), after.slot);
        // The sibling comes after the mask was closed, so its stencil test is off again.
        EXPECT_EQ(stateOf(batches[3]).stencilTestFront, 0U);
        batcher->reset();
        meshBuffer->reset();
        for (auto &s : sprites) s->node->removeFromParent();
        sprites.clear();
    }
}

TEST_F(MaskBatchTest, NestedMasksEnableEveryOpenLevel) {
    Sprite &outer = mask(MaskMode::MASK);
    Sprite &middle = mask(MaskMode::MASK, outer.node.get());
    Sprite &inner = mask(MaskMode::MASK, middle.node.get());
    Sprite &leaf = sprite(0, spriteMaterial(), inner.node.get());
    const auto &batches = frame();
    ASSERT_EQ(batches.size(), 7U); // three clears, three masks, the leaf
    const gfx::DepthStencilState &state = stateOf(batches.back());
    EXPECT_EQ(spriteAt(batches.back()), leaf.slot);
    EXPECT_EQ(state.stencilFuncFront, ComparisonFunc::EQUAL);
    // The leaf lies at depth 3: the innermost bit is 1 << 2 = 4, while the reference and read mask
    // hold all three levels, 1 + 2 + 4 = 7. Comparing with 4 alone would ignore the two outer
    // masks.
    EXPECT_EQ(state.stencilWriteMaskFront, 4U);
    EXPECT_EQ(state.stencilReadMaskFront, 7U);
    EXPECT_EQ(state.stencilRefFront, 7U);
    EXPECT_EQ(StencilManager::getInstance()->getMaskStackSize(), 0U);
}

TEST_F(MaskBatchTest, LevelsStayBalancedAndWithinTheStencilBits) {
    struct Case {
        const char *what;
        uint32_t drawsOfTheMask;
        uint32_t nesting;
        size_t clears;
    };
    // A mask with two draws clears once for each draw, yet it must still close as much as it
    // opened. The stencil has eight bits, so of nine nested masks the last gets no clear and no
    // level of its own; otherwise its bit would be 1 << 8 = 256.
    const Case cases[] = {
        {"a mask with two draws", 2, 1, 2},
        {"nine nested masks", 1, 9, 8},
    };
    StencilManager *manager = StencilManager::getInstance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Node *parent = nullptr;
        Sprite *deepest = nullptr;
        // Each mask becomes the parent of the next, so a nesting of 1 gives a single mask and 9 a
        // chain.
        for (uint32_t level = 0; level < c.nesting; ++level) {
            deepest = &mask(MaskMode::MASK, parent);
            deepest->entity->setStaticDrawInfoSize(static_cast<uint8_t>(c.drawsOfTheMask));
            parent = deepest->node.get();
        }
        // Draw 0 was already set up with the sprite; the further records need a material and a
        // mesh buffer before the walk reaches them.
        for (uint32_t d = 1; d < c.drawsOfTheMask; ++d) {
            RenderDrawInfo *extra = deepest->entity->getStaticRenderDrawInfo(d);
            extra->setMaterial(spriteMaterial());
            extra->setMeshBuffer(meshBuffer.get());
        }
        Sprite &after = sprite(0, spriteMaterial());
        // Three frames of the same scene: a level left open by one frame would raise the depth of
        // the next.
        for (int f = 0; f < 3; ++f) {
            SCOPED_TRACE(f);
            const auto &batches = frame();
            size_t clears = 0;
            // Clear batches are recognised by having a model; the sprites' batches have none.
            for (const scene::DrawBatch2D *batch : batches) clears += batch->getModel() != nullptr ? 1 : 0;
            EXPECT_EQ(clears, c.clears);
            EXPECT_EQ(manager->getMaskStackSize(), 0U);
            EXPECT_EQ(manager->getStencilStage(), StencilStage::DISABLED);
            // The last batch belongs to the sprite outside all masks. A stencil test still on here
            // would mean that a level was left open, even where the depth limit was reached.
            EXPECT_EQ(stateOf(batches.back()).stencilTestFront, 0U);
            EXPECT_EQ(spriteAt(batches.back()), after.slot);
            batcher->uploadBuffers();
            batcher->reset();
            // Resetting the batcher must leave the balanced depth at 0 as well.
            EXPECT_EQ(manager->getMaskStackSize(), 0U);
        }
        for (auto &s : sprites) s->node->removeFromParent();
        sprites.clear();
    }
}

} // namespace
} // namespace qz
