/*
 * Keeps the sub-models, bounds and uniform blocks of one model in step with its node, lighting
 * data and materials. Setters and transform changes mostly raise flags: _localDataUpdated asks for
 * a new local block, _worldBoundsDirty for a new octree position. In a frame updateTransform comes
 * before updateUBOs, which reads the world matrix and clears the first flag; syncOctree clears the
 * second. Several steps are first offered to script through handedToScript, and the native body is
 * skipped when script takes them. Sub-model slots may be null, so the loops test them.
 */
#include "scene/Model.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#include "assets/BuiltinResMgr.h"
#include "assets/RenderingSubMesh.h"
#include "assets/Texture2D.h"
#include "assets/TextureCube.h"
#include "gi/LightProbe.h"
#include "math/Mat4.h"
#include "math/MathUtil.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/core/SceneSettings.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Shader.h"
#include "scene/Material.h"
#include "scene/Node.h"
#include "scene/ReflectionProbe.h"
#include "scene/ReflectionProbeRegistry.h"
#include "scene/Octree.h"
#include "scene/Pass.h"
#include "scene/RenderScene.h"
#include "scene/Root.h"
#include "scene/Scene.h"
#include "scene/Shadows.h"
#include "scene/SharedBlocks.h"
#include "scene/SubModel.h"

