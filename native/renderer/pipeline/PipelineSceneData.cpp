#include "renderer/pipeline/PipelineSceneData.h"

#include <cmath>

#include "base/Log.h"
#include "gi/LightProbe.h"
#include "renderer/pipeline/SceneCulling.h"
#include "scene/Octree.h"

namespace qz::pipeline {

PipelineSceneData::PipelineSceneData()
: _csmLayers(std::make_unique<CSMLayers>()),
  _cullingCache(std::make_unique<SceneCullingCache>()),
  _octree(std::make_unique<scene::Octree>()),
  _lightProbes(std::make_unique<gi::LightProbes>()) {}

PipelineSceneData::~PipelineSceneData() {
    for (void *runtime : {static_cast<void *>(&_ambient), static_cast<void *>(&_fog), static_cast<void *>(&_skin),
                          static_cast<void *>(&_postSettings), static_cast<void *>(&_shadows),
                          static_cast<void *>(&_skybox), static_cast<void *>(_octree.get())}) {
        scene::notifyRuntimeReleased(runtime);
    }
}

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

} // namespace qz::pipeline
