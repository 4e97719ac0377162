// Scene culling: every scene draw of a frame culled once per distinct query (camera, light, level, probe), split
// by light volumes for forward lights, and sorted into the render queues the draws record.

#include "renderer/pipeline/custom/NativeExecutor.h"

#include <algorithm>
#include <functional>

#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/custom/NativeBuiltinUtils.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Octree.h"
#include "scene/Pass.h"
#include "scene/ReflectionProbe.h"
#include "scene/RenderScene.h"
#include "scene/Shadows.h"
#include "scene/Skybox.h"
#include "scene/SubModel.h"

namespace qz::render {

namespace {

constexpr uint32_t kClearSkybox = 8;
constexpr uint32_t kLayerMaskReflection = 0xEC1FFFFF;

template <typename T>
void hashInto(size_t &seed, const T &value) {
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6U) + (seed >> 2U);
}

bool blends(const scene::Pass *pass) {
    for (const gfx::BlendTarget &target : pass->getBlendState().targets) {
        if (target.blend != 0) return true;
    }
    return false;
}

// Depth of a model along the camera's forward axis.
float depthOf(const scene::Model *model, const scene::Camera *camera) {
    if (model->getNode() == nullptr || camera == nullptr) return 0.0F;
    Vec3 centre;
    if (const geometry::AABB *bounds = model->getWorldBounds()) {
        centre = bounds->center;
    } else if (Node *transform = model->getTransform()) {
        centre = transform->getWorldPosition();
    }
    Vec3 d;
    Vec3::subtract(centre, camera->getPosition(), &d);
    return d.dot(camera->getForward());
}

bool layerVisible(const scene::Model *model, uint32_t visibility) {
    const uint32_t layer = model->getNode()->getLayer();
    return (layer & visibility) == layer || (model->getVisFlags() & visibility) != 0;
}


} // namespace

size_t FrustumCullingKeyHash::operator()(const FrustumCullingKey &k) const {
    size_t seed = 0;
    hashInto(seed, k.camera);
    hashInto(seed, k.probe);
    hashInto(seed, k.light);
    hashInto(seed, k.level);
    hashInto(seed, k.castShadow);
    hashInto(seed, k.reflectionProbe);
    return seed;
}

size_t LightBoundsCullingKeyHash::operator()(const LightBoundsCullingKey &k) const {
    size_t seed = 0;
    hashInto(seed, k.frustumQuery);
    hashInto(seed, k.camera);
    hashInto(seed, k.probe);
    hashInto(seed, k.light);
    return seed;
}

size_t RenderQueueKeyHash::operator()(const RenderQueueKey &k) const {
    size_t seed = 0;
    hashInto(seed, k.frustumQuery);
    hashInto(seed, k.lightBoundsQuery);
    hashInto(seed, k.phaseID);
    return seed;
}

void SceneRenderQueue::clear() {
    opaqueDraws.clear();
    transparentDraws.clear();
    camera = nullptr;
    sceneFlags = 0;
    lightBufferOffset = kNullId;
}

void SceneRenderQueue::sort() {
    std::sort(opaqueDraws.begin(), opaqueDraws.end(), [](const DrawEntry &a, const DrawEntry &b) {
        if (a.hash != b.hash) return a.hash < b.hash;
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.shaderID < b.shaderID;
    });
    std::sort(transparentDraws.begin(), transparentDraws.end(), [](const DrawEntry &a, const DrawEntry &b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        if (a.hash != b.hash) return a.hash < b.hash;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.shaderID < b.shaderID;
    });
}

void FrameSceneCulling::clear() {
    frustumQueries.clear();
    for (auto &list : frustumResults) list.clear();
    lightBoundsQueries.clear();
    for (LightBoundsResult &result : lightBoundsResults) {
        result.models.clear();
        result.lightBufferOffset = kNullId;
    }
    numLightBoundsQueries = 0;
    for (SceneRenderQueue &queue : renderQueues) queue.clear();
    renderQueueIndex.clear();
    sceneQueues.clear();
    numFrustumQueries = 0;
    numRenderQueues = 0;
}

