/*
 * Turns the calls of a frame's setup into records of a render graph; nothing is drawn here. A call
 * that adds a subpass, queue, scene or draw fills a record, adds it as a vertex below its parent,
 * appends the id to sortedVertices and, where more can be nested, returns a builder for the new
 * vertex. The attachments, views and resolves of a subpass are kept twice, in its own vertex and
 * in its pass's subpass table, and the helpers at the top write both. Setup calls pass through
 * usable() first, so a builder kept beyond its setup logs an error and changes nothing.
 */
#include "renderer/pipeline/custom/NativeBuilders.h"

#include <algorithm>

#include "base/Log.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/custom/LayoutGraphUtils.h"
#include "renderer/pipeline/custom/NativeBuiltinUtils.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeSceneRecords.h"
#include "renderer/pipeline/custom/RenderGraphWrites.h"
#include "renderer/pipeline/custom/UnitError.h"

namespace qz::render {

namespace {

constexpr const char *kUnitPath = "renderer/pipeline/custom/NativeBuilders";

// Strings and containers stored in the graph are built on the memory resource of its vertices, so
// that moving them into a record on the same resource hands over their storage instead of copying
// the elements.
PmrResource *resourceOf(RenderGraph &g) { return g.vertices.get_allocator().resource(); }

// Copies the text into the graph's memory, so the caller's string may go away after the call. The
// length is passed along, so the view needs no terminating zero.
PmrString textOn(RenderGraph &g, std::string_view text) { return PmrString(text.data(), text.size(), resourceOf(g)); }

// Both an empty name and "_" mean that no slot was named. addAttachmentToSubpass uses this to
// decide whether a repeated add may replace a slot name: "_" leaves the earlier name in place,
// "albedo" replaces it.
bool slotNameGiven(const std::string &name) { return !name.empty() && name != "_"; }

// Operations that read the scene's main light need a camera that belongs to a render scene.
bool inScene(const scene::Camera *camera, const char *operation) {
    // The scene is tested rather than the camera pointer alone, because a camera can exist without
    // being attached to a scene. The message then tells the two cases apart.
    if (sceneOf(camera) != nullptr) return true;
    QZ_UNIT_ERROR("%s: the camera %s", operation, camera ? "belongs to no render scene" : "is missing");
    return false;
}

// The light comes from the camera's own scene, not from a scene passed to a draw. addScene
// therefore asks mainLightOf directly when it is given a scene that overrides the camera's.
const scene::DirectionalLight *cameraMainLight(const scene::Camera *camera) { return mainLightOf(sceneOf(camera)); }

// The vertex must be a direct child of a raster pass. This holds for both kinds of subpass made
// here, as they are added with the pass's vertex as their parent.
RenderPassData &passOfSubpass(RenderGraph &g, uint32_t subpassID) {
    return get(RasterPassTag{}, g.parentOf(subpassID), g);
}

// The subpass's views as its pass keeps them.
SubpassViews &entryOf(RenderGraph & /*g*/, RenderPassData &pass, uint32_t subpassIndex) {
    // The index is the subpass's position in its pass's table, stored as subpassID in the subpass
    // data, and not the vertex id that the helpers below also call subpassID. Passing the vertex
    // id by mistake would pick a wrong entry, or make at() throw when it lies past the end.
    return pass.subpassTable.subpasses.at(subpassIndex);
}

// Records an attachment in the subpass's own data and in the pass's table entry, and in the pass's
// list too when the name is new there. It serves raster and compute subpasses, whose data share
// the members used. The first add of a name decides its access, operations and clear values; a
// later add can only change slot names.
template <typename SubpassData>
void addAttachmentToSubpass(RenderGraph &g, uint32_t subpassID, SubpassData &subpass, const std::string &name,
                            const std::string &slotName, const std::string &secondSlotName, uint8_t accessType,
                            uint8_t attachmentType, uint32_t loadOp, uint32_t storeOp, uint32_t clearFlags,
                            const gfx::Color &clearColor) {
    RenderPassData &pass = passOfSubpass(g, subpassID);
    SubpassViews &entry = entryOf(g, pass, subpass.subpassID);
    // Counted before the insertion, so slot ids run from 0 in the order in which distinct names
    // are added: with two attachments present, the next one gets slotID 2. A repeated name returns
    // early and uses up no number.
    const auto n = static_cast<uint32_t>(subpass.attachments.size());
    auto found = entry.attachments.find(std::string_view(name));
    // The name is already attached to this subpass. Only slot names that were really given are
    // taken over, in both records; the new access type, load and store operations and clear values
    // are ignored.
    if (found != entry.attachments.end()) {
        auto own = subpass.attachments.find(std::string_view(name));
        if (slotNameGiven(slotName)) {
            found->second.slotName = slotName.c_str();
            if (own != subpass.attachments.end()) own->second.slotName = slotName.c_str();
        }
        if (slotNameGiven(secondSlotName)) {
            found->second.secondSlotName = secondSlotName.c_str();
            if (own != subpass.attachments.end()) own->second.secondSlotName = secondSlotName.c_str();
        }
        return;
    }
    AttachmentView view(resourceOf(g));
    view.slotName = slotName.c_str();
    view.secondSlotName = secondSlotName.c_str();
    view.accessType = accessType;
    view.attachmentType = attachmentType;
    view.loadOp = loadOp;
    view.storeOp = storeOp;
    view.clearFlags = clearFlags;
    view.clearColor = clearColor;
    view.slotID = n;
    entry.attachments.emplace(textOn(g, name), view);
    subpass.attachments.emplace(textOn(g, name), view);
    // The pass's list holds one view for each name, from whichever add came first. If two
    // subpasses attach "depth", the list keeps the first one's load operation and clear values,
    // while each subpass keeps its own in its own records.
    if (pass.attachments.find(std::string_view(name)) == pass.attachments.end()) {
        pass.attachments.emplace(textOn(g, name), view);
    }
}

// The view is named after the shader slot. The resource's name is not in the view but is the key
// under which appendView files it.
BindingView makeBindingView(RenderGraph &g, const std::string &slotName, uint8_t accessType, uint32_t plane) {
    BindingView view(resourceOf(g));
    view.name = slotName.c_str();
    view.accessType = accessType;
    view.plane = plane;
    return view;
}

// Views of one resource gather under its name, so a texture bound to two slots, or to two planes,
// ends up with two views. Nothing is merged: the same call made twice leaves two equal views.
void appendView(BindingViewMap &map, RenderGraph &g, const std::string &name, const BindingView &view) {
    auto it = map.find(std::string_view(name));
    if (it == map.end()) it = map.emplace(textOn(g, name), PmrVector<BindingView>(resourceOf(g))).first;
    it->second.push_back(view);
}

// Writes the view to the pass's table entry and to the subpass's vertex. A view added to only one
// of them would leave the two records describing different subpasses.
template <typename SubpassData>
void addBindingViewToSubpass(RenderGraph &g, uint32_t subpassID, SubpassData &subpass, const std::string &name,
                             const BindingView &view) {
    RenderPassData &pass = passOfSubpass(g, subpassID);
    appendView(entryOf(g, pass, subpass.subpassID).bindingViews, g, name, view);
    appendView(subpass.bindingViews, g, name, view);
}

// Samplers are stored by descriptor id in the bindings of the given vertex, apart from the
// texture's view. Without a sampler nothing is stored, and a slot name for which the layout graph
// has no id is passed over without an error.
void bindSampler(RenderGraph &g, const LayoutGraphData &lg, uint32_t vertex, const std::string &slotName,
                 gfx::Sampler *sampler) {
    if (sampler == nullptr) return;
    const uint32_t id = findDescriptorId(lg, slotName);
    if (id != kNullId) g.bindings[vertex].samplers[id] = sampler;
}

// Replaces the stage flags on the views already filed under the resource's name; it does not add
// to the earlier flags. An unknown name does nothing, and views added afterwards are not affected,
// so the resource must be added before its stages are set.
void setStages(BindingViewMap &map, const std::string &name, gfx::ShaderStageFlagBit flags) {
    if (auto it = map.find(std::string_view(name)); it != map.end()) {
        for (BindingView &view : it->second) view.shaderStageFlags = static_cast<uint32_t>(flags);
    }
}
// The same for attachments, which have one view for each name. Callers try both maps, since a name
// may be an attachment, a bound view or both.
void setStages(AttachmentMap &map, const std::string &name, gfx::ShaderStageFlagBit flags) {
    if (auto it = map.find(std::string_view(name)); it != map.end()) {
        it->second.shaderStageFlags = static_cast<uint32_t>(flags);
    }
}

// The name is looked up four times: as attachment and as bound view, in the pass's table entry and
// in the subpass's vertex. Leaving out either record would give the same subpass different stages
// depending on where they are read.
template <typename SubpassData>
void setSubpassStages(RenderGraph &g, uint32_t subpassID, SubpassData &subpass, const std::string &name,
                      gfx::ShaderStageFlagBit flags) {
    SubpassViews &entry = entryOf(g, passOfSubpass(g, subpassID), subpass.subpassID);
    setStages(entry.attachments, name, flags);
    setStages(entry.bindingViews, name, flags);
    setStages(subpass.attachments, name, flags);
    setStages(subpass.bindingViews, name, flags);
}

// The first flags given for a name stay; adding the same texture again with other stages does not
// widen or replace them.
void addMaterialTextureTo(NameNumberMap &map, RenderGraph &g, const std::string &name, gfx::ShaderStageFlagBit flags) {
    if (map.find(std::string_view(name)) == map.end()) map.emplace(textOn(g, name), static_cast<uint32_t>(flags));
}

// The flags tell which aspects are resolved: 2 for depth and 4 for stencil. Resolving both gives
// 6, depth alone gives 2, and NONE for both gives a pair with flags 0, which is still added by the
// caller.
ResolvePair depthStencilResolve(RenderGraph &g, const std::string &source, const std::string &target,
                                gfx::ResolveMode depthMode, gfx::ResolveMode stencilMode) {
    const uint32_t flags = (depthMode != gfx::ResolveMode::NONE ? 2U : 0U) |
                           (stencilMode != gfx::ResolveMode::NONE ? 4U : 0U);
    return ResolvePair(textOn(g, source), textOn(g, target), flags, static_cast<uint32_t>(depthMode),
                       static_cast<uint32_t>(stencilMode), resourceOf(g));
}

// The pair is copied into the table entry first and moved into the subpass's vertex last. With the
// order reversed, the table would receive a pair whose strings had already been moved away.
void addResolve(RenderGraph &g, uint32_t subpassID, RenderSubpassData &subpass, ResolvePair pair) {
    entryOf(g, passOfSubpass(g, subpassID), subpass.subpassID).resolvePairs.push_back(pair);
    subpass.resolvePairs.push_back(std::move(pair));
}

// A texture read through a slot with its sampler, and a storage view, written into a raster or compute pass (given by
// its vertex and its tag).
template <typename PassTag>
void addPassTexture(RenderGraph &g, const LayoutGraphData &lg, uint32_t passID, const std::string &name,
                    const std::string &slotName, gfx::Sampler *sampler, uint32_t plane) {
    // The view goes into the pass's own data with read access, while the sampler goes into the
    // bindings of the same vertex. The two are joined only by the slot name.
    appendView(get(PassTag{}, passID, g).bindingViews, g, name, makeBindingView(g, slotName, kAccessRead, plane));
    bindSampler(g, lg, passID, slotName, sampler);
}

// Needs no layout graph, as a storage view comes without a sampler. The access type is taken from
// the caller as it is, and the plane is always 0.
template <typename PassTag>
void addPassStorage(RenderGraph &g, uint32_t passID, const std::string &name, uint8_t accessType,
                    const std::string &slotName) {
    appendView(get(PassTag{}, passID, g).bindingViews, g, name, makeBindingView(g, slotName, accessType, 0));
}

// What the builders of raster and compute subpasses write into their subpass (given by its vertex and its tag), and
// a multisample pass's builder into its one subpass: a texture read through a slot with its sampler, a storage
// view, and the resolves of a raster subpass.
template <typename SubpassTag>
void addSubpassTexture(RenderGraph &g, const LayoutGraphData &lg, uint32_t subpassID, const std::string &name,
                       const std::string &slotName, gfx::Sampler *sampler, uint32_t plane) {
    // The subpass is found by its tag, so the tag must match the kind of vertex. The view is
    // written to both records of the subpass, but the sampler only to the bindings of the
    // subpass's vertex, not to those of the pass.
    auto &subpass = get(SubpassTag{}, subpassID, g);
    addBindingViewToSubpass(g, subpassID, subpass, name, makeBindingView(g, slotName, kAccessRead, plane));
    bindSampler(g, lg, subpassID, slotName, sampler);
}

// Buffers and images both come through here; the record does not tell them apart, only the
// resource's name and access type do.
template <typename SubpassTag>
void addSubpassStorage(RenderGraph &g, uint32_t subpassID, const std::string &name, uint8_t accessType,
                       const std::string &slotName) {
    auto &subpass = get(SubpassTag{}, subpassID, g);
    addBindingViewToSubpass(g, subpassID, subpass, name, makeBindingView(g, slotName, accessType, 0));
}

// The flag 1 marks a pair that depthStencilResolve can never produce, since its flags are made up
// of 2 and 4 alone. That keeps the colour resolves distinct within the one list that holds both
// kinds.
void resolveSubpassTarget(RenderGraph &g, uint32_t subpassID, const std::string &source, const std::string &target) {
    RenderSubpassData &subpass = get(RasterSubpassTag{}, subpassID, g);
    addResolve(g, subpassID, subpass, ResolvePair(textOn(g, source), textOn(g, target), 1, 2, 0, resourceOf(g)));
}

// The modes may differ, for example a depth resolve with stencil left at NONE. The pair is
// appended without a look at the existing ones, so calling this twice for the same source records
// two resolves.
void resolveSubpassDepthStencil(RenderGraph &g, uint32_t subpassID, const std::string &source,
                                const std::string &target, gfx::ResolveMode depthMode, gfx::ResolveMode stencilMode) {
    RenderSubpassData &subpass = get(RasterSubpassTag{}, subpassID, g);
    addResolve(g, subpassID, subpass, depthStencilResolve(g, source, target, depthMode, stencilMode));
}

// The queue below a pass or subpass: the pass layout is the named one when a pass name is given, else the
// builder's own.
uint32_t addQueueVertex(NativeRenderNode &node, uint8_t hint, const std::string &phaseName,
                        const std::string &passName, uint32_t ownLayoutID, uint32_t parent, uint32_t *phaseLayoutID) {
    // Adds the vertex and hands back two results: the vertex id as the return value and the
    // phase's layout id through the pointer, which the queue's builder then uses as its own
    // layout.
    RenderGraph &g = *node.renderGraph;
    // A pass name is looked up from the root of the layout graph, so a queue can use the layout of
    // a pass other than the one it hangs under. The phase is then looked up below whichever layout
    // was chosen.
    const uint32_t passLayoutID = passName.empty() ? ownLayoutID : lookupLayoutID(kNullId, passName, *node.layoutGraph);
    *phaseLayoutID = lookupLayoutID(passLayoutID, phaseName, *node.layoutGraph);
    RenderQueueData queue;
    queue.hint = hint;
    queue.phaseID = *phaseLayoutID;
    // Only a layout that was named explicitly is recorded. kNullId says that the queue follows the
    // pass or subpass above it, even though the builder's own layout was used to find the phase.
    queue.passLayoutID = passName.empty() ? kNullId : passLayoutID;
    const uint32_t id = addVertex(QueueTag{}, phaseName, phaseName, std::move(queue), g, parent);
    // Each vertex made here is appended as soon as it exists, so the list keeps the order of the
    // setup calls. A vertex left out would be in the graph but missing from that list.
    g.sortedVertices.push_back(id);
    return id;
}

// Returns null when the allocation fails. The queue's vertex has been added by then and stays in
// the graph, so callers must be ready for a null builder beside an existing queue. The caller owns
// the builder; deleting it leaves the queue in place.
template <typename Builder>
Builder *makeQueueBuilder(NativeRenderNode &node, uint32_t queueID, uint32_t phaseLayoutID) {
    return new (std::nothrow)
        Builder(node.pipelineRuntime, node.renderGraph, queueID, node.layoutGraph, phaseLayoutID);
}

// A UI or profiler queue beside the queue: under the queue's pass or subpass, in the layout "default".
uint32_t addSideQueue(NativeRenderNode &node, std::string_view name) {
    // The builder must be that of a queue, since the new queue is put below the parent of its
    // vertex. For a queue under a subpass the side queue lands in the same subpass; for one
    // directly under a pass, in that pass.
    RenderGraph &g = *node.renderGraph;
    const uint32_t parent = g.parentOf(node.nodeID);
    // The layout is looked up from the root and recorded in the queue, so the UI and the profiler
    // do not depend on the layout of the pass they happen to be drawn in.
    const uint32_t passLayoutID = lookupLayoutID(kNullId, "default", *node.layoutGraph);
    RenderQueueData queue;
    queue.hint = kQueueHintUI;
    queue.phaseID = lookupLayoutID(passLayoutID, "default", *node.layoutGraph);
    queue.passLayoutID = passLayoutID;
    const uint32_t id = addVertex(QueueTag{}, name, "default", std::move(queue), g, parent);
    g.sortedVertices.push_back(id);
    return id;
}

// Shared by the quads, models, 2D, profiler and custom draws, which differ only in the record. The
// draw is moved into the graph, so the caller must keep the returned id to reach its bindings and
// must not use its own record again.
uint32_t addDraw(RenderGraph &g, std::string_view name, MaterialDrawData &&draw, uint32_t parent) {
    const uint32_t id = addVertex(MaterialDrawTag{}, name, "", std::move(draw), g, parent);
    g.sortedVertices.push_back(id);
    return id;
}

} // namespace

// ---- node and setter ----------------------------------------------------------------------------------------------

NativeRenderNode::NativeRenderNode(NativePipeline *pipeline, RenderGraph *graph, uint32_t node,
                                   LayoutGraphData *layout, uint32_t layoutId)
    : pipelineRuntime(pipeline),
      renderGraph(graph),
      nodeID(node),
      layoutGraph(layout),
      layoutID(layoutId),
      generation(pipeline ? pipeline->getSetupGeneration() : 0) {}

// Tells whether the builder still belongs to the setup in progress. The constructor notes the
// pipeline's generation; a later setup has another one, and the ids held by older builders would
// then point at unrelated vertices. Failing is logged under the operation's name and the caller
// returns without writing.
bool NativeRenderNode::usable(const char *operation) const {
    // The order matters: the render graph is read only after the setup has been found current, as
    // an outdated builder's graph pointer must not be followed. The node test then covers an id
    // that the graph does not have.
    if (NativePipeline::isCurrentSetup(pipelineRuntime, generation) && nodeID < renderGraph->numVertices()) {
        return true;
    }
    QZ_UNIT_ERROR("%s: the builder belongs to an earlier setup of the render graph", operation);
    return false;
}

// Indexes the bindings by the builder's vertex without any check, so callers must have passed
// usable() first. For a multisample pass's builder this is the pass's vertex, not its subpass's.
BindingData &NativeSetter::bindingData() const { return renderGraph->bindings[nodeID]; }

// An outdated builder gives an empty name, which looks the same to the caller as a vertex without
// a name; only the log tells them apart.
std::string NativeSetter::getName() const {
    if (!usable("getName")) return {};
    return std::string(viewOf(renderGraph->names[nodeID]));
}

// Changes the vertex's name alone. The layout was already looked up from the name given when the
// vertex was added, so renaming does not select another one.
void NativeSetter::setName(const std::string &name) {
    if (usable("setName")) renderGraph->names[nodeID] = name.c_str();
}

// Kept in the bindings of the vertex, in the same field that addCustomCommand fills for its draw.
void NativeSetter::setCustomBehavior(const std::string &name) {
    if (usable("setCustomBehavior")) bindingData().custom = name.c_str();
}

// This and the setters below share one pattern: the name is resolved against the layout graph and
// the value is written into the bindings of this builder's vertex. They are bound to a pass, queue
// or scene by the builder they are called on, and do not touch the records of its parents or
// children.
void NativeSetter::setMat4(const std::string &name, const Mat4 &mat) {
    if (usable("setMat4")) writeMat4(bindingData(), *layoutGraph, name, mat);
}
void NativeSetter::setVec4(const std::string &name, const Vec4 &vec) {
    if (usable("setVec4")) writeVec4(bindingData(), *layoutGraph, name, vec);
}
void NativeSetter::setVec2(const std::string &name, const Vec2 &vec) {
    if (usable("setVec2")) writeVec2(bindingData(), *layoutGraph, name, vec);
}
void NativeSetter::setFloat(const std::string &name, float v) {
    if (usable("setFloat")) writeFloat(bindingData(), *layoutGraph, name, v);
}
void NativeSetter::setArrayBuffer(const std::string &name, const ArrayBuffer *buffer) {
    if (usable("setArrayBuffer")) writeArrayBuffer(bindingData(), *layoutGraph, name, buffer);
}
void NativeSetter::setBuffer(const std::string &name, gfx::Buffer *buffer) {
    if (usable("setBuffer")) writeBuffer(bindingData(), *layoutGraph, name, buffer);
}
void NativeSetter::setTexture(const std::string &name, gfx::Texture *texture) {
    if (usable("setTexture")) writeTexture(bindingData(), *layoutGraph, name, texture);
}
void NativeSetter::setSampler(const std::string &name, gfx::Sampler *sampler) {
    if (usable("setSampler")) writeSampler(bindingData(), *layoutGraph, name, sampler);
}

void NativeSetter::setBuiltinCameraConstants(const scene::Camera *camera) {
    if (!usable("setBuiltinCameraConstants")) return;
    if (camera == nullptr) {
        QZ_UNIT_ERROR("setBuiltinCameraConstants: the camera is missing");
        return;
    }
    // Unlike the local light constants, this does not insist that the camera belongs to a render
    // scene; the main light is whatever cameraMainLight finds for it.
    applyCameraConstants(camera, *layoutGraph, *pipelineRuntime->getPipelineSceneData(), cameraMainLight(camera),
                         bindingData());
}

void NativeSetter::setBuiltinDirectionalLightConstants(const scene::DirectionalLight *light,
                                                       const scene::Camera * /*camera*/) {
    if (!usable("setBuiltinDirectionalLightConstants")) return;
    if (light == nullptr) {
        QZ_UNIT_ERROR("setBuiltinDirectionalLightConstants: the light is missing");
        return;
    }
    applyMainLightConstants(pipelineRuntime->getDevice(), *layoutGraph, *pipelineRuntime->getPipelineSceneData(),
                            light, bindingData());
}

namespace {
// Common body of the three overloads below, once their light has been turned into the base type.
// The checks run in the order builder, camera, light, and the first to fail is the only one
// logged. The camera is needed for the main light of its scene, which is passed along with the
// local light.
void localLight(NativeSetter &setter, const scene::Light *light, const scene::Camera *camera) {
    if (!setter.usable("setBuiltinLocalLightConstants")) return;
    if (!inScene(camera, "setBuiltinLocalLightConstants")) return;
    if (light == nullptr) {
        QZ_UNIT_ERROR("setBuiltinLocalLightConstants: the light is missing");
        return;
    }
    NativePipeline &p = *setter.pipelineRuntime;
    applyLocalLightShadowConstants(p.getDevice(), *setter.layoutGraph, *p.getPipelineSceneData(),
                                   cameraMainLight(camera), light, setter.bindingData());
}
} // namespace

void NativeSetter::setBuiltinLocalLightConstants(const scene::SphereLight *light, const scene::Camera *camera) {
    localLight(*this, lightOf(light), camera);
}
void NativeSetter::setBuiltinLocalLightConstants(const scene::SpotLight *light, const scene::Camera *camera) {
    localLight(*this, lightOf(light), camera);
}
void NativeSetter::setBuiltinLocalLightConstants(const scene::PointLight *light, const scene::Camera *camera) {
    localLight(*this, lightOf(light), camera);
}

void NativeSetter::setBuiltinDirectionalLightFrustumConstants(const scene::Camera *camera,
                                                              const scene::DirectionalLight *light, uint32_t level) {
    if (!usable("setBuiltinDirectionalLightFrustumConstants")) return;
    if (light == nullptr) {
        QZ_UNIT_ERROR("setBuiltinDirectionalLightFrustumConstants: the light is missing");
        return;
    }
    // The snapshot belongs to the pair of camera and light, and level then says which part of it
    // to apply. The level is passed on without a range check here.
    const CascadeSnapshot *snapshot = pipelineRuntime->getOrCreateShadowSnapshot(camera, light);
    applyShadowLightConstants(pipelineRuntime->getDevice(), *layoutGraph, *pipelineRuntime->getPipelineSceneData(),
                              snapshot, lightOf(light), level, bindingData());
}

void NativeSetter::setBuiltinSpotLightFrustumConstants(const scene::SpotLight *light) {
    if (!usable("setBuiltinSpotLightFrustumConstants")) return;
    if (light == nullptr) {
        QZ_UNIT_ERROR("setBuiltinSpotLightFrustumConstants: the light is missing");
        return;
    }
    // A spot light has no cascades, so no snapshot is fetched and the level is 0. That is also why
    // this call takes no camera.
    applyShadowLightConstants(pipelineRuntime->getDevice(), *layoutGraph, *pipelineRuntime->getPipelineSceneData(),
                              nullptr, lightOf(light), 0, bindingData());
}

// ---- subpasses ----------------------------------------------------------------------------------------------------

std::pair<uint32_t, uint32_t> addSubpassToPass(RenderPassData &pass, RenderGraph &g, uint32_t passID,
                                               const LayoutGraphData &layoutGraph, uint32_t passLayoutID,
                                               std::string_view subpassName, uint32_t count, uint32_t quality) {
    // Adds a raster subpass to the pass's table and to the graph, and returns its layout id first
    // and its vertex id second; both are uint32_t, so swapping them would go unnoticed by the
    // compiler. The three lists of the table run in parallel and must each grow by one entry, or
    // names and views would belong to different subpasses.
    SubpassTable &table = pass.subpassTable;
    // Read before the table grows, so it is the position of the new entry: in a pass with two
    // subpasses the next one gets index 2. Compute subpasses are numbered in the same sequence.
    const auto index = static_cast<uint32_t>(table.subpasses.size());
    table.ownership.emplace_back();
    table.names.emplace_back(subpassName.data(), subpassName.size());
    table.subpasses.emplace_back();
    RenderSubpassData subpass(resourceOf(g));
    subpass.subpassID = index;
    subpass.count = count;
    subpass.quality = quality;
    // The subpass starts with a viewport over the whole pass and the full depth range from 0 to 1,
    // which setViewport may replace later. Changing the pass's own viewport does not reach this
    // copy.
    subpass.viewport = gfx::Viewport{0, 0, pass.width, pass.height, 0.0F, 1.0F};
    const uint32_t id = addVertex(RasterSubpassTag{}, subpassName, subpassName, std::move(subpass), g, passID);
    g.sortedVertices.push_back(id);
    // A subpass without a name has no layout of its own and takes over that of the pass.
    const uint32_t layoutID =
        subpassName.empty() ? passLayoutID : lookupLayoutID(passLayoutID, subpassName, layoutGraph);
    return {layoutID, id};
}

// ---- raster pass --------------------------------------------------------------------------------------------------

namespace {
// Attaches a resource to the pass itself for writing. The first add of a name wins and a repeated
// one is dropped whole, without an error. Slot ids count the attachments already there, so colour
// and depth share one sequence: two colour targets followed by a depth buffer get 0, 1 and 2.
void addPassAttachment(RenderGraph &g, uint32_t passID, const std::string &name, uint8_t attachmentType,
                       uint32_t loadOp, uint32_t storeOp, uint32_t clearFlags, const gfx::Color &color) {
    RenderPassData &pass = get(RasterPassTag{}, passID, g);
    if (pass.attachments.find(std::string_view(name)) != pass.attachments.end()) return;
    AttachmentView view(resourceOf(g));
    view.accessType = kAccessWrite;
    view.attachmentType = attachmentType;
    view.loadOp = loadOp;
    view.storeOp = storeOp;
    view.clearFlags = clearFlags;
    view.clearColor = color;
    view.slotID = static_cast<uint32_t>(pass.attachments.size());
    pass.attachments.emplace(textOn(g, name), std::move(view));
}
} // namespace

void NativeRenderPassBuilder::addRenderTarget(const std::string &name, gfx::LoadOp loadOp, gfx::StoreOp storeOp,
                                              const gfx::Color &color) {
    if (!usable("addRenderTarget")) return;
    // The clear flags are fixed at 1 for colour, whatever the load operation is; the load
    // operation is recorded next to them.
    addPassAttachment(*renderGraph, nodeID, name, kAttachmentRenderTarget, static_cast<uint32_t>(loadOp),
                      static_cast<uint32_t>(storeOp), 1, color);
}

void NativeRenderPassBuilder::addDepthStencil(const std::string &name, gfx::LoadOp loadOp, gfx::StoreOp storeOp,
                                              float depth, uint8_t stencil, uint32_t clearFlags) {
    if (!usable("addDepthStencil")) return;
    // Depth and stencil travel in the first two components of the clear colour: clearing to depth
    // 1.0 and stencil 0 is stored as {1, 0, 0, 0}. Here the caller picks the clear flags, so depth
    // can be cleared without stencil.
    addPassAttachment(*renderGraph, nodeID, name, kAttachmentDepthStencil, static_cast<uint32_t>(loadOp),
                      static_cast<uint32_t>(storeOp), clearFlags,
                      gfx::Color{depth, static_cast<float>(stencil), 0.0F, 0.0F});
}

void NativeRenderPassBuilder::addTexture(const std::string &name, const std::string &slotName, gfx::Sampler *sampler,
                                         uint32_t plane) {
    if (!usable("addTexture")) return;
    addPassTexture<RasterPassTag>(*renderGraph, *layoutGraph, nodeID, name, slotName, sampler, plane);
}

void NativeRenderPassBuilder::addStorageBuffer(const std::string &name, uint8_t accessType,
                                               const std::string &slotName) {
    if (usable("addStorageBuffer")) addPassStorage<RasterPassTag>(*renderGraph, nodeID, name, accessType, slotName);
}

// Images are recorded exactly as buffers are. As the check is made in addStorageBuffer, an
// outdated builder is reported under that name here and in the other builders.
void NativeRenderPassBuilder::addStorageImage(const std::string &name, uint8_t accessType,
                                              const std::string &slotName) {
    addStorageBuffer(name, accessType, slotName);
}

void NativeRenderPassBuilder::addMaterialTexture(const std::string &resourceName, gfx::ShaderStageFlagBit flags) {
    if (!usable("addMaterialTexture")) return;
    addMaterialTextureTo(get(RasterPassTag{}, nodeID, *renderGraph).materialTextures, *renderGraph, resourceName,
                         flags);
}

// Puts the queue directly below the pass. A null result means either that the builder is outdated,
// and nothing was added, or that memory ran out, and the queue exists without a builder.
RenderQueueBuilder *NativeRenderPassBuilder::addQueue(uint8_t hint, const std::string &phaseName,
                                                      const std::string &passName) {
    if (!usable("addQueue")) return nullptr;
    uint32_t phaseLayoutID = kNullId;
    const uint32_t id = addQueueVertex(*this, hint, phaseName, passName, layoutID, nodeID, &phaseLayoutID);
    return makeQueueBuilder<NativeRenderQueueBuilder>(*this, id, phaseLayoutID);
}

void NativeRenderPassBuilder::setViewport(const gfx::Viewport &viewport) {
    if (usable("setViewport")) get(RasterPassTag{}, nodeID, *renderGraph).viewport = viewport;
}

// Gives false for an outdated builder as well; the test comes first so that the graph is not read
// in that case.
bool NativeRenderPassBuilder::getShowStatistics() const {
    return usable("getShowStatistics") && get(RasterPassTag{}, nodeID, *renderGraph).showStatistics;
}

void NativeRenderPassBuilder::setShowStatistics(bool enable) {
    if (usable("setShowStatistics")) get(RasterPassTag{}, nodeID, *renderGraph).showStatistics = enable;
}

// The subpass gets its vertex and table entry from addSubpassToPass, here with one sample and
// quality 0. The new builder is used at once to write the constants that depend on the pass's
// size.
RenderSubpassBuilder *NativeRenderPassBuilder::addRenderSubpass(const std::string &subpassName) {
    if (!usable("addRenderSubpass")) return nullptr;
    RenderPassData &pass = get(RasterPassTag{}, nodeID, *renderGraph);
    const auto [subpassLayoutID, id] = addSubpassToPass(pass, *renderGraph, nodeID, *layoutGraph, layoutID,
                                                        subpassName, 1, 0);
    auto *builder = new (std::nothrow)
        NativeRenderSubpassBuilder(pipelineRuntime, renderGraph, id, layoutGraph, subpassLayoutID);
    // The constants are written through the new builder and so land in the bindings of the
    // subpass's vertex. If the allocation failed they are left out, while the subpass itself stays
    // in the graph. The size is that of the pass, independent of any viewport.
    if (builder) applyPassGlobalConstants(pass.width, pass.height, *builder);
    return builder;
}

// Differs from addRenderSubpass only in the sample count and quality, which are stored as given,
// and in the builder, which can also record resolves.
MultisampleRenderSubpassBuilder *NativeRenderPassBuilder::addMultisampleRenderSubpass(uint32_t count,
                                                                                      uint32_t quality,
                                                                                      const std::string &subpassName) {
    if (!usable("addMultisampleRenderSubpass")) return nullptr;
    RenderPassData &pass = get(RasterPassTag{}, nodeID, *renderGraph);
    const auto [subpassLayoutID, id] = addSubpassToPass(pass, *renderGraph, nodeID, *layoutGraph, layoutID,
                                                        subpassName, count, quality);
    auto *builder = new (std::nothrow)
        NativeMultisampleRenderSubpassBuilder(pipelineRuntime, renderGraph, id, layoutGraph, subpassLayoutID);
    if (builder) applyPassGlobalConstants(pass.width, pass.height, *builder);
    return builder;
}

// Makes the table entry itself, as addSubpassToPass creates raster subpasses only. The index comes
// from the same table, so a compute subpass added after one raster subpass has index 1 and its
// views are found by entryOf in the same way.
ComputeSubpassBuilder *NativeRenderPassBuilder::addComputeSubpass(const std::string &subpassName) {
    if (!usable("addComputeSubpass")) return nullptr;
    RenderGraph &g = *renderGraph;
    RenderPassData &pass = get(RasterPassTag{}, nodeID, g);
    SubpassTable &table = pass.subpassTable;
    const auto index = static_cast<uint32_t>(table.subpasses.size());
    table.ownership.emplace_back();
    table.names.emplace_back(subpassName.data(), subpassName.size());
    table.subpasses.emplace_back();
    ComputeSubpassData subpass(resourceOf(g));
    subpass.subpassID = index;
    // Both sizes are copied before the vertex is added, so nothing after addVertex reads through
    // the reference to the pass.
    const uint32_t width = pass.width;
    const uint32_t height = pass.height;
    const uint32_t id = addVertex(ComputeSubpassTag{}, subpassName, subpassName, std::move(subpass), g, nodeID);
    g.sortedVertices.push_back(id);
    const uint32_t subpassLayoutID = lookupLayoutID(layoutID, subpassName, *layoutGraph);
    auto *builder =
        new (std::nothrow) NativeComputeSubpassBuilder(pipelineRuntime, renderGraph, id, layoutGraph, subpassLayoutID);
    if (builder) applyPassGlobalConstants(width, height, *builder);
    return builder;
}

// Reaches the attachments and views recorded on the pass itself. Those of its subpasses have
// records of their own and are set through the subpass's builder.
void NativeRenderPassBuilder::setCustomShaderStages(const std::string &name, gfx::ShaderStageFlagBit flags) {
    if (!usable("setCustomShaderStages")) return;
    RenderPassData &pass = get(RasterPassTag{}, nodeID, *renderGraph);
    setStages(pass.attachments, name, flags);
    setStages(pass.bindingViews, name, flags);
}

// ---- multisample raster pass: attachments and views go to its one subpass ------------------------------------

NativeMultisampleRenderPassBuilder::NativeMultisampleRenderPassBuilder(NativePipeline *pipeline, RenderGraph *graph,
                                                                       uint32_t node, LayoutGraphData *layout,
                                                                       uint32_t layoutId, uint32_t subpassNode,
                                                                       uint32_t subpassLayout)
    : NativeSetterOf(pipeline, graph, node, layout, layoutId), subpassNodeID(subpassNode),
      subpassLayoutID(subpassLayout) {}

// Goes through the subpass helper, so the target appears in the subpass, in the pass's table and
// in the pass's list. No slot names are passed, which makes a second add of the same name change
// nothing at all.
void NativeMultisampleRenderPassBuilder::addRenderTarget(const std::string &name, gfx::LoadOp loadOp,
                                                         gfx::StoreOp storeOp, const gfx::Color &color) {
    if (!usable("addRenderTarget")) return;
    RenderSubpassData &subpass = get(RasterSubpassTag{}, subpassNodeID, *renderGraph);
    addAttachmentToSubpass(*renderGraph, subpassNodeID, subpass, name, {}, {}, kAccessWrite, kAttachmentRenderTarget,
                           static_cast<uint32_t>(loadOp), static_cast<uint32_t>(storeOp), 1, color);
}

void NativeMultisampleRenderPassBuilder::addDepthStencil(const std::string &name, gfx::LoadOp loadOp,
                                                         gfx::StoreOp storeOp, float depth, uint8_t stencil,
                                                         uint32_t clearFlags) {
    if (!usable("addDepthStencil")) return;
    RenderSubpassData &subpass = get(RasterSubpassTag{}, subpassNodeID, *renderGraph);
    addAttachmentToSubpass(*renderGraph, subpassNodeID, subpass, name, {}, {}, kAccessWrite, kAttachmentDepthStencil,
                           static_cast<uint32_t>(loadOp), static_cast<uint32_t>(storeOp), clearFlags,
                           gfx::Color{depth, static_cast<float>(stencil), 0.0F, 0.0F});
}

// The view and the sampler both go to the subpass's vertex, whereas constants set through this
// same builder go to the pass's vertex, since bindingData uses nodeID.
void NativeMultisampleRenderPassBuilder::addTexture(const std::string &name, const std::string &slotName,
                                                    gfx::Sampler *sampler, uint32_t plane) {
    if (!usable("addTexture")) return;
    addSubpassTexture<RasterSubpassTag>(*renderGraph, *layoutGraph, subpassNodeID, name, slotName, sampler, plane);
}

void NativeMultisampleRenderPassBuilder::addStorageBuffer(const std::string &name, uint8_t accessType,
                                                          const std::string &slotName) {
    if (!usable("addStorageBuffer")) return;
    addSubpassStorage<RasterSubpassTag>(*renderGraph, subpassNodeID, name, accessType, slotName);
}

void NativeMultisampleRenderPassBuilder::addStorageImage(const std::string &name, uint8_t accessType,
                                                         const std::string &slotName) {
    addStorageBuffer(name, accessType, slotName);
}

// The queue hangs below the subpass's vertex, not below the pass's, so side queues that it adds
// later end up inside the subpass too.
RenderQueueBuilder *NativeMultisampleRenderPassBuilder::addQueue(uint8_t hint, const std::string &phaseName,
                                                                 const std::string &passName) {
    if (!usable("addQueue")) return nullptr;
    uint32_t phaseLayoutID = kNullId;
    const uint32_t id = addQueueVertex(*this, hint, phaseName, passName, layoutID, subpassNodeID, &phaseLayoutID);
    return makeQueueBuilder<NativeRenderQueueBuilder>(*this, id, phaseLayoutID);
}

// Sets the viewport of the one subpass, replacing the full-size one it was created with; the
// viewport in the pass's data stays as it was.
void NativeMultisampleRenderPassBuilder::setViewport(const gfx::Viewport &viewport) {
    if (usable("setViewport")) get(RasterSubpassTag{}, subpassNodeID, *renderGraph).viewport = viewport;
}

// The flag is read from and written to the subpass, which is where the queues are, so the pass's
// own flag does not show what was set here.
bool NativeMultisampleRenderPassBuilder::getShowStatistics() const {
    return usable("getShowStatistics") && get(RasterSubpassTag{}, subpassNodeID, *renderGraph).showStatistics;
}

void NativeMultisampleRenderPassBuilder::setShowStatistics(bool enable) {
    if (usable("setShowStatistics")) get(RasterSubpassTag{}, subpassNodeID, *renderGraph).showStatistics = enable;
}

void NativeMultisampleRenderPassBuilder::resolveRenderTarget(const std::string &source, const std::string &target) {
    // The resolves are the pass's own subpass's: the pass is the builder's vertex.
    if (usable("resolveRenderTarget")) resolveSubpassTarget(*renderGraph, subpassNodeID, source, target);
}

void NativeMultisampleRenderPassBuilder::resolveDepthStencil(const std::string &source, const std::string &target,
                                                             gfx::ResolveMode depthMode,
                                                             gfx::ResolveMode stencilMode) {
    if (!usable("resolveDepthStencil")) return;
    resolveSubpassDepthStencil(*renderGraph, subpassNodeID, source, target, depthMode, stencilMode);
}

// ---- raster subpasses -----------------------------------------------------------------------------------------

template <typename Interface>
void NativeRasterSubpassBuilderOf<Interface>::addRenderTarget(const std::string &name, uint8_t accessType,
                                                              const std::string &slotName, gfx::LoadOp loadOp,
                                                              gfx::StoreOp storeOp, const gfx::Color &color) {
    // Members of the base are reached through "this->" in these templates, because the base
    // depends on the template parameter and the compiler does not look for plain names in it.
    if (!this->usable("addRenderTarget")) return;
    RenderGraph &g = *this->renderGraph;
    RenderSubpassData &subpass = get(RasterSubpassTag{}, this->nodeID, g);
    // The caller chooses the access type here, so the same call serves for writing a target and
    // for reading it back as an input, with slotName naming the slot. Adding the name again can
    // supply a slot name that was missing before.
    addAttachmentToSubpass(g, this->nodeID, subpass, name, slotName, {}, accessType, kAttachmentRenderTarget,
                           static_cast<uint32_t>(loadOp), static_cast<uint32_t>(storeOp), 1, color);
}

template <typename Interface>
void NativeRasterSubpassBuilderOf<Interface>::addDepthStencil(const std::string &name, uint8_t accessType,
                                                              const std::string &depthSlotName,
                                                              const std::string &stencilSlotName, gfx::LoadOp loadOp,
                                                              gfx::StoreOp storeOp, float depth, uint8_t stencil,
                                                              uint32_t clearFlags) {
    if (!this->usable("addDepthStencil")) return;
    RenderGraph &g = *this->renderGraph;
    RenderSubpassData &subpass = get(RasterSubpassTag{}, this->nodeID, g);
    // Depth and stencil can be read through separate slots of one resource, hence the two slot
    // names. Each of them may be left empty or "_", and the other is still taken over on a
    // repeated add.
    addAttachmentToSubpass(g, this->nodeID, subpass, name, depthSlotName, stencilSlotName, accessType,
                           kAttachmentDepthStencil, static_cast<uint32_t>(loadOp), static_cast<uint32_t>(storeOp),
                           clearFlags, gfx::Color{depth, static_cast<float>(stencil), 0.0F, 0.0F});
}

template <typename Interface>
void NativeRasterSubpassBuilderOf<Interface>::addTexture(const std::string &name, const std::string &slotName,
                                                         gfx::Sampler *sampler, uint32_t plane) {
    if (!this->usable("addTexture")) return;
    addSubpassTexture<RasterSubpassTag>(*this->renderGraph, *this->layoutGraph, this->nodeID, name, slotName, sampler,
                                        plane);
}

template <typename Interface>
void NativeRasterSubpassBuilderOf<Interface>::addStorageBuffer(const std::string &name, uint8_t accessType,
                                                               const std::string &slotName) {
    if (!this->usable("addStorageBuffer")) return;
    addSubpassStorage<RasterSubpassTag>(*this->renderGraph, this->nodeID, name, accessType, slotName);
}

template <typename Interface>
void NativeRasterSubpassBuilderOf<Interface>::addStorageImage(const std::string &name, uint8_t accessType,
                                                              const std::string &slotName) {
    addStorageBuffer(name, accessType, slotName);
}

template <typename Interface>
void NativeRasterSubpassBuilderOf<Interface>::setViewport(const gfx::Viewport &viewport) {
    if (this->usable("setViewport")) get(RasterSubpassTag{}, this->nodeID, *this->renderGraph).viewport = viewport;
}

// Here the builder's vertex is the subpass itself, so it is the parent of the queue, and the phase
// is looked up below the subpass's layout unless a pass name is given.
template <typename Interface>
RenderQueueBuilder *NativeRasterSubpassBuilderOf<Interface>::addQueue(uint8_t hint, const std::string &phaseName,
                                                                      const std::string &passName) {
    if (!this->usable("addQueue")) return nullptr;
    uint32_t phaseLayoutID = kNullId;
    const uint32_t id =
        addQueueVertex(*this, hint, phaseName, passName, this->layoutID, this->nodeID, &phaseLayoutID);
    return makeQueueBuilder<NativeRenderQueueBuilder>(*this, id, phaseLayoutID);
}

template <typename Interface>
bool NativeRasterSubpassBuilderOf<Interface>::getShowStatistics() const {
    return this->usable("getShowStatistics") &&
           get(RasterSubpassTag{}, this->nodeID, *this->renderGraph).showStatistics;
}

template <typename Interface>
void NativeRasterSubpassBuilderOf<Interface>::setShowStatistics(bool enable) {
    if (!this->usable("setShowStatistics")) return;
    get(RasterSubpassTag{}, this->nodeID, *this->renderGraph).showStatistics = enable;
}

// Call this after the attachments and views have been added: it changes the records that exist at
// that moment and leaves no default for later ones.
template <typename Interface>
void NativeRasterSubpassBuilderOf<Interface>::setCustomShaderStages(const std::string &name,
                                                                    gfx::ShaderStageFlagBit flags) {
    if (!this->usable("setCustomShaderStages")) return;
    RenderGraph &g = *this->renderGraph;
    setSubpassStages(g, this->nodeID, get(RasterSubpassTag{}, this->nodeID, g), name, flags);
}

// The member templates are defined in this source file, so both uses must be instantiated here for
// other sources to link against them. A further interface would need its own line.
template class NativeRasterSubpassBuilderOf<RenderSubpassBuilder>;
template class NativeRasterSubpassBuilderOf<MultisampleRenderSubpassBuilder>;

// The builder's vertex is the subpass here, so it is passed on directly, where the multisample
// pass's builder has to pass the vertex of its inner subpass.
void NativeMultisampleRenderSubpassBuilder::resolveRenderTarget(const std::string &source, const std::string &target) {
    if (usable("resolveRenderTarget")) resolveSubpassTarget(*renderGraph, nodeID, source, target);
}

void NativeMultisampleRenderSubpassBuilder::resolveDepthStencil(const std::string &source, const std::string &target,
                                                                gfx::ResolveMode depthMode,
                                                                gfx::ResolveMode stencilMode) {
    if (!usable("resolveDepthStencil")) return;
    resolveSubpassDepthStencil(*renderGraph, nodeID, source, target, depthMode, stencilMode);
}

// ---- compute subpass and pass ---------------------------------------------------------------------------------

void NativeComputeSubpassBuilder::addRenderTarget(const std::string &name, const std::string &slotName) {
    if (!usable("addRenderTarget")) return;
    ComputeSubpassData &subpass = get(ComputeSubpassTag{}, nodeID, *renderGraph);
    // A compute subpass can only read an attachment, through a slot: the access is fixed to read
    // and there are no clear flags or clear colour to choose. If an earlier subpass attached the
    // same name, the pass's list keeps that subpass's view with its own operations.
    addAttachmentToSubpass(*renderGraph, nodeID, subpass, name, slotName, {}, kAccessRead, kAttachmentRenderTarget, 0,
                           0, 0, gfx::Color{});
}

void NativeComputeSubpassBuilder::addTexture(const std::string &name, const std::string &slotName,
                                             gfx::Sampler *sampler, uint32_t plane) {
    if (!usable("addTexture")) return;
    addSubpassTexture<ComputeSubpassTag>(*renderGraph, *layoutGraph, nodeID, name, slotName, sampler, plane);
}

void NativeComputeSubpassBuilder::addStorageBuffer(const std::string &name, uint8_t accessType,
                                                   const std::string &slotName) {
    if (!usable("addStorageBuffer")) return;
    addSubpassStorage<ComputeSubpassTag>(*renderGraph, nodeID, name, accessType, slotName);
}

void NativeComputeSubpassBuilder::addStorageImage(const std::string &name, uint8_t accessType,
                                                  const std::string &slotName) {
    addStorageBuffer(name, accessType, slotName);
}

ComputeQueueBuilder *NativeComputeSubpassBuilder::addQueue(const std::string &phaseName,
                                                           const std::string &passName) {
    if (!usable("addQueue")) return nullptr;
    uint32_t phaseLayoutID = kNullId;
    const uint32_t id = addQueueVertex(*this, 1, phaseName, passName, layoutID, nodeID, &phaseLayoutID);
    return makeQueueBuilder<NativeComputeQueueBuilder>(*this, id, phaseLayoutID);
}

// Works like the raster version, with the tag of the compute subpass: the pass's table entry and
// the vertex are both updated.
void NativeComputeSubpassBuilder::setCustomShaderStages(const std::string &name, gfx::ShaderStageFlagBit flags) {
    if (!usable("setCustomShaderStages")) return;
    setSubpassStages(*renderGraph, nodeID, get(ComputeSubpassTag{}, nodeID, *renderGraph), name, flags);
}

// A compute pass has no subpass table, so views are kept in one place only, the pass's own data,
// and the sampler in the bindings of its vertex.
void NativeComputePassBuilder::addTexture(const std::string &name, const std::string &slotName, gfx::Sampler *sampler,
                                          uint32_t plane) {
    if (!usable("addTexture")) return;
    addPassTexture<ComputePassTag>(*renderGraph, *layoutGraph, nodeID, name, slotName, sampler, plane);
}

void NativeComputePassBuilder::addStorageBuffer(const std::string &name, uint8_t accessType,
                                                const std::string &slotName) {
    if (usable("addStorageBuffer")) addPassStorage<ComputePassTag>(*renderGraph, nodeID, name, accessType, slotName);
}

void NativeComputePassBuilder::addStorageImage(const std::string &name, uint8_t accessType,
                                               const std::string &slotName) {
    addStorageBuffer(name, accessType, slotName);
}

void NativeComputePassBuilder::addMaterialTexture(const std::string &resourceName, gfx::ShaderStageFlagBit flags) {
    if (!usable("addMaterialTexture")) return;
    addMaterialTextureTo(get(ComputePassTag{}, nodeID, *renderGraph).materialTextures, *renderGraph, resourceName,
                         flags);
}

// The queue hangs directly below the pass, and its phase is looked up in the pass's layout unless
// passName selects another one.
ComputeQueueBuilder *NativeComputePassBuilder::addQueue(const std::string &phaseName, const std::string &passName) {
    if (!usable("addQueue")) return nullptr;
    uint32_t phaseLayoutID = kNullId;
    const uint32_t id = addQueueVertex(*this, 0, phaseName, passName, layoutID, nodeID, &phaseLayoutID);
    return makeQueueBuilder<NativeComputeQueueBuilder>(*this, id, phaseLayoutID);
}

// Only bound views are searched, as none of the calls of this builder records an attachment.
void NativeComputePassBuilder::setCustomShaderStages(const std::string &name, gfx::ShaderStageFlagBit flags) {
    if (usable("setCustomShaderStages")) setStages(get(ComputePassTag{}, nodeID, *renderGraph).bindingViews, name, flags);
}

// ---- queues ---------------------------------------------------------------------------------------------------

void NativeRenderQueueBuilder::addSceneOfCamera(scene::Camera *camera, LightInfo light, uint32_t sceneFlags) {
    if (!usable("addSceneOfCamera") || !inScene(camera, "addSceneOfCamera")) return;
    RenderGraph &g = *renderGraph;
    SceneDrawData draw;
    draw.scene = sceneOf(camera);
    draw.camera = camera;
    // Three cases: a light that does the culling replaces the camera, so objects outside the
    // camera's view can still cast shadows into it; a light that only shades keeps the camera's
    // culling and adds the light's bounds; without a light the camera alone decides. culledByLight
    // is tested first and wins even when a light is set.
    draw.cullingFlags = light.culledByLight ? kCullByLightFrustum : light.light ? kCullByCamera | kCullByLightBounds
                                                                                : kCullByCamera;
    draw.flags = sceneFlags;
    draw.shadingLight = light.light;
    draw.light = light;
    const uint32_t id = addVertex(SceneTag{}, "Camera", "", std::move(draw), g, nodeID);
    g.sortedVertices.push_back(id);

    NativePipeline &p = *pipelineRuntime;
    pipeline::PipelineSceneData &data = *p.getPipelineSceneData();
    // Taken once the vertex exists, since the entry belongs to the new id, and all constants below
    // go into it. No further vertex is added while the reference is in use.
    BindingData &out = g.bindings[id];
    const scene::DirectionalLight *mainLight = cameraMainLight(camera);
    applyCameraConstants(camera, *layoutGraph, data, mainLight, out);
    // Only a directional light yields a pointer here; for a spot light it is null, and the light
    // itself still reaches the shadow constants below.
    const scene::DirectionalLight *directional = asDirectional(light.light.get());
    const CascadeSnapshot *snapshot = p.getOrCreateShadowSnapshot(camera, directional);
    // A pass that draws shadow casters sees the scene from the light, so it gets the constants of
    // that light's frustum; any other pass gets those of the main light, if the scene has one.
    // Writing both would let the later set overwrite what the two have in common.
    if ((sceneFlags & kSceneShadowCaster) == 0) {
        if (mainLight != nullptr) applyMainLightConstants(p.getDevice(), *layoutGraph, data, mainLight, out);
    } else if (light.light) {
        applyShadowLightConstants(p.getDevice(), *layoutGraph, data, snapshot, light.light.get(), light.level, out);
    }
    applyEnvironmentBindings(p.getDevice(), *layoutGraph, data, out);
}

// Adds a scene draw and returns a builder through which useLightFrustum can later switch it to a
// light's view. The camera must not be null but, unlike in addSceneOfCamera, need not belong to a
// scene: a scene passed in takes precedence over the camera's.
SceneBuilder *NativeRenderQueueBuilder::addScene(const scene::Camera *camera, uint32_t sceneFlags, scene::Light *light,
                                                 scene::RenderScene *scene) {
    if (!usable("addScene")) return nullptr;
    if (camera == nullptr) {
        QZ_UNIT_ERROR("addScene: the camera is missing");
        return nullptr;
    }
    RenderGraph &g = *renderGraph;
    SceneDrawData draw;
    draw.scene = scene != nullptr ? scene : sceneOf(camera);
    draw.camera = const_cast<scene::Camera *>(camera);
    draw.flags = sceneFlags;
    // A light restricts the draw to what it reaches within the camera's view; it never replaces
    // the camera here. Culling by the light's frustum has to be asked for afterwards with
    // useLightFrustum.
    draw.cullingFlags = light != nullptr ? kCullByCamera | kCullByLightBounds : kCullByCamera;
    draw.shadingLight = light;
    const uint32_t id = addVertex(SceneTag{}, "Scene", "", std::move(draw), g, nodeID);
    g.sortedVertices.push_back(id);
    // The builder takes over the queue's layout id, as a scene has no layout of its own. Should
    // the allocation fail, the rest still runs, so the scene, its constants and any side queues
    // are recorded even though null is returned.
    auto *builder = new (std::nothrow) NativeSceneBuilder(pipelineRuntime, renderGraph, id, layoutGraph, layoutID);

    // With kSceneNoBuiltins the caller supplies the constants. The flag is also stored in the
    // draw, where useLightFrustum finds it and holds back its own constants.
    if ((sceneFlags & kSceneNoBuiltins) == 0) {
        NativePipeline &p = *pipelineRuntime;
        pipeline::PipelineSceneData &data = *p.getPipelineSceneData();
        BindingData &out = g.bindings[id];
        // The same choice as for the draw's scene above, so that the main light comes from the
        // scene being drawn.
        const scene::RenderScene *lit = scene != nullptr ? scene : sceneOf(camera);
        applyCameraConstants(camera, *layoutGraph, data, mainLightOf(lit), out);
        // What is written depends on the kind of light: a directional light gives the main light
        // constants and a local one its shadow constants. With no light neither is written, and
        // only the camera and environment remain.
        if (const scene::DirectionalLight *directional = asDirectional(light)) {
            applyMainLightConstants(p.getDevice(), *layoutGraph, data, directional, out);
        } else if (isLocalLight(light)) {
            applyLocalLightShadowConstants(p.getDevice(), *layoutGraph, data, cameraMainLight(camera), light, out);
        }
        applyEnvironmentBindings(p.getDevice(), *layoutGraph, data, out);
    }
    // The UI is drawn in a queue of its own beside this one, because its layout differs from the
    // scene's. This comes after the constants above, so no reference into the bindings is held
    // while further vertices are added.
    if ((sceneFlags & kSceneUI) != 0) {
        const uint32_t queue = addSideQueue(*this, "UI Queue");
        MaterialDrawData ui(resourceOf(g));
        ui.passID = kNullId;
        ui.camera = const_cast<scene::Camera *>(camera);
        ui.drawKind = kDraw2D;
        addDraw(g, "UI", std::move(ui), queue);
    }
    // Independent of the UI flag: with both set, two side queues are made, the UI queue first and
    // the profiler queue after it.
    if ((sceneFlags & kSceneProfiler) != 0) addProfiler(const_cast<scene::Camera *>(camera));
    return builder;
}

// Writes no constants, as there is no camera to take them from. Use addCameraQuad when the
// material needs those of the camera, light or environment.
void NativeRenderQueueBuilder::addFullscreenQuad(Material *material, uint32_t passID, uint32_t sceneFlags) {
    if (!usable("addFullscreenQuad")) return;
    RenderGraph &g = *renderGraph;
    MaterialDrawData draw(resourceOf(g));
    draw.material = material;
    draw.passID = passID;
    draw.sceneFlags = sceneFlags;
    draw.drawKind = kDrawQuad;
    addDraw(g, "FullscreenQuad", std::move(draw), nodeID);
}

void NativeRenderQueueBuilder::addCameraQuad(scene::Camera *camera, Material *material, uint32_t passID,
                                             uint32_t sceneFlags) {
    if (!usable("addCameraQuad") || !inScene(camera, "addCameraQuad")) return;
    RenderGraph &g = *renderGraph;
    MaterialDrawData draw(resourceOf(g));
    draw.material = material;
    draw.passID = passID;
    draw.sceneFlags = sceneFlags;
    draw.camera = camera;
    draw.drawKind = kDrawQuad;
    const uint32_t id = addDraw(g, "CameraQuad", std::move(draw), nodeID);
    NativePipeline &p = *pipelineRuntime;
    pipeline::PipelineSceneData &data = *p.getPipelineSceneData();
    BindingData &out = g.bindings[id];
    const scene::DirectionalLight *mainLight = cameraMainLight(camera);
    applyCameraConstants(camera, *layoutGraph, data, mainLight, out);
    // A quad drawn for shadow casters gets no main light constants, and neither does one in a
    // scene without a main light. Camera and environment are written in all cases.
    if ((sceneFlags & kSceneShadowCaster) == 0 && mainLight != nullptr) {
        applyMainLightConstants(p.getDevice(), *layoutGraph, data, mainLight, out);
    }
    applyEnvironmentBindings(p.getDevice(), *layoutGraph, data, out);
}

// Draws just the listed models, with no culling flags in the record. The scene flags only decide
// here whether camera and environment constants are written. An empty list still adds a draw, one
// with no models.
void NativeRenderQueueBuilder::addDraw3D(scene::Camera *camera, const std::vector<scene::Model *> &models,
                                         uint32_t sceneFlags) {
    if (!usable("addDraw3D") || !inScene(camera, "addDraw3D")) return;
    RenderGraph &g = *renderGraph;
    MaterialDrawData draw(resourceOf(g));
    draw.camera = camera;
    draw.drawKind = kDraw3D;
    draw.models.reserve(models.size());
    for (scene::Model *model : models) draw.models.emplace_back(model);
    const uint32_t id = addDraw(g, "Draw3D", std::move(draw), nodeID);
    if ((sceneFlags & kSceneNoBuiltins) == 0) {
        NativePipeline &p = *pipelineRuntime;
        pipeline::PipelineSceneData &data = *p.getPipelineSceneData();
        applyCameraConstants(camera, *layoutGraph, data, cameraMainLight(camera), g.bindings[id]);
        applyEnvironmentBindings(p.getDevice(), *layoutGraph, data, g.bindings[id]);
    }
}

// The camera is stored without being checked and no constants are written. The draw stays in this
// queue, unlike the UI of addScene, which gets a side queue.
void NativeRenderQueueBuilder::addDraw2D(scene::Camera *camera) {
    if (!usable("addDraw2D")) return;
    RenderGraph &g = *renderGraph;
    MaterialDrawData draw(resourceOf(g));
    draw.passID = kNullId;
    draw.camera = camera;
    draw.drawKind = kDraw2D;
    addDraw(g, "Draw2D", std::move(draw), nodeID);
}

// Called directly or by addScene for kSceneProfiler. The draw goes into a side queue, so this must
// be called on a queue that sits below a pass or subpass.
void NativeRenderQueueBuilder::addProfiler(scene::Camera *camera) {
    if (!usable("addProfiler")) return;
    if (camera == nullptr) {
        QZ_UNIT_ERROR("addProfiler: the camera is missing");
        return;
    }
    RenderGraph &g = *renderGraph;
    const uint32_t queue = addSideQueue(*this, "Profiler Queue");
    MaterialDrawData draw(resourceOf(g));
    draw.passID = kNullId;
    draw.drawKind = kDrawProfiler;
    const uint32_t id = addDraw(g, "Profiler", std::move(draw), queue);
    // The draw's record does not keep the camera; the projection is all that is taken from it, and
    // it is written as it is at the time of this call.
    writeMat4(g.bindings[id], *layoutGraph, "qz_matProj", projectionOf(camera));
}

// Records the clear as a child of the queue, so in sortedVertices it stands between the draws
// added before and after it. It is separate from the clear values given when a target is attached.
void NativeRenderQueueBuilder::clearRenderTarget(const std::string &name, const gfx::Color &color) {
    if (!usable("clearRenderTarget")) return;
    RenderGraph &g = *renderGraph;
    ClearData clear(resourceOf(g));
    ClearTarget target(resourceOf(g));
    target.slotName = name.c_str();
    // The same colour flag that addRenderTarget records, so a depth buffer cannot be cleared
    // through this call.
    target.clearFlags = 1;
    target.clearColor = color;
    clear.clears.push_back(std::move(target));
    const uint32_t id = addVertex(ClearTag{}, "ClearRenderTarget", "", std::move(clear), g, nodeID);
    g.sortedVertices.push_back(id);
}

void NativeRenderQueueBuilder::setViewport(const gfx::Viewport &viewport) {
    if (usable("setViewport")) get(QueueTag{}, nodeID, *renderGraph).viewport = viewport;
}

// Recorded as a quad without a material, and the behaviour's name in the bindings is what sets it
// apart. The vertex is called "FullscreenQuad" like an ordinary quad, so look at the custom field
// to tell them apart.
void NativeRenderQueueBuilder::addCustomCommand(std::string_view customBehavior) {
    if (!usable("addCustomCommand")) return;
    RenderGraph &g = *renderGraph;
    MaterialDrawData draw(resourceOf(g));
    draw.passID = kNullId;
    draw.drawKind = kDrawQuad;
    const uint32_t id = addDraw(g, "FullscreenQuad", std::move(draw), nodeID);
    g.bindings[id].custom = textOn(g, customBehavior);
}

// Records the counts as given, in thread groups and not in single invocations: with a shader of 8
// by 8 threads a group, a 1920 by 1080 image takes 240 by 135 groups. No constants are written.
void NativeComputeQueueBuilder::addDispatch(uint32_t x, uint32_t y, uint32_t z, Material *material, uint32_t passID) {
    if (!usable("addDispatch")) return;
    RenderGraph &g = *renderGraph;
    DispatchData dispatch;
    dispatch.material = material;
    dispatch.passID = passID;
    dispatch.threadGroupCountX = x;
    dispatch.threadGroupCountY = y;
    dispatch.threadGroupCountZ = z;
    const uint32_t id = addVertex(DispatchTag{}, "Dispatch", "", std::move(dispatch), g, nodeID);
    g.sortedVertices.push_back(id);
}

// Turns a scene added by addScene into one seen from a light, as needed for a shadow map. It edits
// the record in the graph, so calling it again with another light replaces the first, and the
// light's constants go over those that addScene wrote.
void NativeSceneBuilder::useLightFrustum(IntrusivePtr<scene::Light> light, uint32_t csmLevel,
                                         const scene::Camera *optCamera) {
    if (!usable("useLightFrustum")) return;
    if (!light) {
        QZ_UNIT_ERROR("useLightFrustum: the light is missing");
        return;
    }
    RenderGraph &g = *renderGraph;
    SceneDrawData &draw = get(SceneTag{}, nodeID, g);
    draw.light.light = light.get();
    draw.light.level = csmLevel;
    draw.light.culledByLight = true;
    // Without a camera the one given to addScene stays. The change has to come before the snapshot
    // is fetched below, which is made for draw.camera.
    if (optCamera != nullptr) draw.camera = const_cast<scene::Camera *>(optCamera);
    // The light's frustum takes the place of the camera's, and a limit to the light's bounds
    // stays: kCullByCamera | kCullByLightBounds becomes kCullByLightBounds | kCullByLightFrustum.
    // Keeping the camera's flag would drop casters that lie outside the view but throw a shadow
    // into it.
    draw.cullingFlags = (draw.cullingFlags & ~kCullByCamera) | kCullByLightFrustum;
    // The culling has been switched by now; only the constants are held back, as the caller of
    // addScene chose to supply them.
    if ((draw.flags & kSceneNoBuiltins) != 0) return;
    NativePipeline &p = *pipelineRuntime;
    pipeline::PipelineSceneData &data = *p.getPipelineSceneData();
    // Only directional and spot lights have constants written here. With another kind of light the
    // draw is still culled by the light, but the bindings stay as addScene left them.
    if (const scene::DirectionalLight *directional = asDirectional(light.get())) {
        const CascadeSnapshot *snapshot = p.getOrCreateShadowSnapshot(draw.camera, directional);
        applyShadowLightConstants(p.getDevice(), *layoutGraph, data, snapshot, light.get(), csmLevel, g.bindings[nodeID]);
    } else if (isSpotLight(light.get())) {
        // A spot light has a single frustum, so level 0 is applied without a snapshot, whatever
        // csmLevel was passed; the draw's record still keeps the given level.
        applyShadowLightConstants(p.getDevice(), *layoutGraph, data, nullptr, light.get(), 0, g.bindings[nodeID]);
    }
}

} // namespace qz::render
