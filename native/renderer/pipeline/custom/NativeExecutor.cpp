#include "renderer/pipeline/custom/NativeExecutor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <optional>

#include "2d/renderer/DrawBatch2D.h"
#include "base/Log.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Formats.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "renderer/gfx-device/Queue.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/custom/LayoutGraphUtils.h"
#include "renderer/pipeline/custom/NativeBuiltinUtils.h"
#include "renderer/pipeline/custom/NativeDispatcher.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Octree.h"
#include "scene/Pass.h"
#include "scene/ReflectionProbe.h"
#include "scene/RenderScene.h"
#include "scene/Skybox.h"
#include "scene/Shadows.h"
#include "scene/SubModel.h"

namespace qz::render {

namespace {

constexpr const char *kUnitPath = "renderer/pipeline/custom/NativeExecutor";

#define QZ_EXECUTOR_ERROR(...)                                         \
    do {                                                               \
        QZ_LOGE("[ERROR] file %s: line %d ", kUnitPath, __LINE__);     \
        QZ_LOGE(__VA_ARGS__);                                          \
    } while (false)

constexpr uint32_t kSetPass = 0;
constexpr uint32_t kSetMaterial = 1;
constexpr uint32_t kSetLocal = 2;
constexpr uint32_t kSetPhase = 3;
constexpr uint32_t kClearSkybox = 8;
constexpr uint32_t kLayerMaskReflection = 0xEC1FFFFF;

std::unique_ptr<ExecutedFrame> &lastFrame() {
    static std::unique_ptr<ExecutedFrame> frame;
    return frame;
}
uint64_t g_executed = 0;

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

// ---- pools and the render context -----------------------------------------------------------------------------

gfx::Buffer *UniformBufferPool::allocate() {
    if (free.empty()) {
        free.emplace_back(device->createBuffer(gfx::BufferInfo{
            gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST,
            gfx::MemoryUsageBit::DEVICE | gfx::MemoryUsageBit::HOST, bufferSize, bufferSize}));
    }
    used.push_back(std::move(free.back()));
    free.pop_back();
    return used.back().get();
}

void UniformBufferPool::recycle() {
    for (auto &buffer : used) free.push_back(std::move(buffer));
    used.clear();
}

gfx::DescriptorSet *DescriptorSetPool::allocate() {
    if (free.empty()) free.emplace_back(device->createDescriptorSet(gfx::DescriptorSetInfo{layout.get()}));
    used.push_back(std::move(free.back()));
    free.pop_back();
    return used.back().get();
}

void DescriptorSetPool::recycle() {
    for (auto &set : used) free.push_back(std::move(set));
    used.clear();
}

PipelineRenderContext::PipelineRenderContext() : culling(std::make_unique<FrameSceneCulling>()) {}
PipelineRenderContext::~PipelineRenderContext() = default;

void PipelineRenderContext::releaseFrame() {
    for (LayoutNodeResources &resources : layoutResources) {
        for (auto &[id, block] : resources.uniformBlocks) block.bufferPool.recycle();
        resources.descriptorSetPool.recycle();
    }
    for (auto &[key, values] : descriptorValues) values.clear();
    vertexDescriptorSets.clear();
}

// ---- the forward lights -----------------------------------------------------------------------------------------

void ForwardLightBuffer::clear() {
    std::fill(data.begin(), data.end(), 0);
    lights.clear();
    lightSlots.clear();
}

uint32_t ForwardLightBuffer::addLight(const scene::Light *light, bool hdr, float exposure,
                                      const scene::Shadows *shadows) {
    if (auto it = lightSlots.find(light); it != lightSlots.end()) return it->second * elementSize;
    if (lights.size() >= capacity) {
        changed = true;
        capacity = std::max(capacity * 2, 1U);
        buffer->resize(capacity * elementSize);
        view = device->createBuffer(gfx::BufferViewInfo{buffer.get(), 0, elementSize});
        data.resize(static_cast<size_t>(capacity) * elementSize, 0);
        lights.reserve(capacity);
    }
    const auto slot = static_cast<uint32_t>(lights.size());
    lights.push_back(light);
    lightSlots.emplace(light, slot);
    float block[20] = {};
    packLightEntry(light, hdr, exposure, shadows, block);
    std::memcpy(data.data() + static_cast<size_t>(slot) * elementSize, block,
                std::min<size_t>(sizeof(block), elementSize));
    return slot * elementSize;
}

void ForwardLightBuffer::upload(gfx::CommandBuffer *cmd) const {
    if (!lights.empty()) cmd->updateBuffer(buffer.get(), data.data(), static_cast<uint32_t>(lights.size()) * elementSize);
}

// ---- culling --------------------------------------------------------------------------------------------------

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

// ---- descriptor sets per update frequency ---------------------------------------------------------------------

namespace {

// Fixed-capacity stack: the nesting pass, subpass, queue, draw fits; deeper nesting is a program error.
template <typename T, size_t N>
struct FixedStack {
    std::array<T, N> items{};
    size_t size{0};
    void push(T value) {
        if (size == N) throw std::bad_alloc();
        items[size++] = value;
    }
    void pop() { --size; }
    T &top() { return items[size - 1]; }
    bool empty() const { return size == 0; }
};

gfx::Texture *defaultTextureFor(const PipelineRenderContext &ctx, gfx::Type type) {
    if (!ctx.defaultResources) return nullptr;
    switch (type) {
        case gfx::Type::SAMPLER2D: return ctx.defaultResources->texture2D.get();
        case gfx::Type::SAMPLER2D_ARRAY: return ctx.defaultResources->texture2DArray.get();
        case gfx::Type::SAMPLER3D: return ctx.defaultResources->texture3D.get();
        case gfx::Type::SAMPLER_CUBE: return ctx.defaultResources->textureCube.get();
        default: return nullptr;
    }
}

// The resource a name stands for in the frame. A source the access graph aliased onto a move target has no storage
// of its own: it resolves to the target (or the target's view over the range it landed in), so passes write it
// there directly and the move needs no copy.
uint32_t frameResourceOf(const ResourceGraph &resources, const RenderGraphDispatcher *dispatcher,
                         std::string_view name) {
    if (dispatcher != nullptr) {
        const ResourceAccessGraph &ag = dispatcher->accessGraph;
        if (ag.movedSources.find(name) != ag.movedSources.end()) {
            const auto alias = ag.resourceIndex.find(std::string(name));
            if (alias != ag.resourceIndex.end()) return alias->second;
        }
    }
    return resources.find(name);
}

class DescriptorSetBuilder {
public:
    DescriptorSetBuilder(NativePipeline &p, const RenderGraph &rg, gfx::CommandBuffer *cmd,
                         const RenderGraphDispatcher *dispatcher = nullptr)
        : pipeline(p), lg(p.layoutGraph()), rg(rg), cmd(cmd), ctx(p.renderContext), dispatcher(dispatcher) {}

