/*
 * Unpacks compressed data into malloc'ed blocks in three ways: a growing buffer for streams in
 * memory, chunked reads for gzip files, and a single pass for QZZ containers, whose header states
 * the unpacked length. The unpackers clear the calling thread's failure record on entry, null the
 * caller's pointer, and fill it only after complete success. Until then they own the block, so
 * each later error path has to free it. The file variants for QZZ load the whole file and pass it
 * to the buffer variants.
 */
#include "platform/ZipUtils.h"

#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "base/Data.h"
#include "base/Log.h"
#include "platform/FileUtils.h"

namespace qz {

namespace {

// Starting size when the caller gives no hint. Twelve doublings take 256 KiB to the 1 GiB limit.
constexpr uint32_t kDefaultInflateHint = 256 * 1024;
constexpr uint32_t kGZipChunk = 512 * 1024;
// Deflate cannot expand one input byte into more than 1032 output bytes; a container that claims more than that
// is corrupt and is refused before its block is allocated.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Built from the same list as the Error enum, so an enumerator's value is the index of its text
// and the two cannot drift apart.
const char *const kErrorTexts[] = {
#define QZ_ZIPUTILS_TEXT(name, text) text,
    QZ_ZIPUTILS_ERRORS(QZ_ZIPUTILS_TEXT)
#undef QZ_ZIPUTILS_TEXT
};

// One record per thread, so unpacking in parallel does not overwrite another thread's cause.
thread_local ZipUtils::Error lastFailure = ZipUtils::Error::None;
// One set for the whole process, unlike the failure record above.
uint32_t pvrKeyParts[4] = {0, 0, 0, 0};

// Logs the failure's text (at DEBUG) and remembers it for the calling thread.
void fail(ZipUtils::Error error) {
    lastFailure = error;
    // The text is printed through "%s" because it may contain a placeholder itself, as the one for
    // GZipOpenFailed does.
    QZ_LOGD("%s", kErrorTexts[static_cast<int32_t>(error)]);
}

// Assembling the value byte by byte works at any alignment and on any host byte order: 0x01 0x02
// gives 258.
uint32_t readBigEndian16(const unsigned char *p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t readBigEndian32(const unsigned char *p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

std::string openablePath(const std::string &path) {
    FileUtils *files = FileUtils::getInstance();
    return files ? files->getSuitableFOpen(path) : path;
}

} // namespace

uint32_t ZipUtils::inflateMemory(const unsigned char *in, uint32_t inLength, unsigned char **out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

uint32_t ZipUtils::inflateMemoryWithHint(const unsigned char *in, uint32_t inLength, unsigned char **out,
                                         uint32_t outLengthHint) {
    return inflateMemoryLimited(in, inLength, out, outLengthHint, kMaxInflatedSize);
}

// A valid stream that unpacks to nothing also returns 0, but with a non-null block that must be
// freed. Callers tell it from a failure by the pointer or by lastError.
uint32_t ZipUtils::inflateMemoryLimited(const unsigned char *in, uint32_t inLength, unsigned char **out,
                                        uint32_t outLengthHint, uint32_t maxOutLength) {
    lastFailure = Error::None;
    if (!out) return 0;
    *out = nullptr;
    if (maxOutLength == 0) maxOutLength = 1;
    // A hint of 0 could never grow by doubling; start from one byte instead.
    uint32_t bufferSize = outLengthHint == 0 ? 1 : (outLengthHint > maxOutLength ? maxOutLength : outLengthHint);

    auto *block = static_cast<unsigned char *>(malloc(bufferSize));
    if (!block) {
        fail(Error::InflateOutOfMemory);
        return 0;
    }

    z_stream stream{};
    stream.next_in = const_cast<Bytef *>(in);
    // A null input counts as empty, which ends in IncorrectData because no complete stream is
    // found.
    stream.avail_in = in ? inLength : 0;
    stream.next_out = block;
    stream.avail_out = bufferSize;

    // 15 window bits plus 32: a zlib or a gzip header, detected automatically.
    int err = inflateInit2(&stream, 15 + 32);
    // Only a stream that was set up may be passed to inflateEnd, so this is remembered for the
    // cleanup.
    const bool initialised = err == Z_OK;
    Error cause = Error::None;
    if (err == Z_VERSION_ERROR) {
        cause = Error::IncompatibleZlib;
    } else if (err == Z_MEM_ERROR) {
        cause = Error::InflateOutOfMemory;
    } else if (err != Z_OK) {
        cause = Error::UnknownInflateError;
    }

    uint32_t produced = 0;
    bool ended = false;
    while (cause == Error::None) {
        err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) {
            // What was written is the buffer less the room left: 256 bytes with 56 free gives 200.
            // Input after the stream's end is ignored.
            produced = bufferSize - stream.avail_out;
            ended = true;
            break;
        }
        if (err == Z_NEED_DICT || err == Z_DATA_ERROR) {
            cause = Error::IncorrectData;
            break;
        }
        if (err == Z_MEM_ERROR) {
            cause = Error::InflateOutOfMemory;
            break;
        }
        // Z_BUF_ERROR only says that no progress was possible; the output room tested below
        // decides whether to grow or give up.
        if (err != Z_OK && err != Z_BUF_ERROR) {
            cause = Error::UnknownInflateError;
            break;
        }
        // inflate stops short of the stream's end only when the output is full or the input is used up. With
        // output room left the input ended early: a truncated stream, not a reason to grow.
        if (stream.avail_out != 0) {
            cause = Error::IncorrectData;
            break;
        }
        // Doubled in 64 bits so it cannot wrap, then cut to the limit. With a hint of 100 and a
        // limit of 300 the sizes are 100, 200 and 300; the next round cannot grow and fails as
        // InflateOutOfMemory.
        uint64_t grown = uint64_t{bufferSize} * 2;
        if (grown > maxOutLength) grown = maxOutLength;
        unsigned char *bigger = grown > bufferSize ? static_cast<unsigned char *>(realloc(block, grown)) : nullptr;
        // A failed realloc leaves the old block valid, so block keeps its value and is freed after
        // the loop.
        if (!bigger) {
            QZ_LOGD("%s", kErrorTexts[static_cast<int32_t>(Error::ReallocFailed)]);
            cause = Error::InflateOutOfMemory;
            break;
        }
        block = bigger;
        // The old buffer is completely full here, so output resumes at its former end. bufferSize
        // must change only after these two lines have used the old value.
        stream.next_out = block + bufferSize;
        stream.avail_out = static_cast<uInt>(grown - bufferSize);
        bufferSize = static_cast<uint32_t>(grown);
    }

    // Cleanup also runs after a failure, but its own error counts only for a stream that ended
    // properly, so an earlier cause is not replaced.
    if (initialised && inflateEnd(&stream) != Z_OK && ended) cause = Error::UnknownInflateError;
    if (cause != Error::None) {
        fail(cause);
        free(block);
        return 0;
    }
    *out = block;
    return produced;
}

// Returns the unpacked length, or -1 on failure; 0 is a valid empty result. zlib reads a file
// without a gzip header as plain bytes, so such a file is copied and not refused.
int32_t ZipUtils::inflateGZipFile(const std::string &path, unsigned char **out) {
    lastFailure = Error::None;
    if (!out) return -1;
    *out = nullptr;
    gzFile file = gzopen(openablePath(path).c_str(), "rb");
    if (!file) {
        // Set directly instead of through fail, because this message needs the path filled in.
        lastFailure = Error::GZipOpenFailed;
        QZ_LOGD("ZipUtils: error open gzip file: %s", path.c_str());
        return -1;
    }

    auto *block = static_cast<unsigned char *>(malloc(kGZipChunk));
    if (!block) {
        gzclose(file);
        fail(Error::GZipOutOfMemory);
        return -1;
    }
    uint64_t chunk = kGZipChunk;
    uint64_t total = 0;
    for (;;) {
        // Reads append at total, and the block always has room for one more chunk: 512 KiB first,
        // then 1 MiB more for 1.5 MiB, then 2 MiB more for 3.5 MiB.
        int len = gzread(file, block + total, static_cast<unsigned>(chunk));
        if (len < 0) {
            fail(Error::GZipReadFailed);
            free(block);
            gzclose(file);
            return -1;
        }
        if (len == 0) break;
        total += static_cast<uint64_t>(len);
        // A short read means the data has run out, so the block need not grow again.
        if (static_cast<uint64_t>(len) < chunk) break;
        chunk *= 2;
        unsigned char *bigger = nullptr;
        // Tested before allocating; the limit also keeps total within the int32_t result.
        if (total + chunk <= kMaxInflatedSize) {
            bigger = static_cast<unsigned char *>(realloc(block, total + chunk));
        }
        if (!bigger) {
            fail(Error::GZipOutOfMemory);
            free(block);
            gzclose(file);
            return -1;
        }
        block = bigger;
    }

    // A stream that ends early reads as far as it goes and is reported only here: treat it as a failure so a
    // truncated file never passes for a complete one.
    if (gzclose(file) != Z_OK) {
        fail(Error::GZipCloseFailed);
        free(block);
        return -1;
    }
    *out = block;
    return static_cast<int32_t>(total);
}

// Looks at the two signature bytes only, so true does not promise that the stream unpacks.
bool ZipUtils::isGZipBuffer(const unsigned char *buffer, uint32_t length) {
    return buffer && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

namespace {

// Whether the file's bytes pass `test`; a file that cannot be read fails with LoadingFileFailed.
bool fileBytesAre(const std::string &path, bool (*test)(const unsigned char *, uint32_t)) {
    lastFailure = ZipUtils::Error::None;
    FileUtils *files = FileUtils::getInstance();
    Data data = files ? files->getDataFromFile(path) : Data();
    if (data.isNull()) {
        fail(ZipUtils::Error::LoadingFileFailed);
        return false;
    }
    return test(data.getBytes(), data.getSize());
}

} // namespace

bool ZipUtils::isGZipFile(const std::string &path) { return fileBytesAre(path, &isGZipBuffer); }

// Checks the size, signature and variant byte but not the compression or version fields, so
// inflateQZZBuffer can still refuse a buffer that passes.
bool ZipUtils::isQZZBuffer(const unsigned char *buffer, uint32_t length) {
    return buffer && length >= kQZZHeaderSize && memcmp(buffer, "QZZ", 3) == 0 && (buffer[3] == '!' || buffer[3] == 'p');
}

bool ZipUtils::isQZZFile(const std::string &path) { return fileBytesAre(path, &isQZZBuffer); }

// Reads the 16-byte header as signature in bytes 0 to 2, variant in 3, compression in 4 and 5,
// version in 6 and 7, and unpacked length in 12 to 15. The zlib payload follows.
int32_t ZipUtils::inflateQZZBuffer(const unsigned char *buffer, uint32_t length, unsigned char **out) {
    lastFailure = Error::None;
    if (!out) return -1;
    *out = nullptr;
    if (!buffer || length < kQZZHeaderSize || memcmp(buffer, "QZZ", 3) != 0) {
        fail(Error::InvalidQZZ);
        return -1;
    }
    const uint32_t version = readBigEndian16(buffer + 6);
    if (buffer[3] == '!') {
        // The '!' variant accepts versions 0 to 2, the 'p' variant only 0.
        if (version > 2) {
            fail(Error::UnsupportedQZZHeader);
            return -1;
        }
    } else if (buffer[3] == 'p') {
        if (version != 0) {
            fail(Error::UnsupportedQZZHeader);
            return -1;
        }
    } else {
        fail(Error::InvalidQZZ);
        return -1;
    }
    if (readBigEndian16(buffer + 4) != 0) {
        fail(Error::QZZUnsupportedCompression);
        return -1;
    }

    const uint32_t stated = readBigEndian32(buffer + 12);
    // Cannot wrap, since shorter buffers were refused above.
    const uint64_t payloadLength = length - kQZZHeaderSize;
    // The ratio test is done in 64 bits: a payload of 10 bytes may state at most 10320.
    if (stated > kMaxInflatedSize || stated > payloadLength * kMaxDeflateRatio) {
        fail(Error::QZZUncompressFailed);
        return -1;
    }
    // One byte at least, so an empty container still hands back a block.
    auto *block = static_cast<unsigned char *>(malloc(stated == 0 ? 1 : stated));
    if (!block) {
        fail(Error::QZZAllocationFailed);
        return -1;
    }
    // Passed in as the block's capacity and returned as the bytes written. A payload longer than
    // stated makes uncompress fail; a shorter one is caught by the comparison.
    uLongf produced = stated;
    int err = uncompress(block, &produced, buffer + kQZZHeaderSize, static_cast<uLong>(payloadLength));
    // The header's length is a promise about the payload: less data than stated is as corrupt as a broken stream.
    if (err != Z_OK || produced != stated) {
        fail(Error::QZZUncompressFailed);
        free(block);
        return -1;
    }
    *out = block;
    return static_cast<int32_t>(stated);
}

int32_t ZipUtils::inflateQZZFile(const std::string &path, unsigned char **out) {
    lastFailure = Error::None;
    if (out) *out = nullptr;
    FileUtils *files = FileUtils::getInstance();
    Data data = files ? files->getDataFromFile(path) : Data();
    // A file that cannot be loaded gives QZZFileLoadFailed here, where the file checks report
    // LoadingFileFailed.
    if (data.isNull()) {
        fail(Error::QZZFileLoadFailed);
        return -1;
    }
    return inflateQZZBuffer(data.getBytes(), data.getSize(), out);
}

void ZipUtils::setPvrEncryptionKey(uint32_t keyPart1, uint32_t keyPart2, uint32_t keyPart3, uint32_t keyPart4) {
    pvrKeyParts[0] = keyPart1;
    pvrKeyParts[1] = keyPart2;
    pvrKeyParts[2] = keyPart3;
    pvrKeyParts[3] = keyPart4;
}

void ZipUtils::setPvrEncryptionKeyPart(int32_t index, uint32_t value) {
    if (index < 0 || index > 3) return;
    pvrKeyParts[index] = value;
}

// The next unpacking call or file check on this thread resets the record, so read it straight
// after the failure.
ZipUtils::Error ZipUtils::lastError() { return lastFailure; }

const char *ZipUtils::errorText(Error error) {
    // The unsigned cast turns a negative value into a huge one, so the single comparison covers
    // both ends of the table.
    auto index = static_cast<size_t>(error);
    return index < sizeof kErrorTexts / sizeof kErrorTexts[0] ? kErrorTexts[index] : "";
}

} // namespace qz
