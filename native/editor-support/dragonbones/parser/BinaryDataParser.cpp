/*
 * Turns a block of bytes tagged "DBDT" into a DragonBonesData: it checks the tag, version and JSON
 * length, then copies six typed arrays out of the block behind the JSON. The JSON is parsed twice,
 * here for its "offset" list and again in the inherited _parseDocument, which reads the armatures.
 * The arrays have to be filled before that second pass, because meshes and timelines are checked
 * against them. The data object is borrowed once the header has passed its checks; after that it
 * goes back to its pool on failure or is handed to _parseDocument, which takes charge of it.
 */
#include "editor-support/dragonbones/parser/BinaryDataParser.h"

#include <rapidjson/document.h>

#include <cstring>
#include <string>

#include "editor-support/dragonbones/core/DragonBones.h"
#include "editor-support/dragonbones/model/DragonBonesData.h"
#include "editor-support/JsonDepthLimit.h"

namespace dragonBones {

namespace {

constexpr std::size_t HEADER_SIZE = 12;

std::uint32_t readUint32(const char* at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

template <class T>
bool readArray(const char* block, std::size_t blockSize, double offset, double byteLength, std::vector<T>& out,
               const char* name) {
    // Written so that NaN fails as well. The length is compared with what is left behind the
    // offset: in a block of 100 bytes, offset 96 with length 8 is refused because 8 is more than
    // 4.
    if (!(offset >= 0.0 && byteLength >= 0.0) || offset > static_cast<double>(blockSize) ||
        byteLength > static_cast<double>(blockSize) - offset) {
        logError(std::string("DragonBones binary data has its ") + name + " array past the end of the file.");
        return false;
    }
    const auto start = static_cast<std::size_t>(offset);
    const auto length = static_cast<std::size_t>(byteLength);
    // The division below would drop a partial element: 7 bytes of int16 give 3 elements, and
    // copying 7 bytes would then run past their 6.
    if (length % sizeof(T) != 0) {
        logError(std::string("DragonBones binary data has a ") + name + " array of a broken length.");
        return false;
    }
    out.resize(length / sizeof(T));
    // Little-endian on every machine this runs on; memcpy keeps unaligned blocks well-defined.
    if (length > 0) {
        std::memcpy(out.data(), block + start, length);
    }
    return true;
}

}  // namespace

BinaryDataParser* BinaryDataParser::getInstance() {
    static BinaryDataParser instance;
    return &instance;
}

bool BinaryDataParser::isBinary(const char* data, std::size_t length) {
    return data != nullptr && length >= 4 && std::memcmp(data, "DBDT", 4) == 0;
}

DragonBonesData* BinaryDataParser::parseDragonBonesData(const char* rawData, std::size_t length, float scale) {
    if (!isBinary(rawData, length)) {
        logError("DragonBones binary data lacks its DBDT tag.");
        return nullptr;
    }
    // Keeps the reads at bytes 4 and 8 inside the input, and the unsigned subtraction from length
    // below from wrapping round.
    if (length < HEADER_SIZE) {
        logError("DragonBones binary data is truncated.");
        return nullptr;
    }
    const unsigned major = static_cast<unsigned char>(rawData[4]);
    if (major != FORMAT_MAJOR_VERSION) {
        logError("DragonBones binary data has the unsupported version " + std::to_string(major) + ".");
        return nullptr;
    }
    const std::uint32_t jsonLength = readUint32(rawData + 8);
    if (jsonLength == 0 || jsonLength > length - HEADER_SIZE) {
        logError("DragonBones binary data has a JSON header length past the end of the file.");
        return nullptr;
    }
    // Rounds the end of the JSON up to a multiple of 4: with 101 bytes of JSON the text ends at
    // 113 and the arrays start at 116. If the file stops before that, the block is empty and lies
    // at the file's end, so the arrays pass only with offset and length 0.
    const std::size_t blockStart = (HEADER_SIZE + jsonLength + 3) & ~static_cast<std::size_t>(3);
    const char* block = rawData + std::min(blockStart, length);
    const std::size_t blockSize = blockStart < length ? length - blockStart : 0;

    rapidjson::Document header;
    const skeletaljson::ParseOutcome parsed = skeletaljson::parse(header, rawData + HEADER_SIZE, jsonLength);
    if (parsed.tooDeep) {
        logError("DragonBones binary data" + sourceSuffix() + " has a header nested deeper than " +
                 std::to_string(skeletaljson::MAX_NESTING_DEPTH) + " levels; refused.");
        return nullptr;
    }
    if (!parsed.ok() || !header.IsObject()) {
        logError("DragonBones binary data has a header that is not valid JSON.");
        return nullptr;
    }
    const rapidjson::Value& root = header;
    const auto offsets = root.FindMember("offset");
    if (offsets == root.MemberEnd() || !offsets->value.IsArray() || offsets->value.Size() < 12) {
        logError("DragonBones binary data has no array offsets.");
        return nullptr;
    }
    double values[12];
    for (rapidjson::SizeType i = 0; i < 12; ++i) {
        const rapidjson::Value& v = offsets->value[i];
        // An entry that is not a number becomes -1, which readArray refuses both as an offset and
        // as a length.
        values[i] = v.IsNumber() ? v.GetDouble() : -1.0;
    }
    DragonBonesData* data = BaseObject::borrowObject<DragonBonesData>();
    const bool ok = readArray(block, blockSize, values[0], values[1], data->intArray, "int") &&
                    readArray(block, blockSize, values[2], values[3], data->floatArray, "float") &&
                    readArray(block, blockSize, values[4], values[5], data->frameIntArray, "frame int") &&
                    readArray(block, blockSize, values[6], values[7], data->frameFloatArray, "frame float") &&
                    readArray(block, blockSize, values[8], values[9], data->frameArray, "frame") &&
                    readArray(block, blockSize, values[10], values[11], data->timelineArray, "timeline");
    if (!ok) {
        data->returnToPool();
        return nullptr;
    }
    return _parseDocument(rawData + HEADER_SIZE, jsonLength, scale, data);
}

}  // namespace dragonBones
