#pragma once

// What the parts of the Spine unit share: the conversions of the runtime's own strings, vectors and objects, the
// unit's class order (each part defines the classes of its group, the main part lists them all) and the adapters
// the parts call where a native member takes references or default arguments.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <type_traits>

#include "bindings/auto/jsb_conv_text.h"
#include "bindings/kit/jsb_kit.h"
#include "editor-support/spine/spine.h"

namespace jsb::kit {

// ---- the runtime's strings, vectors and objects --------------------------------------------------------------

template <typename T>
inline constexpr bool kSpineVector = false;
template <typename E>
inline constexpr bool kSpineVector<spine::Vector<E>> = true;

// Classes of the runtime (and its nested map types) that script holds as raw views: never owned by a wrapper made
// for a native result.
template <typename T>
concept SpineObjectClass = (std::is_base_of_v<spine::SpineObject, T> || std::is_same_v<T, spine::Color> ||
                            std::is_same_v<T, spine::Skin::AttachmentMap::Entry> ||
                            std::is_same_v<T, spine::Skin::AttachmentMap::Entries>) &&
                           !std::is_same_v<T, spine::String> && !kSpineVector<T>;

// Attachments and timelines script makes may go to a skin or an animation, which then deletes them: they are made
// on the runtime's heap and held by plain pointer until the hand-over.
template <typename T>
    requires(std::is_base_of_v<spine::Attachment, T> || std::is_base_of_v<spine::Timeline, T> ||
             std::is_same_v<spine::Event, T>)
struct HandedOver<T> : std::true_type {};

// A script-made object now owned by the runtime: its script objects become views, which the runtime's free
// detaches (the unit's free listener).
inline bool handOverToRuntime(spine::SpineObject *object) {
    return object && handOver(dynamic_cast<void *>(object));
}

// Kit strings: only a script string converts (numbers, booleans and objects are refused); one without text
// buffer reaches script as null.
template <>
struct Conv<spine::String> : ConvText<true, "string (only a string)", "string or null"> {
    static bool from(const se::Value &v, spine::String &out) {
        if (!v.isString()) return false;
        out = v.asString().c_str();
        return true;
    }
    static bool to(const spine::String &value, se::Value &out) {
        if (!value.buffer()) {
            out.assignNull();
        } else {
            out.assignString(std::string(value.buffer(), value.length()));
        }
        return true;
    }
};

// One element of a kit vector: sizes and indices go to script as plain numbers.
template <typename E>
bool spineElementTo(const E &value, se::Value &out) {
    if constexpr (std::is_integral_v<E> && !std::is_same_v<E, bool>) {
        out.assignDouble(static_cast<double>(value));
        return true;
    } else if constexpr (std::is_pointer_v<E>) {
        return Conv<E>::to(value, out);
    } else {
        return Conv<E>::to(value, out);
    }
}

// Kit vectors: to script a new array at every read; from script an array, element by element (the first element
// that does not convert fails the whole vector).
template <typename E>
struct Conv<spine::Vector<E>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.text(f.isResult() ? "array (a new copy) of " : "array of ");
        if constexpr (std::is_integral_v<E> && !std::is_same_v<E, bool>) {
            f.text(f.isResult() ? "integer" : "integer (every element must convert)");
        } else {
            scriptFormOf<E>(f);
            if (!f.isResult()) f.text(" (every element must convert)");
        }
    }
    static bool from(const se::Value &v, spine::Vector<E> &out) {
        out.clear();
        if (!v.isObject()) return false;
        uint32_t length = 0;
        if (!readArrayLength(v.asObject(), &length)) return false;
        out.ensureCapacity(length);
        se::Value item;
        for (uint32_t i = 0; i < length; ++i) {
            if (!v.asObject()->elementAt(i, &item)) return false;
            E element{};
            if (!Conv<E>::from(item, element)) return false;
            out.add(element);
        }
        return true;
    }
    static bool to(const spine::Vector<E> &value, se::Value &out) {
        se::Object *array = se::Object::newArray(static_cast<uint32_t>(value.size()));
        if (!array) return false;
        se::Value keep(array, true); // rooted while filled: wrapping an element may collect
        se::dropReference(array);
        se::Value item;
        for (size_t i = 0; i < value.size(); ++i) {
            if (!spineElementTo(value[i], item)) return false;
            array->setElementAt(static_cast<uint32_t>(i), item);
        }
        out.assignObject(array);
        return true;
    }
};

