#include "renderer/pipeline/SceneCulling.h"

#include "core/platform/Debug.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "geometry/Sphere.h"
#include "math/Mat4.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Node.h"
#include "scene/Octree.h"
#include "scene/Skybox.h"
#include "scene/RenderScene.h"

namespace qz::pipeline {

namespace {

constexpr uint32_t kClearSkybox = 8;
constexpr int32_t kSkyboxWarning = 15100;

// The scene's own octree and level-of-detail state, unless a test installs others.
bool sceneOctreeEnabled(const scene::RenderScene *scene) {
    const scene::Octree *octree = scene->getOctree();
    return octree != nullptr && octree->isEnabled();
}

void sceneOctreeQuery(const scene::RenderScene *scene, const scene::Camera *camera, const geometry::Frustum &frustum,
                      bool isShadow, std::vector<const scene::Model *> &results) {
    std::vector<scene::Model *> found;
    scene->getOctree()->queryVisibility(camera, frustum, isShadow, found);
    results.insert(results.end(), found.begin(), found.end());
}

bool sceneCulledByLod(const scene::RenderScene *scene, const scene::Camera *camera, const scene::Model *model) {
    return scene->isCulledByLod(camera, model);
}

SceneCullingHooks hooks{&sceneOctreeEnabled, &sceneOctreeQuery, &sceneCulledByLod};

bool culledByLod(const scene::RenderScene *scene, const scene::Camera *camera, const scene::Model *model) {
    return hooks.culledByLod != nullptr && hooks.culledByLod(scene, camera, model);
}

bool usesOctree(const scene::RenderScene *scene) {
    return hooks.octreeQuery != nullptr && hooks.octreeEnabled != nullptr && hooks.octreeEnabled(scene);
}

} // namespace

void setSceneCullingHooks(const SceneCullingHooks &value) { hooks = value; }
const SceneCullingHooks &getSceneCullingHooks() { return hooks; }

namespace {

float depthOf(const scene::Model *model, const scene::Camera *camera) {
    float depth = 0.0F;
    if (Node *node = model->getNode(); node != nullptr) {
        const geometry::AABB *bounds = model->getWorldBounds();
        const Vec3 point = bounds != nullptr ? bounds->center : node->getWorldPosition();
        // The offset from the camera along its forward axis, written out: this runs for every model each frame.
        const Vec3 &eye = camera->getPosition();
        const Vec3 &forward = camera->getForward();
        depth = (point.x - eye.x) * forward.x + (point.y - eye.y) * forward.y + (point.z - eye.z) * forward.z;
    }
    return depth;
}

// Writes a camera's render objects over the list of the frame before: an object in the place it had keeps its
// reference on its model, so that a still scene takes and drops no reference per model each frame.
class RenderObjectWriter {
public:
    explicit RenderObjectWriter(std::vector<RenderObject> &objects) : _objects(objects) {}
    RenderObjectWriter(const RenderObjectWriter &) = delete;
    RenderObjectWriter &operator=(const RenderObjectWriter &) = delete;
    ~RenderObjectWriter() = default;

    // What is left of the list before (models no longer listed) goes.
    void finish() { _objects.erase(_objects.begin() + static_cast<std::ptrdiff_t>(_count), _objects.end()); }

