#pragma once

// Programs and a classic pipeline for the pass and material tests: a pipeline whose activation publishes the
// device's global set layout, and effect shaders with chosen blocks and samplers.

#include <string>
#include <utility>
#include <vector>

#include "assets/EffectAsset.h"
#include "assets/EffectRecords.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "scene/Material.h"

namespace qz::test {

// A classic pipeline that, once activated, offers the device's global descriptor-set layout to the program
// library, as the frame's pipelines do.
class LayoutPipeline final : public pipeline::RenderPipeline {
public:
    explicit LayoutPipeline(gfx::Device *device) { _device = device; }
    ~LayoutPipeline() override { dsManager.destroy(); }
    bool activate(gfx::Swapchain * /*swapchain*/) override {
        dsManager.activate(_device);
        _descriptorSetLayout = dsManager.getDescriptorSetLayout();
        _globalDSManager = &dsManager;
        return true;
    }

    pipeline::GlobalDSManager dsManager;
};

inline IShaderInfo programWithBlocks(const std::string &name, std::vector<IBlockInfo> blocks,
                                     std::vector<ISamplerTextureInfo> samplers = {}, uint32_t hash = 0) {
    IShaderInfo shader;
    shader.name = name;
    shader.hash = hash != 0 ? hash : static_cast<uint32_t>(std::hash<std::string>{}(name) & 0x7FFFFFFF);
    shader.blocks = std::move(blocks);
    shader.samplerTextures = std::move(samplers);
    return shader;
}

// A fragment block "Constants" of one FLOAT4 "tint" at binding 0.
inline IBlockInfo tintBlock() {
    return IBlockInfo{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}};
}

// The material tests' programs: "lit", of a fragment block "Constants" (a FLOAT4 mainColor, a FLOAT2 tiling) at
// binding 0 and a sampler "mainTexture" of two textures at binding 1; "shadow", of a vertex block "Shadow" of one
// FLOAT4 "bias".
inline IShaderInfo litProgram() {
    return programWithBlocks(
        "lit",
        {IBlockInfo{0, "Constants", {{"mainColor", gfx::Type::FLOAT4, 1}, {"tiling", gfx::Type::FLOAT2, 1}},
                    gfx::ShaderStageFlagBit::FRAGMENT, {}}},
        {ISamplerTextureInfo{1, "mainTexture", gfx::Type::SAMPLER2D, 2, gfx::ShaderStageFlagBit::FRAGMENT, {}}});
}
inline IShaderInfo shadowProgram() {
    return programWithBlocks(
        "shadow", {IBlockInfo{0, "Shadow", {{"bias", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::VERTEX, {}}});
}

// A pass of the program, in the phase when one is named, blending its one target when `blends`.
inline IPassInfoFull passOf(const std::string &program, const char *phase = nullptr, bool blends = false) {
    IPassInfoFull pass;
    pass.program = program;
    if (phase != nullptr) pass.phase = std::string(phase);
    if (blends) {
        BlendTargetInfo target;
        target.blend = true;
        BlendStateInfo blend;
        blend.targets = BlendTargetInfoList{target};
        pass.blendState = blend;
    }
    return pass;
}

// A new material of the effect as it stands, kept alive in `kept`.
inline Material *keptMaterial(EffectAsset *effect, std::vector<IntrusivePtr<Material>> &kept) {
    IMaterialInfo info;
    info.effectAsset = effect;
    auto *made = new Material();
    kept.emplace_back(made);
    made->initialize(info);
    return made;
}

// A new effect named `name` of one technique of the passes, kept in `effects`, and a material of it kept in `kept`.
inline Material *keptMaterialOf(const std::string &name, std::vector<IPassInfoFull> passes,
                                std::vector<IntrusivePtr<EffectAsset>> &effects,
                                std::vector<IntrusivePtr<Material>> &kept) {
    IntrusivePtr<EffectAsset> effect(new EffectAsset());
    effect->setName(name);
    effect->setTechniques({ITechniqueInfo{std::move(passes), {}}});
    effects.push_back(effect);
    return keptMaterial(effect.get(), kept);
}

} // namespace qz::test
