#pragma once

// The custom pipeline's two graphs as data. The render graph, rebuilt at every frame's setup, holds the passes,
// the subpasses and queues inside them and the scenes, draws, clears and dispatches inside the queues, with the
// named values set on each; the resource graph, which lives as long as the pipeline, holds the named textures,
// buffers, swapchains and views those passes use. Every list, text and map allocates from the graph's memory
// resource; engine objects are held counted, cameras, scenes, samplers, swapchains and probes by plain pointer.
// Reading a vertex as a kind it does not hold raises boost::variant2::bad_variant_access.

#include <boost/container/flat_map.hpp>
#include <boost/container/map.hpp>
#include <boost/container/vector.hpp>
#include <boost/unordered_map.hpp>
#include <boost/variant2/variant.hpp>
#include <array>
#include <memory>
#include <cstdint>
#include <vector>
#include <string_view>
#include <type_traits>

#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/gfx-device/Records.h"
#include "renderer/pipeline/custom/LayoutGraphTypes.h"
#include "renderer/pipeline/custom/RenderCommonTypes.h"

#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/gfx-device/RenderPass.h"
#include "renderer/gfx-device/Texture.h"

namespace qz {
class Material;
} // namespace qz

namespace qz::render {

// ---- records shared by several kinds ----------------------------------------------------------------------------

using ByteList = PmrVector<uint8_t>;
using ConstantMap = PmrFlatMap<uint32_t, ByteList>;
using BufferBindings = PmrFlatMap<uint32_t, IntrusivePtr<gfx::Buffer>>;
using TextureBindings = PmrFlatMap<uint32_t, IntrusivePtr<gfx::Texture>>;
using SamplerBindings = PmrFlatMap<uint32_t, gfx::Sampler *>;

// The values set by name on one vertex, or on the whole graph: uniform bytes by uniform id, and buffers, textures
// and samplers by descriptor id; `custom` names a custom behaviour.
struct BindingData : detail::RecordBase<BindingData> {
#define QZ_BINDING_DATA_FIELDS(X)   \
    X(ConstantMap, constants)       \
    X(BufferBindings, buffers)      \
    X(TextureBindings, textures)    \
    X(SamplerBindings, samplers)    \
    X(PmrString, custom)
    QZ_PMR_RECORD(BindingData, QZ_BINDING_DATA_FIELDS)
};

// Access types of views: 0 read, 2 write. Attachment types: 0 render target, 1 depth-stencil.
inline constexpr uint8_t kAccessRead = 0;
inline constexpr uint8_t kAccessWrite = 2;
inline constexpr uint8_t kAttachmentRenderTarget = 0;
inline constexpr uint8_t kAttachmentDepthStencil = 1;

// One attachment of a pass or subpass, kept by resource name. A slot name that is empty or "_" means none.
struct AttachmentView : detail::RecordBase<AttachmentView> {
#define QZ_ATTACHMENT_VIEW_FIELDS(X)              \
    X(PmrString, slotName)                        \
    X(PmrString, secondSlotName)                  \
    X(uint8_t, accessType, kAccessWrite)          \
    X(uint8_t, attachmentType, kAttachmentRenderTarget) \
    X(uint32_t, loadOp, 1U)                       \
    X(uint32_t, storeOp, 0U)                      \
    X(uint32_t, clearFlags, 1U)                   \
    X(gfx::Color, clearColor)                     \
    X(uint32_t, slotID, 0U)                       \
    X(uint32_t, shaderStageFlags, 0U)
    QZ_PMR_RECORD(AttachmentView, QZ_ATTACHMENT_VIEW_FIELDS)
};

using ClearValueBytes = std::array<uint8_t, 32>;

// One shader-visible use of a resource under a slot name.
struct BindingView : detail::RecordBase<BindingView> {
#define QZ_BINDING_VIEW_FIELDS(X)      \
    X(PmrString, name)                 \
    X(uint8_t, accessType, kAccessRead) \
    X(uint32_t, plane, 0U)             \
    X(uint32_t, clearFlags, 0U)        \
    X(uint8_t, clearValueType, uint8_t{0})      \
    X(ClearValueBytes, clearValue)     \
    X(uint32_t, shaderStageFlags, 0U)
    QZ_PMR_RECORD(BindingView, QZ_BINDING_VIEW_FIELDS)
};

using AttachmentMap = PmrMap<PmrString, AttachmentView>;
using BindingViewMap = PmrMap<PmrString, PmrVector<BindingView>>;

struct SubpassViews : detail::RecordBase<SubpassViews> {
#define QZ_SUBPASS_VIEWS_FIELDS(X)     \
    X(AttachmentMap, attachments)      \
    X(BindingViewMap, bindingViews)    \
    X(PmrVector<ResolvePair>, resolvePairs)
    QZ_PMR_RECORD(SubpassViews, QZ_SUBPASS_VIEWS_FIELDS)
};

// The children and parents of one vertex.
struct Ownership : detail::RecordBase<Ownership> {
#define QZ_OWNERSHIP_FIELDS(X)       \
    X(PmrVector<uint32_t>, children) \
    X(PmrVector<uint32_t>, parents)
    QZ_PMR_RECORD(Ownership, QZ_OWNERSHIP_FIELDS)
};

// The subpasses of a render pass; a subpass's index here is its subpass id.
struct SubpassTable : detail::RecordBase<SubpassTable> {
#define QZ_SUBPASS_TABLE_FIELDS(X)        \
    X(PmrVector<Ownership>, ownership)    \
    X(PmrVector<PmrString>, names)        \
    X(PmrVector<SubpassViews>, subpasses)
    QZ_PMR_RECORD(SubpassTable, QZ_SUBPASS_TABLE_FIELDS)
};

struct ClearTarget : detail::RecordBase<ClearTarget> {
#define QZ_CLEAR_TARGET_FIELDS(X)   \
    X(PmrString, slotName)          \
    X(uint32_t, clearFlags, 1U)     \
    X(gfx::Color, clearColor)
    QZ_PMR_RECORD(ClearTarget, QZ_CLEAR_TARGET_FIELDS)
};

// ---- render-graph records by kind ---------------------------------------------------------------------------------

using NameNumberMap = PmrMap<PmrString, uint32_t>;
using FullViewport = gfx::Viewport;

struct RenderPassData : detail::RecordBase<RenderPassData> {
#define QZ_RENDER_PASS_FIELDS(X)                 \
    X(AttachmentMap, attachments)                \
    X(BindingViewMap, bindingViews)              \
    X(NameNumberMap, attachmentNumbers)          \
    X(NameNumberMap, materialTextures)           \
    X(SubpassTable, subpassTable)                \
    X(uint32_t, width, 0U)                       \
    X(uint32_t, height, 0U)                      \
    X(uint32_t, count, 1U)                       \
    X(uint32_t, quality, 0U)                     \
    X(FullViewport, viewport)                    \
    X(PmrString, versionName)                    \
    X(uint64_t, version, uint64_t{0})            \
    X(uint64_t, hashValue, uint64_t{0})          \
    X(bool, showStatistics, false)
    QZ_PMR_RECORD(RenderPassData, QZ_RENDER_PASS_FIELDS)
};

struct RenderSubpassData : detail::RecordBase<RenderSubpassData> {
#define QZ_RENDER_SUBPASS_FIELDS(X)              \
    X(AttachmentMap, attachments)                \
    X(BindingViewMap, bindingViews)              \
    X(PmrVector<ResolvePair>, resolvePairs)      \
    X(FullViewport, viewport)                    \
    X(uint32_t, subpassID, 0U)                   \
    X(uint32_t, count, 1U)                       \
    X(uint32_t, quality, 0U)                     \
    X(bool, showStatistics, false)
    QZ_PMR_RECORD(RenderSubpassData, QZ_RENDER_SUBPASS_FIELDS)
};

struct ComputeSubpassData : detail::RecordBase<ComputeSubpassData> {
#define QZ_COMPUTE_SUBPASS_FIELDS(X)   \
    X(AttachmentMap, attachments)      \
    X(BindingViewMap, bindingViews)    \
    X(uint32_t, subpassID, 0U)
    QZ_PMR_RECORD(ComputeSubpassData, QZ_COMPUTE_SUBPASS_FIELDS)
};

struct ComputePassData : detail::RecordBase<ComputePassData> {
#define QZ_COMPUTE_PASS_FIELDS(X)      \
    X(BindingViewMap, bindingViews)    \
    X(NameNumberMap, materialTextures)
    QZ_PMR_RECORD(ComputePassData, QZ_COMPUTE_PASS_FIELDS)
};

struct ResolvePassData : detail::RecordBase<ResolvePassData> {
#define QZ_RESOLVE_PASS_FIELDS(X) X(PmrVector<ResolvePair>, resolvePairs)
    QZ_PMR_RECORD(ResolvePassData, QZ_RESOLVE_PASS_FIELDS)
};

struct CopyPassData : detail::RecordBase<CopyPassData> {
#define QZ_COPY_PASS_FIELDS(X)           \
    X(PmrVector<CopyPair>, copyPairs)    \
    X(PmrVector<UploadPair>, uploadPairs)
    QZ_PMR_RECORD(CopyPassData, QZ_COPY_PASS_FIELDS)
};

struct MovePassData : detail::RecordBase<MovePassData> {
#define QZ_MOVE_PASS_FIELDS(X) X(PmrVector<MovePair>, movePairs)
    QZ_PMR_RECORD(MovePassData, QZ_MOVE_PASS_FIELDS)
};

struct RaytracePassData : detail::RecordBase<RaytracePassData> {
#define QZ_RAYTRACE_PASS_FIELDS(X) X(BindingViewMap, bindingViews)
    QZ_PMR_RECORD(RaytracePassData, QZ_RAYTRACE_PASS_FIELDS)
};

// Queue hints given by the builders; the "UI Queue" and "Profiler Queue" use 3.
inline constexpr uint8_t kQueueHintUI = 3;

struct RenderQueueData {
    uint8_t hint{0};
    uint32_t phaseID{kNullId};
    uint32_t passLayoutID{kNullId};
    // A width or height of 0: the queue has no viewport of its own.
    gfx::Viewport viewport{0, 0, 0, 0, 0.0F, 1.0F};
};

// Culling flags of a scene draw: bit 0 by the camera, bit 1 by the light's frustum, bit 2 by the light's bounds.
inline constexpr uint32_t kCullByCamera = 1;
inline constexpr uint32_t kCullByLightFrustum = 2;
inline constexpr uint32_t kCullByLightBounds = 4;

struct SceneDrawData {
    scene::RenderScene *scene{nullptr};
    scene::Camera *camera{nullptr};
    LightInfo light;
    uint32_t flags{0};
    uint32_t cullingFlags{kCullByCamera};
    CountedRef<scene::Light> shadingLight;
};

// How a material draw is drawn: a quad with the material's pass, the camera's 2D batches, the profiler, or a list
// of models.
inline constexpr uint8_t kDrawQuad = 0;
inline constexpr uint8_t kDraw2D = 1;
inline constexpr uint8_t kDrawProfiler = 2;
inline constexpr uint8_t kDraw3D = 3;

using ModelList = PmrVector<CountedRef<scene::Model>>;

struct MaterialDrawData : detail::RecordBase<MaterialDrawData> {
#define QZ_MATERIAL_DRAW_FIELDS(X)                 \
    X(CountedRef<Material>, material)              \
    X(uint32_t, passID, 0U)                        \
    X(uint32_t, sceneFlags, 0U)                    \
    X(scene::Camera *, camera, nullptr)            \
    X(uint8_t, drawKind, kDrawQuad)                \
    X(ModelList, models)
    QZ_PMR_RECORD(MaterialDrawData, QZ_MATERIAL_DRAW_FIELDS)
};

struct DispatchData {
    CountedRef<Material> material;
    uint32_t passID{0};
    uint32_t threadGroupCountX{0};
    uint32_t threadGroupCountY{0};
    uint32_t threadGroupCountZ{0};
};

struct ClearData : detail::RecordBase<ClearData> {
#define QZ_CLEAR_DATA_FIELDS(X) X(PmrVector<ClearTarget>, clears)
    QZ_PMR_RECORD(ClearData, QZ_CLEAR_DATA_FIELDS)
};

struct ViewportData {
    gfx::Viewport viewport;
};

// ---- the render graph -------------------------------------------------------------------------------------------

// The kinds in tag order (the tag is the position from 1): tag type, record, pool.
#define QZ_RENDER_GRAPH_KINDS(X)                              \
    X(RasterPassTag, RenderPassData, renderPasses)            \
    X(RasterSubpassTag, RenderSubpassData, renderSubpasses)   \
    X(ComputeSubpassTag, ComputeSubpassData, computeSubpasses) \
    X(ComputePassTag, ComputePassData, computePasses)         \
    X(ResolvePassTag, ResolvePassData, resolvePasses)         \
    X(CopyPassTag, CopyPassData, copyPasses)                  \
    X(MovePassTag, MovePassData, movePasses)                  \
    X(RaytracePassTag, RaytracePassData, raytracePasses)      \
    X(QueueTag, RenderQueueData, renderQueues)                \
    X(SceneTag, SceneDrawData, sceneDraws)                    \
    X(MaterialDrawTag, MaterialDrawData, materialDraws)       \
    X(DispatchTag, DispatchData, dispatches)                  \
    X(ClearTag, ClearData, clears)                            \
    X(ViewportTag, ViewportData, viewports)

#define QZ_DECLARE_KIND_TAG_(Tag, Record, pool) \
    struct Tag {};
QZ_RENDER_GRAPH_KINDS(QZ_DECLARE_KIND_TAG_)
#undef QZ_DECLARE_KIND_TAG_

using RenderGraphVertexHandle =
    boost::variant2::variant<ValueHandle<RasterPassTag>, ValueHandle<RasterSubpassTag>, ValueHandle<ComputeSubpassTag>,
                             ValueHandle<ComputePassTag>, ValueHandle<ResolvePassTag>, ValueHandle<CopyPassTag>,
                             ValueHandle<MovePassTag>, ValueHandle<RaytracePassTag>, ValueHandle<QueueTag>,
                             ValueHandle<SceneTag>, ValueHandle<MaterialDrawTag>, ValueHandle<DispatchTag>,
                             ValueHandle<ClearTag>, ValueHandle<ViewportTag>>;

struct GraphVertex : detail::RecordBase<GraphVertex> {
#define QZ_GRAPH_VERTEX_FIELDS(X)     \
    X(PmrVector<uint32_t>, outEdges)  \
    X(PmrVector<uint32_t>, inEdges)   \
    X(RenderGraphVertexHandle, handle)
    QZ_PMR_RECORD(GraphVertex, QZ_GRAPH_VERTEX_FIELDS)
};

using RenderNameIndex = PmrUnorderedMap<PmrString, uint32_t, TextHash>;

struct RenderGraph : detail::RecordBase<RenderGraph> {
#define QZ_RENDER_GRAPH_FIELDS(X)                     \
    X(PmrVector<Ownership>, ownership)                \
    X(PmrVector<GraphVertex>, vertices)               \
    X(PmrVector<PmrString>, names)                    \
    X(PmrVector<PmrString>, layoutNames)              \
    X(PmrVector<BindingData>, bindings)               \
    X(PmrVector<bool>, validFlags)                    \
    X(PmrVector<RenderPassData>, renderPasses)        \
    X(PmrVector<RenderSubpassData>, renderSubpasses)  \
    X(PmrVector<ComputeSubpassData>, computeSubpasses) \
    X(PmrVector<ComputePassData>, computePasses)      \
    X(PmrVector<ResolvePassData>, resolvePasses)      \
    X(PmrVector<CopyPassData>, copyPasses)            \
    X(PmrVector<MovePassData>, movePasses)            \
    X(PmrVector<RaytracePassData>, raytracePasses)    \
    X(PmrVector<RenderQueueData>, renderQueues)       \
    X(PmrVector<SceneDrawData>, sceneDraws)           \
    X(PmrVector<MaterialDrawData>, materialDraws)     \
    X(PmrVector<DispatchData>, dispatches)            \
    X(PmrVector<ClearData>, clears)                   \
    X(PmrVector<ViewportData>, viewports)             \
    X(RenderNameIndex, nameIndex)                     \
    X(PmrVector<uint32_t>, sortedVertices)            \
    X(BindingData, globalBindings)
    QZ_PMR_RECORD(RenderGraph, QZ_RENDER_GRAPH_FIELDS)

