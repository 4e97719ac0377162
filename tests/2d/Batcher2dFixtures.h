/*
 * Builds a small 2D scene that tests feed to the batcher and whose batches they then inspect.
 * SetUp creates the shared vertex and index arrays, the mesh buffer over them and an active root
 * node. A test adds inputs with material() and sprite(), calls frame() for one update, and uses
 * spriteAt() to trace a batch back to a sprite. A sprite's slot ties everything together: it fixes
 * the vertices, the floats and the index values the sprite uses in the shared arrays.
 */
#pragma once

// The root on the recording device behind the stand-in pipeline, with the batcher it made, one shared mesh
// buffer over arrays the test owns (as a script's typed arrays would be) and sprites: nodes with a static
// entity whose one draw is a quad of four vertices and six indices in that mesh buffer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2d/renderer/Batcher2d.h"
#include "2d/renderer/DrawBatch2D.h"
#include "2d/renderer/RenderDrawInfo.h"
#include "2d/renderer/RenderEntity.h"
#include "2d/renderer/StencilManager.h"
#include "2d/renderer/UIMeshBuffer.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/pipeline/PipelineTestSupport.h"
#include "scene/Material.h"
#include "scene/Node.h"
#include "scene/PassFixtures.h"

namespace qz::test {

// Four vertices of nine floats: 36 floats, or 144 bytes, a quad. The 9 must match the stride and
// the vertex steps in sprite().
constexpr uint32_t kQuadFloats = 4 * 9;

struct Sprite {
    IntrusivePtr<Node> node;
    IntrusivePtr<RenderEntity> entity;
    // The draw info is given the addresses of this array and of indices, so change their elements
    // but not their size.
    std::vector<float> local;
    std::vector<uint16_t> indices;
    // Slot 2 owns vertices 8 to 11, which start at float 72 of vData.
    uint32_t slot{0}; // the sprite's quad in the mesh buffer

    RenderDrawInfo *draw() const { return entity->getStaticRenderDrawInfo(0); }
};

inline void activate(Node *node) { node->getSharedBlock().activeFlags |= NodeSharedBlock::ACTIVE_IN_HIERARCHY; }

class Batcher2dFixture : public pipeline::test::RootWithPipeline {
protected:
    // A test may make at most this many sprites. The highest vertex index is then 2048 * 4 - 1 =
    // 8191, which fits the 16-bit indices.
    static constexpr uint32_t kCapacity = 2048; // quads

    void SetUp() override {
        RootWithPipeline::SetUp();
        pipeline->prepare(&device);
        builtins.initBuiltinRes();
        // The passes made in material() refer to this program by its name, so the two strings must
        // stay equal.
        library.define(programWithBlocks(
            "sprite", {IBlockInfo{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}}}));
        batcher = root->getBatcher2D();
        ASSERT_NE(batcher, nullptr);
        // Both arrays get their full size here because raw pointers into them are handed out below
        // and in sprite(); growing them later would leave those pointers dangling.
        vData.assign(kCapacity * kQuadFloats, 0.0F);
        iData.assign(kCapacity * 6, 0);
        meshBuffer = std::make_unique<UIMeshBuffer>();
        meshBuffer->initialize(std::vector<gfx::Attribute>(Batcher2d::defaultAttributes()), true);
        meshBuffer->setVData(vData.data(), static_cast<uint32_t>(vData.size()));
        meshBuffer->setIData(iData.data(), static_cast<uint32_t>(iData.size()));
        batcher->syncMeshBuffersToNative(0, {meshBuffer.get()});
        rootNode = new Node("root");
        activate(rootNode.get());
    }
    void TearDown() override {
        // The batcher gives up its nodes and mesh buffers before these are destroyed, and all
        // calls through the raw pointer come before root.reset().
        batcher->reset();
        // This count is static, so a value set by one test would otherwise carry over into the
        // next.
        Batcher2d::setSorting2DCount(0);
        batcher->syncRootNodesToNative({});
        batcher->syncMeshBuffersToNative(0, {});
        sprites.clear();
        rootNode = nullptr;
        meshBuffer.reset();
        root.reset();
        materials.clear();
        for (const auto &effect : effects) EffectAsset::remove(effect.get());
        effects.clear();
        pipeline->releaseDeviceObjects();
        RootWithPipeline::TearDown();
    }

