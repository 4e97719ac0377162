#pragma once

#include "audio/common/decoder/AudioDecoder.h"

namespace qz {

struct SoundFile;

// WAV through the engine's own reader, which turns every stored sample kind into 16-bit samples.
class AudioDecoderWav final : public AudioDecoder {
public:
    QZ_AUDIO_DECODER_MEMBERS(AudioDecoderWav)

private:
    SoundFile *_soundFile{nullptr};
};

} // namespace qz
