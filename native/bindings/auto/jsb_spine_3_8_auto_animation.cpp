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
    /// The eased fraction for a fraction a of the way, 0 to 1.
    JSB_METHOD(apply, &spine::Interpolation::apply),
    /// The value a fraction a of the way from start to end, eased by the curve.
    JSB_METHOD(interpolate, &spine::Interpolation::interpolate),
};
/// Makes an ease-in-out power curve of the given whole power (2 is quadratic, 3 cubic).
constexpr Row kPowNew = JSB_NEW_EXACT(spine::PowInterpolation, int32_t);
/// Makes an ease-out power curve of the given whole power (2 is quadratic, 3 cubic).
constexpr Row kPowOutNew = JSB_NEW_EXACT(spine::PowOutInterpolation, int32_t);
constexpr Row kPowRows[] = {
    /// The curve's whole power: 2 is quadratic, 3 cubic.
    JSB_ACCESSOR(power, &spine::PowInterpolation::_power),
};
constexpr Row kPowOutRows[] = {
    /// The curve's whole power: 2 is quadratic, 3 cubic.
    JSB_ACCESSOR(power, &spine::PowOutInterpolation::_power),
};

// ---- animations and timelines ---------------------------------------------------------------------------------

/// Makes an animation of a name, an array of script-owned timelines it then owns, and a duration in seconds.
constexpr Row kAnimationNew = JSB_MAKE_EXACT(&makeAnimation);
constexpr Row kAnimationRows[] = {
    /// The animation's name.
    JSB_GETTER(name, &spine::Animation::getName),
    /// A new array of the animation's timelines.
    JSB_GETTER(timelines, &spine::Animation::getTimelines),
    /// The animation's length in seconds, at which a looping animation wraps.
    JSB_PROPERTY(duration, &spine::Animation::getDuration, &spine::Animation::setDuration),
    /// Whether one of the animation's timelines has that property id (see the timelines' getPropertyId).
    JSB_METHOD(hasTimeline, &spine::Animation::hasTimeline),
    /// Poses the skeleton at time (wrapping if loop), mixed by alpha, blend and direction; events is left unchanged.
    JSB_METHOD_ON(apply, &animationApply),
};

constexpr Row kTimelineRows[] = {
    /// Poses the skeleton at time, mixed in by alpha, blend and direction; the events array given stays unchanged.
    JSB_METHOD_ON(apply, &timelineApply),
    /// The id of the property the timeline keys: its kind in the high bits, its bone, slot or constraint index below.
    JSB_METHOD(getPropertyId, &spine::Timeline::getPropertyId),
};
constexpr Row kCurveTimelineRows[] = {
    /// How many frames the timeline has room for.
    JSB_METHOD_AS(getFrameCount, Count, &spine::CurveTimeline::getFrameCount),
    /// Makes the change from the frame to the next one straight-line.
    JSB_METHOD(setLinear, &spine::CurveTimeline::setLinear),
    /// Holds the frame's value until the next frame.
    JSB_METHOD(setStepped, &spine::CurveTimeline::setStepped),
    /// Eases the frame to the next along a bezier from (0, 0) to (1, 1) with controls (cx1, cy1) and (cx2, cy2).
    JSB_METHOD(setCurve, &spine::CurveTimeline::setCurve),
    /// The eased fraction, for a fraction percent (0 to 1) of the way from the frame to the next.
    JSB_METHOD(getCurvePercent, &spine::CurveTimeline::getCurvePercent),
    /// How the frame eases to the next: 0 straight-line, 1 stepped, 2 bezier.
    JSB_METHOD(getCurveType, &spine::CurveTimeline::getCurveType),
};

// A frame's values from an array or a typed array (its bytes taken as the values).
using DeformFrameArgs = Args<Default, Default, SpineNumbers<float>>;
using DrawOrderFrameArgs = Args<Default, Default, SpineNumbers<int>>;