    void build(uint32_t passVertex) {
        std::vector<uint8_t> colors(rg.numVertices(), 0);
        std::vector<std::pair<uint32_t, size_t>> stack;
        colors[passVertex] = 1;
        discover(passVertex);
        stack.emplace_back(passVertex, 0);
        while (!stack.empty()) {
            auto &[v, next] = stack.back();
            const auto &children = rg.ownership[v].children;
            if (next < children.size()) {
                const uint32_t c = children[next++];
                if (colors[c] != 0) continue;
                colors[c] = 1;
                discover(c);
                stack.emplace_back(c, 0);
                continue;
            }
            colors[v] = 4;
            finish(v);
            stack.pop_back();
        }
    }

private:
    const BindingData *bindingOf(uint32_t v) const { return &rg.bindings[v]; }

    // A layout known to the graph with a set of that frequency; kNullId otherwise.
    const DescriptorSetData *setOf(uint32_t layout, UpdateFrequency f) const {
        if (layout == kNullId || layout >= lg.numVertices()) return nullptr;
        const auto &sets = lg.layouts[layout].descriptorSets;
        auto it = sets.find(f);
        return it == sets.end() ? nullptr : &it->second;
    }

    template <size_t N>
    DescriptorSetValues *collect(uint32_t v, UpdateFrequency f, FixedStack<uint32_t, N> &layouts) {
        const uint32_t layout = layouts.top();
        const DescriptorSetData *set = setOf(layout, f);
        if (set == nullptr) return nullptr;
        DescriptorSetValues &record = ctx.descriptorValues[vertexFrequencyKey(v, f)];
        // The span of values: a level sharing its parent's layout sees only its own.
        size_t first = 0;
        if (layouts.size >= 2 && layouts.items[layouts.size - 2] == layout) first = bindings.size - 1;
        const auto findIn = [&](auto member, uint32_t id) -> const BindingData * {
            for (size_t i = bindings.size; i-- > first;) {
                const auto &map = (*bindings.items[i]).*member;
                if (map.find(id) != map.end()) return bindings.items[i];
            }
            return nullptr;
        };
        const std::unordered_map<uint32_t, uint32_t> *views = nullptr;
        if (f == UpdateFrequency::PER_PASS && first == 0) {
            const uint32_t p = currentSubpass != kNullId ? currentSubpass : currentPass;
            if (p != kNullId) views = &viewsOf(p);
        }
        const auto viewed = [&](uint32_t id) -> const uint32_t * {
            if (views == nullptr) return nullptr;
            auto it = views->find(id);
            return it == views->end() ? nullptr : &it->second;
        };
        if (set->descriptorSetLayoutData.capacity == 0) return &record;
        for (const DescriptorBlockData &block : set->descriptorSetLayoutData.descriptorBlocks) {
            for (const DescriptorData &d : block.descriptors) {
                switch (block.type) {
                    case DescriptorTypeOrder::UNIFORM_BUFFER:
                    case DescriptorTypeOrder::DYNAMIC_UNIFORM_BUFFER: {
                        const auto &members = set->descriptorSetLayoutData.uniformBlocks.at(d.descriptorID).members;
                        for (const gfx::Uniform &m : members) {
                            auto id = lg.uniformIds.find(std::string_view(m.name));
                            if (id == lg.uniformIds.end()) continue;
                            if (findIn(&BindingData::constants, id->second) != nullptr) {
                                record.hasConstants = true;
                                break;
                            }
                        }
                        break;
                    }
                    case DescriptorTypeOrder::SAMPLER_TEXTURE:
                    case DescriptorTypeOrder::TEXTURE:
                    case DescriptorTypeOrder::STORAGE_IMAGE:
                    case DescriptorTypeOrder::SAMPLER: {
                        if (block.type != DescriptorTypeOrder::SAMPLER) {
                            if (const uint32_t *resource = viewed(d.descriptorID)) {
                                // A texture the pass reads by its slot name: what backs the resource now.
                                if (gfx::Texture *t = pipeline.resourceGraph.textureOf(*resource)) {
                                    record.textures.emplace(d.descriptorID, t);
                                }
                            } else if (const BindingData *b = findIn(&BindingData::textures, d.descriptorID)) {
                                if (gfx::Texture *t = b->textures.at(d.descriptorID).get()) {
                                    record.textures.emplace(d.descriptorID, t);
                                }
                            }
                        }
                        if (block.type == DescriptorTypeOrder::SAMPLER_TEXTURE ||
                            block.type == DescriptorTypeOrder::SAMPLER) {
                            if (const BindingData *b = findIn(&BindingData::samplers, d.descriptorID)) {
                                if (gfx::Sampler *s = b->samplers.at(d.descriptorID)) {
                                    record.samplers.emplace(d.descriptorID, s);
                                }
                            }
                        }
                        break;
                    }
                    case DescriptorTypeOrder::STORAGE_BUFFER:
                    case DescriptorTypeOrder::DYNAMIC_STORAGE_BUFFER:
                        if (const BindingData *b = findIn(&BindingData::buffers, d.descriptorID)) {
                            if (gfx::Buffer *buffer = b->buffers.at(d.descriptorID).get()) {
                                record.buffers.emplace(d.descriptorID, buffer);
                            }
                        }
                        break;
                    default: break;
                }
            }
        }
        return &record;
    }

    // The resources a pass or subpass views, by the descriptor id of the slot each is read under.
    const std::unordered_map<uint32_t, uint32_t> &viewsOf(uint32_t p) {
        auto [it, added] = passViews.try_emplace(p);
        if (!added) return it->second;
        const BindingViewMap *map = nullptr;
        switch (rg.kindOf(p)) {
            case 1: map = &get(RasterPassTag{}, p, rg).bindingViews; break;
            case 2: map = &get(RasterSubpassTag{}, p, rg).bindingViews; break;
            case 3: map = &get(ComputeSubpassTag{}, p, rg).bindingViews; break;
            case 4: map = &get(ComputePassTag{}, p, rg).bindingViews; break;
            default: break;
        }
        if (map == nullptr) return it->second;
        for (const auto &[name, list] : *map) {
            for (const BindingView &view : list) {
                auto id = lg.descriptorIds.find(std::string_view(view.name));
                if (id == lg.descriptorIds.end()) continue;
                std::string resource(name);
                if (view.plane == 1) resource += "/stencil";
                it->second.emplace(id->second, frameResourceOf(pipeline.resourceGraph, dispatcher, resource));
            }
        }
        return it->second;
    }

    void pushPass(uint32_t v, uint32_t layout) {
        passLayouts.push(layout);
        passValues.push(collect(v, UpdateFrequency::PER_PASS, passLayouts));
    }
    void pushPhase(uint32_t v, uint32_t layout) {
        phaseLayouts.push(layout);
        phaseValues.push(collect(v, UpdateFrequency::PER_PHASE, phaseLayouts));
    }

