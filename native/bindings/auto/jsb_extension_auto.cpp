#include "bindings/auto/jsb_extension_auto.h"

#include <string>
#include <string_view>

#include "extensions/assets-manager/AssetsManagerEx.h"
#include "extensions/assets-manager/EventAssetsManagerEx.h"
#include "extensions/assets-manager/Manifest.h"

namespace ext = qz::extension;

// The records: their accessors, their plain-object readings and the copies of wrapped ones come from these
// lists. An asset goes to script as a new plain object (the verification callback's argument, the "asset" of a
// diff), so that changing it changes no native record.
template <>
struct jsb::kit::Record<ext::ManifestAsset> : jsb::kit::RecordTraits<ext::ManifestAsset> {
    static constexpr bool plain = true;
    static constexpr auto fields = std::make_tuple(JSB_FIELD(md5), JSB_FIELD(path), JSB_FIELD(compressed),
                                                   JSB_FIELD(size), JSB_FIELD(downloadState));
};
template <>
struct jsb::kit::Record<ext::DownloadUnit> : jsb::kit::RecordTraits<ext::DownloadUnit> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD(srcUrl), JSB_FIELD(storagePath), JSB_FIELD(customId), JSB_FIELD(size));
};
template <>
struct jsb::kit::Record<ext::Manifest::AssetDiff> : jsb::kit::RecordTraits<ext::Manifest::AssetDiff> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(asset), JSB_FIELD(type));
};

