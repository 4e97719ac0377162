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
    JSB_ACCESSOR(time, &WorldClock::time),
    JSB_ACCESSOR(timeScale, &WorldClock::timeScale),
    JSB_METHOD(advanceTime, &WorldClock::advanceTime),
    JSB_METHOD(render, &WorldClock::render),
    JSB_METHOD(clear, &WorldClock::clear),
    JSB_METHOD(getClock, &WorldClock::getClock),
    JSB_METHOD(setClock, &WorldClock::setClock),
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
    JSB_ACCESSOR(timeScale, &Animation::timeScale),
    JSB_METHOD(init, &Animation::init),
    JSB_METHOD(advanceTime, &Animation::advanceTime),
    JSB_METHOD(reset, &Animation::reset),
    JSB_OVERLOADS(stop, kStopForms),
    JSB_OVERLOADS(play, kPlayForms),
    JSB_OVERLOADS(fadeIn, kFadeInForms),
    JSB_OVERLOADS(gotoAndPlayByTime, kPlayByTimeForms),
    JSB_OVERLOADS(gotoAndPlayByFrame, kPlayByFrameForms),
    JSB_OVERLOADS(gotoAndPlayByProgress, kPlayByProgressForms),
    JSB_OVERLOADS(gotoAndStopByTime, kStopByTimeForms),
    JSB_OVERLOADS(gotoAndStopByFrame, kStopByFrameForms),
    JSB_OVERLOADS(gotoAndStopByProgress, kStopByProgressForms),
    JSB_METHOD_ON(getState, &stateNamed),
    JSB_METHOD_ON(hasAnimation, &hasAnimationNamed),
    JSB_METHOD(isPlaying, &Animation::isPlaying),
    JSB_METHOD(isCompleted, &Animation::isCompleted),
    JSB_METHOD_ON(getLastAnimationName, &lastAnimationName),
    JSB_METHOD_ON(getAnimationNames, &animationNames),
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
std::string stateName(AnimationState *s) { return s->getName(); }

constexpr Row kFadeOutForms[] = {JSB_FORM_ON(0, &fadeOut2), JSB_FORM_ON(1, &fadeOut1)};
constexpr Row kAddBoneMaskForms[] = {JSB_FORM_ON(0, &addBoneMask2), JSB_FORM_ON(1, &addBoneMask1)};
constexpr Row kRemoveBoneMaskForms[] = {JSB_FORM_ON(0, &removeBoneMask2), JSB_FORM_ON(1, &removeBoneMask1)};

constexpr Row kAnimationStateRows[] = {
    JSB_ACCESSOR(actionEnabled, &AnimationState::actionEnabled),
    JSB_ACCESSOR(additiveBlending, &AnimationState::additiveBlending),
    JSB_ACCESSOR(displayControl, &AnimationState::displayControl),
    JSB_ACCESSOR(resetToPose, &AnimationState::resetToPose),
    JSB_ACCESSOR(playTimes, &AnimationState::playTimes),
    JSB_ACCESSOR(layer, &AnimationState::layer),
    JSB_ACCESSOR(timeScale, &AnimationState::timeScale),
    JSB_ACCESSOR(weight, &AnimationState::weight),
    JSB_ACCESSOR(autoFadeOutTime, &AnimationState::autoFadeOutTime),
    JSB_ACCESSOR(fadeTotalTime, &AnimationState::fadeTotalTime),
    JSB_ACCESSOR(name, &AnimationState::name),
    JSB_ACCESSOR(group, &AnimationState::group),
    JSB_ACCESSOR(_playheadState, &AnimationState::_playheadState),
    JSB_ACCESSOR(_fadeState, &AnimationState::_fadeState),
    JSB_ACCESSOR(_subFadeState, &AnimationState::_subFadeState),
    JSB_ACCESSOR(_position, &AnimationState::_position),
    JSB_ACCESSOR(_duration, &AnimationState::_duration),
    JSB_ACCESSOR(_fadeProgress, &AnimationState::_fadeProgress),
    JSB_ACCESSOR(_weightResult, &AnimationState::_weightResult),
    JSB_ACCESSOR(_animationData, &AnimationState::_animationData),
    JSB_METHOD(advanceTime, &AnimationState::advanceTime),
    JSB_METHOD(play, &AnimationState::play),
    JSB_METHOD(stop, &AnimationState::stop),
    JSB_OVERLOADS(fadeOut, kFadeOutForms),
    JSB_METHOD_ON(containsBoneMask, &containsBoneMask),
    JSB_OVERLOADS(addBoneMask, kAddBoneMaskForms),
    JSB_OVERLOADS(removeBoneMask, kRemoveBoneMaskForms),
    JSB_METHOD(removeAllBoneMask, &AnimationState::removeAllBoneMask),
    JSB_METHOD(isFadeIn, &AnimationState::isFadeIn),
    JSB_METHOD(isFadeOut, &AnimationState::isFadeOut),
    JSB_METHOD(isFadeComplete, &AnimationState::isFadeComplete),
    JSB_METHOD(isPlaying, &AnimationState::isPlaying),
    JSB_METHOD(isCompleted, &AnimationState::isCompleted),
    JSB_METHOD(getCurrentPlayTimes, &AnimationState::getCurrentPlayTimes),
    JSB_METHOD(getTotalTime, &AnimationState::getTotalTime),
    JSB_METHOD(getCurrentTime, &AnimationState::getCurrentTime),
    JSB_METHOD(setCurrentTime, &AnimationState::setCurrentTime),
    JSB_METHOD_ON(getName, &stateName),
    JSB_METHOD(getAnimationData, &AnimationState::getAnimationData),
};

} // namespace

extern constinit const kit::ClassDef kDefWorldClock =
    kit::classOf<WorldClock>("WorldClock", "WorldClock", nullptr, kWorldClockRows);
extern constinit const kit::ClassDef kDefAnimation =
    kit::classOf<Animation>("Animation", "Animation", nullptr, kAnimationRows, kBaseObject);
extern constinit const kit::ClassDef kDefAnimationState =
    kit::classOf<AnimationState>("AnimationState", "AnimationState", nullptr, kAnimationStateRows, kBaseObject);

} // namespace jsb::dragonbones_unit
