/*
 * Keeps a set of all living texture records, which constructor and destructor maintain, so that an
 * address can be checked against the engine textures they hold.
 */
#include "editor-support/middleware/Texture2D.h"

#include <unordered_set>

#include "assets/TextureBase.h"

namespace qz::middleware {

namespace {
// Every middleware texture alive, main thread only.
std::unordered_set<const Texture2D *> &liveTextures() {
    // Built on first use, so it exists before the first texture registers.
    static std::unordered_set<const Texture2D *> set;
    return set;
}
} // namespace

Texture2D::Texture2D() { liveTextures().insert(this); }

Texture2D::~Texture2D() { liveTextures().erase(this); }

void Texture2D::setRealTexture(TextureBase *texture) { _texture = texture; }

void Texture2D::setTexParameters(uint32_t minFilter, uint32_t magFilter, uint32_t wrapS, uint32_t wrapT) {
    if (_texParamCallback) _texParamCallback(_realTextureIndex, minFilter, magFilter, wrapS, wrapT);
}

bool Texture2D::isHeldTexture(const void *texture) {
    if (texture == nullptr) return false;
    for (const Texture2D *held : liveTextures()) {
        // Only addresses are compared; the pointer passed in is never followed.
        if (held->_texture.get() == texture) return true;
    }
    return false;
}

} // namespace qz::middleware
