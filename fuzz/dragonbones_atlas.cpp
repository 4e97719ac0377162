// The DragonBones texture-atlas reader on arbitrary text, through the factory that keeps what it accepts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DragonBonesFuzzFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 20) return 0;
    dbfuzz::quiet();
    dbfuzz::Factory factory;
    const std::string text(reinterpret_cast<const char*>(data), size);
    dragonBones::TextureAtlasData* atlas = factory.parseTextureAtlasData(text.c_str(), nullptr, "fuzz");
    if (atlas != nullptr) {
        for (const auto& entry : atlas->textures) {
            const dragonBones::Rectangle covered = entry.second->getAtlasRect();
            (void)covered;
        }
    }
    return 0;
}
