#include "audio/oalsoft/AudioEngine-soft.h"

#include <AL/alc.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "audio/AudioEngine.h"
#include "audio/common/decoder/AudioDecoderFactory.h"
#include "audio/oalsoft/AudioPlayer.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"

namespace qz {

namespace {

// One output device and context per process.
ALCdevice *alDevice = nullptr;
ALCcontext *alContext = nullptr;

const char *const UPDATE_TIMER_KEY = "AudioEngine";

// The queued decode of one cache. A task the worker pool drops unrun (at AudioEngine::end) still tells its cache,
// whose destructor would otherwise wait for it for ever.
class ReadDataTask {
public:
    explicit ReadDataTask(AudioCache *cache) : _state(std::make_shared<Guard>(cache)) {}
    void operator()() const { _state->run(); }

private:
    struct Guard {
        explicit Guard(AudioCache *audioCache) : cache(audioCache), isDestroyed(audioCache->_isDestroyed) {}
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        ~Guard() {
            if (!ran.load()) cache->markReadTaskSkipped();
        }
        void run() {
            ran = true;
            if (isDestroyed->load()) {
                cache->markReadTaskSkipped();
                return;
            }
            cache->readDataTask(cache->_id);
        }
        AudioCache *cache;
        std::shared_ptr<std::atomic<bool>> isDestroyed;
        std::atomic<bool> ran{false};
    };
    std::shared_ptr<Guard> _state;
};

// The bytes of one channel of each frame, appended in frame order.
void appendChannel(std::vector<uint8_t> &out, const char *frames, uint32_t frameCount, uint32_t bytesPerFrame,
                   uint32_t channelID, uint32_t bytesPerSample) {
    for (uint32_t i = 0; i < frameCount; ++i) {
        const char *sample = frames + static_cast<size_t>(i) * bytesPerFrame + static_cast<size_t>(channelID) * bytesPerSample;
        out.insert(out.end(), sample, sample + bytesPerSample);
    }
}

// A decoder opened on the file a PCM query names, or null after the line that says why.
AudioDecoder *openDecoder(const char *url) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(url);
    if (fullPath.empty()) {
        QZ_LOGD("file %s does not exist or failed to load", url);
        return nullptr;
    }
    AudioDecoder *decoder = AudioDecoderFactory::createDecoder(fullPath);
    if (decoder == nullptr) {
        QZ_LOGD("decode %s failed, the file formate might not support", url);
        return nullptr;
    }
    if (!decoder->open(fullPath.c_str())) {
        QZ_LOGE_AT_SOURCE("[Audio Decoder] File open failed %s", url);
        AudioDecoderFactory::destroyDecoder(decoder);
        return nullptr;
    }
    return decoder;
}

// Writes the error OpenAL reports for an instance's call, if any, at DEBUG with the message's number; true when
// there was none.
bool noSourceError(int number, const char *function, int audioID, bool newline = false) {
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR) return true;
    QZ_LOGD("E/AudioEngine-OALSOFT (%d): %s: audio id = %d, error = %x%s", number, function, audioID, error,
            newline ? "\n" : "");
    return false;
}

} // namespace

AudioEngineImpl::AudioEngineImpl() = default;

AudioEngineImpl::~AudioEngineImpl() {
    if (auto scheduler = lockScheduler()) scheduler->unschedule(UPDATE_TIMER_KEY, this);
    if (alContext != nullptr) {
        alDeleteSources(MAX_AUDIOINSTANCES, _alSources);
        _audioCaches.clear();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(alContext);
        alContext = nullptr;
    }
    if (alDevice != nullptr) {
        alcCloseDevice(alDevice);
        alDevice = nullptr;
    }
    AudioDecoderFactory::shutdown();
}

bool AudioEngineImpl::init() {
    alDevice = alcOpenDevice(nullptr);
    if (alDevice == nullptr) return false;
    alGetError();
    alContext = alcCreateContext(alDevice, nullptr);
    alcMakeContextCurrent(alContext);
    alGenSources(MAX_AUDIOINSTANCES, _alSources);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        QZ_LOGE_AT_SOURCE("%s:generating sources failed! error = %x\n", "qz::AudioEngineImpl::init", error);
        return false;
    }
    _alSourceUsed.fill(false);
    _scheduler = getEngineScheduler();
    _mainThread = std::this_thread::get_id();
    QZ_LOGD("OpenAL was initialized successfully!");
    return true;
}

AudioPlayer *AudioEngineImpl::findPlayer(int audioID) const {
    auto it = _audioPlayers.find(audioID);
    return it == _audioPlayers.end() ? nullptr : it->second;
}

