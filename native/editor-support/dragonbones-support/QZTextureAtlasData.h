#pragma once

// The runtime's atlas and region records of the engine: an atlas holds the middleware texture of its image, each
// region a sprite frame on it, made when the texture is set and dropped when it is taken away.

#include "base/RefCounted.h"
#include "editor-support/dragonbones/model/TextureAtlasData.h"
#include "editor-support/middleware/SpriteFrame.h"
#include "editor-support/middleware/Texture2D.h"

namespace dragonBones {

class QZTextureData : public TextureData {
    DRAGONBONES_POOLED_CLASS(QZTextureData)

public:
    QZTextureData() = default;
    ~QZTextureData() override { QZTextureData::_onClear(); }
    void _onClear() override {
        TextureData::_onClear();
        spriteFrame = nullptr;
    }

    qz::IntrusivePtr<qz::middleware::SpriteFrame> spriteFrame;
};

class QZTextureAtlasData : public TextureAtlasData {
    DRAGONBONES_POOLED_CLASS(QZTextureAtlasData)

public:
    QZTextureAtlasData() = default;
    ~QZTextureAtlasData() override { QZTextureAtlasData::_onClear(); }
    void _onClear() override {
        TextureAtlasData::_onClear();
        _renderTexture = nullptr;
    }
    TextureData *createTexture() const override { return BaseObject::borrowObject<QZTextureData>(); }

    // Makes the texture the atlas's image; every region without a sprite frame gets one on it (a rotated region
    // covers height x width pixels). Without a texture every region drops its sprite frame.
    void setRenderTexture(qz::middleware::Texture2D *value);
    qz::middleware::Texture2D *getRenderTexture() const { return _renderTexture.get(); }

private:
    qz::IntrusivePtr<qz::middleware::Texture2D> _renderTexture;
};

} // namespace dragonBones