namespace qz::scene {

namespace {

// The local block and the world-bound block can both use binding 0 because they are bound into
// different descriptor sets: the sub-model's own set and its world-bound set.
constexpr uint32_t kLocalBinding = 0;
constexpr uint32_t kWorldBoundBinding = 0;
constexpr uint32_t kSHBinding = 6;
constexpr uint32_t kLightmapBinding = 11;
constexpr uint32_t kReflectionProbeCubemapBinding = 13;
constexpr uint32_t kReflectionProbePlanarBinding = 14;
constexpr uint32_t kReflectionProbeDataMapBinding = 15;

// Null until a root exists, and null while the root has no pipeline; the helpers below pass that
// null on, so their callers test for it.
render::PipelineRuntime *activePipeline() {
    Root *root = Root::getInstance();
    return root != nullptr ? root->getPipeline() : nullptr;
}

// The world-bound block and sets serve the occlusion-query pass only: models make them while it runs.
bool occlusionQueriesOn() {
    render::PipelineRuntime *runtime = activePipeline();
    return runtime != nullptr && runtime->isOcclusionQueryEnabled();
}

render::SceneSettings *sceneData() {
    render::PipelineRuntime *runtime = activePipeline();
    return runtime != nullptr ? runtime->getSceneSettings() : nullptr;
}

// Null for a null node, for a node outside a scene and for a scene without globals.
// getMacroPatches then treats the lightmap as baked without a stationary main light.
SceneGlobals *globalsOf(Node *node) {
    Scene *scene = node != nullptr ? node->getScene() : nullptr;
    return scene != nullptr ? scene->getSceneGlobals() : nullptr;
}

// Both within epsilon times the larger of 1 and the two magnitudes; never for an infinite value.
bool approxEqual(float a, float b) {
    // The infinity test matters for the light-probe update: _lastWorldBoundCenter starts infinite.
    // Without it a finite center against infinity would compare infinity <= infinity, which is
    // true, and the first update would be skipped as unmoved.
    if (std::isinf(a) || std::isinf(b)) return false;
    return std::fabs(a - b) <= math::FLOAT_EPSILON * std::max({1.0F, std::fabs(a), std::fabs(b)});
}

// The offset counts floats, not bytes: offset 40 writes floats 40 to 43, which are bytes 160 to
// 175.
void putVec4(float *block, const Vec4 &v, uint32_t floatOffset) {
    const float values[4] = {v.x, v.y, v.z, v.w};
    std::memcpy(block + floatOffset, values, sizeof(values));
}

// The mip levels of a probe's cube map (1 without one), plus 1000 when the probe captures in RGBE.
float mipsAndRGBE(const ReflectionProbe &probe) {
    // Two facts share one float. A cube map with 9 levels gives 9, or 1009 when the probe captures
    // in RGBE.
    const TextureCube *cube = probe.getCubemap();
    const float mips = cube != nullptr ? static_cast<float>(cube->mipmapLevel()) : 1.0F;
    return mips + (probe.isRGBE() ? 1000.0F : 0.0F);
}

// Floats 40-55 of the local block: the probe the model reflects and, for the blending types 3 and 4, the probe
// it blends with. A probe that is not listed, or listed before it has a node to stand on, writes nothing. What it
// writes runs on from float 40 without a gap; the return is the float it ends before (40 when nothing).
uint32_t writeReflectionProbeData(float *block, int32_t probeId, int32_t blendId, uint32_t type, float weight) {
    ReflectionProbeRegistry *registry = ReflectionProbeRegistry::getInstance();
    const ReflectionProbe *probe = registry->getProbeById(probeId);
    Node *node = probe != nullptr ? probe->getNode() : nullptr;
    if (node == nullptr) return 40;
    // A planar probe sends its mirror normal, the node's up axis turned by the world rotation, in
    // place of a position. An unrotated node gives (0, 1, 0, 1). Its second vector is constant,
    // since neither size nor mip count is used here.
    if (probe->getProbeType() == static_cast<int32_t>(ReflectionProbe::ProbeType::PLANAR)) {
        Vec3 normal = Vec3::UNIT_Y;
        normal.transformQuat(node->getWorldRotation());
        putVec4(block, Vec4(normal.x, normal.y, normal.z, 1.0F), 40);
        putVec4(block, Vec4(1.0F, 0.0F, 0.0F, 1.0F), 44);
    } else {
        const Vec3 &at = node->getWorldPosition();
        const Vec3 &size = probe->getSize();
        putVec4(block, Vec4(at.x, at.y, at.z, 0.0F), 40);
        putVec4(block, Vec4(size.x, size.y, size.z, mipsAndRGBE(*probe)), 44);
    }
    // Types without blending stop after two vectors, so the caller sends 48 floats, 192 bytes.
    if (type != 3 && type != 4) return 48;
    const ReflectionProbe *blend = registry->getProbeById(blendId);
    Node *blendNode = blend != nullptr ? blend->getNode() : nullptr;
    if (blendNode != nullptr) {
        const Vec3 &at = blendNode->getWorldPosition();
        const Vec3 &size = blend->getSize();
        // The blend weight travels in the fourth component of the second probe's position, where
        // the first probe has 0. With both probes written the data ends at float 56.
        putVec4(block, Vec4(at.x, at.y, at.z, weight), 48);
        putVec4(block, Vec4(size.x, size.y, size.z, mipsAndRGBE(*blend)), 52);
        return 56;
    }
    // Without a usable second probe, type 3 adds nothing, while type 4 still sends its weight,
    // with a zero position in front of it. The size vector is not written then, so the data ends
    // at 52.
    if (type != 4) return 48;
    putVec4(block, Vec4(0.0F, 0.0F, 0.0F, weight), 48);
    return 52;
}

gfx::SamplerInfo clampedLinear(gfx::Filter mip) {
    gfx::SamplerInfo info;
    info.minFilter = gfx::Filter::LINEAR;
    info.magFilter = gfx::Filter::LINEAR;
    info.mipFilter = mip;
    info.addressU = gfx::Address::CLAMP;
    info.addressV = gfx::Address::CLAMP;
    info.addressW = gfx::Address::CLAMP;
    info.maxAnisotropy = 0;
    info.cmpFunc = gfx::ComparisonFunc::ALWAYS;
    return info;
}

template <typename T>
T *builtin(const char *name) {
    // The cast gives null both for a missing asset and for one of another kind, so callers have a
    // single null case to handle.
    BuiltinResMgr *builtins = BuiltinResMgr::getInstance();
    return builtins != nullptr ? dynamic_cast<T *>(builtins->getAsset(name)) : nullptr;
}

// Models may be made and released on a loading thread; the count is read on the main thread.
std::atomic<uint64_t> cullRevision{0};

} // namespace

// Relaxed order keeps the count itself whole across threads but orders no other memory: seeing a
// new count does not promise that the change behind it is visible yet.
uint64_t cullStateRevision() { return cullRevision.load(std::memory_order_relaxed); }
void touchCullState() { cullRevision.fetch_add(1, std::memory_order_relaxed); }

// The infinite center makes the first comparison in updateSHUBOs fail, so the first update with
// probes and bounds goes through. The device is taken once here; without a root it is null and
// createUniformBuffer returns null.
Model::Model() {
    const float inf = std::numeric_limits<float>::infinity();
    _lastWorldBoundCenter = Vec3(inf, inf, inf);
    Root *root = Root::getInstance();
    _device = root != nullptr ? root->getDevice() : nullptr;
}

// Drops the model's references and, unlike destroy(), calls destroy() on neither sub-models nor
// buffers. The order counts at the local buffer: giveSharedBlock needs the pointer before it is
// cleared.
Model::~Model() {
    touchDrawState();
    touchCullState();
    // An octree keeps plain pointers to its models: a released one leaves it first.
    if (_octreeNode) _octreeNode->getOwner()->remove(this);
    _localSHData.reset();
    _subModels.clear();
    _lightmap.reset();
    _modelBounds = nullptr;
    _worldBounds = nullptr;
    _worldBoundBuffer = nullptr;
    _localSHBuffer = nullptr;
    if (_localBuffer) giveSharedBlock(_localBuffer.get());
    _localBuffer = nullptr;
    _node = nullptr;
    _transform = nullptr;
}

// Runs once until destroy() clears _inited, so initSubModel can call it for each sub-model without
// undoing settings. The first run does overwrite what was set before it: a receive-shadow value of
// false becomes true, and the probe type becomes 0.
void Model::initialize() {
    if (_inited) return;
    touchCullState();
    _castShadow = false;
    _receiveShadow = true;
    _visFlags = 0;
    _reflectionProbeType = 0;
    _enabled = true;
    _inited = true;
    _bakeToReflectionProbe = true;
}

// Ends the model's use but leaves it fit for another initialize(). Sub-models are destroyed
// outright, also when something else still refers to them. The lightmap record, the SH data and
// the probe ids stay as they are.
void Model::destroy() {
    touchDrawState();
    touchCullState();
    for (const auto &subModel : _subModels) {
        if (subModel) subModel->destroy();
    }
    _subModels.clear();
    // A block from the shared pages must not be destroyed, as other models use the same buffer.
    // giveSharedBlock answers whether it took the block back, and a buffer it refuses belongs to
    // the model and is destroyed.
    for (IntrusivePtr<gfx::Buffer> *buffer : {&_localBuffer, &_localSHBuffer, &_worldBoundBuffer}) {
        if (*buffer && !giveSharedBlock(buffer->get())) (*buffer)->destroy();
        *buffer = nullptr;
    }
    _worldBounds = nullptr;
    _modelBounds = nullptr;
    _transform = nullptr;
    _node = nullptr;
    _inited = false;
    // Raised so that a model initialized again uploads its data at the first updateUBOs.
    _localDataUpdated = true;
    _isDynamicBatching = false;
}

// The model's blocks ask for no staging copy: each upload hands its bytes to the buffer, which keeps them until
// they are read, and the model itself holds none of them between uploads.
gfx::Buffer *Model::createUniformBuffer(uint32_t size) const {
    // Null without a device. The callers store that null, and the code that binds or fills a
    // buffer tests for it.
    if (_device == nullptr) return nullptr;
    return _device->createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST,
                                                 gfx::MemoryUsageBit::DEVICE, size, size, gfx::BufferFlagBit::NONE});
}

