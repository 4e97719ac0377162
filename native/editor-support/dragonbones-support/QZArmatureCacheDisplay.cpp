/*
 * Splits cached playback into update, which moves the playhead, has missing frames baked and sends
 * events, and render, which copies the shown frame into the mesh buffer. _play carries the
 * position from one to the other, and _animationData is a plain pointer to a record owned by the
 * cache, so it is dropped together with _armatureCache. playAnimation selects the record, and
 * beginSchedule puts the display on the manager's update list. World matrix and node colour are
 * applied during the copy, which lets displays with different ones share a cache.
 */
#include "editor-support/dragonbones-support/QZArmatureCacheDisplay.h"

#include <cmath>
#include <cstring>

#include "2d/renderer/RenderDrawInfo.h"
#include "2d/renderer/RenderEntity.h"
#include "assets/TextureBase.h"
#include "editor-support/dragonbones/animation/WorldClock.h"
#include "editor-support/dragonbones/armature/Armature.h"
#include "editor-support/dragonbones/event/EventObject.h"
#include "editor-support/dragonbones-support/QZArmatureDisplay.h"
#include "editor-support/dragonbones-support/QZFactory.h"
#include "editor-support/middleware/CachedFrameWriter.h"
#include "editor-support/middleware/MiddlewareTypes.h"
#include "math/Vec3.h"
#include "scene/MaterialInstance.h"
#include "scene/Node.h"

