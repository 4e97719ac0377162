#include "renderer/pipeline/SceneCulling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/platform/Debug.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "geometry/Plane.h"
#include "geometry/Sphere.h"
#include "math/Mat4.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "scene/Camera.h"
#include "scene/LODGroup.h"
#include "scene/Light.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Octree.h"
#include "scene/Skybox.h"
#include "scene/RenderScene.h"
#include "scene/Shadows.h"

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

bool sameBytes(const Vec3 &a, const Vec3 &b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }

} // namespace

CullingCameraState cullingStateOf(const scene::Camera *camera, const geometry::Frustum *frustum) {
    CullingCameraState state;
    state.visibility = camera->getVisibility();
    state.position = camera->getPosition();
    state.forward = camera->getForward();
    if (frustum != nullptr) {
        state.hasFrustum = true;
        for (size_t i = 0; i < geometry::Frustum::PLANE_COUNT; ++i) {
            const geometry::Plane &plane = *frustum->planes[i];
            state.planes[i * 4] = plane.n.x;
            state.planes[i * 4 + 1] = plane.n.y;
            state.planes[i * 4 + 2] = plane.n.z;
            state.planes[i * 4 + 3] = plane.d;
        }
    }
    return state;
}

bool sameCullingState(const CullingCameraState &a, const CullingCameraState &b) {
    return a.visibility == b.visibility && a.hasFrustum == b.hasFrustum && sameBytes(a.position, b.position) &&
           sameBytes(a.forward, b.forward) && std::memcmp(a.planes.data(), b.planes.data(), sizeof(a.planes)) == 0;
}

void CulledModelRead::read(const scene::Model *model) {
    const Node *node = model->getNode();
    state = node != nullptr ? &node->getFrameState() : nullptr;
    bounds = model->getWorldBounds();
    layer = state != nullptr ? state->shared.layer : 0;
    if (bounds != nullptr) {
        center = bounds->center;
        halfExtents = bounds->halfExtents;
    }
}