void Model::initSubModel(int32_t index, RenderingSubMesh *subMesh, Material *material) {
    if (index < 0) return;
    // Must come before getMacroPatches: the first initialize() resets the receive-shadow flag and
    // the probe type, and the patches are built from both.
    initialize();
    touchDrawState();
    const auto at = static_cast<size_t>(index);
    // Growing the list leaves the slots in between null. Index 2 on an empty list makes three
    // slots, with 0 and 1 null until they are initialized themselves.
    if (_subModels.size() < at + 1) _subModels.resize(at + 1);
    if (!_subModels[at]) {
        _subModels[at] = new SubModel();
    } else {
        // The sub-model object is kept and set up again in place, so a pointer to it stays the
        // same across a change of mesh or material.
        _subModels[at]->destroy();
    }
    const std::vector<IMacroPatch> patches = getMacroPatches(index);
    // A null list stands for a missing material; refreshSubModelBindings tests for it before it
    // walks the passes.
    static const std::shared_ptr<SubModel::PassList> noPasses;
    _subModels[at]->initialize(subMesh, material != nullptr ? material->getPasses() : noPasses, patches);
    _subModels[at]->setOwner(this);
    // Comes last because it needs the sub-model's descriptor set, its passes and its patches.
    refreshSubModelBindings(index);
}

// Builds the defines that fit a sub-model's shaders to this model. With shadows received,
// directional light received, no probes and no lightmap, the result is QZ_RECEIVE_SHADOW true,
// QZ_USE_REFLECTION_PROBE 0 and QZ_DISABLE_DIRECTIONAL_LIGHT false. The last two are present in
// every native result, so turning the feature off changes their value and does not remove them.
std::vector<IMacroPatch> Model::getMacroPatches(int32_t subModelIndex) {
    std::vector<IMacroPatch> patches;
    if (handedToScript<GetMacroPatches>(subModelIndex, &patches)) return patches;
    if (_receiveShadow) patches.push_back({"QZ_RECEIVE_SHADOW", true});
    if (_useLightProbe) patches.push_back({"QZ_USE_LIGHT_PROBE", true});
    patches.push_back({"QZ_USE_REFLECTION_PROBE", static_cast<int32_t>(_reflectionProbeType)});
    if (getLightmap() != nullptr) {
        SceneGlobals *globals = globalsOf(_node.get());
        const bool stationary = globals != nullptr && globals->bakedWithStationaryMainLight;
        // 2 selects a lightmap baked with a stationary main light, 1 any other. The version define
        // is added inside this branch, so it never appears without a lightmap define.
        patches.push_back({"QZ_USE_LIGHTMAP", static_cast<int32_t>(stationary ? 2 : 1)});
        if (globals != nullptr && globals->bakedWithHighpLightmap) {
            patches.push_back({"QZ_LIGHT_MAP_VERSION", static_cast<int32_t>(2)});
        }
    }
    patches.push_back({"QZ_DISABLE_DIRECTIONAL_LIGHT", !_receiveDirLight});
    return patches;
}

// Does nothing for an index without a sub-model. The bindings are refreshed because the new passes
// may have shaders with other vertex attributes, which changes the instanced block.
void Model::setSubModelMaterial(int32_t index, Material *material) {
    if (index < 0 || static_cast<size_t>(index) >= _subModels.size() || !_subModels[index]) return;
    static const std::shared_ptr<SubModel::PassList> noPasses;
    _subModels[index]->setPasses(material != nullptr ? material->getPasses() : noPasses);
    refreshSubModelBindings(index);
}

