#pragma once

// The run of an audio engine on the wave backend of OpenAL Soft: the alsoft.conf beside the test executable sends
// the mix in real time to "mix.wav" in the working folder, which is the test's own folder here.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <latch>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "audio/AudioEngine.h"
#include "audio/AudioTestSupport.h"
#include "base/Scheduler.h"
#include "platform/FileUtilsTestSupport.h"

namespace qz::audiotest {

// A folder of the test's own (also the working folder, so the mix lands in it), the file utilities rooted there,
// and an engine scheduler pumped in real time. Tear-down ends the audio engine and puts its settings back.
class AudioRun : public AudioFilesTest {
protected:
    void SetUp() override {
        previousFolder = fs::current_path();
        fs::current_path(files.folder);
        scheduler = std::make_shared<Scheduler>();
        std::weak_ptr<Scheduler> weak = scheduler;
        setEngineSchedulerProvider([weak]() { return weak.lock(); });
    }

    void TearDown() override {
        AudioEngine::end();
        AudioEngine::setEnabled(true);
        AudioEngine::setMaxAudioInstance(AudioEngine::MAX_INSTANCES_LIMIT);
        AudioEngine::setVolumeFactor(1.0F);
        scheduler->removeAllPostedFunctions();
        setEngineSchedulerProvider(nullptr);
        scheduler.reset();
        fs::current_path(previousFolder);
    }

    // Runs the scheduler (timers and the main-thread queue) in real time until `done` or the time-out; true when
    // `done` became true.
    bool pumpUntil(const std::function<bool()> &done, double timeoutSeconds = 5.0) {
        const double deadline = nowSeconds() + timeoutSeconds;
        double last = nowSeconds();
        while (!done()) {
            if (nowSeconds() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const double now = nowSeconds();
            scheduler->update(static_cast<float>(now - last));
            last = now;
        }
        return true;
    }

    void pumpFor(double seconds) {
        const double until = nowSeconds() + seconds;
        pumpUntil([until]() { return nowSeconds() >= until; }, seconds + 1.0);
    }

    // Preloads a file and waits for the outcome.
    bool preloadAndWait(const std::string &path) {
        int outcome = -1;
        AudioEngine::preload(path, [&outcome](bool ok) { outcome = ok ? 1 : 0; });
        EXPECT_TRUE(pumpUntil([&outcome]() { return outcome != -1; })) << path;
        return outcome == 1;
    }

    // The mix recorded so far; complete once the engine ended (the device closes its file then).
    Mix endAndReadMix() {
        AudioEngine::end();
        return readMix(files.folder / "mix.wav");
    }

    fs::path previousFolder;
    std::shared_ptr<Scheduler> scheduler;
};

// Runs `f` on another thread and fails (ending the process, so that the run does not hang) when it does not
// return within the time-out.
inline void returnsWithin(double seconds, const std::function<void()> &f, const char *what) {
    auto done = std::async(std::launch::async, f);
    if (done.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready) {
        ADD_FAILURE() << what << " did not return within " << seconds << " s";
        std::_Exit(1);
    }
    done.get();
}

// Occupies the four decode workers until the returned latch is counted down.
inline std::shared_ptr<std::latch> blockWorkers() {
    auto release = std::make_shared<std::latch>(1);
    auto started = std::make_shared<std::latch>(4);
    for (int i = 0; i < 4; ++i) {
        AudioEngine::submitTask([release, started]() {
            started->count_down();
            release->wait();
        });
    }
    started->wait();
    return release;
}

} // namespace qz::audiotest
