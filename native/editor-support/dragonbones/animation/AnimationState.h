#pragma once

#include <string>
#include <utility>
#include <vector>

#include "editor-support/dragonbones/animation/TimelineSampler.h"
#include "editor-support/dragonbones/core/BaseObject.h"
#include "editor-support/dragonbones/core/DragonBones.h"

namespace dragonBones {

class AnimationData;
class Armature;
class Bone;
class Slot;
class TimelineData;

// The settings of one fade-in.
struct AnimationConfig {
    bool pauseFadeOut = true;  // the playheads of the states faded out stop where they are
    AnimationFadeOutMode fadeOutMode = AnimationFadeOutMode::SameLayerAndGroup;
    bool actionEnabled = true;
    bool additiveBlending = false;
    bool displayControl = true;
    bool pauseFadeIn = true;  // the new state's playhead waits for its fade-in to complete
    bool resetToPose = true;
    int playTimes = -1;  // -1: the animation's own
    int layer = 0;
    float position = 0.0f;  // seconds into the animation to start from
    float duration = -1.0f; // -1: to the animation's end
    float timeScale = -100.0f;  // -100: 1
    float weight = 1.0f;
    float fadeInTime = -1.0f;   // -1: the animation's own
    float autoFadeOutTime = -1.0f;
    float fadeOutTime = -1.0f;  // -1: the fade-in time
    std::string name;
    std::string animation;
    std::string group;
    std::vector<std::string> boneMask;
};

// One animation playing on an armature: its playhead, its play count and its fade.
class AnimationState final : public BaseObject {
    DRAGONBONES_POOLED_CLASS(AnimationState)

public:
    bool actionEnabled = true;
    bool additiveBlending = false;
    bool displayControl = true;
    bool resetToPose = true;
    unsigned playTimes = 1;  // 0 loops for ever
    unsigned layer = 0;
    float timeScale = 1.0f;
    float weight = 1.0f;
    float autoFadeOutTime = -1.0f;
    float fadeTotalTime = 0.0f;
    std::string name;
    std::string group;

    // Bit 1: the state plays; bit 0: no fade holds its playhead. The playhead moves only with both set (3): a
    // fade-in holds it until the fade completes, a fade-out that pauses it clears bit 0.
    int _playheadState = 0;
    // -1 fading in, 0 faded in, 1 fading out.
    int _fadeState = -1;
    // -1 the fade has not started, 0 it runs, 1 it is complete.
    int _subFadeState = -1;
    float _position = 0.0f;
    float _duration = 0.0f;
    float _fadeTime = 0.0f;
    float _time = 0.0f;
    float _fadeProgress = 0.0f;
    float _weightResult = 0.0f;
    AnimationData* _animationData = nullptr;

    AnimationState() = default;
    ~AnimationState() override { _onClear(); }
    void _onClear() override;

    void init(Armature* armature, AnimationData* animationData, const AnimationConfig& config);
    // Moves the fade and the playhead by the passed time and queues the state's events.
    void advanceTime(float passedTime, float cacheFrameRate);
    void play() { _playheadState = 3; }
    void stop() { _playheadState &= 1; }
    // Fades the state out over fadeOutTime from its present weight; pausePlayhead stops its playhead meanwhile.
    void fadeOut(float fadeOutTime, bool pausePlayhead = true);
    bool containsBoneMask(const std::string& boneName) const;
    void addBoneMask(const std::string& boneName, bool recursive = true);
    void removeBoneMask(const std::string& boneName, bool recursive = true);
    void removeAllBoneMask();

    bool isFadeIn() const { return _fadeState < 0; }
    bool isFadeOut() const { return _fadeState > 0; }
    bool isFadeComplete() const { return _fadeState == 0; }
    bool isPlaying() const { return (_playheadState & 2) != 0 && _playState <= 0; }
    bool isCompleted() const { return _playState > 0; }
    unsigned getCurrentPlayTimes() const { return _currentPlayTimes; }
    float getTotalTime() const { return _duration; }
    // The playhead within the animation, in seconds from its start.
    float getCurrentTime() const { return _position + _currentTime; }
    void setCurrentTime(float value);
    const std::string& getName() const { return name; }
    AnimationData* getAnimationData() const { return _animationData; }

    // The timelines of this state that act on each bone and slot of the armature, with their headers read (and
    // checked against the data's arrays) once.
    struct Timeline {
        const TimelineData* data = nullptr;
        timeline::Header header;
    };
    struct BoneTimelines {
        Bone* bone = nullptr;
        std::vector<Timeline> timelines;
    };
    struct SlotTimelines {
        Slot* slot = nullptr;
        std::vector<Timeline> timelines;
    };
    // The time and weight timelines this state drives another state of the armature with, by its name.
    struct StateTimelines {
        std::string stateName;
        std::vector<Timeline> timelines;
    };
    const std::vector<BoneTimelines>& _getBoneTimelines() const { return _boneTimelines; }
    const std::vector<StateTimelines>& _getStateTimelines() const { return _stateTimelines; }
    const std::vector<SlotTimelines>& _getSlotTimelines() const { return _slotTimelines; }
    const timeline::Header* _getZOrderHeader() const { return _hasZOrder ? &_zOrderHeader : nullptr; }
    // The time at which to sample the timelines, in seconds from the animation's start.
    float _getAnimationTime() const { return _position + _currentTime; }

private:
    void _updateTimelines();
    void _advanceFadeTime(float passedTime);
    void _queueEvent(const char* type);
    void _queueFrameEvents(float fromTotal, float toTotal, bool includeFrom);
    void _updatePosition();

    Armature* _armature = nullptr;
    int _playState = -1;  // -1 not started, 0 playing, 1 complete
    unsigned _currentPlayTimes = 0;
    float _currentTime = 0.0f;
    std::vector<std::string> _boneMask;
    std::vector<BoneTimelines> _boneTimelines;
    std::vector<SlotTimelines> _slotTimelines;
    std::vector<StateTimelines> _stateTimelines;
    bool _hasZOrder = false;
    timeline::Header _zOrderHeader;
};

}  // namespace dragonBones