// The array a list argument of the frame setters and appliers is read from: undefined and null give none (null);
// an array, or the target of a proxy of one, itself (a reference the caller drops); any other value warns and
// fails.
inline bool spineListArgument(const se::Value &v, se::Object **array) {
    *array = nullptr;
    if (v.isNullOrUndefined()) return true;
    if (v.isObject()) {
        se::Object *object = v.asObject();
        se::Object *target = object->isProxy() ? se::Object::proxyTarget(object) : nullptr;
        if (!target) se::takeReference(object);
        *array = target ? target : object;
        return true;
    }
    qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to qzstd::vector\n");
    return false;
}

// Numbers for a frame (a deform's vertices, a draw order): an array gives each element as an E; a typed array
// its bytes taken as values of E (whole values only); undefined and null none; anything else warns and fails.
template <typename E>
struct SpineNumbers {};
template <typename E>
struct Conv<SpineNumbers<E>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.text(std::is_floating_point_v<E> ? "array of numbers" : "array of integers");
        f.text(", typed array (its bytes as the values), undefined or null (none)");
    }
    static bool from(const se::Value &v, spine::Vector<E> &out) {
        out.clear();
        se::Object *array = nullptr;
        if (!spineListArgument(v, &array)) return false;
        if (!array) return true;
        bool ok = true;
        uint8_t *bytes = nullptr;
        size_t byteLength = 0;
        uint32_t length = 0;
        if (array->isTypedArray() && array->typedArrayData(&bytes, &byteLength)) {
            const size_t count = byteLength / sizeof(E);
            out.setSize(count, E{});
            if (count != 0) std::memcpy(out.buffer(), bytes, count * sizeof(E));
        } else if (readArrayLength(array, &length)) {
            out.ensureCapacity(length);
            se::Value item;
            for (uint32_t i = 0; i < length; ++i) {
                array->elementAt(i, &item);
                const double n = valueToDouble(item);
                if constexpr (std::is_floating_point_v<E>) {
                    out.add(static_cast<E>(n));
                } else {
                    out.add(static_cast<E>(wrapToInt32(n)));
                }
            }
        } else {
            qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to qzstd::vector\n");
            ok = false;
        }
        se::dropReference(array);
        return ok;
    }
};

// The events an animation or a timeline is applied with: undefined and null give none; an array each element's
// event (null for an undefined or null element); an element of another class fails, any other value warns and
// fails.
struct SpineEvents {
    spine::Vector<spine::Event *> events;
};
template <>
struct Conv<SpineEvents> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.text("array of ");
        f.boundClass(typeid(spine::Event));
        f.text(" or null, undefined or null (none)");
    }
    static bool from(const se::Value &v, SpineEvents &out) {
        out.events.clear();
        se::Object *array = nullptr;
        if (!spineListArgument(v, &array)) return false;
        if (!array) return true;
        uint32_t length = 0;
        bool ok = readArrayLength(array, &length);
        if (!ok) qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to qzstd::vector\n");
        se::Value item;
        for (uint32_t i = 0; ok && i < length; ++i) {
            spine::Event *event = nullptr;
            ok = array->elementAt(i, &item) && Conv<spine::Event *>::from(item, event);
            if (ok) out.events.add(event);
        }
        se::dropReference(array);
        return ok;
    }
};

// An event for a timeline, which deletes its events: null, or an event script owns (made by script and given to no
// timeline before); the runtime's events and those given before fail, so that no event is deleted twice.
struct SpineOwnedEvent {
    spine::Event *event{nullptr};
};
template <>
struct Conv<SpineOwnedEvent> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.boundClass(typeid(spine::Event));
        f.text(" made by script and given to no timeline before, undefined or null");
    }
    static bool from(const se::Value &v, SpineOwnedEvent &out) {
        out.event = nullptr;
        if (!Conv<spine::Event *>::from(v, out.event)) return false;
        return !out.event || ownedByScript(dynamic_cast<void *>(out.event));
    }
};

