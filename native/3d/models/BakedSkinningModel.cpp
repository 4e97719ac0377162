/*
 * Keeps what script hands over in _jointMedium and replays it into the sub-models when a sync call
 * arrives, when a sub-model's descriptors or instanced attributes are set up, and in the update
 * calls. One index, _instAnimInfoIdx, chooses the route of the frame number: from 0 up it goes
 * into the per-instance views, below 0 through the animation uniform buffer. The frame is read
 * through a pointer into script memory, so script can change it without a call. bindSkeleton makes
 * the info buffer, so it must come before the syncDataForJS whose values are to be uploaded.
 */
#include "3d/models/BakedSkinningModel.h"

#include <algorithm>
#include <cmath>

#include "assets/Mesh.h"
#include "assets/Skeleton.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/Sampler.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Texture.h"
#include "scene/Node.h"
#include "scene/SubModel.h"

namespace qz {

namespace {

const std::vector<scene::IMacroPatch> &bakedSkinningPatches() {
    static const std::vector<scene::IMacroPatch> patches = {{"QZ_USE_SKINNING", true}, {"QZ_USE_BAKED_ANIMATION", true}};
    return patches;
}

// An index past the view's end is dropped, so an attribute with a single component takes the frame
// and ignores the writes at 1 and 2.
void writeFloat(TypedArray &view, uint32_t index, float value) {
    if (index < typedArrayLength(view)) writeTypedArrayElement(view, index, ComponentValue(value));
}

} // namespace

BakedSkinningModel::BakedSkinningModel() { _type = static_cast<uint32_t>(Type::BAKED_SKINNING); }

BakedSkinningModel::~BakedSkinningModel() = default;

void BakedSkinningModel::destroy() {
    _jointMedium.boundsInfo.clear();
    // This model made the info buffer, so it destroys it. The texture came from script and loses
    // just the reference held here.
    if (_jointMedium.buffer) _jointMedium.buffer->destroy();
    _jointMedium.buffer = nullptr;
    _jointMedium.texture.reset();
    MorphModel::destroy();
}

std::vector<scene::IMacroPatch> BakedSkinningModel::getMacroPatches(int32_t subModelIndex) {
    std::vector<scene::IMacroPatch> patches = MorphModel::getMacroPatches(subModelIndex);
    const std::vector<scene::IMacroPatch> &baked = bakedSkinningPatches();
    patches.insert(patches.end(), baked.begin(), baked.end());
    return patches;
}

void BakedSkinningModel::bindSkeleton(Skeleton *skeleton, Node *skinningRoot, Mesh *mesh) {
    _skeleton = skeleton;
    _mesh = mesh;
    if (skeleton == nullptr || skinningRoot == nullptr || mesh == nullptr) return;
    setTransform(skinningRoot);
    // A second call keeps the first buffer, so descriptor sets that already hold it need no
    // rebinding.
    if (_jointMedium.buffer || _device == nullptr) return;
    const uint32_t size = pipeline::UBOSkinning::size;
    _jointMedium.buffer = _device->createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST,
                                                                gfx::MemoryUsageBit::DEVICE, size, size,
                                                                gfx::BufferFlagBit::NONE});
}

void BakedSkinningModel::syncAnimInfoForJS(gfx::Buffer *buffer, const Float32Array &data, const Uint8Array &dirty) {
    BakedAnimInfo &info = _jointMedium.animInfo;
    info.buffer = buffer;
    // Each pointer is replaced together with the reference that keeps its memory alive. An empty
    // array gives null, which the update calls test for before they read.
    info.frameMemory = data.bufferRef();
    info.curFrame = data.length() != 0 ? data.data() : nullptr;
    info.frameDataBytes = data.byteLength();
    info.dirtyMemory = dirty.bufferRef();
    info.dirtyForJSB = dirty.length() != 0 ? dirty.data() : nullptr;
}

void BakedSkinningModel::syncDataForJS(const std::vector<std::optional<geometry::AABB>> &boundsInfo,
                                       const std::optional<geometry::AABB> &modelBound, float x, float y, float z,
                                       float w, gfx::Texture *texture, const Float32Array &animInfoData) {
    if (&boundsInfo != &_jointMedium.boundsInfo) _jointMedium.boundsInfo = boundsInfo;
    // No bound drops the model box, and updateModelBounds then does nothing. A given bound is
    // copied into an existing box; none is made here.
    if (!modelBound) {
        _modelBounds = nullptr;
    } else if (_modelBounds) {
        _modelBounds->set(modelBound->center, modelBound->halfExtents);
    }
    Float32Array &info = _jointMedium.jointTextureInfo;
    info[0] = x;
    info[1] = y;
    info[2] = z;
    info[3] = w;
    BakedAnimInfo &anim = _jointMedium.animInfo;
    // Replaces the frame pointer syncAnimInfoForJS set, so the later of the two calls decides
    // where the frame is read. The dirty flag and the animation buffer stay as they were.
    anim.frameMemory = animInfoData.bufferRef();
    anim.curFrame = animInfoData.length() != 0 ? animInfoData.data() : nullptr;
    anim.frameDataBytes = animInfoData.byteLength();
    _jointMedium.texture = BakedJointTextureHandle{texture};
    updateInstancedJointTextureInfo();
    if (_jointMedium.buffer) _jointMedium.buffer->update(info.data(), info.byteLength());
    for (const auto &subModel : _subModels) {
        gfx::DescriptorSet *set = subModel ? subModel->getDescriptorSet() : nullptr;
        if (set != nullptr) set->bindTexture(pipeline::JOINTTEXTURE::BINDING, texture, 0);
    }
}

