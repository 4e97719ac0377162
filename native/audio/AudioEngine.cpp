/*
 * Starts, tracks and stops sounds by instance id. play2d checks the limits, lets the
 * implementation start the sound, then enters the new id in the id table, the path table and the
 * profile's id list. Later calls that take an id look it up first and do nothing, or answer a
 * default, when it is unknown. Ids are registered after lazyInit succeeded and are gone once end
 * has run, so a found id means the implementation pointer is set. Removing an instance must clear
 * all three places, which forgetInstance, stopAll and uncache each do. The tables have no lock.
 */
#include "audio/AudioEngine.h"

#include <algorithm>

#include "audio/oalsoft/AudioEngine-soft.h"
#include "base/Log.h"
#include "base/MonotonicClock.h"
#include "base/Scheduler.h"
#include "core/event/EngineEvents.h"
#include "platform/FileUtils.h"

namespace qz {

namespace {

constexpr int WORKER_THREADS = 4;
constexpr double MIN_DELAY_CHECKED = 0.0001;

bool enabled = true;
uint32_t maxInstances = AudioEngine::MAX_INSTANCES_LIMIT;
float volumeFactor = 1.0F;
// One record per registered instance, paused ones included; its size is what the global limit is
// checked against.
std::unordered_map<int, AudioEngine::InstanceInfo> audioIDInfoMap;
// The ids started from each path. InstanceInfo::filePath points at a key in here, which stays put
// because rehashing an unordered_map does not move its nodes; an entry may therefore be erased
// only together with its instances.
std::unordered_map<std::string, std::vector<int>> audioPathIDMap;
// Keyed by profile name. Entries are kept even across end, so the ProfileState pointers held by
// instance records stay valid.
std::unordered_map<std::string, AudioEngine::ProfileState> audioPathProfileHelperMap;
AudioEngine::ProfileState *defaultProfileHelper = nullptr;
AudioEngineImpl *audioEngineImpl = nullptr;
// Ids that onApplicationPause itself paused, waiting for onApplicationResume.
std::vector<int> breakAudioID;
AudioEngine::ProfileReleasedCallback profileReleasedCallback;

// The application's pause and resume reach the engine through these two listeners; their handlers are bound
// while an implementation exists, and the bus skips a listener without one.
event::Listener<EnterBackgroundEvent> applicationPauseListener;
event::Listener<EnterForegroundEvent> applicationResumeListener;

float clamp01(float value) { return value < 0.0F ? 0.0F : (value > 1.0F ? 1.0F : value); }

// Removes every occurrence, keeping the order of the others.
void removeId(std::vector<int> &ids, int audioID) { ids.erase(std::remove(ids.begin(), ids.end(), audioID), ids.end()); }

} // namespace

// A function-local static, since WorkerPool is a private nested class that a variable in the
// unnamed namespace could not name. Empty before the first lazyInit and after end.
std::unique_ptr<AudioEngine::WorkerPool> &AudioEngine::workerPool() {
    static std::unique_ptr<WorkerPool> pool;
    return pool;
}

AudioEngine::WorkerPool::WorkerPool(int threads) {
    _workers.reserve(static_cast<size_t>(threads));
    // The threads start in the constructor body, when the queue, mutex, condition and stop flag
    // already exist, so a worker may use them at once.
    for (int index = 0; index < threads; ++index) _workers.emplace_back(&WorkerPool::workerLoop, this);
}

AudioEngine::WorkerPool::~WorkerPool() {
    {
        // The flag is set under the lock so that no worker can test it, find it false and then
        // miss the notification before it begins to wait.
        std::lock_guard<std::mutex> lock(_queueMutex);
        _stop = true;
    }
    _taskCondition.notify_all();
    for (auto &worker : _workers) worker.join();
    // Dropped unrun here: each read task marks its cache skipped as it goes, so that no cache waits for it.
    _tasks.clear();
}

// Tasks are taken in the order they were added, but with several workers they may finish in
// another.
void AudioEngine::WorkerPool::addTask(const std::function<void()> &task) {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _tasks.push_back(task);
    }
    _taskCondition.notify_one();
}

