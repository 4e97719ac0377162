#pragma once

#include <array>
#include <cstdint>

#include "renderer/core/SceneDeclarations.h"
#include "renderer/frame-graph/PassRecord.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/pipeline/RenderStage.h"

namespace qz::pipeline {

class DeferredPipelineSceneData;

// Bloom over the lit image: a prefilter pass keeps its bright part at half size, `iterations` downsample passes
// halve it again each, as many upsample passes double it back, and a combine pass adds the result to the lit image
// ("combineTex"), which the post-process stage then reads.
class BloomStage : public RenderStage {
public:
    static constexpr int32_t MAX_ITERATIONS = 6;
    static constexpr uint16_t PREFILTER_INSERT_POINT = 350;

    QZ_RENDER_STAGE_MEMBERS(BloomStage)

    float getThreshold() const { return _threshold; }
    void setThreshold(float value) { _threshold = value; }
    float getIntensity() const { return _intensity; }
    void setIntensity(float value) { _intensity = value; }
    int32_t getIterations() const { return _iterations; }
    // Kept within 1 to 6.
    void setIterations(int32_t value) { _iterations = value > MAX_ITERATIONS ? MAX_ITERATIONS : value < 2 ? 1 : value; }

    gfx::Sampler *getSampler() const { return _sampler; }
    gfx::Buffer *getPrefilterUBO() const { return _prefilterUBO.get(); }
    std::array<gfx::Buffer *, MAX_ITERATIONS> getDownsampleUBO() const;
    std::array<gfx::Buffer *, MAX_ITERATIONS> getUpsampleUBO() const;
    gfx::Buffer *getCombineUBO() const { return _combineUBO.get(); }

private:
    // Prefilter, six downsample levels, six upsample levels, combine.
    static constexpr size_t PASS_SLOTS = 2 + 2 * MAX_ITERATIONS;
    // The descriptor set the pass in `slot` draws with: its own, in the layout of the material pass's set.
    gfx::DescriptorSet *setFor(size_t slot, const gfx::DescriptorSet *materialSet);
    // The deferred scene data when bloom runs for this camera this frame, or null (the stage then draws nothing).
    DeferredPipelineSceneData *bloomSceneData(const scene::Camera *camera);
    // Makes the uniform buffers and the sampler at the first frame.
    void ensureBuffers();
    framegraph::PassAttachmentDesc clearedAttachment(const scene::Camera *camera);
    void drawBloomPass(uint32_t cameraOffset, size_t slot, scene::Pass *pass, gfx::Shader *shader,
                       gfx::InputAssembler *quad, gfx::Buffer *buffer, const std::array<float, 4> &value,
                       gfx::Texture *input, gfx::Texture *second, const framegraph::PassResourceTable &table);

    uint32_t _phaseID{0};
    // The quad over whole textures (the stage base's input assembler is the camera's area quad); the pipeline
    // owns both.
    gfx::InputAssembler *_fullInputAssembler{nullptr};
    float _threshold{1.0F};
    float _intensity{0.8F};
    int32_t _iterations{2};
    gfx::Sampler *_sampler{nullptr};
    IntrusivePtr<gfx::Buffer> _prefilterUBO;
    std::array<IntrusivePtr<gfx::Buffer>, MAX_ITERATIONS> _downsampleUBO;
    std::array<IntrusivePtr<gfx::Buffer>, MAX_ITERATIONS> _upsampleUBO;
    IntrusivePtr<gfx::Buffer> _combineUBO;
    // A device reads a descriptor set when it runs the commands: two passes of one frame sharing the material
    // pass's set (the effect's passes serve several roles) would both draw with the textures bound last.
    std::array<IntrusivePtr<gfx::DescriptorSet>, PASS_SLOTS> _sets;
};

} // namespace qz::pipeline
