/*
 * Drives the three audio decoders through the factory and their common interface, on files that
 * each test encodes and writes itself. The shared fixture opens a path into an owning pointer and
 * reads the decoder to its end in pieces, so a test can compare the whole sound with the samples
 * it encoded. A decoder is created from its path first and opened second; seeks and padded reads
 * come after that. The MP3 handle hook and the factory's shutdown act on state shared by the
 * decoders, so the tests using them set and clear that state around their own decoders.
 */
#include <gtest/gtest.h>
#include <mpg123.h>

#include <latch>
#include <memory>
#include <thread>

#include "audio/AudioTestSupport.h"
#include "audio/common/decoder/AudioDecoderFactory.h"
#include "audio/common/decoder/AudioDecoderMp3.h"
#include "audio/common/decoder/AudioDecoderOgg.h"
#include "audio/common/decoder/AudioDecoderWav.h"

namespace qz::audiotest {
namespace {

constexpr int RATE = 44100;
constexpr size_t FRAMES = 22050; // 0.5 s

// Decoders made by the factory go back to the factory instead of through plain delete. unique_ptr
// skips the deleter when it holds null, so a path for which no decoder exists needs no extra
// check.
struct DecoderDeleter {
    void operator()(AudioDecoder *decoder) const { AudioDecoderFactory::destroyDecoder(decoder); }
};
using DecoderPtr = std::unique_ptr<AudioDecoder, DecoderDeleter>;

class AudioDecoderTest : public AudioFilesTest {
protected:
    // The decoder is returned even when its open failed, since EXPECT records the failure and
    // carries on. Callers that read from it should therefore assert isOpen() first.
    DecoderPtr open(const std::string &path) {
        DecoderPtr decoder(AudioDecoderFactory::createDecoder(path));
        EXPECT_NE(decoder, nullptr) << path;
        if (decoder) {
            EXPECT_TRUE(decoder->open(path.c_str())) << path;
        }
        return decoder;
    }

