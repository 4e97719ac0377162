#include <gtest/gtest.h>

#include <AL/al.h>
#include <ogg/ogg.h>


#include "audio/AudioEngineRun.h"
#include "audio/oalsoft/AudioCache.h"

namespace qz::audiotest {
namespace {

// The caches decode on the test's thread here; the engine is only made for its OpenAL context.
class AudioCacheTest : public AudioRun {
protected:
    void SetUp() override {
        AudioRun::SetUp();
        ASSERT_TRUE(AudioEngine::lazyInit());
    }

    void decode(AudioCache &cache, const std::string &path) {
        cache._fileFullPath = path;
        cache.readDataTask(cache._id);
    }
};

TEST_F(AudioCacheTest, DecodedWholeUpToOneMebibyteAndStreamedAbove) {
    struct Case {
        const char *name;
        double seconds;
        int channels;
        bool streamed;
        ALenum format;
    };
    // 16-bit stereo at 44,100 Hz: 5.9 s are 1,040,760 bytes, 6 s are 1,058,400.
    const Case cases[] = {
        {"5.9 s stereo", 5.9, 2, false, AL_FORMAT_STEREO16},
        {"6 s stereo", 6.0, 2, true, AL_FORMAT_STEREO16},
        {"mono", 0.5, 1, false, AL_FORMAT_MONO16},
        {"four channels", 0.5, 4, false, AL_FORMAT_STEREO16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto frames = static_cast<size_t>(std::lround(c.seconds * 44100));
        std::vector<int16_t> samples(frames * static_cast<size_t>(c.channels));
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 7);
        const std::string path = write("cache.wav", pcm16Wav(samples, c.channels, 44100));
        AudioCache cache;
        decode(cache, path);
        ASSERT_EQ(cache.getState(), AudioCache::State::READY);
        EXPECT_EQ(cache._isStreaming, c.streamed);
        EXPECT_EQ(cache._format, c.format);
        EXPECT_EQ(cache._totalFrames, frames);
        EXPECT_FLOAT_EQ(cache._duration, static_cast<float>(c.seconds));
        EXPECT_TRUE(cache.isLoadingFinished());
        const size_t bytesPerFrame = 2 * static_cast<size_t>(c.channels);
        if (c.streamed) {
            // The first 0.3 s, in three 0.1-second buffers; nothing else kept.
            EXPECT_EQ(cache._pcmData, nullptr);
            ASSERT_EQ(cache._queBufferFrames, 4410U);
            for (int k = 0; k < AudioCache::QUEUEBUFFER_NUM; ++k) {
                ASSERT_EQ(cache._queBufferSize[k], static_cast<int32_t>(4410 * bytesPerFrame));
                EXPECT_EQ(memcmp(cache._queBuffers[k], samples.data() + k * 4410 * static_cast<size_t>(c.channels), 4410 * bytesPerFrame), 0);
            }
        } else {
            EXPECT_EQ(cache._queBufferFrames, 0U);
            EXPECT_EQ(cache._framesRead, frames);
            ASSERT_NE(cache._pcmData, nullptr);
            EXPECT_EQ(memcmp(cache._pcmData, samples.data(), samples.size() * 2), 0);
            EXPECT_TRUE(alIsBuffer(cache._alBufferId));
        }
    }
}

TEST_F(AudioCacheTest, AFileShorterThanItsHeaderIsPaddedWithSilence) {
    // The data chunk promises 0.2 s; the file ends after 0.1 s.
    const std::vector<int16_t> samples = sine(4410, 2, 44100, 440.0, 9000.0);
    std::string file = riff({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", bytesOf(samples), 4410 * 4}}, 4410 * 4);
    AudioCache cache;
    decode(cache, write("short.wav", file));
    ASSERT_EQ(cache.getState(), AudioCache::State::READY);
    EXPECT_EQ(cache._totalFrames, 8820U);
    EXPECT_EQ(memcmp(cache._pcmData, samples.data(), samples.size() * 2), 0);
    const auto *tail = reinterpret_cast<const int16_t *>(cache._pcmData) + samples.size();
    EXPECT_EQ(std::count(tail, tail + samples.size(), 0), static_cast<long>(samples.size()));
}

// An Ogg file whose last page claims 0x40000001 frames: 16-bit stereo of that length is 4 GiB and 4 bytes, which a
// 32-bit size would wrap to 4 bytes and then overrun while decoding the real frames into them.
TEST_F(AudioCacheTest, AnAnnouncedLengthBeyondFourGibibytesIsStreamed) {
    std::string ogg = encodeOgg(sine(4410, 2, 44100, 440.0, 8000.0), 2, 44100);
    const size_t last = ogg.rfind("OggS");
    ASSERT_NE(last, std::string::npos);
    const uint64_t granule = 0x40000001;
    for (int i = 0; i < 8; ++i) ogg[last + 6 + static_cast<size_t>(i)] = static_cast<char>((granule >> (8 * i)) & 0xFF);
    ogg_page page;
    page.header = reinterpret_cast<unsigned char *>(&ogg[last]);
    page.header_len = 27 + static_cast<unsigned char>(ogg[last + 26]);
    page.body = page.header + page.header_len;
    page.body_len = static_cast<long>(ogg.size() - last) - page.header_len;
    ogg_page_checksum_set(&page);

    AudioCache cache;
    decode(cache, write("claims-hours.ogg", ogg));
    ASSERT_EQ(cache.getState(), AudioCache::State::READY);
    EXPECT_EQ(cache._totalFrames, 0x40000001U);
    EXPECT_TRUE(cache._isStreaming);
    EXPECT_EQ(cache._pcmData, nullptr);
}

TEST_F(AudioCacheTest, FailuresEndInTheFailedState) {
    // A streamed file below 10 Hz has no frames per queue buffer: 16-bit, 8 channels, 8 Hz, just over 1 MiB.
    const std::string slow = write("slow.wav", wavFile(1, 8, 8, 16, std::string(0x100010, '\0')));
    const std::string cases[] = {slow, write("bad.wav", "RIFF"), (files.folder / "none.ogg").string(),
                                 write("named.ogg.bak", encodeOgg(sine(4410, 1, 44100, 440.0, 1000.0), 1, 44100))};
    for (const std::string &path : cases) {
        SCOPED_TRACE(path);
        AudioCache cache;
        decode(cache, path);
        EXPECT_EQ(cache.getState(), AudioCache::State::FAILED);
        EXPECT_EQ(cache._alBufferId, AudioCache::INVALID_AL_BUFFER_ID);
        EXPECT_TRUE(cache.isLoadingFinished());
    }
}

TEST_F(AudioCacheTest, CallbacksRunOnceWhenTheDecodingEnds) {
    std::vector<std::string> calls;
    AudioCache good;
    good._fileFullPath = write("good.wav", pcm16Wav(sine(441, 1, 44100, 440.0, 1000.0), 1, 44100));
    good.queuePlayCallback([&]() { calls.push_back("play 1"); });
    good.queuePlayCallback([&]() { calls.push_back("play 2"); });
    good.queueLoadCallback([&](bool ok) { calls.push_back(ok ? "load true" : "load false"); });
    EXPECT_TRUE(calls.empty());
    good.readDataTask(good._id);
    // The play callbacks ran on the decoding thread, in order; the load callback waits for the main thread.
    EXPECT_EQ(calls, (std::vector<std::string>{"play 1", "play 2"}));
    scheduler->runPostedFunctions();
    EXPECT_EQ(calls, (std::vector<std::string>{"play 1", "play 2", "load true"}));
    scheduler->runPostedFunctions();
    EXPECT_EQ(calls.size(), 3U) << "each callback runs once";

    // Once final, a callback runs at once with the outcome.
    calls.clear();
    AudioCache bad;
    decode(bad, write("bad.wav", "RIFF"));
    good.queueLoadCallback([&](bool ok) { calls.push_back(ok ? "good true" : "good false"); });
    bad.queueLoadCallback([&](bool ok) { calls.push_back(ok ? "bad true" : "bad false"); });
    bad.queuePlayCallback([&]() { calls.push_back("bad play"); });
    EXPECT_EQ(calls, (std::vector<std::string>{"good true", "bad false", "bad play"}));

    // A cache destroyed before the main thread ran its posted load callbacks drops them.
    calls.clear();
    {
        AudioCache gone;
        gone._fileFullPath = good._fileFullPath;
        gone.queueLoadCallback([&](bool) { calls.push_back("gone"); });
        gone.readDataTask(gone._id);
    }
    scheduler->runPostedFunctions();
    EXPECT_TRUE(calls.empty());
}

TEST_F(AudioCacheTest, EndReturnsWithDecodeTasksStillQueued) {
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) paths.push_back(write("queued" + std::to_string(i) + ".wav", pcm16Wav(sine(4410, 2, 44100, 440.0, 1000.0), 2, 44100)));
    const std::shared_ptr<std::latch> release = blockWorkers();
    int answered = 0;
    for (const std::string &path : paths) AudioEngine::preload(path, [&answered](bool) { ++answered; });
    EXPECT_GE(AudioEngine::play2d(paths[0]), 0);

    std::thread releaser([release]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        release->count_down();
    });
    // The workers finish what they run and take nothing more; the caches of the dropped tasks must not wait.
    returnsWithin(10.0, []() { AudioEngine::end(); }, "AudioEngine::end");
    releaser.join();
    scheduler->runPostedFunctions();
    EXPECT_EQ(answered, 0) << "dropped decodes report nothing";
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

TEST_F(AudioCacheTest, UncachingAQueuedFileSkipsItsDecoding) {
    const std::string path = write("queued.wav", pcm16Wav(sine(4410, 2, 44100, 440.0, 1000.0), 2, 44100));
    const std::shared_ptr<std::latch> release = blockWorkers();
    bool answered = false;
    AudioEngine::preload(path, [&answered](bool) { answered = true; });
    std::thread releaser([release]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release->count_down();
    });
    returnsWithin(10.0, [&path]() { AudioEngine::uncache(path); }, "AudioEngine::uncache");
    releaser.join();
    pumpFor(0.05);
    EXPECT_FALSE(answered);
    // The path decodes afresh afterwards.
    EXPECT_TRUE(preloadAndWait(path));
}

} // namespace
} // namespace qz::audiotest
