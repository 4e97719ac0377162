#include "bindings/kit/jsb_kit_tables.h"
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
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(md5), JSB_FIELD(path), JSB_FIELD(compressed),
                                                   JSB_FIELD(size), JSB_FIELD(downloadState));
};
template <>
struct jsb::kit::Record<ext::DownloadUnit> : jsb::kit::RecordTraits<ext::DownloadUnit> {
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(srcUrl), JSB_FIELD(storagePath), JSB_FIELD(customId), JSB_FIELD(size));
};
template <>
struct jsb::kit::Record<ext::Manifest::AssetDiff> : jsb::kit::RecordTraits<ext::Manifest::AssetDiff> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(asset), JSB_FIELD(type));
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
/// Makes an event of a name (not kept), manager and code, with optional asset id, message and two transfer codes.
constexpr Row kEventNew = JSB_CONSTRUCTORS(kEventForms);
// The progress getters read the manager's counters when called, and answer 0 once it is gone.
constexpr Row kEventRows[] = {
    /// What happened, as the manager's event codes number it (such as an update finished or a file failed).
    JSB_METHOD(getEventCode, &Event::getEventCode),
    /// The transfer layer's error code of a failed download, or 0.
    JSB_METHOD(getCURLECode, &Event::getCURLECode),
    /// The transfer layer's multi-transfer error code of a failed download, or 0.
    JSB_METHOD(getCURLMCode, &Event::getCURLMCode),
    /// A human-readable message about the outcome; empty when there is none.
    JSB_METHOD(getMessage, &Event::getMessage),
    /// The key of the asset the event is about; empty for events about the whole update.
    JSB_METHOD(getAssetId, &Event::getAssetId),
    /// The manager that raised the event, or null once it is gone.
    JSB_METHOD(getAssetsManagerEx, &Event::getAssetsManagerEx), // its existing script object; null once gone
    /// Whether the manager is resuming an interrupted update; false once it is gone.
    JSB_METHOD(isResuming, &Event::isResuming),
    /// The fraction of bytes downloaded so far, from 0 to 1; 0 once the manager is gone.
    JSB_METHOD(getPercent, &Event::getPercent),
    /// The fraction of files downloaded so far, from 0 to 1; 0 once the manager is gone.
    JSB_METHOD(getPercentByFile, &Event::getPercentByFile),
    /// The bytes downloaded so far in this update; 0 once the manager is gone.
    JSB_METHOD(getDownloadedBytes, &Event::getDownloadedBytes),
    /// The bytes this update downloads in all; 0 once the manager is gone.
    JSB_METHOD(getTotalBytes, &Event::getTotalBytes),
    /// The files downloaded so far in this update; 0 once the manager is gone.
    JSB_METHOD(getDownloadedFiles, &Event::getDownloadedFiles),
    /// The files this update downloads in all; 0 once the manager is gone.
    JSB_METHOD(getTotalFiles, &Event::getTotalFiles),
};

/// Makes an empty download unit, with empty URL, storage path and id and a size of 0.
constexpr Row kDownloadUnitNew = JSB_NEW_ANY(ext::DownloadUnit);
/// Makes an empty manifest asset record, all fields empty or 0.
constexpr Row kManifestAssetNew = JSB_NEW_ANY(ext::ManifestAsset);
/// Makes an empty asset difference record.
constexpr Row kAssetDiffNew = JSB_NEW_ANY(Manifest::AssetDiff);

// No arguments: an empty manifest; one: the manifest file, read at once; two: JSON text and its root, parsed.
constexpr Row kManifestForms[] = {
    JSB_NEW(0, Manifest),
    JSB_NEW(1, Manifest, std::string),
    JSB_NEW(2, Manifest, std::string, std::string),
};
/// Makes a manifest: empty without arguments, read from a file path, or parsed from JSON text and its root folder.
constexpr Row kManifestNew = JSB_CONSTRUCTORS(kManifestForms);
constexpr Row kManifestRows[] = {
    /// Whether the manifest's version keys were read.
    JSB_METHOD(isVersionLoaded, &Manifest::isVersionLoaded),
    /// Whether the whole manifest, its assets included, was read.
    JSB_METHOD(isLoaded, &Manifest::isLoaded),
    /// The URL the manifest's assets are downloaded from, with the asset paths appended.
    JSB_METHOD(getPackageUrl, &Manifest::getPackageUrl),
    /// The URL of the remote manifest file.
    JSB_METHOD(getManifestFileUrl, &Manifest::getManifestFileUrl),
    /// The URL of the remote version file, which holds only the version keys.
    JSB_METHOD(getVersionFileUrl, &Manifest::getVersionFileUrl),
    /// The version of the content this manifest describes.
    JSB_METHOD(getVersion, &Manifest::getVersion),
    /// The manifest root, then the root joined to each of the manifest's search paths, the last first.
    JSB_METHOD(getSearchPaths, &Manifest::getSearchPaths),
    /// The folder the manifest's asset paths are relative to.
    JSB_METHOD(getManifestRoot, &Manifest::getManifestRoot),
    /// Reads the manifest from the file at the given path; its folder becomes the manifest root.
    JSB_METHOD(parseFile, &Manifest::parseFile),
    /// Parses the manifest from JSON text, with the folder its asset paths are relative to.
    JSB_METHOD(parseJSONString, &Manifest::parseJSONString),
    /// Whether an update to this manifest's version is under way.
    JSB_METHOD(isUpdating, &Manifest::isUpdating),
    /// Marks an update to this manifest as under way, or not, also in its document when it is saved.
    JSB_METHOD(setUpdating, &Manifest::setUpdating),
};

