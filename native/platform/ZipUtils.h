#pragma once

#include <cstdint>
#include <string>

namespace qz {

// Every message the unpackers log, in one list: the enumerator names the failure for callers and tests, the
// text is what is logged (at DEBUG level).
#define QZ_ZIPUTILS_ERRORS(X)                                                          \
    X(None, "")                                                                         \
    X(ReallocFailed, "ZipUtils: realloc failed")                                        \
    X(InflateOutOfMemory, "ZipUtils: Out of memory while decompressing map data!")     \
    X(IncompatibleZlib, "ZipUtils: Incompatible zlib version!")                         \
    X(IncorrectData, "ZipUtils: Incorrect zlib compressed data!")                       \
    X(UnknownInflateError, "ZipUtils: Unknown error while decompressing map data!")    \
    X(GZipOpenFailed, "ZipUtils: error open gzip file: %s")                             \
    X(GZipReadFailed, "ZipUtils: error in gzread")                                      \
    X(GZipOutOfMemory, "ZipUtils: out of memory")                                       \
    X(GZipCloseFailed, "ZipUtils: gzclose failed")                                      \
    X(LoadingFileFailed, "ZipUtils: loading file failed")                               \
    X(InvalidQZZ, "Invalid QZZ file")                                                   \
    X(UnsupportedQZZHeader, "Unsupported QZZ header format")                            \
    X(QZZUnsupportedCompression, "QZZ Unsupported compression method")                  \
    X(QZZAllocationFailed, "QZZ: Failed to allocate memory for texture")                \
    X(QZZUncompressFailed, "QZZ: Failed to uncompress data")                            \
    X(QZZFileLoadFailed, "Error loading QZZ compressed file")

// Recognises and unpacks zlib and gzip data in memory, gzip files and the engine's "QZZ" container. Results are
// malloc'ed blocks that the caller frees; failures are reported by the result (0 or -1) and a null block.
class ZipUtils {
public:
    enum class Error : int32_t {
#define QZ_ZIPUTILS_ENUM(name, text) name,
        QZ_ZIPUTILS_ERRORS(QZ_ZIPUTILS_ENUM)
#undef QZ_ZIPUTILS_ENUM
    };

    // No unpacker produces more than this: a stream claiming or producing more is refused rather than allowed
    // to claim memory without bound.
    static constexpr uint32_t kMaxInflatedSize = 1u << 30;
    static constexpr uint32_t kQZZHeaderSize = 16;

    static uint32_t inflateMemory(const unsigned char *in, uint32_t inLength, unsigned char **out);
    static uint32_t inflateMemoryWithHint(const unsigned char *in, uint32_t inLength, unsigned char **out,
                                          uint32_t outLengthHint);
    // As inflateMemoryWithHint, with the output limited to maxOutLength bytes.
    static uint32_t inflateMemoryLimited(const unsigned char *in, uint32_t inLength, unsigned char **out,
                                         uint32_t outLengthHint, uint32_t maxOutLength);
    static int32_t inflateGZipFile(const std::string &path, unsigned char **out);

    static bool isGZipBuffer(const unsigned char *buffer, uint32_t length);
    static bool isGZipFile(const std::string &path);
    static bool isQZZBuffer(const unsigned char *buffer, uint32_t length);
    static bool isQZZFile(const std::string &path);
    static int32_t inflateQZZBuffer(const unsigned char *buffer, uint32_t length, unsigned char **out);
    static int32_t inflateQZZFile(const std::string &path, unsigned char **out);

    // Key parts of the protected container variant, supplied by the scripts at run time and only stored.
    static void setPvrEncryptionKey(uint32_t keyPart1, uint32_t keyPart2, uint32_t keyPart3, uint32_t keyPart4);
    // An index outside 0 to 3 is ignored.
    static void setPvrEncryptionKeyPart(int32_t index, uint32_t value);

    // The cause of the last failure on the calling thread (None after a success), and its logged text.
    static Error lastError();
    static const char *errorText(Error error);
};

} // namespace qz
