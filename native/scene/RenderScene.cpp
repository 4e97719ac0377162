/*
 * Runs the per-frame update of a scene and copies the state of cameras, lights, draws and
 * reflection probes into plain records for rendering. An update refreshes the lights, then either
 * walks the enabled models or, while the revision counts read after the last walk still match,
 * touches just those whose node changed. Adding and removing go through shared list helpers, which
 * keep the scene link, the LOD cache and the octree in step with the lists. publishFrameView packs
 * cameras, environment and lights; packFrameDraws then adds the draws to that same view. Probe
 * captures are packed one at a time and handed to a visitor.
 */
#include "scene/RenderScene.h"

#include <algorithm>
#include <atomic>
#include <typeinfo>

#include "base/Log.h"
#include "renderer/core/BlockRecords.h"
#include "renderer/core/FrameView.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/core/ProbeCaptures.h"
#include "renderer/core/SceneSettings.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "scene/Ambient.h"
#include "scene/Camera.h"
#include "scene/CascadeRecords.h"
#include "scene/Fog.h"
#include "scene/LODGroup.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Octree.h"
#include "scene/Pass.h"
#include "scene/ReflectionProbe.h"
#include "scene/ReflectionProbeRegistry.h"
#include "scene/RenderTexture.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/Shadows.h"
#include "scene/Skybox.h"
#include "scene/SubModel.h"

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

// Attaches `item` to `scene` and lists it; false for a null item, which is ignored.
template <typename T>
bool attachListed(RenderScene *scene, std::vector<IntrusivePtr<T>> &list, T *item) {
    // There is no check for duplicates: an item added twice is listed twice, and a later removal
    // takes out one of the entries.
    if (item == nullptr) return false;
    item->attachToScene(scene);
    list.emplace_back(item);
    return true;
}

// Takes `item` out of `list`: `leaving` sees it first, then it is detached from its scene. An item not listed is
// reported as an invalid `what`, or passed over where `what` is null.
template <typename T, typename Leaving>
void detachListed(std::vector<IntrusivePtr<T>> &list, T *item, const char *what, Leaving leaving) {
    auto it = std::find_if(list.begin(), list.end(), [item](const auto &entry) { return entry.get() == item; });
    if (it == list.end()) {
        if (what != nullptr) QZ_LOGW("Try to remove invalid %s.", what);
        return;
    }
    // The list may hold the last reference, so this one keeps the item alive through the erase.
    // `it` must stay valid until then, so neither `leaving` nor detachFromScene may add to or
    // remove from this list.
    IntrusivePtr<T> keep(item);
    leaving(*item);
    item->detachFromScene();
    list.erase(it);
}

template <typename T>
void detachListed(std::vector<IntrusivePtr<T>> &list, T *item, const char *what) {
    detachListed(list, item, what, [](T & /*item*/) {});
}

// Detaches every listed item from its scene, `leaving` seeing each first, destroys them where `Destroying`, and
// empties the list.
template <bool Destroying, typename T, typename Leaving>
void clearListed(std::vector<IntrusivePtr<T>> &list, Leaving leaving) {
    // The loop runs over the live list, so nothing called in it may change that list. `leaving`
    // comes first because it sees the item still attached; the list's references are dropped only
    // by the clear at the end.
    for (const auto &item : list) {
        leaving(*item);
        item->detachFromScene();
        // The call is compiled only where `Destroying` is set, so the other item types need no
        // destroy() of their own.
        if constexpr (Destroying) item->destroy();
    }
    list.clear();
}

template <typename T>
void clearScenes(std::vector<IntrusivePtr<T>> &list) {
    clearListed<false>(list, [](T & /*item*/) {});
}

} // namespace

RenderScene::RenderScene() = default;
// Models that outlive the scene (held elsewhere) stop naming it.
RenderScene::~RenderScene() {
    // Culling remembers scenes by address: one made later in this one's place starts from a new count.
    touchCullState();
    for (const auto &model : _models) {
        // A model that has joined another scene in the meantime keeps that link.
        if (model && model->getScene() == this) model->detachFromScene();
    }
}

