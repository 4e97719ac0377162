#include "audio/common/utils/SoundFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/Log.h"

namespace qz {

struct SoundFile {
    void *stream{nullptr};
    uint32_t bytesPerFrame{0};
    uint32_t remainingFrames{0};
    long dataStart{0};
    SoundFileInfo info;
    const SoundFileIO *io{nullptr};
};

namespace {

// The highest rate any real file is made at, eight times the studio rate. A header claiming more (0xFFFFFFFF reads
// as -1 to the audio library, which then never plays the buffer nor ends it) is a damaged one.
constexpr uint32_t MAX_SAMPLE_RATE = 768000;

constexpr uint16_t FORMAT_TAG_PCM = 1;
constexpr uint16_t FORMAT_TAG_FLOAT = 3;
constexpr uint16_t FORMAT_TAG_EXTENSIBLE = 0xFFFE;
constexpr size_t FMT_MIN_SIZE = 16;
constexpr size_t FMT_EXTENSIBLE_MIN_SIZE = 40;
constexpr size_t FMT_SUBFORMAT_OFFSET = 24; // the sub-format GUID's first two bytes hold the real format tag

void *defaultOpen(const char *path, void * /*openArgument*/) { return fopen(path, "rb"); }
size_t defaultRead(void *buffer, size_t size, size_t count, void *stream) {
    return fread(buffer, size, count, static_cast<FILE *>(stream));
}
int defaultSeek(void *stream, long offset, int origin) { return fseek(static_cast<FILE *>(stream), offset, origin); }
int defaultClose(void *stream) { return fclose(static_cast<FILE *>(stream)); }
long defaultTell(void *stream) { return ftell(static_cast<FILE *>(stream)); }

const SoundFileIO DEFAULT_IO{defaultOpen, defaultRead, defaultSeek, defaultClose, defaultTell};

uint16_t le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool supportedChannels(uint32_t channels) {
    return channels == 1 || channels == 2 || channels == 4 || channels == 6 || channels == 8;
}

int32_t sampleKind(uint32_t bitsPerSample, uint16_t formatTag) {
    switch (bitsPerSample) {
        case 8: return SOUND_FILE_PCM_U8;
        case 16: return SOUND_FILE_PCM_16;
        case 24: return SOUND_FILE_PCM_24;
        default: return formatTag == FORMAT_TAG_FLOAT ? SOUND_FILE_FLOAT : SOUND_FILE_PCM_32;
    }
}

// Skips `bytes` forward; an empty skip makes no call.
void skip(SoundFile *handle, size_t bytes) {
    if (bytes != 0) handle->io->seek(handle->stream, static_cast<long>(bytes), SEEK_CUR);
}

int16_t floatToPcm16(float x) {
    const float scaled = x * 32768.0F;
    if (std::isnan(scaled) || scaled >= 32767.0F) return 32767;
    if (scaled <= -32768.0F) return -32768;
    return static_cast<int16_t>(std::nearbyint(scaled)); // the default rounding: nearest, ties to even
}

// The format chunk, the reader standing after its header; a second one, or a format this reader cannot play,
// writes its message and gives false.
bool readFmtChunk(SoundFile *handle, uint32_t chunkSize, bool &hadFmt) {
    const SoundFileIO &io = *handle->io;
    if (hadFmt) {
        QZ_LOGE_AT_SOURCE("multiple fmt\n");
        return false;
    }
    if (chunkSize < 2) {
        QZ_LOGE_AT_SOURCE("chunkSize %u < 2\n", chunkSize);
        return false;
    }
    unsigned char fmt[FMT_EXTENSIBLE_MIN_SIZE];
    size_t actual = io.read(fmt, 1, 2, handle->stream);
    if (actual != 2) {
        QZ_LOGE_AT_SOURCE("actual %zu != 2\n", actual);
        return false;
    }
    const uint16_t formatTag = le16(fmt);
    size_t minSize = 0;
    switch (formatTag) {
        case FORMAT_TAG_PCM:
        case FORMAT_TAG_FLOAT: minSize = FMT_MIN_SIZE; break;
        case FORMAT_TAG_EXTENSIBLE: minSize = FMT_EXTENSIBLE_MIN_SIZE; break;
        default: QZ_LOGE_AT_SOURCE("unsupported format %u\n", formatTag); return false;
    }
    if (chunkSize < minSize) {
        QZ_LOGE_AT_SOURCE("chunkSize %u < minSize %zu\n", chunkSize, minSize);
        return false;
    }
    actual = io.read(fmt + 2, 1, minSize - 2, handle->stream);
    if (actual != minSize - 2) {
        QZ_LOGE_AT_SOURCE("actual %zu != %zu\n", actual, minSize - 2);
        return false;
    }
    skip(handle, chunkSize - minSize);
    // An extensible file names its real sample format in the sub-format; reading a float file as
    // integers would give noise.
    uint16_t sampleTag = formatTag;
    if (formatTag == FORMAT_TAG_EXTENSIBLE) {
        sampleTag = le16(fmt + FMT_SUBFORMAT_OFFSET);
        if (sampleTag != FORMAT_TAG_PCM && sampleTag != FORMAT_TAG_FLOAT) {
            QZ_LOGE_AT_SOURCE("unsupported format %u\n", sampleTag);
            return false;
        }
    }
    const uint32_t channels = le16(fmt + 2);
    const uint32_t sampleRate = le32(fmt + 4);
    const uint32_t bitsPerSample = le16(fmt + 14);
    if (!supportedChannels(channels)) {
        QZ_LOGE_AT_SOURCE("unsupported channels %u\n", channels);
        return false;
    }
    if (sampleRate == 0) {
        QZ_LOGE_AT_SOURCE("samplerate %u == 0\n", sampleRate);
        return false;
    }
    if (sampleRate > MAX_SAMPLE_RATE) {
        QZ_LOGE_AT_SOURCE("samplerate %u > %u\n", sampleRate, MAX_SAMPLE_RATE);
        return false;
    }
    if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32) {
        QZ_LOGE_AT_SOURCE("bitsPerSample %u != 8 or 16 or 24 or 32\n", bitsPerSample);
        return false;
    }
    hadFmt = true;
    handle->info.sampleRate = static_cast<int32_t>(sampleRate);
    handle->info.channels = static_cast<int32_t>(channels);
    handle->bytesPerFrame = channels * (bitsPerSample / 8);
    handle->info.format |= sampleKind(bitsPerSample, sampleTag);
    return true;
}

// The data chunk, the reader standing after its header: where the frames start and how many there are.
bool readDataChunk(SoundFile *handle, uint32_t chunkSize, bool hadFmt, bool &hadData) {
    const SoundFileIO &io = *handle->io;
    if (!hadFmt) {
        QZ_LOGE_AT_SOURCE("data not preceded by fmt\n");
        return false;
    }
    if (hadData) {
        QZ_LOGE_AT_SOURCE("multiple data\n");
        return false;
    }
    hadData = true;
    // The count stays a positive 32-bit number even for a size that only an 8-bit file could reach.
    const uint32_t frames = std::min<uint32_t>(chunkSize / handle->bytesPerFrame, INT32_MAX);
    handle->info.frames = static_cast<int32_t>(frames);
    handle->remainingFrames = frames;
    handle->dataStart = io.tell(handle->stream);
    skip(handle, chunkSize);
    return true;
}

// Walks the chunks; a structural fault writes its message and gives false.
bool readChunks(SoundFile *handle) {
    const SoundFileIO &io = *handle->io;
    unsigned char header[12];
    size_t actual = io.read(header, 1, sizeof(header), handle->stream);
    if (actual < sizeof(header)) {
        QZ_LOGE_AT_SOURCE("actual %zu < 44\n", actual);
        return false;
    }
    if (memcmp(header, "RIFF", 4) != 0) {
        QZ_LOGE_AT_SOURCE("wav != RIFF\n");
        return false;
    }
    const uint32_t riffSize = le32(header + 4);
    if (riffSize < 4) {
        QZ_LOGE_AT_SOURCE("riffSize %u < 4\n", riffSize);
        return false;
    }
    if (memcmp(header + 8, "WAVE", 4) != 0) {
        QZ_LOGE_AT_SOURCE("missing WAVE\n");
        return false;
    }

    bool hadFmt = false;
    bool hadData = false;
    size_t remaining = riffSize - 4;
    while (remaining >= 8) {
        unsigned char chunk[8];
        actual = io.read(chunk, 1, sizeof(chunk), handle->stream);
        if (actual != sizeof(chunk)) {
            QZ_LOGE_AT_SOURCE("actual %zu != %zu\n", actual, sizeof(chunk));
            return false;
        }
        remaining -= 8;
        const uint32_t chunkSize = le32(chunk + 4);
        if (chunkSize > remaining) {
            QZ_LOGE_AT_SOURCE("chunkSize %u > remaining %zu\n", chunkSize, remaining);
            return false;
        }
        if (memcmp(chunk, "fmt ", 4) == 0) {
            if (!readFmtChunk(handle, chunkSize, hadFmt)) return false;
        } else if (memcmp(chunk, "data", 4) == 0) {
            if (!readDataChunk(handle, chunkSize, hadFmt, hadData)) return false;
        } else if (memcmp(chunk, "fact", 4) == 0) {
            skip(handle, chunkSize);
        } else {
            QZ_LOGE_AT_SOURCE("ignoring unknown chunk %c%c%c%c\n", chunk[0], chunk[1], chunk[2], chunk[3]);
            skip(handle, chunkSize);
        }
        remaining -= chunkSize;
        // RIFF pads a chunk of odd size with one byte that its size does not count. A last chunk may lack it.
        if ((chunkSize & 1U) != 0 && remaining > 0) {
            skip(handle, 1);
            remaining -= 1;
        }
    }
    if (remaining != 0) {
        QZ_LOGE_AT_SOURCE("partial chunk at end of RIFF, remaining %zu\n", remaining);
        return false;
    }
    if (!hadData) {
        QZ_LOGE_AT_SOURCE("missing data\n");
        return false;
    }
    return true;
}

// A file cut short keeps the sizes its header was written with: the frames it lacks read as nothing and play as
// silence, which a game could not tell from the sound itself, so the open says so.
void warnWhenCutShort(SoundFile *handle, const char *path) {
    const SoundFileIO &io = *handle->io;
    if (io.seek(handle->stream, 0, SEEK_END) != 0) return;
    const long size = io.tell(handle->stream);
    if (size < handle->dataStart) return;
    const uint64_t held = static_cast<uint64_t>(size - handle->dataStart) / handle->bytesPerFrame;
    const auto declared = static_cast<uint64_t>(handle->info.frames);
    if (held >= declared) return;
    QZ_LOGW("WAV file %s is cut short: its data chunk declares %llu frames, the file holds %llu; the other %llu "
            "play as silence",
            path, static_cast<unsigned long long>(declared), static_cast<unsigned long long>(held),
            static_cast<unsigned long long>(declared - held));
}

} // namespace

