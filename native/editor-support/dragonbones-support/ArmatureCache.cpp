/*
 * Plays one armature step by step and turns each pose into a frame record. updateToFrame drives
 * the bake with two callbacks, one that starts playback and one that advances the armature and
 * appends a frame through renderAnimationFrame. traverseArmature fills that frame and calls itself
 * for child armatures, while the _pre and _cur fields carry the open segment through the
 * recursion, so slots of parent and child can share a draw. Finished caches are handed out by the
 * manager under the DragonBones data's name.
 */
#include "editor-support/dragonbones-support/ArmatureCache.h"

#include <cstring>
#include <vector>

#include "base/Scheduler.h"
#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/armature/Armature.h"
#include "editor-support/dragonbones/armature/Bone.h"
#include "editor-support/dragonbones-support/QZArmatureDisplay.h"
#include "editor-support/dragonbones-support/QZFactory.h"
#include "editor-support/dragonbones-support/QZSlot.h"
#include "editor-support/middleware/Texture2D.h"
#include "math/Vec3.h"

namespace dragonBones {

using qz::middleware::BoneRecord;
using qz::middleware::ColorB;
using qz::middleware::ColorRecord;
using qz::middleware::IOBuffer;
using qz::middleware::SegmentRecord;

namespace {
constexpr std::size_t kVertexBytes = sizeof(QZSlot::Vertex);
// Segment lengths and colour offsets count 4-byte units, while buffer positions count bytes; this
// constant turns such a length into a vertex count.
constexpr int kVertexFloats = static_cast<int>(kVertexBytes / 4);
} // namespace

ArmatureCache::ArmatureCache(const std::string &armatureName, const std::string &dragonBonesName,
                             const std::string &textureAtlasName) {
    _armatureDisplay =
        QZFactory::getFactory()->buildArmatureDisplay(armatureName, dragonBonesName, "", textureAtlasName);
}

ArmatureCache::~ArmatureCache() {
    // The baked armature is nobody else's: it goes back to its pool, which drops the factory's reference on the
    // display.
    if (_armatureDisplay) _armatureDisplay->dispose();
    _armatureDisplay = nullptr;
    _animationCaches.clear();
}

ArmatureCache::AnimationData *ArmatureCache::buildAnimationData(const std::string &animationName) {
    if (!_armatureDisplay) return nullptr;
    // The lookup comes before the check with the armature, so a repeated request returns the same
    // record with its baked frames.
    if (AnimationData *data = _animationCaches.find(animationName)) return data;
    Animation *animation = _armatureDisplay->getAnimation();
    if (animation == nullptr || !animation->hasAnimation(animationName)) return nullptr;
    return _animationCaches.add(animationName);
}

ArmatureCache::AnimationData *ArmatureCache::getAnimationData(const std::string &animationName) const {
    return _animationCaches.find(animationName);
}

void ArmatureCache::updateToFrame(const std::string &animationName, int toFrameIndex) {
    Armature *armature = _armatureDisplay ? _armatureDisplay->armature() : nullptr;
    Animation *animation = armature ? armature->getAnimation() : nullptr;
    // False stands for a missing armature or animation, both of which the step below dereferences.
    // Playback starts just for a record without frames; a partly filled one goes on from the
    // armature's present pose. It plays once, not in a loop, so that isCompleted can end the
    // record.
    const auto start = [animation](const std::string &name, const AnimationData &data) {
        if (animation == nullptr) return false;
        if (data.getFrameCount() == 0) animation->play(name, 1);
        return true;
    };
    _animationCaches.bake(animationName, toFrameIndex, start, [&](AnimationData &data) {
        // The armature moves before the frame is recorded, so frame 0 holds the pose after the
        // first step. Completion is tested last, which keeps the final pose in the record.
        armature->advanceTime(qz::middleware::kCacheFrameTime);
        renderAnimationFrame(&data);
        data.addTime(qz::middleware::kCacheFrameTime);
        if (animation->isCompleted()) data.setComplete();
    });
}

void ArmatureCache::resetAllAnimationData() { _animationCaches.resetAll(); }

void ArmatureCache::resetAnimationData(const std::string &animationName) { _animationCaches.reset(animationName); }

// A segment's lengths are known only when the next one opens or the frame ends, so both places
// call this. Without an open segment it does nothing.
void ArmatureCache::closeSegment() {
    if (_preISegWritePos == -1 || _frameData->segments.empty()) return;
    SegmentRecord &segment = *_frameData->segments.back();
    segment.indexCount = _curISegLen;
    segment.vertexFloatCount = _curVSegLen;
}

void ArmatureCache::renderAnimationFrame(AnimationData *animationData) {
    _frameData = &animationData->appendFrame();
    // With -1 as the previous blend mode the first drawn slot opens a segment, and with -1 as the
    // write position closeSegment has nothing to fill in before that.
    _preBlendMode = -1;
    _preTextureIndex = -1;
    _curTextureIndex = -1;
    _preISegWritePos = -1;
    _curISegLen = 0;
    _curVSegLen = 0;
    _materialLen = 0;
    Armature *armature = _armatureDisplay ? _armatureDisplay->armature() : nullptr;
    if (armature != nullptr) traverseArmature(armature, 1.0F);
    closeSegment();
    // Each colour run is ended by the next one's start; the last has no successor and ends at the
    // end of the vertices.
    if (!_frameData->colors.empty()) {
        _frameData->colors.back()->endOffset = static_cast<int32_t>(_frameData->vb.getCurPos() / 4);
    }
    _frameData = nullptr;
}

void ArmatureCache::traverseArmature(Armature *armature, float parentOpacity) {
    FrameData &frame = *_frameData;
    // All bones of this armature are recorded before the slot walk reaches a child, so a child's
    // bones follow its parent's complete list.
    for (Bone *bone : armature->getBones()) {
        auto record = std::make_unique<BoneRecord>();
        record->globalTransformMatrix = dragonBonesBoneMatrix(bone->globalTransformMatrix);
        frame.bones.push_back(std::move(record));
    }

    IOBuffer &vb = frame.vb;
    IOBuffer &ib = frame.ib;
    // Each walk compares with its own colour: a child armature's slots do not end the parent's run.
    ColorB compared{};
    forEachDrawnSlot(
        armature, parentOpacity, [this](Armature *child, float opacity) { traverseArmature(child, opacity); },
        [&](QZSlot *slot, qz::middleware::Texture2D *texture) {
            _curTextureIndex = texture->getRealTextureIndex();
            const std::size_t vertexBytes = static_cast<std::size_t>(slot->vertexCount) * kVertexBytes;
            vb.ensureSpace(vertexBytes, true);

            const int blendMode = static_cast<int>(slot->getBlendMode());
            // Neighbouring slots merge while texture and blend mode stay the same: textures 3, 3,
            // 5 with one blend mode give two segments, the first covering two slots. closeSegment
            // must run before the lengths are zeroed below, as it stores them.
            if (_curTextureIndex != _preTextureIndex || blendMode != _preBlendMode) {
                closeSegment();
                auto segment = std::make_unique<SegmentRecord>();
                segment->blendMode = blendMode;
                segment->texture = texture;
                frame.segments.push_back(std::move(segment));
                _preISegWritePos = static_cast<int>(ib.getCurPos() / 2);
                _preBlendMode = blendMode;
                _preTextureIndex = _curTextureIndex;
                _curISegLen = 0;
                _curVSegLen = 0;
                ++_materialLen;
            }

            const float slotAlpha = static_cast<float>(slot->color.a) * parentOpacity;
            // The fraction is dropped: alpha 255 at opacity 0.5 gives 127.5 and is stored as 127.
            const auto alpha = static_cast<uint8_t>(static_cast<int>(slotAlpha));
            const ColorB color{slot->color.r, slot->color.g, slot->color.b, alpha};
            if (color != compared) {
                compared = color;
                // Read before this slot's vertices are appended, so the old run ends right in
                // front of them; at byte 240 its endOffset is 60.
                if (!frame.colors.empty()) frame.colors.back()->endOffset = static_cast<int32_t>(vb.getCurPos() / 4);
                auto record = std::make_unique<ColorRecord>();
                record->light = color;
                frame.colors.push_back(std::move(record));
            }

            slot->transformVertices(slot->worldMatrix, color);
            slot->appendVertices(vb);
            // The base is the number of vertices already in this segment, so indices count from
            // the segment's start: after one four-vertex slot the next gets base 4. The length may
            // therefore grow only after this call.
            slot->appendIndices(ib, static_cast<std::size_t>(_curVSegLen / kVertexFloats));
            _curISegLen += slot->indexCount;
            _curVSegLen += static_cast<int>(vertexBytes / 4);
        });
}

ArmatureCache *ArmatureCacheMgr::buildArmatureCache(const std::string &armatureName, const std::string &dragonBonesName,
                                                    const std::string &textureAtlasName) {
    // The data's name alone is the key; on a hit the armature and atlas names are not looked at.
    if (ArmatureCache *found = _caches.at(dragonBonesName)) return found;
    auto *cache = new ArmatureCache(armatureName, dragonBonesName, textureAtlasName);
    // The creation reference lives until the frame ends; after it only the map and the displays keep the cache.
    cache->addRef();
    _caches.insert(dragonBonesName, cache);
    qz::PendingReleaseList::add(cache);
    return cache;
}

void ArmatureCacheMgr::removeArmatureCache(const std::string &key) {
    // Names are collected first because erasing from the map inside the loop would invalidate its
    // iterator. Matching is by substring, so "hero" also removes "superhero". A display that still
    // uses a removed cache keeps it alive through its own reference.
    std::vector<std::string> keys;
    for (const auto &[name, cache] : _caches.map()) {
        if (name.find(key) != std::string::npos) keys.push_back(name);
    }
    for (const std::string &name : keys) _caches.erase(name);
}

} // namespace dragonBones
