#pragma once

#include <memory>
#include <vector>

#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/pipeline/RenderStage.h"

namespace qz::render {
struct LightRecord;
} // namespace qz::render

namespace qz::pipeline {

class GbufferStage;
class PlanarReflectionCompute;
class PlanarShadowQueue;
struct ModelPassIndex;

// Lights the G-buffer in one full-screen pass with the deferred-lighting material into "outputTexture" (the second
// subpass of the G-buffer's render pass, "deferredLightingPass"), then draws the transparent objects forward on
// top of it ("deferredTransparentPass"). While the G-buffer stage keeps its queues (nothing a fill reads changed),
// the transparent queue keeps its records too, and light arrays equal to the last uploaded ones are not sent again.
class LightingStage : public RenderStage {
public:
    static constexpr uint32_t MAX_DEFERRED_LIGHTS = 10;
    // Floats of one light in the five light arrays.
    static constexpr uint32_t FLOATS_PER_LIGHT = 20;

    QZ_RENDER_STAGE_MEMBERS(LightingStage)

    // Writes the camera's first ten lights into the light arrays and uploads them when they differ from the
    // arrays uploaded last.
    void collectLights(scene::Camera *camera);

    // The light buffer's size for a uniform-buffer offset alignment: ten strides of at least 64 bytes, and never
    // less than the five light arrays take, rounded up to the alignment.
    static uint32_t lightBufferSize(uint32_t alignment);

    gfx::Buffer *getLightsBuffer() const { return _lightsBuffer.get(); }
    const std::vector<float> &getDeferredLightData() const { return _deferredLightData; }
    gfx::DescriptorSet *getDescriptorSet() const { return _descriptorSet.get(); }
    PlanarReflectionCompute *getReflectionComp() const { return _reflectionComp.get(); }
    PlanarShadowQueue *getPlanarShadowQueue() const { return _planarShadowQueue.get(); }
    RenderQueue *getReflectionQueue() const { return _reflectionQueue.get(); }
    bool isTransparentQueueEmpty() const { return _isTransparentQueueEmpty; }
    uint32_t getPhaseID() const { return _phaseID; }
    uint32_t getReflectionPhaseID() const { return _reflectionPhaseID; }

private:
    void fgLightingPass(scene::Camera *camera);
    void fgTransparent(scene::Camera *camera);
    bool clustered() const;
    // Whether the transparent queue holds what a walk over the render objects would give it now: it was filled
    // from what the G-buffer stage last walked, and the G-buffer stage has kept its queues once since.
    bool transparentQueueStands() const;
    void fillTransparentQueue();

    std::unique_ptr<PlanarShadowQueue> _planarShadowQueue;
    uint32_t _phaseID{0};
    IntrusivePtr<gfx::Buffer> _lightsBuffer;
    IntrusivePtr<gfx::Buffer> _lightsBufferView;
    std::vector<float> _deferredLightData;
    // The camera's lights of the last collection, kept so that a frame allocates no list.
    std::vector<const render::LightRecord *> _visibleLights;
    // The light arrays as the light buffer holds them; empty until the first upload.
    std::vector<float> _uploadedLightData;
    bool _isTransparentQueueEmpty{true};
    std::vector<ModelPassIndex> _phasePasses; // the walk's passes of one model, kept for their storage
    const GbufferStage *_gbufferStage{nullptr};
    // The G-buffer fill's walk and keep counts after the stage's last render, and whether that render left the
    // transparent queue as the G-buffer's last walk would fill it.
    uint32_t _gbufferWalks{0};
    uint32_t _gbufferKeeps{0};
    bool _transparentFilled{false};
    float _fpScale{10000.0F};
    IntrusivePtr<gfx::DescriptorSet> _descriptorSet;
    IntrusivePtr<gfx::DescriptorSetLayout> _descriptorSetLayout;
    uint32_t _maxDeferredLights{MAX_DEFERRED_LIGHTS};
    std::unique_ptr<PlanarReflectionCompute> _reflectionComp;
    std::unique_ptr<RenderQueue> _reflectionQueue;
    uint32_t _reflectionPhaseID{0};
    gfx::Sampler *_sampler{nullptr};
};

} // namespace qz::pipeline
