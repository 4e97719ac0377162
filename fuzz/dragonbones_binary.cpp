// The DragonBones ".dbbin" reader on arbitrary bytes (most seeds are well-formed files whose header and arrays the
// search then damages); whatever it accepts is built, played and disposed.
#include <cstdint>
#include <cstdlib>

#include "DragonBonesFuzzFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 20) return 0;
    dbfuzz::quiet();
    dbfuzz::Factory factory;
    const auto* bytes = reinterpret_cast<const char*>(data);
    dragonBones::DragonBonesData* parsed =
        dragonBones::BinaryDataParser::getInstance()->parseDragonBonesData(bytes, size);
    if (parsed != nullptr) {
        factory.addDragonBonesData(parsed, "fuzz");
        factory.addEmbeddedAtlases(dragonBones::BinaryDataParser::getInstance(), "fuzz");
        factory.exercise(parsed, "fuzz");
    }
    return 0;
}
