#include "bindings/auto/jsb_dragonbones_auto.h"

#include <array>
#include <memory>
#include <string>

#include "2d/renderer/RenderEntity.h"
#include "bindings/auto/jsb_dragonbones_classes.h"
#include "bindings/kit/jsb_math_conversions.h"
#include "editor-support/dragonbones-support/ArmatureCache.h"
#include "editor-support/dragonbones-support/QZArmatureCacheDisplay.h"
#include "editor-support/dragonbones-support/QZArmatureDisplay.h"
#include "editor-support/dragonbones-support/QZFactory.h"
#include "editor-support/dragonbones-support/QZSlot.h"
#include "editor-support/dragonbones-support/QZTextureAtlasData.h"
#include "scene/Material.h"

// The DragonBones unit: the runtime's 25 classes (rows in the objects, animation, armature and data parts) and
// the engine's 6 factory, display, slot and cache classes (below), registered in one table under "dragonBones".
// Runtime objects reach script as views the runtime owns (the hand-written unit detaches them when the runtime
// pools or deletes them); displays and caches are held counted; what script constructs otherwise is owned by its
// script object.

namespace jsb::kit {
namespace {

// Roots a display's script object while the runtime holds the display, and lets it go again. A rooted object
// cannot be collected, so it is still there to be let go; once the script engine is torn down nothing is left
// to unroot.
class ReceiverHold {
public:
    explicit ReceiverHold(se::Object *receiver) { _watch.watch(receiver); }
    ~ReceiverHold() { set(false); }
    ReceiverHold(const ReceiverHold &) = delete;
    ReceiverHold &operator=(const ReceiverHold &) = delete;
    void set(bool hold) {
        if (hold == _held) return;
        se::Object *receiver = _watch.get();
        _held = hold && receiver != nullptr;
        if (receiver == nullptr) return;
        if (hold) {
            receiver->addRoot();
        } else {
            receiver->removeRoot();
        }
    }

private:
    se::WeakObjectRef _watch;
    bool _held{false};
};

} // namespace

bool Conv<DisplayEventCallback>::from(const se::Value &v, std::function<void(dragonBones::EventObject *)> &out,
                                      se::Object *owner) {
    if (!Conv<EventCallback>::from(v, out, owner)) return false;
    auto *display = owner != nullptr ? se::nativeOf<dragonBones::QZArmatureDisplay>(owner) : nullptr;
    if (display == nullptr) return true;
    if (!out) {
        display->setHeldListener(nullptr);
        return true;
    }
    // The hold of the callback replaced lets its receiver go as it is destroyed here; the new one holds at once
    // when the runtime holds the display already.
    auto hold = std::make_shared<ReceiverHold>(owner);
    display->setHeldListener([hold](bool held) { hold->set(held); });
    return true;
}

} // namespace jsb::kit

