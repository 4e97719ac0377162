/*
 * Computes the joint matrices of a skinned mesh on the CPU and hands them to the GPU. Binding a
 * skeleton turns each usable joint into a record that ties a cached node transform to the slots it
 * fills in the joint maps. In a frame, updateTransform has to come first: it refreshes the cached
 * matrices and derives the model's bounds from them, and updateUBOs then combines those matrices
 * with the bind poses, fills the CPU arrays and uploads them. Whether the arrays go to uniform
 * buffers or to joint textures is settled at binding, and buffers, macros and descriptors follow
 * that choice.
 */
#include "3d/models/SkinningModel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "assets/Mesh.h"
#include "assets/RenderingSubMesh.h"
#include "assets/Skeleton.h"
#include "base/Log.h"
#include "core/platform/Debug.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/Sampler.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Texture.h"
#include "scene/Node.h"
#include "scene/Pass.h"
#include "scene/SubModel.h"

namespace qz {

namespace {

// A joint takes three vectors of four floats, so slot s starts at float 12 * s: slot 3 covers
// floats 36 to 47.
constexpr uint32_t kFloatsPerJoint = pipeline::UBOSkinning::FLOATS_PER_JOINT;
constexpr uint32_t kBatchingWarning = 3936;

// Process-wide and never destroyed: transforms released during the program's exit still find it.
std::unordered_map<std::string, IJointTransform *> &jointTransformCache() {
    static auto *cache = new std::unordered_map<std::string, IJointTransform *>();
    return *cache;
}
// Scratch storage shared by getJointTransform and getJointWorldMatrix, kept to avoid an allocation
// per call. Each of them clears it on entry, so neither may be called while the other is still
// using it.
std::vector<IJointTransform *> &jointTransformStack() {
    static auto *stack = new std::vector<IJointTransform *>();
    return *stack;
}

// Both lists set the same two macros and differ in the second value, so a shader variant is always
// told explicitly which source of joint matrices to read.
const std::vector<scene::IMacroPatch> &skinningUniformPatches() {
    static const std::vector<scene::IMacroPatch> patches = {{"QZ_USE_SKINNING", true},
                                                            {"QZ_USE_REAL_TIME_JOINT_TEXTURE", false}};
    return patches;
}
const std::vector<scene::IMacroPatch> &skinningTexturePatches() {
    static const std::vector<scene::IMacroPatch> patches = {{"QZ_USE_SKINNING", true},
                                                            {"QZ_USE_REAL_TIME_JOINT_TEXTURE", true}};
    return patches;
}

// Joint matrix m as three vectors: each column of its upper 3 x 3 part followed by one translation component.
void writeJoint(float *out, const Mat4 &m) {
    const float values[kFloatsPerJoint] = {m.m[0], m.m[1], m.m[2],  m.m[12], m.m[4],  m.m[5],
                                           m.m[6], m.m[13], m.m[8], m.m[9],  m.m[10], m.m[14]};
    std::memcpy(out, values, sizeof(values));
}

// The answer decides the texel layout in initRealTimeJointTexture: without the sampling bit, each
// float is spread over the four bytes of an RGBA8 texel.
bool samplesFloatTextures(const gfx::Device *device) {
    const auto features = static_cast<uint32_t>(device->getFormatFeatures(gfx::Format::RGBA32F));
    return (features & static_cast<uint32_t>(gfx::FormatFeatureBit::SAMPLED_TEXTURE)) != 0;
}

// Joint maps name skeleton joints by index. A slot naming an index past the skeleton's joints is written by no
// joint, so the vertices using it collapse to the origin and the model seems to vanish: said in one line naming
// the model, the mesh and the first such slot.
void reportSlotsPastTheSkeleton(const std::string &model, const Mesh &mesh, const Skeleton &skeleton) {
    const auto &jointMaps = mesh.getStruct().jointMaps;
    if (!jointMaps) return;
    const size_t joints = skeleton.getJoints().size();
    uint32_t bad = 0;
    uint32_t firstMap = 0;
    uint32_t firstSlot = 0;
    uint32_t firstJoint = 0;
    for (uint32_t m = 0; m < jointMaps->size(); ++m) {
        const std::vector<uint32_t> &map = (*jointMaps)[m];
        for (uint32_t slot = 0; slot < map.size(); ++slot) {
            if (map[slot] < joints) continue;
            // The position is recorded for the first bad slot alone, while the count goes on, so
            // the message can name one example and still give the total.
            if (bad++ == 0) firstMap = m, firstSlot = slot, firstJoint = map[slot];
        }
    }
    if (bad == 0) return;
    QZ_LOGE("skinned model '%s', mesh '%s': joint map %u slot %u names joint %u, past the %u joints of skeleton "
            "'%s' (%u such slots); the vertices using them are moved by no joint",
            model.c_str(), mesh.getName().c_str(), firstMap, firstSlot, firstJoint, static_cast<uint32_t>(joints),
            skeleton.getName().c_str(), bad);
}

} // namespace

// ---- the joint-transform cache ---------------------------------------------------------------------------------

IJointTransform::IJointTransform(Node *forNode, std::string key) : node(forNode), _key(std::move(key)) {}

// The entry is erased only if it still points here. After deleteJointTransform the same node can
// have been given a new transform under the same key, and that newer entry must survive the end of
// the old one.
IJointTransform::~IJointTransform() {
    auto &cache = jointTransformCache();
    if (auto found = cache.find(_key); found != cache.end() && found->second == this) cache.erase(found);
}

// Walks up from the node, making transforms until it meets a cached one, the root or the top of
// the hierarchy. For hand under spine under hip under the root, with nothing cached, made becomes
// hand, spine, hip; with spine cached, it is hand alone and link is spine. The cache owns nothing,
// so the caller has to store the result in a counted pointer to keep the chain alive.
IJointTransform *getJointTransform(Node *node, Node *root) {
    if (node == nullptr || node == root) return nullptr;
    auto &cache = jointTransformCache();
    std::vector<IJointTransform *> &made = jointTransformStack();
    made.clear();
    IJointTransform *link = nullptr;
    for (Node *current = node; current != nullptr;) {
        // A cached transform already carries its own parent chain, so the walk can stop here and
        // hang the new links below it.
        if (auto found = cache.find(current->getUuid()); found != cache.end()) {
            link = found->second;
            break;
        }
        auto *transform = new IJointTransform(current, current->getUuid());
        cache[current->getUuid()] = transform;
        made.push_back(transform);
        Node *parent = current->getParent();
        // The root gets no transform of its own, which is what makes the matrices relative to it.
        if (parent == root) break;
        current = parent;
    }
    // Each new link takes the next one made as its parent; the last takes the cached link, or null
    // when the walk ended at the root.
    for (size_t i = 0; i < made.size(); ++i) made[i]->parent = i + 1 < made.size() ? made[i + 1] : link;
    IJointTransform *result = made.empty() ? link : made.front();
    made.clear();
    return result;
}

// Call this while something still holds the chain, since the loop reads each transform after its
// entry is gone. Joints sharing ancestors can be passed one after the other: erasing a key that is
// no longer there does nothing.
void deleteJointTransform(Node *node) {
    if (node == nullptr) return;
    auto &cache = jointTransformCache();
    auto found = cache.find(node->getUuid());
    if (found == cache.end()) return;
    for (IJointTransform *transform = found->second; transform != nullptr; transform = transform->parent.get()) {
        cache.erase(transform->key());
    }
}

// Works in two passes: up from the joint to the first reusable link, stacking the stale ones, then
// back down, multiplying each local matrix onto its parent's result. If only the hand changed in
// hip, spine, hand, the spine is reused and a single product is computed.
Mat4 getJointWorldMatrix(IJointTransform *transform, uint32_t stamp) {
    if (transform == nullptr) return Mat4();
    std::vector<IJointTransform *> &stack = jointTransformStack();
    stack.clear();
    // Signed and 64 bits wide, so that at frame 0 the previous frame is -1 rather than a wrapped
    // unsigned value.
    const auto now = static_cast<int64_t>(stamp);
    const Mat4 *base = nullptr;
    for (IJointTransform *link = transform; link != nullptr; link = link->parent.get()) {
        // A link never brought up to date (stamp -1) is not reused, whatever the frame number.
        const bool recent = link->stamp >= 0 && (link->stamp == now || link->stamp == now - 1);
        const bool reusable = recent && link->node->getChangedFlags() == 0;
        // Reused links are stamped as well, otherwise an unchanged link would look too old two
        // frames later. Links above a reused one are not visited and keep their older stamp.
        link->stamp = static_cast<int32_t>(stamp);
        if (reusable) {
            base = &link->world;
            break;
        }
        stack.push_back(link);
    }
    // The stack yields the topmost stale link first, so base is always the finished matrix of the
    // parent when a child is computed.
    while (!stack.empty()) {
        IJointTransform *link = stack.back();
        stack.pop_back();
        Node *node = link->node.get();
        Mat4::fromRTS(node->getRotation(), node->getPosition(), node->getScale(), &link->local);
        if (base != nullptr) {
            Mat4::multiply(*base, link->local, &link->world);
        } else {
            // No base means this is the top of the chain, whose local matrix is already relative
            // to the root.
            link->world = link->local;
        }
        base = &link->world;
    }
    return base != nullptr ? *base : Mat4();
}

size_t jointTransformCacheSize() { return jointTransformCache().size(); }

// ---- the model ------------------------------------------------------------------------------------------------

SkinningModel::SkinningModel() { _type = static_cast<uint32_t>(Type::SKINNING); }

SkinningModel::~SkinningModel() {
    for (const JointInfo &joint : _joints) deleteJointTransform(joint.target.get());
    _joints.clear();
    releaseRealTimeJointTexture();
}

void SkinningModel::bindSkeleton(Skeleton *skeleton, Node *skinningRoot, Mesh *mesh) {
    // The old chains leave the cache before _joints is cleared, because the records hold the
    // references that keep those transforms alive during the removal.
    for (const JointInfo &joint : _joints) deleteJointTransform(joint.target.get());
    _bufferIndices.clear();
    _joints.clear();
    if (skeleton == nullptr || skinningRoot == nullptr || mesh == nullptr) return;

    const uint32_t capacity = pipeline::SkinningJointCapacity::jointUniformCapacity;
    const std::vector<std::string> &paths = skeleton->getJoints();
    // Decided by the skeleton's whole joint count, not by the size of its joint maps. With a
    // capacity of 30, a skeleton of 30 joints uses uniform buffers and one of 31 uses textures.
    _realTimeTextureMode = capacity < paths.size();
    setTransform(skinningRoot);

    const Mesh::BoneSpaceBounds bounds = mesh->getBoneSpaceBounds(skeleton);
    const auto &jointMaps = mesh->getStruct().jointMaps;
    const uint32_t bufferCount = jointMaps && !jointMaps->empty() ? static_cast<uint32_t>(jointMaps->size()) : 1;
    // The order matters: this call reads the mode set above and sizes _dataArray, and
    // initRealTimeJointTexture then makes one texture per entry of that array.
    ensureEnoughBuffers(bufferCount);
    _bufferIndices = mesh->getJointBufferIndices();
    initRealTimeJointTexture();

    // Slots past what one buffer (or joint texture) holds cannot be written: without joint maps a skeleton of
    // more joints than a joint texture holds would otherwise write past it.
    const uint32_t slots = _realTimeTextureMode ? RealTimeJointTexture::kJoints : capacity;
    uint32_t unwritable = 0;
    const std::vector<Mat4> &bindposes = skeleton->getBindposes();
    for (uint32_t i = 0; i < paths.size(); ++i) {
        geometry::AABB *bound = i < bounds.size() ? bounds[i].get() : nullptr;
        Node *target = skinningRoot->getChildByPath(paths[i]);
        // A joint without a bone-space bound or without a node in the hierarchy gets no record, so
        // its slots keep the zeros they were filled with.
        if (bound == nullptr || target == nullptr) continue;
        JointInfo joint;
        joint.bound = bound;
        joint.target = target;
        joint.transform = getJointTransform(target, skinningRoot);
        if (i < bindposes.size()) joint.bindpose = bindposes[i];
        auto place = [&](uint32_t buffer, uint32_t slot) {
            if (slot >= slots) {
                ++unwritable;
                return;
            }
            joint.buffers.push_back(buffer);
            joint.indices.push_back(slot);
        };
        // Without joint maps the slot is simply the joint's index in the single buffer. With maps,
        // joint 5 in the maps {2, 5} and {5, 7} gets buffers {0, 1} and indices {1, 0}.
        if (!jointMaps) {
            place(0, i);
        } else {
            for (uint32_t m = 0; m < jointMaps->size(); ++m) {
                const std::vector<uint32_t> &map = (*jointMaps)[m];
                const auto found = std::find(map.begin(), map.end(), i);
                if (found != map.end()) place(m, static_cast<uint32_t>(found - map.begin()));
            }
        }
        _joints.push_back(std::move(joint));
    }
    reportSlotsPastTheSkeleton(_node ? _node->getName() : skinningRoot->getName(), *mesh, *skeleton);
    if (unwritable != 0) {
        QZ_LOGE("skeleton '%s' of %u joints: %u joint slots lie past the %u a joint %s holds and are not written",
                skeleton->getName().c_str(), static_cast<uint32_t>(paths.size()), unwritable, slots,
                _realTimeTextureMode ? "texture" : "buffer");
    }
}

// Replaces all buffers and zeroes all joint data. In texture mode _buffers stays empty; without a
// device its entries stay null, while the CPU arrays are still filled and can be read.
void SkinningModel::ensureEnoughBuffers(uint32_t count) {
    for (const IntrusivePtr<gfx::Buffer> &buffer : _buffers) {
        if (buffer) buffer->destroy();
    }
    _buffers.clear();
    _dataArray.assign(count, {});
    if (_realTimeTextureMode) {
        for (std::vector<float> &data : _dataArray) data.assign(kTextureFloats, 0.0F);
        return;
    }
    _buffers.resize(count);
    const uint32_t size = pipeline::UBOSkinning::size;
    for (uint32_t i = 0; i < count; ++i) {
        if (_device != nullptr) {
            _buffers[i] = _device->createBuffer(gfx::BufferInfo{
                gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST,
                gfx::MemoryUsageBit::DEVICE | gfx::MemoryUsageBit::HOST, size, size, gfx::BufferFlagBit::NONE});
        }
        _dataArray[i].assign(pipeline::UBOSkinning::count, 0.0F);
    }
}

void SkinningModel::releaseRealTimeJointTexture() {
    if (!_realTimeJointTexture) return;
    for (const IntrusivePtr<gfx::Texture> &texture : _realTimeJointTexture->textures) {
        if (texture) texture->destroy();
    }
    _realTimeJointTexture.reset();
}

void SkinningModel::initRealTimeJointTexture() {
    releaseRealTimeJointTexture();
    if (!_realTimeTextureMode) return;
    _realTimeJointTexture = std::make_unique<RealTimeJointTexture>();
    if (_device != nullptr) {
        const bool floats = samplesFloatTextures(_device);
        gfx::TextureInfo info;
        info.type = gfx::TextureType::TEX2D;
        info.usage = gfx::TextureUsageBit::TRANSFER_SRC | gfx::TextureUsageBit::TRANSFER_DST |
                     gfx::TextureUsageBit::SAMPLED | gfx::TextureUsageBit::STORAGE;
        info.format = floats ? gfx::Format::RGBA32F : gfx::Format::RGBA8;
        // A row is 4096 bytes in either format: 256 texels of 16 bytes, or 1024 texels of 4 bytes.
        // Three rows give the 12288 bytes of the staging area.
        info.width = floats ? RealTimeJointTexture::kJoints : 4 * RealTimeJointTexture::kJoints;
        info.height = 3;
        for (size_t i = 0; i < _dataArray.size(); ++i) {
            _realTimeJointTexture->textures.emplace_back(_device->createTexture(info));
        }
    }
    _realTimeJointTexture->buffer = std::make_unique<uint8_t[]>(RealTimeJointTexture::kBytes);
}

void SkinningModel::releaseData() {
    _dataArray.clear();
    releaseRealTimeJointTexture();
    for (const IntrusivePtr<gfx::Buffer> &buffer : _buffers) {
        if (buffer) buffer->destroy();
    }
    _buffers.clear();
}

void SkinningModel::destroy() {
    // Unbinding drops the joints and their cache entries but leaves the GPU resources, which
    // releaseData then frees.
    bindSkeleton(nullptr, nullptr, nullptr);
    releaseData();
    MorphModel::destroy();
}

void SkinningModel::initSubModel(int32_t index, RenderingSubMesh *subMesh, Material *material) {
    if (subMesh == nullptr) {
        MorphModel::initSubModel(index, subMesh, material);
        return;
    }
    // The sub-model's input assembler reads the joint indices remapped into its joint map.
    gfx::InputAssemblerInfo &ia = subMesh->getIaInfo();
    // The input assembler info belongs to the sub-mesh, not to this model, so its own buffer list
    // is saved here and put back once the base class has used the remapped one.
    const std::vector<gfx::Buffer *> own = ia.vertexBuffers;
    std::vector<gfx::Buffer *> mapped;
    for (const IntrusivePtr<gfx::Buffer> &buffer : subMesh->getJointMappedBuffers()) mapped.push_back(buffer.get());
    ia.vertexBuffers = mapped;
    MorphModel::initSubModel(index, subMesh, material);
    ia.vertexBuffers = own;
}

std::vector<scene::IMacroPatch> SkinningModel::getMacroPatches(int32_t subModelIndex) {
    const std::vector<scene::IMacroPatch> &skinning =
        _realTimeTextureMode ? skinningTexturePatches() : skinningUniformPatches();
    // A copy, because the morph patches are appended to it and the static list must stay unchanged
    // for other models.
    std::vector<scene::IMacroPatch> patches = skinning;
    const std::vector<scene::IMacroPatch> others = MorphModel::getMacroPatches(subModelIndex);
    patches.insert(patches.end(), others.begin(), others.end());
    return patches;
}

void SkinningModel::_updateInstancedAttributes(const std::vector<gfx::Attribute> &attributes,
                                               scene::SubModel *subModel) {
    scene::Pass *first = subModel != nullptr ? subModel->getPass(0) : nullptr;
    // Only the first pass is looked at, and the check does no more than warn: the attributes are
    // still handed on below.
    if (first != nullptr && first->getBatchingScheme() != 0) {
        const std::string name = _node ? _node->getName() : std::string();
        debug::warnIdWithText(kBatchingWarning, name);
        QZ_LOGW("pass batchingScheme is none, %s", name.c_str());
    }
    MorphModel::_updateInstancedAttributes(attributes, subModel);
}

void SkinningModel::_updateLocalDescriptors(int32_t subModelIndex, gfx::DescriptorSet *descriptorSet) {
    MorphModel::_updateLocalDescriptors(subModelIndex, descriptorSet);
    // After an unbinding _bufferIndices is empty, so every sub-model leaves here with only the
    // base class's bindings.
    if (descriptorSet == nullptr || subModelIndex < 0 || static_cast<size_t>(subModelIndex) >= _bufferIndices.size()) {
        return;
    }
    const uint32_t b = _bufferIndices[subModelIndex];
    if (!_realTimeTextureMode) {
        if (b < _buffers.size() && _buffers[b]) {
            descriptorSet->bindBuffer(pipeline::UBOSkinning::BINDING, _buffers[b].get(), 0);
        }
        return;
    }
    if (!_realTimeJointTexture || b >= _realTimeJointTexture->textures.size()) return;
    gfx::Texture *texture = _realTimeJointTexture->textures[b].get();
    if (texture == nullptr || _device == nullptr) return;
    descriptorSet->bindTexture(pipeline::REALTIMEJOINTTEXTURE::BINDING, texture, 0);
    // Point filtering is required: an RGBA8 texel holds the raw bytes of a float, and blending
    // neighbouring texels would produce meaningless numbers.
    gfx::Sampler *sampler = _device->getSampler(gfx::clampedSampler(gfx::Filter::POINT, gfx::Filter::NONE));
    descriptorSet->bindSampler(pipeline::REALTIMEJOINTTEXTURE::BINDING, sampler, 0);
}

void SkinningModel::updateTransform(uint32_t stamp) {
    Node *root = _transform.get();
    if (root == nullptr) return;
    if (root->getChangedFlags() != 0 || root->getSharedBlock().dirtyFlag != 0) {
        root->updateWorldTransform();
        _localDataUpdated = true;
    }
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Starting from inverted infinities lets the first joint's box replace both corners. Boxes
    // spanning -1 to 1 and 2 to 3 on an axis give -1 to 3.
    Vec3 lowest(inf, inf, inf);
    Vec3 highest(-inf, -inf, -inf);
    geometry::AABB moved;
    Vec3 low;
    Vec3 high;
    bool any = false;
    for (const JointInfo &joint : _joints) {
        // Besides returning the matrix, this call refreshes the transform's stored world matrix,
        // which updateUBOs reads without recomputing it.
        const Mat4 m = getJointWorldMatrix(joint.transform.get(), stamp);
        if (!joint.bound) continue;
        joint.bound->transform(m, &moved);
        moved.getBoundary(&low, &high);
        Vec3::min(lowest, low, &lowest);
        Vec3::max(highest, high, &highest);
        any = true;
    }
    // With no joint bound there is no box to take: the bounds stay as they were.
    if (!any || !_modelBounds || !_modelBounds->isValid() || !_worldBounds) return;
    geometry::AABB::fromPoints(lowest, highest, _modelBounds.get());
    // The joint boxes are relative to the skinning root, so the root's world matrix carries their
    // union into world space.
    _modelBounds->transform(root->getWorldMatrix(), _worldBounds.get());
    _worldBoundsDirty = true;
}

void SkinningModel::updateUBOs(uint32_t stamp) {
    MorphModel::updateUBOs(stamp);
    static const Mat4 identity;
    Mat4 m;
    for (const JointInfo &joint : _joints) {
        // The bind pose is applied to a vertex first and the joint's current matrix second. The
        // product is computed once per joint and copied into each map that holds it.
        Mat4::multiply(joint.transform ? joint.transform->world : identity, joint.bindpose, &m);
        for (size_t k = 0; k < joint.buffers.size() && k < joint.indices.size(); ++k) {
            const uint32_t b = joint.buffers[k];
            // Computed in 64 bits so that a huge slot number cannot wrap and pass the check. In a
            // texture array of 3072 floats, slot 255 ends exactly at 3072 and is the last that
            // fits.
            const uint64_t end = (uint64_t{joint.indices[k]} + 1) * kFloatsPerJoint;
            if (b >= _dataArray.size() || end > _dataArray[b].size()) continue;
            writeJoint(_dataArray[b].data() + joint.indices[k] * kFloatsPerJoint, m);
        }
    }
    uploadJointData();
}

void SkinningModel::uploadJointData() {
    if (!_realTimeTextureMode) {
        for (size_t i = 0; i < _buffers.size() && i < _dataArray.size(); ++i) {
            if (_buffers[i]) _buffers[i]->update(_dataArray[i].data(), _buffers[i]->getSize());
        }
        return;
    }
    if (!_realTimeJointTexture || !_realTimeJointTexture->buffer || _device == nullptr) return;
    auto *staging = reinterpret_cast<float *>(_realTimeJointTexture->buffer.get());
    // Counts floats, not texels, so it holds for both texture formats.
    constexpr uint32_t kRowFloats = 4 * RealTimeJointTexture::kJoints;
    for (size_t i = 0; i < _realTimeJointTexture->textures.size() && i < _dataArray.size(); ++i) {
        gfx::Texture *texture = _realTimeJointTexture->textures[i].get();
        if (texture == nullptr) continue;
        const float *data = _dataArray[i].data();
        for (uint32_t j = 0; j < RealTimeJointTexture::kJoints; ++j) {
            for (uint32_t row = 0; row < 3; ++row) {
                // Turns joint-by-joint data into rows: vector r of every joint goes to row r. For
                // joint 2 and row 1, floats 28 to 31 of the data land at 1032 to 1035 of the
                // staging area. All 3072 floats are rewritten for each texture, so nothing of the
                // previous joint map remains.
                std::memcpy(staging + row * kRowFloats + 4 * j, data + kFloatsPerJoint * j + 4 * row,
                            4 * sizeof(float));
            }
        }
        gfx::BufferTextureCopy region;
        region.buffOffset = 0;
        // The stride is in texels and comes from the texture, as the same row is 256 texels wide
        // in one format and 1024 in the other.
        region.buffStride = texture->getWidth();
        region.buffTexHeight = 3;
        region.texExtent = {texture->getWidth(), 3, 1};
        const uint8_t *source = _realTimeJointTexture->buffer.get();
        _device->copyBuffersToTexture(&source, texture, &region, 1);
    }
}

} // namespace qz
