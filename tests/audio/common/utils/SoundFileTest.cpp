/*
 * Tests the WAV reader below the decoders through its C-style functions: open, read as 16-bit
 * samples, seek, tell and close. Most tests build a file in memory, write it to the fixture's
 * folder and compare the samples, the filled-in info record and the log lines with what the bytes
 * call for. The damaged files come from a shared table, each with the line its refusal must log.
 * The last test replaces the file functions with a table of callbacks over a string.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "audio/AudioTestSupport.h"
#include "audio/BadWavFiles.h"
#include "audio/common/utils/SoundFile.h"

namespace qz::audiotest {
namespace {

class SoundFileTest : public AudioFilesTest {
protected:
    // Opens, reads every frame, closes; the samples read (empty when the open failed).
    std::vector<int16_t> readAll(const std::string &path, SoundFileInfo *info) {
        SoundFile *file = soundFileOpenRead(path.c_str(), info, nullptr, nullptr);
        if (file == nullptr) return {};
        // One frame more than the file holds is requested, so the buffer has 8 spare samples,
        // enough for an extra frame of the widest layout used here. A reader that runs past the
        // data then fails the count check instead of overrunning the vector.
        std::vector<int16_t> samples(static_cast<size_t>(info->frames) * static_cast<size_t>(info->channels) + 8, 0x5555);
        const uint32_t frames = soundFileReadFrames16(file, samples.data(), info->frames + 1);
        EXPECT_EQ(frames, static_cast<uint32_t>(info->frames));
        EXPECT_EQ(soundFileReadFrames16(file, samples.data(), 1), 0U) << "nothing after the last frame";
        soundFileClose(file);
        samples.resize(static_cast<size_t>(frames) * static_cast<size_t>(info->channels));
        return samples;
    }
};

// Copies the values in the byte order of the host, here and in int32s. WAV data is little-endian,
// so the expected samples hold on a little-endian machine.
std::string floats(std::initializer_list<float> values) {
    std::string out;
    for (float value : values) out.append(reinterpret_cast<const char *>(&value), 4);
    return out;
}

std::string int32s(std::initializer_list<int32_t> values) {
    std::string out;
    for (int32_t value : values) out.append(reinterpret_cast<const char *>(&value), 4);
    return out;
}

TEST_F(SoundFileTest, EverySampleKindBecomes16BitSamples) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *name;
        uint16_t tag;
        uint16_t subFormat;
        uint16_t bits;
        std::string data;
        int32_t format;
        std::vector<int16_t> expected;
    };
    // Integers wider than 16 bits keep their top 16 bits without rounding: the bytes 00 80 FF are
    // 0xFF8000, which gives 0xFF80 or -128. 8-bit samples are unsigned around 128, so 0xFF becomes
    // 127 * 256 = 32512. Floats are scaled by 32768 and clamped, so 1.0 gives 32767, as does NaN.
    // Strings with zero bytes carry an explicit length, because a plain literal would end at the
    // first zero.
    const Case cases[] = {
        {"8-bit", 1, 1, 8, std::string("\x00\x80\xFF\x01", 4), 5, {-32768, 0, 32512, -32512}},
        {"16-bit", 1, 1, 16, bytesOf({-32768, 0, 32767, 1234}), 3, {-32768, 0, 32767, 1234}},
        {"24-bit", 1, 1, 24, std::string("\x00\x80\xFF\x00\xFF\x7F\xFF\xFF\xFF\x12\x34\x56", 12), 11, {-128, 32767, -1, 0x5634}},
        {"32-bit", 1, 1, 32, int32s({0x12345678, INT32_MIN, -1, 0x7FFFFFFF}), 9, {0x1234, -32768, -1, 32767}},
        // Ties go to the even neighbour: 0.5 and 2.5 steps round down, 1.5 rounds up.
        {"float", 3, 1, 32, floats({1.0F, -1.0F, 0.5F, nan, 2.0F, -3.0F, 0.5F / 32768, 1.5F / 32768, 2.5F / 32768, -0.25F}),
         7, {32767, -32768, 16384, 32767, 32767, -32768, 0, 2, 2, -8192}},
        {"extensible 16-bit", 0xFFFE, 1, 16, bytesOf({100, -100}), 3, {100, -100}},
        {"extensible 24-bit", 0xFFFE, 1, 24, std::string("\x00\x80\xFF\x00\x00\x40", 6), 11, {-128, 0x4000}},
        {"extensible 32-bit integer", 0xFFFE, 1, 32, int32s({0x40000000, -0x40000000}), 9, {16384, -16384}},
        // The sub-format says float: read as integers these would be noise.
        {"extensible float", 0xFFFE, 3, 32, floats({1.0F, -1.0F, 0.5F, -0.5F}), 7, {32767, -32768, 16384, -16384}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SoundFileInfo info;
        const std::vector<int16_t> samples =
            readAll(write("kind.wav", wavFile(c.tag, 1, 22050, c.bits, c.data, c.subFormat)), &info);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.sampleRate, 22050);
        EXPECT_EQ(samples, c.expected);
    }
}

TEST_F(SoundFileTest, ChannelLayoutsKeepTheirInterleaving) {
    for (int channels : {1, 2, 4, 6, 8}) {
        SCOPED_TRACE(channels);
        std::vector<int16_t> frames;
        for (int f = 0; f < 5; ++f) {
            // Each sample names its place: 203 is channel 3 of frame 2. With at most 8 channels no
            // two values are equal, so a swapped channel or a shifted frame shows up in the
            // comparison.
            for (int c = 0; c < channels; ++c) frames.push_back(static_cast<int16_t>(f * 100 + c));
        }
        SoundFileInfo info;
        EXPECT_EQ(readAll(write("layout.wav", pcm16Wav(frames, channels, 48000)), &info), frames);
        EXPECT_EQ(info.channels, channels);
        EXPECT_EQ(info.frames, 5);
    }
}

TEST_F(SoundFileTest, ATrailingPartialFrameIsNeverRead) {
    // 1,001 bytes of 16-bit stereo: 250 whole frames; the last byte (and the chunk after it) stay unread.
    std::string data;
    // The mask keeps each byte below 128, so no sample is negative. The last whole frame ends with
    // bytes 998 and 999, which hold 0x66 and 0x67, and little-endian order makes its right sample
    // 0x6766. Byte 1000 would begin frame 251, which readAll asks for and must not get.
    for (int i = 0; i < 1001; ++i) data.push_back(static_cast<char>(i & 0x7F));
    const std::string path = write("odd.wav", riff({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", data}, {"fact", "abcd"}}));
    SoundFileInfo info;
    const std::vector<int16_t> samples = readAll(path, &info);
    EXPECT_EQ(info.frames, 250);
    ASSERT_EQ(samples.size(), 500U);
    EXPECT_EQ(samples.back(), static_cast<int16_t>((999 & 0x7F) << 8 | (998 & 0x7F)));
}

// A file cut short keeps its header's sizes: it opens with the frames the header declares and a warning saying
// how many it lacks (they play as silence), and reads the frames it holds. A whole file warns of nothing.
TEST_F(SoundFileTest, AFileCutShortOpensWithAWarningOfWhatItLacks) {
    std::vector<int16_t> samples(100);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 100);
    const std::string whole = pcm16Wav(samples, 1, 22050);
    // 100 mono frames take 200 bytes; without the last 120, 80 bytes or 40 frames remain.
    const std::string path = write("cut.wav", whole.substr(0, whole.size() - 120)); // 60 of 100 frames missing
    const std::string wholePath = write("whole.wav", whole);

    SoundFileInfo info;
    SoundFile *file = nullptr;
    const auto lines = loggedLines([&]() { file = soundFileOpenRead(path.c_str(), &info, nullptr, nullptr); });
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.frames, 100);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].level, "WARN");
    EXPECT_EQ(lines[0].message, "WAV file " + path +
                                    " is cut short: its data chunk declares 100 frames, the file holds 40; the other "
                                    "60 play as silence");
    std::vector<int16_t> read(100, 0x5555);
    // The reader returns the short count and does not pad. Only the 40 frames it reported are
    // compared, so what lies in the rest of the buffer does not matter.
    EXPECT_EQ(soundFileReadFrames16(file, read.data(), 100), 40U);
    read.resize(40);
    samples.resize(40);
    EXPECT_EQ(read, samples);
    soundFileClose(file);

    std::vector<int16_t> wholeRead;
    EXPECT_TRUE(loggedLines([&]() { wholeRead = readAll(wholePath, &info); }).empty());
    EXPECT_EQ(wholeRead.size(), 100U);
}

TEST_F(SoundFileTest, ChunksAroundTheDataAreSkipped) {
    // An odd-sized LIST chunk is followed by its pad byte; an empty data chunk opens with no frames.
    const std::string fmt = fmtBody(1, 1, 8000, 16);
    SoundFileInfo info;
    std::vector<testing::LoggedLine> lines = loggedLines([&]() {
        // The LIST body has 9 bytes. If its pad byte were not skipped, the next chunk header would
        // be read one byte early and the data chunk would be lost. The unknown chunk is logged as
        // an error, yet the file still opens.
        EXPECT_EQ(readAll(write("list.wav", riff({{"fmt ", fmt}, {"LIST", "INFOisftx"}, {"fact", "abcd"},
                                                    {"data", bytesOf({7, -7, 9})}})),
                          &info),
                  (std::vector<int16_t>{7, -7, 9}));
    });
    EXPECT_TRUE(hasLine(lines, "ERROR", "ignoring unknown chunk LIST"));

    const std::string empty = write("empty-data.wav", riff({{"fmt ", fmt}, {"data", ""}}));
    // 12 bytes of RIFF header, 24 of format chunk and 8 of data header make 44, so the file ends
    // exactly where its samples would start.
    ASSERT_EQ(fs::file_size(empty), 44U);
    SoundFile *file = soundFileOpenRead(empty.c_str(), &info, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.frames, 0);
    soundFileClose(file);
}

TEST_F(SoundFileTest, SeeksStayInsideTheData) {
    std::vector<int16_t> frames;
    for (int16_t i = 0; i < 10; ++i) frames.push_back(static_cast<int16_t>(i * 10));
    // A chunk after the data that a read past the end would return.
    const std::string path = write("seek.wav", riff({{"fmt ", fmtBody(1, 1, 8000, 16)}, {"data", bytesOf(frames)}, {"fact", "\x7F\x7F\x7F\x7F"}}));
    SoundFileInfo info;
    SoundFile *file = soundFileOpenRead(path.c_str(), &info, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    int16_t sample = 0;
    int16_t all[10];
    ASSERT_EQ(soundFileReadFrames16(file, all, 10), 10U);
    EXPECT_EQ(soundFileSeek(file, 0, SEEK_SET), 0);
    ASSERT_EQ(soundFileReadFrames16(file, &sample, 1), 1U);
    EXPECT_EQ(sample, 0) << "the first frame again after reading everything";

    struct Case {
        int32_t offset;
        int origin;
        int32_t position;
    };
    // The order matters, because SEEK_CUR counts from where the case before it ended: 4 + 2 gives
    // 6, and -50 from the end at 10 stops at 0. Targets outside the data are clamped to 0 or 10
    // and the clamped position is returned; they are not errors.
    const Case cases[] = {{4, SEEK_SET, 4}, {2, SEEK_CUR, 6}, {-3, SEEK_END, 7}, {500, SEEK_SET, 10},
                          {-50, SEEK_CUR, 0}, {3, SEEK_END, 10}, {-11, SEEK_END, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset << " from " << c.origin);
        EXPECT_EQ(soundFileSeek(file, c.offset, c.origin), c.position);
        EXPECT_EQ(soundFileTell(file), c.position);
        if (c.position < 10) {
            ASSERT_EQ(soundFileReadFrames16(file, &sample, 1), 1U);
            EXPECT_EQ(sample, frames[static_cast<size_t>(c.position)]);
            // Undoes the step of the one-frame read. Without it the second case would start from 5
            // and land on 7 instead of 6.
            soundFileSeek(file, c.position, SEEK_SET);
        } else {
            EXPECT_EQ(soundFileReadFrames16(file, &sample, 1), 0U);
        }
    }
    // An unknown origin is refused with -1, unlike an offset that is out of range.
    EXPECT_EQ(soundFileSeek(file, 0, 7), -1);
    soundFileClose(file);
}

TEST_F(SoundFileTest, EachStructuralFaultIsRefusedWithItsLine) {
    for (const BadWav &bad : badWavFiles()) {
        SCOPED_TRACE(bad.name);
        const std::string path = write(bad.name + ".wav", bad.bytes);
        SoundFileInfo info;
        // A mark to show whether a refused open writes to the record. The two log lines have a
        // fixed order: first the place in the source, then the reason from the table.
        info.frames = 77;
        SoundFile *file = nullptr;
        const auto lines = loggedLines([&]() { file = soundFileOpenRead(path.c_str(), &info, nullptr, nullptr); });
        EXPECT_EQ(file, nullptr);
        soundFileClose(file);
        EXPECT_EQ(info.frames, 77) << "the caller's record is left alone";
        ASSERT_EQ(lines.size(), 2U);
        EXPECT_EQ(lines[0].level, "ERROR");
        EXPECT_EQ(lines[0].message.rfind("[ERROR] file ", 0), 0U) << lines[0].message;
        EXPECT_NE(lines[0].message.find("SoundFile"), std::string::npos) << lines[0].message;
        EXPECT_EQ(lines[1].level, "ERROR");
        EXPECT_EQ(lines[1].message, bad.message);
    }
}

TEST_F(SoundFileTest, MissingFilesAndArgumentsAreRefused) {
    SoundFileInfo info;
    const std::string missing = (files.folder / "missing.wav").string();
    auto lines = loggedLines([&]() { EXPECT_EQ(soundFileOpenRead(missing.c_str(), &info, nullptr, nullptr), nullptr); });
    // errno 2 is ENOENT. With a null table the reader opens the path through fopen, and the
    // system's reason ends up in the log.
    EXPECT_TRUE(hasLine(lines, "ERROR", "fopen " + missing + " failed errno 2")) << lines.size();
    lines = loggedLines([&]() { EXPECT_EQ(soundFileOpenRead(nullptr, &info, nullptr, nullptr), nullptr); });
    ASSERT_EQ(lines.size(), 2U);
    // "(nil)" is how glibc prints a null pointer with %p. Only the start is compared, since the
    // address of the info record changes from run to run.
    EXPECT_EQ(lines[1].message.rfind("path=(nil) info=0x", 0), 0U) << lines[1].message;
    EXPECT_EQ(soundFileReadFrames16(nullptr, nullptr, 4), 0U);
    EXPECT_EQ(soundFileSeek(nullptr, 0, SEEK_SET), -1);
    soundFileClose(nullptr);
}

// The reader reaches its bytes only through the table it is given.
TEST_F(SoundFileTest, AnotherByteSourceCanStandBehindTheTable) {
    struct Memory {
        std::string bytes;
        long position{0};
    };
    Memory memory{pcm16Wav({1, 2, 3, 4}, 2, 11025), 0};
    // The callbacks follow the stdio order of meaning: open, read, seek, close, tell. Open ignores
    // the path and hands back the caller's last argument, which the other callbacks then receive
    // as their stream. Close frees nothing, because the test owns the bytes.
    const SoundFileIO io{
        [](const char *, void *argument) -> void * { return argument; },
        [](void *buffer, size_t size, size_t count, void *stream) -> size_t {
            auto *m = static_cast<Memory *>(stream);
            // The position is capped at the size before the subtraction; past the end, the
            // unsigned result would otherwise wrap to a huge number. As with fread, only whole
            // elements are copied and counted, so 7 bytes left with a size of 4 give one element.
            // `size` must not be zero, because it divides.
            const size_t available = m->bytes.size() - static_cast<size_t>(std::min<long>(m->position, static_cast<long>(m->bytes.size())));
            const size_t elements = std::min(count, available / size);
            memcpy(buffer, m->bytes.data() + m->position, elements * size);
            m->position += static_cast<long>(elements * size);
            return elements;
        },
        [](void *stream, long offset, int origin) -> int {
            auto *m = static_cast<Memory *>(stream);
            m->position = (origin == SEEK_SET ? 0 : origin == SEEK_CUR ? m->position : static_cast<long>(m->bytes.size())) + offset;
            return 0;
        },
        [](void *) -> int { return 0; },
        [](void *stream) -> long { return static_cast<Memory *>(stream)->position; },
    };
    SoundFileInfo info;
    SoundFile *file = soundFileOpenRead("not a path", &info, &io, &memory);
    ASSERT_NE(file, nullptr);
    int16_t samples[4] = {};
    // Four samples in two channels are 2 frames, so the request for 4 comes back short.
    EXPECT_EQ(soundFileReadFrames16(file, samples, 4), 2U);
    EXPECT_EQ(samples[3], 4);
    EXPECT_EQ(info.sampleRate, 11025);
    soundFileClose(file);
}

} // namespace
} // namespace qz::audiotest
