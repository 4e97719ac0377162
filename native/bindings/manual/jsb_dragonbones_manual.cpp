#include "bindings/manual/jsb_dragonbones_manual.h"

#include <algorithm>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "base/Log.h"
#include "bindings/auto/jsb_dragonbones_auto.h"
#include "bindings/auto/jsb_dragonbones_classes.h"
#include "editor-support/dragonbones-support/QZArmatureDisplay.h"
#include "editor-support/dragonbones-support/QZFactory.h"
#include "editor-support/dragonbones-support/QZSlot.h"
#include "editor-support/middleware/MiddlewareManager.h"
#include "editor-support/middleware/Texture2D.h"

// The members the generated DragonBones unit leaves out (name-keyed collections, bone and slot lists, look-ups by
// display, the replaced texture, a slot's display, display index and world matrix, atlas parsing with a texture),
// added to the prototypes of the classes that unit registered, and the two hooks that keep script objects and the
// runtime's pools apart: every runtime object that goes to its pool or is deleted loses its script views, and the
// script engine's tear-down returns the runtime's objects and deletes its factory.

namespace jsb::dragonbones_manual {
namespace {

using namespace jsb::kit; // NOLINT(google-build-using-namespace): rows are written in the kit's terms
using namespace dragonBones; // NOLINT(google-build-using-namespace): the runtime's class names are the rows' words
using qz::middleware::Texture2D;

constexpr const char *kUnitPath = "bindings/manual/jsb_dragonbones_manual";

// ---- collections ------------------------------------------------------------------------------------------------

// A name-keyed map of the runtime as a new plain object: each entry (empty names skipped) wrapped with its value
// type's class, not looked up by dynamic type.
struct NamedObjects {};
template <typename T>
bool namedObjects(const std::map<std::string, T *> &map, se::Value &out) {
    se::Object *object = se::Object::newPlainObject();
    if (!object) return false;
    se::Value keep(object, true); // rooted while it is filled: wrapping may collect
    se::dropReference(object);
    se::ScriptClass *cls = se::ClassRegistry::get<T>();
    se::Value item;
    for (const auto &[name, value] : map) {
        if (name.empty()) continue;
        if (!wrap<T>(value, item, Hold::Raw, nullptr, cls)) return false;
        object->writeProperty(name, item);
    }
    out = keep;
    return true;
}

const std::map<std::string, AnimationData *> &animationsOf(Animation *a) { return a->getAnimations(); }
const std::map<std::string, AnimationData *> &dataAnimationsOf(ArmatureData *d) { return d->animations; }
const std::map<std::string, BoneData *> &bonesOf(ArmatureData *d) { return d->bones; }
const std::map<std::string, SkinData *> &skinsOf(ArmatureData *d) { return d->skins; }
const std::map<std::string, SlotData *> &slotsOf(ArmatureData *d) { return d->slots; }
std::vector<std::string> armatureNamesOf(DragonBonesData *d) { return d->armatureNames; }
std::vector<Bone *> bonesOfArmature(Armature *a) { return a->getBones(); }
std::vector<Slot *> slotsOfArmature(Armature *a) { return a->getSlots(); }

// The display an armature or slot shows, when it is an engine armature display; any other kind of display (a
// slot is its own image and mesh display) is no armature display, and gives null.
QZArmatureDisplay *armatureDisplayOf(Armature *armature) {
    if (!armature) return nullptr;
    auto *display = dynamic_cast<QZArmatureDisplay *>(armature->getProxy());
    return display && static_cast<void *>(display) == armature->getDisplay() ? display : nullptr;
}
QZArmatureDisplay *displayOfArmature(Armature *a) { return armatureDisplayOf(a); }
QZArmatureDisplay *displayOfSlot(Slot *slot) {
    Armature *child = slot->getChildArmature();
    return child && slot->getDisplay() == child->getDisplay() ? armatureDisplayOf(child) : nullptr;
}

// ---- members that answer false without a native object --------------------------------------------------------

template <typename T>
T *nativeOrReport(se::CallState &s, const Row &r) {
    T *self = se::nativeOf<T>(s.thisObject());
    if (!self) reportRaised(r, "Invalid Native Object");
    return self;
}

// A native-object argument: an object with a native object gives it, undefined and null give none; anything else
// (an object without native object included) fails.
bool objectArgument(const se::Value &v, void *&out) {
    out = nullptr;
    if (v.isNullOrUndefined()) return true;
    if (!v.isObject()) return false;
    out = v.asObject()->nativePointer();
    return out != nullptr;
}

template <bool Bone>
bool byDisplayBody(se::CallState &s, const Row &r) {
    auto *self = nativeOrReport<Armature>(s, r);
    if (!self) return false;
    if (s.argc() != 1) return countMismatch(s, r, 1);
    void *display = nullptr;
    if (!objectArgument(s.args()[0], display)) {
        reportArguments(r);
        return false;
    }
    if constexpr (Bone) {
        return wrap<dragonBones::Bone>(display ? self->getBoneByDisplay(display) : nullptr, s.rval());
    } else {
        return wrap<Slot>(display ? self->getSlotByDisplay(display) : nullptr, s.rval());
    }
}

bool getReplacedTextureBody(se::CallState &s, const Row &r) {
    auto *self = nativeOrReport<Armature>(s, r);
    if (!self) return false;
    if (s.argc() != 0) return countMismatch(s, r, 0);
    return wrap<Texture2D>(static_cast<Texture2D *>(self->getReplacedTexture()), s.rval());
}

// Only a middleware texture (or none) replaces an armature's texture: anything else would be read as one.
bool setReplacedTextureBody(se::CallState &s, const Row &r) {
    auto *self = nativeOrReport<Armature>(s, r);
    if (!self) return false;
    if (s.argc() != 1) return countMismatch(s, r, 1);
    Texture2D *texture = nullptr;
    if (!Conv<Texture2D *>::from(s.args()[0], texture)) {
        reportArguments(r);
        return false;
    }
    self->setReplacedTexture(texture);
    return true;
}

bool parseTextureAtlasDataBody(se::CallState &s, const Row &r) {
    auto *self = nativeOrReport<BaseFactory>(s, r);
    if (!self) return false;
    const size_t argc = s.argc();
    if (argc < 2 || argc > 4) return countMismatch(s, r, 4);
    std::string text;
    std::string name;
    Texture2D *texture = nullptr;
    float scale = 1.0F;
    bool ok = Conv<std::string>::from(s.args()[0], text) && Conv<Texture2D *>::from(s.args()[1], texture);
    if (ok && argc >= 3) ok = Conv<std::string>::from(s.args()[2], name);
    if (ok && argc == 4) Conv<float>::from(s.args()[3], scale);
    if (!ok) {
        reportArguments(r);
        return false;
    }
    return wrap<TextureAtlasData>(self->parseTextureAtlasData(text.c_str(), texture, name, scale), s.rval());
}

bool displayIndexGet(se::CallState &s, const Row &r) {
    auto *self = nativeOrReport<Slot>(s, r);
    if (!self) return false;
    s.rval().assignDouble(self->getDisplayIndex());
    return true;
}
bool displayIndexSet(se::CallState &s, const Row &r) {
    auto *self = se::nativeOf<Slot>(s.thisObject());
    if (!self) {
        reportRaised(r, "Invalid Native Object"); // the setter's own bound name is composed by the kit
        return false;
    }
    int32_t index = 0;
    Conv<int32_t>::from(s.args()[0], index);
    self->setDisplayIndex(index);
    return true;
}

// The slot's own matrix, not a copy: writes through the view move the slot.
bool globalMatrixGet(se::CallState &s, const Row &r) {
    auto *self = nativeOrReport<Slot>(s, r);
    if (!self) return false;
    if (!viewOf(&self->globalTransformMatrix, s.rval(), s.thisObject())) {
        reportArguments(r);
        return false;
    }
    return true;
}

// A slot shows a child armature (an armature, or an engine display of one) or its own image and mesh; no other
// object may become its display, since the runtime and the engine's slot read the display as one of these.
bool setDisplayBody(se::CallState &s, const Row &r) {
    if (s.argc() != 2) return countMismatch(s, r, 2);
    auto *self = se::nativeOf<Slot>(s.thisObject());
    if (!self) return true;
    void *display = nullptr;
    int32_t type = 0;
    Conv<int32_t>::from(s.args()[1], type);
    bool ok = true;
    const se::Value &arg = s.args()[0];
    if (arg.isObject()) {
        if (auto *armature = se::nativeOf<Armature>(arg.asObject())) {
            display = armature;
            ok = type == static_cast<int32_t>(DisplayType::Armature);
        } else if (auto *shown = se::nativeOf<QZArmatureDisplay>(arg.asObject())) {
            display = shown->armature();
            ok = display != nullptr && type == static_cast<int32_t>(DisplayType::Armature);
        } else if (auto *slot = se::nativeOf<Slot>(arg.asObject()); slot == self) {
            display = self->getRawDisplay();
            ok = type != static_cast<int32_t>(DisplayType::Armature);
        } else {
            ok = false;
        }
    } else if (!arg.isNullOrUndefined()) {
        ok = false;
    }
    if (!ok) {
        reportRaised(r, "Convert se::Value to dragonBones::DBQZSprite failed!");
        return false;
    }
    self->setDisplay(display, static_cast<DisplayType>(type));
    return true;
}

} // namespace
} // namespace jsb::dragonbones_manual