// Makes the buffers a sub-model needs, binds them and rebuilds its instanced attributes. A buffer
// must exist before its bind step, because the native bind steps silently skip a null buffer.
// Calling this again is harmless to the buffers: those already made are kept.
void Model::refreshSubModelBindings(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= _subModels.size() || !_subModels[index]) return;
    SubModel *subModel = _subModels[index].get();
    if (!_localBuffer) _localBuffer = createLocalBuffer();
    _updateLocalDescriptors(index, subModel->getDescriptorSet());

    // The buffer is made for light probes alone, but the bind step runs either way: script may
    // take it, and the native one does nothing without a buffer.
    if (_useLightProbe) _initLocalSHDescriptors(index);
    _updateLocalSHDescriptors(index, subModel->getDescriptorSet());

    if (occlusionQueriesOn()) {
        if (!_worldBoundBuffer) _worldBoundBuffer = createUniformBuffer(kWorldBoundBlockSize);
        subModel->initWorldBoundDescriptorSet();
    }
    // Stands outside the test above, so a set made while occlusion queries were on is also bound
    // again after they are turned off.
    if (gfx::DescriptorSet *worldBoundSet = subModel->getWorldBoundDescriptorSet()) {
        _updateWorldBoundDescriptors(index, worldBoundSet);
    }

    // Gathers the attributes of all passes' shaders by name, the first one found winning. Passes
    // with attributes a, b and b, c give a, b, c. A pass without a shader for these patches adds
    // none.
    std::vector<gfx::Attribute> attributes;
    std::vector<std::string> seen;
    if (const auto &passes = subModel->getPasses()) {
        for (const auto &pass : *passes) {
            gfx::Shader *shader = pass->getShaderVariant(subModel->getPatches());
            if (shader == nullptr) continue;
            for (const gfx::Attribute &attribute : shader->getAttributes()) {
                if (std::find(seen.begin(), seen.end(), attribute.name) != seen.end()) continue;
                seen.push_back(attribute.name);
                attributes.push_back(attribute);
            }
        }
    }
    _updateInstancedAttributes(attributes, subModel);
}

void Model::_updateInstancedAttributes(const std::vector<gfx::Attribute> &attributes, SubModel *subModel) {
    if (handedToScript<UpdateInstancedAttributes>(attributes, subModel)) return;
    if (subModel != nullptr) subModel->buildInstancedAttributeBlock(attributes);
    // The rebuilt block needs the world matrix again, also for a model that has not moved; the
    // flag makes the next updateUBOs write it. When script takes the call, the flag is not raised
    // here.
    _localDataUpdated = true;
}

void Model::updateTransform(uint32_t stamp) {
    if (handedToScript<UpdateTransform>(stamp)) return;
    Node *node = _transform.get();
    if (node == nullptr) return;
    // A still node ends the work here. _localDataUpdated is left as it was, so an upload asked for
    // elsewhere, such as by a new lightmap, still happens.
    if (!Node::isChangedOrStale(node->getFrameState())) return;
    node->updateWorldTransform();
    _localDataUpdated = true;
    if (_modelBounds && _modelBounds->isValid() && _worldBounds) {
        // The model box stays in model space and the world box is computed from it anew.
        // Transforming the world box itself would pile up one frame's movement on the last.
        _modelBounds->transform(node->getWorldMatrix(), _worldBounds.get());
        _worldBoundsDirty = true;
    }
}

void Model::prefetchFields() const {
    const char *bytes = reinterpret_cast<const char *>(this);
    // One hint per 64 bytes: an object of 200 bytes would be touched at 0, 64, 128 and 192.
    // Prefetching changes no state, so this affects speed alone.
    for (size_t at = 0; at < sizeof(Model); at += 64) __builtin_prefetch(bytes + at);
}

void Model::prefetchUpdateState() const {
    if (const Node *node = _transform.get()) {
        // What a still frame reads of every node.
        const char *state = reinterpret_cast<const char *>(&node->getFrameState());
        // Both the first and the last byte are asked for, because the state may lie across a
        // cache-line border.
        __builtin_prefetch(state);
        __builtin_prefetch(state + sizeof(NodeFrameState) - 1);
    }
    for (const auto &subModel : _subModels) {
        if (subModel) subModel->prefetchUpdateState();
    }
}

