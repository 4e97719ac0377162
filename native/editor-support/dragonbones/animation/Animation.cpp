/*
 * Plays animations on an armature: playConfig turns a configuration into an AnimationState, and
 * Animation::advanceTime moves the states and mixes them into the bones and slots. A state runs a
 * fade, which gives its weight, and a playhead, which gives its time. One advance keeps a fixed
 * order: finished fade-outs leave, the states advance, state timelines adjust other states, and
 * _blend builds the pose anew. States are borrowed from an object pool and listed with higher
 * layers first. Events go into the core's buffer and are not sent from here.
 */
#include "editor-support/dragonbones/animation/Animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor-support/dragonbones/animation/TimelineSampler.h"
#include "editor-support/dragonbones/armature/Armature.h"
#include "editor-support/dragonbones/armature/Bone.h"
#include "editor-support/dragonbones/armature/IArmatureProxy.h"
#include "editor-support/dragonbones/armature/Slot.h"
#include "editor-support/dragonbones/armature/Surface.h"
#include "editor-support/dragonbones/core/DragonBones.h"
#include "editor-support/dragonbones/event/EventObject.h"
#include "editor-support/dragonbones/model/AnimationData.h"
#include "editor-support/dragonbones/model/ArmatureData.h"
#include "editor-support/dragonbones/model/DisplayData.h"
#include "editor-support/dragonbones/model/DragonBonesData.h"
#include "editor-support/dragonbones/model/UserData.h"

