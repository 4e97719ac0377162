// The pipeline-state cache on the empty device: one pipeline state per distinct combination, made once, what it is
// made from, and hash collisions that must not share one.

#include <gtest/gtest.h>

#include <vector>

#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/PipelineStateManager.h"

namespace qz::pipeline {
namespace {

// Counts the pipeline states the cache asks the device for.
class CountingDevice final : public gfx::test::RecordingDevice {
public:
    using RecordingDevice::createPipelineState;
    // Counts the request, then lets the recording device do the work. The using-declaration above
    // keeps the base class's other overloads visible, which this override would otherwise hide.
    gfx::PipelineState *createPipelineState() override {
        ++pipelineStatesMade;
        return RecordingDevice::createPipelineState();
    }
    int pipelineStatesMade = 0;
};

// The cache is reached through static functions and so outlives a single test. The fixture clears
// it in TearDown(), because states left behind would refer to a device and objects that are gone.
class PipelineStateManagerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(device.initialize({})); }
    // The order matters: the cached states go first, while the shaders, render passes and device
    // they were made from still exist, then those objects, and the device last.
    void TearDown() override {
        PipelineStateManager::destroyAll();
        objects.clear();
        device.destroy();
    }

    gfx::Shader *shader(const char *name) {
        gfx::ShaderInfo info;
        info.name = name;
        return keep(device.createShader(info));
    }
    // Only the position format varies between calls, which is enough to change the attributes
    // hash. The vertex buffer of 96 bytes with a stride of 24 holds four vertices.
    gfx::InputAssembler *inputAssembler(gfx::Format positionFormat) {
        gfx::InputAssemblerInfo info;
        info.attributes.push_back({"a_position", positionFormat});
        info.attributes.push_back({"a_normal", gfx::Format::RGB32F});
        info.vertexBuffers.push_back(keep(device.createBuffer({gfx::BufferUsageBit::VERTEX,
                                                               gfx::MemoryUsageBit::DEVICE, 96, 24})));
        return keep(device.createInputAssembler(info));
    }
    gfx::RenderPass *renderPass(gfx::Format colorFormat) {
        gfx::RenderPassInfo info;
        gfx::ColorAttachment color;
        color.format = colorFormat;
        info.colorAttachments.push_back(color);
        return keep(device.createRenderPass(info));
    }
    // Takes a reference in the objects list and hands the raw pointer back, so callers can use it
    // without owning it until TearDown() clears the list.
    template <typename T>
    T *keep(T *object) {
        objects.emplace_back(object);
        return object;
    }

    CountingDevice device;
    // Holding the common base type lets one list own shaders, buffers, input assemblers and render
    // passes alike.
    std::vector<IntrusivePtr<RefCounted>> objects;
};

TEST_F(PipelineStateManagerTest, OneStatePerDistinctCombinationMadeOnce) {
    gfx::Shader *shaderA = shader("a");
    gfx::Shader *shaderB = shader("b");
    gfx::InputAssembler *iaA = inputAssembler(gfx::Format::RGB32F);
    gfx::InputAssembler *iaB = inputAssembler(gfx::Format::RGBA32F);
    gfx::RenderPass *rpA = renderPass(gfx::Format::RGBA8);
    gfx::RenderPass *rpB = renderPass(gfx::Format::RGBA16F);
    // Checks the premise: with equal hashes the rows below would test collisions and not plainly
    // distinct combinations.
    ASSERT_NE(iaA->getAttributesHash(), iaB->getAttributesHash());
    ASSERT_NE(rpA->getHash(), rpB->getHash());
    const PassPipelineStates passA{0x1234U};
    const PassPipelineStates passB{0x9876U};

    gfx::PipelineState *base = PipelineStateManager::getOrCreatePipelineState(passA, shaderA, iaA, rpA);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(PipelineStateManager::getOrCreatePipelineState(passA, shaderA, iaA, rpA), base);
    EXPECT_EQ(device.pipelineStatesMade, 1);

    // Each row departs from the base combination in the one argument it names, so a failure points
    // at the part of the combination the cache ignored.
    const struct {
        const char *what;
        const PassPipelineStates &pass;
        gfx::Shader *shader;
        gfx::InputAssembler *ia;
        gfx::RenderPass *rp;
        uint32_t subpass;
    } others[] = {
        {"pass", passB, shaderA, iaA, rpA, 0},      {"shader", passA, shaderB, iaA, rpA, 0},
        {"input assembler", passA, shaderA, iaB, rpA, 0}, {"render pass", passA, shaderA, iaA, rpB, 0},
        {"subpass", passA, shaderA, iaA, rpA, 1},
    };
    // Starting with the base state and growing with each row, this list lets every new state be
    // compared with all the earlier ones, not just with the first.
    std::vector<gfx::PipelineState *> seen{base};
    for (const auto &c : others) {
        gfx::PipelineState *state = PipelineStateManager::getOrCreatePipelineState(c.pass, c.shader, c.ia, c.rp,
                                                                                   c.subpass);
        for (gfx::PipelineState *earlier : seen) EXPECT_NE(state, earlier) << c.what;
        EXPECT_EQ(PipelineStateManager::getOrCreatePipelineState(c.pass, c.shader, c.ia, c.rp, c.subpass), state)
            << c.what << " again";
        EXPECT_EQ(state->getSubpass(), c.subpass) << c.what;
        seen.push_back(state);
    }
    // One base state and five variations make six; the repeated requests must have been served
    // from the cache.
    EXPECT_EQ(device.pipelineStatesMade, 6);
}