// Sub-models and light-probe data are updated on every native call; the matrices and the local
// block only when _localDataUpdated was raised. That is why the first part stands before the early
// return.
void Model::updateUBOs(uint32_t stamp) {
    if (handedToScript<UpdateUBO>(stamp)) return;
    for (const auto &subModel : _subModels) {
        if (subModel) subModel->update();
    }
    _updateStamp = stamp;
    updateSHUBOs();

    if (!_localDataUpdated) return;
    _localDataUpdated = false;
    if (!_transform) return;
    render::SceneSettings *data = sceneData();
    const Shadows *shadows = data != nullptr ? data->getShadows() : nullptr;
    // Planar shadows have the local block filled even when every sub-model takes its matrix from
    // an instanced attribute.
    const bool planar = shadows != nullptr && shadows->isEnabled() && shadows->getType() == ShadowType::PLANAR;
    const Mat4 &world = _transform->getWorldMatrix();

    bool localBlockNeeded = false;
    for (const auto &subModel : _subModels) {
        if (!subModel) continue;
        // An index of 0 or more means the sub-model takes its matrix per instance. One sub-model
        // with a negative index is enough to need the local block.
        const int32_t index = subModel->getWorldMatrixAttributeIndex();
        if (index >= 0) {
            subModel->writeInstancedWorldMatrix(world, index);
        } else {
            localBlockNeeded = true;
        }
    }
    if ((!localBlockNeeded && !planar) || !_localBuffer) return;

    // The block's first 40 floats: the world matrix, its inverse transpose without translation (the identity for a
    // world matrix without inverse), the lightmap's UV parameters and the shadow bias; then the probes' floats.
    // The first upload sends the whole block (zeros where nothing was written); later ones send what was written,
    // from the start, and the buffer keeps the rest.
    float block[kLocalBlockSize / 4] = {};
    std::memcpy(block, world.m, sizeof(world.m));
    Mat4 worldIT;
    Mat4::inverseTranspose(world, &worldIT);
    std::memcpy(block + 16, worldIT.m, sizeof(worldIT.m));
    const Vec4 &uv = getLightmapUVParam();
    const float tail[8] = {uv.x, uv.y, uv.z, uv.w, _localShadowBias.x, _localShadowBias.y, _localShadowBias.z,
                           _localShadowBias.w};
    std::memcpy(block + 32, tail, sizeof(tail));
    const uint32_t written = writeReflectionProbeData(block, _reflectionProbeId, _reflectionProbeBlendId,
                                                      _reflectionProbeType, _reflectionProbeBlendWeight);
    // The count is in floats and the update takes bytes: no probe gives 40, so 160 bytes; two
    // blended probes give 56, so 224 bytes.
    if (_localBlockSent) {
        _localBuffer->update(block, 0, written * 4);
    } else {
        _localBuffer->update(block, kLocalBlockSize);
        _localBlockSent = true;
    }

    if (occlusionQueriesOn()) {
        initWorldBoundBindings();
        updateWorldBoundUBOs();
    }
}

// Catches up when occlusion queries are turned on after the sub-models were bound. A sub-model
// that already has a set is skipped, so repeated calls cost little more than the walk.
void Model::initWorldBoundBindings() {
    if (!_worldBoundBuffer) {
        _worldBoundBuffer = createUniformBuffer(kWorldBoundBlockSize);
        updateWorldBoundUBOs();
    }
    for (size_t i = 0; i < _subModels.size(); ++i) {
        SubModel *subModel = _subModels[i].get();
        if (subModel == nullptr || subModel->getWorldBoundDescriptorSet() != nullptr) continue;
        subModel->initWorldBoundDescriptorSet();
        if (gfx::DescriptorSet *set = subModel->getWorldBoundDescriptorSet()) {
            _updateWorldBoundDescriptors(static_cast<int32_t>(i), set);
            // updateUBOs has already run the sub-models' own update() by the time it calls this,
            // so the new set is updated here.
            set->update();
        }
    }
}

void Model::_updateLocalDescriptors(int32_t subModelIndex, gfx::DescriptorSet *descriptorSet) {
    // Script is asked before the buffer is tested, so it also gets the call when there is no local
    // buffer. The two bind methods below follow the same order.
    if (handedToScript<UpdateLocalDescriptors>(subModelIndex, descriptorSet)) return;
    if (_localBuffer && descriptorSet != nullptr) descriptorSet->bindBuffer(kLocalBinding, _localBuffer.get(), 0);
}

void Model::_updateLocalSHDescriptors(int32_t subModelIndex, gfx::DescriptorSet *descriptorSet) {
    if (handedToScript<UpdateLocalSHDescriptor>(subModelIndex, descriptorSet)) return;
    if (_localSHBuffer && descriptorSet != nullptr) descriptorSet->bindBuffer(kSHBinding, _localSHBuffer.get(), 0);
}

void Model::_updateWorldBoundDescriptors(int32_t subModelIndex, gfx::DescriptorSet *descriptorSet) {
    if (handedToScript<UpdateWorldBound>(subModelIndex, descriptorSet)) return;
    if (_worldBoundBuffer && descriptorSet != nullptr) {
        descriptorSet->bindBuffer(kWorldBoundBinding, _worldBoundBuffer.get(), 0);
    }
}

// Needs both corners, otherwise the old bounds stay. Corners (-1, 0, 0) and (3, 2, 4) give center
// (1, 1, 2) and half extents (2, 1, 2). The world box starts equal to the model box until the next
// transform update.
void Model::createBoundingShape(const std::optional<Vec3> &minPos, const std::optional<Vec3> &maxPos) {
    if (!minPos || !maxPos) return;
    const Vec3 center((minPos->x + maxPos->x) * 0.5F, (minPos->y + maxPos->y) * 0.5F, (minPos->z + maxPos->z) * 0.5F);
    const Vec3 half((maxPos->x - minPos->x) * 0.5F, (maxPos->y - minPos->y) * 0.5F, (maxPos->z - minPos->z) * 0.5F);
    if (!_modelBounds) _modelBounds = new geometry::AABB();
    _modelBounds->set(center, half);
    if (!_worldBounds) {
        // The cull count moves when the model gains a world box, not when the box's values change;
        // _worldBoundsDirty covers those.
        touchCullState();
        _worldBounds = new geometry::AABB();
    }
    _worldBounds->set(center, half);
    _worldBoundsDirty = true;
}

void Model::setBounds(geometry::AABB *box) {
    if (box == nullptr) return;
    touchCullState();
    // The caller's box itself becomes the world box, while the model box gets a copy of its
    // values. Later transform updates therefore write into the caller's object.
    _worldBounds = box;
    if (!_modelBounds) _modelBounds = new geometry::AABB();
    _modelBounds->set(box->center, box->halfExtents);
    _worldBoundsDirty = true;
}