namespace jsb::dragonbones_unit {
namespace {

using namespace jsb::kit; // NOLINT(google-build-using-namespace): rows are written in the kit's terms
using namespace dragonBones; // NOLINT(google-build-using-namespace): the runtime's class names are the rows' words

// ---- factory --------------------------------------------------------------------------------------------------

// The singleton and the shared instance's event manager go: their views lose their native objects first, so that
// no script object reaches either afterwards.
void destroyFactory() {
    if (QZFactory::isInit()) {
        detachViews(QZFactory::getFactory());
        if (QZArmatureDisplay *manager = QZFactory::getFactory()->getSoundEventManager()) detachViews(manager);
    }
    QZFactory::destroyFactory();
}
WorldClock *sharedClock() {
    DragonBones *shared = QZFactory::getSharedDragonBones();
    return shared != nullptr ? shared->getClock() : nullptr;
}
const void *sharedDragonBones(QZFactory *) { return QZFactory::getSharedDragonBones(); }

template <typename... Names>
constexpr auto kDisplayOf = &buildByNames<&QZFactory::buildArmatureDisplay, QZFactory, Names...>;
DragonBonesData *byPath3(QZFactory *f, std::string path, std::string name, float scale) {
    return f->parseDragonBonesDataByPath(path, name, scale);
}
DragonBonesData *byPath2(QZFactory *f, std::string path, std::string name) {
    return f->parseDragonBonesDataByPath(path, name, 1.0F);
}
DragonBonesData *byPath1(QZFactory *f, std::string path) { return f->parseDragonBonesDataByPath(path, "", 1.0F); }
DragonBonesData *dataByUUID(QZFactory *f, std::string uuid) { return f->getDragonBonesDataByUUID(uuid); }
void removeByUUID2(QZFactory *f, std::string uuid, bool dispose) { f->removeDragonBonesDataByUUID(uuid, dispose); }
void removeByUUID1(QZFactory *f, std::string uuid) { f->removeDragonBonesDataByUUID(uuid, true); }
// The engine's atlas data has no class of its own: script sees it as the runtime's.
TextureAtlasData *atlasByIndex(QZFactory *f, std::string name, int32_t index) {
    return f->getTextureAtlasDataByIndex(name, index);
}
void removeAtlasByIndex(QZFactory *f, std::string name, int32_t index) { f->removeTextureAtlasDataByIndex(name, index); }

using S = std::string; // the build members' names
constexpr Row kDisplayForms[] = {JSB_FORM_ON(0, (kDisplayOf<S, S, S, S>)), JSB_FORM_ON(1, (kDisplayOf<S, S, S>)),
                                 JSB_FORM_ON(2, (kDisplayOf<S, S>)), JSB_FORM_ON(3, kDisplayOf<S>)};
constexpr Row kByPathForms[] = {JSB_FORM_ON(0, &byPath3), JSB_FORM_ON(1, &byPath2), JSB_FORM_ON(2, &byPath1)};
constexpr Row kRemoveByUUIDForms[] = {JSB_FORM_ON(0, &removeByUUID2), JSB_FORM_ON(1, &removeByUUID1)};

/// Makes a factory that shares the process's one runtime instance, its clock and event manager; takes no arguments.
constexpr Row kFactoryNew = JSB_NEW_ANY(QZFactory);
constexpr Row kFactoryRows[] = {
    /// A new display of the named armature, from optional data, skin and atlas names (empty: any); null if not found.
    JSB_OVERLOADS(buildArmatureDisplay, kDisplayForms),
    /// Skeleton data read from a ".dbbin" path or JSON text, kept under an optional name; null when unreadable.
    JSB_OVERLOADS(parseDragonBonesDataByPath, kByPathForms),
    /// The skeleton data whose key contains the given asset id, or null when none is loaded.
    JSB_METHOD_ON(getDragonBonesDataByUUID, &dataByUUID),
    /// Removes every skeleton data whose key contains the id, disposing it unless the second argument is false.
    JSB_OVERLOADS(removeDragonBonesDataByUUID, kRemoveByUUIDForms),
    /// The atlas data of the given name whose render texture has the given index, or null.
    JSB_METHOD_ON(getTextureAtlasDataByIndex, &atlasByIndex),
    /// Removes the atlas data of the given name whose render texture has the given index; nothing happens if none has.
    JSB_METHOD_ON(removeTextureAtlasDataByIndex, &removeAtlasByIndex),
    /// The display that hears every armature's sound events, or null while there is no runtime instance.
    JSB_METHOD(getSoundEventManager, &QZFactory::getSoundEventManager),
    /// The script object of the runtime instance all factories share, or null when it has none or it was destroyed.
    JSB_METHOD_ON_AS(getDragonBones, Unclassed, &sharedDragonBones),
    /// Adds an armature to the shared world clock, which then advances it each frame; null is ignored.
    JSB_METHOD(add, &QZFactory::add),
    /// Takes an armature off the shared world clock, so that it no longer advances; null is ignored.
    JSB_METHOD(remove, &QZFactory::remove),
    /// Sets how fast the shared clock runs: 1 is normal speed, 0.5 half, 0 stops every armature on it.
    JSB_METHOD(setTimeScale, &QZFactory::setTimeScale),
    /// How fast the shared clock runs, 1 being normal speed.
    JSB_METHOD(getTimeScale, &QZFactory::getTimeScale),
    /// Advances the shared runtime's clock, and every armature on it, by the given time in seconds.
    JSB_METHOD(update, &QZFactory::update),
    /// Renders every armature on the shared clock into the middleware buffers; the argument is the frame time, unused.
    JSB_METHOD(render, &QZFactory::render),
    /// Takes this factory out of the frame cycle, so that the clock no longer advances on its own.
    JSB_METHOD(stopSchedule, &QZFactory::stopSchedule),
    /// Whether the process's factory exists (it is made on first use).
    JSB_STATIC(isInit, &QZFactory::isInit),
    /// The process's one factory, made on first use.
    JSB_STATIC(getFactory, &QZFactory::getFactory),
    /// Deletes the process's factory and the runtime instance; script objects of either no longer reach them.
    JSB_STATIC(destroyFactory, &destroyFactory),
    /// The world clock of the shared runtime instance, or null before the first factory exists.
    JSB_STATIC(getClock, &sharedClock),
};

// ---- armature display -----------------------------------------------------------------------------------------

QZArmatureDisplay *createDisplay() { return QZArmatureDisplay::create(); }
// The display's reference belongs to the armature it shows, which drops it when it lets the display go: from
// script, letting go of the display is disposing that armature (which then clears the display); a display without
// armature has no reference to drop.
void clearDisplay(QZArmatureDisplay *display) { display->dispose(); }
void removeListener(QZArmatureDisplay *display, std::string type, EventListener listener) {
    display->removeDBEventListener(type, listener);
}
void addListener(QZArmatureDisplay *display, std::string type, EventListener listener) {
    display->addDBEventListener(type, listener);
}

/// Makes an empty armature display without an armature; most games get displays from the factory instead.
constexpr Row kDisplayNew = JSB_NEW_ANY(QZArmatureDisplay);
constexpr Row kDisplayRows[] = {
    /// Hands the display the armature it shows (called by the runtime when it builds the armature).
    JSB_METHOD(dbInit, &QZArmatureDisplay::dbInit),
    /// Lets the display's armature go by disposing it, which clears the display; nothing happens without one.
    JSB_METHOD_ON(dbClear, &clearDisplay),
    /// Called by the runtime after each armature update; does nothing for this display.
    JSB_METHOD(dbUpdate, &QZArmatureDisplay::dbUpdate),
    /// Renders the armature into the middleware buffers as 2D draws of the display's render entity.
    JSB_METHOD(dbRender, &QZArmatureDisplay::dbRender),
    /// Disposes the displayed armature and releases the display's hold on it.
    JSB_METHOD(dispose, &QZArmatureDisplay::dispose),
    /// Whether script listens for events of the given type (such as "start" or "complete") on this display.
    JSB_METHOD(hasDBEventListener, &QZArmatureDisplay::hasDBEventListener),
    /// Registers interest in events of the given type, which are then passed to the display's event callback.
    JSB_METHOD_ON(addDBEventListener, &addListener),
    /// Stops events of the given type from reaching the display's event callback.
    JSB_METHOD_ON(removeDBEventListener, &removeListener),
    /// Passes an event object of the given type to the event callback, if script listens for that type.
    JSB_METHOD(dispatchDBEvent, &QZArmatureDisplay::dispatchDBEvent),
    /// Sets the function called with each event object, the display as this; null or undefined removes it.
    JSB_METHOD_WITH(setDBEventCallback, Default, Args<DisplayEventCallback>, &QZArmatureDisplay::setDBEventCallback),
    /// The armature this display shows, or null.
    JSB_METHOD(armature, &QZArmatureDisplay::armature),
    /// The animation controller of the displayed armature, or null without an armature.
    JSB_METHOD(getAnimation, &QZArmatureDisplay::getAnimation),
    /// The typed array of bone lines written when debug bone drawing is on, or null.
    JSB_METHOD_AS(getDebugData, HeldScriptObject, &QZArmatureDisplay::getDebugData),
    /// The typed array giving each attached bone's offset into the shared matrix buffer, or null.
    JSB_METHOD_AS(getSharedBufferOffset, HeldScriptObject, &QZArmatureDisplay::getSharedBufferOffset),
    /// Tints the armature by red, green, blue and alpha channels from 0 to 255.
    JSB_METHOD(setColor, &QZArmatureDisplay::setColor),
    /// Turns on or off writing bone lines into the debug data on each render.
    JSB_METHOD(setDebugBonesEnabled, &QZArmatureDisplay::setDebugBonesEnabled),
    /// Turns on or off batching the armature's vertices into the shared buffer instead of one draw per slot run.
    JSB_METHOD(setBatchEnabled, &QZArmatureDisplay::setBatchEnabled),
    /// Turns on or off publishing the bones' world matrices for nodes attached to bones.
    JSB_METHOD(setAttachEnabled, &QZArmatureDisplay::setAttachEnabled),
    /// Sets whether the textures carry premultiplied alpha, which changes the blend factors and tint.
    JSB_METHOD(setOpacityModifyRGB, &QZArmatureDisplay::setOpacityModifyRGB),
    /// The point (x, y) of this child armature's space in the space of the armature at the top, as a Vec2.
    JSB_METHOD_AS(convertToRootSpace, HeldView, &QZArmatureDisplay::convertToRootSpace), // one Vec2 over the display's point
    /// The display of the armature at the top of this one's parent chain (itself for a top armature).
    JSB_METHOD(getRootDisplay, &QZArmatureDisplay::getRootDisplay),
    /// Sets the material the display's draws are made from; each blend mode uses a variant of it.
    JSB_METHOD(setMaterial, &QZArmatureDisplay::setMaterial),
    /// Sets the render entity the display's draws are listed in; null detaches them.
    JSB_METHOD(setRenderEntity, &QZArmatureDisplay::setRenderEntity),
    /// Makes a new armature display without an armature.
    JSB_STATIC(create, &createDisplay),
};

constexpr Row kSlotRows[] = {
    /// Recomputes the slot's world matrix from the parent slots of enclosing child armatures down.
    JSB_METHOD(updateWorldMatrix, &QZSlot::updateWorldMatrix),
};

// ---- caches ---------------------------------------------------------------------------------------------------

void toFrame2(ArmatureCache *c, std::string name, int32_t frame) { c->updateToFrame(name, frame); }
void toFrame1(ArmatureCache *c, std::string name) { c->updateToFrame(name, -1); }
const void *buildRecord(ArmatureCache *c, std::string name) { return c->buildAnimationData(name); }
const void *recordOf(ArmatureCache *c, std::string name) { return c->getAnimationData(name); }
void resetRecord(ArmatureCache *c, std::string name) { c->resetAnimationData(name); }

constexpr Row kToFrameForms[] = {JSB_FORM_ON(0, &toFrame2), JSB_FORM_ON(1, &toFrame1)};
/// Makes a cache that bakes the named armature of the named skeleton data with the named atlas.
constexpr Row kCacheNew = JSB_NEW_EXACT(ArmatureCache, std::string, std::string, std::string);
constexpr Row kCacheRows[] = {
    /// Bakes the named animation up to the given frame index (missing or -1: to its end).
    JSB_OVERLOADS(updateToFrame, kToFrameForms),
    /// Makes the named animation's record, empty until baked; null if the armature has no such animation.
    JSB_METHOD_ON_AS(buildAnimationData, Unclassed, &buildRecord),
    /// The named animation's baked record, or null if none was made yet.
    JSB_METHOD_ON_AS(getAnimationData, Unclassed, &recordOf),
    /// The hidden display whose armature the cache plays to bake its frames.
    JSB_METHOD(getArmatureDisplay, &ArmatureCache::getArmatureDisplay),
    /// Empties every animation's baked frames, so that they are baked again when next needed.
    JSB_METHOD(resetAllAnimationData, &ArmatureCache::resetAllAnimationData),
    /// Empties the named animation's baked frames, so that they are baked again when next needed.
    JSB_METHOD_ON(resetAnimationData, &resetRecord),
};

// The registry goes, and its views with it.
void destroyCacheRegistry() {
    detachViews(ArmatureCacheMgr::getInstance());
    ArmatureCacheMgr::destroyInstance();
}
ArmatureCache *buildCache(ArmatureCacheMgr *m, std::string armature, std::string key, std::string atlas) {
    return m->buildArmatureCache(armature, key, atlas);
}
void removeCache(ArmatureCacheMgr *m, std::string key) { m->removeArmatureCache(key); }

/// Makes the registry of armature caches shared by cached displays; takes no arguments.
constexpr Row kCacheMgrNew = JSB_NEW_ANY(ArmatureCacheMgr);
constexpr Row kCacheMgrRows[] = {
    /// The shared cache of the armature, data and atlas names, made on first request under the data's name.
    JSB_METHOD_ON(buildArmatureCache, &buildCache),
    /// Removes every shared cache whose key contains the argument; an empty string removes them all.
    JSB_METHOD_ON(removeArmatureCache, &removeCache),
    /// The process's cache registry, made on first use.
    JSB_STATIC(getInstance, &ArmatureCacheMgr::getInstance),
    /// Deletes the cache registry and every shared cache in it; its script objects no longer reach it.
    JSB_STATIC(destroyInstance, &destroyCacheRegistry),
};

using CacheDisplay = QZArmatureCacheDisplay;
void cacheListen(CacheDisplay *d, std::string type) { d->addDBEventListener(type); }
void cacheUnlisten(CacheDisplay *d, std::string type) { d->removeDBEventListener(type); }
void cacheDispatch(CacheDisplay *d, std::string type, EventObject *event) { d->dispatchDBEvent(type, event); }
void cachePlay(CacheDisplay *d, std::string name, int32_t times) { d->playAnimation(name, times); }
void cacheReset(CacheDisplay *d, std::string name) { d->updateAnimationCache(name); }

/// Makes a cached display of armature, data and atlas names; true shares the registry's cache, false bakes its own.
constexpr Row kCacheDisplayNew = JSB_NEW_EXACT(CacheDisplay, std::string, std::string, std::string, bool);
constexpr Row kCacheDisplayRows[] = {
    /// Stops the display and releases its cache; it draws nothing afterwards.
    JSB_METHOD(dispose, &CacheDisplay::dispose),
    /// Advances the display's own clock by the given time in seconds and picks the cached frame at that time.
    JSB_METHOD(update, &CacheDisplay::update),
    /// Copies the current cached frame into the middleware buffers; the argument is the frame time, unused.
    JSB_METHOD(render, &CacheDisplay::render),
    /// Sets how fast the display plays: 1 is normal speed, 0 pauses it.
    JSB_METHOD(setTimeScale, &CacheDisplay::setTimeScale),
    /// How fast the display plays, 1 being normal speed.
    JSB_METHOD(getTimeScale, &CacheDisplay::getTimeScale),
    /// Puts the display in the frame cycle, so that it advances and renders each frame.
    JSB_METHOD(beginSchedule, &CacheDisplay::beginSchedule),
    /// Called when its component is enabled: puts the display in the frame cycle.
    JSB_METHOD(onEnable, &CacheDisplay::onEnable),
    /// Takes the display out of the frame cycle, so that it stops advancing and rendering.
    JSB_METHOD(stopSchedule, &CacheDisplay::stopSchedule),
    /// Called when its component is disabled: takes the display out of the frame cycle.
    JSB_METHOD(onDisable, &CacheDisplay::onDisable),
    /// The armature the cache bakes with, or null.
    JSB_METHOD(armature, &CacheDisplay::armature),
    /// The animation controller of the cache's armature, or null.
    JSB_METHOD(getAnimation, &CacheDisplay::getAnimation),
    /// Tints the display by red, green, blue and alpha channels from 0 to 255.
    JSB_METHOD(setColor, &CacheDisplay::setColor),
    /// Turns on or off batching the display's vertices into the shared buffer.
    JSB_METHOD(setBatchEnabled, &CacheDisplay::setBatchEnabled),
    /// Turns on or off publishing the recorded bone matrices for nodes attached to bones.
    JSB_METHOD(setAttachEnabled, &CacheDisplay::setAttachEnabled),
    /// Sets whether the textures carry premultiplied alpha, which changes the blend factors and tint.
    JSB_METHOD(setOpacityModifyRGB, &CacheDisplay::setOpacityModifyRGB),
    /// Sets the function called with each event object, the display as this; null or undefined removes it.
    JSB_METHOD_WITH(setDBEventCallback, Default, Args<EventCallback>, &CacheDisplay::setDBEventCallback),
    /// Registers interest in events of the given type ("start", "complete", "loopComplete") for the event callback.
    JSB_METHOD_ON(addDBEventListener, &cacheListen),
    /// Stops events of the given type from reaching the event callback.
    JSB_METHOD_ON(removeDBEventListener, &cacheUnlisten),
    /// Passes an event object of the given type to the event callback, if script listens for that type.
    JSB_METHOD_ON(dispatchDBEvent, &cacheDispatch),
    /// Plays the named animation from the cache the given number of times; 0 or less loops for ever.
    JSB_METHOD_ON(playAnimation, &cachePlay),
    /// Empties the named animation's baked frames in the display's cache, so that they are baked again.
    JSB_METHOD_ON(updateAnimationCache, &cacheReset),
    /// Empties every animation's baked frames in the display's cache.
    JSB_METHOD(updateAllAnimationCache, &CacheDisplay::updateAllAnimationCache),
    /// The typed array giving each attached bone's offset into the shared matrix buffer, or null.
    JSB_METHOD_AS(getSharedBufferOffset, HeldScriptObject, &CacheDisplay::getSharedBufferOffset),
    /// Sets the material the display's draws are made from; each blend mode uses a variant of it.
    JSB_METHOD(setMaterial, &CacheDisplay::setMaterial),
    /// Sets the render entity the display's draws are listed in; null detaches them.
    JSB_METHOD(setRenderEntity, &CacheDisplay::setRenderEntity),
};

} // namespace

DRAGONBONES_CLASS(QZArmatureDisplay, &kDisplayNew, kDisplayRows);
DRAGONBONES_CLASS(QZFactory, &kFactoryNew, kFactoryRows, kBaseFactory);
DRAGONBONES_CLASS(QZSlot, nullptr, kSlotRows, kSlot);
DRAGONBONES_CLASS(QZArmatureCacheDisplay, &kCacheDisplayNew, kCacheDisplayRows);
DRAGONBONES_CLASS(ArmatureCache, &kCacheNew, kCacheRows);
DRAGONBONES_CLASS(ArmatureCacheMgr, &kCacheMgrNew, kCacheMgrRows);

namespace {

// The table: copied from the parts' definitions, which are constant-initialised before any dynamic
// initialisation of this part runs.
const kit::ClassDef kClasses[] = {JSB_DEFS_OF(DRAGONBONES_CLASSES)};
static_assert(std::size(kClasses) == 31);

constinit kit::Unit g_unit{kUnitPath, "dragonBones", "dragonBones", kClasses};

} // namespace
} // namespace jsb::dragonbones_unit

namespace jsb {
kit::Unit &dragonBonesUnit() { return dragonbones_unit::g_unit; }
bool registerDragonBonesUnit(se::Object *global) { return dragonBonesUnit().registerForThisBoot(global); }
} // namespace jsb

bool register_all_dragonbones(se::Object *global) { return jsb::registerDragonBonesUnit(global); }