namespace {

// Models of the scene seen through the frustum, in scene order; the sky box first when the camera clears to it.
void cullLinear(const scene::RenderScene &scene, const scene::Camera &camera, const geometry::Frustum &frustum,
                bool castShadow, bool reflectionProbe, const scene::Model *skybox, const scene::Shadows *shadows,
                std::vector<const scene::Model *> &out) {
    const uint32_t visibility = camera.getVisibility();
    if (!castShadow && skybox != nullptr && (camera.getClearFlag() & kClearSkybox) != 0) out.push_back(skybox);
    for (const auto &model : scene.getModels()) {
        if (!model->isEnabled() || model->getNode() == nullptr) continue;
        if (castShadow && !model->isCastShadow()) continue;
        if (scene.isCulledByLod(&camera, model.get())) continue;
        if (reflectionProbe) {
            const uint32_t layer = model->getNode()->getLayer();
            if ((layer & kLayerMaskReflection) == layer || (model->getVisFlags() & kLayerMaskReflection) != 0) {
                out.push_back(model.get());
            }
            continue;
        }
        if (!layerVisible(model.get(), visibility)) continue;
        const geometry::AABB *bounds = model->getWorldBounds();
        if (bounds == nullptr) {
            out.push_back(model.get());
            continue;
        }
        geometry::AABB box = *bounds;
        if (castShadow && shadows != nullptr && shadows->getType() == scene::ShadowType::PLANAR) {
            bounds->transform(shadows->getMatLight(), &box);
        }
        if (box.overlapsFrustum(frustum)) out.push_back(model.get());
    }
}

void cullOctree(const scene::RenderScene &scene, const scene::Camera &camera, const geometry::Frustum &frustum,
                bool castShadow, const scene::Model *skybox, std::vector<const scene::Model *> &out) {
    const uint32_t visibility = camera.getVisibility();
    if (!castShadow && skybox != nullptr && (camera.getClearFlag() & kClearSkybox) != 0) out.push_back(skybox);
    for (const auto &model : scene.getModels()) {
        if (!model->isEnabled() || model->getNode() == nullptr || model->getWorldBounds() != nullptr) continue;
        if (castShadow && !model->isCastShadow()) continue;
        if (layerVisible(model.get(), visibility)) out.push_back(model.get());
    }
    std::vector<scene::Model *> found;
    scene.getOctree()->queryVisibility(&camera, frustum, castShadow, found);
    out.insert(out.end(), found.begin(), found.end());
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const scene::Model *m) { return scene.isCulledByLod(&camera, m); }),
              out.end());
}

bool inLightVolume(const geometry::AABB &bounds, const scene::Light &light) {
    switch (light.getType()) {
        case scene::LightType::SPHERE:
        case scene::LightType::POINT:
            return bounds.overlapsAABB(static_cast<const scene::PointLight &>(light).getAABB());
        case scene::LightType::SPOT: {
            const auto &spot = static_cast<const scene::SpotLight &>(light);
            return spot.getAABB() != nullptr && bounds.overlapsAABB(*spot.getAABB()) && spot.getFrustum() != nullptr &&
                   bounds.overlapsFrustum(*spot.getFrustum());
        }
        case scene::LightType::RANGED_DIRECTIONAL: {
            const geometry::AABB unit(0, 0, 0, 0.5F, 0.5F, 0.5F);
            geometry::AABB box = unit;
            if (light.getNode() != nullptr) unit.transform(light.getNode()->getWorldMatrix(), &box);
            return bounds.overlapsAABB(box);
        }
        default: return false;
    }
}

void addModel(SceneRenderQueue &queue, const scene::Model *model, uint32_t phaseID, bool opaque, bool transparent) {
    const float depth = depthOf(model, queue.camera);
    for (const auto &subModel : model->getSubModels()) {
        if (!subModel || !subModel->getPasses()) continue;
        const auto &passes = *subModel->getPasses();
        for (uint32_t i = 0; i < passes.size(); ++i) {
            const scene::Pass *pass = passes[i].get();
            if (pass == nullptr || pass->getPhaseID() != phaseID) continue;
            const bool isTransparent = blends(pass);
            if (isTransparent ? !transparent : !opaque) continue;
            DrawEntry entry;
            entry.subModel = subModel.get();
            entry.priority = model->getPriority();
            entry.hash = (pass->getPriority() << 16U) | (subModel->getPriority() << 8U) | i;
            entry.depth = depth;
            entry.shaderID = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(subModel->getShader(i)));
            entry.passIndex = i;
            (isTransparent ? queue.transparentDraws : queue.opaqueDraws).push_back(entry);
        }
    }
}

} // namespace