// Small integer lists of an atlas region (its splits and pads): an array of numbers, each cut toward zero to 32
// bits. A value that is no array, or an element that is no number (a numeric string among them), empties the list
// and fails.
struct SpineIntegers {};
template <>
struct Conv<SpineIntegers> : ConvText<true, "array of numbers (each cut toward zero to 32 bits)", "array of integers"> {
    static bool from(const se::Value &v, spine::Vector<int> &out) {
        out.clear();
        uint32_t length = 0;
        if (!v.isObject() || !readArrayLength(v.asObject(), &length)) return false;
        out.ensureCapacity(length);
        se::Value item;
        for (uint32_t i = 0; i < length; ++i) {
            if (!v.asObject()->elementAt(i, &item) || !item.isNumber()) {
                out.clear();
                return false;
            }
            out.add(wrapToInt32(item.asDouble()));
        }
        return true;
    }
    static bool to(const spine::Vector<int> &value, se::Value &out) { return Conv<spine::Vector<int>>::to(value, out); }
};

// An untyped native address (a texture handed to a loader, a renderer object): a number or a big integer gives the
// address it holds, an object the native object behind it; anything else warns and fails.
struct SpineAddress {
    void *pointer{nullptr};
};
template <>
struct Conv<SpineAddress> : ConvText<true, "integer (a number or bigint: a native address), "
                                           "or an object (its native object)"> {
    static bool from(const se::Value &v, SpineAddress &out) {
        out.pointer = nullptr;
        if (v.isNumber() || v.isBigInt()) {
            const uint64_t address = v.isBigInt() ? static_cast<uint64_t>(v.asInt64()) : wrapToUint64(v.asDouble());
            out.pointer = reinterpret_cast<void *>(static_cast<uintptr_t>(address));
            return true;
        }
        if (v.isObject()) {
            out.pointer = v.asObject()->nativePointer();
            return true;
        }
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to void *\n");
        return false;
    }
};

// Bone indices of a vertex attachment (unsigned 64 bits): to script as BigInt values.
struct SpineBigIndices {};
template <>
struct Conv<SpineBigIndices> : ConvText<true, "array of bigints"> {
    static bool to(const spine::Vector<size_t> &value, se::Value &out) {
        return writeVector(&value, value.size(), &writeAt, out);
    }
    static bool writeAt(const void *value, size_t i, se::Value &out) {
        out.assignInt64(static_cast<int64_t>((*static_cast<const spine::Vector<size_t> *>(value))[i]));
        return true;
    }
};

// A runtime object handed out by reference (a bone's data, a slot's colour): its script view, never owned. By
// value from script (the bounds another bounds test against): an object of the class, copied.
template <typename T>
    requires SpineObjectClass<T>
struct Conv<T> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.boundClass(typeid(T));
        f.text(f.isResult() ? " (a view of the runtime's own)" : " (copied)");
    }
    static bool to(const T &value, se::Value &out) { return wrap<T>(const_cast<T *>(&value), out); }
    static bool from(const se::Value &v, T &out) {
        if (!v.isObject()) return false;
        bool foreign = false;
        T *native = se::nativeOf<T>(v.asObject(), &foreign);
        if (foreign || !native) return false;
        out = *native;
        return true;
    }
};

// A reference parameter of a runtime class: an object of the class (or a subclass) with its native object; null,
// undefined, other classes and plain values fail, so that no member reaches a null reference.
template <typename T>
struct SpineRef {
    T *pointer{nullptr};
};
template <typename T>
struct Conv<SpineRef<T>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) { f.boundClass(typeid(std::remove_const_t<T>)); }
    static bool from(const se::Value &v, SpineRef<T> &out) {
        out.pointer = nullptr;
        if (!v.isObject()) return false;
        bool foreign = false;
        out.pointer = se::nativeOf<std::remove_const_t<T>>(v.asObject(), &foreign);
        return !foreign && out.pointer != nullptr;
    }
};
template <typename T>
    requires SpineObjectClass<std::remove_const_t<T>>
struct Arg<T &> {
    using Store = SpineRef<T>;
    static T &pass(Store &s) { return *s.pointer; }
};

// Sizes and counts of the runtime reach script as numbers (not big integers).
using Count = As<double>;

