// The Ogg Vorbis and MP3 decoders on arbitrary bytes, from a memory file: open, read everything (bounded), seek
// and read again. A read never reports more frames than asked for.
#include <mpg123.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/common/decoder/AudioDecoderMp3.h"
#include "audio/common/decoder/AudioDecoderOgg.h"
#include "platform/linux/FileUtils-linux.h"

namespace {

constexpr uint32_t MAX_DECODED_FRAMES = 1u << 18;

void decode(qz::AudioDecoder &decoder, const std::string &path, uint32_t seekSeed) {
    if (!decoder.open(path.c_str())) return;
    const uint32_t bytesPerFrame = decoder.getBytesPerFrame();
    if (bytesPerFrame == 0 || bytesPerFrame > 64) __builtin_trap();
    const uint32_t chunk = 4096;
    std::vector<char> buffer(static_cast<size_t>(chunk) * bytesPerFrame);
    uint32_t decoded = 0;
    while (decoded < MAX_DECODED_FRAMES) {
        const uint32_t n = decoder.readFramesPadded(chunk, buffer.data());
        if (n > chunk) __builtin_trap();
        if (n == 0) break;
        decoded += n;
    }
    const uint32_t total = decoder.getTotalFrames();
    if (decoder.seek(total == 0 ? 0 : seekSeed % total)) {
        if (decoder.readFrames(chunk, buffer.data()) > chunk) __builtin_trap();
        (void)decoder.tell();
    }
    decoder.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static qz::FileUtils *files = qz::FileUtilsLinux::createInstance();
    static const bool quiet = [] {
        // The library's own notes on damaged streams would flood the run's output.
        qz::AudioDecoderMp3::setHandleHook([](mpg123_handle_struct *handle) { mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0); });
        return true;
    }();
    (void)files;
    (void)quiet;
    if (size < 5 || size > 1u << 20) return 0;

    // The first byte chooses the decoder, the next four the seek target; the rest is the file.
    const int fd = memfd_create("qz-fuzz-audio", 0);
    if (fd < 0) return 0;
    const uint8_t *file = data + 5;
    const size_t fileSize = size - 5;
    if (write(fd, file, fileSize) != static_cast<ssize_t>(fileSize)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const uint32_t seekSeed = static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8 |
                              static_cast<uint32_t>(data[3]) << 16 | static_cast<uint32_t>(data[4]) << 24;
    if (data[0] & 1) {
        qz::AudioDecoderMp3 decoder;
        decode(decoder, path, seekSeed);
    } else {
        qz::AudioDecoderOgg decoder;
        decode(decoder, path, seekSeed);
    }
    close(fd);
    return 0;
}