namespace dragonBones {

using qz::middleware::CachedFrameWriter;
using qz::middleware::ColorB;
using qz::middleware::ColorRecord;
using qz::middleware::FrameRecord;
using qz::middleware::IOBuffer;
using qz::middleware::IOTypedArray;
using qz::middleware::MiddlewareManager;
using qz::middleware::SegmentRecord;

namespace {
constexpr std::size_t kStride = sizeof(qz::middleware::SingleColorVertex);
constexpr std::size_t kVertexFloats = kStride / 4;

uint8_t floorByte(float value) {
    // The negated comparison also sends NaN to 0, and the upper bound keeps the cast in range:
    // 127.5 gives 127, 300 gives 255.
    if (!(value > 0.0F)) return 0;
    return value >= 255.0F ? 255 : static_cast<uint8_t>(std::floor(value));
}
} // namespace

const std::string QZArmatureCacheDisplay::START = "start";
const std::string QZArmatureCacheDisplay::COMPLETE = "complete";
const std::string QZArmatureCacheDisplay::LOOP_COMPLETE = "loopComplete";

QZArmatureCacheDisplay::QZArmatureCacheDisplay(const std::string &armatureName, const std::string &dragonBonesName,
                                               const std::string &textureAtlasName, bool isShare) {
    _eventObject = BaseObject::borrowObject<EventObject>();
    if (isShare) {
        _armatureCache = ArmatureCacheMgr::getInstance()->buildArmatureCache(armatureName, dragonBonesName, textureAtlasName);
    } else {
        // A private cache is not registered with the manager, so removing caches by key does not
        // reach it and resetting it affects this display alone.
        _armatureCache = new ArmatureCache(armatureName, dragonBonesName, textureAtlasName);
    }
    _sharedBufferOffset = new IOTypedArray(se::Object::TypedArrayType::UINT32, 8);
}

QZArmatureCacheDisplay::~QZArmatureCacheDisplay() {
    dispose();
    // Deleted only after dispose, whose stopSchedule still clears this array.
    delete _sharedBufferOffset;
    _sharedBufferOffset = nullptr;
    // The entity may still list this display's draw infos: they go with it.
    _drawInfos.release(_entity);
    _dbEventCallback = nullptr;
    _listenerIDMap.clear();
}

void QZArmatureCacheDisplay::dispose() {
    _armatureCache = nullptr;
    _animationData = nullptr;
    // The null test lets dispose run again from the destructor after an explicit call without
    // returning the event object to the pool twice.
    if (_eventObject != nullptr) {
        _eventObject->returnToPool();
        _eventObject = nullptr;
    }
    stopSchedule();
}

void QZArmatureCacheDisplay::playAnimation(const std::string &name, int playTimes) {
    _animationName = name;
    // A name the armature lacks leaves a null record; update then returns before it advances or
    // sends events.
    _animationData = _armatureCache ? _armatureCache->buildAnimationData(name) : nullptr;
    _play.start(playTimes);
}

void QZArmatureCacheDisplay::addDBEventListener(const std::string &type,
                                                const std::function<void(EventObject *)> & /*listener*/) {
    // Just the type is registered; the function passed in is not kept, and events of all types go
    // to the one callback set with setDBEventCallback.
    _listenerIDMap[type] = true;
}

void QZArmatureCacheDisplay::dispatchDBEvent(const std::string &type, EventObject *value) {
    if (_listenerIDMap.count(type) == 0 || !_dbEventCallback) return;
    _dbEventCallback(value);
}

// This is the armature the cache bakes from, not a copy for this display. Displays on a shared
// cache get the same one, and changing its pose or playback affects frames still to be baked.
Armature *QZArmatureCacheDisplay::armature() const {
    QZArmatureDisplay *display = _armatureCache ? _armatureCache->getArmatureDisplay() : nullptr;
    return display != nullptr ? display->armature() : nullptr;
}

Animation *QZArmatureCacheDisplay::getAnimation() const {
    Armature *shown = armature();
    return shown != nullptr ? shown->getAnimation() : nullptr;
}

void QZArmatureCacheDisplay::update(float dt) {
    QZFactory *factory = QZFactory::getFactory();
    const WorldClock *clock = factory->getClock();
    // Both scales multiply: a clock scale of 2 and an own scale of 0.5 leave dt unchanged.
    dt *= (clock != nullptr ? clock->timeScale : 1.0F) * _timeScale;
    if (!_armatureCache) return;

    // Finished playback no longer advances, but an incomplete record is still baked, with -1
    // meaning up to the animation's end.
    if (_play.animationComplete) {
        if (_animationData != nullptr && !_animationData->isComplete()) _armatureCache->updateToFrame(_animationName, -1);
        return;
    }
    if (_animationData == nullptr) return;

    // Tested before advance moves the playhead off the start.
    if (_play.atStart() && _eventObject != nullptr) {
        _eventObject->type = START;
        dispatchDBEvent(START, _eventObject);
    }
    bool roundEnded = false;
    const int frameIndex = _play.advance(
        dt, *_animationData, [this](int frame) { _armatureCache->updateToFrame(_animationName, frame); }, &roundEnded);
    if (roundEnded && _eventObject != nullptr) {
        // One event object serves all types and is relabelled between calls, so a callback has to
        // read the type while it runs. Each finished round sends both events, complete first.
        _eventObject->type = COMPLETE;
        dispatchDBEvent(COMPLETE, _eventObject);
        _eventObject->type = LOOP_COMPLETE;
        dispatchDBEvent(LOOP_COMPLETE, _eventObject);
    }
    _play.curFrameIndex = frameIndex;
}

void QZArmatureCacheDisplay::render(float /*dt*/) {
    FrameRecord *frame = _play.shownFrame(_animationData);
    if (frame == nullptr || !_entity || _entity->getNode() == nullptr) return;
    // Clearing precedes the checks on the frame's content, so a frame without segments does not
    // leave the previous draws on the entity.
    _entity->clearDynamicRenderDrawInfos();
    _sharedBufferOffset->clear();
    MiddlewareManager *manager = MiddlewareManager::getInstance();
    IOTypedArray *attachInfo = manager->markAttachStart(_sharedBufferOffset);
    if (attachInfo == nullptr) return;
    if (frame->segments.empty() || frame->colors.empty()) return;

    qz::middleware::MeshBuffer *meshBuffer = manager->getMeshBuffer(qz::middleware::kVertexFormatSingleColor);
    const qz::Mat4 &world = _entity->getNode()->getWorldMatrix();

    CachedFrameWriter writer(*frame, kVertexFloats, kStride);
    writer.setWorld(&world);
    // Without this function the recorded colours are used as they are.
    if (CachedFrameWriter::needsRecolor(_nodeColor, _premultipliedAlpha)) {
        writer.setRecolor([this](const ColorRecord &record, ColorB *light, ColorB * /*dark*/) {
            // With premultiplied alpha the colour is scaled by the unrounded alpha. Recorded red
            // 200 and alpha 255 at node alpha 0.5 give alpha 127.5 and multiplier 0.5, so red
            // becomes 100 and alpha is stored as 127; otherwise red stays 200.
            const float alpha = static_cast<float>(record.light.a) * _nodeColor[3];
            const float multiplier = _premultipliedAlpha ? alpha / 255.0F : 1.0F;
            *light = ColorB{floorByte(static_cast<float>(record.light.r) * multiplier * _nodeColor[0]),
                            floorByte(static_cast<float>(record.light.g) * multiplier * _nodeColor[1]),
                            floorByte(static_cast<float>(record.light.b) * multiplier * _nodeColor[2]), floorByte(alpha)};
        });
    }

    // Each segment becomes one draw, whose material follows from its recorded blend mode and the
    // display's current premultiply setting.
    writer.writeSegments(*meshBuffer, [this](std::size_t index, const SegmentRecord &segment) {
        return _drawInfos.addTo(
            *_entity, index,
            _materials.request(dragonBonesBlendFactors, segment.blendMode, _premultipliedAlpha, {false, std::nullopt}));
    });

    if (_useAttach) writer.writeBones(*attachInfo);
}

void QZArmatureCacheDisplay::updateAnimationCache(const std::string &animationName) {
    // On a shared cache this resets the record for every display that plays it.
    if (_armatureCache) _armatureCache->resetAnimationData(animationName);
}

void QZArmatureCacheDisplay::updateAllAnimationCache() {
    if (_armatureCache) _armatureCache->resetAllAnimationData();
}

void QZArmatureCacheDisplay::setColor(float r, float g, float b, float a) {
    qz::middleware::setNodeColor(_nodeColor, r, g, b, a);
}

void QZArmatureCacheDisplay::setBatchEnabled(bool enabled) {
    qz::middleware::setDefineSwitch(_batch, enabled, _materials);
}

// The intrusive pointer keeps the entity alive until the destructor has released the draw infos
// from it.
void QZArmatureCacheDisplay::setRenderEntity(qz::RenderEntity *entity) { _entity = entity; }

void QZArmatureCacheDisplay::beginSchedule() { MiddlewareManager::getInstance()->addToUpdateList(this); }

void QZArmatureCacheDisplay::stopSchedule() {
    MiddlewareManager::getInstance()->removeFromUpdateList(this);
    // Off the update list the offsets would no longer be refreshed, so the array the scripts see
    // is emptied.
    if (_sharedBufferOffset != nullptr) _sharedBufferOffset->clear();
}

se::Object *QZArmatureCacheDisplay::getSharedBufferOffset() const {
    return qz::middleware::typedArrayOf(_sharedBufferOffset);
}

} // namespace dragonBones