    // The number of effects so far is appended to the name, so two default calls give
    // "sprite-effect0" and "sprite-effect1". Every pass uses the same program.
    Material *material(const std::string &name = "sprite-effect", uint32_t passCount = 1) {
        IntrusivePtr<EffectAsset> effect(new EffectAsset());
        effect->setName(name + std::to_string(effects.size()));
        std::vector<IPassInfoFull> passes(passCount);
        for (IPassInfoFull &pass : passes) pass.program = "sprite";
        effect->setTechniques({ITechniqueInfo{std::move(passes), {}}});
        effects.push_back(effect);
        return qz::test::keptMaterial(effect.get(), materials);
    }

    // A sprite under `parent` (the scene root when null) whose quad corners are (x, y) + (0|1, 0|1).
    Sprite &sprite(uint32_t dataHash, Material *mat, Node *parent = nullptr, float x = 0.0F, float y = 0.0F) {
        // Held by pointer, so the returned reference stays valid when the sprites vector grows.
        auto made = std::make_unique<Sprite>();
        Sprite &s = *made;
        s.slot = static_cast<uint32_t>(sprites.size());
        s.node = new Node("sprite" + std::to_string(s.slot));
        activate(s.node.get());
        (parent ? parent : rootNode.get())->addChild(s.node.get());
        s.entity = new RenderEntity(RenderEntityType::STATIC);
        s.entity->setNode(s.node.get());
        s.entity->attrs().flags |= EntityAttrs::ENABLED;
        s.entity->setStaticDrawInfoSize(1);
        s.local.assign(kQuadFloats, 0.0F);
        const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (uint32_t v = 0; v < 4; ++v) {
            // Only the first two floats of a vertex are set; the other seven stay zero. With x = 5
            // and y = 2, the last corner is (6, 3).
            s.local[v * 9 + 0] = x + corners[v][0];
            s.local[v * 9 + 1] = y + corners[v][1];
        }
        // Slot 2 gives base 8 and the triangles 8, 9, 10 and 9, 11, 10.
        const auto base = static_cast<uint16_t>(s.slot * 4);
        s.indices = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                     static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2)};
        RenderDrawInfo *d = s.draw();
        d->setDrawInfoType(RenderDrawInfoType::COMPONENT);
        d->setStride(9);
        d->setVbCount(4);
        d->setIbCount(6);
        d->setDataHash(dataHash);
        d->setMaterial(mat);
        d->setMeshBuffer(meshBuffer.get());
        d->setVbBuffer(vData.data() + s.slot * kQuadFloats, kQuadFloats);
        d->setIbBuffer(s.indices.data(), 6);
        d->setIDataBuffer(iData.data(), static_cast<uint32_t>(iData.size()));
        d->setRender2dBufferToNative(s.local.data(), kQuadFloats);
        // The offsets mark the end of the quads made so far: after slot 2 they are 3 * 36 * 4 =
        // 432 bytes and 12 vertices.
        meshBuffer->getLayout()->byteOffset = (s.slot + 1) * kQuadFloats * 4;
        meshBuffer->getLayout()->vertexOffset = (s.slot + 1) * 4;
        sprites.push_back(std::move(made));
        return s;
    }

    // One frame's update over the scene root.
    const std::vector<scene::DrawBatch2D *> &frame() {
        batcher->syncRootNodesToNative({rootNode.get()});
        batcher->update();
        return batcher->getBatches();
    }

    // The sprite whose quad a batch's first index belongs to.
    uint32_t spriteAt(const scene::DrawBatch2D *batch) const { return iData[batch->getDrawInfo().firstIndex] / 4; }

    // The library outlives the built-in assets, whose materials' passes point into its programs.
    ProgramLib library;
    BuiltinResMgr builtins;
    std::vector<IntrusivePtr<EffectAsset>> effects;
    std::vector<IntrusivePtr<Material>> materials;
    Batcher2d *batcher{nullptr};
    std::vector<float> vData;
    std::vector<uint16_t> iData;
    std::unique_ptr<UIMeshBuffer> meshBuffer;
    IntrusivePtr<Node> rootNode;
    std::vector<std::unique_ptr<Sprite>> sprites;
};

} // namespace qz::test
