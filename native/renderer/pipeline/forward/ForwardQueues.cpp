#include "renderer/pipeline/forward/ForwardQueues.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/RenderPhase.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/pipeline/PipelineUBO.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/SceneCulling.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/Node.h"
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
: _pipeline(pipeline), _phaseID(getPhaseID("planar-shadow")) {}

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
            const uint32_t found = firstPassOfPhase(*subModel, _phaseID);
            if (found == passCount) {
                // Without a pass of its own the caster is flattened by the shadows' material.
                gfx::Shader *shader = shadows->getPlanarShader(subModel->getPatches());
                const auto &fallback = shadows->getMaterial()->getPasses();
                _draws.addPlain(subModel, fallback && !fallback->empty() ? fallback->front().get() : nullptr, shader);
                continue;
            }
            _draws.add(subModel, found);
        }
    }
    _draws.uploadBuffers(cmdBuffer);
}

void PlanarShadowQueue::recordCommandBuffer(gfx::Device *device, gfx::RenderPass *renderPass,
                                            gfx::CommandBuffer *cmdBuffer, uint32_t subpassID) const {
    if (planarShadowsOn()) _draws.recordCommandBuffer(device, renderPass, cmdBuffer, subpassID);
}

void PlanarShadowQueue::clear() {
    _draws.clear();
    _castModels.clear();
}

RenderAdditiveLightQueue::RenderAdditiveLightQueue(RenderPipeline *pipeline)
: _phaseID(getPhaseID("forward-add")), _pipeline(pipeline) {
    gfx::Device *device = pipeline ? pipeline->getDevice() : nullptr;
    const uint32_t alignment = device ? std::max(1U, device->getCapabilities().uboOffsetAlignment) : 1U;
    _lightBufferStride = strideFor(alignment);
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
    clear();
    if (_firstLightBufferView) _firstLightBufferView->destroy();
    if (_lightBuffer) _lightBuffer->destroy();
}

uint32_t RenderAdditiveLightQueue::strideFor(uint32_t alignment) {
    alignment = std::max(alignment, 1U);
    return ((kLightSlotBytes + alignment - 1) / alignment) * alignment;
}

void RenderAdditiveLightQueue::gatherLightPasses(const scene::Camera *camera, gfx::CommandBuffer *cmdBuffer) {
    clear();
    PipelineSceneData *data = _pipeline ? _pipeline->getPipelineSceneData() : nullptr;
    if (data == nullptr || camera == nullptr || cmdBuffer == nullptr || !_lightBuffer) return;
    _validPunctualLights = data->getValidPunctualLights();
    if (_validPunctualLights.empty()) return;

    updateLightBuffer(camera, cmdBuffer);
    updateShadowBlocks(camera, cmdBuffer);

    for (const RenderObject &object : data->getRenderObjects()) {
        const scene::Model *model = object.model.get();
        // The lights' visibility test needs the model's layer: a model without a node is lit by none of them.
        if (model == nullptr || model->getNode() == nullptr) continue;
        const auto &subModels = model->getSubModels();
        std::vector<uint32_t> addPasses(subModels.size(), kNoPass);
        bool any = false;
        for (size_t s = 0; s < subModels.size(); ++s) {
            const scene::SubModel *subModel = subModels[s].get();
            const auto &passes = subModel ? subModel->getPasses() : nullptr;
            if (!passes) continue;
            const uint32_t found = firstPassOfPhase(*subModel, _phaseID);
            if (found == passes->size()) continue;
            addPasses[s] = found;
            any = true;
        }
        if (!any) continue;
        lightIndicesOf(model);
        if (_lightIndices.empty()) continue;
        for (size_t s = 0; s < subModels.size(); ++s) {
            scene::SubModel *subModel = subModels[s].get();
            if (addPasses[s] == kNoPass) continue;
            const scene::Pass *first = subModel->getPass(0);
            const gfx::BlendState &blend = first->getBlendState();
            if (!blend.targets.empty() && blend.targets[0].blend) continue;
            if (gfx::DescriptorSet *local = subModel->getDescriptorSet()) {
                local->bindBuffer(UBOForwardLight::BINDING, _firstLightBufferView.get(), 0);
                local->update();
            }
            addSubModel(subModel, model, addPasses[s]);
        }
    }

    for (size_t i = 0; i < _validPunctualLights.size(); ++i) {
        _lights.push_back(_validPunctualLights[i]);
        _lightOffsets.push_back(static_cast<uint32_t>(i) * _lightBufferStride);
    }
    for (const auto &queue : _instancedQueues) queue->uploadBuffers(cmdBuffer);
}

