#pragma once

// The four blocks of the global descriptor set, filled every frame: QZGlobal (time, screen, probes, debug view),
// QZCamera (one slot per camera, chosen by a dynamic offset), QZShadow (main-light shadow parameters) and QZCSM
// (cascades). The fillers are static and write plain float arrays in block member order, so other code can fill
// copies of the shadow block for other lights.

#include <array>
#include <cstdint>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/FrameCount.h"

namespace qz::gfx {
class Buffer;
class DescriptorSet;
class Device;
} // namespace qz::gfx

namespace qz::scene {
class Camera;
class Light;
class RenderScene;
class Shadows;
} // namespace qz::scene

namespace qz::pipeline {

class GlobalDSManager;
class RenderPipeline;

class PipelineUBO final {
public:
    // Bytes of one camera block, before rounding up to the device's offset alignment.
    static constexpr uint32_t CAMERA_BLOCK_BYTES = UBOCamera::SIZE;

    PipelineUBO() = default;
    ~PipelineUBO();
    PipelineUBO(const PipelineUBO &) = delete;
    PipelineUBO &operator=(const PipelineUBO &) = delete;

    // Creates the global, camera, shadow and cascade buffers and the camera view, and binds them in the pipeline's
    // global set.
    void activate(gfx::Device *device, RenderPipeline *pipeline);
    void destroy();

    void updateGlobalBlock(const scene::Camera *camera);
    // One slot per camera; the buffer grows to hold them all and never shrinks.
    void updateCameraBlocks(GlobalDSManager *manager, const std::vector<scene::Camera *> &cameras);
    // Rewrites the current camera's slot for one camera and uploads the whole camera buffer.
    void updateCameraBlock(const scene::Camera *camera);
    void updateCameraBlock(const scene::Camera *camera, const scene::RenderScene *scene);
    void nextCameraSlot() { _currentCameraOffset += _cameraSlotBytes; }
    uint32_t currentCameraOffset() const { return _currentCameraOffset; }
    void updateShadowBlocks(const scene::Camera *camera);
    void updateLightShadowBlock(gfx::DescriptorSet *set, const scene::Light *light, uint32_t level);

    static void fillGlobalBlock(const scene::Camera *camera, float *out);
    static void fillCameraBlock(const RenderPipeline *pipeline, float *out, const scene::Camera *camera,
                                const scene::RenderScene *scene);
    static void fillShadowBlocks(const RenderPipeline *pipeline, float *shadowOut, float *csmOut,
                                 const scene::Camera *camera);
    static void fillLightShadowBlock(const RenderPipeline *pipeline, float *out, const scene::Light *light,
                                     uint32_t level);
    static void fillPlanarShadowPlane(const scene::Shadows *shadows, float *shadowOut);

    // 2 x screen-space sign + clip-space sign, each as 0 (for -1) or 1 (for +1); set by activate.
    static uint8_t signYCode() { return signY; }
    // The camera block's bytes rounded up to a multiple of the alignment.
    static uint32_t cameraSlotBytesFor(uint32_t alignment) {
        return CAMERA_BLOCK_BYTES - 1 + alignment - ((CAMERA_BLOCK_BYTES - 1) % alignment);
    }

    uint32_t getCameraSlotBytes() const { return _cameraSlotBytes; }
    gfx::Buffer *getCameraBuffer() const { return _cameraBuffer.get(); }
    const std::array<float, UBOGlobal::COUNT> &getGlobalBlock() const { return _globalBlock; }
    const std::vector<float> &getCameraBlocks() const { return _cameraBlocks; }
    const std::array<float, UBOShadow::COUNT> &getShadowBlock() const { return _shadowBlock; }
    const std::array<float, UBOCSM::COUNT> &getCSMBlock() const { return _csmBlock; }

private:
    gfx::Buffer *bufferAt(uint32_t binding) const;
    gfx::Buffer *makeBuffer(uint32_t size, bool hostVisible);
    gfx::Buffer *makeCameraView();
    void forget(gfx::Buffer *buffer);

    static inline uint8_t signY = 3;

    RenderPipeline *_pipeline{nullptr};
    gfx::Device *_device{nullptr};
    IntrusivePtr<gfx::Buffer> _cameraBuffer;
    IntrusivePtr<gfx::Buffer> _cameraBufferView;
    uint32_t _currentCameraOffset{0};
    uint32_t _cameraSlotBytes{0};
    bool _shadowBlocksWritten{false};
    std::array<float, UBOGlobal::COUNT> _globalBlock{};
    std::array<float, UBOShadow::COUNT> _shadowBlock{};
    std::array<float, UBOCSM::COUNT> _csmBlock{};
    std::vector<IntrusivePtr<gfx::Buffer>> _ownedBuffers;
    std::vector<float> _cameraBlocks;
};

} // namespace qz::pipeline