#define SPINE_TIMELINE_NEW(T) constexpr Row k##T##New = JSB_MAKE_EXACT(&makeTimeline<spine::T>)
/// Makes a timeline of frameCount attachment changes; a count below 0 or over 1048576 fails.
SPINE_TIMELINE_NEW(AttachmentTimeline);
/// Makes a timeline of frameCount slot colours; a count below 0 or over 1048576 fails.
SPINE_TIMELINE_NEW(ColorTimeline);
/// Makes a timeline of frameCount mesh vertex offsets; a count below 0 or over 1048576 fails.
SPINE_TIMELINE_NEW(DeformTimeline);
/// Makes a timeline of frameCount draw orders; a count below 0 or over 1048576 fails.
SPINE_TIMELINE_NEW(DrawOrderTimeline);
/// Makes a timeline of frameCount user events; a count below 0 or over 1048576 fails.
SPINE_TIMELINE_NEW(EventTimeline);
/// Makes a timeline of frameCount inverse kinematics settings; a count below 0 or over 1048576 fails.
SPINE_TIMELINE_NEW(IkConstraintTimeline);
/// Makes a timeline of frameCount path constraint mixes; a count below 0 or over 1048576 fails.
SPINE_TIMELINE_NEW(PathConstraintMixTimeline);
/// Makes a timeline of frameCount path constraint positions; a count below 0 or over 1048576 fails.
SPINE_TIMELINE_NEW(PathConstraintPositionTimeline);
/// Makes a timeline of frameCount path constraint spacings; a count below 0 or over 1048576 fails.
SPINE_TIMELINE_NEW(PathConstraintSpacingTimeline);
/// Makes a timeline of frameCount bone translations; a count below 0 or over 1048576 fails.
SPINE_TIMELINE_NEW(TranslateTimeline);
/// Makes a timeline of frameCount light and dark slot colours; a count below 0 or over 1048576 fails.
SPINE_TIMELINE_NEW(TwoColorTimeline);
/// Makes a timeline of frameCount bone rotations; a count below 0 or over 1048576 fails.
SPINE_TIMELINE_NEW(RotateTimeline);
/// Makes a timeline of frameCount bone scales; a count below 0 or over 1048576 fails.
SPINE_TIMELINE_NEW(ScaleTimeline);
/// Makes a timeline of frameCount bone shears; a count below 0 or over 1048576 fails.
SPINE_TIMELINE_NEW(ShearTimeline);
/// Makes a timeline of frameCount transform constraint mixes; a count below 0 or over 1048576 fails.
SPINE_TIMELINE_NEW(TransformConstraintTimeline);
#undef SPINE_TIMELINE_NEW

