#include "renderer/pipeline/forward/ForwardQueues.h"

#include <cmath>

#include "base/RenderPhase.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/SceneCulling.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/Pass.h"
#include "scene/RenderScene.h"
#include "scene/Shadows.h"
#include "scene/SubModel.h"

namespace qz::pipeline {

namespace {

// The visibility bit of cameras that see planar shadows.
constexpr uint32_t kPlanarShadowVisibility = 1U << 30U;

} // namespace

PlanarShadowQueue::PlanarShadowQueue(RenderPipeline *pipeline)
: _pipeline(pipeline), _instancedQueue(new RenderInstancedQueue()), _phaseID(getPhaseID("planar-shadow")) {}

PlanarShadowQueue::~PlanarShadowQueue() = default;

bool PlanarShadowQueue::planarShadowsOn() const {
    PipelineSceneData *data = _pipeline ? _pipeline->getPipelineSceneData() : nullptr;
    const scene::Shadows *shadows = data ? data->getShadows() : nullptr;
    if (shadows == nullptr || !shadows->isEnabled() || shadows->getType() != scene::ShadowType::PLANAR) return false;
    const Vec3 &n = shadows->getNormal();
    return std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) >= 1e-6F;
}

void PlanarShadowQueue::gatherShadowPasses(scene::Camera *camera, gfx::CommandBuffer *cmdBuffer) {
    clear();
    if (!planarShadowsOn() || camera == nullptr) return;
    const scene::RenderScene *scene = camera->getScene();
    if (scene == nullptr || scene->getMainLight() == nullptr ||
        (camera->getVisibility() & kPlanarShadowVisibility) == 0) {
        return;
    }
    scene::Shadows *shadows = _pipeline->getPipelineSceneData()->getShadows();
    const SceneCullingHooks &hooks = getSceneCullingHooks();
    for (const auto &held : scene->getModels()) {
        scene::Model *model = held.get();
        if (hooks.culledByLod != nullptr && hooks.culledByLod(scene, camera, model)) continue;
        if (!model->isEnabled() || !model->isCastShadow() || model->getNode() == nullptr ||
            model->getWorldBounds() == nullptr) {
            continue;
        }
        _castModels.emplace_back(model);
    }

    // A caster draws when its bounds, projected onto the plane, reach into the camera's frustum.
    const geometry::Frustum *frustum = camera->getFrustum();
    geometry::AABB projected;
    for (const auto &model : _castModels) {
        model->getWorldBounds()->transform(shadows->getMatLight(), &projected);
        if (frustum != nullptr && !projected.overlapsFrustum(*frustum)) continue;
        for (const auto &held : model->getSubModels()) {
            scene::SubModel *subModel = held.get();
            if (subModel == nullptr) continue;
            const auto &passes = subModel->getPasses();
            const uint32_t passCount = passes ? static_cast<uint32_t>(passes->size()) : 0U;
            uint32_t found = passCount;
            for (uint32_t j = 0; j < passCount; ++j) {
                if ((*passes)[j]->getPhase() == _phaseID) {
                    found = j;
                    break;
                }
            }
            if (found == passCount) {
                // Without a pass of its own the caster is flattened by the shadows' material.
                gfx::Shader *shader = shadows->getPlanarShader(subModel->getPatches());
                const auto &fallback = shadows->getMaterial()->getPasses();
                _subModels.emplace_back(subModel);
                _passes.push_back(fallback && !fallback->empty() ? fallback->front().get() : nullptr);
                _shaders.push_back(shader);
                continue;
            }
            scene::Pass *pass = (*passes)[found].get();
            if (pass->getBatchingScheme() == 1) {
                InstancedBuffer *buffer = pass->getInstancedBuffer(0);
                buffer->merge(subModel, found);
                _instancedQueue->add(buffer);
            } else {
                _subModels.emplace_back(subModel);
                _passes.push_back(pass);
                _shaders.push_back(subModel->getShader(found));
            }
        }
    }
    _instancedQueue->uploadBuffers(cmdBuffer);
}