// Does the work of updateTransform without asking script and without the test for a still node, so
// the bounds are recomputed even when nothing moved.
void Model::updateWorldBound() {
    Node *node = _transform.get();
    if (node == nullptr) return;
    node->updateWorldTransform();
    _localDataUpdated = true;
    if (_modelBounds && _modelBounds->isValid() && _worldBounds) {
        _modelBounds->transform(node->getWorldMatrix(), _worldBounds.get());
        _worldBoundsDirty = true;
    }
}

// Takes the corners of the current pose in model space and replaces the model box with them before
// transforming it. A model whose box is missing or not valid is left alone.
void Model::updateWorldBoundsForJSSkinningModel(const Vec3 &min, const Vec3 &max) {
    Node *node = _transform.get();
    if (node == nullptr || !_modelBounds || !_modelBounds->isValid() || !_worldBounds) return;
    geometry::AABB::fromPoints(min, max, _modelBounds.get());
    _modelBounds->transform(node->getWorldMatrix(), _worldBounds.get());
    _worldBoundsDirty = true;
}

// The box is taken as it is, already in world space. The model box does not change, so a later
// updateTransform of a moved node overwrites this result from it.
void Model::updateWorldBoundsForJSBakedSkinningModel(geometry::AABB *box) {
    if (box == nullptr || !_worldBounds) return;
    _worldBounds->set(box->center, box->halfExtents);
    _worldBoundsDirty = true;
}

void Model::updateWorldBoundUBOs() {
    if (!_worldBoundBuffer) return;
    // Without a world box the block describes a box around the origin with half extents of 1, two
    // units on a side.
    Vec4 center(0.0F, 0.0F, 0.0F, 0.0F);
    Vec4 half(1.0F, 1.0F, 1.0F, 1.0F);
    if (_worldBounds) {
        center = Vec4(_worldBounds->center.x, _worldBounds->center.y, _worldBounds->center.z, 0.0F);
        half = Vec4(_worldBounds->halfExtents.x, _worldBounds->halfExtents.y, _worldBounds->halfExtents.z, 1.0F);
    }
    float block[kWorldBoundBlockSize / 4];
    putVec4(block, center, 0);
    putVec4(block, half, 4);
    _worldBoundBuffer->update(block, kWorldBoundBlockSize);
}

void Model::_initLocalDescriptors(int32_t /*subModelIndex*/) {
    if (!_localBuffer) _localBuffer = createLocalBuffer();
}

void Model::initWorldBoundDescriptors(int32_t /*subModelIndex*/) {
    if (!_worldBoundBuffer) _worldBoundBuffer = createUniformBuffer(kWorldBoundBlockSize);
}

void Model::setSubModelMesh(int32_t index, RenderingSubMesh *subMesh) {
    if (index < 0 || static_cast<size_t>(index) >= _subModels.size() || !_subModels[index]) return;
    _subModels[index]->setSubMesh(subMesh);
}

void Model::setInstancedAttribute(const std::string &name, const TypedArray &value) {
    for (const auto &subModel : _subModels) {
        if (subModel) subModel->setInstancedAttribute(name, value);
    }
}

void Model::onGeometryChanged() {
    for (const auto &subModel : _subModels) {
        if (subModel) subModel->onGeometryChanged();
    }
}

void Model::onGlobalPipelineStateChanged() {
    for (const auto &subModel : _subModels) {
        if (subModel) subModel->onPipelineStateChanged();
    }
}

void Model::onMacroPatchesStateChanged() {
    for (size_t i = 0; i < _subModels.size(); ++i) {
        if (!_subModels[i]) continue;
        // Patches are asked for per sub-model and not once for the model, because script may
        // answer differently for each index.
        const std::vector<IMacroPatch> patches = getMacroPatches(static_cast<int32_t>(i));
        _subModels[i]->onMacroPatchesStateChanged(patches);
    }
}

void Model::applyReflectionProbeType(uint32_t type) {
    // The type is stored first because getMacroPatches reads it: type 3 must already be set for
    // the define QZ_USE_REFLECTION_PROBE to become 3.
    _reflectionProbeType = type;
    for (const auto &subModel : _subModels) {
        if (subModel) subModel->setReflectionProbeType(type);
    }
    onMacroPatchesStateChanged();
}

void Model::attachToScene(RenderScene *scene) {
    _scene = scene;
    _localDataUpdated = true;
}

void Model::syncOctree() {
    // Without a scene the flag stays raised, so bounds changed before attaching still reach the
    // octree later. Several changes between two calls cost one octree update.
    if (_scene == nullptr || !_worldBoundsDirty) return;
    _worldBoundsDirty = false;
    _scene->updateOctree(this);
}

void Model::setReflectionProbeId(int32_t id) {
    _reflectionProbeId = id;
    // The id also travels to the shader as a float in the bias vector: id 5 puts 5.0 in float 38
    // of the local block. The blend id below uses float 39.
    _localShadowBias.z = static_cast<float>(id);
}

void Model::setReflectionProbeBlendId(int32_t id) {
    _reflectionProbeBlendId = id;
    _localShadowBias.w = static_cast<float>(id);
}

