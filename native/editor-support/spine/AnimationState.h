/*
 * Holds the playback side of animations: track entries say what plays and how far along it is,
 * per-pair mix durations say how long a change between two animations lasts, and a queue carries
 * notices to listeners. AnimationState keeps one list of entries indexed by track; entries link to
 * the one after them through _next and to their neighbours in a mix through _mixingFrom and
 * _mixingTo. A frame calls update() to advance the tracks, then apply() to pose a skeleton.
 * Notices gather in the EventQueue and go out on drain(), to listeners set on a single entry or on
 * the whole state.
 */
#pragma once

// Plays animations on tracks with mixing between them, and delivers start, end, complete and event notices.

#include "SpineCore.h"
#include "SpineForward.h"

namespace spine {

// Of the queue's methods, event() alone takes an Event, so a listener should read its event
// argument for EventType_Event and not count on one for the other kinds.
enum EventType {
    EventType_Start = 0,
    EventType_Interrupt,
    EventType_End,
    EventType_Complete,
    EventType_Dispose,
    EventType_Event
};

class TrackEntry;

// A plain function pointer, so a lambda fits only if it captures nothing. A listener that needs
// its own data derives from AnimationStateListenerObject instead.
typedef void (*AnimationStateListener)(AnimationState *state, EventType type, TrackEntry *entry, Event *event);

// The destructor is virtual so that deleting a listener through this base also runs the derived
// class's destructor.
class AnimationStateListenerObject {
public:
    AnimationStateListenerObject() {}
    virtual ~AnimationStateListenerObject() {}
    virtual void callback(AnimationState *state, EventType type, TrackEntry *entry, Event *event) = 0;
};

// Who hears of a track entry's or a state's events: an object when one is set, else a function (by default one
// that does nothing).
class AnimationStateListeners {
public:
    // The two overloads differ only in pointer type, so a bare nullptr matches both equally and
    // does not compile. Cast it to the kind meant, here and in the setListener() methods below.
    void set(AnimationStateListener listener);
    void set(AnimationStateListenerObject *listener);
    void tell(AnimationState *state, EventType type, TrackEntry *entry, Event *event);

private:
    AnimationStateListener _function = nullptr;
    AnimationStateListenerObject *_object = nullptr;
};

class AnimationStateData : public SpineObject {
public:
    explicit AnimationStateData(SkeletonData *skeletonData);
    // Names that the skeleton data does not hold change nothing.
    void setMix(const String &fromName, const String &toName, float duration);
    // The order of the arguments matters: the duration belongs to the change from the first
    // animation to the second, not to the reverse change.
    void setMix(Animation *from, Animation *to, float duration);
    // The pair's duration, else the default.
    float getMix(Animation *from, Animation *to);
    SkeletonData *getSkeletonData() { return _skeletonData; }
    float getDefaultMix() const { return _defaultMix; }
    // Changes only the fallback. Pairs entered through setMix() keep the durations they were
    // given.
    void setDefaultMix(float inValue) { _defaultMix = inValue; }

private:
    // One directed pair. Equality compares from with from and to with to, so walk to run at 0.2
    // and run to walk at 0.2 are two different entries; the duration has to match exactly as well.
    struct MixEntry {
        Animation *from;
        Animation *to;
        float duration;
        bool operator==(const MixEntry &o) const { return from == o.from && to == o.to && duration == o.duration; }
    };
    // A plain pointer that getSkeletonData() hands out as it is.
    SkeletonData *_skeletonData;
    float _defaultMix;
    Vector<MixEntry> _mixes;
};

class TrackEntry : public SpineObject, public HasRendererObject {
public:
    TrackEntry();
    ~TrackEntry() override;