int AudioEngineImpl::play2d(const std::string &filePath, bool loop, float volume) {
    if (alDevice == nullptr) return AudioEngine::INVALID_AUDIO_ID;
    const auto freeSource = std::find(_alSourceUsed.begin(), _alSourceUsed.end(), false);
    if (freeSource == _alSourceUsed.end()) return AudioEngine::INVALID_AUDIO_ID;
    const auto sourceIndex = static_cast<size_t>(freeSource - _alSourceUsed.begin());

    auto *player = new AudioPlayer();
    player->_alSource = _alSources[sourceIndex];
    player->_loop = loop;
    player->_volume = volume;
    AudioCache *cache = preload(filePath, nullptr);
    player->_audioCache = cache;
    const int audioID = _currentAudioID;
    {
        std::lock_guard<std::mutex> lock(_threadMutex);
        _audioPlayers.emplace(audioID, player);
    }
    _alSourceUsed[sourceIndex] = true;

    const AudioCache::State state = cache->getState();
    if (state == AudioCache::State::READY || state == AudioCache::State::FAILED) {
        play2dImpl(cache, audioID); // final states never change: start at once, as the queue would
    } else {
        cache->queuePlayCallback([this, cache, audioID]() { play2dImpl(cache, audioID); });
    }

    if (_lazyInitLoop) {
        _lazyInitLoop = false;
        if (auto scheduler = lockScheduler()) {
            scheduler->schedule([this](float dt) { update(dt); }, this, UPDATE_INTERVAL_SECONDS, false, UPDATE_TIMER_KEY);
        }
    }
    return _currentAudioID++;
}

void AudioEngineImpl::play2dImpl(AudioCache *cache, int audioID) {
    // The cache is alive here: its callbacks run inside its own read task or inside queuePlayCallback.
    if (cache->_isDestroyed->load() || cache->getState() != AudioCache::State::READY) {
        QZ_LOGD("AudioEngineImpl::play2dImpl, cache was destroyed or not ready!");
        std::lock_guard<std::mutex> lock(_threadMutex);
        if (AudioPlayer *player = findPlayer(audioID)) player->_removeByAudioEngine = true;
        return;
    }
    std::lock_guard<std::mutex> lock(_threadMutex);
    AudioPlayer *player = findPlayer(audioID);
    if (player == nullptr || !player->play2d()) return;
    // Started inside play2d on the main thread: the caller records the instance as playing itself.
    if (std::this_thread::get_id() == _mainThread) return;
    if (auto scheduler = lockScheduler()) {
        std::weak_ptr<bool> alive = _alive;
        scheduler->postToEngineThread([this, alive, audioID]() {
            if (alive.expired()) return;
            AudioEngine::InstanceInfo *info = AudioEngine::findInstance(audioID);
            AudioPlayer *started = findPlayer(audioID);
            if (info == nullptr || started == nullptr) return;
            // A pause the game made after the start (this runs at a later tick) stands: marking that sound playing
            // would leave it silent for good, since resume only acts on paused instances. A pause made while the
            // file was decoding found nothing to pause, and the sound plays.
            ALint state = 0;
            alGetSourcei(started->_alSource, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING) info->state = AudioEngine::AudioState::PLAYING;
        });
    }
}

void AudioEngineImpl::setVolume(int audioID, float volume) {
    AudioPlayer *player = findPlayer(audioID);
    if (player == nullptr) return;
    player->_volume = volume;
    if (!player->_ready.load()) return; // a player that has not started takes the volume when it starts
    alSourcef(player->_alSource, AL_GAIN, volume);
    noSourceError(302, "qz::AudioEngineImpl::setVolume", audioID);
}

void AudioEngineImpl::setLoop(int audioID, bool loop) {
    AudioPlayer *player = findPlayer(audioID);
    if (player == nullptr) return;
    if (!player->_ready.load()) {
        player->_loop = loop;
        return;
    }
    if (player->_streamingSource.load()) {
        player->setStreamLoop(loop);
        return;
    }
    player->setSourceLooping(loop);
    noSourceError(325, "qz::AudioEngineImpl::setLoop", audioID);
}

bool AudioEngineImpl::pause(int audioID) {
    AudioPlayer *player = findPlayer(audioID);
    if (player == nullptr) return false;
    alSourcePause(player->_alSource);
    return noSourceError(343, "qz::AudioEngineImpl::pause", audioID, true);
}

bool AudioEngineImpl::resume(int audioID) {
    AudioPlayer *player = findPlayer(audioID);
    if (player == nullptr) return false;
    alSourcePlay(player->_alSource);
    return noSourceError(359, "qz::AudioEngineImpl::resume", audioID, true);
}

