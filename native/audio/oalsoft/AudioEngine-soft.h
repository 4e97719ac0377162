#pragma once

#include <AL/al.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "audio/common/decoder/AudioDecoder.h"
#include "audio/oalsoft/AudioCache.h"
#include "base/RefCounted.h"

namespace qz {

class AudioPlayer;
class Scheduler;

// The sound work behind the static AudioEngine: the default OpenAL device and context, a pool of 32 sources, one
// cache per path and one player per started instance, polled every 0.05 s on the engine's scheduler to find the
// instances that ended. Main thread, except play2dImpl (see there). At most one exists at a time.
class AudioEngineImpl : public RefCounted {
public:
    static constexpr int MAX_AUDIOINSTANCES = 32;
    static constexpr float UPDATE_INTERVAL_SECONDS = 0.05F;

    AudioEngineImpl();
    ~AudioEngineImpl() override;

    // Opens the device and makes the sources; false (silently) without an output device.
    bool init();
    int play2d(const std::string &filePath, bool loop, float volume);
    // The delayed start of one player: on the decode worker that finished the cache, or on the main thread when
    // the cache had finished already.
    void play2dImpl(AudioCache *cache, int audioID);
    void setVolume(int audioID, float volume);
    void setLoop(int audioID, bool loop);
    bool pause(int audioID);
    bool resume(int audioID);
    void stop(int audioID);
    void stopAll();
    float getDuration(int audioID);
    float getDurationFromFile(const std::string &filePath);
    float getCurrentTime(int audioID);
    bool setCurrentTime(int audioID, float time);
    void setFinishCallback(int audioID, const std::function<void(int, const std::string &)> &callback);
    void uncache(const std::string &filePath);
    void uncacheAll();
    AudioCache *preload(const std::string &filePath, const std::function<void(bool)> &callback);
    // The timer's body (dt > 0), also run directly with 0 by stop and stopAll.
    void update(float dt);

    std::vector<uint8_t> getOriginalPCMBuffer(const char *url, uint32_t channelID);
    PCMHeader getPCMHeader(const char *url);

private:
    AudioPlayer *findPlayer(int audioID) const;
    std::shared_ptr<Scheduler> lockScheduler() const { return _scheduler.lock(); }

    ALuint _alSources[MAX_AUDIOINSTANCES]{};
    std::array<bool, MAX_AUDIOINSTANCES> _alSourceUsed{}; // by index into _alSources
    std::unordered_map<std::string, AudioCache> _audioCaches;
    std::unordered_map<int, AudioPlayer *> _audioPlayers; // owned; changed on the main thread only
    std::mutex _threadMutex;                              // guards _audioPlayers against the decode workers
    bool _lazyInitLoop{true};                             // the update timer is not scheduled
    std::vector<int> _updateIDs;                          // storage for the ids an update walks
    int _currentAudioID{0};
    std::weak_ptr<Scheduler> _scheduler;
    std::shared_ptr<bool> _alive{std::make_shared<bool>(true)}; // functions posted to the main thread test it
    std::thread::id _mainThread;                                 // the thread init ran on
};

} // namespace qz
