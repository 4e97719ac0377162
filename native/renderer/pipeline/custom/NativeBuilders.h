/*
 * Adapts the abstract builder interfaces of the custom pipeline to direct writes into one
 * RenderGraph. The layers build on each other: NativeRenderNode holds the pointers and ids,
 * NativeSetter writes constants and resources for that vertex, NativeSetterOf joins those writes
 * to an interface, and the final classes add the operations of their kind. Control runs down the
 * graph: a pass hands out subpasses and queues, a raster or compute subpass hands out queues, and
 * a render queue hands out scenes. Builders share no state except the graphs and pipeline they
 * point to, so what one writes reaches the others only through those.
 */
#pragma once

// The builders the custom pipeline hands out for the passes, subpasses, queues and scenes of a frame's render
// graph. Each stands for one vertex of the graph and writes records below it; it owns nothing in the graph and
// can be deleted on its own. A builder belongs to the setup (the beginSetup) it was made in: used in a later one,
// or after its pipeline is gone, it refuses every call with an error line instead of writing into another frame.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "renderer/pipeline/custom/RenderGraphTypes.h"
#include "renderer/pipeline/custom/RenderInterface.h"

namespace qz::render {

// The forward declaration is enough because this header only passes and stores pointers to the
// pipeline. A source file that calls into it needs the full definition.
class NativePipeline;

// The members every builder has: its pipeline and graph, its vertex, the layout graph and its vertex's layout id,
// and the setup it was made in.
class NativeRenderNode {
public:
    // Both ids are uint32_t but index different graphs: nodeID is a vertex of graph, layoutID
    // belongs to layoutGraph. Swapping them still compiles. The builders inherit this constructor
    // through using declarations, except NativeMultisampleRenderPassBuilder, which needs two more
    // ids. A field added to an inheriting class gets only its default initializer, because no
    // constructor argument can reach it.
    NativeRenderNode(NativePipeline *pipeline, RenderGraph *graph, uint32_t nodeID, LayoutGraphData *layoutGraph,
                     uint32_t layoutID);

    // Builders are made and deleted several times a frame: the thread keeps their blocks, by size, for the next
    // ones rather than handing them back to the heap (NativeBuilderStorage).
    static void *operator new(std::size_t size);
    // Needed beside the plain form because an operator new declared in a class hides the global
    // ones, so new (std::nothrow) on a builder would not compile without it. Since it is noexcept,
    // a failure comes back as null; the new expression then skips the constructor and yields null,
    // which the caller has to test.
    static void *operator new(std::size_t size, const std::nothrow_t &) noexcept;
    // The size has to equal the one given to operator new, since blocks are kept by size. Do not
    // delete a builder through a NativeRenderNode or NativeSetter pointer: neither has a virtual
    // destructor, so the language leaves that delete undefined and the size of the whole object is
    // not known there.
    static void operator delete(void *block, std::size_t size) noexcept;
    // The language calls this form when a constructor throws inside new (std::nothrow); an
    // ordinary delete expression uses the sized form above. No size arrives here, so the block's
    // size cannot be taken from the arguments.
    static void operator delete(void *block, const std::nothrow_t &) noexcept;

    // False, with an error line naming the operation, when the builder's setup is over.
    bool usable(const char *operation) const;

    // Not owned, and it can dangle, because a builder may outlive its pipeline. Methods therefore
    // have to pass usable() before following this pointer or renderGraph, and usable() itself
    // cannot rely on reading through it until it knows the pipeline still exists.
    NativePipeline *pipelineRuntime{nullptr};
    RenderGraph *renderGraph{nullptr};
    uint32_t nodeID{kNullId};
    LayoutGraphData *layoutGraph{nullptr};
    uint32_t layoutID{kNullId};
    // Ties the builder to its setup. The constructor has no parameter for it, so code that creates
    // a builder passes only pointers and ids and does not choose this value.
    uint64_t generation{0};
};

// The setter and node operations every builder shares, writing into the BindingData of the builder's vertex.
class NativeSetter : public NativeRenderNode {
public:
    using NativeRenderNode::NativeRenderNode;

