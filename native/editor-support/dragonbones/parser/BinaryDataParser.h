#pragma once

#include <cstdint>

#include "editor-support/dragonbones/parser/JSONDataParser.h"

namespace dragonBones {

// Reads the ".dbbin" form: the tag "DBDT", the format version (4 bytes, the first the major version 5), the JSON
// header's byte length (uint32, little-endian), the JSON header, zero padding to a multiple of 4 bytes from the
// file's start, then the arrays whose byte offsets and lengths (relative to the end of the padding) the header's
// "offset" list gives: int16 ints, float32 floats, int16 frame ints, float32 frame floats, int16 frames and uint16
// timelines. The header is the JSON data with meshes naming their "offset" in the int array and animations
// listing their bone and slot timelines as (type, offset in the timeline array) pairs, and their draw order as
// "zOrder": offset; the arrays are laid out as the JSON reader lays them out.
class BinaryDataParser : public JSONDataParser {
public:
    static constexpr unsigned FORMAT_MAJOR_VERSION = 5;

    static BinaryDataParser* getInstance();
    // Whether the bytes start with the binary tag.
    static bool isBinary(const char* data, std::size_t length);

    DragonBonesData* parseDragonBonesData(const char* rawData, std::size_t length, float scale = 1.0f) override;
};

}  // namespace dragonBones
