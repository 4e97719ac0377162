/*
 * Starts, feeds and stops playback on one OpenAL source. play2d takes the PCM its cache has ready:
 * a sound decoded whole is attached as a single buffer, while a streamed one is queued as several
 * small buffers and handed to rotateBufferThread. That thread reads further blocks from the file
 * and requeues them, taking seek and loop changes from atomics that seekStream and setStreamLoop
 * write. destroy raises _isDestroyed, waits out the decoding and any start in progress, joins the
 * thread and only then resets the source.
 */
#include "audio/oalsoft/AudioPlayer.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "audio/common/decoder/AudioDecoder.h"
#include "audio/common/decoder/AudioDecoderFactory.h"
#include "base/Log.h"

namespace qz {

namespace {

std::atomic<uint32_t> nextPlayerId{1};

void sleepMilliseconds(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

} // namespace

AudioPlayer::AudioPlayer() : _id(nextPlayerId.fetch_add(1)) {}

AudioPlayer::~AudioPlayer() {
    destroy();
    // destroy has detached the queue by now, which matters because OpenAL refuses to delete a
    // buffer still attached to a source. The flag stays false when generating the buffers failed,
    // so there is nothing to delete then.
    if (_streamingSource.load()) alDeleteBuffers(AudioCache::QUEUEBUFFER_NUM, _bufferIds);
}

void AudioPlayer::destroy() {
    if (_isDestroyed.exchange(true)) return;

    auto stopSource = [this]() {
        alSourceStop(_alSource);
        // Buffer 0 releases the whole queue at once, which OpenAL allows only on a source that
        // isn't playing, hence the stop first.
        alSourcei(_alSource, AL_BUFFER, 0);
        if (_sourceLooping.load()) setSourceLooping(false);
        _removeByAudioEngine = true;
        _ready = false;
    };
    if (_audioCache->getState() == AudioCache::State::IDLE) {
        QZ_LOGI("AudioPlayer::destroy, id=%u, cache isn't ready!", _id);
        stopSource();
        return;
    }
    // The delayed start runs at the end of the decoding; a start that sees the destroyed flag gives up.
    while (!_audioCache->isLoadingFinished()) sleepMilliseconds(5);
    { std::lock_guard<std::mutex> wait(_play2dMutex); }

    if (_streamingSource.load() && _rotateBufferThread.joinable()) {
        // A notification sent while the thread is refilling rather than waiting is lost, so it is
        // repeated until the thread reports its exit.
        while (!_isRotateThreadExited.load()) {
            _sleepCondition.notify_one();
            sleepMilliseconds(5);
        }
        _rotateBufferThread.join();
        QZ_LOGD("rotateBufferThread exited!");
    }
    stopSource();
}

bool AudioPlayer::play2d() {
    std::lock_guard<std::mutex> playLock(_play2dMutex);
    auto fail = [this]() {
        _removeByAudioEngine = true;
        return false;
    };
    if (_audioCache->getState() != AudioCache::State::READY) {
        QZ_LOGE_AT_SOURCE("alBuffer isn't ready for play!");
        return fail();
    }

    // A source comes back to the pool stopped, without a buffer, not looping and at the pitch it was made with
    // (nothing here changes it), so only the gain and a loop flag need setting.
    const bool streaming = _audioCache->_queBufferFrames != 0;
    alSourcef(_alSource, AL_GAIN, _volume.load());
    // AL_LOOPING would repeat the queued buffers instead of the file, so a streamed sound loops by
    // rewinding its decoder in rotateBufferThread.
    if (!streaming && _loop.load()) setSourceLooping(true);

    if (streaming) {
        if (_currTime.load() > _audioCache->_duration) _currTime = 0.0F;
        alGenBuffers(AudioCache::QUEUEBUFFER_NUM, _bufferIds);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            QZ_LOGD("E/AudioPlayer (169): %s:alGenBuffers error code:%x", "qz::AudioPlayer::play2d", error);
            return fail();
        }
        // The cache already holds the opening blocks, so the sound can start without waiting for
        // the streaming thread to open its decoder.
        for (int index = 0; index < AudioCache::QUEUEBUFFER_NUM; ++index) {
            uploadPcmToBuffer(_bufferIds[index], _audioCache->_format, _audioCache->_queBuffers[index],
                              _audioCache->_queBufferFrames, _audioCache->_bytesPerFrame, _audioCache->_channelCount,
                              _audioCache->_sampleRate);
        }
        _streamingSource = true;
    }

    {
        std::lock_guard<std::mutex> sleepLock(_sleepMutex);
        // destroy may have raised the flag while the buffers were being filled. Giving up here
        // leaves no thread running and no source playing; otherwise destroy, waiting on
        // _play2dMutex, finds the thread joinable afterwards.
        if (_isDestroyed.load()) return fail();
        if (_streamingSource.load()) {
            alSourceQueueBuffers(_alSource, AudioCache::QUEUEBUFFER_NUM, _bufferIds);
            // The offset puts the thread's decoder past the frames in the buffers just queued, so
            // its first refill doesn't play them again.
            _rotateBufferThread =
                std::thread(&AudioPlayer::rotateBufferThread, this, _audioCache->_queBufferFrames * AudioCache::QUEUEBUFFER_NUM + 1);
        } else {
            alSourcei(_alSource, AL_BUFFER, static_cast<ALint>(_audioCache->_alBufferId));
        }
        alSourcePlay(_alSource);
    }

    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        QZ_LOGD("E/AudioPlayer (196): %s:alSourcePlay error code:%x", "qz::AudioPlayer::play2d", error);
        return fail();
    }
    ALint state = 0;
    alGetSourcei(_alSource, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) {
        QZ_LOGD("E/AudioPlayer (204): state isn't playing, %d, %s, cache id=%u, player id=%u", state,
                _audioCache->_fileFullPath.c_str(), _audioCache->_id, _id);
        return fail();
    }
    _ready = true;
    return true;
}