    // Returns a copy, so the string stays valid after the graph has been reset or the builder
    // deleted.
    std::string getName() const;
    void setName(const std::string &name);
    void setCustomBehavior(const std::string &name);
    void setMat4(const std::string &name, const Mat4 &mat);
    void setVec4(const std::string &name, const Vec4 &vec);
    void setVec2(const std::string &name, const Vec2 &vec);
    void setFloat(const std::string &name, float v);
    void setArrayBuffer(const std::string &name, const ArrayBuffer *buffer);
    void setBuffer(const std::string &name, gfx::Buffer *buffer);
    void setTexture(const std::string &name, gfx::Texture *texture);
    void setSampler(const std::string &name, gfx::Sampler *sampler);
    void setBuiltinCameraConstants(const scene::Camera *camera);
    void setBuiltinDirectionalLightConstants(const scene::DirectionalLight *light, const scene::Camera *camera);
    // The three overloads are told apart by the static type of the light pointer. A typed null
    // still selects one, but a bare nullptr would be ambiguous and not compile.
    void setBuiltinLocalLightConstants(const scene::SphereLight *light, const scene::Camera *camera);
    void setBuiltinLocalLightConstants(const scene::SpotLight *light, const scene::Camera *camera);
    void setBuiltinLocalLightConstants(const scene::PointLight *light, const scene::Camera *camera);
    // The camera comes first here, while setBuiltinDirectionalLightConstants takes the light
    // first.
    void setBuiltinDirectionalLightFrustumConstants(const scene::Camera *camera, const scene::DirectionalLight *light,
                                                    uint32_t level);
    void setBuiltinSpotLightFrustumConstants(const scene::SpotLight *light);

    // A const builder still hands out a writable reference: const covers the builder's own
    // pointers and ids, not the graph they lead to. The function is not virtual and knows only the
    // members of NativeRenderNode, so ids added by a derived class do not change which vertex it
    // uses.
    BindingData &bindingData() const;
};

// An interface's shared slots, implemented once over NativeSetter; the interface stays the first base.
template <typename Interface>
class NativeSetterOf : public Interface, public NativeSetter {
public:
    using NativeSetter::NativeSetter;

    // The NativeSetter:: qualifier is essential in these forwarders. An unqualified getName()
    // would find this override again and recurse without end.
    std::string getName() const override { return NativeSetter::getName(); }
    void setName(const std::string &name) override { NativeSetter::setName(name); }
    void setCustomBehavior(const std::string &name) override { NativeSetter::setCustomBehavior(name); }
    void setMat4(const std::string &name, const Mat4 &mat) override { NativeSetter::setMat4(name, mat); }
    // Stored as a Vec4 in x, y, z, w order with no normalization, so the identity rotation arrives
    // as (0, 0, 0, 1). A shader constant fed from here has to expect w last.
    void setQuaternion(const std::string &name, const Quaternion &q) override {
        NativeSetter::setVec4(name, Vec4(q.x, q.y, q.z, q.w));
    }
    // Takes the same Vec4 route with the channels in order and unscaled: an opaque orange of (1,
    // 0.5, 0, 1) is written as exactly those four floats.
    void setColor(const std::string &name, const gfx::Color &c) override {
        NativeSetter::setVec4(name, Vec4(c.x, c.y, c.z, c.w));
    }
    void setVec4(const std::string &name, const Vec4 &vec) override { NativeSetter::setVec4(name, vec); }
    void setVec2(const std::string &name, const Vec2 &vec) override { NativeSetter::setVec2(name, vec); }
    void setFloat(const std::string &name, float v) override { NativeSetter::setFloat(name, v); }
    void setArrayBuffer(const std::string &name, const ArrayBuffer *b) override { NativeSetter::setArrayBuffer(name, b); }
    void setBuffer(const std::string &name, gfx::Buffer *b) override { NativeSetter::setBuffer(name, b); }
    void setTexture(const std::string &name, gfx::Texture *t) override { NativeSetter::setTexture(name, t); }
    void setSampler(const std::string &name, gfx::Sampler *s) override { NativeSetter::setSampler(name, s); }
    void setBuiltinCameraConstants(const scene::Camera *camera) override {
        NativeSetter::setBuiltinCameraConstants(camera);
    }
    void setBuiltinDirectionalLightConstants(const scene::DirectionalLight *light,
                                             const scene::Camera *camera) override {
        NativeSetter::setBuiltinDirectionalLightConstants(light, camera);
    }
    // The interface has one differently named slot per light kind; this and the next two all lead
    // to setBuiltinLocalLightConstants, where the parameter type picks the overload. Changing a
    // light type here would silently change the overload or break the call.
    void setBuiltinSphereLightConstants(const scene::SphereLight *light, const scene::Camera *camera) override {
        NativeSetter::setBuiltinLocalLightConstants(light, camera);
    }
    void setBuiltinSpotLightConstants(const scene::SpotLight *light, const scene::Camera *camera) override {
        NativeSetter::setBuiltinLocalLightConstants(light, camera);
    }
    void setBuiltinPointLightConstants(const scene::PointLight *light, const scene::Camera *camera) override {
        NativeSetter::setBuiltinLocalLightConstants(light, camera);
    }
    void setBuiltinRangedDirectionalLightConstants(const scene::RangedDirectionalLight * /*light*/,
                                                   const scene::Camera * /*camera*/) override {}
    void setBuiltinDirectionalLightFrustumConstants(const scene::Camera *camera, const scene::DirectionalLight *light,
                                                    uint32_t level) override {
        NativeSetter::setBuiltinDirectionalLightFrustumConstants(camera, light, level);
    }
    void setBuiltinSpotLightFrustumConstants(const scene::SpotLight *light) override {
        NativeSetter::setBuiltinSpotLightFrustumConstants(light);
    }
};

class NativeRenderQueueBuilder;
class NativeComputeQueueBuilder;
class NativeSceneBuilder;

// Queues can be placed directly under the pass with addQueue or under one of its subpasses,
// through the builder that the subpass calls return. Results are typed as interfaces, so callers
// stay independent of the Native classes.
class NativeRenderPassBuilder final : public NativeSetterOf<RenderPassBuilder> {
public:
    using NativeSetterOf::NativeSetterOf;

