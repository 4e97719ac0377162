/*
 * Turns a model's sub-models and passes into queue records, either one chosen pass at a time or as
 * all passes of one phase. Both routes share fillQueuePass, which leaves instancedBuffer to its
 * caller. Passes with batching scheme 1 get a shorter record built around their instanced buffer.
 */
#include "renderer/core/QueuePasses.h"

#include "renderer/core/RenderQueueRecord.h"
#include "scene/Model.h"
#include "scene/Pass.h"
#include "scene/SubModel.h"

namespace qz::render {

namespace {

// Only target 0 decides; a pass without targets counts as not blending.
bool blendsOnFirstTarget(const scene::Pass &pass) {
    const auto &targets = pass.getBlendState().targets;
    return !targets.empty() && targets[0].blend != 0;
}

void fillQueuePass(scene::SubModel *subModel, scene::Pass *pass, uint32_t passIndex, QueuePass &out) {
    // What SubModel::getShader answers, read in line: this runs for every draw the queues are filled with.
    const auto &shaders = subModel->getShaders();
    // A pass index beyond the shader list gives a null shader, not an out-of-range read.
    out.draw = {pass, passIndex < shaders.size() ? shaders[passIndex].get() : nullptr, subModel->getInputAssembler(),
                subModel->getDescriptorSet()};
    out.subModel = subModel;
    out.passIndex = passIndex;
    out.hash = pipeline::renderPassHash(pass->getPriority(), subModel->getPriority(), passIndex);
    out.phase = pass->getPhase();
    out.blends = blendsOnFirstTarget(*pass);
}

} // namespace

PassQueueFields queueFieldsOf(const scene::Pass &pass) {
    return {pass.getPhase(), pass.getPassID(), pass.getBatchingScheme(), pass.getPriority(), blendsOnFirstTarget(pass)};
}

// On false, out is left untouched, so a reused record still holds its earlier contents.
bool queuePassOf(const scene::Model &model, uint32_t subModelIndex, uint32_t passIndex, QueuePass &out) {
    const auto &subModels = model.getSubModels();
    if (subModelIndex >= subModels.size() || !subModels[subModelIndex]) return false;
    scene::SubModel *subModel = subModels[subModelIndex].get();
    scene::Pass *pass = subModel->getPass(passIndex);
    if (pass == nullptr) return false;
    out.instancedBuffer = nullptr;
    fillQueuePass(subModel, pass, passIndex, out);
    return true;
}

// Appends to out and lists without clearing them, so several models can be gathered in a row.
void appendQueuePasses(const scene::Model &model, uint32_t phase, std::vector<QueuePass> &out,
                       std::vector<const PassList *> *lists) {
    for (const auto &held : model.getSubModels()) {
        scene::SubModel *subModel = held.get();
        if (subModel == nullptr || !subModel->getPasses()) continue;
        const auto &passes = *subModel->getPasses();
        // The list is recorded even if none of its passes match the phase. It is a bare pointer to
        // the sub-model's own list, so it is good only while that list lives.
        if (lists != nullptr) lists->push_back(&passes);
        const auto passCount = static_cast<uint32_t>(passes.size());
        for (uint32_t j = 0; j < passCount; ++j) {
            scene::Pass *pass = passes[j].get();
            // A pass that has a resolved pass id is left out here even when its phase matches.
            if (pass->getPhase() != phase || pass->getPassID() != kUnresolvedLayoutId) continue;
            // This reference holds for this turn of the loop only: the next emplace_back may move
            // the records.
            QueuePass &entry = out.emplace_back();
            if (pass->getBatchingScheme() == 1) {
                // Draw, hash, phase and blend flag stay as emplace_back left them; readers must
                // check instancedBuffer before relying on those.
                entry.subModel = subModel;
                entry.passIndex = j;
                entry.instancedBuffer = pass->getInstancedBuffer();
            } else {
                entry.instancedBuffer = nullptr;
                fillQueuePass(subModel, pass, j, entry);
            }
        }
    }
}

uint32_t priorityOf(const scene::Model &model) { return model.getPriority(); }

} // namespace qz::render

namespace qz::pipeline {

// A record holds its sub-model: what it takes and lets go of a reference on is known here.
RenderPass::RenderPass() = default;
RenderPass::~RenderPass() = default;
RenderPass::RenderPass(const RenderPass &) = default;
RenderPass &RenderPass::operator=(const RenderPass &) = default;

void RenderPass::setSubModel(scene::SubModel *held) { subModel = held; }

} // namespace qz::pipeline