    uint32_t numVertices() const { return static_cast<uint32_t>(vertices.size()); }
    // 1 to 14 in the order of the kinds above.
    uint32_t kindOf(uint32_t v) const { return static_cast<uint32_t>(vertices[v].handle.index()) + 1; }
    template <typename Tag>
    bool holds(uint32_t v) const {
        return boost::variant2::holds_alternative<ValueHandle<Tag>>(vertices[v].handle);
    }
    // The first parent, kNullId without one.
    uint32_t parentOf(uint32_t v) const { return ownership[v].parents.empty() ? kNullId : ownership[v].parents.front(); }
    // Links a child to its parent in the ownership lists; nothing for a kNullId parent.
    void addEdge(uint32_t parent, uint32_t child);
};

// The pool and record of each kind of vertex of the render and resource graphs, whose vertices each hold a
// ValueHandle<Tag> into the pool of their kind: each graph names its kinds with QZ_GRAPH_KIND.
template <typename Graph, typename Tag>
struct GraphKind;
#define QZ_GRAPH_KIND(Graph, Tag, Record, pool)                                                     \
    template <>                                                                                   \
    struct GraphKind<Graph, Tag> {                                                                \
        using Type = Record;                                                                      \
        static PmrVector<Record> &poolOf(Graph &g) { return g.pool; }                             \
        static const PmrVector<Record> &poolOf(const Graph &g) { return g.pool; }                 \
    };

// The record of a vertex of that kind; another kind raises bad_variant_access. Only graphs that name the kind
// take part in the overload.
template <typename Tag, typename Graph>
auto get(Tag /*tag*/, uint32_t v, Graph &g) -> decltype(GraphKind<std::remove_const_t<Graph>, Tag>::poolOf(g)[0]) {
    return GraphKind<std::remove_const_t<Graph>, Tag>::poolOf(
        g)[boost::variant2::get<ValueHandle<Tag>>(g.vertices[v].handle).value];
}

// Appends the record to the pool of its kind and points the graph's last vertex at it.
template <typename Tag, typename Graph>
void placeRecord(Tag /*tag*/, typename GraphKind<Graph, Tag>::Type &&record, Graph &g) {
    auto &pool = GraphKind<Graph, Tag>::poolOf(g);
    g.vertices.back().handle = ValueHandle<Tag>{static_cast<uint32_t>(pool.size())};
    pool.emplace_back(std::move(record));
}

template <typename Tag>
using RenderGraphKind = GraphKind<RenderGraph, Tag>;
#define QZ_RENDER_GRAPH_KIND_(Tag, Record, pool) QZ_GRAPH_KIND(RenderGraph, Tag, Record, pool)
QZ_RENDER_GRAPH_KINDS(QZ_RENDER_GRAPH_KIND_)
#undef QZ_RENDER_GRAPH_KIND_

// Adds a vertex of the tag's kind under the parent (kNullId for none); returns its id. The caller appends it to
// sortedVertices.
template <typename Tag>
uint32_t addVertex(Tag /*tag*/, std::string_view name, std::string_view layoutName,
                   typename RenderGraphKind<Tag>::Type &&record, RenderGraph &g, uint32_t parent = kNullId) {
    const auto id = static_cast<uint32_t>(g.vertices.size());
    g.ownership.emplace_back();
    g.vertices.emplace_back();
    g.names.emplace_back(name.data(), name.size());
    g.layoutNames.emplace_back(layoutName.data(), layoutName.size());
    g.bindings.emplace_back();
    g.validFlags.push_back(false);
    placeRecord(Tag{}, std::move(record), g);
    g.addEdge(parent, id);
    return id;
}

// ---- the resource graph -----------------------------------------------------------------------------------------

// Residencies: managed by the graph, memoryless, external, or a swapchain's own back buffer.
inline constexpr uint8_t kResidencyManaged = 0;
inline constexpr uint8_t kResidencyMemoryless = 1;
inline constexpr uint8_t kResidencyExternal = 3;
inline constexpr uint8_t kResidencyBackbuffer = 4;

struct ResourceDesc {
    uint8_t dimension{0}; // 0 buffer, 1, 2 and 3 the texture dimensions
    uint32_t alignment{0};
    uint32_t width{0};
    uint32_t height{0};
    uint16_t depthOrArraySize{0};
    uint16_t mipLevels{0};
    gfx::Format format{gfx::Format::UNKNOWN};
    uint32_t sampleCount{1};
    uint32_t textureFlags{0};
    uint32_t flags{0};
    uint32_t viewType{1};
};

struct ReservedResourceData {
    uint32_t value{0};
};
struct PipelineBufferData {
    IntrusivePtr<gfx::Buffer> buffer;
    uint64_t fenceValue{0};
};
struct PipelineTextureData {
    IntrusivePtr<gfx::Texture> texture;
    uint64_t fenceValue{0};
};
struct CustomBufferData {
    IntrusivePtr<gfx::Buffer> buffer;
    uint64_t fenceValue{0};
};
struct CustomTextureData {
    IntrusivePtr<gfx::Texture> texture;
    uint64_t fenceValue{0};
};
struct FramebufferData {
    IntrusivePtr<gfx::Framebuffer> framebuffer;
};
// A window's colour or depth-stencil target: through its swapchain, or (without one) its framebuffer's texture.
struct SwapchainData {
    gfx::Swapchain *swapchain{nullptr};
    scene::RenderWindow *renderWindow{nullptr};
    uint32_t currentID{0};
    uint32_t numBackBuffers{0};
    uint32_t generation{kNullId};
    bool isDepthStencil{false};
    gfx::Texture *texture{nullptr};
};
struct FormatAliasData {
    gfx::Format format{gfx::Format::UNKNOWN};
};
// A view onto part of its parent's texture (a depth-stencil's depth or stencil plane).
struct SubrangeViewData {
    IntrusivePtr<gfx::Texture> textureView;
    gfx::Format format{gfx::Format::UNKNOWN};
    uint16_t firstMipLevel{0};
    uint16_t numMipLevels{1};
    uint16_t firstArraySlice{0};
    uint16_t numArraySlices{1};
    uint16_t firstPlane{0};
    uint16_t numPlanes{1};
};

#define QZ_RESOURCE_GRAPH_KINDS(X)                          \
    X(ReservedTag, ReservedResourceData, reserved)          \
    X(ManagedBufferTag, PipelineBufferData, buffers)        \
    X(ManagedTextureTag, PipelineTextureData, textures)     \
    X(CustomBufferTag, CustomBufferData, customBuffers)     \
    X(CustomTextureTag, CustomTextureData, customTextures)  \
    X(FramebufferTag, FramebufferData, framebuffers)        \
    X(SwapchainTag, SwapchainData, swapchains)              \
    X(FormatAliasTag, FormatAliasData, formatAliases)       \
    X(SubrangeViewTag, SubrangeViewData, subrangeViews)

#define QZ_DECLARE_KIND_TAG_(Tag, Record, pool) \
    struct Tag {};
QZ_RESOURCE_GRAPH_KINDS(QZ_DECLARE_KIND_TAG_)
#undef QZ_DECLARE_KIND_TAG_

using ResourceGraphVertexHandle =
    boost::variant2::variant<ValueHandle<ReservedTag>, ValueHandle<ManagedBufferTag>, ValueHandle<ManagedTextureTag>,
                             ValueHandle<CustomBufferTag>, ValueHandle<CustomTextureTag>, ValueHandle<FramebufferTag>,
                             ValueHandle<SwapchainTag>, ValueHandle<FormatAliasTag>, ValueHandle<SubrangeViewTag>>;

struct ResourceGraphVertex : detail::RecordBase<ResourceGraphVertex> {
#define QZ_RESOURCE_VERTEX_FIELDS(X)   \
    X(PmrVector<uint32_t>, outEdges)   \
    X(PmrVector<uint32_t>, inEdges)    \
    X(ResourceGraphVertexHandle, handle)
    QZ_PMR_RECORD(ResourceGraphVertex, QZ_RESOURCE_VERTEX_FIELDS)
};

// The device objects made for one render-pass description.
struct RenderPassCacheEntry {
    IntrusivePtr<gfx::RenderPass> renderPass;
    IntrusivePtr<gfx::Framebuffer> framebuffer;
    std::vector<gfx::Color> clearColors;
    float clearDepth{1.0F};
    uint8_t clearStencil{0};
    // The description the entry was made for: equal hashes of unequal descriptions go to the next free key.
    std::shared_ptr<const RenderPassData> key;
};
using RenderPassCache = PmrUnorderedMap<uint64_t, RenderPassCacheEntry>;

struct ResourceGraph : detail::RecordBase<ResourceGraph> {
#define QZ_RESOURCE_GRAPH_FIELDS(X)                          \
    X(PmrVector<ResourceGraphVertex>, vertices)              \
    X(PmrVector<PmrString>, names)                           \
    X(PmrVector<ResourceDesc>, descs)                        \
    X(PmrVector<uint8_t>, residencies)                       \
    X(PmrVector<uint32_t>, accessStates)                     \
    X(PmrVector<gfx::SamplerInfo>, samplerInfos)             \
    X(PmrVector<ReservedResourceData>, reserved)             \
    X(PmrVector<PipelineBufferData>, buffers)                \
    X(PmrVector<PipelineTextureData>, textures)              \
    X(PmrVector<CustomBufferData>, customBuffers)            \
    X(PmrVector<CustomTextureData>, customTextures)          \
    X(PmrVector<FramebufferData>, framebuffers)              \
    X(PmrVector<SwapchainData>, swapchains)                  \
    X(PmrVector<FormatAliasData>, formatAliases)             \
    X(PmrVector<SubrangeViewData>, subrangeViews)            \
    X(RenderNameIndex, nameIndex)                            \
    X(RenderPassCache, renderPassCache)                      \
    X(uint64_t, nextFenceValue, uint64_t{0})                 \
    X(uint64_t, version, uint64_t{0})
    QZ_PMR_RECORD(ResourceGraph, QZ_RESOURCE_GRAPH_FIELDS)

