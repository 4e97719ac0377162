/*
 * Checks the static AudioEngine against a real mixing backend: ids, states, refusals with their
 * log lines, finish callbacks and PCM queries. The fixture tests write generated sounds into the
 * run folder, start them by name, and pump the scheduler so that timers and main-thread work from
 * the decode workers can run. Until a pump, a test sees just what the calls themselves changed,
 * and many expectations rest on that. Engine state is shared between tests, so settings changed
 * here rely on the base tear-down to put them back. The test without an output device runs in a
 * child process of its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/AudioEngineRun.h"
#include "core/event/EngineEvents.h"

namespace qz::audiotest {
namespace {

using State = AudioEngine::AudioState;

class AudioEngineTest : public AudioRun {
protected:
    // A tone file below the run folder, named relative to the resource root as a game names its sounds.
    std::string tone(const std::string &name, double seconds, int channels = 2, double frequency = 440.0) {
        // Rounding keeps a product that lands just below a whole number from losing a frame; 0.3 s
        // gives 13230 frames.
        const auto frames = static_cast<size_t>(std::lround(seconds * 44100));
        write(name, pcm16Wav(sine(frames, channels, 44100, frequency, 8000.0), channels, 44100));
        return name;
    }

    // What a finish callback reported. The defaults are values the tests do not expect: -2 is
    // neither an instance id nor the -1 of a refused start, and STARTING differs from the INVALID
    // expected inside the callback.
    struct Finish {
        int calls{0};
        int audioID{-2};
        std::string path;
        State stateInside{State::STARTING};
        double at{0.0};
    };

    // Captures the record by reference, so it must outlive every pump that can still deliver the
    // callback. State and time are taken inside the callback because both would differ once the
    // pump has returned.
    void watchFinish(int audioID, Finish &finish) {
        AudioEngine::setFinishCallback(audioID, [&finish](int id, const std::string &path) {
            ++finish.calls;
            finish.audioID = id;
            finish.path = path;
            finish.stateInside = AudioEngine::getState(id);
            finish.at = nowSeconds();
        });
    }
};

// No output device: the engine stays uninitialised, refuses to play and answers a preload with false. A child
// process, because OpenAL reads its driver list once per process.
TEST(AudioEngineWithoutDeviceDeathTest, EveryCallAnswersWithoutAnImplementation) {
    // The threadsafe style runs the test binary anew for the child instead of merely forking, so
    // the child inherits neither an OpenAL that earlier tests loaded nor their threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code carries all the checks, since a failed expectation inside the child would not
    // count in the parent. The child leaves with 0 when every answer was right and 1 otherwise;
    // _Exit also skips the destructors.
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            test::FilesFixture files;
            test::writeAll(files.folder / "a.wav", pcm16Wav(sine(100, 1, 44100, 440.0, 100.0), 1, 44100));
            const bool ok = !AudioEngine::lazyInit() && AudioEngine::play2d("a.wav") == -1 &&
                            AudioEngine::getDurationFromFile("a.wav") == -1.0F &&
                            AudioEngine::getPCMHeader("a.wav").totalFrames == 0 &&
                            AudioEngine::getOriginalPCMBuffer("a.wav", 0).empty() && !AudioEngine::lazyInit();
            // A preload that cannot load says so at once: with false, never true, never not at all.
            int calls = 0;
            bool loaded = true;
            AudioEngine::preload("a.wav", [&calls, &loaded](bool success) {
                // No scheduler is pumped in this child, so the count can reach 1 only when the
                // answer comes without the main-thread queue. The flag starts as true so that a
                // callback that was not called cannot pass for a false answer.
                ++calls;
                loaded = success;
            });
            AudioEngine::stopAll();
            AudioEngine::end();
            std::_Exit(ok && calls == 1 && !loaded ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Nothing is pumped here, so no instance ends by itself between the calls and the counts depend on
// the starts and stops alone.
TEST_F(AudioEngineTest, IdsCountUpAndTheInstanceLimitHolds) {
    const std::string path = tone("short.wav", 0.2);
    EXPECT_EQ(AudioEngine::play2d(path), 0);
    EXPECT_EQ(AudioEngine::play2d(path, true, 0.3F), 1);
    EXPECT_EQ(AudioEngine::play2d(path), 2);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 3);
    EXPECT_EQ(AudioEngine::play2d("missing.wav"), -1);

    // The limit accepts 1 to 32; a refused value leaves the present limit as it was.
    EXPECT_FALSE(AudioEngine::setMaxAudioInstance(0));
    EXPECT_FALSE(AudioEngine::setMaxAudioInstance(33));
    EXPECT_EQ(AudioEngine::getMaxAudioInstance(), 32);
    // A limit below the three live instances is accepted, and the next start is refused because
    // three already exceed one.
    EXPECT_TRUE(AudioEngine::setMaxAudioInstance(1));
    const auto lines = loggedLines([&]() { EXPECT_EQ(AudioEngine::play2d(path), -1); });
    EXPECT_TRUE(hasLine(lines, "INFO", "Fail to play short.wav cause by limited max instance of AudioEngine"));

    AudioEngine::stopAll();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    // The stop freed the single slot. The ids ran 0, 1, 2, then came two refusals, and this start
    // gets 3: neither the missing file nor the limit used up an id.
    EXPECT_EQ(AudioEngine::play2d(path), 3) << "ids are never reused";
    AudioEngine::end();
    EXPECT_EQ(AudioEngine::play2d(path), 0) << "a new implementation counts from 0 again";
}

// Nothing was started in this test, so 42 cannot belong to an instance. Queries answer with a
// fixed default, where a duration of -1 cannot be mistaken for a real length, and the setters must
// pass without effect.
TEST_F(AudioEngineTest, UnknownIdsAnswerWithTheirDefaults) {
    std::vector<testing::LoggedLine> lines = loggedLines([]() {
        EXPECT_EQ(AudioEngine::getState(42), State::INVALID);
        EXPECT_FALSE(AudioEngine::isLoop(42));
        EXPECT_EQ(AudioEngine::getVolume(42), 0.0F);
        EXPECT_EQ(AudioEngine::getCurrentTime(42), 0.0F);
        EXPECT_EQ(AudioEngine::getDuration(42), -1.0F);
        EXPECT_FALSE(AudioEngine::setCurrentTime(42, 1.0F));
        EXPECT_EQ(AudioEngine::getProfile(42), nullptr);
        AudioEngine::pause(42);
        AudioEngine::resume(42);
        AudioEngine::stop(42);
        AudioEngine::setVolume(42, 0.5F);
        AudioEngine::setLoop(42, true);
        AudioEngine::setFinishCallback(42, [](int, const std::string &) {});
    });
    EXPECT_TRUE(hasLine(lines, "INFO", "AudioEngine::isLoop-->The audio instance 42 is non-existent"));
    EXPECT_TRUE(hasLine(lines, "INFO", "AudioEngine::getVolume-->The audio instance 42 is non-existent"));
}

// The file is preloaded so that both sounds report PLAYING right after their start, without a pump
// in between.
TEST_F(AudioEngineTest, VolumesAreClampedAndPausesOnlyChangeTheirOwnState) {
    const std::string path = tone("vol.wav", 0.5);
    ASSERT_TRUE(preloadAndWait(path));
    // Volumes are held to 0 to 1: 1.5 is stored as 1.0 and -0.2 as 0.0.
    const int loud = AudioEngine::play2d(path, false, 1.5F);
    const int quiet = AudioEngine::play2d(path, false, -0.2F);
    EXPECT_EQ(AudioEngine::getVolume(loud), 1.0F);
    EXPECT_EQ(AudioEngine::getVolume(quiet), 0.0F);
    // The global factor stays out of the stored volume: after setting 0.4 under a factor of 0.5,
    // the query gives 0.4 and not 0.2.
    AudioEngine::setVolumeFactor(0.5F);
    AudioEngine::setVolume(quiet, 0.4F);
    EXPECT_EQ(AudioEngine::getVolume(quiet), 0.4F) << "without the factor";

    EXPECT_EQ(AudioEngine::getState(loud), State::PLAYING);
    AudioEngine::resume(loud);
    EXPECT_EQ(AudioEngine::getState(loud), State::PLAYING);
    // The second pause must change nothing. The pump that follows runs whatever the start left
    // queued, which must not turn PAUSED back into PLAYING.
    AudioEngine::pause(loud);
    AudioEngine::pause(loud);
    pumpFor(0.05);
    EXPECT_EQ(AudioEngine::getState(loud), State::PAUSED) << "a sound paused right after its start stays paused";
    EXPECT_EQ(AudioEngine::getState(quiet), State::PLAYING);
    AudioEngine::pauseAll();
    EXPECT_EQ(AudioEngine::getState(quiet), State::PAUSED);
    // This also resumes the sound that was paused on its own before pauseAll, unlike the return
    // from the background, which leaves such a sound paused.
    AudioEngine::resumeAll();
    EXPECT_EQ(AudioEngine::getState(loud), State::PLAYING);
    EXPECT_EQ(AudioEngine::getState(quiet), State::PLAYING);

    EXPECT_FALSE(AudioEngine::isLoop(loud));
    AudioEngine::setLoop(loud, true);
    EXPECT_TRUE(AudioEngine::isLoop(loud));
    EXPECT_NEAR(AudioEngine::getDuration(loud), 0.5F, 1e-6);
}

TEST_F(AudioEngineTest, ProfilesLimitTheirInstancesAndTheirStarts) {
    const std::string path = tone("profile.wav", 0.2);
    // The fields are the name, the most instances at once, and the least delay in seconds between
    // two starts; 0 sets no limit in either.
    AudioProfile twoAtOnce{"two at once", 2, 0.0};
    const int first = AudioEngine::play2d(path, false, 1.0F, &twoAtOnce);
    EXPECT_GE(AudioEngine::play2d(path, false, 1.0F, &twoAtOnce), 0);
    auto lines = loggedLines([&]() { EXPECT_EQ(AudioEngine::play2d(path, false, 1.0F, &twoAtOnce), -1); });
    EXPECT_TRUE(hasLine(lines, "INFO", "Fail to play profile.wav cause by limited max instance of AudioProfile"));
    // Stopping frees the profile's place at once, with no pump needed before the next start.
    AudioEngine::stop(first);
    EXPECT_GE(AudioEngine::play2d(path, false, 1.0F, &twoAtOnce), 0);

    // The engine keeps its own record under the profile's name, found by name and by instance.
    AudioProfile *kept = AudioEngine::getProfile("two at once");
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, &twoAtOnce);
    EXPECT_EQ(kept->maxInstances, 2U);
    // The second start got the id after the first and is still alive, so it leads to the same
    // record.
    EXPECT_EQ(AudioEngine::getProfile(first + 1), kept);
    EXPECT_EQ(AudioEngine::getProfile("never used"), nullptr);

    AudioProfile spaced{"spaced", 0, 0.3};
    EXPECT_GE(AudioEngine::play2d(path, false, 1.0F, &spaced), 0);
    pumpFor(0.1);
    lines = loggedLines([&]() { EXPECT_EQ(AudioEngine::play2d(path, false, 1.0F, &spaced), -1); });
    EXPECT_TRUE(hasLine(lines, "INFO", "Fail to play profile.wav cause by limited minimum delay"));
    // The refused start must not restart the delay. It came about 0.1 s after the accepted one, so
    // the next try is 0.35 s after that one but just 0.25 s after the refusal, which would be too
    // early for a delay of 0.3 s.
    pumpFor(0.25);
    EXPECT_GE(AudioEngine::play2d(path, false, 1.0F, &spaced), 0) << "0.35 s after the last start";

    // So short a delay does not refuse a start made straight after another, and an instance limit
    // of 0 lets both live together.
    AudioProfile barely{"barely", 0, 0.0001};
    EXPECT_GE(AudioEngine::play2d(path, false, 1.0F, &barely), 0);
    EXPECT_GE(AudioEngine::play2d(path, false, 1.0F, &barely), 0);

    AudioEngine::end();
    EXPECT_EQ(AudioEngine::getProfile("two at once"), kept) << "the profile table outlives the implementation";
}

// The default profile comes into being with the first request for it; starts without a profile
// count against it from then on.
TEST_F(AudioEngineTest, TheDefaultProfileCountsStartsWithoutAProfile) {
    const std::string path = tone("default.wav", 0.2);
    EXPECT_EQ(AudioEngine::getProfile(AudioEngine::play2d(path)), nullptr) << "no default profile yet";
    AudioProfile *defaults = AudioEngine::getDefaultProfile();
    EXPECT_EQ(AudioEngine::getDefaultProfile(), defaults);
    EXPECT_EQ(defaults->name, "");
    AudioEngine::stopAll();
    // Written through the engine's own pointer, so the new limit holds for the very next start.
    defaults->maxInstances = 1;
    const int counted = AudioEngine::play2d(path);
    EXPECT_EQ(AudioEngine::getProfile(counted), defaults);
    EXPECT_EQ(AudioEngine::play2d(path), -1);
    // Passing the default profile explicitly must meet the same count. A copy kept under its empty
    // name would begin at zero and let this start through.
    EXPECT_EQ(AudioEngine::play2d(path, false, 1.0F, defaults), -1) << "the default profile itself is not copied";

    // Whoever handed out views of the default profile hears of it before end deletes it.
    std::vector<AudioProfile *> released;
    // Reading the limit inside the callback shows that the profile is still alive and unchanged
    // when its release is announced.
    AudioEngine::setProfileReleasedCallback([&released](AudioProfile *profile) {
        EXPECT_EQ(profile->maxInstances, 1U);
        released.push_back(profile);
    });
    AudioEngine::end();
    // The callback must go before the next end: it refers to a local vector, and it expects a
    // limit of 1 while the new default profile has 0.
    AudioEngine::setProfileReleasedCallback(nullptr);
    EXPECT_EQ(released, std::vector<AudioProfile *>{defaults});
    EXPECT_EQ(AudioEngine::getDefaultProfile()->maxInstances, 0U) << "a new default profile";
    AudioEngine::end();
}

TEST_F(AudioEngineTest, DisablingStopsEverythingUntilEnabledAgain) {
    const std::string path = tone("off.wav", 0.2);
    EXPECT_GE(AudioEngine::play2d(path, true), 0);
    // Stops the looping sound too, which would not end by itself.
    AudioEngine::setEnabled(false);
    EXPECT_FALSE(AudioEngine::isEnabled());
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    EXPECT_EQ(AudioEngine::play2d(path), -1);
    int answer = -1;
    // The answer is checked without a pump, so a disabled engine has to call back before preload
    // returns.
    AudioEngine::preload(path, [&answer](bool ok) { answer = ok ? 1 : 0; });
    EXPECT_EQ(answer, 0);
    // A preload without a callback must be harmless while the engine is disabled.
    AudioEngine::preload(path);
    AudioEngine::setEnabled(true);
    EXPECT_GE(AudioEngine::play2d(path), 0);
    // Reset first, or the 0 left by the disabled preload would satisfy the check below.
    answer = -1;
    AudioEngine::preload("missing.wav", [&answer](bool ok) { answer = ok ? 1 : 0; });
    EXPECT_EQ(answer, 0) << "a missing file answers at once";
}

TEST_F(AudioEngineTest, TheFinishCallbackComesWithinAnUpdateOfTheEnd) {
    const std::string path = tone("finish.wav", 0.3);
    // Decoding beforehand keeps its time out of the measured delay.
    ASSERT_TRUE(preloadAndWait(path));
    // The source goes back to its pool after a looping sound; the next sound it plays must not loop.
    AudioEngine::stop(AudioEngine::play2d(path, true));
    // Taken before the start, so the measured time includes the cost of play2d itself.
    const double started = nowSeconds();
    const int audioID = AudioEngine::play2d(path);
    ASSERT_GE(audioID, 0);
    Finish finish;
    watchFinish(audioID, finish);
    ASSERT_TRUE(pumpUntil([&finish]() { return finish.calls > 0; }));
    EXPECT_EQ(finish.audioID, audioID);
    EXPECT_EQ(finish.path, "finish.wav") << "the path as given";
    EXPECT_EQ(finish.stateInside, State::INVALID) << "forgotten before the callback";
    // The source stops 0.3 s after the start (give or take the mixer's 20 ms period); the update that sees it
    // runs every 0.05 s.
    const double late = finish.at - started - 0.3;
    // With a callback 0.34 s after the start, the lateness is 0.04 s. The range runs from -0.03 to
    // 0.08 s: one update interval plus a margin for the mixer on either side.
    EXPECT_GE(late, -0.03);
    EXPECT_LE(late, 0.05 + 0.03);
    // Two more update intervals, in which a second callback would show up.
    pumpFor(0.1);
    EXPECT_EQ(finish.calls, 1);

    // A stopped instance is gone at once and never calls back.
    Finish stopped;
    const int second = AudioEngine::play2d(path);
    watchFinish(second, stopped);
    pumpFor(0.05);
    AudioEngine::stop(second);
    EXPECT_EQ(AudioEngine::getState(second), State::INVALID);
    // Together with the 0.05 s before the stop this passes the 0.3 s at which the sound would have
    // ended, so a late callback would be counted.
    pumpFor(0.4);
    EXPECT_EQ(stopped.calls, 0);
}

TEST_F(AudioEngineTest, AFinishCallbackMayDropItsSoundAndPlayItAgain) {
    const std::string path = tone("again.wav", 0.15);
    ASSERT_TRUE(preloadAndWait(path));
    int replayed = -1;
    Finish second;
    // Dropping the cached samples first means the replay has to decode the file again. The path
    // argument must stay readable after uncache, since the next start uses it.
    AudioEngine::setFinishCallback(AudioEngine::play2d(path), [&](int, const std::string &file) {
        AudioEngine::uncache(file);
        replayed = AudioEngine::play2d(file);
        watchFinish(replayed, second);
    });
    ASSERT_TRUE(pumpUntil([&second]() { return second.calls > 0; }));
    // The finished sound had id 0, so its replay gets the next one.
    EXPECT_EQ(replayed, 1);
    EXPECT_EQ(second.path, path);
}

// A finish callback that ends the engine, with another instance ending in the same update: the update stops at
// once, the other instance goes without its callback, and a start from inside the callback gets a new engine.
TEST_F(AudioEngineTest, AFinishCallbackMayEndTheEngine) {
    const std::string path = tone("last.wav", 0.15);
    ASSERT_TRUE(preloadAndWait(path));
    int restarted = -2;
    int otherCalls = 0;
    // Both sounds have the same length and start together, so one update is expected to see both
    // ends; the first started is handled first.
    const int first = AudioEngine::play2d(path);
    const int second = AudioEngine::play2d(path);
    AudioEngine::setFinishCallback(first, [&](int, const std::string &file) {
        AudioEngine::end();
        restarted = AudioEngine::play2d(file);
    });
    AudioEngine::setFinishCallback(second, [&](int, const std::string &) { ++otherCalls; });
    ASSERT_TRUE(pumpUntil([&restarted]() { return restarted != -2; }));
    EXPECT_EQ(restarted, 0) << "a new engine counts from 0";
    // Long enough for the restarted 0.15 s sound to end as well. It reuses id 0, and a callback
    // carried over from the old id 0 would end the engine and start the sound once more.
    pumpFor(0.3);
    EXPECT_EQ(otherCalls, 0);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

// There is no preload, so the second start can meet a decoding still under way. Both must play to
// their ends, and their callbacks come in the order of the starts.
TEST_F(AudioEngineTest, TwoStartsBeforeTheDecodingEndsShareOneCache) {
    const std::string path = tone("shared.wav", 0.2);
    std::vector<int> order;
    const int first = AudioEngine::play2d(path);
    const int second = AudioEngine::play2d(path);
    for (int id : {first, second}) AudioEngine::setFinishCallback(id, [&order](int audioID, const std::string &) { order.push_back(audioID); });
    ASSERT_TRUE(pumpUntil([&order]() { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{first, second}));
}

TEST_F(AudioEngineTest, APauseStandsOnceTheSoundStarted) {
    // Started on a decode worker; the pause comes before the main thread heard of the start.
    const std::string started = tone("started.wav", 0.3);
    const int audioID = AudioEngine::play2d(started);
    // Sleeping instead of pumping lets the worker decode and start the sound while its report
    // stays in the main-thread queue. The pump after the pause then delivers that report, which
    // must not overwrite PAUSED.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    AudioEngine::pause(audioID);
    pumpFor(0.05);
    EXPECT_EQ(AudioEngine::getState(audioID), State::PAUSED);
    AudioEngine::resume(audioID);
    EXPECT_EQ(AudioEngine::getState(audioID), State::PLAYING);

    // Paused while its file still waits to be decoded: nothing was paused, and the sound plays once decoded.
    const std::string pending = tone("pending.wav", 0.3);
    // All four workers are held, so the file cannot begin to decode before the latch is released.
    // Without the release the wait below would time out.
    const std::shared_ptr<std::latch> release = blockWorkers();
    const int waiting = AudioEngine::play2d(pending);
    AudioEngine::pause(waiting);
    EXPECT_EQ(AudioEngine::getState(waiting), State::PAUSED);
    release->count_down();
    // There is no resume in between: the pause changed the reported state, but the later start
    // sets it to PLAYING.
    EXPECT_TRUE(pumpUntil([waiting]() { return AudioEngine::getState(waiting) == State::PLAYING; }, 2.0));
}

TEST_F(AudioEngineTest, WholeAndStreamedSoundsPlayToTheirEnds) {
    struct Case {
        const char *name;
        double seconds;
        float seekTo;
        double expected; // seconds from the seek to the finish callback
    };
    // A streamed sound plays its three queued 0.1 s buffers before it continues from the new time.
    const Case cases[] = {{"whole.wav", 5.9, 5.6F, 0.3}, {"streamed.wav", 6.0, 5.7F, 0.3 + 0.3}};
    // The lengths lie on either side of the change from whole to streamed playing. The whole sound
    // has 5.9 - 5.6 = 0.3 s left after the seek; the streamed one has 6.0 - 5.7 = 0.3 s plus 3 x
    // 0.1 s already queued.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tone(c.name, c.seconds);
        ASSERT_TRUE(preloadAndWait(path));
        EXPECT_NEAR(AudioEngine::getDurationFromFile(path), c.seconds, 1e-5);
        const int audioID = AudioEngine::play2d(path);
        EXPECT_NEAR(AudioEngine::getDuration(audioID), c.seconds, 1e-5);
        Finish finish;
        watchFinish(audioID, finish);
        const double seekAt = nowSeconds();
        EXPECT_TRUE(AudioEngine::setCurrentTime(audioID, c.seekTo));
        ASSERT_TRUE(pumpUntil([&finish]() { return finish.calls > 0; }));
        // The tolerance covers the 0.05 s between updates and the mixer's period, yet is well
        // below the 0.3 s that tells the two cases apart.
        EXPECT_NEAR(finish.at - seekAt, c.expected, 0.1);
    }
}

TEST_F(AudioEngineTest, ADurationIsKnownOnceTheFileDecoded) {
    const std::string path = tone("later.wav", 0.25);
    EXPECT_EQ(AudioEngine::getDurationFromFile(path), -1.0F) << "starts the decoding";
    // Polling uses the same query, which keeps answering -1 until the decoding is done.
    ASSERT_TRUE(pumpUntil([&path]() { return AudioEngine::getDurationFromFile(path) != -1.0F; }));
    EXPECT_NEAR(AudioEngine::getDurationFromFile(path), 0.25F, 1e-6);
}

TEST_F(AudioEngineTest, TheBackgroundPausesOnlyWhatPlays) {
    const std::string path = tone("bg.wav", 0.2);
    ASSERT_TRUE(preloadAndWait(path));
    // Both loop, so neither can end by itself and turn INVALID during the test.
    const int playing = AudioEngine::play2d(path, true);
    const int pausedByGame = AudioEngine::play2d(path, true);
    AudioEngine::pause(pausedByGame);

    // The states are read right after the broadcast with no pump, so the listeners must have acted
    // before it returns.
    event::EventBus::broadcast<EnterBackgroundEvent>();
    EXPECT_EQ(AudioEngine::getState(playing), State::PAUSED);
    EXPECT_EQ(AudioEngine::getState(pausedByGame), State::PAUSED);
    const float heldAt = AudioEngine::getCurrentTime(playing);
    pumpFor(0.1);
    EXPECT_EQ(AudioEngine::getCurrentTime(playing), heldAt) << "the source does not advance";

    // Just the sounds that the background paused come back; the one the game paused has to wait
    // for the game.
    event::EventBus::broadcast<EnterForegroundEvent>();
    EXPECT_EQ(AudioEngine::getState(playing), State::PLAYING);
    EXPECT_EQ(AudioEngine::getState(pausedByGame), State::PAUSED);

    // Without an implementation the listeners have nothing to do.
    AudioEngine::end();
    event::EventBus::broadcast<EnterBackgroundEvent>();
    event::EventBus::broadcast<EnterForegroundEvent>();
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

TEST_F(AudioEngineTest, PcmQueriesDescribeTheDecodedSamples) {
    std::vector<int16_t> stereo(2 * 3000);
    // Left samples count up and right ones down, so a mixed-up channel shows: frame 1 holds 2 and
    // -3. The largest magnitude, 5999, fits into 16 bits.
    for (size_t i = 0; i < stereo.size(); ++i) stereo[i] = static_cast<int16_t>(i % 2 == 0 ? i : -static_cast<int>(i));
    const std::string wav = "pcm.wav";
    write(wav, pcm16Wav(stereo, 2, 22050));
    const std::string ogg = "pcm.ogg";
    write(ogg, encodeOgg(sine(4410, 1, 44100, 440.0, 8000.0), 1, 44100));
    const std::string mp3 = "pcm.mp3";
    write(mp3, encodeMp3(sine(4410, 2, 48000, 440.0, 8000.0), 2, 48000));
    write("pcm.ogg.bak", "");

    struct Case {
        std::string path;
        PCMHeader header;
    };
    // Bytes per frame are two for each channel: 4 for stereo, 2 for mono. The MP3 must report the
    // 4410 frames that were encoded, without the padding its format adds. A file with another
    // extension and a missing one both give the empty header.
    const Case cases[] = {
        {wav, {3000, 4, 22050, 2, 3}},
        {ogg, {4410, 2, 44100, 1, 3}},
        {mp3, {4410, 4, 48000, 2, 3}},
        {"pcm.ogg.bak", {}},
        {"missing.wav", {}},
    };
    // The first pass reads the headers from the files; the preloads at its end let the second take
    // them from the cache, and both must agree.
    for (bool cached : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(::testing::Message() << c.path << (cached ? " cached" : " from the file"));
            const PCMHeader header = AudioEngine::getPCMHeader(c.path.c_str());
            EXPECT_EQ(header.totalFrames, c.header.totalFrames);
            EXPECT_EQ(header.bytesPerFrame, c.header.bytesPerFrame);
            EXPECT_EQ(header.sampleRate, c.header.sampleRate);
            EXPECT_EQ(header.channelCount, c.header.channelCount);
            EXPECT_EQ(header.audioFormat, c.header.audioFormat);
        }
        if (!cached) {
            for (const Case &c : cases) AudioEngine::preload(c.path);
            // Waits for the three files that can be decoded. The other two would not reach a
            // positive duration and would hold the wait until its time-out.
            ASSERT_TRUE(pumpUntil([&]() { return AudioEngine::getDurationFromFile(mp3) > 0 && AudioEngine::getDurationFromFile(wav) > 0 && AudioEngine::getDurationFromFile(ogg) > 0; }));
        }
    }

    // One channel's samples, frame after frame, the same from the cache as from the file.
    std::vector<uint8_t> right(3000 * 2);
    // The right channel sits at the odd indices, so frame 1 takes stereo[3], which is -3. Copying
    // the bytes avoids reading them through a pointer of another type.
    for (size_t i = 0; i < 3000; ++i) {
        const int16_t sample = stereo[i * 2 + 1];
        memcpy(right.data() + i * 2, &sample, 2);
    }
    EXPECT_EQ(AudioEngine::getOriginalPCMBuffer(wav.c_str(), 1), right);
    // The first comparison used the cached samples; with them dropped, the same query has to read
    // the file.
    AudioEngine::uncache(wav);
    EXPECT_EQ(AudioEngine::getOriginalPCMBuffer(wav.c_str(), 1), right);

    // The order matters: the sound is still cached in the first pass, and the uncache at its end
    // makes the second read the file.
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "cached" : "from the file");
        // Starts with one byte so that an empty result must come from the call.
        std::vector<uint8_t> pcm{1};
        const auto lines = loggedLines([&]() { pcm = AudioEngine::getOriginalPCMBuffer(ogg.c_str(), 1); });
        EXPECT_TRUE(pcm.empty());
        // Channel ids count from 0, so a mono file has just channel 0; the second number in the
        // message is the id asked for.
        EXPECT_TRUE(hasLine(lines, "ERROR", "channelID invalid, total channel count is 1 but 1 is required"));
        AudioEngine::uncache(ogg);
    }
    EXPECT_EQ(AudioEngine::getOriginalPCMBuffer(ogg.c_str(), 0).size(), 4410U * 2);
    EXPECT_TRUE(AudioEngine::getOriginalPCMBuffer("missing.ogg", 0).empty());

    // At 3 Hz a 0.3 s read is less than a frame; the query still reads the whole file.
    write("slow.wav", pcm16Wav({1, 2, 3, 4, 5, 6, 7}, 1, 3));
    std::vector<uint8_t> slow;
    // Runs on another thread with a time-out, so a read loop that makes no progress at zero frames
    // a step fails the test instead of hanging it.
    returnsWithin(5.0, [&slow]() { slow = AudioEngine::getOriginalPCMBuffer("slow.wav", 0); }, "getOriginalPCMBuffer");
    // Each 16-bit sample appears low byte first, so 1 becomes 1, 0; all seven frames must be
    // there.
    EXPECT_EQ(slow, (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0}));
}

} // namespace
} // namespace qz::audiotest
