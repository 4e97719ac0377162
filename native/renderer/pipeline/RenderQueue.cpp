#include "renderer/pipeline/RenderQueue.h"

#include <cmath>

#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/pipeline/BuiltinUniforms.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/RenderInstancedQueue.h"
#include "scene/Model.h"
#include "scene/Pass.h"
#include "scene/SubModel.h"

namespace qz::pipeline {

namespace {

// Depth keys with NaN after every number and two NaNs alike, so that both orders stay strict weak orders.
bool sameDepth(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool nearerFirst(float a, float b) { return !std::isnan(a) && (std::isnan(b) || a < b); }
bool fartherFirst(float a, float b) { return !std::isnan(a) && (std::isnan(b) || a > b); }

bool blendsOnFirstTarget(const scene::Pass *pass) {
    const auto &targets = pass->getBlendState().targets;
    return !targets.empty() && targets[0].blend != 0;
}

} // namespace

bool opaqueCompareFn(const RenderPass &a, const RenderPass &b) {
    if (a.hash != b.hash) return a.hash < b.hash;
    if (!sameDepth(a.depth, b.depth)) return nearerFirst(a.depth, b.depth);
    return a.shaderID < b.shaderID;
}

bool transparentCompareFn(const RenderPass &a, const RenderPass &b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    if (a.hash != b.hash) return a.hash < b.hash;
    if (!sameDepth(a.depth, b.depth)) return fartherFirst(a.depth, b.depth);
    return a.shaderID < b.shaderID;
}

RenderQueueSortFunc convertQueueSortFunc(uint32_t sortMode) {
    return sortMode == 1 ? RenderQueueSortFunc(transparentCompareFn) : RenderQueueSortFunc(opaqueCompareFn);
}

uint32_t convertPhase(const std::vector<std::string> &stages) {
    uint32_t phase = 0;
    for (const std::string &stage : stages) phase |= getPhaseID(stage);
    return phase;
}

RenderQueue::RenderQueue(RenderPipeline *pipeline, RenderQueueCreateInfo desc)
: _pipeline(pipeline), _passDesc(std::move(desc)) {}

RenderQueue::~RenderQueue() = default;

void RenderQueue::clear() { _queue.clear(); }

bool RenderQueue::insertRenderPass(const RenderObject &renderObj, uint32_t subModelIdx, uint32_t passIdx) {
    if (renderObj.model == nullptr) return false;
    const auto &subModels = renderObj.model->getSubModels();
    if (subModelIdx >= subModels.size() || !subModels[subModelIdx]) return false;
    scene::SubModel *subModel = subModels[subModelIdx].get();
    const scene::Pass *pass = subModel->getPass(passIdx);
    if (pass == nullptr) return false;
    if (blendsOnFirstTarget(pass) != _passDesc.isTransparent || (pass->getPhase() & _passDesc.phases) == 0) {
        return false;
    }
    RenderPass record;
    record.priority = renderObj.model->getPriority();
    record.hash = renderPassHash(pass->getPriority(), subModel->getPriority(), passIdx);
    record.depth = renderObj.depth;
    record.shaderID = shaderIdentity(subModel->getShader(passIdx));
    record.passIndex = passIdx;
    record.subModel = subModel;
    _queue.push_back(std::move(record));
    return true;
}

void RenderQueue::sort() {
    if (_passDesc.sortFunc) sortWithinRange(_queue, _passDesc.sortFunc);
}

void RenderQueue::recordCommandBuffer(gfx::Device * /*device*/, scene::Camera * /*camera*/,
                                      gfx::RenderPass *renderPass, gfx::CommandBuffer *cmdBuff,
                                      uint32_t subpassIndex) const {
    for (const RenderPass &record : _queue) {
        const scene::SubModel *subModel = record.subModel.get();
        gfx::InputAssembler *inputAssembler = subModel->getInputAssembler();
        const scene::Pass *pass = subModel->getPass(record.passIndex);
        gfx::Shader *shader = subModel->getShader(record.passIndex);
        if (inputAssembler == nullptr || pass == nullptr || shader == nullptr) continue;
        gfx::PipelineState *state =
            PipelineStateManager::getOrCreatePipelineState(pass, shader, inputAssembler, renderPass, subpassIndex);
        cmdBuff->bindPipelineState(state);
        cmdBuff->bindDescriptorSet(materialSet, pass->getDescriptorSet());
        cmdBuff->bindDescriptorSet(localSet, subModel->getDescriptorSet());
        cmdBuff->bindInputAssembler(inputAssembler);
        cmdBuff->draw(inputAssembler);
    }
}

void refillRenderQueues(const std::vector<RenderObject> &renderObjects, uint32_t phaseID,
                        RenderInstancedQueue *instancedQueue, const std::vector<std::unique_ptr<RenderQueue>> &queues) {
    instancedQueue->clear();
    for (const auto &queue : queues) queue->clear();
    for (const RenderObject &object : renderObjects) {
        if (!object.model) continue;
        const auto &subModels = object.model->getSubModels();
        for (uint32_t i = 0; i < subModels.size(); ++i) {
            scene::SubModel *subModel = subModels[i].get();
            if (subModel == nullptr || !subModel->getPasses()) continue;
            const auto passCount = static_cast<uint32_t>(subModel->getPasses()->size());
            for (uint32_t j = 0; j < passCount; ++j) {
                scene::Pass *pass = subModel->getPass(j);
                if (pass->getPhase() != phaseID || pass->getPassID() != kUnresolvedLayoutId) continue;
                if (pass->getBatchingScheme() == 1) {
                    InstancedBuffer *buffer = pass->getInstancedBuffer();
                    buffer->merge(subModel, j);
                    instancedQueue->add(buffer);
                } else {
                    for (const auto &queue : queues) queue->insertRenderPass(object, i, j);
                }
            }
        }
    }
    instancedQueue->sort();
    for (const auto &queue : queues) queue->sort();
}

} // namespace qz::pipeline
