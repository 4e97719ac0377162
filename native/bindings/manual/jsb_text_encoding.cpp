#include "bindings/manual/jsb_text_encoding.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/UTF.h"
#include "bindings/jswrapper/SeApi.h"

namespace {

// Messages name the unit the globals are registered from.
const char *const kUnit = "bindings/manual/jsb_global";

se::ScriptClass *g_encoderClass = nullptr;
se::ScriptClass *g_decoderClass = nullptr;

bool js_TextEncoder_finalize(se::CallState & /*s*/) { return true; }
SE_BIND_FINALIZE_FUNC(js_TextEncoder_finalize);

bool js_TextEncoder_constructor(se::CallState &s) {
    s.thisObject()->attachPrivateObject(nullptr);
    return true;
}
SE_BIND_CTOR(js_TextEncoder_constructor, g_encoderClass, js_TextEncoder_finalize);

bool js_TextEncoder_encode(se::CallState &s) {
    const auto &args = s.args();
    if (args.size() != 1) {
        SE_REPORT_ARG_COUNT(kUnit, args.size(), 1);
        return false;
    }
    if (!args[0].isString()) {
        SE_PRECONDITION_FAIL(kUnit, "js_TextEncoder_encode", "js_TextEncoder_encode, arg0 is not a string");
        return false;
    }
    const std::string &text = args[0].asString();
    se::Object *array = se::Object::createTypedArray(se::Object::TypedArrayType::UINT8, text.data(), text.size());
    if (!array) {
        return false;
    }
    s.rval().assignObject(array);
    se::dropReference(array);
    return true;
}
SE_BIND_FUNC(js_TextEncoder_encode);

bool js_TextDecoder_finalize(se::CallState & /*s*/) { return true; }
SE_BIND_FINALIZE_FUNC(js_TextDecoder_finalize);

bool js_TextDecoder_constructor(se::CallState &s) {
    const auto &args = s.args();
    std::string encoding = "utf-8";
    if (!args.empty() && args[0].isString()) {
        std::string label = args[0].asString();
        std::transform(label.begin(), label.end(), label.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (label == "unicode-1-1-utf-8" || label == "utf-8" || label == "utf8") {
            encoding = "utf-8";
        } else if (label == "utf-16" || label == "utf-16le") {
            encoding = "utf-16le";
        } else {
            QZ_LOGW("TextDecoder only supports utf-8 and utf-16, but got: %s", label.c_str());
        }
    }
    se::Object *self = s.thisObject();
    self->writeProperty("encoding", se::Value(encoding));
    self->writeProperty("fatal", se::Value(false));
    self->writeProperty("ignoreBOM", se::Value(false));
    self->attachPrivateObject(nullptr);
    return true;
}
SE_BIND_CTOR(js_TextDecoder_constructor, g_decoderClass, js_TextDecoder_finalize);

// UTF-16LE bytes to UTF-8; an odd last byte is dropped and an unpaired surrogate gives the empty text.
std::string decodeUtf16le(const uint8_t *bytes, size_t byteLength) {
    std::u16string units(byteLength / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    std::vector<unsigned char> out(units.size() * 3 + 1);
    const char16_t *source = units.data();
    unsigned char *target = out.data();
    if (qz::convertUtf16ToUtf8(&source, units.data() + units.size(), &target, out.data() + out.size(), true) !=
        qz::ConversionResult::OK) {
        return {};
    }
    return std::string(reinterpret_cast<const char *>(out.data()), static_cast<size_t>(target - out.data()));
}

bool js_TextDecoder_decode(se::CallState &s) {
    const auto &args = s.args();
    if (args.size() != 1) {
        SE_REPORT_ARG_COUNT(kUnit, args.size(), 1);
        return false;
    }
    if (!args[0].isObject() || !args[0].asObject()->isTypedArray()) {
        SE_PRECONDITION_FAIL(kUnit, "js_TextDecoder_decode", "js_TextDecoder_decode, arg0 is not a Uint8Array");
        return false;
    }
    uint8_t *bytes = nullptr;
    size_t byteLength = 0;
    if (!args[0].asObject()->typedArrayData(&bytes, &byteLength)) {
        SE_PRECONDITION_FAIL(kUnit, "js_TextDecoder_decode", "js_TextDecoder_decode, get typedarray data failed!");
        return false;
    }
    se::Value encoding;
    // A receiver without a script object of ours (decode called on a plain object or on nothing) has no
    // encoding to read.
    if (se::Object *self = s.thisObject()) {
        self->readProperty("encoding", &encoding);
    }
    if (!encoding.isString()) {
        se::reportTagged(kUnit, __LINE__, "TextDecoder.encoding is not a string");
        return true;
    }
    const std::string &name = encoding.asString();
    if (name == "utf-8") {
        s.rval().assignString(std::string(reinterpret_cast<const char *>(bytes), byteLength));
    } else if (name == "utf-16le") {
        s.rval().assignString(decodeUtf16le(bytes, byteLength));
    } else {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_SE_ERROR,
                             " (%s, %d): Wrong encoding: %s, only utf-8 & utf-16 are supported", kUnit, __LINE__,
                             name.c_str());
    }
    return true;
}
SE_BIND_FUNC(js_TextDecoder_decode);

} // namespace

namespace jsb {

bool registerTextEncoding(se::Object *global) {
    g_encoderClass = se::ScriptClass::create("TextEncoder", global, nullptr, _SE(js_TextEncoder_constructor));
    g_encoderClass->addMethod("encode", _SE(js_TextEncoder_encode));
    g_encoderClass->setFinalizer(_SE(js_TextEncoder_finalize));
    g_encoderClass->install();

    g_decoderClass = se::ScriptClass::create("TextDecoder", global, nullptr, _SE(js_TextDecoder_constructor));
    g_decoderClass->addMethod("decode", _SE(js_TextDecoder_decode));
    g_decoderClass->setFinalizer(_SE(js_TextDecoder_finalize));
    g_decoderClass->install();
    return true;
}

} // namespace jsb
