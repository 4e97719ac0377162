/*
 * Plays animations on a skeleton in numbered tracks and crossfades when a track changes from one
 * animation to another. In each frame update moves the clocks, changes to waiting entries and
 * drops finished fades; apply then poses the skeleton from the times update left. The entries of a
 * track form two linked lists: _next leads to those waiting, _mixingFrom to those fading out, with
 * _mixingTo pointing back. Changes to a track are recorded in the event queue, whose drain tells
 * the listeners and then deletes the entries that are done. Starting or ending an entry also sets
 * _animationsChanged, which makes the next apply work out afresh which timelines fade and which
 * hold.
 */
#include "AnimationState.h"
#include "Animation.h"
#include "Constraints.h"
#include "Skeleton.h"

#include <cfloat>
#include <initializer_list>

namespace spine {


using detail::wrapDegrees;

// ---- AnimationStateData

AnimationStateData::AnimationStateData(SkeletonData *skeletonData) : _skeletonData(skeletonData), _defaultMix(0) {}

// Stores nothing when there is no skeleton data or when either name finds no animation.
void AnimationStateData::setMix(const String &fromName, const String &toName, float duration) {
    if (!_skeletonData) return;
    Animation *from = _skeletonData->findAnimation(fromName);
    Animation *to = _skeletonData->findAnimation(toName);
    if (from && to) setMix(from, to, duration);
}

// A pair has a direction: a mix from walk to run says nothing about run to walk. Setting a pair
// again overwrites its entry, so the list holds a pair once and the first match in getMix is the
// only one.
void AnimationStateData::setMix(Animation *from, Animation *to, float duration) {
    if (!from || !to) return;
    for (size_t i = 0; i < _mixes.size(); ++i) {
        if (_mixes[i].from == from && _mixes[i].to == to) {
            _mixes[i].duration = duration;
            return;
        }
    }
    _mixes.add(MixEntry{from, to, duration});
}

// A pair stored with a duration of 0 gives 0, not the default: the default is only for pairs that
// were not set.
float AnimationStateData::getMix(Animation *from, Animation *to) {
    for (size_t i = 0; i < _mixes.size(); ++i)
        if (_mixes[i].from == from && _mixes[i].to == to) return _mixes[i].duration;
    return _defaultMix;
}

// ---- TrackEntry

TrackEntry::TrackEntry()
    : _animation(nullptr), _next(nullptr), _mixingFrom(nullptr), _mixingTo(nullptr), _trackIndex(0), _loop(false),
      _holdPrevious(false), _mixBlend(MixBlend_Replace), _eventThreshold(0), _attachmentThreshold(0),
      _drawOrderThreshold(0), _animationStart(0), _animationEnd(0), _animationLast(0), _nextAnimationLast(0), _delay(0),
      _trackTime(0), _trackLast(0), _nextTrackLast(0), _trackEnd(0), _timeScale(1), _alpha(0), _mixTime(0),
      _mixDuration(0), _interruptAlpha(0), _totalAlpha(0) {}

TrackEntry::~TrackEntry() = default;

// Turns track time into a time inside the animation. With a start of 1 and an end of 3, a track
// time of 5 gives 5 mod 2 + 1 = 2 when looping; otherwise it gives min(5 + 1, 3) = 3, so the last
// pose is held.
float TrackEntry::getAnimationTime() {
    if (_loop) {
        float duration = _animationEnd - _animationStart;
        // A range of no length can't be wrapped into, as the modulo would divide by zero.
        if (duration == 0) return _animationStart;
        return MathUtil::fmod(_trackTime, duration) + _animationStart;
    }
    return MathUtil::min(_trackTime + _animationStart, _animationEnd);
}

// Compares the unwrapped track time, so a looping entry counts as complete from the end of its
// first pass onwards, not just at the moment a pass ends.
bool TrackEntry::isComplete() { return _trackTime >= _animationEnd - _animationStart; }

// An empty list is what apply and applyMixingFrom take as the first frame, so the next one picks
// the direction of each turn again.
void TrackEntry::resetRotationDirections() { _timelinesRotation.clear(); }

void TrackEntry::setListener(AnimationStateListener listener) { _listeners.set(listener); }
void TrackEntry::setListener(AnimationStateListenerObject *listener) { _listeners.set(listener); }

// A function and an object replace one another, so at most one of them is set; passing null leaves
// no listener.
void AnimationStateListeners::set(AnimationStateListener listener) {
    _function = listener;
    _object = nullptr;
}

void AnimationStateListeners::set(AnimationStateListenerObject *listener) {
    _function = nullptr;
    _object = listener;
}

void AnimationStateListeners::tell(AnimationState *state, EventType type, TrackEntry *entry, Event *event) {
    if (_object)
        _object->callback(state, type, entry, event);
    else if (_function)
        _function(state, type, entry, event);
}

// ---- EventQueue

// Room for the few events of a change of animation (start, interrupt, end, dispose) from the start, rather than
// the arrays' first growth to eight: every state of a crowd keeps its queue's buffer.
EventQueue::EventQueue(AnimationState &state) : _state(state), _drainDisabled(false) {
    _eventQueueEntries.ensureCapacity(4);
}
EventQueue::~EventQueue() = default;

// The new entry changes which timelines come first for a property, so the hold modes must be
// worked out before the next pose.
void EventQueue::start(TrackEntry *entry) {
    _eventQueueEntries.add(EventQueueEntry(EventType_Start, entry));
    _state._animationsChanged = true;
}

void EventQueue::interrupt(TrackEntry *entry) { _eventQueueEntries.add(EventQueueEntry(EventType_Interrupt, entry)); }

void EventQueue::end(TrackEntry *entry) {
    _eventQueueEntries.add(EventQueueEntry(EventType_End, entry));
    _state._animationsChanged = true;
}

void EventQueue::dispose(TrackEntry *entry) { _eventQueueEntries.add(EventQueueEntry(EventType_Dispose, entry)); }

void EventQueue::complete(TrackEntry *entry) { _eventQueueEntries.add(EventQueueEntry(EventType_Complete, entry)); }

void EventQueue::event(TrackEntry *entry, Event *event) {
    _eventQueueEntries.add(EventQueueEntry(EventType_Event, entry, event));
}

// Hands the records to the listeners in the order they were queued. A listener may call back into
// the state, for instance to set an animation, and so reach drain again: that inner call returns
// at once and the outer loop takes the new records.
void EventQueue::drain() {
    if (_drainDisabled) return;
    _drainDisabled = true;
    // Listeners may queue more; the loop takes them too.
    for (size_t i = 0; i < _eventQueueEntries.size(); ++i) {
        // A copy, not a reference: a listener may queue more, and the array could then move its
        // storage.
        EventQueueEntry queueEntry = _eventQueueEntries[i];
        TrackEntry *trackEntry = queueEntry._entry;
        switch (queueEntry._type) {
        case EventType_Start:
        case EventType_Interrupt:
        case EventType_Complete:
            _state.notify(queueEntry._type, trackEntry, nullptr);
            break;
        // An entry that ends is told end and then dispose. One that was only waiting gets dispose
        // alone.
        case EventType_End:
            _state.notify(EventType_End, trackEntry, nullptr);
            // fall through
        case EventType_Dispose:
            _state.notify(EventType_Dispose, trackEntry, nullptr);
            _state.releaseEntry(trackEntry);
            break;
        case EventType_Event:
            _state.notify(EventType_Event, trackEntry, queueEntry._event);
            break;
        }
    }
    _eventQueueEntries.clear();
    // Disposed entries die only now: records later in the same drain may still have named them.
    for (size_t i = 0; i < _state._disposed.size(); ++i) delete _state._disposed[i];
    // The list must not keep the deleted pointers: releaseEntry searches it and the destructor
    // deletes whatever it holds.
    _state._disposed.clear();
    _drainDisabled = false;
}

// ---- AnimationState

Animation *AnimationState::getEmptyAnimation() {
    static Vector<Timeline *> timelines;
    // Made on the first call and shared by all states. It has no timelines and a duration of 0, so
    // it poses nothing itself; mixing to it just lets the previous animation fade out.
    static Animation *empty = new (__FILE__, __LINE__) Animation(String("<empty>"), timelines, 0);
    return empty;
}

AnimationState::AnimationState(AnimationStateData *data)
    : _data(data), _firstTrack(nullptr), _queue(*this), _animationsChanged(false), _timeScale(1) {
    _tracks.useStorage(&_firstTrack, 1);
}

// Listeners are told directly rather than through the queue. Draining stays disabled meanwhile, so
// a listener that calls back into the state can't start a drain halfway through.
AnimationState::~AnimationState() {
    // Every entry still held is told it goes, so that listeners can release what they keep for it.
    _queue.setDrainDisabled(true);
    for (size_t i = 0; i < _tracks.size(); ++i) {
        TrackEntry *entry = _tracks[i];
        if (!entry) continue;
        // The entries it mixes from, then those queued after it.
        for (TrackEntry *TrackEntry::*link : {&TrackEntry::_mixingFrom, &TrackEntry::_next}) {
            for (TrackEntry *current = entry->*link; current;) {
                // Read before the delete, since the link lies in the entry that goes.
                TrackEntry *following = current->*link;
                notify(EventType_Dispose, current, nullptr);
                delete current;
                current = following;
            }
        }
        notify(EventType_Dispose, entry, nullptr);
        delete entry;
    }
    for (size_t i = 0; i < _disposed.size(); ++i) delete _disposed[i];
}

// The entry's own listener hears of an event before the one set for the whole state.
void AnimationState::notify(EventType type, TrackEntry *entry, Event *event) {
    entry->_listeners.tell(this, type, entry, event);
    _listeners.tell(this, type, entry, event);
}

// Only marks the entry; drain deletes it at its end. If an entry comes here twice in one drain,
// the check keeps it from being deleted twice.
void AnimationState::releaseEntry(TrackEntry *entry) {
    if (!_disposed.contains(entry)) _disposed.add(entry);
}

// Moves time on for the tracks without posing anything. The state's time scale is multiplied into
// delta first, then each entry's own scale, so a state scale of 0 stops all tracks.
void AnimationState::update(float delta) {
    delta *= _timeScale;
    for (size_t i = 0, n = _tracks.size(); i < n; ++i) {
        TrackEntry *currentP = _tracks[i];
        if (!currentP) continue;
        TrackEntry &current = *currentP;
        // The times the last apply reached become the start of the next span, from which events
        // are looked for. As only apply writes the _next values, several updates before one apply
        // keep the same start and no event between is missed.
        current._animationLast = current._nextAnimationLast;
        current._trackLast = current._nextTrackLast;
        float currentDelta = delta * current._timeScale;
        // The delay is used up first and only the rest plays: with 0.2 left and a step of 0.5, the
        // entry starts 0.3 in.
        if (current._delay > 0) {
            current._delay -= currentDelta;
            if (current._delay > 0) continue;
            currentDelta = -current._delay;
            current._delay = 0;
        }
        TrackEntry *next = current._next;
        if (next) {
            // Past the next entry's delay: change to it, keeping the time left over.
            float nextTime = current._trackLast - next->_delay;
            // The waiting entry's delay counts in this entry's track time. The test uses the time
            // last applied, so the change comes only after a pose has reached that time.
            if (nextTime >= 0) {
                next->_delay = 0;
                // The overshoot is divided by this entry's scale to get plain time, then scaled
                // for the next one. At scale 2, passing the delay by 0.1 with a delta of 0.1 gives
                // 0.1 / 2 + 0.1 = 0.15 for a next entry at scale 1. A scale of 0 would divide by
                // zero, so the next entry then starts without extra time.
                next->_trackTime +=
                    current._timeScale == 0 ? 0 : (nextTime / current._timeScale + delta) * next->_timeScale;
                current._trackTime += currentDelta;
                setCurrent(i, next, true);
                // The continue below skips updateMixingFrom for this track, so the mix clocks
                // along the chain are moved here instead.
                while (next->_mixingFrom) {
                    next->_mixTime += delta;
                    next = next->_mixingFrom;
                }
                continue;
            }
        } else if (current._trackLast >= current._trackEnd && !current._mixingFrom) {
            // Reached only when nothing waits and nothing still fades out. _trackEnd is FLT_MAX
            // until it is set, so a finished animation normally stays on its track and holds its
            // last pose.
            _tracks[i] = nullptr;
            _queue.end(currentP);
            disposeNext(currentP);
            continue;
        }
        if (current._mixingFrom && updateMixingFrom(currentP, delta)) {
            // All mixing-from entries completed: end them.
            TrackEntry *from = current._mixingFrom;
            current._mixingFrom = nullptr;
            // There may be no entry left: updateMixingFrom has then already unlinked and ended the
            // last one.
            if (from) from->_mixingTo = nullptr;
            // Ending an entry only queues a record. It stays allocated until the drain, so its
            // link can still be followed.
            while (from) {
                _queue.end(from);
                from = from->_mixingFrom;
            }
        }
        current._trackTime += currentDelta;
    }
    // Listeners run only after the loop, so tracks they change or add can't disturb it.
    _queue.drain();
}

// Moves the chain of fading entries on, oldest first, by recursion. True means that the whole
// chain behind this entry is done and the caller may end what is left of it.
bool AnimationState::updateMixingFrom(TrackEntry *to, float delta) {
    TrackEntry *from = to->_mixingFrom;
    if (!from) return true;
    bool finished = updateMixingFrom(from, delta);
    from->_animationLast = from->_nextAnimationLast;
    from->_trackLast = from->_nextTrackLast;
    // The mixing-from entry must have been applied at least once.
    if (to->_mixTime > 0 && to->_mixTime >= to->_mixDuration) {
        // Mixing completes when nothing of it shows any more, or at once for a zero mix.
        if (from->_totalAlpha == 0 || to->_mixDuration == 0) {
            // Takes a spent entry out of the chain. If C mixes from B and B from A, C now mixes
            // from A directly and takes over B's _interruptAlpha, so that A keeps the weight it
            // had.
            to->_mixingFrom = from->_mixingFrom;
            if (from->_mixingFrom) from->_mixingFrom->_mixingTo = to;
            to->_interruptAlpha = from->_interruptAlpha;
            _queue.end(from);
        }
        return finished;
    }
    // The entry's own time follows its time scale, but the mix clock doesn't: slowing an animation
    // leaves the length of the fade as it was.
    from->_trackTime += delta * from->_timeScale;
    to->_mixTime += delta;
    return false;
}

// Poses the skeleton from track 0 upwards, so higher tracks lie over lower ones. Returns false if
// no track had an entry past its delay. Expects update to have run before it, as the spans for
// events begin at the times update copied.
bool AnimationState::apply(Skeleton &skeleton) {
    skeleton.prefetchPose();
    // Must come before the loop, which reads the timeline modes this works out.
    if (_animationsChanged) animationsChanged();
    bool applied = false;
    for (size_t i = 0, n = _tracks.size(); i < n; ++i) {
        TrackEntry *currentP = _tracks[i];
        if (!currentP || currentP->_delay > 0) continue;
        TrackEntry &current = *currentP;
        applied = true;
        // The lowest track has no pose below it to blend onto, so its entry's own blend is not
        // asked for.
        MixBlend blend = i == 0 ? MixBlend_First : current.getMixBlend();

        // Mixing-from entries first.
        float mix = current._alpha;
        // applyMixingFrom returns how far the fade has come, and this entry gets that share of its
        // alpha: 0.1 into a mix of 0.4 gives a quarter. An entry past its end with nothing to
        // follow is applied with weight 0.
        if (current._mixingFrom)
            mix *= applyMixingFrom(currentP, skeleton, blend);
        else if (current._trackTime >= current._trackEnd && !current._next)
            mix = 0;

        float animationLast = current._animationLast, animationTime = current.getAnimationTime();
        size_t timelineCount = current._animation->getTimelines().size();
        Vector<Timeline *> &timelines = current._animation->getTimelines();
        // At full weight on track 0, or when adding, neither the timeline modes nor the remembered
        // turns matter, so the timelines are applied as they are.
        if ((i == 0 && mix == 1) || blend == MixBlend_Add) {
            for (size_t ii = 0; ii < timelineCount; ++ii)
                timelines[ii]->apply(skeleton, animationLast, animationTime, &_events, mix, blend, MixDirection_In);
        } else {
            bool firstFrame = current._timelinesRotation.size() == 0;
            if (firstFrame) {
                // Two floats for each timeline: the total turn, then the last difference. Timeline
                // ii finds its pair at ii << 1.
                current._timelinesRotation.ensureCapacity(timelineCount << 1);
                current._timelinesRotation.setSize(timelineCount << 1, 0);
            }
            Vector<float> &timelinesRotation = current._timelinesRotation;
            for (size_t ii = 0; ii < timelineCount; ++ii) {
                Timeline *timeline = timelines[ii];
                // A timeline whose property an earlier entry has already posed blends onto that
                // pose. The first one for a property starts from the setup pose.
                MixBlend timelineBlend = current.timelineMode(ii) == Subsequent ? blend : MixBlend_Setup;
                // A rotation at partial weight must remember which way it turns from frame to
                // frame, so it doesn't go through the timeline's own apply.
                if (timeline->getRTTI().isExactly(RotateTimeline::rtti))
                    applyRotateTimeline(static_cast<RotateTimeline *>(timeline), skeleton, animationTime, mix,
                                        timelineBlend, timelinesRotation, ii << 1, firstFrame);
                else
                    timeline->apply(skeleton, animationLast, animationTime, &_events, mix, timelineBlend,
                                    MixDirection_In);
            }
        }
        queueEvents(currentP, animationTime);
        // The buffer is shared by all tracks: events left in it would be reported again for the
        // next one.
        _events.clear();
        current._nextAnimationLast = animationTime;
        current._nextTrackLast = current._trackTime;
    }
    // By now all tracks are posed, so listeners see the finished pose and may change tracks
    // without touching the loop.
    _queue.drain();
    return applied;
}

// Poses the entries fading out, oldest first, so that newer ones lie over them. Returns the
// progress of the mix into the given entry, at most 1, which the caller uses as that entry's
// weight. Needs _mixingFrom to be set.
float AnimationState::applyMixingFrom(TrackEntry *to, Skeleton &skeleton, MixBlend blend) {
    TrackEntry *from = to->_mixingFrom;
    if (from->_mixingFrom) applyMixingFrom(from, skeleton, blend);

    float mix;
    if (to->_mixDuration == 0) {
        // A single-frame mix undoes what the mixing-from entry changed.
        mix = 1;
        if (blend == MixBlend_First) blend = MixBlend_Setup;
    } else {
        mix = to->_mixTime / to->_mixDuration;
        if (mix > 1) mix = 1;
        if (blend != MixBlend_First) blend = from->getMixBlend();
    }

    // The thresholds say how far into the fade the old entry still has effect: with 0.5 its events
    // are taken during the first half. With the starting value of 0 the test fails from the first
    // frame, so none are.
    Vector<Event *> *eventBuffer = mix < from->_eventThreshold ? &_events : nullptr;
    bool attachments = mix < from->_attachmentThreshold, drawOrder = mix < from->_drawOrderThreshold;
    float animationLast = from->_animationLast, animationTime = from->getAnimationTime();
    Vector<Timeline *> &timelines = from->_animation->getTimelines();
    size_t timelineCount = timelines.size();
    // Held timelines keep their weight while the others fade. With an alpha of 1, an
    // _interruptAlpha of 0.5 and a mix of 0.25, the hold is 0.5 and the fading weight 0.375.
    float alphaHold = from->_alpha * to->_interruptAlpha, alphaMix = alphaHold * (1 - mix);

    if (blend == MixBlend_Add) {
        for (size_t i = 0; i < timelineCount; ++i)
            timelines[i]->apply(skeleton, animationLast, animationTime, eventBuffer, alphaMix, blend, MixDirection_Out);
    } else {
        Vector<TrackEntry *> &timelineHoldMix = from->_timelineHoldMix;
        bool firstFrame = from->_timelinesRotation.size() == 0;
        if (firstFrame) {
            from->_timelinesRotation.ensureCapacity(timelineCount << 1);
            from->_timelinesRotation.setSize(timelineCount << 1, 0);
        }
        Vector<float> &timelinesRotation = from->_timelinesRotation;
        // Summed anew in this branch for updateMixingFrom, which takes the entry out of the chain
        // once the sum is 0.
        from->_totalAlpha = 0;
        for (size_t i = 0; i < timelineCount; ++i) {
            Timeline *timeline = timelines[i];
            MixDirection direction = MixDirection_Out;
            MixBlend timelineBlend;
            float alpha;
            bool isAttachment = timeline->getRTTI().isExactly(AttachmentTimeline::rtti);
            bool isDrawOrder = timeline->getRTTI().isExactly(DrawOrderTimeline::rtti);
            switch (from->timelineMode(i)) {
            case Subsequent:
                if (!attachments && isAttachment) continue;
                if (!drawOrder && isDrawOrder) continue;
                timelineBlend = blend;
                alpha = alphaMix;
                break;
            case First:
                timelineBlend = MixBlend_Setup;
                alpha = alphaMix;
                break;
            // The next entry poses this property too, so fading both would dip towards the setup
            // pose. Halfway between two equal poses x, a fade gives 0.5x, and the new entry at
            // half weight brings it to 0.75x; with the hold it stays at x.
            case Hold:
                timelineBlend = MixBlend_Setup;
                alpha = alphaHold;
                break;
            default: {
                timelineBlend = MixBlend_Setup;
                // The later entry that lacks this property, as found by computeHold. The hold
                // fades with that entry's mix: 0.3 into a mix of 0.4 leaves a quarter of it.
                TrackEntry *holdMix = timelineHoldMix[i];
                alpha = alphaHold * MathUtil::max(0.0f, 1 - holdMix->_mixTime / holdMix->_mixDuration);
                break;
            }
            }
            from->_totalAlpha += alpha;
            if (timeline->getRTTI().isExactly(RotateTimeline::rtti)) {
                applyRotateTimeline(static_cast<RotateTimeline *>(timeline), skeleton, animationTime, alpha,
                                    timelineBlend, timelinesRotation, i << 1, firstFrame);
            } else {
                // An attachment or a draw order can't be shown by halves, so its threshold
                // decides: below it the timeline is applied as if the entry were coming in, above
                // it as going out.
                if (timelineBlend == MixBlend_Setup) {
                    if (isAttachment) {
                        if (attachments) direction = MixDirection_In;
                    } else if (isDrawOrder) {
                        if (drawOrder) direction = MixDirection_In;
                    }
                }
                timeline->apply(skeleton, animationLast, animationTime, eventBuffer, alpha, timelineBlend, direction);
            }
        }
    }

    // With a mix of no length the outgoing entry reports neither events nor complete.
    if (to->_mixDuration > 0) queueEvents(from, animationTime);
    _events.clear();
    from->_nextAnimationLast = animationTime;
    from->_nextTrackLast = from->_trackTime;
    return mix;
}

// Turns a bone part of the way towards the timeline's angle. Slot i keeps the signed turn of the
// last frame and slot i + 1 its difference, so that a difference passing half a turn doesn't make
// the bone swing round the other way. Needs i + 1 to lie within the list.
void AnimationState::applyRotateTimeline(RotateTimeline *rotateTimeline, Skeleton &skeleton, float time, float alpha,
                                         MixBlend blend, Vector<float> &timelinesRotation, size_t i, bool firstFrame) {
    if (firstFrame) timelinesRotation[i] = 0;
    // At full weight both ways round end at the same angle, so no direction needs to be
    // remembered.
    if (alpha == 1) {
        rotateTimeline->apply(skeleton, 0, time, nullptr, 1, blend, MixDirection_In);
        return;
    }
    // The timeline may name a bone this skeleton lacks, or hold no frames: then it poses nothing, as when applied
    // at full weight.
    Vector<float> &frames = rotateTimeline->_frames;
    const int boneIndex = rotateTimeline->_targetIndex;
    if (boneIndex < 0 || static_cast<size_t>(boneIndex) >= skeleton.getBones().size() || frames.size() == 0) return;
    Bone *bone = skeleton.getBones()[static_cast<size_t>(boneIndex)];
    if (!bone->isActive()) return;
    float r1, r2;
    // Before the first frame there is no key to pose. Setup puts the bone back, First mixes it
    // towards its setup rotation, and other blends leave it as it is.
    if (time < frames[0]) {
        switch (blend) {
        case MixBlend_Setup:
            bone->setRotation(bone->getData().getRotation());
            return;
        case MixBlend_First:
            r1 = bone->getRotation();
            r2 = bone->getData().getRotation();
            break;
        default:
            return;
        }
    } else {
        r1 = blend == MixBlend_Setup ? bone->getData().getRotation() : bone->getRotation();
        // Past the last frame its rotation is held. The offset is negative and counts back from
        // the end of the array. Keys are relative to the setup rotation, which is why that is
        // added.
        if (time >= frames[frames.size() - RotateTimeline::ENTRIES]) {
            r2 = bone->getData().getRotation() + frames[frames.size() + RotateTimeline::PREV_ROTATION];
        } else {
            int frame = Animation::binarySearch(frames, time, RotateTimeline::ENTRIES);
            float prevRotation = frames[frame + RotateTimeline::PREV_ROTATION];
            float frameTime = frames[frame];
            // The two time differences are both negative or zero, so their ratio runs from 1 down
            // to 0. Between frames at 1 and 3, a time of 1.5 gives 1 - (-1.5 / -2) = 0.25. The
            // curve index is that of the frame before.
            float percent = rotateTimeline->getCurvePercent(
                (frame >> 1) - 1, 1 - (time - frameTime) / (frames[frame + RotateTimeline::PREV_TIME] - frameTime));
            // Goes the short way between two keys: from 170 to -170 the difference is -340, which
            // wraps to 20.
            r2 = frames[frame + RotateTimeline::ROTATION] - prevRotation;
            r2 = wrapDegrees(r2);
            r2 = prevRotation + r2 * percent + bone->getData().getRotation();
            r2 = wrapDegrees(r2);
        }
    }

    // Mixes along the shortest way of the first frame, keeping that direction while the difference crosses zero.
    float total, diff = r2 - r1;
    diff = wrapDegrees(diff);
    if (diff == 0) {
        total = timelinesRotation[i];
    } else {
        float lastTotal, lastDiff;
        // With nothing remembered, the last difference is taken as the present one, so no change
        // of sign is seen and the short way is used.
        if (firstFrame) {
            lastTotal = 0;
            lastDiff = diff;
        } else {
            lastTotal = timelinesRotation[i];
            lastDiff = timelinesRotation[i + 1];
        }
        bool current = diff > 0, dir = lastTotal >= 0;
        // A change of sign after a small difference is a real crossing of zero, and the direction
        // follows it. After a large one, such as 170 to -170, the angle has passed half a turn
        // instead, and the old direction is kept.
        if (MathUtil::signum(lastDiff) != MathUtil::signum(diff) && MathUtil::abs(lastDiff) <= 90) {
            // A cross after a full turn is a loop.
            if (MathUtil::abs(lastTotal) > 180) lastTotal += 360 * MathUtil::signum(lastTotal);
            dir = current;
        }
        // Keeps the whole turns of the last total and replaces the rest. With 170 remembered and a
        // difference of -170 the sum is -170; the kept direction then adds 360, which gives 190, a
        // small step on from 170.
        total = diff + lastTotal - MathUtil::fmod(lastTotal, 360);
        if (dir != current) total += 360 * MathUtil::signum(lastTotal);
        timelinesRotation[i] = total;
    }
    // A stored difference of 0 counts as a crossing in the next frame, so the direction is then
    // chosen afresh.
    timelinesRotation[i + 1] = diff;
    // The total is weighted, not the wrapped difference: at an alpha of 0.5, 190 turns the bone by
    // 95, where -170 would throw it to -85.
    r1 += total * alpha;
    bone->setRotation(wrapDegrees(r1));
}

// Moves the gathered events to the queue and puts complete between those of the old pass and those
// of the new. For a loop of 2 applied at 1.8 and then at 2.3, an event at 1.9 goes before complete
// and one at 0.1 after it.
void AnimationState::queueEvents(TrackEntry *entry, float animationTime) {
    float animationStart = entry->_animationStart, animationEnd = entry->_animationEnd;
    float duration = animationEnd - animationStart;
    // Before the first apply _trackLast is -1, so the wrapped value is not above 0 and the loop
    // test below sees no finished pass.
    float trackLastWrapped = MathUtil::fmod(entry->_trackLast, duration);

    // Events before complete.
    size_t i = 0, n = _events.size();
    for (; i < n; ++i) {
        Event *e = _events[i];
        if (e->getTime() < trackLastWrapped) break;
        if (e->getTime() > animationEnd) continue;
        _queue.event(entry, e);
    }

    // Complete after a loop iteration or at the end of the animation.
    bool complete;
    // A loop has finished a pass when its wrapped time fell, as from 1.8 to 0.3; one of no length
    // reports complete at every apply. Without looping, the check of _animationLast keeps complete
    // from being told again once update has moved it to the end.
    if (entry->_loop)
        complete = duration == 0 || (trackLastWrapped > MathUtil::fmod(entry->_trackTime, duration));
    else
        complete = animationTime >= animationEnd && entry->_animationLast < animationEnd;
    if (complete) _queue.complete(entry);

    // Events after complete.
    for (; i < n; ++i) {
        Event *e = _events[i];
        if (e->getTime() < animationStart) continue;
        _queue.event(entry, e);
    }
}

// Draining is held back until all tracks are empty, so listeners don't meet a half-cleared state.
// The old setting is put back rather than simply enabled, since the caller may have had the queue
// disabled.
void AnimationState::clearTracks() {
    bool oldDrainDisabled = _queue.isDrainDisabled();
    _queue.setDrainDisabled(true);
    for (size_t i = 0, n = _tracks.size(); i < n; ++i) clearTrack(i);
    _tracks.clear();
    _queue.setDrainDisabled(oldDrainDisabled);
    _queue.drain();
}

// The current entry and those fading out are ended, while waiting ones are only disposed. The
// skeleton isn't touched, so it keeps its last pose.
void AnimationState::clearTrack(size_t trackIndex) {
    if (trackIndex >= _tracks.size()) return;
    TrackEntry *current = _tracks[trackIndex];
    if (!current) return;
    _queue.end(current);
    disposeNext(current);
    TrackEntry *entry = current;
    while (true) {
        TrackEntry *from = entry->_mixingFrom;
        if (!from) break;
        _queue.end(from);
        entry->_mixingFrom = nullptr;
        entry->_mixingTo = nullptr;
        entry = from;
    }
    // The slot is emptied before the drain, which may delete the entry.
    _tracks[current->_trackIndex] = nullptr;
    _queue.drain();
}

// A missing animation or missing data passes null on, for which the other overload plays nothing
// and returns null.
TrackEntry *AnimationState::setAnimation(size_t trackIndex, const String &animationName, bool loop) {
    Animation *animation = _data && _data->getSkeletonData() ? _data->getSkeletonData()->findAnimation(animationName)
                                                               : nullptr;
    return setAnimation(trackIndex, animation, loop);
}

// Tracks are a dense list grown up to the index asked for: an index past any real use (a script's -1 reads as
// the largest index) would grow it without bound, so such an index plays nothing.
static constexpr size_t kTrackLimit = 1024;

// Replaces what plays on the track at once and drops what waits there. The state owns the returned
// entry and deletes it in a drain after it ends or is disposed, so a caller must not keep the
// pointer beyond its dispose event.
TrackEntry *AnimationState::setAnimation(size_t trackIndex, Animation *animation, bool loop) {
    if (!animation || trackIndex >= kTrackLimit) return nullptr;
    bool interrupt = true;
    TrackEntry *current = expandToIndex(trackIndex);
    if (current) {
        // Entries start with -1 here and apply overwrites it. When two animations are set in one
        // frame, the first was never seen, so the second mixes from what the first was mixing
        // from. setCurrent takes that entry from the slot, which is why it is put there.
        if (current->_nextTrackLast == -1) {
            // Never applied: no mix from it.
            _tracks[trackIndex] = current->_mixingFrom;
            _queue.interrupt(current);
            _queue.end(current);
            disposeNext(current);
            current = current->_mixingFrom;
            // The dropped entry's interrupt is queued above, and the one now left in the slot had
            // already been replaced, so setCurrent must not queue another.
            interrupt = false;
        } else {
            disposeNext(current);
        }
    }
    TrackEntry *entry = newTrackEntry(trackIndex, animation, loop, current);
    setCurrent(trackIndex, entry, interrupt);
    _queue.drain();
    return entry;
}

TrackEntry *AnimationState::addAnimation(size_t trackIndex, const String &animationName, bool loop, float delay) {
    Animation *animation = _data && _data->getSkeletonData() ? _data->getSkeletonData()->findAnimation(animationName)
                                                               : nullptr;
    return addAnimation(trackIndex, animation, loop, delay);
}

// Puts the animation behind the last one waiting, or starts it if the track is empty. The delay
// counts from the start of the entry before; zero or less counts back from that entry's end, less
// the mix.
TrackEntry *AnimationState::addAnimation(size_t trackIndex, Animation *animation, bool loop, float delay) {
    if (!animation || trackIndex >= kTrackLimit) return nullptr;
    TrackEntry *last = expandToIndex(trackIndex);
    if (last) {
        while (last->_next) last = last->_next;
    }
    TrackEntry *entry = newTrackEntry(trackIndex, animation, loop, last);
    if (!last) {
        setCurrent(trackIndex, entry, true);
        _queue.drain();
    } else {
        last->_next = entry;
        // For a loop this is the end of the pass now playing. With a duration of 2, a track time
        // of 5, a mix of 0.5 and a delay of 0, it gives 2 * (1 + 2) - 0.5 = 5.5. Not looping, at a
        // track time of 1, it gives 2 - 0.5 = 1.5.
        if (delay <= 0) {
            float duration = last->_animationEnd - last->_animationStart;
            if (duration != 0) {
                if (last->_loop)
                    delay += duration * (1 + std::floor(last->_trackTime / duration));
                else
                    delay += MathUtil::max(duration, last->_trackTime);
                delay -= _data->getMix(last->_animation, animation);
            } else {
                // An entry of no length has no end to count from, so the new one follows at the
                // time already reached and the given delay is dropped.
                delay = last->_trackTime;
            }
        }
    }
    // On a waiting entry update compares this with the track time of the entry before. On one
    // already current it counts it down, and apply leaves the entry out until then.
    entry->_delay = delay;
    return entry;
}

// Fades the track out. The entry ends when its mix does, so update then clears the track, as
// nothing is left to hold.
TrackEntry *AnimationState::setEmptyAnimation(size_t trackIndex, float mixDuration) {
    TrackEntry *entry = setAnimation(trackIndex, getEmptyAnimation(), false);
    if (!entry) return nullptr;
    entry->_mixDuration = mixDuration;
    entry->_trackEnd = mixDuration;
    return entry;
}

// A delay of zero or less is moved back by the fade, so that the fade ends with the animation
// before it. After one of length 2, with a fade of 0.5 and no mix set for the pair, it starts at
// 1.5.
TrackEntry *AnimationState::addEmptyAnimation(size_t trackIndex, float mixDuration, float delay) {
    if (delay <= 0) delay -= mixDuration;
    TrackEntry *entry = addAnimation(trackIndex, getEmptyAnimation(), false, delay);
    if (!entry) return nullptr;
    entry->_mixDuration = mixDuration;
    entry->_trackEnd = mixDuration;
    return entry;
}

// Fades out the tracks that have an entry, with one drain after all are changed, and keeps the
// caller's setting of the queue.
void AnimationState::setEmptyAnimations(float mixDuration) {
    bool oldDrainDisabled = _queue.isDrainDisabled();
    _queue.setDrainDisabled(true);
    for (size_t i = 0, n = _tracks.size(); i < n; ++i) {
        TrackEntry *current = _tracks[i];
        if (current) setEmptyAnimation(static_cast<size_t>(current->_trackIndex), mixDuration);
    }
    _queue.setDrainDisabled(oldDrainDisabled);
    _queue.drain();
}

TrackEntry *AnimationState::getCurrent(size_t trackIndex) {
    return trackIndex >= _tracks.size() ? nullptr : _tracks[trackIndex];
}

void AnimationState::setListener(AnimationStateListener listener) { _listeners.set(listener); }
void AnimationState::setListener(AnimationStateListenerObject *listener) { _listeners.set(listener); }

// While disabled, records pile up and ended entries stay allocated.
void AnimationState::disableQueue() { _queue.setDrainDisabled(true); }
// Doesn't drain by itself: what has piled up waits for the next call that does, such as update or
// apply.
void AnimationState::enableQueue() { _queue.setDrainDisabled(false); }

// Puts the entry in the slot and links the one it replaces behind it to fade out. An entry
// interrupted 0.1 into a mix of 0.4 had only a quarter of its weight, so it fades out from that
// quarter instead of jumping to full.
void AnimationState::setCurrent(size_t index, TrackEntry *current, bool interrupt) {
    TrackEntry *from = expandToIndex(index);
    _tracks[index] = current;
    if (from) {
        if (interrupt) _queue.interrupt(from);
        current->_mixingFrom = from;
        from->_mixingTo = current;
        current->_mixTime = 0;
        // The interrupted mix's share.
        if (from->_mixingFrom && from->_mixDuration > 0)
            current->_interruptAlpha *= MathUtil::min(1.0f, from->_mixTime / from->_mixDuration);
        // The entry is now applied as one fading out, over another pose, so its turns are measured
        // afresh.
        from->_timelinesRotation.clear();
    }
    _queue.start(current);
}

// Returns the entry at the index, or null after filling the list with empty tracks up to it.
TrackEntry *AnimationState::expandToIndex(size_t index) {
    if (index < _tracks.size()) return _tracks[index];
    _tracks.ensureCapacity(index + 1); // exactly: most states of a crowd play on one track
    while (index >= _tracks.size()) _tracks.add(nullptr);
    return nullptr;
}

// Makes an entry that isn't on a track yet. The entry before it is used only to look up the mix
// duration; without one there is nothing to mix from, and the duration is 0.
TrackEntry *AnimationState::newTrackEntry(size_t trackIndex, Animation *animation, bool loop, TrackEntry *last) {
    TrackEntry *entryP = new (__FILE__, __LINE__) TrackEntry();
    TrackEntry &entry = *entryP;
    entry._trackIndex = static_cast<int>(trackIndex);
    entry._animation = animation;
    entry._loop = loop;
    entry._holdPrevious = false;
    entry._eventThreshold = 0;
    entry._attachmentThreshold = 0;
    entry._drawOrderThreshold = 0;
    entry._animationStart = 0;
    entry._animationEnd = animation->getDuration();
    // The times of -1 mean not applied yet. They lie before time 0, so an event on the very first
    // frame still falls within the first span.
    entry._animationLast = -1;
    entry._nextAnimationLast = -1;
    entry._delay = 0;
    entry._trackTime = 0;
    entry._trackLast = -1;
    entry._nextTrackLast = -1;
    entry._trackEnd = FLT_MAX;
    entry._timeScale = 1;
    entry._alpha = 1;
    entry._interruptAlpha = 1;
    entry._mixTime = 0;
    entry._mixDuration = !last ? 0 : _data->getMix(last->_animation, animation);
    entry._mixBlend = MixBlend_Replace;
    return entryP;
}

// Waiting entries never started, so they get dispose without end. Their links stay until the drain
// deletes them; only the link from the given entry is cut.
void AnimationState::disposeNext(TrackEntry *entry) {
    TrackEntry *next = entry->_next;
    while (next) {
        _queue.dispose(next);
        next = next->_next;
    }
    entry->_next = nullptr;
}

// Works out the modes from the lowest track up and, within a track, from the oldest fading entry
// to the current one, the order in which apply poses them. All share one property set, so the
// first entry to pose a property is told apart from those after it.
void AnimationState::animationsChanged() {
    _animationsChanged = false;
    // The property set is needed only while the holds are worked out; every state of a crowd would keep it.
    Vector<int> propertyIDs;
    for (size_t i = 0, n = _tracks.size(); i < n; ++i) {
        TrackEntry *entry = _tracks[i];
        if (!entry) continue;
        while (entry->_mixingFrom) entry = entry->_mixingFrom;
        do {
            if (!entry->_mixingFrom || entry->_mixBlend != MixBlend_Add) computeHold(entry, propertyIDs);
            entry = entry->_mixingTo;
        } while (entry);
    }
}

// Adds the property to the set; false when the set held it already.
static bool addPropertyID(Vector<int> &propertyIDs, int id) {
    if (propertyIDs.contains(id)) return false;
    propertyIDs.add(id);
    return true;
}

// Gives each timeline of the entry its mode. Subsequent blends onto an earlier pose, First fades
// from the setup pose, Hold keeps its weight because the next entry poses the same property, and
// HoldMix is a hold that fades with a later entry. Needs the entries to come in the order they are
// applied.
void AnimationState::computeHold(TrackEntry *entry, Vector<int> &propertyIDs) {
    TrackEntry *to = entry->_mixingTo;
    Vector<Timeline *> &timelines = entry->_animation->getTimelines();
    size_t timelinesCount = timelines.size();
    // Exactly: one of these lists for every entry of every state.
    entry->_timelineModes.ensureCapacity((timelinesCount + 3) / 4);
    // Four modes share one element, rounded up: five timelines need (5 + 3) / 4 = 2.
    entry->_timelineModes.setSize((timelinesCount + 3) / 4, 0);
    // Sized only once a timeline holds a mix: most entries of most states hold none.
    Vector<TrackEntry *> &timelineHoldMix = entry->_timelineHoldMix;
    timelineHoldMix.clear();

    // The next entry asks for this one to be held in full. The properties still go into the set,
    // so that later entries see them as already posed.
    if (to && to->_holdPrevious) {
        for (size_t i = 0; i < timelinesCount; ++i) {
            addPropertyID(propertyIDs, timelines[i]->getPropertyId());
            entry->setTimelineMode(i, Hold);
        }
        return;
    }

    for (size_t i = 0; i < timelinesCount; ++i) {
        Timeline *timeline = timelines[i];
        int id = timeline->getPropertyId();
        if (!addPropertyID(propertyIDs, id)) {
            entry->setTimelineMode(i, Subsequent);
        } else if (!to || timeline->getRTTI().isExactly(AttachmentTimeline::rtti) ||
                   timeline->getRTTI().isExactly(DrawOrderTimeline::rtti) ||
                   timeline->getRTTI().isExactly(EventTimeline::rtti) || !to->_animation->hasTimeline(id)) {
            // Nothing after this entry takes the property over, or it is of a kind that isn't
            // blended, so there is no dip to prevent by holding.
            entry->setTimelineMode(i, First);
        } else {
            entry->setTimelineMode(i, Hold);
            // Looks along the chain for the first later entry without the property. If A and B
            // pose it but C doesn't, A must let go while C mixes in, or its pose would stay and
            // then vanish at once.
            for (TrackEntry *next = to->_mixingTo; next; next = next->_mixingTo) {
                if (next->_animation->hasTimeline(id)) continue;
                if (entry->_mixDuration > 0) {
                    entry->setTimelineMode(i, HoldMix);
                    if (timelineHoldMix.size() == 0) {
                        timelineHoldMix.ensureCapacity(timelinesCount);
                        timelineHoldMix.setSize(timelinesCount, nullptr);
                    }
                    timelineHoldMix[i] = next;
                }
                break;
            }
        }
    }
}

} // namespace spine
