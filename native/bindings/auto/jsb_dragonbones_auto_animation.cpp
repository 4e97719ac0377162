// The playback classes of the DragonBones unit: the world clock, an armature's animation controller and the
// animation states it plays. Overloaded members are forms by argument count; the shorter forms fill in the
// runtime's defaults.

#include <cstdint>
#include <string>

#include "bindings/auto/jsb_dragonbones_classes.h"

namespace jsb::dragonbones_unit {
namespace {

using namespace jsb::kit; // NOLINT(google-build-using-namespace): rows are written in the kit's terms
using namespace dragonBones; // NOLINT(google-build-using-namespace): the runtime's class names are the rows' words

// ---- clock --------------------------------------------------------------------------------------------------

constexpr Row kWorldClockRows[] = {
    /// The clock's current time in seconds, which advancing adds to.
    JSB_ACCESSOR(time, &WorldClock::time),
    /// How fast the clock runs for everything on it: 1 is normal speed, 0 stops it.
    JSB_ACCESSOR(timeScale, &WorldClock::timeScale),
    /// Advances everything on the clock by the given seconds; a negative time uses the real time since the last call.
    JSB_METHOD(advanceTime, &WorldClock::advanceTime),
    /// Renders every armature on the clock.
    JSB_METHOD(render, &WorldClock::render),
    /// Takes everything off the clock.
    JSB_METHOD(clear, &WorldClock::clear),
    /// The clock this clock runs on as a child, or null.
    JSB_METHOD(getClock, &WorldClock::getClock),
    /// Puts this clock on another clock as a child, so that it advances with it; null takes it off.
    JSB_METHOD(setClock, &WorldClock::setClock),
    /// One process-wide clock for callers that keep none of their own.
    JSB_STATIC(getStaticClock, &WorldClock::getStaticClock),
};

// ---- animation controller -------------------------------------------------------------------------------------

void stopNamed(Animation *a, std::string name) { a->stop(name); }
void stopAll(Animation *a) { a->stop(""); }
AnimationState *play2(Animation *a, std::string name, int32_t times) { return a->play(name, times); }
AnimationState *play1(Animation *a, std::string name) { return a->play(name, -1); }
AnimationState *play0(Animation *a) { return a->play("", -1); }

AnimationState *fadeIn6(Animation *a, std::string name, float time, int32_t times, int32_t layer, std::string group,
                        int32_t mode) {
    return a->fadeIn(name, time, times, layer, group, static_cast<AnimationFadeOutMode>(mode));
}
AnimationState *fadeIn5(Animation *a, std::string name, float time, int32_t times, int32_t layer, std::string group) {
    return a->fadeIn(name, time, times, layer, group);
}
AnimationState *fadeIn4(Animation *a, std::string name, float time, int32_t times, int32_t layer) {
    return a->fadeIn(name, time, times, layer);
}
AnimationState *fadeIn3(Animation *a, std::string name, float time, int32_t times) {
    return a->fadeIn(name, time, times);
}
AnimationState *fadeIn2(Animation *a, std::string name, float time) { return a->fadeIn(name, time); }
AnimationState *fadeIn1(Animation *a, std::string name) { return a->fadeIn(name); }

AnimationState *playByTime3(Animation *a, std::string name, float time, int32_t times) {
    return a->gotoAndPlayByTime(name, time, times);
}
AnimationState *playByTime2(Animation *a, std::string name, float time) { return a->gotoAndPlayByTime(name, time); }
AnimationState *playByTime1(Animation *a, std::string name) { return a->gotoAndPlayByTime(name); }
AnimationState *playByFrame3(Animation *a, std::string name, uint32_t frame, int32_t times) {
    return a->gotoAndPlayByFrame(name, frame, times);
}
AnimationState *playByFrame2(Animation *a, std::string name, uint32_t frame) {
    return a->gotoAndPlayByFrame(name, frame);
}
AnimationState *playByFrame1(Animation *a, std::string name) { return a->gotoAndPlayByFrame(name); }
AnimationState *playByProgress3(Animation *a, std::string name, float progress, int32_t times) {
    return a->gotoAndPlayByProgress(name, progress, times);
}
AnimationState *playByProgress2(Animation *a, std::string name, float progress) {
    return a->gotoAndPlayByProgress(name, progress);
}
AnimationState *playByProgress1(Animation *a, std::string name) { return a->gotoAndPlayByProgress(name); }
AnimationState *stopByTime2(Animation *a, std::string name, float time) { return a->gotoAndStopByTime(name, time); }
AnimationState *stopByTime1(Animation *a, std::string name) { return a->gotoAndStopByTime(name); }
AnimationState *stopByFrame2(Animation *a, std::string name, uint32_t frame) {
    return a->gotoAndStopByFrame(name, frame);
}
AnimationState *stopByFrame1(Animation *a, std::string name) { return a->gotoAndStopByFrame(name); }
AnimationState *stopByProgress2(Animation *a, std::string name, float progress) {
    return a->gotoAndStopByProgress(name, progress);
}
AnimationState *stopByProgress1(Animation *a, std::string name) { return a->gotoAndStopByProgress(name); }
AnimationState *stateNamed(Animation *a, std::string name) { return a->getState(name); }
bool hasAnimationNamed(Animation *a, std::string name) { return a->hasAnimation(name); }
std::string lastAnimationName(Animation *a) { return a->getLastAnimationName(); }
std::vector<std::string> animationNames(Animation *a) { return a->getAnimationNames(); }

constexpr Row kStopForms[] = {JSB_FORM_ON(0, &stopNamed), JSB_FORM_ON(1, &stopAll)};
constexpr Row kPlayForms[] = {JSB_FORM_ON(0, &play2), JSB_FORM_ON(1, &play1), JSB_FORM_ON(2, &play0)};
constexpr Row kFadeInForms[] = {
    JSB_FORM_ON(0, &fadeIn6), JSB_FORM_ON(1, &fadeIn5), JSB_FORM_ON(2, &fadeIn4),
    JSB_FORM_ON(3, &fadeIn3), JSB_FORM_ON(4, &fadeIn2), JSB_FORM_ON(5, &fadeIn1),
};
constexpr Row kPlayByTimeForms[] = {JSB_FORM_ON(0, &playByTime3), JSB_FORM_ON(1, &playByTime2),
                                    JSB_FORM_ON(2, &playByTime1)};
constexpr Row kPlayByFrameForms[] = {JSB_FORM_ON(0, &playByFrame3), JSB_FORM_ON(1, &playByFrame2),
                                     JSB_FORM_ON(2, &playByFrame1)};
constexpr Row kPlayByProgressForms[] = {JSB_FORM_ON(0, &playByProgress3), JSB_FORM_ON(1, &playByProgress2),
                                        JSB_FORM_ON(2, &playByProgress1)};
constexpr Row kStopByTimeForms[] = {JSB_FORM_ON(0, &stopByTime2), JSB_FORM_ON(1, &stopByTime1)};
constexpr Row kStopByFrameForms[] = {JSB_FORM_ON(0, &stopByFrame2), JSB_FORM_ON(1, &stopByFrame1)};
constexpr Row kStopByProgressForms[] = {JSB_FORM_ON(0, &stopByProgress2), JSB_FORM_ON(1, &stopByProgress1)};

constexpr Row kAnimationRows[] = {
    /// How fast the armature's animations play: 1 is normal speed, 0 pauses them.
    JSB_ACCESSOR(timeScale, &Animation::timeScale),
    /// Binds the controller to an armature (done by the runtime when it builds the armature).
    JSB_METHOD(init, &Animation::init),
    /// Advances the animation states by the given seconds and poses the armature from them.
    JSB_METHOD(advanceTime, &Animation::advanceTime),
    /// Returns every animation state to its pool and forgets the last one.
    JSB_METHOD(reset, &Animation::reset),
    /// Stops the named animation's state, or every state with no name or an empty one.
    JSB_OVERLOADS(stop, kStopForms),
    /// Plays the named animation alone, a number of times (-1 or missing: the data's count, 0: for ever); its state.
    JSB_OVERLOADS(play, kPlayForms),
    /// Fades the named animation in over seconds with play times, layer, group and fade-out mode; its new state.
    JSB_OVERLOADS(fadeIn, kFadeInForms),
    /// Plays the named animation from the given time in seconds, a number of times (-1: the data's count); its state.
    JSB_OVERLOADS(gotoAndPlayByTime, kPlayByTimeForms),
    /// Plays the named animation from the given frame index, a number of times (-1: the data's count); its state.
    JSB_OVERLOADS(gotoAndPlayByFrame, kPlayByFrameForms),
    /// Plays the named animation from a progress of 0 to 1, a number of times (-1: the data's count); its state.
    JSB_OVERLOADS(gotoAndPlayByProgress, kPlayByProgressForms),
    /// Shows the named animation stopped at the given time in seconds (default 0); its state.
    JSB_OVERLOADS(gotoAndStopByTime, kStopByTimeForms),
    /// Shows the named animation stopped at the given frame index (default 0); its state.
    JSB_OVERLOADS(gotoAndStopByFrame, kStopByFrameForms),
    /// Shows the named animation stopped at a progress of 0 to 1 (default 0); its state.
    JSB_OVERLOADS(gotoAndStopByProgress, kStopByProgressForms),
    /// The state playing the named animation, or null if it is not playing.
    JSB_METHOD_ON(getState, &stateNamed),
    /// Whether the armature has an animation of the given name.
    JSB_METHOD_ON(hasAnimation, &hasAnimationNamed),
    /// Whether any animation state is playing.
    JSB_METHOD(isPlaying, &Animation::isPlaying),
    /// Whether every animation state has finished all its play times.
    JSB_METHOD(isCompleted, &Animation::isCompleted),
    /// The name of the animation played last, or an empty string.
    JSB_METHOD_ON(getLastAnimationName, &lastAnimationName),
    /// The names of the armature's animations, in the data's order.
    JSB_METHOD_ON(getAnimationNames, &animationNames),
    /// The state of the animation played last, or null.
    JSB_METHOD(getLastAnimationState, &Animation::getLastAnimationState),
};

// ---- animation states -----------------------------------------------------------------------------------------

void fadeOut2(AnimationState *s, float time, bool pause) { s->fadeOut(time, pause); }
void fadeOut1(AnimationState *s, float time) { s->fadeOut(time, true); }
bool containsBoneMask(AnimationState *s, std::string name) { return s->containsBoneMask(name); }
void addBoneMask2(AnimationState *s, std::string name, bool recursive) { s->addBoneMask(name, recursive); }
void addBoneMask1(AnimationState *s, std::string name) { s->addBoneMask(name, true); }
void removeBoneMask2(AnimationState *s, std::string name, bool recursive) { s->removeBoneMask(name, recursive); }
void removeBoneMask1(AnimationState *s, std::string name) { s->removeBoneMask(name, true); }

constexpr Row kFadeOutForms[] = {JSB_FORM_ON(0, &fadeOut2), JSB_FORM_ON(1, &fadeOut1)};
constexpr Row kAddBoneMaskForms[] = {JSB_FORM_ON(0, &addBoneMask2), JSB_FORM_ON(1, &addBoneMask1)};
constexpr Row kRemoveBoneMaskForms[] = {JSB_FORM_ON(0, &removeBoneMask2), JSB_FORM_ON(1, &removeBoneMask1)};

constexpr Row kAnimationStateRows[] = {
    /// Whether the animation's action frames (such as playing child armatures' animations) run.
    JSB_ACCESSOR(actionEnabled, &AnimationState::actionEnabled),
    /// Whether the state adds its pose on top of the lower layers instead of blending by weight.
    JSB_ACCESSOR(additiveBlending, &AnimationState::additiveBlending),
    /// Whether the animation's display frames switch the slots' displays.
    JSB_ACCESSOR(displayControl, &AnimationState::displayControl),
    /// Whether the bones return to their setup pose before this state poses them.
    JSB_ACCESSOR(resetToPose, &AnimationState::resetToPose),
    /// How many times the animation plays; 0 loops for ever.
    JSB_ACCESSOR(playTimes, &AnimationState::playTimes),
    /// The blending layer: higher layers pose the bones first and take weight from lower ones.
    JSB_ACCESSOR(layer, &AnimationState::layer),
    /// How fast this state plays: 1 is normal speed, 0 pauses it, negative plays backwards.
    JSB_ACCESSOR(timeScale, &AnimationState::timeScale),
    /// How much this state contributes to the blended pose, from 0 to 1.
    JSB_ACCESSOR(weight, &AnimationState::weight),
    /// Seconds before the end at which the state fades out by itself; negative for never.
    JSB_ACCESSOR(autoFadeOutTime, &AnimationState::autoFadeOutTime),
    /// The length of the current fade in seconds.
    JSB_ACCESSOR(fadeTotalTime, &AnimationState::fadeTotalTime),
    /// The name of the animation this state plays.
    JSB_ACCESSOR(name, &AnimationState::name),
    /// The fade group: fading in may fade out the other states of the same group.
    JSB_ACCESSOR(group, &AnimationState::group),
    /// The playhead's state bits: 2 the state plays, 1 no fade holds the playhead; it moves only at 3.
    JSB_ACCESSOR(_playheadState, &AnimationState::_playheadState),
    /// The fade's direction: -1 fading in, 0 faded in, 1 fading out.
    JSB_ACCESSOR(_fadeState, &AnimationState::_fadeState),
    /// The fade's progress: -1 not started, 0 running, 1 complete.
    JSB_ACCESSOR(_subFadeState, &AnimationState::_subFadeState),
    /// The start of the played range within the animation, in seconds.
    JSB_ACCESSOR(_position, &AnimationState::_position),
    /// The length of the played range, in seconds.
    JSB_ACCESSOR(_duration, &AnimationState::_duration),
    /// How far the current fade has gone, from 0 to 1.
    JSB_ACCESSOR(_fadeProgress, &AnimationState::_fadeProgress),
    /// The weight the state was given in the last blend, after layers took their share.
    JSB_ACCESSOR(_weightResult, &AnimationState::_weightResult),
    /// The animation data this state plays, or null.
    JSB_ACCESSOR(_animationData, &AnimationState::_animationData),
    /// Moves the fade and the playhead by the passed seconds at the cache frame rate, queueing the state's events.
    JSB_METHOD(advanceTime, &AnimationState::advanceTime),
    /// Lets the playhead move again after stop.
    JSB_METHOD(play, &AnimationState::play),
    /// Holds the playhead where it is; the state keeps its weight.
    JSB_METHOD(stop, &AnimationState::stop),
    /// Fades the state out over seconds; the playhead pauses meanwhile unless the second argument is false.
    JSB_OVERLOADS(fadeOut, kFadeOutForms),
    /// Whether the named bone is in the state's bone mask, the bones it alone poses.
    JSB_METHOD_ON(containsBoneMask, &containsBoneMask),
    /// Adds the named bone to the state's mask, with its descendants unless the second argument is false.
    JSB_OVERLOADS(addBoneMask, kAddBoneMaskForms),
    /// Takes the named bone out of the state's mask, with its descendants unless the second argument is false.
    JSB_OVERLOADS(removeBoneMask, kRemoveBoneMaskForms),
    /// Empties the state's bone mask, so that the state poses every bone again.
    JSB_METHOD(removeAllBoneMask, &AnimationState::removeAllBoneMask),
    /// Whether the state is fading in.
    JSB_METHOD(isFadeIn, &AnimationState::isFadeIn),
    /// Whether the state is fading out.
    JSB_METHOD(isFadeOut, &AnimationState::isFadeOut),
    /// Whether the state has faded in and is not fading out.
    JSB_METHOD(isFadeComplete, &AnimationState::isFadeComplete),
    /// Whether the playhead moves and the play times are not yet used up.
    JSB_METHOD(isPlaying, &AnimationState::isPlaying),
    /// Whether the state has played all its play times.
    JSB_METHOD(isCompleted, &AnimationState::isCompleted),
    /// How many times the animation has played to its end so far.
    JSB_METHOD(getCurrentPlayTimes, &AnimationState::getCurrentPlayTimes),
    /// The length of the played range in seconds.
    JSB_METHOD(getTotalTime, &AnimationState::getTotalTime),
    /// The playhead within the animation, in seconds from its start.
    JSB_METHOD(getCurrentTime, &AnimationState::getCurrentTime),
    /// Moves the playhead to the given seconds from the animation's start, clamped to its length, in the current loop.
    JSB_METHOD(setCurrentTime, &AnimationState::setCurrentTime),
    /// The name of the animation this state plays.
    JSB_METHOD_ON(getName, &nameOf<AnimationState>),
    /// The animation data this state plays, or null.
    JSB_METHOD(getAnimationData, &AnimationState::getAnimationData),
};

} // namespace

DRAGONBONES_CLASS(WorldClock, nullptr, kWorldClockRows);
DRAGONBONES_CLASS(Animation, nullptr, kAnimationRows, kBaseObject);
DRAGONBONES_CLASS(AnimationState, nullptr, kAnimationStateRows, kBaseObject);

} // namespace jsb::dragonbones_unit
