#pragma once

// The interfaces through which scripts describe each frame of the custom pipeline: the pipeline itself (its
// runtime face in PipelineRuntime.h, the basic pipeline and the full pipeline) and the builders its members hand
// out for passes, subpasses, queues and scenes. Every builder derives, first base first, from Setter and from
// RenderNode, so one pointer to a builder is also its Setter and its RenderNode. The native classes behind them
// are in NativePipeline.h and NativeBuilders.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec2.h"
#include "math/Vec4.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/gfx-device/Enums.h"
#include "renderer/gfx-device/Formats.h"
#include "renderer/gfx-device/Records.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/pipeline/custom/RenderCommonDeclarations.h"

namespace qz {
class ArrayBuffer;
class Material;
} // namespace qz

namespace qz::render {

// Scene flags the builders test: shadow casters (0x8), a UI queue (0x10) and the profiler (0x400) beside a scene,
// and no built-in constants (0x8000).
inline constexpr uint32_t kSceneShadowCaster = 0x8;
inline constexpr uint32_t kSceneUI = 0x10;
inline constexpr uint32_t kSceneProfiler = 0x400;
inline constexpr uint32_t kSceneNoBuiltins = 0x8000;

struct PipelineCapabilities {
    uint32_t subpass{0};
};

// The value setters and the built-in constants of cameras and lights, which a render-graph vertex (Setter) and the
// pipeline both declare. Each class declares them through this list as its own members, so that what the bindings
// bind stays a member of the bound class.
#define QZ_RENDER_VALUE_SETTERS                                                                                        \
    virtual void setMat4(const std::string &name, const Mat4 &mat) = 0;                                                \
    virtual void setQuaternion(const std::string &name, const Quaternion &quat) = 0;                                   \
    virtual void setColor(const std::string &name, const gfx::Color &color) = 0;                                       \
    virtual void setVec4(const std::string &name, const Vec4 &vec) = 0;                                                \
    virtual void setVec2(const std::string &name, const Vec2 &vec) = 0;                                                \
    virtual void setFloat(const std::string &name, float v) = 0;                                                       \
    virtual void setArrayBuffer(const std::string &name, const ArrayBuffer *buffer) = 0;                               \
    virtual void setBuffer(const std::string &name, gfx::Buffer *buffer) = 0;                                          \
    virtual void setTexture(const std::string &name, gfx::Texture *texture) = 0;                                       \
    virtual void setSampler(const std::string &name, gfx::Sampler *sampler) = 0;                                       \
    virtual void setBuiltinCameraConstants(const scene::Camera *camera) = 0;                                           \
    virtual void setBuiltinDirectionalLightConstants(const scene::DirectionalLight *light,                             \
                                                     const scene::Camera *camera) = 0;                                 \
    virtual void setBuiltinSphereLightConstants(const scene::SphereLight *light, const scene::Camera *camera) = 0;     \
    virtual void setBuiltinSpotLightConstants(const scene::SpotLight *light, const scene::Camera *camera) = 0;         \
    virtual void setBuiltinPointLightConstants(const scene::PointLight *light, const scene::Camera *camera) = 0;       \
    virtual void setBuiltinRangedDirectionalLightConstants(const scene::RangedDirectionalLight *light,                 \
                                                           const scene::Camera *camera) = 0;                           \
    virtual void setBuiltinDirectionalLightFrustumConstants(const scene::Camera *camera,                               \
                                                            const scene::DirectionalLight *light, uint32_t level) = 0; \
    virtual void setBuiltinSpotLightFrustumConstants(const scene::SpotLight *light) = 0;

class RenderNode {
public:
    virtual ~RenderNode() = default;
    virtual std::string getName() const = 0;
    virtual void setName(const std::string &name) = 0;
    virtual void setCustomBehavior(const std::string &name) = 0;
};

// Values by name on a render-graph vertex, and the built-in constants of cameras and lights.
class Setter : public RenderNode {
public:
    QZ_RENDER_VALUE_SETTERS
};

class SceneBuilder : public Setter {
public:
    virtual void useLightFrustum(IntrusivePtr<scene::Light> light, uint32_t csmLevel,
                                 const scene::Camera *optCamera) = 0;
};

class RenderQueueBuilder : public Setter {
public:
    virtual void addSceneOfCamera(scene::Camera *camera, LightInfo light, uint32_t sceneFlags) = 0;
    virtual SceneBuilder *addScene(const scene::Camera *camera, uint32_t sceneFlags, scene::Light *light,
                                   scene::RenderScene *scene) = 0;
    virtual void addFullscreenQuad(Material *material, uint32_t passID, uint32_t sceneFlags) = 0;
    virtual void addCameraQuad(scene::Camera *camera, Material *material, uint32_t passID, uint32_t sceneFlags) = 0;
    virtual void addDraw3D(scene::Camera *camera, const std::vector<scene::Model *> &models, uint32_t sceneFlags) = 0;
    virtual void addDraw2D(scene::Camera *camera) = 0;
    virtual void addProfiler(scene::Camera *camera) = 0;
    virtual void clearRenderTarget(const std::string &name, const gfx::Color &color) = 0;
    virtual void setViewport(const gfx::Viewport &viewport) = 0;
    virtual void addCustomCommand(std::string_view customBehavior) = 0;
};

class BasicRenderPassBuilder : public Setter {
public:
    virtual void addRenderTarget(const std::string &name, gfx::LoadOp loadOp, gfx::StoreOp storeOp,
                                 const gfx::Color &color) = 0;
    virtual void addDepthStencil(const std::string &name, gfx::LoadOp loadOp, gfx::StoreOp storeOp, float depth,
                                 uint8_t stencil, uint32_t clearFlags) = 0;
    virtual void addTexture(const std::string &name, const std::string &slotName, gfx::Sampler *sampler,
                            uint32_t plane) = 0;
    virtual RenderQueueBuilder *addQueue(uint8_t hint, const std::string &phaseName, const std::string &passName) = 0;
    virtual void setViewport(const gfx::Viewport &viewport) = 0;
    virtual void setVersion(const std::string &name, uint64_t version) = 0;
    virtual bool getShowStatistics() const = 0;
    virtual void setShowStatistics(bool enable) = 0;
};

class BasicMultisampleRenderPassBuilder : public BasicRenderPassBuilder {
public:
    virtual void resolveRenderTarget(const std::string &source, const std::string &target) = 0;
    virtual void resolveDepthStencil(const std::string &source, const std::string &target, gfx::ResolveMode depthMode,
                                     gfx::ResolveMode stencilMode) = 0;
};

class RenderSubpassBuilder;
class MultisampleRenderSubpassBuilder;
class ComputeSubpassBuilder;
class ComputeQueueBuilder;

class RenderPassBuilder : public BasicRenderPassBuilder {
public:
    virtual void addStorageBuffer(const std::string &name, uint8_t accessType, const std::string &slotName) = 0;
    virtual void addStorageImage(const std::string &name, uint8_t accessType, const std::string &slotName) = 0;
    virtual void addMaterialTexture(const std::string &resourceName, gfx::ShaderStageFlagBit flags) = 0;
    virtual RenderSubpassBuilder *addRenderSubpass(const std::string &subpassName) = 0;
    virtual MultisampleRenderSubpassBuilder *addMultisampleRenderSubpass(uint32_t count, uint32_t quality,
                                                                         const std::string &subpassName) = 0;
    virtual ComputeSubpassBuilder *addComputeSubpass(const std::string &subpassName) = 0;
    virtual void setCustomShaderStages(const std::string &name, gfx::ShaderStageFlagBit flags) = 0;
};

class MultisampleRenderPassBuilder : public BasicMultisampleRenderPassBuilder {
public:
    virtual void addStorageBuffer(const std::string &name, uint8_t accessType, const std::string &slotName) = 0;
    virtual void addStorageImage(const std::string &name, uint8_t accessType, const std::string &slotName) = 0;
};

class RenderSubpassBuilder : public Setter {
public:
    virtual void addRenderTarget(const std::string &name, uint8_t accessType, const std::string &slotName,
                                 gfx::LoadOp loadOp, gfx::StoreOp storeOp, const gfx::Color &color) = 0;
    virtual void addDepthStencil(const std::string &name, uint8_t accessType, const std::string &depthSlotName,
                                 const std::string &stencilSlotName, gfx::LoadOp loadOp, gfx::StoreOp storeOp,
                                 float depth, uint8_t stencil, uint32_t clearFlags) = 0;
    virtual void addTexture(const std::string &name, const std::string &slotName, gfx::Sampler *sampler,
                            uint32_t plane) = 0;
    virtual void addStorageBuffer(const std::string &name, uint8_t accessType, const std::string &slotName) = 0;
    virtual void addStorageImage(const std::string &name, uint8_t accessType, const std::string &slotName) = 0;
    virtual void setViewport(const gfx::Viewport &viewport) = 0;
    virtual RenderQueueBuilder *addQueue(uint8_t hint, const std::string &phaseName, const std::string &passName) = 0;
    virtual bool getShowStatistics() const = 0;
    virtual void setShowStatistics(bool enable) = 0;
    virtual void setCustomShaderStages(const std::string &name, gfx::ShaderStageFlagBit flags) = 0;
};

class MultisampleRenderSubpassBuilder : public RenderSubpassBuilder {
public:
    virtual void resolveRenderTarget(const std::string &source, const std::string &target) = 0;
    virtual void resolveDepthStencil(const std::string &source, const std::string &target, gfx::ResolveMode depthMode,
                                     gfx::ResolveMode stencilMode) = 0;
};

class ComputeQueueBuilder : public Setter {
public:
    virtual void addDispatch(uint32_t threadGroupCountX, uint32_t threadGroupCountY, uint32_t threadGroupCountZ,
                             Material *material, uint32_t passID) = 0;
};

class ComputeSubpassBuilder : public Setter {
public:
    virtual void addRenderTarget(const std::string &name, const std::string &slotName) = 0;
    virtual void addTexture(const std::string &name, const std::string &slotName, gfx::Sampler *sampler,
                            uint32_t plane) = 0;
    virtual void addStorageBuffer(const std::string &name, uint8_t accessType, const std::string &slotName) = 0;
    virtual void addStorageImage(const std::string &name, uint8_t accessType, const std::string &slotName) = 0;
    virtual ComputeQueueBuilder *addQueue(const std::string &phaseName, const std::string &passName) = 0;
    virtual void setCustomShaderStages(const std::string &name, gfx::ShaderStageFlagBit flags) = 0;
};

class ComputePassBuilder : public Setter {
public:
    virtual void addTexture(const std::string &name, const std::string &slotName, gfx::Sampler *sampler,
                            uint32_t plane) = 0;
    virtual void addStorageBuffer(const std::string &name, uint8_t accessType, const std::string &slotName) = 0;
    virtual void addStorageImage(const std::string &name, uint8_t accessType, const std::string &slotName) = 0;
    virtual void addMaterialTexture(const std::string &resourceName, gfx::ShaderStageFlagBit flags) = 0;
    virtual ComputeQueueBuilder *addQueue(const std::string &phaseName, const std::string &passName) = 0;
    virtual void setCustomShaderStages(const std::string &name, gfx::ShaderStageFlagBit flags) = 0;
};

// The pipeline as scripts build a frame with it: setup, resources by name, passes, values and built-in constants.
class BasicPipeline : public PipelineRuntime {
public:
    using PipelineRuntime::getDescriptorSetLayout;

