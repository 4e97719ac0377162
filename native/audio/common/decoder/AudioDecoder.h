#pragma once

#include <cstdint>

namespace qz {

// Sample format codes of decoded PCM.
enum class AudioSampleFormat : uint32_t {
    UNKNOWN = 0,
    SIGNED_16 = 3,
    FLOAT_32 = 7,
};

// The PCM a decoder delivers for one file; all zero until it opened.
struct PCMHeader {
    uint32_t totalFrames{0};
    uint32_t bytesPerFrame{0}; // all channels of one frame
    uint32_t sampleRate{0};
    uint32_t channelCount{0};
    uint32_t audioFormat{0}; // an AudioSampleFormat value
};

// The members each decoder of a file format declares: its construction and the five operations on its file.
#define QZ_AUDIO_DECODER_MEMBERS(Decoder)                       \
    Decoder();                                                  \
    ~Decoder() override;                                        \
    bool open(const char *path) override;                       \
    void close() override;                                      \
    uint32_t readFrames(uint32_t count, char *buffer) override; \
    bool seek(uint32_t frame) override;                         \
    uint32_t tell() const override;

// Turns one sound file into interleaved PCM frames. One thread uses a decoder at a time; several decoders of one
// file may exist at once. Made unopened by AudioDecoderFactory, opened once, closed by its destructor at the latest.
class AudioDecoder {
public:
    AudioDecoder() = default;
    AudioDecoder(const AudioDecoder &) = delete;
    AudioDecoder &operator=(const AudioDecoder &) = delete;
    virtual ~AudioDecoder() = default;

    virtual bool open(const char *path) = 0;
    virtual bool isOpen() const { return _isOpened; }
    virtual void close() = 0;
    // Up to `count` frames into `buffer`; fewer at the end of the data, 0 there and on errors.
    virtual uint32_t readFrames(uint32_t count, char *buffer) = 0;
    // Reads until `count` frames are in or the data ends; a short read zero-fills the rest of the span. Gives the
    // frames really read.
    virtual uint32_t readFramesPadded(uint32_t count, char *buffer);
    virtual bool seek(uint32_t frame) = 0;
    virtual uint32_t tell() const = 0;

    virtual uint32_t getTotalFrames() const { return _pcmHeader.totalFrames; }
    virtual uint32_t getBytesPerFrame() const { return _pcmHeader.bytesPerFrame; }
    virtual uint32_t getSampleRate() const { return _pcmHeader.sampleRate; }
    virtual uint32_t getChannelCount() const { return _pcmHeader.channelCount; }
    virtual uint32_t getSampleFormat() const { return _pcmHeader.audioFormat; }
    virtual PCMHeader getPCMHeader() const { return _pcmHeader; }

protected:
    // The end of a successful open: the PCM is `frames` frames (counted up to UINT32_MAX) of `channels` samples in
    // `format` (16-bit integers or 32-bit floats) at `sampleRate`, and the decoder is open. Gives true.
    bool opened(uint32_t sampleRate, uint32_t channels, AudioSampleFormat format, uint64_t frames);

    bool _isOpened{false};
    PCMHeader _pcmHeader;
};

} // namespace qz