void BakedSkinningModel::updateInstancedJointTextureInfo() {
    const float *frame = _jointMedium.animInfo.curFrame;
    if (_instAnimInfoIdx < 0 || frame == nullptr) return;
    const Float32Array &info = _jointMedium.jointTextureInfo;
    for (const auto &subModel : _subModels) {
        if (!subModel) continue;
        std::vector<TypedArray> &views = subModel->getInstancedAttributeBlock().views;
        if (views.empty() || static_cast<size_t>(_instAnimInfoIdx) >= views.size()) continue;
        TypedArray &view = views[_instAnimInfoIdx];
        // The frame takes the place of x, and w is left out: after a sync with (512, 40, 100, 0.5)
        // and frame 7 the view holds 7, 40, 100.
        writeFloat(view, 0, *frame);
        writeFloat(view, 1, info[1]);
        writeFloat(view, 2, info[2]);
    }
}

void BakedSkinningModel::updateModelBounds(geometry::AABB *bounds) {
    if (bounds == nullptr || !_modelBounds) return;
    _modelBounds->setValid(true);
    _modelBounds->set(bounds->center, bounds->halfExtents);
}

void BakedSkinningModel::_updateInstancedAttributes(const std::vector<gfx::Attribute> &attributes,
                                                    scene::SubModel *subModel) {
    MorphModel::_updateInstancedAttributes(attributes, subModel);
    // One index serves the whole model and comes from the sub-model handled last, which is why its
    // users check it against the view list of each sub-model. A null sub-model gives -1 and
    // switches to the uniform buffer.
    _instAnimInfoIdx = subModel != nullptr ? subModel->getInstancedAttributeIndex("a_jointAnimInfo") : -1;
    updateInstancedJointTextureInfo();
}

void BakedSkinningModel::_updateLocalDescriptors(int32_t subModelIndex, gfx::DescriptorSet *descriptorSet) {
    MorphModel::_updateLocalDescriptors(subModelIndex, descriptorSet);
    if (descriptorSet == nullptr) return;
    if (_jointMedium.buffer) {
        descriptorSet->bindBuffer(pipeline::UBOSkinningTexture::BINDING, _jointMedium.buffer.get(), 0);
    }
    if (_jointMedium.animInfo.buffer) {
        descriptorSet->bindBuffer(pipeline::UBOSkinningAnimation::BINDING, _jointMedium.animInfo.buffer.get(), 0);
    }
    if (_jointMedium.texture && _jointMedium.texture->handle && _device != nullptr) {
        descriptorSet->bindTexture(pipeline::JOINTTEXTURE::BINDING, _jointMedium.texture->handle.get(), 0);
        // Point filtering returns the texels as baked; blending neighbours would mix numbers of
        // different matrices.
        gfx::Sampler *sampler = _device->getSampler(gfx::clampedSampler(gfx::Filter::POINT, gfx::Filter::NONE));
        descriptorSet->bindSampler(pipeline::JOINTTEXTURE::BINDING, sampler, 0);
    }
}

void BakedSkinningModel::updateTransform(uint32_t stamp) {
    MorphModel::updateTransform(stamp);
    const float *frame = _jointMedium.animInfo.curFrame;
    if (!_isUploadedAnim || frame == nullptr) return;
    // Rounds to the nearest frame, halves away from zero: 12.4 takes bound 12, 12.5 takes bound
    // 13, and -0.5 becomes -1 and is refused. Without a bound for the frame, the world bounds stay
    // as the base call left them.
    const long index = std::lround(*frame);
    const std::vector<std::optional<geometry::AABB>> &bounds = _jointMedium.boundsInfo;
    if (index < 0 || static_cast<size_t>(index) >= bounds.size() || !bounds[index] || !_worldBounds || !_transform) {
        return;
    }
    bounds[index]->transform(_transform->getWorldMatrix(), _worldBounds.get());
    _worldBoundsDirty = true;
}

void BakedSkinningModel::updateUBOs(uint32_t stamp) {
    MorphModel::updateUBOs(stamp);
    if (_subModels.empty()) return;
    BakedAnimInfo &anim = _jointMedium.animInfo;
    if (anim.curFrame == nullptr) return;
    // Slot 0 alone is rewritten here, since the other two change in syncDataForJS, which writes
    // them itself. The dirty flag plays no part on this route.
    if (_instAnimInfoIdx >= 0) {
        for (const auto &subModel : _subModels) {
            if (!subModel) continue;
            std::vector<TypedArray> &views = subModel->getInstancedAttributeBlock().views;
            if (static_cast<size_t>(_instAnimInfoIdx) < views.size()) writeFloat(views[_instAnimInfoIdx], 0, *anim.curFrame);
        }
        return;
    }
    if (anim.dirtyForJSB == nullptr || *anim.dirtyForJSB == 0) return;
    // The smaller size keeps the copy inside both the script's data and the buffer: 16 bytes of
    // data for a 64-byte buffer upload 16.
    if (anim.buffer) anim.buffer->update(anim.curFrame, std::min(anim.frameDataBytes, anim.buffer->getSize()));
    *anim.dirtyForJSB = 0;
}

} // namespace qz