void AudioEngineImpl::stop(int audioID) {
    AudioPlayer *player = findPlayer(audioID);
    if (player == nullptr) return;
    player->destroy();
    update(0.0F);
}

void AudioEngineImpl::stopAll() {
    for (auto &entry : _audioPlayers) entry.second->destroy();
    update(0.0F);
}

float AudioEngineImpl::getDuration(int audioID) {
    AudioPlayer *player = findPlayer(audioID);
    if (player == nullptr) return 0.0F;
    if (!player->_ready.load()) return AudioEngine::TIME_UNKNOWN;
    return player->_audioCache->_duration;
}

float AudioEngineImpl::getDurationFromFile(const std::string &filePath) {
    auto it = _audioCaches.find(filePath);
    if (it == _audioCaches.end()) {
        preload(filePath, nullptr);
        return AudioEngine::TIME_UNKNOWN;
    }
    // The duration is written by the decoding; until it has succeeded it is not known.
    return it->second.getState() == AudioCache::State::READY ? it->second._duration : AudioEngine::TIME_UNKNOWN;
}

float AudioEngineImpl::getCurrentTime(int audioID) {
    AudioPlayer *player = findPlayer(audioID);
    if (player == nullptr || !player->_ready.load()) return 0.0F;
    if (player->_streamingSource.load()) return player->_currTime.load();
    float time = 0.0F;
    alGetSourcef(player->_alSource, AL_SEC_OFFSET, &time);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        QZ_LOGD("E/AudioEngine-OALSOFT (429): %s, audio id:%d,error code:%x", "qz::AudioEngineImpl::getCurrentTime", audioID,
                error);
    }
    return time;
}

bool AudioEngineImpl::setCurrentTime(int audioID, float time) {
    AudioPlayer *player = findPlayer(audioID);
    if (player == nullptr) return false;
    if (!player->_ready.load()) {
        std::lock_guard<std::mutex> lock(player->_play2dMutex);
        player->_currTime = time;
        player->_timeDirty = true;
        return false;
    }
    if (player->_streamingSource.load()) return player->seekStream(time);

    const AudioCache *cache = player->_audioCache;
    if (cache->_framesRead != cache->_totalFrames && static_cast<float>(cache->_sampleRate) * time > static_cast<float>(cache->_framesRead)) {
        QZ_LOGD("E/AudioEngine-OALSOFT (459): %s: audio id = %d", "qz::AudioEngineImpl::setCurrentTime", audioID);
        return false;
    }
    alSourcef(player->_alSource, AL_SEC_OFFSET, time);
    noSourceError(467, "qz::AudioEngineImpl::setCurrentTime", audioID);
    return true;
}

void AudioEngineImpl::setFinishCallback(int audioID, const std::function<void(int, const std::string &)> &callback) {
    if (AudioPlayer *player = findPlayer(audioID)) player->_finishCallback = callback;
}

AudioCache *AudioEngineImpl::preload(const std::string &filePath, const std::function<void(bool)> &callback) {
    AudioCache *cache = nullptr;
    auto it = _audioCaches.find(filePath);
    if (it == _audioCaches.end()) {
        cache = &_audioCaches.try_emplace(filePath).first->second;
        cache->_fileFullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
        AudioEngine::submitTask(ReadDataTask(cache));
    } else {
        cache = &it->second;
    }
    if (callback) cache->queueLoadCallback(callback);
    return cache;
}

void AudioEngineImpl::uncache(const std::string &filePath) { _audioCaches.erase(filePath); }

void AudioEngineImpl::uncacheAll() { _audioCaches.clear(); }