    uint32_t layoutOfPass(uint32_t v) const {
        const uint32_t layout = lookupLayoutID(kNullId, rg.layoutNames[v], lg);
        if (layout == kNullId) {
            QZ_EXECUTOR_ERROR("the layout graph has no pass %s: its descriptor sets are skipped",
                              std::string(rg.layoutNames[v]).c_str());
        }
        return layout;
    }

    void discover(uint32_t v) {
        switch (rg.kindOf(v)) {
            case 1:
            case 4:
            case 8:
                currentPass = v;
                bindings.push(&rg.globalBindings);
                bindings.push(bindingOf(v));
                pushPass(v, layoutOfPass(v));
                break;
            case 2:
            case 3:
                currentSubpass = v;
                bindings.push(bindingOf(v));
                pushPass(v, rg.layoutNames[v].empty() ? passLayouts.top() : layoutOfPass(v));
                break;
            case 9: {
                const RenderQueueData &queue = get(QueueTag{}, v, rg);
                bindings.push(bindingOf(v));
                pushPass(v, queue.passLayoutID == kNullId ? passLayouts.top() : queue.passLayoutID);
                pushPhase(v, queue.phaseID);
                break;
            }
            case 10:
            case 11:
            case 12: {
                if (passLayouts.empty() || phaseLayouts.empty()) {
                    bindings.push(bindingOf(v));
                    passLayouts.push(kNullId);
                    passValues.push(nullptr);
                    phaseLayouts.push(kNullId);
                    phaseValues.push(nullptr);
                    break;
                }
                bindings.push(bindingOf(v));
                pushPass(v, passLayouts.top());
                pushPhase(v, phaseLayouts.top());
                if (passValues.top() != nullptr) passValues.top()->dirty = true;
                if (phaseValues.top() != nullptr) phaseValues.top()->dirty = true;
                break;
            }
            default: break;
        }
    }

    template <size_t N>
    void decide(uint32_t v, UpdateFrequency f, FixedStack<uint32_t, N> &layouts,
                FixedStack<DescriptorSetValues *, N> &values) {
        DescriptorSetValues *top = values.top();
        if (top == nullptr || !top->dirty) return;
        const size_t n = layouts.size;
        size_t k = n - 1;
        while (k > 0 && layouts.items[k - 1] == layouts.top()) --k;
        if (n - k > 1 && top->empty()) {
            if (values.items[n - 2] != nullptr) values.items[n - 2]->dirty = true;
            return;
        }
        write(v, f, layouts.top(), values, k);
    }

    template <size_t N>
    void write(uint32_t v, UpdateFrequency f, uint32_t layout, FixedStack<DescriptorSetValues *, N> &values,
               size_t k) {
        const DescriptorSetData *setData = setOf(layout, f);
        if (setData == nullptr) return;
        LayoutNodeResources &resources = ctx.layoutResources.at(layout);
        gfx::DescriptorSet *set = resources.descriptorSetPool.allocate();
        const auto findRecord = [&](auto member, uint32_t id) -> const DescriptorSetValues * {
            for (size_t i = values.size; i-- > k;) {
                const DescriptorSetValues *r = values.items[i];
                if (r != nullptr && (r->*member).find(id) != (r->*member).end()) return r;
            }
            return nullptr;
        };
        for (const DescriptorBlockData &block : setData->descriptorSetLayoutData.descriptorBlocks) {
            uint32_t binding = block.offset;
            for (const DescriptorData &d : block.descriptors) {
                switch (block.type) {
                    case DescriptorTypeOrder::UNIFORM_BUFFER:
                    case DescriptorTypeOrder::DYNAMIC_UNIFORM_BUFFER: {
                        const gfx::UniformBlock &ub = setData->descriptorSetLayoutData.uniformBlocks.at(d.descriptorID);
                        UniformBlockResource &r = resources.uniformBlocks.at(d.descriptorID);
                        std::fill(r.cpuData.begin(), r.cpuData.end(), 0);
                        size_t offset = 0;
                        for (const gfx::Uniform &m : ub.members) {
                            const size_t size = static_cast<size_t>(gfx::getTypeSize(m.type)) * std::max(m.count, 1U);
                            const ByteList *found = nullptr;
                            auto id = lg.uniformIds.find(std::string_view(m.name));
                            if (id != lg.uniformIds.end()) {
                                for (size_t i = bindings.size; i-- > 0 && found == nullptr;) {
                                    auto c = bindings.items[i]->constants.find(id->second);
                                    if (c != bindings.items[i]->constants.end()) found = &c->second;
                                }
                            }
                            if (offset + size > r.cpuData.size()) break;
                            if (found != nullptr) {
                                std::memcpy(r.cpuData.data() + offset, found->data(), std::min(size, found->size()));
                            } else if (m.type == gfx::Type::MAT4) {
                                static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                                for (uint32_t e = 0; e < std::max(m.count, 1U); ++e) {
                                    std::memcpy(r.cpuData.data() + offset + e * sizeof(kIdentity), kIdentity,
                                                sizeof(kIdentity));
                                }
                            }
                            offset += size;
                        }
                        gfx::Buffer *buffer = r.bufferPool.allocate();
                        cmd->updateBuffer(buffer, r.cpuData.data(), static_cast<uint32_t>(r.cpuData.size()));
                        set->bindBuffer(binding, buffer, 0);
                        break;
                    }
                    case DescriptorTypeOrder::SAMPLER_TEXTURE:
                    case DescriptorTypeOrder::SAMPLER:
                    case DescriptorTypeOrder::TEXTURE:
                    case DescriptorTypeOrder::STORAGE_IMAGE:
                    case DescriptorTypeOrder::INPUT_ATTACHMENT: {
                        if (block.type != DescriptorTypeOrder::SAMPLER) {
                            const DescriptorSetValues *r = findRecord(&DescriptorSetValues::textures, d.descriptorID);
                            gfx::Texture *texture = r != nullptr ? r->textures.at(d.descriptorID).get()
                                                                 : defaultTextureFor(ctx, d.type);
                            set->bindTexture(binding, texture, 0);
                        }
                        if (block.type == DescriptorTypeOrder::SAMPLER_TEXTURE ||
                            block.type == DescriptorTypeOrder::SAMPLER) {
                            const DescriptorSetValues *r = findRecord(&DescriptorSetValues::samplers, d.descriptorID);
                            if (r != nullptr && r->samplers.at(d.descriptorID) != nullptr) {
                                set->bindSampler(binding, r->samplers.at(d.descriptorID), 0);
                            }
                        }
                        break;
                    }
                    case DescriptorTypeOrder::STORAGE_BUFFER:
                    case DescriptorTypeOrder::DYNAMIC_STORAGE_BUFFER: {
                        const DescriptorSetValues *r = findRecord(&DescriptorSetValues::buffers, d.descriptorID);
                        gfx::Buffer *buffer = r != nullptr ? r->buffers.at(d.descriptorID).get()
                                              : ctx.defaultResources ? ctx.defaultResources->getBuffer()
                                                                     : nullptr;
                        set->bindBuffer(binding, buffer, 0);
                        break;
                    }
                    default: break;
                }
                binding += d.count;
            }
        }
        set->update();
        ctx.vertexDescriptorSets.emplace(vertexFrequencyKey(v, f), set);
    }

