#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor-support/dragonbones/parser/DataParser.h"

namespace dragonBones {

class ArmatureData;
class DragonBonesData;

// Reads the 5.x JSON data and the atlas JSON. The data's meshes and timelines are laid out in its int, float,
// frame and timeline arrays, the form the binary data carries them in.
class JSONDataParser : public DataParser {
public:
    static JSONDataParser* getInstance();

    DragonBonesData* parseDragonBonesData(const char* rawData, std::size_t length, float scale = 1.0f) override;
    bool parseTextureAtlasData(const char* rawData, std::size_t length, TextureAtlasData& textureAtlasData,
                               float scale = 1.0f) override;

    // The entries of the data's "textureAtlas" (a list of atlas objects, or one), as atlas texts.
    std::vector<std::string> takeEmbeddedTextureAtlases() override;

    // Convenience forms for NUL-terminated text.
    DragonBonesData* parseDragonBonesData(const char* rawData, float scale = 1.0f);
    bool parseTextureAtlasData(const char* rawData, TextureAtlasData& textureAtlasData, float scale = 1.0f);

protected:
    // Parses a JSON document into data. With arrays given (the binary form), meshes name their offset in the int
    // array and animations list their timelines' offsets in the timeline array; every offset and count is checked
    // against the arrays.
    DragonBonesData* _parseDocument(const char* json, std::size_t length, float scale, DragonBonesData* arrays);

private:
    std::vector<std::string> _embeddedTextureAtlases;
};

}  // namespace dragonBones