const SoundFileIO &defaultSoundFileIO() { return DEFAULT_IO; }

SoundFile *soundFileOpenRead(const char *path, SoundFileInfo *info, const SoundFileIO *io, void *openArgument) {
    if (path == nullptr || info == nullptr) {
        QZ_LOGE_AT_SOURCE("path=%p info=%p\n", static_cast<const void *>(path), static_cast<void *>(info));
        return nullptr;
    }
    auto *handle = new (std::nothrow) SoundFile();
    if (handle == nullptr) return nullptr;
    handle->info.format = SOUND_FILE_FORMAT_WAV;
    handle->io = io != nullptr ? io : &DEFAULT_IO;
    handle->stream = handle->io->open(path, openArgument);
    if (handle->stream == nullptr) {
        const int error = errno; // before the first log line can change it
        QZ_LOGE_AT_SOURCE("fopen %s failed errno %d\n", path, error);
        delete handle;
        return nullptr;
    }
    if (!readChunks(handle)) {
        handle->io->close(handle->stream);
        delete handle;
        return nullptr;
    }
    warnWhenCutShort(handle, path);
    handle->io->seek(handle->stream, handle->dataStart, SEEK_SET);
    *info = handle->info;
    return handle;
}

uint32_t soundFileReadFrames16(SoundFile *handle, int16_t *buffer, int32_t count) {
    if (handle == nullptr || buffer == nullptr || handle->remainingFrames == 0 || count <= 0) return 0;
    const uint32_t frames = std::min(handle->remainingFrames, static_cast<uint32_t>(count));
    const size_t bytes = static_cast<size_t>(frames) * handle->bytesPerFrame;
    const int32_t kind = handle->info.format & SOUND_FILE_SAMPLE_MASK;
    const bool direct = kind == SOUND_FILE_PCM_16 || kind == SOUND_FILE_PCM_U8;

    std::unique_ptr<unsigned char[]> scratch;
    unsigned char *target = reinterpret_cast<unsigned char *>(buffer);
    if (!direct) {
        scratch.reset(new (std::nothrow) unsigned char[bytes]);
        if (!scratch) return 0;
        target = scratch.get();
    }
    const size_t bytesRead = handle->io->read(target, 1, bytes, handle->stream);
    const uint32_t framesRead = static_cast<uint32_t>(bytesRead / handle->bytesPerFrame);
    handle->remainingFrames -= framesRead;

    const size_t samples = static_cast<size_t>(framesRead) * static_cast<size_t>(handle->info.channels);
    switch (kind) {
        case SOUND_FILE_PCM_U8: {
            // Expanded in place from the last sample back, so that no byte is overwritten before it is read.
            const unsigned char *bytesIn = reinterpret_cast<unsigned char *>(buffer);
            for (size_t i = samples; i-- > 0;) {
                buffer[i] = static_cast<int16_t>(static_cast<int32_t>(bytesIn[i]) * 256 - 32768);
            }
            break;
        }
        case SOUND_FILE_FLOAT:
            for (size_t i = 0; i < samples; ++i) {
                float x = 0.0F;
                memcpy(&x, target + i * 4, 4);
                buffer[i] = floatToPcm16(x);
            }
            break;
        case SOUND_FILE_PCM_32:
            for (size_t i = 0; i < samples; ++i) {
                int32_t x = 0;
                memcpy(&x, target + i * 4, 4);
                buffer[i] = static_cast<int16_t>(x >> 16);
            }
            break;
        case SOUND_FILE_PCM_24:
            for (size_t i = 0; i < samples; ++i) {
                const unsigned char *sample = target + i * 3;
                buffer[i] = static_cast<int16_t>(le16(sample + 1));
            }
            break;
        default: break; // 16-bit: already in place
    }
    return framesRead;
}

int32_t soundFileSeek(SoundFile *handle, int32_t offset, int origin) {
    if (handle == nullptr) return -1;
    const int64_t frames = handle->info.frames;
    int64_t position = 0;
    switch (origin) {
        case SEEK_SET: position = offset; break;
        case SEEK_CUR: position = frames - handle->remainingFrames + static_cast<int64_t>(offset); break;
        case SEEK_END: position = frames + offset; break;
        default: return -1;
    }
    // Outside the data the stream would read the chunks around it.
    position = std::clamp<int64_t>(position, 0, frames);
    handle->remainingFrames = static_cast<uint32_t>(frames - position);
    handle->io->seek(handle->stream, handle->dataStart + static_cast<long>(position * handle->bytesPerFrame), SEEK_SET);
    return static_cast<int32_t>(position);
}

int32_t soundFileTell(const SoundFile *handle) {
    if (handle == nullptr) return 0;
    return handle->info.frames - static_cast<int32_t>(handle->remainingFrames);
}

void soundFileClose(SoundFile *handle) {
    if (handle == nullptr) return;
    handle->io->close(handle->stream);
    delete handle;
}

} // namespace qz
