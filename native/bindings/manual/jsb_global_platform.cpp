#include "bindings/manual/jsb_global_platform.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_global.h"
#include "bindings/manual/jsb_manual_common.h"
#include "platform/BasePlatform.h"
#include "platform/UrlOpener.h"
#include "platform/ZipUtils.h"
#include "platform/interfaces/modules/ISystem.h"
#include "platform/interfaces/modules/ISystemWindow.h"
#include "platform/interfaces/modules/ISystemWindowManager.h"

namespace jsb {

namespace {

const char *const kUnit = "bindings/manual/jsb_global";

std::function<void(const InputBoxRequest &)> g_showInputBox;
std::function<void()> g_hideInputBox;

qz::ISystem *findSystemInterface() { return qz::platformInterface<qz::ISystem>(); }

// ---- URL opening and the clipboard ----

// The call's first argument as text into *out; false, reported as a fault of `function` with `reason`, when there
// is none or it does not convert to text.
bool firstTextArgument(se::CallState &s, const char *function, const char *reason, std::string *out) {
    const auto &args = s.args();
    if (!jsb::argumentsAtLeast(s, kUnit, 1)) return false;
    if (!se::sevalue_to_native(args[0], out)) {
        SE_PRECONDITION_FAIL(kUnit, function, reason);
        return false;
    }
    return true;
}

bool JSB_openURL(se::CallState &s) {
    std::string url;
    if (!firstTextArgument(s, "JSB_openURL", "url is invalid!", &url)) return false;
    // The desktop opener also starts local programs and files: only web and mail addresses go to it.
    if (!qz::isOpenableUrl(url)) {
        QZ_LOGW("openURL: only http, https and mailto URLs are opened, refused: %s", url.c_str());
        return true;
    }
    if (auto *system = findSystemInterface()) {
        system->openURL(url);
    }
    return true;
}

bool JSB_copyTextToClipboard(se::CallState &s) {
    std::string text;
    if (!firstTextArgument(s, "JSB_copyTextToClipboard", "text is invalid!", &text)) return false;
    if (auto *system = findSystemInterface()) {
        system->copyTextToClipboard(text);
    }
    return true;
}

// ---- The text-input box ----

// Option kinds and the readers that check and store them.
bool readOption(const se::Value &v, std::string *out) {
    if (!v.isString()) return false;
    *out = v.asString();
    return true;
}
bool readOption(const se::Value &v, int32_t *out) {
    if (!v.isNumber()) return false;
    *out = v.asInt32();
    return true;
}
bool readOption(const se::Value &v, uint32_t *out) {
    if (!v.isNumber()) return false;
    *out = static_cast<uint32_t>(v.asUnsigned());
    return true;
}
bool readOption(const se::Value &v, bool *out) {
    if (!v.isBoolean()) return false;
    *out = v.asBoolean();
    return true;
}

// Property, whether it must be present, and the message of a failed check, in reading order.
#define QZ_INPUT_BOX_OPTIONS(X)                                  \
    X(defaultValue, true, "defaultValue is invalid!")            \
    X(maxLength, true, "maxLength is invalid!")                  \
    X(multiple, true, "multiple is invalid!")                    \
    X(confirmHold, false, "confirmHold is invalid!")             \
    X(confirmType, false, "confirmType is invalid!")             \
    X(inputType, false, "inputType is invalid!")                 \
    X(originX, false, "originX is invalid!")                     \
    X(originY, false, "originY is invalid!")                     \
    X(width, false, "width is invalid!")                         \
    X(height, false, "height is invalid!")                       \
    X(fontSize, false, "fontSize is invalid!")                   \
    X(fontColor, false, "fontColor is invalid!")                 \
    X(isBold, false, "isBold is invalid!")                       \
    X(isItalic, false, "isItalic is invalid!")                   \
    X(isUnderline, false, "isUnderline is invalid!")             \
    X(underlineColor, false, "underlinrColor is invalid!")       \
    X(backColor, false, "backColor is invalid!")                 \
    X(backgroundColor, false, "backgroundColor is invalid!")     \
    X(textAlignment, false, "textAlignment is invalid!")

bool JSB_showInputBox(se::CallState &s) {
    const auto &args = s.args();
    if (!argumentsAre(s, kUnit, 1)) return false;
    if (!args[0].isObject()) {
        SE_PRECONDITION_FAIL(kUnit, "JSB_showInputBox", "options is invalid!");
        return false;
    }
    se::Object *options = args[0].asObject();
    InputBoxRequest request;
    se::Value value;
#define QZ_READ_INPUT_BOX_OPTION(name, required, message)                                                   \
    value.assignUndefined();                                                                                \
    options->readProperty(#name, &value);                                                                   \
    if ((required || !value.isUndefined()) && !readOption(value, &request.name)) {                         \
        SE_PRECONDITION_FAIL(kUnit, "JSB_showInputBox", message);                                          \
        return false;                                                                                       \
    }
    QZ_INPUT_BOX_OPTIONS(QZ_READ_INPUT_BOX_OPTION)
#undef QZ_READ_INPUT_BOX_OPTION
    if (g_showInputBox) {
        g_showInputBox(request);
    }
    return true;
}

bool JSB_hideInputBox(se::CallState & /*s*/) {
    if (g_hideInputBox) {
        g_hideInputBox();
    }
    return true;
}

// jsb.onTextInput while the script engine lives; undefined until the first report.
se::Value g_onTextInput;

// ---- Cursor, code caches, buffers, diagnostics ----

bool cursorFlag(const se::Value &v) {
    switch (v.type()) {
    case se::Value::Type::Boolean:
        return v.asBoolean();
    case se::Value::Type::Number:
        return v.asDouble() != 0.0; // not-a-number counts as true
    case se::Value::Type::String:
        return !v.asString().empty();
    case se::Value::Type::BigInt:
        return v.asInt64() != 0;
    case se::Value::Type::Object:
        return true;
    default:
        return false;
    }
}

bool JSB_setCursorEnabled(se::CallState &s) {
    const auto &args = s.args();
    if (!argumentsAre(s, kUnit, 1, "JSB_setCursorEnabled")) return false;
    const bool enabled = cursorFlag(args[0]);
    auto *manager = qz::platformInterface<qz::ISystemWindowManager>();
    if (auto *window = manager ? manager->getWindow(1) : nullptr) {
        window->setCursorEnabled(enabled);
    }
    return true;
}

bool JSB_saveByteCode(se::CallState &s) {
    const auto &args = s.args();
    if (!argumentsAre(s, kUnit, 2, "JSB_saveByteCode")) return false;
    std::string scriptPath;
    std::string cachePath;
    if (!se::sevalue_to_native(args[0], &scriptPath) || !se::sevalue_to_native(args[1], &cachePath)) {
        SE_PRECONDITION_FAIL(kUnit, "JSB_saveByteCode", "Error processing arguments");
        return false;
    }
    s.rval().assignBoolean(se::ScriptEngine::instance()->generateByteCode(scriptPath, cachePath));
    return true;
}

bool jsb_createExternalArrayBuffer(se::CallState &s) {
    const auto &args = s.args();
    if (!argumentsAre(s, kUnit, 1)) return false;
    // A negative length must not become a 4 GiB buffer, nor a fraction or an infinity some other length.
    uint64_t byteLength = 0;
    if (!se::readSize(args[0], UINT32_MAX, &byteLength)) {
        SE_PRECONDITION_FAIL(kUnit, "jsb_createExternalArrayBuffer", "Error processing arguments");
        return false;
    }
    if (byteLength == 0) {
        s.rval().assignNull();
        return true;
    }
    se::Object *buffer = se::Object::newArrayBuffer(nullptr, byteLength);
    if (!buffer) {
        s.rval().assignNull();
        return true;
    }
    s.rval().assignObject(buffer);
    se::dropReference(buffer);
    return true;
}

// Ascending, ignoring letter case; a prefix sorts first.
bool lessIgnoreCase(const std::string &a, const std::string &b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

bool jsc_dumpNativePtrToSeObjectMap(se::CallState & /*s*/) {
    if (!qz::Log::enabled(qz::LogLevel::LEVEL_DEBUG)) {
        return true;
    }
    std::vector<std::pair<std::string, void *>> entries;
    if (auto *map = se::NativePtrToSeObjectMap::instance()) {
        for (const auto &[native, object] : *map) {
            auto *cls = object ? object->scriptClass() : nullptr;
            entries.emplace_back(cls ? cls->name() : std::string("(no class)"), native);
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return lessIgnoreCase(a.first, b.first); });
    QZ_LOGD(">>> total: %d, Dump (native -> jsobj) map begin", static_cast<int>(entries.size()));
    for (const auto &[name, native] : entries) {
        QZ_LOGD("%s: %p", name.c_str(), native);
    }
    QZ_LOGD(">>> total: %d, Dump (native -> jsobj) map end", static_cast<int>(entries.size()));
    return true;
}

// ---- zipUtils ----

// The bytes of a string, an ArrayBuffer or the view of a typed array. The string variant keeps its bytes in
// `holder`.
bool readByteData(const char *function, const se::Value &v, std::string *holder, const uint8_t **data,
                  uint32_t *length) {
    if (v.isString()) {
        *holder = v.asString();
        *data = reinterpret_cast<const uint8_t *>(holder->data());
        *length = static_cast<uint32_t>(holder->size());
        return true;
    }
    if (v.isObject()) {
        uint8_t *bytes = nullptr;
        size_t size = 0;
        se::Object *object = v.asObject();
        if (object->isArrayBuffer()) {
            if (!object->arrayBufferData(&bytes, &size)) {
                SE_PRECONDITION_FAIL(kUnit, function, "getArrayBufferData failed!");
                return false;
            }
        } else if (object->isTypedArray()) {
            if (!object->typedArrayData(&bytes, &size)) {
                SE_PRECONDITION_FAIL(kUnit, function, "getTypedArrayData failed!");
                return false;
            }
        } else {
            SE_PRECONDITION_FAIL(kUnit, function, "args[0] is not in type of string | ArrayBuffer | TypedArray");
            return false;
        }
        *data = bytes;
        *length = static_cast<uint32_t>(size);
        return true;
    }
    SE_PRECONDITION_FAIL(kUnit, function, "args[0] is not in type of string | ArrayBuffer | TypedArray");
    return false;
}

bool readPath(const char *function, const se::Value &v, std::string *path) {
    if (!v.isString()) {
        SE_PRECONDITION_FAIL(kUnit, function, "path is invalid!");
        return false;
    }
    *path = v.asString();
    return true;
}

// An inflated block as a new ArrayBuffer (null when empty or failed); the block is freed either way.
void returnInflated(se::CallState &s, unsigned char *out, int64_t length) {
    se::Object *buffer = (out && length > 0) ? se::Object::newArrayBuffer(out, static_cast<size_t>(length)) : nullptr;
    std::free(out);
    if (buffer) {
        s.rval().assignObject(buffer);
        se::dropReference(buffer);
    } else {
        s.rval().assignNull();
    }
}

bool zipPathTest(se::CallState &s, const char *function, bool (*test)(const std::string &)) {
    if (!argumentsAre(s, kUnit, 1)) return false;
    std::string path;
    if (!readPath(function, s.args()[0], &path)) return false;
    s.rval().assignBoolean(test(path));
    return true;
}

bool zipBufferTest(se::CallState &s, const char *function, bool (*test)(const unsigned char *, uint32_t)) {
    if (!argumentsAre(s, kUnit, 1)) return false;
    std::string holder;
    const uint8_t *data = nullptr;
    uint32_t length = 0;
    if (!readByteData(function, s.args()[0], &holder, &data, &length)) return false;
    s.rval().assignBoolean(test(data, length));
    return true;
}

bool zipPathInflate(se::CallState &s, const char *function, int32_t (*inflate)(const std::string &, unsigned char **)) {
    if (!argumentsAre(s, kUnit, 1)) return false;
    std::string path;
    if (!readPath(function, s.args()[0], &path)) return false;
    unsigned char *out = nullptr;
    const int32_t length = inflate(path, &out);
    returnInflated(s, out, length);
    return true;
}

bool zipBufferInflate(se::CallState &s, const char *function,
                      int32_t (*inflate)(const unsigned char *, uint32_t, unsigned char **)) {
    if (!argumentsAre(s, kUnit, 1)) return false;
    std::string holder;
    const uint8_t *data = nullptr;
    uint32_t length = 0;
    if (!readByteData(function, s.args()[0], &holder, &data, &length)) return false;
    unsigned char *out = nullptr;
    const int32_t outLength = inflate(data, length, &out);
    returnInflated(s, out, outLength);
    return true;
}

// Script name, bound name, the shape of the function, and the ZipUtils operation it forwards to.
#define QZ_ZIP_FORWARDERS(X)                                                                     \
    X("inflateGZipFile", JSB_zipUtils_inflateGZipFile, zipPathInflate, qz::ZipUtils::inflateGZipFile) \
    X("isGZipFile", JSB_zipUtils_isGZipFile, zipPathTest, qz::ZipUtils::isGZipFile)                   \
    X("isGZipBuffer", JSB_zipUtils_isGZipBuffer, zipBufferTest, qz::ZipUtils::isGZipBuffer)           \
    X("inflateQZZFile", JSB_zipUtils_inflateQZZFile, zipPathInflate, qz::ZipUtils::inflateQZZFile)    \
    X("inflateQZZBuffer", JSB_zipUtils_inflateQZZBuffer, zipBufferInflate, qz::ZipUtils::inflateQZZBuffer) \
    X("isQZZFile", JSB_zipUtils_isQZZFile, zipPathTest, qz::ZipUtils::isQZZFile)                      \
    X("isQZZBuffer", JSB_zipUtils_isQZZBuffer, zipBufferTest, qz::ZipUtils::isQZZBuffer)

#define QZ_DEFINE_ZIP_FORWARDER(scriptName, boundName, shape, operation) \
    bool boundName(se::CallState &s) { return shape(s, #boundName, operation); } \
    SE_BIND_FUNC(boundName);
QZ_ZIP_FORWARDERS(QZ_DEFINE_ZIP_FORWARDER)
#undef QZ_DEFINE_ZIP_FORWARDER

bool JSB_zipUtils_inflateMemory(se::CallState &s) {
    const auto &args = s.args();
    if (!jsb::argumentsAtLeast(s, kUnit, 1)) return false;
    std::string holder;
    const uint8_t *data = nullptr;
    uint32_t length = 0;
    if (!readByteData("JSB_zipUtils_inflateMemory", args[0], &holder, &data, &length)) return false;
    unsigned char *out = nullptr;
    uint32_t outLength = 0;
    if (args.size() == 1) {
        outLength = qz::ZipUtils::inflateMemory(data, length, &out);
    } else if (args.size() == 2) {
        // A size: a negative hint must not become a gigabyte to allocate.
        uint64_t hint = 0;
        if (!args[1].isNumber() || !se::readSize(args[1], UINT32_MAX, &hint)) {
            SE_PRECONDITION_FAIL(kUnit, "JSB_zipUtils_inflateMemory", "outLengthHint is invalid!");
            return false;
        }
        outLength = qz::ZipUtils::inflateMemoryWithHint(data, length, &out, static_cast<uint32_t>(hint));
    } else {
        SE_PRECONDITION_FAIL(kUnit, "JSB_zipUtils_inflateMemory", "args number is not as expected!");
        return false;
    }
    returnInflated(s, out, outLength);
    return true;
}
SE_BIND_FUNC(JSB_zipUtils_inflateMemory);

bool JSB_zipUtils_setPvrEncryptionKeyPart(se::CallState &s) {
    const auto &args = s.args();
    if (!argumentsAre(s, kUnit, 2)) return false;
    if (!args[0].isNumber() || !args[1].isNumber()) {
        SE_PRECONDITION_FAIL(kUnit, "JSB_zipUtils_setPvrEncryptionKeyPart", "args is not as expected");
        return false;
    }
    qz::ZipUtils::setPvrEncryptionKeyPart(args[0].asInt32(), static_cast<uint32_t>(args[1].asUnsigned()));
    return true;
}
SE_BIND_FUNC(JSB_zipUtils_setPvrEncryptionKeyPart);

bool JSB_zipUtils_setPvrEncryptionKey(se::CallState &s) {
    const auto &args = s.args();
    if (!argumentsAre(s, kUnit, 4)) return false;
    uint32_t parts[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!args[i].isNumber()) {
            SE_PRECONDITION_FAIL(kUnit, "JSB_zipUtils_setPvrEncryptionKey", "args is not as expected");
            return false;
        }
        parts[i] = static_cast<uint32_t>(args[i].asUnsigned());
    }
    qz::ZipUtils::setPvrEncryptionKey(parts[0], parts[1], parts[2], parts[3]);
    return true;
}
SE_BIND_FUNC(JSB_zipUtils_setPvrEncryptionKey);

} // namespace

void setInputBoxHandlers(std::function<void(const InputBoxRequest &)> show, std::function<void()> hide) {
    g_showInputBox = std::move(show);
    g_hideInputBox = std::move(hide);
}

void reportTextInput(const std::string &eventName, const std::string &text) {
    auto *engine = se::ScriptEngine::instance();
    if (!engine || !se::ScriptEngine::isRunning()) return;
    se::ScopedHandleScope scope;
    if (g_onTextInput.isUndefined()) {
        se::Object *jsb = jsbObject();
        se::Value function;
        if (!jsb || !jsb->readProperty("onTextInput", &function) || !function.isObject() ||
            !function.asObject()->isCallable()) {
            // Nothing to tell yet; a function the scripts define later is found by the next report.
            return;
        }
        g_onTextInput = se::Value(function.asObject(), true);
        engine->queueBeforeCleanupHook([]() { g_onTextInput.assignUndefined(); });
    }
    g_onTextInput.asObject()->invoke(nullptr, se::ValueArray{se::Value(eventName), se::Value(text)});
}

SE_BIND_FUNC(jsc_dumpNativePtrToSeObjectMap);
SE_BIND_FUNC(JSB_openURL);
SE_BIND_FUNC(JSB_copyTextToClipboard);
SE_BIND_FUNC(JSB_showInputBox);
SE_BIND_FUNC(JSB_hideInputBox);
SE_BIND_FUNC(JSB_setCursorEnabled);
SE_BIND_FUNC(JSB_saveByteCode);
SE_BIND_FUNC(jsb_createExternalArrayBuffer);

namespace {

namespace hand = kit::hand;
using Path = hand::Say<"string (only a string)">;
using Bytes = hand::Say<"string, ArrayBuffer or typed array (its bytes)">;
using Inflated = hand::Say<"ArrayBuffer, or null when nothing inflates">;
using KeyPart = hand::Say<"number (only a number), taken as 32 bits">;

// In the order of QZ_ZIP_FORWARDERS after inflateMemory, each with its description.
constexpr kit::HandFunction kZipFunctions[] = {
    /// Inflates deflated bytes (string, ArrayBuffer or typed array; a size hint may follow) to an ArrayBuffer or null.
    JSB_DECLARE(kit::handFunction("inflateMemory", _SE(JSB_zipUtils_inflateMemory)), Inflated, Bytes,
                hand::Optional<hand::Say<"number (only a number): the expected size, 0 to 4294967295 bytes">>),
    /// Inflates the gzip file at the path and answers its bytes as an ArrayBuffer; null when it cannot.
    JSB_DECLARE(kit::handFunction("inflateGZipFile", _SE(JSB_zipUtils_inflateGZipFile)), Inflated, Path),
    /// Answers whether the file at the path starts as a gzip file does.
    JSB_DECLARE(kit::handFunction("isGZipFile", _SE(JSB_zipUtils_isGZipFile)), bool, Path),
    /// Answers whether the bytes (string, ArrayBuffer or typed array) start as gzip data does.
    JSB_DECLARE(kit::handFunction("isGZipBuffer", _SE(JSB_zipUtils_isGZipBuffer)), bool, Bytes),
    /// Inflates the engine's compressed (QZZ) file at the path and answers its bytes as an ArrayBuffer, or null.
    JSB_DECLARE(kit::handFunction("inflateQZZFile", _SE(JSB_zipUtils_inflateQZZFile)), Inflated, Path),
    /// Inflates compressed (QZZ) bytes (string, ArrayBuffer or typed array) into an ArrayBuffer, or null.
    JSB_DECLARE(kit::handFunction("inflateQZZBuffer", _SE(JSB_zipUtils_inflateQZZBuffer)), Inflated, Bytes),
    /// Answers whether the file at the path is a compressed (QZZ) file.
    JSB_DECLARE(kit::handFunction("isQZZFile", _SE(JSB_zipUtils_isQZZFile)), bool, Path),
    /// Answers whether the bytes (string, ArrayBuffer or typed array) are compressed (QZZ) data.
    JSB_DECLARE(kit::handFunction("isQZZBuffer", _SE(JSB_zipUtils_isQZZBuffer)), bool, Bytes),
    /// Sets one 32-bit part (index 0 to 3, then the value) of the key that encrypted textures are read with.
    JSB_DECLARE(kit::handFunction("setPvrEncryptionKeyPart", _SE(JSB_zipUtils_setPvrEncryptionKeyPart)), void,
                hand::Say<"number (only a number): the part's index, 0 to 3">, KeyPart),
    /// Sets the whole key that encrypted textures are read with, as four 32-bit parts.
    JSB_DECLARE(kit::handFunction("setPvrEncryptionKey", _SE(JSB_zipUtils_setPvrEncryptionKey)), void, KeyPart,
                KeyPart, KeyPart, KeyPart),
};

} // namespace

void registerZipUtils(se::Object *jsbObject) {
    se::Object *zipUtils = se::Object::newPlainObject();
    kit::attachAll(zipUtils, kZipFunctions);
    /// Compressed data: tests for and inflates gzip and the engine's compressed files and buffers.
    jsbObject->writeProperty("zipUtils", se::Value(zipUtils));
    se::dropReference(zipUtils);
}

} // namespace jsb
