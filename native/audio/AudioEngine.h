#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "audio/common/decoder/AudioDecoder.h"

namespace qz {

class AudioEngineImpl;

// Limits shared by the instances started with it. A script's own profile is copied by name into the engine's
// profile table at play2d; profiles handed out by the engine are its own records.
struct AudioProfile {
    std::string name;
    uint32_t maxInstances{0}; // instances registered at once; 0: no limit
    double minDelay{0.0};     // seconds between two starts; 0.0001 or less: no check
};

// The engine's audio interface: instance ids, the global and per-profile limits, the volume factor, the enable
// switch, pausing while the application is in the background, and the single OpenAL implementation that does the
// sound work, made on first use together with a pool of four decode workers. Everything here runs on the main
// thread; the workers only take tasks from the pool's queue.
class AudioEngine {
public:
    enum class AudioState : int32_t {
        INVALID = -1,
        STARTING = 0,
        PLAYING = 1,
        PAUSED = 2,
    };

    using FinishCallback = std::function<void(int audioID, const std::string &filePath)>;
    using PreloadCallback = std::function<void(bool success)>;
    // Told of a profile record just before the engine deletes it.
    using ProfileReleasedCallback = std::function<void(AudioProfile *profile)>;

    static constexpr int INVALID_AUDIO_ID = -1;
    static constexpr float TIME_UNKNOWN = -1.0F;
    static constexpr int MAX_INSTANCES_LIMIT = 32;

    static bool lazyInit();
    static void end();

    static int play2d(const std::string &filePath, bool loop = false, float volume = 1.0F,
                      const AudioProfile *profile = nullptr);
    static void setLoop(int audioID, bool loop);
    static bool isLoop(int audioID);
    static void setVolume(int audioID, float volume);
    static void setVolumeFactor(float factor);
    static float getVolume(int audioID);
    static void pause(int audioID);
    static void pauseAll();
    static void resume(int audioID);
    static void resumeAll();
    static void stop(int audioID);
    static void stopAll();
    static bool setCurrentTime(int audioID, float time);
    static float getCurrentTime(int audioID);
    static float getDuration(int audioID);
    static float getDurationFromFile(const std::string &filePath);
    static AudioState getState(int audioID);
    static void setFinishCallback(int audioID, const FinishCallback &callback);
    static int getMaxAudioInstance();
    static bool setMaxAudioInstance(int maxInstances);
    static void uncache(const std::string &filePath);
    static void uncacheAll();
    static AudioProfile *getProfile(int audioID);
    static AudioProfile *getProfile(const std::string &profileName);
    static AudioProfile *getDefaultProfile();
    static void preload(const std::string &filePath, const PreloadCallback &callback = nullptr);
    static int getPlayingAudioCount();
    static void setEnabled(bool isEnabled);
    static bool isEnabled();
    static std::vector<uint8_t> getOriginalPCMBuffer(const char *url, uint32_t channelID);
    static PCMHeader getPCMHeader(const char *url);

    // Views of profile records must be detached before `end` deletes the default profile; null: nobody to tell.
    static void setProfileReleasedCallback(const ProfileReleasedCallback &callback);

    // Used by the rest of the subsystem.
    static void submitTask(const std::function<void()> &task);
    static void forgetInstance(int audioID);

    struct ProfileState {
        AudioProfile profile; // first, so that a pointer to the state is one to its profile
        std::vector<int> audioIDs; // in the order of their start
        int64_t lastPlayTime{0}; // monotonic nanoseconds of the last start; 0 before the first
    };

    struct InstanceInfo {
        const std::string *filePath{nullptr}; // the key of the file-table entry
        ProfileState *profileState{nullptr};
        float volume{1.0F};
        bool loop{false};
        float duration{TIME_UNKNOWN};
        AudioState state{AudioState::STARTING};
    };

    // The implementation reads a record's path and sets its state after a delayed start; main thread.
    static InstanceInfo *findInstance(int audioID);

private:
    class WorkerPool {
    public:
        explicit WorkerPool(int threads);
        ~WorkerPool(); // stops the workers; tasks still queued are dropped unrun
        void addTask(const std::function<void()> &task);

    private:
        void workerLoop();

        std::vector<std::thread> _workers;
        std::deque<std::function<void()>> _tasks;
        std::mutex _queueMutex;
        std::condition_variable _taskCondition;
        bool _stop{false};
    };

    static std::unique_ptr<WorkerPool> &workerPool();
    // A playing instance paused, a paused one resumed; false when its state was another.
    static bool pauseInstance(int audioID, InstanceInfo &info);
    static bool resumeInstance(int audioID, InstanceInfo &info);
    static void onApplicationPause();
    static void onApplicationResume();
};

} // namespace qz