// Polls the source and replaces each played buffer with the next decoded block, until destroy is
// called, a sound that doesn't loop runs out, or the decoder can't be opened.
void AudioPlayer::rotateBufferThread(uint32_t offsetFrame) {
    AudioDecoder *decoder = AudioDecoderFactory::createDecoder(_audioCache->_fileFullPath);
    std::vector<char> block;
    if (decoder != nullptr && decoder->open(_audioCache->_fileFullPath.c_str())) {
        const uint32_t framesPerRefill = _audioCache->_queBufferFrames;
        const uint32_t bytesPerFrame = decoder->getBytesPerFrame();
        const uint32_t sampleRate = decoder->getSampleRate();
        block.assign(static_cast<size_t>(framesPerRefill) * bytesPerFrame, 0);
        if (offsetFrame != 0) decoder->seek(offsetFrame);

        bool needToExitThread = false;
        while (!_isDestroyed.load()) {
            ALint sourceState = 0;
            alGetSourcei(_alSource, AL_SOURCE_STATE, &sourceState);
            if (sourceState == AL_PLAYING) {
                ALint processed = 0;
                alGetSourcei(_alSource, AL_BUFFERS_PROCESSED, &processed);
                while (processed > 0) {
                    --processed;
                    // The exchange consumes the request, so one seekStream call moves the decoder
                    // once. At 44100 Hz a time of 1.5 s becomes frame 66150, and _currTime keeps
                    // the requested value for this refill.
                    if (_timeDirty.exchange(false)) {
                        decoder->seek(static_cast<uint32_t>(static_cast<float>(sampleRate) * _currTime.load()));
                    } else {
                        float time = _currTime.load() + AudioCache::QUEUEBUFFER_TIME_STEP;
                        // With a duration of 10 s, a step to 10.02 becomes 0 for a looping sound
                        // and stays at 10 for one that doesn't loop.
                        if (time > _audioCache->_duration) time = _loop.load() ? 0.0F : _audioCache->_duration;
                        _currTime = time;
                    }
                    uint32_t framesRead = decoder->readFramesPadded(framesPerRefill, block.data());
                    // No frames means the end of the file. Without looping the thread leaves and
                    // the buffers still queued play out; with looping the decoder rewinds and
                    // fills this same block from the start.
                    if (framesRead == 0) {
                        if (!_loop.load()) {
                            needToExitThread = true;
                            break;
                        }
                        decoder->seek(0);
                        framesRead = decoder->readFramesPadded(framesPerRefill, block.data());
                    }
                    ALuint buffer = 0;
                    // OpenAL doesn't let a queued buffer's data be replaced, so the oldest played
                    // one is taken off, filled and put back at the tail, which keeps the blocks in
                    // order.
                    alSourceUnqueueBuffers(_alSource, 1, &buffer);
                    uploadPcmToBuffer(buffer, _audioCache->_format, block.data(), framesRead, bytesPerFrame,
                                      decoder->getChannelCount(), sampleRate);
                    alSourceQueueBuffers(_alSource, 1, &buffer);
                }
            }
            std::unique_lock<std::mutex> lock(_sleepMutex);
            if (_isDestroyed.load() || needToExitThread) break;
            // OpenAL doesn't signal a finished buffer here, so the timeout sets the polling pace;
            // a notification from destroy cuts the wait short.
            _sleepCondition.wait_for(lock, std::chrono::milliseconds(75));
        }
    }
    QZ_LOGI("Exit rotate buffer thread ...");
    if (decoder != nullptr) {
        decoder->close();
        AudioDecoderFactory::destroyDecoder(decoder);
    }
    // Set on every way out, a failed open included, because destroy polls this flag before it
    // joins.
    _isRotateThreadExited = true;
    QZ_LOGI("%s exited.\n", "qz::AudioPlayer::rotateBufferThread");
}

void AudioPlayer::setSourceLooping(bool loop) {
    alSourcei(_alSource, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    _sourceLooping = loop;
}

bool AudioPlayer::seekStream(float time) {
    if (_isDestroyed.load()) return false;
    // Written as a negated range so that NaN is rejected too. The end is excluded: with a duration
    // of 10 s, 9.9 passes and 10 doesn't.
    if (!(time >= 0.0F && time < _audioCache->_duration)) return false;
    // The time is stored before the flag, so a thread that sees the flag also reads the new time.
    _currTime = time;
    _timeDirty = true;
    return true;
}

bool AudioPlayer::setStreamLoop(bool loop) {
    if (_isDestroyed.load()) return false;
    _loop = loop;
    return true;
}

} // namespace qz