    void addRenderTarget(const std::string &name, gfx::LoadOp loadOp, gfx::StoreOp storeOp,
                         const gfx::Color &color) override;
    // The stencil value is a uint8_t, so a wider integer is reduced modulo 256 before it gets
    // here: 255 stays 255, but 256 arrives as 0.
    void addDepthStencil(const std::string &name, gfx::LoadOp loadOp, gfx::StoreOp storeOp, float depth,
                         uint8_t stencil, uint32_t clearFlags) override;
    void addTexture(const std::string &name, const std::string &slotName, gfx::Sampler *sampler,
                    uint32_t plane) override;
    RenderQueueBuilder *addQueue(uint8_t hint, const std::string &phaseName, const std::string &passName) override;
    void setViewport(const gfx::Viewport &viewport) override;
    void setVersion(const std::string & /*name*/, uint64_t /*version*/) override {}
    bool getShowStatistics() const override;
    void setShowStatistics(bool enable) override;
    void addStorageBuffer(const std::string &name, uint8_t accessType, const std::string &slotName) override;
    void addStorageImage(const std::string &name, uint8_t accessType, const std::string &slotName) override;
    void addMaterialTexture(const std::string &resourceName, gfx::ShaderStageFlagBit flags) override;
    RenderSubpassBuilder *addRenderSubpass(const std::string &subpassName) override;
    MultisampleRenderSubpassBuilder *addMultisampleRenderSubpass(uint32_t count, uint32_t quality,
                                                                 const std::string &subpassName) override;
    ComputeSubpassBuilder *addComputeSubpass(const std::string &subpassName) override;
    void setCustomShaderStages(const std::string &name, gfx::ShaderStageFlagBit flags) override;
};

// Covers two vertices with one builder: the pass in the inherited nodeID and its subpass in
// subpassNodeID. The inherited setters see only nodeID. The interface offers no call for adding
// further subpasses, and resolves are declared on the pass builder itself.
class NativeMultisampleRenderPassBuilder final : public NativeSetterOf<MultisampleRenderPassBuilder> {
public:
    // The last two parameters run vertex id, then layout id, the reverse of the pair
    // addSubpassToPass returns. A result of {7, 12} means layout id 7 and vertex id 12, so it is
    // passed as 12, 7. Both are uint32_t, so the compiler will not notice a swap.
    NativeMultisampleRenderPassBuilder(NativePipeline *pipeline, RenderGraph *graph, uint32_t nodeID,
                                       LayoutGraphData *layoutGraph, uint32_t layoutID, uint32_t subpassNodeID,
                                       uint32_t subpassLayoutID);