namespace dragonBones {

namespace {

// Events pass through to the core only when someone listens: the proxy for its types, the event manager for
// every sound event.
bool wantsEvent(Armature* armature, const char* type) {
    // _queueEvent and _queueFrameEvents use _armature->_dragonBones without a test of their own
    // once this function has returned true.
    if (armature == nullptr || armature->_dragonBones == nullptr) {
        return false;
    }
    if (std::strcmp(type, EventObject::SOUND_EVENT) == 0) {
        return true;
    }
    return armature->getProxy() != nullptr && armature->getProxy()->hasDBEventListener(type);
}

const DragonBonesData* dataOf(const AnimationData* animation) {
    // The timelines' arrays belong to the data two parents up; with a link missing the result is
    // null, and callers then leave the timelines out.
    return animation != nullptr && animation->parent != nullptr ? animation->parent->parent : nullptr;
}

// How a timeline is read: whether this state plays it at all, whether its values lie in the float array, and the
// fewest values a usable one holds.
struct TimelineReading {
    bool played;
    bool inFloats;
    unsigned minValues;
};

// The timelines of `all` that are played and whose headers read and hold enough values, with those headers.
template <class Reading>
std::vector<AnimationState::Timeline> readTimelines(const DragonBonesData& data, const std::vector<TimelineData*>& all,
                                                    Reading reading) {
    std::vector<AnimationState::Timeline> kept;
    for (const TimelineData* timelineData : all) {
        const TimelineReading how = reading(*timelineData);
        AnimationState::Timeline t;
        t.data = timelineData;
        // Sampling does not check the headers again, so the minimum count here is what lets later
        // code read values[0] or values[1].
        if (how.played && timeline::readHeader(data, *timelineData, how.inFloats, t.header) &&
            t.header.valueCount >= how.minValues) {
            kept.push_back(t);
        }
    }
    return kept;
}

// The rate has to be above 0 because _queueFrameEvents divides by it; 24 takes its place
// otherwise.
float frameRateOf(const AnimationData* animation) {
    return animation != nullptr && animation->parent != nullptr && animation->parent->frameRate > 0
               ? static_cast<float>(animation->parent->frameRate)
               : 24.0f;
}

}  // namespace

void AnimationState::_onClear() {
    // Buffered events point at this state, which may soon be borrowed again for another animation.
    // They are dropped first, while _armature still leads to the buffer.
    if (_armature != nullptr && _armature->_dragonBones != nullptr) {
        _armature->_dragonBones->_forgetEventsOf(this);
    }
    actionEnabled = true;
    additiveBlending = false;
    displayControl = true;
    resetToPose = true;
    playTimes = 1;
    layer = 0;
    timeScale = 1.0f;
    weight = 1.0f;
    autoFadeOutTime = -1.0f;
    fadeTotalTime = 0.0f;
    name.clear();
    group.clear();
    _playheadState = 0;
    // _fadeState is -1 while fading in, 0 at rest and 1 while fading out. _subFadeState is -1
    // before a fade's first step, 0 during it and 1 when it is done. _playState runs the same way:
    // -1 before the first step, 0 while playing, 1 when complete.
    _fadeState = -1;
    _subFadeState = -1;
    _position = 0.0f;
    _duration = 0.0f;
    _fadeTime = 0.0f;
    _time = 0.0f;
    _fadeProgress = 0.0f;
    _weightResult = 0.0f;
    _animationData = nullptr;
    _armature = nullptr;
    _playState = -1;
    _currentPlayTimes = 0;
    _currentTime = 0.0f;
    _boneMask.clear();
    _boneTimelines.clear();
    _slotTimelines.clear();
    _stateTimelines.clear();
    _hasZOrder = false;
}

void AnimationState::init(Armature* armature, AnimationData* animationData, const AnimationConfig& config) {
    // A state stays with its armature until _onClear, so a second init is ignored.
    if (_armature != nullptr) {
        return;
    }
    _armature = armature;
    _animationData = animationData;
    name = config.name.empty() ? config.animation : config.name;
    group = config.group;
    actionEnabled = config.actionEnabled;
    additiveBlending = config.additiveBlending;
    displayControl = config.displayControl;
    resetToPose = config.resetToPose;
    // A negative count takes the animation's own; 0 means looping without end, as _updatePosition
    // treats it.
    playTimes = config.playTimes < 0 ? animationData->playTimes : static_cast<unsigned>(config.playTimes);
    layer = config.layer < 0 ? 0u : static_cast<unsigned>(config.layer);
    timeScale = config.timeScale;
    weight = config.weight;
    autoFadeOutTime = config.autoFadeOutTime;
    fadeTotalTime = std::max(config.fadeInTime, 0.0f);
    _position = config.position;
    _duration = config.duration;
    // Two bits, and advanceTime moves the playhead only when both are set, at 3. With pauseFadeIn
    // the lower bit is missing until _advanceFadeTime sets it at the end of the fade-in; fadeOut
    // can clear it again.
    _playheadState = config.pauseFadeIn ? 2 : 3;
    _boneMask = config.boneMask;
    _updateTimelines();
}

// Collects the timelines this state samples, for the bones and slots the mask lets through. It has
// to run again after each change of the mask, and its entries hold plain pointers to the
// armature's bones and slots.
void AnimationState::_updateTimelines() {
    _boneTimelines.clear();
    _slotTimelines.clear();
    _stateTimelines.clear();
    if (_armature == nullptr || _animationData == nullptr) {
        return;
    }
    const DragonBonesData* data = dataOf(_animationData);
    for (const auto& [stateName, timelines] : _animationData->animationTimelines) {
        if (data == nullptr) {
            break;
        }
        StateTimelines entry;
        entry.stateName = stateName;
        entry.timelines = readTimelines(*data, timelines, [](const TimelineData& timelineData) {
            const TimelineType type = timelineData.type;
            // Timelines of these two types act on other states; _applyStateTimelines reads the
            // first value of each, hence the minimum of 1.
            return TimelineReading{type == TimelineType::AnimationTime || type == TimelineType::AnimationWeight, true, 1};
        });
        if (!entry.timelines.empty()) {
            _stateTimelines.push_back(std::move(entry));
        }
    }
    // A draw order counts only when it has one value for each slot: with 5 slots and 4 values it
    // is left out.
    _hasZOrder = data != nullptr && _animationData->zOrderTimeline != nullptr &&
                 timeline::readHeader(*data, *_animationData->zOrderTimeline, false, _zOrderHeader) &&
                 _zOrderHeader.valueCount == _armature->getSlots().size();
    for (Bone* bone : _armature->getBones()) {
        if (!_boneMask.empty() && !containsBoneMask(bone->getName())) {
            continue;
        }
        const auto* timelines = _animationData->getBoneTimelines(bone->getName());
        if (timelines != nullptr && data != nullptr) {
            BoneTimelines entry;
            entry.bone = bone;
            entry.timelines = readTimelines(*data, *timelines, [](const TimelineData&) {
                // At least two values, because sampleBoneTimelines takes a pair from each timeline
                // before it looks at the type.
                return TimelineReading{true, true, 2};
            });
            if (!entry.timelines.empty()) {
                _boneTimelines.push_back(std::move(entry));
            }
        }
    }
    for (Slot* slot : _armature->getSlots()) {
        // A slot follows the mask through its parent bone, so under a mask a slot without a parent
        // is left out.
        if (!_boneMask.empty() && (slot->getParent() == nullptr || !containsBoneMask(slot->getParent()->getName()))) {
            continue;
        }
        const auto* timelines = _animationData->getSlotTimelines(slot->getName());
        if (timelines != nullptr && data != nullptr) {
            SlotTimelines entry;
            entry.slot = slot;
            entry.timelines = readTimelines(*data, *timelines, [](const TimelineData& timelineData) {
                const TimelineType type = timelineData.type;
                // A colour needs four multipliers and four offsets. A deform timeline has no
                // minimum here, as applySlotDeform compares its count with the mesh itself.
                const unsigned needed = type == TimelineType::SlotColor ? 8 : type == TimelineType::SlotDisplay ? 1 : 0;
                return TimelineReading{true, type == TimelineType::SlotDeform, needed};
            });
            if (!entry.timelines.empty()) {
                _slotTimelines.push_back(std::move(entry));
            }
        }
    }
}

void AnimationState::_queueEvent(const char* type) {
    if (!wantsEvent(_armature, type)) {
        return;
    }
    EventObject* event = BaseObject::borrowObject<EventObject>();
    event->type = type;
    event->time = getCurrentTime();
    event->name = name;
    event->armature = _armature;
    event->animationState = this;
    _armature->_dragonBones->bufferEvent(event);
}

// Moves the fade on and derives _fadeProgress from it. With fadeTotalTime 0.4 and 0.1 passed, the
// progress is 0.25 when fading in and 0.75 when fading out. A fade of length 0 completes in its
// first step and raises no fade events.
void AnimationState::_advanceFadeTime(float passedTime) {
    const bool isFadeOut = _fadeState > 0;
    if (_subFadeState < 0) {
        _subFadeState = 0;
        if (fadeTotalTime > 0.0f) {
            _queueEvent(isFadeOut ? EventObject::FADE_OUT : EventObject::FADE_IN);
        }
    }
    _fadeTime += std::fabs(passedTime);
    if (_fadeTime >= fadeTotalTime) {
        _subFadeState = 1;
        _fadeProgress = isFadeOut ? 0.0f : 1.0f;
    } else if (_fadeTime > 0.0f) {
        const float ratio = _fadeTime / fadeTotalTime;
        _fadeProgress = isFadeOut ? 1.0f - ratio : ratio;
    } else {
        _fadeProgress = isFadeOut ? 1.0f : 0.0f;
    }
    if (_subFadeState > 0) {
        if (fadeTotalTime > 0.0f) {
            _queueEvent(isFadeOut ? EventObject::FADE_OUT_COMPLETE : EventObject::FADE_IN_COMPLETE);
        }
        if (!isFadeOut) {
            // Faded in: the fade rests until a fade-out starts it again.
            _playheadState |= 1;
            // With both at 0 advanceTime skips the fade from now on. A finished fade-out keeps 1
            // in both, the mark by which Animation::advanceTime removes the state.
            _fadeState = 0;
            _subFadeState = 0;
        }
    }
}

void AnimationState::advanceTime(float passedTime, float) {
    // The fade goes first: a fade-in that ends in this call sets the playhead's bit before the
    // test below, so the playhead can start in the same step.
    if (_fadeState != 0 || _subFadeState != 0) {
        _advanceFadeTime(passedTime);
    }
    if (_playheadState == 3) {
        const float previous = _time;
        const bool first = _playState < 0;
        if (first) {
            _playState = 0;
            _queueEvent(EventObject::START);
        }
        if (_playState == 0) {
            _time += passedTime * timeScale;
            // A negative timeScale runs the time back, but no further than the start.
            if (_time < 0.0f) {
                _time = 0.0f;
            }
        }
        const unsigned previousPlayTimes = _currentPlayTimes;
        const bool wasComplete = _playState > 0;
        _updatePosition();
        if (actionEnabled) {
            // Frame events are queued before those for the end of a loop or of the whole play.
            // Passing `first` includes the starting point itself; without it a frame at time 0
            // would be missed in the first step.
            _queueFrameEvents(previous, _time, first);
        }
        if (_currentPlayTimes != previousPlayTimes) {
            _queueEvent(EventObject::LOOP_COMPLETE);
        }
        // The last loop raises both events: with playTimes 1 the loop count and _playState each go
        // from 0 to 1 in the same call.
        if (!wasComplete && _playState > 0) {
            _queueEvent(EventObject::COMPLETE);
        }
    }
    _weightResult = weight * _fadeProgress;
}

// Derives the loop count, the position and completion from _time. With _duration 2 and playTimes
// 3, a _time of 5 means 2 full loops and position 1. A _time of 6 completes the state and holds
// position 2, the end, instead of wrapping round to 0.
void AnimationState::_updatePosition() {
    const float total = _time;
    if (_duration <= 0.0f) {
        _currentTime = 0.0f;
        // Without a length there is nothing to run through, so the state completes at its first
        // update, unless playTimes is 0.
        if (playTimes > 0 && _playState == 0) {
            _playState = 1;
            _currentPlayTimes = playTimes;
        }
        return;
    }
    if (playTimes > 0 && total >= _duration * static_cast<float>(playTimes)) {
        _playState = 1;
        _currentPlayTimes = playTimes;
        _currentTime = _duration;
        return;
    }
    // 4294967040 is the largest float below 2 to the power of 32, so the cast to a 32-bit unsigned
    // stays in range.
    const float loops = std::min(std::floor(total / _duration), 4294967040.0f);
    _currentPlayTimes = static_cast<unsigned>(loops);
    _currentTime = total - loops * _duration;
}

// Queues the actions of frames whose moment lies after fromTotal and not after toTotal, both
// counted across loops. With _duration 1 and a frame at 0.5, a step from 0.4 to 1.6 meets it at
// 0.5 and at 1.5. Leaving fromTotal out keeps a frame on the border of two steps from firing in
// both.
void AnimationState::_queueFrameEvents(float fromTotal, float toTotal, bool includeFrom) {
    if (_animationData == nullptr || _animationData->actionFrames.empty() || _duration <= 0.0f ||
        toTotal < fromTotal) {
        return;
    }
    const float frameRate = frameRateOf(_animationData);
    const float end = playTimes > 0 ? _duration * static_cast<float>(playTimes) : toTotal;
    toTotal = std::min(toTotal, end);
    // Loop counts past what a long holds cannot come from real play; a step over many loops fires the first 1000.
    const double limit = 1e15;
    const auto firstLoop = static_cast<long>(std::min(std::floor(static_cast<double>(fromTotal) / _duration), limit));
    const auto lastLoop =
        std::min(static_cast<long>(std::min(std::floor(static_cast<double>(toTotal) / _duration), limit)), firstLoop + 1000);
    for (long loop = firstLoop; loop <= lastLoop; ++loop) {
        for (const ActionFrame& frame : _animationData->actionFrames) {
            // The frame's time within the played clip, which begins at _position; frames outside
            // the clip are passed over. At 24 frames a second frame 36 lies at 1.5 s, so with
            // _position 1 its local time is 0.5.
            const float local = static_cast<float>(frame.frameStart) / frameRate - _position;
            if (local < 0.0f || local > _duration) {
                continue;
            }
            const float at = static_cast<float>(loop) * _duration + local;
            const bool after = includeFrom ? at >= fromTotal : at > fromTotal;
            if (!after || at > toTotal) {
                continue;
            }
            for (const ActionData* action : frame.actions) {
                const char* type = action->type == ActionType::Sound ? EventObject::SOUND_EVENT : EventObject::FRAME_EVENT;
                if (!wantsEvent(_armature, type)) {
                    continue;
                }
                EventObject* event = BaseObject::borrowObject<EventObject>();
                EventObject::actionDataToInstance(action, event, _armature);
                event->time = local;
                event->animationState = this;
                _armature->_dragonBones->bufferEvent(event);
            }
        }
    }
}

void AnimationState::fadeOut(float fadeOutTime, bool pausePlayhead) {
    // The comparison with itself is true only for NaN, which is treated like a negative time: fade
    // at once.
    if (fadeOutTime < 0.0f || fadeOutTime != fadeOutTime) {
        fadeOutTime = 0.0f;
    }
    if (pausePlayhead) {
        // Clears the lower bit, so the playhead stands still while the weight sinks.
        _playheadState &= 2;
    }
    if (_fadeState > 0) {
        // Already fading out: only a quicker fade replaces the running one.
        if (fadeOutTime > fadeTotalTime - _fadeTime) {
            // With a total of 1 and 0.6 passed, 0.4 is left: a new fade of 0.5 is ignored, one of
            // 0.2 is taken.
            return;
        }
    } else {
        _fadeState = 1;
        _subFadeState = -1;
        if (fadeOutTime <= 0.0f || _fadeProgress <= 0.0f) {
            // This tiny progress makes the total below 0, so the next step ends the fade, and
            // having no length it raises no fade events.
            _fadeProgress = 0.000001f;
        }
    }
    // From here on the state still moves bones, but _blend no longer lets it set slots or the draw
    // order.
    displayControl = false;
    // The fade is stretched to begin at the present progress without a jump. At progress 0.5 with
    // fadeOutTime 0.3 the total becomes 0.6 with 0.3 already passed, so 0.3 is left to run and the
    // progress is still 0.5.
    fadeTotalTime = _fadeProgress > 0.000001f ? fadeOutTime / _fadeProgress : 0.0f;
    _fadeTime = fadeTotalTime * (1.0f - _fadeProgress);
}

bool AnimationState::containsBoneMask(const std::string& boneName) const {
    // An empty mask lets all bones through; the first name added narrows it to the names listed.
    return _boneMask.empty() || std::find(_boneMask.begin(), _boneMask.end(), boneName) != _boneMask.end();
}

void AnimationState::addBoneMask(const std::string& boneName, bool recursive) {
    if (_armature == nullptr) {
        return;
    }
    Bone* root = _armature->getBone(boneName);
    // An unknown name changes nothing. Adding it would turn an empty mask, which lets all bones
    // through, into one that matches none.
    if (root == nullptr) {
        return;
    }
    auto add = [this](const std::string& value) {
        if (std::find(_boneMask.begin(), _boneMask.end(), value) == _boneMask.end()) {
            _boneMask.push_back(value);
        }
    };
    add(boneName);
    if (recursive) {
        for (Bone* bone : _armature->getBones()) {
            if (bone != root && root->contains(bone)) {
                add(bone->getName());
            }
        }
    }
    _updateTimelines();
}

void AnimationState::removeBoneMask(const std::string& boneName, bool recursive) {
    auto remove = [this](const std::string& value) {
        _boneMask.erase(std::remove(_boneMask.begin(), _boneMask.end(), value), _boneMask.end());
    };
    // The name itself goes even when the armature has no such bone; only the bones below it need
    // the lookup.
    remove(boneName);
    if (recursive && _armature != nullptr) {
        Bone* root = _armature->getBone(boneName);
        if (root != nullptr) {
            for (Bone* bone : _armature->getBones()) {
                if (root->contains(bone)) {
                    remove(bone->getName());
                }
            }
        }
    }
    _updateTimelines();
}

void AnimationState::removeAllBoneMask() {
    _boneMask.clear();
    _updateTimelines();
}

// Jumps within the present loop and queues no frame events. The value counts from the start of the
// animation, not of the clip: with _position 1 and _duration 2, 2.5 becomes 1.5, and values
// outside the clip are brought to its nearest end.
void AnimationState::setCurrentTime(float value) {
    if (value != value) {
        value = 0.0f;
    }
    value = std::clamp(value - _position, 0.0f, std::max(_duration, 0.0f));
    // A complete state already counts all its loops, so one is taken off to stay in the last. With
    // playTimes 3, _duration 2 and 1.5 into the clip, _time becomes 2 * 2 + 1.5 = 5.5, and the
    // state is playing again.
    const float loops = _playState > 0 && playTimes > 0 ? static_cast<float>(playTimes - 1)
                                                        : static_cast<float>(_currentPlayTimes);
    _time = loops * _duration + value;
    if (_playState > 0 && value < _duration) {
        _playState = 0;
    }
    _updatePosition();
}

void Animation::_onClear() {
    // The states go back to the pool before the list is emptied, as the list is the way to reach
    // them.
    for (AnimationState* state : _animationStates) {
        state->returnToPool();
    }
    timeScale = 1.0f;
    _animationNames.clear();
    _animationStates.clear();
    _animations.clear();
    _armature = nullptr;
    _lastAnimationState = nullptr;
}

void Animation::init(Armature* armature) {
    // The first armature stays until _onClear.
    if (_armature == nullptr) {
        _armature = armature;
    }
}

void Animation::setAnimations(const std::map<std::string, AnimationData*>& value) {
    if (_animations == value) {
        return;
    }
    _animationNames.clear();
    _animations = value;
    // The names come out in the map's sorted order, not in the order of the data.
    for (const auto& entry : _animations) {
        _animationNames.push_back(entry.first);
    }
}

void Animation::reset() {
    // Drops the states at once, without fades or fade events.
    for (AnimationState* state : _animationStates) {
        state->returnToPool();
    }
    _animationStates.clear();
    _lastAnimationState = nullptr;
}

void Animation::stop(const std::string& animationName) {
    if (!animationName.empty()) {
        AnimationState* state = getState(animationName);
        if (state != nullptr) {
            state->stop();
        }
        return;
    }
    for (AnimationState* state : _animationStates) {
        state->stop();
    }
}

void Animation::advanceTime(float passedTime) {
    if (_armature == nullptr) {
        return;
    }
    // Time runs forward whatever its sign: -0.1 counts as 0.1, and NaN as 0.
    if (passedTime < 0.0f || passedTime != passedTime) {
        passedTime = passedTime != passedTime ? 0.0f : -passedTime;
    }
    if (_armature->inheritAnimation && _armature->getParent() != nullptr &&
        _armature->getParent()->getArmature() != nullptr) {
        // A nested armature also follows the speed of the animation it sits in: 0.1 s under a
        // parent timeScale of 2 and its own of 0.5 comes to 0.1 s again.
        passedTime *= _armature->getParent()->getArmature()->getAnimation()->timeScale;
    }
    passedTime *= timeScale;

    // States whose fade-out completed in the previous advance leave now: their events have been dispatched.
    for (auto it = _animationStates.begin(); it != _animationStates.end();) {
        AnimationState* state = *it;
        if (state->_fadeState > 0 && state->_subFadeState > 0) {
            if (state == _lastAnimationState) {
                // The pooled object may be borrowed again as another state, so this pointer must
                // not keep it.
                _lastAnimationState = nullptr;
            }
            it = _animationStates.erase(it);
            state->returnToPool();
        } else {
            ++it;
        }
    }
    if (_animationStates.empty()) {
        return;
    }
    for (AnimationState* state : _animationStates) {
        state->advanceTime(passedTime, 0.0f);
        // The test for _fadeState 0 makes the automatic fade start only once, since fadeOut sets
        // it to 1.
        if (state->autoFadeOutTime >= 0.0f && state->isCompleted() && state->_fadeState == 0) {
            state->fadeOut(state->autoFadeOutTime);
        }
    }
    // State timelines change the time and weight of other states, so they have to run after all
    // states have advanced and before _blend reads the results.
    _applyStateTimelines();
    _blend();
}

void Animation::_applyStateTimelines() {
    std::vector<float> values;
    for (AnimationState* state : _animationStates) {
        const DragonBonesData* data = dataOf(state->_animationData);
        if (data == nullptr || state->_getStateTimelines().empty()) {
            continue;
        }
        const float frameTime = state->_getAnimationTime() * frameRateOf(state->_animationData);
        for (const auto& entry : state->_getStateTimelines()) {
            AnimationState* target = getState(entry.stateName);
            // A timeline has no effect on its own state or on a name that no current state bears.
            if (target == nullptr || target == state) {
                continue;
            }
            for (const AnimationState::Timeline& t : entry.timelines) {
                // The first value of each frame; the header was checked for at least one.
                values.resize(t.header.valueCount);
                timeline::sample(*data, t.header, true, true, frameTime, values.data());
                const float value = values[0];
                // A value of 0.25 sends a target with a total time of 2 to 0.5 after its
                // _position.
                if (t.data->type == TimelineType::AnimationTime) {
                    // The part of the target's length, within its present loop.
                    target->setCurrentTime(target->_position + std::clamp(value, 0.0f, 1.0f) * target->getTotalTime());
                } else {
                    target->weight = std::max(value, 0.0f);
                    // The target has already worked out its _weightResult in advanceTime with the
                    // old weight, so _blend would miss the new one without this line.
                    target->_weightResult = target->weight * target->_fadeProgress;
                }
            }
        }
    }
}

namespace {

// Every bone back to the identity pose, to which the states then add their shares.
void resetAnimationPoses(Armature& armature) {
    // Bones that no timeline reaches are reset as well; otherwise a pose from an animation that
    // has left would stay on them.
    for (Bone* bone : armature.getBones()) {
        bone->animationPose.identity();
        bone->_blendState.clear();
        bone->_transformDirty = true;
        if (auto* surface = dynamic_cast<Surface*>(bone)) {
            // sampleBoneTimelines adds to the offsets with +=, so they have to start afresh in
            // each blend.
            surface->_clearDeform();
        }
    }
}

// The transform one state's timelines give a bone at frameTime; a surface's grid offsets are added to it directly,
// by the state's share.
Transform sampleBoneTimelines(const DragonBonesData& data, const std::vector<AnimationState::Timeline>& timelines,
                              Bone* bone, float share, float frameTime, std::vector<float>& values) {
    // Parts that no timeline sets keep the defaults of Transform, so a state that only turns a
    // bone does not shift it.
    Transform result;
    for (const AnimationState::Timeline& t : timelines) {
        const timeline::Header& header = t.header;
        values.resize(header.valueCount);
        timeline::sample(data, header, true, true, frameTime, values.data());
        const float pair[2] = {values[0], values[1]};
        switch (t.data->type) {
            case TimelineType::BoneTranslate:
                result.x = pair[0];
                result.y = pair[1];
                break;
            case TimelineType::BoneRotate:
                result.rotation = pair[0];
                result.skew = pair[1];
                break;
            case TimelineType::BoneScale:
                result.scaleX = pair[0];
                result.scaleY = pair[1];
                break;
            case TimelineType::Surface:
                // The grid's offsets, summed by the states' shares.
                if (auto* surface = dynamic_cast<Surface*>(bone);
                    surface != nullptr && surface->_deformVertices.size() == header.valueCount) {
                    // The sizes have to match exactly, which keeps the loop inside the surface's
                    // array; a timeline made for another grid is passed over.
                    for (unsigned i = 0; i < header.valueCount; ++i) {
                        surface->_deformVertices[i] += values[i] * share;
                    }
                }
                break;
            default:
                break;
        }
    }
    return result;
}

// Each bone's share of the state's pose, added to its animation pose.
void blendBoneTimelines(const AnimationState& state, const DragonBonesData& data, float frameTime,
                        std::vector<float>& values) {
    const float weight = state._weightResult;
    for (const auto& entry : state._getBoneTimelines()) {
        Bone* bone = entry.bone;
        // The states come highest layer first, so the bone's blend state is updated for higher
        // layers before lower ones. At 0 this state adds nothing to the bone.
        if (bone->_blendState.update(weight, static_cast<int>(state.layer)) == 0) {
            continue;
        }
        const float share = bone->_blendState.blendWeight;
        const Transform result = sampleBoneTimelines(data, entry.timelines, bone, share, frameTime, values);
        Transform& pose = bone->animationPose;
        pose.x += result.x * share;
        pose.y += result.y * share;
        pose.rotation += result.rotation * share;
        pose.skew += result.skew * share;
        // Scale is added as its difference from 1, as the pose starts at the identity. Scales 2
        // and 1 at shares 0.75 and 0.25 give 1 + 0.75 + 0 = 1.75, where plain sums would give 1 +
        // 2.25.
        pose.scaleX += (result.scaleX - 1.0f) * share;
        pose.scaleY += (result.scaleY - 1.0f) * share;
    }
}

// The draw positions the timeline gives, by the slots' data order.
void applyZOrder(Armature& armature, const DragonBonesData& data, const timeline::Header& zOrder, float frameTime,
                 std::vector<float>& values) {
    values.resize(zOrder.valueCount);
    timeline::sample(data, zOrder, false, false, frameTime, values.data());
    const auto& slotDatas = armature.getArmatureData()->sortedSlots;
    for (Slot* slot : armature.getSlots()) {
        // The values are indexed by a slot's place in sortedSlots, not by its place in getSlots(),
        // hence the search. A slot whose data is not found there keeps its present order.
        const auto at = std::find(slotDatas.begin(), slotDatas.end(), slot->getSlotData());
        const auto index = static_cast<std::size_t>(at - slotDatas.begin());
        if (at != slotDatas.end() && index < values.size()) {
            slot->_setZorder(static_cast<int>(values[index]));
        }
    }
}

// Takes eight values in the order alpha, red, green, blue: first the multipliers in percent, then
// the offsets as they are. A first value of 50 gives an alpha multiplier of 0.5.
void applySlotColor(Slot* slot, const std::vector<float>& values) {
    ColorTransform color;
    color.alphaMultiplier = values[0] / 100.0f;
    color.redMultiplier = values[1] / 100.0f;
    color.greenMultiplier = values[2] / 100.0f;
    color.blueMultiplier = values[3] / 100.0f;
    color.alphaOffset = static_cast<int>(values[4]);
    color.redOffset = static_cast<int>(values[5]);
    color.greenOffset = static_cast<int>(values[6]);
    color.blueOffset = static_cast<int>(values[7]);
    slot->_setColor(color);
}

// The deform offsets of the slot's mesh, when the timeline was made for that mesh; the mesh is then listed as
// deformed this time.
void applySlotDeform(Slot* slot, const DragonBonesData& data, const timeline::Header& header, float frameTime,
                     std::vector<float>& values, std::vector<DeformVertices*>& deformed) {
    DeformVertices* deform = slot->getDeformVertices();
    if (deform == nullptr || deform->verticesData == nullptr || deform->verticesData->offset != header.target ||
        deform->deformCount() != header.valueCount) {
        return;
    }
    if (deform->vertices.size() != header.valueCount) {
        // The list gets its full length first, as the comparison and the copy below both run over
        // valueCount entries of it.
        deform->vertices.assign(header.valueCount, 0.0f);
    }
    // Listed even when the offsets turn out unchanged; otherwise restoreUndeformed would set them
    // back to 0.
    deformed.push_back(deform);
    timeline::sample(data, header, true, true, frameTime, values.data());
    // A held pose gives the same offsets again, and the mesh is then not marked for a new
    // calculation. Changed offsets replace the old ones and are not mixed by weight.
    if (!std::equal(values.begin(), values.end(), deform->vertices.begin())) {
        std::copy(values.begin(), values.end(), deform->vertices.begin());
        deform->verticesDirty = true;
    }
}

void applySlotTimelines(const AnimationState& state, const DragonBonesData& data, float frameTime,
                        std::vector<float>& values, std::vector<DeformVertices*>& deformed) {
    for (const auto& entry : state._getSlotTimelines()) {
        Slot* slot = entry.slot;
        for (const AnimationState::Timeline& t : entry.timelines) {
            const timeline::Header& header = t.header;
            // applySlotDeform samples into `values` without resizing, so the size has to be right
            // before the switch.
            values.resize(header.valueCount);
            switch (t.data->type) {
                case TimelineType::SlotDisplay:
                    if (header.valueCount >= 1) {
                        timeline::sample(data, header, false, false, frameTime, values.data());
                        slot->_setDisplayIndex(static_cast<int>(values[0]), true);
                    }
                    break;
                case TimelineType::SlotColor:
                    if (header.valueCount >= 8) {
                        timeline::sample(data, header, false, true, frameTime, values.data());
                        applySlotColor(slot, values);
                    }
                    break;
                case TimelineType::SlotDeform:
                    applySlotDeform(slot, data, header, frameTime, values, deformed);
                    break;
                default:
                    break;
            }
        }
    }
}

// Meshes that no deform timeline reached this time return to their shapes.
void restoreUndeformed(Armature& armature, const std::vector<DeformVertices*>& deformed) {
    for (Slot* slot : armature.getSlots()) {
        DeformVertices* deform = slot->getDeformVertices();
        if (deform == nullptr || deform->vertices.empty() ||
            std::find(deformed.begin(), deformed.end(), deform) != deformed.end()) {
            continue;
        }
        // Offsets that are already 0 are left alone, so a resting mesh is not marked dirty in each
        // advance.
        if (std::any_of(deform->vertices.begin(), deform->vertices.end(), [](float v) { return v != 0.0f; })) {
            // Filled with zeros, not emptied: QZSlot::_updateMesh rewrites the positions of an
            // unweighted mesh only while the list has entries, so clearing it would leave the
            // deformed shape standing.
            std::fill(deform->vertices.begin(), deform->vertices.end(), 0.0f);
            deform->verticesDirty = true;
        }
    }
}

}  // namespace

// Bones receive a weighted sum over the states, whereas slot values are set outright, so for the
// same slot a state later in the list replaces what an earlier one set.
void Animation::_blend() {
    resetAnimationPoses(*_armature);
    std::vector<float> values;
    std::vector<DeformVertices*> deformed;
    for (AnimationState* state : _animationStates) {
        const AnimationData* animationData = state->_animationData;
        const DragonBonesData* data = dataOf(animationData);
        if (data == nullptr) {
            continue;
        }
        const float frameTime = state->_getAnimationTime() * frameRateOf(animationData);
        blendBoneTimelines(*state, *data, frameTime, values);
        if (!state->displayControl) {
            continue;
        }
        if (const timeline::Header* zOrder = state->_getZOrderHeader()) {
            applyZOrder(*_armature, *data, *zOrder, frameTime, values);
        }
        applySlotTimelines(*state, *data, frameTime, values, deformed);
    }
    // Only now does `deformed` hold the meshes of all states; inside the loop one state would undo
    // the offsets of another.
    restoreUndeformed(*_armature, deformed);
}


// Fills the gaps in a copy of the configuration from the animation's data, fades out the states it
// replaces and adds a new one. An unknown name gives null before any state is touched, so the
// running ones go on.
AnimationState* Animation::playConfig(const AnimationConfig& source) {
    if (_armature == nullptr) {
        return nullptr;
    }
    AnimationConfig config = source;
    const auto it = _animations.find(config.animation);
    if (it == _animations.end() || it->second == nullptr) {
        logError("Non-existent animation. " + config.animation);
        return nullptr;
    }
    AnimationData* animationData = it->second;
    if (config.playTimes < 0) {
        config.playTimes = static_cast<int>(animationData->playTimes);
    }
    if (config.fadeInTime < 0.0f) {
        config.fadeInTime = animationData->fadeInTime;
    }
    // Without a time of its own the fade-out lasts as long as the fade-in, so the old and new
    // states cross over.
    if (config.fadeOutTime < 0.0f) {
        config.fadeOutTime = config.fadeInTime;
    }
    // A value of -100 or less means that no speed was given. The data's scale then sets it: a
    // scale of 2 gives a timeScale of 0.5.
    if (config.timeScale <= -100.0f) {
        config.timeScale = animationData->scale != 0.0f ? 1.0f / animationData->scale : 1.0f;
    }
    if (animationData->frameCount > 1) {
        config.position = std::clamp(config.position, 0.0f, animationData->duration);
        // A length that is not given or runs past the end becomes what is left: a 3 s animation
        // from position 1 leaves 2 s.
        if (config.duration <= 0.0f || config.duration > animationData->duration - config.position) {
            config.duration = animationData->duration - config.position;
        }
    } else {
        // With at most one frame there is no time to run through; length 0 and one play make
        // _updatePosition complete the state at once.
        config.playTimes = 1;
        config.position = 0.0f;
        config.duration = 0.0f;
    }

    // This comes before the new state joins the list, or a mode such as All would fade that one
    // out too.
    _fadeOut(config);

    AnimationState* state = BaseObject::borrowObject<AnimationState>();
    state->init(_armature, animationData, config);
    // Higher layers first; a new state goes after the others of its layer.
    auto at = _animationStates.begin();
    // With layers 2, 1, 1, 0 in the list, a new state of layer 1 goes in before the 0.
    while (at != _animationStates.end() && (*at)->layer >= state->layer) {
        ++at;
    }
    _animationStates.insert(at, state);
    _lastAnimationState = state;
    return state;
}

void Animation::_fadeOut(const AnimationConfig& config) {
    auto matches = [&config](const AnimationState* state) {
        switch (config.fadeOutMode) {
            case AnimationFadeOutMode::None:
                return false;
            case AnimationFadeOutMode::SameLayer:
                return static_cast<int>(state->layer) == config.layer;
            case AnimationFadeOutMode::SameGroup:
                return state->group == config.group;
            case AnimationFadeOutMode::SameLayerAndGroup:
                return static_cast<int>(state->layer) == config.layer && state->group == config.group;
            case AnimationFadeOutMode::All:
            case AnimationFadeOutMode::Single:
                return true;
        }
        return false;
    };
    for (auto it = _animationStates.begin(); it != _animationStates.end();) {
        AnimationState* state = *it;
        if (!matches(state)) {
            ++it;
            continue;
        }
        // Single removes the states at once, with no fade and no fade events. The other modes
        // leave them in the list, where advanceTime takes them out once their fade has run.
        if (config.fadeOutMode == AnimationFadeOutMode::Single) {
            if (state == _lastAnimationState) {
                _lastAnimationState = nullptr;
            }
            it = _animationStates.erase(it);
            state->returnToPool();
            continue;
        }
        // A state that is already fading out keeps its running fade, even if the new time is
        // shorter.
        if (!state->isFadeOut()) {
            state->fadeOut(config.fadeOutTime, config.pauseFadeOut);
        }
        ++it;
    }
}

AnimationState* Animation::play(const std::string& animationName, int playTimes) {
    std::string name = animationName;
    // An empty name turns to the last state: an unfinished one goes on, and playTimes is not used;
    // a complete one starts over. If there is none, or it is fading out, the armature's default
    // animation is played.
    if (name.empty()) {
        if (_lastAnimationState != nullptr && !_lastAnimationState->isFadeOut()) {
            if (!_lastAnimationState->isCompleted()) {
                _lastAnimationState->play();
                return _lastAnimationState;
            }
            // The data's name is needed because the state may bear another one from its
            // configuration, which _animations does not know.
            name = _lastAnimationState->_animationData->name;
        } else if (_armature != nullptr && _armature->getArmatureData() != nullptr &&
                   _armature->getArmatureData()->defaultAnimation != nullptr) {
            name = _armature->getArmatureData()->defaultAnimation->name;
        } else {
            return nullptr;
        }
    }
    AnimationConfig config;
    config.animation = name;
    config.playTimes = playTimes;
    // With no fade-in the new state reaches full progress in its first advance.
    config.fadeInTime = 0.0f;
    config.fadeOutMode = AnimationFadeOutMode::All;
    return playConfig(config);
}

AnimationState* Animation::fadeIn(const std::string& animationName, float fadeInTime, int playTimes, int layer,
                                  const std::string& group, AnimationFadeOutMode fadeOutMode) {
    AnimationConfig config;
    config.animation = animationName;
    // A negative fadeInTime or playTimes passes through, and playConfig puts the animation's own
    // value in its place.
    config.fadeInTime = fadeInTime;
    config.playTimes = playTimes;
    config.layer = layer;
    config.group = group;
    config.fadeOutMode = fadeOutMode;
    return playConfig(config);
}

AnimationState* Animation::gotoAndPlayByTime(const std::string& animationName, float time, int playTimes) {
    AnimationConfig config;
    config.animation = animationName;
    // The clip begins at this position, so with several plays each loop starts again here and not
    // at 0.
    config.position = time;
    config.playTimes = playTimes;
    config.fadeInTime = 0.0f;
    config.fadeOutMode = AnimationFadeOutMode::All;
    return playConfig(config);
}

AnimationState* Animation::gotoAndPlayByFrame(const std::string& animationName, unsigned frame, int playTimes) {
    const auto it = _animations.find(animationName);
    float time = 0.0f;
    if (it != _animations.end() && it->second != nullptr && it->second->frameCount > 0) {
        // Frame 12 of a 2 s animation with 24 frames gives 1 s. A frame past the end is brought
        // back by playConfig, which also reports an unknown name.
        time = it->second->duration * static_cast<float>(frame) / static_cast<float>(it->second->frameCount);
    }
    return gotoAndPlayByTime(animationName, time, playTimes);
}

AnimationState* Animation::gotoAndPlayByProgress(const std::string& animationName, float progress, int playTimes) {
    const auto it = _animations.find(animationName);
    float time = 0.0f;
    if (it != _animations.end() && it->second != nullptr) {
        // A progress of 0.25 in a 2 s animation gives 0.5 s; values outside 0 to 1 go to the
        // nearer end.
        time = it->second->duration * std::clamp(progress, 0.0f, 1.0f);
    }
    return gotoAndPlayByTime(animationName, time, playTimes);
}

AnimationState* Animation::gotoAndStopByTime(const std::string& animationName, float time) {
    AnimationState* state = gotoAndPlayByTime(animationName, time, 1);
    // stop() comes before the state has advanced, so the playhead rests at the start of the clip,
    // which is the time asked for. The null of an unknown name is passed on.
    if (state != nullptr) {
        state->stop();
    }
    return state;
}

AnimationState* Animation::gotoAndStopByFrame(const std::string& animationName, unsigned frame) {
    AnimationState* state = gotoAndPlayByFrame(animationName, frame, 1);
    if (state != nullptr) {
        state->stop();
    }
    return state;
}

AnimationState* Animation::gotoAndStopByProgress(const std::string& animationName, float progress) {
    AnimationState* state = gotoAndPlayByProgress(animationName, progress, 1);
    if (state != nullptr) {
        state->stop();
    }
    return state;
}

AnimationState* Animation::getState(const std::string& animationName) const {
    // The search runs from the back: of several states with the same name it finds one in the
    // lowest layer, and the newest there.
    for (auto it = _animationStates.rbegin(); it != _animationStates.rend(); ++it) {
        if ((*it)->name == animationName) {
            return *it;
        }
    }
    return nullptr;
}

bool Animation::hasAnimation(const std::string& animationName) const {
    // Asks whether data is known under the name, not whether a state is playing it.
    return _animations.find(animationName) != _animations.end();
}

bool Animation::isPlaying() const {
    for (const AnimationState* state : _animationStates) {
        if (state->isPlaying()) {
            return true;
        }
    }
    return false;
}

bool Animation::isCompleted() const {
    // With no states the answer is false, so an animation that was never started does not count as
    // complete.
    if (_animationStates.empty()) {
        return false;
    }
    for (const AnimationState* state : _animationStates) {
        if (!state->isCompleted()) {
            return false;
        }
    }
    return true;
}

const std::string& Animation::getLastAnimationName() const {
    // Static because a reference is returned: a local empty string would be gone before the caller
    // could read it.
    static const std::string empty;
    return _lastAnimationState != nullptr ? _lastAnimationState->name : empty;
}

}  // namespace dragonBones
