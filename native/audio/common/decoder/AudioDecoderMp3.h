#pragma once

#include "audio/common/decoder/AudioDecoder.h"

struct mpg123_handle_struct;

namespace qz {

// MP3 through mpg123, with the output format fixed to what the stream gives first: 16-bit samples, or 32-bit
// floats when mpg123 decodes to float.
class AudioDecoderMp3 final : public AudioDecoder {
public:
    // Called with each new handle before it opens its file; tests use it to narrow mpg123's output formats.
    using HandleHook = void (*)(mpg123_handle_struct *handle);
    static void setHandleHook(HandleHook hook);

    // The constructor initialises the library once per process (again after shutdownLibrary); safe from any thread.
    QZ_AUDIO_DECODER_MEMBERS(AudioDecoderMp3)

    static void shutdownLibrary();

private:
    mpg123_handle_struct *_handle{nullptr};
};

} // namespace qz