constexpr Row kAttachmentTimelineRows[] = {
    /// The index of the slot whose attachment the timeline changes.
    SPINE_PROPERTY_AS(slotIndex, Count, &spine::AttachmentTimeline::getSlotIndex,
                      &spine::AttachmentTimeline::setSlotIndex),
    /// A new array of the frames' times, in seconds.
    JSB_GETTER(frames, &spine::AttachmentTimeline::getFrames),
    /// A new array of the attachment name of each frame; null where the frame clears the slot.
    JSB_GETTER(attachmentNames, &spine::AttachmentTimeline::getAttachmentNames),
    /// Sets frame frameIndex to show the named attachment from time in seconds; an index past the frames does nothing.
    JSB_METHOD(setFrame, &spine::AttachmentTimeline::setFrame),
    /// How many frames the timeline has.
    JSB_METHOD_AS(getFrameCount, Count, &spine::AttachmentTimeline::getFrameCount),
};
constexpr Row kColorTimelineRows[] = {
    /// The index of the slot whose colour the timeline keys.
    JSB_PROPERTY(slotIndex, &spine::ColorTimeline::getSlotIndex, &spine::ColorTimeline::setSlotIndex),
    /// A new array of the frames as runs of five numbers: time, red, green, blue, alpha.
    JSB_GETTER(frames, &spine::ColorTimeline::getFrames),
    /// Sets frame frameIndex: from time in seconds, the colour red, green, blue, alpha, each 0 to 1.
    JSB_METHOD(setFrame, &spine::ColorTimeline::setFrame),
};
constexpr Row kDeformTimelineRows[] = {
    /// The index of the slot whose mesh the timeline deforms.
    JSB_PROPERTY(slotIndex, &spine::DeformTimeline::getSlotIndex, &spine::DeformTimeline::setSlotIndex),
    /// A new array of the frames' times, in seconds.
    JSB_GETTER(frames, &spine::DeformTimeline::getFrames),
    /// A new array of each frame's vertex offsets, one array per frame.
    JSB_GETTER(frameVertices, &spine::DeformTimeline::getVertices),
    /// The mesh or other vertex attachment the timeline deforms, or null.
    JSB_GETTER(attachment, &spine::DeformTimeline::getAttachment),
    /// Sets the vertex attachment the timeline deforms; one script owns is kept alive while the timeline shows it.
    JSB_METHOD_ON(setAttachment, &setDeformTimelineAttachment),
    /// Sets frame frameIndex: at time in seconds, the vertex offsets from an array or a typed array of floats.
    JSB_METHOD_WITH(setFrame, Default, DeformFrameArgs, &spine::DeformTimeline::setFrame),
};
constexpr Row kDrawOrderTimelineRows[] = {
    /// A new array of the frames' times, in seconds.
    JSB_GETTER(frames, &spine::DrawOrderTimeline::getFrames),
    /// A new array of each frame's draw order: the slot index drawn at each place, or empty for the setup order.
    JSB_GETTER(drawOrders, &spine::DrawOrderTimeline::getDrawOrders),
    /// How many frames the timeline has.
    JSB_METHOD_AS(getFrameCount, Count, &spine::DrawOrderTimeline::getFrameCount),
    /// Sets frame frameIndex: at time, the slot index drawn at each place (array or int typed array); empty for setup.
    JSB_METHOD_WITH(setFrame, Default, DrawOrderFrameArgs, &spine::DrawOrderTimeline::setFrame),
};
constexpr Row kEventTimelineRows[] = {
    /// A new array of the frames' times, in seconds.
    JSB_GETTER(frames, &spine::EventTimeline::getFrames),
    /// A new array of the event fired at each frame.
    JSB_GETTER(events, &spine::EventTimeline::getEvents),
    /// Sets frame frameIndex to fire the event at its time; the timeline then owns it, so one given before fails.
    JSB_METHOD_ON(setFrame, &setEventFrame),
    /// How many frames the timeline has.
    JSB_METHOD_AS(getFrameCount, Count, &spine::EventTimeline::getFrameCount),
};
constexpr Row kIkConstraintTimelineRows[] = {
    /// Sets frame frameIndex: at time, the mix, softness, bend direction (1 or -1), compress and stretch.
    JSB_METHOD(setFrame, &spine::IkConstraintTimeline::setFrame),
};
constexpr Row kPathConstraintPositionTimelineRows[] = {
    /// Sets frame frameIndex: at time in seconds, the constraint's position along the path.
    JSB_METHOD(setFrame, &spine::PathConstraintPositionTimeline::setFrame),
};
constexpr Row kRotateTimelineRows[] = {
    /// The index of the bone whose rotation the timeline keys.
    JSB_PROPERTY(boneIndex, &spine::RotateTimeline::getBoneIndex, &spine::RotateTimeline::setBoneIndex),
    /// A new array of the frames as pairs: time in seconds, rotation in degrees.
    JSB_GETTER(frames, &spine::RotateTimeline::getFrames),
    /// Sets frame frameIndex: at time in seconds, the rotation in degrees.
    JSB_METHOD(setFrame, &spine::RotateTimeline::setFrame),
};
constexpr Row kTransformConstraintTimelineRows[] = {
    /// Sets frame frameIndex: at time in seconds, the rotate, translate, scale and shear mixes, each 0 to 1.
    JSB_METHOD(setFrame, &spine::TransformConstraintTimeline::setFrame),
};
constexpr Row kTranslateTimelineRows[] = {
    /// Sets frame frameIndex: at time in seconds, the x and y values (a translation, a scale or a shear).
    JSB_METHOD(setFrame, &spine::TranslateTimeline::setFrame),
};
constexpr Row kTwoColorTimelineRows[] = {
    /// The index of the slot whose light and dark colours the timeline keys.
    JSB_PROPERTY(slotIndex, &spine::TwoColorTimeline::getSlotIndex, &spine::TwoColorTimeline::setSlotIndex),
    /// Sets frame frameIndex: at time, light red, green, blue, alpha and dark red, green, blue, each 0 to 1.
    JSB_METHOD(setFrame, &spine::TwoColorTimeline::setFrame),
};

