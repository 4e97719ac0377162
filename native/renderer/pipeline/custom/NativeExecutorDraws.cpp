// Draw recording: render queues with their viewports, the culled scene queues, material draws (full-screen
// quads, 2D batches, model lists) and compute dispatches.

#include "renderer/pipeline/custom/NativeExecutorDetail.h"

#include "2d/renderer/DrawBatch2D.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "scene/Camera.h"
#include "scene/Model.h"
#include "scene/Pass.h"
#include "scene/RenderScene.h"
#include "scene/SubModel.h"

namespace qz::render {

namespace {

constexpr const char *kUnitPath = "renderer/pipeline/custom/NativeExecutorDraws";

} // namespace

void RenderGraphVisitor::enterQueue(uint32_t v) {
    const RenderQueueData &queue = get(QueueTag{}, v, rg);
    if (queue.viewport.width != 0 && queue.viewport.height != 0) {
        cmd->setViewport(queue.viewport);
        viewportStack.emplace_back(queue.viewport);
    } else {
        viewportStack.emplace_back();
    }
    bindPassSet(v);
    bindPhaseSet(v);
}

void RenderGraphVisitor::leaveQueue() {
    if (viewportStack.empty()) return;
    if (viewportStack.back().has_value()) {
        for (size_t i = viewportStack.size() - 1; i-- > 0;) {
            if (viewportStack[i].has_value()) {
                cmd->setViewport(*viewportStack[i]);
                break;
            }
        }
    }
    viewportStack.pop_back();
}

void RenderGraphVisitor::drawEntries(const std::vector<DrawEntry> &entries, uint32_t lightOffset) {
    for (const DrawEntry &entry : entries) {
        scene::SubModel *subModel = entry.subModel;
        const scene::Pass *pass = subModel->getPass(entry.passIndex);
        gfx::Shader *shader = subModel->getShader(entry.passIndex);
        gfx::InputAssembler *ia = subModel->getInputAssembler();
        if (pass == nullptr || shader == nullptr || ia == nullptr) continue;
        gfx::PipelineState *state = pipeline::PipelineStateManager::getOrCreatePipelineState(
            pass, shader, ia, currentRenderPass, currentSubpass);
        cmd->bindPipelineState(state);
        cmd->bindDescriptorSet(kSetMaterial, pass->getDescriptorSet());
        if (lightOffset != kNullId) {
            cmd->bindDescriptorSet(kSetLocal, subModel->getDescriptorSet(), 1, &lightOffset);
        } else {
            cmd->bindDescriptorSet(kSetLocal, subModel->getDescriptorSet());
        }
        cmd->bindInputAssembler(ia);
        cmd->draw(ia);
    }
}

void RenderGraphVisitor::drawScene(uint32_t v) {
    const SceneDrawData &draw = get(SceneTag{}, v, rg);
    bindPassSet(v);
    bindPhaseSet(v);
    if (currentRenderPass == nullptr) return;
    const FrameSceneCulling &culling = *ctx.culling;
    auto found = culling.sceneQueues.find(v);
    if (found == culling.sceneQueues.end()) return; // a scene draw without a scene
    const SceneRenderQueue &queue = culling.renderQueues.at(found->second.queue);
    if ((draw.flags & 0x3U) != 0) drawEntries(queue.opaqueDraws, queue.lightBufferOffset);
    if ((draw.flags & 0x4U) != 0) drawEntries(queue.transparentDraws, queue.lightBufferOffset);
}

// The material's pass of that index; a draw naming a pass the material lacks is skipped with an error line.
scene::Pass *RenderGraphVisitor::materialPass(uint32_t v, const Material *material, uint32_t passID) const {
    const size_t passes = material != nullptr && material->getPasses() ? material->getPasses()->size() : 0;
    if (passID >= passes) {
        QZ_EXECUTOR_ERROR("the draw %s names pass %u of a material with %zu: it is skipped",
                          std::string(rg.names[v]).c_str(), passID, passes);
        return nullptr;
    }
    return (*material->getPasses())[passID].get();
}

void RenderGraphVisitor::drawMaterial(uint32_t v) {
    const MaterialDrawData &draw = get(MaterialDrawTag{}, v, rg);
    bindPassSet(v);
    bindPhaseSet(v);
    if (currentRenderPass == nullptr) return;
    switch (draw.drawKind) {
        case kDrawQuad: {
            scene::Pass *pass = materialPass(v, draw.material.get(), draw.passID);
            if (pass == nullptr) return;
            gfx::Shader *shader = pass->getShaderVariant();
            gfx::InputAssembler *ia = ctx.fullscreenQuad.get();
            gfx::PipelineState *state = pipeline::PipelineStateManager::getOrCreatePipelineState(
                pass, shader, ia, currentRenderPass, currentSubpass);
            if (state == nullptr) return;
            cmd->bindPipelineState(state);
            pass->getDescriptorSet()->update();
            cmd->bindDescriptorSet(kSetMaterial, pass->getDescriptorSet());
            cmd->bindInputAssembler(ia);
            cmd->draw(ia);
            break;
        }
        case kDraw2D: {
            const RenderQueueData &queue = get(QueueTag{}, rg.parentOf(v), rg);
            if (draw.camera == nullptr || draw.camera->getScene() == nullptr) return;
            for (const scene::DrawBatch2D *batch : draw.camera->getScene()->getBatches()) {
                if (batch == nullptr || (batch->getVisFlags() & draw.camera->getVisibility()) == 0) continue;
                gfx::InputAssembler *ia = batch->getInputAssembler();
                const auto &shaders = batch->getShaders();
                const auto &passes = batch->getPasses();
                for (size_t i = 0; i < shaders.size() && i < passes.size(); ++i) {
                    const scene::Pass *pass = passes[i].get();
                    if (pass == nullptr || pass->getPhaseID() != queue.phaseID || ia == nullptr) continue;
                    gfx::PipelineState *state = pipeline::PipelineStateManager::getOrCreatePipelineState(
                        pass, shaders[i], ia, currentRenderPass, 0);
                    cmd->bindPipelineState(state);
                    cmd->bindDescriptorSet(kSetMaterial, pass->getDescriptorSet());
                    cmd->bindInputAssembler(ia);
                    cmd->bindDescriptorSet(kSetLocal, batch->getDescriptorSet());
                    cmd->draw(batch->getDrawInfo());
                }
            }
            break;
        }
        case kDraw3D:
            for (const auto &model : draw.models) {
                if (!model) continue;
                for (const auto &subModel : model->getSubModels()) {
                    if (!subModel || !subModel->getPasses()) continue;
                    const auto &passes = *subModel->getPasses();
                    for (uint32_t i = 0; i < passes.size(); ++i) {
                        const scene::Pass *pass = passes[i].get();
                        gfx::InputAssembler *ia = subModel->getInputAssembler();
                        gfx::PipelineState *state = pipeline::PipelineStateManager::getOrCreatePipelineState(
                            pass, subModel->getShader(i), ia, currentRenderPass, currentSubpass);
                        cmd->bindPipelineState(state);
                        cmd->bindDescriptorSet(kSetMaterial, pass->getDescriptorSet());
                        cmd->bindDescriptorSet(kSetLocal, subModel->getDescriptorSet());
                        cmd->bindInputAssembler(ia);
                        cmd->draw(ia);
                    }
                }
            }
            break;
        default: break; // the profiler overlay is not drawn by this pipeline
    }
}

void RenderGraphVisitor::recordDispatch(uint32_t v) {
    const DispatchData &d = get(DispatchTag{}, v, rg);
    scene::Pass *pass = materialPass(v, d.material.get(), d.passID);
    if (pass == nullptr) return;
    pass->getShaderVariant();
    gfx::DispatchInfo info;
    info.groupCountX = d.threadGroupCountX;
    info.groupCountY = d.threadGroupCountY;
    info.groupCountZ = d.threadGroupCountZ;
    cmd->bindDescriptorSet(kSetMaterial, pass->getDescriptorSet());
    cmd->dispatch(info);
}

} // namespace qz::render