    void finish(uint32_t v) {
        switch (rg.kindOf(v)) {
            case 1:
            case 4:
            case 8:
                decide(v, UpdateFrequency::PER_PASS, passLayouts, passValues);
                bindings.pop();
                bindings.pop();
                passValues.pop();
                passLayouts.pop();
                currentPass = kNullId;
                break;
            case 2:
            case 3:
                decide(v, UpdateFrequency::PER_PASS, passLayouts, passValues);
                bindings.pop();
                passValues.pop();
                passLayouts.pop();
                currentSubpass = kNullId;
                break;
            case 9:
            case 10:
            case 11:
            case 12:
                decide(v, UpdateFrequency::PER_PASS, passLayouts, passValues);
                decide(v, UpdateFrequency::PER_PHASE, phaseLayouts, phaseValues);
                bindings.pop();
                passValues.pop();
                passLayouts.pop();
                phaseValues.pop();
                phaseLayouts.pop();
                break;
            default: break;
        }
    }

    NativePipeline &pipeline;
    const LayoutGraphData &lg;
    const RenderGraph &rg;
    gfx::CommandBuffer *cmd;
    PipelineRenderContext &ctx;
    const RenderGraphDispatcher *dispatcher;
    FixedStack<uint32_t, 4> passLayouts;
    FixedStack<uint32_t, 2> phaseLayouts;
    FixedStack<const BindingData *, 5> bindings;
    FixedStack<DescriptorSetValues *, 4> passValues;
    FixedStack<DescriptorSetValues *, 2> phaseValues;
    uint32_t currentPass{kNullId};
    uint32_t currentSubpass{kNullId};
    std::unordered_map<uint32_t, std::unordered_map<uint32_t, uint32_t>> passViews;
};

// ---- the walk -------------------------------------------------------------------------------------------------

gfx::Color clearOf(const AttachmentView &view) { return view.clearColor; }

class RenderGraphVisitor {
public:
    RenderGraphVisitor(NativePipeline &p, const RenderGraph &rg, gfx::CommandBuffer *cmd,
                       const RenderGraphDispatcher *dispatcher = nullptr)
        : pipeline(p), rg(rg), resources(p.resourceGraph), ctx(p.renderContext), device(p.device), cmd(cmd),
          dispatcher(dispatcher) {
        viewportStack.reserve(4);
    }

    void walk(uint32_t root, std::vector<uint8_t> &colors) {
        std::vector<std::pair<uint32_t, size_t>> stack;
        colors[root] = 1;
        enterVertex(root);
        stack.emplace_back(root, 0);
        while (!stack.empty()) {
            auto &[v, next] = stack.back();
            const auto &children = rg.ownership[v].children;
            if (next < children.size()) {
                const uint32_t c = children[next++];
                if (colors[c] != 0) continue;
                colors[c] = 1;
                enterVertex(c);
                stack.emplace_back(c, 0);
                continue;
            }
            const uint32_t done = v;
            colors[done] = 4;
            stack.pop_back();
            leaveVertex(done);
        }
    }

private:
    void bindSet(uint32_t v, UpdateFrequency f, uint32_t index) {
        auto it = ctx.vertexDescriptorSets.find(vertexFrequencyKey(v, f));
        if (it != ctx.vertexDescriptorSets.end()) cmd->bindDescriptorSet(index, it->second);
    }
    void bindPassSet(uint32_t v) { bindSet(v, UpdateFrequency::PER_PASS, kSetPass); }

    // The pass's barriers before (or after) its commands, the textures' and the buffers' in one call; records of
    // resources without a device object yet are left out.
    void submitBarriers(uint32_t v, bool before) {
        if (dispatcher == nullptr || v == kNullId) return;
        const auto found = dispatcher->accessGraph.passIndex.find(v);
        if (found == dispatcher->accessGraph.passIndex.end()) return;
        submitAccessBarriers(found->second, before);
    }
    void submitAccessBarriers(uint32_t access, bool before) {
        const PassBarrierLists &lists = dispatcher->accessGraph.barriers[access];
        std::vector<gfx::TextureBarrier *> textureBarriers;
        std::vector<gfx::Texture *> textures;
        std::vector<gfx::BufferBarrier *> bufferBarriers;
        std::vector<gfx::Buffer *> buffers;
        for (const PassBarrier &b : before ? lists.beforePass : lists.afterPass) {
            if (b.barrierObject == nullptr || b.resource >= resources.numVertices()) continue;
            if (resources.descs[b.resource].dimension != 0) {
                gfx::Texture *texture = resources.textureOf(b.resource);
                if (texture == nullptr) continue;
                textureBarriers.push_back(static_cast<gfx::TextureBarrier *>(b.barrierObject));
                textures.push_back(texture);
            } else if (resources.holds<ManagedBufferTag>(b.resource)) {
                gfx::Buffer *buffer = get(ManagedBufferTag{}, b.resource, resources).buffer.get();
                if (buffer == nullptr) continue;
                bufferBarriers.push_back(static_cast<gfx::BufferBarrier *>(b.barrierObject));
                buffers.push_back(buffer);
            }
        }
        if (textureBarriers.empty() && bufferBarriers.empty()) return;
        cmd->pipelineBarrier(nullptr, bufferBarriers, buffers, textureBarriers, textures);
    }
    void bindPhaseSet(uint32_t v) { bindSet(v, UpdateFrequency::PER_PHASE, kSetPhase); }

    // Mounts a resource by name and, after it, each of its views.
    void mountByName(std::string_view name) {
        const uint32_t id = resourceOf(name);
        if (id == kNullId) return;
        mountTree(id);
    }
    void mountTree(uint32_t id) {
        mountResource(resources, device, id);
        for (uint32_t child : resources.vertices[id].outEdges) mountTree(child);
    }

