#pragma once

#include <AL/al.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qz {

class AudioDecoder;

// What the engine keeps of one sound file: its format and duration, and either the whole decoded sound in one
// OpenAL buffer (decoded PCM of at most one mebibyte) or the first three 0.1-second queue buffers of a sound that
// its players stream. Made and owned by the OpenAL implementation, one per path; its readDataTask runs on an audio
// worker. Players started before the decoding ended wait as play callbacks, preloads as load callbacks.
class AudioCache {
public:
    enum class State : int32_t {
        IDLE = 0,
        LOADING = 1,
        READY = 2,
        FAILED = 3,
    };

    static constexpr uint32_t WHOLE_DECODE_LIMIT_BYTES = 0x100000;
    static constexpr int QUEUEBUFFER_NUM = 3;
    static constexpr float QUEUEBUFFER_TIME_STEP = 0.1F;
    static constexpr ALuint INVALID_AL_BUFFER_ID = 0xFFFFFFFF;

    AudioCache();
    ~AudioCache(); // main thread; waits for a running read task
    AudioCache(const AudioCache &) = delete;
    AudioCache &operator=(const AudioCache &) = delete;

    // Decodes the file. Runs on an audio worker; the argument is not used.
    void readDataTask(uint32_t selfId);
    // Any thread: queued while the decoding is pending, else called at once on this thread.
    void queuePlayCallback(const std::function<void()> &callback);
    // Main thread: queued while the decoding is pending, else called at once with the outcome.
    void queueLoadCallback(const std::function<void(bool)> &callback);

    State getState() const { return _state.load(std::memory_order_acquire); }
    bool isLoadingFinished() const { return _isLoadingFinished.load(std::memory_order_acquire); }
    // Set instead of decoding when the task finds the cache destroyed, or when its queued task was dropped.
    void markReadTaskSkipped() { _isSkipReadDataTask.store(true, std::memory_order_release); }

    // Written by the read task before the final state is published; read afterwards.
    ALenum _format{-1};
    uint32_t _sampleRate{0};
    float _duration{0.0F};
    uint32_t _totalFrames{0};
    uint32_t _framesRead{0};
    uint32_t _bytesPerFrame{0};
    bool _isStreaming{false};
    uint32_t _channelCount{1};
    ALuint _alBufferId{INVALID_AL_BUFFER_ID};
    char *_pcmData{nullptr};
    char *_queBuffers[QUEUEBUFFER_NUM]{};
    int32_t _queBufferSize[QUEUEBUFFER_NUM]{};
    uint32_t _queBufferFrames{0};

    // Shared with the queued read task and the posted load-callback runs, which test it after the cache is gone.
    std::shared_ptr<std::atomic<bool>> _isDestroyed;
    std::string _fileFullPath; // set by the implementation right after construction
    const uint32_t _id;

private:
    void readFrom(AudioDecoder *decoder, bool &generatedBuffer);
    void decodeWhole(AudioDecoder *decoder, bool &generatedBuffer);
    void postLoadCallbacks();
    void setState(State state) { _state.store(state, std::memory_order_release); }

    std::mutex _playCallbackMutex;
    std::vector<std::function<void()>> _playCallbacks;
    std::vector<std::function<void(bool)>> _loadCallbacks; // main thread only
    std::mutex _readDataTaskMutex;
    std::atomic<State> _state{State::IDLE};
    std::atomic<bool> _isLoadingFinished{false};
    std::atomic<bool> _isSkipReadDataTask{false};
};

// Hands decoded 16-bit frames to an OpenAL buffer of the cache's mono or stereo format. Frames of more than two
// channels are mixed down to stereo first (WAV channel order: left and right sides averaged, the centre in both,
// the low-frequency channel left out), since the buffer formats in use have at most two.
void uploadPcmToBuffer(ALuint buffer, ALenum format, const char *data, uint32_t frames, uint32_t bytesPerFrame,
                       uint32_t channelCount, uint32_t sampleRate);

} // namespace qz