    int getTrackIndex() const { return _trackIndex; }
    Animation *getAnimation() { return _animation; }
    bool getLoop() const { return _loop; }
    void setLoop(bool v) { _loop = v; }
    bool getHoldPrevious() const { return _holdPrevious; }
    void setHoldPrevious(bool v) { _holdPrevious = v; }
    float getDelay() const { return _delay; }
    void setDelay(float v) { _delay = v; }
    float getTrackTime() const { return _trackTime; }
    void setTrackTime(float v) { _trackTime = v; }
    float getTrackEnd() const { return _trackEnd; }
    void setTrackEnd(float v) { _trackEnd = v; }
    float getAnimationStart() const { return _animationStart; }
    void setAnimationStart(float v) { _animationStart = v; }
    float getAnimationEnd() const { return _animationEnd; }
    void setAnimationEnd(float v) { _animationEnd = v; }
    float getAnimationLast() const { return _animationLast; }
    // Sets the pending value together with the current one. If only _animationLast changed,
    // _nextAnimationLast would still hold the time from before the call and the two would
    // disagree.
    void setAnimationLast(float v) {
        _animationLast = v;
        _nextAnimationLast = v;
    }
    float getAnimationTime();
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float v) { _timeScale = v; }
    float getAlpha() const { return _alpha; }
    void setAlpha(float v) { _alpha = v; }
    float getEventThreshold() const { return _eventThreshold; }
    void setEventThreshold(float v) { _eventThreshold = v; }
    float getAttachmentThreshold() const { return _attachmentThreshold; }
    void setAttachmentThreshold(float v) { _attachmentThreshold = v; }
    float getDrawOrderThreshold() const { return _drawOrderThreshold; }
    void setDrawOrderThreshold(float v) { _drawOrderThreshold = v; }
    TrackEntry *getNext() { return _next; }
    bool isComplete();
    float getMixTime() const { return _mixTime; }
    void setMixTime(float v) { _mixTime = v; }
    float getMixDuration() const { return _mixDuration; }
    void setMixDuration(float v) { _mixDuration = v; }
    MixBlend getMixBlend() const { return static_cast<MixBlend>(_mixBlend); }
    // The blend is narrowed to one byte, so every MixBlend value has to lie within 0 to 255 for
    // getMixBlend() to give back what was set.
    void setMixBlend(MixBlend v) { _mixBlend = static_cast<uint8_t>(v); }
    TrackEntry *getMixingFrom() { return _mixingFrom; }
    TrackEntry *getMixingTo() { return _mixingTo; }
    void resetRotationDirections();
    void setListener(AnimationStateListener listener);
    void setListener(AnimationStateListenerObject *listener);

private:
    // These two classes work on the links, the last and next times and the timeline modes
    // directly. Several of those fields have no public accessor, so a change to their meaning has
    // to be checked in both classes.
    friend class EventQueue;
    friend class AnimationState;

    Animation *_animation;
    // These three links are plain pointers to other entries. When an entry goes away, whatever
    // still points to it has to be unlinked too.
    TrackEntry *_next;
    TrackEntry *_mixingFrom;
    TrackEntry *_mixingTo;
    int _trackIndex;
    bool _loop, _holdPrevious;
    uint8_t _mixBlend; // a MixBlend, in the bytes the flags leave
    float _eventThreshold, _attachmentThreshold, _drawOrderThreshold;
    float _animationStart, _animationEnd, _animationLast, _nextAnimationLast;
    float _delay, _trackTime, _trackLast, _nextTrackLast, _trackEnd, _timeScale;
    float _alpha, _mixTime, _mixDuration, _interruptAlpha, _totalAlpha;
    // Each timeline's mode (Subsequent, First, Hold or HoldMix), four to a byte.
    Vector<uint8_t> _timelineModes;
    // The byte is i / 4 and the position inside it is i % 4, two bits each. Timeline 6 lives in
    // byte 1, shifted by 4: a byte of 0x20 there gives (0x20 >> 4) & 3 = 2, which is Hold. The
    // list must already reach byte i / 4.
    uint8_t timelineMode(size_t i) const { return (_timelineModes[i >> 2] >> ((i & 3) * 2)) & 3; }
    // Clears the two bits of this timeline before putting in the new ones, so the three neighbours
    // in the byte keep theirs. Setting timeline 6 to 3 in a byte of 0x21 clears bits 4 and 5,
    // leaving 0x01, then gives 0x31. The mode must be 0 to 3, since a larger one would spill into
    // the next timeline's bits, and the list must be sized beforehand because nothing here grows
    // it.
    void setTimelineMode(size_t i, uint8_t mode) {
        const unsigned shift = static_cast<unsigned>(i & 3) * 2;
        uint8_t &modes = _timelineModes[i >> 2];
        modes = static_cast<uint8_t>((modes & ~(3u << shift)) | (static_cast<unsigned>(mode) << shift));
    }
    Vector<TrackEntry *> _timelineHoldMix;
    Vector<float> _timelinesRotation;
    AnimationStateListeners _listeners;
};

class EventQueueEntry : public SpineObject {
public:
    // The event defaults to null for the kinds that carry none. The entry and event are held as
    // pointers, so both must stay alive until the notice has been delivered.
    EventQueueEntry(EventType eventType, TrackEntry *trackEntry, Event *event = nullptr)
        : _type(eventType), _entry(trackEntry), _event(event) {}
    EventType _type;
    TrackEntry *_entry;
    Event *_event;
};