void PlanarShadowQueue::recordCommandBuffer(gfx::Device *device, gfx::RenderPass *renderPass,
                                            gfx::CommandBuffer *cmdBuffer, uint32_t subpassID) const {
    if (!planarShadowsOn()) return;
    _instancedQueue->recordCommandBuffer(device, renderPass, cmdBuffer);
    for (size_t i = 0; i < _subModels.size(); ++i) {
        scene::SubModel *subModel = _subModels[i].get();
        gfx::InputAssembler *ia = subModel->getInputAssembler();
        if (ia == nullptr || _passes[i] == nullptr || _shaders[i] == nullptr) continue;
        gfx::PipelineState *state =
            PipelineStateManager::getOrCreatePipelineState(_passes[i], _shaders[i], ia, renderPass, subpassID);
        cmdBuffer->bindPipelineState(state);
        cmdBuffer->bindDescriptorSet(materialSet, _passes[i]->getDescriptorSet());
        cmdBuffer->bindDescriptorSet(localSet, subModel->getDescriptorSet());
        cmdBuffer->bindInputAssembler(ia);
        cmdBuffer->draw(ia);
    }
}

void PlanarShadowQueue::clear() {
    _instancedQueue->clear();
    _castModels.clear();
    _subModels.clear();
    _passes.clear();
    _shaders.clear();
}

RenderAdditiveLightQueue::RenderAdditiveLightQueue(RenderPipeline *pipeline)
: _phaseID(getPhaseID("forward-add")), _pipeline(pipeline) {
    gfx::Device *device = pipeline->getDevice();
    const uint32_t alignment = device ? std::max(1U, device->getCapabilities().uboOffsetAlignment) : 1U;
    _lightBufferStride = ((kLightSlotBytes + alignment - 1) / alignment) * alignment;
    _lightBufferElementCount = _lightBufferStride / 4;
    if (device) {
        _lightBuffer = device->createBuffer(gfx::BufferInfo{
            gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST,
            gfx::MemoryUsageBit::HOST | gfx::MemoryUsageBit::DEVICE, _lightBufferCount * _lightBufferStride,
            _lightBufferStride});
        _firstLightBufferView = device->createBuffer(gfx::BufferViewInfo{_lightBuffer.get(), 0, kLightSlotBytes});
    }
    _lightBufferData.resize(static_cast<size_t>(_lightBufferElementCount) * _lightBufferCount);
    _dynamicOffsets.resize(1, 0);
}

RenderAdditiveLightQueue::~RenderAdditiveLightQueue() {
    if (_firstLightBufferView) _firstLightBufferView->destroy();
    if (_lightBuffer) _lightBuffer->destroy();
}

void RenderAdditiveLightQueue::gatherLightPasses(const scene::Camera * /*camera*/,
                                                 gfx::CommandBuffer * /*cmdBuffer*/) {
    clear();
    _validPunctualLights = _pipeline->getPipelineSceneData()->getValidPunctualLights();
    if (_validPunctualLights.empty()) return;
    // Lighting models by punctual lights belongs to the additive-light path, which this build does not draw yet.
}

void RenderAdditiveLightQueue::recordCommandBuffer(gfx::Device *device, scene::Camera * /*camera*/,
                                                   gfx::RenderPass *renderPass,
                                                   gfx::CommandBuffer *cmdBuffer) const {
    for (size_t i = 0; i < _instancedQueues.size() && i < _lightOffsets.size(); ++i) {
        const std::vector<uint32_t> offsets{_lightOffsets[i]};
        _instancedQueues[i]->recordCommandBuffer(device, renderPass, cmdBuffer, nullptr, 0, &offsets);
    }
    for (const AdditiveLightPass &lightPass : _lightPasses) {
        scene::SubModel *subModel = lightPass.subModel.get();
        gfx::InputAssembler *ia = subModel->getInputAssembler();
        if (ia == nullptr || lightPass.pass == nullptr || lightPass.shader == nullptr) continue;
        gfx::PipelineState *state =
            PipelineStateManager::getOrCreatePipelineState(lightPass.pass, lightPass.shader, ia, renderPass, 0);
        cmdBuffer->bindPipelineState(state);
        cmdBuffer->bindDescriptorSet(materialSet, lightPass.pass->getDescriptorSet());
        cmdBuffer->bindInputAssembler(ia);
        for (uint32_t offset : lightPass.dynamicOffsets) {
            const std::vector<uint32_t> offsets{offset};
            cmdBuffer->bindDescriptorSet(localSet, subModel->getDescriptorSet(), offsets);
            cmdBuffer->draw(ia);
        }
    }
}

void RenderAdditiveLightQueue::clear() {
    for (const auto &queue : _instancedQueues) queue->clear();
    _instancedQueues.clear();
    _lightPasses.clear();
    _lightOffsets.clear();
    _lights.clear();
}

} // namespace qz::pipeline
