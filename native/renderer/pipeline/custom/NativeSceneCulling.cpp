// Scene culling: every scene draw of a frame culled once per distinct query (camera, light, level, probe), split
// by light volumes for forward lights, and sorted into the render queues the draws record. The frame's other
// reads of scene objects live here too: the instanced buffers' uploads and the rebinding of the seen models' local
// sets to the forward-light buffer.

#include "renderer/pipeline/custom/NativeExecutor.h"
#include "renderer/pipeline/custom/NativeExecutorDetail.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "2d/renderer/DrawBatch2D.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/FrameView.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/RenderQueue.h"
#include "renderer/pipeline/custom/NativeBuiltinUtils.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "renderer/pipeline/custom/NativeSceneRecords.h"
#include "scene/Ambient.h"
#include "scene/Camera.h"
#include "scene/DebugView.h"
#include "scene/Fog.h"
#include "scene/InstancedBuffer.h"
#include "scene/LODGroup.h"
#include "scene/Material.h"
#include "scene/Light.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Octree.h"
#include "scene/Pass.h"
#include "scene/ReflectionProbe.h"
#include "scene/ReflectionProbeRegistry.h"
#include "scene/RenderScene.h"
#include "scene/RenderTexture.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/Shadows.h"
#include "scene/Skybox.h"
#include "scene/SubModel.h"

namespace qz::render {

namespace {

constexpr uint32_t kClearSkybox = 8;
// Bit 13, 0x2000. It reaches the culling key as reflectionProbe and stays in the queue's flags,
// where fillQueues reads it to ask for RGBE output.
constexpr uint32_t kSceneReflection = 1U << 13U;
constexpr uint32_t kBatchingInstancing = 1;
constexpr uint32_t kLayerMaskReflection = 0xEC1FFFFF;

// Mixes one value into a running hash. The old seed takes part both shifted and by exclusive or,
// so the position of a field matters: the same two values in swapped places normally give another
// hash.
template <typename T>
void hashInto(size_t &seed, const T &value) {
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6U) + (seed >> 2U);
}

// The fields of a key folded into one hash, in order.
template <typename... T>
size_t hashOf(const T &...fields) {
    size_t seed = 0;
    (hashInto(seed, fields), ...);
    return seed;
}

// One blending target is enough to make the whole pass transparent, and a pass without targets
// counts as opaque. The answer decides which draw list or instancing queue takes the pass.
bool blends(const scene::Pass *pass) {
    for (const gfx::BlendTarget &target : pass->getBlendState().targets) {
        if (target.blend != 0) return true;
    }
    return false;
}

// Depth of a model along the camera's forward axis.
float depthOf(const scene::Model *model, const scene::Camera *camera) {
    // Without a node or a camera there is nothing to measure, and such draws share depth 0, so
    // their order falls to the other sort keys.
    if (model->getNode() == nullptr || camera == nullptr) return 0.0F;
    Vec3 centre;
    // The centre of the world bounds is preferred. The transform's position stands in for a model
    // without bounds, which is why addModel notes those depths separately for the kept fill.
    if (const geometry::AABB *bounds = model->getWorldBounds()) {
        centre = bounds->center;
    } else if (Node *transform = model->getTransform()) {
        centre = transform->getWorldPosition();
    }
    Vec3 d;
    Vec3::subtract(centre, camera->getPosition(), &d);
    // The projection on the forward axis, not the distance: with the camera at the origin looking
    // along (0, 0, -1), a centre at (3, 0, -5) has depth 5. A centre behind the camera gives a
    // negative depth.
    return d.dot(camera->getForward());
}

// The model needs a node; the callers test for it first. Each bit of the layer must be in the
// mask, or one bit of the model's own flags: layer 0b110 against visibility 0b010 fails the first
// test, as 0b010 differs from 0b110, and passes only if the flags share bit 1. A layer of 0 passes
// the first test with any mask.
bool layerVisible(const scene::Model *model, uint32_t visibility) {
    const uint32_t layer = model->getNode()->getLayer();
    return (layer & visibility) == layer || (model->getVisFlags() & visibility) != 0;
}


} // namespace

// Keys that compare equal have to hash alike, so a field may be folded in here only if the key's
// equality compares it too. The same holds for the two hashes below.
size_t FrustumCullingKeyHash::operator()(const FrustumCullingKey &k) const {
    return hashOf(k.camera, k.probe, k.light, k.level, k.castShadow, k.reflectionProbe);
}

// The first field is the position of a frustum list, not the list itself, so such a key has a
// meaning only beside the frustum queries of the same frame.
size_t LightBoundsCullingKeyHash::operator()(const LightBoundsCullingKey &k) const {
    return hashOf(k.frustumQuery, k.camera, k.probe, k.light);
}

// Both queries are positions handed out anew in each frame, the light one being kNullId for a
// queue not split by light. A key remembered from an earlier frame can therefore be equal and yet
// mean another list, which fillStands has to rule out.
size_t RenderQueueKeyHash::operator()(const RenderQueueKey &k) const {
    return hashOf(k.frustumQuery, k.lightBoundsQuery, k.phaseID);
}

// Gathers the sub-models that share a pass into one buffer. Passes get slots in the order they are
// first met: passes A, B, A land in slots 0, 1, 0.
void InstancingQueue::add(scene::SubModel *subModel, uint32_t passIndex) {
    const scene::Pass *pass = subModel->getPass(passIndex);
    // The map's size is read before the insertion, so it is the next free slot. If the pass is
    // already known, emplace leaves the map alone and returns the old slot.
    auto [it, added] = passInstances.emplace(pass, static_cast<uint32_t>(passInstances.size()));
    if (added) {
        // Buffers outlive a clear while the slots restart at 0, so a new pass first takes over a
        // pooled buffer through setPass; the pool grows by one only when the slot lies past its
        // end.
        if (instanceBuffers.size() <= it->second) {
            instanceBuffers.emplace_back(new pipeline::InstancedBuffer(pass));
        } else {
            instanceBuffers[it->second]->setPass(pass);
        }
    }
    instanceBuffers[it->second]->merge(subModel, passIndex);
}

