#include "renderer/pipeline/reflection-probe/ReflectionProbeQueue.h"

#include <algorithm>

#include "base/RenderPhase.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/ProbeCaptures.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/SceneCulling.h"
#include "scene/Camera.h"
#include "scene/MacroPatch.h"
#include "scene/Model.h"
#include "scene/RenderScene.h"
#include "scene/Skybox.h"
#include "scene/SubModel.h"

namespace qz::pipeline {

ReflectionProbeQueue::ReflectionProbeQueue(RenderPipeline *pipeline)
: _pipeline(pipeline),
  _phaseID(getPhaseID("default")),
  _reflectMapPhaseID(getPhaseID("reflect-map")) {}

ReflectionProbeQueue::~ReflectionProbeQueue() {
    resetMacro();
    clear();
}

void ReflectionProbeQueue::clear() {
    _draws.clear();
    _rgbeSubModels.clear();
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
    clear();
    PipelineSceneData *data = _pipeline ? _pipeline->getPipelineSceneData() : nullptr;
    if (data == nullptr || capture.camera == nullptr) return;
    const scene::Skybox *skybox = data->getSkybox();
    if ((capture.clearFlag & SKYBOX_FLAG) != 0 && skybox != nullptr && skybox->isEnabled() &&
        skybox->getModel() != nullptr) {
        add(skybox->getModel());
    }

    const scene::RenderScene *scene = camera ? camera->getScene() : nullptr;
    if (scene != nullptr) {
        const SceneCullingHooks &hooks = getSceneCullingHooks();
        ModelFilter filter;
        filter.layers = capture.visibility;
        filter.orVisFlags = true;
        filter.bakedOnly = true;
        filter.frustum = capture.cube ? nullptr : capture.frustum;
        filter.box = capture.cube ? capture.box : nullptr;
        for (const auto &held : scene->getModels()) {
            const scene::Model *model = held.get();
            if (model == nullptr) continue;
            if (hooks.culledByLod != nullptr && hooks.culledByLod(scene, camera, model)) continue;
            if (keepsModel(filter, *model)) add(model);
        }
    }
    _draws.uploadBuffers(cmdBuffer);
}

void ReflectionProbeQueue::add(const scene::Model *model) {
    if (model == nullptr) return;
    for (const auto &held : model->getSubModels()) {
        scene::SubModel *subModel = held.get();
        if (subModel == nullptr || !subModel->getPasses() || subModel->getPasses()->empty()) continue;
        const auto &passes = *subModel->getPasses();
        const gfx::BlendState &blend = passes[0]->getBlendState();
        if (!blend.targets.empty() && blend.targets[0].blend) continue;

        const auto count = static_cast<uint32_t>(passes.size());
        uint32_t index = firstPassOfPhase(*subModel, _reflectMapPhaseID);
        bool rgbe = false;
        if (index == count) {
            index = firstPassOfPhase(*subModel, _phaseID);
            if (index == count) continue;
            rgbe = true;
        }
        if (rgbe) {
            _patches = subModel->getPatches();
            _patches.push_back(scene::IMacroPatch{kRGBEDefine, MacroValue(true)});
            subModel->onMacroPatchesStateChanged(_patches);
            _rgbeSubModels.emplace_back(subModel);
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
    for (const auto &subModel : _rgbeSubModels) {
        _patches = subModel->getPatches();
        auto it = std::find_if(_patches.begin(), _patches.end(),
                               [](const scene::IMacroPatch &patch) { return patch.name == kRGBEDefine; });
        if (it == _patches.end()) continue;
        _patches.erase(it);
        subModel->onMacroPatchesStateChanged(_patches);
    }
}

} // namespace qz::pipeline
