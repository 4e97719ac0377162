/*
 * Shared parts of the decoders: filling a buffer completely from partial reads, and recording the
 * PCM layout once a file is open.
 */
#include "audio/common/decoder/AudioDecoder.h"

#include <cstdint>
#include <cstring>

namespace qz {

// With count 1000 and reads of 600, 300 and 0 frames, it returns 900 and zeroes the last 100.
uint32_t AudioDecoder::readFramesPadded(uint32_t count, char *buffer) {
    const size_t bytesPerFrame = _pcmHeader.bytesPerFrame;
    uint32_t framesRead = 0;
    while (framesRead < count) {
        const uint32_t n = readFrames(count - framesRead, buffer + framesRead * bytesPerFrame);
        if (n == 0) break;
        framesRead += n;
    }
    if (framesRead < count) {
        memset(buffer + framesRead * bytesPerFrame, 0, (count - framesRead) * bytesPerFrame);
    }
    return framesRead;
}

bool AudioDecoder::opened(uint32_t sampleRate, uint32_t channels, AudioSampleFormat format, uint64_t frames) {
    _pcmHeader.sampleRate = sampleRate;
    _pcmHeader.channelCount = channels;
    _pcmHeader.bytesPerFrame = channels * (format == AudioSampleFormat::FLOAT_32 ? 4 : 2);
    _pcmHeader.audioFormat = static_cast<uint32_t>(format);
    // Longer streams are capped at the field's largest value rather than wrapping to a small
    // count.
    _pcmHeader.totalFrames = frames > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(frames);
    _isOpened = true;
    return true;
}

} // namespace qz