void RenderAdditiveLightQueue::lightIndicesOf(const scene::Model *model) {
    _lightIndices.clear();
    const geometry::AABB *bounds = model->getWorldBounds();
    for (size_t i = 0; i < _validPunctualLights.size(); ++i) {
        const scene::Light *light = _validPunctualLights[i];
        bool touches = true;
        if (bounds != nullptr) {
            switch (light->getType()) {
                case scene::LightType::SPHERE:
                case scene::LightType::POINT:
                    touches = bounds->overlapsAABB(static_cast<const scene::PointLight *>(light)->getAABB());
                    break;
                case scene::LightType::SPOT: {
                    const auto *spot = static_cast<const scene::SpotLight *>(light);
                    touches = spot->getAABB() != nullptr && spot->getFrustum() != nullptr &&
                              bounds->overlapsAABB(*spot->getAABB()) && bounds->overlapsFrustum(*spot->getFrustum());
                    break;
                }
                case scene::LightType::RANGED_DIRECTIONAL: {
                    geometry::AABB box(0.0F, 0.0F, 0.0F, 0.5F, 0.5F, 0.5F);
                    if (Node *node = light->getNode(); node != nullptr) {
                        node->updateWorldTransform();
                        box.transform(node->getWorldMatrix(), &box);
                    }
                    touches = bounds->overlapsAABB(box);
                    break;
                }
                default:
                    break;
            }
        }
        if (touches) _lightIndices.push_back(static_cast<uint32_t>(i));
    }
}

void RenderAdditiveLightQueue::addSubModel(scene::SubModel *subModel, const scene::Model *model, uint32_t passIndex) {
    scene::Pass *pass = subModel->getPass(passIndex);
    const uint32_t layer = model->getNode()->getLayer();
    const uint32_t scheme = pass->getBatchingScheme();
    AdditiveLightPass lightPass;
    if (scheme == 0) {
        lightPass.subModel = subModel;
        lightPass.pass = pass;
        lightPass.shader = subModel->getShader(passIndex);
    }
    for (uint32_t index : _lightIndices) {
        const scene::Light *light = _validPunctualLights[index];
        if ((layer & light->getVisibility()) != layer) continue;
        if (scheme == 0) {
            lightPass.dynamicOffsets.push_back(index * _lightBufferStride);
            lightPass.lights.push_back(light);
        } else if (scheme == 1) {
            InstancedBuffer *buffer = pass->getInstancedBuffer(index);
            buffer->merge(subModel, passIndex);
            while (_instancedQueues.size() <= index) _instancedQueues.emplace_back(new RenderInstancedQueue());
            _instancedQueues[index]->add(buffer);
        }
    }
    if (scheme == 0) _lightPasses.push_back(std::move(lightPass));
}

void RenderAdditiveLightQueue::updateLightBuffer(const scene::Camera *camera, gfx::CommandBuffer *cmdBuffer) {
    const auto count = static_cast<uint32_t>(_validPunctualLights.size());
    if (_lightBufferCount < count) {
        _lightBufferCount = std::bit_ceil(count);
        _lightBuffer->resize(_lightBufferCount * _lightBufferStride);
        _lightBufferData.resize(static_cast<size_t>(_lightBufferCount) * _lightBufferElementCount);
        if (_firstLightBufferView) _firstLightBufferView->destroy();
        _firstLightBufferView =
            _pipeline->getDevice()->createBuffer(gfx::BufferViewInfo{_lightBuffer.get(), 0, kLightSlotBytes});
    }
    const PipelineSceneData *data = _pipeline->getPipelineSceneData();
    const bool hdr = data->isHDR();
    const float exposure = camera->getExposure();
    const scene::Shadows *shadows = data->getShadows();
    for (uint32_t i = 0; i < count; ++i) {
        writeLightSlot(_validPunctualLights[i], _lightBufferData.data() + static_cast<size_t>(i) * _lightBufferElementCount,
                       hdr, exposure, shadows);
    }
    cmdBuffer->updateBuffer(_lightBuffer.get(), _lightBufferData.data(), _lightBufferCount * _lightBufferStride);
}