TEST_F(PipelineStateManagerTest, KeyIsTheCombinedHashShiftedBySubpass) {
    const struct {
        uint32_t pass, shader, attributes, renderPass, subpass, key;
    } cases[] = {
        {0xF0F0F0F0U, 0x0000000FU, 0x00FF0000U, 0x12345678U, 0, 0xF0F0F0F0U ^ 0xFU ^ 0x00FF0000U ^ 0x12345678U},
        {0x1U, 0x2U, 0x4U, 0x8U, 1, 0x1EU},
        {0x80000001U, 0U, 0U, 0U, 1, 0x2U},
    };
    // The four hashes are combined by XOR and the result is shifted left by the subpass. In the
    // second row 1 ^ 2 ^ 4 ^ 8 = 0xF, which becomes 0x1E. In the third the top bit of 0x80000001
    // falls off, leaving 0x2, where a rotation would give 0x3.
    for (const auto &c : cases) {
        EXPECT_EQ(PipelineStateManager::keyOf(c.pass, c.shader, c.attributes, c.renderPass, c.subpass), c.key);
    }
}

// Two combinations whose four hashes combine to the same key, the pass hash making up for another shader, input
// assembler or render pass: each keeps its own pipeline state, made from its own objects.
TEST_F(PipelineStateManagerTest, CollidingCombinationsGetTheirOwnStates) {
    gfx::Shader *shaders[] = {shader("a"), shader("b")};
    gfx::InputAssembler *ias[] = {inputAssembler(gfx::Format::RGB32F), inputAssembler(gfx::Format::RGBA32F)};
    gfx::RenderPass *rps[] = {renderPass(gfx::Format::RGBA8), renderPass(gfx::Format::RGBA16F)};
    const struct {
        const char *what;
        int shader, ia, rp;
    } others[] = {{"shader", 1, 0, 0}, {"input assembler", 0, 1, 0}, {"render pass", 0, 0, 1}};
    // Computes the key from the hashes of the real objects, chosen by index, so that the test can
    // work out a colliding pass hash without guessing at their values.
    const auto keyOf = [&](uint32_t passHash, int s, int i, int r) {
        return PipelineStateManager::keyOf(passHash, shaders[s]->getTypedID(), ias[i]->getAttributesHash(),
                                           rps[r]->getHash(), 0);
    };
    const PassPipelineStates first{0x5555U};
    gfx::PipelineState *a = PipelineStateManager::getOrCreatePipelineState(first, shaders[0], ias[0], rps[0]);
    for (const auto &c : others) {
        // The pass hash that brings the other combination onto the first one's key.
        const PassPipelineStates colliding{keyOf(first.hash, 0, 0, 0) ^ keyOf(0, c.shader, c.ia, c.rp)};
        // With subpass 0 there is no shift, so XOR undoes itself. If P is the first pass hash and
        // A and B are the XOR of each combination's other hashes, the new pass hash is P ^ A ^ B,
        // and combining it with B gives P ^ A again.
        ASSERT_EQ(keyOf(colliding.hash, c.shader, c.ia, c.rp), keyOf(first.hash, 0, 0, 0)) << c.what;
        gfx::PipelineState *b =
            PipelineStateManager::getOrCreatePipelineState(colliding, shaders[c.shader], ias[c.ia], rps[c.rp]);
        EXPECT_NE(a, b) << c.what;
        EXPECT_EQ(b->getShader(), shaders[c.shader]) << c.what;
        EXPECT_EQ(b->getRenderPass(), rps[c.rp]) << c.what;
        // Attribute 0 is the position, the only one whose format differs between the two input
        // assemblers.
        EXPECT_EQ(b->getInputState().attributes[0].format, ias[c.ia]->getAttributes()[0].format) << c.what;
    }
    // The first combination must still find its own state after three others have landed on the
    // same key.
    EXPECT_EQ(PipelineStateManager::getOrCreatePipelineState(first, shaders[0], ias[0], rps[0]), a);
    // The first state plus one for each of the three colliding combinations; the lookup just above
    // adds none.
    EXPECT_EQ(device.pipelineStatesMade, 4);
}