// ---- animation state ------------------------------------------------------------------------------------------

/// Makes mixing data over skeleton data, with a default mix of 0 seconds; null skeleton data fails.
constexpr Row kStateDataNew = JSB_MAKE_EXACT(&makeStateData);
constexpr Row kSetMixForms[] = {
    JSB_FORM(0, static_cast<MixByName>(&spine::AnimationStateData::setMix)),
    JSB_FORM(1, static_cast<MixByObject>(&spine::AnimationStateData::setMix)),
};
constexpr Row kStateDataRows[] = {
    /// The skeleton data whose animations are mixed.
    JSB_GETTER(skeletonData, &spine::AnimationStateData::getSkeletonData),
    /// The crossfade time, in seconds, between two animations with no mix of their own.
    JSB_PROPERTY(defaultMix, &spine::AnimationStateData::getDefaultMix, &spine::AnimationStateData::setDefaultMix),
    /// Sets the crossfade, in seconds, from one animation to another, by names or animation objects.
    JSB_OVERLOADS(setMixWith, kSetMixForms),
    /// The crossfade, in seconds, from the first animation to the second: theirs, else the default mix.
    JSB_METHOD(getMix, &spine::AnimationStateData::getMix),
};

constexpr Row kListenerRows[] = {
    /// Handles a notification: the state, its type (0 start to 5 event), the track entry and the event, or null.
    JSB_METHOD(callback, &spine::AnimationStateListenerObject::callback),
};

/// Makes a track entry that belongs to no state and plays no animation; arguments are ignored.
constexpr Row kTrackEntryNew = JSB_NEW_ANY(spine::TrackEntry);
constexpr Row kTrackEntryRows[] = {
    /// The animation the entry plays, or null.
    JSB_GETTER(animation, &spine::TrackEntry::getAnimation),
    /// The entry queued to play after this one on its track, or null.
    JSB_GETTER(next, &spine::TrackEntry::getNext),
    /// The entry this one is mixing out from, or null when no crossfade is in progress.
    JSB_GETTER(mixingFrom, &spine::TrackEntry::getMixingFrom),
    /// The entry that is mixing this one out, or null.
    JSB_GETTER(mixingTo, &spine::TrackEntry::getMixingTo),
    /// The index of the track the entry plays on.
    JSB_GETTER(trackIndex, &spine::TrackEntry::getTrackIndex),
    /// Whether the animation repeats when it reaches its end.
    JSB_PROPERTY(loop, &spine::TrackEntry::getLoop, &spine::TrackEntry::setLoop),
    /// When true, the previous entry stays fully applied under this one while mixing, instead of fading out.
    JSB_PROPERTY(holdPrevious, &spine::TrackEntry::getHoldPrevious, &spine::TrackEntry::setHoldPrevious),
    /// The mix fraction, 0 to 1, below which an entry mixing out still fires its user events.
    JSB_PROPERTY(eventThreshold, &spine::TrackEntry::getEventThreshold, &spine::TrackEntry::setEventThreshold),
    /// The mix fraction, 0 to 1, below which an entry mixing out still changes attachments.
    JSB_PROPERTY(attachmentThreshold, &spine::TrackEntry::getAttachmentThreshold,
                 &spine::TrackEntry::setAttachmentThreshold),
    /// The mix fraction, 0 to 1, below which an entry mixing out still changes the draw order.
    JSB_PROPERTY(drawOrderThreshold, &spine::TrackEntry::getDrawOrderThreshold,
                 &spine::TrackEntry::setDrawOrderThreshold),
    /// The time, in seconds into the animation, at which play starts.
    JSB_PROPERTY(animationStart, &spine::TrackEntry::getAnimationStart, &spine::TrackEntry::setAnimationStart),
    /// The time, in seconds into the animation, at which play ends or loops.
    JSB_PROPERTY(animationEnd, &spine::TrackEntry::getAnimationEnd, &spine::TrackEntry::setAnimationEnd),
    /// The animation time, in seconds, the entry was last applied at; events after it fire next.
    JSB_PROPERTY(animationLast, &spine::TrackEntry::getAnimationLast, &spine::TrackEntry::setAnimationLast),
    /// The seconds a queued entry waits, after the previous entry, before it starts.
    JSB_PROPERTY(delay, &spine::TrackEntry::getDelay, &spine::TrackEntry::setDelay),
    /// The seconds the entry has played, scaled by its time scale.
    JSB_PROPERTY(trackTime, &spine::TrackEntry::getTrackTime, &spine::TrackEntry::setTrackTime),
    /// The track time, in seconds, at which the entry stops being applied.
    JSB_PROPERTY(trackEnd, &spine::TrackEntry::getTrackEnd, &spine::TrackEntry::setTrackEnd),
    /// The factor by which the entry scales the time it is advanced by; 1 is normal speed.
    JSB_PROPERTY(timeScale, &spine::TrackEntry::getTimeScale, &spine::TrackEntry::setTimeScale),
    /// How much, 0 to 1, the entry's animation is mixed into the pose.
    JSB_PROPERTY(alpha, &spine::TrackEntry::getAlpha, &spine::TrackEntry::setAlpha),
    /// The seconds since the crossfade into this entry began.
    JSB_PROPERTY(mixTime, &spine::TrackEntry::getMixTime, &spine::TrackEntry::setMixTime),
    /// The seconds the crossfade into this entry lasts; 0 for none.
    JSB_PROPERTY(mixDuration, &spine::TrackEntry::getMixDuration, &spine::TrackEntry::setMixDuration),
    /// How the entry's pose mixes in: 0 setup, 1 first, 2 replace, 3 add.
    JSB_PROPERTY(mixBlend, &spine::TrackEntry::getMixBlend, &spine::TrackEntry::setMixBlend),
    /// The time, in seconds into the animation, the entry is at now (wrapped when looping).
    JSB_METHOD(getAnimationTime, &spine::TrackEntry::getAnimationTime),
    /// Whether the track time has reached the animation's length (from start to end).
    JSB_METHOD(isComplete, &spine::TrackEntry::isComplete),
    /// Forgets the rotation directions kept for crossfades, so that the next mix takes the shortest way.
    JSB_METHOD(resetRotationDirections, &spine::TrackEntry::resetRotationDirections),
};