namespace jsb::kit {
// Bone and slot lists, by dynamic class.
template <>
struct Conv<jsb::dragonbones_manual::NamedObjects> {
    template <typename N>
    static void script(ScriptForm &f) {
        f.text("plain object by name of ");
        f.boundClass(typeid(std::remove_pointer_t<typename N::mapped_type>));
        f.text(" (a new copy of the map)");
    }
    template <typename T>
    static bool to(const std::map<std::string, T *> &map, se::Value &out) {
        return jsb::dragonbones_manual::namedObjects(map, out);
    }
};
} // namespace jsb::kit

namespace jsb::dragonbones_manual {
namespace {

// A method over an adapter taking the native this first that ignores extra arguments (the lists, which the
// scripts call with whatever they have at hand): the kit's methodIgnoringArguments for adapters.
template <typename T>
constexpr Row onIgnoringArguments(const char *name, int line, T target) {
    using F = OnThis<TargetType<T>>;
    Row row = withMain<Default, Args<>, false, F, Target<T>::value>(
        Row{.kind = RowKind::Method, .name = name, .line = line}, Target<T>::address(target));
    row.argc = -1;
    return row;
}
#define DB_ON_IGNORING(name, fn) onIgnoringArguments(#name, __LINE__, ::jsb::kit::fixed<fn>)

#define DB_NAME(cls, member) "js_nerova2dx_dragonbones_" #cls "_" #member
#define DB_GET(cls, member) "js_nerova2dx_dragonbones_" #cls "_get_" #member
#define DB_SET(cls, member) "js_nerova2dx_dragonbones_" #cls "_set_" #member
// What the look-ups by display take: the object shown, by its native object.
using Display = hand::OrNull<hand::Say<"an object with a native object (the display shown)">>;

constexpr Row kSlotRows[] = {
    /// The slot's own global matrix as a live view: writing through it moves the slot.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM_ACCESSOR("globalTransformMatrix", &globalMatrixGet, nullptr), DB_GET(Slot,
                          globalTransformMatrix)),
                hand::Object<Matrix>),
    /// The index of the display the slot shows among its displays, -1 for none; setting it switches the display.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM_ACCESSOR("displayIndex", &displayIndexGet, &displayIndexSet),
                          DB_GET(Slot, displayIndex), DB_SET(Slot, displayIndex)),
                int32_t, int32_t),
    /// The armature display of the child armature the slot shows, or null when it shows an image or mesh.
    JSB_NAMED(DB_ON_IGNORING(getDisplay, &displayOfSlot), DB_NAME(Slot, getDisplay)),
    /// Shows a child armature (or its display) with type 1, or the slot's own image or mesh otherwise; null: none.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM(Method, "setDisplay", &setDisplayBody), DB_NAME(Slot, setDisplay)), void,
                hand::OneOf<Armature *, hand::Object<QZArmatureDisplay>, hand::Say<"the slot itself">>, int32_t),
};
constexpr Row kAnimationRows[] = {
    /// The controller's animation data as a plain object keyed by animation name.
    JSB_NAMED(JSB_GETTER_ON_AS(animations, NamedObjects, &animationsOf), DB_GET(Animation, animations)),
};
constexpr Row kArmatureRows[] = {
    /// The armature display that shows the armature, or null when it is shown otherwise.
    JSB_NAMED(JSB_METHOD_ON(getDisplay, &displayOfArmature), DB_NAME(Armature, getDisplay)),
    /// The armature's slots in draw order, as an array; arguments are ignored.
    JSB_NAMED(DB_ON_IGNORING(getSlots, &slotsOfArmature), DB_NAME(Armature, getSlots)),
    /// The armature's bones, parents first, as an array; arguments are ignored.
    JSB_NAMED(DB_ON_IGNORING(getBones, &bonesOfArmature), DB_NAME(Armature, getBones)),
    /// The bone whose slot shows the given display object, or null; null or undefined gives null.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM(Method, "getBoneByDisplay", &byDisplayBody<true>), DB_NAME(Armature,
                          getBoneByDisplay)),
                dragonBones::Bone *, Display),
    /// The slot that shows the given display object, or null; null or undefined gives null.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM(Method, "getSlotByDisplay", &byDisplayBody<false>), DB_NAME(Armature,
                          getSlotByDisplay)),
                Slot *, Display),
    /// Draws the armature with the given texture in place of its atlas's; null goes back to the atlas.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM(Method, "setReplacedTexture", &setReplacedTextureBody), DB_NAME(Armature,
                          setReplacedTexture)),
                void, Texture2D *),
    /// The texture that replaces the armature's atlas texture, or null.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM(Method, "getReplacedTexture", &getReplacedTextureBody), DB_NAME(Armature,
                          getReplacedTexture)),
                Texture2D *),
};
constexpr Row kArmatureDataRows[] = {
    /// The armature's animation data as a plain object keyed by animation name.
    JSB_NAMED(JSB_GETTER_ON_AS(animations, NamedObjects, &dataAnimationsOf), DB_GET(ArmatureData, animations)),
    /// The armature's bone data as a plain object keyed by bone name.
    JSB_NAMED(JSB_GETTER_ON_AS(bones, NamedObjects, &bonesOf), DB_GET(ArmatureData, bones)),
    /// The armature's skins as a plain object keyed by skin name.
    JSB_NAMED(JSB_GETTER_ON_AS(skins, NamedObjects, &skinsOf), DB_GET(ArmatureData, skins)),
    /// The armature's slot data as a plain object keyed by slot name.
    JSB_NAMED(JSB_GETTER_ON_AS(slots, NamedObjects, &slotsOf), DB_GET(ArmatureData, slots)),
};
constexpr Row kDragonBonesDataRows[] = {
    /// The names of the data's armatures, in the file's order.
    JSB_NAMED(JSB_GETTER_ON(armatureNames, &armatureNamesOf), DB_GET(DragonBonesData, armatureNames)),
};
constexpr Row kBaseFactoryRows[] = {
    /// Parses atlas JSON text for a texture, kept under an optional name with an optional scale; the new atlas data.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM(Method, "parseTextureAtlasData", &parseTextureAtlasDataBody),
                          DB_NAME(BaseFactory, parseTextureAtlasData)),
                TextureAtlasData *, std::string, Texture2D *, hand::Optional<std::string>, hand::Optional<float>),
};

