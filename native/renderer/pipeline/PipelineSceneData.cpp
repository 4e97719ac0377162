/*
 * Builds the settings objects once, announces the release of most of them before they die, and
 * stores the lists of render objects, lights and shadow framebuffers that other code fills and
 * reads. The rest serves the cascaded shadow layers: it packs the scene's camera, main light and
 * shadow settings into plain records and hands them to the record-taking overloads of update and
 * createMatrix. Control runs back to the scene in one place, where CSMLayers::update answers the
 * light's request for new splits.
 */
#include "renderer/pipeline/PipelineSceneData.h"

#include <cmath>
#include <utility>

#include "base/Log.h"
#include "gi/LightProbe.h"
#include "renderer/core/FrameView.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/pipeline/SceneCulling.h"
#include "scene/Ambient.h"
#include "scene/Camera.h"
#include "scene/CascadeRecords.h"
#include "scene/Fog.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/Octree.h"
#include "scene/PostSettings.h"
#include "scene/RenderScene.h"
#include "scene/Root.h"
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
    // The body runs before the members are destroyed, so each address still belongs to a live
    // object while its viewers are told. The shadow layers, the culling cache and the light probes
    // are not announced.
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

// Keeps the vector's capacity, so a refill need not allocate again; takeRenderObjects gives the
// storage away instead.
void PipelineSceneData::clearRenderObjects() { _renderObjects.clear(); }

void PipelineSceneData::setValidPunctualLights(std::vector<const scene::Light *> lights) {
    _validPunctualLights = std::move(lights);
}

// The list holds plain pointers and does not keep a light alive, so a light has to leave it before
// it is destroyed. Adding the same light twice lists it twice.
void PipelineSceneData::addValidPunctualLight(const scene::Light *light) { _validPunctualLights.push_back(light); }

void PipelineSceneData::clearValidPunctualLights() { _validPunctualLights.clear(); }

void PipelineSceneData::setShadowFramebuffer(const scene::Light *light, gfx::Framebuffer *framebuffer) {
    // The entry is made on first use; assigning over an older framebuffer drops the reference the
    // map held on it. The light is only a key and is not kept alive.
    _shadowFrameBufferMap[light] = framebuffer;
}

void PipelineSceneData::eraseShadowFramebuffer(const scene::Light *light) { _shadowFrameBufferMap.erase(light); }

void PipelineSceneData::setStandardSkinModel(scene::Model *model) { _standardSkinModel = model; }

void PipelineSceneData::setSkinMaterialModel(scene::Model *model) { _skinMaterialModel = model; }

void PipelineSceneData::destroy() {
    // Clearing the map drops its references to the framebuffers, and the null assignments below do
    // the same for the models. The render objects are left as they are.
    _shadowFrameBufferMap.clear();
    _validPunctualLights.clear();
    _standardSkinModel = nullptr;
    _skinMaterialModel = nullptr;
}

// A zero, negative or non-finite scale would make the screen scale infinite and the render targets empty or huge.
void PipelineSceneData::setShadingScale(float value) {
    // NaN compares false with everything, so the second test alone would let it through; isfinite
    // stops it along with both infinities.
    if (!std::isfinite(value) || value <= 0.0F) {
        QZ_LOGW("shadingScale %g refused: it must be a positive number; %g kept", static_cast<double>(value),
                static_cast<double>(_shadingScale));
        return;
    }
    _shadingScale = value;
}

// The shadow layers' record lists, here beside the scene data's own: their copies count the models, and so do the
// layers' making and dropping.
ShadowTransformInfo::ShadowTransformInfo(uint32_t level) : _level(level) {
    const int32_t kind = geometry::toInt(geometry::ShapeType::FRUSTUM_ACCURATE);
    _validFrustum.setType(kind);
    _splitFrustum.setType(kind);
    _lightViewFrustum.setType(kind);
}

ShadowTransformInfo::~ShadowTransformInfo() = default;

// Every layer exists from the start, however many cascades the light asks for, so any index below
// MAX_LEVELS names a real layer.
CSMLayers::CSMLayers() : _specialLayer(std::make_unique<ShadowTransformInfo>(1)) {
    for (uint32_t i = 0; i < MAX_LEVELS; ++i) _layers[i] = std::make_unique<CSMLayerInfo>(i);
}

void ShadowTransformInfo::setShadowObjects(std::vector<RenderObject> objects) { _shadowObjects = std::move(objects); }

void ShadowTransformInfo::addShadowObject(const RenderObject &object) { _shadowObjects.push_back(object); }

void ShadowTransformInfo::clearShadowObjects() { _shadowObjects.clear(); }

// The cascades' scene side: the records they read are packed from the scene here, and the light's request for new
// splits is cleared here once they were made.
void ShadowTransformInfo::createMatrix(const geometry::Frustum &splitFrustum, const scene::DirectionalLight *dirLight,
                                       float shadowMapWidth, bool onlyForCulling) {
    Root *root = Root::getInstance();
    render::PipelineRuntime *runtime = root ? root->getPipeline() : nullptr;
    const PipelineSceneData *data = runtime ? runtime->getPipelineSceneData() : nullptr;
    render::LightRecord light;
    // The light is dereferenced without a test, so callers must pass one.
    scene::packCascadeLight(*dirLight, light);
    // Without a root, a pipeline or scene data to ask, cascades count as supported.
    createMatrix(splitFrustum, light, shadowMapWidth, onlyForCulling, data == nullptr || data->getCSMSupported());
}

void CSMLayers::update(const PipelineSceneData *sceneData, const scene::Camera *camera) {
    scene::RenderScene *renderScene = camera->getScene();
    scene::DirectionalLight *dirLight = renderScene ? renderScene->getMainLight() : nullptr;
    // Without a scene or a main light the layers keep what they last held.
    if (dirLight == nullptr) return;
    render::CameraRecord cameraRecord;
    scene::packCascadeCamera(*camera, cameraRecord);
    render::LightRecord light;
    scene::packCascadeLight(*dirLight, light);
    render::EnvironmentRecord environment;
    const scene::Shadows *shadows = sceneData->getShadows();
    environment.shadowsEnabled = shadows->isEnabled();
    environment.shadowMapSize = shadows->getSize();
    // The flag is cleared only when the overload returns true; otherwise the light's request
    // stands and is seen again at the next update.
    if (update(cameraRecord, light, environment, sceneData->getCSMSupported())) dirLight->setCSMNeedUpdate(false);
}

} // namespace qz::pipeline
