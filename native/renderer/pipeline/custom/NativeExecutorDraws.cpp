// Draw recording: render queues with their viewports, the culled scene queues, material draws (full-screen
// quads, 2D batches, model lists) and compute dispatches.

#include "renderer/pipeline/custom/NativeExecutorDetail.h"

#include <string>

#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/DrawRun.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "renderer/pipeline/custom/NativeSceneRecords.h"

namespace qz::render {

namespace {

// Names this unit beside the error lines written further down.
constexpr const char *kUnitPath = "renderer/pipeline/custom/NativeExecutorDraws";
// Bit 13 of a scene draw's flags, value 8192. drawScene tests it last, to take the RGBE patch off
// the queue it has just drawn.
constexpr uint32_t kSceneReflection = 1U << 13U;

} // namespace

// Each queue pushes exactly one entry on viewportStack, an empty one when its viewport has a zero
// width or height. leaveQueue pops one entry per queue without asking which kind it was, so a push
// left out here would make it drop an outer queue's viewport.
void RenderGraphVisitor::enterQueue(uint32_t v) {
    const RenderQueueData &queue = get(QueueTag{}, v, rg);
    if (queue.viewport.width != 0 && queue.viewport.height != 0) {
        cmd->setViewport(queue.viewport);
        viewportStack.emplace_back(queue.viewport);
    } else {
        viewportStack.emplace_back();
    }
    // The pass set and the phase set are both looked up under the queue's own vertex. A vertex
    // without a set of that frequency leaves the earlier binding in place.
    bindPassSet(v);
    bindPhaseSet(v);
}

// Undoes enterQueue. Only a queue that set a viewport has one to restore; a queue that pushed an
// empty entry changed nothing and is just popped.
void RenderGraphVisitor::leaveQueue() {
    if (viewportStack.empty()) return;
    if (viewportStack.back().has_value()) {
        // Looks outward for the nearest entry that holds a viewport, starting just below the top.
        // With the stack A, empty, B, leaving B starts at index 2, skips the empty entry at 1 and
        // sets A from 0. With a single entry the loop body does not run and the viewport stays as
        // it is. The decrement sits in the condition because i is unsigned.
        for (size_t i = viewportStack.size() - 1; i-- > 0;) {
            if (viewportStack[i].has_value()) {
                cmd->setViewport(*viewportStack[i]);
                break;
            }
        }
    }
    viewportStack.pop_back();
}

// Records one list of draws through the run kept for it, against the render pass and subpass open
// now. The run is told the opposite of live, and the queue's revision goes along with the entries.
// A light offset of kNullId means the queue has no light and is translated to the run's own
// marker, since the two constants belong to different types.
void RenderGraphVisitor::drawEntries(pipeline::KeptDrawRun &run, const std::vector<DrawEntry> &entries,
                                     uint64_t revision, uint32_t lightOffset, bool live) {
    run.record(cmd, entries, revision, !live, currentRenderPass, currentSubpass,
               lightOffset != kNullId ? lightOffset : gfx::DrawRun::kNoOffset);
}

// Draws the culled queue that belongs to this vertex. Culling must have filled sceneQueues and
// renderQueues before, and fillLights must have stored the queue's light offset, because nothing
// is gathered here.
void RenderGraphVisitor::drawScene(uint32_t v) {
    const SceneDrawData &draw = get(SceneTag{}, v, rg);
    bindPassSet(v);
    bindPhaseSet(v);
    // Pipeline states are made for a render pass, so without one the draw ends here, with its sets
    // already bound.
    if (currentRenderPass == nullptr) return;
    FrameSceneCulling &culling = *ctx.culling;
    auto found = culling.sceneQueues.find(v);
    if (found == culling.sceneQueues.end()) return; // a scene draw without a scene
    // The index stored in sceneQueues has to be a valid one: at() throws on an index out of range.
    SceneRenderQueue &queue = culling.renderQueues.at(found->second.queue);
    // A capture's patched sub-models lose their define once drawn: a second draw of the queue reads them again.
    const bool live = !queue.rgbePatchedSubModels.empty();
    // The low two bits both select the opaque lists and bit 2 the transparent ones. Flags of 0x5
    // record opaque entries, opaque instances, transparent entries and transparent instances, in
    // that order, so blended geometry lands over the opaque.
    if ((draw.flags & 0x3U) != 0) {
        drawEntries(queue.opaqueRun, queue.opaqueDraws, queue.revision, queue.lightBufferOffset, live);
        drawInstances(queue.opaqueInstancing, queue.lightBufferOffset);
    }
    if ((draw.flags & 0x4U) != 0) {
        drawEntries(queue.transparentRun, queue.transparentDraws, queue.revision, queue.lightBufferOffset, live);
        drawInstances(queue.transparentInstancing, queue.lightBufferOffset);
    }
    // Has to follow both lists, since the patched sub-models need the patch while they are
    // recorded.
    if ((draw.flags & kSceneReflection) != 0) removeRgbeOutputPatch(queue);
}

// One draw per block of instances, its pipeline state bound only when it changes within the buffer.
void RenderGraphVisitor::drawInstances(const InstancingQueue &instancing, uint32_t lightOffset) {
    for (const pipeline::InstancedBuffer *buffer : instancing.sortedBatches) {
        const scene::Pass *pass = drawnPassOf(*buffer);
        if (pass == nullptr) continue;
        // The material set is bound once per buffer, as all its blocks share the pass.
        cmd->bindDescriptorSet(kSetMaterial, materialSetOf(pass));
        // Starts at null for each buffer, so a state bound for the previous buffer is not taken
        // for granted. Blocks with states A, A, B give two binds, one before the first block and
        // one before the third.
        gfx::PipelineState *last = nullptr;
        const uint32_t blocks = instanceBlockCountOf(*buffer);
        for (uint32_t b = 0; b < blocks; ++b) {
            const InstanceBlockDraw block = instanceBlockDrawOf(*buffer, b);
            // Empty blocks are passed over before the state lookup, so they cost neither a
            // pipeline state nor a bind.
            if (block.drawInfo->instanceCount == 0) continue;
            gfx::PipelineState *state = pipeline::PipelineStateManager::getOrCreatePipelineState(
                pass, block.draw.shader, block.draw.inputAssembler, currentRenderPass, currentSubpass);
            if (state != last) {
                cmd->bindPipelineState(state);
                last = state;
            }
            // With a light, the local set takes one dynamic offset, the light's place in the
            // forward-light buffer, which is its slot times the element size. Without one, the
            // instanced buffer supplies its own offsets.
            if (lightOffset != kNullId) {
                cmd->bindDescriptorSet(kSetLocal, block.draw.localSet, 1, &lightOffset);
            } else {
                cmd->bindDescriptorSet(kSetLocal, block.draw.localSet, dynamicOffsetsOf(*buffer));
            }
            cmd->bindInputAssembler(block.draw.inputAssembler);
            cmd->draw(*block.drawInfo);
        }
    }
}

// The material's pass of that index; a draw naming a pass the material lacks is skipped with an error line.
scene::Pass *RenderGraphVisitor::materialPass(uint32_t v, const Material *material, uint32_t passID) const {
    const size_t passes = passCountOf(material);
    if (passID >= passes) {
        QZ_UNIT_ERROR("the draw %s names pass %u of a material with %zu: it is skipped",
                      std::string(rg.names[v]).c_str(), passID, passes);
        return nullptr;
    }
    return passOf(material, passID);
}

// Records one material draw by its kind. The sets of pass and phase are bound first for every
// kind; the material and local sets are left to the branches.
void RenderGraphVisitor::drawMaterial(uint32_t v) {
    const MaterialDrawData &draw = get(MaterialDrawTag{}, v, rg);
    bindPassSet(v);
    bindPhaseSet(v);
    if (currentRenderPass == nullptr) return;
    switch (draw.drawKind) {
        case kDrawQuad: {
            scene::Pass *pass = materialPass(v, draw.material.get(), draw.passID);
            if (pass == nullptr) return;
            gfx::Shader *shader = shaderVariantOf(pass);
            gfx::InputAssembler *ia = ctx.fullscreenQuad.get();
            gfx::PipelineState *state = pipeline::PipelineStateManager::getOrCreatePipelineState(
                pass, shader, ia, currentRenderPass, currentSubpass);
            if (state == nullptr) return;
            cmd->bindPipelineState(state);
            gfx::DescriptorSet *set = materialSetOf(pass);
            // The set is updated before it is bound, so that pending changes to its bindings reach
            // the draw.
            set->update();
            cmd->bindDescriptorSet(kSetMaterial, set);
            cmd->bindInputAssembler(ia);
            cmd->draw(ia);
            break;
        }
        case kDraw2D: draw2D(v, draw); break;
        case kDraw3D:
            // Models are drawn in the order of the list, without a visibility or phase test.
            for (const auto &model : draw.models) drawModel(model.get());
            break;
        case kDrawProfiler: drawProfiler(v); break;
        default: break;
    }
}

// The camera's visible 2D batches, each pass of the queue's phase drawn with the batch's own set.
void RenderGraphVisitor::draw2D(uint32_t v, const MaterialDrawData &draw) {
    // The queue is read from the direct parent, so a 2D draw vertex has to sit right under its
    // render queue.
    const RenderQueueData &queue = get(QueueTag{}, rg.parentOf(v), rg);
    if (draw.camera == nullptr) return;
    const uint32_t visibility = visibilityOf(draw.camera);
    for (const scene::DrawBatch2D *batch : batchesOf(draw.camera)) {
        if (batch == nullptr) continue;
        const Batch2DDraw batchDraw = batchDrawOf(*batch);
        // A batch is drawn when it shares at least one bit with the camera. Visibility 0x6 accepts
        // a batch with flags 0x4 and refuses one with 0x1; a batch with flags 0 is refused by
        // every camera.
        if ((batchDraw.visFlags & visibility) == 0) continue;
        for (uint32_t i = 0; i < batchDraw.passCount; ++i) {
            const SubModelPassDraw pass = batchPassDrawOf(*batch, i);
            // Passes of another phase are skipped, which lets one batch serve several queues, each
            // drawing only the passes of its own phase.
            if (pass.pass == nullptr || phaseOf(pass.pass) != queue.phaseID || pass.inputAssembler == nullptr) continue;
            gfx::PipelineState *state = pipeline::PipelineStateManager::getOrCreatePipelineState(
                pass.pass, pass.shader, pass.inputAssembler, currentRenderPass, 0);
            cmd->bindPipelineState(state);
            cmd->bindDescriptorSet(kSetMaterial, materialSetOf(pass.pass));
            cmd->bindInputAssembler(pass.inputAssembler);
            cmd->bindDescriptorSet(kSetLocal, pass.localSet);
            cmd->draw(*batchDraw.drawInfo);
        }
    }
}

// Every pass of every sub-model of the model, each with the sub-model's own set.
void RenderGraphVisitor::drawModel(const scene::Model *model) {
    const uint32_t subModels = subModelCountOf(model);
    for (uint32_t s = 0; s < subModels; ++s) {
        const scene::SubModel *subModel = subModelOf(model, s);
        const uint32_t passes = passCountOf(subModel);
        for (uint32_t i = 0; i < passes; ++i) drawSubModelPass(passDrawOf(subModel, i), currentSubpass);
    }
}

// One pass of a sub-model: its pipeline state, material and local sets, input assembler and draw.
void RenderGraphVisitor::drawSubModelPass(const SubModelPassDraw &pass, uint32_t subpass) {
    gfx::PipelineState *state = pipeline::PipelineStateManager::getOrCreatePipelineState(
        pass.pass, pass.shader, pass.inputAssembler, currentRenderPass, subpass);
    cmd->bindPipelineState(state);
    cmd->bindDescriptorSet(kSetMaterial, materialSetOf(pass.pass));
    cmd->bindDescriptorSet(kSetLocal, pass.localSet);
    cmd->bindInputAssembler(pass.inputAssembler);
    cmd->draw(pass.inputAssembler);
}

// The statistics overlay over the whole pass, when the innermost open pass or subpass shows statistics.
void RenderGraphVisitor::drawProfiler(uint32_t v) {
    // statisticsCount can exceed the stack's size, because pushStatistics goes on counting when
    // the slots are full. A level without a slot shows no overlay, and the test also keeps the
    // index in range.
    if (statisticsCount == 0 || statisticsCount > statisticsStack.size() || !statisticsStack[statisticsCount - 1]) {
        return;
    }
    const scene::Model *model = asEnabledModel(pipeline.profiler.get());
    if (subModelCountOf(model) == 0) return;
    uint32_t passVertex = rg.parentOf(rg.parentOf(v));
    // The draw's grandparent is the raster pass or one of its subpasses. For a queue inside a
    // subpass one more step up reaches the raster pass, whose width and height size the overlay.
    if (passVertex != kNullId && !rg.holds<RasterPassTag>(passVertex)) passVertex = rg.parentOf(passVertex);
    const RenderPassData &rasterPass = get(RasterPassTag{}, passVertex, rg);
    cmd->setViewport(gfx::Viewport{0, 0, rasterPass.width, rasterPass.height, 0.0F, 1.0F});
    cmd->setScissor(gfx::Rect{0, 0, rasterPass.width, rasterPass.height});
    // Only the first pass of the first sub-model is drawn.
    const scene::SubModel *subModel = subModelOf(model, 0);
    if (passCountOf(subModel) == 0) return;
    drawSubModelPass(passDrawOf(subModel, 0), 0);
}

// Records a compute dispatch. The pass set is not bound here: enterVertex binds it on entering the
// compute pass, unless a custom callback stands in for that.
void RenderGraphVisitor::recordDispatch(uint32_t v) {
    const DispatchData &d = get(DispatchTag{}, v, rg);
    scene::Pass *pass = materialPass(v, d.material.get(), d.passID);
    if (pass == nullptr) return;
    shaderVariantOf(pass);
    const ComputeProgramOf program = computeProgramOf(pass);
    gfx::PipelineState *state = pipeline.getProgramLibrary()->getComputePipelineState(
        program.device, program.phaseID, *program.program, *program.defines, nullptr);
    // A missing program is reported and the dispatch dropped before anything is bound, so the rest
    // of the frame goes on.
    if (state == nullptr) {
        QZ_UNIT_ERROR("the dispatch %s has no compute program %s: it is skipped", std::string(rg.names[v]).c_str(),
                      program.program->c_str());
        return;
    }
    cmd->bindPipelineState(state);
    gfx::DispatchInfo info;
    info.groupCountX = d.threadGroupCountX;
    info.groupCountY = d.threadGroupCountY;
    info.groupCountZ = d.threadGroupCountZ;
    cmd->bindDescriptorSet(kSetMaterial, materialSetOf(pass));
    cmd->dispatch(info);
}

} // namespace qz::render