constexpr Row kQueueEntryForms[] = {
    JSB_NEW(0, spine::EventQueueEntry, spine::EventType, spine::TrackEntry *),
    JSB_NEW(1, spine::EventQueueEntry, spine::EventType, spine::TrackEntry *, spine::Event *),
};
/// Makes a notification record of a type, a track entry and, optionally, an event.
constexpr Row kQueueEntryNew = JSB_CONSTRUCTORS(kQueueEntryForms);
constexpr Row kQueueEntryRows[] = {
    /// The notification's type: 0 start, 1 interrupt, 2 end, 3 complete, 4 dispose, 5 event.
    JSB_ACCESSOR(_type, &spine::EventQueueEntry::_type),
    /// The track entry the notification is about, or null.
    JSB_ACCESSOR(_entry, &spine::EventQueueEntry::_entry),
    /// The user event of an event notification, or null.
    JSB_ACCESSOR(_event, &spine::EventQueueEntry::_event),
};

/// Makes an animation state over mixing data, with no tracks; null data fails.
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
    /// The mixing data the state uses.
    JSB_GETTER(data, &spine::AnimationState::getData),
    /// A new array of the entry playing on each track, null for an empty track.
    JSB_GETTER(tracks, &spine::AnimationState::getTracks),
    /// The factor by which the state scales the time it is advanced by; 1 is normal speed.
    JSB_PROPERTY(timeScale, &spine::AnimationState::getTimeScale, &spine::AnimationState::setTimeScale),
    /// Advances every track by delta seconds, times the state's and each entry's time scale.
    JSB_METHOD(update, &spine::AnimationState::update),
    /// Stops every track, leaving the skeleton posed as it is.
    JSB_METHOD(clearTracks, &spine::AnimationState::clearTracks),
    /// Stops the track trackIndex, leaving the skeleton posed as it is.
    JSB_METHOD(clearTrack, &spine::AnimationState::clearTrack),
    /// Plays an animation, by name or object, now on track trackIndex, looping or not; the new entry, or null.
    JSB_OVERLOADS(setAnimation, kSetAnimationForms),
    /// Queues an animation, by name or object, on the track after delay seconds; its entry, or null.
    JSB_OVERLOADS(addAnimation, kAddAnimationForms),
    /// Fades track trackIndex out to the setup pose over mixDuration seconds; the new entry.
    JSB_METHOD(setEmptyAnimation, &spine::AnimationState::setEmptyAnimation),
    /// Queues a fade of the track to the setup pose over mixDuration seconds, after delay seconds; its entry.
    JSB_METHOD(addEmptyAnimation, &spine::AnimationState::addEmptyAnimation),
    /// Fades every track out to the setup pose over mixDuration seconds.
    JSB_METHOD(setEmptyAnimations, &spine::AnimationState::setEmptyAnimations),
    /// The entry playing now on track trackIndex, or null.
    JSB_METHOD(getCurrent, &spine::AnimationState::getCurrent),
    /// Holds notifications back instead of delivering them as they come.
    JSB_METHOD(disableQueue, &spine::AnimationState::disableQueue),
    /// Delivers notifications again as they come.
    JSB_METHOD(enableQueue, &spine::AnimationState::enableQueue),
    /// Poses the skeleton with every track; false when no track was applied.
    JSB_METHOD(apply, &spine::AnimationState::apply),
};

