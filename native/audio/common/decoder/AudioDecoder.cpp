#include "audio/common/decoder/AudioDecoder.h"

#include <cstring>

namespace qz {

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

} // namespace qz
