/*
 * Gives the regions of an atlas their sprite frames when its texture is set, and takes them away
 * when the texture is null.
 */
#include "editor-support/dragonbones-support/QZTextureAtlasData.h"

namespace dragonBones {

void QZTextureAtlasData::setRenderTexture(qz::middleware::Texture2D *value) {
    // Setting the same texture again does nothing.
    if (_renderTexture.get() == value) return;
    _renderTexture = value;
    for (auto &[name, data] : textures) {
        auto *texture = static_cast<QZTextureData *>(data);
        if (value == nullptr) {
            texture->spriteFrame = nullptr;
            continue;
        }
        // A region that already has a sprite frame keeps it, so this walk only fills the gaps.
        if (texture->spriteFrame) continue;
        const Rectangle &region = texture->region;
        const float width = texture->rotated ? region.height : region.width;
        const float height = texture->rotated ? region.width : region.height;
        const qz::Rect rect(region.x, region.y, width, height);
        texture->spriteFrame = qz::middleware::SpriteFrame::createWithTexture(value, rect, texture->rotated,
                                                                              qz::Vec2(0, 0), qz::Size(width, height));
    }
}

} // namespace dragonBones