bool RenderScene::initialize(const IRenderSceneInfo &info) {
    _name = info.name;
    // The cache exists from here on. addCamera and addLODGroup register with it only if it is
    // there, so initialize belongs before them.
    _lodStateCache = new LodStateCache(this);
    return true;
}

void RenderScene::activate() {
    // A null anywhere along root, pipeline, settings and octree leaves the scene without an
    // octree, and the octree calls below are then skipped.
    Root *root = Root::getInstance();
    render::PipelineRuntime *runtime = root ? root->getPipeline() : nullptr;
    render::SceneSettings *data = runtime ? runtime->getSceneSettings() : nullptr;
    _octree.set(data ? data->getOctree() : nullptr);
}

namespace {

std::atomic<uint64_t> updateRevision{0};

// A model whose update depends only on what the counts follow: the engine's own plain model, not implemented in
// script and not reading light probes (whose answers follow its bounds, which scripts may write in place).
bool updatesOnlyOnChange(const Model &model) {
    // typeid on a reference gives the object's own class, so a subclass of Model is refused here
    // even though it is a Model.
    return typeid(model) == typeid(Model) && !model.isModelImplementedInJS() && !model.isUseLightProbe();
}

} // namespace

// Relaxed order is enough: readers compare two readings for equality, and no other data is handed
// over through the count.
uint64_t updateStateRevision() { return updateRevision.load(std::memory_order_relaxed); }
void touchUpdateState() { updateRevision.fetch_add(1, std::memory_order_relaxed); }

RenderScene::WalkCounts RenderScene::currentCounts() {
    // None of these counts belongs to one scene. A change raised on behalf of another scene
    // therefore ends the shortcut here too, which costs a full walk but misses nothing.
    return {updateStateRevision(), cullStateRevision(), drawStateRevision(), gfx::DescriptorSet::getBindRevision()};
}

// _walkKept starts out false, so the first update walks the models whatever the counts say.
bool RenderScene::walkStillHolds() const { return _walkKept && _walkCounts == currentCounts(); }

void RenderScene::updateMovedModels(uint32_t stamp) {
    // What Model::updateTransform reads of a node is its frame state; the states of nodes made one after another lie
    // one after another in memory, and those a few places ahead are fetched while one is read.
    constexpr size_t kAhead = 16;
    const size_t count = _watchedModels.size();
    bool moved = false;
    for (size_t i = 0; i < count; ++i) {
        // The test keeps the index inside the list: with 100 watched models, i = 83 fetches entry
        // 99 and from i = 84 on nothing more is fetched.
        if (i + kAhead < count) __builtin_prefetch(_watchedModels[i + kAhead].state);
        const WatchedModel &watched = _watchedModels[i];
        // A model passed over here is not given this stamp; currentStampOf makes up for that when
        // someone asks about its last update.
        if (!Node::isChangedOrStale(*watched.state)) continue;
        watched.model->updateTransform(stamp);
        watched.model->updateUBOs(stamp);
        watched.model->syncOctree();
        moved = true;
    }
    // As after a walk: what the updated models raised for themselves they also handled.
    if (moved) _walkCounts = currentCounts();
}

void RenderScene::update(uint32_t stamp) {
    // Of the directional lights only the main one is updated here; the others wait until they take
    // its place.
    if (_mainLight) _mainLight->update();
    for (const auto &light : _sphereLights) light->update();
    for (const auto &light : _spotLights) light->update();
    for (const auto &light : _pointLights) light->update();
    for (const auto &light : _rangedDirLights) light->update();
    Root *root = Root::getInstance();
    render::PipelineRuntime *runtime = root != nullptr ? root->getPipeline() : nullptr;
    const bool occlusionQueries = runtime != nullptr && runtime->isOcclusionQueryEnabled();
    // Only the step from off to on matters: for off, on, on over three updates the loop runs once,
    // in the second. It covers disabled models too, and stands before walkStillHolds so that any
    // count it raises is noticed in this same update.
    if (occlusionQueries && !_occlusionQueriesOn) {
        // Models make their world-bound blocks while the queries run: those made before get theirs now.
        for (const auto &model : _models) model->initWorldBoundBindings();
    }
    _occlusionQueriesOn = occlusionQueries;
    if (walkStillHolds()) {
        updateMovedModels(stamp);
    } else {
        walkModels(stamp);
    }
    // Set after both branches, since currentStampOf measures from the last walk to here. With a
    // walk at stamp 10 and updates up to 13, a model stamped 11 is reported as 13 (1 <= 3), while
    // one stamped 9 stays 9, because 9 - 10 wraps round to a huge unsigned number.
    _lastStamp = stamp;
    if (_lodStateCache) _lodStateCache->refresh();
}

