// Asynchronous whole-file reads and the recursive folder listing on the file utilities' script class.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Data.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "base/ThreadPool.h"
#include "base/UTF.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/jsb_callback_holder.h"
#include "bindings/manual/jsb_global.h"
#include "bindings/manual/jsb_manual_common.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_nerova_manual.h"
#include "platform/FileUtils.h"

namespace {

const char *const kUnit = "bindings/manual/jsb_nerova_manual";

using jsb::CallbackHolder;
using CallbackRef = std::shared_ptr<CallbackHolder>;

enum class ReadKind { Text, Data, Json };

// What a worker hands back to the main thread. The payload is the text for text reads, the bytes for data
// reads and the UTF-16 text for JSON reads.
struct ReadResult {
    bool succeeded{false};
    std::string text;
    qz::Data data;
    std::u16string json;
};

void deliver(ReadKind kind, const CallbackHolder &holder, ReadResult &result) {
    const se::Value &callback = holder.callback();
    if (!se::ScriptEngine::isRunning() || !callback.isObject()) {
        return;
    }
    se::ScopedHandleScope scope;
    se::ValueArray args(2);
    if (!result.succeeded) {
        args[0] = se::Value("readFile failed!");
        args[1].assignNull();
    } else if (kind == ReadKind::Text) {
        args[0].assignNull();
        args[1] = se::Value(result.text);
    } else if (kind == ReadKind::Data) {
        se::Object *buffer = se::Object::newArrayBuffer(result.data.getBytes(), result.data.getSize());
        args[0].assignNull();
        if (buffer) {
            args[1].assignObject(buffer);
            se::dropReference(buffer);
        } else {
            args[1].assignNull();
        }
    } else {
        // Any JSON value goes to the script, not only objects.
        se::Value parsed;
        if (se::Object::parseJsonValue(result.json.data(), result.json.size(), &parsed)) {
            args[0].assignNull();
            args[1] = parsed;
        } else {
            args[0] = se::Value("Parse json failed!");
            args[1].assignNull();
        }
    }
    callback.asObject()->invoke(nullptr, args, nullptr);
}

void readOnWorker(ReadKind kind, const std::string &fullPath, CallbackRef callback) {
    auto result = std::make_shared<ReadResult>();
    if (auto *files = qz::FileUtils::getInstance()) {
        qz::FileUtils::ReadStatus status;
        if (kind == ReadKind::Data) {
            qz::ResizableBufferAdapter<qz::Data> sink(&result->data);
            status = files->readFileContents(fullPath, &sink);
        } else {
            qz::ResizableBufferAdapter<std::string> sink(&result->text);
            status = files->readFileContents(fullPath, &sink);
        }
        result->succeeded = status == qz::FileUtils::ReadStatus::Ok;
        if (result->succeeded && kind == ReadKind::Json) {
            if (!qz::utf8ToUtf16(result->text, result->json)) {
                QZ_LOGE("[ERROR] file %s: line %d ", kUnit, __LINE__);
                QZ_LOGE("UTF8ToUTF16 failed, file: %s", fullPath.c_str());
                result->succeeded = false;
            }
            result->text.clear();
        }
    }
    std::shared_ptr<qz::Scheduler> scheduler = qz::getEngineScheduler();
    if (!scheduler) {
        // No application is left to take the answer to the main thread: the callback is dropped; its holder
        // parks the script value for the main thread.
        return;
    }
    scheduler->postToEngineThread(
        [kind, callback = std::move(callback), result]() { deliver(kind, *callback, *result); });
}

// The path (or folder) a call with two arguments names first; false after the count line or the argument's
// failure line under `function`.
bool pathOfTwo(se::CallState &s, const char *function, std::string &path) {
    if (!jsb::argumentsAre(s, kUnit, 2)) return false;
    if (se::sevalue_to_native(s.args()[0], &path)) return true;
    SE_PRECONDITION_FAIL(kUnit, function, "Error processing arguments");
    return false;
}

// The shared first step of the reads: false on bad arguments; true with an empty `fullPath` when the callback
// was already answered.
bool js_readFile_getParameters(se::CallState &s, std::string *fullPath, CallbackRef *callback) {
    const auto &args = s.args();
    std::string path;
    if (!pathOfTwo(s, "js_readFile_getParameters", path)) return false;
    fullPath->clear();
    if (path.empty()) {
        if (args[1].isObject()) {
            se::ValueArray answer{se::Value("Path is empty"), se::Value::Null};
            args[1].asObject()->invoke(nullptr, answer, nullptr);
        }
        return true;
    }
    // A file that cannot be found resolves to the empty path, whose read then fails on the worker.
    auto *files = qz::FileUtils::getInstance();
    *fullPath = files ? files->fullPathForFilename(path) : std::string();
    *callback = std::make_shared<CallbackHolder>(args[1]);
    return true;
}

bool readFile(se::CallState &s, ReadKind kind) {
    CallbackHolder::releaseParked(); // what workers let go of since the last read
    std::string fullPath;
    CallbackRef callback;
    if (!js_readFile_getParameters(s, &fullPath, &callback)) {
        return false;
    }
    if (!callback) {
        return true; // empty path, already answered
    }
    auto *pool = jsb::scriptCorePool();
    if (!pool) {
        return true;
    }
    // The task hands its reference on, so the worker keeps none once the answer is posted.
    pool->pushTask([kind, fullPath, callback = std::move(callback)](int32_t /*threadId*/) mutable {
        readOnWorker(kind, fullPath, std::move(callback));
    });
    return true;
}

bool js_readTextFile(se::CallState &s) { return readFile(s, ReadKind::Text); }
SE_BIND_FUNC(js_readTextFile);
bool js_readDataFile(se::CallState &s) { return readFile(s, ReadKind::Data); }
SE_BIND_FUNC(js_readDataFile);
bool js_readJsonFile(se::CallState &s) { return readFile(s, ReadKind::Json); }
SE_BIND_FUNC(js_readJsonFile);

// A relative folder is looked for below the search paths in their order, as files are; the file resolution alone
// finds only files, so a folder of the game would otherwise list nothing. Absolute paths and folders found in no
// search path go on unchanged.
std::string resolveFolder(const qz::FileUtils &files, const std::string &folder) {
    if (folder.empty() || files.isAbsolutePath(folder)) {
        return folder;
    }
    for (const auto &searchPath : files.getSearchPaths()) {
        const std::string candidate = files.normalizePath(searchPath + folder);
        if (files.isAbsolutePath(candidate) && files.isDirectoryExist(candidate)) {
            return candidate;
        }
    }
    return folder;
}

bool js_engine_FileUtils_listFilesRecursively(se::CallState &s) {
    auto *files = s.nativeThis<qz::FileUtils>();
    if (!files) {
        SE_PRECONDITION_FAIL(kUnit, "js_engine_FileUtils_listFilesRecursively", "Invalid Native Object");
        return false;
    }
    const auto &args = s.args();
    std::string folder;
    if (!pathOfTwo(s, "js_engine_FileUtils_listFilesRecursively", folder)) return false;
    std::vector<std::string> entries;
    files->listFilesRecursively(resolveFolder(*files, folder), &entries);
    if (!args[1].isObject() || !args[1].asObject()->isArray()) {
        SE_PRECONDITION_FAIL(kUnit, "js_engine_FileUtils_listFilesRecursively", "2nd argument should be an Array");
        return false;
    }
    se::Object *array = args[1].asObject();
    for (uint32_t i = 0; i < entries.size(); ++i) {
        array->setElementAt(i, se::Value(entries[i]));
    }
    array->writeProperty("length", se::Value(static_cast<uint32_t>(entries.size())));
    return true;
}
SE_BIND_FUNC(js_engine_FileUtils_listFilesRecursively);

} // namespace

