#include "bindings/auto/jsb_dragonbones_auto.h"

#include <array>
#include <memory>
#include <string>

#include "2d/renderer/RenderEntity.h"
#include "bindings/auto/jsb_dragonbones_classes.h"
#include "bindings/manual/jsb_math_conversions.h"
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

QZArmatureDisplay *display4(QZFactory *f, std::string armature, std::string data, std::string skin, std::string atlas) {
    return f->buildArmatureDisplay(armature, data, skin, atlas);
}
QZArmatureDisplay *display3(QZFactory *f, std::string armature, std::string data, std::string skin) {
    return f->buildArmatureDisplay(armature, data, skin, "");
}
QZArmatureDisplay *display2(QZFactory *f, std::string armature, std::string data) {
    return f->buildArmatureDisplay(armature, data, "", "");
}
QZArmatureDisplay *display1(QZFactory *f, std::string armature) { return f->buildArmatureDisplay(armature, "", "", ""); }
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

constexpr Row kDisplayForms[] = {JSB_FORM_ON(0, &display4), JSB_FORM_ON(1, &display3), JSB_FORM_ON(2, &display2),
                                 JSB_FORM_ON(3, &display1)};
constexpr Row kByPathForms[] = {JSB_FORM_ON(0, &byPath3), JSB_FORM_ON(1, &byPath2), JSB_FORM_ON(2, &byPath1)};
constexpr Row kRemoveByUUIDForms[] = {JSB_FORM_ON(0, &removeByUUID2), JSB_FORM_ON(1, &removeByUUID1)};