void RenderScene::walkModels(uint32_t stamp) {
    // Models, their nodes and sub-models lie scattered over the heap: fetching them a few models ahead lets the
    // cache misses of the walk overlap instead of stalling one after another.
    constexpr size_t kFieldsAhead = 8;
    // Each model is fetched in two steps, so that its fields have time to arrive before its update
    // state is asked for: model 20 has its fields fetched at i = 12 and its state at i = 16.
    constexpr size_t kStateAhead = 4;
    const size_t count = _models.size();
    bool keepable = true;
    _watchedModels.clear();
    for (size_t i = 0; i < count; ++i) {
        if (i + kFieldsAhead < count) _models[i + kFieldsAhead]->prefetchFields();
        if (i + kStateAhead < count) _models[i + kStateAhead]->prefetchUpdateState();
        const auto &model = _models[i];
        // Disabled models are neither watched nor counted against the shortcut, so enabling one
        // has to raise a count for it to be picked up.
        if (!model->isEnabled()) continue;
        // A single enabled model that is not of the plain kind is enough to make the whole scene
        // walk again at the next update.
        keepable = keepable && updatesOnlyOnChange(*model);
        // A model without a node is updated in this walk but not watched, as there is no frame
        // state to test. The watched entries are raw pointers, which is why the list is rebuilt
        // from nothing in each walk.
        if (const Node *node = model->getTransform()) _watchedModels.push_back({&node->getFrameState(), model.get()});
        model->updateTransform(stamp);
        model->updateUBOs(stamp);
        model->syncOctree();
    }
    // Read after the walk: what the plain models raised for themselves they also handled in it.
    _walkCounts = currentCounts();
    // The counts are stored even when the walk is not kept; this flag alone then stops them from
    // being relied on.
    _walkKept = keepable;
    _walked = true;
    _walkedStamp = stamp;
}

void RenderScene::destroy() {
    removeCameras();
    clearScenes(_sphereLights);
    clearScenes(_spotLights);
    clearScenes(_pointLights);
    clearListed<false>(_lodGroups, [this](LODGroup &group) {
        if (_lodStateCache) _lodStateCache->unregisterLODGroup(&group);
    });
    removeModels();
    // The cache is reset last because the removals above still call into it, for cameras, LOD
    // groups and models alike.
    if (_lodStateCache) _lodStateCache->reset();
}

void RenderScene::addModel(Model *model) {
    if (model == nullptr) return;
    // The cull count is also one of the walk counts, so raising it makes the next update walk the
    // models and start watching this one if it is enabled.
    touchCullState();
    attachListed(this, _models, model);
    // The model goes into the octree only if that is linked and enabled at this moment.
    if (_octree && _octree->isEnabled()) _octree->insert(model);
}

void RenderScene::forgetModel(Model &model) {
    // Called while the model is still attached and listed, from the `leaving` step of both removal
    // paths, so the octree and the LOD cache let go of it before its last reference can be
    // dropped.
    if (_octree && _octree->isEnabled()) _octree->remove(&model);
    if (_lodStateCache) _lodStateCache->forgetModel(&model);
}

void RenderScene::removeModel(Model *model) {
    detachListed(_models, model, "model", [this](Model &listed) {
        // _watchedModels may still hold this model's raw pointer. Raising the count makes the next
        // update walk, which clears that list before anything reads it. A model that is not listed
        // never gets here and raises nothing.
        touchCullState();
        forgetModel(listed);
    });
}

void RenderScene::removeModels() {
    touchCullState();
    // Unlike removeModel, which only detaches, this also destroys each model, even one that is
    // still referenced elsewhere.
    clearListed<true>(_models, [this](Model &model) { forgetModel(model); });
}

void RenderScene::updateOctree(Model *model) {
    if (_octree && _octree->isEnabled()) _octree->update(model);
}