    void addRenderTarget(const std::string &name, gfx::LoadOp loadOp, gfx::StoreOp storeOp,
                         const gfx::Color &color) override;
    void addDepthStencil(const std::string &name, gfx::LoadOp loadOp, gfx::StoreOp storeOp, float depth,
                         uint8_t stencil, uint32_t clearFlags) override;
    void addTexture(const std::string &name, const std::string &slotName, gfx::Sampler *sampler,
                    uint32_t plane) override;
    RenderQueueBuilder *addQueue(uint8_t hint, const std::string &phaseName, const std::string &passName) override;
    void setViewport(const gfx::Viewport &viewport) override;
    void setVersion(const std::string & /*name*/, uint64_t /*version*/) override {}
    bool getShowStatistics() const override;
    void setShowStatistics(bool enable) override;
    void resolveRenderTarget(const std::string &source, const std::string &target) override;
    void resolveDepthStencil(const std::string &source, const std::string &target, gfx::ResolveMode depthMode,
                             gfx::ResolveMode stencilMode) override;
    void addStorageBuffer(const std::string &name, uint8_t accessType, const std::string &slotName) override;
    void addStorageImage(const std::string &name, uint8_t accessType, const std::string &slotName) override;

    // Kept apart from nodeID and layoutID, which the base classes use; code meant for the subpass
    // has to name these two explicitly.
    uint32_t subpassNodeID{kNullId};
    uint32_t subpassLayoutID{kNullId};
};

// The members a plain and a multisample raster subpass share: attachments, views and queues of the builder's
// subpass vertex.
template <typename Interface>
class NativeRasterSubpassBuilderOf : public NativeSetterOf<Interface> {
public:
    using NativeSetterOf<Interface>::NativeSetterOf;

    // The base class depends on Interface, so the bodies of these members must reach inherited
    // names as this->nodeID or this->bindingData(); a plain name is not looked up there. The
    // bodies are not in this header, so using the template with another interface needs them
    // visible or explicitly instantiated for it.
    void addRenderTarget(const std::string &name, uint8_t accessType, const std::string &slotName, gfx::LoadOp loadOp,
                         gfx::StoreOp storeOp, const gfx::Color &color) override;
    // One resource name carries two slot names, so the depth and stencil parts can be given
    // different shader names.
    void addDepthStencil(const std::string &name, uint8_t accessType, const std::string &depthSlotName,
                         const std::string &stencilSlotName, gfx::LoadOp loadOp, gfx::StoreOp storeOp, float depth,
                         uint8_t stencil, uint32_t clearFlags) override;
    void addTexture(const std::string &name, const std::string &slotName, gfx::Sampler *sampler,
                    uint32_t plane) override;
    void addStorageBuffer(const std::string &name, uint8_t accessType, const std::string &slotName) override;
    void addStorageImage(const std::string &name, uint8_t accessType, const std::string &slotName) override;
    void setViewport(const gfx::Viewport &viewport) override;
    RenderQueueBuilder *addQueue(uint8_t hint, const std::string &phaseName, const std::string &passName) override;
    bool getShowStatistics() const override;
    void setShowStatistics(bool enable) override;
    void setCustomShaderStages(const std::string &name, gfx::ShaderStageFlagBit flags) override;
};

class NativeRenderSubpassBuilder final : public NativeRasterSubpassBuilderOf<RenderSubpassBuilder> {
public:
    using NativeRasterSubpassBuilderOf::NativeRasterSubpassBuilderOf;
};

// Shares the raster members with the plain subpass and adds only the resolves, which the plain
// interface does not have. Sample count and quality are not set here; they are given to
// addMultisampleRenderSubpass when the subpass is made.
class NativeMultisampleRenderSubpassBuilder final
    : public NativeRasterSubpassBuilderOf<MultisampleRenderSubpassBuilder> {
public:
    using NativeRasterSubpassBuilderOf::NativeRasterSubpassBuilderOf;

    void resolveRenderTarget(const std::string &source, const std::string &target) override;
    void resolveDepthStencil(const std::string &source, const std::string &target, gfx::ResolveMode depthMode,
                             gfx::ResolveMode stencilMode) override;
};

class NativeComputeSubpassBuilder final : public NativeSetterOf<ComputeSubpassBuilder> {
public:
    using NativeSetterOf::NativeSetterOf;