TEST_F(PipelineStateManagerTest, DescriptionComesFromThePassAndTheArguments) {
    gfx::Shader *sh = shader("lit");
    gfx::InputAssembler *ia = inputAssembler(gfx::Format::RGB32F);
    gfx::RenderPass *rp = renderPass(gfx::Format::RGBA8);
    gfx::RasterizerState rasterizer;
    rasterizer.cullMode = gfx::CullMode::FRONT;
    gfx::DepthStencilState depthStencil;
    depthStencil.depthWrite = 0;
    gfx::BlendState blend;
    blend.isA2C = 1;
    // Writing target 1 makes the blend state hold two targets, and the size check further down
    // uses this to see that the list was carried over whole.
    blend.setTarget(1, gfx::BlendTarget{});
    // The pass keeps pointers to the three local states, so they have to stay alive until the
    // pipeline state has been made from them.
    PassPipelineStates pass{0x42U, nullptr, &rasterizer, &depthStencil, &blend, gfx::PrimitiveMode::LINE_LIST,
                            gfx::DynamicStateFlagBit::LINE_WIDTH};

    gfx::PipelineState *state = PipelineStateManager::getOrCreatePipelineState(pass, sh, ia, rp, 2);
    EXPECT_EQ(state->getShader(), sh);
    EXPECT_EQ(state->getRenderPass(), rp);
    ASSERT_EQ(state->getInputState().attributes.size(), 2U);
    EXPECT_EQ(state->getInputState().attributes[0].name, "a_position");
    EXPECT_EQ(state->getInputState().attributes[1].format, gfx::Format::RGB32F);
    EXPECT_EQ(state->getRasterizerState().cullMode, gfx::CullMode::FRONT);
    EXPECT_EQ(state->getDepthStencilState().depthWrite, 0U);
    EXPECT_EQ(state->getBlendState().isA2C, 1U);
    EXPECT_EQ(state->getBlendState().targets.size(), 2U);
    EXPECT_EQ(state->getPrimitive(), gfx::PrimitiveMode::LINE_LIST);
    EXPECT_EQ(state->getDynamicStates(), gfx::DynamicStateFlagBit::LINE_WIDTH);
    EXPECT_EQ(state->getBindPoint(), gfx::PipelineBindPoint::GRAPHICS);
    // The subpass is an argument of the request and not part of the pass description, as are the
    // shader, input assembler and render pass.
    EXPECT_EQ(state->getSubpass(), 2U);
}

TEST_F(PipelineStateManagerTest, DestroyAllEmptiesTheCacheAndDestroysTheStates) {
    gfx::Shader *sh = shader("a");
    gfx::InputAssembler *ia = inputAssembler(gfx::Format::RGB32F);
    gfx::RenderPass *rp = renderPass(gfx::Format::RGBA8);
    // This extra reference keeps the object in memory after the cache drops it. It can then be
    // inspected, and its address cannot be reused for the second state, which would defeat the
    // pointer comparison below.
    IntrusivePtr<gfx::PipelineState> first(PipelineStateManager::getOrCreatePipelineState({7U}, sh, ia, rp));
    PipelineStateManager::destroyAll();
    EXPECT_EQ(first->getShader(), nullptr) << "destroyed when the cache dropped it";
    gfx::PipelineState *second = PipelineStateManager::getOrCreatePipelineState({7U}, sh, ia, rp);
    EXPECT_NE(second, first.get());
    // The same inputs made a second state, so the cache really was emptied and did not find the
    // old entry.
    EXPECT_EQ(device.pipelineStatesMade, 2);
}

} // namespace
} // namespace qz::pipeline
