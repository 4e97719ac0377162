#pragma once

// The middleware's own texture record: the size of an atlas page and the engine texture the scripts put behind
// it. The engine texture is held counted, so that a texture reached through a middleware texture (a draw's
// texture, a handle the scripts pass back) is alive for as long as one holds it.

#include <cstdint>
#include <functional>

#include "base/RefCounted.h"

namespace qz {
class TextureBase;
}

namespace qz::middleware {

class Texture2D : public RefCounted {
public:
    // (real texture index, minFilter, magFilter, wrapS, wrapT)
    using TexParamCallback = std::function<void(int32_t, uint32_t, uint32_t, uint32_t, uint32_t)>;

    Texture2D();
    ~Texture2D() override;

    int32_t getPixelsWide() const { return _pixelsWide; }
    void setPixelsWide(int32_t wide) { _pixelsWide = wide; }
    int32_t getPixelsHigh() const { return _pixelsHigh; }
    void setPixelsHigh(int32_t high) { _pixelsHigh = high; }
    int32_t getRealTextureIndex() const { return _realTextureIndex; }
    void setRealTextureIndex(int32_t index) { _realTextureIndex = index; }
    TextureBase *getRealTexture() const { return _texture.get(); }
    void setRealTexture(TextureBase *texture);

    void setTexParamCallback(TexParamCallback callback) { _texParamCallback = std::move(callback); }
    // Hands the parameters to the callback with this texture's index; nothing without a callback.
    void setTexParameters(uint32_t minFilter, uint32_t magFilter, uint32_t wrapS, uint32_t wrapT);

    // Whether `texture` is the engine texture of a middleware texture alive now: only such addresses are ever
    // taken back from the scripts as textures.
    static bool isHeldTexture(const void *texture);

private:
    int32_t _pixelsWide{0};
    int32_t _pixelsHigh{0};
    int32_t _realTextureIndex{0};
    IntrusivePtr<TextureBase> _texture;
    TexParamCallback _texParamCallback;
};

} // namespace qz::middleware
