#pragma once

#include <memory>

#include "audio/common/decoder/AudioDecoder.h"

struct OggVorbis_File;

namespace qz {

// Ogg Vorbis through libvorbisfile, as 16-bit signed little-endian samples.
class AudioDecoderOgg final : public AudioDecoder {
public:
    AudioDecoderOgg();
    ~AudioDecoderOgg() override;

    bool open(const char *path) override;
    void close() override;
    uint32_t readFrames(uint32_t count, char *buffer) override;
    bool seek(uint32_t frame) override;
    uint32_t tell() const override;

private:
    std::unique_ptr<OggVorbis_File> _vorbisFile;
};

} // namespace qz
