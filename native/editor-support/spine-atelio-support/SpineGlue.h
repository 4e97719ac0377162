#pragma once

// What the skeletal runtime asks of the engine: textures for atlas pages (middleware textures the scripts supply
// through a getter installed around one atlas construction), the attachment loader of every skeleton read, and the
// runtime's extension object (its memory release seen by a hook, its files read through the file utilities).

#include <cstddef>

#include "editor-support/middleware/Texture2D.h"
#include "math/Mat4.h"
#include "renderer/gfx-device/Enums.h"
#include "editor-support/spine/Atlas.h"
#include "editor-support/spine/Attachments.h"
#include "editor-support/spine/SpineForward.h"

namespace qz {

// A bone's world transform as the engine's matrix: a, c, b and d at 0, 1, 4 and 5, the world position at 12 and
// 13, the rest the identity's.
Mat4 spineBoneMatrix(const spine::Bone &bone);

// The blend factors of a Spine blend mode (0 normal, 1 additive, 2 multiply, 3 screen; anything else normal).
void spineBlendFactors(int blendMode, bool premultipliedAlpha, gfx::BlendFactor *source, gfx::BlendFactor *destination);

class Nerova2dTextureLoader : public spine::TextureLoader {
public:
    // (page path, page) -> the page's texture, or null.
    using TextureGetter = middleware::Texture2D *(*)(const char *path, spine::AtlasPage &page);

    Nerova2dTextureLoader();
    ~Nerova2dTextureLoader() override;
    // Takes a reference on the texture, hands it the page's filters and wraps, makes it the page's renderer
    // object and the page's size its size; nothing without a getter or a texture.
    void load(spine::AtlasPage &page, const spine::String &path) override;
    void unload(void *texture) override;

    static void setTextureGetter(TextureGetter getter) { s_getter = getter; }
    static TextureGetter getTextureGetter() { return s_getter; }
    // The loader of the renderers' file-based initialisation and the one of the scripts' skeleton data.
    static Nerova2dTextureLoader *fileLoader();
    static Nerova2dTextureLoader *scriptLoader();

private:
    static inline TextureGetter s_getter = nullptr;
};

class Nerova2dAtlasAttachmentLoader : public spine::AtlasAttachmentLoader {
public:
    explicit Nerova2dAtlasAttachmentLoader(spine::Atlas *atlas);
    ~Nerova2dAtlasAttachmentLoader() override;
};

class Nerova2dExtension : public spine::DefaultSpineExtension {
public:
    using FreeCallback = void (*)(void *memory, const char *file, int line);

    Nerova2dExtension();
    ~Nerova2dExtension() override;
    void _free(void *mem, const char *file, int line) override;
    // A bone or slot ending inside its skeleton's block is told to the free callback as a freed block would be.
    void _ended(void *object, const char *file, int line) override;
    // The file resolved and read whole through the file utilities; null and length 0 for a missing or empty file.
    char *_readFile(const spine::String &path, int *length) override;

    static void setFreeCallback(FreeCallback callback) { s_freeCallback = callback; }

private:
    static inline FreeCallback s_freeCallback = nullptr;
};

} // namespace qz
