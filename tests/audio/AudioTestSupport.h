#pragma once

// Fixtures of the audio tests: sound files written by the tests themselves (WAV byte by byte, Ogg through
// libvorbisenc, MP3 through libmp3lame), and measurements of decoded or recorded tones.

#include <gtest/gtest.h>
#include <lame/lame.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/common/utils/SoundFile.h"
#include "base/LogCapture.h"
#include "base/MonotonicClock.h"
#include "base/Scheduler.h"
#include "platform/FileUtilsTestSupport.h"

namespace qz::audiotest {

namespace fs = std::filesystem;

inline void put16(std::string &out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
inline void put32(std::string &out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

struct Chunk {
    std::string id;
    std::string body;
    int64_t sizeDelta{0}; // added to the size written in the chunk's header
};

// A "fmt " body. An extensible one names `subFormat` in its GUID and has a 22-byte extension.
inline std::string fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t subFormat = 1) {
    std::string body;
    put16(body, tag);
    put16(body, channels);
    put32(body, rate);
    put32(body, rate * channels * (bits / 8));
    put16(body, channels * (bits / 8));
    put16(body, bits);
    if (tag == 0xFFFE) {
        put16(body, 22);
        put16(body, bits);
        put32(body, 0);
        put16(body, subFormat);
        body += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    return body;
}

// A RIFF/WAVE file of these chunks, each padded to an even size as RIFF asks.
inline std::string riff(const std::vector<Chunk> &chunks, int64_t riffSizeDelta = 0) {
    std::string body = "WAVE";
    for (const Chunk &chunk : chunks) {
        body += chunk.id;
        put32(body, static_cast<uint32_t>(static_cast<int64_t>(chunk.body.size()) + chunk.sizeDelta));
        body += chunk.body;
        if (chunk.body.size() % 2 == 1) body.push_back('\0');
    }
    std::string file = "RIFF";
    put32(file, static_cast<uint32_t>(static_cast<int64_t>(body.size()) + riffSizeDelta));
    return file + body;
}

inline std::string wavFile(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const std::string &data,
                           uint16_t subFormat = 1) {
    return riff({{"fmt ", fmtBody(tag, channels, rate, bits, subFormat)}, {"data", data}});
}

// Interleaved 16-bit frames of a sine in every channel.
inline std::vector<int16_t> sine(size_t frames, int channels, double rate, double frequency, double amplitude,
                                 double phase = 0.0) {
    std::vector<int16_t> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i) {
        const auto value = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate + phase)));
        for (int c = 0; c < channels; ++c) samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = value;
    }
    return samples;
}

inline std::string bytesOf(const std::vector<int16_t> &samples) {
    return std::string(reinterpret_cast<const char *>(samples.data()), samples.size() * 2);
}

inline std::string pcm16Wav(const std::vector<int16_t> &samples, int channels, uint32_t rate) {
    return wavFile(1, static_cast<uint16_t>(channels), rate, 16, bytesOf(samples));
}

// Ogg Vorbis of interleaved 16-bit frames, at VBR quality `quality` (-0.1 to 1).
inline std::string encodeOgg(const std::vector<int16_t> &samples, int channels, int rate, float quality = 0.5F) {
    vorbis_info info;
    vorbis_info_init(&info);
    EXPECT_EQ(vorbis_encode_init_vbr(&info, channels, rate, quality), 0);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    std::string out;
    auto writePage = [&out](const ogg_page &page) {
        out.append(reinterpret_cast<const char *>(page.header), static_cast<size_t>(page.header_len));
        out.append(reinterpret_cast<const char *>(page.body), static_cast<size_t>(page.body_len));
    };
    ogg_packet header;
    ogg_packet headerComment;
    ogg_packet headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) writePage(page);

    const size_t frames = samples.size() / static_cast<size_t>(channels);
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        const size_t count = std::min<size_t>(1024, frames - done);
        if (count == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float **buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i) {
                for (int c = 0; c < channels; ++c) {
                    buffer[c][i] = static_cast<float>(samples[(done + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)]) / 32768.0F;
                }
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            done += count;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                // A page per packet batch: many small pages, so that tests can cut or damage the stream between them.
                while (ogg_stream_flush(&stream, &page) != 0) {
                    writePage(page);
                    if (ogg_page_eos(&page) != 0) ended = true;
                }
            }
        }
        if (count == 0 && !ended) {
            while (ogg_stream_flush(&stream, &page) != 0) writePage(page);
            ended = true;
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// MP3 of interleaved 16-bit frames at a constant bit rate, with the encoder's tag frame first so that a decoder
// can drop the encoder delay and padding and give exactly the frames encoded.
inline std::string encodeMp3(const std::vector<int16_t> &samples, int channels, int rate, int kbps = 320) {
    lame_global_flags *lame = lame_init();
    lame_set_num_channels(lame, channels);
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_brate(lame, kbps);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_bWriteVbrTag(lame, 1);
    EXPECT_EQ(lame_init_params(lame), 0);

    const int frames = static_cast<int>(samples.size() / static_cast<size_t>(channels));
    std::vector<unsigned char> out(static_cast<size_t>(frames) * 5 / 4 + 7200 + 16384);
    int size = 0;
    if (channels == 1) {
        std::vector<int16_t> copy(samples);
        size = lame_encode_buffer(lame, copy.data(), copy.data(), frames, out.data(), static_cast<int>(out.size()));
    } else {
        std::vector<int16_t> copy(samples);
        size = lame_encode_buffer_interleaved(lame, copy.data(), frames, out.data(), static_cast<int>(out.size()));
    }
    EXPECT_GE(size, 0);
    const int flushed = lame_encode_flush(lame, out.data() + size, static_cast<int>(out.size()) - size);
    EXPECT_GE(flushed, 0);
    std::string file(reinterpret_cast<const char *>(out.data()), static_cast<size_t>(size + flushed));
    unsigned char tag[4096];
    const size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof(tag));
    if (tagSize > 0 && tagSize <= file.size()) file.replace(0, tagSize, reinterpret_cast<const char *>(tag), tagSize);
    lame_close(lame);
    return file;
}