void AudioEngineImpl::update(float dt) {
    // A finish callback may start or stop instances, and stop runs this update again: walk a copy of the ids and
    // look each one up again.
    const std::weak_ptr<bool> alive = _alive;
    std::vector<int> audioIDs;
    audioIDs.swap(_updateIDs); // kept between updates for its storage; a nested update finds it empty
    audioIDs.clear();
    for (const auto &entry : _audioPlayers) audioIDs.push_back(entry.first);
    std::sort(audioIDs.begin(), audioIDs.end()); // instances that end together call back in the order they started

    for (int audioID : audioIDs) {
        AudioPlayer *player = findPlayer(audioID);
        if (player == nullptr) continue;
        const bool remove = player->_removeByAudioEngine.load();
        bool finished = false;
        if (!remove && player->_ready.load()) {
            ALint sourceState = 0;
            alGetSourcei(player->_alSource, AL_SOURCE_STATE, &sourceState);
            finished = sourceState == AL_STOPPED;
        }
        if (!remove && !finished) continue;

        AudioEngine::FinishCallback finishCallback;
        std::string filePath;
        if (finished && player->_finishCallback) {
            finishCallback = std::move(player->_finishCallback);
            if (const AudioEngine::InstanceInfo *info = AudioEngine::findInstance(audioID); info && info->filePath) {
                filePath = *info->filePath;
            }
        }
        AudioEngine::forgetInstance(audioID);
        {
            std::lock_guard<std::mutex> lock(_threadMutex);
            _audioPlayers.erase(audioID);
        }
        const ALuint source = player->_alSource;
        // Deleted before the callback runs: the callback may uncache the file, and the player reads its cache.
        delete player;
        _alSourceUsed[static_cast<size_t>(std::find(std::begin(_alSources), std::end(_alSources), source) - std::begin(_alSources))] = false;
        if (finishCallback) {
            finishCallback(audioID, filePath);
            // The callback may have ended the engine, which deleted this object: nothing of it may be touched.
            if (alive.expired()) return;
        }
    }

    if (_updateIDs.capacity() < audioIDs.capacity()) _updateIDs.swap(audioIDs);

    // The timer's own update ends the polling once no player is left. An update run directly (by stop or stopAll)
    // leaves the timer for that next tick, so that sounds started and stopped in quick succession do not schedule
    // and remove the timer each time.
    if (_audioPlayers.empty() && dt > 0.0F) {
        _lazyInitLoop = true;
        if (auto scheduler = lockScheduler()) scheduler->unschedule(UPDATE_TIMER_KEY, this);
    }
}

std::vector<uint8_t> AudioEngineImpl::getOriginalPCMBuffer(const char *url, uint32_t channelID) {
    std::vector<uint8_t> pcm;
    auto it = _audioCaches.find(url);
    if (it != _audioCaches.end() && it->second.getState() == AudioCache::State::READY && !it->second._isStreaming) {
        const AudioCache &cache = it->second;
        if (channelID >= cache._channelCount) {
            QZ_LOGE_AT_SOURCE("channelID invalid, total channel count is %d but %d is required", cache._channelCount, channelID);
            return {};
        }
        const uint32_t bytesPerSample = cache._bytesPerFrame / cache._channelCount;
        pcm.reserve(static_cast<size_t>(bytesPerSample) * cache._totalFrames);
        appendChannel(pcm, cache._pcmData, cache._totalFrames, cache._bytesPerFrame, channelID, bytesPerSample);
        return pcm;
    }

    AudioDecoder *decoder = openDecoder(url);
    if (decoder == nullptr) return {};
    do {
        const PCMHeader header = decoder->getPCMHeader();
        if (channelID >= header.channelCount) {
            QZ_LOGE_AT_SOURCE("channelID invalid, total channel count is %d but %d is required", header.channelCount, channelID);
            break;
        }
        const uint32_t bytesPerSample = header.bytesPerFrame / header.channelCount;
        // 0.3 s of frames per read, and at least one: a rate below 4 Hz would otherwise never advance.
        const uint32_t chunk = std::max(
            1U, std::min(static_cast<uint32_t>(static_cast<float>(header.sampleRate) * 0.1F * 3.0F), header.totalFrames));
        std::vector<char> scratch(static_cast<size_t>(chunk) * header.bytesPerFrame);
        pcm.reserve(static_cast<size_t>(bytesPerSample) * header.totalFrames);
        uint32_t remaining = header.totalFrames;
        while (remaining > 0) {
            const uint32_t frames = std::min(remaining, chunk);
            decoder->readFramesPadded(frames, scratch.data());
            appendChannel(pcm, scratch.data(), frames, header.bytesPerFrame, channelID, bytesPerSample);
            remaining -= frames;
        }
    } while (false);
    AudioDecoderFactory::destroyDecoder(decoder);
    return pcm;
}

PCMHeader AudioEngineImpl::getPCMHeader(const char *url) {
    auto it = _audioCaches.find(url);
    if (it != _audioCaches.end() && it->second.getState() == AudioCache::State::READY) {
        QZ_LOGD("file %s found in cache, load header directly", url);
        const AudioCache &cache = it->second;
        PCMHeader header;
        header.totalFrames = cache._totalFrames;
        header.bytesPerFrame = cache._bytesPerFrame;
        header.sampleRate = cache._sampleRate;
        header.channelCount = cache._channelCount;
        header.audioFormat = static_cast<uint32_t>(AudioSampleFormat::SIGNED_16);
        return header;
    }
    AudioDecoder *decoder = openDecoder(url);
    if (decoder == nullptr) return {};
    const PCMHeader header = decoder->getPCMHeader();
    AudioDecoderFactory::destroyDecoder(decoder);
    return header;
}

} // namespace qz
