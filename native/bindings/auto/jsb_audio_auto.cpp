#include "bindings/auto/jsb_audio_auto.h"

#include <string>

#include "audio/AudioEngine.h"

namespace jsb::kit {
namespace {

constexpr const char *kUnit = "bindings/auto/jsb_audio_auto.cpp";

using AE = qz::AudioEngine;
using Profile = qz::AudioProfile;

// ---- the shorter forms of play2d and preload: the native defaults, spelt out ----------------------------------

int play2dWithoutProfile(const std::string &filePath, bool loop, float volume) {
    return AE::play2d(filePath, loop, volume, nullptr);
}
int play2dAtFullVolume(const std::string &filePath, bool loop) { return AE::play2d(filePath, loop); }
int play2dOnce(const std::string &filePath) { return AE::play2d(filePath); }
void preloadWithoutCallback(const std::string &filePath) { AE::preload(filePath); }

// ---- members no row carries -----------------------------------------------------------------------------------

// getProfile's by-id form takes numbers only: any other value is no audio id, and the by-name form is tried
// without a message, so that a profile is found by its name quietly (also a name made of digits).
bool profileOfInstance(se::CallState &s, const Row &r) {
    const se::Value &v = s.args()[0];
    if (!v.isNumber()) return false;
    return storeResult<Default>(s, r, Half::Main, AE::getProfile(wrapToInt32(v.asDouble())));
}

// ---- the class table ------------------------------------------------------------------------------------------

constexpr Row kProfileNew = JSB_NEW_ANY(Profile);
constexpr Row kProfileRows[] = {
    JSB_ACCESSOR(name, &Profile::name),
    JSB_ACCESSOR(maxInstances, &Profile::maxInstances),
    JSB_ACCESSOR(minDelay, &Profile::minDelay),
};

// Forms are chosen by the argument count alone, most arguments first.
constexpr Row kPlay2dForms[] = {
    JSB_FORM(0, &AE::play2d), // a profile: the native object of an AudioProfile, none for undefined and null
    JSB_FORM(1, &play2dWithoutProfile),
    JSB_FORM(2, &play2dAtFullVolume),
    JSB_FORM(3, &play2dOnce),
};
constexpr Row kGetProfileForms[] = {
    JSB_CUSTOM_FORM(0, 1, &profileOfInstance),
    JSB_FORM(1, static_cast<Profile *(*)(const std::string &)>(&AE::getProfile)),
};
constexpr Row kPreloadForms[] = {
    JSB_FORM(0, &preloadWithoutCallback),
    JSB_FORM(1, &AE::preload), // the callback gets true when the file's data is ready
};

// Profiles handed out are views of the engine's own records; callbacks hold their script function rooted until
// the engine drops them (after the call, when the instance ends otherwise, or at `end`).
constexpr Row kEngineNew = JSB_NEW_ANY(AE);
constexpr Row kEngineRows[] = {
    JSB_STATIC(lazyInit, &AE::lazyInit),
    JSB_STATIC(end, &AE::end),
    JSB_STATIC(getDefaultProfile, &AE::getDefaultProfile),
    JSB_STATIC_OVERLOADS(play2d, kPlay2dForms),
    JSB_STATIC(setLoop, &AE::setLoop),
    JSB_STATIC(isLoop, &AE::isLoop),
    JSB_STATIC(setVolume, &AE::setVolume),
    JSB_STATIC(setVolumeFactor, &AE::setVolumeFactor),
    JSB_STATIC(getVolume, &AE::getVolume),
    JSB_STATIC(pause, &AE::pause),
    JSB_STATIC(pauseAll, &AE::pauseAll),
    JSB_STATIC(resume, &AE::resume),
    JSB_STATIC(resumeAll, &AE::resumeAll),
    JSB_STATIC(stop, &AE::stop),
    JSB_STATIC(stopAll, &AE::stopAll),
    JSB_STATIC(setCurrentTime, &AE::setCurrentTime),
    JSB_STATIC(getCurrentTime, &AE::getCurrentTime),
    JSB_STATIC(getDuration, &AE::getDuration),
    JSB_STATIC(getDurationFromFile, &AE::getDurationFromFile),
    JSB_STATIC(getState, &AE::getState),
    JSB_STATIC(setFinishCallback, &AE::setFinishCallback), // called with the id and the path given to play2d
    JSB_STATIC(getMaxAudioInstance, &AE::getMaxAudioInstance),
    JSB_STATIC(setMaxAudioInstance, &AE::setMaxAudioInstance),
    JSB_STATIC(uncache, &AE::uncache),
    JSB_STATIC(uncacheAll, &AE::uncacheAll),
    JSB_STATIC_OVERLOADS(getProfile, kGetProfileForms),
    JSB_STATIC_OVERLOADS(preload, kPreloadForms),
    JSB_STATIC(getPlayingAudioCount, &AE::getPlayingAudioCount),
    JSB_STATIC(setEnabled, &AE::setEnabled),
    JSB_STATIC(isEnabled, &AE::isEnabled),
};

constexpr ClassDef kClasses[] = {
    classOf<Profile>("AudioProfile", "AudioProfile", &kProfileNew, kProfileRows),
    classOf<AE>("AudioEngine", "AudioEngine", &kEngineNew, kEngineRows),
};

constinit Unit g_unit{kUnit, "jsb", "qz", kClasses};

} // namespace
} // namespace jsb::kit

namespace jsb {
kit::Unit &audioUnit() { return kit::g_unit; }
} // namespace jsb

bool register_all_audio(se::Object *global) {
    jsb::kit::Unit &unit = jsb::audioUnit();
    unit.registerAll(global);
    // `end` deletes the default profile: its views lose their native object first and then do nothing.
    qz::AudioEngine::setProfileReleasedCallback([](qz::AudioProfile *profile) { jsb::kit::detachViews(profile); });
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) {
        engine->queueAfterCleanupHook([] { jsb::audioUnit().clearStored(); });
    }
    return true;
}
