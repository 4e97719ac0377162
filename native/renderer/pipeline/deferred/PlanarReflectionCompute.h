#pragma once

// The screen-space planar-reflection compute resources of the lighting stage: two variants (with and without the
// environment-map fallback) of a program that mirrors the lit image across a horizontal reflector plane into a
// storage image and two of a program that denoises that image, with their layouts, pipeline states, descriptor
// sets, constants and barriers. They are built at activation on devices with compute shaders; no pass of the frame
// dispatches them yet.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/gfx-device/Records.h"

namespace qz::pipeline {

class PlanarReflectionCompute final {
public:
    static constexpr uint32_t CONSTANTS_SIZE = 288;

    PlanarReflectionCompute(uint32_t groupSizeX, uint32_t groupSizeY) : _groupSizeX(groupSizeX), _groupSizeY(groupSizeY) {}
    ~PlanarReflectionCompute();
    PlanarReflectionCompute(const PlanarReflectionCompute &) = delete;
    PlanarReflectionCompute &operator=(const PlanarReflectionCompute &) = delete;

    // Nothing on a device without compute shaders.
    void prepare(gfx::Device *device, uint32_t groupSizeX, uint32_t groupSizeY);
    void destroy();

    // The reflection program's text for the API, with or without the environment-map fallback.
    static std::string reflectionSource(gfx::API api, uint32_t useEnvmap, uint32_t groupSizeX, uint32_t groupSizeY);
    // The denoise program's text for the API, with or without the environment-map fallback.
    static std::string denoiseSource(gfx::API api, uint32_t useEnvmap, uint32_t groupSizeX, uint32_t groupSizeY);

    gfx::Device *getDevice() const { return _device; }
    gfx::Shader *getReflectionShader(uint32_t useEnvmap) const { return _reflectionShaders[useEnvmap].get(); }
    gfx::PipelineState *getReflectionPipeline(uint32_t useEnvmap) const { return _reflectionPipelines[useEnvmap].get(); }
    gfx::DescriptorSet *getReflectionDescriptorSet() const { return _reflectionDescriptorSet.get(); }
    gfx::Shader *getDenoiseShader(uint32_t useEnvmap) const { return _denoiseShaders[useEnvmap].get(); }
    gfx::PipelineState *getDenoisePipeline(uint32_t useEnvmap) const { return _denoisePipelines[useEnvmap].get(); }
    gfx::DescriptorSet *getDenoiseDescriptorSet() const { return _denoiseDescriptorSet.get(); }
    gfx::Buffer *getConstantsBuffer() const { return _reflectionConstantsBuffer.get(); }
    gfx::DescriptorSetLayout *getLocalLayout() const { return _localLayout.get(); }
    uint32_t getGroupSizeX() const { return _groupSizeX; }
    uint32_t getGroupSizeY() const { return _groupSizeY; }

private:
    void prepareDenoise(gfx::Device *device);

    gfx::Device *_device{nullptr};
    std::array<IntrusivePtr<gfx::Shader>, 2> _reflectionShaders;
    IntrusivePtr<gfx::DescriptorSetLayout> _reflectionLayout;
    IntrusivePtr<gfx::PipelineLayout> _reflectionPipelineLayout;
    std::array<IntrusivePtr<gfx::PipelineState>, 2> _reflectionPipelines;
    IntrusivePtr<gfx::DescriptorSet> _reflectionDescriptorSet;
    std::array<IntrusivePtr<gfx::Shader>, 2> _denoiseShaders;
    IntrusivePtr<gfx::DescriptorSetLayout> _denoiseLayout;
    IntrusivePtr<gfx::PipelineLayout> _denoisePipelineLayout;
    std::array<IntrusivePtr<gfx::PipelineState>, 2> _denoisePipelines;
    IntrusivePtr<gfx::DescriptorSet> _denoiseDescriptorSet;
    IntrusivePtr<gfx::DescriptorSetLayout> _localLayout;
    IntrusivePtr<gfx::Buffer> _reflectionConstantsBuffer;
    gfx::Sampler *_sampler{nullptr};
    gfx::GeneralBarrier *_barrierBeforeReflection{nullptr};
    std::vector<gfx::TextureBarrier *> _textureBarriersBefore;
    std::vector<gfx::TextureBarrier *> _textureBarriersAfter;
    uint32_t _groupSizeX{8};
    uint32_t _groupSizeY{8};
};

} // namespace qz::pipeline