    virtual uint8_t getType() const = 0;
    virtual PipelineCapabilities getCapabilities() const = 0;
    virtual void beginSetup() = 0;
    virtual void endSetup() = 0;
    virtual bool getEnableCpuLightCulling() const = 0;
    virtual void setEnableCpuLightCulling(bool enable) = 0;
    virtual bool containsResource(const std::string &name) const = 0;
    virtual uint32_t addRenderWindow(const std::string &name, gfx::Format format, uint32_t width, uint32_t height,
                                     scene::RenderWindow *renderWindow, const std::string &depthStencilName) = 0;
    virtual void updateRenderWindow(const std::string &name, scene::RenderWindow *renderWindow,
                                    const std::string &depthStencilName) = 0;
    virtual uint32_t addRenderTarget(const std::string &name, gfx::Format format, uint32_t width, uint32_t height,
                                     uint8_t residency) = 0;
    virtual uint32_t addDepthStencil(const std::string &name, gfx::Format format, uint32_t width, uint32_t height,
                                     uint8_t residency) = 0;
    virtual void updateRenderTarget(const std::string &name, uint32_t width, uint32_t height, gfx::Format format) = 0;
    virtual void updateDepthStencil(const std::string &name, uint32_t width, uint32_t height, gfx::Format format) = 0;
    virtual uint32_t addBuffer(const std::string &name, uint32_t size, uint32_t flags, uint8_t residency) = 0;
    virtual void updateBuffer(const std::string &name, uint32_t size) = 0;
    virtual uint32_t addExternalTexture(const std::string &name, gfx::Texture *texture, uint32_t flags) = 0;
    virtual void updateExternalTexture(const std::string &name, gfx::Texture *texture) = 0;
    virtual uint32_t addTexture(const std::string &name, gfx::TextureType type, gfx::Format format, uint32_t width,
                                uint32_t height, uint32_t depth, uint32_t arraySize, uint32_t mipLevels,
                                gfx::SampleCount sampleCount, uint32_t flags, uint8_t residency) = 0;
    virtual void updateTexture(const std::string &name, gfx::Format format, uint32_t width, uint32_t height,
                               uint32_t depth, uint32_t arraySize, uint32_t mipLevels,
                               gfx::SampleCount sampleCount) = 0;
    virtual uint32_t addResource(const std::string &name, uint8_t dimension, gfx::Format format, uint32_t width,
                                 uint32_t height, uint32_t depth, uint32_t arraySize, uint32_t mipLevels,
                                 gfx::SampleCount sampleCount, uint32_t flags, uint8_t residency) = 0;
    virtual void updateResource(const std::string &name, gfx::Format format, uint32_t width, uint32_t height,
                                uint32_t depth, uint32_t arraySize, uint32_t mipLevels,
                                gfx::SampleCount sampleCount) = 0;
    virtual void beginFrame() = 0;
    virtual void update(const scene::Camera *camera) = 0;
    virtual void endFrame() = 0;
    virtual BasicRenderPassBuilder *addRenderPass(uint32_t width, uint32_t height, const std::string &passName) = 0;
    virtual BasicMultisampleRenderPassBuilder *addMultisampleRenderPass(uint32_t width, uint32_t height,
                                                                        uint32_t count, uint32_t quality,
                                                                        const std::string &passName) = 0;
    virtual void addResolvePass(const std::vector<ResolvePair> &resolvePairs) = 0;
    virtual void addCopyPass(const std::vector<CopyPair> &copyPairs) = 0;
    virtual void addBuiltinReflectionProbePass(const scene::Camera *camera) = 0;
    virtual gfx::DescriptorSetLayout *getDescriptorSetLayout(const std::string &shaderName,
                                                             UpdateFrequency freq) = 0;
    QZ_RENDER_VALUE_SETTERS
};

// The full pipeline: storage, shading-rate and custom resources, compute, upload and move passes, and the render
// passes with the full builders.
class Pipeline : public BasicPipeline {
public:
    virtual uint32_t addStorageBuffer(const std::string &name, gfx::Format format, uint32_t size,
                                      uint8_t residency) = 0;
    virtual uint32_t addStorageTexture(const std::string &name, gfx::Format format, uint32_t width, uint32_t height,
                                       uint8_t residency) = 0;
    virtual uint32_t addShadingRateTexture(const std::string &name, uint32_t width, uint32_t height,
                                           uint8_t residency) = 0;
    virtual void updateStorageBuffer(const std::string &name, uint32_t size, gfx::Format format) = 0;
    virtual void updateStorageTexture(const std::string &name, uint32_t width, uint32_t height,
                                      gfx::Format format) = 0;
    virtual void updateShadingRateTexture(const std::string &name, uint32_t width, uint32_t height) = 0;
    RenderPassBuilder *addRenderPass(uint32_t width, uint32_t height, const std::string &passName) override = 0;
    MultisampleRenderPassBuilder *addMultisampleRenderPass(uint32_t width, uint32_t height, uint32_t count,
                                                           uint32_t quality, const std::string &passName) override = 0;
    virtual ComputePassBuilder *addComputePass(const std::string &passName) = 0;
    // The pairs' bytes move into the pass; the list is left empty.
    virtual void addUploadPass(std::vector<UploadPair> &uploadPairs) = 0;
    virtual void addMovePass(const std::vector<MovePair> &movePairs) = 0;
    virtual uint32_t addCustomBuffer(const std::string &name, const gfx::BufferInfo &info,
                                     const std::string &type) = 0;
    virtual uint32_t addCustomTexture(const std::string &name, const gfx::TextureInfo &info,
                                      const std::string &type) = 0;
};

// Declared for scripts and never implemented natively: scripts can reach their members only on objects that have
// no native object.
class PipelineBuilder {
public:
    virtual ~PipelineBuilder() = default;
    virtual void windowResize(BasicPipeline *pipeline, scene::RenderWindow *window, scene::Camera *camera,
                              uint32_t width, uint32_t height) = 0;
    virtual void setup(const std::vector<scene::Camera *> &cameras, BasicPipeline *pipeline) = 0;
    virtual void onGlobalPipelineStateChanged() = 0;
};

class PipelinePassBuilder {
public:
    virtual ~PipelinePassBuilder() = default;
    virtual uint32_t getConfigOrder() const = 0;
    virtual uint32_t getRenderOrder() const = 0;
};

// The static entry of the custom pipeline. init reads the layout graph (its archive bytes) into a new program
// library on the device and makes the current rendering module; createPipeline gives the one pipeline object,
// made on the first call after an init; destroy gives up a module's program library and forgets the current
// module and pipeline. Main thread only.
class Factory {
public:
    // Null, with an error line, without a device or when the bytes hold no whole layout graph.
    static RenderingModule *init(gfx::Device *device, const std::vector<uint8_t> &bytes);
    // Null before any init. The pipeline belongs to whoever installs it (the root, which claims it); one nobody
    // claims belongs to the script object it was handed to, and goes with it (releaseUnclaimed).
    static Pipeline *createPipeline();
    // An installer takes `pipeline` over: releaseUnclaimed no longer deletes it.
    static void claimPipeline(const PipelineRuntime *pipeline);
    // Deletes `pipeline` if it came from createPipeline and nobody claimed it; anything else is left alone. For
    // the script object of an unclaimed pipeline, when it is collected.
    static void releaseUnclaimed(Pipeline *pipeline);
    // Null and objects that are no rendering module change nothing.
    static void destroy(RenderingModule *renderingModule);
};

} // namespace qz::render
