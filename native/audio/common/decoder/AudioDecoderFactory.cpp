/*
 * Maps a path's extension to one of three decoder classes by exact, case-sensitive comparison with
 * the text FileUtils returns. The caller opens the new decoder, then returns it through
 * destroyDecoder. shutdown touches just the MP3 class, whose library has process-wide state.
 */
#include "audio/common/decoder/AudioDecoderFactory.h"

#include "audio/common/decoder/AudioDecoderMp3.h"
#include "audio/common/decoder/AudioDecoderOgg.h"
#include "audio/common/decoder/AudioDecoderWav.h"
#include "platform/FileUtils.h"

namespace qz {

AudioDecoder *AudioDecoderFactory::createDecoder(const std::string &path) {
    const FileUtils *files = FileUtils::getInstance();
    if (files == nullptr) return nullptr;
    const std::string extension = files->getFileExtension(path);
    if (extension == ".ogg") return new AudioDecoderOgg();
    if (extension == ".mp3") return new AudioDecoderMp3();
    if (extension == ".wav") return new AudioDecoderWav();
    return nullptr;
}

void AudioDecoderFactory::destroyDecoder(AudioDecoder *decoder) { delete decoder; }

void AudioDecoderFactory::shutdown() { AudioDecoderMp3::shutdownLibrary(); }

} // namespace qz