// Orders the buffers by render hash and then by shader, so that neighbours tend to share state.
// The sorted list holds plain pointers into the pool and is rebuilt on each call.
void InstancingQueue::sort() {
    sortedBatches.clear();
    // Takes the entire pool, including buffers that no pass claimed in this fill. Whoever walks
    // sortedBatches has to expect empty ones, as uploadInstances does by asking for pending
    // models.
    for (const auto &buffer : instanceBuffers) sortedBatches.push_back(buffer.get());
    std::sort(sortedBatches.begin(), sortedBatches.end(),
              [](const pipeline::InstancedBuffer *a, const pipeline::InstancedBuffer *b) {
                  if (a->getSortRender().hash != b->getSortRender().hash) {
                      return a->getSortRender().hash < b->getSortRender().hash;
                  }
                  return a->getSortRender().shaderID < b->getSortRender().shaderID;
              });
}

// Forgets which pass owns which slot and empties the buffers, but leaves them in the pool for add
// to reuse.
void InstancingQueue::clear() {
    sortedBatches.clear();
    passInstances.clear();
    for (const auto &buffer : instanceBuffers) buffer->clear();
}

// Empties the queue for a refill. The two DrawOrder members are left alone on purpose of their
// use: they remember the last keys, and a refill that yields the same keys then needs no sort.
void SceneRenderQueue::clear() {
    // The count goes up with each clear, so a reader who remembers its value can tell that the
    // contents have been replaced since.
    ++revision;
    opaqueDraws.clear();
    transparentDraws.clear();
    rgbePatchedSubModels.clear();
    opaqueInstancing.clear();
    transparentInstancing.clear();
    camera = nullptr;
    sceneFlags = 0;
    lightBufferOffset = kNullId;
}

// Sorts by way of keys and indices, and remembers both. When the keys of this call equal those of
// the last one, position by position, the remembered permutation is applied without sorting; the
// entries themselves are still taken fresh from draws.
void DrawOrder::sort(std::vector<DrawEntry> &draws, bool transparent) {
    const size_t n = draws.size();
    if (n < 2) return;
    // Once this turns false the test in the loop stops reading lastKeys, so a remembered list of
    // another length is never indexed past its end.
    bool same = lastKeys.size() == n;
    sortKeys.clear();
    for (size_t i = 0; i < n; ++i) {
        const DrawEntry &d = draws[i];
        // For opaque draws the model's priority is left out, so they order by hash, then nearer
        // first, then by shader. Transparent draws order by model priority, hash, then farther
        // first.
        const uint64_t priority = transparent ? d.priority : 0;
        const uint32_t depth = transparent ? pipeline::fartherFirstKey(d.depth) : pipeline::nearerFirstKey(d.depth);
        const uint64_t shader = pipeline::shaderIdentity(d.shader);
        // The first word has the priority above bit 32 and the hash below it: priority 2 with hash
        // 0x808001 gives 0x200808001, which sorts after any draw of priority 1 whatever its hash.
        // The second word puts the depth key above the shader in the same way.
        const Keys keys{(priority << 32U) | d.hash, (static_cast<uint64_t>(depth) << 32U) | shader};
        same = same && lastKeys[i] == keys;
        sortKeys.emplace_back(keys, static_cast<uint32_t>(i));
    }
    if (!same) {
        lastKeys.clear();
        for (const auto &[keys, index] : sortKeys) lastKeys.push_back(keys);
        // The index is the last part of each pair, so draws with equal keys keep the order in
        // which they were added and the result is the same from run to run.
        std::sort(sortKeys.begin(), sortKeys.end());
        lastOrder.clear();
        for (const auto &[keys, index] : sortKeys) lastOrder.push_back(index);
    }
    sorted.clear();
    // The draws are copied into a second vector in the remembered order and then swapped in. The
    // old entries stay behind in sorted as scratch until the next call clears it.
    for (uint32_t index : lastOrder) sorted.push_back(draws[index]);
    draws.swap(sorted);
}

void SceneRenderQueue::sort() {
    opaqueOrder.sort(opaqueDraws, false);
    transparentOrder.sort(transparentDraws, true);
}

FrameSceneCulling::FrameSceneCulling(PmrResource *frameResource)
    : frustumQueries(frameResource), lightBoundsQueries(frameResource), renderQueueIndex(frameResource),
      sceneQueues(frameResource) {}

// Has to run before buildRenderQueues in each frame, because the query indices restart at 0 and
// the light lists are appended to. The frustum lists and the queues' draws are left standing on
// purpose: a kept list or fill is reused by not touching them.
void FrameSceneCulling::clear() {
    frustumQueries.clear();
    lightBoundsQueries.clear();
    // The light lists are emptied, as they are computed again in each frame. The vector itself
    // keeps its length, and with it the storage of each inner list.
    for (LightBoundsResult &result : lightBoundsResults) {
        result.models.clear();
        result.lightBufferOffset = kNullId;
        result.exposure = 1.0F;
    }
    numLightBoundsQueries = 0;
    // Only the fields that collectQueries sets and the light buffer's offset are reset. The draws
    // stay, and fillQueues decides whether they still stand.
    for (SceneRenderQueue &queue : renderQueues) {
        queue.camera = nullptr;
        queue.sceneFlags = 0;
        queue.lightBufferOffset = kNullId;
    }
    renderQueueIndex.clear();
    sceneQueues.clear();
    numFrustumQueries = 0;
    numRenderQueues = 0;
}

