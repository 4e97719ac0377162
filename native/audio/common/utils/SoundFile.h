#pragma once

#include <cstddef>
#include <cstdint>

namespace qz {

// What the WAV reader found in a file's "fmt " and "data" chunks.
struct SoundFileInfo {
    int32_t frames{0};     // whole frames in the data chunk
    int32_t sampleRate{0}; // frames per second
    int32_t channels{0};   // 1, 2, 4, 6 or 8
    int32_t format{0};     // SOUND_FILE_FORMAT_WAV | one sample kind
};

// Bit 0 marks a WAV file; the bits of SOUND_FILE_SAMPLE_MASK give the kind of the stored samples.
constexpr int32_t SOUND_FILE_FORMAT_WAV = 0x1;
constexpr int32_t SOUND_FILE_SAMPLE_MASK = 0xE;
constexpr int32_t SOUND_FILE_PCM_16 = 0x2;
constexpr int32_t SOUND_FILE_PCM_U8 = 0x4;
constexpr int32_t SOUND_FILE_FLOAT = 0x6;
constexpr int32_t SOUND_FILE_PCM_32 = 0x8;
constexpr int32_t SOUND_FILE_PCM_24 = 0xA;

// The reader's whole access to its bytes, so that any byte source can stand behind a handle. The functions follow
// the C library's streams: open gives a stream or null; read counts elements; seek gives 0 on success.
struct SoundFileIO {
    void *(*open)(const char *path, void *openArgument);
    size_t (*read)(void *buffer, size_t size, size_t count, void *stream);
    int (*seek)(void *stream, long offset, int origin);
    int (*close)(void *stream);
    long (*tell)(void *stream);
};

// The table over fopen / fread / fseek / fclose / ftell used when a caller passes none.
const SoundFileIO &defaultSoundFileIO();

struct SoundFile;

// Opens a RIFF/WAVE file and walks its chunks once; null (after its ERROR lines) when the file is not one the
// reader supports. `io` null selects the default table; `openArgument` is handed to its open function as is.
SoundFile *soundFileOpenRead(const char *path, SoundFileInfo *info, const SoundFileIO *io, void *openArgument);
// Reads up to `count` frames from the current position as interleaved 16-bit samples, whatever the stored kind.
uint32_t soundFileReadFrames16(SoundFile *handle, int16_t *buffer, int32_t count);
// Moves to a frame counted from the start of the data (origin 0), the current frame (1) or the end (2); the
// position is kept within 0..frames. Gives the new position, or -1 for a null handle or an unknown origin.
int32_t soundFileSeek(SoundFile *handle, int32_t offset, int origin);
// The frame the next read starts at; 0 for a null handle.
int32_t soundFileTell(const SoundFile *handle);
// Closes the stream and frees the handle; null is allowed.
void soundFileClose(SoundFile *handle);

} // namespace qz
