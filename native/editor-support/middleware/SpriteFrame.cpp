/*
 * Makes sprite frames from a texture and a rectangle. Each create function allocates a frame and
 * runs the matching init, and the short init passes its defaults to the long one, which alone sets
 * the fields.
 */
#include "editor-support/middleware/SpriteFrame.h"

namespace qz::middleware {

SpriteFrame *SpriteFrame::createWithTexture(Texture2D *texture, const Rect &rect) {
    auto *frame = new SpriteFrame();
    frame->initWithTexture(texture, rect);
    return frame;
}

SpriteFrame *SpriteFrame::createWithTexture(Texture2D *texture, const Rect &rect, bool rotated, const Vec2 &offset,
                                            const Size &originalSize) {
    auto *frame = new SpriteFrame();
    frame->initWithTexture(texture, rect, rotated, offset, originalSize);
    return frame;
}

bool SpriteFrame::initWithTexture(Texture2D *texture, const Rect &rect) {
    return initWithTexture(texture, rect, false, Vec2(0, 0), Size(rect.width, rect.height));
}

bool SpriteFrame::initWithTexture(Texture2D *texture, const Rect &rect, bool rotated, const Vec2 &offset,
                                  const Size &originalSize) {
    // A texture held before is let go: the frame holds one texture.
    _texture = texture;
    _rect = rect;
    _rotated = rotated;
    _offset = offset;
    _originalSize = originalSize;
    // Not-a-number compares unequal even to itself, so an unset anchor has to be tested with
    // std::isnan, not with ==.
    const float unset = std::numeric_limits<float>::quiet_NaN();
    _anchorPoint = Vec2(unset, unset);
    return true;
}

} // namespace qz::middleware
