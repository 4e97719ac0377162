/*
 * Gathers and records two kinds of extra draws: casters flattened into planar shadows, and
 * repeated draws of a model for the punctual lights that reach it. Both queues work in the same
 * order: gathering clears the old contents, culls, fills and uploads, and recording later replays
 * the result inside a render pass. In the light queue a light's index in _validPunctualLights ties
 * the data together: its packed record, its slot in the light buffer, its dynamic offset and its
 * instanced queue share that index. Each light's shadow block sits in a descriptor set kept by the
 * global descriptor-set manager.
 */
#include "renderer/pipeline/forward/ForwardQueues.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/RenderPhase.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/ForwardDraws.h"
#include "renderer/core/FrameView.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/core/InstancedDraws.h"
#include "renderer/core/ModelWalk.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/pipeline/PipelineUBO.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/SceneCulling.h"

namespace qz::pipeline {

namespace {

// The visibility bit of cameras that see planar shadows.
constexpr uint32_t kPlanarShadowVisibility = 1U << 30U;

} // namespace

PlanarShadowQueue::PlanarShadowQueue(RenderPipeline *pipeline)
: _pipeline(pipeline), _phaseID(getPhaseID("planar-shadow")) {}

PlanarShadowQueue::~PlanarShadowQueue() = default;

// A missing pipeline or missing scene data is passed on as null shadows. The gathering code relies
// on a true result to mean that pipeline, scene data and shadows all exist, since it dereferences
// them without another check.
bool PlanarShadowQueue::planarShadowsOn() const {
    PipelineSceneData *data = _pipeline ? _pipeline->getPipelineSceneData() : nullptr;
    return render::planarShadowsOn(data ? data->getShadows() : nullptr);
}

void PlanarShadowQueue::gatherShadowPasses(scene::Camera *camera, gfx::CommandBuffer *cmdBuffer) {
    // Clearing comes before the early returns, so a frame that gathers nothing leaves an empty
    // queue and not the previous frame's casters.
    clear();
    if (!planarShadowsOn() || camera == nullptr) return;
    const render::CameraRecord &seen = _pipeline->cameraRecord(camera);
    const render::SceneModels scene = render::sceneModelsOf(camera);
    // Planar shadows need a main light to project from, and the camera must have the planar-shadow
    // bit, 1 << 30, in its visibility.
    if (scene.scene == nullptr || seen.mainLight == nullptr || (seen.visibility & kPlanarShadowVisibility) == 0) {
        return;
    }
    scene::Shadows &shadows = *_pipeline->getPipelineSceneData()->getShadows();
    const SceneCullingHooks &hooks = getSceneCullingHooks();
    for (const auto &held : *scene.models) {
        const scene::Model *model = held.get();
        // The level-of-detail hook is optional; with none installed, no model is dropped here.
        if (hooks.culledByLod != nullptr && hooks.culledByLod(scene.scene, camera, model)) continue;
        // A caster draws when its bounds, projected onto the plane, reach into the camera's frustum.
        if (!render::castsPlanarShadowInto(*model, shadows, seen.frustum)) continue;
        const uint32_t subModelCount = render::subModelCountOf(*model);
        for (uint32_t i = 0; i < subModelCount; ++i) {
            scene::SubModel *subModel = render::subModelOf(*model, i);
            if (subModel == nullptr) continue;
            // The pass count doubles as the "not found" value: a submodel with 3 passes, none of
            // them in the planar-shadow phase, gives 3.
            const uint32_t found = firstPassOfPhase(*subModel, _phaseID);
            if (found == render::passCountOf(*subModel)) {
                // Without a pass of its own the caster is flattened by the shadows' material.
                const render::PlanarShadowFallback fallback = render::planarShadowFallbackOf(shadows, *subModel);
                _draws.addPlain(subModel, fallback.pass, fallback.shader);
                continue;
            }
            _draws.add(subModel, found);
        }
    }
    // The upload waits until all casters are in, so it covers everything the loop added.
    _draws.uploadBuffers(cmdBuffer);
}

void PlanarShadowQueue::recordCommandBuffer(gfx::Device *device, gfx::RenderPass *renderPass,
                                            gfx::CommandBuffer *cmdBuffer, uint32_t subpassID) const {
    // The switch is tested again here, so shadows turned off between gathering and recording draw
    // nothing.
    if (planarShadowsOn()) _draws.recordCommandBuffer(device, renderPass, cmdBuffer, subpassID);
}

void PlanarShadowQueue::clear() { _draws.clear(); }

// Without a device no buffer is made and the stride falls back to an alignment of 1;
// gatherLightPasses then stops at its buffer check.
RenderAdditiveLightQueue::RenderAdditiveLightQueue(RenderPipeline *pipeline)
: _phaseID(getPhaseID("forward-add")), _pipeline(pipeline) {
    gfx::Device *device = pipeline ? pipeline->getDevice() : nullptr;
    const uint32_t alignment = device ? std::max(1U, device->getCapabilities().uboOffsetAlignment) : 1U;
    _lightBufferStride = strideFor(alignment);
    // The stride is in bytes and this count in floats, so the CPU array has the same layout as the
    // GPU buffer: a stride of 256 is 64 floats.
    _lightBufferElementCount = _lightBufferStride / 4;
    if (device) {
        _lightBuffer = device->createBuffer(gfx::BufferInfo{
            gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST,
            gfx::MemoryUsageBit::HOST | gfx::MemoryUsageBit::DEVICE, _lightBufferCount * _lightBufferStride,
            _lightBufferStride});
        // The view covers just the first slot. Draws reach the other lights by adding a dynamic
        // offset, so one binding serves them all.
        _firstLightBufferView = device->createBuffer(gfx::BufferViewInfo{_lightBuffer.get(), 0, kLightSlotBytes});
    }
    _lightBufferData.resize(static_cast<size_t>(_lightBufferElementCount) * _lightBufferCount);
    // There is a single dynamic offset, the light's slot in the local set, and recording
    // overwrites it before each use.
    _dynamicOffsets.resize(1, 0);
}

// The view refers to the buffer, so it is destroyed first.
RenderAdditiveLightQueue::~RenderAdditiveLightQueue() {
    clear();
    if (_firstLightBufferView) _firstLightBufferView->destroy();
    if (_lightBuffer) _lightBuffer->destroy();
}

// Rounds the slot size up to the next multiple of the alignment, because dynamic offsets must be
// aligned. For example, 80 bytes at an alignment of 256 give (80 + 255) / 256 = 1, so 256. An
// alignment of 0 is treated as 1 to avoid dividing by zero.
uint32_t RenderAdditiveLightQueue::strideFor(uint32_t alignment) {
    alignment = std::max(alignment, 1U);
    return ((kLightSlotBytes + alignment - 1) / alignment) * alignment;
}

// Packs the lights and uploads their data first, then goes over the render objects and queues a
// draw for each pass and light that meet. The queue is cleared up front, so each early return
// leaves nothing to record.
void RenderAdditiveLightQueue::gatherLightPasses(const scene::Camera *camera, gfx::CommandBuffer *cmdBuffer) {
    clear();
    PipelineSceneData *data = _pipeline ? _pipeline->getPipelineSceneData() : nullptr;
    if (data == nullptr || camera == nullptr || cmdBuffer == nullptr || !_lightBuffer) return;
    _validPunctualLights = data->getValidPunctualLights();
    if (_validPunctualLights.empty()) return;
    const render::FrameView &view = _pipeline->frameViewOf(camera);
    const render::CameraRecord &seen = *view.findCamera(camera);
    // The lights are packed here, not looked up in the view: a valid light need not be one of its scene's.
    _lightRecords.resize(_validPunctualLights.size());
    for (size_t i = 0; i < _validPunctualLights.size(); ++i) {
        _lightRecords[i] = render::LightRecord{};
        scene::packLight(*_validPunctualLights[i], _lightRecords[i]);
    }

    // This must come before the loop below: it may grow the light buffer and replace the view that
    // the loop binds into the local sets.
    updateLightBuffer(seen, view.getEnvironment(), cmdBuffer);
    updateShadowBlocks(seen, view.getEnvironment(), cmdBuffer);

    for (const RenderObject &object : data->getRenderObjects()) {
        const scene::Model *model = object.model.get();
        // The lights' visibility test needs the model's layer: a model without a node is lit by none of them.
        uint32_t layer = 0;
        const geometry::AABB *bounds = nullptr;
        if (model == nullptr || !render::layerAndBoundsOf(*model, layer, bounds)) continue;
        _modelPasses.clear();
        render::firstPassesOfPhase(*model, _phaseID, _modelPasses);
        if (_modelPasses.empty()) continue;
        lightIndicesOf(bounds);
        if (_lightIndices.empty()) continue;
        for (const render::PhasePassDraw &pass : _modelPasses) {
            // Submodels flagged as blending in their first pass get no additive light draws.
            if (pass.firstPassBlends) continue;
            if (gfx::DescriptorSet *local = pass.draw.localSet) {
                // The set gets the first slot's view whichever lights apply; recording shifts it
                // to the right slot with the dynamic offset.
                local->bindBuffer(UBOForwardLight::BINDING, _firstLightBufferView.get(), 0);
                local->update();
            }
            addSubModel(pass, layer);
        }
    }

    // Both lists cover all valid lights, not just those that touched something, so their indices
    // match those of the instanced queues.
    for (size_t i = 0; i < _validPunctualLights.size(); ++i) {
        _lights.push_back(_validPunctualLights[i]);
        _lightOffsets.push_back(static_cast<uint32_t>(i) * _lightBufferStride);
    }
    // Instances are merged while the objects are walked, so the buffers can be uploaded only after
    // the loop has finished.
    for (const auto &queue : _instancedQueues) queue->uploadBuffers(cmdBuffer);
}

// Refills _lightIndices with the lights that can reach the bounds. A model without bounds cannot
// be tested and takes every light, as does a light of a kind the switch does not list.
void RenderAdditiveLightQueue::lightIndicesOf(const geometry::AABB *bounds) {
    _lightIndices.clear();
    for (size_t i = 0; i < _lightRecords.size(); ++i) {
        const render::LightRecord *light = &_lightRecords[i];
        bool touches = true;
        if (bounds != nullptr) {
            switch (light->kind) {
                case render::LightKind::SPHERE:
                case render::LightKind::POINT:
                case render::LightKind::RANGED_DIRECTIONAL: touches = bounds->overlapsAABB(light->bounds); break;
                // The box test runs first and spares the costlier frustum test for most misses. A
                // spot light without a frustum touches no bounded model.
                case render::LightKind::SPOT:
                    touches = light->frustum != nullptr && bounds->overlapsAABB(light->bounds) &&
                              bounds->overlapsFrustum(*light->frustum);
                    break;
                default: break;
            }
        }
        if (touches) _lightIndices.push_back(static_cast<uint32_t>(i));
    }
}

// Queues one pass for the lights left in _lightIndices. Scheme 0 makes a single entry that lists
// its lights, scheme 1 merges the submodel into one instanced buffer per light, and other schemes
// add nothing.
void RenderAdditiveLightQueue::addSubModel(const render::PhasePassDraw &pass, uint32_t layer) {
    const uint32_t scheme = pass.batchingScheme;
    AdditiveLightPass lightPass;
    if (scheme == 0) {
        lightPass.subModel = render::refCountedOf(pass.subModel);
        lightPass.pass = pass.draw.pass;
        lightPass.shader = pass.draw.shader;
        lightPass.inputAssembler = pass.draw.inputAssembler;
        lightPass.localSet = pass.draw.localSet;
    }
    for (uint32_t index : _lightIndices) {
        // Every bit of the model's layer must be in the light's visibility: layer 0b0100 passes
        // with visibility 0b0110, while layer 0b0101 does not.
        if ((layer & _lightRecords[index].visibility) != layer) continue;
        if (scheme == 0) {
            // The offset and the light are pushed together, since recording reads both lists with
            // the same index.
            lightPass.dynamicOffsets.push_back(index * _lightBufferStride);
            lightPass.lights.push_back(_validPunctualLights[index]);
        } else if (scheme == 1) {
            // The light's index is part of the key, so instances lit by different lights end up in
            // different buffers.
            InstancedBuffer *buffer = render::instancedBufferOf(pass.pass, index);
            render::mergeInstances(*buffer, pass.subModel, pass.passIndex);
            while (_instancedQueues.size() <= index) _instancedQueues.emplace_back(new RenderInstancedQueue());
            // The queue list has been grown to reach this index. Lights below it that touched
            // nothing instanced have empty queues, which keeps position equal to light index.
            _instancedQueues[index]->add(buffer);
        }
    }
    if (scheme == 0) _lightPasses.push_back(std::move(lightPass));
}

// Writes one slot per light and uploads the array. The capacity only grows, and does so to a power
// of two: 5 lights give room for 8, so a sixth needs no new allocation.
void RenderAdditiveLightQueue::updateLightBuffer(const render::CameraRecord &camera,
                                                 const render::EnvironmentRecord &environment,
                                                 gfx::CommandBuffer *cmdBuffer) {
    const auto count = static_cast<uint32_t>(_validPunctualLights.size());
    if (_lightBufferCount < count) {
        _lightBufferCount = std::bit_ceil(count);
        _lightBuffer->resize(_lightBufferCount * _lightBufferStride);
        _lightBufferData.resize(static_cast<size_t>(_lightBufferCount) * _lightBufferElementCount);
        // The old view was made for the buffer before its resize, so it is replaced by one made on
        // the resized buffer.
        if (_firstLightBufferView) _firstLightBufferView->destroy();
        _firstLightBufferView =
            _pipeline->getDevice()->createBuffer(gfx::BufferViewInfo{_lightBuffer.get(), 0, kLightSlotBytes});
    }
    const bool hdr = _pipeline->getPipelineSceneData()->isHDR();
    for (uint32_t i = 0; i < count; ++i) {
        writeLightSlot(_lightRecords[i], _lightBufferData.data() + static_cast<size_t>(i) * _lightBufferElementCount,
                       hdr, camera.exposure, environment);
    }
    // The whole capacity is uploaded, including slots past the current count; no dynamic offset
    // points at those.
    cmdBuffer->updateBuffer(_lightBuffer.get(), _lightBufferData.data(), _lightBufferCount * _lightBufferStride);
}

// Fills one slot of floats: position in 0 to 2, the kind code in 3, colour in 4 to 6 and luminance
// in 7, with the rest depending on the kind. A kind the switch does not list gets its colour only.
// The shader reads these positions, so they must change together with it.
void RenderAdditiveLightQueue::writeLightSlot(const render::LightRecord &light, float *slot, bool hdr, float exposure,
                                              const render::EnvironmentRecord &environment) const {
    const auto put3 = [slot](uint32_t at, const Vec3 &v) {
        slot[at] = v.x;
        slot[at + 1] = v.y;
        slot[at + 2] = v.z;
    };
    put3(4, light.color);
    // In HDR the luminance is scaled by exposure and light meter: 500 at an exposure of 0.01 and a
    // meter scale of 2 gives 10. In LDR the stored value is used as it is.
    const float scale = hdr ? exposure * _lightMeterScale : 1.0F;
    const float luminance = hdr ? light.luminanceHDR * scale : light.luminanceLDR;
    switch (light.kind) {
        case render::LightKind::SPHERE:
        case render::LightKind::POINT: {
            const bool sphere = light.kind == render::LightKind::SPHERE;
            put3(0, light.position);
            // The kind codes are 1 for sphere, 2 for spot, 3 for point and 4 for ranged
            // directional. updateShadowBlocks writes the same codes for sphere, point and spot.
            slot[3] = sphere ? 1.0F : 3.0F;
            slot[7] = luminance;
            slot[8] = sphere ? light.size : 0.0F;
            slot[9] = light.range;
            slot[10] = 0.0F;
            slot[11] = 0.0F;
            break;
        }
        case render::LightKind::SPOT: {
            put3(0, light.position);
            slot[3] = 2.0F;
            slot[7] = luminance;
            slot[8] = light.size;
            slot[9] = light.range;
            slot[10] = light.spotAngle;
            // This flag is 1 only when scene and light both enable shadows and the type is shadow
            // map; planar shadows leave it 0.
            slot[11] = environment.shadowsEnabled && light.shadowEnabled &&
                               environment.shadowType == render::kShadowTypeShadowMap
                           ? 1.0F
                           : 0.0F;
            put3(12, light.direction);
            put3(16, Vec3(0.0F, 0.0F, 0.0F));
            slot[19] = light.angleAttenuationStrength;
            break;
        }
        case render::LightKind::RANGED_DIRECTIONAL: {
            put3(0, light.position);
            slot[3] = 4.0F;
            slot[7] = luminance;
            put3(8, light.right);
            slot[11] = 0.0F;
            put3(12, light.direction);
            slot[15] = 0.0F;
            // Half extents are stored, so a scale of (4, 2, 6) becomes (2, 1, 3).
            put3(16, Vec3(light.scale.x * 0.5F, light.scale.y * 0.5F, light.scale.z * 0.5F));
            slot[19] = 0.0F;
            break;
        }
        default:
            break;
    }
}

// Fills and uploads a shadow block for each valid light, into the descriptor set that recording
// later binds as the global set for that light's draws. One scratch array, _shadowUBO, is reused
// for all of them.
void RenderAdditiveLightQueue::updateShadowBlocks(const render::CameraRecord &camera,
                                                  const render::EnvironmentRecord &environment,
                                                  gfx::CommandBuffer *cmdBuffer) {
    GlobalDSManager *manager = _pipeline->getGlobalDSManager();
    gfx::Device *device = _pipeline->getDevice();
    if (manager == nullptr || device == nullptr) return;
    PipelineSceneData *data = _pipeline->getPipelineSceneData();
    const scene::Shadows *shadows = data->getShadows();
    // The value is 1 on devices that cannot render to the float format, and 0 elsewhere.
    const float packing = supportsFloatRenderFormat(device) ? 0.0F : 1.0F;
    const bool mainLight = camera.mainLight != nullptr;
    const Vec2 &mapSize = environment.shadowMapSize;
    const auto put4 = [this](uint32_t at, float x, float y, float z, float w) {
        _shadowUBO[at] = x;
        _shadowUBO[at + 1] = y;
        _shadowUBO[at + 2] = z;
        _shadowUBO[at + 3] = w;
    };

    for (size_t i = 0; i < _validPunctualLights.size(); ++i) {
        const scene::Light *light = _validPunctualLights[i];
        const render::LightRecord *record = &_lightRecords[i];
        gfx::DescriptorSet *set = manager->getOrCreateDescriptorSet(light);
        if (set == nullptr) continue;
        // The scratch array still holds the previous light's block, so it is zeroed before the
        // fields of this kind are written.
        _shadowUBO.fill(0.0F);
        switch (record->kind) {
            case render::LightKind::SPHERE:
            case render::LightKind::POINT:
                if (mainLight) PipelineUBO::fillPlanarShadowPlane(shadows, _shadowUBO.data());
                put4(UBOShadow::SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO_OFFSET, mapSize.x, mapSize.y, 1.0F, 0.0F);
                put4(UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET,
                     record->kind == render::LightKind::SPHERE ? 1.0F : 3.0F, packing, 0.0F, 0.0F);
                break;
            case render::LightKind::SPOT: {
                if (mainLight) PipelineUBO::fillPlanarShadowPlane(shadows, _shadowUBO.data());
                // The view matrix is the inverse of the light's world matrix, taking world space
                // into the light's own space.
                const Mat4 view = record->worldMatrix != nullptr ? record->worldMatrix->getInversed() : Mat4();
                const gfx::DeviceCaps &caps = device->getCapabilities();
                Mat4 proj;
                // The aspect ratio is 1, and the device's clip-space depth range and y sign go in
                // so that the matrix fits the graphics API in use.
                Mat4::createPerspective(record->angle, 1.0F, 0.001F, record->range, true, caps.clipSpaceMinZ,
                                        caps.clipSpaceSignY, 0, &proj);
                Mat4 viewProj;
                Mat4::multiply(proj, view, &viewProj);
                const Mat4 inv = proj.getInversed();
                std::memcpy(_shadowUBO.data() + UBOShadow::MAT_LIGHT_VIEW_OFFSET, view.m, sizeof(view.m));
                std::memcpy(_shadowUBO.data() + UBOShadow::MAT_LIGHT_VIEW_PROJ_OFFSET, viewProj.m, sizeof(viewProj.m));
                // Only the four entries that map depth are passed on, from the inverse here and
                // from the projection itself on the next line.
                put4(UBOShadow::SHADOW_INV_PROJ_DEPTH_INFO_OFFSET, inv.m[10], inv.m[14], inv.m[11], inv.m[15]);
                put4(UBOShadow::SHADOW_PROJ_DEPTH_INFO_OFFSET, proj.m[10], proj.m[14], proj.m[11], proj.m[15]);
                // The reciprocals are stored next to the x and y scales, so undoing the projection
                // needs no division.
                put4(UBOShadow::SHADOW_PROJ_INFO_OFFSET, proj.m[0], proj.m[5], 1.0F / proj.m[0], 1.0F / proj.m[5]);
                put4(UBOShadow::SHADOW_NEAR_FAR_LINEAR_SATURATION_INFO_OFFSET, 0.1F, record->range, 0.0F, 0.0F);
                put4(UBOShadow::SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO_OFFSET, mapSize.x, mapSize.y, record->shadowPcf,
                     record->shadowBias);
                put4(UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET, 2.0F, packing, record->shadowNormalBias,
                     0.0F);
                const auto &framebuffers = data->getShadowFramebufferMap();
                auto it = framebuffers.find(light);
                // Not every spot light has a shadow map. Without a usable colour texture the
                // binding is left as it was.
                if (it != framebuffers.end() && it->second && !it->second->getColorTextures().empty() &&
                    it->second->getColorTextures()[0] != nullptr) {
                    set->bindTexture(SPOTSHADOWMAP::BINDING, it->second->getColorTextures()[0], 0);
                }
                break;
            }
            default:
                break;
        }
        const Vec4 &shadowColor = render::shadowColorOf(*shadows);
        put4(UBOShadow::SHADOW_COLOR_OFFSET, shadowColor.x, shadowColor.y, shadowColor.z, shadowColor.w);
        set->update();
        if (gfx::Buffer *buffer = set->getBuffer(UBOShadow::BINDING, 0)) {
            cmdBuffer->updateBuffer(buffer, _shadowUBO.data(), UBOShadow::SIZE);
        }
    }
}

// Draws the instanced queues light by light, then the single passes once for each of their lights.
// Both take the camera's offset for the global set and the light's offset for the local set.
void RenderAdditiveLightQueue::recordCommandBuffer(gfx::Device *device, scene::Camera * /*camera*/,
                                                   gfx::RenderPass *renderPass, gfx::CommandBuffer *cmdBuffer) {
    GlobalDSManager *manager = _pipeline ? _pipeline->getGlobalDSManager() : nullptr;
    if (manager == nullptr || _pipeline->getPipelineUBO() == nullptr) return;
    const uint32_t cameraOffset = _pipeline->getPipelineUBO()->currentCameraOffset();
    // Instanced queue i belongs to light i, so the offset and descriptor set are taken at the same
    // index.
    for (size_t i = 0; i < _instancedQueues.size() && i < _lightOffsets.size(); ++i) {
        _dynamicOffsets[0] = _lightOffsets[i];
        _instancedQueues[i]->recordCommandBuffer(device, renderPass, cmdBuffer,
                                                 manager->getOrCreateDescriptorSet(_lights[i]), cameraOffset,
                                                 &_dynamicOffsets);
    }
    for (const AdditiveLightPass &lightPass : _lightPasses) {
        gfx::InputAssembler *ia = lightPass.subModel ? lightPass.inputAssembler : nullptr;
        if (ia == nullptr || lightPass.pass == nullptr || lightPass.shader == nullptr) continue;
        gfx::PipelineState *state =
            PipelineStateManager::getOrCreatePipelineState(lightPass.pass, lightPass.shader, ia, renderPass, 0);
        cmdBuffer->bindPipelineState(state);
        cmdBuffer->bindDescriptorSet(materialSet, render::bindingOf(lightPass.pass).descriptorSet);
        cmdBuffer->bindInputAssembler(ia);
        // Pipeline state, material set and input assembler stay bound across the lights. Only the
        // global set and the local offset change, so a pass reached by three lights is drawn three
        // times.
        for (size_t j = 0; j < lightPass.dynamicOffsets.size(); ++j) {
            const uint32_t offsets[] = {cameraOffset};
            cmdBuffer->bindDescriptorSet(globalSet, manager->getOrCreateDescriptorSet(lightPass.lights[j]), 1, offsets);
            // This selects the light's slot within the buffer: with a stride of 256, the light at
            // index 2 is read from byte 512.
            _dynamicOffsets[0] = lightPass.dynamicOffsets[j];
            cmdBuffer->bindDescriptorSet(localSet, lightPass.localSet, _dynamicOffsets);
            cmdBuffer->draw(ia);
        }
    }
}

// The queues are emptied before the list lets go of them. The light buffer, its view and the CPU
// array are kept, so their capacity carries over to the next frame.
void RenderAdditiveLightQueue::clear() {
    for (const auto &queue : _instancedQueues) queue->clear();
    _instancedQueues.clear();
    _lightPasses.clear();
    _lightOffsets.clear();
    _lights.clear();
}

} // namespace qz::pipeline
