#include "bindings/auto/jsb_audio_auto.h"

#include <string>

#include "audio/AudioEngine.h"
#include "bindings/kit/jsb_kit.h"
#include "bindings/kit/jsb_kit_tables.h"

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

/// Makes an empty profile: no name, no instance limit and no delay between starts.
constexpr Row kProfileNew = JSB_NEW_ANY(Profile);
constexpr Row kProfileRows[] = {
    /// The profile's name, by which `AudioEngine.getProfile` finds it.
    JSB_ACCESSOR(name, &Profile::name),
    /// At most this many instances of the profile's sounds play at once; 0 for no limit.
    JSB_ACCESSOR(maxInstances, &Profile::maxInstances),
    /// The least time in seconds between two starts of the profile's sounds; 0.0001 or less for no check.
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
    JSB_DECLARE(JSB_CUSTOM_FORM(0, 1, &profileOfInstance), Profile *,
                hand::Say<"number (an audio id; other values go to the name form)">),
    JSB_FORM(1, static_cast<Profile *(*)(const std::string &)>(&AE::getProfile)),
};
constexpr Row kPreloadForms[] = {
    JSB_FORM(0, &preloadWithoutCallback),
    JSB_FORM(1, &AE::preload), // the callback gets true when the file's data is ready
};

// Profiles handed out are views of the engine's own records; callbacks hold their script function rooted until
// the engine drops them (after the call, when the instance ends otherwise, or at `end`).
/// Makes an audio engine object; all its members are static, so games call them on the class.
constexpr Row kEngineNew = JSB_NEW_ANY(AE);
constexpr Row kEngineRows[] = {
    /// Starts the sound system if it is not running; false when there is no output device.
    JSB_STATIC(lazyInit, &AE::lazyInit),
    /// Stops every sound, frees the caches and profiles and shuts the sound system down.
    JSB_STATIC(end, &AE::end),
    /// The profile sounds use when they are played without one.
    JSB_STATIC(getDefaultProfile, &AE::getDefaultProfile),
    /// Plays a file with optional loop flag, volume from 0 to 1 and profile; its audio id, or -1 if it cannot play.
    JSB_STATIC_OVERLOADS(play2d, kPlay2dForms),
    /// Makes the sound of the given audio id loop, or stop looping.
    JSB_STATIC(setLoop, &AE::setLoop),
    /// Whether the sound of the given audio id loops; false for an unknown id.
    JSB_STATIC(isLoop, &AE::isLoop),
    /// Sets the volume, from 0 to 1, of the sound of the given audio id.
    JSB_STATIC(setVolume, &AE::setVolume),
    /// Sets the factor, from 0 to 1, by which every sound's volume is multiplied.
    JSB_STATIC(setVolumeFactor, &AE::setVolumeFactor),
    /// The volume, from 0 to 1, of the sound of the given audio id; 0 for an unknown id.
    JSB_STATIC(getVolume, &AE::getVolume),
    /// Pauses the sound of the given audio id.
    JSB_STATIC(pause, &AE::pause),
    /// Pauses every playing sound.
    JSB_STATIC(pauseAll, &AE::pauseAll),
    /// Resumes the paused sound of the given audio id.
    JSB_STATIC(resume, &AE::resume),
    /// Resumes every paused sound.
    JSB_STATIC(resumeAll, &AE::resumeAll),
    /// Stops the sound of the given audio id; its id is no longer valid afterwards.
    JSB_STATIC(stop, &AE::stop),
    /// Stops every sound.
    JSB_STATIC(stopAll, &AE::stopAll),
    /// Moves the sound of the given audio id to a time in seconds; false when it cannot.
    JSB_STATIC(setCurrentTime, &AE::setCurrentTime),
    /// Where the sound of the given audio id is, in seconds; 0 for an unknown id.
    JSB_STATIC(getCurrentTime, &AE::getCurrentTime),
    /// The length of the sound of the given audio id in seconds, or -1 while unknown or still starting.
    JSB_STATIC(getDuration, &AE::getDuration),
    /// The length in seconds of the sound in the given file, or -1 when it cannot be read.
    JSB_STATIC(getDurationFromFile, &AE::getDurationFromFile),
    /// The state of the sound of the given audio id: -1 invalid, 0 starting, 1 playing, 2 paused.
    JSB_STATIC(getState, &AE::getState),
    /// Sets the function called once the sound of the given audio id finishes, with that id and its file path.
    JSB_STATIC(setFinishCallback, &AE::setFinishCallback), // called with the id and the path given to play2d
    /// How many sounds may play at once in all.
    JSB_STATIC(getMaxAudioInstance, &AE::getMaxAudioInstance),
    /// Sets how many sounds may play at once in all, from 1 to 32; false for a count out of range.
    JSB_STATIC(setMaxAudioInstance, &AE::setMaxAudioInstance),
    /// Stops the sounds of the given file and frees its cached data.
    JSB_STATIC(uncache, &AE::uncache),
    /// Stops every sound and frees all cached data.
    JSB_STATIC(uncacheAll, &AE::uncacheAll),
    /// The profile of the sound of a given audio id, or the profile of a given name; null when there is none.
    JSB_STATIC_OVERLOADS(getProfile, kGetProfileForms),
    /// Loads and decodes a file ahead of play; the optional callback gets true once its data is ready, false if not.
    JSB_STATIC_OVERLOADS(preload, kPreloadForms),
    /// How many sounds are playing now.
    JSB_STATIC(getPlayingAudioCount, &AE::getPlayingAudioCount),
    /// Turns all sound on or off; off stops every sound, and play2d then answers -1.
    JSB_STATIC(setEnabled, &AE::setEnabled),
    /// Whether sound is turned on.
    JSB_STATIC(isEnabled, &AE::isEnabled),
};

constexpr ClassDef kClasses[] = {
    classOf<Profile>("AudioProfile", "AudioProfile", &kProfileNew, kProfileRows),
    classOf<AE>("AudioEngine", "AudioEngine", &kEngineNew, kEngineRows),
};

constinit Unit g_unit{kUnit, "jsb", "qz", kClasses};

} // namespace
} // namespace jsb::kit

static bool registerAudioClasses(se::Object *global);
JSB_UNIT_ENTRY(audioUnit, registerAudioClasses)

bool register_all_audio(se::Object *global) {
    registerAudioClasses(global);
    // `end` deletes the default profile: its views lose their native object first and then do nothing.
    qz::AudioEngine::setProfileReleasedCallback([](qz::AudioProfile *profile) { jsb::kit::detachViews(profile); });
    return true;
}