// The runtime's enumerations have no fixed underlying type: they hold only the values from their first to their
// last member, and a number outside them would make the enumeration a value it cannot hold. Such numbers are
// refused with the conversion lines, so that no mode, blend or type the runtime has no case for reaches it.
template <typename E, int kFirst, int kLast>
struct SpineEnumConv {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.enumeration(typeid(E));
        if (!f.isResult()) f.text(" (other numbers fail)");
    }
    static bool from(const se::Value &v, E &out) {
        const int32_t n = wrapToInt32(valueToDouble(v));
        if (n < kFirst || n > kLast) return false;
        out = static_cast<E>(n);
        return true;
    }
    static bool to(E value, se::Value &out) {
        out.assignDouble(static_cast<double>(static_cast<int>(value)));
        return true;
    }
};
#define SPINE_ENUM(E, first, last) \
    template <>                    \
    struct Conv<spine::E> : SpineEnumConv<spine::E, spine::first, spine::last> {};
SPINE_ENUM(Format, Format_Alpha, Format_RGBA8888)
SPINE_ENUM(TextureFilter, TextureFilter_Unknown, TextureFilter_MipMapLinearLinear)
SPINE_ENUM(TextureWrap, TextureWrap_MirroredRepeat, TextureWrap_Repeat)
SPINE_ENUM(AttachmentType, AttachmentType_Region, AttachmentType_Clipping)
SPINE_ENUM(TimelineType, TimelineType_Rotate, TimelineType_TwoColor)
SPINE_ENUM(EventType, EventType_Start, EventType_Event)
SPINE_ENUM(BlendMode, BlendMode_Normal, BlendMode_Screen)
SPINE_ENUM(TransformMode, TransformMode_Normal, TransformMode_NoScaleOrReflection)
SPINE_ENUM(PositionMode, PositionMode_Fixed, PositionMode_Percent)
SPINE_ENUM(SpacingMode, SpacingMode_Length, SpacingMode_Percent)
SPINE_ENUM(RotateMode, RotateMode_Tangent, RotateMode_ChainScale)
SPINE_ENUM(MixBlend, MixBlend_Setup, MixBlend_Add)
SPINE_ENUM(MixDirection, MixDirection_In, MixDirection_Out)
#undef SPINE_ENUM

} // namespace jsb::kit