#undef DB_NAME
#undef DB_GET
#undef DB_SET
#undef DB_ON_IGNORING

const kit::ClassDef kClasses[] = {
    kit::extensionOf<Slot>("Slot", kSlotRows),
    kit::extensionOf<Animation>("Animation", kAnimationRows),
    kit::extensionOf<Armature>("Armature", kArmatureRows),
    kit::extensionOf<ArmatureData>("ArmatureData", kArmatureDataRows),
    kit::extensionOf<DragonBonesData>("DragonBonesData", kDragonBonesDataRows),
    kit::extensionOf<BaseFactory>("BaseFactory", kBaseFactoryRows),
};

constinit kit::Unit g_unit{kUnitPath, "dragonBones", "nerova2dx_dragonbones", kClasses};

} // namespace
} // namespace jsb::dragonbones_manual

namespace jsb {

kit::Unit &dragonBonesManualUnit() { return dragonbones_manual::g_unit; }

void onDragonBonesObjectRecycled(dragonBones::BaseObject *object, int /*kind*/) {
    if (!object) return;
    // Displays that script handed this armature (dbInit) let it go with it, whether or not script runs.
    dragonBones::QZArmatureDisplay::forgetArmature(object);
    if (!se::NativePtrToSeObjectMap::isValid()) return;
    // Recorded for the object's own type when it has no class of its own, as every look-up by dynamic type.
    kit::lookupClass<dragonBones::BaseObject>(object);
    std::vector<se::Object *> wrappers;
    auto range = se::NativePtrToSeObjectMap::findAll(object);
    for (auto it = range.first; it != range.second; ++it) wrappers.push_back(it->second);
    se::NativePtrToSeObjectMap::erase(object);
    // Views (plain unowned pointers) lose the object now: their members then answer as for a missing native
    // object instead of reaching a pooled or freed one. Wrappers that own their object keep it.
    std::vector<se::Object *> detached;
    for (se::Object *wrapper : wrappers) {
        se::PrivateObjectBase *priv = wrapper->privateObject();
        auto *raw = dynamic_cast<se::RawRefPrivateObject *>(priv);
        if (!raw || raw->deletesOnCollect()) continue;
        wrapper->attachPrivateObject(nullptr);
        delete priv;
        detached.push_back(wrapper);
    }
    if (detached.empty()) return;
    // The views of records inside the object (a bone's matrix, a slot's transforms) point into the same memory:
    // they go with it.
    std::vector<std::pair<void *, se::Object *>> views;
    for (const auto &[native, view] : *se::NativePtrToSeObjectMap::instance()) {
        se::Object *owner = view->tiedOwner();
        if (owner && std::find(detached.begin(), detached.end(), owner) != detached.end()) views.emplace_back(native, view);
    }
    for (const auto &[native, view] : views) {
        se::PrivateObjectBase *priv = view->privateObject();
        auto *raw = dynamic_cast<se::RawRefPrivateObject *>(priv);
        if (!raw || raw->deletesOnCollect()) continue;
        se::NativePtrToSeObjectMap::eraseEntry(native, view);
        view->attachPrivateObject(nullptr);
        delete priv;
    }
}

void cleanupDragonBonesObjects() {
    using dragonBones::BaseObject;
    if (!dragonBones::QZFactory::isInit()) return;
    BaseObject::setPoolLimitEnabled(false);
    const std::vector<BaseObject *> live = BaseObject::getAllObjects();
    QZ_LOGI("Starting to cleanup dragonbones object, count: %d\n", static_cast<int>(live.size()));
    // The shared instance goes first: it returns the events and objects it queued, which the pools below would
    // otherwise delete under it. Deleting the factory singleton takes it out of the middleware manager's list.
    dragonBones::QZFactory::destroyFactory();
    const std::vector<BaseObject *> remaining = BaseObject::getAllObjects();
    for (BaseObject *object : remaining) {
        if (!object->isInPool()) object->returnToPool();
    }
    BaseObject::clearPool(0);
    BaseObject::setPoolLimitEnabled(true);
    BaseObject::clearAllObjects();
}

} // namespace jsb

bool register_all_dragonbones_manual(se::Object *global) {
    const bool ok = jsb::dragonBonesManualUnit().registerForThisBoot(global);
    dragonBones::BaseObject::setObjectRecycleOrDestroyCallback(&jsb::onDragonBonesObjectRecycled);
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) {
        engine->queueAfterCleanupHook(&jsb::cleanupDragonBonesObjects);
    }
    return ok;
}
