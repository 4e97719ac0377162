/*
 * Builds a scene around its settings records and render scene, and carries it through loading,
 * activation and destruction. Construction asks the root, when there is one, for the render scene.
 * Loading makes this node its own scene before the walk updates the nodes; activation pushes the
 * records into the pipeline's settings, then activates the render scene. Destruction gives the
 * render scene back to the root.
 */
#include "scene/Scene.h"

#include "core/event/EngineEvents.h"
#include "core/event/EventBus.h"
#include "gi/LightProbe.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/core/SceneSettings.h"
#include "scene/Ambient.h"
#include "scene/Fog.h"
#include "scene/Octree.h"
#include "scene/PostSettings.h"
#include "scene/RenderScene.h"
#include "scene/Root.h"
#include "scene/Shadows.h"
#include "scene/Skybox.h"

namespace qz {

SceneGlobals::SceneGlobals()
: _ambientInfo(new scene::AmbientInfo()),
  _shadowsInfo(new scene::ShadowsInfo()),
  _skyboxInfo(new scene::SkyboxInfo()),
  _fogInfo(new scene::FogInfo()),
  _octreeInfo(new scene::OctreeInfo()),
  _lightProbeInfo(new gi::LightProbeInfo()),
  _skinInfo(new scene::SkinInfo()),
  _postSettingsInfo(new scene::PostSettingsInfo()) {}

SceneGlobals::~SceneGlobals() = default;

// These setters only swap the record held; the new one reaches the pipeline at the next activate.
void SceneGlobals::setAmbientInfo(scene::AmbientInfo *info) { _ambientInfo = info; }
void SceneGlobals::setShadowsInfo(scene::ShadowsInfo *info) { _shadowsInfo = info; }
void SceneGlobals::setSkyboxInfo(scene::SkyboxInfo *info) { _skyboxInfo = info; }
void SceneGlobals::setFogInfo(scene::FogInfo *info) { _fogInfo = info; }
void SceneGlobals::setOctreeInfo(scene::OctreeInfo *info) { _octreeInfo = info; }
void SceneGlobals::setLightProbeInfo(gi::LightProbeInfo *info) { _lightProbeInfo = info; }
void SceneGlobals::setSkinInfo(scene::SkinInfo *info) { _skinInfo = info; }
void SceneGlobals::setPostSettingsInfo(scene::PostSettingsInfo *info) { _postSettingsInfo = info; }

void SceneGlobals::activate(Scene *scene) {
    Root *root = Root::getInstance();
    render::PipelineRuntime *runtime = root ? root->getPipeline() : nullptr;
    render::SceneSettings *data = runtime ? runtime->getSceneSettings() : nullptr;
    // The settings go into the active pipeline; without one there is nothing to apply them to.
    if (data == nullptr) return;
    if (_ambientInfo) _ambientInfo->activate(data->getAmbient());
    if (_skyboxInfo) _skyboxInfo->activate(data->getSkybox());
    if (_shadowsInfo) _shadowsInfo->activate(data->getShadows());
    if (_fogInfo) _fogInfo->activate(data->getFog());
    if (_octreeInfo) _octreeInfo->activate(data->getOctree());
    // Light probes, skin and post settings are applied only where the pipeline has an object to
    // receive them.
    if (_lightProbeInfo && data->getLightProbes()) _lightProbeInfo->activate(scene, data->getLightProbes());
    if (_skinInfo && data->getSkin()) _skinInfo->activate(data->getSkin());
    if (_postSettingsInfo && data->getPostSettings()) _postSettingsInfo->activate(data->getPostSettings());
    // Told once, after the records are in, so the root reacts to the complete settings. It can't
    // be null here, since the settings were reached through it.
    root->onGlobalPipelineStateChanged();
}

Scene::Scene(const std::string &name) : Node(name), _globals(new SceneGlobals()) {
    _isSceneNode = true;
    if (Root *root = Root::getInstance()) _renderScene = root->createScene({});
}

Scene::~Scene() = default;

void Scene::_load() {
    event::EventBus::broadcast<SceneLoadEvent>();
    _inited = true;
    setSceneSelf(this);
    walk([](Node *node) { node->updateScene(); });
}

void Scene::_activate(bool /*active*/) {
    if (_globals) _globals->activate(this);
    if (_renderScene) _renderScene->activate();
}

void Scene::onBatchCreated(bool dontChildPrefab) {
    if (Node *parent = getParent()) {
        const auto &siblings = parent->getChildren();
        for (size_t i = 0; i < siblings.size(); ++i) {
            if (siblings[i].get() == this) {
                setSiblingIndexSilently(static_cast<int32_t>(i));
                break;
            }
        }
    }
    const size_t count = getChildren().size();
    // The count is fixed up front, so children a callback appends don't prolong the loop; the live
    // size is checked as well, so a shrinking list ends it early. If one of 3 children goes during
    // the first pass, the loop stops at index 2.
    for (size_t i = 0; i < count && i < getChildren().size(); ++i) {
        // Holds the child through its callbacks, even if one of them takes it off the list.
        IntrusivePtr<Node> child = getChildren()[i];
        child->setSiblingIndex(static_cast<int32_t>(i));
        child->onBatchCreated(dontChildPrefab);
    }
}

bool Scene::_destroy() {
    const bool queued = QZObject::_destroy();
    if (queued) {
        setActive(false);
        // Walks a copy, because deactivating a child may run code that changes the list.
        const std::vector<IntrusivePtr<Node>> children = getChildren();
        for (const auto &child : children) child->setActive(false);
    }
    if (_renderScene) {
        if (Root *root = Root::getInstance()) root->destroyScene(_renderScene);
    }
    clearActiveBits();
    return queued;
}

} // namespace qz
