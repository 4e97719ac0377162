#pragma once

// The forward stage's extra queues: planar shadows projected onto the shadow plane, and one additive draw per
// model and punctual light.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/pipeline/PassDrawList.h"
#include "renderer/pipeline/QueueDeclarations.h"
#include "renderer/pipeline/RenderInstancedQueue.h"

namespace qz::pipeline {

class PlanarShadowQueue final {
public:
    explicit PlanarShadowQueue(RenderPipeline *pipeline);
    ~PlanarShadowQueue();

    // Rebuilds the casters of the camera and uploads their instances; nothing is gathered unless the shadows are
    // planar with a usable plane, the camera's scene has a main light and the camera sees planar shadows.
    void gatherShadowPasses(scene::Camera *camera, gfx::CommandBuffer *cmdBuffer);
    void recordCommandBuffer(gfx::Device *device, gfx::RenderPass *renderPass, gfx::CommandBuffer *cmdBuffer,
                             uint32_t subpassID = 0) const;
    void clear();

    const std::vector<IntrusivePtr<scene::Model>> &getCastModels() const { return _castModels; }
    const std::vector<scene::SubModel *> &getSubModels() const { return _draws.getSubModels(); }
    RenderInstancedQueue *getInstancedQueue() const { return _draws.getInstancedQueue(); }

private:
    bool planarShadowsOn() const;

    RenderPipeline *_pipeline{nullptr};
    PassDrawList _draws;
    uint32_t _phaseID{0};
    std::vector<IntrusivePtr<scene::Model>> _castModels;
};

struct AdditiveLightPass {
    IntrusivePtr<scene::SubModel> subModel;
    scene::Pass *pass{nullptr};
    gfx::Shader *shader{nullptr};
    std::vector<uint32_t> dynamicOffsets;
    std::vector<const scene::Light *> lights;
};

// One extra draw per opaque model and punctual light touching it, with the model's "forward-add" pass: every
// valid light of the camera has a slot of a shared light buffer, chosen per draw by a dynamic offset of the
// sub-model's local set, and a global set of its own that carries its shadow block.
class RenderAdditiveLightQueue final {
public:
    static constexpr uint32_t kLightSlotBytes = 80;
    static constexpr uint32_t kInitialLightCount = 16;

    explicit RenderAdditiveLightQueue(RenderPipeline *pipeline);
    ~RenderAdditiveLightQueue();
    RenderAdditiveLightQueue(const RenderAdditiveLightQueue &) = delete;
    RenderAdditiveLightQueue &operator=(const RenderAdditiveLightQueue &) = delete;

    // The bytes of one light slot: 80 rounded up to the device's uniform-buffer offset alignment.
    static uint32_t strideFor(uint32_t alignment);

    // Writes the light slots and the lights' shadow blocks and gathers the additive passes of the camera's valid
    // punctual lights; without a valid punctual light, nothing.
    void gatherLightPasses(const scene::Camera *camera, gfx::CommandBuffer *cmdBuffer);
    // Records what the last gathering found; the camera is not used.
    void recordCommandBuffer(gfx::Device *device, scene::Camera *camera, gfx::RenderPass *renderPass,
                             gfx::CommandBuffer *cmdBuffer);
    void clear();

    uint32_t getLightBufferStride() const { return _lightBufferStride; }
    uint32_t getLightBufferElementCount() const { return _lightBufferElementCount; }
    uint32_t getLightBufferCount() const { return _lightBufferCount; }
    gfx::Buffer *getLightBuffer() const { return _lightBuffer.get(); }
    gfx::Buffer *getFirstLightBufferView() const { return _firstLightBufferView.get(); }
    const std::vector<float> &getLightBufferData() const { return _lightBufferData; }
    const std::vector<AdditiveLightPass> &getLightPasses() const { return _lightPasses; }
    const std::vector<const scene::Light *> &getLights() const { return _lights; }
    const std::vector<uint32_t> &getLightOffsets() const { return _lightOffsets; }
    const std::vector<IntrusivePtr<RenderInstancedQueue>> &getInstancedQueues() const { return _instancedQueues; }

private:
    static constexpr uint32_t kNoPass = 0xFFFFFFFFU;

    // Fills _lightIndices with the valid lights whose volume touches the model.
    void lightIndicesOf(const scene::Model *model);
    void addSubModel(scene::SubModel *subModel, const scene::Model *model, uint32_t passIndex);
    void updateLightBuffer(const scene::Camera *camera, gfx::CommandBuffer *cmdBuffer);
    void writeLightSlot(const scene::Light *light, float *slot, bool hdr, float exposure,
                        const scene::Shadows *shadows) const;
    void updateShadowBlocks(const scene::Camera *camera, gfx::CommandBuffer *cmdBuffer);

    uint32_t _lightBufferStride{0};
    uint32_t _lightBufferElementCount{0};
    uint32_t _lightBufferCount{kInitialLightCount};
    uint32_t _phaseID{0};
    RenderPipeline *_pipeline{nullptr};
    IntrusivePtr<gfx::Buffer> _lightBuffer;
    IntrusivePtr<gfx::Buffer> _firstLightBufferView;
    float _lightMeterScale{10000.0F};
    std::vector<uint32_t> _lightOffsets;
    std::vector<const scene::Light *> _lights;
    std::vector<uint32_t> _dynamicOffsets;
    std::vector<uint32_t> _lightIndices;
    std::vector<float> _lightBufferData;
    std::array<float, 64> _shadowUBO{};
    std::vector<const scene::Light *> _validPunctualLights;
    std::vector<IntrusivePtr<RenderInstancedQueue>> _instancedQueues;
    std::vector<AdditiveLightPass> _lightPasses;
};

} // namespace qz::pipeline