namespace {

// Models of the scene seen through the frustum, in scene order; the sky box first when the camera clears to it.
// With a probe of type 0 (a cube capture) the models inside the probe's box; a reflection capture of another kind
// (or of no probe) takes every model on a reflected layer.
void cullLinear(const scene::RenderScene &scene, const scene::Camera &camera, const geometry::Frustum &frustum,
                const FrustumCullingKey &key, const scene::Model *skybox, const scene::Shadows *shadows,
                std::vector<const scene::Model *> &out) {
    const bool castShadow = key.castShadow;
    const scene::ReflectionProbe *probe = key.probe;
    // In this mode neither the frustum, the bounds nor the camera's visibility is asked; the layer
    // mask alone decides among the models that pass the tests before it.
    const bool reflectionLayers = key.reflectionProbe && (probe == nullptr || probe->getProbeType() != 0);
    const uint32_t visibility = camera.getVisibility();
    // The sky box goes in before the loop, without the tests the scene's models undergo. A shadow
    // caster list leaves it out.
    if (!castShadow && skybox != nullptr && (camera.getClearFlag() & kClearSkybox) != 0) out.push_back(skybox);
    for (const auto &model : scene.getModels()) {
        if (!model->isEnabled() || model->getNode() == nullptr) continue;
        if (castShadow && !model->isCastShadow()) continue;
        // Asked before the layer and bounds tests, so a model dropped by its level of detail also
        // stays out of probe and reflection lists.
        if (scene.isCulledByLod(&camera, model.get())) continue;
        if (reflectionLayers) {
            const uint32_t layer = model->getNode()->getLayer();
            if ((layer & kLayerMaskReflection) == layer || (model->getVisFlags() & kLayerMaskReflection) != 0) {
                out.push_back(model.get());
            }
            continue;
        }
        if (!layerVisible(model.get(), visibility)) continue;
        const geometry::AABB *bounds = model->getWorldBounds();
        // A model without bounds can't be tested against a volume, so it is taken as seen.
        // cullOctree and the light-bounds step treat such models the same way.
        if (bounds == nullptr) {
            out.push_back(model.get());
            continue;
        }
        if (probe != nullptr) {
            if (probe->getBoundingBox() != nullptr && bounds->overlapsAABB(*probe->getBoundingBox())) {
                out.push_back(model.get());
            }
            continue;
        }
        // Only a planar shadow's caster is tested by a box of its own: copying a shape is not free.
        if (castShadow && shadows != nullptr && shadows->getType() == scene::ShadowType::PLANAR) {
            // The box is moved by the planar light matrix before the frustum test, since the
            // flattened shadow can be in view while its caster is not.
            geometry::AABB box = *bounds;
            bounds->transform(shadows->getMatLight(), &box);
            if (box.overlapsFrustum(frustum)) out.push_back(model.get());
        } else if (bounds->overlapsFrustum(frustum)) {
            out.push_back(model.get());
        }
    }
}

// Same aim as cullLinear with the spatial index doing the frustum test. The order differs: sky
// box, then models without bounds in scene order, then what the octree returns.
void cullOctree(const scene::RenderScene &scene, const scene::Camera &camera, const geometry::Frustum &frustum,
                bool castShadow, const scene::Model *skybox, std::vector<const scene::Model *> &out) {
    const uint32_t visibility = camera.getVisibility();
    if (!castShadow && skybox != nullptr && (camera.getClearFlag() & kClearSkybox) != 0) out.push_back(skybox);
    for (const auto &model : scene.getModels()) {
        // Models with bounds are skipped here and left to the octree query; taking them in both
        // places would draw them twice.
        if (!model->isEnabled() || model->getNode() == nullptr || model->getWorldBounds() != nullptr) continue;
        if (castShadow && !model->isCastShadow()) continue;
        if (layerVisible(model.get(), visibility)) out.push_back(model.get());
    }
    std::vector<scene::Model *> found;
    scene.getOctree()->queryVisibility(&camera, frustum, castShadow, found);
    out.insert(out.end(), found.begin(), found.end());
    // The level of detail is checked last and in one sweep, so it covers the octree's finds as
    // well as the models the loop added.
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const scene::Model *m) { return scene.isCulledByLod(&camera, m); }),
              out.end());
}

// Tells whether a box touches the region a light can reach. Types without a case here, a plain
// directional light among them, answer false; collectQueries sends no directional light this way.
bool inLightVolume(const geometry::AABB &bounds, const scene::Light &light) {
    switch (light.getType()) {
        case scene::LightType::SPHERE:
        case scene::LightType::POINT:
            return bounds.overlapsAABB(static_cast<const scene::PointLight &>(light).getAABB());
        case scene::LightType::SPOT: {
            const auto &spot = static_cast<const scene::SpotLight &>(light);
            // Both shapes must be present and both must overlap. The box test comes first and
            // rejects most distant models before the frustum's planes are tried.
            return spot.getAABB() != nullptr && bounds.overlapsAABB(*spot.getAABB()) && spot.getFrustum() != nullptr &&
                   bounds.overlapsFrustum(*spot.getFrustum());
        }
        case scene::LightType::RANGED_DIRECTIONAL: {
            // A ranged directional light fills a unit cube placed by its node. With an unrotated
            // scale of (10, 4, 10) the half extents of 0.5 become 5, 2 and 5. Without a node the
            // cube stays at the origin.
            const geometry::AABB unit(0, 0, 0, 0.5F, 0.5F, 0.5F);
            geometry::AABB box = unit;
            if (light.getNode() != nullptr) unit.transform(light.getNode()->getWorldMatrix(), &box);
            return bounds.overlapsAABB(box);
        }
        default: return false;
    }
}

// The pass list must exist; null entries within it are skipped.
bool hasPhase(const scene::SubModel &subModel, uint32_t phaseID) {
    for (const auto &pass : *subModel.getPasses()) {
        if (pass && pass->getPhaseID() == phaseID) return true;
    }
    return false;
}

// Opaque sub-models with no pass of the queue's phase but one of the default phase draw that pass, told to write
// RGBE so that the capture keeps its range.
void patchRgbeOutput(SceneRenderQueue &queue, const scene::Model *model, uint32_t phaseID, uint32_t defaultPhase) {
    for (const auto &subModel : model->getSubModels()) {
        if (!subModel || !subModel->getPasses() || subModel->getPasses()->empty()) continue;
        const scene::Pass *first = (*subModel->getPasses())[0].get();
        // Only the first pass and its first target decide here whether the sub-model counts as
        // opaque, unlike blends, which looks at all targets of a pass.
        if (first == nullptr || (!first->getBlendState().targets.empty() && first->getBlendState().targets[0].blend)) {
            continue;
        }
        // The queue's own phase wins where the sub-model has it. Without a default phase in the
        // layout, or without a pass of it, the sub-model stays unpatched and adds nothing to the
        // queue.
        if (hasPhase(*subModel, phaseID) || defaultPhase == kNullId || !hasPhase(*subModel, defaultPhase)) continue;
        // The patch list is copied, extended and handed back as a whole, so patches set by others
        // survive. The sub-model is noted in the queue because addModel looks there for the phase
        // to draw and removeRgbeOutputPatch for what to undo.
        std::vector<scene::IMacroPatch> patches = subModel->getPatches();
        patches.push_back(scene::IMacroPatch{"QZ_USE_RGBE_OUTPUT", MacroValue(true)});
        subModel->onMacroPatchesStateChanged(patches);
        queue.rgbePatchedSubModels.push_back(subModel.get());
    }
}

// What one queue takes from each of its models. It is the same for the entire fill, so fillQueues
// builds it once and passes it down.
struct AddRequest {
    uint32_t phaseID{kNullId};
    uint32_t defaultPhase{kNullId};
    bool opaque{false};
    bool transparent{false};
    bool rgbe{false};
};