    void add(const scene::Model *model, const scene::Camera *camera) {
        const float depth = depthOf(model, camera);
        if (_count < _objects.size()) {
            RenderObject &object = _objects[_count];
            object.depth = depth;
            if (object.model.get() != model) object.model = model;
        } else {
            _objects.push_back({depth, model});
        }
        ++_count;
    }

private:
    std::vector<RenderObject> &_objects;
    size_t _count{0};
};

} // namespace

RenderObject genRenderObject(const scene::Model *model, const scene::Camera *camera) {
    return {depthOf(model, camera), model};
}

bool isModelVisible(const scene::Model *model, const scene::Camera *camera) {
    const uint32_t visibility = camera->getVisibility();
    const Node *node = model->getNode();
    return (node != nullptr && (node->getLayer() & visibility) == node->getLayer()) ||
           (model->getVisFlags() & visibility) != 0;
}

void sceneCulling(const RenderPipeline *pipeline, scene::Camera *camera) {
    PipelineSceneData *sceneData = pipeline->getPipelineSceneData();
    CSMLayers *csmLayers = sceneData->getCSMLayers();
    const scene::RenderScene *scene = camera->getScene();
    const scene::Shadows *shadows = sceneData->getShadows();
    if (scene != nullptr && shadows->isEnabled() && shadows->getType() == scene::ShadowType::SHADOW_MAP) {
        const scene::DirectionalLight *mainLight = scene->getMainLight();
        if (mainLight != nullptr && mainLight->getNode() != nullptr) csmLayers->update(sceneData, camera);
    }

    // Last frame's list is written over, so that its storage and its references are reused.
    std::vector<RenderObject> renderObjects = sceneData->takeRenderObjects();
    std::vector<RenderObject> &castShadowObjects = csmLayers->getCastShadowObjects();
    std::vector<RenderObject> &layerObjects = csmLayers->getLayerObjects();
    castShadowObjects.clear();
    layerObjects.clear();

    // The sky box comes first for a camera that clears with it; one that clears with the sky box alone while there
    // is none to draw is warned about.
    const scene::Skybox *skybox = sceneData->getSkybox();
    const scene::Model *skyModel = skybox != nullptr && skybox->isEnabled() ? skybox->getModel() : nullptr;
    RenderObjectWriter written(renderObjects);
    if ((camera->getClearFlag() & kClearSkybox) != 0) {
        if (skyModel != nullptr) {
            written.add(skyModel, camera);
        } else if (camera->getClearFlag() == kClearSkybox) {
            debug::warnIdWithText(kSkyboxWarning, camera->getName());
        }
    }

    if (scene == nullptr) {
        // A camera outside any scene sees nothing.
        written.finish();
        sceneData->setRenderObjects(std::move(renderObjects));
        return;
    }

    const geometry::Frustum *frustum = camera->getFrustum();
    const bool octree = usesOctree(scene) && frustum != nullptr;
    for (const auto &held : scene->getModels()) {
        const scene::Model *model = held.get();
        if (!model->isEnabled() || culledByLod(scene, camera, model)) continue;
        if (model->isCastShadow()) {
            castShadowObjects.push_back(genRenderObject(model, camera));
            layerObjects.push_back(castShadowObjects.back());
        }
        if (!isModelVisible(model, camera)) continue;
        const geometry::AABB *bounds = model->getWorldBounds();
        if (bounds == nullptr) {
            // The sky box's model is not the scene's to list again on the octree path.
            if (!octree || model != skyModel) written.add(model, camera);
        } else if (!octree && (frustum == nullptr || bounds->overlapsFrustum(*frustum))) {
            written.add(model, camera);
        }
    }
    if (octree) {
        std::vector<const scene::Model *> found;
        found.reserve(scene->getModels().size() / 4);
        hooks.octreeQuery(scene, camera, *frustum, false, found);
        for (const scene::Model *model : found) {
            if (!culledByLod(scene, camera, model)) written.add(model, camera);
        }
    }
    written.finish();
    sceneData->setRenderObjects(std::move(renderObjects));
}

void lightCulling(const RenderPipeline *pipeline, scene::Camera *camera) {
    PipelineSceneData *sceneData = pipeline->getPipelineSceneData();
    sceneData->clearValidPunctualLights();
    const scene::RenderScene *scene = camera->getScene();
    const geometry::Frustum *frustum = camera->getFrustum();
    if (scene == nullptr || frustum == nullptr) return;

    const auto reaches = [&](const Vec3 &position, float range) {
        return geometry::Sphere(position.x, position.y, position.z, range).intersect(*frustum);
    };
    for (const auto &light : scene->getSphereLights()) {
        if (!light->isBaked() && reaches(light->getPosition(), light->getRange())) {
            sceneData->addValidPunctualLight(light.get());
        }
    }
    for (const auto &light : scene->getSpotLights()) {
        if (!light->isBaked() && reaches(light->getPosition(), light->getRange())) {
            sceneData->addValidPunctualLight(light.get());
        }
    }
    for (const auto &light : scene->getPointLights()) {
        if (!light->isBaked() && reaches(light->getPosition(), light->getRange())) {
            sceneData->addValidPunctualLight(light.get());
        }
    }
    for (const auto &light : scene->getRangedDirLights()) {
        if (light->isBaked()) continue;
        geometry::AABB box(0.0F, 0.0F, 0.0F, 0.5F, 0.5F, 0.5F);
        // A light without a node stands at the origin, unscaled.
        if (Node *node = light->getNode(); node != nullptr) {
            node->updateWorldTransform();
            box.transform(node->getWorldMatrix(), &box);
        }
        if (box.overlapsFrustum(*frustum)) sceneData->addValidPunctualLight(light.get());
    }
}

void shadowCulling(const RenderPipeline *pipeline, const scene::Camera *camera, ShadowTransformInfo *layer) {
    layer->clearShadowObjects();
    CSMLayers *csmLayers = pipeline->getPipelineSceneData()->getCSMLayers();
    std::vector<RenderObject> &layerObjects = csmLayers->getLayerObjects();
    const scene::RenderScene *scene = camera->getScene();
    const scene::DirectionalLight *mainLight = scene != nullptr ? scene->getMainLight() : nullptr;
    const bool dropInsideCasters = mainLight != nullptr &&
                                   layer->getLevel() < CSMLayers::clampedLevel(mainLight->getCSMLevel()) &&
                                   mainLight->getCSMOptimizationMode() == 2;
    const geometry::Frustum &frustum = layer->getValidFrustum();
    for (auto it = layerObjects.begin(); it != layerObjects.end();) {
        const scene::Model *model = it->model.get();
        const geometry::AABB *bounds = model != nullptr ? model->getWorldBounds() : nullptr;
        if (model == nullptr || !model->isEnabled() || model->getNode() == nullptr ||
            !isModelVisible(model, camera) || bounds == nullptr || !model->isCastShadow()) {
            it = layerObjects.erase(it);
            continue;
        }
        if (bounds->overlapsFrustum(frustum)) {
            layer->addShadowObject(genRenderObject(model, camera));
            if (dropInsideCasters && bounds->insideFrustum(frustum)) {
                it = layerObjects.erase(it);
                continue;
            }
        }
        ++it;
    }
}

} // namespace qz::pipeline
