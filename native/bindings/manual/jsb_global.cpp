#include "bindings/manual/jsb_global.h"

#include "base/Scheduler.h"
#include "base/ThreadPool.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/jsb_global_image.h"
#include "bindings/manual/jsb_global_platform.h"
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
    if (args.size() != 1) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_SE_ERROR,
                             " (%s, %d): Invalid number of arguments: %d. Expecting: 1", kUnit, __LINE__,
                             static_cast<int>(args.size()));
        return false;
    }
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
    if (args.empty()) {
        SE_REPORT_ARG_COUNT(kUnit, args.size(), 1);
        return false;
    }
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
    const std::vector<std::string> &arguments = *found;
    se::Object *array = se::Object::newArray(static_cast<uint32_t>(arguments.size()));
    if (!array) return false;
    se::Value keep(array, true); // rooted while it is filled: each string allocates, and may collect
    se::dropReference(array);
    for (uint32_t i = 0; i < arguments.size(); ++i) {
        array->setElementAt(i, se::Value(arguments[i]));
    }
    s.rval().assignObject(array);
    return true;
}
SE_BIND_PROP_GET(JSB_process_get_argv);

} // namespace

se::Object *jsbObject() { return g_jsbObject; }

qz::ThreadPool *scriptCorePool() { return g_scriptCorePool; }

void setApplicationHooks(ApplicationHooks hooks) { g_applicationHooks = std::move(hooks); }

bool registerGlobals(se::Object *global) {
    g_scriptCorePool = qz::ThreadPool::newFixedPool(5);

    /// Runs the script file at the path given (a string) and answers its completion value; false when it fails.
    global->attachFunction("require", _SE(require));
    /// Loads the module at the path (relative to the folder given second, if any) and answers its exports.
    global->attachFunction("requireModule", _SE(moduleRequire));

    se::Value jsbValue;
    if (global->readProperty("jsb", &jsbValue) && jsbValue.isObject()) {
        g_jsbObject = jsbValue.asObject();
        se::takeReference(g_jsbObject);
    } else {
        g_jsbObject = se::Object::newPlainObject();
        global->writeProperty("jsb", se::Value(g_jsbObject));
    }
    g_jsbObject->addRoot();

    // Defined in this order, which scripts see when they list the members.
    /// Runs the script engine's garbage collector now.
    g_jsbObject->attachFunction("garbageCollect", _SE(jsc_garbageCollect));
    /// Writes to the log every native object that has a script object, sorted by class name.
    g_jsbObject->attachFunction("dumpNativePtrToSeObjectMap", _SE(jsc_dumpNativePtrToSeObjectMap));
    /// Loads an image (a file path, URL or data URL), then calls the callback with its record, or with none on failure.
    g_jsbObject->attachFunction("loadImage", _SE(js_loadImage));
    /// Saves RGBA pixels (typed array, width, height, file path) as an image file; an optional callback hears success.
    g_jsbObject->attachFunction("saveImageData", _SE(js_saveImageData));
    /// Opens an http, https or mailto address in the system's browser or mail program; other addresses are refused.
    g_jsbObject->attachFunction("openURL", _SE(JSB_openURL));
    /// Puts the text given on the system clipboard.
    g_jsbObject->attachFunction("copyTextToClipboard", _SE(JSB_copyTextToClipboard));
    /// Asks the application to draw this many frames a second (an integer).
    g_jsbObject->attachFunction("setPreferredFramesPerSecond", _SE(JSB_setPreferredFramesPerSecond));
    /// Frees the pixels of an image record that jsb.loadImage gave, once they are no longer needed.
    g_jsbObject->attachFunction("destroyImage", _SE(js_destroyImage));
    /// Shows the text input box, with an options object: defaultValue, maxLength, multiple, width, height and so on.
    g_jsbObject->attachFunction("showInputBox", _SE(JSB_showInputBox));
    /// Hides the text input box shown by jsb.showInputBox.
    g_jsbObject->attachFunction("hideInputBox", _SE(JSB_hideInputBox));
    /// Shows (true) or hides (false) the mouse cursor over the game's window.
    g_jsbObject->attachFunction("setCursorEnabled", _SE(JSB_setCursorEnabled));
    /// Compiles the script file at the first path into a code cache written at the second; answers success.
    g_jsbObject->attachFunction("saveByteCode", _SE(JSB_saveByteCode));
    /// Answers a new ArrayBuffer of the byte length given (a whole number), or null for 0 bytes.
    g_jsbObject->attachFunction("createExternalArrayBuffer", _SE(jsb_createExternalArrayBuffer));
    prepareImageFunctions();

    se::Object *process = se::Object::newPlainObject();
    /// The application's command-line arguments as an array of strings; null when the application gives none.
    process->attachAccessor("argv", _SE(JSB_process_get_argv), nullptr);
    /// The application's process: its command-line arguments (argv).
    g_jsbObject->writeProperty("process", se::Value(process));
    se::dropReference(process);
    registerZipUtils(g_jsbObject);

    /// Answers the platform the game runs on, as the integer of the engine's platform enumeration.
    global->attachFunction("__getPlatform", _SE(JSBCore_platform));
    /// Answers the name of the operating system family the game's scripts branch on.
    global->attachFunction("__getOS", _SE(JSBCore_os));
    /// Answers the operating system's version as a string; empty when it is not known.
    global->attachFunction("__getOSVersion", _SE(JSB_getOSVersion));
    /// Answers false: this runtime has no high-precision event mode.
    global->attachFunction("__supportHPE", _SE(JSB_supportHPE));
    /// Answers the user's language as an English name in lower case ("english", "german"...).
    global->attachFunction("__getCurrentLanguage", _SE(JSBCore_getCurrentLanguage));
    /// Answers the user's language as its two-letter code ("en", "de"...).
    global->attachFunction("__getCurrentLanguageCode", _SE(JSBCore_getCurrentLanguageCode));
    /// Restarts the script engine after this frame: the game's scripts run again from the start.
    global->attachFunction("__restartVM", _SE(JSB_core_restartVM));
    /// Closes the game's window, which ends the application.
    global->attachFunction("__close", _SE(JSB_closeWindow));
    /// Answers whether the one argument is an object that still holds a native object.
    global->attachFunction("__isObjectValid", _SE(JSB_isObjectValid));
    /// Asks the application to exit once this frame ends.
    global->attachFunction("__exit", _SE(JSB_exit));

    se::Object *performance = se::Object::newPlainObject();
    /// Answers the milliseconds since the script engine started, with a microsecond fraction.
    performance->attachFunction("now", _SE(js_performance_now));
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
