/*
 * Plays Spine animations on the renderer's skeleton. Update advances the animation state, applies
 * it to the skeleton and computes the world transforms; only then do the events raised on the way
 * reach the listeners. Two plain callbacks queue those events, one for the whole state and one for
 * single track entries, whose listeners hang on the entry's renderer object. The state is made by
 * initialize or setAnimationStateData, and the playing calls return null until it exists.
 */
#include "editor-support/spine-atelio-support/SkeletonAnimation.h"

#include <utility>

#include "base/Log.h"
#include "editor-support/spine-atelio-support/SpineGlue.h"
#include "editor-support/spine/AnimationState.h"
#include "editor-support/spine/Data.h"
#include "editor-support/spine/Skeleton.h"

namespace qz {

namespace {

void stateListener(spine::AnimationState *state, spine::EventType type, spine::TrackEntry *entry, spine::Event *event) {
    // makeState stores the player as the state's renderer object, which is how a plain function
    // finds its way back to it.
    if (auto *animation = static_cast<SkeletonAnimation *>(state->getRendererObject())) {
        animation->queueStateEvent(static_cast<int>(type), entry, event);
    }
}

void trackListener(spine::AnimationState *state, spine::EventType type, spine::TrackEntry *entry, spine::Event *event) {
    // The player comes from the state here too, since the entry's own renderer object holds its
    // listener set.
    if (auto *animation = static_cast<SkeletonAnimation *>(state->getRendererObject())) {
        animation->queueTrackEvent(static_cast<int>(type), entry, event);
    }
}

// Spine keeps the set as a void pointer, so the cast is needed for its destructor to run. The
// address of this function also marks an entry's object as one of our sets.
void deleteListenerSet(void *set) { delete static_cast<TrackEntryListenerSet *>(set); }

SkeletonAnimation *createFrom(const std::string &skeletonDataFile, const std::string &atlasFile, float scale,
                              bool binary) {
    auto *animation = new SkeletonAnimation();
    if (binary) {
        animation->initWithBinaryFile(skeletonDataFile, atlasFile, scale);
    } else {
        animation->initWithJsonFile(skeletonDataFile, atlasFile, scale);
    }
    return animation;
}

} // namespace

SkeletonAnimation *SkeletonAnimation::createWithJsonFile(const std::string &skeletonDataFile,
                                                         const std::string &atlasFile, float scale) {
    return createFrom(skeletonDataFile, atlasFile, scale, false);
}

SkeletonAnimation *SkeletonAnimation::createWithBinaryFile(const std::string &skeletonDataFile,
                                                           const std::string &atlasFile, float scale) {
    return createFrom(skeletonDataFile, atlasFile, scale, true);
}

SkeletonAnimation::SkeletonAnimation() {
    _animationStateEvents.reserve(6);
    _trackEntryEvents.reserve(6);
}

SkeletonAnimation::~SkeletonAnimation() {
    // Emptied first, so that events raised by the state's deletion reach no listener.
    _listeners = TrackEntryListenerSet();
    // The dispose notifications of the state's deletion only free the entries' listener sets.
    _destroying = true;
    // Has to happen while this object is whole, because the state calls back into it.
    deleteState();
}

void SkeletonAnimation::deleteState() {
    if (_state == nullptr) return;
    // Fetched before the state goes and deleted after it, as the state refers to its data. Data
    // handed in from outside is left to its owner.
    spine::AnimationStateData *data = _ownsAnimationStateData ? _state->getData() : nullptr;
    delete _state;
    _state = nullptr;
    delete data;
    // Queued events point at entries that died with the state; clearing after the deletion also
    // catches those queued during it.
    _animationStateEvents.clear();
    _trackEntryEvents.clear();
}

void SkeletonAnimation::makeState(spine::AnimationStateData *data, bool ownsData) {
    // Must come before the ownership flag changes, since the flag still describes the old data.
    // Going from initialize's own data to shared data frees the first and later spares the second.
    deleteState();
    _ownsAnimationStateData = ownsData;
    _state = new spine::AnimationState(data);
    _state->setRendererObject(this);
    _state->setListener(stateListener);
}

void SkeletonAnimation::initialize() {
    SkeletonRenderer::initialize();
    if (_skeleton == nullptr) return;
    makeState(new spine::AnimationStateData(_skeleton->getData()), true);
}

void SkeletonAnimation::setAnimationStateData(spine::AnimationStateData *stateData) {
    if (stateData == nullptr) return;
    makeState(stateData, false);
}

void SkeletonAnimation::update(float dt) {
    if (_skeleton == nullptr) return;
    if (!_paused && _state) {
        // The global and the player's own scale multiply: 0.02 s at scales 2 and 1.5 advances by
        // 0.06 s.
        const float scaled = dt * s_globalTimeScale * _timeScale;
        // A borrowed skeleton's clock is not advanced here, so several players on one skeleton do
        // not add up their time.
        if (_ownsSkeleton) _skeleton->update(scaled);
        _state->update(scaled);
        _state->apply(*_skeleton);
        // Applying the state changes local bone values only; the world transforms have to be
        // computed from them afterwards.
        _skeleton->updateWorldTransform();
    }
    // Runs while paused as well, so events queued by calls made in the meantime still go out.
    dispatchEvents();
}

void SkeletonAnimation::queueStateEvent(int type, spine::TrackEntry *entry, spine::Event *event) {
    _animationStateEvents.push_back(CacheEventInfo{type, entry, event});
    // The entry is released right after its dispose event, so everything queued that may point at
    // it has to go out now.
    if (type == spine::EventType_Dispose) dispatchEvents();
}

// Needs no dispatch of its own on dispose: Spine calls the entry's listener before the state's,
// whose event then empties both queues.
void SkeletonAnimation::queueTrackEvent(int type, spine::TrackEntry *entry, spine::Event *event) {
    _trackEntryEvents.push_back(CacheEventInfo{type, entry, event});
}

void SkeletonAnimation::dispatchEvents() {
    if (_animationStateEvents.empty() && _trackEntryEvents.empty()) return;
    std::vector<CacheEventInfo> stateEvents;
    std::vector<CacheEventInfo> trackEvents;
    // Swapping leaves the member queues empty, so a listener may start animations or cause a
    // nested dispatch without disturbing these loops. What it queues goes out with a later
    // dispatch.
    stateEvents.swap(_animationStateEvents);
    trackEvents.swap(_trackEntryEvents);
    // State listeners hear all their events before any track listener does; order is kept within
    // each queue, not between the two.
    for (const CacheEventInfo &info : stateEvents) onAnimationStateEvent(info.entry, info.type, info.event);
    for (const CacheEventInfo &info : trackEvents) onTrackEntryEvent(info.entry, info.type, info.event);
}

void TrackEntryListenerSet::notify(int type, spine::TrackEntry *entry, spine::Event *event) const {
    // Only this type carries event data, so it has its own listener signature and stays out of the
    // table below.
    if (type == spine::EventType_Event) {
        if (eventListener) eventListener(entry, event);
        return;
    }
    // The listeners told of the entry alone, by the type they hear.
    static const std::pair<int, StartListener TrackEntryListenerSet::*> entryListeners[] = {
        {spine::EventType_Start, &TrackEntryListenerSet::startListener},
        {spine::EventType_Interrupt, &TrackEntryListenerSet::interruptListener},
        {spine::EventType_End, &TrackEntryListenerSet::endListener},
        {spine::EventType_Complete, &TrackEntryListenerSet::completeListener},
        {spine::EventType_Dispose, &TrackEntryListenerSet::disposeListener},
    };
    // At most one row matches. An unset listener or an unlisted type does nothing, and one table
    // can serve all five only because their listener types are the same.
    for (const auto &[listenerType, listener] : entryListeners) {
        if (listenerType == type && this->*listener) (this->*listener)(entry);
    }
}

void SkeletonAnimation::onAnimationStateEvent(spine::TrackEntry *entry, int type, spine::Event *event) {
    _listeners.notify(type, entry, event);
}

void SkeletonAnimation::onTrackEntryEvent(spine::TrackEntry *entry, int type, spine::Event *event) {
    auto *set = entry ? static_cast<TrackEntryListenerSet *>(entry->getRendererObject()) : nullptr;
    if (set == nullptr) return;
    // While the player is being destroyed the listeners stay silent, but the dispose step below
    // still runs.
    if (!_destroying) set->notify(type, entry, event);
    // The entry goes: its set with it (the entry's release function deletes it).
    if (type == spine::EventType_Dispose) entry->setRendererObject(nullptr);
}

// Makes the set on first use, so an entry nobody listens to costs nothing and queues no track
// events.
TrackEntryListenerSet *SkeletonAnimation::listenersOf(spine::TrackEntry *entry) {
    if (entry == nullptr) return nullptr;
    auto *set = static_cast<TrackEntryListenerSet *>(entry->getRendererObject());
    // An object stored with another release function is not one of our sets and must not be cast
    // to one; it is replaced.
    if (set == nullptr || entry->getDisposeRendererObject() != &deleteListenerSet) {
        set = new TrackEntryListenerSet();
        entry->setRendererObject(set, &deleteListenerSet);
        entry->setListener(trackListener);
    }
    return set;
}

void SkeletonAnimation::setTrackStartListener(spine::TrackEntry *entry, const StartListener &listener) {
    // A null entry is ignored. Storing an empty function turns the notification off and keeps the
    // set.
    if (auto *set = listenersOf(entry)) set->startListener = listener;
}
void SkeletonAnimation::setTrackInterruptListener(spine::TrackEntry *entry, const InterruptListener &listener) {
    if (auto *set = listenersOf(entry)) set->interruptListener = listener;
}
void SkeletonAnimation::setTrackEndListener(spine::TrackEntry *entry, const EndListener &listener) {
    if (auto *set = listenersOf(entry)) set->endListener = listener;
}
void SkeletonAnimation::setTrackDisposeListener(spine::TrackEntry *entry, const DisposeListener &listener) {
    if (auto *set = listenersOf(entry)) set->disposeListener = listener;
}
void SkeletonAnimation::setTrackCompleteListener(spine::TrackEntry *entry, const CompleteListener &listener) {
    if (auto *set = listenersOf(entry)) set->completeListener = listener;
}
void SkeletonAnimation::setTrackEventListener(spine::TrackEntry *entry, const EventListener &listener) {
    if (auto *set = listenersOf(entry)) set->eventListener = listener;
}

// Null when the skeleton, the state or the animation is missing; only an unknown name is logged.
spine::Animation *SkeletonAnimation::animationToPlay(const std::string &name) const {
    if (_skeleton == nullptr || _state == nullptr) return nullptr;
    spine::Animation *animation = _skeleton->getData()->findAnimation(spine::String(name.c_str()));
    if (animation == nullptr) QZ_LOGW("Spine: Animation not found: %s", name.c_str());
    return animation;
}

spine::TrackEntry *SkeletonAnimation::setAnimation(int32_t trackIndex, const std::string &name, bool loop) {
    spine::Animation *animation = animationToPlay(name);
    if (animation == nullptr) return nullptr;
    spine::TrackEntry *entry = _state->setAnimation(static_cast<size_t>(trackIndex), animation, loop);
    // Applied at once, so the local pose already follows the new animation; the world transforms
    // wait for the next update.
    _state->apply(*_skeleton);
    return entry;
}

spine::TrackEntry *SkeletonAnimation::addAnimation(int32_t trackIndex, const std::string &name, bool loop, float delay) {
    spine::Animation *animation = animationToPlay(name);
    if (animation == nullptr) return nullptr;
    // Unlike setAnimation, nothing is applied here; that is left to the next unpaused update.
    return _state->addAnimation(static_cast<size_t>(trackIndex), animation, loop, delay);
}

spine::TrackEntry *SkeletonAnimation::setEmptyAnimation(int32_t trackIndex, float mixDuration) {
    // No animation is looked up, so the state alone is enough.
    return _state ? _state->setEmptyAnimation(static_cast<size_t>(trackIndex), mixDuration) : nullptr;
}

spine::TrackEntry *SkeletonAnimation::addEmptyAnimation(int32_t trackIndex, float mixDuration, float delay) {
    return _state ? _state->addEmptyAnimation(static_cast<size_t>(trackIndex), mixDuration, delay) : nullptr;
}

void SkeletonAnimation::setEmptyAnimations(float mixDuration) {
    if (_state) _state->setEmptyAnimations(mixDuration);
}

spine::Animation *SkeletonAnimation::findAnimation(const std::string &name) const {
    // Unlike animationToPlay, this needs no state and logs nothing for an unknown name.
    return _skeleton ? _skeleton->getData()->findAnimation(spine::String(name.c_str())) : nullptr;
}

void SkeletonAnimation::setMix(const std::string &fromAnimation, const std::string &toAnimation, float duration) {
    if (_state == nullptr) return;
    spine::Animation *from = findAnimation(fromAnimation);
    spine::Animation *to = findAnimation(toAnimation);
    // An unknown name on either side leaves the mixes as they were. The duration is stored in the
    // state's data, so it also reaches other states that share data given from outside.
    if (from && to) _state->getData()->setMix(from, to, duration);
}

spine::TrackEntry *SkeletonAnimation::getCurrent(int32_t trackIndex) {
    return _state ? _state->getCurrent(static_cast<size_t>(trackIndex)) : nullptr;
}

void SkeletonAnimation::clearTracks() {
    if (_state == nullptr) return;
    _state->clearTracks();
    // Clearing the tracks leaves the last applied pose on the skeleton, so it is reset explicitly.
    // Clearing a single track does not do this.
    setToSetupPose();
}

void SkeletonAnimation::clearTrack(int32_t trackIndex) {
    if (_state) _state->clearTrack(static_cast<size_t>(trackIndex));
}

} // namespace qz
