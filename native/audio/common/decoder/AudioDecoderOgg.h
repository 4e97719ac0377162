#pragma once

#include <memory>

#include "audio/common/decoder/AudioDecoder.h"

struct OggVorbis_File;

namespace qz {

// Ogg Vorbis through libvorbisfile, as 16-bit signed little-endian samples.
class AudioDecoderOgg final : public AudioDecoder {
public:
    QZ_AUDIO_DECODER_MEMBERS(AudioDecoderOgg)

private:
    std::unique_ptr<OggVorbis_File> _vorbisFile;
};

} // namespace qz