    void enterRasterPass(uint32_t v) {
        const RenderPassData &pass = get(RasterPassTag{}, v, rg);
        for (const auto &[name, view] : pass.attachments) mountByName(name);
        for (const auto &[name, views] : pass.bindingViews) mountByName(name);
        for (const SubpassViews &subpass : pass.subpassTable.subpasses) {
            for (const auto &[name, view] : subpass.attachments) mountByName(name);
            for (const auto &[name, views] : subpass.bindingViews) mountByName(name);
            for (const ResolvePair &pair : subpass.resolvePairs) mountByName(pair.target);
        }
        DescriptorSetBuilder(pipeline, rg, cmd, dispatcher).build(v);
        submitBarriers(v, true);

        gfx::Viewport viewport = pass.viewport;
        if (viewport.width == 0 && viewport.height == 0) {
            viewport.width = pass.width;
            viewport.height = pass.height;
        }
        gfx::Rect area;
        area.x = std::max(viewport.left, 0);
        area.y = std::max(viewport.top, 0);
        area.width = std::min(pass.width - static_cast<uint32_t>(area.x), viewport.width);
        area.height = std::min(pass.height - static_cast<uint32_t>(area.y), viewport.height);
        currentPass = v;

        const RenderPassCacheEntry *entry = cachedRenderPass(pass);
        if (entry == nullptr) {
            pushStatistics(pass.showStatistics);
            viewportStack.emplace_back();
            return;
        }
        cmd->beginRenderPass(entry->renderPass.get(), entry->framebuffer.get(), area, entry->clearColors.data(),
                             entry->clearDepth, entry->clearStencil, nullptr, 0);
        currentRenderPass = entry->renderPass.get();
        cmd->setViewport(viewport);
        cmd->setScissor(area);
        viewportStack.emplace_back(viewport);
        bindPassSet(v);
        pushStatistics(pass.showStatistics);
    }

    // The cached render pass and framebuffer of the description, made on the first use; null when an
    // attachment has no texture to render to.
    const RenderPassCacheEntry *cachedRenderPass(const RenderPassData &pass) {
        uint64_t key = hashRenderPassKey(pass);
        for (auto it = resources.renderPassCache.find(key); it != resources.renderPassCache.end();
             it = resources.renderPassCache.find(++key)) {
            if (it->second.key && sameRenderPassKey(*it->second.key, pass)) return &it->second;
        }
        std::vector<std::pair<uint32_t, const AttachmentView *>> colours;
        std::pair<uint32_t, const AttachmentView *> depth{kNullId, nullptr};
        for (const auto &[name, view] : pass.attachments) {
            const uint32_t id = resourceOf(name);
            if (id == kNullId) {
                QZ_EXECUTOR_ERROR("the pass attachment %s is no resource of the pipeline", std::string(name).c_str());
                return nullptr;
            }
            if (view.attachmentType == kAttachmentDepthStencil) {
                depth = {id, &view};
            } else {
                colours.emplace_back(id, &view);
            }
        }
        std::sort(colours.begin(), colours.end(),
                  [](const auto &a, const auto &b) { return a.second->slotID < b.second->slotID; });
        gfx::RenderPassInfo info;
        gfx::FramebufferInfo fbInfo;
        RenderPassCacheEntry entry;
        for (const auto &[id, view] : colours) {
            gfx::Texture *texture = resources.textureOf(id);
            if (texture == nullptr) return nullptr;
            gfx::ColorAttachment attachment;
            attachment.format = resources.descs[id].format;
            attachment.sampleCount = static_cast<gfx::SampleCount>(std::max(resources.descs[id].sampleCount, 1U));
            attachment.loadOp = static_cast<gfx::LoadOp>(view->loadOp);
            attachment.storeOp = static_cast<gfx::StoreOp>(view->storeOp);
            info.colorAttachments.push_back(attachment);
            fbInfo.colorTextures.push_back(texture);
            entry.clearColors.push_back(clearOf(*view));
        }
        gfx::SubpassInfo subpass;
        for (uint32_t i = 0; i < info.colorAttachments.size(); ++i) subpass.colors.push_back(i);
        if (depth.second != nullptr) {
            gfx::Texture *texture = resources.textureOf(depth.first);
            if (texture == nullptr) return nullptr;
            gfx::DepthStencilAttachment &ds = info.depthStencilAttachment;
            ds.format = resources.descs[depth.first].format;
            ds.sampleCount = static_cast<gfx::SampleCount>(std::max(resources.descs[depth.first].sampleCount, 1U));
            ds.depthLoadOp = ds.stencilLoadOp = static_cast<gfx::LoadOp>(depth.second->loadOp);
            ds.depthStoreOp = ds.stencilStoreOp = static_cast<gfx::StoreOp>(depth.second->storeOp);
            fbInfo.depthStencilTexture = texture;
            entry.clearDepth = depth.second->clearColor.x;
            entry.clearStencil = static_cast<uint8_t>(depth.second->clearColor.y);
            subpass.depthStencil = static_cast<uint32_t>(info.colorAttachments.size());
        }
        info.subpasses.push_back(subpass);
        entry.renderPass = device->createRenderPass(info);
        fbInfo.renderPass = entry.renderPass.get();
        entry.framebuffer = device->createFramebuffer(fbInfo);
        entry.key = std::make_shared<const RenderPassData>(pass, PmrAllocator<char>(defaultResource()));
        return &resources.renderPassCache.emplace(key, std::move(entry)).first->second;
    }

    void leaveRasterPass() {
        if (currentRenderPass != nullptr) cmd->endRenderPass();
        submitBarriers(currentPass, false);
        currentRenderPass = nullptr;
        currentPass = kNullId;
        if (!viewportStack.empty()) viewportStack.pop_back();
        popStatistics();
    }

    void pushStatistics(bool show) {
        if (statisticsCount < statisticsStack.size()) statisticsStack[statisticsCount] = show;
        ++statisticsCount;
    }
    void popStatistics() {
        if (statisticsCount > 0) --statisticsCount;
    }

    void enterQueue(uint32_t v) {
        const RenderQueueData &queue = get(QueueTag{}, v, rg);
        if (queue.viewport.width != 0 && queue.viewport.height != 0) {
            cmd->setViewport(queue.viewport);
            viewportStack.emplace_back(queue.viewport);
        } else {
            viewportStack.emplace_back();
        }
        bindPassSet(v);
        bindPhaseSet(v);
    }

    void leaveQueue() {
        if (viewportStack.empty()) return;
        if (viewportStack.back().has_value()) {
            for (size_t i = viewportStack.size() - 1; i-- > 0;) {
                if (viewportStack[i].has_value()) {
                    cmd->setViewport(*viewportStack[i]);
                    break;
                }
            }
        }
        viewportStack.pop_back();
    }

