/*
 * Describes a parsed atlas as plain data: pages with their texture settings, and regions that
 * point to the page they lie on. Atlas builds both from a file or from text in memory, owns them,
 * and asks a TextureLoader for the textures if wanted. A constructor cannot return a failure, so
 * callers check getError() afterwards.
 */
#pragma once

// Texture atlases: pages, the regions packed on them, and the loader that supplies each page's texture.

#include "SpineCore.h"
#include "SpineForward.h"

namespace spine {

// The values index the parser's table of names in Atlas.cpp, as do those of TextureFilter. Insert
// or reorder in both places.
enum Format {
    Format_Alpha = 1,
    Format_Intensity,
    Format_LuminanceAlpha,
    Format_RGB565,
    Format_RGBA4444,
    Format_RGB888,
    Format_RGBA8888
};

enum TextureFilter {
    TextureFilter_Unknown = 0,
    TextureFilter_Nearest,
    TextureFilter_Linear,
    TextureFilter_MipMap,
    TextureFilter_MipMapNearestNearest,
    TextureFilter_MipMapLinearNearest,
    TextureFilter_MipMapNearestLinear,
    TextureFilter_MipMapLinearLinear
};

enum TextureWrap { TextureWrap_MirroredRepeat = 0, TextureWrap_ClampToEdge, TextureWrap_Repeat };

class AtlasPage : public SpineObject, public HasRendererObject {
public:
    explicit AtlasPage(const String &inName)
        : name(inName), format(Format_RGBA8888), minFilter(TextureFilter_Nearest), magFilter(TextureFilter_Nearest),
          uWrap(TextureWrap_ClampToEdge), vWrap(TextureWrap_ClampToEdge), width(0), height(0) {}

    String name;
    String texturePath;
    Format format;
    TextureFilter minFilter;
    TextureFilter magFilter;
    TextureWrap uWrap;
    TextureWrap vWrap;
    int width, height;
};

class AtlasRegion : public SpineObject {
public:
    AtlasRegion()
        : page(nullptr), x(0), y(0), width(0), height(0), u(0), v(0), u2(0), v2(0), offsetX(0), offsetY(0),
          originalWidth(0), originalHeight(0), index(0), rotate(false), degrees(0) {}

    // Points to a page owned by the same Atlas, so a region is of no use after its atlas is gone.
    AtlasPage *page;
    String name;
    // In page pixels. Width and height are those of the upright image, even when the region is
    // stored turned.
    int x, y, width, height;
    float u, v, u2, v2;
    float offsetX, offsetY;
    int originalWidth, originalHeight;
    int index;
    bool rotate;
    int degrees;
    // Both lists are either empty or hold four numbers.
    Vector<int> splits;
    Vector<int> pads;
};

// Supplies and releases the texture of each atlas page.
class TextureLoader : public SpineObject {
public:
    TextureLoader();
    ~TextureLoader() override;
    virtual void load(AtlasPage &page, const String &path) = 0;
    // Receives the renderer object of a page, so load() is the place to store the texture there.
    virtual void unload(void *texture) = 0;
};

class Atlas : public SpineObject {
public:
    Atlas(const String &path, TextureLoader *textureLoader, bool createTexture = true);
    Atlas(const char *data, int length, const char *dir, TextureLoader *textureLoader, bool createTexture = true);
    ~Atlas() override;

    void flipV();
    // The first region of that name, in atlas order.
    AtlasRegion *findRegion(const String &name);
    Vector<AtlasPage *> &getPages() { return _pages; }
    Vector<AtlasRegion *> &getRegions() { return _regions; }
    // Why the last load produced nothing; no text after a good load.
    const String &getError() const { return _error; }

private:
    Vector<AtlasPage *> _pages;
    Vector<AtlasRegion *> _regions;
    // Not owned: the atlas never deletes it, yet uses it in its destructor.
    TextureLoader *_textureLoader;
    String _error;

    void load(const char *begin, int length, const char *dir, bool createTexture);
};

} // namespace spine