// A snapshot of the pass fields the fill depends on, taken while filling and again in fillStands
// for comparison. A null pass gets an entry too, so the flat list keeps one entry for each
// position.
KeptQueueFill::PassEntry passEntryOf(const scene::Pass *pass) {
    if (pass == nullptr) return {nullptr, 0, 0, 0, false};
    return {pass, pass->getPhaseID(), pass->getBatchingScheme(), pass->getPriority(), blends(pass)};
}

// Notes a sub-model's pass list the first time the fill meets it; sub-models of one material share theirs and
// mostly follow one another.
void notePassList(KeptQueueFill &kept, const std::vector<IntrusivePtr<scene::Pass>> *list) {
    // The last list is tried first because of that neighbourhood; the linear search over all lists
    // runs only when it differs. Lists are told apart by address, not by content.
    if (!kept.lists.empty() && kept.lists.back() == list) return;
    if (std::find(kept.lists.begin(), kept.lists.end(), list) != kept.lists.end()) return;
    kept.lists.push_back(list);
    kept.listSizes.push_back(list->size());
    for (const auto &pass : *list) kept.passes.push_back(passEntryOf(pass.get()));
}

// Turns one model into draw entries, or into instances for passes batched that way. On the way it
// notes in kept what a later frame has to compare before it may reuse the result.
void addModel(SceneRenderQueue &queue, const scene::Model *model, const AddRequest &request, KeptQueueFill &kept) {
    // Patching comes before the loop, which reads the patched list to pick the phase. The entries
    // also record shaders, and those should be the ones chosen with the patch in place.
    if (request.rgbe) patchRgbeOutput(queue, model, request.phaseID, request.defaultPhase);
    const float depth = depthOf(model, queue.camera);
    // The kept frustum list watches nodes and bounds, and a model without bounds takes its depth
    // from its transform instead, so its depth is stored to be measured again.
    if (model->getWorldBounds() == nullptr) kept.boundlessDepths.emplace_back(model, depth);
    const auto &patched = queue.rgbePatchedSubModels;
    const uint32_t priority = model->getPriority();
    for (const auto &subModel : model->getSubModels()) {
        if (!subModel || !subModel->getPasses()) continue;
        notePassList(kept, subModel->getPasses().get());
        // A patched sub-model draws its default-phase pass; the others keep the queue's phase.
        const bool isPatched =
            !patched.empty() && std::find(patched.begin(), patched.end(), subModel.get()) != patched.end();
        const uint32_t phaseID = isPatched ? request.defaultPhase : request.phaseID;
        const auto &passes = *subModel->getPasses();
        const auto &shaders = subModel->getShaders();
        for (uint32_t i = 0; i < passes.size(); ++i) {
            const scene::Pass *pass = passes[i].get();
            // The index i runs over the full pass list, skipped passes included, because it is
            // also the index of the shader and the passIndex that the draw stores.
            if (pass == nullptr || pass->getPhaseID() != phaseID) continue;
            const bool isTransparent = blends(pass);
            if (isTransparent ? !request.transparent : !request.opaque) continue;
            // Instanced passes make no entry of their own: the sub-model is merged into the buffer
            // of its pass, and depth plays no part there.
            if (pass->getBatchingScheme() == kBatchingInstancing) {
                (isTransparent ? queue.transparentInstancing : queue.opaqueInstancing).add(subModel.get(), i);
                continue;
            }
            DrawEntry entry;
            entry.subModel = subModel.get();
            entry.priority = priority;
            // Pass priority above sub-model priority above pass index. With both priorities 128
            // and index 1 this is 0x800000 | 0x8000 | 1 = 0x808001. The fields stay apart only
            // while the index and the sub-model's priority each fit in 8 bits.
            entry.hash = (pass->getPriority() << 16U) | (subModel->getPriority() << 8U) | i;
            entry.depth = depth;
            entry.passIndex = i;
            entry.pass = pass;
            // There can be fewer shaders than passes; a pass beyond them gets a null shader here
            // instead of a read past the end.
            entry.shader = i < shaders.size() ? shaders[i].get() : nullptr;
            entry.inputAssembler = subModel->getInputAssembler();
            entry.localSet = subModel->getDescriptorSet();
            (isTransparent ? queue.transparentDraws : queue.opaqueDraws).push_back(entry);
        }
    }
}

// Whether the list's culling reads only what a kept list watches: through the camera's or a light's frustum, model
// by model, with no level of detail and no planar caster boxes.
bool keepable(const scene::RenderScene &scene, const FrustumCullingKey &key, const scene::Shadows *shadows) {
    if (key.probe != nullptr || key.reflectionProbe) return false;
    if (scene.getOctree() != nullptr && scene.getOctree()->isEnabled()) return false;
    // Levels of detail depend on state that a kept list doesn't record, so a scene that manages
    // any is culled anew in each frame.
    if (const scene::LodStateCache *lod = scene.getLodStateCache(); lod != nullptr && lod->managesAny()) return false;
    return !(key.castShadow && shadows != nullptr && shadows->getType() == scene::ShadowType::PLANAR);
}

// The state of the culling at hand as a kept list records it (the models aside).
KeptFrustumList culledState(const scene::RenderScene &scene, const FrustumCullingKey &key, const scene::Camera &camera,
                            const geometry::Frustum &frustum, const scene::Model *skybox) {
    // Built before the culling, and used twice: listStands compares it with the record of the last
    // culling, and if that fails it becomes the new record.
    KeptFrustumList state;
    state.scene = &scene;
    state.key = key;
    state.revision = scene::cullStateRevision();
    state.skybox = skybox;
    state.clearFlag = camera.getClearFlag();
    state.view = pipeline::cullingStateOf(&camera, &frustum);
    state.valid = true;
    return state;
}

// The cheap comparisons come first and the walk over the watched models last. The models in now
// are never looked at, as culledState leaves them empty.
bool listStands(KeptFrustumList &kept, const KeptFrustumList &now) {
    if (!kept.valid || kept.revision != now.revision || kept.scene != now.scene || !(kept.key == now.key) ||
        kept.skybox != now.skybox || kept.clearFlag != now.clearFlag ||
        !pipeline::sameCullingState(kept.view, now.view)) {
        return false;
    }
    // Read only once the count stands: every watched node and bounds then still belongs to a model of the scene.
    return pipeline::eachStanding(kept.models, [](const pipeline::CulledModelRead &) {});
}

// Every model the culling may read, with what it read of its node and bounds.
void watchModels(const scene::RenderScene &scene, KeptFrustumList &kept) {
    kept.models.clear();
    for (const auto &model : scene.getModels()) {
        // The models skipped here are the ones the culling skips first. As they are not watched,
        // enabling one or giving it a node can be noticed only through the revision.
        if (!model->isEnabled() || model->getNode() == nullptr) continue;
        kept.models.emplace_back().read(model.get());
    }
}