void AudioEngine::WorkerPool::workerLoop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            // Tested before the queue, so a stopping pool takes no further task, however many are
            // waiting.
            if (_stop) return;
            if (_tasks.empty()) {
                // A wakeup proves nothing, as it may be spurious or another worker may have
                // emptied the queue; continue goes back to test both conditions again.
                _taskCondition.wait(lock);
                continue;
            }
            task = std::move(_tasks.front());
            _tasks.pop_front();
        }
        // Runs without the lock, so that other workers can take tasks and addTask does not block
        // meanwhile. An exception leaving the task would end the process, as nothing on this
        // thread catches it.
        task();
    }
}

// Cheap to call repeatedly: once the implementation and the pool exist it just answers true. A
// failed init leaves the pointer null and the listeners unbound.
bool AudioEngine::lazyInit() {
    if (audioEngineImpl == nullptr) {
        audioEngineImpl = new AudioEngineImpl();
        if (!audioEngineImpl->init()) {
            delete audioEngineImpl;
            audioEngineImpl = nullptr;
            // Every call tries again; the log says it once per process.
            static bool told = false;
            if (!told) {
                QZ_LOGE("AudioEngine: no sound device could be opened; sounds neither load nor play "
                        "(play2d answers -1, preload calls back with false)");
            }
            told = true;
            return false;
        }
        applicationPauseListener.bind(&AudioEngine::onApplicationPause);
        applicationResumeListener.bind(&AudioEngine::onApplicationResume);
    }
    if (!workerPool()) workerPool() = std::make_unique<WorkerPool>(WORKER_THREADS);
    return true;
}

// The order matters: stopAll needs the implementation, resetting the pool waits for tasks already
// running before the implementation is deleted, and the default profile goes last because instance
// records may point to it. The enable switch, volume factor and instance limit survive, so a later
// lazyInit continues with them.
void AudioEngine::end() {
    stopAll();
    workerPool().reset();
    delete audioEngineImpl;
    audioEngineImpl = nullptr;
    if (defaultProfileHelper != nullptr) {
        if (profileReleasedCallback) profileReleasedCallback(&defaultProfileHelper->profile);
        delete defaultProfileHelper;
        defaultProfileHelper = nullptr;
    }
    applicationPauseListener.reset();
    applicationResumeListener.reset();
}

