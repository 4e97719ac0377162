#include "renderer/pipeline/PipelineSceneData.h"

#include <cmath>
#include <utility>

#include "base/Log.h"
#include "gi/LightProbe.h"
#include "renderer/pipeline/SceneCulling.h"
#include "scene/Ambient.h"
#include "scene/Fog.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/Octree.h"
#include "scene/PostSettings.h"
#include "scene/SettingsAttachment.h"
#include "scene/Shadows.h"
#include "scene/Skybox.h"

namespace qz::pipeline {

PipelineSceneData::PipelineSceneData()
: _fog(std::make_unique<scene::Fog>()),
  _ambient(std::make_unique<scene::Ambient>()),
  _shadows(std::make_unique<scene::Shadows>()),
  _skybox(std::make_unique<scene::Skybox>()),
  _csmLayers(std::make_unique<CSMLayers>()),
  _cullingCache(std::make_unique<SceneCullingCache>()),
  _octree(std::make_unique<scene::Octree>()),
  _lightProbes(std::make_unique<gi::LightProbes>()),
  _skin(std::make_unique<scene::Skin>()),
  _postSettings(std::make_unique<scene::PostSettings>()) {}

PipelineSceneData::~PipelineSceneData() {
    for (void *runtime : {static_cast<void *>(_ambient.get()), static_cast<void *>(_fog.get()),
                          static_cast<void *>(_skin.get()), static_cast<void *>(_postSettings.get()),
                          static_cast<void *>(_shadows.get()), static_cast<void *>(_skybox.get()),
                          static_cast<void *>(_octree.get())}) {
        scene::notifyRuntimeReleased(runtime);
    }
}

void PipelineSceneData::setRenderObjects(std::vector<RenderObject> objects) { _renderObjects = std::move(objects); }

std::vector<RenderObject> PipelineSceneData::takeRenderObjects() { return std::exchange(_renderObjects, {}); }

void PipelineSceneData::addRenderObject(const RenderObject &object) { _renderObjects.push_back(object); }

void PipelineSceneData::clearRenderObjects() { _renderObjects.clear(); }

void PipelineSceneData::setStandardSkinModel(scene::Model *model) { _standardSkinModel = model; }

void PipelineSceneData::setSkinMaterialModel(scene::Model *model) { _skinMaterialModel = model; }

void PipelineSceneData::destroy() {
    _shadowFrameBufferMap.clear();
    _validPunctualLights.clear();
    _standardSkinModel = nullptr;
    _skinMaterialModel = nullptr;
}

// A zero, negative or non-finite scale would make the screen scale infinite and the render targets empty or huge.
void PipelineSceneData::setShadingScale(float value) {
    if (!std::isfinite(value) || value <= 0.0F) {
        QZ_LOGW("shadingScale %g refused: it must be a positive number; %g kept", static_cast<double>(value),
                static_cast<double>(_shadingScale));
        return;
    }
    _shadingScale = value;
}

// The shadow layers' record lists, here beside the scene data's own: their copies count the models.
void ShadowTransformInfo::setShadowObjects(std::vector<RenderObject> objects) { _shadowObjects = std::move(objects); }

void ShadowTransformInfo::addShadowObject(const RenderObject &object) { _shadowObjects.push_back(object); }

void ShadowTransformInfo::clearShadowObjects() { _shadowObjects.clear(); }

} // namespace qz::pipeline
