#pragma once

// What one capture view of a reflection probe draws: the models baked into probes that the probe sees, each
// sub-model with its "reflect-map" pass, or else with its "default" pass and the RGBE-output define switched on
// for the draw and off again afterwards.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/pipeline/PassDrawList.h"
#include "renderer/pipeline/QueueDeclarations.h"

namespace qz::render {
struct ProbeCaptureRecord;
} // namespace qz::render

namespace qz::pipeline {

class ReflectionProbeQueue final {
public:
    // The define the capture of a sub-model without its own reflect-map pass is drawn with.
    static constexpr const char *kRGBEDefine = "QZ_USE_RGBE_OUTPUT";

    explicit ReflectionProbeQueue(RenderPipeline *pipeline);
    ~ReflectionProbeQueue();
    ReflectionProbeQueue(const ReflectionProbeQueue &) = delete;
    ReflectionProbeQueue &operator=(const ReflectionProbeQueue &) = delete;

    // Rebuilds the lists for the capture's view of the camera's scene (the sky box first when the capture clears
    // with it) and uploads the instances; nothing without a probe with a camera.
    void gatherRenderObjects(const scene::Camera *camera, gfx::CommandBuffer *cmdBuffer,
                             const render::ProbeCaptureRecord &capture);
    // The same for the probe's capture packed now; nothing without a probe.
    void gatherRenderObjects(const scene::Camera *camera, gfx::CommandBuffer *cmdBuffer,
                             const scene::ReflectionProbe *probe);
    void add(const scene::Model *model);
    // Draws what was gathered, then takes the RGBE define off the sub-models that got it.
    void recordCommandBuffer(gfx::Device *device, gfx::RenderPass *renderPass, gfx::CommandBuffer *cmdBuffer);
    void resetMacro();
    void clear();

    const std::vector<scene::SubModel *> &getSubModels() const { return _draws.getSubModels(); }
    const std::vector<scene::Pass *> &getPasses() const { return _draws.getPasses(); }
    const std::vector<scene::SubModel *> &getRGBESubModels() const { return _rgbeSubModels; }

private:
    RenderPipeline *_pipeline{nullptr};
    PassDrawList _draws;
    uint32_t _phaseID{0};
    uint32_t _reflectMapPhaseID{0};
    // Each held by a reference in `_rgbeHeld`.
    std::vector<scene::SubModel *> _rgbeSubModels;
    std::vector<IntrusivePtr<const RefCounted>> _rgbeHeld;
};

} // namespace qz::pipeline
