// sys.localStorage: the scripts' persistent key-value table on the local store.
#include <cstddef>
#include <memory>
#include <string>

#include "base/Log.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_nerova_manual.h"
#include "bindings/manual/jsb_manual_common.h"
#include "core/event/EngineEvents.h"
#include "platform/FileUtils.h"
#include "storage/local-storage/LocalStorage.h"

namespace {

const char *const kUnit = "bindings/manual/jsb_nerova_manual";

// The store writes its changes in batches; each frame's changes reach the database after the frame, where
// other processes sharing it see them.
std::unique_ptr<qz::event::Listener<qz::AfterTickEvent>> g_flushAfterFrame;

#define QZ_STORAGE_COUNT(expected)                                  \
    if (s.argc() != (expected)) {                                   \
        se::reportTagged(kUnit, __LINE__, "Invalid number of arguments"); \
        return false;                                               \
    }

#define QZ_STORAGE_KEY(function, key)                                  \
    std::string key;                                                   \
    if (!se::sevalue_to_native(s.args()[0], &key)) {                   \
        SE_PRECONDITION_FAIL(kUnit, function, "Error processing arguments"); \
        return false;                                                  \
    }

bool JSB_localStorageGetItem(se::CallState &s) {
    QZ_STORAGE_COUNT(1)
    QZ_STORAGE_KEY("JSB_localStorageGetItem", key)
    std::string value;
    if (qz::localStorageGetItem(key, &value)) {
        s.rval().assignString(value);
    } else {
        s.rval().assignNull();
    }
    return true;
}
SE_BIND_FUNC(JSB_localStorageGetItem);

bool JSB_localStorageSetItem(se::CallState &s) {
    QZ_STORAGE_COUNT(2)
    QZ_STORAGE_KEY("JSB_localStorageSetItem", key)
    qz::localStorageSetItem(key, s.args()[1].asText());
    return true;
}
SE_BIND_FUNC(JSB_localStorageSetItem);

bool JSB_localStorageRemoveItem(se::CallState &s) {
    QZ_STORAGE_COUNT(1)
    QZ_STORAGE_KEY("JSB_localStorageRemoveItem", key)
    qz::localStorageRemoveItem(key);
    return true;
}
SE_BIND_FUNC(JSB_localStorageRemoveItem);

bool JSB_localStorageClear(se::CallState &s) {
    QZ_STORAGE_COUNT(0)
    qz::localStorageClear();
    return true;
}
SE_BIND_FUNC(JSB_localStorageClear);

bool JSB_localStorageKey(se::CallState &s) {
    QZ_STORAGE_COUNT(1)
    std::string key;
    qz::localStorageGetKey(s.args()[0].asInt32(), &key);
    s.rval().assignString(key);
    return true;
}
SE_BIND_FUNC(JSB_localStorageKey);

bool JSB_localStorage_getLength(se::CallState &s) {
    QZ_STORAGE_COUNT(0)
    int32_t length = 0;
    qz::localStorageGetLength(length);
    s.rval().assignInt32(length);
    return true;
}
SE_BIND_PROP_GET(JSB_localStorage_getLength);

#undef QZ_STORAGE_KEY
#undef QZ_STORAGE_COUNT

namespace hand = jsb::kit::hand;
constexpr jsb::kit::HandFunction kStorageMembers[] = {
    /// Answers the string stored under the key, or null when nothing is.
    JSB_DECLARE(jsb::kit::handFunction("getItem", _SE(JSB_localStorageGetItem)), hand::OrNull<std::string>,
                std::string),
    /// Removes what is stored under the key.
    JSB_DECLARE(jsb::kit::handFunction("removeItem", _SE(JSB_localStorageRemoveItem)), void, std::string),
    /// Stores the value (as its text) under the key; the store is written to disk after the frame.
    JSB_DECLARE(jsb::kit::handFunction("setItem", _SE(JSB_localStorageSetItem)), void, std::string,
                hand::Say<"any value (stored as its text: undefined as \"undefined\")">),
    /// Removes everything stored.
    JSB_DECLARE(jsb::kit::handFunction("clear", _SE(JSB_localStorageClear)), void),
    /// Answers the key at the index given (0 to length - 1); an empty string past the end.
    JSB_DECLARE(jsb::kit::handFunction("key", _SE(JSB_localStorageKey)), std::string,
                hand::Say<"integer (any value read as a number)">),
    /// How many keys the store holds.
    JSB_DECLARE(jsb::kit::handProperty("length", _SE(JSB_localStorage_getLength), nullptr), int32_t),
};

} // namespace

namespace jsb {

bool registerLocalStorage(se::Object *global) {
    se::Object *sys = namespaceObject(global, "sys");

    se::Object *storage = se::Object::newPlainObject();
    jsb::kit::attachAll(storage, kStorageMembers);
    /// The game's key-value store of strings, kept in the writable folder across runs.
    sys->writeProperty("localStorage", se::Value(storage));
    se::dropReference(storage);
    se::dropReference(sys);

    // Without a writable folder the store stays in memory rather than landing at the file-system root.
    auto *files = qz::FileUtils::getInstance();
    qz::localStorageInit(qz::localStorageDatabasePath(files ? files->getWritablePath() : std::string()));
    g_flushAfterFrame = std::make_unique<qz::event::Listener<qz::AfterTickEvent>>([] { qz::localStorageFlush(); });
    se::ScriptEngine::instance()->queueBeforeCleanupHook([]() {
        g_flushAfterFrame.reset();
        qz::localStorageFree();
    });
    return true;
}

} // namespace jsb
