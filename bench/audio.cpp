// Main-thread cost of starting and stopping a sound: AudioEngine::play2d plus stop of a cached 1 s sound against
// the bare OpenAL calls that do the same on one pre-made source and buffer. Both run in one process on the wave
// backend (the alsoft.conf beside the executable mixes into /dev/null in real time), so the mixer thread is
// working while they are measured; the CPU times are the main thread's own.

#include <benchmark/benchmark.h>

#include <AL/al.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioEngine.h"
#include "base/Scheduler.h"
#include "platform/linux/FileUtils-linux.h"

namespace {

constexpr int RATE = 44100;

std::vector<int16_t> oneSecondOfTone() {
    std::vector<int16_t> samples(static_cast<size_t>(RATE) * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        const auto value = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / RATE));
        samples[i * 2] = value;
        samples[i * 2 + 1] = value;
    }
    return samples;
}

void put32(std::string &out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The engine with its scheduler, a 1 s stereo sound below a scratch root, decoded into its cache.
struct Setup {
    Setup() {
        char pattern[] = "/tmp/qz-bench-audio-XXXXXX";
        folder = mkdtemp(pattern);
        const std::vector<int16_t> samples = oneSecondOfTone();
        std::string wav = "RIFF";
        put32(wav, static_cast<uint32_t>(36 + samples.size() * 2));
        wav += "WAVEfmt ";
        put32(wav, 16);
        put32(wav, 1 | (2 << 16));
        put32(wav, RATE);
        put32(wav, RATE * 4);
        put32(wav, 4 | (16 << 16));
        wav += "data";
        put32(wav, static_cast<uint32_t>(samples.size() * 2));
        wav.append(reinterpret_cast<const char *>(samples.data()), samples.size() * 2);
        FILE *file = fopen((folder + "/bench.wav").c_str(), "wb");
        fwrite(wav.data(), 1, wav.size(), file);
        fclose(file);

        files = qz::FileUtilsLinux::createInstance();
        files->setDefaultResourceRootPath(folder + "/");
        scheduler = std::make_shared<qz::Scheduler>();
        std::weak_ptr<qz::Scheduler> weak = scheduler;
        qz::setEngineSchedulerProvider([weak]() { return weak.lock(); });
        ready = qz::AudioEngine::lazyInit();
        bool loaded = false;
        qz::AudioEngine::preload("bench.wav", [&loaded](bool ok) { loaded = ok; });
        for (int i = 0; i < 500 && !loaded; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            scheduler->update(0.002F);
        }
        ready = ready && loaded;
    }
    ~Setup() {
        qz::AudioEngine::end();
        qz::setEngineSchedulerProvider(nullptr);
        remove((folder + "/bench.wav").c_str());
        rmdir(folder.c_str());
    }

    std::string folder;
    qz::FileUtils *files{nullptr};
    std::shared_ptr<qz::Scheduler> scheduler;
    bool ready{false};
};

Setup &setup() {
    static Setup instance;
    return instance;
}

void BM_EnginePlay2dAndStop(benchmark::State &state) {
    if (!setup().ready) {
        state.SkipWithError("no audio device (is alsoft.conf beside the executable?)");
        return;
    }
    for (auto _ : state) {
        const int audioID = qz::AudioEngine::play2d("bench.wav");
        qz::AudioEngine::stop(audioID);
        benchmark::DoNotOptimize(audioID);
    }
}
BENCHMARK(BM_EnginePlay2dAndStop);

void BM_BareOpenALPlayAndStop(benchmark::State &state) {
    if (!setup().ready) {
        state.SkipWithError("no audio device (is alsoft.conf beside the executable?)");
        return;
    }
    const std::vector<int16_t> samples = oneSecondOfTone();
    ALuint source = 0;
    ALuint buffer = 0;
    alGenSources(1, &source);
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_STEREO16, samples.data(), static_cast<ALsizei>(samples.size() * 2), RATE);
    for (auto _ : state) {
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcef(source, AL_GAIN, 1.0F);
        alSourcePlay(source);
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
    }
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
}
BENCHMARK(BM_BareOpenALPlayAndStop);

} // namespace

BENCHMARK_MAIN();
