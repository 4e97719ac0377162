// The WAV reader over an in-memory byte source behind its I/O table: open, reads of every stored sample kind,
// seeks from all three origins and reads after them. Nothing may read outside the input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/common/utils/SoundFile.h"

namespace {

struct Memory {
    const uint8_t *data;
    long size;
    long position;
};

void *memoryOpen(const char *, void *argument) { return argument; }

size_t memoryRead(void *buffer, size_t size, size_t count, void *stream) {
    auto *memory = static_cast<Memory *>(stream);
    if (size == 0 || memory->position >= memory->size) return 0;
    const size_t elements = std::min(count, static_cast<size_t>(memory->size - memory->position) / size);
    memcpy(buffer, memory->data + memory->position, elements * size);
    memory->position += static_cast<long>(elements * size);
    return elements;
}

int memorySeek(void *stream, long offset, int origin) {
    auto *memory = static_cast<Memory *>(stream);
    const long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? memory->position : memory->size;
    if (offset > 0 && base > INT32_MAX - offset) return -1;
    if (base + offset < 0) return -1;
    memory->position = base + offset; // past the end is allowed, as with files; reads there give nothing
    return 0;
}

int memoryClose(void *) { return 0; }
long memoryTell(void *stream) { return static_cast<Memory *>(stream)->position; }

const qz::SoundFileIO memoryIO{memoryOpen, memoryRead, memorySeek, memoryClose, memoryTell};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1u << 20) return 0;
    Memory memory{data, static_cast<long>(size), 0};
    qz::SoundFileInfo info;
    qz::SoundFile *file = qz::soundFileOpenRead("memory", &info, &memoryIO, &memory);
    if (file == nullptr) return 0;

    std::vector<int16_t> buffer(static_cast<size_t>(1024) * 8);
    const int32_t chunk = 1024;
    for (int pass = 0; pass < 64 && qz::soundFileReadFrames16(file, buffer.data(), chunk) > 0; ++pass) {
    }
    // Seek targets from the input's last bytes, with each origin, then a short read.
    const uint8_t a = data[size - 1];
    const uint8_t b = size > 1 ? data[size - 2] : 0;
    const int32_t offsets[] = {static_cast<int32_t>(a) * 37 - 2000, static_cast<int32_t>(b) - 128, info.frames, -info.frames - 1};
    for (int32_t offset : offsets) {
        for (int origin : {SEEK_SET, SEEK_CUR, SEEK_END}) {
            const int32_t position = qz::soundFileSeek(file, offset, origin);
            if (position < 0 || position > info.frames || qz::soundFileTell(file) != position) __builtin_trap();
            qz::soundFileReadFrames16(file, buffer.data(), 16);
        }
    }
    qz::soundFileClose(file);
    return 0;
}