// Notifications collected while the state changes and delivered in order by drain().
class EventQueue : public SpineObject {
public:
    explicit EventQueue(AnimationState &state);
    ~EventQueue() override;
    void start(TrackEntry *entry);
    void interrupt(TrackEntry *entry);
    void end(TrackEntry *entry);
    void dispose(TrackEntry *entry);
    void complete(TrackEntry *entry);
    void event(TrackEntry *entry, Event *event);
    void drain();
    bool isDrainDisabled() const { return _drainDisabled; }
    void setDrainDisabled(bool v) { _drainDisabled = v; }

private:
    // A reference cannot be pointed at another state later, so a queue serves one state for its
    // whole life and must not outlive it.
    AnimationState &_state;
    Vector<EventQueueEntry> _eventQueueEntries;
    bool _drainDisabled;
};

class AnimationState : public SpineObject, public HasRendererObject {
public:
    explicit AnimationState(AnimationStateData *data);
    ~AnimationState() override;

    // Advances every track by delta (scaled by the state's and each entry's time scale).
    void update(float delta);
    // Poses the skeleton with every track; false when no track was applied.
    bool apply(Skeleton &skeleton);
    void clearTracks();
    void clearTrack(size_t trackIndex);
    // Null when the skeleton data has no animation of that name.
    TrackEntry *setAnimation(size_t trackIndex, const String &animationName, bool loop);
    // The index is unsigned in this class although TrackEntry reports it as an int. A negative int
    // passed here turns into a huge index.
    TrackEntry *setAnimation(size_t trackIndex, Animation *animation, bool loop);
    TrackEntry *addAnimation(size_t trackIndex, const String &animationName, bool loop, float delay);
    TrackEntry *addAnimation(size_t trackIndex, Animation *animation, bool loop, float delay);
    TrackEntry *setEmptyAnimation(size_t trackIndex, float mixDuration);
    TrackEntry *addEmptyAnimation(size_t trackIndex, float mixDuration, float delay);
    void setEmptyAnimations(float mixDuration);
    TrackEntry *getCurrent(size_t trackIndex);
    AnimationStateData *getData() { return _data; }
    // The live list, not a copy: a change made through this reference changes the state itself.
    Vector<TrackEntry *> &getTracks() { return _tracks; }
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float v) { _timeScale = v; }
    void setListener(AnimationStateListener listener);
    void setListener(AnimationStateListenerObject *listener);
    void disableQueue();
    void enableQueue();

private:
    friend class EventQueue;
    // Stored two bits apiece by TrackEntry::setTimelineMode(), so these four values use up the
    // space. A fifth mode would need wider packing there and in timelineMode().
    static const int Subsequent = 0, First = 1, Hold = 2, HoldMix = 3;

    AnimationStateData *_data;
    Vector<TrackEntry *> _tracks;
    // The first track's place, which the track list holds until a second track is played: a state of a crowd
    // keeps no list block of its own.
    TrackEntry *_firstTrack;
    Vector<Event *> _events;
    // Members are built in the order of declaration, so the queue's constructor receives a state
    // whose listeners, flag, time scale and disposed list do not exist yet. It may keep the
    // reference but must not use those members.
    EventQueue _queue;
    AnimationStateListeners _listeners;
    bool _animationsChanged;
    float _timeScale;
    Vector<TrackEntry *> _disposed;

    static Animation *getEmptyAnimation();
    static void applyRotateTimeline(RotateTimeline *rotateTimeline, Skeleton &skeleton, float time, float alpha,
                                    MixBlend pose, Vector<float> &timelinesRotation, size_t i, bool firstFrame);
    bool updateMixingFrom(TrackEntry *to, float delta);
    float applyMixingFrom(TrackEntry *to, Skeleton &skeleton, MixBlend currentPose);
    void queueEvents(TrackEntry *entry, float animationTime);
    void setCurrent(size_t index, TrackEntry *current, bool interrupt);
    TrackEntry *expandToIndex(size_t index);
    TrackEntry *newTrackEntry(size_t trackIndex, Animation *animation, bool loop, TrackEntry *last);
    void disposeNext(TrackEntry *entry);
    void animationsChanged();
    // The modes of the entry's timelines; propertyIDs holds the properties keyed by the entries worked out before.
    static void computeHold(TrackEntry *entry, Vector<int> &propertyIDs);
    void notify(EventType type, TrackEntry *entry, Event *event);
    void releaseEntry(TrackEntry *entry);
};

} // namespace spine
