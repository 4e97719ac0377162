#pragma once

// A rectangle of a middleware texture, as the DragonBones atlas hands its pieces out.

#include <cmath>
#include <limits>

#include "base/RefCounted.h"
#include "editor-support/middleware/Texture2D.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

namespace qz::middleware {

class SpriteFrame : public RefCounted {
public:
    static SpriteFrame *createWithTexture(Texture2D *texture, const Rect &rect);
    static SpriteFrame *createWithTexture(Texture2D *texture, const Rect &rect, bool rotated, const Vec2 &offset,
                                          const Size &originalSize);

    // The short form: not rotated, no offset, the original size the rect's.
    bool initWithTexture(Texture2D *texture, const Rect &rect);
    bool initWithTexture(Texture2D *texture, const Rect &rect, bool rotated, const Vec2 &offset,
                         const Size &originalSize);

    Texture2D *getTexture() const { return _texture.get(); }
    void setTexture(Texture2D *texture) {
        if (_texture.get() != texture) _texture = texture;
    }
    const Rect &getRect() const { return _rect; }
    bool isRotated() const { return _rotated; }
    const Vec2 &getOffset() const { return _offset; }
    const Size &getOriginalSize() const { return _originalSize; }
    // Unset (not a number) after every create and init.
    const Vec2 &getAnchorPoint() const { return _anchorPoint; }

private:
    IntrusivePtr<Texture2D> _texture;
    Rect _rect;
    bool _rotated{false};
    Vec2 _offset;
    Size _originalSize;
    Vec2 _anchorPoint;
};

} // namespace qz::middleware