void RenderScene::onGlobalPipelineStateChanged() {
    for (const auto &model : _models) model->onGlobalPipelineStateChanged();
}

void RenderScene::addCamera(Camera *camera) {
    // A null camera makes attachListed return false, so it does not reach the cache either.
    if (attachListed(this, _cameras, camera) && _lodStateCache) _lodStateCache->registerCamera(camera);
}

void RenderScene::removeCamera(Camera *camera) {
    // A camera not listed is passed over without a warning.
    detachListed(_cameras, camera, nullptr, [this](Camera &listed) {
        if (_lodStateCache) _lodStateCache->unregisterCamera(&listed);
    });
}

void RenderScene::removeCameras() {
    // Clears and destroys the cameras, where removeCamera leaves the camera usable by whoever else
    // holds it. Each is unregistered from the LOD cache before it is detached.
    clearListed<true>(_cameras, [this](Camera &camera) {
        if (_lodStateCache) _lodStateCache->unregisterCamera(&camera);
    });
}

void RenderScene::addLODGroup(LODGroup *group) {
    if (attachListed(this, _lodGroups, group) && _lodStateCache) _lodStateCache->registerLODGroup(group);
}

void RenderScene::removeLODGroup(LODGroup *group) {
    detachListed(_lodGroups, group, "LODGroup", [this](LODGroup &listed) {
        if (_lodStateCache) _lodStateCache->unregisterLODGroup(&listed);
    });
}

bool RenderScene::isCulledByLod(const Camera *camera, const Model *model) const {
    // Without a cache no model counts as culled.
    return _lodStateCache && _lodStateCache->isCulled(camera, model);
}

void RenderScene::setMainLight(DirectionalLight *light) {
    // The main light is held apart from _directionalLights: setting it does not list it there, and
    // packLights allows for that. Null leaves the scene without a main light.
    _mainLight = light;
    if (light) light->activate();
}

void RenderScene::unsetMainLight(DirectionalLight *light) {
    // Unsetting a light that is not the main one changes nothing, so a light may be taken out
    // without knowing whether it was in charge.
    if (_mainLight.get() != light) return;
    if (_directionalLights.empty()) {
        _mainLight = nullptr;
        return;
    }
    // The light added last takes over: with A and B listed and A unset, B becomes the main light.
    // A light that is itself still last in the list would be chosen again, so it has to leave the
    // list before it is unset.
    _mainLight = _directionalLights.back();
    _mainLight->activate();
    if (Node *node = _mainLight->getNode()) {
        // Marked as rotated in this frame, so the new main light rebuilds its direction.
        node->setChangedFlags(node->getChangedFlags() | 2U);
    }
}

void RenderScene::addDirectionalLight(DirectionalLight *light) { attachListed(this, _directionalLights, light); }

void RenderScene::removeDirectionalLight(DirectionalLight *light) { detachListed(_directionalLights, light, nullptr); }

void RenderScene::addSphereLight(SphereLight *light) { attachListed(this, _sphereLights, light); }

void RenderScene::removeSphereLight(SphereLight *light) { detachListed(_sphereLights, light, "sphere light"); }

void RenderScene::removeSphereLights() { clearScenes(_sphereLights); }

void RenderScene::addSpotLight(SpotLight *light) { attachListed(this, _spotLights, light); }

void RenderScene::removeSpotLight(SpotLight *light) { detachListed(_spotLights, light, "spot light"); }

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

// ---- the frame's view ------------------------------------------------------------------------------------------------

