#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dragonBones {

class DragonBonesData;
class TextureAtlasData;

class DataParser {
public:
    virtual ~DataParser() = default;
    // The parsed data, or null after an error line when the input is not valid data.
    virtual DragonBonesData* parseDragonBonesData(const char* rawData, std::size_t length, float scale = 1.0f) = 0;
    // Fills the atlas data; false after an error line when the input is not a valid atlas.
    virtual bool parseTextureAtlasData(const char* rawData, std::size_t length, TextureAtlasData& textureAtlasData,
                                       float scale = 1.0f) = 0;
    // The atlas texts the data parsed last carried inside it, handed over once (each one atlas JSON object).
    virtual std::vector<std::string> takeEmbeddedTextureAtlases() { return {}; }
};

}  // namespace dragonBones
