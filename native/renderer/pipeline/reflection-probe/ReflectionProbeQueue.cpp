/*
 * Collects and draws what a reflection probe's capture sees. A gather call empties the lists, adds
 * the sky box if the capture clears with it, filters the scene's models and uploads the instance
 * data; recordCommandBuffer then replays the list into the open render pass. Sub-models drawn with
 * their "default" pass carry the RGBE define from add until resetMacro, so a gather is meant to be
 * followed by its recording before the same sub-models are drawn elsewhere.
 */
#include "renderer/pipeline/reflection-probe/ReflectionProbeQueue.h"

#include <algorithm>

#include "base/RenderPhase.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/ModelWalk.h"
#include "renderer/core/PassDraws.h"
#include "renderer/core/ProbeCaptures.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/SceneCulling.h"

namespace qz::pipeline {

ReflectionProbeQueue::ReflectionProbeQueue(RenderPipeline *pipeline)
: _pipeline(pipeline),
  _phaseID(getPhaseID("default")),
  _reflectMapPhaseID(getPhaseID("reflect-map")) {}

ReflectionProbeQueue::~ReflectionProbeQueue() {
    // The flags come off first: resetMacro walks bare pointers, and clear drops the references in
    // `_rgbeHeld` that keep those sub-models alive.
    resetMacro();
    clear();
}

void ReflectionProbeQueue::clear() {
    _draws.clear();
    _rgbeSubModels.clear();
    _rgbeHeld.clear();
}

void ReflectionProbeQueue::gatherRenderObjects(const scene::Camera *camera, gfx::CommandBuffer *cmdBuffer,
                                               const scene::ReflectionProbe *probe) {
    if (probe == nullptr) return;
    render::ProbeCaptureRecord capture;
    render::packProbeCapture(probe, nullptr, capture);
    gatherRenderObjects(camera, cmdBuffer, capture);
}

void ReflectionProbeQueue::gatherRenderObjects(const scene::Camera *camera, gfx::CommandBuffer *cmdBuffer,
                                               const render::ProbeCaptureRecord &capture) {
    if (capture.probe == nullptr) return;
    // A null probe has returned above with the former lists kept. From here on the lists are
    // empty, so a missing pipeline, scene data or camera leaves nothing to draw.
    clear();
    PipelineSceneData *data = _pipeline ? _pipeline->getPipelineSceneData() : nullptr;
    if (data == nullptr || capture.camera == nullptr) return;
    if ((capture.clearFlag & SKYBOX_FLAG) != 0) add(render::enabledModelOf(data->getSkybox()));

    const render::SceneModels scene = render::sceneModelsOf(camera);
    if (scene.scene != nullptr) {
        const SceneCullingHooks &hooks = getSceneCullingHooks();
        ModelFilter filter;
        filter.layers = capture.visibility;
        filter.orVisFlags = true;
        filter.bakedOnly = true;
        // A cube capture is filtered by its box and not by a frustum; a planar one is filtered by
        // its frustum alone.
        filter.frustum = capture.cube ? nullptr : capture.frustum;
        filter.box = capture.cube ? capture.box : nullptr;
        for (const auto &held : *scene.models) {
            const scene::Model *model = held.get();
            if (model == nullptr) continue;
            if (hooks.culledByLod != nullptr && hooks.culledByLod(scene.scene, camera, model)) continue;
            if (keepsModel(filter, *model)) add(model);
        }
    }
    _draws.uploadBuffers(cmdBuffer);
}

void ReflectionProbeQueue::add(const scene::Model *model) {
    if (model == nullptr) return;
    const uint32_t subModels = render::subModelCountOf(*model);
    for (uint32_t i = 0; i < subModels; ++i) {
        scene::SubModel *subModel = render::subModelOf(*model, i);
        const uint32_t count = subModel != nullptr ? render::passCountOf(*subModel) : 0;
        if (count == 0) continue;
        // The first target of pass 0 decides for the whole sub-model: if it blends, no pass of the
        // sub-model is captured.
        const gfx::BlendState &blend = *render::pipelineStatesOf(render::passOf(*subModel, 0)).blendState;
        if (!blend.targets.empty() && blend.targets[0].blend) continue;

        // firstPassOfPhase answers the pass count when no pass matches. With passes {default,
        // reflect-map} the index is 1 and no define is set; with {default} alone the first search
        // gives 1, equal to the count, and the second gives 0 with `rgbe` true.
        uint32_t index = firstPassOfPhase(*subModel, _reflectMapPhaseID);
        bool rgbe = false;
        if (index == count) {
            index = firstPassOfPhase(*subModel, _phaseID);
            if (index == count) continue;
            rgbe = true;
        }
        if (rgbe) {
            render::setMacroFlag(*subModel, kRGBEDefine, true);
            _rgbeSubModels.push_back(subModel);
            _rgbeHeld.emplace_back(render::refCountedOf(subModel));
        }
        _draws.add(subModel, index);
    }
}

void ReflectionProbeQueue::recordCommandBuffer(gfx::Device *device, gfx::RenderPass *renderPass,
                                               gfx::CommandBuffer *cmdBuffer) {
    _draws.recordCommandBuffer(device, renderPass, cmdBuffer);
    resetMacro();
    _draws.getInstancedQueue()->clear();
}

void ReflectionProbeQueue::resetMacro() {
    for (scene::SubModel *subModel : _rgbeSubModels) render::setMacroFlag(*subModel, kRGBEDefine, false);
}

} // namespace qz::pipeline
