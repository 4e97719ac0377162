/*
 * Plays animations by stepping a playhead over recorded frames held in a SkeletonCache, which may
 * be shared with other players of the same uuid. setAnimation picks the recording and starts the
 * playhead, update moves it and asks the cache for the frame it lands on, and render copies the
 * shown frame into the middleware buffers. Entries from addAnimation wait in a queue that update
 * turns to once the current animation is complete. setSkin and setAttachment also reset the
 * recordings, since those hold the former look.
 */
#include "editor-support/spine-atelio-support/SkeletonCacheAnimation.h"

#include <cmath>
#include <cstring>

#include "2d/renderer/RenderDrawInfo.h"
#include "2d/renderer/RenderEntity.h"
#include "assets/TextureBase.h"
#include "editor-support/middleware/CachedFrameWriter.h"
#include "editor-support/spine-atelio-support/SpineGlue.h"
#include "math/Vec3.h"
#include "scene/MaterialInstance.h"
#include "scene/Node.h"

namespace qz {

using middleware::ColorB;
using middleware::ColorRecord;
using middleware::FrameRecord;
using middleware::IOBuffer;
using middleware::IOTypedArray;
using middleware::MiddlewareManager;
using middleware::SegmentRecord;

namespace {
// Floats per recorded vertex, whichever format is written out: 7 x 4 = 28 bytes equals the
// two-colour stride in render, while the single-colour stride of 24 has room for one float less.
constexpr std::size_t kCachedVertexFloats = 7;

// Rounds to nearest, so 127.5 gives 128, and clamps before the cast because converting a float
// outside the range of uint8_t is undefined. The negated comparison also sends NaN to 0.
uint8_t roundByte(float value) {
    const float rounded = std::round(value);
    if (!(rounded > 0.0F)) return 0;
    return rounded >= 255.0F ? 255 : static_cast<uint8_t>(rounded);
}
} // namespace

SkeletonCacheAnimation::SkeletonCacheAnimation(const std::string &uuid, bool isShare) {
    if (isShare) {
        _skeletonCache = SkeletonCacheMgr::getInstance()->buildSkeletonCache(uuid);
    } else {
        _skeletonCache = new SkeletonCache();
        _skeletonCache->initWithUUID(uuid);
    }
    _sharedBufferOffset = new IOTypedArray(se::Object::TypedArrayType::UINT32, 8);
}

SkeletonCacheAnimation::~SkeletonCacheAnimation() {
    delete _sharedBufferOffset;
    _sharedBufferOffset = nullptr;
    _skeletonCache = nullptr;
    _animationQueue.clear();
    _headAnimation.reset();
    _drawInfos.release(_entity);
    MiddlewareManager::getInstance()->removeFromUpdateList(this);
}

void SkeletonCacheAnimation::setAnimation(const std::string &name, bool loop) {
    _animationName = name;
    // Without a cache the data is null, and update then stops before the playhead moves. The queue
    // is left alone, so entries added earlier still follow once this animation completes.
    _animationData = _skeletonCache ? _skeletonCache->buildAnimationData(name) : nullptr;
    _play.start(loop ? 0 : 1);
}

void SkeletonCacheAnimation::addAnimation(const std::string &name, bool loop, float delay) {
    auto entry = std::make_unique<AniQueueData>();
    entry->animationName = name;
    entry->loop = loop;
    entry->delay = delay;
    _animationQueue.push_back(std::move(entry));
}

void SkeletonCacheAnimation::update(float dt) {
    // Pausing also halts the delay of a queued entry, since that delay is counted further down, in
    // scaled time.
    if (_paused) return;
    dt *= SkeletonAnimation::getGlobalTimeScale() * _timeScale;
    if (_play.animationComplete) {
        if (_animationQueue.empty() && !_headAnimation) {
            if (_animationData && !_animationData->isComplete() && _skeletonCache) {
                _skeletonCache->updateToFrame(_animationName, -1);
            }
            return;
        }
        // The head leaves the queue once and is kept across updates while its delay runs.
        if (!_headAnimation) {
            _headAnimation = std::move(_animationQueue.front());
            _animationQueue.pop_front();
        }
        _play.accTime += dt;
        if (_play.accTime > _headAnimation->delay) {
            // Moving the head out first leaves _headAnimation empty, so the next completion takes
            // a fresh entry from the queue. The new animation makes its first step on the next
            // update, not in this one.
            std::unique_ptr<AniQueueData> head = std::move(_headAnimation);
            setAnimation(head->animationName, head->loop);
            return;
        }
    }
    if (_animationData == nullptr || !_skeletonCache) return;

    // A listener may be unset, and calling an empty std::function throws, hence the tests. Start
    // is reported before the step; end and then complete follow it when the step finished a round.
    if (_play.atStart() && _startListener) _startListener(_animationName);
    bool roundEnded = false;
    const int frameIndex = _play.advance(
        dt, *_animationData, [this](int frame) { _skeletonCache->updateToFrame(_animationName, frame); }, &roundEnded);
    if (roundEnded) {
        if (_endListener) _endListener(_animationName);
        if (_completeListener) _completeListener(_animationName);
    }
    _play.curFrameIndex = frameIndex;
}

void SkeletonCacheAnimation::render(float /*dt*/) {
    FrameRecord *frame = _play.shownFrame(_animationData);
    if (frame == nullptr || !_entity || _entity->getNode() == nullptr) return;
    // Cleared ahead of the test for an empty frame, so that such a frame shows nothing instead of
    // the previous draws.
    _entity->clearDynamicRenderDrawInfos();
    if (frame->segments.empty() || frame->colors.empty()) return;

    _sharedBufferOffset->clear();
    MiddlewareManager *manager = MiddlewareManager::getInstance();
    IOTypedArray *attachInfo = manager->markAttachStart(_sharedBufferOffset);
    if (attachInfo == nullptr) return;

    middleware::MeshBuffer *meshBuffer = manager->getMeshBuffer(_useTint ? middleware::kVertexFormatTwoColor
                                                                         : middleware::kVertexFormatSingleColor);
    const std::size_t stride = _useTint ? 28 : 24;
    const Mat4 &world = _entity->getNode()->getWorldMatrix();

    middleware::CachedFrameWriter writer(*frame, kCachedVertexFloats, stride);
    // When batching, the writer gets the node's world matrix; the same flag goes inverted into the
    // material request below.
    if (_batch) writer.setWorld(&world);
    if (middleware::CachedFrameWriter::needsRecolor(_nodeColor, _premultipliedAlpha)) {
        writer.setRecolor([this](const ColorRecord &record, ColorB *light, ColorB *dark) {
            // The recorded alpha is a byte, so a value of 200 at opacity 0.5 gives 100. With
            // premultiplied alpha the colours are then scaled by 100 / 255, and a recorded red of
            // 255 under a white node colour also becomes 100; otherwise it stays 255.
            const float finalAlpha = static_cast<float>(record.light.a) * _entity->getOpacity();
            const float multiplier = _premultipliedAlpha ? finalAlpha / 255.0F : 1.0F;
            *light = ColorB{roundByte(record.light.r * multiplier * _nodeColor[0]),
                            roundByte(record.light.g * multiplier * _nodeColor[1]),
                            roundByte(record.light.b * multiplier * _nodeColor[2]), roundByte(finalAlpha)};
            *dark = ColorB{roundByte(record.dark.r * multiplier * _nodeColor[0]),
                           roundByte(record.dark.g * multiplier * _nodeColor[1]),
                           roundByte(record.dark.b * multiplier * _nodeColor[2]),
                           static_cast<uint8_t>(_premultipliedAlpha ? 255 : 0)};
        });
    }

    writer.writeSegments(*meshBuffer, [this](std::size_t index, const SegmentRecord &segment) {
        return _drawInfos.addTo(
            *_entity, index,
            _materials.request(spineBlendFactors, segment.blendMode, _premultipliedAlpha, {!_batch, _useTint}));
    });

    if (_useAttach) writer.writeBones(*attachInfo);
}

void SkeletonCacheAnimation::updateAnimationCache(const std::string &animationName) {
    if (_skeletonCache) _skeletonCache->resetAnimationData(animationName);
}

void SkeletonCacheAnimation::updateAllAnimationCache() {
    if (_skeletonCache) _skeletonCache->resetAllAnimationData();
}

spine::Animation *SkeletonCacheAnimation::findAnimation(const std::string &name) const {
    return _skeletonCache ? _skeletonCache->findAnimation(name) : nullptr;
}
spine::Bone *SkeletonCacheAnimation::findBone(const std::string &boneName) const {
    return _skeletonCache ? _skeletonCache->findBone(boneName) : nullptr;
}
spine::Slot *SkeletonCacheAnimation::findSlot(const std::string &slotName) const {
    return _skeletonCache ? _skeletonCache->findSlot(slotName) : nullptr;
}
spine::Attachment *SkeletonCacheAnimation::getAttachment(const std::string &slotName,
                                                         const std::string &attachmentName) const {
    return _skeletonCache ? _skeletonCache->getAttachment(slotName, attachmentName) : nullptr;
}
spine::Skeleton *SkeletonCacheAnimation::getSkeleton() const {
    return _skeletonCache ? _skeletonCache->getSkeleton() : nullptr;
}
void SkeletonCacheAnimation::setBonesToSetupPose() {
    if (_skeletonCache) _skeletonCache->setBonesToSetupPose();
}
void SkeletonCacheAnimation::setSlotsToSetupPose() {
    if (_skeletonCache) _skeletonCache->setSlotsToSetupPose();
}
void SkeletonCacheAnimation::setToSetupPose() {
    if (_skeletonCache) _skeletonCache->setToSetupPose();
}

// The named overloads go through the C-string ones, an empty name as none, as the renderer's do.
bool SkeletonCacheAnimation::setAttachment(const std::string &slotName, const std::string &attachmentName) {
    return setAttachment(slotName, attachmentName.empty() ? nullptr : attachmentName.c_str());
}

bool SkeletonCacheAnimation::setAttachment(const std::string &slotName, const char *attachmentName) {
    if (!_skeletonCache) return true;
    const bool result = _skeletonCache->setAttachment(slotName, attachmentName);
    // Frames recorded earlier still contain the previous attachment, so they are reset and
    // recorded anew on demand. With a shared cache this reaches the other players of that cache
    // too.
    _skeletonCache->resetAllAnimationData();
    return result;
}

void SkeletonCacheAnimation::setSkin(const std::string &skinName) {
    setSkin(skinName.empty() ? nullptr : skinName.c_str());
}

void SkeletonCacheAnimation::setSkin(const char *skinName) {
    if (!_skeletonCache) return;
    // The skin has to change before the reset, so that frames recorded afterwards show it.
    _skeletonCache->setSkin(skinName);
    _skeletonCache->resetAllAnimationData();
}

void SkeletonCacheAnimation::setColor(float r, float g, float b, float a) {
    middleware::setNodeColor(_nodeColor, r, g, b, a);
}

// The materials are passed along because the switch is part of each material request made in
// render.
void SkeletonCacheAnimation::setBatchEnabled(bool enabled) { middleware::setDefineSwitch(_batch, enabled, _materials); }

void SkeletonCacheAnimation::setRenderEntity(RenderEntity *entity) { _entity = entity; }

void SkeletonCacheAnimation::beginSchedule() { MiddlewareManager::getInstance()->addToUpdateList(this); }

void SkeletonCacheAnimation::stopSchedule() {
    // Besides leaving the update list, this takes the draws off the entity, which would otherwise
    // go on showing the last frame.
    MiddlewareManager::getInstance()->removeFromUpdateList(this);
    if (_entity) _entity->clearDynamicRenderDrawInfos();
    if (_sharedBufferOffset) _sharedBufferOffset->clear();
}

se::Object *SkeletonCacheAnimation::getSharedBufferOffset() const {
    return middleware::typedArrayOf(_sharedBufferOffset);
}

} // namespace qz