// Signal-to-noise ratio of `decoded` against `reference` over the first `count` samples, in dB.
template <typename T>
double snrDb(const int16_t *reference, const T *decoded, size_t count, double scale = 1.0) {
    double signal = 0.0;
    double noise = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double r = reference[i];
        const double d = static_cast<double>(decoded[i]) * scale;
        signal += r * r;
        noise += (r - d) * (r - d);
    }
    return noise == 0.0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

struct Tone {
    double frequency{0.0};
    double amplitude{0.0};
};

// Frequency from the rising zero crossings (interpolated) and amplitude from the RMS of samples
// [begin, end) of one channel.
inline Tone measureTone(const std::vector<int16_t> &channel, size_t begin, size_t end, double rate) {
    Tone tone;
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    double power = 0.0;
    for (size_t i = begin; i < end; ++i) {
        power += static_cast<double>(channel[i]) * channel[i];
        if (i > begin && channel[i - 1] < 0 && channel[i] >= 0) {
            const double at = static_cast<double>(i - 1) + static_cast<double>(-channel[i - 1]) / (channel[i] - channel[i - 1]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings > 1) tone.frequency = (crossings - 1) * rate / (last - first);
    if (end > begin) tone.amplitude = std::sqrt(2.0 * power / static_cast<double>(end - begin));
    return tone;
}

struct Mix {
    std::vector<int16_t> left;
    std::vector<int16_t> right;
    int32_t sampleRate{0};
    int32_t channels{0};
};

// The recorded mix, read back with the engine's own WAV reader.
inline Mix readMix(const fs::path &path) {
    Mix mix;
    SoundFileInfo info;
    SoundFile *file = soundFileOpenRead(path.c_str(), &info, nullptr, nullptr);
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return mix;
    mix.sampleRate = info.sampleRate;
    mix.channels = info.channels;
    std::vector<int16_t> frames(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const uint32_t read = soundFileReadFrames16(file, frames.data(), info.frames);
    soundFileClose(file);
    for (uint32_t i = 0; i < read && info.channels == 2; ++i) {
        mix.left.push_back(frames[i * 2]);
        mix.right.push_back(frames[i * 2 + 1]);
    }
    return mix;
}

// Runs of sound and of silence in one channel: a run of sound is where 10 ms windows hold a sample above the
// threshold. Short gaps such as zero crossings never split a run.
// The wave backend dithers its 16-bit output: silence reads as samples of at most this size.
constexpr int DITHER_LIMIT = 2;

// The samples [begin, end) of one channel that are louder than the dither.
inline size_t audibleSamples(const std::vector<int16_t> &channel, size_t begin, size_t end) {
    size_t count = 0;
    for (size_t i = begin; i < end && i < channel.size(); ++i) count += std::abs(channel[i]) > DITHER_LIMIT ? 1 : 0;
    return count;
}

struct SoundRun {
    bool sound{false};
    double start{0.0};    // seconds
    double duration{0.0}; // seconds
};

inline std::vector<SoundRun> soundRuns(const std::vector<int16_t> &channel, int32_t rate, int threshold = 64) {
    std::vector<SoundRun> runs;
    const size_t window = static_cast<size_t>(rate) / 100;
    for (size_t at = 0; at + window <= channel.size(); at += window) {
        bool sound = false;
        for (size_t i = at; i < at + window; ++i) sound = sound || std::abs(channel[i]) > threshold;
        const double start = static_cast<double>(at) / rate;
        if (runs.empty() || runs.back().sound != sound) runs.push_back({sound, start, 0.0});
        runs.back().duration = start + 0.01 - runs.back().start;
    }
    return runs;
}

// The log lines written while f runs (blank lines left out: several of the system's messages end in a newline).
template <typename F>
std::vector<testing::LoggedLine> loggedLines(F &&f) {
    const std::string captured = testing::stripColours(testing::captureStdout(std::forward<F>(f)));
    std::vector<testing::LoggedLine> lines;
    size_t start = 0;
    while (start < captured.size()) {
        size_t end = captured.find('\n', start);
        if (end == std::string::npos) end = captured.size();
        testing::LoggedLine line;
        if (testing::splitLogLine(captured.substr(start, end - start), line)) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

inline bool hasLine(const std::vector<testing::LoggedLine> &lines, const std::string &level, const std::string &message) {
    for (const auto &line : lines) {
        if (line.level == level && line.message == message) return true;
    }
    return false;
}

inline double nowSeconds() {
    return static_cast<double>(monotonicNanoseconds()) / 1e9;
}

// A scratch folder of the test's own with the file utilities rooted there.
class AudioFilesTest : public ::testing::Test {
protected:
    // Writes a file below the folder and gives its absolute path.
    std::string write(const std::string &name, const std::string &bytes) {
        const fs::path path = files.folder / name;
        test::writeAll(path, bytes);
        return path.string();
    }

    test::FilesFixture files;
};

} // namespace qz::audiotest