    // Every frame, read in pieces of `chunk` frames.
    template <typename T = int16_t>
    std::vector<T> decodeAll(AudioDecoder &decoder, uint32_t chunk = 1000) {
        std::vector<T> samples;
        std::vector<char> buffer(static_cast<size_t>(chunk) * decoder.getBytesPerFrame());
        for (;;) {
            const uint32_t frames = decoder.readFrames(chunk, buffer.data());
            EXPECT_LE(frames, chunk);
            // A count above the request is as final as zero: the insert below would read past the
            // buffer. Otherwise the sample count follows from the byte size of a frame, so 1000
            // stereo frames of 4 bytes give 2000 int16_t, and 1000 stereo float frames of 8 bytes
            // also give 2000 values.
            if (frames == 0 || frames > chunk) break;
            const auto *begin = reinterpret_cast<const T *>(buffer.data());
            samples.insert(samples.end(), begin, begin + static_cast<size_t>(frames) * decoder.getBytesPerFrame() / sizeof(T));
        }
        return samples;
    }
};

TEST_F(AudioDecoderTest, TheExtensionInLowerCaseChoosesTheDecoder) {
    enum Kind { NONE, OGG, MP3, WAV };
    // Only the text after the last dot of the file name counts: "dir.v2/b.Mp3" is an MP3 despite
    // the dot in its folder, and "mp3" without a dot is nothing. For NONE the pointer is null, and
    // dynamic_cast of null is null, so all three checks below expect false.
    const std::pair<const char *, Kind> cases[] = {
        {"a.ogg", OGG}, {"A.OGG", OGG}, {"dir.v2/b.Mp3", MP3}, {"c.wav", WAV}, {"C.WaV", WAV},
        {"a.ogg.bak", NONE}, {"sound", NONE}, {"sound.flac", NONE}, {"mp3", NONE}, {"a.wav/", NONE},
    };
    for (const auto &[path, kind] : cases) {
        SCOPED_TRACE(path);
        DecoderPtr decoder(AudioDecoderFactory::createDecoder(path));
        EXPECT_EQ(dynamic_cast<AudioDecoderOgg *>(decoder.get()) != nullptr, kind == OGG);
        EXPECT_EQ(dynamic_cast<AudioDecoderMp3 *>(decoder.get()) != nullptr, kind == MP3);
        EXPECT_EQ(dynamic_cast<AudioDecoderWav *>(decoder.get()) != nullptr, kind == WAV);
        if (decoder) {
            EXPECT_FALSE(decoder->isOpen());
        }
    }
}

TEST_F(AudioDecoderTest, WavDecoderDeliversSixteenBitFramesOfEveryLayout) {
    struct Case {
        uint16_t channels;
        uint16_t bits;
        uint16_t tag;
    };
    const Case cases[] = {{1, 8, 1}, {2, 16, 1}, {4, 24, 1}, {6, 32, 1}, {8, 32, 3}, {2, 24, 0xFFFE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.bits << " bits, tag " << c.tag);
        // Whole frames and, where a frame has more than one byte, a stray byte after them.
        const size_t bytesPerFrame = static_cast<size_t>(c.channels) * (c.bits / 8);
        // Stereo 24-bit has 6 bytes per frame, so 300 frames and the stray byte make 1801 bytes,
        // of which 1800 count. Mono 8-bit gets no stray byte, because one more byte would be a
        // whole 301st frame. The decoder still reports 2 bytes per channel, since it converts each
        // layout to 16 bits.
        const std::string data(bytesPerFrame * 300 + (bytesPerFrame > 1 ? 1 : 0), '\0');
        DecoderPtr decoder = open(write("layout.wav", wavFile(c.tag, c.channels, 32000, c.bits, data)));
        ASSERT_TRUE(decoder && decoder->isOpen());
        const PCMHeader header = decoder->getPCMHeader();
        EXPECT_EQ(header.totalFrames, 300U);
        EXPECT_EQ(header.channelCount, c.channels);
        EXPECT_EQ(header.bytesPerFrame, c.channels * 2U);
        EXPECT_EQ(header.sampleRate, 32000U);
        EXPECT_EQ(header.audioFormat, 3U);
        EXPECT_EQ(decodeAll(*decoder, 128).size(), 300U * c.channels);
        EXPECT_TRUE(decoder->seek(299));
        EXPECT_EQ(decoder->tell(), 299U);
        EXPECT_FALSE(decoder->seek(301)) << "a frame past the data is not reached";
    }
}

TEST_F(AudioDecoderTest, WavDecoderRefusesAFileWithoutFrames) {
    const std::string path = write("empty-data.wav", riff({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", ""}}));
    DecoderPtr decoder(AudioDecoderFactory::createDecoder(path));
    // Starts as true so that the false expected below can only come from open(). The WAV reader
    // itself accepts an empty data chunk with 0 frames; it is the decoder that turns this into a
    // failure with a line of its own.
    bool opened = true;
    const auto lines = loggedLines([&]() { opened = decoder->open(path.c_str()); });
    EXPECT_FALSE(opened);
    EXPECT_FALSE(decoder->isOpen());
    EXPECT_TRUE(hasLine(lines, "ERROR", "file " + path + " has no frame, is it an invalid wav file?"));

    const std::string bad = write("bad.wav", "RIFF");
    const auto badLines = loggedLines([&]() { EXPECT_FALSE(DecoderPtr(AudioDecoderFactory::createDecoder(bad))->open(bad.c_str())); });
    EXPECT_TRUE(hasLine(badLines, "ERROR", "file " + bad + " open failed, it might be invalid"));
}

TEST_F(AudioDecoderTest, PaddedReadsZeroFillWhatTheFileLacks) {
    std::vector<int16_t> samples(5000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i + 1);
    DecoderPtr decoder = open(write("padded.wav", pcm16Wav(samples, 1, 44100)));
    ASSERT_TRUE(decoder->seek(4000));
    // The filler differs from zero, so the zeros counted below must have been written by the call.
    // From frame 4000 of 5000 the file gives 1000 frames, and the other 3410 of the 4410 are
    // padding. The return value counts only the frames that came from the file.
    std::vector<int16_t> buffer(4410, 0x5555);
    EXPECT_EQ(decoder->readFramesPadded(4410, reinterpret_cast<char *>(buffer.data())), 1000U);
    EXPECT_EQ(buffer[0], 4001);
    EXPECT_EQ(buffer[999], 5000);
    EXPECT_EQ(std::count(buffer.begin() + 1000, buffer.end(), 0), 3410);
    // At the end of the file the request is still filled with zeros: buffer[9] held 4010 from the
    // read before.
    EXPECT_EQ(decoder->readFramesPadded(10, reinterpret_cast<char *>(buffer.data())), 0U);
    EXPECT_EQ(buffer[9], 0);
}

// Both lossy decoders give exactly the frames encoded, a sine close to the original, and seeks to an exact frame.
// Bound: a 440 Hz sine at half scale comes back from Vorbis at quality 0.5 and from MP3 at 320 kbit/s with an SNR
// above 35 dB, sample by sample (measured here: 41 dB and 79 dB). Samples after a seek match the continuous decode
// within 1 step.
TEST_F(AudioDecoderTest, LossyDecodersGiveExactLengthsSinesAndSeeks) {
    struct Case {
        const char *name;
        int channels;
        std::string file;
    };
    const std::vector<int16_t> stereo = sine(FRAMES, 2, RATE, 440.0, 16000.0);
    const std::vector<int16_t> mono = sine(FRAMES, 1, RATE, 440.0, 16000.0);
    const Case cases[] = {
        {"stereo.ogg", 2, encodeOgg(stereo, 2, RATE)},
        {"mono.ogg", 1, encodeOgg(mono, 1, RATE)},
        {"stereo.mp3", 2, encodeMp3(stereo, 2, RATE)},
        {"mono.mp3", 1, encodeMp3(mono, 1, RATE)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> &original = c.channels == 2 ? stereo : mono;
        DecoderPtr decoder = open(write(c.name, c.file));
        ASSERT_TRUE(decoder && decoder->isOpen());
        const PCMHeader header = decoder->getPCMHeader();
        EXPECT_EQ(header.totalFrames, FRAMES);
        EXPECT_EQ(header.sampleRate, static_cast<uint32_t>(RATE));
        EXPECT_EQ(header.channelCount, static_cast<uint32_t>(c.channels));
        EXPECT_EQ(header.bytesPerFrame, 2U * c.channels);
        EXPECT_EQ(header.audioFormat, 3U);

        const std::vector<int16_t> decoded = decodeAll(*decoder, 777);
        // Has to stop the test on a mismatch, because snrDb and the seek comparison below index
        // both vectors by the same positions.
        ASSERT_EQ(decoded.size(), original.size());
        const double snr = snrDb(original.data(), decoded.data(), original.size());
        EXPECT_GT(snr, 35.0);

        // The decoder stands at its end here, so the order tries a jump back, a return to the
        // start and a long jump forward. Even 21000 leaves 1050 frames, so each piece is a full
        // 1000. For stereo, frame 11025 is compared from sample 22050 of the continuous decode.
        for (uint32_t frame : {11025U, 0U, 21000U}) {
            SCOPED_TRACE(frame);
            ASSERT_TRUE(decoder->seek(frame));
            EXPECT_EQ(decoder->tell(), frame);
            std::vector<int16_t> piece(1000 * static_cast<size_t>(c.channels));
            const uint32_t read = decoder->readFramesPadded(1000, reinterpret_cast<char *>(piece.data()));
            EXPECT_EQ(read, std::min<uint32_t>(1000, FRAMES - frame));
            int worst = 0;
            for (size_t i = 0; i < static_cast<size_t>(read) * c.channels; ++i) {
                worst = std::max(worst, std::abs(piece[i] - decoded[frame * static_cast<size_t>(c.channels) + i]));
            }
            EXPECT_LE(worst, 1);
        }
    }
}

// mpg123 delivers floats when its handle allows nothing else; the decoder then reports format 7.
TEST_F(AudioDecoderTest, Mp3DecodedAsFloatReportsFourBytesPerSample) {
    const std::vector<int16_t> original = sine(FRAMES, 2, RATE, 440.0, 16000.0);
    const std::string path = write("float.mp3", encodeMp3(original, 2, RATE));
    // The hook is shared by the class, so it must be in place before open() and is cleared
    // straight after, ahead of the first ASSERT. A failed assertion then cannot leave later MP3
    // decoders producing floats.
    AudioDecoderMp3::setHandleHook([](mpg123_handle_struct *handle) {
        mpg123_format_none(handle);
        mpg123_format(handle, RATE, MPG123_STEREO | MPG123_MONO, MPG123_ENC_FLOAT_32);
    });
    DecoderPtr decoder = open(path);
    AudioDecoderMp3::setHandleHook(nullptr);
    ASSERT_TRUE(decoder->isOpen());
    EXPECT_EQ(decoder->getSampleFormat(), 7U);
    EXPECT_EQ(decoder->getBytesPerFrame(), 8U);
    EXPECT_EQ(decoder->getTotalFrames(), FRAMES);
    const std::vector<float> decoded = decodeAll<float>(*decoder);
    ASSERT_EQ(decoded.size(), original.size());
    EXPECT_GT(snrDb(original.data(), decoded.data(), original.size(), 32768.0), 35.0);
}

TEST_F(AudioDecoderTest, DamagedStreamsNeverReportMoreFramesThanAsked) {
    // Three seconds, so that the sound spans many pages after the headers.
    const size_t frames = 3 * RATE;
    const std::vector<int16_t> original = sine(frames, 2, RATE, 440.0, 16000.0);
    std::string ogg = encodeOgg(original, 2, RATE);
    std::string holed = ogg;
    // Damage a page in the middle: its checksum fails, the library drops it and reports a hole.
    const size_t page = holed.find("OggS", holed.size() / 2);
    ASSERT_NE(page, std::string::npos);
    // XOR with a nonzero value changes each byte it touches. The "OggS" mark in the first four
    // bytes of the page stays whole.
    for (size_t i = page + 30; i < page + 60; ++i) holed[i] = static_cast<char>(holed[i] ^ 0x5A);
    const std::string mp3 = encodeMp3(original, 2, RATE);
    const std::pair<std::string, std::string> cases[] = {
        {"hole.ogg", holed},
        {"cut.ogg", ogg.substr(0, ogg.size() * 2 / 3)},
        {"cut.mp3", mp3.substr(0, mp3.size() * 2 / 3)},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        DecoderPtr decoder = open(write(name, bytes));
        ASSERT_TRUE(decoder && decoder->isOpen());
        const std::vector<int16_t> decoded = decodeAll(*decoder, 500);
        EXPECT_GT(decoded.size(), original.size() / 3);
        EXPECT_LE(decoded.size(), original.size());
        std::vector<char> buffer(4410 * decoder->getBytesPerFrame());
        decoder->seek(0);
        uint32_t total = 0;
        // The count is unsigned, so a negative library code passed through as a count would look
        // huge: Vorbis reports a hole as -3, which reads as 4294967293. The break ends the loop on
        // such a value, after the total has taken it in and failed the bound below.
        for (uint32_t n; (n = decoder->readFramesPadded(4410, buffer.data())) > 0;) {
            EXPECT_LE(n, 4410U);
            total += n;
            if (n > 4410) break;
        }
        EXPECT_LE(total, frames);
    }
}

TEST_F(AudioDecoderTest, FirstMp3DecodersOnTwoThreadsAtOnce) {
    const std::string path = write("race.mp3", encodeMp3(sine(4410, 1, RATE, 440.0, 8000.0), 1, RATE, 64));
    for (int round = 0; round < 5; ++round) {
        AudioDecoderFactory::shutdown(); // the next decoder initialises the library again
        std::latch start(2);
        bool opened[2] = {false, false};
        std::thread threads[2];
        for (int t = 0; t < 2; ++t) {
            threads[t] = std::thread([&, t]() {
                // Neither thread goes on until both have arrived, so the two decoders are
                // constructed as close together as possible while the library is shut down. Each
                // thread writes its own element of `opened`, which is read only after the joins,
                // and each decoder is gone before the next round's shutdown.
                start.arrive_and_wait();
                AudioDecoderMp3 decoder;
                opened[t] = decoder.open(path.c_str()) && decoder.getTotalFrames() == 4410;
            });
        }
        for (auto &thread : threads) thread.join();
        EXPECT_TRUE(opened[0] && opened[1]) << "round " << round;
    }
}

} // namespace
} // namespace qz::audiotest