void RenderAdditiveLightQueue::writeLightSlot(const scene::Light *light, float *slot, bool hdr, float exposure,
                                              const scene::Shadows *shadows) const {
    Vec3 color = light->getColor();
    if (light->isUseColorTemperature()) {
        const Vec3 &t = light->getColorTemperatureRGB();
        color = Vec3(color.x * t.x, color.y * t.y, color.z * t.z);
    }
    const auto put3 = [slot](uint32_t at, const Vec3 &v) {
        slot[at] = v.x;
        slot[at + 1] = v.y;
        slot[at + 2] = v.z;
    };
    put3(4, color);
    const float scale = hdr ? exposure * _lightMeterScale : 1.0F;
    switch (light->getType()) {
        case scene::LightType::SPHERE: {
            const auto *sphere = static_cast<const scene::SphereLight *>(light);
            put3(0, sphere->getPosition());
            slot[3] = 1.0F;
            slot[7] = hdr ? sphere->getLuminanceHDR() * scale : sphere->getLuminanceLDR();
            slot[8] = sphere->getSize();
            slot[9] = sphere->getRange();
            slot[10] = 0.0F;
            slot[11] = 0.0F;
            break;
        }
        case scene::LightType::POINT: {
            const auto *point = static_cast<const scene::PointLight *>(light);
            put3(0, point->getPosition());
            slot[3] = 3.0F;
            slot[7] = hdr ? point->getLuminanceHDR() * scale : point->getLuminanceLDR();
            slot[8] = 0.0F;
            slot[9] = point->getRange();
            slot[10] = 0.0F;
            slot[11] = 0.0F;
            break;
        }
        case scene::LightType::SPOT: {
            const auto *spot = static_cast<const scene::SpotLight *>(light);
            put3(0, spot->getPosition());
            slot[3] = 2.0F;
            slot[7] = hdr ? spot->getLuminanceHDR() * scale : spot->getLuminanceLDR();
            slot[8] = spot->getSize();
            slot[9] = spot->getRange();
            slot[10] = spot->getSpotAngle();
            slot[11] = shadows->isEnabled() && spot->isShadowEnabled() &&
                               shadows->getType() == scene::ShadowType::SHADOW_MAP
                           ? 1.0F
                           : 0.0F;
            put3(12, spot->getDirection());
            put3(16, Vec3(0.0F, 0.0F, 0.0F));
            slot[19] = spot->getAngleAttenuationStrength();
            break;
        }
        case scene::LightType::RANGED_DIRECTIONAL: {
            const auto *ranged = static_cast<const scene::RangedDirectionalLight *>(light);
            put3(0, ranged->getPosition());
            slot[3] = 4.0F;
            slot[7] = hdr ? ranged->getIlluminanceHDR() * scale : ranged->getIlluminanceLDR();
            put3(8, ranged->getRight());
            slot[11] = 0.0F;
            put3(12, ranged->getDirection());
            slot[15] = 0.0F;
            const Vec3 &s = ranged->getScale();
            put3(16, Vec3(s.x * 0.5F, s.y * 0.5F, s.z * 0.5F));
            slot[19] = 0.0F;
            break;
        }
        default:
            break;
    }
}