// Decides whether the draws a queue still holds from an earlier frame can be recorded again as
// they are. Any doubt returns false and costs no more than a refill.
bool fillStands(const KeptQueueFill &kept, const RenderQueueKey &key, const SceneRenderQueue &queue,
                uint32_t defaultPhase, bool listKept, const std::vector<const scene::Model *> &models) {
    // An equal key only means equal positions; listKept adds that the frustum list at that
    // position is unchanged. The draw revision is checked here too, before the stored pass lists
    // and models are followed by address below.
    if (!kept.valid || !listKept || !(kept.key == key) || kept.camera != queue.camera ||
        kept.sceneFlags != queue.sceneFlags || kept.defaultPhase != defaultPhase ||
        kept.drawRevision != scene::drawStateRevision()) {
        return false;
    }
    // A light's list is built again in each frame even when the frustum list stands, since the
    // light may have moved, so its content is compared. A queue without a light needs no such
    // test.
    if (key.lightBoundsQuery != kNullId && kept.models != models) return false;
    // A script may change a pass's fields in place (its blend state is a live view): every pass is read again.
    size_t at = 0;
    for (size_t i = 0; i < kept.lists.size(); ++i) {
        const auto &list = *kept.lists[i];
        if (list.size() != kept.listSizes[i]) return false;
        for (const auto &pass : list) {
            if (!(passEntryOf(pass.get()) == kept.passes[at++])) return false;
        }
    }
    for (const auto &[model, depth] : kept.boundlessDepths) {
        const float now = depthOf(model, queue.camera);
        // Compares the bits rather than the values, so a depth that is not a number still equals
        // itself and doesn't force a refill in each frame.
        if (std::memcmp(&now, &depth, sizeof(float)) != 0) return false;
    }
    return true;
}

// One distinct frustum list per culling, one queue per distinct list and phase, and the scene draws' entries.
// The exposure a light seen by the camera, or else through the probe, is packed with.
float exposureOf(const scene::Camera *camera, const scene::ReflectionProbe *probe) {
    if (camera != nullptr) return camera->getExposure();
    if (probe != nullptr && probe->getCamera() != nullptr) return probe->getCamera()->getExposure();
    return 1.0F;
}

// Walks the graph's scene draws and gives each distinct query a small index, in the order of first
// appearance. Draws with an equal key share the index: cameras A, B, A give the queries 0, 1, 0.
// No culling happens here.
void collectQueries(FrameSceneCulling &c, const RenderGraph &rg) {
    for (uint32_t v = 0; v < rg.numVertices(); ++v) {
        if (!rg.holds<SceneTag>(v)) continue;
        const SceneDrawData &draw = get(SceneTag{}, v, rg);
        if (draw.scene == nullptr) continue;
        // Scene flags are folded to two booleans, so draws that differ just in what they draw,
        // opaque or transparent, still share one frustum list.
        FrustumCullingKey key{draw.camera, draw.light.probe, draw.light.light.get(), draw.light.level,
                              (draw.flags & kSceneShadowCaster) != 0, (draw.flags & kSceneReflection) != 0};
        // The scene's index is made on the culling's resource.
        auto &queries = c.frustumQueries.try_emplace(draw.scene).first->second;
        auto [query, added] = queries.emplace(key, c.numFrustumQueries);
        if (added) {
            ++c.numFrustumQueries;
            // The result vectors grow when needed and are not shrunk afterwards, so a position
            // keeps its storage, and possibly its contents, from one frame to the next.
            if (c.frustumResults.size() < c.numFrustumQueries) c.frustumResults.emplace_back();
        }
        uint32_t lightBounds = kNullId;
        const scene::Light *shading = draw.shadingLight.get();
        // Splitting by light needs the draw's request, a light with a limited reach, and the
        // switch for culling on the processor. Otherwise lightBounds stays kNullId and the queue
        // takes the full frustum list.
        if ((draw.cullingFlags & kCullByLightBounds) != 0 && shading != nullptr &&
            shading->getType() != scene::LightType::DIRECTIONAL && c.enableCpuLightCulling) {
            auto &boundsQueries = c.lightBoundsQueries.try_emplace(draw.scene).first->second;
            auto [bounds, newBounds] = boundsQueries.emplace(
                LightBoundsCullingKey{query->second, draw.camera, draw.light.probe, shading}, c.numLightBoundsQueries);
            if (newBounds) {
                ++c.numLightBoundsQueries;
                if (c.lightBoundsResults.size() < c.numLightBoundsQueries) c.lightBoundsResults.emplace_back();
                // Set once, when the query is new. The key holds camera and probe, so later draws
                // of the same query would compute the same exposure.
                c.lightBoundsResults[bounds->second].exposure = exposureOf(draw.camera, draw.light.probe);
            }
            lightBounds = bounds->second;
        }
        const uint32_t parent = rg.parentOf(v);
        const RenderQueueData &queueData = get(QueueTag{}, parent, rg); // a scene outside a queue: bad variant
        const RenderQueueKey queueKey{query->second, lightBounds, queueData.phaseID};
        auto [index, newQueue] = c.renderQueueIndex.emplace(queueKey, c.numRenderQueues);
        if (newQueue) {
            ++c.numRenderQueues;
            if (c.renderQueues.size() < c.numRenderQueues) c.renderQueues.emplace_back();
            SceneRenderQueue &queue = c.renderQueues[index->second];
            queue.camera = draw.camera;
            // Keeps bits 0 to 3 and bit 13, the reflection bit. The first draw of a queue also
            // sets its camera, which is part of the frustum key and therefore the same for the
            // draws that join later.
            queue.sceneFlags = draw.flags & 0x200FU;
        } else {
            // Later draws widen what the queue takes: flags 0x2 followed by 0x4 give 0x6, opaque
            // and transparent. The reflection bit needs no merging, since the frustum key already
            // separates draws by it.
            c.renderQueues[index->second].sceneFlags |= draw.flags & 0x7U;
        }
        c.sceneQueues[v] = SceneQueueEntry{query->second, lightBounds, index->second};
    }
}