namespace jsb::kit {
namespace {

constexpr const char *kUnit = "bindings/auto/jsb_extension_auto.cpp";

using AM = ext::AssetsManagerEx;
using Event = ext::EventAssetsManagerEx;
using Manifest = ext::Manifest;

// ---- the class table ----------------------------------------------------------------------------------------------

// The event's name is converted and not kept; missing ids and messages are empty, missing codes 0.
constexpr Row kEventForms[] = {
    JSB_NEW(0, Event, std::string, AM *, int32_t),
    JSB_NEW(1, Event, std::string, AM *, int32_t, std::string),
    JSB_NEW(2, Event, std::string, AM *, int32_t, std::string, std::string),
    JSB_NEW(3, Event, std::string, AM *, int32_t, std::string, std::string, int32_t),
    JSB_NEW(4, Event, std::string, AM *, int32_t, std::string, std::string, int32_t, int32_t),
};
constexpr Row kEventNew = JSB_CONSTRUCTORS(kEventForms);
// The progress getters read the manager's counters when called, and answer 0 once it is gone.
constexpr Row kEventRows[] = {
    JSB_METHOD(getEventCode, &Event::getEventCode),
    JSB_METHOD(getCURLECode, &Event::getCURLECode),
    JSB_METHOD(getCURLMCode, &Event::getCURLMCode),
    JSB_METHOD(getMessage, &Event::getMessage),
    JSB_METHOD(getAssetId, &Event::getAssetId),
    JSB_METHOD(getAssetsManagerEx, &Event::getAssetsManagerEx), // its existing script object; null once gone
    JSB_METHOD(isResuming, &Event::isResuming),
    JSB_METHOD(getPercent, &Event::getPercent),
    JSB_METHOD(getPercentByFile, &Event::getPercentByFile),
    JSB_METHOD(getDownloadedBytes, &Event::getDownloadedBytes),
    JSB_METHOD(getTotalBytes, &Event::getTotalBytes),
    JSB_METHOD(getDownloadedFiles, &Event::getDownloadedFiles),
    JSB_METHOD(getTotalFiles, &Event::getTotalFiles),
};

constexpr Row kDownloadUnitNew = JSB_NEW_ANY(ext::DownloadUnit);
constexpr Row kManifestAssetNew = JSB_NEW_ANY(ext::ManifestAsset);
constexpr Row kAssetDiffNew = JSB_NEW_ANY(Manifest::AssetDiff);

// No arguments: an empty manifest; one: the manifest file, read at once; two: JSON text and its root, parsed.
constexpr Row kManifestForms[] = {
    JSB_NEW(0, Manifest),
    JSB_NEW(1, Manifest, std::string),
    JSB_NEW(2, Manifest, std::string, std::string),
};
constexpr Row kManifestNew = JSB_CONSTRUCTORS(kManifestForms);
constexpr Row kManifestRows[] = {
    JSB_METHOD(isVersionLoaded, &Manifest::isVersionLoaded),
    JSB_METHOD(isLoaded, &Manifest::isLoaded),
    JSB_METHOD(getPackageUrl, &Manifest::getPackageUrl),
    JSB_METHOD(getManifestFileUrl, &Manifest::getManifestFileUrl),
    JSB_METHOD(getVersionFileUrl, &Manifest::getVersionFileUrl),
    JSB_METHOD(getVersion, &Manifest::getVersion),
    JSB_METHOD(getSearchPaths, &Manifest::getSearchPaths),
    JSB_METHOD(getManifestRoot, &Manifest::getManifestRoot),
    JSB_METHOD(parseFile, &Manifest::parseFile),
    JSB_METHOD(parseJSONString, &Manifest::parseJSONString),
    JSB_METHOD(isUpdating, &Manifest::isUpdating),
    JSB_METHOD(setUpdating, &Manifest::setUpdating),
};

// The script's version comparison is given with the construction, or later through setVersionCompareHandle.
constexpr Row kManagerForms[] = {
    JSB_NEW(0, AM, std::string, std::string),
    JSB_NEW(1, AM, std::string, std::string, ext::VersionCompareHandle),
};
constexpr Row kManagerNew = JSB_CONSTRUCTORS(kManagerForms);
constexpr Row kLoadLocalForms[] = {
    JSB_FORM(0, static_cast<bool (AM::*)(Manifest *, const std::string &)>(&AM::loadLocalManifest)),
    JSB_FORM(1, static_cast<bool (AM::*)(const std::string &)>(&AM::loadLocalManifest)),
};
// The three callback setters take a function (kept rooted by the manager, called with the manager's script
// object as this), or undefined or null to clear; anything else fails and keeps the callback before.
constexpr Row kManagerRows[] = {
    JSB_METHOD(checkUpdate, &AM::checkUpdate),
    JSB_METHOD(prepareUpdate, static_cast<void (AM::*)()>(&AM::prepareUpdate)),
    JSB_METHOD(update, &AM::update),
    JSB_METHOD(downloadFailedAssets, &AM::downloadFailedAssets),
    JSB_METHOD(getState, &AM::getState),
    JSB_METHOD(getStoragePath, &AM::getStoragePath),
    JSB_METHOD(getLocalManifest, &AM::getLocalManifest), // the same script object while it lives
    JSB_OVERLOADS(loadLocalManifest, kLoadLocalForms),
    JSB_METHOD(getRemoteManifest, &AM::getRemoteManifest),
    JSB_METHOD(loadRemoteManifest, &AM::loadRemoteManifest),
    JSB_METHOD(isResuming, &AM::isResuming),
    JSB_METHOD(getTotalBytes, &AM::getTotalBytes),
    JSB_METHOD(getDownloadedBytes, &AM::getDownloadedBytes),
    JSB_METHOD(getTotalFiles, &AM::getTotalFiles),
    JSB_METHOD(getDownloadedFiles, &AM::getDownloadedFiles),
    JSB_METHOD(getMaxConcurrentTask, &AM::getMaxConcurrentTask),
    JSB_METHOD(setMaxConcurrentTask, &AM::setMaxConcurrentTask),
    JSB_METHOD(setVersionCompareHandle, &AM::setVersionCompareHandle),
    JSB_METHOD(setVerifyCallback, &AM::setVerifyCallback),
    JSB_METHOD(setEventCallback, &AM::setEventCallback),
    JSB_METHOD(cancelUpdate, &AM::cancelUpdate),
    JSB_STATIC(create, &AM::create),
};

// "Manifest" holds "AssetDiff", by its place in the table below.
constexpr int kOuterManifest = 3;

constexpr ClassDef kClasses[] = {
    classOf<Event>("EventAssetsManager", "EventAssetsManagerEx", &kEventNew, kEventRows),
    classOf<ext::DownloadUnit>("DownloadUnit", "DownloadUnit", &kDownloadUnitNew, recordRows<ext::DownloadUnit>),
    classOf<ext::ManifestAsset>("ManifestAsset", "ManifestAsset", &kManifestAssetNew,
                                recordRows<ext::ManifestAsset>),
    classOf<Manifest>("Manifest", "Manifest", &kManifestNew, kManifestRows),
    nestedIn(classOf<Manifest::AssetDiff>("AssetDiff", "Manifest_AssetDiff", &kAssetDiffNew,
                                          recordRows<Manifest::AssetDiff>),
             kOuterManifest),
    classOf<AM>("AssetsManager", "AssetsManagerEx", &kManagerNew, kManagerRows),
};
static_assert(std::string_view(kClasses[kOuterManifest].script) == "Manifest");

constinit Unit g_unit{kUnit, "jsb", "qz_extension", kClasses};

} // namespace
} // namespace jsb::kit

namespace jsb {
kit::Unit &extensionUnit() { return kit::g_unit; }
} // namespace jsb

bool register_all_extension(se::Object *global) {
    jsb::kit::Unit &unit = jsb::extensionUnit();
    unit.registerAll(global);
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) {
        // The classes die with the virtual machine: nothing may find them afterwards.
        engine->queueAfterCleanupHook([] { jsb::extensionUnit().clearStored(); });
    }
    return true;
}