namespace qz::scene {

namespace {

template <typename Ranged>
void packRanged(const Ranged &light, render::LightRecord &record) {
    record.position = light.getPosition();
    record.range = light.getRange();
    record.luminanceHDR = light.getLuminanceHDR();
    record.luminanceLDR = light.getLuminanceLDR();
}

// The shadow settings of a directional light that its record in the view and the cascades' record both hold.
void packDirectionalShadow(const DirectionalLight &light, render::LightRecord &r) {
    r.shadowEnabled = light.isShadowEnabled();
    r.shadowFixedArea = light.isShadowFixedArea();
    r.csmLevel = light.getCSMLevel();
    r.shadowDistance = light.getShadowDistance();
    r.shadowNear = light.getShadowNear();
    r.shadowFar = light.getShadowFar();
}

// The shadow map's filtering and biases, which a directional and a spot light both have.
template <typename Shadowed>
void packShadowFilter(const Shadowed &light, render::LightRecord &r) {
    r.shadowPcf = static_cast<float>(light.getShadowPcf());
    r.shadowBias = light.getShadowBias();
    r.shadowNormalBias = light.getShadowNormalBias();
}

// The direction and illuminance of the directional kinds.
template <typename Directional>
void packIlluminance(const Directional &light, render::LightRecord &r) {
    r.direction = light.getDirection();
    // Illuminance goes into the same two fields that packRanged fills with luminance, so a reader
    // has to look at the record's kind to know which measure it holds.
    r.luminanceHDR = light.getIlluminanceHDR();
    r.luminanceLDR = light.getIlluminanceLDR();
}

void packDirectional(const DirectionalLight &light, render::LightRecord &r) {
    packIlluminance(light, r);
    packDirectionalShadow(light, r);
    packShadowFilter(light, r);
    r.shadowSaturation = light.getShadowSaturation();
    r.csmTransitionRange = light.getCSMTransitionRange();
}

void packSpot(const SpotLight &light, render::LightRecord &r) {
    packRanged(light, r);
    r.size = light.getSize();
    r.spotAngle = light.getSpotAngle();
    r.angle = light.getAngle();
    r.angleAttenuationStrength = light.getAngleAttenuationStrength();
    r.direction = light.getDirection();
    r.shadowEnabled = light.isShadowEnabled();
    packShadowFilter(light, r);
    r.frustum = light.getFrustum();
    // The box is copied, so the record does not follow later changes to the light's own bounds.
    r.bounds = *light.getAABB();
}

void packLights(const RenderScene &scene, render::FrameView &view) {
    const DirectionalLight *mainLight = scene.getMainLight();
    // Starting out true when there is no main light keeps the extra pack below from dereferencing
    // null. With A and B listed, a main light B gives the records A, B, and an unlisted main light
    // C gives A, B, C.
    bool mainPacked = mainLight == nullptr;
    for (const auto &light : scene.getDirectionalLights()) {
        packLight(*light, view.lights().emplace_back());
        mainPacked = mainPacked || light.get() == mainLight;
    }
    // A main light set without being added to the scene's directional lights has its record too.
    if (!mainPacked) packLight(*mainLight, view.lights().emplace_back());
    for (const auto &light : scene.getSphereLights()) packLight(*light, view.lights().emplace_back());
    for (const auto &light : scene.getSpotLights()) packLight(*light, view.lights().emplace_back());
    for (const auto &light : scene.getPointLights()) packLight(*light, view.lights().emplace_back());
    for (const auto &light : scene.getRangedDirLights()) packLight(*light, view.lights().emplace_back());
}

void packDraws(const RenderScene &scene, render::FrameView &view) {
    for (const auto &model : scene.getModels()) {
        if (!model->isEnabled()) continue;
        // Counted per enabled model, before its passes are looked at, so a model that ends up with
        // no draw still counts.
        view.countModel();
        for (const auto &subModel : model->getSubModels()) {
            const auto &passes = subModel->getPasses();
            if (!passes) continue;
            for (const auto &pass : *passes) {
                // One record per pass: a model with two sub-models of three passes and one pass
                // gives four records. Nothing is culled here; visibility flags and shadow casting
                // go along for later choices. The records hold raw pointers, so they are good only
                // while the scene's objects stay alive.
                render::DrawRecord &d = view.draws().emplace_back();
                d.model = model.get();
                d.subModel = subModel.get();
                d.pass = pass.get();
                d.shader = pass->getShader();
                d.descriptorSet = pass->getDescriptorSet();
                d.inputAssembler = subModel->getInputAssembler();
                d.passHash = pass->getHash();
                d.phaseID = pass->getPhaseID();
                d.priority = subModel->getPriority();
                d.visFlags = model->getVisFlags();
                d.castShadow = model->isCastShadow();
            }
        }
    }
}

// packEnvironment casts the scene's shadow type straight to a number, so the two sets of values
// must agree; a change to one side alone stops the build.
static_assert(render::kShadowTypePlanar == static_cast<uint32_t>(ShadowType::PLANAR) &&
                  render::kShadowTypeShadowMap == static_cast<uint32_t>(ShadowType::SHADOW_MAP),
              "the view's shadow types are the scene's");

void packEnvironment(render::SceneSettings *settings, render::EnvironmentRecord &env) {
    if (settings == nullptr) return;
    env.hdr = settings->isHDR();
    // Each part is optional. Where one is missing, its fields stay as they were in the record.
    if (const Shadows *shadows = settings->getShadows()) {
        env.shadowsEnabled = shadows->isEnabled();
        env.shadowType = static_cast<uint32_t>(shadows->getType());
        env.shadowMapSize = shadows->getSize();
    }
    if (const Fog *fog = settings->getFog()) {
        env.fogEnabled = fog->isEnabled();
        env.fogType = static_cast<uint32_t>(fog->getType());
    }
    if (const Ambient *ambient = settings->getAmbient()) {
        env.skyColor = ambient->getSkyColor();
        env.groundAlbedo = ambient->getGroundAlbedo();
    }
    if (const Skybox *skybox = settings->getSkybox()) {
        env.skyboxEnabled = skybox->isEnabled();
        env.skyboxUsesIBL = skybox->isUseIBL();
    }
}

} // namespace

// packLight turns a LightType into a LightKind with a plain cast, which is right only while these
// values match. UNKNOWN has no counterpart here and is turned away before the cast.
static_assert(static_cast<int>(render::LightKind::DIRECTIONAL) == static_cast<int>(LightType::DIRECTIONAL) &&
                  static_cast<int>(render::LightKind::SPHERE) == static_cast<int>(LightType::SPHERE) &&
                  static_cast<int>(render::LightKind::SPOT) == static_cast<int>(LightType::SPOT) &&
                  static_cast<int>(render::LightKind::POINT) == static_cast<int>(LightType::POINT) &&
                  static_cast<int>(render::LightKind::RANGED_DIRECTIONAL) ==
                      static_cast<int>(LightType::RANGED_DIRECTIONAL),
              "the view's light kinds are the scene's light types");

void packLight(const Light &light, render::LightRecord &record) {
    record.light = &light;
    record.color = render::lightColorOf(light);
    Node *node = light.getNode();
    // This is an address and not a copy, so the matrix it points at has to outlive the use of the
    // record.
    record.worldMatrix = node != nullptr ? &node->getWorldMatrix() : nullptr;
    record.visibility = light.getVisibility();
    const LightType type = light.getType();
    // An unknown light gets the common fields above and no more: its kind and the rest stay as the
    // record had them.
    if (type == LightType::UNKNOWN) return;
    record.kind = static_cast<render::LightKind>(type);
    switch (type) {
        case LightType::DIRECTIONAL: packDirectional(static_cast<const DirectionalLight &>(light), record); break;
        case LightType::SPHERE: {
            const auto &sphere = static_cast<const SphereLight &>(light);
            packRanged(sphere, record);
            record.bounds = sphere.getAABB();
            record.size = sphere.getSize();
            break;
        }
        case LightType::SPOT: packSpot(static_cast<const SpotLight &>(light), record); break;
        case LightType::POINT: {
            const auto &point = static_cast<const PointLight &>(light);
            packRanged(point, record);
            record.bounds = point.getAABB();
            break;
        }
        case LightType::RANGED_DIRECTIONAL: {
            const auto &ranged = static_cast<const RangedDirectionalLight &>(light);
            packIlluminance(ranged, record);
            record.position = ranged.getPosition();
            record.right = ranged.getRight();
            record.scale = ranged.getScale();
            // The unit box under the light's node, as its reach.
            record.bounds = geometry::AABB(0.0F, 0.0F, 0.0F, 0.5F, 0.5F, 0.5F);
            if (node != nullptr) {
                // The world transform is brought up to date before its matrix is read. For a node
                // at x = 10 with scale 4 and no rotation, the box from -0.5 to 0.5 becomes 8 to 12
                // along x; without a node it stays around the origin.
                node->updateWorldTransform();
                record.bounds.transform(node->getWorldMatrix(), &record.bounds);
            }
            break;
        }
        default: break;
    }
}

void packCamera(const Camera &camera, render::CameraRecord &record) {
    record.camera = &camera;
    record.matView = camera.getMatView();
    record.matProj = camera.getMatProj();
    record.matProjInv = camera.getMatProjInv();
    record.matViewProj = camera.getMatViewProj();
    record.position = camera.getPosition();
    record.forward = camera.getForward();
    record.frustum = camera.getFrustum();
    const gfx::Color &clear = camera.getClearColor();
    record.clearColor = Vec4(clear.x, clear.y, clear.z, clear.w);
    record.viewport = camera.getViewport();
    record.clearFlag = camera.getClearFlag();
    record.clearDepth = camera.getClearDepth();
    record.clearStencil = camera.getClearStencil();
    record.visibility = camera.getVisibility();
    record.width = camera.getWidth();
    record.height = camera.getHeight();
    const RenderWindow *window = camera.getWindow();
    // A camera without a window falls back to its own size and has no framebuffer, so the window
    // size in the record is filled either way.
    record.windowWidth = window ? window->getWidth() : camera.getWidth();
    record.windowHeight = window ? window->getHeight() : camera.getHeight();
    record.framebuffer = window ? window->getFramebuffer() : nullptr;
    record.onSwapchain = window != nullptr && window->getSwapchain() != nullptr;
    record.nearClip = camera.getNearClip();
    record.farClip = camera.getFarClip();
    record.exposure = camera.getExposure();
    record.cullingEnabled = camera.isCullingEnabled();
}

namespace {

void packPlacement(Node *node, Quaternion *rotation, Vec3 *position) {
    *rotation = node != nullptr ? node->getWorldRotation() : Quaternion();
    *position = node != nullptr ? node->getWorldPosition() : Vec3();
}

} // namespace

void packCascadeCamera(const Camera &camera, render::CameraRecord &record) {
    // Adds just the lens and the node's placement; the other fields of the record are left as they
    // are.
    record.fov = camera.getFov();
    record.aspect = camera.getAspect();
    packPlacement(camera.getNode(), &record.nodeRotation, &record.nodePosition);
}

void packCascadeLight(const DirectionalLight &light, render::LightRecord &record) {
    record.light = &light;
    record.kind = render::LightKind::DIRECTIONAL;
    // Takes the shadow settings shared with packDirectional but not the filter, biases, colour or
    // direction, so this record does not replace one made by packLight.
    packDirectionalShadow(light, record);
    record.csmNeedUpdate = light.getCSMNeedUpdate();
    record.csmLayerLambda = light.getCSMLayerLambda();
    record.csmOptimizationMode = light.getCSMOptimizationMode();
    record.shadowInvisibleOcclusionRange = light.getShadowInvisibleOcclusionRange();
    record.shadowOrthoSize = light.getShadowOrthoSize();
    packPlacement(light.getNode(), &record.nodeRotation, &record.nodePosition);
}

void publishFrameView(const std::vector<Camera *> &cameras, render::SceneSettings *settings, render::FrameView &view) {
    view.begin();
    packEnvironment(settings, view.environment());
    for (Camera *camera : cameras) {
        if (camera == nullptr) continue;
        render::CameraRecord &record = view.cameras().emplace_back();
        packCamera(*camera, record);
        record.scene = camera->getScene();
        // A camera outside any scene keeps its record, but gets no main light and no range of
        // lights.
        if (record.scene == nullptr) continue;
        // Each scene's lights once, however many of the cameras look at it.
        const auto &records = view.getCameras();
        // The search stops before the last record, which is this camera's own: it would match
        // itself and pass off its still unfilled range as known.
        auto known = std::find_if(records.begin(), records.end() - 1,
                                  [&record](const render::CameraRecord &r) { return r.scene == record.scene; });
        record.mainLight = record.scene->getMainLight();
        if (known != records.end() - 1) {
            record.firstLight = known->firstLight;
            record.lightCount = known->lightCount;
            continue;
        }
        // Ranges index one shared light list. If cameras 1 and 3 look at a scene with three lights
        // and camera 2 at one with two, they get first/count 0/3, 3/2 and 0/3, and five records
        // are stored.
        record.firstLight = static_cast<uint32_t>(view.getLights().size());
        packLights(*record.scene, view);
        record.lightCount = static_cast<uint32_t>(view.getLights().size()) - record.firstLight;
    }
}

void packFrameDraws(render::FrameView &view) {
    if (view.hasDraws()) return;
    // Marked before packing, so a further call on the same view returns at once. The cameras must
    // already be in the view, since their scenes decide what is packed and their records receive
    // the ranges.
    view.markDrawsPacked();
    view.packPerScene(view.getDraws(), &render::CameraRecord::firstDraw, &render::CameraRecord::drawCount,
                      [&view](const RenderScene &scene) { packDraws(scene, view); });
}

} // namespace qz::scene