// Culls every frustum list whose kept one no longer stands.
void cullLists(FrameSceneCulling &c, NativePipeline &pipeline) {
    pipeline::PipelineSceneData *sceneData = pipeline.getPipelineSceneData();
    const scene::Skybox *skybox = sceneData != nullptr ? sceneData->getSkybox() : nullptr;
    const scene::Model *skyModel = skybox != nullptr && skybox->isEnabled() ? skybox->getModel() : nullptr;
    const scene::Shadows *shadows = sceneData != nullptr ? sceneData->getShadows() : nullptr;
    // Grows but doesn't shrink, so that records at higher positions are not destroyed and made
    // again as the number of queries varies.
    c.keptLists.resize(std::max<size_t>(c.keptLists.size(), c.numFrustumQueries));
    // Starts at 0 for each query. Only a list that passes listStands is set to 1, so the early
    // exits below need not touch it.
    c.listKept.assign(c.numFrustumQueries, 0);
    for (const auto &[scene, queries] : c.frustumQueries) {
        for (const auto &[key, index] : queries) {
            std::vector<const scene::Model *> &out = c.frustumResults[index];
            KeptFrustumList &kept = c.keptLists[index];
            const scene::Camera *camera = key.camera;
            const geometry::Frustum *frustum = camera != nullptr ? camera->getFrustum() : nullptr;
            // The probe is tested before the light, so a key that holds both sees through the
            // probe's camera.
            if (key.probe != nullptr) {
                // A probe's capture sees through the probe's own camera.
                camera = key.probe->getCamera();
                frustum = camera != nullptr ? camera->getFrustum() : nullptr;
            } else if (key.light != nullptr) {
                // A spot light sees through its own frustum, a directional light through the shadow frustum of
                // that camera and level the shadow setters froze; other lights see nothing here.
                if (key.light->getType() == scene::LightType::SPOT) {
                    frustum = static_cast<const scene::SpotLight *>(key.light)->getFrustum();
                } else if (key.light->getType() == scene::LightType::DIRECTIONAL && sceneData != nullptr &&
                           shadows != nullptr) {
                    const auto *directional = static_cast<const scene::DirectionalLight *>(key.light);
                    // The call comes first because the next statement looks the frustum up in
                    // pipeline.shadowSnapshots, where the snapshot for this camera and light has
                    // to be present.
                    pipeline.getOrCreateShadowSnapshot(camera, directional);
                    frustum = getShadowCullingFrustum(pipeline.shadowSnapshots, *sceneData, camera, directional,
                                                      key.level);
                } else {
                    frustum = nullptr;
                }
            }
            // Nothing can be seen without a camera or a frustum. The old list is emptied and its
            // record made invalid, or the next frame could take the empty list for a culled one.
            if (camera == nullptr || frustum == nullptr) {
                out.clear();
                kept.valid = false;
                continue;
            }
            const bool watched = keepable(*scene, key, shadows);
            if (watched) {
                KeptFrustumList state = culledState(*scene, key, *camera, *frustum, skyModel);
                if (listStands(kept, state)) {
                    // The list at this index is not touched at all: what the earlier frame culled
                    // is the result of this one.
                    c.listKept[index] = 1;
                    continue;
                }
                // Hands the old vector's storage to the new record before the move replaces it;
                // watchModels then clears and refills it without allocating anew.
                state.models.swap(kept.models);
                kept = std::move(state);
                watchModels(*scene, kept);
            } else {
                kept.valid = false;
            }
            out.clear();
            // Probe captures always take the linear way, because the octree is asked by frustum
            // and a cube capture selects by the probe's box.
            if (key.probe == nullptr && scene->getOctree() != nullptr && scene->getOctree()->isEnabled()) {
                cullOctree(*scene, *camera, *frustum, key.castShadow, skyModel, out);
            } else {
                cullLinear(*scene, *camera, *frustum, key, skyModel, shadows, out);
            }
        }
    }
}

// Fills and sorts every queue whose kept fill no longer stands.
void fillQueues(FrameSceneCulling &c, NativePipeline &pipeline) {
    NativeProgramLibrary *library = pipeline.getProgramLibrary();
    const uint32_t defaultPass = library != nullptr ? library->lookupVertex(kNullId, "default") : kNullId;
    // The second lookup searches for the phase inside the pass found by the first. If either is
    // missing the result is kNullId, and patchRgbeOutput then patches nothing.
    const uint32_t defaultPhase =
        library != nullptr && defaultPass != kNullId ? library->lookupVertex(defaultPass, "default") : kNullId;
    c.keptFills.resize(std::max<size_t>(c.keptFills.size(), c.numRenderQueues));
    for (const auto &[key, index] : c.renderQueueIndex) {
        SceneRenderQueue &queue = c.renderQueues[index];
        KeptQueueFill &kept = c.keptFills[index];
        const auto &models = key.lightBoundsQuery != kNullId ? c.lightBoundsResults[key.lightBoundsQuery].models
                                                             : c.frustumResults[key.frustumQuery];
        if (fillStands(kept, key, queue, defaultPhase, c.listKept[key.frustumQuery] != 0, models)) continue;
        // clear resets the camera and the flags that collectQueries has just set, so both are
        // saved first and put back. The camera must be in place before addModel, which measures
        // depths from it.
        const uint32_t flags = queue.sceneFlags;
        const scene::Camera *camera = queue.camera;
        queue.clear();
        queue.camera = camera;
        queue.sceneFlags = flags;
        // The record is invalid from here until the fill is complete, so the early exits below
        // leave nothing behind that a later frame could take for a full one.
        kept.valid = false;
        kept.lists.clear();
        kept.listSizes.clear();
        kept.passes.clear();
        kept.boundlessDepths.clear();
        if ((flags & (0xFU | kSceneReflection)) == 0) continue;
        // Bits 0 and 1 each ask for opaque draws and bit 2 for transparent ones: flags 0x2 give
        // opaque alone, 0x4 transparent alone and 0x5 both.
        const bool opaque = (flags & 0x3U) != 0;
        const bool transparent = (flags & 0x4U) != 0;
        AddRequest request{key.phaseID, defaultPhase, opaque, transparent, (flags & kSceneReflection) != 0};
        for (const scene::Model *model : models) addModel(queue, model, request, kept);
        queue.sort();
        queue.opaqueInstancing.sort();
        queue.transparentInstancing.sort();
        // Such a fill can't be kept. RGBE patches are taken off again after the capture, and
        // merged instance data lives in buffers that are cleared and uploaded apart from the
        // queue, so both have to be made again.
        if (request.rgbe || !queue.opaqueInstancing.sortedBatches.empty() ||
            !queue.transparentInstancing.sortedBatches.empty()) {
            continue;
        }
        kept.valid = true;
        kept.key = key;
        kept.camera = camera;
        kept.sceneFlags = flags;
        kept.defaultPhase = defaultPhase;
        // Taken after the walk: whatever the fill itself set (a shader compiled on first use) is part of what it read.
        kept.drawRevision = scene::drawStateRevision();
        // Only a light's queue needs its models remembered. For the others listKept already proves
        // that the list is the same.
        if (key.lightBoundsQuery != kNullId) {
            kept.models.assign(models.begin(), models.end());
        } else {
            kept.models.clear();
        }
    }
}

} // namespace

