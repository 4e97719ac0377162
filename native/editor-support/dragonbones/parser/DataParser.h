#pragma once

#include <cstddef>
#include <string>
#include <utility>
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
    // Names the file the following parses read, for their error lines; empty for text handed over directly.
    void setSourceName(std::string name) { _sourceName = std::move(name); }

protected:
    // " in <file>" when the parse reads a named file, else nothing.
    std::string sourceSuffix() const { return _sourceName.empty() ? std::string() : " in " + _sourceName; }

private:
    std::string _sourceName;
};

}  // namespace dragonBones
