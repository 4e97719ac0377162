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
    se::Object *found = value ? findWrapper(const_cast<void *>(value), nullptr) : nullptr;
    if (found) {
        out.assignObject(found);
    } else {
        out.assignNull();
    }
    return true;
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
constexpr Row kRectangleNew = JSB_CONSTRUCTORS(kRectangleForms);
constexpr Row kRectangleMembers[] = {
    JSB_METHOD(clear, &Rectangle::clear),
};
constexpr auto kRectangleRows = joinRows(recordRows<Rectangle>, kRectangleMembers);

constexpr Row kTransformMembers[] = {
    JSB_STATIC(normalizeRadian, &Transform::normalizeRadian),
};
constexpr auto kTransformRows = joinRows(recordRows<Transform>, kTransformMembers);

constexpr Row kBlendStateNew = JSB_NEW_ANY(BlendState);
constexpr Row kBlendStateMembers[] = {
    JSB_METHOD(update, &BlendState::update),
    JSB_METHOD(clear, &BlendState::clear),
};
constexpr auto kBlendStateRows = joinRows(recordRows<BlendState>, kBlendStateMembers);

constexpr Row kBonePoseNew = JSB_NEW_ANY(BonePose);
constexpr Row kBonePoseRows[] = {
    JSB_ACCESSOR(current, &BonePose::current),
    JSB_ACCESSOR(delta, &BonePose::delta),
    JSB_ACCESSOR(result, &BonePose::result),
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
    JSB_GETTER_ON(hashCode, &hashCodeOf),
    JSB_CUSTOM(Method, "returnToPool", &returnToPoolBody),
    JSB_STATIC(setMaxCount, &BaseObject::setMaxCount),
    JSB_STATIC_OVERLOADS(clearPool, kClearPoolForms),
};

constexpr Row kTransformObjectRows[] = {
    JSB_ACCESSOR(globalTransformMatrix, &TransformObject::globalTransformMatrix),
    JSB_ACCESSOR(global, &TransformObject::global),
    JSB_ACCESSOR(offset, &TransformObject::offset),
    JSB_ACCESSOR(origin, &TransformObject::origin),
    JSB_ACCESSOR_AS(userData, UserWord, &TransformObject::userData),
    JSB_ACCESSOR(_armature, &TransformObject::_armature),
    JSB_METHOD(updateGlobalTransform, &TransformObject::updateGlobalTransform),
    JSB_METHOD(getArmature, &TransformObject::getArmature),
    JSB_VIEW_METHOD(getGlobalTransformMatrix, &TransformObject::getGlobalTransformMatrix),
    JSB_VIEW_METHOD(getGlobal, &TransformObject::getGlobal),
    JSB_VIEW_METHOD(getOffset, &TransformObject::getOffset),
    JSB_METHOD(getOrigin, &TransformObject::getOrigin),
};

// ---- events, timelines, animation data --------------------------------------------------------------------------

constexpr Row kEventObjectRows[] = {
    JSB_ACCESSOR(time, &EventObject::time),
    JSB_ACCESSOR(type, &EventObject::type),
    JSB_ACCESSOR(name, &EventObject::name),
    JSB_ACCESSOR(armature, &EventObject::armature),
    JSB_ACCESSOR(bone, &EventObject::bone),
    JSB_ACCESSOR(slot, &EventObject::slot),
    JSB_ACCESSOR(animationState, &EventObject::animationState),
    JSB_METHOD(getArmature, &EventObject::getArmature),
    JSB_METHOD(getBone, &EventObject::getBone),
    JSB_METHOD(getSlot, &EventObject::getSlot),
    JSB_METHOD(getAnimationState, &EventObject::getAnimationState),
};

constexpr Row kTimelineDataNew = JSB_NEW_ANY(TimelineData);
constexpr Row kTimelineDataRows[] = {
    JSB_ACCESSOR_AS(type, As<int32_t>, &TimelineData::type),
    JSB_ACCESSOR(offset, &TimelineData::offset),
    JSB_ACCESSOR(frameIndicesOffset, &TimelineData::frameIndicesOffset),
    JSB_METHOD(getType, &TimelineData::getType),
    JSB_METHOD(setType, &TimelineData::setType),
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
    JSB_ACCESSOR(frameCount, &AnimationData::frameCount),
    JSB_ACCESSOR(playTimes, &AnimationData::playTimes),
    JSB_ACCESSOR(duration, &AnimationData::duration),
    JSB_ACCESSOR(fadeInTime, &AnimationData::fadeInTime),
    JSB_ACCESSOR(name, &AnimationData::name),
    JSB_METHOD_ON(getBoneCachedFrameIndices, &boneCachedFrameIndices),
    JSB_METHOD_ON(getSlotCachedFrameIndices, &slotCachedFrameIndices),
    JSB_METHOD(getZOrderTimeline, &AnimationData::getZOrderTimeline),
    JSB_METHOD(getParent, &AnimationData::getParent),
    JSB_METHOD(setParent, &AnimationData::setParent),
};

} // namespace

extern constinit const kit::ClassDef kDefRectangle =
    kit::classOf<Rectangle>("Rectangle", "Rectangle", &kRectangleNew, kRectangleRows);
extern constinit const kit::ClassDef kDefTransform =
    kit::classOf<Transform>("Transform", "Transform", nullptr, kTransformRows);
extern constinit const kit::ClassDef kDefMatrix =
    kit::classOf<Matrix>("Matrix", "Matrix", nullptr, recordRows<Matrix>);
extern constinit const kit::ClassDef kDefBaseObject =
    kit::classOf<BaseObject>("BaseObject", "BaseObject", nullptr, kBaseObjectRows);
extern constinit const kit::ClassDef kDefEventObject =
    kit::classOf<EventObject>("EventObject", "EventObject", nullptr, kEventObjectRows, kBaseObject);
extern constinit const kit::ClassDef kDefAnimationData =
    kit::classOf<AnimationData>("AnimationData", "AnimationData", nullptr, kAnimationDataRows, kBaseObject);
extern constinit const kit::ClassDef kDefTimelineData =
    kit::classOf<TimelineData>("TimelineData", "TimelineData", &kTimelineDataNew, kTimelineDataRows, kBaseObject);
extern constinit const kit::ClassDef kDefBonePose =
    kit::classOf<BonePose>("BonePose", "BonePose", &kBonePoseNew, kBonePoseRows, kBaseObject);
extern constinit const kit::ClassDef kDefBlendState =
    kit::classOf<BlendState>("BlendState", "BlendState", &kBlendStateNew, kBlendStateRows);
extern constinit const kit::ClassDef kDefTransformObject = kit::classOf<TransformObject>(
    "TransformObject", "TransformObject", nullptr, kTransformObjectRows, kBaseObject);

} // namespace jsb::dragonbones_unit
