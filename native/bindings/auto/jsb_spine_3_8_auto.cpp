#include "bindings/auto/jsb_spine_3_8_auto.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "2d/renderer/RenderEntity.h"
#include "assets/TextureBase.h"
#include "bindings/auto/jsb_spine_classes.h"
#include "bindings/manual/jsb_math_conversions.h"
#include "editor-support/spine-atelio-support/SkeletonAnimation.h"
#include "editor-support/spine-atelio-support/SkeletonCache.h"
#include "editor-support/spine-atelio-support/SkeletonCacheAnimation.h"
#include "editor-support/spine-atelio-support/SkeletonDataMgr.h"
#include "editor-support/spine-atelio-support/SkeletonRenderer.h"
#include "editor-support/spine-atelio-support/VertexEffectDelegate.h"
#include "scene/Material.h"

// The Spine unit: the 67 runtime classes (rows in the animation, skeleton and attachment parts) and the engine's
// 7 player and manager classes (below), registered in one table under "spine". Runtime objects reach script as
// views owned by their runtime owners; objects script constructs are owned by their script objects.

namespace jsb::kit {
// A script object native code holds (the players' shared typed arrays and debug data): that object, or null.
struct PlayerScriptObject {};
template <>
struct Conv<PlayerScriptObject> {
    static constexpr bool fallible = false;
    static bool to(se::Object *object, se::Value &out) {
        if (object) {
            out.assignObject(object);
        } else {
            out.assignNull();
        }
        return true;
    }
};

// The registry's records have no script class: the list answers one null per record, so that script sees how many
// skeleton data are loaded, in uuid order, and reaches nothing of a record that goes with its data.
struct DataInfoList {};
template <>
struct Conv<DataInfoList> {
    static constexpr bool fallible = true;
    static bool to(const std::vector<qz::SkeletonDataInfo *> &records, se::Value &out) {
        se::Object *array = se::Object::newArray(static_cast<uint32_t>(records.size()));
        if (!array) return false;
        se::Value keep(array, true);
        se::dropReference(array);
        se::Value none;
        none.assignNull();
        for (uint32_t i = 0; i < records.size(); ++i) array->setElementAt(i, none);
        out.assignObject(array);
        return true;
    }
};
} // namespace jsb::kit

