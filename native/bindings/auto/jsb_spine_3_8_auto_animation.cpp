// The animation classes of the Spine unit: animations and their timelines, the interpolations, the animation
// state with its data, track entries and events.

#include "bindings/auto/jsb_spine_classes.h"

namespace jsb::spine_unit {
namespace {

using namespace jsb::kit; // NOLINT(google-build-using-namespace): rows are written in the kit's terms

// ---- adapters over members that take event lists by pointer or choose among overloads --------------------------

// The events given are copied into a list of the call's own, which the runtime may add to; the script array is
// left as it was.
void animationApply(spine::Animation *self, spine::Skeleton &skeleton, float lastTime, float time, bool loop,
                    SpineEvents events, float alpha, spine::MixBlend blend, spine::MixDirection direction) {
    self->apply(skeleton, lastTime, time, loop, &events.events, alpha, blend, direction);
}
void timelineApply(spine::Timeline *self, spine::Skeleton &skeleton, float lastTime, float time, SpineEvents events,
                   float alpha, spine::MixBlend blend, spine::MixDirection direction) {
    self->apply(skeleton, lastTime, time, &events.events, alpha, blend, direction);
}

// A timeline's attachment is compared with what slots show and asked for its id: one script owns is kept alive
// while the timeline points at it.
void setDeformTimelineAttachment(spine::DeformTimeline *timeline, spine::VertexAttachment *attachment) {
    timeline->setAttachment(attachment);
    holdFor(dynamic_cast<void *>(timeline), Holding::TimelineAttachment,
            attachment ? dynamic_cast<void *>(attachment) : nullptr);
}

// The script side's animation made from a name, timelines and a duration: the animation takes the timelines and
// deletes them, so each must be one script owns (not the runtime's, not given to another animation), given once.
spine::Animation *makeAnimation(spine::String name, spine::Vector<spine::Timeline *> timelines, float duration) {
    for (size_t i = 0; i < timelines.size(); ++i) {
        if (!timelines[i] || !ownedByScript(dynamic_cast<void *>(timelines[i]))) return nullptr;
        for (size_t j = 0; j < i; ++j) {
            if (timelines[j] == timelines[i]) return nullptr;
        }
    }
    auto *animation = new spine::Animation(name, timelines, duration);
    for (size_t i = 0; i < timelines.size(); ++i) handOverToRuntime(timelines[i]);
    return animation;
}

// A state and its data work on what they are given: none is refused rather than reached later.
// Each keeps what it was made over.
spine::AnimationStateData *makeStateData(spine::SkeletonData *data) {
    if (!data) return nullptr;
    auto *made = new spine::AnimationStateData(data);
    holdMadeOver(made, {data});
    return made;
}
spine::AnimationState *makeState(spine::AnimationStateData *data) {
    if (!data) return nullptr;
    auto *made = new spine::AnimationState(data);
    holdMadeOver(made, {data});
    return made;
}
spine::Event *makeEvent(float time, const spine::EventData &data) {
    auto *made = new spine::Event(time, data);
    holdMadeOver(made, {const_cast<spine::EventData *>(&data)});
    return made;
}


// A timeline's frames are allocated up front: a negative or absurd count is refused, not allocated.
constexpr int32_t kMaxFrames = 1 << 20;
template <typename T>
T *makeTimeline(int32_t frameCount) {
    return frameCount >= 0 && frameCount <= kMaxFrames ? new T(frameCount) : nullptr;
}

// The three members with a form by animation name and one by animation object: the name form is tried first, and
// any value that is no string (an animation object among them) fails its conversion, writes that form's lines and
// goes on to the object form.
using ByName = spine::TrackEntry *(spine::AnimationState::*)(size_t, const spine::String &, bool);
using ByObject = spine::TrackEntry *(spine::AnimationState::*)(size_t, spine::Animation *, bool);
using AddByName = spine::TrackEntry *(spine::AnimationState::*)(size_t, const spine::String &, bool, float);
using AddByObject = spine::TrackEntry *(spine::AnimationState::*)(size_t, spine::Animation *, bool, float);
using MixByName = void (spine::AnimationStateData::*)(const spine::String &, const spine::String &, float);
using MixByObject = void (spine::AnimationStateData::*)(spine::Animation *, spine::Animation *, float);

// An event timeline deletes its events: the event it takes stops being the script's.
void setEventFrame(spine::EventTimeline *timeline, size_t frame, SpineOwnedEvent given) {
    timeline->setFrame(frame, given.event);
    const spine::Vector<spine::Event *> &events = timeline->getEvents();
    if (given.event && frame < events.size() && events[frame] == given.event) handOverToRuntime(given.event);
}

// ---- interpolations -------------------------------------------------------------------------------------------

constexpr Row kInterpolationRows[] = {
    JSB_METHOD(apply, &spine::Interpolation::apply),
    JSB_METHOD(interpolate, &spine::Interpolation::interpolate),
};
constexpr Row kPowNew = JSB_NEW_EXACT(spine::PowInterpolation, int32_t);
constexpr Row kPowOutNew = JSB_NEW_EXACT(spine::PowOutInterpolation, int32_t);
constexpr Row kPowRows[] = {
    JSB_ACCESSOR(power, &spine::PowInterpolation::_power),
};
constexpr Row kPowOutRows[] = {
    JSB_ACCESSOR(power, &spine::PowOutInterpolation::_power),
};

// ---- animations and timelines ---------------------------------------------------------------------------------

constexpr Row kAnimationNew = JSB_MAKE_EXACT(&makeAnimation);
constexpr Row kAnimationRows[] = {
    JSB_GETTER(name, &spine::Animation::getName),
    JSB_GETTER(timelines, &spine::Animation::getTimelines),
    JSB_PROPERTY(duration, &spine::Animation::getDuration, &spine::Animation::setDuration),
    JSB_METHOD(hasTimeline, &spine::Animation::hasTimeline),
    JSB_METHOD_ON(apply, &animationApply),
};

constexpr Row kTimelineRows[] = {
    JSB_METHOD_ON(apply, &timelineApply),
    JSB_METHOD(getPropertyId, &spine::Timeline::getPropertyId),
};
constexpr Row kCurveTimelineRows[] = {
    JSB_METHOD_AS(getFrameCount, Count, &spine::CurveTimeline::getFrameCount),
    JSB_METHOD(setLinear, &spine::CurveTimeline::setLinear),
    JSB_METHOD(setStepped, &spine::CurveTimeline::setStepped),
    JSB_METHOD(setCurve, &spine::CurveTimeline::setCurve),
    JSB_METHOD(getCurvePercent, &spine::CurveTimeline::getCurvePercent),
    JSB_METHOD(getCurveType, &spine::CurveTimeline::getCurveType),
};

// A frame's values from an array or a typed array (its bytes taken as the values).
using DeformFrameArgs = Args<Default, Default, SpineNumbers<float>>;
using DrawOrderFrameArgs = Args<Default, Default, SpineNumbers<int>>;

#define SPINE_TIMELINE_NEW(T) constexpr Row k##T##New = JSB_MAKE_EXACT(&makeTimeline<spine::T>)
SPINE_TIMELINE_NEW(AttachmentTimeline);
SPINE_TIMELINE_NEW(ColorTimeline);
SPINE_TIMELINE_NEW(DeformTimeline);
SPINE_TIMELINE_NEW(DrawOrderTimeline);
SPINE_TIMELINE_NEW(EventTimeline);
SPINE_TIMELINE_NEW(IkConstraintTimeline);
SPINE_TIMELINE_NEW(PathConstraintMixTimeline);
SPINE_TIMELINE_NEW(PathConstraintPositionTimeline);
SPINE_TIMELINE_NEW(PathConstraintSpacingTimeline);
SPINE_TIMELINE_NEW(TranslateTimeline);
SPINE_TIMELINE_NEW(TwoColorTimeline);
SPINE_TIMELINE_NEW(RotateTimeline);
SPINE_TIMELINE_NEW(ScaleTimeline);
SPINE_TIMELINE_NEW(ShearTimeline);
SPINE_TIMELINE_NEW(TransformConstraintTimeline);
#undef SPINE_TIMELINE_NEW

constexpr Row kAttachmentTimelineRows[] = {
    SPINE_PROPERTY_AS(slotIndex, Count, &spine::AttachmentTimeline::getSlotIndex,
                      &spine::AttachmentTimeline::setSlotIndex),
    JSB_GETTER(frames, &spine::AttachmentTimeline::getFrames),
    JSB_GETTER(attachmentNames, &spine::AttachmentTimeline::getAttachmentNames),
    JSB_METHOD(setFrame, &spine::AttachmentTimeline::setFrame),
    JSB_METHOD_AS(getFrameCount, Count, &spine::AttachmentTimeline::getFrameCount),
};
constexpr Row kColorTimelineRows[] = {
    JSB_PROPERTY(slotIndex, &spine::ColorTimeline::getSlotIndex, &spine::ColorTimeline::setSlotIndex),
    JSB_GETTER(frames, &spine::ColorTimeline::getFrames),
    JSB_METHOD(setFrame, &spine::ColorTimeline::setFrame),
};
constexpr Row kDeformTimelineRows[] = {
    JSB_PROPERTY(slotIndex, &spine::DeformTimeline::getSlotIndex, &spine::DeformTimeline::setSlotIndex),
    JSB_GETTER(frames, &spine::DeformTimeline::getFrames),
    JSB_GETTER(frameVertices, &spine::DeformTimeline::getVertices),
    JSB_GETTER(attachment, &spine::DeformTimeline::getAttachment),
    JSB_METHOD_ON(setAttachment, &setDeformTimelineAttachment),
    JSB_METHOD_WITH(setFrame, Default, DeformFrameArgs, &spine::DeformTimeline::setFrame),
};
constexpr Row kDrawOrderTimelineRows[] = {
    JSB_GETTER(frames, &spine::DrawOrderTimeline::getFrames),
    JSB_GETTER(drawOrders, &spine::DrawOrderTimeline::getDrawOrders),
    JSB_METHOD_AS(getFrameCount, Count, &spine::DrawOrderTimeline::getFrameCount),
    JSB_METHOD_WITH(setFrame, Default, DrawOrderFrameArgs, &spine::DrawOrderTimeline::setFrame),
};
constexpr Row kEventTimelineRows[] = {
    JSB_GETTER(frames, &spine::EventTimeline::getFrames),
    JSB_GETTER(events, &spine::EventTimeline::getEvents),
    JSB_METHOD_ON(setFrame, &setEventFrame),
    JSB_METHOD_AS(getFrameCount, Count, &spine::EventTimeline::getFrameCount),
};
constexpr Row kIkConstraintTimelineRows[] = {
    JSB_METHOD(setFrame, &spine::IkConstraintTimeline::setFrame),
};
constexpr Row kPathConstraintPositionTimelineRows[] = {
    JSB_METHOD(setFrame, &spine::PathConstraintPositionTimeline::setFrame),
};
constexpr Row kRotateTimelineRows[] = {
    JSB_PROPERTY(boneIndex, &spine::RotateTimeline::getBoneIndex, &spine::RotateTimeline::setBoneIndex),
    JSB_GETTER(frames, &spine::RotateTimeline::getFrames),
    JSB_METHOD(setFrame, &spine::RotateTimeline::setFrame),
};
constexpr Row kTransformConstraintTimelineRows[] = {
    JSB_METHOD(setFrame, &spine::TransformConstraintTimeline::setFrame),
};
constexpr Row kTranslateTimelineRows[] = {
    JSB_METHOD(setFrame, &spine::TranslateTimeline::setFrame),
};
constexpr Row kTwoColorTimelineRows[] = {
    JSB_PROPERTY(slotIndex, &spine::TwoColorTimeline::getSlotIndex, &spine::TwoColorTimeline::setSlotIndex),
    JSB_METHOD(setFrame, &spine::TwoColorTimeline::setFrame),
};

// ---- animation state ------------------------------------------------------------------------------------------

constexpr Row kStateDataNew = JSB_MAKE_EXACT(&makeStateData);
constexpr Row kSetMixForms[] = {
    JSB_FORM(0, static_cast<MixByName>(&spine::AnimationStateData::setMix)),
    JSB_FORM(1, static_cast<MixByObject>(&spine::AnimationStateData::setMix)),
};
constexpr Row kStateDataRows[] = {
    JSB_GETTER(skeletonData, &spine::AnimationStateData::getSkeletonData),
    JSB_PROPERTY(defaultMix, &spine::AnimationStateData::getDefaultMix, &spine::AnimationStateData::setDefaultMix),
    JSB_OVERLOADS(setMixWith, kSetMixForms),
    JSB_METHOD(getMix, &spine::AnimationStateData::getMix),
};

constexpr Row kListenerRows[] = {
    JSB_METHOD(callback, &spine::AnimationStateListenerObject::callback),
};

constexpr Row kTrackEntryNew = JSB_NEW_ANY(spine::TrackEntry);
constexpr Row kTrackEntryRows[] = {
    JSB_GETTER(animation, &spine::TrackEntry::getAnimation),
    JSB_GETTER(next, &spine::TrackEntry::getNext),
    JSB_GETTER(mixingFrom, &spine::TrackEntry::getMixingFrom),
    JSB_GETTER(mixingTo, &spine::TrackEntry::getMixingTo),
    JSB_GETTER(trackIndex, &spine::TrackEntry::getTrackIndex),
    JSB_PROPERTY(loop, &spine::TrackEntry::getLoop, &spine::TrackEntry::setLoop),
    JSB_PROPERTY(holdPrevious, &spine::TrackEntry::getHoldPrevious, &spine::TrackEntry::setHoldPrevious),
    JSB_PROPERTY(eventThreshold, &spine::TrackEntry::getEventThreshold, &spine::TrackEntry::setEventThreshold),
    JSB_PROPERTY(attachmentThreshold, &spine::TrackEntry::getAttachmentThreshold,
                 &spine::TrackEntry::setAttachmentThreshold),
    JSB_PROPERTY(drawOrderThreshold, &spine::TrackEntry::getDrawOrderThreshold,
                 &spine::TrackEntry::setDrawOrderThreshold),
    JSB_PROPERTY(animationStart, &spine::TrackEntry::getAnimationStart, &spine::TrackEntry::setAnimationStart),
    JSB_PROPERTY(animationEnd, &spine::TrackEntry::getAnimationEnd, &spine::TrackEntry::setAnimationEnd),
    JSB_PROPERTY(animationLast, &spine::TrackEntry::getAnimationLast, &spine::TrackEntry::setAnimationLast),
    JSB_PROPERTY(delay, &spine::TrackEntry::getDelay, &spine::TrackEntry::setDelay),
    JSB_PROPERTY(trackTime, &spine::TrackEntry::getTrackTime, &spine::TrackEntry::setTrackTime),
    JSB_PROPERTY(trackEnd, &spine::TrackEntry::getTrackEnd, &spine::TrackEntry::setTrackEnd),
    JSB_PROPERTY(timeScale, &spine::TrackEntry::getTimeScale, &spine::TrackEntry::setTimeScale),
    JSB_PROPERTY(alpha, &spine::TrackEntry::getAlpha, &spine::TrackEntry::setAlpha),
    JSB_PROPERTY(mixTime, &spine::TrackEntry::getMixTime, &spine::TrackEntry::setMixTime),
    JSB_PROPERTY(mixDuration, &spine::TrackEntry::getMixDuration, &spine::TrackEntry::setMixDuration),
    JSB_PROPERTY(mixBlend, &spine::TrackEntry::getMixBlend, &spine::TrackEntry::setMixBlend),
    JSB_METHOD(getAnimationTime, &spine::TrackEntry::getAnimationTime),
    JSB_METHOD(isComplete, &spine::TrackEntry::isComplete),
    JSB_METHOD(resetRotationDirections, &spine::TrackEntry::resetRotationDirections),
};

constexpr Row kQueueEntryForms[] = {
    JSB_NEW(0, spine::EventQueueEntry, spine::EventType, spine::TrackEntry *),
    JSB_NEW(1, spine::EventQueueEntry, spine::EventType, spine::TrackEntry *, spine::Event *),
};
constexpr Row kQueueEntryNew = JSB_CONSTRUCTORS(kQueueEntryForms);
constexpr Row kQueueEntryRows[] = {
    JSB_ACCESSOR(_type, &spine::EventQueueEntry::_type),
    JSB_ACCESSOR(_entry, &spine::EventQueueEntry::_entry),
    JSB_ACCESSOR(_event, &spine::EventQueueEntry::_event),
};

constexpr Row kStateNew = JSB_MAKE_EXACT(&makeState);
constexpr Row kSetAnimationForms[] = {
    JSB_FORM(0, static_cast<ByName>(&spine::AnimationState::setAnimation)),
    JSB_FORM(1, static_cast<ByObject>(&spine::AnimationState::setAnimation)),
};
constexpr Row kAddAnimationForms[] = {
    JSB_FORM(0, static_cast<AddByName>(&spine::AnimationState::addAnimation)),
    JSB_FORM(1, static_cast<AddByObject>(&spine::AnimationState::addAnimation)),
};
constexpr Row kStateRows[] = {
    JSB_GETTER(data, &spine::AnimationState::getData),
    JSB_GETTER(tracks, &spine::AnimationState::getTracks),
    JSB_PROPERTY(timeScale, &spine::AnimationState::getTimeScale, &spine::AnimationState::setTimeScale),
    JSB_METHOD(update, &spine::AnimationState::update),
    JSB_METHOD(clearTracks, &spine::AnimationState::clearTracks),
    JSB_METHOD(clearTrack, &spine::AnimationState::clearTrack),
    JSB_OVERLOADS(setAnimation, kSetAnimationForms),
    JSB_OVERLOADS(addAnimation, kAddAnimationForms),
    JSB_METHOD(setEmptyAnimation, &spine::AnimationState::setEmptyAnimation),
    JSB_METHOD(addEmptyAnimation, &spine::AnimationState::addEmptyAnimation),
    JSB_METHOD(setEmptyAnimations, &spine::AnimationState::setEmptyAnimations),
    JSB_METHOD(getCurrent, &spine::AnimationState::getCurrent),
    JSB_METHOD(disableQueue, &spine::AnimationState::disableQueue),
    JSB_METHOD(enableQueue, &spine::AnimationState::enableQueue),
    JSB_METHOD(apply, &spine::AnimationState::apply),
};

// ---- events ---------------------------------------------------------------------------------------------------

constexpr Row kEventDataNew = JSB_NEW_EXACT(spine::EventData, spine::String);
constexpr Row kEventDataRows[] = {
    JSB_GETTER(name, &spine::EventData::getName),
    JSB_PROPERTY(intValue, &spine::EventData::getIntValue, &spine::EventData::setIntValue),
    JSB_PROPERTY(floatValue, &spine::EventData::getFloatValue, &spine::EventData::setFloatValue),
    JSB_PROPERTY(stringValue, &spine::EventData::getStringValue, &spine::EventData::setStringValue),
    JSB_PROPERTY(volume, &spine::EventData::getVolume, &spine::EventData::setVolume),
    JSB_PROPERTY(balance, &spine::EventData::getBalance, &spine::EventData::setBalance),
    JSB_PROPERTY(audioPath, &spine::EventData::getAudioPath, &spine::EventData::setAudioPath),
};

constexpr Row kEventNew = JSB_MAKE_EXACT(&makeEvent);
constexpr Row kEventRows[] = {
    JSB_GETTER(data, &spine::Event::getData),
    JSB_PROPERTY(intValue, &spine::Event::getIntValue, &spine::Event::setIntValue),
    JSB_PROPERTY(floatValue, &spine::Event::getFloatValue, &spine::Event::setFloatValue),
    JSB_PROPERTY(stringValue, &spine::Event::getStringValue, &spine::Event::setStringValue),
    JSB_GETTER(time, &spine::Event::getTime),
    JSB_PROPERTY(volume, &spine::Event::getVolume, &spine::Event::setVolume),
    JSB_PROPERTY(balance, &spine::Event::getBalance, &spine::Event::setBalance),
};


} // namespace

#define SPINE_CLASS(Id, T, ctor, rows, parent) \
    extern constinit const kit::ClassDef kDef##Id = kit::classOf<spine::T>(#Id, #T, ctor, rows, parent)
#define SPINE_BARE(Id, T, ctor, parent) \
    extern constinit const kit::ClassDef kDef##Id = kit::classOf<spine::T>(#Id, #T, ctor, parent)

SPINE_CLASS(Interpolation, Interpolation, nullptr, kInterpolationRows, -1);
SPINE_CLASS(PowInterpolation, PowInterpolation, &kPowNew, kPowRows, kInterpolation);
SPINE_CLASS(PowOutInterpolation, PowOutInterpolation, &kPowOutNew, kPowOutRows, kInterpolation);
SPINE_CLASS(Timeline, Timeline, nullptr, kTimelineRows, -1);
SPINE_CLASS(Animation, Animation, &kAnimationNew, kAnimationRows, -1);
SPINE_CLASS(AnimationStateListenerObject, AnimationStateListenerObject, nullptr, kListenerRows, -1);
SPINE_CLASS(TrackEntry, TrackEntry, &kTrackEntryNew, kTrackEntryRows, -1);
SPINE_CLASS(EventQueueEntry, EventQueueEntry, &kQueueEntryNew, kQueueEntryRows, -1);
SPINE_BARE(EventQueue, EventQueue, nullptr, -1);
SPINE_CLASS(AnimationState, AnimationState, &kStateNew, kStateRows, -1);
SPINE_CLASS(AnimationStateData, AnimationStateData, &kStateDataNew, kStateDataRows, -1);
SPINE_CLASS(AttachmentTimeline, AttachmentTimeline, &kAttachmentTimelineNew, kAttachmentTimelineRows, kTimeline);
SPINE_CLASS(CurveTimeline, CurveTimeline, nullptr, kCurveTimelineRows, kTimeline);
SPINE_CLASS(ColorTimeline, ColorTimeline, &kColorTimelineNew, kColorTimelineRows, kCurveTimeline);
SPINE_CLASS(DeformTimeline, DeformTimeline, &kDeformTimelineNew, kDeformTimelineRows, kCurveTimeline);
SPINE_CLASS(DrawOrderTimeline, DrawOrderTimeline, &kDrawOrderTimelineNew, kDrawOrderTimelineRows, kTimeline);
SPINE_CLASS(Event, Event, &kEventNew, kEventRows, -1);
SPINE_CLASS(EventData, EventData, &kEventDataNew, kEventDataRows, -1);
SPINE_CLASS(EventTimeline, EventTimeline, &kEventTimelineNew, kEventTimelineRows, kTimeline);
SPINE_CLASS(IkConstraintTimeline, IkConstraintTimeline, &kIkConstraintTimelineNew, kIkConstraintTimelineRows,
            kCurveTimeline);
SPINE_BARE(PathConstraintMixTimeline, PathConstraintMixTimeline, &kPathConstraintMixTimelineNew, kCurveTimeline);
SPINE_CLASS(PathConstraintPositionTimeline, PathConstraintPositionTimeline, &kPathConstraintPositionTimelineNew,
            kPathConstraintPositionTimelineRows, kCurveTimeline);
SPINE_BARE(PathConstraintSpacingTimeline, PathConstraintSpacingTimeline, &kPathConstraintSpacingTimelineNew,
           kPathConstraintPositionTimeline);
SPINE_CLASS(TranslateTimeline, TranslateTimeline, &kTranslateTimelineNew, kTranslateTimelineRows, kCurveTimeline);
SPINE_CLASS(TwoColorTimeline, TwoColorTimeline, &kTwoColorTimelineNew, kTwoColorTimelineRows, kCurveTimeline);
SPINE_CLASS(RotateTimeline, RotateTimeline, &kRotateTimelineNew, kRotateTimelineRows, kCurveTimeline);
SPINE_BARE(ScaleTimeline, ScaleTimeline, &kScaleTimelineNew, kTranslateTimeline);
SPINE_BARE(ShearTimeline, ShearTimeline, &kShearTimelineNew, kTranslateTimeline);
SPINE_CLASS(TransformConstraintTimeline, TransformConstraintTimeline, &kTransformConstraintTimelineNew,
            kTransformConstraintTimelineRows, kCurveTimeline);

#undef SPINE_BARE
#undef SPINE_CLASS

} // namespace jsb::spine_unit
