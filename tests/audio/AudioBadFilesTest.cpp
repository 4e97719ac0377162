#include <gtest/gtest.h>

#include "audio/AudioEngineRun.h"
#include "audio/BadWavFiles.h"

namespace qz::audiotest {
namespace {

class AudioBadFilesTest : public AudioRun {};

// Every file the decoders refuse: the instance gets an id, is never heard, and leaves at the next update without
// its finish callback; a preload of the file answers false. All of them at once, on one device.
TEST_F(AudioBadFilesTest, RefusedFilesAreNeverHeardAndLeaveQuietly) {
    const std::vector<int16_t> tone = sine(22050, 2, 44100, 440.0, 8000.0);
    const std::string ogg = encodeOgg(tone, 2, 44100);
    const std::string mp3 = encodeMp3(tone, 2, 44100);
    std::vector<std::pair<std::string, std::string>> cases;
    for (const BadWav &bad : badWavFiles()) cases.emplace_back(bad.name + ".wav", bad.bytes);
    cases.emplace_back("no-frames.wav", riff({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", ""}}));
    cases.emplace_back("empty.wav", "");
    cases.emplace_back("empty.ogg", "");
    cases.emplace_back("empty.mp3", "");
    cases.emplace_back("cut.ogg", ogg.substr(0, ogg.size() / 2));
    cases.emplace_back("cut.mp3", mp3.substr(0, 1100));
    cases.emplace_back("words.mp3", "This is not an MP3 file, only a few words of text.\n");
    cases.emplace_back("sound.ogg.bak", ogg);
    cases.emplace_back("sound", ogg);

    struct Outcome {
        std::string path;
        int audioID{-1};
        int preloaded{-1};
        int finished{0};
    };
    std::vector<Outcome> outcomes;
    for (const auto &[name, bytes] : cases) {
        write(name, bytes);
        outcomes.push_back({name});
    }
    ASSERT_LE(outcomes.size(), 32U);
    // Half of them start before their decoding was asked for by a preload, half after it failed.
    for (size_t i = 0; i < outcomes.size(); ++i) {
        Outcome &o = outcomes[i];
        if (i % 2 == 0) {
            o.audioID = AudioEngine::play2d(o.path);
            AudioEngine::preload(o.path, [&o](bool ok) { o.preloaded = ok ? 1 : 0; });
        } else {
            ASSERT_FALSE(preloadAndWait(o.path)) << o.path;
            o.preloaded = 0;
            o.audioID = AudioEngine::play2d(o.path);
        }
        EXPECT_GE(o.audioID, 0) << o.path;
        AudioEngine::setFinishCallback(o.audioID, [&o](int, const std::string &) { ++o.finished; });
    }
    ASSERT_TRUE(pumpUntil([&outcomes]() {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome &o) { return o.preloaded != -1; });
    }));
    // The failed starts were flagged when the decoding ended; the next update (every 0.05 s) removes them.
    pumpFor(0.06);
    for (const Outcome &o : outcomes) {
        SCOPED_TRACE(o.path);
        EXPECT_EQ(o.preloaded, 0);
        EXPECT_EQ(AudioEngine::getState(o.audioID), AudioEngine::AudioState::INVALID);
    }
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    pumpFor(0.1);
    for (const Outcome &o : outcomes) EXPECT_EQ(o.finished, 0) << o.path;

    const Mix mix = endAndReadMix();
    ASSERT_GT(mix.left.size(), 4800U);
    EXPECT_EQ(audibleSamples(mix.left, 0, mix.left.size()) + audibleSamples(mix.right, 0, mix.right.size()), 0U)
        << "nothing was heard";
}

} // namespace
} // namespace qz::audiotest
