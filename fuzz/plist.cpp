// The property-list reader on arbitrary text, asked for both root kinds, and the written form read back.
#include <cstdint>
#include <string>
#include <unistd.h>

#include "platform/linux/FileUtils-linux.h"
#include "platform/plist/DictMaker.h"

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
        static const std::string path = "/tmp/qz-fuzz-plist-" + std::to_string(getpid()) + ".plist";
        if (files->writeToFile(map, path)) files->getValueMapFromFile(path);
    }
    return 0;
}
