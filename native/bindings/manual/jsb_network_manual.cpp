#include "bindings/manual/jsb_network_manual.h"

#include <map>
#include <string>

#include "bindings/auto/jsb_network_auto.h"
#include "bindings/auto/jsb_network_records.h"
#include "bindings/kit/jsb_kit_bodies.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"

namespace jsb::kit {
namespace {

constexpr const char *kUnit = "bindings/manual/jsb_network_manual.cpp";
constexpr const char *kCreateName = "js_network_Downloader_createDownloadTask";

using qz::network::Downloader;
using qz::network::DownloadTask;

// Accessor rows here are setters only: their messages carry the setter's name.
void reportAt(const Row &r, const char *reason) {
    se::reportAtSource(unitPathOf(r), r.line, boundName(r, r.kind == RowKind::Accessor ? Half::Setter : Half::Main),
                       reason);
}

// The downloader behind the this-object, or null after "Invalid Native Object" (`reason` for task creation).
Downloader *downloaderOf(const se::CallState &s, const Row &r, const char *reason = "Invalid Native Object") {
    Downloader *downloader = s.nativeThis<Downloader>();
    if (!downloader) reportAt(r, reason);
    return downloader;
}

// A callback setter: a script function goes into the slot, any other value empties it.
template <auto Slot>
bool setSlot(se::CallState &s, const Row &r) {
    Downloader *downloader = downloaderOf(s, r);
    if (!downloader) return false;
    if (s.argc() != 1) return countMismatch(s, r, 1);
    Conv<CallableOrNone>::from(s.args()[0], downloader->*Slot, s.thisObject());
    return true;
}

// (url, path), (url, path, identifier or header object), (url, path, header object, identifier); a third argument
// that is neither a string nor an object (a number, null) gives the task an empty identifier and no header. Every
// argument is converted before anything is created: a call that fails creates no task. Each task the downloader accepts
// roots the downloader's script object until the task has finished, whichever callback (if any) hears of it.
bool createTask(se::CallState &s, const Row &r) {
    Downloader *downloader = downloaderOf(s, r, "js_network_Downloader_createDownloadTask : Invalid Native Object");
    if (!downloader) return false;
    const size_t argc = s.argc();
    if (argc < 2 || argc > 4) return countMismatch(s, r, 3);
    const se::ValueArray &args = s.args();
    std::string url, path, identifier;
    std::map<std::string, std::string> header;
    bool withHeader = false;
    bool ok = Conv<std::string>::from(args[0], url) && Conv<std::string>::from(args[1], path);
    if (ok && argc == 3) {
        if (args[2].isString()) {
            identifier = args[2].asString();
        } else if (args[2].isObject()) {
            withHeader = true;
            ok = Conv<HeaderMap>::from(args[2], header);
        }
    } else if (ok && argc == 4) {
        withHeader = true;
        ok = Conv<HeaderMap>::from(args[2], header) && Conv<std::string>::from(args[3], identifier);
    }
    if (!ok) {
        reportAt(r, "js_network_Downloader_createDownloadTask : Error processing arguments");
        return false;
    }
    se::Object *self = s.thisObject();
    downloader->onTaskDone = [self](const DownloadTask &) { self->removeRoot(); };
    std::shared_ptr<const DownloadTask> task = withHeader
                                                   ? downloader->createDownloadFileTask(url, path, header, identifier)
                                                   : downloader->createDownloadFileTask(url, path, identifier);
    if (task) self->addRoot();
    return storeResult<Default>(s, r, Half::Main, task);
}

// createDownloadTask: url and path, then an identifier or a header object, or a header object and an identifier.
using Header = hand::As<HeaderMap, std::map<std::string, std::string>>;
constexpr const Signature &kCreateTaskForms =
    hand::kSignature<std::shared_ptr<const DownloadTask>, std::string, std::string,
                     hand::Optional<hand::OneOf<std::string, Header>>, hand::Optional<std::string>>;
constexpr Row kDownloaderRows[] = {
    /// Assigning a function sets the one called with the task when a file download succeeds; other values clear it.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM_ACCESSOR("onSuccess", nullptr, &setSlot<&Downloader::onFileTaskSuccess>), nullptr,
                          "js_network_Downloader_setOnSuccess"),
                void, CallableOrNone),
    /// Assigning a function sets the one called with the task, codes and message on failure; other values clear it.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM_ACCESSOR("onError", nullptr, &setSlot<&Downloader::onTaskError>), nullptr,
                          "js_network_Downloader_setOnError"),
                void, CallableOrNone),
    /// Sets the function called with the task when a file download succeeds; a non-function clears it.
    JSB_DECLARE(JSB_CUSTOM(Method, "setOnFileTaskSuccess", &setSlot<&Downloader::onFileTaskSuccess>), void,
                CallableOrNone),
    /// Sets the function called with the task, error codes and message when a download fails; a non-function clears it.
    JSB_DECLARE(JSB_CUSTOM(Method, "setOnTaskError", &setSlot<&Downloader::onTaskError>), void, CallableOrNone),
    /// Starts downloading a URL to a file path, with an optional identifier and header object; the new task, or null.
    declared(JSB_CUSTOM(Method, "createDownloadTask", &createTask), kCreateTaskForms),
    /// Starts downloading a URL to a file path, with an optional identifier and header object; the new task, or null.
    declared(JSB_NAMED(JSB_CUSTOM(Method, "createDownloadFileTask", &createTask), kCreateName), kCreateTaskForms),
};

constexpr ClassDef kClasses[] = {
    extensionOf<Downloader>("Downloader", kDownloaderRows),
};

constinit Unit g_unit{kUnit, "jsb", "network", kClasses};

} // namespace
} // namespace jsb::kit

JSB_UNIT_ENTRY(networkManualUnit, register_all_network_manual)