    // Takes no load or store operation and no clear color, unlike the raster versions.
    void addRenderTarget(const std::string &name, const std::string &slotName) override;
    void addTexture(const std::string &name, const std::string &slotName, gfx::Sampler *sampler,
                    uint32_t plane) override;
    void addStorageBuffer(const std::string &name, uint8_t accessType, const std::string &slotName) override;
    void addStorageImage(const std::string &name, uint8_t accessType, const std::string &slotName) override;
    ComputeQueueBuilder *addQueue(const std::string &phaseName, const std::string &passName) override;
    void setCustomShaderStages(const std::string &name, gfx::ShaderStageFlagBit flags) override;
};

class NativeComputePassBuilder final : public NativeSetterOf<ComputePassBuilder> {
public:
    using NativeSetterOf::NativeSetterOf;

    void addTexture(const std::string &name, const std::string &slotName, gfx::Sampler *sampler,
                    uint32_t plane) override;
    void addStorageBuffer(const std::string &name, uint8_t accessType, const std::string &slotName) override;
    void addStorageImage(const std::string &name, uint8_t accessType, const std::string &slotName) override;
    void addMaterialTexture(const std::string &resourceName, gfx::ShaderStageFlagBit flags) override;
    ComputeQueueBuilder *addQueue(const std::string &phaseName, const std::string &passName) override;
    void setCustomShaderStages(const std::string &name, gfx::ShaderStageFlagBit flags) override;
};

class NativeRenderQueueBuilder final : public NativeSetterOf<RenderQueueBuilder> {
public:
    using NativeSetterOf::NativeSetterOf;

    void addSceneOfCamera(scene::Camera *camera, LightInfo light, uint32_t sceneFlags) override;
    // Hands back a builder for the new scene, so a light frustum can still be attached with
    // useLightFrustum. addSceneOfCamera returns nothing and leaves no such handle.
    SceneBuilder *addScene(const scene::Camera *camera, uint32_t sceneFlags, scene::Light *light,
                           scene::RenderScene *scene) override;
    void addFullscreenQuad(Material *material, uint32_t passID, uint32_t sceneFlags) override;
    void addCameraQuad(scene::Camera *camera, Material *material, uint32_t passID, uint32_t sceneFlags) override;
    // The vector is borrowed for the call and holds plain model pointers, which by themselves keep
    // no model alive.
    void addDraw3D(scene::Camera *camera, const std::vector<scene::Model *> &models, uint32_t sceneFlags) override;
    void addDraw2D(scene::Camera *camera) override;
    void addProfiler(scene::Camera *camera) override;
    void clearRenderTarget(const std::string &name, const gfx::Color &color) override;
    void setViewport(const gfx::Viewport &viewport) override;
    // A string_view need not end in a null character and does not own its text, so anything kept
    // beyond the call has to be a copy.
    void addCustomCommand(std::string_view customBehavior) override;
};

class NativeComputeQueueBuilder final : public NativeSetterOf<ComputeQueueBuilder> {
public:
    using NativeSetterOf::NativeSetterOf;

    // The counts are thread groups, not threads or pixels. With a shader group of 8 by 8, a 1920
    // by 1080 image takes 240, 135, 1; a width of 1921 needs 241, so divisions have to round up.
    void addDispatch(uint32_t threadGroupCountX, uint32_t threadGroupCountY, uint32_t threadGroupCountZ,
                     Material *material, uint32_t passID) override;
};

class NativeSceneBuilder final : public NativeSetterOf<SceneBuilder> {
public:
    using NativeSetterOf::NativeSetterOf;

    // The light is an IntrusivePtr taken by value, so a reference to it is held for at least the
    // length of the call, while the camera is a plain pointer without that hold.
    void useLightFrustum(IntrusivePtr<scene::Light> light, uint32_t csmLevel, const scene::Camera *optCamera) override;
};

// Appends a raster subpass to the pass (its subpass table and the render graph); returns the subpass's layout id
// and vertex id.
std::pair<uint32_t, uint32_t> addSubpassToPass(RenderPassData &pass, RenderGraph &g, uint32_t passID,
                                               const LayoutGraphData &layoutGraph, uint32_t passLayoutID,
                                               std::string_view subpassName, uint32_t count, uint32_t quality);

} // namespace qz::render
