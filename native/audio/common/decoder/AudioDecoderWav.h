#pragma once

#include "audio/common/decoder/AudioDecoder.h"

namespace qz {

struct SoundFile;

// WAV through the engine's own reader, which turns every stored sample kind into 16-bit samples.
class AudioDecoderWav final : public AudioDecoder {
public:
    AudioDecoderWav();
    ~AudioDecoderWav() override;

    bool open(const char *path) override;
    void close() override;
    uint32_t readFrames(uint32_t count, char *buffer) override;
    bool seek(uint32_t frame) override;
    uint32_t tell() const override;

private:
    SoundFile *_soundFile{nullptr};
};

} // namespace qz
