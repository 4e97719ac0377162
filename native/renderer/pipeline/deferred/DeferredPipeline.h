#pragma once

// The classic pipeline for scenes with many lights: per camera, optionally the cluster light culling, then the
// shadow flow and the main flow (G-buffer, lighting, bloom, post-process). Its scene data adds the three built-in
// materials the main flow draws its full-screen passes with.

#include <cstdint>
#include <memory>
#include <vector>

#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/RenderPipeline.h"

namespace qz::pipeline {

class ClusterLightCulling;

class DeferredPipelineSceneData : public PipelineSceneData {
public:
    // The bloom effect's passes: prefilter, then the downsample and upsample runs and combine, which take passes
    // up to 7.
    static constexpr size_t BLOOM_LEVELS = 6;
    static constexpr size_t BLOOM_PASSES_NEEDED = 8;

    DeferredPipelineSceneData() = default;
    ~DeferredPipelineSceneData() override;

    void activate(gfx::Device *device) override;
    void updatePipelineSceneData() override;

    gfx::Shader *getPostProcessShader() const { return _postProcessShader; }
    scene::Pass *getPostProcessPass() const { return _postProcessPass; }
    gfx::Shader *getLightingShader() const { return _lightingShader; }
    scene::Pass *getLightingPass() const { return _lightingPass; }
    scene::Pass *getBloomPrefilterPass() const { return _bloomPrefilterPass; }
    gfx::Shader *getBloomPrefilterShader() const { return _bloomPrefilterShader; }
    scene::Pass *getBloomCombinePass() const { return _bloomCombinePass; }
    gfx::Shader *getBloomCombineShader() const { return _bloomCombineShader; }
    const std::vector<scene::Pass *> &getBloomUpsamplePasses() const { return _bloomUpsamplePasses; }
    gfx::Shader *getBloomUpsampleShader() const { return _bloomUpsampleShader; }
    const std::vector<scene::Pass *> &getBloomDownsamplePasses() const { return _bloomDownsamplePasses; }
    gfx::Shader *getBloomDownsampleShader() const { return _bloomDownsampleShader; }
    int32_t getAntiAliasing() const { return _antiAliasing; }
    // True when the bloom effect has the passes every bloom role needs.
    bool isBloomUsable() const { return _bloomUsable; }

private:
    void createBuiltinMaterials();
    void resolveBuiltinPasses();
    void resolveBloomPasses();

    IntrusivePtr<RefCounted> _postProcessMaterial;
    gfx::Shader *_postProcessShader{nullptr};
    scene::Pass *_postProcessPass{nullptr};
    IntrusivePtr<RefCounted> _lightingMaterial;
    gfx::Shader *_lightingShader{nullptr};
    scene::Pass *_lightingPass{nullptr};
    IntrusivePtr<RefCounted> _bloomMaterial;
    scene::Pass *_bloomPrefilterPass{nullptr};
    gfx::Shader *_bloomPrefilterShader{nullptr};
    scene::Pass *_bloomCombinePass{nullptr};
    gfx::Shader *_bloomCombineShader{nullptr};
    std::vector<scene::Pass *> _bloomUpsamplePasses;
    gfx::Shader *_bloomUpsampleShader{nullptr};
    std::vector<scene::Pass *> _bloomDownsamplePasses;
    gfx::Shader *_bloomDownsampleShader{nullptr};
    int32_t _antiAliasing{0};
    bool _bloomUsable{false};
};

class DeferredPipeline : public RenderPipeline {
public:
    DeferredPipeline();
    ~DeferredPipeline() override;

    bool destroy() override;
    bool activate(gfx::Swapchain *swapchain) override;
    // With no flow given, the shadow and main flows.
    bool initialize(const RenderPipelineInfo &info) override;
    void render(const std::vector<scene::Camera *> &cameras) override;
    void onGlobalPipelineStateChanged() override;

    // Exposed to scripts; the pipeline fills none of them.
    gfx::Buffer *getLightsUBO() const { return _lightsUBO; }
    std::vector<const scene::Light *> &getValidLights() { return _validLights; }
    std::vector<gfx::Buffer *> &getLightBuffers() { return _lightBuffers; }
    std::vector<uint32_t> &getLightIndexOffsets() { return _lightIndexOffsets; }
    std::vector<uint32_t> &getLightIndices() { return _lightIndices; }

    ClusterLightCulling *getClusterLightCulling() const { return _clusterLightCulling.get(); }
    // The clustering mode the pipeline's objects were made for at activation; a change of clusterEnabled takes
    // effect at the next activation.
    bool isClusterActive() const { return _clusterActive; }
    DeferredPipelineSceneData *getDeferredSceneData() const {
        return static_cast<DeferredPipelineSceneData *>(_pipelineSceneData.get());
    }

protected:
    // The models' culling, then the clustered lights' while clustering is on.
    void cullCamera(scene::Camera *camera) override;

private:
    bool startRenderer(gfx::Swapchain *swapchain);

    gfx::Buffer *_lightsUBO{nullptr};
    std::vector<const scene::Light *> _validLights;
    std::vector<gfx::Buffer *> _lightBuffers;
    std::vector<uint32_t> _lightIndexOffsets;
    std::vector<uint32_t> _lightIndices;
    std::unique_ptr<ClusterLightCulling> _clusterLightCulling;
    bool _clusterActive{false};
};

} // namespace qz::pipeline