// Runs four steps, each on the output of the one before: collect the queries, cull the frustum
// lists, narrow them by light, fill the queues. The light lists are appended to, so clear must
// have run since the last call.
void FrameSceneCulling::buildRenderQueues(const RenderGraph &rg, const LayoutGraphData & /*lg*/,
                                          NativePipeline &pipeline) {
    collectQueries(*this, rg);
    cullLists(*this, pipeline);

    // Light-bounds culling: the models of the frustum list inside the light's volume.
    for (const auto &[scene, queries] : lightBoundsQueries) {
        for (const auto &[key, index] : queries) {
            std::vector<const scene::Model *> &out = lightBoundsResults[index].models;
            for (const scene::Model *model : frustumResults[key.frustumQuery]) {
                const geometry::AABB *bounds = model->getWorldBounds();
                // A model without bounds counts as inside each light's volume, so it is drawn for
                // every light it is queried with rather than lost.
                if (bounds == nullptr || inLightVolume(*bounds, *key.light)) out.push_back(model);
            }
        }
    }

    fillQueues(*this, pipeline);

    // Positions this frame did not use hold nothing, and nothing there is kept for a later frame.
    for (size_t i = numFrustumQueries; i < frustumResults.size(); ++i) frustumResults[i].clear();
    // Without this, a position that goes unused for some frames could come back with a matching
    // record while its list has been emptied above.
    for (size_t i = numFrustumQueries; i < keptLists.size(); ++i) keptLists[i].valid = false;
    for (size_t i = numRenderQueues; i < renderQueues.size(); ++i) renderQueues[i].clear();
    for (size_t i = numRenderQueues; i < keptFills.size(); ++i) keptFills[i].valid = false;
}

// ---- the frame's instances and local sets ------------------------------------------------------------------

void clearInstancedBuffers(const std::vector<CountedRef<pipeline::InstancedBuffer>> &group) {
    for (const auto &buffer : group) buffer->clear();
}

// Notes this frame's instanced buffers in the resource group of the frame, then uploads those that
// hold instances. The queues must have been filled and sorted before, since the upload follows
// sortedBatches.
void uploadInstances(PipelineRenderContext &ctx, gfx::CommandBuffer *cmd) {
    const FrameSceneCulling &culling = *ctx.culling;
    auto groupAt = ctx.resourceGroups.find(ctx.frame);
    // A spare map node from an earlier group is given the new frame as its key and inserted, which
    // saves an allocation. A fresh group is made only when there is no spare.
    if (groupAt == ctx.resourceGroups.end() && !ctx.spareGroup.empty()) {
        ctx.spareGroup.key() = ctx.frame;
        groupAt = ctx.resourceGroups.insert(std::move(ctx.spareGroup)).position;
    } else if (groupAt == ctx.resourceGroups.end()) {
        groupAt = ctx.resourceGroups.try_emplace(ctx.frame).first;
    }
    auto &group = groupAt->second;
    for (uint32_t q = 0; q < culling.numRenderQueues && q < culling.renderQueues.size(); ++q) {
        const SceneRenderQueue &queue = culling.renderQueues[q];
        for (const InstancingQueue *instancing : {&queue.opaqueInstancing, &queue.transparentInstancing}) {
            for (const auto &buffer : instancing->instanceBuffers) {
                // The group may already hold the buffer, either from an earlier call in this frame
                // or because its node was reused, so each buffer is added once at most.
                if (std::find(group.begin(), group.end(), buffer) == group.end()) group.push_back(buffer);
            }
        }
    }
    for (uint32_t q = 0; q < culling.numRenderQueues && q < culling.renderQueues.size(); ++q) {
        const SceneRenderQueue &queue = culling.renderQueues[q];
        for (const InstancingQueue *instancing : {&queue.opaqueInstancing, &queue.transparentInstancing}) {
            for (pipeline::InstancedBuffer *buffer : instancing->sortedBatches) {
                // sortedBatches covers the full pool, so buffers that received nothing in this
                // fill are passed over here.
                if (buffer->hasPendingModels()) buffer->uploadBuffers(cmd);
            }
        }
    }
}

// The local sets of the models seen this frame bind the light buffer's view when it is new to them.
void rebindLocalSets(PipelineRenderContext &ctx) {
    ForwardLightBuffer &lights = ctx.lightBuffer;
    const FrameSceneCulling &culling = *ctx.culling;
    // Before the first light-bounds query there are no results and nothing to bind. An early
    // return leaves lights.changed as it is, so the rebinding is still due later.
    if (culling.lightBoundsResults.empty() || !lights.view) return;
    for (const auto &[scene, queries] : culling.frustumQueries) {
        for (const auto &model : scene->getModels()) {
            for (const auto &subModel : model->getSubModels()) {
                gfx::DescriptorSet *set = subModel ? subModel->getDescriptorSet() : nullptr;
                if (set == nullptr) continue;
                // The changed flag forces a binding even where the address already matches.
                // Otherwise sets that hold the current view are skipped, which spares them an
                // update in each frame.
                if (lights.changed || set->getBuffer(pipeline::UBOForwardLight::BINDING, 0) != lights.view.get()) {
                    set->bindBuffer(pipeline::UBOForwardLight::BINDING, lights.view.get(), 0);
                    set->update();
                }
            }
        }
    }
    // Cleared after the full walk, as each set has to see the same value.
    lights.changed = false;
}

// ---- scene objects handed over by address ---------------------------------------------------------------------

const RefCounted *countedBaseOf(const scene::Light *light) { return light; }
// The conversion to the counted base needs the complete class. Callers that know the type just by
// a forward declaration get the base pointer through these overloads.
const RefCounted *countedBaseOf(const scene::Model *model) { return model; }
const RefCounted *countedBaseOf(const Material *material) { return material; }
const RefCounted *countedBaseOf(const pipeline::InstancedBuffer *buffer) { return buffer; }

const geometry::Frustum *frustumOf(const scene::Camera *camera) {
    return camera != nullptr ? camera->getFrustum() : nullptr;
}

// Returns a reference and so needs a camera, unlike frustumOf, which passes a null on.
const Mat4 &projectionOf(const scene::Camera *camera) { return camera->getMatProj(); }