    void drawEntries(const std::vector<DrawEntry> &entries, uint32_t lightOffset) {
        for (const DrawEntry &entry : entries) {
            scene::SubModel *subModel = entry.subModel;
            const scene::Pass *pass = subModel->getPass(entry.passIndex);
            gfx::Shader *shader = subModel->getShader(entry.passIndex);
            gfx::InputAssembler *ia = subModel->getInputAssembler();
            if (pass == nullptr || shader == nullptr || ia == nullptr) continue;
            gfx::PipelineState *state = pipeline::PipelineStateManager::getOrCreatePipelineState(
                pass, shader, ia, currentRenderPass, currentSubpass);
            cmd->bindPipelineState(state);
            cmd->bindDescriptorSet(kSetMaterial, pass->getDescriptorSet());
            if (lightOffset != kNullId) {
                cmd->bindDescriptorSet(kSetLocal, subModel->getDescriptorSet(), 1, &lightOffset);
            } else {
                cmd->bindDescriptorSet(kSetLocal, subModel->getDescriptorSet());
            }
            cmd->bindInputAssembler(ia);
            cmd->draw(ia);
        }
    }

    void drawScene(uint32_t v) {
        const SceneDrawData &draw = get(SceneTag{}, v, rg);
        bindPassSet(v);
        bindPhaseSet(v);
        if (currentRenderPass == nullptr) return;
        const FrameSceneCulling &culling = *ctx.culling;
        auto found = culling.sceneQueues.find(v);
        if (found == culling.sceneQueues.end()) return; // a scene draw without a scene
        const SceneRenderQueue &queue = culling.renderQueues.at(found->second.queue);
        if ((draw.flags & 0x3U) != 0) drawEntries(queue.opaqueDraws, queue.lightBufferOffset);
        if ((draw.flags & 0x4U) != 0) drawEntries(queue.transparentDraws, queue.lightBufferOffset);
    }

    // The material's pass of that index; a draw naming a pass the material lacks is skipped with an error line.
    scene::Pass *materialPass(uint32_t v, const Material *material, uint32_t passID) const {
        const size_t passes = material != nullptr && material->getPasses() ? material->getPasses()->size() : 0;
        if (passID >= passes) {
            QZ_EXECUTOR_ERROR("the draw %s names pass %u of a material with %zu: it is skipped",
                              std::string(rg.names[v]).c_str(), passID, passes);
            return nullptr;
        }
        return (*material->getPasses())[passID].get();
    }

    void drawMaterial(uint32_t v) {
        const MaterialDrawData &draw = get(MaterialDrawTag{}, v, rg);
        bindPassSet(v);
        bindPhaseSet(v);
        if (currentRenderPass == nullptr) return;
        switch (draw.drawKind) {
            case kDrawQuad: {
                scene::Pass *pass = materialPass(v, draw.material.get(), draw.passID);
                if (pass == nullptr) return;
                gfx::Shader *shader = pass->getShaderVariant();
                gfx::InputAssembler *ia = ctx.fullscreenQuad.get();
                gfx::PipelineState *state = pipeline::PipelineStateManager::getOrCreatePipelineState(
                    pass, shader, ia, currentRenderPass, currentSubpass);
                if (state == nullptr) return;
                cmd->bindPipelineState(state);
                pass->getDescriptorSet()->update();
                cmd->bindDescriptorSet(kSetMaterial, pass->getDescriptorSet());
                cmd->bindInputAssembler(ia);
                cmd->draw(ia);
                break;
            }
            case kDraw2D: {
                const RenderQueueData &queue = get(QueueTag{}, rg.parentOf(v), rg);
                if (draw.camera == nullptr || draw.camera->getScene() == nullptr) return;
                for (const scene::DrawBatch2D *batch : draw.camera->getScene()->getBatches()) {
                    if (batch == nullptr || (batch->getVisFlags() & draw.camera->getVisibility()) == 0) continue;
                    gfx::InputAssembler *ia = batch->getInputAssembler();
                    const auto &shaders = batch->getShaders();
                    const auto &passes = batch->getPasses();
                    for (size_t i = 0; i < shaders.size() && i < passes.size(); ++i) {
                        const scene::Pass *pass = passes[i].get();
                        if (pass == nullptr || pass->getPhaseID() != queue.phaseID || ia == nullptr) continue;
                        gfx::PipelineState *state = pipeline::PipelineStateManager::getOrCreatePipelineState(
                            pass, shaders[i], ia, currentRenderPass, 0);
                        cmd->bindPipelineState(state);
                        cmd->bindDescriptorSet(kSetMaterial, pass->getDescriptorSet());
                        cmd->bindInputAssembler(ia);
                        cmd->bindDescriptorSet(kSetLocal, batch->getDescriptorSet());
                        cmd->draw(batch->getDrawInfo());
                    }
                }
                break;
            }
            case kDraw3D:
                for (const auto &model : draw.models) {
                    if (!model) continue;
                    for (const auto &subModel : model->getSubModels()) {
                        if (!subModel || !subModel->getPasses()) continue;
                        const auto &passes = *subModel->getPasses();
                        for (uint32_t i = 0; i < passes.size(); ++i) {
                            const scene::Pass *pass = passes[i].get();
                            gfx::InputAssembler *ia = subModel->getInputAssembler();
                            gfx::PipelineState *state = pipeline::PipelineStateManager::getOrCreatePipelineState(
                                pass, subModel->getShader(i), ia, currentRenderPass, currentSubpass);
                            cmd->bindPipelineState(state);
                            cmd->bindDescriptorSet(kSetMaterial, pass->getDescriptorSet());
                            cmd->bindDescriptorSet(kSetLocal, subModel->getDescriptorSet());
                            cmd->bindInputAssembler(ia);
                            cmd->draw(ia);
                        }
                    }
                }
                break;
            default: break; // the profiler overlay is not drawn by this pipeline
        }
    }

    void enterCopyPass(uint32_t v) {
        const CopyPassData &pass = get(CopyPassTag{}, v, rg);
        for (const CopyPair &pair : pass.copyPairs) {
            mountByName(pair.source);
            mountByName(pair.target);
        }
        for (const UploadPair &pair : pass.uploadPairs) mountByName(pair.target);
        submitBarriers(v, true);
        for (const CopyPair &pair : pass.copyPairs) {
            const uint32_t source = resourceOf(pair.source);
            const uint32_t target = resourceOf(pair.target);
            if (source == kNullId || target == kNullId || resources.holds<ManagedBufferTag>(source) ||
                resources.holds<ManagedBufferTag>(target)) {
                continue;
            }
            gfx::Texture *from = resources.textureOf(source);
            gfx::Texture *to = resources.textureOf(target);
            if (from == nullptr || to == nullptr) continue;
            const uint32_t levels = std::min(from->getInfo().levelCount, pair.mipLevels);
            std::vector<gfx::TextureCopy> regions(levels);
            for (uint32_t i = 0; i < levels; ++i) {
                gfx::TextureCopy &r = regions[i];
                r.srcSubres = {pair.sourceMostDetailedMip + i, pair.sourceFirstSlice, pair.numSlices};
                r.dstSubres = {pair.targetMostDetailedMip + i, pair.targetFirstSlice, pair.numSlices};
                // Each level's own extent: the level-0 size would run past the smaller levels of both textures.
                const uint32_t level = pair.sourceMostDetailedMip + i;
                r.extent = {std::max(from->getWidth() >> level, 1U), std::max(from->getHeight() >> level, 1U),
                            std::max(from->getInfo().depth >> level, 1U)};
            }
            cmd->copyTexture(from, to, regions.data(), levels);
        }
        for (const UploadPair &pair : pass.uploadPairs) {
            const uint32_t target = resourceOf(pair.target);
            if (target == kNullId || !resources.holds<ManagedBufferTag>(target)) continue;
            if (gfx::Buffer *buffer = get(ManagedBufferTag{}, target, resources).buffer.get()) {
                cmd->updateBuffer(buffer, pair.source.data(), static_cast<uint32_t>(pair.source.size()));
            }
        }
    }