void FrameSceneCulling::buildRenderQueues(const RenderGraph &rg, const LayoutGraphData & /*lg*/,
                                          NativePipeline &pipeline) {
    // 1. Queries: one frustum list per distinct culling, one queue per distinct list and phase.
    for (uint32_t v = 0; v < rg.numVertices(); ++v) {
        if (!rg.holds<SceneTag>(v)) continue;
        const SceneDrawData &draw = get(SceneTag{}, v, rg);
        if (draw.scene == nullptr) continue;
        FrustumCullingKey key{draw.camera, draw.light.probe, draw.light.light.get(), draw.light.level,
                              (draw.flags & kSceneShadowCaster) != 0, (draw.flags & (1U << 13U)) != 0};
        auto &queries = frustumQueries[draw.scene];
        auto [query, added] = queries.emplace(key, numFrustumQueries);
        if (added) {
            ++numFrustumQueries;
            if (frustumResults.size() < numFrustumQueries) frustumResults.emplace_back();
        }
        uint32_t lightBounds = kNullId;
        const scene::Light *shading = draw.shadingLight.get();
        if ((draw.cullingFlags & kCullByLightBounds) != 0 && shading != nullptr &&
            shading->getType() != scene::LightType::DIRECTIONAL && enableCpuLightCulling) {
            auto &boundsQueries = lightBoundsQueries[draw.scene];
            auto [bounds, newBounds] = boundsQueries.emplace(
                LightBoundsCullingKey{query->second, draw.camera, draw.light.probe, shading}, numLightBoundsQueries);
            if (newBounds) {
                ++numLightBoundsQueries;
                if (lightBoundsResults.size() < numLightBoundsQueries) lightBoundsResults.emplace_back();
            }
            lightBounds = bounds->second;
        }
        const uint32_t parent = rg.parentOf(v);
        const RenderQueueData &queueData = get(QueueTag{}, parent, rg); // a scene outside a queue: bad variant
        const RenderQueueKey queueKey{query->second, lightBounds, queueData.phaseID};
        auto [index, newQueue] = renderQueueIndex.emplace(queueKey, numRenderQueues);
        if (newQueue) {
            ++numRenderQueues;
            if (renderQueues.size() < numRenderQueues) renderQueues.emplace_back();
            SceneRenderQueue &queue = renderQueues[index->second];
            queue.camera = draw.camera;
            queue.sceneFlags = draw.flags & 0x200FU;
        } else {
            renderQueues[index->second].sceneFlags |= draw.flags & 0x7U;
        }
        sceneQueues[v] = SceneQueueEntry{query->second, lightBounds, index->second};
    }

    // 2. Frustum culling.
    pipeline::PipelineSceneData *sceneData = pipeline.getPipelineSceneData();
    const scene::Skybox *skybox = sceneData != nullptr ? sceneData->getSkybox() : nullptr;
    const scene::Model *skyModel = skybox != nullptr && skybox->isEnabled() ? skybox->getModel() : nullptr;
    const scene::Shadows *shadows = sceneData != nullptr ? sceneData->getShadows() : nullptr;
    for (const auto &[scene, queries] : frustumQueries) {
        for (const auto &[key, index] : queries) {
            std::vector<const scene::Model *> &out = frustumResults[index];
            const scene::Camera *camera = key.camera;
            const geometry::Frustum *frustum = camera != nullptr ? camera->getFrustum() : nullptr;
            if (key.light != nullptr) {
                // A spot light sees through its own frustum, a directional light through the shadow frustum of
                // that camera and level the shadow setters froze; other lights see nothing here.
                if (key.light->getType() == scene::LightType::SPOT) {
                    frustum = static_cast<const scene::SpotLight *>(key.light)->getFrustum();
                } else if (key.light->getType() == scene::LightType::DIRECTIONAL && sceneData != nullptr &&
                           shadows != nullptr) {
                    const auto *directional = static_cast<const scene::DirectionalLight *>(key.light);
                    pipeline.getOrCreateShadowSnapshot(camera, directional);
                    frustum = getShadowCullingFrustum(pipeline.shadowSnapshots, *sceneData, camera, directional,
                                                      key.level);
                } else {
                    frustum = nullptr;
                }
            }
            if (camera == nullptr || frustum == nullptr) continue;
            if (key.probe == nullptr && scene->getOctree() != nullptr && scene->getOctree()->isEnabled()) {
                cullOctree(*scene, *camera, *frustum, key.castShadow, skyModel, out);
            } else {
                cullLinear(*scene, *camera, *frustum, key.castShadow, key.reflectionProbe, skyModel, shadows, out);
            }
        }
    }

    // 3. Light-bounds culling: the models of the frustum list inside the light's volume.
    for (const auto &[scene, queries] : lightBoundsQueries) {
        for (const auto &[key, index] : queries) {
            std::vector<const scene::Model *> &out = lightBoundsResults[index].models;
            for (const scene::Model *model : frustumResults[key.frustumQuery]) {
                const geometry::AABB *bounds = model->getWorldBounds();
                if (bounds == nullptr || inLightVolume(*bounds, *key.light)) out.push_back(model);
            }
        }
    }

    // 4. Fill and sort.
    for (const auto &[key, index] : renderQueueIndex) {
        SceneRenderQueue &queue = renderQueues[index];
        if ((queue.sceneFlags & (0xFU | (1U << 13U))) == 0) continue;
        const bool opaque = (queue.sceneFlags & 0x3U) != 0;
        const bool transparent = (queue.sceneFlags & 0x4U) != 0;
        const auto &models = key.lightBoundsQuery != kNullId ? lightBoundsResults[key.lightBoundsQuery].models
                                                             : frustumResults[key.frustumQuery];
        for (const scene::Model *model : models) addModel(queue, model, key.phaseID, opaque, transparent);
        queue.sort();
    }
}

} // namespace qz::render
