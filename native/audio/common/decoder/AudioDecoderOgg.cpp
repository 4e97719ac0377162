#include "audio/common/decoder/AudioDecoderOgg.h"

#include <climits>
#include <cstdint>
#include <vorbis/vorbisfile.h>

#include "platform/FileUtils.h"

namespace qz {

AudioDecoderOgg::AudioDecoderOgg() : _vorbisFile(std::make_unique<OggVorbis_File>()) {}

AudioDecoderOgg::~AudioDecoderOgg() { close(); }

bool AudioDecoderOgg::open(const char *path) {
    FileUtils *files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(path);
    if (ov_fopen(files->getSuitableFOpen(fullPath).c_str(), _vorbisFile.get()) != 0) return false;
    const vorbis_info *info = ov_info(_vorbisFile.get(), -1);
    const ogg_int64_t total = ov_pcm_total(_vorbisFile.get(), -1);
    if (info == nullptr || total < 0) {
        // A stream without a length cannot be sized; a wrapped count would size buffers from garbage.
        ov_clear(_vorbisFile.get());
        return false;
    }
    return opened(static_cast<uint32_t>(info->rate), static_cast<uint32_t>(info->channels),
                  AudioSampleFormat::SIGNED_16, static_cast<uint64_t>(total));
}

void AudioDecoderOgg::close() {
    if (!isOpen()) return;
    ov_clear(_vorbisFile.get());
    _isOpened = false;
}

uint32_t AudioDecoderOgg::readFrames(uint32_t count, char *buffer) {
    const size_t wanted = static_cast<size_t>(count) * _pcmHeader.bytesPerFrame;
    const int bytes = wanted > INT_MAX ? INT_MAX : static_cast<int>(wanted);
    int bitstream = 0;
    for (;;) {
        const long got = ov_read(_vorbisFile.get(), buffer, bytes, 0 /* little-endian */, 2, 1 /* signed */, &bitstream);
        // A hole is a gap in the page sequence that the library steps over: read on after it. Any other negative
        // count is a damaged stream and ends the data.
        if (got == OV_HOLE) continue;
        if (got < 0) return 0;
        return static_cast<uint32_t>(static_cast<size_t>(got) / _pcmHeader.bytesPerFrame);
    }
}

bool AudioDecoderOgg::seek(uint32_t frame) { return ov_pcm_seek(_vorbisFile.get(), static_cast<ogg_int64_t>(frame)) == 0; }

uint32_t AudioDecoderOgg::tell() const {
    const ogg_int64_t position = ov_pcm_tell(_vorbisFile.get());
    return position < 0 ? 0 : static_cast<uint32_t>(position);
}

} // namespace qz