bool CulledModelRead::stands() const {
    if (state != nullptr && state->shared.layer != layer) return false;
    return bounds == nullptr || (sameBytes(bounds->center, center) && sameBytes(bounds->halfExtents, halfExtents));
}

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
    // How many objects are listed; rewind(n) has the next one listed in place of the one after the first n.
    size_t size() const { return _count; }
    void rewind(size_t count) { _count = count; }

    void add(const scene::Model *model, const scene::Camera *camera) { add(model, depthOf(model, camera)); }
    void add(const scene::Model *model, float depth) {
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

namespace {

// Whether level of detail may cull any model of the scene for some camera: with the scene's own state, only when
// it manages a model; with a state a test installed, always.
bool lodMayCull(const scene::RenderScene *scene) {
    if (hooks.culledByLod == nullptr) return false;
    if (hooks.culledByLod != &sceneCulledByLod) return true;
    const scene::LodStateCache *lod = scene->getLodStateCache();
    return lod != nullptr && lod->managesAny();
}

// AABB::overlapsFrustum over the planes as copied into the camera state, with the same arithmetic in the same
// order, so that the answer is the same to the bit.
bool overlapsPlanes(const geometry::AABB &box, const std::array<float, 24> &planes) {
    for (size_t i = 0; i < planes.size(); i += 4) {
        const float nx = planes[i];
        const float ny = planes[i + 1];
        const float nz = planes[i + 2];
        const float r = std::fabs(nx) * box.halfExtents.x + std::fabs(ny) * box.halfExtents.y +
                        std::fabs(nz) * box.halfExtents.z;
        const float s = nx * box.center.x + ny * box.center.y + nz * box.center.z;
        if (planes[i + 3] > s + r) return false;
    }
    return true;
}

float depthAlong(const Vec3 &point, const SceneCullingCache::CameraState &state) {
    const Vec3 &eye = state.position;
    const Vec3 &forward = state.forward;
    return (point.x - eye.x) * forward.x + (point.y - eye.y) * forward.y + (point.z - eye.z) * forward.z;
}

// A model's depth as depthOf gives it: from its bounds' centre, else from its node's world position.
float depthOfWatched(const SceneCullingCache::Watched &watched, const SceneCullingCache::CameraState &state) {
    if (watched.state == nullptr) return 0.0F;
    if (watched.bounds != nullptr) return depthAlong(watched.bounds->center, state);
    return depthAlong(watched.model->getNode()->getWorldPosition(), state);
}

// Whether the world position a depth was taken from still holds: a model with bounds takes its depth from them
// (watched on their own); without, the node's world transform has been neither written nor marked stale since.
bool worldStands(const SceneCullingCache::Watched &watched) {
    if (watched.bounds != nullptr || watched.state == nullptr) return true;
    return watched.state->shared.dirtyFlag == 0 && watched.state->worldWrites == watched.worldWrites;
}

// Lists a watched model's render object and, for a caster, its shadow object, taking its depth again once the world
// position it was taken from no longer stands.
void listWatched(SceneCullingCache::Watched &watched, const SceneCullingCache::CameraState &state,
                 RenderObjectWriter &written, std::vector<RenderObject> &castShadowObjects) {
    if (!watched.visible && !watched.castsShadow) return;
    if (!watched.depthTaken) {
        watched.depth = depthOfWatched(watched, state);
        // Read after the depth: taking the world position may have brought it up to date.
        watched.worldWrites = watched.state != nullptr ? watched.state->worldWrites : 0;
        watched.depthTaken = true;
    }
    if (watched.castsShadow) castShadowObjects.push_back({watched.depth, watched.model});
    if (watched.visible) written.add(watched.model, watched.depth);
}

// Lists the models a walk watched as it found them, in the one pass over them that also checks that every node layer
// and world bounds (which scripts may write in place) still hold what the walk read. False at the first that does
// not: what was listed until then is for the caller to drop.
bool listKept(std::vector<SceneCullingCache::Watched> &models, const SceneCullingCache::CameraState &state,
              RenderObjectWriter &written, std::vector<RenderObject> &castShadowObjects) {
    return eachStanding(models, [&](SceneCullingCache::Watched &watched) {
        if (watched.depthTaken && !worldStands(watched)) watched.depthTaken = false;
        listWatched(watched, state, written, castShadowObjects);
    });
}

// Reads every enabled model of the scene (those level of detail leaves, when it may cull) into the camera's view,
// remembering the view when it has none yet.
SceneCullingCache::View &watchScene(std::vector<SceneCullingCache::View> &views, const scene::Camera *camera,
                                    const scene::RenderScene *scene, const SceneCullingCache::CameraState &state,
                                    uint64_t revision, bool lod) {
    auto view = std::find_if(views.begin(), views.end(),
                             [camera](const SceneCullingCache::View &v) { return v.camera == camera; });
    if (view == views.end()) {
        if (views.size() >= SceneCullingCache::kMaxViews) views.erase(views.begin());
        view = views.emplace(views.end());
        view->camera = camera;
    }
    view->scene = scene;
    view->revision = revision;
    view->state = state;
    std::vector<SceneCullingCache::Watched> &models = view->models;
    models.clear();
    models.reserve(scene->getModels().size());
    view->visibleCount = 0;
    for (const auto &held : scene->getModels()) {
        const scene::Model *model = held.get();
        if (!model->isEnabled() || (lod && culledByLod(scene, camera, model))) continue;
        SceneCullingCache::Watched &watched = models.emplace_back();
        watched.model = model;
        watched.read(model);
        watched.castsShadow = model->isCastShadow();
        const uint32_t visibility = state.visibility;
        watched.visible =
            ((watched.state != nullptr && (watched.layer & visibility) == watched.layer) ||
             (model->getVisFlags() & visibility) != 0) &&
            (watched.bounds == nullptr || !state.hasFrustum || overlapsPlanes(*watched.bounds, state.planes));
        view->visibleCount += watched.visible ? 1 : 0;
        watched.depth = watched.bounds != nullptr ? depthOfWatched(watched, state) : 0.0F;
        watched.worldWrites = 0;
        watched.depthTaken = watched.bounds != nullptr;
    }
    // A walk through level of detail depends on more than is watched: it is not kept.
    view->keepable = !lod;
    return *view;
}

// The scene's models as the octree path culls them: casters and models without bounds by walking, the others from
// the octree's query.
void cullThroughOctree(const scene::RenderScene *scene, const scene::Camera *camera, const scene::Model *skyModel,
                       RenderObjectWriter &written, std::vector<RenderObject> &castShadowObjects,
                       std::vector<RenderObject> &layerObjects) {
    const geometry::Frustum *frustum = camera->getFrustum();
    for (const auto &held : scene->getModels()) {
        const scene::Model *model = held.get();
        if (!model->isEnabled() || culledByLod(scene, camera, model)) continue;
        if (model->isCastShadow()) {
            castShadowObjects.push_back(genRenderObject(model, camera));
            layerObjects.push_back(castShadowObjects.back());
        }
        if (!isModelVisible(model, camera)) continue;
        // The sky box's model is not the scene's to list again.
        if (model->getWorldBounds() == nullptr && model != skyModel) written.add(model, camera);
    }
    std::vector<const scene::Model *> found;
    found.reserve(scene->getModels().size() / 4);
    hooks.octreeQuery(scene, camera, *frustum, false, found);
    for (const scene::Model *model : found) {
        if (!culledByLod(scene, camera, model)) written.add(model, camera);
    }
}

} // namespace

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
    if (usesOctree(scene) && camera->getFrustum() != nullptr) {
        cullThroughOctree(scene, camera, skyModel, written, castShadowObjects, layerObjects);
        written.finish();
        sceneData->setRenderObjects(std::move(renderObjects));
        return;
    }

    SceneCullingCache &cache = *sceneData->getCullingCache();
    const SceneCullingCache::CameraState state = cullingStateOf(camera, camera->getFrustum());
    const uint64_t revision = scene::cullStateRevision();
    const bool lod = lodMayCull(scene);
    auto view = std::find_if(cache._views.begin(), cache._views.end(),
                             [camera](const SceneCullingCache::View &v) { return v.camera == camera; });
    const bool mayKeep = !lod && view != cache._views.end() && view->keepable && view->scene == scene &&
                         view->revision == revision && sameCullingState(view->state, state);
    const size_t listed = written.size();
    if (mayKeep && listKept(view->models, state, written, castShadowObjects)) {
        ++cache._keptCount;
    } else {
        written.rewind(listed);
        castShadowObjects.clear();
        ++cache._walkCount;
        SceneCullingCache::View &walked = watchScene(cache._views, camera, scene, state, revision, lod);
        // Grown by an eighth beyond the objects listed rather than doubled as it fills: the list stays as long
        // as the scene does, and a scene that keeps adding models still grows it only now and then.
        const size_t needed = listed + walked.visibleCount;
        if (renderObjects.capacity() < needed) renderObjects.reserve(needed + needed / 8);
        for (SceneCullingCache::Watched &watched : walked.models) listWatched(watched, state, written, castShadowObjects);
    }
    if (!castShadowObjects.empty()) layerObjects = castShadowObjects;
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
    // The objects that stay for the later layers are moved down over the dropped ones in one pass, in their order:
    // erasing each dropped one would move every object after it, once per drop.
    auto kept = layerObjects.begin();
    for (auto it = layerObjects.begin(); it != layerObjects.end(); ++it) {
        const scene::Model *model = it->model.get();
        const geometry::AABB *bounds = model != nullptr ? model->getWorldBounds() : nullptr;
        if (model == nullptr || !model->isEnabled() || model->getNode() == nullptr ||
            !isModelVisible(model, camera) || bounds == nullptr || !model->isCastShadow()) {
            continue;
        }
        if (bounds->overlapsFrustum(frustum)) {
            layer->addShadowObject(genRenderObject(model, camera));
            if (dropInsideCasters && bounds->insideFrustum(frustum)) continue;
        }
        if (kept != it) *kept = std::move(*it);
        ++kept;
    }
    layerObjects.erase(kept, layerObjects.end());
}

} // namespace qz::pipeline
