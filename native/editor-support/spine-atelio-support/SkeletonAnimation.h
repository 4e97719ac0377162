#pragma once

// A skeleton renderer with an animation state: tracks of animations with mixing, advanced once a frame by the
// middleware's update and drawn by the inherited render. The runtime's notifications are queued and delivered
// after the frame's state step, in arrival order (the whole-state listeners, then the entries' own), never from
// inside the runtime's update, so that listeners may change tracks freely; a dispose delivers at once, while the
// entry it names still exists.

#include <functional>
#include <vector>

#include "editor-support/spine-atelio-support/SkeletonRenderer.h"
#include "editor-support/spine/SpineForward.h"

namespace qz {

// One queued notification: its type (0 start, 1 interrupt, 2 end, 3 complete, 4 dispose, 5 event), its entry and
// its event.
struct CacheEventInfo {
    int32_t type{0};
    spine::TrackEntry *entry{nullptr};
    spine::Event *event{nullptr};
};

using StartListener = std::function<void(spine::TrackEntry *)>;
using InterruptListener = std::function<void(spine::TrackEntry *)>;
using EndListener = std::function<void(spine::TrackEntry *)>;
using DisposeListener = std::function<void(spine::TrackEntry *)>;
using CompleteListener = std::function<void(spine::TrackEntry *)>;
using EventListener = std::function<void(spine::TrackEntry *, spine::Event *)>;

// The listeners of one track entry, held as the entry's renderer object.
struct TrackEntryListenerSet {
    StartListener startListener;
    InterruptListener interruptListener;
    EndListener endListener;
    DisposeListener disposeListener;
    CompleteListener completeListener;
    EventListener eventListener;

    // Calls the listener of the event's type (a spine::EventType), where there is one.
    void notify(int type, spine::TrackEntry *entry, spine::Event *event) const;
};

class SkeletonAnimation : public SkeletonRenderer {
public:
    static SkeletonAnimation *createWithJsonFile(const std::string &skeletonDataFile, const std::string &atlasFile,
                                                 float scale = 1);
    static SkeletonAnimation *createWithBinaryFile(const std::string &skeletonDataFile, const std::string &atlasFile,
                                                   float scale = 1);
    // The time scale every animation (cached ones too) multiplies in.
    static void setGlobalTimeScale(float scale) { s_globalTimeScale = scale; }
    static float getGlobalTimeScale() { return s_globalTimeScale; }

    SkeletonAnimation();
    ~SkeletonAnimation() override;

    void initialize() override;
    virtual void onAnimationStateEvent(spine::TrackEntry *entry, int type, spine::Event *event);
    virtual void onTrackEntryEvent(spine::TrackEntry *entry, int type, spine::Event *event);

    void update(float dt) override;

    spine::TrackEntry *setAnimation(int32_t trackIndex, const std::string &name, bool loop);
    spine::TrackEntry *addAnimation(int32_t trackIndex, const std::string &name, bool loop, float delay = 0);
    spine::TrackEntry *setEmptyAnimation(int32_t trackIndex, float mixDuration);
    spine::TrackEntry *addEmptyAnimation(int32_t trackIndex, float mixDuration, float delay = 0);
    void setEmptyAnimations(float mixDuration);
    spine::Animation *findAnimation(const std::string &name) const;
    void setMix(const std::string &fromAnimation, const std::string &toAnimation, float duration);
    spine::TrackEntry *getCurrent(int32_t trackIndex = 0);
    void clearTracks();
    void clearTrack(int32_t trackIndex = 0);
    spine::AnimationState *getState() const { return _state; }
    void setAnimationStateData(spine::AnimationStateData *stateData);

    void setStartListener(const StartListener &listener) { _listeners.startListener = listener; }
    void setInterruptListener(const InterruptListener &listener) { _listeners.interruptListener = listener; }
    void setEndListener(const EndListener &listener) { _listeners.endListener = listener; }
    void setDisposeListener(const DisposeListener &listener) { _listeners.disposeListener = listener; }
    void setCompleteListener(const CompleteListener &listener) { _listeners.completeListener = listener; }
    void setCompleteListenerNative(const CompleteListener &listener) { _listeners.completeListener = listener; }
    void setEventListener(const EventListener &listener) { _listeners.eventListener = listener; }

    void setTrackStartListener(spine::TrackEntry *entry, const StartListener &listener);
    void setTrackInterruptListener(spine::TrackEntry *entry, const InterruptListener &listener);
    void setTrackEndListener(spine::TrackEntry *entry, const EndListener &listener);
    void setTrackDisposeListener(spine::TrackEntry *entry, const DisposeListener &listener);
    void setTrackCompleteListener(spine::TrackEntry *entry, const CompleteListener &listener);
    void setTrackCompleteListenerNative(spine::TrackEntry *entry, const CompleteListener &listener) {
        setTrackCompleteListener(entry, listener);
    }
    void setTrackEventListener(spine::TrackEntry *entry, const EventListener &listener);

    // The state's listener and the entries' listener: both queue.
    void queueStateEvent(int type, spine::TrackEntry *entry, spine::Event *event);
    void queueTrackEvent(int type, spine::TrackEntry *entry, spine::Event *event);

protected:
    // Moves both queues out, then delivers what they held.
    void dispatchEvents();
    TrackEntryListenerSet *listenersOf(spine::TrackEntry *entry);
    // The named animation of the skeleton, for a track of the state; null (a missing one logged) when there is none.
    spine::Animation *animationToPlay(const std::string &name) const;
    void makeState(spine::AnimationStateData *data, bool ownsData);
    void deleteState();

    spine::AnimationState *_state{nullptr};
    bool _ownsAnimationStateData{false};
    bool _destroying{false};
    TrackEntryListenerSet _listeners; // the state's own, told of every entry's events
    std::vector<CacheEventInfo> _animationStateEvents;
    std::vector<CacheEventInfo> _trackEntryEvents;

    static inline float s_globalTimeScale = 1.0F;
};

} // namespace qz