void Model::setScene(RenderScene *scene) {
    _scene = scene;
    if (scene != nullptr) _localDataUpdated = true;
}

// _transform supplies the matrices and world bounds, while _node is used to find the scene's
// globals. They are set separately and may be different nodes.
void Model::setTransform(Node *node) {
    touchUpdateState();
    _transform = node;
}
void Model::setNode(Node *node) {
    touchCullState();
    _node = node;
}
// A block the model took from the shared pages goes back when another buffer replaces it.
void Model::setLocalBuffer(gfx::Buffer *buffer) {
    // The comparison keeps a buffer that is set a second time from being handed back while the
    // model still uses it.
    if (_localBuffer && _localBuffer.get() != buffer) giveSharedBlock(_localBuffer.get());
    _localBuffer = buffer;
    // The new buffer has none of this model's data yet, so the next upload must send the whole
    // block, not just the written part.
    _localBlockSent = false;
}

// The block is a range of a buffer shared with other models of the root's device: a view that reads and writes
// its own bytes. Without a root of the model's device it is a buffer of its own.
gfx::Buffer *Model::createLocalBuffer() {
    _localBlockSent = false;
    Root *root = Root::getInstance();
    if (root != nullptr && _device != nullptr && root->getDevice() == _device) {
        // When the shared pages have no block to give, the model falls through to a buffer of its
        // own.
        if (gfx::Buffer *block = takeSharedBlock(root, kLocalBlockSize)) return block;
    }
    return createUniformBuffer(kLocalBlockSize);
}
void Model::setWorldBoundBuffer(gfx::Buffer *buffer) { _worldBoundBuffer = buffer; }
void Model::setLocalSHBuffer(gfx::Buffer *buffer) { _localSHBuffer = buffer; }

void Model::setWorldBounds(geometry::AABB *box) {
    touchCullState();
    _worldBounds = box;
    _worldBoundsDirty = true;
}

// Raises no flag: the world box follows at the next update that transforms the model box.
void Model::setModelBounds(geometry::AABB *box) { _modelBounds = box; }

void Model::setReceiveShadow(bool value) {
    _receiveShadow = value;
    onMacroPatchesStateChanged();
}

// A model that is disabled or outside a scene reports the stamp of its own last updateUBOs.
uint32_t Model::getUpdateStamp() const {
    return _scene != nullptr && _enabled ? _scene->currentStampOf(_updateStamp) : _updateStamp;
}

void Model::setUseLightProbe(bool value) {
    touchUpdateState();
    // Changes the defines alone. The SH array and buffer are made in _initLocalSHDescriptors,
    // which refreshSubModelBindings calls.
    _useLightProbe = value;
    onMacroPatchesStateChanged();
}

void Model::setReceiveDirLight(bool value) {
    _receiveDirLight = value;
    onMacroPatchesStateChanged();
}

// ---- lighting data ----

const Vec4 &Model::getLightmapUVParam() const {
    // Returned by reference, so the value for a model without a lightmap must outlive the call.
    static const Vec4 none;
    return _lightmap ? _lightmap->uvParam : none;
}

void Model::setLightmap(Texture2D *texture, const Vec4 &uvParam) {
    // Once made, the record stays, also for a null texture, and keeps the UV parameters given with
    // it.
    if (!_lightmap) _lightmap = std::make_unique<Lightmap>();
    _lightmap->texture = texture;
    _lightmap->uvParam = uvParam;
}

void Model::initLightingmap(Texture2D *texture, const Vec4 &uvParam) { setLightmap(texture, uvParam); }

void Model::bindTextureForSubModels(uint32_t binding, gfx::Texture *texture, gfx::Sampler *sampler) {
    for (const auto &subModel : _subModels) {
        gfx::DescriptorSet *set = subModel ? subModel->getDescriptorSet() : nullptr;
        if (set == nullptr) continue;
        set->bindTexture(binding, texture, 0);
        set->bindSampler(binding, sampler, 0);
        set->update();
    }
}

// The UV parameters are stored and the upload is asked for before the texture is looked up, so
// they take effect even if no texture can be bound. A null texture binds the built-in empty one,
// which replaces the old lightmap in the slot.
void Model::updateLightingmap(Texture2D *texture, const Vec4 &uvParam) {
    _localDataUpdated = true;
    setLightmap(texture, uvParam);
    TextureBase *source = texture != nullptr ? static_cast<TextureBase *>(texture) : builtin<TextureBase>("empty-texture");
    gfx::Texture *gfxTexture = source != nullptr ? source->getGFXTexture() : nullptr;
    if (gfxTexture == nullptr || _device == nullptr) return;
    // Filtering between mip levels is used from two levels up; a single level, or no texture,
    // gives a sampler without mip filtering.
    const bool mipmapped = texture != nullptr && texture->getMipmaps().size() > 1;
    gfx::Sampler *sampler = _device->getSampler(clampedLinear(mipmapped ? gfx::Filter::LINEAR : gfx::Filter::NONE));
    bindTextureForSubModels(kLightmapBinding, gfxTexture, sampler);
}

