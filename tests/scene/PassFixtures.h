#pragma once

// Programs and a classic pipeline for the pass and material tests: a pipeline whose activation publishes the
// device's global set layout, and effect shaders with chosen blocks and samplers.

#include <string>

#include "assets/EffectRecords.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/pipeline/RenderPipeline.h"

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

} // namespace qz::test