void RenderAdditiveLightQueue::updateShadowBlocks(const scene::Camera *camera, gfx::CommandBuffer *cmdBuffer) {
    GlobalDSManager *manager = _pipeline->getGlobalDSManager();
    gfx::Device *device = _pipeline->getDevice();
    if (manager == nullptr || device == nullptr) return;
    PipelineSceneData *data = _pipeline->getPipelineSceneData();
    const scene::Shadows *shadows = data->getShadows();
    const float packing = supportsFloatRenderFormat(device) ? 0.0F : 1.0F;
    const scene::RenderScene *scene = camera->getScene();
    const bool mainLight = scene != nullptr && scene->getMainLight() != nullptr;
    const Vec2 &mapSize = shadows->getSize();
    const auto put4 = [this](uint32_t at, float x, float y, float z, float w) {
        _shadowUBO[at] = x;
        _shadowUBO[at + 1] = y;
        _shadowUBO[at + 2] = z;
        _shadowUBO[at + 3] = w;
    };

    for (const scene::Light *light : _validPunctualLights) {
        gfx::DescriptorSet *set = manager->getOrCreateDescriptorSet(light);
        if (set == nullptr) continue;
        _shadowUBO.fill(0.0F);
        switch (light->getType()) {
            case scene::LightType::SPHERE:
            case scene::LightType::POINT:
                if (mainLight) PipelineUBO::fillPlanarShadowPlane(shadows, _shadowUBO.data());
                put4(UBOShadow::SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO_OFFSET, mapSize.x, mapSize.y, 1.0F, 0.0F);
                put4(UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET,
                     light->getType() == scene::LightType::SPHERE ? 1.0F : 3.0F, packing, 0.0F, 0.0F);
                break;
            case scene::LightType::SPOT: {
                const auto *spot = static_cast<const scene::SpotLight *>(light);
                if (mainLight) PipelineUBO::fillPlanarShadowPlane(shadows, _shadowUBO.data());
                const Mat4 view = spot->getNode() ? spot->getNode()->getWorldMatrix().getInversed() : Mat4();
                const gfx::DeviceCaps &caps = device->getCapabilities();
                Mat4 proj;
                Mat4::createPerspective(spot->getAngle(), 1.0F, 0.001F, spot->getRange(), true, caps.clipSpaceMinZ,
                                        caps.clipSpaceSignY, 0, &proj);
                Mat4 viewProj;
                Mat4::multiply(proj, view, &viewProj);
                const Mat4 inv = proj.getInversed();
                std::memcpy(_shadowUBO.data() + UBOShadow::MAT_LIGHT_VIEW_OFFSET, view.m, sizeof(view.m));
                std::memcpy(_shadowUBO.data() + UBOShadow::MAT_LIGHT_VIEW_PROJ_OFFSET, viewProj.m, sizeof(viewProj.m));
                put4(UBOShadow::SHADOW_INV_PROJ_DEPTH_INFO_OFFSET, inv.m[10], inv.m[14], inv.m[11], inv.m[15]);
                put4(UBOShadow::SHADOW_PROJ_DEPTH_INFO_OFFSET, proj.m[10], proj.m[14], proj.m[11], proj.m[15]);
                put4(UBOShadow::SHADOW_PROJ_INFO_OFFSET, proj.m[0], proj.m[5], 1.0F / proj.m[0], 1.0F / proj.m[5]);
                put4(UBOShadow::SHADOW_NEAR_FAR_LINEAR_SATURATION_INFO_OFFSET, 0.1F, spot->getRange(), 0.0F, 0.0F);
                put4(UBOShadow::SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO_OFFSET, mapSize.x, mapSize.y, spot->getShadowPcf(),
                     spot->getShadowBias());
                put4(UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET, 2.0F, packing,
                     spot->getShadowNormalBias(), 0.0F);
                const auto &framebuffers = data->getShadowFramebufferMap();
                auto it = framebuffers.find(light);
                if (it != framebuffers.end() && it->second && !it->second->getColorTextures().empty() &&
                    it->second->getColorTextures()[0] != nullptr) {
                    set->bindTexture(SPOTSHADOWMAP::BINDING, it->second->getColorTextures()[0], 0);
                }
                break;
            }
            default:
                break;
        }
        const Vec4 &shadowColor = shadows->getShadowColor4f();
        put4(UBOShadow::SHADOW_COLOR_OFFSET, shadowColor.x, shadowColor.y, shadowColor.z, shadowColor.w);
        set->update();
        if (gfx::Buffer *buffer = set->getBuffer(UBOShadow::BINDING, 0)) {
            cmdBuffer->updateBuffer(buffer, _shadowUBO.data(), UBOShadow::SIZE);
        }
    }
}

void RenderAdditiveLightQueue::recordCommandBuffer(gfx::Device *device, scene::Camera * /*camera*/,
                                                   gfx::RenderPass *renderPass, gfx::CommandBuffer *cmdBuffer) {
    GlobalDSManager *manager = _pipeline ? _pipeline->getGlobalDSManager() : nullptr;
    if (manager == nullptr || _pipeline->getPipelineUBO() == nullptr) return;
    const uint32_t cameraOffset = _pipeline->getPipelineUBO()->currentCameraOffset();
    for (size_t i = 0; i < _instancedQueues.size() && i < _lightOffsets.size(); ++i) {
        _dynamicOffsets[0] = _lightOffsets[i];
        _instancedQueues[i]->recordCommandBuffer(device, renderPass, cmdBuffer,
                                                 manager->getOrCreateDescriptorSet(_lights[i]), cameraOffset,
                                                 &_dynamicOffsets);
    }
    for (const AdditiveLightPass &lightPass : _lightPasses) {
        scene::SubModel *subModel = lightPass.subModel.get();
        gfx::InputAssembler *ia = subModel ? subModel->getInputAssembler() : nullptr;
        if (ia == nullptr || lightPass.pass == nullptr || lightPass.shader == nullptr) continue;
        gfx::PipelineState *state =
            PipelineStateManager::getOrCreatePipelineState(lightPass.pass, lightPass.shader, ia, renderPass, 0);
        cmdBuffer->bindPipelineState(state);
        cmdBuffer->bindDescriptorSet(materialSet, lightPass.pass->getDescriptorSet());
        cmdBuffer->bindInputAssembler(ia);
        for (size_t j = 0; j < lightPass.dynamicOffsets.size(); ++j) {
            const uint32_t offsets[] = {cameraOffset};
            cmdBuffer->bindDescriptorSet(globalSet, manager->getOrCreateDescriptorSet(lightPass.lights[j]), 1, offsets);
            _dynamicOffsets[0] = lightPass.dynamicOffsets[j];
            cmdBuffer->bindDescriptorSet(localSet, subModel->getDescriptorSet(), _dynamicOffsets);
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
