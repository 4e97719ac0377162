/*
 * Connects the Spine runtime to the engine. Atlas pages get engine textures through a getter, and
 * each page's texture holds a reference from load until unload. The runtime's default extension
 * reads files through the engine's file utilities and reports frees and ended objects to an
 * optional callback. Two stateless helpers turn bones into matrices and blend modes into blend
 * factors.
 */
#include "editor-support/spine-atelio-support/SpineGlue.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "editor-support/spine/Skeleton.h"
#include "platform/FileUtils.h"

namespace qz {

Nerova2dTextureLoader::Nerova2dTextureLoader() = default;
Nerova2dTextureLoader::~Nerova2dTextureLoader() = default;

Nerova2dTextureLoader *Nerova2dTextureLoader::fileLoader() {
    static Nerova2dTextureLoader loader;
    return &loader;
}

Nerova2dTextureLoader *Nerova2dTextureLoader::scriptLoader() {
    static Nerova2dTextureLoader loader;
    return &loader;
}

// Without a getter or a texture the page stays as it was, with no renderer object set here.
void Nerova2dTextureLoader::load(spine::AtlasPage &page, const spine::String &path) {
    if (s_getter == nullptr) return;
    middleware::Texture2D *texture = s_getter(path.buffer() ? path.buffer() : "", page);
    if (texture == nullptr) return;
    // This reference belongs to the page; unload gives it back.
    texture->addRef();
    texture->setTexParameters(static_cast<uint32_t>(page.minFilter), static_cast<uint32_t>(page.magFilter),
                              static_cast<uint32_t>(page.uWrap), static_cast<uint32_t>(page.vWrap));
    page.setRendererObject(texture);
    // The texture's real pixel size replaces the size the page had before.
    page.width = texture->getPixelsWide();
    page.height = texture->getPixelsHigh();
}

void Nerova2dTextureLoader::unload(void *texture) {
    if (texture != nullptr) static_cast<middleware::Texture2D *>(texture)->release();
}

Nerova2dAtlasAttachmentLoader::Nerova2dAtlasAttachmentLoader(spine::Atlas *atlas) : spine::AtlasAttachmentLoader(atlas) {}
Nerova2dAtlasAttachmentLoader::~Nerova2dAtlasAttachmentLoader() = default;

Nerova2dExtension::Nerova2dExtension() = default;
Nerova2dExtension::~Nerova2dExtension() = default;

void Nerova2dExtension::_free(void *mem, const char *file, int line) {
    // The callback runs first, while the memory is still allocated.
    if (s_freeCallback) s_freeCallback(mem, file, line);
    DefaultSpineExtension::_free(mem, file, line);
}

// Only reports the object; no memory is released here.
void Nerova2dExtension::_ended(void *object, const char *file, int line) {
    if (s_freeCallback) s_freeCallback(object, file, line);
}

// Returns a buffer the caller must free, or null with a length of 0 when reading fails. The bytes
// carry no terminating zero, so callers must go by the length.
char *Nerova2dExtension::_readFile(const spine::String &path, int *length) {
    *length = 0;
    FileUtils *files = FileUtils::getInstance();
    if (files == nullptr) return DefaultSpineExtension::_readFile(path, length);
    const std::string name = path.buffer() ? path.buffer() : "";
    Data data = files->getDataFromFile(files->fullPathForFilename(name));
    if (data.isNull()) return nullptr;
    // Plain malloc, because the runtime's default extension releases memory with free.
    auto *bytes = static_cast<char *>(std::malloc(data.getSize()));
    if (bytes == nullptr) return nullptr;
    std::memcpy(bytes, data.getBytes(), data.getSize());
    *length = static_cast<int>(data.getSize());
    return bytes;
}

// Column-major: x' = a*x + b*y + worldX and y' = c*x + d*y + worldY. With a=0, b=-1, c=1, d=0 and
// world position (10, 20), the point (5, 0) lands on (10, 25).
Mat4 spineBoneMatrix(const spine::Bone &bone) {
    Mat4 matrix;
    matrix.m[0] = bone.getA();
    matrix.m[1] = bone.getC();
    matrix.m[4] = bone.getB();
    matrix.m[5] = bone.getD();
    matrix.m[12] = bone.getWorldX();
    matrix.m[13] = bone.getWorldY();
    return matrix;
}

void spineBlendFactors(int blendMode, bool premultipliedAlpha, gfx::BlendFactor *source, gfx::BlendFactor *destination) {
    const gfx::BlendFactor alphaSource = premultipliedAlpha ? gfx::BlendFactor::ONE : gfx::BlendFactor::SRC_ALPHA;
    switch (blendMode) {
        case 1:
            *source = alphaSource;
            *destination = gfx::BlendFactor::ONE;
            break;
        // Multiply ignores premultipliedAlpha: an opaque source of 0.5 over 0.8 gives 0.5*0.8 +
        // 0.8*0 = 0.4.
        case 2:
            *source = gfx::BlendFactor::DST_COLOR;
            *destination = gfx::BlendFactor::ONE_MINUS_SRC_ALPHA;
            break;
        case 3:
            *source = alphaSource;
            *destination = gfx::BlendFactor::ONE_MINUS_SRC_COLOR;
            break;
        // Normal blending, which also catches unknown modes.
        default:
            *source = alphaSource;
            *destination = gfx::BlendFactor::ONE_MINUS_SRC_ALPHA;
            break;
    }
}

} // namespace qz

namespace spine {
// The runtime's default extension is the engine's.
SpineExtension *getDefaultExtension() {
    static qz::Nerova2dExtension extension;
    return &extension;
}
} // namespace spine