    uint32_t resourceOf(std::string_view name) const { return frameResourceOf(resources, dispatcher, name); }

    // A move the access graph aliased has no vertex and nothing to copy: its sources were written into the
    // target's ranges. Otherwise each pair is copied level by level inside its copy vertex's barriers.
    void enterMovePass(uint32_t v) {
        const MovePassData &move = get(MovePassTag{}, v, rg);
        for (const MovePair &pair : move.movePairs) {
            mountByName(pair.source);
            mountByName(pair.target);
        }
        const ResourceAccessGraph *ag = dispatcher != nullptr ? &dispatcher->accessGraph : nullptr;
        if (ag != nullptr && ag->passIndex.count(v) == 0) return;
        std::vector<uint32_t> vertices;
        if (ag != nullptr) {
            for (uint32_t a = 0; a < ag->passID.size(); ++a) {
                if (ag->passID[a] == v) vertices.push_back(a);
            }
        }
        for (size_t i = 0; i < move.movePairs.size(); ++i) {
            const MovePair &pair = move.movePairs[i];
            const uint32_t access = i < vertices.size() ? vertices[i] : kNullId;
            if (access != kNullId) submitAccessBarriers(access, true);
            gfx::Texture *from = resources.textureOf(resourceOf(pair.source));
            gfx::Texture *to = resources.textureOf(resourceOf(pair.target));
            if (from != nullptr && to != nullptr) {
                const uint32_t levels = std::max(std::min(from->getInfo().levelCount, pair.mipLevels), 1U);
                std::vector<gfx::TextureCopy> regions(levels);
                for (uint32_t k = 0; k < levels; ++k) {
                    gfx::TextureCopy &r = regions[k];
                    r.srcSubres = {k, 0, std::max(pair.numSlices, 1U)};
                    r.dstSubres = {pair.targetMostDetailedMip + k, pair.targetFirstSlice, std::max(pair.numSlices, 1U)};
                    r.extent = {std::max(from->getWidth() >> k, 1U), std::max(from->getHeight() >> k, 1U), 1};
                }
                cmd->copyTexture(from, to, regions.data(), levels);
            }
            if (access != kNullId) submitAccessBarriers(access, false);
        }
    }

    // Resolves (and moves carried out as copies) are recorded as copies of each level between the textures.
    void resolvePairs(const PmrVector<ResolvePair> &pairs) {
        for (const ResolvePair &pair : pairs) {
            mountByName(pair.source);
            mountByName(pair.target);
            gfx::Texture *from = resources.textureOf(resourceOf(pair.source));
            gfx::Texture *to = resources.textureOf(resourceOf(pair.target));
            if (from == nullptr || to == nullptr) continue;
            gfx::TextureCopy region;
            region.extent = {from->getWidth(), from->getHeight(), 1};
            cmd->resolveTexture(from, to, &region, 1);
        }
    }

public:
    void enterVertex(uint32_t v) {
        switch (rg.kindOf(v)) {
            case 1: enterRasterPass(v); break;
            case 2: {
                const RenderSubpassData &subpass = get(RasterSubpassTag{}, v, rg);
                if (subpass.subpassID != 0 && currentRenderPass != nullptr) cmd->nextSubpass();
                bindPassSet(v);
                currentSubpass = subpass.subpassID;
                pushStatistics(subpass.showStatistics);
                break;
            }
            case 4:
                for (const auto &[name, views] : get(ComputePassTag{}, v, rg).bindingViews) mountByName(name);
                DescriptorSetBuilder(pipeline, rg, cmd, dispatcher).build(v);
                submitBarriers(v, true);
                bindPassSet(v);
                break;
            case 5: resolvePairs(get(ResolvePassTag{}, v, rg).resolvePairs); break;
            case 6:
                enterCopyPass(v);
                submitBarriers(v, false);
                break;
            case 7: enterMovePass(v); break;
            case 9: enterQueue(v); break;
            case 10: drawScene(v); break;
            case 11: drawMaterial(v); break;
            case 12: {
                const DispatchData &d = get(DispatchTag{}, v, rg);
                scene::Pass *pass = materialPass(v, d.material.get(), d.passID);
                if (pass == nullptr) break;
                pass->getShaderVariant();
                gfx::DispatchInfo info;
                info.groupCountX = d.threadGroupCountX;
                info.groupCountY = d.threadGroupCountY;
                info.groupCountZ = d.threadGroupCountZ;
                cmd->bindDescriptorSet(kSetMaterial, pass->getDescriptorSet());
                cmd->dispatch(info);
                break;
            }
            default: break;
        }
    }