    uint32_t numVertices() const { return static_cast<uint32_t>(vertices.size()); }
    uint32_t kindOf(uint32_t v) const { return static_cast<uint32_t>(vertices[v].handle.index()) + 1; }
    template <typename Tag>
    bool holds(uint32_t v) const {
        return boost::variant2::holds_alternative<ValueHandle<Tag>>(vertices[v].handle);
    }
    // The id of the resource of that name, or kNullId.
    uint32_t find(std::string_view name) const;
    void addEdge(uint32_t parent, uint32_t child);
    // Drops every cached render pass and framebuffer whose framebuffer uses the texture; nothing for null.
    void eraseRenderPassesUsing(const gfx::Texture *texture);
    // The device texture the vertex stands for now; null when it has none (yet).
    gfx::Texture *textureOf(uint32_t v) const;
};

template <typename Tag>
using ResourceGraphKind = GraphKind<ResourceGraph, Tag>;
#define QZ_RESOURCE_GRAPH_KIND_(Tag, Record, pool) QZ_GRAPH_KIND(ResourceGraph, Tag, Record, pool)
QZ_RESOURCE_GRAPH_KINDS(QZ_RESOURCE_GRAPH_KIND_)
#undef QZ_RESOURCE_GRAPH_KIND_

// Adds a resource vertex under the parent (kNullId for none): its name enters the name index unless taken.
template <typename Tag>
uint32_t addVertex(Tag /*tag*/, std::string_view name, const ResourceDesc &desc, uint8_t residency,
                   typename ResourceGraphKind<Tag>::Type &&record, ResourceGraph &g, uint32_t parent = kNullId) {
    const auto id = static_cast<uint32_t>(g.vertices.size());
    g.vertices.emplace_back();
    g.nameIndex.emplace(PmrString(name.data(), name.size(), g.nameIndex.get_allocator().resource()), id);
    g.names.emplace_back(name.data(), name.size());
    g.descs.push_back(desc);
    g.residencies.push_back(residency);
    g.accessStates.push_back(0);
    g.samplerInfos.emplace_back();
    placeRecord(Tag{}, std::move(record), g);
    g.addEdge(parent, id);
    return id;
}

// Hash maps keyed by text start with 16 buckets; a new graph's indexes are set up so.
void initGraphIndexes(RenderGraph &g);
void initGraphIndexes(ResourceGraph &g);

} // namespace qz::render
