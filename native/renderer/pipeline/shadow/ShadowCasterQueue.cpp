/*
 * Picks the models that cast into one light's shadow map and records their caster passes.
 * gatherLightPasses looks the light up in the camera's frame view, takes candidates from the CSM
 * layers according to the kind of light, and uploads the instance data; recordCommandBuffer must
 * follow it, inside a render pass.
 */
#include "renderer/pipeline/shadow/ShadowCasterQueue.h"

#include <algorithm>

#include "base/RenderPhase.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/RenderQueue.h"
#include "renderer/pipeline/SceneCulling.h"

namespace qz::pipeline {

ShadowCasterQueue::ShadowCasterQueue(RenderPipeline *pipeline)
: _pipeline(pipeline), _phaseID(getPhaseID("shadow-caster")) {}

ShadowCasterQueue::~ShadowCasterQueue() { clear(); }

void ShadowCasterQueue::clear() { _draws.clear(); }

void ShadowCasterQueue::gatherLightPasses(const scene::Camera *camera, const scene::Light *light,
                                          gfx::CommandBuffer *cmdBuffer, uint32_t level) {
    // Emptied before any test, so an early return cannot leave the casters of the light gathered
    // before.
    clear();
    PipelineSceneData *data = _pipeline ? _pipeline->getPipelineSceneData() : nullptr;
    if (light == nullptr || data == nullptr) return;
    const render::FrameView &view = _pipeline->frameViewOf(camera);
    if (!view.getEnvironment().drawsShadowMaps()) return;
    CSMLayers *layers = data->getCSMLayers();
    const render::LightRecord *record = view.findLight(light);
    const bool casts = record != nullptr && record->shadowEnabled && layers != nullptr;

    if (casts && record->kind == render::LightKind::DIRECTIONAL) {
        // A fixed-area light has one layer of its own and ignores `level`. Otherwise the level is
        // clamped, so MAX_LEVELS or more reads the last layer and never past the array.
        ShadowTransformInfo *layer = record->shadowFixedArea
                                         ? &layers->getSpecialLayer()
                                         : layers->getLayers()[std::min(level, CSMLayers::MAX_LEVELS - 1)].get();
        const render::CameraRecord *seen = camera != nullptr ? view.findCamera(camera) : nullptr;
        // Culling for this layer has to run before its objects are read below. Without a culling
        // camera the layer's list is used as it stands.
        if (seen != nullptr && seen->cullingEnabled) shadowCulling(_pipeline, camera, layer);
        for (const RenderObject &object : layer->getShadowObjects()) add(object.model.get());
    } else if (casts && record->kind == render::LightKind::SPOT && record->frustum != nullptr) {
        // A spot light has no layer: it filters the shared caster list by its own visibility mask
        // and frustum.
        ModelFilter filter;
        filter.layers = record->visibility;
        filter.castersOnly = true;
        filter.frustum = record->frustum;
        for (const RenderObject &object : layers->getCastShadowObjects()) {
            if (object.model && keepsModel(filter, *object.model)) add(object.model.get());
        }
    }
    _draws.uploadBuffers(cmdBuffer);
}

void ShadowCasterQueue::add(const scene::Model *model) {
    if (model != nullptr) _draws.addPhase(*model, _phaseID);
}

void ShadowCasterQueue::recordCommandBuffer(gfx::Device *device, gfx::RenderPass *renderPass,
                                            gfx::CommandBuffer *cmdBuffer) const {
    _draws.recordCommandBuffer(device, renderPass, cmdBuffer);
}

} // namespace qz::pipeline
