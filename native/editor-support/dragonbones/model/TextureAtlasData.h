#pragma once

#include <map>
#include <string>

#include "editor-support/dragonbones/core/BaseObject.h"
#include "editor-support/dragonbones/geom/Rectangle.h"

namespace dragonBones {

class TextureAtlasData;

// One region of an atlas image. A rotated region is stored turned a quarter clockwise: region width and height
// are the image's own, and it covers height x width pixels of the atlas.
class TextureData : public BaseObject {
    DRAGONBONES_POOLED_CLASS(TextureData)

public:
    static Rectangle* createRectangle() { return new Rectangle(); }

    bool rotated = false;
    std::string name;
    Rectangle region;
    Rectangle* frame = nullptr;  // owned: the untrimmed image's frame, when trimmed
    TextureAtlasData* parent = nullptr;

    TextureData() = default;
    ~TextureData() override { TextureData::_onClear(); }
    void _onClear() override;

    // The pixels the region covers in the atlas image.
    Rectangle getAtlasRect() const {
        return rotated ? Rectangle(region.x, region.y, region.height, region.width) : region;
    }

    Rectangle* getRegion() { return &region; }
    const Rectangle* getFrame() const { return frame; }
    void setFrame(Rectangle* value) {
        if (frame != value) {
            delete frame;
        }
        frame = value;
    }
    const TextureAtlasData* getParent() const { return parent; }
    void setParent(TextureAtlasData* value) { parent = value; }
};

class TextureAtlasData : public BaseObject {
    DRAGONBONES_POOLED_CLASS(TextureAtlasData)

public:
    bool autoSearch = false;
    unsigned width = 0;
    unsigned height = 0;
    float scale = 1.0f;
    std::string name;
    std::string imagePath;
    std::map<std::string, TextureData*> textures;

    TextureAtlasData() = default;
    ~TextureAtlasData() override { TextureAtlasData::_onClear(); }
    void _onClear() override;

    // A new texture data of this atlas's kind; engines override it with their own.
    virtual TextureData* createTexture() const { return BaseObject::borrowObject<TextureData>(); }
    // Stores the texture data under its name and takes it over; one whose name is taken goes back to its pool.
    virtual void addTexture(TextureData* value);
    TextureData* getTexture(const std::string& textureName) const;
};

}  // namespace dragonBones
