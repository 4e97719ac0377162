#pragma once

#include <cstdint>

#include "editor-support/dragonbones/parser/JSONDataParser.h"

namespace dragonBones {

// Reads the ".dbbin" form: the tag "DBDT", the format version (uint32, little-endian, 5), the JSON header's byte
// length (uint32), the JSON header, zero padding to a multiple of 4 bytes from the file's start, then the arrays
// whose byte offsets and lengths (relative to the end of the padding) the header's "offset" list gives: int16
// ints, float32 floats, int16 frame ints, float32 frame floats, int16 frames and uint16 timelines.
class BinaryDataParser : public JSONDataParser {
public:
    static constexpr std::uint32_t FORMAT_VERSION = 5;

    static BinaryDataParser* getInstance();
    // Whether the bytes start with the binary tag.
    static bool isBinary(const char* data, std::size_t length);

    DragonBonesData* parseDragonBonesData(const char* rawData, std::size_t length, float scale = 1.0f) override;
};

}  // namespace dragonBones
