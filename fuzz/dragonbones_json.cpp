// The DragonBones JSON reader on arbitrary text; whatever it accepts is built, played and disposed.
#include <cstdint>
#include <cstdlib>

#include "DragonBonesFuzzFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 20) return 0;
    dbfuzz::quiet();
    dbfuzz::Factory factory;
    const auto* text = reinterpret_cast<const char*>(data);
    // Text that starts with the binary tag is read as JSON all the same.
    dragonBones::DragonBonesData* parsed = dragonBones::JSONDataParser::getInstance()->parseDragonBonesData(text, size);
    if (parsed != nullptr) {
        factory.addDragonBonesData(parsed, "fuzz");
        factory.addEmbeddedAtlases(dragonBones::JSONDataParser::getInstance(), "fuzz");
        factory.exercise(parsed, "fuzz");
    }
    return 0;
}
