// "loadImage", "saveImageData" and "destroyImage" on the jsb object: images decoded and encoded on the script
// worker pool, the answers delivered to script callbacks on the main thread.
#include "bindings/manual/jsb_global_image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/Log.h"
#include "base/ThreadPool.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/jsb_callback_holder.h"
#include "bindings/manual/jsb_global.h"
#include "bindings/manual/jsb_manual_common.h"
#include "bindings/kit/jsb_kit_units.h"
#include "image/ImageLoading.h"
#include "network/Downloader.h"
#include "platform/FileUtils.h"

namespace jsb {

namespace {

const char *const kUnit = "bindings/manual/jsb_global";

using CallbackRef = std::shared_ptr<CallbackHolder>;

template <typename... A>
void reportTagged(const char *format, A... args) {
    qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_SE_ERROR, format, args...);
}

// A script object held rooted until the operation that needs it has answered (released on the main thread).
CallbackRef keepRooted(const se::Value &value) {
    return std::make_shared<CallbackHolder>(value.isObject() ? se::Value(value.asObject(), true) : se::Value());
}


// The record a load callback receives: the pixels in a data holder that owns them, the size, the format and the
// byte size of each level.
bool imageRecordOf(qz::ImageInfo &info, se::Value &out) {
    se::Object *record = se::Object::newPlainObject();
    if (!record) return false;
    se::Value keep(record, true);
    se::dropReference(record);
    auto holder = std::make_shared<qz::JSBNativeDataHolder>(info.data, info.length);
    info.takeData();
    se::Value data;
    kit::wrapShared(holder, data);
    record->writeProperty("data", data);
    record->writeProperty("width", se::Value(info.width));
    record->writeProperty("height", se::Value(info.height));
    record->writeProperty("format", se::Value(info.format));
    se::Value sizes;
    kit::Conv<std::vector<uint32_t>>::to(info.mipmapLevelDataSize, sizes);
    record->writeProperty("mipmapLevelDataSize", sizes);
    out = keep;
    return true;
}

void deliverDecodedImage(const std::string &path, const CallbackHolder &holder, std::unique_ptr<qz::ImageInfo> info) {
    const se::Value &callback = holder.callback();
    if (!se::ScriptEngine::isRunning() || !callback.isObject() || !callback.asObject()->isCallable()) return;
    se::ScopedHandleScope scope;
    se::ValueArray args;
    if (info) {
        args.resize(1);
        imageRecordOf(*info, args[0]);
    } else {
        reportTagged(" (%s, %d): initWithImageFile: %s failed!", kUnit, __LINE__, path.c_str());
    }
    kit::callReportingExceptions([&] { return callback.asObject()->invoke(nullptr, args, nullptr); });
}

void startDecode(std::string fullPath, qz::Data bytes, std::string path, CallbackRef callback) {
    qz::ThreadPool *pool = scriptCorePool();
    if (!pool) return;
    qz::startImageDecode(*pool, std::move(fullPath), std::move(bytes),
                         [path = std::move(path), callback = std::move(callback)](std::unique_ptr<qz::ImageInfo> info) {
                             deliverDecodedImage(path, *callback, std::move(info));
                         });
}

// ---- remote images --------------------------------------------------------------------------------------------

// The downloader of remote images, made at the first one and gone with the script engine (a download still
// running then ends without callbacks), with what each of its tasks continues with.
struct ImageDownloads {
    std::unique_ptr<qz::network::Downloader> downloader;
    std::unordered_map<std::string, std::pair<std::string, CallbackRef>> continuations; // id -> (path, callback)
    uint64_t counter{0};
};
ImageDownloads g_downloads;

// A download that brought no image still answers its load, so that a script waiting for it learns that it
// failed: the callback gets no record and, as its second argument, why.
void answerFailedDownload(const qz::network::DownloadTask &task, const std::string &why) {
    auto found = g_downloads.continuations.find(task.identifier);
    if (found == g_downloads.continuations.end()) return;
    const CallbackRef callback = std::move(found->second.second);
    g_downloads.continuations.erase(found);
    const se::Value &function = callback->callback();
    if (!se::ScriptEngine::isRunning() || !function.isObject() || !function.asObject()->isCallable()) return;
    se::ScopedHandleScope scope;
    se::ValueArray args{se::Value(), se::Value(why)};
    kit::callReportingExceptions([&] { return function.asObject()->invoke(nullptr, args, nullptr); });
}

void onImageDownloaded(const qz::network::DownloadTask &task, const std::vector<unsigned char> &data) {
    if (data.empty()) {
        reportTagged(" (%s, %d): Getting image from (%s) failed!", kUnit, __LINE__, task.requestURL.c_str());
        answerFailedDownload(task, "The response has no bytes.");
        return;
    }
    auto found = g_downloads.continuations.find(task.identifier);
    if (found == g_downloads.continuations.end()) {
        reportTagged(" (%s, %d): Getting image from (%s), callback not found!!", kUnit, __LINE__,
                               task.requestURL.c_str());
        return;
    }
    auto [path, callback] = std::move(found->second);
    g_downloads.continuations.erase(found);
    qz::Data bytes;
    bytes.copy(data.data(), static_cast<uint32_t>(data.size()));
    startDecode({}, std::move(bytes), std::move(path), std::move(callback));
}

void onImageDownloadFailed(const qz::network::DownloadTask &task, int32_t /*code*/, int32_t /*internal*/,
                           const std::string &text) {
    reportTagged(" (%s, %d): Getting image from (%s) failed!", kUnit, __LINE__, task.requestURL.c_str());
    answerFailedDownload(task, text);
}

void downloadImage(const std::string &url, CallbackRef callback) {
    const std::string id = "jsb_loadimage_" + std::to_string(g_downloads.counter++);
    if (!g_downloads.downloader) {
        g_downloads.downloader = std::make_unique<qz::network::Downloader>();
        g_downloads.downloader->onDataTaskSuccess = onImageDownloaded;
        g_downloads.downloader->onTaskError = onImageDownloadFailed;
    }
    // Remembered first: a refused URL reports its error before the task call returns.
    g_downloads.continuations[id] = {url, std::move(callback)};
    g_downloads.downloader->createDownloadDataTask(url, id);
}

// ---- the script functions -------------------------------------------------------------------------------------

bool js_loadImage(se::CallState &s) {
    CallbackHolder::releaseParked();
    const auto &args = s.args();
    if (!argumentsAre(s, kUnit, 2)) return false;
    std::string path;
    if (!kit::Conv<std::string>::from(args[0], path)) {
        SE_PRECONDITION_FAIL(kUnit, "js_loadImage", "Error processing arguments");
        return false;
    }
    if (path.empty()) {
        if (args[1].isObject() && args[1].asObject()->isCallable()) {
            kit::callReportingExceptions([&] { return args[1].asObject()->invoke(nullptr, se::EmptyValueArray, nullptr); });
        }
        return true;
    }
    CallbackRef callback = keepRooted(args[1]);
    qz::ImageSource source = qz::resolveImageSource(path);
    switch (source.kind) {
        case qz::ImageSource::Kind::Remote: downloadImage(path, std::move(callback)); return true;
        case qz::ImageSource::Kind::File:
            if (source.fullPath.empty()) {
                reportTagged(" (%s, %d): File (%s) doesn't exist!", kUnit, __LINE__, path.c_str());
                if (auto *files = qz::FileUtils::getInstance()) files->reportNotFound("loadImage", path);
                // The callback hears of the failure as of a failed decode: with no image.
                if (args[1].isObject() && args[1].asObject()->isCallable()) {
                    kit::callReportingExceptions(
                        [&] { return args[1].asObject()->invoke(nullptr, se::EmptyValueArray, nullptr); });
                }
                return false;
            }
            startDecode(std::move(source.fullPath), {}, std::move(path), std::move(callback));
            return true;
        case qz::ImageSource::Kind::Inline:
            if (source.bytes.isNull()) {
                reportTagged(" (%s, %d): Decode base64 image data failed!", kUnit, __LINE__);
                return false;
            }
            startDecode({}, std::move(source.bytes), std::move(path), std::move(callback));
            return true;
        case qz::ImageSource::Kind::None: break;
    }
    return true;
}

bool js_saveImageData(se::CallState &s) {
    const auto &args = s.args();
    if (args.size() != 4 && args.size() != 5) {
        reportTagged(" (%s, %d): wrong number of arguments: %d, was expecting %d or %d", kUnit, __LINE__,
                               static_cast<int>(args.size()), 4, 5);
        return false;
    }
    std::string filePath;
    if (!kit::Conv<std::string>::from(args[3], filePath)) {
        SE_PRECONDITION_FAIL(kUnit, "js_saveImageData", "js_saveImageData : Error processing arguments");
        return false;
    }
    uint8_t *pixels = nullptr;
    size_t byteLength = 0;
    if (!args[0].isObject() || !args[0].asObject()->typedArrayData(&pixels, &byteLength)) {
        SE_PRECONDITION_FAIL(kUnit, "js_saveImageData", "js_saveImageData : Error processing arguments");
        return false;
    }
    const int32_t width = kit::wrapToInt32(kit::valueToDouble(args[1]));
    const int32_t height = kit::wrapToInt32(kit::valueToDouble(args[2]));
    se::Object *callback = args.size() == 5 && args[4].isObject() ? args[4].asObject() : nullptr;
    qz::ThreadPool *pool = scriptCorePool();
    if (!pool) return true;
    // Both stay alive until the answer has been delivered: the worker reads the array's memory.
    CallbackRef pixelsKept = keepRooted(args[0]);
    CallbackRef callbackKept = keepRooted(callback ? args[4] : se::Value());
    // The worker reads width x height x 4 bytes: a shorter array is refused before anything is queued.
    const bool queued = qz::startImageSave(
        *pool, pixels, byteLength, width, height, std::move(filePath), [pixelsKept, callbackKept](bool saved) {
            const se::Value &done = callbackKept->callback();
            if (done.isObject() && done.asObject()->isCallable() && se::ScriptEngine::isRunning()) {
                se::ScopedHandleScope scope;
                se::ValueArray answer{se::Value(saved)};
                kit::callReportingExceptions([&] { return done.asObject()->invoke(nullptr, answer, nullptr); });
            }
        });
    if (!queued) {
        SE_PRECONDITION_FAIL(kUnit, "js_saveImageData",
                             "js_saveImageData : the pixel data is shorter than width x height x 4 bytes");
        return false;
    }
    return true;
}

bool js_destroyImage(se::CallState &s) {
    const auto &args = s.args();
    if (!argumentsAre(s, kUnit, 1)) return false;
    if (args[0].isObject()) {
        if (auto *holder = se::nativeOf<qz::JSBNativeDataHolder>(args[0].asObject())) holder->destroy();
    }
    return true;
}

} // namespace

SE_BIND_FUNC(js_loadImage);
SE_BIND_FUNC(js_saveImageData);
SE_BIND_FUNC(js_destroyImage);

void prepareImageFunctions() {
    CallbackHolder::adoptMainThread();
    se::ScriptEngine::instance()->queueBeforeCleanupHook([] {
        g_downloads.downloader.reset();
        g_downloads.continuations.clear();
    });
}

} // namespace jsb