constexpr Row kFactoryNew = JSB_NEW_ANY(QZFactory);
constexpr Row kFactoryRows[] = {
    JSB_OVERLOADS(buildArmatureDisplay, kDisplayForms),
    JSB_OVERLOADS(parseDragonBonesDataByPath, kByPathForms),
    JSB_METHOD_ON(getDragonBonesDataByUUID, &dataByUUID),
    JSB_OVERLOADS(removeDragonBonesDataByUUID, kRemoveByUUIDForms),
    JSB_METHOD_ON(getTextureAtlasDataByIndex, &atlasByIndex),
    JSB_METHOD_ON(removeTextureAtlasDataByIndex, &removeAtlasByIndex),
    JSB_METHOD(getSoundEventManager, &QZFactory::getSoundEventManager),
    JSB_METHOD_ON_AS(getDragonBones, Unclassed, &sharedDragonBones),
    JSB_METHOD(add, &QZFactory::add),
    JSB_METHOD(remove, &QZFactory::remove),
    JSB_METHOD(setTimeScale, &QZFactory::setTimeScale),
    JSB_METHOD(getTimeScale, &QZFactory::getTimeScale),
    JSB_METHOD(update, &QZFactory::update),
    JSB_METHOD(render, &QZFactory::render),
    JSB_METHOD(stopSchedule, &QZFactory::stopSchedule),
    JSB_STATIC(isInit, &QZFactory::isInit),
    JSB_STATIC(getFactory, &QZFactory::getFactory),
    JSB_STATIC(destroyFactory, &destroyFactory),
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

constexpr Row kDisplayNew = JSB_NEW_ANY(QZArmatureDisplay);
constexpr Row kDisplayRows[] = {
    JSB_METHOD(dbInit, &QZArmatureDisplay::dbInit),
    JSB_METHOD_ON(dbClear, &clearDisplay),
    JSB_METHOD(dbUpdate, &QZArmatureDisplay::dbUpdate),
    JSB_METHOD(dbRender, &QZArmatureDisplay::dbRender),
    JSB_METHOD(dispose, &QZArmatureDisplay::dispose),
    JSB_METHOD(hasDBEventListener, &QZArmatureDisplay::hasDBEventListener),
    JSB_METHOD_ON(addDBEventListener, &addListener),
    JSB_METHOD_ON(removeDBEventListener, &removeListener),
    JSB_METHOD(dispatchDBEvent, &QZArmatureDisplay::dispatchDBEvent),
    JSB_METHOD_WITH(setDBEventCallback, Default, Args<DisplayEventCallback>, &QZArmatureDisplay::setDBEventCallback),
    JSB_METHOD(armature, &QZArmatureDisplay::armature),
    JSB_METHOD(getAnimation, &QZArmatureDisplay::getAnimation),
    JSB_METHOD_AS(getDebugData, HeldScriptObject, &QZArmatureDisplay::getDebugData),
    JSB_METHOD_AS(getSharedBufferOffset, HeldScriptObject, &QZArmatureDisplay::getSharedBufferOffset),
    JSB_METHOD(setColor, &QZArmatureDisplay::setColor),
    JSB_METHOD(setDebugBonesEnabled, &QZArmatureDisplay::setDebugBonesEnabled),
    JSB_METHOD(setBatchEnabled, &QZArmatureDisplay::setBatchEnabled),
    JSB_METHOD(setAttachEnabled, &QZArmatureDisplay::setAttachEnabled),
    JSB_METHOD(setOpacityModifyRGB, &QZArmatureDisplay::setOpacityModifyRGB),
    JSB_METHOD_AS(convertToRootSpace, HeldView, &QZArmatureDisplay::convertToRootSpace), // one Vec2 over the display's point
    JSB_METHOD(getRootDisplay, &QZArmatureDisplay::getRootDisplay),
    JSB_METHOD(setMaterial, &QZArmatureDisplay::setMaterial),
    JSB_METHOD(setRenderEntity, &QZArmatureDisplay::setRenderEntity),
    JSB_STATIC(create, &createDisplay),
};

constexpr Row kSlotRows[] = {
    JSB_METHOD(updateWorldMatrix, &QZSlot::updateWorldMatrix),
};

// ---- caches ---------------------------------------------------------------------------------------------------

void toFrame2(ArmatureCache *c, std::string name, int32_t frame) { c->updateToFrame(name, frame); }
void toFrame1(ArmatureCache *c, std::string name) { c->updateToFrame(name, -1); }
const void *buildRecord(ArmatureCache *c, std::string name) { return c->buildAnimationData(name); }
const void *recordOf(ArmatureCache *c, std::string name) { return c->getAnimationData(name); }
void resetRecord(ArmatureCache *c, std::string name) { c->resetAnimationData(name); }

constexpr Row kToFrameForms[] = {JSB_FORM_ON(0, &toFrame2), JSB_FORM_ON(1, &toFrame1)};
constexpr Row kCacheNew = JSB_NEW_EXACT(ArmatureCache, std::string, std::string, std::string);
constexpr Row kCacheRows[] = {
    JSB_OVERLOADS(updateToFrame, kToFrameForms),
    JSB_METHOD_ON_AS(buildAnimationData, Unclassed, &buildRecord),
    JSB_METHOD_ON_AS(getAnimationData, Unclassed, &recordOf),
    JSB_METHOD(getArmatureDisplay, &ArmatureCache::getArmatureDisplay),
    JSB_METHOD(resetAllAnimationData, &ArmatureCache::resetAllAnimationData),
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

constexpr Row kCacheMgrNew = JSB_NEW_ANY(ArmatureCacheMgr);
constexpr Row kCacheMgrRows[] = {
    JSB_METHOD_ON(buildArmatureCache, &buildCache),
    JSB_METHOD_ON(removeArmatureCache, &removeCache),
    JSB_STATIC(getInstance, &ArmatureCacheMgr::getInstance),
    JSB_STATIC(destroyInstance, &destroyCacheRegistry),
};

using CacheDisplay = QZArmatureCacheDisplay;
void cacheListen(CacheDisplay *d, std::string type) { d->addDBEventListener(type); }
void cacheUnlisten(CacheDisplay *d, std::string type) { d->removeDBEventListener(type); }
void cacheDispatch(CacheDisplay *d, std::string type, EventObject *event) { d->dispatchDBEvent(type, event); }
void cachePlay(CacheDisplay *d, std::string name, int32_t times) { d->playAnimation(name, times); }
void cacheReset(CacheDisplay *d, std::string name) { d->updateAnimationCache(name); }

constexpr Row kCacheDisplayNew = JSB_NEW_EXACT(CacheDisplay, std::string, std::string, std::string, bool);
constexpr Row kCacheDisplayRows[] = {
    JSB_METHOD(dispose, &CacheDisplay::dispose),
    JSB_METHOD(update, &CacheDisplay::update),
    JSB_METHOD(render, &CacheDisplay::render),
    JSB_METHOD(setTimeScale, &CacheDisplay::setTimeScale),
    JSB_METHOD(getTimeScale, &CacheDisplay::getTimeScale),
    JSB_METHOD(beginSchedule, &CacheDisplay::beginSchedule),
    JSB_METHOD(onEnable, &CacheDisplay::onEnable),
    JSB_METHOD(stopSchedule, &CacheDisplay::stopSchedule),
    JSB_METHOD(onDisable, &CacheDisplay::onDisable),
    JSB_METHOD(armature, &CacheDisplay::armature),
    JSB_METHOD(getAnimation, &CacheDisplay::getAnimation),
    JSB_METHOD(setColor, &CacheDisplay::setColor),
    JSB_METHOD(setBatchEnabled, &CacheDisplay::setBatchEnabled),
    JSB_METHOD(setAttachEnabled, &CacheDisplay::setAttachEnabled),
    JSB_METHOD(setOpacityModifyRGB, &CacheDisplay::setOpacityModifyRGB),
    JSB_METHOD_WITH(setDBEventCallback, Default, Args<EventCallback>, &CacheDisplay::setDBEventCallback),
    JSB_METHOD_ON(addDBEventListener, &cacheListen),
    JSB_METHOD_ON(removeDBEventListener, &cacheUnlisten),
    JSB_METHOD_ON(dispatchDBEvent, &cacheDispatch),
    JSB_METHOD_ON(playAnimation, &cachePlay),
    JSB_METHOD_ON(updateAnimationCache, &cacheReset),
    JSB_METHOD(updateAllAnimationCache, &CacheDisplay::updateAllAnimationCache),
    JSB_METHOD_AS(getSharedBufferOffset, HeldScriptObject, &CacheDisplay::getSharedBufferOffset),
    JSB_METHOD(setMaterial, &CacheDisplay::setMaterial),
    JSB_METHOD(setRenderEntity, &CacheDisplay::setRenderEntity),
};

} // namespace

extern constinit const kit::ClassDef kDefQZArmatureDisplay =
    kit::classOf<QZArmatureDisplay>("QZArmatureDisplay", "QZArmatureDisplay", &kDisplayNew, kDisplayRows);
extern constinit const kit::ClassDef kDefQZFactory =
    kit::classOf<QZFactory>("QZFactory", "QZFactory", &kFactoryNew, kFactoryRows, kBaseFactory);
extern constinit const kit::ClassDef kDefQZSlot = kit::classOf<QZSlot>("QZSlot", "QZSlot", nullptr, kSlotRows, kSlot);
extern constinit const kit::ClassDef kDefQZArmatureCacheDisplay = kit::classOf<QZArmatureCacheDisplay>(
    "QZArmatureCacheDisplay", "QZArmatureCacheDisplay", &kCacheDisplayNew, kCacheDisplayRows);
extern constinit const kit::ClassDef kDefArmatureCache =
    kit::classOf<ArmatureCache>("ArmatureCache", "ArmatureCache", &kCacheNew, kCacheRows);
extern constinit const kit::ClassDef kDefArmatureCacheMgr =
    kit::classOf<ArmatureCacheMgr>("ArmatureCacheMgr", "ArmatureCacheMgr", &kCacheMgrNew, kCacheMgrRows);

namespace {

// The table: copied from the parts' definitions, which are constant-initialised before any dynamic
// initialisation of this part runs.
const kit::ClassDef kClasses[] = {
#define DRAGONBONES_ENTRY(Id) kDef##Id,
    DRAGONBONES_CLASSES(DRAGONBONES_ENTRY)
#undef DRAGONBONES_ENTRY
};
static_assert(std::size(kClasses) == 31);

constinit kit::Unit g_unit{kUnitPath, "dragonBones", "dragonBones", kClasses};

} // namespace
} // namespace jsb::dragonbones_unit

namespace jsb {
kit::Unit &dragonBonesUnit() { return dragonbones_unit::g_unit; }
bool registerDragonBonesUnit(se::Object *global) { return dragonBonesUnit().registerForThisBoot(global); }
} // namespace jsb

bool register_all_dragonbones(se::Object *global) { return jsb::registerDragonBonesUnit(global); }
