#include "bindings/manual/jsb_audio_manual.h"

#include <string>
#include <vector>

#include "audio/AudioEngine.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_manual_common.h"

// The header goes to script as a new plain object, its sample rate before its bytes per frame.
template <>
struct jsb::kit::Record<qz::PCMHeader> : jsb::kit::RecordTraits<qz::PCMHeader> {
    static constexpr bool plain = true;
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(totalFrames), JSB_FIELD(sampleRate),
                                                   JSB_FIELD(bytesPerFrame), JSB_FIELD(channelCount),
                                                   JSB_FIELD(audioFormat));
};

namespace {

constexpr const char *kUnit = "bindings/manual/jsb_audio_manual.cpp";

// The file's path from argument 0 (strings copied, numbers printed, booleans written "true" or "false",
// undefined and null empty) of a call with `count` arguments; false after the count line or the argument-error
// lines.
bool urlOf(const se::CallState &s, size_t count, const char *function, std::string &url) {
    if (!jsb::argumentsAre(s, kUnit, count)) return false;
    if (s.args()[0].isBoolean()) {
        url = s.args()[0].asBoolean() ? "true" : "false";
        return true;
    }
    if (jsb::kit::Conv<std::string>::from(s.args()[0], url)) return true;
    SE_PRECONDITION_FAIL(kUnit, function, "Error processing arguments");
    return false;
}

// A missing or undecodable file is no failure here: the header is all zeros.
bool js_audio_AudioEngine_getPCMHeader(se::CallState &s) {
    std::string url;
    if (!urlOf(s, 1, "js_audio_AudioEngine_getPCMHeader", url)) return false;
    return jsb::kit::Conv<qz::PCMHeader>::to(qz::AudioEngine::getPCMHeader(url.c_str()), s.rval());
}
SE_BIND_FUNC(js_audio_AudioEngine_getPCMHeader);

// One channel's samples, frame after frame, in a new ArrayBuffer (empty for a channel the file does not have).
bool js_audio_AudioEngine_getOriginalPCMBuffer(se::CallState &s) {
    std::string url;
    if (!urlOf(s, 2, "js_audio_AudioEngine_getOriginalPCMBuffer", url)) return false;
    uint32_t channel = 0;
    jsb::kit::Conv<uint32_t>::from(s.args()[1], channel);
    const std::vector<uint8_t> samples = qz::AudioEngine::getOriginalPCMBuffer(url.c_str(), channel);
    se::Object *buffer = se::Object::newArrayBuffer(samples.data(), samples.size());
    if (!buffer) return false;
    s.rval().assignObject(buffer);
    se::dropReference(buffer);
    return true;
}
SE_BIND_FUNC(js_audio_AudioEngine_getOriginalPCMBuffer);

} // namespace

bool register_all_audio_manual(se::Object *global) {
    se::Value jsbValue;
    se::Value engineValue;
    if (!global->readProperty("jsb", &jsbValue) || !jsbValue.isObject() ||
        !jsbValue.asObject()->readProperty("AudioEngine", &engineValue) || !engineValue.isObject()) {
        return true; // no audio class to complete
    }
    se::Object *engine = engineValue.asObject();
    /// Answers the PCM header of the audio file at the path: frames, sample rate, bytes per frame and so on.
    engine->attachFunction("getPCMHeader", _SE(js_audio_AudioEngine_getPCMHeader));
    /// Answers one channel's decoded samples (path, channel index) as an ArrayBuffer; empty if none.
    engine->attachFunction("getOriginalPCMBuffer", _SE(js_audio_AudioEngine_getOriginalPCMBuffer));
    // What they take and give, for the reference of the script API.
    if (se::ScriptClass *cls = se::ClassRegistry::get<qz::AudioEngine>()) {
        namespace hand = jsb::kit::hand;
        cls->recordMember({.name = "getPCMHeader",
                           .kind = se::MemberKind::StaticMethod,
                           .declared = &hand::kSignature<qz::PCMHeader, std::string>});
        cls->recordMember(
            {.name = "getOriginalPCMBuffer",
             .kind = se::MemberKind::StaticMethod,
             .declared = &hand::kSignature<hand::Say<"ArrayBuffer (empty for a channel the file lacks)">, std::string,
                                           uint32_t>});
    }
    return true;
}