int AudioEngine::play2d(const std::string &filePath, bool loop, float volume, const AudioProfile *profile) {
    if (!enabled || !lazyInit()) return INVALID_AUDIO_ID;
    const FileUtils *files = FileUtils::getInstance();
    if (files == nullptr) return INVALID_AUDIO_ID;
    if (!files->isFileExist(filePath)) {
        files->reportNotFound("AudioEngine::play2d", filePath);
        return INVALID_AUDIO_ID;
    }

    // Without a profile argument the default profile applies, but only if getDefaultProfile has
    // created it; otherwise the state is null and just the global limit counts.
    ProfileState *profileState = defaultProfileHelper;
    // The default profile is recognised by its address, not its name, and used in place. Any other
    // is copied into the entry for its name, so two profiles of one name share their id list and
    // last start time, and the latest limits replace the earlier ones.
    if (profile != nullptr && (defaultProfileHelper == nullptr || profile != &defaultProfileHelper->profile)) {
        profileState = &audioPathProfileHelperMap[profile->name];
        profileState->profile = *profile;
    }

    if (audioIDInfoMap.size() >= maxInstances) {
        QZ_LOGI("Fail to play %s cause by limited max instance of AudioEngine", filePath.c_str());
        return INVALID_AUDIO_ID;
    }
    if (profileState != nullptr) {
        const AudioProfile &limits = profileState->profile;
        if (limits.maxInstances != 0 && profileState->audioIDs.size() >= limits.maxInstances) {
            QZ_LOGI("Fail to play %s cause by limited max instance of AudioProfile", filePath.c_str());
            return INVALID_AUDIO_ID;
        }
        if (limits.minDelay > MIN_DELAY_CHECKED) {
            const int64_t now = monotonicNanoseconds();
            // Whole microseconds turned into seconds: 250,000,000 ns give 250,000 us, then 0.25 s.
            // A minDelay of 0.3 refuses that start, and so would one of exactly 0.25.
            const float elapsed = static_cast<float>((now - profileState->lastPlayTime) / 1000) / 1000000.0F;
            if (profileState->lastPlayTime != 0 && limits.minDelay >= elapsed) {
                QZ_LOGI("Fail to play %s cause by limited minimum delay", filePath.c_str());
                return INVALID_AUDIO_ID;
            }
        }
    }

    volume = clamp01(volume);
    // The instance starts at the volume the factor gives it, as later volume changes do.
    const int audioID = audioEngineImpl->play2d(filePath, loop, volume * volumeFactor);
    if (audioID == INVALID_AUDIO_ID) return INVALID_AUDIO_ID;

    // try_emplace keeps the list of a path that is already playing, so one file can have several
    // instances.
    auto pathEntry = audioPathIDMap.try_emplace(filePath).first;
    pathEntry->second.push_back(audioID);
    InstanceInfo &info = audioIDInfoMap[audioID];
    info = InstanceInfo{};
    // The volume is stored without the factor: 0.8 at a factor of 0.5 plays at 0.4, while
    // getVolume answers 0.8.
    info.volume = volume;
    info.loop = loop;
    info.filePath = &pathEntry->first;
    info.state = AudioState::PLAYING;

    if (profileState != nullptr) {
        // Set after a successful start only, so refused attempts do not prolong the delay.
        profileState->lastPlayTime = monotonicNanoseconds();
        profileState->audioIDs.push_back(audioID);
    }
    info.profileState = profileState;
    return audioID;
}

AudioEngine::InstanceInfo *AudioEngine::findInstance(int audioID) {
    auto it = audioIDInfoMap.find(audioID);
    return it == audioIDInfoMap.end() ? nullptr : &it->second;
}

void AudioEngine::setLoop(int audioID, bool loop) {
    InstanceInfo *info = findInstance(audioID);
    if (info == nullptr || info->loop == loop) return;
    audioEngineImpl->setLoop(audioID, loop);
    info->loop = loop;
}

bool AudioEngine::isLoop(int audioID) {
    if (InstanceInfo *info = findInstance(audioID)) return info->loop;
    QZ_LOGI("AudioEngine::isLoop-->The audio instance %d is non-existent", audioID);
    return false;
}

void AudioEngine::setVolume(int audioID, float volume) {
    InstanceInfo *info = findInstance(audioID);
    if (info == nullptr) return;
    volume = clamp01(volume);
    if (info->volume == volume) return;
    audioEngineImpl->setVolume(audioID, volume * volumeFactor);
    info->volume = volume;
}

// Rescales from the stored volumes rather than the current output, so lowering the factor to 0 and
// raising it again restores each instance's level.
void AudioEngine::setVolumeFactor(float factor) {
    volumeFactor = clamp01(factor);
    for (auto &[audioID, info] : audioIDInfoMap) audioEngineImpl->setVolume(audioID, volumeFactor * info.volume);
}

float AudioEngine::getVolume(int audioID) {
    if (InstanceInfo *info = findInstance(audioID)) return info->volume;
    QZ_LOGI("AudioEngine::getVolume-->The audio instance %d is non-existent", audioID);
    return 0.0F;
}

// The state check makes a repeated pause harmless, and the result tells onApplicationPause whether
// this call did the pausing.
bool AudioEngine::pauseInstance(int audioID, InstanceInfo &info) {
    if (info.state != AudioState::PLAYING) return false;
    audioEngineImpl->pause(audioID);
    info.state = AudioState::PAUSED;
    return true;
}

bool AudioEngine::resumeInstance(int audioID, InstanceInfo &info) {
    if (info.state != AudioState::PAUSED) return false;
    audioEngineImpl->resume(audioID);
    info.state = AudioState::PLAYING;
    return true;
}

