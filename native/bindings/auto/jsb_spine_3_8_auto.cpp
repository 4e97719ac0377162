#include "bindings/auto/jsb_spine_3_8_auto.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "2d/renderer/RenderEntity.h"
#include "assets/TextureBase.h"
#include "bindings/auto/jsb_spine_classes.h"
#include "bindings/kit/jsb_held_object.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "bindings/kit/jsb_math_conversions.h"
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
struct Conv<PlayerScriptObject> : HeldObjectConv, ConvText<false, "object (the one native code holds) or null"> {
};

// The registry's records have no script class: the list answers one null per record, so that script sees how many
// skeleton data are loaded, in uuid order, and reaches nothing of a record that goes with its data.
struct DataInfoList {};
template <>
struct Conv<DataInfoList> : ConvText<true, "array of nulls, one per loaded skeleton data (in uuid order)"> {
    static bool to(const std::vector<qz::SkeletonDataInfo *> &records, se::Value &out) {
        return writeVector(&records, records.size(), &writeAt, out);
    }
    static bool writeAt(const void * /*records*/, size_t /*i*/, se::Value &out) {
        out.assignNull();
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
/// Makes a renderer, empty or over a skeleton and flags: owns the skeleton, its data, the atlas (false when missing).
constexpr Row kRendererNew = JSB_CONSTRUCTORS(kRendererForms);
constexpr Row kRendererRows[] = {
    /// Does nothing for a plain renderer: only the animation players advance a pose over time.
    JSB_METHOD(update, &SkeletonRenderer::update),
    /// Writes the skeleton's visible attachments into the shared mesh buffers as draws of its render entity.
    JSB_METHOD(render, &SkeletonRenderer::render),
    /// The axis-aligned rectangle round the skeleton's region and mesh attachments in skeleton space; empty if none.
    JSB_METHOD(getBoundingBox, &SkeletonRenderer::getBoundingBox),
    /// The skeleton the renderer draws, or null when it has none.
    JSB_METHOD(getSkeleton, &SkeletonRenderer::getSkeleton),
    /// Sets the factor by which the player scales the time it is advanced by; 1 is normal speed.
    JSB_METHOD(setTimeScale, &SkeletonRenderer::setTimeScale),
    /// The factor by which the player scales the time it is advanced by.
    JSB_METHOD(getTimeScale, &SkeletonRenderer::getTimeScale),
    /// Recomputes the world transform of every bone from the current local pose.
    JSB_METHOD(updateWorldTransform, &SkeletonRenderer::updateWorldTransform),
    /// Puts the skeleton's bones, constraints and slots back to their setup pose.
    JSB_METHOD(setToSetupPose, &SkeletonRenderer::setToSetupPose),
    /// Puts the skeleton's bones and constraints back to their setup pose.
    JSB_METHOD(setBonesToSetupPose, &SkeletonRenderer::setBonesToSetupPose),
    /// Puts the skeleton's slots back to their setup pose (attachments, colours) and draw order.
    JSB_METHOD(setSlotsToSetupPose, &SkeletonRenderer::setSlotsToSetupPose),
    /// Pauses (true) or resumes (false) the player: a paused player does not advance its pose.
    JSB_METHOD(paused, &SkeletonRenderer::paused),
    /// The skeleton's bone of that name, or null when there is none.
    JSB_METHOD(findBone, &SkeletonRenderer::findBone),
    /// The skeleton's slot of that name, or null when there is none.
    JSB_METHOD(findSlot, &SkeletonRenderer::findSlot),
    /// Sets the skin of that name and the slots' setup attachments; an empty name shows no skin.
    JSB_OVERLOADS(setSkin, kRendererSkinForms),
    /// The attachment of that name the skeleton's skins give the named slot, or null.
    JSB_METHOD(getAttachment, &SkeletonRenderer::getAttachment),
    /// Shows in the named slot the attachment of that name; an empty or null name clears the slot; answers true.
    JSB_OVERLOADS(setAttachment, kRendererAttachmentForms),
    /// Draws with light and dark (two-colour) tint when true, with one colour when false.
    JSB_METHOD(setUseTint, &SkeletonRenderer::setUseTint),
    /// Sets the vertex effect delegate whose effect deforms the vertices at each render; null for none.
    JSB_METHOD(setVertexEffectDelegate, &SkeletonRenderer::setVertexEffectDelegate),
    /// Draws only the slots from the start index to the end index, in draw order; -1 and -1 draw all of them.
    JSB_METHOD(setSlotsRange, &SkeletonRenderer::setSlotsRange),
    /// The float typed array of bone, slot and mesh debug geometry of the last render, or null before any.
    JSB_METHOD_AS(getDebugData, PlayerScriptObject, &SkeletonRenderer::getDebugData),
    /// The typed array whose first element tells where the renderer's data starts in the attach-info buffer.
    JSB_METHOD_AS(getSharedBufferOffset, PlayerScriptObject, &SkeletonRenderer::getSharedBufferOffset),
    /// Sets the colour the renderer multiplies in: red, green, blue and alpha, each 0 to 255.
    JSB_METHOD(setColor, &SkeletonRenderer::setColor),
    /// With true, writes vertices already in world space so that draws of many renderers may batch.
    JSB_METHOD(setBatchEnabled, &SkeletonRenderer::setBatchEnabled),
    /// Adds the bones to the debug geometry of each render when true.
    JSB_METHOD(setDebugBonesEnabled, &SkeletonRenderer::setDebugBonesEnabled),
    /// Adds the slots' outlines to the debug geometry of each render when true.
    JSB_METHOD(setDebugSlotsEnabled, &SkeletonRenderer::setDebugSlotsEnabled),
    /// Adds the meshes' triangles to the debug geometry of each render when true.
    JSB_METHOD(setDebugMeshEnabled, &SkeletonRenderer::setDebugMeshEnabled),
    /// Publishes the bones' matrices at each render when true, for nodes attached to bones.
    JSB_METHOD(setAttachEnabled, &SkeletonRenderer::setAttachEnabled),
    /// Draws with premultiplied alpha when true.
    JSB_METHOD(setOpacityModifyRGB, &SkeletonRenderer::setOpacityModifyRGB),
    /// Whether the renderer draws with premultiplied alpha.
    JSB_METHOD(isOpacityModifyRGB, &SkeletonRenderer::isOpacityModifyRGB),
    /// Joins the middleware's frame cycle: from the next frame the renderer is updated and rendered.
    JSB_METHOD(beginSchedule, &SkeletonRenderer::beginSchedule),
    /// Leaves the middleware's frame cycle and clears the draws and shared data it left.
    JSB_METHOD(stopSchedule, &SkeletonRenderer::stopSchedule),
    /// Joins the frame cycle, as beginSchedule.
    JSB_METHOD(onEnable, &SkeletonRenderer::onEnable),
    /// Leaves the frame cycle, as stopSchedule.
    JSB_METHOD(onDisable, &SkeletonRenderer::onDisable),
    /// Poses a skeleton of its own over the data registered under the uuid; an unknown uuid does nothing.
    JSB_METHOD(initWithUUID, &SkeletonRenderer::initWithUUID),
    /// Draws the given skeleton; the flags (false when missing) hand it the skeleton, its data and the atlas to delete.
    JSB_OVERLOADS(initWithSkeleton, kInitWithSkeletonForms),
    /// Makes what drawing needs, then puts the skeleton in its setup pose and computes its world transform.
    JSB_METHOD(initialize, &SkeletonRenderer::initialize),
    /// Sets the material the renderer's draws are made from, one per blend mode.
    JSB_METHOD(setMaterial, &SkeletonRenderer::setMaterial),
    /// Sets the render entity the renderer's draws are added to; none draws nothing.
    JSB_METHOD(setRenderEntity, &SkeletonRenderer::setRenderEntity),
    /// Draws the named slot's region or mesh with the texture; true shows it on a copy of the attachment.
    JSB_METHOD_ON(setSlotTexture, &setSlotTexture),
    /// A renderer over a text skeleton data file and an atlas file, at the scale given (1 when missing).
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

/// Makes an animation player with no skeleton and no animation state; arguments are ignored.
constexpr Row kAnimationNew = JSB_NEW_ANY(SkeletonAnimation);
constexpr Row kAnimationRows[] = {
    /// Advances the tracks by dt seconds (times both time scales), poses the skeleton, then delivers queued events.
    JSB_METHOD(update, &SkeletonAnimation::update),
    /// Replaces the animation state with a new one over the given mixing data; null does nothing.
    JSB_METHOD(setAnimationStateData, &SkeletonAnimation::setAnimationStateData),
    /// Sets the crossfade, in seconds, from the first named animation to the second; unknown names do nothing.
    JSB_METHOD(setMix, &SkeletonAnimation::setMix),
    /// Plays the named animation now on the track, looping or not; the new track entry, or null if none is found.
    JSB_METHOD(setAnimation, &SkeletonAnimation::setAnimation),
    /// Queues the named animation on the track after a delay in seconds (0 when missing); its entry, or null.
    JSB_OVERLOADS(addAnimation, kAddAnimationForms),
    /// Fades the track out to the setup pose over mixDuration seconds; the new entry, or null.
    JSB_METHOD(setEmptyAnimation, &SkeletonAnimation::setEmptyAnimation),
    /// Fades every track out to the setup pose over mixDuration seconds.
    JSB_METHOD(setEmptyAnimations, &SkeletonAnimation::setEmptyAnimations),
    /// Queues a fade of the track to the setup pose over mixDuration, after a delay (0 when missing); its entry.
    JSB_OVERLOADS(addEmptyAnimation, kAddEmptyAnimationForms),
    /// The skeleton data's animation of that name, or null.
    JSB_METHOD(findAnimation, &SkeletonAnimation::findAnimation),
    /// The entry playing now on the track (track 0 when missing), or null.
    JSB_OVERLOADS(getCurrent, kGetCurrentForms),
    /// Clears every track and puts the skeleton back in its setup pose.
    JSB_METHOD(clearTracks, &SkeletonAnimation::clearTracks),
    /// Clears the track (track 0 when missing): its animation stops where it is.
    JSB_OVERLOADS(clearTrack, kClearTrackForms),
    /// Sets the function called with the track entry whenever any animation starts.
    JSB_METHOD(setStartListener, &SkeletonAnimation::setStartListener),
    /// Sets the function called with the track entry whenever any animation is interrupted by another.
    JSB_METHOD(setInterruptListener, &SkeletonAnimation::setInterruptListener),
    /// Sets the function called with the track entry whenever any animation ends.
    JSB_METHOD(setEndListener, &SkeletonAnimation::setEndListener),
    /// Sets the function called with the track entry whenever any track entry is disposed.
    JSB_METHOD(setDisposeListener, &SkeletonAnimation::setDisposeListener),
    /// Sets the function called with the track entry whenever any animation completes a loop or its end.
    JSB_METHOD(setCompleteListenerNative, &SkeletonAnimation::setCompleteListenerNative),
    /// Sets the function called with the track entry and the event whenever any animation fires a user event.
    JSB_METHOD(setEventListener, &SkeletonAnimation::setEventListener),
    /// Sets the function called with the entry when that track entry starts.
    JSB_METHOD(setTrackStartListener, &SkeletonAnimation::setTrackStartListener),
    /// Sets the function called with the entry when that track entry is interrupted.
    JSB_METHOD(setTrackInterruptListener, &SkeletonAnimation::setTrackInterruptListener),
    /// Sets the function called with the entry when that track entry ends.
    JSB_METHOD(setTrackEndListener, &SkeletonAnimation::setTrackEndListener),
    /// Sets the function called with the entry when that track entry is disposed.
    JSB_METHOD(setTrackDisposeListener, &SkeletonAnimation::setTrackDisposeListener),
    /// Sets the function called with the entry when that track entry completes a loop or its end.
    JSB_METHOD(setTrackCompleteListenerNative, &SkeletonAnimation::setTrackCompleteListenerNative),
    /// Sets the function called with the entry and the event when that track entry fires a user event.
    JSB_METHOD(setTrackEventListener, &SkeletonAnimation::setTrackEventListener),
    /// The player's animation state, or null when it has none.
    JSB_METHOD(getState, &SkeletonAnimation::getState),
    /// A player over a text skeleton data file and an atlas file, at the scale given (1 when missing).
    JSB_STATIC_OVERLOADS(createWithJsonFile, kCreateWithJsonForms),
    /// A player over a binary skeleton data file and an atlas file, at the scale given (1 when missing).
    JSB_STATIC_OVERLOADS(createWithBinaryFile, kCreateWithBinaryForms),
    /// Sets the time scale every player, cached ones included, multiplies into the time it advances by.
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
/// Makes a cached player over the data of the uuid: true shares the uuid's one frame cache, false gives its own.
constexpr Row kCacheNew = JSB_NEW_EXACT(Cache, std::string, bool);
constexpr Row kCacheRows[] = {
    /// Advances the player's clock by dt seconds (times both time scales) and moves to the cached frame of that time.
    JSB_METHOD(update, &Cache::update),
    /// The skeleton of the player's cache, or null when it has none.
    JSB_METHOD(getSkeleton, &Cache::getSkeleton),
    /// Sets the factor by which the player scales the time it is advanced by; 1 is normal speed.
    JSB_METHOD(setTimeScale, &Cache::setTimeScale),
    /// The factor by which the player scales the time it is advanced by.
    JSB_METHOD(getTimeScale, &Cache::getTimeScale),
    /// Pauses (true) or resumes (false) the player's clock.
    JSB_METHOD(paused, &Cache::paused),
    /// The cache skeleton's bone of that name, or null.
    JSB_METHOD(findBone, &Cache::findBone),
    /// The cache skeleton's slot of that name, or null.
    JSB_METHOD(findSlot, &Cache::findSlot),
    /// Sets the skin of that name on the cache's skeleton and discards every cached frame.
    JSB_OVERLOADS(setSkin, kCacheSkinForms),
    /// The attachment of that name the cache skeleton's skins give the named slot, or null.
    JSB_METHOD(getAttachment, &Cache::getAttachment),
    /// Shows in the named slot the attachment of that name and discards every cached frame; answers true.
    JSB_OVERLOADS(setAttachment, kCacheAttachmentForms),
    /// Sets the colour the player multiplies in: red, green, blue and alpha, each 0 to 255.
    JSB_METHOD(setColor, &Cache::setColor),
    /// With true, writes vertices already in world space so that draws of many players may batch.
    JSB_METHOD(setBatchEnabled, &Cache::setBatchEnabled),
    /// Publishes the cached bone matrices at each render when true, for nodes attached to bones.
    JSB_METHOD(setAttachEnabled, &Cache::setAttachEnabled),
    /// Draws with premultiplied alpha when true.
    JSB_METHOD(setOpacityModifyRGB, &Cache::setOpacityModifyRGB),
    /// Whether the player draws with premultiplied alpha.
    JSB_METHOD(isOpacityModifyRGB, &Cache::isOpacityModifyRGB),
    /// Joins the middleware's frame cycle: from the next frame the player is updated and rendered.
    JSB_METHOD(beginSchedule, &Cache::beginSchedule),
    /// Leaves the middleware's frame cycle and clears the draws it left.
    JSB_METHOD(stopSchedule, &Cache::stopSchedule),
    /// Joins the frame cycle, as beginSchedule.
    JSB_METHOD(onEnable, &Cache::onEnable),
    /// Leaves the frame cycle, as stopSchedule.
    JSB_METHOD(onDisable, &Cache::onDisable),
    /// Does nothing: a cached player always draws with two-colour tint.
    JSB_METHOD(setUseTint, &Cache::setUseTint),
    /// Plays the named animation from its first frame, looping (true) or once (false); queued ones wait after it.
    JSB_METHOD(setAnimation, &Cache::setAnimation),
    /// Queues the named animation, looping or not, to start a delay in seconds (0 when missing) after the current one.
    JSB_OVERLOADS(addAnimation, kCacheAddAnimationForms),
    /// The cache skeleton data's animation of that name, or null.
    JSB_METHOD(findAnimation, &Cache::findAnimation),
    /// Sets the function called with the animation's name when an animation starts.
    JSB_METHOD(setStartListener, &Cache::setStartListener),
    /// Sets the function called with the animation's name when an animation ends.
    JSB_METHOD(setEndListener, &Cache::setEndListener),
    /// Sets the function called with the animation's name when an animation completes a play.
    JSB_METHOD(setCompleteListener, &Cache::setCompleteListener),
    /// Discards the cached frames of the named animation: they are baked again when played.
    JSB_METHOD(updateAnimationCache, &Cache::updateAnimationCache),
    /// Discards the cached frames of every animation: they are baked again when played.
    JSB_METHOD(updateAllAnimationCache, &Cache::updateAllAnimationCache),
    /// Puts the cache skeleton's bones, constraints and slots back to their setup pose.
    JSB_METHOD(setToSetupPose, &Cache::setToSetupPose),
    /// Puts the cache skeleton's bones and constraints back to their setup pose.
    JSB_METHOD(setBonesToSetupPose, &Cache::setBonesToSetupPose),
    /// Puts the cache skeleton's slots back to their setup pose.
    JSB_METHOD(setSlotsToSetupPose, &Cache::setSlotsToSetupPose),
    /// The typed array whose first element tells where the player's data starts in the attach-info buffer.
    JSB_METHOD_AS(getSharedBufferOffset, PlayerScriptObject, &Cache::getSharedBufferOffset),
    /// Sets the material the player's draws are made from, one per blend mode.
    JSB_METHOD(setMaterial, &Cache::setMaterial),
    /// Sets the render entity the player's draws are added to; none draws nothing.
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

/// Makes a frame cache manager of its own, holding no caches; arguments are ignored.
constexpr Row kCacheMgrNew = JSB_NEW_ANY(SkeletonCacheMgr);
constexpr Row kCacheMgrRows[] = {
    /// Drops the manager's shared cache of the uuid; players using it keep it until they go.
    JSB_METHOD(removeSkeletonCache, &SkeletonCacheMgr::removeSkeletonCache),
    /// The shared frame cache of the uuid, made on first request; it reaches script as a player.
    JSB_METHOD_ON(buildSkeletonCache, &buildCache),
    /// The shared frame cache manager, made at the first call.
    JSB_STATIC(getInstance, &SkeletonCacheMgr::getInstance),
    /// Destroys the shared manager, when there is one; views of it then do nothing and the next call makes another.
    JSB_STATIC(destroyInstance, &destroyCacheMgr),
};
/// Makes a skeleton data registry of its own, holding no data; arguments are ignored.
constexpr Row kDataMgrNew = JSB_NEW_ANY(SkeletonDataMgr);
constexpr Row kDataMgrRows[] = {
    /// Sets the function called with each texture index of skeleton data when it is released.
    JSB_METHOD(setDestroyCallback, &SkeletonDataMgr::setDestroyCallback),
    /// One null per skeleton data registered, in uuid order: the count of loaded data.
    JSB_METHOD_AS(getSkeletonDataInfos, DataInfoList, &SkeletonDataMgr::getSkeletonDataInfos),
    /// The shared skeleton data registry, made at the first call.
    JSB_STATIC(getInstance, &SkeletonDataMgr::getInstance),
};

/// Makes a delegate holding no effect: its type is "none".
constexpr Row kDelegateNew = JSB_NEW_ANY(VertexEffectDelegate);
constexpr Row kDelegateRows[] = {
    /// Replaces the effect with a jitter moving vertices at random by up to jitterX and jitterY; answers the jitter.
    JSB_METHOD(initJitter, &VertexEffectDelegate::initJitter),
    /// Replaces the effect with a swirl of the radius eased by a power curve of that power; answers the swirl.
    JSB_METHOD(initSwirlWithPow, &VertexEffectDelegate::initSwirlWithPow),
    /// Replaces the effect with a swirl of the radius eased by a power-out curve of that power; answers the swirl.
    JSB_METHOD(initSwirlWithPowOut, &VertexEffectDelegate::initSwirlWithPowOut),
    /// The effect the delegate holds, or null.
    JSB_METHOD(getVertexEffect, &VertexEffectDelegate::getVertexEffect),
    /// The effect the delegate holds if it is a jitter, else null.
    JSB_METHOD(getJitterVertexEffect, &VertexEffectDelegate::getJitterVertexEffect),
    /// The effect the delegate holds if it is a swirl, else null.
    JSB_METHOD(getSwirlVertexEffect, &VertexEffectDelegate::getSwirlVertexEffect),
    /// The kind of effect held: "none", "jitter" or "swirl".
    JSB_METHOD(getEffectType, &VertexEffectDelegate::getEffectType),
    /// Deletes the effect and its curve: the delegate holds none and its type is "none" again.
    JSB_METHOD(clear, &VertexEffectDelegate::clear),
};

/// Makes an empty notification record: type 0, no entry and no event; arguments are ignored.
constexpr Row kEventInfoNew = JSB_NEW_ANY(qz::CacheEventInfo);
constexpr Row kEventInfoRows[] = {
    /// The notification's type: 0 start, 1 interrupt, 2 end, 3 complete, 4 dispose, 5 event.
    JSB_ACCESSOR(type, &qz::CacheEventInfo::type),
    /// The track entry the notification is about, or null.
    JSB_ACCESSOR(entry, &qz::CacheEventInfo::entry),
    /// The user event of an event notification, or null.
    JSB_ACCESSOR(event, &qz::CacheEventInfo::event),
};

} // namespace

extern constinit const kit::ClassDef kDefSkeletonRenderer =
    engineClass(JSB_CLASS(SkeletonRenderer, &kRendererNew, kRendererRows));
extern constinit const kit::ClassDef kDefSkeletonAnimation =
    engineClass(JSB_CLASS(SkeletonAnimation, &kAnimationNew, kAnimationRows, kSkeletonRenderer));
extern constinit const kit::ClassDef kDefSkeletonCacheAnimation = engineClass(
    JSB_CLASS(SkeletonCacheAnimation, &kCacheNew, kCacheRows));
extern constinit const kit::ClassDef kDefSkeletonCacheMgr =
    engineClass(JSB_CLASS(SkeletonCacheMgr, &kCacheMgrNew, kCacheMgrRows));
extern constinit const kit::ClassDef kDefSkeletonDataMgr =
    engineClass(JSB_CLASS(SkeletonDataMgr, &kDataMgrNew, kDataMgrRows));
extern constinit const kit::ClassDef kDefVertexEffectDelegate =
    engineClass(JSB_CLASS(VertexEffectDelegate, &kDelegateNew, kDelegateRows));
extern constinit const kit::ClassDef kDefCacheEventInfo =
    engineClass(JSB_CLASS_IN(qz, CacheEventInfo, &kEventInfoNew, kEventInfoRows));

namespace {

// The table: copied from the parts' definitions, which are constant-initialised before any dynamic
// initialisation of this part runs.
const kit::ClassDef kClasses[] = {JSB_DEFS_OF(SPINE_CLASSES)};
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
