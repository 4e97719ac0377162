// Pipeline states made from scene passes: the pass's states go into the description, and passes whose states
// differ (so do their hashes) get pipeline states of their own.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "assets/BuiltinResMgr.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "scene/FrameTestSupport.h"
#include "scene/Pass.h"
#include "scene/PassFixtures.h"
#include "scene/Root.h"

namespace qz {
namespace {

// Checks that a pass's states reach the pipeline state made from it, and that passes of equal hash
// share one. The fixture makes one input assembler and one render pass for every lookup, so a
// different result can come from the pass alone. A test creates passes with makePass, which sees
// to it that they have a shader, and hands them to stateFor, which asks the static
// PipelineStateManager. That manager keeps its states between calls, so the tear-down empties it
// while the device still exists.
class PassPipelineStateTest : public testing::Test {
protected:
    void SetUp() override {
        device = new test::FrameDevice();
        device->initialize(gfx::DeviceInfo{});
        builtins.initBuiltinRes();
        root = std::make_unique<Root>(device);
        library->define(test::programWithBlocks("plain", {}));
        layoutPipeline = new test::LayoutPipeline(device);
        // The pipeline has to be in place before a pass is made, as compiling its shader depends
        // on it.
        ASSERT_TRUE(root->setRenderPipeline(layoutPipeline));
        gfx::InputAssemblerInfo iaInfo;
        iaInfo.attributes.push_back({"a_position", gfx::Format::RGB32F});
        // 36 bytes at a stride of 12 hold three positions of three floats each.
        iaInfo.vertexBuffers.push_back(
            keep(device->createBuffer({gfx::BufferUsageBit::VERTEX, gfx::MemoryUsageBit::DEVICE, 36, 12})));
        inputAssembler = keep(device->createInputAssembler(iaInfo));
        gfx::RenderPassInfo rpInfo;
        rpInfo.colorAttachments.push_back(gfx::ColorAttachment{gfx::Format::RGBA8});
        renderPass = keep(device->createRenderPass(rpInfo));
    }
    void TearDown() override {
        // The cached states go first, since they were made from the shaders, layouts and render
        // pass released after them. The device is shut down last.
        pipeline::PipelineStateManager::destroyAll();
        objects.clear();
        root.reset();
        layoutPipeline = nullptr;
        library.reset();
        gfx::test::shutDown(device);
    }

    IntrusivePtr<scene::Pass> makePass(gfx::CullMode cullMode, gfx::PrimitiveMode primitive) {
        IPassInfoFull info;
        info.program = "plain";
        info.rasterizerState = RasterizerStateInfo{};
        info.rasterizerState->cullMode = cullMode;
        info.primitive = primitive;
        IntrusivePtr<scene::Pass> pass(new scene::Pass(root.get()));
        pass->initialize(info);
        // Initialising may have compiled the shader already; if not, it is compiled here, because
        // stateFor passes the shader on to the manager.
        EXPECT_TRUE(pass->getShader() != nullptr || pass->tryCompile());
        return pass;
    }
    gfx::PipelineState *stateFor(const scene::Pass *pass) {
        return pipeline::PipelineStateManager::getOrCreatePipelineState(pass, pass->getShader(), inputAssembler,
                                                                        renderPass);
    }
    // Holds a reference in objects and returns the plain pointer, which stays valid until the
    // tear-down clears the list.
    template <typename T>
    T *keep(T *object) {
        objects.emplace_back(object);
        return object;
    }

    test::FrameDevice *device = nullptr;
    BuiltinResMgr builtins;
    std::unique_ptr<ProgramLib> library = std::make_unique<ProgramLib>();
    std::unique_ptr<Root> root;
    std::vector<IntrusivePtr<RefCounted>> objects;
    IntrusivePtr<test::LayoutPipeline> layoutPipeline;
    gfx::InputAssembler *inputAssembler = nullptr;
    gfx::RenderPass *renderPass = nullptr;
};

TEST_F(PassPipelineStateTest, PassStatesGoIntoItsPipelineState) {
    IntrusivePtr<scene::Pass> front = makePass(gfx::CullMode::FRONT, gfx::PrimitiveMode::LINE_LIST);
    IntrusivePtr<scene::Pass> sameStates = makePass(gfx::CullMode::FRONT, gfx::PrimitiveMode::LINE_LIST);
    IntrusivePtr<scene::Pass> back = makePass(gfx::CullMode::BACK, gfx::PrimitiveMode::LINE_LIST);
    // Asserted before the lookups: if the hashes did not behave this way, the checks on shared and
    // separate states would prove nothing.
    ASSERT_EQ(front->getHash(), sameStates->getHash());
    ASSERT_NE(front->getHash(), back->getHash());

    gfx::PipelineState *state = stateFor(front);
    EXPECT_EQ(state->getRasterizerState().cullMode, gfx::CullMode::FRONT);
    EXPECT_EQ(state->getPrimitive(), gfx::PrimitiveMode::LINE_LIST);
    EXPECT_EQ(state->getPipelineLayout(), front->getPipelineLayout());
    EXPECT_NE(state->getPipelineLayout(), nullptr);
    EXPECT_EQ(state->getShader(), front->getShader());
    EXPECT_EQ(stateFor(sameStates), state) << "equal states, equal hashes, one pipeline state";
    gfx::PipelineState *other = stateFor(back);
    EXPECT_NE(other, state);
    EXPECT_EQ(other->getRasterizerState().cullMode, gfx::CullMode::BACK);
    EXPECT_EQ(stateFor(front), state) << "the first entry stays";
}

} // namespace
} // namespace qz
