#pragma once

// What the parts of the DragonBones unit share: the runtime's value records (rectangles, transforms, matrices,
// blend states) declared once, the conversions the runtime's own kinds need (user-data words, objects without a
// class of their own), the unit's class order (each part defines the classes of its group, the main part lists
// them all) and the unit's names.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bindings/auto/jsb_conv_text.h"
#include "bindings/kit/jsb_held_object.h"
#include "bindings/kit/jsb_kit.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "editor-support/dragonbones/DragonBonesHeaders.h"

// ---- value records ------------------------------------------------------------------------------------------
// Held inside bones, slots, data and texture regions and shown to script as views of the holder's own record; a
// record assigned from script is copied whole from an object of the same class (or read field by field from a
// plain object), anything else is refused.

template <>
struct jsb::kit::Record<dragonBones::Rectangle> : jsb::kit::RecordTraits<dragonBones::Rectangle> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(x), JSB_FIELD(y), JSB_FIELD(width), JSB_FIELD(height));
};
template <>
struct jsb::kit::Record<dragonBones::Transform> : jsb::kit::RecordTraits<dragonBones::Transform> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(x), JSB_FIELD(y), JSB_FIELD(skew), JSB_FIELD(rotation),
                                                   JSB_FIELD(scaleX), JSB_FIELD(scaleY));
};
template <>
struct jsb::kit::Record<dragonBones::Matrix> : jsb::kit::RecordTraits<dragonBones::Matrix> {
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(a), JSB_FIELD(b), JSB_FIELD(c), JSB_FIELD(d), JSB_FIELD(tx), JSB_FIELD(ty));
};
template <>
struct jsb::kit::Record<dragonBones::BlendState> : jsb::kit::RecordTraits<dragonBones::BlendState> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(dirty), JSB_FIELD(layer), JSB_FIELD(leftWeight),
                                                   JSB_FIELD(layerWeight), JSB_FIELD(blendWeight));
};

namespace jsb::kit {

// A pointer-sized user-data word: a number or big integer is stored as the 64-bit integer it reads as, an object
// as the address of its native object (0 without one); any other value warns "[warn] failed to convert to void *"
// and fails with the word unchanged. A zero word reads as undefined, any other as its 64-bit integer.
struct UserWord {};
template <>
struct Conv<UserWord> : ConvText<true, "integer (a number or bigint), or an object (its native object's address)",
                                 "bigint, or undefined for 0"> {
    static bool from(const se::Value &v, void *&out);
    static bool to(void *value, se::Value &out);
};

// A runtime object whose type has no script class (displays data, bounding boxes, meshes, the core, cache
// records): its existing script object, else null; no script object is ever made without a class. Lists give
// arrays of the same.
struct Unclassed {};
template <>
struct Conv<Unclassed> {
    template <typename N>
    static void script(ScriptForm &f) {
        const bool list = requires(N n) { n.size(); };
        f.text(list ? "array of objects (each its existing script object, or null)"
                    : "object (its existing script object) or null");
    }
    static bool to(const void *value, se::Value &out);
    template <typename T>
    static bool to(const std::vector<T *> &values, se::Value &out) {
        return writeVector(&values, values.size(), &writeAt<T>, out);
    }
    template <typename T>
    static bool writeAt(const void *values, size_t i, se::Value &out) {
        to((*static_cast<const std::vector<T *> *>(values))[i], out);
        return true;
    }
};

// A script object native code keeps (a display's shared typed arrays and debug data): that object, or null.
struct HeldScriptObject {};
template <>
struct Conv<HeldScriptObject> : HeldObjectConv {
    static void script(ScriptForm &f) { f.text("object (the one the native object keeps) or null"); }
};

// An event callback of a display: a script function becomes the display's one callback, called with the display's
// script object as this (watched, never used once it is gone) and kept alive by that object, not rooted, so that a
// function closing over its display does not keep both alive for ever; undefined and null empty the callback and
// any other value fails, leaving the callback as it was.
struct EventCallback {};
template <>
struct Conv<EventCallback> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.text("function (called with an ");
        f.boundClass(typeid(dragonBones::EventObject));
        f.text("), undefined or null");
    }
    static bool from(const se::Value &v, std::function<void(dragonBones::EventObject *)> &out, se::Object *owner) {
        if (v.isNullOrUndefined()) {
            out = nullptr;
            return true;
        }
        if (!v.isObject() || !v.asObject()->isCallable()) return false;
        out = ScriptFunction<void, dragonBones::EventObject *>{
            std::make_shared<ScriptCallable>(v.asObject(), owner, ScriptCallable::Keep::WithSelf)};
        return true;
    }
};

// The event callback of an armature display: an event callback as above, whose display's script object is also
// kept alive while the runtime holds the display for its armature (from the moment it is set, or dbInit, to
// dbClear), so that a game keeping only the armature playing still hears its events with the display as this.
// Outside that time the display's script object is only watched, as above.
struct DisplayEventCallback {};
template <>
struct Conv<DisplayEventCallback> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) { Conv<EventCallback>::script(f); }
    static bool from(const se::Value &v, std::function<void(dragonBones::EventObject *)> &out, se::Object *owner);
};

} // namespace jsb::kit

// The unit's classes in registration order: every script parent before its children.
#define DRAGONBONES_CLASSES(X)                                                                                     \
    X(Rectangle) X(Transform) X(Matrix) X(BaseObject) X(EventObject) X(BaseFactory) X(BuildArmaturePackage)        \
    X(DragonBonesData) X(TextureAtlasData) X(TextureData) X(ArmatureData) X(BoneData) X(SlotData) X(SkinData)      \
    X(AnimationData) X(TimelineData) X(WorldClock) X(Animation) X(AnimationState) X(BonePose) X(BlendState)        \
    X(TransformObject) X(Slot) X(Bone) X(Armature) X(QZArmatureDisplay) X(QZFactory) X(QZSlot)                     \
    X(QZArmatureCacheDisplay) X(ArmatureCache) X(ArmatureCacheMgr)

namespace jsb::dragonbones_unit {

// Each class's place in the table: parents are named by it.
enum Index : int16_t {
#define DRAGONBONES_INDEX(Id) k##Id,
    DRAGONBONES_CLASSES(DRAGONBONES_INDEX)
#undef DRAGONBONES_INDEX
        kClassCount
};

// Each class's definition, from the part of its group.
#define DRAGONBONES_DECLARE(Id) extern const kit::ClassDef kDef##Id;
DRAGONBONES_CLASSES(DRAGONBONES_DECLARE)
#undef DRAGONBONES_DECLARE
// A class's definition in the part of its group, named by its type's own name.
#define DRAGONBONES_CLASS(T, ...) extern constinit const kit::ClassDef kDef##T = JSB_CLASS(T, __VA_ARGS__)
#define DRAGONBONES_RECORD_CLASS(T, ctor) extern constinit const kit::ClassDef kDef##T = JSB_RECORD_CLASS(T, ctor)

inline constexpr const char *kUnitPath = "bindings/auto/jsb_dragonbones_auto";

// A copy of the name of a runtime object whose getName gives a reference to it (an armature, bone, slot or state).
template <typename T>
std::string nameOf(T *object) {
    return object->getName();
}

// A factory's build member (armature, data, skin and atlas names) called with the names given; those left out
// are empty. The build members' forms of fewer arguments.
template <auto Build, typename Factory, typename... Names>
auto buildByNames(Factory *f, Names... names) {
    const std::string given[4] = {std::move(names)...};
    return (f->*Build)(given[0], given[1], given[2], given[3]);
}

} // namespace jsb::dragonbones_unit
