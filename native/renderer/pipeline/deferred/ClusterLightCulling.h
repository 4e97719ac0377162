#pragma once

// Bins a camera's local lights into a 16 x 8 x 24 grid of view-space clusters on the GPU. Three compute programs
// build the clusters' boxes (only when the projection changed), reset the shared index counter and list, for every
// cluster, the lights that touch it (at most 100). The results are frame-graph buffers the lighting stage finds by
// name: "lightIndexBuffer" and "lightGridBuffer", beside the light records in "clusterLightBuffer".

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "math/Mat4.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/gfx-device/Records.h"

namespace qz::render {
struct CameraRecord;
class FrameView;
struct LightRecord;
} // namespace qz::render

namespace qz::pipeline {

class RenderPipeline;

// The lights of the camera's scene in the view that can reach its frustum, in the order sphere, spot, point, ranged
// directional (each kind in scene order); at most `limit` of them. The records stay the view's.
void collectVisibleLights(const render::FrameView &view, const render::CameraRecord &camera,
                          std::vector<const render::LightRecord *> &out, size_t limit = SIZE_MAX);

class ClusterLightCulling final {
public:
    static constexpr uint32_t CLUSTERS_X = 16;
    static constexpr uint32_t CLUSTERS_Y = 8;
    static constexpr uint32_t CLUSTERS_Z = 24;
    static constexpr uint32_t CLUSTER_COUNT = CLUSTERS_X * CLUSTERS_Y * CLUSTERS_Z;
    // Lights a cluster lists at most, and index slots per cluster on average in the index buffer.
    static constexpr uint32_t MAX_LIGHTS_PER_CLUSTER = 100;
    static constexpr uint32_t INDICES_PER_CLUSTER = 200;
    static constexpr uint32_t LIGHT_STRIDE = 64;
    static constexpr uint32_t CONSTANTS_SIZE = 160;

    explicit ClusterLightCulling(RenderPipeline *pipeline);
    ~ClusterLightCulling();
    ClusterLightCulling(const ClusterLightCulling &) = delete;
    ClusterLightCulling &operator=(const ClusterLightCulling &) = delete;

    // Builds the programs; a device without compute shaders leaves the instance uninitialised.
    void initialize(gfx::Device *device);
    // Adds the build and culling passes for the first camera of a frame that sees a local light.
    void clusterLightCulling(scene::Camera *camera);
    void destroy();

    // The third work-group dimension for a device: 4, 2 or 1, as many as its invocation limit and its shared
    // memory (one 64-byte light record per invocation) allow.
    static uint32_t workGroupDepthFor(const gfx::DeviceCaps &caps);
    // The compute texts for the graphics API: the build, reset and culling programs.
    static std::string buildSource(gfx::API api, uint32_t workGroupZ);
    static std::string resetSource(gfx::API api);
    static std::string cullingSource(gfx::API api, uint32_t workGroupZ);

    bool isInitialized() const { return _initialized; }
    uint32_t getWorkGroupZ() const { return _workGroupZ; }
    uint32_t getLightCapacity() const { return _lightCapacity; }
    const std::vector<float> &getLightData() const { return _lightData; }
    // The last culled frame's lights, records of its view (valid until the next frame is published).
    const std::vector<const render::LightRecord *> &getVisibleLights() const { return _visibleLights; }
    bool willRebuildClusters() const { return _rebuildClusters; }
    const gfx::DispatchInfo &getBuildDispatch() const { return _buildDispatch; }
    const gfx::DispatchInfo &getCullingDispatch() const { return _cullingDispatch; }
    const std::array<float, CONSTANTS_SIZE / 4> &getConstants() const { return _constants; }

private:
    struct Program {
        IntrusivePtr<gfx::Shader> shader;
        IntrusivePtr<gfx::DescriptorSetLayout> layout;
        IntrusivePtr<gfx::PipelineLayout> pipelineLayout;
        IntrusivePtr<gfx::PipelineState> state;
        IntrusivePtr<gfx::DescriptorSet> set;
    };
    struct Resource {
        const char *name;
        uint32_t binding;
        bool storage;
        gfx::MemoryAccessBit access;
    };

    void makeProgram(Program &program, const std::string &source, const std::vector<Resource> &resources);
    void updateLights(const render::FrameView &view, const render::CameraRecord &camera);
    void updateConstants(const render::CameraRecord &camera);
    void checkProjection(const render::CameraRecord &camera);

    uint32_t _workGroupZ{1};
    gfx::Device *_device{nullptr};
    RenderPipeline *_pipeline{nullptr};
    Program _build;
    Program _reset;
    Program _culling;
    // The constants as the constants buffer holds them, once uploaded.
    std::array<float, CONSTANTS_SIZE / 4> _constants{};
    bool _constantsUploaded{false};
    IntrusivePtr<gfx::Buffer> _constantsBuffer;
    std::vector<const render::LightRecord *> _visibleLights;
    std::vector<float> _lightData;
    gfx::GeneralBarrier *_barrier{nullptr};
    gfx::DispatchInfo _buildDispatch;
    gfx::DispatchInfo _resetDispatch;
    gfx::DispatchInfo _cullingDispatch;
    uint32_t _lightStride{LIGHT_STRIDE};
    uint32_t _lightCapacity{0};
    float _hdrLuminanceScale{10000.0F};
    bool _rebuildClusters{false};
    std::vector<Mat4> _projectionCache;
    bool _initialized{false};
};

} // namespace qz::pipeline
