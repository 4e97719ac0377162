// The property-list reader on arbitrary text, asked for both root kinds, and the written form read back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/linux/FileUtils-linux.h"
#include "platform/plist/DictMaker.h"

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
    static qz::FileUtils *files = qz::FileUtilsLinux::createInstance();
    if (size > 1u << 20) return 0;
    const auto *text = reinterpret_cast<const char *>(data);
    const auto length = static_cast<int32_t>(size);

    qz::ValueMap map = files->getValueMapFromData(text, length);
    qz::DictMaker maker;
    qz::ValueVector array = maker.arrayWithDataOfFile(text, length);
    (void)array;
    if (!map.empty()) {
        static const std::string &path = scratchFile("/tmp/qz-fuzz-plist-", ".plist");
        if (files->writeToFile(map, path)) files->getValueMapFromFile(path);
    }
    return 0;
}
