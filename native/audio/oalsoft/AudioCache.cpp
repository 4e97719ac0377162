/*
 * Loads one sound for OpenAL playback. readDataTask opens a decoder and readFrom then chooses by
 * decoded size: a small sound is decoded whole into _pcmData and an AL buffer, a larger one gets
 * only its first queue buffers filled. The state moves from LOADING to READY or FAILED, after
 * which play callbacks run on the loading thread and load callbacks are posted to the engine
 * thread. The destructor waits for the load, and the shared _isDestroyed flag stops decoding and
 * posted work early.
 */
#include "audio/oalsoft/AudioCache.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "audio/common/decoder/AudioDecoder.h"
#include "audio/common/decoder/AudioDecoderFactory.h"
#include "base/Log.h"
#include "base/Scheduler.h"

namespace qz {

namespace {

std::atomic<uint32_t> nextCacheId{1};

// Which side of a stereo mix each channel of a WAV layout feeds: -1 left, 1 right, 0 both, 2 none.
const int8_t *stereoSides(uint32_t channelCount) {
    static const int8_t quad[] = {-1, 1, -1, 1};
    // The third channel, the centre, feeds both sides; the fourth, the low-frequency channel in
    // WAV order, is left out.
    static const int8_t surround51[] = {-1, 1, 0, 2, -1, 1};
    static const int8_t surround71[] = {-1, 1, 0, 2, -1, 1, -1, 1};
    switch (channelCount) {
        case 4: return quad;
        case 6: return surround51;
        case 8: return surround71;
        // Mono and stereo have no table, which makes uploadPcmToBuffer pass their samples on
        // unmixed.
        default: return nullptr;
    }
}

} // namespace

void uploadPcmToBuffer(ALuint buffer, ALenum format, const char *data, uint32_t frames, uint32_t bytesPerFrame,
                       uint32_t channelCount, uint32_t sampleRate) {
    const int8_t *sides = stereoSides(channelCount);
    if (sides == nullptr || bytesPerFrame != channelCount * 2) {
        alBufferData(buffer, format, data, static_cast<ALsizei>(static_cast<size_t>(frames) * bytesPerFrame),
                     static_cast<ALsizei>(sampleRate));
        return;
    }
    int32_t leftCount = 0;
    int32_t rightCount = 0;
    for (uint32_t c = 0; c < channelCount; ++c) {
        // Counts the channels that feed each side: for six channels the left gets 0, 2 and 4 and
        // the right 1, 2 and 5, so both counts are 3.
        leftCount += (sides[c] == -1 || sides[c] == 0) ? 1 : 0;
        rightCount += (sides[c] == 1 || sides[c] == 0) ? 1 : 0;
    }
    std::vector<int16_t> stereo(static_cast<size_t>(frames) * 2);
    for (uint32_t f = 0; f < frames; ++f) {
        int32_t left = 0;
        int32_t right = 0;
        for (uint32_t c = 0; c < channelCount; ++c) {
            int16_t sample = 0;
            // Copied bytewise, since a char pointer promises no alignment for int16_t.
            memcpy(&sample, data + static_cast<size_t>(f) * bytesPerFrame + c * 2, 2);
            if (sides[c] == -1 || sides[c] == 0) left += sample;
            if (sides[c] == 1 || sides[c] == 0) right += sample;
        }
        // Dividing by the count keeps the result within 16 bits, however loud the channels are.
        // With six channels, a left of 3000, a centre of 6000 and a back left of 0 give 9000 / 3 =
        // 3000.
        stereo[static_cast<size_t>(f) * 2] = static_cast<int16_t>(left / leftCount);
        stereo[static_cast<size_t>(f) * 2 + 1] = static_cast<int16_t>(right / rightCount);
    }
    alBufferData(buffer, format, stereo.data(), static_cast<ALsizei>(stereo.size() * 2), static_cast<ALsizei>(sampleRate));
}

AudioCache::AudioCache()
: _isDestroyed(std::make_shared<std::atomic<bool>>(false)), _id(nextCacheId.fetch_add(1)) {}

AudioCache::~AudioCache() {
    // Set before waiting, so that a running decodeWhole leaves its loop early and load callbacks
    // already posted do nothing.
    _isDestroyed->store(true);
    // One of the two flags must get set or this never ends. The finished flag is raised while
    // readDataTask still holds its mutex, so taking that mutex afterwards makes sure the task has
    // let go of it before the members are destroyed.
    while (!_isLoadingFinished.load(std::memory_order_acquire) && !_isSkipReadDataTask.load(std::memory_order_acquire)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    { std::lock_guard<std::mutex> wait(_readDataTaskMutex); }

    // A streaming cache has neither _pcmData nor an AL buffer. In a state other than READY,
    // readDataTask has already dealt with the AL buffer, so just the samples are left to free.
    if (_pcmData != nullptr) {
        const State state = getState();
        if (state == State::READY) {
            if (_alBufferId != INVALID_AL_BUFFER_ID && alIsBuffer(_alBufferId)) {
                alDeleteBuffers(1, &_alBufferId);
                _alBufferId = INVALID_AL_BUFFER_ID;
            }
        } else {
            QZ_LOGD("W/AudioCache (86): AudioCache (%p), id=%u, buffer isn't ready, state=%d", static_cast<void *>(this),
                    _id, static_cast<int>(state));
        }
        free(_pcmData);
        _pcmData = nullptr;
    }
    if (_queBufferFrames != 0) {
        for (char *&buffer : _queBuffers) {
            free(buffer);
            buffer = nullptr;
        }
    }
}

// Holds _readDataTaskMutex for the whole load. The order at the end matters: the final state is
// set first, then the callbacks are handled, and the finished flag comes last because the
// destructor may proceed once it sees it.
void AudioCache::readDataTask(uint32_t /*selfId*/) {
    std::lock_guard<std::mutex> readLock(_readDataTaskMutex);
    setState(State::LOADING);

    AudioDecoder *decoder = AudioDecoderFactory::createDecoder(_fileFullPath);
    bool generatedBuffer = false;
    if (decoder != nullptr && decoder->open(_fileFullPath.c_str())) readFrom(decoder, generatedBuffer);

    if (decoder != nullptr) {
        decoder->close();
        AudioDecoderFactory::destroyDecoder(decoder);
    }
    // readFrom reports success only through the state, so anything but READY here is a failure.
    // generatedBuffer tells whether this load created an AL buffer that must be deleted.
    if (getState() != State::READY) {
        setState(State::FAILED);
        if (generatedBuffer && _alBufferId != INVALID_AL_BUFFER_ID && alIsBuffer(_alBufferId)) {
            alDeleteBuffers(1, &_alBufferId);
        }
        _alBufferId = INVALID_AL_BUFFER_ID;
    }

    {
        // queuePlayCallback reads the state under this same mutex, and the state is already final.
        // A callback is therefore either in the list before this loop or called at once by
        // queuePlayCallback, and none is left waiting. The mutex is not recursive, so a callback
        // must not queue another one on the same cache.
        std::lock_guard<std::mutex> lock(_playCallbackMutex);
        for (auto &callback : _playCallbacks) callback();
        _playCallbacks.clear();
    }
    postLoadCallbacks();
    // The release store pairs with the acquire load in the destructor, which then sees everything
    // this thread wrote.
    _isLoadingFinished.store(true, std::memory_order_release);
}

// Takes the sound's figures from the open decoder, then queues its first buffers when it streams or decodes it
// whole; READY on success, the state left as it is on failure.
void AudioCache::readFrom(AudioDecoder *decoder, bool &generatedBuffer) {
    const uint32_t originalTotalFrames = decoder->getTotalFrames();
    const uint32_t bytesPerFrame = decoder->getBytesPerFrame();
    const uint32_t sampleRate = decoder->getSampleRate();
    const uint32_t channelCount = decoder->getChannelCount();
    // In 64 bits: a damaged header's frame count must not wrap into a small block the reads then overrun.
    const uint64_t dataSize = static_cast<uint64_t>(originalTotalFrames) * bytesPerFrame;

    _sampleRate = sampleRate;
    _bytesPerFrame = bytesPerFrame;
    _channelCount = channelCount;
    // Layouts of 4, 6 and 8 channels count as stereo because uploadPcmToBuffer mixes them down to
    // two.
    _format = channelCount > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    _duration = static_cast<float>(originalTotalFrames) / static_cast<float>(sampleRate);
    _totalFrames = originalTotalFrames;

    if (dataSize <= WHOLE_DECODE_LIMIT_BYTES) {
        decodeWhole(decoder, generatedBuffer);
        return;
    }
    _isStreaming = true;
    _queBufferFrames = static_cast<uint32_t>(static_cast<float>(sampleRate) * QUEUEBUFFER_TIME_STEP);
    // The product is truncated, so a sample rate too low for one frame per step gives 0 and the
    // load fails.
    if (_queBufferFrames == 0) {
        QZ_LOGD("(_queBufferFrames == 0) failed, message: _queBufferFrames == 0");
        return;
    }
    const size_t queBufferBytes = static_cast<size_t>(_queBufferFrames) * bytesPerFrame;
    for (int index = 0; index < QUEUEBUFFER_NUM; ++index) {
        _queBuffers[index] = static_cast<char *>(malloc(queBufferBytes));
        _queBufferSize[index] = static_cast<int32_t>(queBufferBytes);
        // Each read continues where the last one stopped, so the buffers hold the opening of the
        // sound in order.
        decoder->readFramesPadded(_queBufferFrames, _queBuffers[index]);
    }
    setState(State::READY);
}

// Decodes the whole sound into one buffer. Frames past the count the header gives are kept at the end; frames the
// header promises and the file lacks are silence.
void AudioCache::decodeWhole(AudioDecoder *decoder, bool &generatedBuffer) {
    const uint32_t originalTotalFrames = _totalFrames;
    const uint32_t bytesPerFrame = _bytesPerFrame;
    const uint32_t sampleRate = _sampleRate;
    uint64_t dataSize = static_cast<uint64_t>(originalTotalFrames) * bytesPerFrame;
    // About 0.3 seconds of sound, but no more than the sound has: 13230 frames at 44100 Hz, or
    // 5000 for a sound of 5000 frames.
    const uint32_t readChunk =
        std::min(static_cast<uint32_t>(static_cast<float>(sampleRate) * 0.1F * 3.0F), originalTotalFrames);
    uint32_t totalFrames = originalTotalFrames;
    std::vector<char> extraBytes;
    uint32_t extraFrames = 0;
    // Looks for frames beyond the declared end. A failed seek merely skips this search, and a WAV
    // returns 0 frames there, so its loop ends at once.
    if (readChunk > 0 && decoder->seek(totalFrames)) {
        std::vector<char> scratch(static_cast<size_t>(readChunk) * bytesPerFrame);
        for (;;) {
            const uint32_t frames = decoder->readFrames(readChunk, scratch.data());
            if (frames == 0) break;
            extraBytes.insert(extraBytes.end(), scratch.data(), scratch.data() + static_cast<size_t>(frames) * bytesPerFrame);
            extraFrames += frames;
        }
        if (extraFrames > 0) {
            totalFrames += extraFrames;
            _totalFrames = totalFrames;
            dataSize = static_cast<uint64_t>(totalFrames) * bytesPerFrame;
        }
    }
    // The search above moved the read position, so the main decode has to start from a rewind;
    // without it the load fails.
    if (!decoder->seek(0)) {
        QZ_LOGD("(!decoder->seek(0)) failed, message: AudioDecoder::seek(0) failed!");
        return;
    }
    // The extra byte keeps the size above zero, as calloc may return null for a size of 0 and an
    // empty sound would look like a failed allocation.
    _pcmData = static_cast<char *>(calloc(static_cast<size_t>(dataSize) + 1, 1));
    if (_pcmData == nullptr) return;
    if (!extraBytes.empty()) {
        // The extra frames take the tail of the block. With 1000 declared frames, 50 extra and 4
        // bytes per frame, dataSize is 4200 and they start at byte 4000.
        memcpy(_pcmData + (dataSize - extraBytes.size()), extraBytes.data(), extraBytes.size());
    }

    alGenBuffers(1, &_alBufferId);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        QZ_LOGD("E/AudioCache (175): %s: attaching audio to buffer fail: %x", "qz::AudioCache::readDataTask", error);
        _alBufferId = INVALID_AL_BUFFER_ID;
        return;
    }
    generatedBuffer = true;

    // Returning here leaves the state at LOADING, so readDataTask marks the load FAILED and
    // deletes the AL buffer just made.
    if (_isDestroyed->load()) return;
    _framesRead = decoder->readFramesPadded(std::min(totalFrames, readChunk), _pcmData);
    uint32_t remainingFrames = totalFrames - _framesRead;
    while (!_isDestroyed->load() && _framesRead < originalTotalFrames) {
        uint32_t frames = std::min(remainingFrames, readChunk);
        // Stops at the declared end, beyond which the extra frames already lie. With 1000
        // declared, 50 extra and 900 read, 150 remain but only 100 are requested.
        frames = std::min(frames, originalTotalFrames - _framesRead);
        if (frames == 0) break;
        frames = decoder->readFrames(frames, _pcmData + static_cast<size_t>(_framesRead) * bytesPerFrame);
        if (frames == 0) break;
        _framesRead += frames;
        remainingFrames -= std::min(frames, remainingFrames);
    }
    if (_isDestroyed->load()) return;
    if (_framesRead < originalTotalFrames) {
        const size_t from = static_cast<size_t>(_framesRead) * bytesPerFrame;
        memset(_pcmData + from, 0, static_cast<size_t>(dataSize) - from);
    }
    _framesRead += extraFrames;
    uploadPcmToBuffer(_alBufferId, _format, _pcmData, totalFrames, bytesPerFrame, _channelCount, sampleRate);
    // Set only after the upload, because from now on queuePlayCallback calls its callbacks at once
    // and they may use the buffer.
    setState(State::READY);
}

void AudioCache::queuePlayCallback(const std::function<void()> &callback) {
    std::lock_guard<std::mutex> lock(_playCallbackMutex);
    switch (getState()) {
        case State::IDLE:
        case State::LOADING: _playCallbacks.push_back(callback); break;
        case State::READY:
        case State::FAILED: callback(); break;
        default: QZ_LOGD("E/AudioCache (278): Invalid state: %d", static_cast<int>(getState())); break;
    }
}

// _loadCallbacks has no lock; it is emptied on the engine thread, so this must be called there
// too. A callback added during LOADING is still found, since the state becomes final before the
// emptying function is posted.
void AudioCache::queueLoadCallback(const std::function<void(bool)> &callback) {
    switch (getState()) {
        case State::IDLE:
        case State::LOADING: _loadCallbacks.push_back(callback); break;
        case State::READY: callback(true); break;
        case State::FAILED: callback(false); break;
        default: QZ_LOGD("E/AudioCache (308): Invalid state: %d", static_cast<int>(getState())); break;
    }
}

// Without a scheduler, or once the cache is being destroyed, the load callbacks are not called.
void AudioCache::postLoadCallbacks() {
    if (_isDestroyed->load()) return;
    std::shared_ptr<Scheduler> scheduler = getEngineScheduler();
    if (!scheduler) return;
    // The copied pointer keeps the flag alive after the cache is gone, so the posted function can
    // test it before touching any member.
    std::shared_ptr<std::atomic<bool>> isDestroyed = _isDestroyed;
    scheduler->postToEngineThread([this, isDestroyed]() {
        if (isDestroyed->load()) return;
        // Moved out first: a callback may preload again and so reach this list.
        std::vector<std::function<void(bool)>> callbacks;
        callbacks.swap(_loadCallbacks);
        const bool success = getState() == State::READY;
        for (auto &callback : callbacks) callback(success);
    });
}

} // namespace qz
