#pragma once

// Fixtures of the queue, instancing, flow and culling tests: models with real passes on the recording device
// behind the stand-in pipeline, and a command buffer that keeps the draw calls recorded into it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/RenderingSubMesh.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-device/RenderPass.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/PipelineTestSupport.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/ModelFixtures.h"
#include "scene/Node.h"
#include "scene/PassFixtures.h"
#include "scene/RenderScene.h"
#include "scene/SubModel.h"

namespace qz::pipeline::test {

// A command buffer that writes each draw-time call as one line: "pso <state>", "set <n> <set> [offsets]",
// "ia <assembler>", "draw <instances>", "update <buffer> <bytes>", "viewport ..." and "scissor ...". Objects are
// named by the test through `names`; unnamed ones print as "?".
class CallRecordingCommandBuffer final : public gfx::EmptyCommandBuffer {
public:
    void bindPipelineState(gfx::PipelineState *pso) override { calls.push_back("pso " + name(pso)); }
    void bindDescriptorSet(uint32_t set, gfx::DescriptorSet *ds, uint32_t count, const uint32_t *offsets) override {
        std::string line = "set " + std::to_string(set) + " " + name(ds);
        for (uint32_t i = 0; i < count; ++i) line += " " + std::to_string(offsets[i]);
        calls.push_back(line);
    }
    void bindInputAssembler(gfx::InputAssembler *ia) override { calls.push_back("ia " + name(ia)); }
    void draw(const gfx::DrawInfo &info) override { calls.push_back("draw " + std::to_string(info.instanceCount)); }
    void updateBuffer(gfx::Buffer *buffer, const void * /*data*/, uint32_t size) override {
        calls.push_back("update " + name(buffer) + " " + std::to_string(size));
    }
    void setViewport(const gfx::Viewport &vp) override {
        calls.push_back("viewport " + std::to_string(vp.left) + " " + std::to_string(vp.top) + " " +
                        std::to_string(vp.width) + " " + std::to_string(vp.height));
    }
    void setScissor(const gfx::Rect &rect) override {
        calls.push_back("scissor " + std::to_string(rect.x) + " " + std::to_string(rect.y) + " " +
                        std::to_string(rect.width) + " " + std::to_string(rect.height));
    }

    std::string name(const void *object) const {
        if (object == nullptr) return "null";
        for (const auto &[named, text] : names) {
            if (named == object) return text;
        }
        return "?";
    }

    std::vector<std::pair<const void *, std::string>> names;
    std::vector<std::string> calls;
};

// A root with the stand-in pipeline prepared on a device with instanced arrays, the built-in resources, the program
// "unlit" (one fragment block "Constants" holding a vec4 "tint") and an effect of the given name without techniques.
class RootWithUnlitProgram : public RootWithPipeline {
protected:
    explicit RootWithUnlitProgram(const char *effectName) : effectName(effectName) {}

    void SetUp() override {
        device.chosenFeatures = {gfx::Feature::INSTANCED_ARRAYS};
        RootWithPipeline::SetUp();
        pipeline->prepare(&device);
        builtins.initBuiltinRes();
        library.define(qz::test::programWithBlocks(
            "unlit", {IBlockInfo{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}}}));
        effect = new EffectAsset();
        effect->setName(effectName);
    }
    void TearDown() override {
        EffectAsset::remove(effect.get());
        effect = nullptr;
        pipeline->releaseDeviceObjects();
        RootWithPipeline::TearDown();
    }

    const char *effectName;
    BuiltinResMgr builtins;
    ProgramLib library;
    IntrusivePtr<EffectAsset> effect;
};

// A root with the stand-in pipeline, an unlit program, a render scene, and helpers making meshes, materials and
// models in that scene.
class SceneWithModels : public RootWithUnlitProgram {
protected:
    SceneWithModels() : RootWithUnlitProgram("queue-effect") {}

    void SetUp() override {
        RootWithUnlitProgram::SetUp();
        scene.initialize({"test-scene"});
        gfx::RenderPassInfo passInfo;
        passInfo.colorAttachments.push_back(gfx::ColorAttachment{gfx::Format::RGBA8});
        renderPass = device.createRenderPass(passInfo);
    }
    void TearDown() override {
        scene.destroy();
        materials.clear();
        meshes.clear();
        PipelineStateManager::destroyAll();
        renderPass = nullptr;
        RootWithUnlitProgram::TearDown();
    }

    // A triangle mesh of its own vertex buffer, with an index buffer of its own when `indexed`.
    RenderingSubMesh *mesh(bool indexed = true) {
        IntrusivePtr<gfx::Buffer> indices;
        if (indexed) {
            indices = device.createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::INDEX, gfx::MemoryUsageBit::DEVICE, 12, 4});
        }
        meshes.push_back(qz::test::triangleSubMesh(device, indices.get()));
        return meshes.back().get();
    }

    // A material of the unlit program with one pass per description (the program is filled in).
    Material *material(std::vector<IPassInfoFull> passes = {IPassInfoFull{}}) {
        for (IPassInfoFull &pass : passes) pass.program = "unlit";
        effect->setTechniques({ITechniqueInfo{std::move(passes), {}}});
        return qz::test::keptMaterial(effect.get(), materials);
    }

    // An enabled model in the scene on its own node at `position`, one sub-model of `material` on `subMesh`.
    IntrusivePtr<scene::Model> modelAt(const Vec3 &position, Material *withMaterial, RenderingSubMesh *subMesh) {
        return qz::test::modelOnNewNode(scene, position, subMesh, withMaterial, true);
    }

    std::vector<IntrusivePtr<Material>> materials;
    std::vector<IntrusivePtr<RenderingSubMesh>> meshes;
    scene::RenderScene scene;
    IntrusivePtr<gfx::RenderPass> renderPass;
};

} // namespace qz::pipeline::test
