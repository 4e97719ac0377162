// Models whose local blocks are ranges of one shared buffer, drawn by the forward pipeline through the device agent
// (render thread) on the headless GLES3 device and read back: each model draws the bytes of its own block, a model
// destroyed gives its range back, and the next model made takes that range and draws its own bytes in it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "3d/misc/Primitive.h"
#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "assets/RenderingSubMesh.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/pipeline/BoxSceneParts.h"
#include "scene/Model.h"
#include "scene/ModelFixtures.h"
#include "scene/Node.h"
#include "scene/RenderScene.h"
#include "scene/Root.h"

namespace qz {
namespace {

// A box's colour is the diagonal of its world matrix (its node's scale) and its place is the matrix's x
// translation, both read from the local block: a box at x = -0.5 fills the window's left half from y = -0.5 to
// 0.5, one at x = 0.5 the right half.
constexpr const char *kBoxVS = R"(
layout(std140) uniform QZLocal { highp mat4 qz_matWorld; highp mat4 qz_matWorldIT; };
in vec3 a_position;
out vec3 v_colour;
void main() {
    v_colour = vec3(qz_matWorld[0][0], qz_matWorld[1][1], qz_matWorld[2][2]);
    gl_Position = vec4(a_position.x + qz_matWorld[3][0], a_position.y, 0.0, 1.0);
})";
constexpr const char *kBoxFS = R"(
precision mediump float;
in vec3 v_colour;
out vec4 fragColor;
void main() { fragColor = vec4(v_colour, 1.0); })";

struct Rgb {
    int r, g, b;
};

class SharedBlocksGLES3Test : public testing::Test, protected test::AgentBoxScene {
protected:
    void SetUp() override {
        ASSERT_TRUE(start("shared-block-box", kBoxVS, kBoxFS)) << "the headless GLES3 device did not start";
        camera = test::boxCamera(device, scene, window, "shared-blocks-camera");
        scene->addCamera(camera.get());
        mesh = MeshUtils::createMesh(primitive::makeBox());
    }

    void TearDown() override {
        if (device == nullptr) return;
        for (const auto &model : models) {
            if (model) scene->removeModel(model.get());
        }
        models.clear();
        camera = nullptr;
        mesh = nullptr;
        material = nullptr;
        end();
    }

    scene::Model *box(float x, const Vec3 &colour) {
        models.push_back(test::modelOnNewNode(*scene, Vec3(x, 0.0F, 0.0F), mesh->getRenderingSubMeshes()[0],
                                              material.get(), true));
        models.back()->getNode()->setScale(colour);
        return models.back().get();
    }

    // One frame, then the window's pixels at the points `at`.
    std::vector<Rgb> frameAndRead(const std::vector<std::pair<uint32_t, uint32_t>> &at) {
        root->frameMove(0.0F, ++frames);
        Node::resetHasChangedFlags();
        gfx::Texture *target = window->getFramebuffer()->getColorTextures()[0];
        std::vector<uint8_t> pixels(64 * 64 * 4);
        gfx::BufferTextureCopy region;
        region.texExtent = {64, 64, 1};
        uint8_t *destinations[] = {pixels.data()};
        device->copyTextureToBuffers(target, destinations, &region, 1);
        std::vector<Rgb> out;
        for (const auto &[x, y] : at) {
            const uint8_t *p = pixels.data() + (y * 64 + x) * 4;
            out.push_back({p[0], p[1], p[2]});
        }
        return out;
    }

    IntrusivePtr<scene::Camera> camera;
    std::vector<IntrusivePtr<scene::Model>> models;
    int32_t frames{0};
};

// A colour component as an 8-bit target stores it, give or take one step of rounding.
void expectColour(const Rgb &got, const Vec3 &want, const char *what) {
    const auto level = [](float v) { return static_cast<int>(v * 255.0F + 0.5F); };
    EXPECT_LE(std::abs(got.r - level(want.x)), 1) << what << ": red " << got.r;
    EXPECT_LE(std::abs(got.g - level(want.y)), 1) << what << ": green " << got.g;
    EXPECT_LE(std::abs(got.b - level(want.z)), 1) << what << ": blue " << got.b;
}

TEST_F(SharedBlocksGLES3Test, ModelsDrawTheirOwnRangesOfOneBufferAndANewModelTakesAFreedRange) {
    const Vec3 leftColour(1.0F, 0.25F, 0.5F);
    const Vec3 rightColour(0.25F, 1.0F, 0.75F);
    scene::Model *left = box(-0.5F, leftColour);
    scene::Model *right = box(0.5F, rightColour);
    gfx::Buffer *leftBlock = left->getLocalBuffer();
    gfx::Buffer *rightBlock = right->getLocalBuffer();
    ASSERT_NE(leftBlock, nullptr);
    ASSERT_NE(rightBlock, nullptr);
    EXPECT_TRUE(leftBlock->isBufferView() && rightBlock->isBufferView()) << "ranges of a shared buffer";
    EXPECT_EQ(leftBlock->getSize(), 224U);
    // Neighbouring ranges, each starting where a uniform binding may start.
    const uint32_t alignment = std::max<uint32_t>(device->getCapabilities().uboOffsetAlignment, 1);
    const uint32_t stride = (224 + alignment - 1) / alignment * alignment;
    EXPECT_EQ(rightBlock->getOffset() - leftBlock->getOffset(), stride);
    const uint32_t freedOffset = leftBlock->getOffset();

    const std::vector<std::pair<uint32_t, uint32_t>> centres{{16, 32}, {48, 32}};
    std::vector<Rgb> seen = frameAndRead(centres);
    expectColour(seen[0], leftColour, "the left box, its own block");
    expectColour(seen[1], rightColour, "the right box, the next range of the same buffer");

    // The left model goes; a new one on the left takes its range and draws its own bytes there.
    scene->removeModel(left);
    left->destroy();
    models[0] = nullptr;
    const Vec3 newColour(0.5F, 0.5F, 1.0F);
    scene::Model *replacement = box(-0.5F, newColour);
    ASSERT_NE(replacement->getLocalBuffer(), nullptr);
    EXPECT_EQ(replacement->getLocalBuffer()->getOffset(), freedOffset) << "the freed range is handed out again";
    seen = frameAndRead(centres);
    expectColour(seen[0], newColour, "the new box in the freed range");
    expectColour(seen[1], rightColour, "the right box, untouched");

    // The right box changes colour: its range alone changes.
    right->getNode()->setScale(Vec3(0.0F, 0.5F, 0.25F));
    seen = frameAndRead(centres);
    expectColour(seen[0], newColour, "the new box, unchanged by its neighbour's update");
    expectColour(seen[1], Vec3(0.0F, 0.5F, 0.25F), "the right box after its update");
}

} // namespace
} // namespace qz
