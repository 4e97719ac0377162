/*
 * Decodes MP3 through one mpg123 handle per object, on top of a library whose initialisation is
 * shared by all objects and guarded by a mutex. open creates the handle, lets mpg123 find the
 * stream's format, fixes the output to it and passes the figures to opened. readFrames, seek and
 * tell then use that handle without checking it, so they need an open that succeeded; close
 * deletes it.
 */
#include "audio/common/decoder/AudioDecoderMp3.h"

#include <atomic>
#include <cstdint>
#include <mpg123.h>
#include <mutex>

#include "base/Log.h"
#include "platform/FileUtils.h"

namespace qz {

namespace {

// The first decoders can be made on several threads at once (decode workers, streaming threads, the main thread).
std::mutex libraryMutex;
bool libraryInitialised = false;
std::atomic<AudioDecoderMp3::HandleHook> handleHook{nullptr};

} // namespace

void AudioDecoderMp3::setHandleHook(HandleHook hook) { handleHook.store(hook); }

AudioDecoderMp3::AudioDecoderMp3() {
    std::lock_guard<std::mutex> lock(libraryMutex);
    // A failed initialisation leaves the flag false, so the next decoder constructed tries again.
    if (libraryInitialised) return;
    const int error = mpg123_init();
    if (error == MPG123_OK) {
        libraryInitialised = true;
    } else {
        QZ_LOGD("E/AudioDecoderMp3 (59): Basic setup goes wrong: %s", mpg123_plain_strerror(error));
    }
}

AudioDecoderMp3::~AudioDecoderMp3() { close(); }

void AudioDecoderMp3::shutdownLibrary() {
    std::lock_guard<std::mutex> lock(libraryMutex);
    if (!libraryInitialised) return;
    mpg123_exit();
    libraryInitialised = false;
}

bool AudioDecoderMp3::open(const char *path) {
    FileUtils *files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(path);

    int error = MPG123_OK;
    _handle = mpg123_new(nullptr, &error);
    if (_handle == nullptr) {
        QZ_LOGD("E/AudioDecoderMp3 (91): Basic setup goes wrong: %s", mpg123_plain_strerror(error));
        return false;
    }
    // Loaded once, so the pointer tested is the one called even if setHandleHook runs on another
    // thread meanwhile.
    if (HandleHook hook = handleHook.load()) hook(_handle);

    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // Frees the handle directly, because close() does nothing until the decoder counts as open.
    auto fail = [this]() {
        mpg123_close(_handle);
        mpg123_delete(_handle);
        _handle = nullptr;
        return false;
    };
    if (mpg123_open(_handle, files->getSuitableFOpen(fullPath).c_str()) != MPG123_OK ||
        mpg123_getformat(_handle, &rate, &channels, &encoding) != MPG123_OK) {
        QZ_LOGD("E/AudioDecoderMp3 (101): Trouble with mpg123: %s\n", mpg123_strerror(_handle));
        return fail();
    }
    if (encoding != MPG123_ENC_SIGNED_16 && encoding != MPG123_ENC_FLOAT_32) {
        QZ_LOGD("E/AudioDecoderMp3 (115): Bad encoding: 0x%x!\n", encoding);
        return fail();
    }

    // Keep exactly this format for the whole stream.
    mpg123_format_none(_handle);
    mpg123_format(_handle, rate, channels, encoding);
    // Parses the whole file, so that mpg123_length gives an exact count of sample frames instead
    // of an estimate.
    mpg123_scan(_handle);
    const off_t length = mpg123_length(_handle);
    if (length < 0) {
        // Without a length the stream's size is unknown; a wrapped count would size buffers from garbage.
        QZ_LOGD("E/AudioDecoderMp3 (101): Trouble with mpg123: %s\n", mpg123_strerror(_handle));
        return fail();
    }
    const AudioSampleFormat format =
        encoding == MPG123_ENC_FLOAT_32 ? AudioSampleFormat::FLOAT_32 : AudioSampleFormat::SIGNED_16;
    return opened(static_cast<uint32_t>(rate), static_cast<uint32_t>(channels), format,
                  static_cast<uint64_t>(length));
}

void AudioDecoderMp3::close() {
    if (!isOpen()) return;
    mpg123_close(_handle);
    mpg123_delete(_handle);
    _handle = nullptr;
    _isOpened = false;
}

uint32_t AudioDecoderMp3::readFrames(uint32_t count, char *buffer) {
    size_t done = 0;
    const size_t bytes = static_cast<size_t>(count) * _pcmHeader.bytesPerFrame;
    // Only MPG123_ERR counts as failure: at the end of the stream mpg123 returns MPG123_DONE,
    // possibly with bytes in done, and those must still reach the caller. For 16-bit stereo, 4608
    // bytes at 4 per frame give 1152 frames.
    if (mpg123_read(_handle, reinterpret_cast<unsigned char *>(buffer), bytes, &done) == MPG123_ERR) {
        QZ_LOGD("E/AudioDecoderMp3 (162): Trouble with mpg123: %s\n", mpg123_strerror(_handle));
        return 0;
    }
    return static_cast<uint32_t>(done / _pcmHeader.bytesPerFrame);
}

bool AudioDecoderMp3::seek(uint32_t frame) {
    // mpg123 returns the position it reached, or a negative error; landing on another frame than
    // the one asked for is reported as false.
    const off_t position = mpg123_seek(_handle, static_cast<off_t>(frame), SEEK_SET);
    return position >= 0 && position == static_cast<off_t>(frame);
}

uint32_t AudioDecoderMp3::tell() const {
    const off_t position = mpg123_tell(_handle);
    return position < 0 ? 0 : static_cast<uint32_t>(position);
}

} // namespace qz
