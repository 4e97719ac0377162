#include "bindings/manual/jsb_text_encoding.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "base/Log.h"
#include "base/UTF.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_manual_common.h"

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
    if (!jsb::argumentsAre(s, kUnit, 1)) return false;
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

// The option's truth as the script language judges it.
bool isTruthy(const se::Value &v) {
    switch (v.type()) {
        case se::Value::Type::Boolean: return v.asBoolean();
        case se::Value::Type::Number: return v.asDouble() != 0 && !std::isnan(v.asDouble());
        case se::Value::Type::String: return !v.asString().empty();
        case se::Value::Type::BigInt: return v.asInt64() != 0;
        case se::Value::Type::Object: return true;
        default: return false;
    }
}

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
    // The options' ignoreBOM keeps a leading byte-order mark in the text; there is no fatal mode.
    bool ignoreBOM = false;
    if (args.size() >= 2 && args[1].isObject()) {
        se::Value option;
        args[1].asObject()->readProperty("ignoreBOM", &option);
        ignoreBOM = isTruthy(option);
    }
    se::Object *self = s.thisObject();
    self->writeProperty("encoding", se::Value(encoding));
    self->writeProperty("fatal", se::Value(false));
    self->writeProperty("ignoreBOM", se::Value(ignoreBOM));
    self->attachPrivateObject(nullptr);
    return true;
}
SE_BIND_CTOR(js_TextDecoder_constructor, g_decoderClass, js_TextDecoder_finalize);

// UTF-16LE bytes to UTF-8: an odd last byte is dropped and each unpaired surrogate becomes U+FFFD.
std::string decodeUtf16le(const uint8_t *bytes, size_t byteLength, bool keepBOM) {
    std::u16string units(byteLength / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    const size_t skip = !keepBOM && !units.empty() && units[0] == 0xFEFF ? 1 : 0;
    return qz::utf16ToUtf8Replacing(units.data() + skip, units.size() - skip);
}

// UTF-8 bytes as they are; invalid sequences become U+FFFD when the text reaches script.
std::string decodeUtf8(const uint8_t *bytes, size_t byteLength, bool keepBOM) {
    const size_t skip = !keepBOM && byteLength >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    return std::string(reinterpret_cast<const char *>(bytes) + skip, byteLength - skip);
}

bool js_TextDecoder_decode(se::CallState &s) {
    const auto &args = s.args();
    // decode(input, options): the streaming option means nothing to a decoder without state and is ignored.
    if (args.empty() || args.size() > 2) {
        SE_REPORT_ARG_COUNT(kUnit, args.size(), 1);
        return false;
    }
    se::Object *input = args[0].isObject() ? args[0].asObject() : nullptr;
    // Typed arrays, DataViews and whole ArrayBuffers (what readDataFile delivers).
    const bool isBuffer = input && input->isArrayBuffer();
    if (!input || (!isBuffer && !input->isArrayBufferView())) {
        SE_PRECONDITION_FAIL(kUnit, "js_TextDecoder_decode", "js_TextDecoder_decode, arg0 is not a Uint8Array");
        return false;
    }
    uint8_t *bytes = nullptr;
    size_t byteLength = 0;
    if (!(isBuffer ? input->arrayBufferData(&bytes, &byteLength) : input->arrayBufferViewData(&bytes, &byteLength))) {
        SE_PRECONDITION_FAIL(kUnit, "js_TextDecoder_decode", "js_TextDecoder_decode, get typedarray data failed!");
        return false;
    }
    se::Value encoding;
    se::Value ignoreBOM;
    // A receiver without a script object of ours (decode called on a plain object or on nothing) has no
    // encoding to read.
    if (se::Object *self = s.thisObject()) {
        self->readProperty("encoding", &encoding);
        self->readProperty("ignoreBOM", &ignoreBOM);
    }
    if (!encoding.isString()) {
        se::reportTagged(kUnit, __LINE__, "TextDecoder.encoding is not a string");
        return true;
    }
    const bool keepBOM = isTruthy(ignoreBOM);
    const std::string &name = encoding.asString();
    if (name == "utf-8") {
        s.rval().assignString(decodeUtf8(bytes, byteLength, keepBOM));
    } else if (name == "utf-16le") {
        s.rval().assignString(decodeUtf16le(bytes, byteLength, keepBOM));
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
    /// Makes an encoder of strings to UTF-8 bytes; it takes no arguments.
    g_encoderClass = se::ScriptClass::create("TextEncoder", global, nullptr, _SE(js_TextEncoder_constructor));
    /// Answers the string given as a new Uint8Array of its UTF-8 bytes.
    g_encoderClass->addMethod("encode", _SE(js_TextEncoder_encode));
    g_encoderClass->setFinalizer(_SE(js_TextEncoder_finalize));
    g_encoderClass->install();

    /// Makes a decoder of "utf-8" (the default) or "utf-16le" bytes; options.ignoreBOM keeps a leading byte-order mark.
    g_decoderClass = se::ScriptClass::create("TextDecoder", global, nullptr, _SE(js_TextDecoder_constructor));
    /// Answers the text of the bytes given (typed array, DataView or ArrayBuffer) in the decoder's encoding.
    g_decoderClass->addMethod("decode", _SE(js_TextDecoder_decode));
    g_decoderClass->setFinalizer(_SE(js_TextDecoder_finalize));
    g_decoderClass->install();

    // What they take and give, for the reference of the script API.
    namespace hand = kit::hand;
    using Decoded = hand::Say<"string (undefined for an encoding it cannot decode)">;
    using Bytes = hand::Say<"typed array, DataView or ArrayBuffer">;
    g_encoderClass->recordMember(
        {.name = "TextEncoder", .kind = se::MemberKind::Constructor, .declared = &hand::kSignature<void, hand::Any>});
    g_encoderClass->recordMember(
        {.name = "encode",
         .kind = se::MemberKind::Method,
         .declared = &hand::kSignature<hand::Say<"Uint8Array (a new copy)">, hand::Say<"string (no other value)">>});
    g_decoderClass->recordMember(
        {.name = "TextDecoder",
         .kind = se::MemberKind::Constructor,
         .declared = &hand::kSignature<void, hand::Optional<hand::Say<"\"utf-8\" (the default) or \"utf-16le\"">>,
                                       hand::Optional<hand::Say<"{ignoreBOM}">>>});
    using Ignored = hand::Optional<hand::Say<"options (ignored)">>;
    g_decoderClass->recordMember({.name = "decode",
                                  .kind = se::MemberKind::Method,
                                  .declared = &hand::kSignature<Decoded, Bytes, Ignored>});
    return true;
}

} // namespace jsb