namespace jsb::spine_unit {
namespace {

using namespace jsb::kit; // NOLINT(google-build-using-namespace): rows are written in the kit's terms
using qz::SkeletonAnimation;
using qz::SkeletonCacheAnimation;
using qz::SkeletonCacheMgr;
using qz::SkeletonDataMgr;
using qz::SkeletonRenderer;
using qz::VertexEffectDelegate;

// ---- renderer -------------------------------------------------------------------------------------------------

SkeletonRenderer *newRenderer() { return new SkeletonRenderer(); }
SkeletonRenderer *rendererOver(spine::Skeleton *skeleton) { return new SkeletonRenderer(skeleton); }
SkeletonRenderer *rendererOwning1(spine::Skeleton *skeleton, bool a) { return new SkeletonRenderer(skeleton, a); }
SkeletonRenderer *rendererOwning2(spine::Skeleton *skeleton, bool a, bool b) {
    return new SkeletonRenderer(skeleton, a, b);
}
SkeletonRenderer *rendererOwning3(spine::Skeleton *skeleton, bool a, bool b, bool c) {
    return new SkeletonRenderer(skeleton, a, b, c);
}
SkeletonRenderer *createRenderer(std::string data, std::string atlas, float scale) {
    return SkeletonRenderer::create(data, atlas, scale);
}
SkeletonRenderer *createRendererAtScale1(std::string data, std::string atlas) {
    return SkeletonRenderer::create(data, atlas, 1);
}
// initWithSkeleton takes 1 to 4 arguments: the ownership flags not given are false.
void initWithSkeleton4(SkeletonRenderer *r, spine::Skeleton *skeleton, bool a, bool b, bool c) {
    r->initWithSkeleton(skeleton, a, b, c);
}
void initWithSkeleton3(SkeletonRenderer *r, spine::Skeleton *skeleton, bool a, bool b) {
    r->initWithSkeleton(skeleton, a, b, false);
}
void initWithSkeleton2(SkeletonRenderer *r, spine::Skeleton *skeleton, bool a) {
    r->initWithSkeleton(skeleton, a, false, false);
}
void initWithSkeleton1(SkeletonRenderer *r, spine::Skeleton *skeleton) {
    r->initWithSkeleton(skeleton, false, false, false);
}
// The name by string, then by C string: both forms reach the same member, and only an object fails either.
template <typename Player>
bool setAttachmentByString(Player *p, std::string slot, std::string name) {
    return p->setAttachment(slot, name);
}
template <typename Player>
bool setAttachmentByText(Player *p, std::string slot, const char *name) {
    return p->setAttachment(slot, name);
}
template <typename Player>
void setSkinByString(Player *p, std::string skin) {
    p->setSkin(skin);
}
template <typename Player>
void setSkinByText(Player *p, const char *skin) {
    p->setSkin(skin);
}
void setSlotTexture(SkeletonRenderer *r, std::string slot, qz::TextureBase *texture, bool createAttachment) {
    r->setSlotTexture(slot, texture, createAttachment);
}

constexpr Row kCreateForms[] = {
    JSB_FORM(0, &createRenderer),
    JSB_FORM(1, &createRendererAtScale1),
};
constexpr Row kInitWithSkeletonForms[] = {
    JSB_FORM_ON(0, &initWithSkeleton4),
    JSB_FORM_ON(1, &initWithSkeleton3),
    JSB_FORM_ON(2, &initWithSkeleton2),
    JSB_FORM_ON(3, &initWithSkeleton1),
};
constexpr Row kRendererSkinForms[] = {
    JSB_FORM_ON(0, &setSkinByString<SkeletonRenderer>),
    JSB_FORM_ON(1, &setSkinByText<SkeletonRenderer>),
};
constexpr Row kRendererAttachmentForms[] = {
    JSB_FORM_ON(0, &setAttachmentByString<SkeletonRenderer>),
    JSB_FORM_ON(1, &setAttachmentByText<SkeletonRenderer>),
};
constexpr Row kRendererForms[] = {
    JSB_MAKE(0, &newRenderer),
    JSB_MAKE(1, &rendererOver),
    JSB_MAKE(2, &rendererOwning1),
    JSB_MAKE(3, &rendererOwning2),
    JSB_MAKE(4, &rendererOwning3),
};
constexpr Row kRendererNew = JSB_CONSTRUCTORS(kRendererForms);
constexpr Row kRendererRows[] = {
    JSB_METHOD(update, &SkeletonRenderer::update),
    JSB_METHOD(render, &SkeletonRenderer::render),
    JSB_METHOD(getBoundingBox, &SkeletonRenderer::getBoundingBox),
    JSB_METHOD(getSkeleton, &SkeletonRenderer::getSkeleton),
    JSB_METHOD(setTimeScale, &SkeletonRenderer::setTimeScale),
    JSB_METHOD(getTimeScale, &SkeletonRenderer::getTimeScale),
    JSB_METHOD(updateWorldTransform, &SkeletonRenderer::updateWorldTransform),
    JSB_METHOD(setToSetupPose, &SkeletonRenderer::setToSetupPose),
    JSB_METHOD(setBonesToSetupPose, &SkeletonRenderer::setBonesToSetupPose),
    JSB_METHOD(setSlotsToSetupPose, &SkeletonRenderer::setSlotsToSetupPose),
    JSB_METHOD(paused, &SkeletonRenderer::paused),
    JSB_METHOD(findBone, &SkeletonRenderer::findBone),
    JSB_METHOD(findSlot, &SkeletonRenderer::findSlot),
    JSB_OVERLOADS(setSkin, kRendererSkinForms),
    JSB_METHOD(getAttachment, &SkeletonRenderer::getAttachment),
    JSB_OVERLOADS(setAttachment, kRendererAttachmentForms),
    JSB_METHOD(setUseTint, &SkeletonRenderer::setUseTint),
    JSB_METHOD(setVertexEffectDelegate, &SkeletonRenderer::setVertexEffectDelegate),
    JSB_METHOD(setSlotsRange, &SkeletonRenderer::setSlotsRange),
    JSB_METHOD_AS(getDebugData, PlayerScriptObject, &SkeletonRenderer::getDebugData),
    JSB_METHOD_AS(getSharedBufferOffset, PlayerScriptObject, &SkeletonRenderer::getSharedBufferOffset),
    JSB_METHOD(setColor, &SkeletonRenderer::setColor),
    JSB_METHOD(setBatchEnabled, &SkeletonRenderer::setBatchEnabled),
    JSB_METHOD(setDebugBonesEnabled, &SkeletonRenderer::setDebugBonesEnabled),
    JSB_METHOD(setDebugSlotsEnabled, &SkeletonRenderer::setDebugSlotsEnabled),
    JSB_METHOD(setDebugMeshEnabled, &SkeletonRenderer::setDebugMeshEnabled),
    JSB_METHOD(setAttachEnabled, &SkeletonRenderer::setAttachEnabled),
    JSB_METHOD(setOpacityModifyRGB, &SkeletonRenderer::setOpacityModifyRGB),
    JSB_METHOD(isOpacityModifyRGB, &SkeletonRenderer::isOpacityModifyRGB),
    JSB_METHOD(beginSchedule, &SkeletonRenderer::beginSchedule),
    JSB_METHOD(stopSchedule, &SkeletonRenderer::stopSchedule),
    JSB_METHOD(onEnable, &SkeletonRenderer::onEnable),
    JSB_METHOD(onDisable, &SkeletonRenderer::onDisable),
    JSB_METHOD(initWithUUID, &SkeletonRenderer::initWithUUID),
    JSB_OVERLOADS(initWithSkeleton, kInitWithSkeletonForms),
    JSB_METHOD(initialize, &SkeletonRenderer::initialize),
    JSB_METHOD(setMaterial, &SkeletonRenderer::setMaterial),
    JSB_METHOD(setRenderEntity, &SkeletonRenderer::setRenderEntity),
    JSB_METHOD_ON(setSlotTexture, &setSlotTexture),
    JSB_STATIC_OVERLOADS(create, kCreateForms),
};

// ---- animation player -----------------------------------------------------------------------------------------

SkeletonAnimation *createWithJson(std::string data, std::string atlas, float scale) {
    return SkeletonAnimation::createWithJsonFile(data, atlas, scale);
}
SkeletonAnimation *createWithJsonAtScale1(std::string data, std::string atlas) {
    return SkeletonAnimation::createWithJsonFile(data, atlas, 1);
}
SkeletonAnimation *createWithBinary(std::string data, std::string atlas, float scale) {
    return SkeletonAnimation::createWithBinaryFile(data, atlas, scale);
}
SkeletonAnimation *createWithBinaryAtScale1(std::string data, std::string atlas) {
    return SkeletonAnimation::createWithBinaryFile(data, atlas, 1);
}
spine::TrackEntry *addAnimation(SkeletonAnimation *a, int32_t track, std::string name, bool loop, float delay) {
    return a->addAnimation(track, name, loop, delay);
}
spine::TrackEntry *addAnimationNow(SkeletonAnimation *a, int32_t track, std::string name, bool loop) {
    return a->addAnimation(track, name, loop, 0);
}
spine::TrackEntry *addEmptyAnimation(SkeletonAnimation *a, int32_t track, float mix, float delay) {
    return a->addEmptyAnimation(track, mix, delay);
}
spine::TrackEntry *addEmptyAnimationNow(SkeletonAnimation *a, int32_t track, float mix) {
    return a->addEmptyAnimation(track, mix, 0);
}
spine::TrackEntry *currentEntry(SkeletonAnimation *a, int32_t track) { return a->getCurrent(track); }
spine::TrackEntry *firstTrackEntry(SkeletonAnimation *a) { return a->getCurrent(0); }
void clearTrack(SkeletonAnimation *a, int32_t track) { a->clearTrack(track); }
void clearFirstTrack(SkeletonAnimation *a) { a->clearTrack(0); }

constexpr Row kCreateWithJsonForms[] = {
    JSB_FORM(0, &createWithJson),
    JSB_FORM(1, &createWithJsonAtScale1),
};
constexpr Row kCreateWithBinaryForms[] = {
    JSB_FORM(0, &createWithBinary),
    JSB_FORM(1, &createWithBinaryAtScale1),
};
constexpr Row kAddAnimationForms[] = {
    JSB_FORM_ON(0, &addAnimation),
    JSB_FORM_ON(1, &addAnimationNow),
};
constexpr Row kAddEmptyAnimationForms[] = {
    JSB_FORM_ON(0, &addEmptyAnimation),
    JSB_FORM_ON(1, &addEmptyAnimationNow),
};
constexpr Row kGetCurrentForms[] = {
    JSB_FORM_ON(0, &currentEntry),
    JSB_FORM_ON(1, &firstTrackEntry),
};
constexpr Row kClearTrackForms[] = {
    JSB_FORM_ON(0, &clearFirstTrack),
    JSB_FORM_ON(1, &clearTrack),
};

constexpr Row kAnimationNew = JSB_NEW_ANY(SkeletonAnimation);
constexpr Row kAnimationRows[] = {
    JSB_METHOD(update, &SkeletonAnimation::update),
    JSB_METHOD(setAnimationStateData, &SkeletonAnimation::setAnimationStateData),
    JSB_METHOD(setMix, &SkeletonAnimation::setMix),
    JSB_METHOD(setAnimation, &SkeletonAnimation::setAnimation),
    JSB_OVERLOADS(addAnimation, kAddAnimationForms),
    JSB_METHOD(setEmptyAnimation, &SkeletonAnimation::setEmptyAnimation),
    JSB_METHOD(setEmptyAnimations, &SkeletonAnimation::setEmptyAnimations),
    JSB_OVERLOADS(addEmptyAnimation, kAddEmptyAnimationForms),
    JSB_METHOD(findAnimation, &SkeletonAnimation::findAnimation),
    JSB_OVERLOADS(getCurrent, kGetCurrentForms),
    JSB_METHOD(clearTracks, &SkeletonAnimation::clearTracks),
    JSB_OVERLOADS(clearTrack, kClearTrackForms),
    JSB_METHOD(setStartListener, &SkeletonAnimation::setStartListener),
    JSB_METHOD(setInterruptListener, &SkeletonAnimation::setInterruptListener),
    JSB_METHOD(setEndListener, &SkeletonAnimation::setEndListener),
    JSB_METHOD(setDisposeListener, &SkeletonAnimation::setDisposeListener),
    JSB_METHOD(setCompleteListenerNative, &SkeletonAnimation::setCompleteListenerNative),
    JSB_METHOD(setEventListener, &SkeletonAnimation::setEventListener),
    JSB_METHOD(setTrackStartListener, &SkeletonAnimation::setTrackStartListener),
    JSB_METHOD(setTrackInterruptListener, &SkeletonAnimation::setTrackInterruptListener),
    JSB_METHOD(setTrackEndListener, &SkeletonAnimation::setTrackEndListener),
    JSB_METHOD(setTrackDisposeListener, &SkeletonAnimation::setTrackDisposeListener),
    JSB_METHOD(setTrackCompleteListenerNative, &SkeletonAnimation::setTrackCompleteListenerNative),
    JSB_METHOD(setTrackEventListener, &SkeletonAnimation::setTrackEventListener),
    JSB_METHOD(getState, &SkeletonAnimation::getState),
    JSB_STATIC_OVERLOADS(createWithJsonFile, kCreateWithJsonForms),
    JSB_STATIC_OVERLOADS(createWithBinaryFile, kCreateWithBinaryForms),
    JSB_STATIC(setGlobalTimeScale, &SkeletonAnimation::setGlobalTimeScale),
};

// ---- cached player --------------------------------------------------------------------------------------------

void cacheAddAnimation(SkeletonCacheAnimation *a, std::string name, bool loop, float delay) {
    a->addAnimation(name, loop, delay);
}
void cacheAddAnimationNow(SkeletonCacheAnimation *a, std::string name, bool loop) { a->addAnimation(name, loop, 0); }

constexpr Row kCacheAddAnimationForms[] = {
    JSB_FORM_ON(0, &cacheAddAnimation),
    JSB_FORM_ON(1, &cacheAddAnimationNow),
};
constexpr Row kCacheSkinForms[] = {
    JSB_FORM_ON(0, &setSkinByString<SkeletonCacheAnimation>),
    JSB_FORM_ON(1, &setSkinByText<SkeletonCacheAnimation>),
};
constexpr Row kCacheAttachmentForms[] = {
    JSB_FORM_ON(0, &setAttachmentByString<SkeletonCacheAnimation>),
    JSB_FORM_ON(1, &setAttachmentByText<SkeletonCacheAnimation>),
};

using Cache = SkeletonCacheAnimation;
constexpr Row kCacheNew = JSB_NEW_EXACT(Cache, std::string, bool);
constexpr Row kCacheRows[] = {
    JSB_METHOD(update, &Cache::update),
    JSB_METHOD(getSkeleton, &Cache::getSkeleton),
    JSB_METHOD(setTimeScale, &Cache::setTimeScale),
    JSB_METHOD(getTimeScale, &Cache::getTimeScale),
    JSB_METHOD(paused, &Cache::paused),
    JSB_METHOD(findBone, &Cache::findBone),
    JSB_METHOD(findSlot, &Cache::findSlot),
    JSB_OVERLOADS(setSkin, kCacheSkinForms),
    JSB_METHOD(getAttachment, &Cache::getAttachment),
    JSB_OVERLOADS(setAttachment, kCacheAttachmentForms),
    JSB_METHOD(setColor, &Cache::setColor),
    JSB_METHOD(setBatchEnabled, &Cache::setBatchEnabled),
    JSB_METHOD(setAttachEnabled, &Cache::setAttachEnabled),
    JSB_METHOD(setOpacityModifyRGB, &Cache::setOpacityModifyRGB),
    JSB_METHOD(isOpacityModifyRGB, &Cache::isOpacityModifyRGB),
    JSB_METHOD(beginSchedule, &Cache::beginSchedule),
    JSB_METHOD(stopSchedule, &Cache::stopSchedule),
    JSB_METHOD(onEnable, &Cache::onEnable),
    JSB_METHOD(onDisable, &Cache::onDisable),
    JSB_METHOD(setUseTint, &Cache::setUseTint),
    JSB_METHOD(setAnimation, &Cache::setAnimation),
    JSB_OVERLOADS(addAnimation, kCacheAddAnimationForms),
    JSB_METHOD(findAnimation, &Cache::findAnimation),
    JSB_METHOD(setStartListener, &Cache::setStartListener),
    JSB_METHOD(setEndListener, &Cache::setEndListener),
    JSB_METHOD(setCompleteListener, &Cache::setCompleteListener),
    JSB_METHOD(updateAnimationCache, &Cache::updateAnimationCache),
    JSB_METHOD(updateAllAnimationCache, &Cache::updateAllAnimationCache),
    JSB_METHOD(setToSetupPose, &Cache::setToSetupPose),
    JSB_METHOD(setBonesToSetupPose, &Cache::setBonesToSetupPose),
    JSB_METHOD(setSlotsToSetupPose, &Cache::setSlotsToSetupPose),
    JSB_METHOD_AS(getSharedBufferOffset, PlayerScriptObject, &Cache::getSharedBufferOffset),
    JSB_METHOD(setMaterial, &Cache::setMaterial),
    JSB_METHOD(setRenderEntity, &Cache::setRenderEntity),
};

// ---- managers, effects, cache events --------------------------------------------------------------------------

// The shared manager's script views lose it before it goes: a view kept from getInstance then does nothing
// instead of reaching the freed manager, and the next instance gets a script object of its own.
void destroyCacheMgr() {
    if (SkeletonCacheMgr *manager = SkeletonCacheMgr::existingInstance()) detachViews(manager);
    SkeletonCacheMgr::destroyInstance();
}

// A cache reaches script as the player it is (no class of its own), holding a counted reference: it outlives the
// frame its creation reference is dropped in for as long as script keeps it.
SkeletonAnimation *buildCache(SkeletonCacheMgr *manager, std::string uuid) { return manager->buildSkeletonCache(uuid); }

constexpr Row kCacheMgrNew = JSB_NEW_ANY(SkeletonCacheMgr);
constexpr Row kCacheMgrRows[] = {
    JSB_METHOD(removeSkeletonCache, &SkeletonCacheMgr::removeSkeletonCache),
    JSB_METHOD_ON(buildSkeletonCache, &buildCache),
    JSB_STATIC(getInstance, &SkeletonCacheMgr::getInstance),
    JSB_STATIC(destroyInstance, &destroyCacheMgr),
};
constexpr Row kDataMgrNew = JSB_NEW_ANY(SkeletonDataMgr);
constexpr Row kDataMgrRows[] = {
    JSB_METHOD(setDestroyCallback, &SkeletonDataMgr::setDestroyCallback),
    JSB_METHOD_AS(getSkeletonDataInfos, DataInfoList, &SkeletonDataMgr::getSkeletonDataInfos),
    JSB_STATIC(getInstance, &SkeletonDataMgr::getInstance),
};

constexpr Row kDelegateNew = JSB_NEW_ANY(VertexEffectDelegate);
constexpr Row kDelegateRows[] = {
    JSB_METHOD(initJitter, &VertexEffectDelegate::initJitter),
    JSB_METHOD(initSwirlWithPow, &VertexEffectDelegate::initSwirlWithPow),
    JSB_METHOD(initSwirlWithPowOut, &VertexEffectDelegate::initSwirlWithPowOut),
    JSB_METHOD(getVertexEffect, &VertexEffectDelegate::getVertexEffect),
    JSB_METHOD(getJitterVertexEffect, &VertexEffectDelegate::getJitterVertexEffect),
    JSB_METHOD(getSwirlVertexEffect, &VertexEffectDelegate::getSwirlVertexEffect),
    JSB_METHOD(getEffectType, &VertexEffectDelegate::getEffectType),
    JSB_METHOD(clear, &VertexEffectDelegate::clear),
};

constexpr Row kEventInfoNew = JSB_NEW_ANY(qz::CacheEventInfo);
constexpr Row kEventInfoRows[] = {
    JSB_ACCESSOR(type, &qz::CacheEventInfo::type),
    JSB_ACCESSOR(entry, &qz::CacheEventInfo::entry),
    JSB_ACCESSOR(event, &qz::CacheEventInfo::event),
};

} // namespace

extern constinit const kit::ClassDef kDefSkeletonRenderer =
    engineClass(kit::classOf<SkeletonRenderer>("SkeletonRenderer", "SkeletonRenderer", &kRendererNew, kRendererRows));
extern constinit const kit::ClassDef kDefSkeletonAnimation = engineClass(kit::classOf<SkeletonAnimation>(
    "SkeletonAnimation", "SkeletonAnimation", &kAnimationNew, kAnimationRows, kSkeletonRenderer));
extern constinit const kit::ClassDef kDefSkeletonCacheAnimation = engineClass(
    kit::classOf<SkeletonCacheAnimation>("SkeletonCacheAnimation", "SkeletonCacheAnimation", &kCacheNew, kCacheRows));
extern constinit const kit::ClassDef kDefSkeletonCacheMgr =
    engineClass(kit::classOf<SkeletonCacheMgr>("SkeletonCacheMgr", "SkeletonCacheMgr", &kCacheMgrNew, kCacheMgrRows));
extern constinit const kit::ClassDef kDefSkeletonDataMgr =
    engineClass(kit::classOf<SkeletonDataMgr>("SkeletonDataMgr", "SkeletonDataMgr", &kDataMgrNew, kDataMgrRows));
extern constinit const kit::ClassDef kDefVertexEffectDelegate = engineClass(kit::classOf<VertexEffectDelegate>(
    "VertexEffectDelegate", "VertexEffectDelegate", &kDelegateNew, kDelegateRows));
extern constinit const kit::ClassDef kDefCacheEventInfo =
    engineClass(kit::classOf<qz::CacheEventInfo>("CacheEventInfo", "CacheEventInfo", &kEventInfoNew, kEventInfoRows));

namespace {

// The table: copied from the parts' definitions, which are constant-initialised before any dynamic
// initialisation of this part runs.
const kit::ClassDef kClasses[] = {
#define SPINE_ENTRY(Id) kDef##Id,
    SPINE_CLASSES(SPINE_ENTRY)
#undef SPINE_ENTRY
};
static_assert(std::size(kClasses) == 74);

constinit kit::Unit g_unit{kUnitPath, "spine", "spine", kClasses};

} // namespace
} // namespace jsb::spine_unit

namespace jsb {
kit::Unit &spineUnit() { return spine_unit::g_unit; }
} // namespace jsb

namespace {
// The attachment map's entry classes are registered on the skin's class object; they belong on the map's.
void moveEntryClasses() {
    static constexpr std::string_view kMove =
        "(function (s) { var m = s.AttachmentMap; m.Entry = s.Entry; m.Entries = s.Entries;"
        " delete s.Entry; delete s.Entries; })(spine.Skin);";
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) {
        engine->evalString(kMove.data(), kMove.size(), nullptr, "jsb_spine_3_8_auto.cpp");
    }
}
} // namespace

bool jsb::registerSpineUnit(se::Object *global) {
    const bool ok = jsb::spineUnit().registerForThisBoot(global);
    moveEntryClasses();
    spine::Slot::setAttachmentListener(&jsb::spine_unit::slotAttachmentChanged);
    // What the unit holds of this machine's script objects goes with it: none is held into the next.
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) {
        engine->queueBeforeCleanupHook(&jsb::spine_unit::releaseAtTearDown);
    }
    return ok;
}

bool register_all_spine(se::Object *global) { return jsb::registerSpineUnit(global); }
