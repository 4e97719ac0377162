#pragma once

#include <map>
#include <string>
#include <vector>

#include "editor-support/dragonbones/animation/AnimationState.h"
#include "editor-support/dragonbones/core/BaseObject.h"

namespace dragonBones {

class AnimationData;
class Armature;

// An armature's animation controller: plays, fades and blends its animation states and poses the armature from
// them.
class Animation final : public BaseObject {
    DRAGONBONES_POOLED_CLASS(Animation)

public:
    float timeScale = 1.0f;

    Animation() = default;
    ~Animation() override { _onClear(); }
    void _onClear() override;

    void init(Armature* armature);
    void advanceTime(float passedTime);
    // Returns every state to its pool and forgets the last one.
    void reset();
    // Stops the named state, or every state for an empty name.
    void stop(const std::string& animationName = "");
    AnimationState* playConfig(const AnimationConfig& config);
    // Plays the named animation alone at once; an empty name resumes the last state or plays the default one.
    AnimationState* play(const std::string& animationName = "", int playTimes = -1);
    AnimationState* fadeIn(const std::string& animationName, float fadeInTime = -1.0f, int playTimes = -1,
                           int layer = 0, const std::string& group = "",
                           AnimationFadeOutMode fadeOutMode = AnimationFadeOutMode::SameLayerAndGroup);
    AnimationState* gotoAndPlayByTime(const std::string& animationName, float time = 0.0f, int playTimes = -1);
    AnimationState* gotoAndPlayByFrame(const std::string& animationName, unsigned frame = 0, int playTimes = -1);
    AnimationState* gotoAndPlayByProgress(const std::string& animationName, float progress = 0.0f, int playTimes = -1);
    AnimationState* gotoAndStopByTime(const std::string& animationName, float time = 0.0f);
    AnimationState* gotoAndStopByFrame(const std::string& animationName, unsigned frame = 0);
    AnimationState* gotoAndStopByProgress(const std::string& animationName, float progress = 0.0f);

    AnimationState* getState(const std::string& animationName) const;
    bool hasAnimation(const std::string& animationName) const;
    const std::vector<AnimationState*>& getStates() const { return _animationStates; }
    bool isPlaying() const;
    bool isCompleted() const;
    const std::string& getLastAnimationName() const;
    const std::vector<std::string>& getAnimationNames() const { return _animationNames; }
    const std::map<std::string, AnimationData*>& getAnimations() const { return _animations; }
    void setAnimations(const std::map<std::string, AnimationData*>& value);
    AnimationState* getLastAnimationState() const { return _lastAnimationState; }

private:
    void _fadeOut(const AnimationConfig& config);
    void _blend();
    // Sets the playheads and weights that other states' time and weight timelines name.
    void _applyStateTimelines();

    std::vector<std::string> _animationNames;
    std::vector<AnimationState*> _animationStates;  // higher layers first
    std::map<std::string, AnimationData*> _animations;
    Armature* _armature = nullptr;
    AnimationState* _lastAnimationState = nullptr;
};

}  // namespace dragonBones
