#pragma once

// The network unit's conversions: the header map of a download task and the downloader's two records, which the
// unit and the hand-written task creation both convert.

#include <map>
#include <string>
#include <tuple>

#include "bindings/auto/jsb_conv_text.h"
#include "bindings/kit/jsb_kit_records.h"
#include "network/Downloader.h"

namespace jsb::kit {

// A task's header from script: an object whose own properties are merged in (strings as they are, numbers in
// their text form, any other kind as the empty string); anything but an object fails. To script, a new plain
// object with one string property per entry.
struct HeaderMap {};
template <>
struct Conv<HeaderMap> : ConvText<true, "object whose own properties are merged in (strings; numbers as their text)",
                                  "plain object of strings (a new copy)"> {
    static bool from(const se::Value &v, std::map<std::string, std::string> &out);
    static bool to(const std::map<std::string, std::string> &value, se::Value &out);
};

} // namespace jsb::kit

// A task reaches script callbacks as a new plain object with its three texts (never its header).
template <>
struct jsb::kit::Record<qz::network::DownloadTask> : jsb::kit::RecordTraits<qz::network::DownloadTask> {
    static constexpr bool plain = true;
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(identifier), JSB_FIELD(requestURL), JSB_FIELD(storagePath));
};

// Hints from a "DownloaderHints" (copied whole) or a plain object, whose missing, undefined or null properties
// keep the defaults.
template <>
struct jsb::kit::Record<qz::network::DownloaderHints> : jsb::kit::RecordTraits<qz::network::DownloaderHints> {
    static constexpr const char *name = "DownloaderHints";
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(countOfMaxProcessingTasks), JSB_FIELD(timeoutInSeconds),
                                                   JSB_FIELD(tempFileNameSuffix));
};
