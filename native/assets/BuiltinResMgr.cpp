/*
 * Paints small RGBA images in memory, wraps them in image assets and turns them into 2D and cube
 * textures kept in a map from name to asset. initBuiltinRes drives this once: each table row
 * passes through addTexture2D or addTextureCube, which both end in addAsset. The map's counted
 * references keep the assets alive until the manager goes. Constructor and destructor maintain the
 * shared list of living managers, from which the published instance is chosen.
 */
#include "assets/BuiltinResMgr.h"

#include <algorithm>
#include <array>
#include <vector>

#include "3d/misc/ArrayBuffer.h"
#include "assets/ImageAsset.h"
#include "assets/Texture2D.h"
#include "assets/TextureCube.h"
#include "renderer/gfx-device/Device.h"

namespace qz {

namespace {

using Rgba = std::array<uint8_t, 4>;

constexpr Rgba kBlack = {0x00, 0x00, 0x00, 0xFF};
constexpr Rgba kEmpty = {0x00, 0x00, 0x00, 0x00};
constexpr Rgba kGrey = {0x77, 0x77, 0x77, 0xFF};
constexpr Rgba kWhite = {0xFF, 0xFF, 0xFF, 0xFF};
constexpr Rgba kNormal = {0x7F, 0x7F, 0xFF, 0xFF};
constexpr Rgba kDark = {0x55, 0x55, 0x55, 0xFF};
constexpr Rgba kLight = {0xDD, 0xDD, 0xDD, 0xFF};

constexpr uint32_t kPlainSide = 2;
constexpr uint32_t kCheckerSide = 16;
constexpr uint32_t kCheckerSquare = 8;

// One copy of the four colour bytes per pixel, rows without padding: side 2 gives 4 pixels and 16
// bytes, the length later handed to the ArrayBuffer.
std::vector<uint8_t> filled(Rgba colour, uint32_t side) {
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < side * side; ++i) pixels.insert(pixels.end(), colour.begin(), colour.end());
    return pixels;
}

// Four 8 x 8 squares, dark at top-left and bottom-right; row 0 is the first row of the data.
std::vector<uint8_t> checkerboard() {
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < kCheckerSide; ++y) {
        for (uint32_t x = 0; x < kCheckerSide; ++x) {
            // Dark where both coordinates lie in the same half: (3, 3) compares true with true and
            // is dark, (10, 3) compares false with true and is light, (10, 10) compares false with
            // false and is dark.
            const Rgba &c = (x < kCheckerSquare) == (y < kCheckerSquare) ? kDark : kLight;
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    }
    return pixels;
}

IntrusivePtr<ImageAsset> imageOver(const IntrusivePtr<ArrayBuffer> &buffer, uint32_t width, uint32_t height) {
    IMemoryImageSource source;
    source.data = buffer;
    source.compressed = false;
    source.width = width;
    source.height = height;
    source.format = PixelFormat::RGBA8888;
    IntrusivePtr<ImageAsset> image = new ImageAsset();
    image->setNativeAsset(source);
    return image;
}

} // namespace

BuiltinResMgr::BuiltinResMgr() {
    alive.push_back(this);
    instance = this;
}

BuiltinResMgr::~BuiltinResMgr() {
    // Managers can go in any order. With A made before B, B's end publishes A again, while A's end
    // leaves B published and just takes A off the list, so that no later fallback picks a dead
    // pointer.
    alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
    if (instance == this) instance = alive.empty() ? nullptr : alive.back();
    // Cleared after the switch of instance, so code run by an asset's release no longer finds this
    // manager through getInstance.
    _resources.clear();
}

bool BuiltinResMgr::initBuiltinRes() {
    if (_initialized) return true;
    // Set before the textures are made: a call arriving while they are being made returns at once
    // instead of building a second set.
    _initialized = true;

    struct Builtin {
        const char *name;
        std::vector<uint8_t> pixels;
        uint32_t side;
        bool cube;
    };
    // The 2D textures first, then the cubes.
    const Builtin builtins[] = {
        {"black-texture", filled(kBlack, kPlainSide), kPlainSide, false},
        {"empty-texture", filled(kEmpty, kPlainSide), kPlainSide, false},
        {"grey-texture", filled(kGrey, kPlainSide), kPlainSide, false},
        {"white-texture", filled(kWhite, kPlainSide), kPlainSide, false},
        {"normal-texture", filled(kNormal, kPlainSide), kPlainSide, false},
        {"default-texture", checkerboard(), kCheckerSide, false},
        {"black-cube-texture", filled(kBlack, kPlainSide), kPlainSide, true},
        {"grey-cube-texture", filled(kGrey, kPlainSide), kPlainSide, true},
        {"white-cube-texture", filled(kWhite, kPlainSide), kPlainSide, true},
        {"default-cube-texture", checkerboard(), kCheckerSide, true},
    };
    for (const Builtin &b : builtins) {
        const auto length = static_cast<uint32_t>(b.pixels.size());
        if (b.cube) {
            addTextureCube(b.name, b.pixels.data(), length, b.side, b.side);
        } else {
            addTexture2D(b.name, b.pixels.data(), length, b.side, b.side);
        }
    }
    return true;
}

void BuiltinResMgr::addTexture2D(const std::string &name, const uint8_t *pixels, uint32_t length, uint32_t width,
                                 uint32_t height) {
    IntrusivePtr<ArrayBuffer> buffer = new ArrayBuffer(pixels, length);
    IntrusivePtr<Texture2D> texture = new Texture2D();
    texture->_uuid = name;
    IntrusivePtr<ImageAsset> image = imageOver(buffer, width, height);
    texture->setImage(image.get());
    // onLoaded comes after the image, as an asset is filled first and then told it is loaded.
    texture->onLoaded();
    addAsset(name, texture.get());
}

void BuiltinResMgr::addTextureCube(const std::string &name, const uint8_t *pixels, uint32_t length, uint32_t width,
                                   uint32_t height) {
    IntrusivePtr<ArrayBuffer> buffer = new ArrayBuffer(pixels, length);
    IntrusivePtr<TextureCube> texture = new TextureCube();
    texture->_uuid = name;
    texture->setMipFilter(gfx::Filter::POINT);
    // Six image assets, all over the one buffer.
    ITextureCubeMipmap faces;
    faces.front = imageOver(buffer, width, height);
    faces.back = imageOver(buffer, width, height);
    faces.left = imageOver(buffer, width, height);
    faces.right = imageOver(buffer, width, height);
    faces.top = imageOver(buffer, width, height);
    faces.bottom = imageOver(buffer, width, height);
    texture->setImage(faces);
    texture->onLoaded();
    addAsset(name, texture.get());
}

void BuiltinResMgr::addAsset(const std::string &name, Asset *asset) { _resources.emplace(name, asset); }

Asset *BuiltinResMgr::getAsset(const std::string &name) const {
    const auto found = _resources.find(name);
    return found != _resources.end() ? found->second.get() : nullptr;
}

} // namespace qz