// ---- events ---------------------------------------------------------------------------------------------------

/// Makes the data of a user event of that name, with int and float values 0, an empty string, volume 1, balance 0.
constexpr Row kEventDataNew = JSB_NEW_EXACT(spine::EventData, spine::String);
constexpr Row kEventDataRows[] = {
    /// The event's name.
    JSB_GETTER(name, &spine::EventData::getName),
    /// The integer value the event fires with unless a key gives its own.
    JSB_PROPERTY(intValue, &spine::EventData::getIntValue, &spine::EventData::setIntValue),
    /// The float value the event fires with unless a key gives its own.
    JSB_PROPERTY(floatValue, &spine::EventData::getFloatValue, &spine::EventData::setFloatValue),
    /// The string value the event fires with unless a key gives its own.
    JSB_PROPERTY(stringValue, &spine::EventData::getStringValue, &spine::EventData::setStringValue),
    /// The volume, 0 to 1, of the event's audio.
    JSB_PROPERTY(volume, &spine::EventData::getVolume, &spine::EventData::setVolume),
    /// The stereo balance of the event's audio, -1 left to 1 right.
    JSB_PROPERTY(balance, &spine::EventData::getBalance, &spine::EventData::setBalance),
    /// The path of the audio file the event plays, or empty for none.
    JSB_PROPERTY(audioPath, &spine::EventData::getAudioPath, &spine::EventData::setAudioPath),
};

/// Makes a fired event at time in seconds of the given event data, with values 0, string null, volume 1, balance 0.
constexpr Row kEventNew = JSB_MAKE_EXACT(&makeEvent);
constexpr Row kEventRows[] = {
    /// The event data the event was fired from.
    JSB_GETTER(data, &spine::Event::getData),
    /// The integer value the event fired with.
    JSB_PROPERTY(intValue, &spine::Event::getIntValue, &spine::Event::setIntValue),
    /// The float value the event fired with.
    JSB_PROPERTY(floatValue, &spine::Event::getFloatValue, &spine::Event::setFloatValue),
    /// The string value the event fired with.
    JSB_PROPERTY(stringValue, &spine::Event::getStringValue, &spine::Event::setStringValue),
    /// The animation time, in seconds, at which the event fired.
    JSB_GETTER(time, &spine::Event::getTime),
    /// The volume, 0 to 1, of the event's audio.
    JSB_PROPERTY(volume, &spine::Event::getVolume, &spine::Event::setVolume),
    /// The stereo balance of the event's audio, -1 left to 1 right.
    JSB_PROPERTY(balance, &spine::Event::getBalance, &spine::Event::setBalance),
};


} // namespace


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


} // namespace jsb::spine_unit