    void leaveVertex(uint32_t v) {
        switch (rg.kindOf(v)) {
            case 1: leaveRasterPass(); break;
            case 4: submitBarriers(v, false); break;
            case 2:
                currentSubpass = 0;
                popStatistics();
                break;
            case 9: leaveQueue(); break;
            default: break;
        }
    }

private:
    NativePipeline &pipeline;
    const RenderGraph &rg;
    ResourceGraph &resources;
    PipelineRenderContext &ctx;
    gfx::Device *device;
    gfx::CommandBuffer *cmd;
    const RenderGraphDispatcher *dispatcher;
    std::vector<std::optional<gfx::Viewport>> viewportStack;
    gfx::RenderPass *currentRenderPass{nullptr};
    uint32_t currentSubpass{0};
    uint32_t currentPass{kNullId};
    std::array<bool, 2> statisticsStack{};
    size_t statisticsCount{0};
};

// Each light a scene draw is shaded by gets its slot, and each queue of that light the slot's offset.
void fillLights(NativePipeline &p) {
    PipelineRenderContext &ctx = p.renderContext;
    FrameSceneCulling &culling = *ctx.culling;
    ForwardLightBuffer &lights = ctx.lightBuffer;
    lights.clear();
    if (lights.buffer == nullptr) return;
    pipeline::PipelineSceneData *data = p.getPipelineSceneData();
    const bool hdr = data != nullptr && data->isHDR();
    const scene::Shadows *shadows = data != nullptr ? data->getShadows() : nullptr;
    // Slots in the order the queries were met, so that a frame's layout of the buffer does not depend on hashes.
    std::vector<const LightBoundsCullingKey *> queries(culling.numLightBoundsQueries, nullptr);
    for (const auto &[scene, sceneQueries] : culling.lightBoundsQueries) {
        for (const auto &[key, index] : sceneQueries) queries[index] = &key;
    }
    for (uint32_t index = 0; index < queries.size(); ++index) {
        const LightBoundsCullingKey &key = *queries[index];
        float exposure = 1.0F;
        if (key.camera != nullptr) {
            exposure = key.camera->getExposure();
        } else if (key.probe != nullptr && key.probe->getCamera() != nullptr) {
            exposure = key.probe->getCamera()->getExposure();
        }
        culling.lightBoundsResults[index].lightBufferOffset = lights.addLight(key.light, hdr, exposure, shadows);
    }
    for (const auto &[vertex, entry] : culling.sceneQueues) {
        if (entry.lightBoundsQuery == kNullId) continue;
        culling.renderQueues[entry.queue].lightBufferOffset =
            culling.lightBoundsResults[entry.lightBoundsQuery].lightBufferOffset;
    }
}

// The local sets of the models seen this frame bind the light buffer's view when it is new to them.
void rebindLocalSets(PipelineRenderContext &ctx) {
    ForwardLightBuffer &lights = ctx.lightBuffer;
    const FrameSceneCulling &culling = *ctx.culling;
    if (culling.lightBoundsResults.empty() || !lights.view) return;
    for (const auto &[scene, queries] : culling.frustumQueries) {
        for (const auto &model : scene->getModels()) {
            for (const auto &subModel : model->getSubModels()) {
                gfx::DescriptorSet *set = subModel ? subModel->getDescriptorSet() : nullptr;
                if (set == nullptr) continue;
                if (lights.changed || set->getBuffer(pipeline::UBOForwardLight::BINDING, 0) != lights.view.get()) {
                    set->bindBuffer(pipeline::UBOForwardLight::BINDING, lights.view.get(), 0);
                    set->update();
                }
            }
        }
    }
    lights.changed = false;
}

void writeStatistics(NativePipeline &p) {
    RenderGraphStatistics &s = p.statistics;
    s = RenderGraphStatistics{};
    s.renderPassCacheEntries = static_cast<uint32_t>(p.resourceGraph.renderPassCache.size());
    for (const PipelineTextureData &t : p.resourceGraph.textures) {
        ++s.pipelineTexturesTotal;
        if (t.texture) ++s.pipelineTexturesMounted;
    }
    for (const LayoutNodeResources &r : p.renderContext.layoutResources) {
        for (const auto &[id, block] : r.uniformBlocks) {
            s.pooledBuffersInUse += static_cast<uint32_t>(block.bufferPool.used.size());
            s.pooledBuffersFree += static_cast<uint32_t>(block.bufferPool.free.size());
        }
        s.descriptorSetsInUse += static_cast<uint32_t>(r.descriptorSetPool.used.size());
        s.descriptorSetsFree += static_cast<uint32_t>(r.descriptorSetPool.free.size());
    }
}

} // namespace

// ---- the frame ------------------------------------------------------------------------------------------------

void executeRenderGraph(NativePipeline &pipeline, RenderGraph &graph) {
    ResourceGraph &resources = pipeline.resourceGraph;
    PipelineRenderContext &ctx = pipeline.renderContext;

    // What scripts built stays readable after the frame.
    auto record = std::make_unique<ExecutedFrame>();
    record->pipeline = &pipeline;
    record->frame = ctx.frame + 1;
    record->graph = RenderGraph(graph, PmrAllocator<char>(defaultResource()));
    lastFrame() = std::move(record);
    ++g_executed;

    validateRenderPassCache(resources);
    ++ctx.frame;
    ctx.releaseFrame();
    ctx.culling->clear();
    const uint64_t frameValue = resources.nextFenceValue++;

    gfx::Device *device = pipeline.device;
    gfx::CommandBuffer *cmd = pipeline.commandBuffers.empty() ? nullptr : pipeline.commandBuffers[0];
    if (device == nullptr || cmd == nullptr || pipeline.programLibrary == nullptr) {
        writeStatistics(pipeline);
        unmountResources(resources, frameValue);
        return;
    }

    // Passes are recorded in the order the graph holds them: the dispatcher only builds the frame's accesses and
    // barriers.
    RenderGraphDispatcher dispatcher(resources, graph, pipeline.layoutGraph());
    dispatcher.setEnablePassReorder(false);
    dispatcher.setParallelismWeight(0.0F);

    bool begun = false;
    try {
        dispatcher.dispatch();
        ctx.culling->enableCpuLightCulling = ctx.cpuLightCulling;
        ctx.culling->buildRenderQueues(graph, pipeline.layoutGraph(), pipeline);
        fillLights(pipeline);
        cmd->begin(nullptr, 0, nullptr);
        begun = true;
        ctx.lightBuffer.upload(cmd);
        rebindLocalSets(ctx);
        RenderGraphVisitor visitor(pipeline, graph, cmd, &dispatcher);
        std::vector<uint8_t> colors(graph.numVertices(), 0);
        for (uint32_t v : graph.sortedVertices) {
            if (v >= graph.numVertices() || colors[v] != 0) continue;
            const uint32_t kind = graph.kindOf(v);
            // Passes at the top of the graph; resolves and moves carried out as copies are recorded in their turn.
            if (graph.parentOf(v) != kNullId) continue;
            if (kind == 1 || kind == 4 || kind == 5 || kind == 6 || kind == 7) visitor.walk(v, colors);
        }
    } catch (const MissingKeyError &e) {
        if (e.name().empty()) {
            QZ_EXECUTOR_ERROR("the render graph's frame stops: %s", e.what());
        } else {
            QZ_EXECUTOR_ERROR("the render graph's frame stops: %s (no \"%s\" in the graph)", e.what(), e.name().c_str());
        }
    } catch (const std::exception &e) {
        QZ_EXECUTOR_ERROR("the render graph's frame stops: %s", e.what());
    }
    if (begun) {
        cmd->end();
        device->flushCommands(pipeline.commandBuffers.data(), static_cast<uint32_t>(pipeline.commandBuffers.size()));
        device->getQueue()->submit(pipeline.commandBuffers.data(),
                                   static_cast<uint32_t>(pipeline.commandBuffers.size()));
    }
    writeStatistics(pipeline);
    unmountResources(resources, frameValue);
}

const ExecutedFrame *lastExecutedFrame() { return lastFrame().get(); }
uint64_t executedFrameCount() { return g_executed; }
void forgetExecutedFrames() {
    lastFrame().reset();
    g_executed = 0;
}

} // namespace qz::render
