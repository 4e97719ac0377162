#pragma once

// The forward stage's extra queues: planar shadows projected onto the shadow plane, and one additive draw per
// model and punctual light.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/core/ForwardDraws.h"
#include "renderer/core/FrameView.h"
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

    const std::vector<scene::SubModel *> &getSubModels() const { return _draws.getSubModels(); }
    RenderInstancedQueue *getInstancedQueue() const { return _draws.getInstancedQueue(); }

private:
    bool planarShadowsOn() const;

    RenderPipeline *_pipeline{nullptr};
    PassDrawList _draws;
    uint32_t _phaseID{0};
};

// One sub-model's additive pass: the sub-model (held), its pass, shader, input assembler and local set, and the
// lights it is drawn with, each with its slot's offset.
struct AdditiveLightPass {
    IntrusivePtr<const RefCounted> subModel;
    const scene::Pass *pass{nullptr};
    gfx::Shader *shader{nullptr};
    gfx::InputAssembler *inputAssembler{nullptr};
    gfx::DescriptorSet *localSet{nullptr};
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
    // Fills _lightIndices with the valid lights whose volume touches the bounds (every one, without bounds).
    void lightIndicesOf(const geometry::AABB *bounds);
    void addSubModel(const render::PhasePassDraw &pass, uint32_t layer);
    void updateLightBuffer(const render::CameraRecord &camera, const render::EnvironmentRecord &environment,
                           gfx::CommandBuffer *cmdBuffer);
    void writeLightSlot(const render::LightRecord &light, float *slot, bool hdr, float exposure,
                        const render::EnvironmentRecord &environment) const;
    void updateShadowBlocks(const render::CameraRecord &camera, const render::EnvironmentRecord &environment,
                            gfx::CommandBuffer *cmdBuffer);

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
    // The record of each valid light, in their order.
    std::vector<render::LightRecord> _lightRecords;
    // The first passes of the phase of the model being gathered.
    std::vector<render::PhasePassDraw> _modelPasses;
    std::vector<IntrusivePtr<RenderInstancedQueue>> _instancedQueues;
    std::vector<AdditiveLightPass> _lightPasses;
};

} // namespace qz::pipeline
