/*
 * Builds zlib, gzip, QZZ and zip inputs, damages some of them in a chosen place, and checks both
 * the unpacked bytes and the error reported for each failure. The helpers deflate a generated text
 * and wrap it in a container or archive, so the expected output is known exactly. Memory tests
 * call ZipUtils directly, while file tests write into the fixture's folder first and read back by
 * full path or through the search paths. Successful calls hand over a block that the test must
 * free, even when its length is zero. Failing calls must leave a null pointer, whatever the
 * pointer held before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <zip.h>
#include <zlib.h>

#include "FileUtilsTestSupport.h"
#include "platform/ZipUtils.h"

namespace {

using qz::ZipUtils;
using Error = qz::ZipUtils::Error;
using Bytes = std::vector<unsigned char>;
using qz::test::FilesFixture;
using qz::test::writeAll;

// Text that compresses well but is not trivially repetitive.
std::string sampleText(size_t size) {
    // The numbers run 0, 919, 838 and so on. As 7919 shares no factor with 1000, they repeat only
    // after 1000 lines, or 9890 bytes. The loop may overshoot by part of a line, which the resize
    // cuts off. The same size gives the same text on each run.
    std::string text;
    for (size_t i = 0; text.size() < size; ++i) text += "line " + std::to_string(i * 7919 % 1000) + ";\n";
    text.resize(size);
    return text;
}

// windowBits 15 makes a zlib stream, 31 a gzip stream.
Bytes deflateBytes(const std::string &text, int windowBits) {
    z_stream stream{};
    // EXPECT is used because the ASSERT macros return without a value and so cannot be used in a
    // function that returns one.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the worst case for these settings, so a single deflate call with Z_FINISH
    // can reach Z_STREAM_END. The unused tail is cut off afterwards using total_out.
    Bytes out(deflateBound(&stream, text.size()) + 32);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Copies the block into a string and frees it, so the pointer must not be used again. Callers
// check the length or the pointer first, because a null block with a non-zero size cannot be
// copied.
std::string taken(unsigned char *block, size_t size) {
    std::string text(reinterpret_cast<char *>(block), size);
    free(block);
    return text;
}

TEST(ZipUtilsMemory, ZlibAndGzipStreamsInflateWhateverTheHint) {
    const std::string text = sampleText(300000);
    for (int windowBits : {15, 31}) {
        const Bytes packed = deflateBytes(text, windowBits);
        // The first four hints are below the 300000 bytes of output, so the block has to grow;
        // 262144 falls just short, and 1 << 20 leaves room to spare. The hint may affect only the
        // allocation, never the result.
        for (uint32_t hint : {0u, 1u, 1000u, 262144u, 1u << 20}) {
            unsigned char *out = nullptr;
            const uint32_t n = ZipUtils::inflateMemoryWithHint(packed.data(), static_cast<uint32_t>(packed.size()), &out, hint);
            ASSERT_EQ(n, text.size()) << windowBits << " " << hint;
            EXPECT_EQ(taken(out, n), text);
            EXPECT_EQ(ZipUtils::lastError(), Error::None);
        }
    }
    // The two leading bytes 0x1F 0x8B are enough to recognise gzip, so a length of 2 is passed;
    // the first byte alone is not.
    EXPECT_TRUE(ZipUtils::isGZipBuffer(deflateBytes("x", 31).data(), 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(deflateBytes("x", 15).data(), 2));
    const unsigned char one = 0x1F;
    EXPECT_FALSE(ZipUtils::isGZipBuffer(&one, 1));
}

TEST(ZipUtilsMemory, TruncatedAndCorruptStreamsAreDataErrors) {
    const std::string text = sampleText(100000);
    for (int windowBits : {15, 31}) {
        const Bytes packed = deflateBytes(text, windowBits);
        Bytes flipped = packed;
        // A change in the middle either breaks the decoding or yields wrong bytes that the
        // trailing checksum catches. Both must end in the same error.
        flipped[packed.size() / 2] ^= 0x5A;
        Bytes badCheck = packed;
        badCheck.back() ^= 0x01; // Adler-32 or the gzip length
        const Bytes cases[] = {
            Bytes(packed.begin(), packed.begin() + packed.size() / 2), // truncated: no reason to grow the block
            Bytes(packed.begin(), packed.end() - 1),
            Bytes(),
            flipped,
            badCheck,
            Bytes{'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'},
        };
        for (const Bytes &input : cases) {
            // Starts as a non-null value that is never dereferenced, so finding nullptr afterwards
            // proves that the failing call wrote it.
            unsigned char *out = reinterpret_cast<unsigned char *>(1);
            EXPECT_EQ(ZipUtils::inflateMemory(input.data(), static_cast<uint32_t>(input.size()), &out), 0u);
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(ZipUtils::lastError(), Error::IncorrectData) << windowBits << " size " << input.size();
        }
    }
    EXPECT_STREQ(ZipUtils::errorText(Error::IncorrectData), "ZipUtils: Incorrect zlib compressed data!");
}

TEST(ZipUtilsMemory, OutputBeyondTheLimitIsRefused) {
    const std::string text(5000, 'a');
    const Bytes packed = deflateBytes(text, 15);
    unsigned char *out = nullptr;
    // The output is 5000 bytes, one more than the limit of 4999. The next call differs only in its
    // limit of 5000 and succeeds, so the limit itself is still allowed.
    EXPECT_EQ(ZipUtils::inflateMemoryLimited(packed.data(), static_cast<uint32_t>(packed.size()), &out, 16, 4999), 0u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ZipUtils::lastError(), Error::InflateOutOfMemory);

    const uint32_t n = ZipUtils::inflateMemoryLimited(packed.data(), static_cast<uint32_t>(packed.size()), &out, 16, 5000);
    ASSERT_EQ(n, 5000u);
    EXPECT_EQ(taken(out, n), text);
}

// A container: "QZZ", variant, big-endian compression type, version, reserved, stated length, then the payload.
Bytes qzz(char variant, uint16_t version, uint16_t compression, uint32_t stated, const Bytes &payload) {
    // The header is 16 bytes with the compression type before the version, the reverse of the
    // parameter order. A stated length of 20000 is 0x4E20 and is stored as 00 00 4E 20. The
    // reserved bytes are deliberately not zero, and containers carrying them still have to unpack.
    Bytes out = {'Q', 'Z', 'Z', static_cast<unsigned char>(variant),
                 static_cast<unsigned char>(compression >> 8), static_cast<unsigned char>(compression),
                 static_cast<unsigned char>(version >> 8), static_cast<unsigned char>(version),
                 0xDE, 0xAD, 0xBE, 0xEF,
                 static_cast<unsigned char>(stated >> 24), static_cast<unsigned char>(stated >> 16),
                 static_cast<unsigned char>(stated >> 8), static_cast<unsigned char>(stated)};
    out.resize(out.size() + payload.size());
    // The end iterator is taken after the resize, which may have moved the buffer. With an empty
    // payload nothing is copied.
    std::copy(payload.begin(), payload.end(), out.end() - static_cast<std::ptrdiff_t>(payload.size()));
    return out;
}

TEST(ZipUtilsContainer, VariantsVersionsAndStatedLengths) {
    const std::string text = sampleText(20000);
    const Bytes payload = deflateBytes(text, 15);
    const auto size = static_cast<uint32_t>(text.size());
    const Bytes headerOnly = qzz('!', 0, 0, size, {});
    struct Case {
        const char *name;
        Bytes container;
        Error error; // None: unpacks to the text
    };
    // Each variant has its own highest version: 2 is accepted for '!', while 1 is already refused
    // for 'p'. The stated length must match exactly, so 20001 and 19999 both fail for 20000 bytes
    // of text. The wrong magic case is 17 bytes long, so it cannot be refused merely for being
    // shorter than a header.
    const Case cases[] = {
        {"plain version 0", qzz('!', 0, 0, size, payload), Error::None},
        {"plain version 2", qzz('!', 2, 0, size, payload), Error::None},
        {"plain version 3", qzz('!', 3, 0, size, payload), Error::UnsupportedQZZHeader},
        {"protected version 0", qzz('p', 0, 0, size, payload), Error::None},
        {"protected version 1", qzz('p', 1, 0, size, payload), Error::UnsupportedQZZHeader},
        {"unknown variant", qzz('?', 0, 0, size, payload), Error::InvalidQZZ},
        {"compression type 1", qzz('!', 0, 1, size, payload), Error::QZZUnsupportedCompression},
        {"stated length too large", qzz('!', 0, 0, size + 1, payload), Error::QZZUncompressFailed},
        {"stated length too small", qzz('!', 0, 0, size - 1, payload), Error::QZZUncompressFailed},
        {"stated length beyond any ratio", qzz('!', 0, 0, 0xFFFFFFFFu, payload), Error::QZZUncompressFailed},
        {"truncated payload", qzz('!', 0, 0, size, Bytes(payload.begin(), payload.end() - 10)), Error::QZZUncompressFailed},
        {"no payload", qzz('!', 0, 0, size, {}), Error::QZZUncompressFailed},
        {"header only, 15 bytes", Bytes(headerOnly.begin(), headerOnly.begin() + 15), Error::InvalidQZZ},
        {"wrong magic", Bytes{'Q', 'Z', 'X', '!', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, Error::InvalidQZZ},
    };
    for (const Case &c : cases) {
        unsigned char *out = reinterpret_cast<unsigned char *>(1);
        const int32_t n = ZipUtils::inflateQZZBuffer(c.container.data(), static_cast<uint32_t>(c.container.size()), &out);
        EXPECT_EQ(ZipUtils::lastError(), c.error) << c.name;
        if (c.error == Error::None) {
            // ASSERT stops the test here on a wrong length, before a bad pointer or size could
            // reach taken.
            ASSERT_EQ(n, static_cast<int32_t>(size)) << c.name;
            EXPECT_EQ(taken(out, static_cast<size_t>(n)), text) << c.name;
        } else {
            EXPECT_EQ(n, -1) << c.name;
            EXPECT_EQ(out, nullptr) << c.name;
        }
    }

    const Bytes valid = qzz('p', 0, 0, size, payload);
    // The check needs the full 16 byte header but none of the payload. A known magic with an
    // unknown variant is still not a container.
    EXPECT_TRUE(ZipUtils::isQZZBuffer(valid.data(), 16));
    EXPECT_FALSE(ZipUtils::isQZZBuffer(valid.data(), 15));
    EXPECT_FALSE(ZipUtils::isQZZBuffer(qzz('x', 0, 0, 1, {}).data(), 16));

    // An empty container still hands back a block for the caller to free.
    const Bytes empty = qzz('!', 1, 0, 0, deflateBytes("", 15));
    unsigned char *out = nullptr;
    EXPECT_EQ(ZipUtils::inflateQZZBuffer(empty.data(), static_cast<uint32_t>(empty.size()), &out), 0);
    EXPECT_NE(out, nullptr);
    free(out);
}

// FilesFixture supplies the folder, root and files members used below. A name appended to root
// reaches the file written under folder with that name.
class ZipUtilsFiles : public ::testing::Test, public FilesFixture {};

TEST_F(ZipUtilsFiles, GzipFilesAndTheirFailures) {
    const std::string text = sampleText(1500000); // more than the first 512 KiB chunk
    const Bytes packed = deflateBytes(text, 31);
    const std::string gz(packed.begin(), packed.end());
    writeAll(folder / "a.gz", gz);
    writeAll(folder / "plain.txt", "not compressed at all");
    writeAll(folder / "empty.gz", "");
    // Removes the 8 byte gzip trailer and the last 92 bytes of compressed data.
    writeAll(folder / "cut.gz", gz.substr(0, gz.size() - 100));
    std::string badCrc = gz;
    // A gzip stream ends with a 4 byte CRC-32 and a 4 byte length. The sixth byte from the end
    // lies in the CRC, so the data and the length stay correct and only the checksum disagrees.
    badCrc[badCrc.size() - 6] ^= 0x40;
    writeAll(folder / "crc.gz", badCrc);

    unsigned char *out = nullptr;
    int32_t n = ZipUtils::inflateGZipFile(root + "a.gz", &out);
    ASSERT_EQ(n, static_cast<int32_t>(text.size()));
    EXPECT_EQ(taken(out, static_cast<size_t>(n)), text);

    // A file without a gzip header is handed back unchanged, as zlib's gzread does, so plain text
    // is not an error.
    n = ZipUtils::inflateGZipFile(root + "plain.txt", &out);
    EXPECT_EQ(taken(out, static_cast<size_t>(n)), "not compressed at all");

    EXPECT_EQ(ZipUtils::inflateGZipFile(root + "empty.gz", &out), 0);
    EXPECT_NE(out, nullptr);
    free(out);

    const std::pair<const char *, Error> failures[] = {
        {"cut.gz", Error::GZipCloseFailed}, // a stream that stops early is only noticed at the close
        {"crc.gz", Error::GZipReadFailed},
        {"missing.gz", Error::GZipOpenFailed},
    };
    for (const auto &[name, error] : failures) {
        out = reinterpret_cast<unsigned char *>(1);
        EXPECT_EQ(ZipUtils::inflateGZipFile(root + name, &out), -1) << name;
        EXPECT_EQ(out, nullptr) << name;
        EXPECT_EQ(ZipUtils::lastError(), error) << name;
    }

    // The file tests go through the search paths.
    EXPECT_TRUE(ZipUtils::isGZipFile("a.gz"));
    EXPECT_FALSE(ZipUtils::isGZipFile("plain.txt"));
    EXPECT_FALSE(ZipUtils::isGZipFile("missing.gz"));
    EXPECT_EQ(ZipUtils::lastError(), Error::LoadingFileFailed);
}

TEST_F(ZipUtilsFiles, ContainerFilesGoThroughTheSearchPaths) {
    const std::string text = sampleText(4000);
    const Bytes container = qzz('!', 2, 0, static_cast<uint32_t>(text.size()), deflateBytes(text, 15));
    // Written below Resources but asked for as "tex.qzz", so it is found only if the search paths
    // are used.
    writeAll(folder / "Resources/tex.qzz", std::string(container.begin(), container.end()));

    EXPECT_TRUE(ZipUtils::isQZZFile("tex.qzz"));
    unsigned char *out = nullptr;
    const int32_t n = ZipUtils::inflateQZZFile("tex.qzz", &out);
    ASSERT_EQ(n, static_cast<int32_t>(text.size()));
    EXPECT_EQ(taken(out, static_cast<size_t>(n)), text);

    EXPECT_EQ(ZipUtils::inflateQZZFile("none.qzz", &out), -1);
    // The container reader reports its own error for a missing file, unlike isGZipFile, which
    // gives LoadingFileFailed.
    EXPECT_EQ(ZipUtils::lastError(), Error::QZZFileLoadFailed);
    EXPECT_FALSE(ZipUtils::isQZZFile("none.qzz"));
}

// Zip archives made with minizip's writer, members stored (method 0) or deflated.
void makeZip(const std::string &path, const std::vector<std::tuple<std::string, std::string, int>> &members) {
    // minizip wants open, write and close in this order for each member, and zipClose then writes
    // the central directory without which the archive cannot be read. The ASSERT macros return
    // early, so the function has to be void.
    zipFile archive = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(archive, nullptr);
    for (const auto &[name, bytes, method] : members) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                      method ? Z_BEST_COMPRESSION : 0), ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(archive, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(archive), ZIP_OK);
    }
    ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
}

// Adds delta to the uncompressed size of the nth member in both its local and its central header.
void growStatedSize(std::string &zip, int nth, uint32_t delta) {
    // Counts from zero, so nth 1 is the second member. Each further search starts 4 bytes on, past
    // the signature just found.
    auto find = [&](const char *signature) {
        size_t at = zip.find(signature);
        for (int i = 0; i < nth; ++i) at = zip.find(signature, at + 4);
        return at;
    };
    // The field can sit at an odd offset, so it is copied out and back instead of being accessed
    // through a cast pointer. Zip fields are little-endian, which the plain addition relies on the
    // host sharing.
    auto bump = [&](size_t at) {
        uint32_t v = 0;
        memcpy(&v, &zip[at], 4);
        v += delta;
        memcpy(&zip[at], &v, 4);
    };
    // The uncompressed size is at offset 22 in a local header and at 24 in a central one, which
    // has an extra 2 byte version field near its start. Changing both keeps the headers in
    // agreement, so the mismatch shows only against the data.
    bump(find("PK\x03\x04") + 22);
    bump(find("PK\x01\x02") + 24);
}

TEST_F(ZipUtilsFiles, ZipMembersAreCheckedForLengthAndChecksum) {
    const std::string stored = "stored member bytes";
    const std::string deflated = sampleText(50000);
    const std::string zipPath = root + "pack.zip";
    makeZip(zipPath, {{"a.txt", stored, 0}, {"dir/B.bin", deflated, Z_DEFLATED}, {"empty", "", 0}});
    const std::string zip = qz::test::readAll(zipPath);

    // 99 is not the length of any member, so a size that was never written would be noticed, above
    // all for the empty one.
    uint32_t size = 99;
    unsigned char *block = files->getFileDataFromZip(zipPath, "a.txt", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(taken(block, size), stored);
    block = files->getFileDataFromZip(zipPath, "dir/B.bin", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(taken(block, size), deflated);
    block = files->getFileDataFromZip(zipPath, "empty", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 0u);
    free(block);

    std::string badCrc = zip;
    // The stored member appears verbatim in the archive, so its text can be searched for. The
    // change turns the 'r' of "stored" into 'R', leaving the length right and the checksum wrong.
    badCrc[badCrc.find(stored) + 3] ^= 0x20;
    std::string shortRead = zip;
    growStatedSize(shortRead, 1, 10); // the deflated member ends 10 bytes before its stated size
    // A flipped byte inside the deflated member: a broken stream or a checksum that no longer matches.
    std::string badDeflate = zip;
    // Finds the local header of the second member by searching on from just past the first one's
    // signature. The two checks below confirm the layout that the fixed offsets depend on.
    const size_t second = zip.find("PK\x03\x04", zip.find("PK\x03\x04") + 4);
    // Bytes 26 to 29 hold the name length and the extra field length. The explicit 4 keeps the
    // zero bytes, at which the string would otherwise end.
    ASSERT_EQ(zip.substr(second + 26, 4), std::string("\x09\0\0\0", 4)); // name of 9 bytes, no extra field
    ASSERT_EQ(zip.substr(second + 30, 9), "dir/B.bin");
    // Skips the 30 byte header and the 9 byte name, then goes 200 bytes into the compressed data.
    badDeflate[second + 30 + 9 + 200] ^= 0x10;
    writeAll(folder / "deflate.zip", badDeflate);
    writeAll(folder / "crc.zip", badCrc);
    writeAll(folder / "short.zip", shortRead);
    // The end record of an archive without a comment is 22 bytes, so cutting 30 removes it and
    // part of the last directory entry. Member a.txt is itself intact but can no longer be looked
    // up.
    writeAll(folder / "cut.zip", zip.substr(0, zip.size() - 30));
    writeAll(folder / "junk.zip", std::string(500, 'j'));

    const std::pair<std::string, std::string> failures[] = {
        {zipPath, "A.TXT"}, // names compare case-sensitively
        {zipPath, "missing"},
        {root + "crc.zip", "a.txt"},
        {root + "short.zip", "dir/B.bin"},
        {root + "deflate.zip", "dir/B.bin"},
        {root + "cut.zip", "a.txt"},
        {root + "junk.zip", "a.txt"},
        {root + "nothere.zip", "a.txt"},
        {"", "a.txt"},
    };
    for (const auto &[archive, member] : failures) {
        // Set again on each pass, so every failure has to write the zero itself and cannot inherit
        // it from the previous one.
        size = 99;
        EXPECT_EQ(files->getFileDataFromZip(archive, member, &size), nullptr) << archive << " " << member;
        EXPECT_EQ(size, 0u);
    }
}

} // namespace