// ---- the reflection probes' captures ---------------------------------------------------------------------------------

namespace qz::render {

namespace {

gfx::Framebuffer *framebufferOf(const RenderTexture *texture) {
    const scene::RenderWindow *window = texture ? texture->getWindow() : nullptr;
    return window ? window->getFramebuffer() : nullptr;
}

// Hands over each face of a cube probe, the probe's camera turned to it first; none when the probe has no face
// textures.
void captureFaces(scene::ReflectionProbe &probe, const ProbeCaptureVisitor &visit) {
    ProbeCaptureRecord record;
    for (int32_t face = 0; face < scene::ReflectionProbe::kFaceCount; ++face) {
        // The camera is turned before packing because packProbeCapture copies the frustum from it;
        // the other way round, each face would be drawn with the view of the one before.
        probe.updateCameraDir(face);
        // The faces' textures are held while the face draws.
        const std::vector<IntrusivePtr<RenderTexture>> textures = probe.getBakedCubeTextures();
        if (static_cast<size_t>(face) >= textures.size()) return;
        // One record is reused for all faces, so a visitor that wants to keep something has to
        // copy it.
        packProbeCapture(&probe, framebufferOf(textures[face].get()), record);
        visit(record);
    }
}

} // namespace

void packProbeCapture(const scene::ReflectionProbe *probe, gfx::Framebuffer *framebuffer,
                      ProbeCaptureRecord &record) {
    // Starting from a blank record keeps values of the previous capture from showing through the
    // early returns: without a probe only the framebuffer is set, and without a camera the clear
    // values and frustum stay at their defaults.
    record = ProbeCaptureRecord{};
    record.probe = probe;
    record.framebuffer = framebuffer;
    if (probe == nullptr) return;
    record.area = probe->renderArea();
    record.visibility = probe->getVisibility();
    record.cube = probe->getProbeType() == static_cast<int32_t>(scene::ReflectionProbe::ProbeType::CUBE);
    record.box = probe->getBoundingBox();
    const scene::Camera *camera = probe->getCamera();
    record.camera = camera;
    if (camera == nullptr) return;
    const gfx::Color &clear = camera->getClearColor();
    record.clearColor = Vec4(clear.x, clear.y, clear.z, clear.w);
    record.clearFlag = camera->getClearFlag();
    record.clearDepth = camera->getClearDepth();
    record.clearStencil = camera->getClearStencil();
    record.frustum = camera->getFrustum();
}

void captureReflectionProbes(const ProbeCaptureVisitor &visit) {
    // A copy of the list, since `visit` may register or unregister probes, or getMaxProbeId may
    // sort the live one, in the middle of the loop. It copies pointers only, so the probes
    // themselves must live until the loop is done.
    const std::vector<scene::ReflectionProbeRegistry::Entry> probes =
        scene::ReflectionProbeRegistry::getInstance()->getProbes();
    ProbeCaptureRecord record;
    for (const auto &entry : probes) {
        scene::ReflectionProbe *probe = entry.probe;
        if (probe == nullptr || !probe->needRender()) continue;
        if (probe->getProbeType() == static_cast<int32_t>(scene::ReflectionProbe::ProbeType::PLANAR)) {
            packProbeCapture(probe, framebufferOf(probe->getRealtimePlanarTexture()), record);
            visit(record);
            continue;
        }
        captureFaces(*probe, visit);
        // A cube probe is captured once per request, even if it ran out of face textures. The
        // planar branch leaves the flag alone, so a planar probe is captured again in each call
        // for as long as needRender says so.
        probe->setNeedRender(false);
    }
}

} // namespace qz::render
