#include <gtest/gtest.h>

#include "audio/AudioEngineRun.h"

namespace qz::audiotest {
namespace {

// What OpenAL Soft mixed, as recorded by its wave backend: 16-bit stereo at 48 kHz in real time.
class AudioMixTest : public AudioRun {
protected:
    std::string toneFile(const std::string &name, double seconds, int channels, double frequency, double amplitude) {
        const auto frames = static_cast<size_t>(std::lround(seconds * 44100));
        write(name, pcm16Wav(sine(frames, channels, 44100, frequency, amplitude), channels, 44100));
        return name;
    }

    // Plays a file to its end.
    void playThrough(const std::string &path, float volume) {
        ASSERT_TRUE(preloadAndWait(path));
        bool finished = false;
        AudioEngine::setFinishCallback(AudioEngine::play2d(path, false, volume), [&finished](int, const std::string &) { finished = true; });
        ASSERT_TRUE(pumpUntil([&finished]() { return finished; }));
        pumpFor(0.1);
    }

    static std::vector<SoundRun> soundOnly(const std::vector<SoundRun> &runs) {
        std::vector<SoundRun> sounds;
        for (const SoundRun &run : runs) {
            if (run.sound) sounds.push_back(run);
        }
        return sounds;
    }

    // The tone in the middle of a run, 30 ms in from each edge, where the mixer's gain ramps are over.
    static Tone toneOf(const std::vector<int16_t> &channel, const SoundRun &run, int32_t rate) {
        const auto begin = static_cast<size_t>((run.start + 0.03) * rate);
        const auto end = static_cast<size_t>((run.start + run.duration - 0.03) * rate);
        return measureTone(channel, begin, end, rate);
    }
};

TEST_F(AudioMixTest, AToneAtHalfVolumeReachesBothChannels) {
    // Half volume twice: once from the instance's volume, once from the volume factor the instance starts under.
    const std::string path = toneFile("tone.wav", 0.4, 2, 440.0, 20000.0);
    playThrough(path, 0.5F);
    AudioEngine::setVolumeFactor(0.5F);
    playThrough(path, 1.0F);

    const Mix mix = endAndReadMix();
    ASSERT_EQ(mix.sampleRate, 48000);
    ASSERT_EQ(mix.channels, 2);
    for (const std::vector<int16_t> *channel : {&mix.left, &mix.right}) {
        const std::vector<SoundRun> sounds = soundOnly(soundRuns(*channel, mix.sampleRate));
        ASSERT_EQ(sounds.size(), 2U);
        for (const SoundRun &run : sounds) {
            SCOPED_TRACE(run.start);
            EXPECT_NEAR(run.duration, 0.4, 0.02);
            const Tone tone = toneOf(*channel, run, mix.sampleRate);
            EXPECT_NEAR(tone.frequency, 440.0, 0.5);
            EXPECT_NEAR(tone.amplitude, 10000.0, 200.0);
        }
    }
}

TEST_F(AudioMixTest, SilenceWhilePausedAndUnderAZeroFactor) {
    // 0.2 s of a 440 Hz tone is 88 whole periods, so the loop has no seam.
    const std::string path = toneFile("loop.wav", 0.2, 2, 440.0, 12000.0);
    ASSERT_TRUE(preloadAndWait(path));
    const double played = nowSeconds();
    const int audioID = AudioEngine::play2d(path, true);
    pumpFor(0.3);
    const double paused = nowSeconds();
    AudioEngine::pause(audioID);
    pumpFor(0.3);
    const double resumed = nowSeconds();
    AudioEngine::resume(audioID);
    pumpFor(0.3);
    const double silenced = nowSeconds();
    AudioEngine::setVolumeFactor(0.0F);
    pumpFor(0.3);
    EXPECT_EQ(AudioEngine::getState(audioID), AudioEngine::AudioState::PLAYING);
    // Each run lasts as long as its calls were apart, give or take the 10 ms windows and the mixer: a change reaches
    // it at its next period (about 21 ms here), and a gain change is then faded in over one more period.
    const double tolerance = 0.07;

    const Mix mix = endAndReadMix();
    for (const std::vector<int16_t> *channel : {&mix.left, &mix.right}) {
        std::vector<SoundRun> runs = soundRuns(*channel, mix.sampleRate);
        if (!runs.empty() && !runs.front().sound) runs.erase(runs.begin()); // before the first start
        ASSERT_EQ(runs.size(), 4U);
        EXPECT_TRUE(runs[0].sound);
        EXPECT_NEAR(runs[0].duration, paused - played, tolerance);
        EXPECT_FALSE(runs[1].sound);
        EXPECT_NEAR(runs[1].duration, resumed - paused, tolerance);
        EXPECT_TRUE(runs[2].sound);
        EXPECT_NEAR(runs[2].duration, silenced - resumed, tolerance);
        EXPECT_FALSE(runs[3].sound);
        EXPECT_GT(runs[3].duration, 0.2);
        // Silent means nothing above the dither, not merely quiet.
        const auto from = static_cast<size_t>((runs[1].start + 0.02) * mix.sampleRate);
        const auto to = static_cast<size_t>((runs[1].start + runs[1].duration - 0.02) * mix.sampleRate);
        EXPECT_EQ(audibleSamples(*channel, from, to), 0U);
        const auto tail = static_cast<size_t>((runs[3].start + 0.02) * mix.sampleRate);
        EXPECT_EQ(audibleSamples(*channel, tail, channel->size()), 0U);
    }
}

// OpenAL's buffers here hold one or two channels: files with more are mixed down to stereo, keeping their length
// and their pitch.
TEST_F(AudioMixTest, FilesWithMoreChannelsPlayAtTheirLengthAndPitch) {
    playThrough(toneFile("six.wav", 0.3, 6, 440.0, 12000.0), 1.0F);
    playThrough(toneFile("four.wav", 0.3, 4, 440.0, 12000.0), 1.0F);

    const Mix mix = endAndReadMix();
    for (const std::vector<int16_t> *channel : {&mix.left, &mix.right}) {
        const std::vector<SoundRun> sounds = soundOnly(soundRuns(*channel, mix.sampleRate));
        ASSERT_EQ(sounds.size(), 2U);
        for (const SoundRun &run : sounds) {
            EXPECT_NEAR(run.duration, 0.3, 0.02);
            const Tone tone = toneOf(*channel, run, mix.sampleRate);
            EXPECT_NEAR(tone.frequency, 440.0, 0.5);
            EXPECT_NEAR(tone.amplitude, 12000.0, 250.0);
        }
    }
}

TEST_F(AudioMixTest, ALoopingStreamWrapsToItsBeginning) {
    // 6 s (streamed): the first half second at 660 Hz, the rest at 440 Hz.
    const size_t frames = 6 * 44100;
    std::vector<int16_t> samples = sine(frames, 2, 44100, 440.0, 10000.0);
    const std::vector<int16_t> opening = sine(22050, 2, 44100, 660.0, 10000.0);
    std::copy(opening.begin(), opening.end(), samples.begin());
    write("stream.wav", pcm16Wav(samples, 2, 44100));
    ASSERT_TRUE(preloadAndWait("stream.wav"));

    const int audioID = AudioEngine::play2d("stream.wav", true);
    int finished = 0;
    AudioEngine::setFinishCallback(audioID, [&finished](int, const std::string &) { ++finished; });
    ASSERT_TRUE(AudioEngine::setCurrentTime(audioID, 5.4F));
    float latest = 0.0F;
    bool wrapped = false;
    pumpUntil([&]() {
        const float time = AudioEngine::getCurrentTime(audioID);
        wrapped = wrapped || (latest > 5.8F && time < 0.5F);
        latest = time;
        return false;
    }, 1.6);
    EXPECT_TRUE(wrapped) << "the stream's time passes the end and starts again";
    EXPECT_EQ(AudioEngine::getState(audioID), AudioEngine::AudioState::PLAYING);
    EXPECT_EQ(finished, 0);

    // Heard: the 0.3 s queued at the start (660 Hz), 5.4 s to the end (440 Hz), then the opening again.
    const Mix mix = endAndReadMix();
    const std::vector<SoundRun> sounds = soundOnly(soundRuns(mix.left, mix.sampleRate));
    ASSERT_EQ(sounds.size(), 1U);
    std::vector<std::pair<char, double>> pitches; // 'A' 440 Hz, 'E' 660 Hz, with their durations
    const size_t window = static_cast<size_t>(mix.sampleRate) / 20;
    for (auto at = static_cast<size_t>(sounds[0].start * mix.sampleRate); at + window <= mix.left.size(); at += window) {
        const double f = measureTone(mix.left, at, at + window, mix.sampleRate).frequency;
        const char pitch = std::abs(f - 440.0) < 10.0 ? 'A' : std::abs(f - 660.0) < 10.0 ? 'E' : '?';
        if (pitch == '?') continue; // a window across a change
        if (pitches.empty() || pitches.back().first != pitch) pitches.emplace_back(pitch, 0.0);
        pitches.back().second += 0.05;
    }
    ASSERT_GE(pitches.size(), 3U);
    EXPECT_EQ(pitches[0].first, 'E');
    EXPECT_NEAR(pitches[0].second, 0.3, 0.1);
    EXPECT_EQ(pitches[1].first, 'A');
    EXPECT_NEAR(pitches[1].second, 0.6, 0.1);
    EXPECT_EQ(pitches[2].first, 'E');
    EXPECT_NEAR(pitches[2].second, 0.5, 0.1);
}

} // namespace
} // namespace qz::audiotest