// A property converted by a tag (its getter's result and its setter's argument).
#define SPINE_PROPERTY_AS(name, Tag, get, set) \
    ::jsb::kit::property<Tag>(#name, __LINE__, &::jsb::kit::constant<get>, &::jsb::kit::constant<set>)
#define SPINE_GETTER_AS(name, Tag, get) ::jsb::kit::getter<Tag>(#name, __LINE__, &::jsb::kit::constant<get>)

// The unit's classes in registration order.
#define SPINE_CLASSES(X)                                                                                            \
    X(MathUtil) X(Interpolation) X(PowInterpolation) X(PowOutInterpolation) X(Timeline) X(Animation)                \
    X(AnimationStateListenerObject) X(TrackEntry) X(EventQueueEntry) X(EventQueue) X(AnimationState)                \
    X(AnimationStateData) X(Attachment) X(AttachmentTimeline) X(VertexAttachment) X(BoundingBoxAttachment) X(Bone)  \
    X(BoneData) X(ClippingAttachment) X(Color) X(CurveTimeline) X(ColorTimeline) X(DeformTimeline)                  \
    X(DrawOrderTimeline) X(Event) X(EventData) X(EventTimeline) X(ConstraintData) X(IkConstraint)                   \
    X(IkConstraintData) X(IkConstraintTimeline) X(MeshAttachment) X(PathAttachment) X(PathConstraint)               \
    X(PathConstraintData) X(PathConstraintMixTimeline) X(PathConstraintPositionTimeline)                            \
    X(PathConstraintSpacingTimeline) X(PointAttachment) X(RegionAttachment) X(TranslateTimeline)                    \
    X(TwoColorTimeline) X(RotateTimeline) X(ScaleTimeline) X(ShearTimeline) X(Skeleton) X(Slot) X(Skin)             \
    X(AttachmentMap) X(AttachmentMapEntry) X(AttachmentMapEntries) X(SkeletonBounds) X(Polygon) X(SkeletonData)     \
    X(SlotData) X(SkeletonBinary) X(AttachmentLoader) X(TextureAtlasPage) X(TextureAtlasRegion) X(TextureAtlas)     \
    X(TextureLoader) X(TransformConstraint) X(TransformConstraintData) X(TransformConstraintTimeline)               \
    X(VertexEffect) X(JitterEffect) X(SwirlEffect) X(VertexEffectDelegate) X(SkeletonRenderer) X(CacheEventInfo)    \
    X(SkeletonAnimation) X(SkeletonDataMgr) X(SkeletonCacheAnimation) X(SkeletonCacheMgr)

namespace jsb::spine_unit {

// Each class's place in the table: parents are named by it.
enum Index : int16_t {
#define SPINE_INDEX(Id) k##Id,
    SPINE_CLASSES(SPINE_INDEX)
#undef SPINE_INDEX
        kClassCount
};

// Each class's definition, from the part of its group.
#define SPINE_DECLARE(Id) extern const kit::ClassDef kDef##Id;
SPINE_CLASSES(SPINE_DECLARE)
#undef SPINE_DECLARE
// A class's definition in the part of its group: script name Id, native type spine::T.
#define SPINE_CLASS(Id, T, ctor, rows, parent) \
    extern constinit const kit::ClassDef kDef##Id = kit::classOf<spine::T>(#Id, #T, ctor, rows, parent)
#define SPINE_BARE(Id, T, ctor, parent) \
    extern constinit const kit::ClassDef kDef##Id = kit::classOf<spine::T>(#Id, #T, ctor, parent)

inline constexpr const char *kUnitPath = "bindings/auto/jsb_spine_3_8_auto.cpp";

// An engine class's definition: its bound names start with "qz" rather than the unit's "spine".
constexpr kit::ClassDef engineClass(kit::ClassDef def) {
    def.nativePath = "qz";
    return def;
}

// Before the script engine goes: lets go of every script object runtime objects keep for what they point at
// (holdFor) and forgets the entry views skins handed out (jsb::rememberEntryView).
void releaseAtTearDown();

// The pointers through which a runtime object shows another that script may own: a slot's attachment, a mesh's
// parent mesh, a vertex attachment's deform attachment, a deform timeline's attachment, a constraint's (or its
// data's, or a clipping's end) target, and the objects a script-made one was made over, in their order (a state's
// data, a skeleton's data, a bone's data, skeleton and parent, ...).
enum class Holding : uint8_t {
    SlotAttachment,
    ParentMesh,
    DeformAttachment,
    TimelineAttachment,
    Target,
    MadeOver0,
    MadeOver1,
    MadeOver2,
    Count
};
// `holder` now points at `target` (both by the address of their whole object) through `what`: while it does, it
// keeps alive the script object that owns `target`, if any, and lets go of the one it kept before. It lets go when
// it points elsewhere (a later call), when the runtime frees it (jsb::forgetFreedSpineMemory) or at tear-down.
void holdFor(void *holder, Holding what, void *target);
// Any slot's attachment changed: a slot no longer showing the attachment it kept lets go of it.
void slotAttachmentChanged(spine::Slot &slot);

// The whole object (its address as the runtime frees it) of a runtime object, or null.
inline void *wholeOf(spine::SpineObject *object) { return object ? dynamic_cast<void *>(object) : nullptr; }
// `made` was made over `over` (in order; a null one keeps nothing): it keeps what script owns of them while it lives.
inline void holdMadeOver(spine::SpineObject *made, std::initializer_list<spine::SpineObject *> over) {
    static constexpr Holding kOrder[] = {Holding::MadeOver0, Holding::MadeOver1, Holding::MadeOver2};
    size_t i = 0;
    for (spine::SpineObject *object : over) {
        if (i < std::size(kOrder)) holdFor(wholeOf(made), kOrder[i++], wholeOf(object));
    }
}
// A setter of a pointer the object keeps its target alive through (Holding::Target).
template <typename C, typename T, void (C::*Set)(T *)>
void setHeldTarget(C *self, T *target) {
    (self->*Set)(target);
    holdFor(wholeOf(self), Holding::Target, wholeOf(target));
}

} // namespace jsb::spine_unit