void AudioEngine::pause(int audioID) {
    if (InstanceInfo *info = findInstance(audioID)) pauseInstance(audioID, *info);
}

void AudioEngine::pauseAll() {
    for (auto &[audioID, info] : audioIDInfoMap) pauseInstance(audioID, info);
}

void AudioEngine::resume(int audioID) {
    if (InstanceInfo *info = findInstance(audioID)) resumeInstance(audioID, *info);
}

void AudioEngine::resumeAll() {
    for (auto &[audioID, info] : audioIDInfoMap) resumeInstance(audioID, info);
}

void AudioEngine::onApplicationPause() {
    for (auto &[audioID, info] : audioIDInfoMap) {
        // Instances paused earlier by the caller are not recorded, so they stay paused when the
        // application returns.
        if (pauseInstance(audioID, info)) breakAudioID.push_back(audioID);
    }
}

void AudioEngine::onApplicationResume() {
    // Ids stopped in the meantime are no longer found, and resume ignores them.
    for (int audioID : breakAudioID) resume(audioID);
    breakAudioID.clear();
}

void AudioEngine::stop(int audioID) {
    if (findInstance(audioID) == nullptr) return;
    audioEngineImpl->stop(audioID);
    forgetInstance(audioID);
}

// Removes the records without touching the sound itself. An unknown id is ignored, so calling it
// twice for one instance is harmless. The path entry stays, perhaps with an empty list.
void AudioEngine::forgetInstance(int audioID) {
    auto it = audioIDInfoMap.find(audioID);
    if (it == audioIDInfoMap.end()) return;
    InstanceInfo &info = it->second;
    if (info.profileState != nullptr) removeId(info.profileState->audioIDs, audioID);
    if (info.filePath != nullptr) {
        auto pathEntry = audioPathIDMap.find(*info.filePath);
        if (pathEntry != audioPathIDMap.end()) removeId(pathEntry->second, audioID);
    }
    // Last, because info refers into this entry.
    audioIDInfoMap.erase(it);
}

void AudioEngine::stopAll() {
    if (audioEngineImpl == nullptr) return;
    audioEngineImpl->stopAll();
    for (auto &[audioID, info] : audioIDInfoMap) {
        // Profile states outlive the instances; ids left in their lists would go on counting
        // against the profile's maxInstances.
        if (info.profileState != nullptr) removeId(info.profileState->audioIDs, audioID);
    }
    audioPathIDMap.clear();
    audioIDInfoMap.clear();
}

void AudioEngine::uncache(const std::string &filePath) {
    auto pathEntry = audioPathIDMap.find(filePath);
    if (pathEntry != audioPathIDMap.end()) {
        // A copy, so the loop stays valid even if the table's own list shrinks while an instance
        // is being stopped.
        const std::vector<int> ids = pathEntry->second;
        for (int audioID : ids) {
            audioEngineImpl->stop(audioID);
            auto it = audioIDInfoMap.find(audioID);
            if (it == audioIDInfoMap.end()) continue;
            if (it->second.profileState != nullptr) removeId(it->second.profileState->audioIDs, audioID);
            audioIDInfoMap.erase(it);
        }
        // After the loop, since the records erased there point at this entry's key.
        audioPathIDMap.erase(filePath);
    }
    if (audioEngineImpl != nullptr) audioEngineImpl->uncache(filePath);
}

void AudioEngine::uncacheAll() {
    if (audioEngineImpl == nullptr) return;
    stopAll();
    audioEngineImpl->uncacheAll();
}

bool AudioEngine::setCurrentTime(int audioID, float time) {
    InstanceInfo *info = findInstance(audioID);
    if (info == nullptr || info->state == AudioState::STARTING) return false;
    return audioEngineImpl->setCurrentTime(audioID, time);
}

float AudioEngine::getCurrentTime(int audioID) {
    InstanceInfo *info = findInstance(audioID);
    if (info == nullptr || info->state == AudioState::STARTING) return 0.0F;
    return audioEngineImpl->getCurrentTime(audioID);
}

