/*
 * Adapts the SoundFile reader to the decoder interface. open resolves the path, reads the header
 * and passes its figures to opened; reading, seeking and telling are forwarded to the same
 * SoundFile until close frees it. What is added here is mostly range checking between unsigned
 * frame numbers and the reader's signed 32-bit ones.
 */
#include "audio/common/decoder/AudioDecoderWav.h"

#include <climits>
#include <cstdio>

#include "audio/common/utils/SoundFile.h"
#include "base/Log.h"
#include "platform/FileUtils.h"

namespace qz {

AudioDecoderWav::AudioDecoderWav() { QZ_LOGD("Create AudioDecoderWav"); }

AudioDecoderWav::~AudioDecoderWav() { close(); }

bool AudioDecoderWav::open(const char *path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) {
        QZ_LOGD("File does not exist %s", fullPath.c_str());
        return false;
    }
    SoundFileInfo info;
    _soundFile = soundFileOpenRead(fullPath.c_str(), &info, nullptr, nullptr);
    if (_soundFile == nullptr) {
        QZ_LOGE_AT_SOURCE("file %s open failed, it might be invalid", fullPath.c_str());
        return false;
    }
    // An empty sound counts as a failed open; the reader is closed here because close() does
    // nothing before opened has run.
    if (info.frames == 0) {
        QZ_LOGE_AT_SOURCE("file %s has no frame, is it an invalid wav file?", fullPath.c_str());
        soundFileClose(_soundFile);
        _soundFile = nullptr;
        return false;
    }
    QZ_LOGD("wav info: frames: %d, samplerate: %d, channels: %d, format: %d", info.frames, info.sampleRate,
            info.channels, info.format);
    return opened(static_cast<uint32_t>(info.sampleRate), static_cast<uint32_t>(info.channels),
                  AudioSampleFormat::SIGNED_16, static_cast<uint32_t>(info.frames));
}

void AudioDecoderWav::close() {
    if (!isOpen()) return;
    soundFileClose(_soundFile);
    _soundFile = nullptr;
    _isOpened = false;
}

uint32_t AudioDecoderWav::readFrames(uint32_t count, char *buffer) {
    // The reader takes a signed count and returns 0 for a negative one, so larger requests are
    // capped.
    const auto frames = static_cast<int32_t>(count > INT32_MAX ? INT32_MAX : count);
    return soundFileReadFrames16(_soundFile, reinterpret_cast<int16_t *>(buffer), frames);
}

bool AudioDecoderWav::seek(uint32_t frame) {
    if (frame > INT32_MAX) return false;
    const int32_t position = soundFileSeek(_soundFile, static_cast<int32_t>(frame), SEEK_SET);
    // soundFileSeek clamps to the data: with 1000 frames, seeking to 1000 succeeds, while 1200
    // lands on 1000 and gives false.
    return position >= 0 && static_cast<uint32_t>(position) == frame;
}

uint32_t AudioDecoderWav::tell() const { return static_cast<uint32_t>(soundFileTell(_soundFile)); }

} // namespace qz
