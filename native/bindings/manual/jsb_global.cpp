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

    global->attachFunction("require", _SE(require));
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
    g_jsbObject->attachFunction("garbageCollect", _SE(jsc_garbageCollect));
    g_jsbObject->attachFunction("dumpNativePtrToSeObjectMap", _SE(jsc_dumpNativePtrToSeObjectMap));
    g_jsbObject->attachFunction("loadImage", _SE(js_loadImage));
    g_jsbObject->attachFunction("saveImageData", _SE(js_saveImageData));
    g_jsbObject->attachFunction("openURL", _SE(JSB_openURL));
    g_jsbObject->attachFunction("copyTextToClipboard", _SE(JSB_copyTextToClipboard));
    g_jsbObject->attachFunction("setPreferredFramesPerSecond", _SE(JSB_setPreferredFramesPerSecond));
    g_jsbObject->attachFunction("destroyImage", _SE(js_destroyImage));
    g_jsbObject->attachFunction("showInputBox", _SE(JSB_showInputBox));
    g_jsbObject->attachFunction("hideInputBox", _SE(JSB_hideInputBox));
    g_jsbObject->attachFunction("setCursorEnabled", _SE(JSB_setCursorEnabled));
    g_jsbObject->attachFunction("saveByteCode", _SE(JSB_saveByteCode));
    g_jsbObject->attachFunction("createExternalArrayBuffer", _SE(jsb_createExternalArrayBuffer));
    prepareImageFunctions();

    se::Object *process = se::Object::newPlainObject();
    process->attachAccessor("argv", _SE(JSB_process_get_argv), nullptr);
    g_jsbObject->writeProperty("process", se::Value(process));
    se::dropReference(process);
    registerZipUtils(g_jsbObject);

    global->attachFunction("__getPlatform", _SE(JSBCore_platform));
    global->attachFunction("__getOS", _SE(JSBCore_os));
    global->attachFunction("__getOSVersion", _SE(JSB_getOSVersion));
    global->attachFunction("__supportHPE", _SE(JSB_supportHPE));
    global->attachFunction("__getCurrentLanguage", _SE(JSBCore_getCurrentLanguage));
    global->attachFunction("__getCurrentLanguageCode", _SE(JSBCore_getCurrentLanguageCode));
    global->attachFunction("__restartVM", _SE(JSB_core_restartVM));
    global->attachFunction("__close", _SE(JSB_closeWindow));
    global->attachFunction("__isObjectValid", _SE(JSB_isObjectValid));
    global->attachFunction("__exit", _SE(JSB_exit));

    se::Object *performance = se::Object::newPlainObject();
    performance->attachFunction("now", _SE(js_performance_now));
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
