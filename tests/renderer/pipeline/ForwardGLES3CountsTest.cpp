// What the forward pipeline's frames of many boxes cost the GLES3 device on the machine's GL, counted by the device:
// the buffer and vertex-array binds per draw (one mesh and one material: every model's input assembler has the
// same vertex layout, so one vertex array serves them all, and the model's local block is no buffer bind but one
// glUniform4fv per draw, the device reading it as vectors), and the bytes a frame uploads (a still scene sends
// nothing but the frame clock of the global block; one changed Vec4 of a material sends that Vec4, not its block).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "3d/misc/Primitive.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "assets/RenderingSubMesh.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "renderer/pipeline/BoxSceneParts.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "scene/Camera.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/ModelFixtures.h"
#include "scene/Node.h"
#include "scene/PassFixtures.h"
#include "scene/RenderScene.h"
#include "scene/Root.h"

namespace qz::pipeline {
namespace {

constexpr const char *kBoxVS = R"(
layout(std140) uniform QZLocal { highp mat4 qz_matWorld; };
in vec3 a_position;
void main() { gl_Position = qz_matWorld * vec4(a_position * 0.05, 1.0); })";

constexpr const char *kBoxFS = R"(
precision mediump float;
layout(std140) uniform Constants { vec4 tint; vec4 more[15]; };
out vec4 fragColor;
void main() { fragColor = tint + more[0]; })";

constexpr uint32_t kBoxes = 300;

struct Counts {
    uint64_t draws, bufferBinds, vertexArrayBinds, programBinds, uploads, bytes, vectorUploads;

    static Counts of(const gfx::GLES3GPUCounters &c) {
        return {c.draws.get(),         c.bufferBinds.get(),         c.vertexArrayBinds.get(), c.programBinds.get(),
                c.bufferUploads.get(), c.bufferBytesUploaded.get(), c.vectorUploads.get()};
    }
    Counts operator-(const Counts &o) const {
        return {draws - o.draws,     bufferBinds - o.bufferBinds, vertexArrayBinds - o.vertexArrayBinds,
                programBinds - o.programBinds, uploads - o.uploads, bytes - o.bytes, vectorUploads - o.vectorUploads};
    }
};

class ForwardGLES3CountsTest : public testing::Test, protected qz::test::AgentBoxScene {
protected:
    void SetUp() override {
        auto made = std::make_unique<gfx::GLES3Device>();
        gles3 = made.get();
        IBlockInfo constants{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}, {"more", gfx::Type::FLOAT4, 15}},
                             gfx::ShaderStageFlagBit::FRAGMENT, {}};
        ASSERT_TRUE(startOn(std::move(made), "counted-box", kBoxVS, kBoxFS, {constants}))
            << "the headless GLES3 device did not start";
        camera = qz::test::boxCamera(device, scene, window, "counted-camera");
        scene->addCamera(camera.get());

        mesh = MeshUtils::createMesh(primitive::makeBox());
        for (uint32_t i = 0; i < boxCount(); ++i) {
            IntrusivePtr<Node> node(new Node("box"));
            node->setPosition(Vec3(static_cast<float>(i % 20) * 0.1F - 1.0F, static_cast<float>(i / 20) * 0.1F - 1.0F, -5.0F));
            IntrusivePtr<scene::Model> box =
                qz::test::modelOn(node.get(), mesh->getRenderingSubMeshes()[0], material.get());
            scene->addModel(box.get());
            nodes.push_back(node);
            boxes.push_back(box);
        }
    }

    virtual uint32_t boxCount() const { return kBoxes; }

    void TearDown() override {
        if (device == nullptr) return;
        for (const auto &box : boxes) scene->removeModel(box.get());
        boxes.clear();
        nodes.clear();
        camera = nullptr;
        mesh = nullptr;
        material = nullptr;
        end();
    }

    // One frame as a game draws it, the node change flags reset after it; what the device did during it.
    Counts frame() {
        const Counts before = Counts::of(gles3->counters());
        root->frameMove(0.0F, ++frames);
        Node::resetHasChangedFlags();
        return Counts::of(gles3->counters()) - before;
    }

    gfx::GLES3Device *gles3{nullptr}; // the scene's device, whose counters the tests read
    IntrusivePtr<scene::Camera> camera;
    std::vector<IntrusivePtr<Node>> nodes;
    std::vector<IntrusivePtr<scene::Model>> boxes;
    int32_t frames{0};
};

TEST_F(ForwardGLES3CountsTest, OneMeshAndOneMaterialBindNoBufferAndNoVertexArrayPerDraw) {
    frame();
    const Counts c = frame();
    ASSERT_GE(c.draws, kBoxes) << "every box is drawn";
    EXPECT_LE(c.bufferBinds + c.vertexArrayBinds, 2 * c.draws);
    // The boxes' input assemblers share one vertex array, bound once; each box's local block is sent once, as
    // vectors, and binds no buffer.
    EXPECT_LE(c.vertexArrayBinds, 2U);
    EXPECT_LE(c.bufferBinds, 8U);
    EXPECT_EQ(c.vectorUploads, c.draws);
    EXPECT_LE(c.programBinds, 2U);
}

// Frames with the clock stopped (no time passes between them), so that the global block stays as it was too.
TEST_F(ForwardGLES3CountsTest, AStillSceneUploadsNothingAndOneChangedVec4UploadsItselfOnly) {
    frame();
    frame();
    const Counts still = frame();
    EXPECT_EQ(still.uploads, 0U);
    EXPECT_EQ(still.bytes, 0U);

    material->setProperty("tint", Vec4(0.25F, 0.5F, 0.75F, 1.0F));
    const Counts tinted = frame();
    EXPECT_EQ(tinted.uploads, 1U);
    EXPECT_GE(tinted.bytes, 4U);
    EXPECT_LE(tinted.bytes, 16U) << "the Vec4, not its 256-byte block";

    nodes[7]->setPosition(Vec3(0.5F, 0.5F, -4.0F));
    const Counts moved = frame();
    EXPECT_EQ(moved.uploads, 1U) << "the moved box's local block";
    EXPECT_GE(moved.bytes, 4U);
    EXPECT_LE(moved.bytes, 128U) << "the translation in the world matrix and its inverse transpose, not the block";
    EXPECT_EQ(frame().bytes, 0U) << "and still again";
}

// A thousand boxes, none of them moving, under a clock that stands still: once the first frame has sent every
// block, the frames after it upload nothing at all, and hand the device less than a byte per box.
class ForwardGLES3StillBoxesTest : public ForwardGLES3CountsTest {
protected:
    uint32_t boxCount() const override { return 1000; }
};

TEST_F(ForwardGLES3StillBoxesTest, AThousandStillBoxesUploadNothingAfterTheFirstFrame) {
    const Counts first = frame();
    EXPECT_GT(first.draws, 0U);
    EXPECT_GT(first.bytes, 0U) << "the first frame sends the blocks";
    for (int i = 0; i < 3; ++i) {
        const uint64_t given = gles3->counters().bufferBytesGiven.get();
        const Counts still = frame();
        // The pipeline hands over its global and camera blocks every frame (the device finds them unchanged);
        // no box hands over its block.
        EXPECT_LT(gles3->counters().bufferBytesGiven.get() - given, 1000U) << "frame " << i + 2;
        EXPECT_EQ(still.draws, first.draws) << "frame " << i + 2 << " draws what the first drew";
        EXPECT_EQ(still.uploads, 0U) << "frame " << i + 2;
        EXPECT_EQ(still.bytes, 0U) << "frame " << i + 2;
    }
}

} // namespace
} // namespace qz::pipeline
