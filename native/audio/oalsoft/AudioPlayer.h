#pragma once

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "audio/oalsoft/AudioCache.h"

namespace qz {

// One started instance of a sound on one OpenAL source. A sound its cache decoded whole plays from the cache's
// buffer; a streamed one from three buffers of its own, which rotateBufferThread refills from its own decoder
// while the source plays. Made and deleted by the OpenAL implementation; stopped with destroy.
class AudioPlayer {
public:
    using FinishCallback = std::function<void(int, const std::string &)>;

    AudioPlayer();
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer &) = delete;
    AudioPlayer &operator=(const AudioPlayer &) = delete;

    // Starts the sound; called under the implementation's player-table lock, on a decode worker or the main thread.
    bool play2d();
    // Stops the sound and ends the streaming thread; idempotent. Main thread.
    void destroy();
    // For a streaming player: a new time for the streaming thread's next refill; false when destroyed or outside
    // 0..duration.
    bool seekStream(float time);
    bool setStreamLoop(bool loop);
    // AL_LOOPING of the source, remembered so that the source goes back to its pool not looping.
    void setSourceLooping(bool loop);

    AudioCache *_audioCache{nullptr}; // not owned; outlives the player
    std::atomic<float> _volume{1.0F};
    std::atomic<bool> _loop{false};
    FinishCallback _finishCallback; // main thread only
    std::atomic<bool> _isDestroyed{false};
    std::atomic<bool> _removeByAudioEngine{false};
    std::atomic<bool> _ready{false};
    ALuint _alSource{0};
    std::atomic<float> _currTime{0.0F};
    std::atomic<bool> _streamingSource{false};
    std::atomic<bool> _timeDirty{false};
    std::mutex _play2dMutex; // held by play2d throughout; the implementation stores a time before the start under it
    const uint32_t _id;

private:
    void rotateBufferThread(uint32_t offsetFrame);

    ALuint _bufferIds[AudioCache::QUEUEBUFFER_NUM]{};
    std::thread _rotateBufferThread;
    std::condition_variable _sleepCondition;
    std::mutex _sleepMutex;
    std::atomic<bool> _isRotateThreadExited{false};
    std::atomic<bool> _sourceLooping{false};
};

} // namespace qz