namespace jsb {

size_t readCallbacksHeld() { return CallbackHolder::live(); }

bool registerFileFunctions(se::Object *jsbObject) {
    se::ScriptClass *cls = fileUtilsClass(jsbObject);
    se::Object *proto = cls ? cls->prototypeObject() : nullptr;
    if (!proto) {
        return false;
    }
    /// Fills the array given second with the path of every file below the folder given first.
    proto->attachFunction("listFilesRecursively", _SE(js_engine_FileUtils_listFilesRecursively));
    /// Reads a text file on a worker, then calls back with (error or null, its text or null).
    proto->attachFunction("readTextFile", _SE(js_readTextFile));
    /// Reads a file on a worker, then calls back with (error or null, its bytes as an ArrayBuffer or null).
    proto->attachFunction("readDataFile", _SE(js_readDataFile));
    /// Reads and parses a JSON file on a worker, then calls back with (error or null, the value or null).
    proto->attachFunction("readJsonFile", _SE(js_readJsonFile));
    // What they take and give, for the reference of the script API.
    namespace hand = kit::hand;
    using Path = std::string;
    auto declare = [cls](const char *name, const kit::Signature &signature) {
        cls->recordMember({.name = name, .kind = se::MemberKind::Method, .declared = &signature});
    };
    declare("listFilesRecursively",
            hand::kSignature<void, Path, hand::Say<"array (filled with the paths; its old entries replaced)">>);
    declare("readTextFile", hand::kSignature<void, Path, hand::Say<"function (error or null, text or null)">>);
    declare("readDataFile", hand::kSignature<void, Path, hand::Say<"function (error or null, ArrayBuffer or null)">>);
    declare("readJsonFile", hand::kSignature<void, Path, hand::Say<"function (error or null, the value or null)">>);
    // Queued after the pool's own clean-up, which waits for the reads still running.
    CallbackHolder::adoptMainThread();
    se::ScriptEngine::instance()->queueBeforeCleanupHook([] { CallbackHolder::releaseParked(); });
    return true;
}

} // namespace jsb
