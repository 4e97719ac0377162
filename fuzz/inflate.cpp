// Memory inflate and the gzip file reader on arbitrary bytes: both must either unpack or fail cleanly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/ZipUtils.h"

namespace {

// One scratch file per process, removed when the run ends.
const std::string &scratchFile(const char *prefix, const char *suffix) {
    static std::string path = std::string(prefix) + std::to_string(getpid()) + suffix;
    static const int registered = atexit([] { unlink(path.c_str()); });
    (void)registered;
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1u << 20) return 0;
    const auto length = static_cast<uint32_t>(size);

    unsigned char *out = nullptr;
    // A small first block makes the growth path run on almost every input.
    qz::ZipUtils::inflateMemoryWithHint(data, length, &out, 64);
    free(out);
    out = nullptr;
    qz::ZipUtils::inflateMemoryLimited(data, length, &out, 16, 4096);
    free(out);
    qz::ZipUtils::isGZipBuffer(data, length);

    // The file reader copies anything else through unchanged; only gzip data is worth the file round trip.
    if (!qz::ZipUtils::isGZipBuffer(data, length)) return 0;
    static const std::string &path = scratchFile("/tmp/qz-fuzz-inflate-", ".gz");
    if (FILE *file = fopen(path.c_str(), "wb")) {
        fwrite(data, 1, size, file);
        fclose(file);
        out = nullptr;
        const int32_t n = qz::ZipUtils::inflateGZipFile(path, &out);
        if ((n < 0) != (out == nullptr)) abort();
        free(out);
    }
    return 0;
}