// The script's version comparison is given with the construction, or later through setVersionCompareHandle.
constexpr Row kManagerForms[] = {
    JSB_NEW(0, AM, std::string, std::string),
    JSB_NEW(1, AM, std::string, std::string, ext::VersionCompareHandle),
};
/// Makes a manager of a local manifest path and storage folder, with an optional version comparison function.
constexpr Row kManagerNew = JSB_CONSTRUCTORS(kManagerForms);
constexpr Row kLoadLocalForms[] = {
    JSB_FORM(0, static_cast<bool (AM::*)(Manifest *, const std::string &)>(&AM::loadLocalManifest)),
    JSB_FORM(1, static_cast<bool (AM::*)(const std::string &)>(&AM::loadLocalManifest)),
};
// The three callback setters take a function (kept rooted by the manager, called with the manager's script
// object as this), or undefined or null to clear; anything else fails and keeps the callback before.
constexpr Row kManagerRows[] = {
    /// Fetches the version file and remote manifest and reports through the event callback whether an update exists.
    JSB_METHOD(checkUpdate, &AM::checkUpdate),
    /// Builds the list of files that differ from the remote manifest, without downloading them.
    JSB_METHOD(prepareUpdate, static_cast<void (AM::*)()>(&AM::prepareUpdate)),
    /// Downloads the changed files, verifies and installs them, reporting progress and the outcome as events.
    JSB_METHOD(update, &AM::update),
    /// Downloads again the files that failed in the last update.
    JSB_METHOD(downloadFailedAssets, &AM::downloadFailedAssets),
    /// The manager's current stage, as its state numbers give it (from not yet checked to up to date or failed).
    JSB_METHOD(getState, &AM::getState),
    /// The folder the downloaded content is installed in, with a trailing slash.
    JSB_METHOD(getStoragePath, &AM::getStoragePath),
    /// The local manifest the manager compares with, or null before one is loaded.
    JSB_METHOD(getLocalManifest, &AM::getLocalManifest), // the same script object while it lives
    /// Loads the local manifest from a path, or takes a given manifest with the storage path; false when unusable.
    JSB_OVERLOADS(loadLocalManifest, kLoadLocalForms),
    /// The remote manifest of the last check, or null.
    JSB_METHOD(getRemoteManifest, &AM::getRemoteManifest),
    /// Takes a loaded manifest as the remote one instead of fetching it and compares versions; false if refused.
    JSB_METHOD(loadRemoteManifest, &AM::loadRemoteManifest),
    /// Whether the manager is resuming an interrupted update.
    JSB_METHOD(isResuming, &AM::isResuming),
    /// The bytes this update downloads in all.
    JSB_METHOD(getTotalBytes, &AM::getTotalBytes),
    /// The bytes downloaded so far in this update.
    JSB_METHOD(getDownloadedBytes, &AM::getDownloadedBytes),
    /// The files this update downloads in all.
    JSB_METHOD(getTotalFiles, &AM::getTotalFiles),
    /// The files downloaded so far in this update.
    JSB_METHOD(getDownloadedFiles, &AM::getDownloadedFiles),
    /// How many files the manager downloads at once.
    JSB_METHOD(getMaxConcurrentTask, &AM::getMaxConcurrentTask),
    /// Sets how many files the manager downloads at once.
    JSB_METHOD(setMaxConcurrentTask, &AM::setMaxConcurrentTask),
    /// Sets the function comparing two version texts (positive: the first is newer); null for the built-in comparison.
    JSB_METHOD(setVersionCompareHandle, &AM::setVersionCompareHandle),
    /// Sets the function called with each downloaded file's path and asset; returning false fails that file.
    JSB_METHOD(setVerifyCallback, &AM::setVerifyCallback),
    /// Sets the function called with each event of the manager; null or undefined removes it.
    JSB_METHOD(setEventCallback, &AM::setEventCallback),
    /// Aborts the downloads under way; the files already fetched stay for a later resume.
    JSB_METHOD(cancelUpdate, &AM::cancelUpdate),
    /// A new manager of the given local manifest path and storage folder.
    JSB_STATIC(create, &AM::create),
};

// "Manifest" holds "AssetDiff", by its place in the table below.
constexpr int kOuterManifest = 3;

constexpr ClassDef kClasses[] = {
    classOf<Event>("EventAssetsManager", "EventAssetsManagerEx", &kEventNew, kEventRows),
    JSB_RECORD_CLASS_IN(ext, DownloadUnit, &kDownloadUnitNew),
    JSB_RECORD_CLASS_IN(ext, ManifestAsset, &kManifestAssetNew),
    JSB_CLASS(Manifest, &kManifestNew, kManifestRows),
    JSB_NESTED_RECORD_CLASS(Manifest, AssetDiff, kOuterManifest, &kAssetDiffNew),
    classOf<AM>("AssetsManager", "AssetsManagerEx", &kManagerNew, kManagerRows),
};
static_assert(std::string_view(kClasses[kOuterManifest].script) == "Manifest");

constinit Unit g_unit{kUnit, "jsb", "qz_extension", kClasses};

} // namespace
} // namespace jsb::kit

JSB_UNIT_ENTRY(extensionUnit, register_all_extension)