// The type is checked before the cast, so a null or a light of another kind, a ranged directional
// one included, gives null.
const scene::DirectionalLight *asDirectional(const scene::Light *light) {
    return light != nullptr && light->getType() == scene::LightType::DIRECTIONAL
               ? static_cast<const scene::DirectionalLight *>(light)
               : nullptr;
}

bool isLocalLight(const scene::Light *light) {
    if (light == nullptr) return false;
    const scene::LightType type = light->getType();
    return type == scene::LightType::SPHERE || type == scene::LightType::SPOT || type == scene::LightType::POINT;
}

bool isSpotLight(const scene::Light *light) {
    return light != nullptr && light->getType() == scene::LightType::SPOT;
}

WindowTargets windowTargetsOf(const scene::RenderWindow *window) {
    // No window gives a value-initialised record, so callers read null targets and a size of 0.
    if (window == nullptr) return {};
    return {window->getFramebuffer(), window->getSwapchain(), window->getWidth(), window->getHeight()};
}

// Lists the planar probes due for rendering, replacing what out held. A probe is left out if it
// lacks a texture, a window behind that texture or a camera, since the view is built from all of
// them.
void collectPlanarProbes(std::vector<PlanarProbeView> &out) {
    out.clear();
    for (const scene::ReflectionProbeRegistry::Entry &entry :
         scene::ReflectionProbeRegistry::getInstance()->getProbes()) {
        scene::ReflectionProbe *probe = entry.probe;
        if (probe == nullptr || !probe->needRender() || probe->getProbeType() != 1) continue;
        RenderTexture *texture = probe->getRealtimePlanarTexture();
        scene::RenderWindow *window = texture != nullptr ? texture->getWindow() : nullptr;
        const scene::Camera *camera = probe->getCamera();
        if (window == nullptr || camera == nullptr) continue;
        const Vec2 area = probe->renderArea();
        // The area is cut down to whole pixels: a width of 512.7 becomes 512.
        out.push_back(PlanarProbeView{probe, window, camera, static_cast<uint32_t>(area.x),
                                      static_cast<uint32_t>(area.y), camera->getClearFlag(), camera->getClearColor(),
                                      camera->getClearDepth(), camera->getClearStencil()});
    }
}

// ---- what the executor's draws read -----------------------------------------------------------------------------

size_t passCountOf(const Material *material) {
    return material != nullptr && material->getPasses() ? material->getPasses()->size() : 0;
}

// The material and its pass list must exist and the index must be below passCountOf; nothing is
// tested here.
scene::Pass *passOf(const Material *material, uint32_t passIndex) { return (*material->getPasses())[passIndex].get(); }

gfx::DescriptorSet *materialSetOf(const scene::Pass *pass) { return pass->getDescriptorSet(); }

gfx::Shader *shaderVariantOf(scene::Pass *pass) { return pass->getShaderVariant(); }

uint32_t phaseOf(const scene::Pass *pass) { return pass->getPhaseID(); }

// The record points at the pass's own program and defines, so it must not outlive the pass.
ComputeProgramOf computeProgramOf(scene::Pass *pass) {
    return {pass->getDevice(), pass->getPhaseID(), &pass->getProgram(), &pass->getDefines()};
}

const std::vector<scene::DrawBatch2D *> &batchesOf(const scene::Camera *camera) {
    // A reference has to refer to something, so the case without a scene returns one empty list
    // that lives for the entire run.
    static const std::vector<scene::DrawBatch2D *> kNone;
    const scene::RenderScene *scene = sceneOf(camera);
    return scene != nullptr ? scene->getBatches() : kNone;
}

uint32_t visibilityOf(const scene::Camera *camera) { return camera->getVisibility(); }

Batch2DDraw batchDrawOf(const scene::DrawBatch2D &batch) {
    // A pass is drawable only with a shader beside it, so the shorter list counts: 3 shaders and 2
    // passes give 2 draws. batchPassDrawOf relies on indices below this count.
    const size_t count = std::min(batch.getShaders().size(), batch.getPasses().size());
    return {batch.getVisFlags(), static_cast<uint32_t>(count), &batch.getDrawInfo()};
}

SubModelPassDraw batchPassDrawOf(const scene::DrawBatch2D &batch, uint32_t passIndex) {
    return {batch.getPasses()[passIndex].get(), batch.getShaders()[passIndex], batch.getInputAssembler(),
            batch.getDescriptorSet()};
}

uint32_t subModelCountOf(const scene::Model *model) {
    return model != nullptr ? static_cast<uint32_t>(model->getSubModels().size()) : 0;
}

// The index has to be below subModelCountOf, which is 0 for a null model.
const scene::SubModel *subModelOf(const scene::Model *model, uint32_t index) {
    return model->getSubModels()[index].get();
}

uint32_t passCountOf(const scene::SubModel *subModel) {
    return subModel != nullptr && subModel->getPasses() ? static_cast<uint32_t>(subModel->getPasses()->size()) : 0;
}

// The cast is checked at run time, as the object may be of any counted type. A null, another type
// and a disabled model all come back as null.
const scene::Model *asEnabledModel(const RefCounted *object) {
    const auto *model = dynamic_cast<const scene::Model *>(object);
    return model != nullptr && model->isEnabled() ? model : nullptr;
}

// ---- what the built-in uniform blocks read ----------------------------------------------------------------------

SkyboxRecord skyboxRecordOf(pipeline::PipelineSceneData &data) {
    // The scene data must have a sky box here. cullLists treats it as optional, so callers have to
    // know that it is there.
    const scene::Skybox *skybox = data.getSkybox();
    return {skybox->getRotationAngle(), skybox->getEnvmap(), skybox->getReflectionMap(), skybox->getDiffuseMap()};
}

// A capture's sub-models drop the define that made them write RGBE once the capture has drawn them.
void removeRgbeOutputPatch(const SceneRenderQueue &queue) {
    for (scene::SubModel *subModel : queue.rgbePatchedSubModels) {
        std::vector<scene::IMacroPatch> patches = subModel->getPatches();
        auto it = std::find_if(patches.begin(), patches.end(),
                               [](const scene::IMacroPatch &patch) { return patch.name == "QZ_USE_RGBE_OUTPUT"; });
        // Takes out one patch for each noted sub-model, the counterpart of the one that was added.
        // If none is found the list is handed back unchanged.
        if (it != patches.end()) patches.erase(it);
        subModel->onMacroPatchesStateChanged(patches);
    }
}

} // namespace qz::render
