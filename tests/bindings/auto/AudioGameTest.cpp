// The audio bindings run by the real executable on tests/games/audio, mixing through OpenAL's wave backend: the
// alsoft.conf beside the run's copy of the executable sends the mix to mix.wav in the run folder. Every script
// check passes, the refusals and bad calls write their lines, and the tone the game plays last at volume 0.5 is
// in both channels of the recording at half its amplitude. Further runs restart the virtual machine with sounds
// in flight, and hide and show the game's window under a private X server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "audio/BadWavFiles.h"
#include "bindings/manual/SharedGameRun.h"

namespace {

using namespace std::chrono_literals;
using qztest::section;
namespace at = qz::audiotest;

std::string wavOf(double seconds, int channels, double frequency, double amplitude) {
    const auto frames = static_cast<size_t>(std::lround(seconds * 44100));
    return at::pcm16Wav(at::sine(frames, channels, 44100, frequency, amplitude), channels, 44100);
}

std::string badWav(const std::string &name) {
    for (const at::BadWav &bad : at::badWavFiles()) {
        if (bad.name == name) return bad.bytes;
    }
    ADD_FAILURE() << "no bad file " << name;
    return {};
}

// The wave backend's configuration beside the executable, and the game's sounds.
void prepareAudio(const qztest::GameFolder &folder) {
    folder.writeFile("alsoft.conf", "[general]\ndrivers=wave\nfrequency=48000\nsample-type=int16\n[wave]\nfile=" +
                                        (folder.root() / "mix.wav").string() + "\n");
    folder.writeFile("sounds/short.wav", wavOf(0.3, 1, 440.0, 8000.0));
    folder.writeFile("sounds/loop.wav", wavOf(0.2, 2, 440.0, 8000.0));
    folder.writeFile("sounds/whole.wav", wavOf(5.9, 2, 440.0, 8000.0));   // 1,040,760 bytes: decoded whole
    folder.writeFile("sounds/stream.wav", wavOf(6.0, 2, 440.0, 8000.0));  // 1,058,400 bytes: streamed
    folder.writeFile("sounds/tone.wav", wavOf(0.4, 2, 440.0, 20000.0));
    folder.writeFile("sounds/garbage.wav", "This is not a sound file, only a few words of text.\n");
    folder.writeFile("sounds/empty.wav", "");
    folder.writeFile("sounds/truncated.wav", badWav("cut-format-body"));
}

class AudioGame : public qztest::SharedGameRun<AudioGame> {
public:
    static constexpr const char *kGame = "audio";
    static void prepare(const qztest::GameFolder &folder) { prepareAudio(folder); }
};

TEST_F(AudioGame, EveryScriptCheckPassesAndTheGameEndsByItself) {
    qztest::expectEveryCheckPasses(*run);
}

TEST_F(AudioGame, RefusalsAndBadCallsWriteTheirLines) {
    using Case = qztest::FailureCase;
    const auto [unitPlace, unitFile] = qztest::boundFileLines("audio");
    const auto [handPlace, handFile] = qztest::sourceFileLines("bindings/manual/jsb_audio_manual.cpp");
    const Case cases[] = {
        qztest::refusedArguments("profile name of an object", "js_qz_AudioProfile_name_set", unitFile),
        {"instance limit", {"Fail to play sounds/short.wav cause by limited max instance of AudioEngine"}, ""},
        {"profile limit", {"Fail to play sounds/loop.wav cause by limited max instance of AudioProfile"}, ""},
        {"minimum delay", {"Fail to play sounds/short.wav cause by limited minimum delay"}, ""},
        {"default profile limit",
         {"Fail to play sounds/loop.wav cause by limited max instance of AudioProfile",
          "Fail to play sounds/loop.wav cause by limited max instance of AudioProfile"},
         ""},
        qztest::refusedArguments("finish callback of a number", "js_qz_AudioEngine_setFinishCallback_static", unitFile),
        {"a finish callback that throws", {"thrown at the end", "[SE_ERROR]", "Invoking function"}, ""},
        {"channel 1 of a mono file", {"channelID invalid, total channel count is 1 but 1 is required"}, ""},
        {"getOriginalPCMBuffer with a URL alone", {handPlace, "wrong number of arguments: 1, was expecting 2"},
         "js_audio_AudioEngine_getOriginalPCMBuffer"},
        qztest::refusedArguments("getPCMHeader of an object", "js_audio_AudioEngine_getPCMHeader", handFile),
        {"play2d with five arguments", {unitPlace, "wrong number of arguments: 5\n"},
         "js_qz_AudioEngine_play2d_static"},
        {"play2d without arguments", {unitPlace, "wrong number of arguments: 0\n"}, "js_qz_AudioEngine_play2d_static"},
        {"play2d of an object path",
         {"Function: js_qz_AudioEngine_play2d_static__SWIG_2\n", "Error processing arguments", unitPlace,
          "wrong number of arguments: 2\n"},
         "js_qz_AudioEngine_play2d_static"},
        {"play2d with a foreign profile",
         {"Function: js_qz_AudioEngine_play2d_static__SWIG_0\n", "Error processing arguments",
          "wrong number of arguments: 4\n"},
         "js_qz_AudioEngine_play2d_static"},
        {"setLoop with one argument", {unitPlace, "wrong number of arguments: 1, was expecting 2"},
         "js_qz_AudioEngine_setLoop_static"},
        {"getProfile of a boolean",
         {"Function: js_qz_AudioEngine_getProfile_static__SWIG_1\n", "Error processing arguments",
          "wrong number of arguments: 1\n"},
         "js_qz_AudioEngine_getProfile_static"},
    };
    qztest::expectFailureLines(*run, cases);
    // The by-id form of getProfile takes numbers only: a boolean fails only at the by-name form.
    EXPECT_EQ(section(*run, "getProfile of a boolean").find("getProfile_static__SWIG_0"), std::string::npos);
}

TEST_F(AudioGame, GoodCallsAndBadFilesWriteNoBindingErrors) {
    qztest::expectQuietSections(*run, {"quiet limits", "after instance limit", "after profile limit",
                                       "after minimum delay", "after default profile limit",
                                       "after a finish callback that throws", "bad files", "after bad files",
                                       "quiet calls", "a view after end"}, {"Fail to play"});
}

TEST_F(AudioGame, TheToneAtHalfVolumeIsInBothChannelsOfTheMix) {
    const at::Mix mix = at::readMix(folder->root() / "mix.wav");
    ASSERT_EQ(mix.sampleRate, 48000);
    ASSERT_EQ(mix.channels, 2);
    for (const std::vector<int16_t> *channel : {&mix.left, &mix.right}) {
        std::vector<at::SoundRun> sounds;
        for (const at::SoundRun &r : at::soundRuns(*channel, mix.sampleRate)) {
            if (r.sound) sounds.push_back(r);
        }
        ASSERT_EQ(sounds.size(), 1U) << "the recording of the device opened after end holds the tone alone";
        EXPECT_NEAR(sounds[0].duration, 0.4, 0.02);
        // The middle of the run, 30 ms in from each edge, where the mixer's gain ramps are over.
        const auto begin = static_cast<size_t>((sounds[0].start + 0.03) * mix.sampleRate);
        const auto end = static_cast<size_t>((sounds[0].start + sounds[0].duration - 0.03) * mix.sampleRate);
        const at::Tone tone = at::measureTone(*channel, begin, end, mix.sampleRate);
        EXPECT_NEAR(tone.frequency, 440.0, 0.5);
        EXPECT_NEAR(tone.amplitude, 10000.0, 200.0);
    }
}

// A restart of the virtual machine while a decode, a short sound and a looping stream are in flight: the engine
// ends before the old script context goes, none of the old callbacks is called, and the new context starts again
// from id 0.
TEST(AudioGameRestart, NoCallbackOfTheOldContextRunsAfterARestart) {
    qztest::GameFolder folder("audio");
    prepareAudio(folder);
    const qztest::GameRun run = folder.run({"--restart"}, qztest::sanitizerEnvironment());
    qztest::expectEveryCheckPasses(run);
    EXPECT_EQ(qztest::missingInOrder(run.output, {"AUDIO BOOT 1", "AUDIO BOOT 2"}), "") << run.output;
    const size_t second = run.output.find("AUDIO BOOT 2");
    ASSERT_NE(second, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("OLD ", second), std::string::npos) << run.output;
}

// The window hidden (unmapped) and shown again under a private X server: only the instance that played is paused,
// and only it resumes.
TEST(AudioGameWindow, HidingTheWindowPausesOnlyThePlayingInstances) {
    if (!qztest::hasTool("Xvfb") || !qztest::hasTool("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    qztest::XServer server;
    ASSERT_TRUE(server.start());
    qztest::GameFolder folder("audio");
    prepareAudio(folder);
    const pid_t game = folder.start(server.display, {"--hide"}, qztest::sanitizerEnvironment());
    auto waitForOutput = [&folder](const std::string &text) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (folder.output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    };
    auto xdotool = [&](const std::string &command) {
        const pid_t pid = qztest::spawn({"/bin/sh", "-c", "xdotool search --sync --name '^Halvorune$' " + command},
                                        {"DISPLAY=" + server.display, "PATH=/usr/bin:/bin"}, folder.root(),
                                        folder.root() / "tool.txt");
        EXPECT_EQ(qztest::waitFor(pid, 10000ms), 0) << command;
    };
    const bool ready = waitForOutput("HIDE NOW");
    if (ready) {
        xdotool("windowunmap --sync");
        EXPECT_TRUE(waitForOutput("HIDDEN SEEN")) << folder.output();
        xdotool("windowmap --sync");
    }
    int code = qztest::waitFor(game, 20000ms);
    if (code == -1) {
        kill(-game, SIGKILL);
        code = qztest::waitFor(game, 2000ms);
    }
    server.stop();
    const std::string output = folder.output();
    ASSERT_TRUE(ready) << output;
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("CHECKS DONE"), std::string::npos) << output;
    EXPECT_EQ(output.find("CHECK FAIL"), std::string::npos) << output;
}

} // namespace
