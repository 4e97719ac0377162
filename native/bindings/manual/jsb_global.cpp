#include "bindings/manual/jsb_global.h"

#include "base/Scheduler.h"
#include "base/ThreadPool.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/JSBNativeDataHolder.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_global_image.h"
#include "bindings/manual/jsb_global_platform.h"
#include "bindings/manual/jsb_manual_common.h"
#include "bindings/manual/jsb_module_loader.h"
#include "bindings/manual/jsb_text_encoding.h"
#include "platform/BasePlatform.h"
#include "platform/interfaces/modules/ISystem.h"

namespace jsb {

namespace {

const char *const kUnit = "bindings/manual/jsb_global";

se::Object *g_jsbObject = nullptr;
qz::ThreadPool *g_scriptCorePool = nullptr;
ApplicationHooks g_applicationHooks;

qz::ISystem *findSystemInterface() { return qz::platformInterface<qz::ISystem>(); }

// A string argument: strings as they are, numbers in their printable form, undefined and null as "".
bool readString(const se::Value &value, std::string *out) {
    if (value.isString()) {
        *out = value.asString();
        return true;
    }
    if (value.isNumber()) {
        *out = value.asText();
        return true;
    }
    out->clear();
    return value.isNullOrUndefined();
}

bool require(se::CallState &s) {
    const auto &args = s.args();
    std::string path;
    if (args.empty() || !readString(args[0], &path)) {
        SE_PRECONDITION_FAIL(kUnit, "require", "Error processing arguments");
        return false;
    }
    se::ScopedHandleScope scope;
    return se::ScriptEngine::instance()->runScript(path, &s.rval());
}
SE_BIND_FUNC(require);

bool moduleRequire(se::CallState &s) {
    const auto &args = s.args();
    std::string path;
    std::string folder;
    if (args.empty() || !readString(args[0], &path) || (args.size() > 1 && !readString(args[1], &folder))) {
        SE_PRECONDITION_FAIL(kUnit, "moduleRequire", "Error processing arguments");
        return false;
    }
    return doModuleRequire(path, &s.rval(), folder);
}
SE_BIND_FUNC(moduleRequire);

bool JSBCore_platform(se::CallState &s) {
    s.rval().assignInt32(qz::BasePlatform::getInstance()->getOSType());
    return true;
}
SE_BIND_FUNC(JSBCore_platform);

bool JSBCore_os(se::CallState &s) {
    // The value the game's scripts branch on stays the desktop build's.
    s.rval().assignString("Windows");
    return true;
}
SE_BIND_FUNC(JSBCore_os);

bool JSB_getOSVersion(se::CallState &s) {
    auto *system = findSystemInterface();
    s.rval().assignString(system ? system->getSystemVersion() : std::string());
    return true;
}
SE_BIND_FUNC(JSB_getOSVersion);

bool JSB_supportHPE(se::CallState &s) {
    s.rval().assignBoolean(false);
    return true;
}
SE_BIND_FUNC(JSB_supportHPE);

bool JSBCore_getCurrentLanguage(se::CallState &s) {
    auto *system = findSystemInterface();
    s.rval().assignString(system ? system->getCurrentLanguageToString() : std::string("en"));
    return true;
}
SE_BIND_FUNC(JSBCore_getCurrentLanguage);

bool JSBCore_getCurrentLanguageCode(se::CallState &s) {
    auto *system = findSystemInterface();
    s.rval().assignString(system ? system->getCurrentLanguageCode() : std::string("en"));
    return true;
}
SE_BIND_FUNC(JSBCore_getCurrentLanguageCode);

bool JSB_core_restartVM(se::CallState & /*s*/) {
    if (g_applicationHooks.restart) {
        g_applicationHooks.restart();
    }
    return true;
}
SE_BIND_FUNC(JSB_core_restartVM);

bool JSB_closeWindow(se::CallState & /*s*/) {
    if (g_applicationHooks.close) {
        g_applicationHooks.close();
    }
    return true;
}
SE_BIND_FUNC(JSB_closeWindow);

bool JSB_isObjectValid(se::CallState &s) {
    const auto &args = s.args();
    if (!argumentsAreOrWrite(s, kUnit, 1, " (%s, %d): Invalid number of arguments: %d. Expecting: %d")) return false;
    s.rval().assignBoolean(args[0].isObject() && args[0].asObject()->nativePointer() != nullptr);
    return true;
}
SE_BIND_FUNC(JSB_isObjectValid);

bool JSB_exit(se::CallState & /*s*/) {
    qz::BasePlatform::getInstance()->requestExit();
    return true;
}
SE_BIND_FUNC(JSB_exit);

bool js_performance_now(se::CallState &s) {
    auto *engine = se::ScriptEngine::instance();
    const int64_t micros = (engine->nowNanoseconds() - engine->startTimeNanoseconds()) / 1000;
    s.rval().assignDouble(static_cast<double>(micros) * 0.001);
    return true;
}
SE_BIND_FUNC(js_performance_now);

bool jsc_garbageCollect(se::CallState & /*s*/) {
    se::ScriptEngine::instance()->garbageCollect();
    return true;
}
SE_BIND_FUNC(jsc_garbageCollect);

bool JSB_setPreferredFramesPerSecond(se::CallState &s) {
    const auto &args = s.args();
    if (!argumentsAtLeast(s, kUnit, 1)) return false;
    if (g_applicationHooks.setPreferredFramesPerSecond) {
        g_applicationHooks.setPreferredFramesPerSecond(args[0].asInt32());
    }
    return true;
}
SE_BIND_FUNC(JSB_setPreferredFramesPerSecond);

bool JSB_process_get_argv(se::CallState &s) {
    std::optional<std::vector<std::string>> found;
    if (g_applicationHooks.arguments) {
        found = g_applicationHooks.arguments();
    }
    if (!found) {
        s.rval().assignNull();
        return true;
    }
    return jsb::kit::Conv<std::vector<std::string>>::to(*found, s.rval());
}
SE_BIND_PROP_GET(JSB_process_get_argv);

} // namespace

se::Object *jsbObject() { return g_jsbObject; }

qz::ThreadPool *scriptCorePool() { return g_scriptCorePool; }

void setApplicationHooks(ApplicationHooks hooks) { g_applicationHooks = std::move(hooks); }

namespace {

namespace hand = kit::hand;
using LoadCallback = hand::Say<"function, called with the image record {data, width, height, format, "
                               "mipmapLevelDataSize}, or with nothing (a failed download: undefined, then why)">;

// The functions on the global object, then those on `jsb` and `performance`, each in the order scripts see
// when they list them.
constexpr kit::HandFunction kModuleFunctions[] = {
    /// Runs the script file at the path given and answers its completion value; undefined when it cannot run.
    JSB_DECLARE(kit::handFunction("require", _SE(require)),
                hand::Say<"any (the script's completion value), undefined when it fails">, std::string),
    /// Loads the module at the path (relative to the folder given second, if any) and answers its exports.
    JSB_DECLARE(kit::handFunction("requireModule", _SE(moduleRequire)), hand::Say<"any (the module's exports)">,
                std::string, hand::Optional<std::string>),
};
constexpr kit::HandFunction kJsbFunctions[] = {
    /// Runs the script engine's garbage collector now.
    JSB_DECLARE(kit::handFunction("garbageCollect", _SE(jsc_garbageCollect)), void, hand::Any),
    /// Writes to the log every native object that has a script object, sorted by class name.
    JSB_DECLARE(kit::handFunction("dumpNativePtrToSeObjectMap", _SE(jsc_dumpNativePtrToSeObjectMap)), void,
                hand::Any),
    /// Loads an image (a file path, URL or data URL), then calls the callback with its record, or with none on failure.
    JSB_DECLARE(kit::handFunction("loadImage", _SE(js_loadImage)), void, std::string, LoadCallback),
    /// Saves RGBA pixels (typed array, width, height, file path) as an image file; an optional callback hears success.
    JSB_DECLARE(kit::handFunction("saveImageData", _SE(js_saveImageData)), void,
                hand::Say<"typed array of at least width x height x 4 bytes">,
                hand::Say<"integer (any value read as a number)">, hand::Say<"integer (any value read as a number)">,
                std::string, hand::Optional<hand::Say<"function, called with true when saved, else false">>),
    /// Opens an http, https or mailto address in the system's browser or mail program; other addresses are refused.
    JSB_DECLARE(kit::handFunction("openURL", _SE(JSB_openURL)), void, std::string),
    /// Puts the text given on the system clipboard.
    JSB_DECLARE(kit::handFunction("copyTextToClipboard", _SE(JSB_copyTextToClipboard)), void, std::string),
    /// Asks the application to draw this many frames a second (an integer).
    JSB_DECLARE(kit::handFunction("setPreferredFramesPerSecond", _SE(JSB_setPreferredFramesPerSecond)), void,
                hand::Say<"integer (any value read as a number; NaN as 0)">),
    /// Frees the pixels of an image record's data (its `data`, from jsb.loadImage) once they are no longer needed.
    JSB_DECLARE(kit::handFunction("destroyImage", _SE(js_destroyImage)), void,
                hand::OneOf<hand::Object<qz::JSBNativeDataHolder>, hand::Say<"anything else (ignored)">>),
    /// Shows the text input box, with an options object: defaultValue, maxLength, multiple, width, height and so on.
    JSB_DECLARE(kit::handFunction("showInputBox", _SE(JSB_showInputBox)), void,
                hand::Say<"object {defaultValue: string, maxLength: number, multiple: boolean; optional: "
                          "confirmHold, isBold, isItalic, isUnderline: boolean; confirmType, inputType: string; "
                          "originX, originY, width, height, fontSize, fontColor, underlineColor, backColor, "
                          "backgroundColor, textAlignment: number} (each of exactly that type)">),
    /// Hides the text input box shown by jsb.showInputBox.
    JSB_DECLARE(kit::handFunction("hideInputBox", _SE(JSB_hideInputBox)), void, hand::Any),
    /// Shows (true) or hides (false) the mouse cursor over the game's window.
    JSB_DECLARE(kit::handFunction("setCursorEnabled", _SE(JSB_setCursorEnabled)), void,
                hand::Say<"any value, taken as true or false">),
    /// Compiles the script file at the first path into a code cache written at the second; answers success.
    JSB_DECLARE(kit::handFunction("saveByteCode", _SE(JSB_saveByteCode)), bool, std::string, std::string),
    /// Answers a new ArrayBuffer of the byte length given (a whole number), or null for 0 bytes.
    JSB_DECLARE(kit::handFunction("createExternalArrayBuffer", _SE(jsb_createExternalArrayBuffer)),
                hand::Say<"ArrayBuffer, or null for 0 bytes">, hand::Say<"whole number from 0 to 4294967295">),
};
constexpr kit::HandFunction kProcessMembers[] = {
    /// The application's command-line arguments as an array of strings; null when the application gives none.
    JSB_DECLARE(kit::handProperty("argv", _SE(JSB_process_get_argv), nullptr),
                hand::OrNull<std::vector<std::string>>),
};
constexpr kit::HandFunction kGlobalFunctions[] = {
    /// Answers the platform the game runs on, as the integer of the engine's platform enumeration.
    JSB_DECLARE(kit::handFunction("__getPlatform", _SE(JSBCore_platform)), int32_t, hand::Any),
    /// Answers the name of the operating system family the game's scripts branch on.
    JSB_DECLARE(kit::handFunction("__getOS", _SE(JSBCore_os)), hand::Say<"string (\"Windows\")">, hand::Any),
    /// Answers the operating system's version as a string; empty when it is not known.
    JSB_DECLARE(kit::handFunction("__getOSVersion", _SE(JSB_getOSVersion)), std::string, hand::Any),
    /// Answers false: this runtime has no high-precision event mode.
    JSB_DECLARE(kit::handFunction("__supportHPE", _SE(JSB_supportHPE)), hand::Say<"false">, hand::Any),
    /// Answers the user's language as an English name in lower case ("english", "german"...).
    JSB_DECLARE(kit::handFunction("__getCurrentLanguage", _SE(JSBCore_getCurrentLanguage)), std::string,
                hand::Any),
    /// Answers the user's language as its two-letter code ("en", "de"...).
    JSB_DECLARE(kit::handFunction("__getCurrentLanguageCode", _SE(JSBCore_getCurrentLanguageCode)), std::string,
                hand::Any),
    /// Restarts the script engine after this frame: the game's scripts run again from the start.
    JSB_DECLARE(kit::handFunction("__restartVM", _SE(JSB_core_restartVM)), void, hand::Any),
    /// Closes the game's window, which ends the application.
    JSB_DECLARE(kit::handFunction("__close", _SE(JSB_closeWindow)), void, hand::Any),
    /// Answers whether the one argument is an object that still holds a native object.
    JSB_DECLARE(kit::handFunction("__isObjectValid", _SE(JSB_isObjectValid)), bool, hand::Say<"any value">),
    /// Asks the application to exit once this frame ends.
    JSB_DECLARE(kit::handFunction("__exit", _SE(JSB_exit)), void, hand::Any),
};
constexpr kit::HandFunction kPerformanceFunctions[] = {
    /// Answers the milliseconds since the script engine started, with a microsecond fraction.
    JSB_DECLARE(kit::handFunction("now", _SE(js_performance_now)), double, hand::Any),
};

} // namespace

bool registerGlobals(se::Object *global) {
    g_scriptCorePool = qz::ThreadPool::newFixedPool(5);
    kit::attachAll(global, kModuleFunctions);

    g_jsbObject = namespaceObject(global, "jsb");
    g_jsbObject->addRoot();
    kit::attachAll(g_jsbObject, kJsbFunctions);
    prepareImageFunctions();

    se::Object *process = se::Object::newPlainObject();
    kit::attachAll(process, kProcessMembers);
    /// The application's process: its command-line arguments (argv).
    g_jsbObject->writeProperty("process", se::Value(process));
    se::dropReference(process);
    registerZipUtils(g_jsbObject);
    kit::attachAll(global, kGlobalFunctions);

    se::Object *performance = se::Object::newPlainObject();
    kit::attachAll(performance, kPerformanceFunctions);
    /// The clock for timing: now() answers milliseconds since the script engine started.
    global->writeProperty("performance", se::Value(performance));
    se::dropReference(performance);

    registerTextEncoding(global);

    auto *engine = se::ScriptEngine::instance();
    engine->queueBeforeCleanupHook([]() {
        // Tasks still queued run before the pool goes.
        if (g_scriptCorePool) {
            g_scriptCorePool->stop();
        }
        delete g_scriptCorePool;
        g_scriptCorePool = nullptr;
        qz::PendingReleaseList::releaseAll();
        if (g_jsbObject) {
            g_jsbObject->removeRoot();
        }
    });
    engine->queueAfterCleanupHook([]() {
        qz::PendingReleaseList::releaseAll();
        moduleCache().clear();
        if (g_jsbObject) {
            se::dropReference(g_jsbObject);
            g_jsbObject = nullptr;
        }
    });
    return true;
}

} // namespace jsb
