// The walk over a frame's passes: the depth-first visit, what entering and leaving each vertex kind records,
// the descriptor sets bound per vertex, the mounting of resources by name and the barriers around passes.

#include "renderer/pipeline/custom/NativeExecutorDetail.h"

#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/pipeline/custom/NativeDispatcher.h"

namespace qz::render {

// Runs enterVertex on the way down and leaveVertex on the way back up, so what a pass opens stays
// open while its children record. The colours belong to the caller, and the stack is the frame
// scratch's, reused rather than allocated for each walk.
void RenderGraphVisitor::walk(uint32_t root, std::vector<uint8_t> &colors) {
    walkOwnership(rg, root, colors, ctx.scratch.passStack, [this](uint32_t v) { enterVertex(v); },
                  [this](uint32_t v) { leaveVertex(v); });
}

// Sets are found by vertex and update frequency together. When there is none, nothing is bound and
// the set bound earlier at that index stays in force. The map is emptied by releaseFrame, so it
// holds sets of the current frame only.
void RenderGraphVisitor::bindSet(uint32_t v, UpdateFrequency f, uint32_t index) {
    auto it = ctx.vertexDescriptorSets.find(vertexFrequencyKey(v, f));
    if (it != ctx.vertexDescriptorSets.end()) cmd->bindDescriptorSet(index, it->second);
}

void RenderGraphVisitor::bindPassSet(uint32_t v) { bindSet(v, UpdateFrequency::PER_PASS, kSetPass); }

// The pass's barriers before (or after) its commands, the textures' and the buffers' in one call; records of
// resources without a device object yet are left out.
void RenderGraphVisitor::submitBarriers(uint32_t v, bool before) {
    // Without a dispatcher there is no access graph to read. A vertex missing from passIndex
    // likewise has no barriers, which is not an error.
    if (dispatcher == nullptr || v == kNullId) return;
    const auto found = dispatcher->accessGraph.passIndex.find(v);
    if (found == dispatcher->accessGraph.passIndex.end()) return;
    submitAccessBarriers(found->second, before);
}

// Builds two pairs of parallel lists, in which entry i of the barriers belongs to entry i of the
// resources. Each object is therefore checked for null before either list grows; pushing a barrier
// alone would shift all later pairs.
void RenderGraphVisitor::submitAccessBarriers(uint32_t access, bool before) {
    const PassBarrierLists &lists = dispatcher->accessGraph.barriers[access];
    FrameScratch &scratch = ctx.scratch;
    std::vector<gfx::TextureBarrier *> &textureBarriers = scratch.textureBarriers;
    std::vector<gfx::Texture *> &textures = scratch.textures;
    std::vector<gfx::BufferBarrier *> &bufferBarriers = scratch.bufferBarriers;
    std::vector<gfx::Buffer *> &buffers = scratch.buffers;
    // The scratch lists still hold the previous call's entries. Clearing them keeps their storage,
    // so repeated calls seldom allocate.
    textureBarriers.clear();
    textures.clear();
    bufferBarriers.clear();
    buffers.clear();
    for (const PassBarrier &b : before ? lists.beforePass : lists.afterPass) {
        if (b.barrierObject == nullptr || b.resource >= resources.numVertices()) continue;
        // A non-zero dimension sends the resource down the texture path. Of the rest only managed
        // buffers are taken, and other kinds add nothing.
        if (resources.descs[b.resource].dimension != 0) {
            gfx::Texture *texture = resources.textureOf(b.resource);
            if (texture == nullptr) continue;
            textureBarriers.push_back(static_cast<gfx::TextureBarrier *>(b.barrierObject));
            textures.push_back(texture);
        } else if (resources.holds<ManagedBufferTag>(b.resource)) {
            gfx::Buffer *buffer = get(ManagedBufferTag{}, b.resource, resources).buffer.get();
            if (buffer == nullptr) continue;
            bufferBarriers.push_back(static_cast<gfx::BufferBarrier *>(b.barrierObject));
            buffers.push_back(buffer);
        }
    }
    // Spares the command buffer an empty barrier call.
    if (textureBarriers.empty() && bufferBarriers.empty()) return;
    cmd->pipelineBarrier(nullptr, bufferBarriers, buffers, textureBarriers, textures);
}

void RenderGraphVisitor::bindPhaseSet(uint32_t v) { bindSet(v, UpdateFrequency::PER_PHASE, kSetPhase); }

// The attachments and binding views of a raster pass and of its subpasses, and its subpasses' resolve targets.
void RenderGraphVisitor::mountRasterPassResources(uint32_t v) {
    const RenderPassData &pass = get(RasterPassTag{}, v, rg);
    for (const auto &[name, view] : pass.attachments) mountByName(name);
    for (const auto &[name, views] : pass.bindingViews) mountByName(name);
    for (const SubpassViews &subpass : pass.subpassTable.subpasses) {
        for (const auto &[name, view] : subpass.attachments) mountByName(name);
        for (const auto &[name, views] : subpass.bindingViews) mountByName(name);
        for (const ResolvePair &pair : subpass.resolvePairs) mountByName(pair.target);
    }
}

// Mounts a resource by name and, after it, each of its views.
void RenderGraphVisitor::mountByName(std::string_view name) {
    const uint32_t id = resourceOf(name);
    // A name that resolves to no resource of the frame is passed over silently.
    if (id == kNullId) return;
    mountTree(id);
}

// The parent is mounted before its children because a view needs the resource it looks into. The
// recursion follows outEdges to any depth and relies on them having no cycle.
void RenderGraphVisitor::mountTree(uint32_t id) {
    mountResource(resources, device, id);
    for (uint32_t child : resources.vertices[id].outEdges) mountTree(child);
}

// The count rises even when all slots are taken, so that each pop still matches its push. With two
// slots, three pushes give a count of 3 and the third value is not stored; one pop returns to 2,
// where slot 1 still holds the second value.
void RenderGraphVisitor::pushStatistics(bool show) {
    if (statisticsCount < statisticsStack.size()) statisticsStack[statisticsCount] = show;
    ++statisticsCount;
}

void RenderGraphVisitor::popStatistics() {
    if (statisticsCount > 0) --statisticsCount;
}

uint32_t RenderGraphVisitor::resourceOf(std::string_view name) const { return frameResourceOf(resources, dispatcher, name); }

// The callback the vertex's custom behaviour names in the registry, or null.
const CustomCallback *RenderGraphVisitor::customOf(const CustomCallbacks &registry, uint32_t v) const {
    const PmrString &name = rg.bindings[v].custom;
    if (name.empty() || registry.empty()) return nullptr;
    // The registry is keyed by std::string, so the name is copied for the lookup. The test above
    // avoids that copy for vertices without a custom name.
    auto it = registry.find(std::string(name.data(), name.size()));
    return it == registry.end() ? nullptr : &it->second;
}

// Returns whether a callback is registered, not whether a step ran: a callback with an empty begin
// still suppresses the built-in work. Entering and leaving get the same answer as long as the
// registry does not change between them, which keeps pushes and pops paired.
bool RenderGraphVisitor::runCustom(const CustomCallbacks &registry, uint32_t v, bool begin) {
    const CustomCallback *callback = customOf(registry, v);
    if (callback == nullptr) return false;
    const auto &step = begin ? callback->begin : callback->end;
    if (step) step(customContext, v);
    return true;
}

void RenderGraphVisitor::enterVertex(uint32_t v) {
    const CustomBehaviorRegistries &custom = pipeline.customBehaviors;
    switch (rg.kindOf(v)) {
        case 1:
            // A custom step stands for the render-pass begin only: the pass's resources, sets and barriers
            // before it are the frame's either way.
            mountRasterPassResources(v);
            // Comes after the mounting, since descriptor sets refer to the device objects made
            // there, and before the render pass begins, as do the barriers.
            buildDescriptorSetsForPass(pipeline, rg, cmd, dispatcher, v);
            submitBarriers(v, true);
            customRenderPassOpen = runCustom(custom.rasterPasses, v, true);
            if (!customRenderPassOpen) beginRasterPass(v);
            break;
        case 2: {
            // A custom subpass takes over everything below: the step to the next subpass, the pass
            // set, currentSubpass and the statistics entry.
            if (runCustom(custom.rasterSubpasses, v, true)) break;
            const RenderSubpassData &subpass = get(RasterSubpassTag{}, v, rg);
            // Beginning the render pass already opens subpass 0, so only later ones advance:
            // subpasses 0, 1 and 2 make two nextSubpass calls. customRenderPassOpen covers a pass
            // begun by a callback, for which beginRasterPass was not run.
            if (subpass.subpassID != 0 && (currentRenderPass != nullptr || customRenderPassOpen)) cmd->nextSubpass();
            bindPassSet(v);
            currentSubpass = subpass.subpassID;
            pushStatistics(subpass.showStatistics);
            break;
        }
        case 4:
            for (const auto &[name, views] : get(ComputePassTag{}, v, rg).bindingViews) mountByName(name);
            buildDescriptorSetsForPass(pipeline, rg, cmd, dispatcher, v);
            submitBarriers(v, true);
            // A custom compute pass replaces only the binding of the pass set. Mounting,
            // descriptor sets and barriers are done either way.
            if (!runCustom(custom.computePasses, v, true)) bindPassSet(v);
            break;
        case 3: runCustom(custom.computeSubpasses, v, true); break;
        case 5: resolvePairs(get(ResolvePassTag{}, v, rg).resolvePairs); break;
        case 6:
            enterCopyPass(v);
            // The barriers after a copy pass are submitted on entry, once its copies are recorded,
            // because leaveVertex has no case for this kind.
            submitBarriers(v, false);
            break;
        case 7: enterMovePass(v); break;
        case 9:
            if (!runCustom(custom.renderQueues, v, true)) enterQueue(v);
            break;
        case 10: drawScene(v); break;
        case 11:
            if (!runCustom(custom.materialDraws, v, true)) drawMaterial(v);
            break;
        case 12: recordDispatch(v); break;
        default: break;
    }
}

// Closes what enterVertex opened. Kinds that do all their work on entry, such as draws and
// dispatches, fall to the default.
void RenderGraphVisitor::leaveVertex(uint32_t v) {
    const CustomBehaviorRegistries &custom = pipeline.customBehaviors;
    switch (rg.kindOf(v)) {
        case 1:
            // The render pass is ended first and the barriers after it follow, outside the pass.
            // The flag is cleared for custom and built-in passes alike, so it cannot leak into the
            // next one.
            if (!runCustom(custom.rasterPasses, v, false)) endRasterPass();
            customRenderPassOpen = false;
            submitBarriers(v, false);
            break;
        case 4:
            runCustom(custom.computePasses, v, false);
            submitBarriers(v, false);
            break;
        case 2:
            // Must mirror the entry: a custom subpass pushed no statistics, so popping here would
            // remove an outer level's entry.
            if (runCustom(custom.rasterSubpasses, v, false)) break;
            currentSubpass = 0;
            popStatistics();
            break;
        case 3: runCustom(custom.computeSubpasses, v, false); break;
        case 9:
            if (!runCustom(custom.renderQueues, v, false)) leaveQueue();
            break;
        default: break;
    }
}

} // namespace qz::render
