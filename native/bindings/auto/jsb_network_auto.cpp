#include "bindings/kit/jsb_kit_tables.h"
#include "bindings/auto/jsb_network_auto.h"
#include "bindings/auto/jsb_network_records.h"

#include <array>
#include <vector>

namespace jsb::kit {

bool Conv<HeaderMap>::from(const se::Value &v, std::map<std::string, std::string> &out) {
    if (!v.isObject()) return false;
    se::Object *object = v.asObject();
    std::vector<std::string> names;
    object->ownPropertyNames(&names);
    se::Value item;
    for (const std::string &name : names) {
        if (!object->readPropertyByText(name, &item)) continue;
        std::string &entry = out[name];
        if (item.isString() || item.isNumber()) {
            se::sevalue_to_native(item, &entry);
        } else {
            entry.clear();
        }
    }
    return true;
}

bool Conv<HeaderMap>::to(const std::map<std::string, std::string> &value, se::Value &out) {
    se::Object *object = se::Object::newPlainObject();
    if (!object) return false;
    for (const auto &[name, entry] : value) object->writeProperty(name, se::Value(entry));
    out.assignObject(object);
    se::dropReference(object);
    return true;
}

namespace {

constexpr const char *kUnit = "bindings/auto/jsb_network_auto.cpp";

using qz::network::Downloader;
using qz::network::DownloaderHints;
using qz::network::DownloadTask;

// A task's three texts come from its record; the header travels with it and merges what script assigns.
constexpr Row kTaskHeaderRows[] = {
    /// Header names and values kept with the task as a plain object; assigning merges the given entries in.
    JSB_ACCESSOR_AS(header, HeaderMap, &DownloadTask::header),
};
constexpr auto kTaskRows = joinRows(recordRows<DownloadTask>, kTaskHeaderRows);
/// Makes an empty task record, with empty identifier, URL and storage path.
constexpr Row kTaskNew = JSB_NEW_ANY(DownloadTask);

/// Makes the default downloader settings: 6 transfers at once, a 45 second time-out and ".tmp" files.
constexpr Row kHintsNew = JSB_NEW_ANY(DownloaderHints);

// The four result slots are assigned script functions (called with the downloader as this-object and the task as
// a plain object); reading one back fails, a native callable having no script form.
constexpr Row kDownloaderForms[] = {
    JSB_NEW(0, Downloader),
    JSB_NEW(1, Downloader, DownloaderHints),
};
/// Makes a downloader with the default settings, or with the given settings object.
constexpr Row kDownloaderNew = JSB_CONSTRUCTORS(kDownloaderForms);
constexpr Row kDownloaderRows[] = {
    /// The function called with the task and its data when a data download succeeds; it can only be assigned.
    JSB_ACCESSOR_AS(onDataTaskSuccess, CallbackSlot, &Downloader::onDataTaskSuccess),
    /// The function called with the task when a file download has put its file in place; it can only be assigned.
    JSB_ACCESSOR_AS(onFileTaskSuccess, CallbackSlot, &Downloader::onFileTaskSuccess),
    /// The function called with the task and bytes received, received in all and expected; it can only be assigned.
    JSB_ACCESSOR_AS(onTaskProgress, CallbackSlot, &Downloader::onTaskProgress),
    /// The function called with the task, error code, internal code and message when a download fails; assign only.
    JSB_ACCESSOR_AS(onTaskError, CallbackSlot, &Downloader::onTaskError),
    /// Assigning a function sets the one called with the task and its byte counts as a download progresses.
    setter<CallbackSlot>("onProgress", __LINE__, &constant<&Downloader::setOnTaskProgress>),
    /// Sets the function called with the task and its byte counts as a download progresses.
    JSB_METHOD_WITH(setOnTaskProgress, Default, Args<CallbackSlot>, &Downloader::setOnTaskProgress),
    /// Asks to abort the given task; a started task still runs to its end.
    JSB_METHOD(abort, &Downloader::abort), // a task object only: undefined and null never reach the downloader
};

constexpr ClassDef kClasses[] = {
    JSB_CLASS(DownloadTask, &kTaskNew, kTaskRows),
    JSB_RECORD_CLASS(DownloaderHints, &kHintsNew),
    JSB_CLASS(Downloader, &kDownloaderNew, kDownloaderRows),
};

constinit Unit g_unit{kUnit, "jsb", "qz_network", kClasses};

} // namespace
} // namespace jsb::kit

JSB_UNIT_ENTRY(networkUnit, register_all_network)