float AudioEngine::getDuration(int audioID) {
    InstanceInfo *info = findInstance(audioID);
    if (info == nullptr || info->state == AudioState::STARTING) return TIME_UNKNOWN;
    // Asked once and then kept; an answer of TIME_UNKNOWN is not remembered as a result, so the
    // next call asks again.
    if (info->duration == TIME_UNKNOWN) info->duration = audioEngineImpl->getDuration(audioID);
    return info->duration;
}

float AudioEngine::getDurationFromFile(const std::string &filePath) {
    if (!lazyInit()) return TIME_UNKNOWN;
    return audioEngineImpl->getDurationFromFile(filePath);
}

AudioEngine::AudioState AudioEngine::getState(int audioID) {
    InstanceInfo *info = findInstance(audioID);
    return info == nullptr ? AudioState::INVALID : info->state;
}

void AudioEngine::setFinishCallback(int audioID, const FinishCallback &callback) {
    if (findInstance(audioID) == nullptr) return;
    audioEngineImpl->setFinishCallback(audioID, callback);
}

int AudioEngine::getMaxAudioInstance() { return static_cast<int>(maxInstances); }

bool AudioEngine::setMaxAudioInstance(int value) {
    // Accepts 1 to 32. Lowering the limit stops nothing: with 10 instances and a new limit of 4,
    // play2d refuses until fewer than 4 remain.
    if (value < 1 || value > MAX_INSTANCES_LIMIT) return false;
    maxInstances = static_cast<uint32_t>(value);
    return true;
}

AudioProfile *AudioEngine::getProfile(int audioID) {
    InstanceInfo *info = findInstance(audioID);
    return info == nullptr || info->profileState == nullptr ? nullptr : &info->profileState->profile;
}

AudioProfile *AudioEngine::getProfile(const std::string &profileName) {
    auto it = audioPathProfileHelperMap.find(profileName);
    return it == audioPathProfileHelperMap.end() ? nullptr : &it->second.profile;
}

// Created on first request. Instances started before that without a profile keep a null profile
// state and do not count towards its limits.
AudioProfile *AudioEngine::getDefaultProfile() {
    if (defaultProfileHelper == nullptr) defaultProfileHelper = new ProfileState();
    return &defaultProfileHelper->profile;
}

void AudioEngine::preload(const std::string &filePath, const PreloadCallback &callback) {
    if (!enabled) {
        if (callback) callback(false);
        return;
    }
    // Without a device nothing can load: the caller hears so at once rather than never.
    if (!lazyInit()) {
        if (callback) callback(false);
        return;
    }
    const FileUtils *files = FileUtils::getInstance();
    if (files == nullptr || !files->isFileExist(filePath)) {
        if (files != nullptr) files->reportNotFound("AudioEngine::preload", filePath);
        if (callback) callback(false);
        return;
    }
    audioEngineImpl->preload(filePath, callback);
}

// Counts registered instances, so paused ones are included.
int AudioEngine::getPlayingAudioCount() { return static_cast<int>(audioIDInfoMap.size()); }

void AudioEngine::setEnabled(bool isEnabled) {
    if (enabled == isEnabled) return;
    enabled = isEnabled;
    // The implementation and its workers are kept, so duration and PCM queries still work while
    // play2d and preload refuse.
    if (!enabled) stopAll();
}

bool AudioEngine::isEnabled() { return enabled; }

std::vector<uint8_t> AudioEngine::getOriginalPCMBuffer(const char *url, uint32_t channelID) {
    if (!lazyInit()) return {};
    return audioEngineImpl->getOriginalPCMBuffer(url, channelID);
}

PCMHeader AudioEngine::getPCMHeader(const char *url) {
    if (!lazyInit()) return {};
    return audioEngineImpl->getPCMHeader(url);
}

void AudioEngine::setProfileReleasedCallback(const ProfileReleasedCallback &callback) { profileReleasedCallback = callback; }

void AudioEngine::submitTask(const std::function<void()> &task) {
    // With no sound device there is no pool, and the task is dropped without being run.
    if (!lazyInit()) return;
    workerPool()->addTask(task);
}

} // namespace qz
