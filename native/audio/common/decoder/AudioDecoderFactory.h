#pragma once

#include <string>

namespace qz {

class AudioDecoder;

class AudioDecoderFactory {
public:
    // An unopened decoder chosen by the path's extension in lower case (".ogg", ".mp3", ".wav"); null for any other.
    static AudioDecoder *createDecoder(const std::string &path);
    static void destroyDecoder(AudioDecoder *decoder);
    // Releases the MP3 library when a decoder initialised it. Main thread, after the decode workers stopped.
    static void shutdown();
};

} // namespace qz