void Model::updateReflectionProbeCubemap(TextureCube *cube) {
    _localDataUpdated = true;
    TextureBase *source = cube != nullptr ? static_cast<TextureBase *>(cube) : builtin<TextureBase>("default-cube-texture");
    gfx::Texture *gfxTexture = source != nullptr ? source->getGFXTexture() : nullptr;
    if (gfxTexture == nullptr || _device == nullptr) return;
    // Uses the sampler settings of the cube map that is bound, the built-in default one included,
    // where the lightmap and planar map use a clamped linear sampler.
    bindTextureForSubModels(kReflectionProbeCubemapBinding, gfxTexture, _device->getSampler(source->getSamplerInfo()));
}

void Model::updateReflectionProbePlanarMap(gfx::Texture *texture) {
    _localDataUpdated = true;
    gfx::Texture *gfxTexture = texture;
    if (gfxTexture == nullptr) {
        TextureBase *empty = builtin<TextureBase>("empty-texture");
        gfxTexture = empty != nullptr ? empty->getGFXTexture() : nullptr;
    }
    if (gfxTexture == nullptr || _device == nullptr) return;
    bindTextureForSubModels(kReflectionProbePlanarBinding, gfxTexture, _device->getSampler(clampedLinear(gfx::Filter::NONE)));
}

void Model::updateReflectionProbeDataMap(Texture2D *texture) {
    _localDataUpdated = true;
    TextureBase *source = texture != nullptr ? static_cast<TextureBase *>(texture) : builtin<TextureBase>("empty-texture");
    gfx::Texture *gfxTexture = source != nullptr ? source->getGFXTexture() : nullptr;
    // No device is needed here, unlike in the other texture updates, because the texture brings
    // its own sampler.
    if (gfxTexture == nullptr) return;
    for (const auto &subModel : _subModels) {
        gfx::DescriptorSet *set = subModel ? subModel->getDescriptorSet() : nullptr;
        if (set == nullptr) continue;
        set->bindTexture(kReflectionProbeDataMapBinding, gfxTexture, 0);
        set->bindSampler(kReflectionProbeDataMapBinding, source->getGFXSampler(), 0);
        set->update();
    }
}

void Model::ensureLocalSHData() {
    if (!_localSHData) _localSHData = std::make_unique<Float32Array>(kSHFloats);
}

const Float32Array &Model::getLocalSHData() const {
    // Callers get a reference in either case; a model without SH data shares this empty array, so
    // its length must be checked before reading.
    static const Float32Array none;
    return _localSHData ? *_localSHData : none;
}

event::TargetEventListenerSet &Model::getEventTarget() {
    if (!_eventTarget) _eventTarget = std::make_unique<event::TargetEventListenerSet>();
    return *_eventTarget;
}

void Model::_initLocalSHDescriptors(int32_t /*subModelIndex*/) {
    // Models without light probes allocate neither the array nor the buffer. Both are made once
    // and kept on later calls.
    if (!_useLightProbe) return;
    ensureLocalSHData();
    if (!_localSHBuffer) _localSHBuffer = createUniformBuffer(kSHBlockSize);
}

void Model::clearSHUBOs() {
    if (!_localSHData) return;
    // Zeroes the values in place and sends them; the array and the buffer are kept for later
    // updates.
    std::fill_n(_localSHData->data(), _localSHData->length(), 0.0F);
    uploadSHData();
}

void Model::updateSHUBOs() {
    if (!_useLightProbe) return;
    render::SceneSettings *data = sceneData();
    gi::LightProbes *probes = data != nullptr ? data->getLightProbes() : nullptr;
    if (probes == nullptr || probes->empty() || !_worldBounds) return;
    const Vec3 &center = _worldBounds->center;
    // The data depends on the box center, so a model that turns or scales about its center needs
    // no new lookup. The tolerance grows with distance: near 1000 it is 1000 times the one used
    // within a unit of the origin.
    if (approxEqual(center.x, _lastWorldBoundCenter.x) && approxEqual(center.y, _lastWorldBoundCenter.y) &&
        approxEqual(center.z, _lastWorldBoundCenter.z)) {
        return;
    }
    _lastWorldBoundCenter = center;
    if (!_localSHData) return;
    if (probes->updateModelSH(center, _tetrahedronIndex, std::span<float>(_localSHData->data(), _localSHData->length()))) {
        uploadSHData();
    }
}

void Model::uploadSHData() {
    if (!_localSHData || _subModels.empty()) return;
    bool bufferNeeded = false;
    // Splits the sub-models as updateUBOs does for the matrix: those with an SH attribute get the
    // values per instance, the rest share one uniform buffer, which is filled once after the loop.
    for (const auto &subModel : _subModels) {
        if (!subModel) continue;
        const int32_t index = subModel->getSHAttributeIndex();
        if (index >= 0) {
            subModel->writeInstancedSH(*_localSHData, index);
        } else {
            bufferNeeded = true;
        }
    }
    if (bufferNeeded && _localSHBuffer) _localSHBuffer->update(_localSHData->data(), kSHBlockSize);
}

bool Model::showTetrahedron() const {
    // Asks for the same things updateSHUBOs needs before it looks up the probes: light probes in
    // use, a world box and a probe set that is not empty.
    if (!_useLightProbe || !_worldBounds) return false;
    render::SceneSettings *data = sceneData();
    gi::LightProbes *probes = data != nullptr ? data->getLightProbes() : nullptr;
    return probes != nullptr && !probes->empty();
}

} // namespace qz::scene
