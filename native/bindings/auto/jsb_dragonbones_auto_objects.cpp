// The base and data classes of the DragonBones unit: the value records (rectangles, transforms, matrices, blend
// states, bone poses), the pooled-object root and the transform base of bones and slots, events, timelines and
// animation data.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Log.h"
#include "bindings/auto/jsb_dragonbones_classes.h"

namespace jsb::kit {

bool Conv<UserWord>::from(const se::Value &v, void *&out) {
    if (v.isNumber() || v.isBigInt()) {
        out = reinterpret_cast<void *>(static_cast<intptr_t>(valueToInt64(v)));
        return true;
    }
    if (v.isObject()) {
        out = v.asObject()->nativePointer();
        return true;
    }
    qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to void *\n");
    return false;
}

bool Conv<UserWord>::to(void *value, se::Value &out) {
    if (!value) {
        out.assignUndefined();
    } else {
        out.assignInt64(static_cast<int64_t>(reinterpret_cast<intptr_t>(value)));
    }
    return true;
}

bool Conv<Unclassed>::to(const void *value, se::Value &out) {
    return HeldObjectConv::to(value ? findWrapper(const_cast<void *>(value), nullptr) : nullptr, out);
}

} // namespace jsb::kit

namespace jsb::dragonbones_unit {
namespace {

using namespace jsb::kit; // NOLINT(google-build-using-namespace): rows are written in the kit's terms
using namespace dragonBones; // NOLINT(google-build-using-namespace): the runtime's class names are the rows' words

// ---- value records ----------------------------------------------------------------------------------------------

// One argument: a copy of the rectangle it wraps; anything that wraps no rectangle is no way to make one.
Rectangle *copyRectangle(Rectangle *other) { return other ? new Rectangle(*other) : nullptr; }

constexpr Row kRectangleForms[] = {
    JSB_NEW(0, Rectangle),
    JSB_MAKE(1, &copyRectangle),
};
/// Makes a rectangle: with no arguments an empty one at the origin, with one argument a copy of that rectangle.
constexpr Row kRectangleNew = JSB_CONSTRUCTORS(kRectangleForms);
constexpr Row kRectangleMembers[] = {
    /// Sets the rectangle's position and size back to 0.
    JSB_METHOD(clear, &Rectangle::clear),
};
constexpr auto kRectangleRows = joinRows(recordRows<Rectangle>, kRectangleMembers);

constexpr Row kTransformMembers[] = {
    /// The given angle in radians brought into the range from -pi to pi.
    JSB_STATIC(normalizeRadian, &Transform::normalizeRadian),
};
constexpr auto kTransformRows = joinRows(recordRows<Transform>, kTransformMembers);

/// Makes an empty blend state, with no weight gathered.
constexpr Row kBlendStateNew = JSB_NEW_ANY(BlendState);
constexpr Row kBlendStateMembers[] = {
    /// Takes a weight of a layer into the blend: 0 if none is left, 1 as first contribution, 2 blended with others.
    JSB_METHOD(update, &BlendState::update),
    /// Empties the blend state for the next frame.
    JSB_METHOD(clear, &BlendState::clear),
};
constexpr auto kBlendStateRows = joinRows(recordRows<BlendState>, kBlendStateMembers);

/// Makes a bone pose whose three transforms are the identity.
constexpr Row kBonePoseNew = JSB_NEW_ANY(BonePose);
constexpr Row kBonePoseRows[] = {
    /// The bone's transform at the sampled frame.
    JSB_ACCESSOR(current, &BonePose::current),
    /// The change of the transform from the sampled frame to the next key frame.
    JSB_ACCESSOR(delta, &BonePose::delta),
    /// The sampled transform the state contributes to the bone's blended pose.
    JSB_ACCESSOR(result, &BonePose::result),
    /// The key under which bone poses are pooled, as setMaxCount and clearPool take it.
    JSB_STATIC(getTypeIndex, &BonePose::getTypeIndex),
};

// ---- pooled objects -----------------------------------------------------------------------------------------

unsigned hashCodeOf(BaseObject *object) { return object->hashCode; }
void clearEveryPool() { BaseObject::clearPool(0); }

// An object that script made (and its script object owns) never goes to a pool: the pool would hand out, and the
// script object later delete, the same memory.
bool returnToPoolBody(se::CallState &s, const Row &r) {
    if (s.argc() != 0) return countMismatch(s, r, 0);
    bool ok = true;
    auto *self = thisOf<BaseObject>(s, r, Half::Main, &ok);
    if (!self) return ok;
    const se::PrivateObjectBase *priv = s.thisObject()->privateObject();
    if (priv && (priv->isSharedPtr() || priv->isIntrusivePtr())) return true;
    self->returnToPool();
    return true;
}

constexpr Row kClearPoolForms[] = {
    JSB_FORM(0, &BaseObject::clearPool),
    JSB_FORM(1, &clearEveryPool),
};
constexpr Row kBaseObjectRows[] = {
    /// The number identifying the object among the runtime's pooled objects.
    JSB_GETTER_ON(hashCode, &hashCodeOf),
    /// Clears the object and puts it back into its class's pool; objects script made itself are left alone.
    JSB_DECLARE(JSB_CUSTOM(Method, "returnToPool", &returnToPoolBody), void),
    /// Sets the pool size of the class with the given type index (0: every class) to a maximum count.
    JSB_STATIC(setMaxCount, &BaseObject::setMaxCount),
    /// Deletes the pooled objects of the class with the given type index; with 0 or no argument, every pool.
    JSB_STATIC_OVERLOADS(clearPool, kClearPoolForms),
};

constexpr Row kTransformObjectRows[] = {
    /// The global matrix the engine draws the bone or slot with.
    JSB_ACCESSOR(globalTransformMatrix, &TransformObject::globalTransformMatrix),
    /// The global transform decomposed from the global matrix (refreshed by updateGlobalTransform).
    JSB_ACCESSOR(global, &TransformObject::global),
    /// A transform the game adds on top of the animated pose, in the parent's space.
    JSB_ACCESSOR(offset, &TransformObject::offset),
    /// The setup pose from the data, or null.
    JSB_ACCESSOR(origin, &TransformObject::origin),
    /// A word of the game's own kept with the object: a number, or an object stored as its native address.
    JSB_ACCESSOR_AS(userData, UserWord, &TransformObject::userData),
    /// The armature the object belongs to, or null.
    JSB_ACCESSOR(_armature, &TransformObject::_armature),
    /// Refreshes the decomposed global transform when the global matrix changed since.
    JSB_METHOD(updateGlobalTransform, &TransformObject::updateGlobalTransform),
    /// The armature the object belongs to, or null.
    JSB_METHOD(getArmature, &TransformObject::getArmature),
    /// The global matrix the engine draws with, a view that stays with the object.
    JSB_VIEW_METHOD(getGlobalTransformMatrix, &TransformObject::getGlobalTransformMatrix),
    /// The global transform decomposed from the matrix, a view that stays with the object.
    JSB_VIEW_METHOD(getGlobal, &TransformObject::getGlobal),
    /// The transform the game adds on top of the animated pose, a view that stays with the object.
    JSB_VIEW_METHOD(getOffset, &TransformObject::getOffset),
    /// The setup pose from the data, or null.
    JSB_METHOD(getOrigin, &TransformObject::getOrigin),
};

// ---- events, timelines, animation data --------------------------------------------------------------------------

constexpr Row kEventObjectRows[] = {
    /// The event's time within its animation, in seconds.
    JSB_ACCESSOR(time, &EventObject::time),
    /// The event's type, such as "start", "complete", "loopComplete", "frameEvent" or "soundEvent".
    JSB_ACCESSOR(type, &EventObject::type),
    /// The name of a frame or sound event, as the animation's data gives it; empty for others.
    JSB_ACCESSOR(name, &EventObject::name),
    /// The armature the event happened on.
    JSB_ACCESSOR(armature, &EventObject::armature),
    /// The bone of a frame event, or null.
    JSB_ACCESSOR(bone, &EventObject::bone),
    /// The slot of a frame event, or null.
    JSB_ACCESSOR(slot, &EventObject::slot),
    /// The animation state whose playback raised the event, or null.
    JSB_ACCESSOR(animationState, &EventObject::animationState),
    /// The armature the event happened on.
    JSB_METHOD(getArmature, &EventObject::getArmature),
    /// The bone of a frame event, or null.
    JSB_METHOD(getBone, &EventObject::getBone),
    /// The slot of a frame event, or null.
    JSB_METHOD(getSlot, &EventObject::getSlot),
    /// The animation state whose playback raised the event, or null.
    JSB_METHOD(getAnimationState, &EventObject::getAnimationState),
};

/// Makes an empty timeline of the default type, before any header.
constexpr Row kTimelineDataNew = JSB_NEW_ANY(TimelineData);
constexpr Row kTimelineDataRows[] = {
    /// The timeline's kind (what it animates), as the format numbers it.
    JSB_ACCESSOR_AS(type, As<int32_t>, &TimelineData::type),
    /// Where the timeline's header lies in the data's timeline array.
    JSB_ACCESSOR(offset, &TimelineData::offset),
    /// Where the timeline's cached frame indices start in the data's frame index array; -1 for none.
    JSB_ACCESSOR(frameIndicesOffset, &TimelineData::frameIndicesOffset),
    /// The timeline's kind, as the format numbers it.
    JSB_METHOD(getType, &TimelineData::getType),
    /// Sets the timeline's kind, as the format numbers it.
    JSB_METHOD(setType, &TimelineData::setType),
    /// The key under which timelines are pooled, as setMaxCount and clearPool take it.
    JSB_STATIC(getTypeIndex, &TimelineData::getTypeIndex),
};

// A copy of the frame indices cached for the bone or slot; an empty list for a name without any.
std::vector<int> boneCachedFrameIndices(AnimationData *data, std::string name) {
    const std::vector<int> *found = data->getBoneCachedFrameIndices(name);
    return found ? *found : std::vector<int>();
}
std::vector<int> slotCachedFrameIndices(AnimationData *data, std::string name) {
    const std::vector<int> *found = data->getSlotCachedFrameIndices(name);
    return found ? *found : std::vector<int>();
}

constexpr Row kAnimationDataRows[] = {
    /// The animation's length in frames of the armature's frame rate.
    JSB_ACCESSOR(frameCount, &AnimationData::frameCount),
    /// How many times the animation plays by default; 0 loops for ever.
    JSB_ACCESSOR(playTimes, &AnimationData::playTimes),
    /// The animation's length in seconds.
    JSB_ACCESSOR(duration, &AnimationData::duration),
    /// The default fade-in time in seconds when the animation starts.
    JSB_ACCESSOR(fadeInTime, &AnimationData::fadeInTime),
    /// The animation's name in its armature.
    JSB_ACCESSOR(name, &AnimationData::name),
    /// A copy of the cached frame indices of the named bone; an empty list for a bone without any.
    JSB_METHOD_ON(getBoneCachedFrameIndices, &boneCachedFrameIndices),
    /// A copy of the cached frame indices of the named slot; an empty list for a slot without any.
    JSB_METHOD_ON(getSlotCachedFrameIndices, &slotCachedFrameIndices),
    /// The timeline that changes the slots' draw order, or null.
    JSB_METHOD(getZOrderTimeline, &AnimationData::getZOrderTimeline),
    /// The armature data the animation belongs to, or null.
    JSB_METHOD(getParent, &AnimationData::getParent),
    /// Sets the armature data the animation belongs to.
    JSB_METHOD(setParent, &AnimationData::setParent),
};

} // namespace

DRAGONBONES_CLASS(Rectangle, &kRectangleNew, kRectangleRows);
DRAGONBONES_CLASS(Transform, nullptr, kTransformRows);
DRAGONBONES_RECORD_CLASS(Matrix, nullptr);
DRAGONBONES_CLASS(BaseObject, nullptr, kBaseObjectRows);
DRAGONBONES_CLASS(EventObject, nullptr, kEventObjectRows, kBaseObject);
DRAGONBONES_CLASS(AnimationData, nullptr, kAnimationDataRows, kBaseObject);
DRAGONBONES_CLASS(TimelineData, &kTimelineDataNew, kTimelineDataRows, kBaseObject);
DRAGONBONES_CLASS(BonePose, &kBonePoseNew, kBonePoseRows, kBaseObject);
DRAGONBONES_CLASS(BlendState, &kBlendStateNew, kBlendStateRows);
DRAGONBONES_CLASS(TransformObject, nullptr, kTransformObjectRows, kBaseObject);

} // namespace jsb::dragonbones_unit
