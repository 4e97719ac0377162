#include "scene/RenderScene.h"

#include <algorithm>

#include "base/Log.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/core/SceneSettings.h"
#include "scene/Camera.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Octree.h"
#include "scene/Root.h"

namespace qz::scene {

namespace {

// Removes the first entry that is `item`; false when there is none.
template <typename T>
bool removeFirst(std::vector<IntrusivePtr<T>> &list, const T *item) {
    auto it = std::find_if(list.begin(), list.end(), [item](const auto &entry) { return entry.get() == item; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

template <typename T>
void clearScenes(std::vector<IntrusivePtr<T>> &list) {
    for (const auto &light : list) light->detachFromScene();
    list.clear();
}

} // namespace

RenderScene::RenderScene() = default;
// Models that outlive the scene (held elsewhere) stop naming it.
RenderScene::~RenderScene() {
    // Culling remembers scenes by address: one made later in this one's place starts from a new count.
    touchCullState();
    for (const auto &model : _models) {
        if (model && model->getScene() == this) model->detachFromScene();
    }
}

bool RenderScene::initialize(const IRenderSceneInfo &info) {
    _name = info.name;
    _lodStateCache = new LodStateCache(this);
    return true;
}

void RenderScene::activate() {
    Root *root = Root::getInstance();
    render::PipelineRuntime *runtime = root ? root->getPipeline() : nullptr;
    render::SceneSettings *data = runtime ? runtime->getSceneSettings() : nullptr;
    _octree.set(data ? data->getOctree() : nullptr);
}

void RenderScene::update(uint32_t stamp) {
    if (_mainLight) _mainLight->update();
    for (const auto &light : _sphereLights) light->update();
    for (const auto &light : _spotLights) light->update();
    for (const auto &light : _pointLights) light->update();
    for (const auto &light : _rangedDirLights) light->update();
    // Models, their nodes and sub-models lie scattered over the heap: fetching them a few models ahead lets the
    // cache misses of a still frame overlap instead of stalling one after another.
    constexpr size_t kFieldsAhead = 8;
    constexpr size_t kStateAhead = 4;
    const size_t count = _models.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kFieldsAhead < count) _models[i + kFieldsAhead]->prefetchFields();
        if (i + kStateAhead < count) _models[i + kStateAhead]->prefetchUpdateState();
        const auto &model = _models[i];
        if (!model->isEnabled()) continue;
        model->updateTransform(stamp);
        model->updateUBOs(stamp);
        model->syncOctree();
    }
    if (_lodStateCache) _lodStateCache->refresh();
}

void RenderScene::destroy() {
    removeCameras();
    clearScenes(_sphereLights);
    clearScenes(_spotLights);
    clearScenes(_pointLights);
    for (const auto &group : _lodGroups) {
        if (_lodStateCache) _lodStateCache->unregisterLODGroup(group);
        group->detachFromScene();
    }
    _lodGroups.clear();
    removeModels();
    if (_lodStateCache) _lodStateCache->reset();
}

void RenderScene::addModel(Model *model) {
    if (model == nullptr) return;
    touchCullState();
    model->attachToScene(this);
    _models.emplace_back(model);
    if (_octree && _octree->isEnabled()) _octree->insert(model);
}

void RenderScene::removeModel(Model *model) {
    IntrusivePtr<Model> keep(model);
    if (removeFirst(_models, model)) {
        touchCullState();
        if (_octree && _octree->isEnabled()) _octree->remove(model);
        if (_lodStateCache) _lodStateCache->forgetModel(model);
        model->detachFromScene();
    } else {
        QZ_LOGW("Try to remove invalid model.");
    }
}

void RenderScene::removeModels() {
    touchCullState();
    for (const auto &model : _models) {
        if (_octree && _octree->isEnabled()) _octree->remove(model);
        if (_lodStateCache) _lodStateCache->forgetModel(model);
        model->detachFromScene();
        model->destroy();
    }
    _models.clear();
}

void RenderScene::updateOctree(Model *model) {
    if (_octree && _octree->isEnabled()) _octree->update(model);
}

void RenderScene::onGlobalPipelineStateChanged() {
    for (const auto &model : _models) model->onGlobalPipelineStateChanged();
}

void RenderScene::addCamera(Camera *camera) {
    if (camera == nullptr) return;
    camera->attachToScene(this);
    _cameras.emplace_back(camera);
    if (_lodStateCache) _lodStateCache->registerCamera(camera);
}

void RenderScene::removeCamera(Camera *camera) {
    auto it = std::find_if(_cameras.begin(), _cameras.end(), [camera](const auto &c) { return c.get() == camera; });
    if (it == _cameras.end()) return;
    if (_lodStateCache) _lodStateCache->unregisterCamera(camera);
    camera->detachFromScene();
    _cameras.erase(it);
}

void RenderScene::removeCameras() {
    for (const auto &camera : _cameras) {
        if (_lodStateCache) _lodStateCache->unregisterCamera(camera);
        camera->detachFromScene();
        camera->destroy();
    }
    _cameras.clear();
}

void RenderScene::addLODGroup(LODGroup *group) {
    if (group == nullptr) return;
    group->attachToScene(this);
    _lodGroups.emplace_back(group);
    if (_lodStateCache) _lodStateCache->registerLODGroup(group);
}

void RenderScene::removeLODGroup(LODGroup *group) {
    IntrusivePtr<LODGroup> keep(group);
    auto it = std::find_if(_lodGroups.begin(), _lodGroups.end(), [group](const auto &g) { return g.get() == group; });
    if (it == _lodGroups.end()) {
        QZ_LOGW("Try to remove invalid LODGroup.");
        return;
    }
    if (_lodStateCache) _lodStateCache->unregisterLODGroup(group);
    group->detachFromScene();
    _lodGroups.erase(it);
}

bool RenderScene::isCulledByLod(const Camera *camera, const Model *model) const {
    return _lodStateCache && _lodStateCache->isCulled(camera, model);
}

void RenderScene::setMainLight(DirectionalLight *light) {
    _mainLight = light;
    if (light) light->activate();
}

void RenderScene::unsetMainLight(DirectionalLight *light) {
    if (_mainLight.get() != light) return;
    if (_directionalLights.empty()) {
        _mainLight = nullptr;
        return;
    }
    _mainLight = _directionalLights.back();
    _mainLight->activate();
    if (Node *node = _mainLight->getNode()) {
        // Marked as rotated in this frame, so the new main light rebuilds its direction.
        node->setChangedFlags(node->getChangedFlags() | 2U);
    }
}

void RenderScene::addDirectionalLight(DirectionalLight *light) {
    if (light == nullptr) return;
    light->attachToScene(this);
    _directionalLights.emplace_back(light);
}

void RenderScene::removeDirectionalLight(DirectionalLight *light) {
    auto it = std::find_if(_directionalLights.begin(), _directionalLights.end(),
                           [light](const auto &entry) { return entry.get() == light; });
    if (it == _directionalLights.end()) return;
    light->detachFromScene();
    _directionalLights.erase(it);
}

void RenderScene::addSphereLight(SphereLight *light) {
    if (light == nullptr) return;
    light->attachToScene(this);
    _sphereLights.emplace_back(light);
}

void RenderScene::removeSphereLight(SphereLight *light) {
    IntrusivePtr<SphereLight> keep(light);
    if (removeFirst(_sphereLights, light)) {
        light->detachFromScene();
    } else {
        QZ_LOGW("Try to remove invalid sphere light.");
    }
}

void RenderScene::removeSphereLights() { clearScenes(_sphereLights); }

void RenderScene::addSpotLight(SpotLight *light) {
    if (light == nullptr) return;
    light->attachToScene(this);
    _spotLights.emplace_back(light);
}

void RenderScene::removeSpotLight(SpotLight *light) {
    IntrusivePtr<SpotLight> keep(light);
    if (removeFirst(_spotLights, light)) {
        light->detachFromScene();
    } else {
        QZ_LOGW("Try to remove invalid spot light.");
    }
}

void RenderScene::removeSpotLights() { clearScenes(_spotLights); }

void RenderScene::addPointLight(PointLight *light) {
    if (light != nullptr) _pointLights.emplace_back(light);
}

void RenderScene::removePointLight(PointLight *light) {
    if (!removeFirst(_pointLights, light)) QZ_LOGW("Try to remove invalid point light.");
}

void RenderScene::removePointLights() { clearScenes(_pointLights); }

void RenderScene::addRangedDirLight(RangedDirectionalLight *light) {
    if (light != nullptr) _rangedDirLights.emplace_back(light);
}

void RenderScene::removeRangedDirLight(RangedDirectionalLight *light) {
    if (!removeFirst(_rangedDirLights, light)) QZ_LOGW("Try to remove invalid ranged directional light.");
}

void RenderScene::removeRangedDirLights() { clearScenes(_rangedDirLights); }

} // namespace qz::scene
