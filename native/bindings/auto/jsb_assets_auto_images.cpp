// The asset unit's effect registry and its image, scene and text assets.

#include "bindings/auto/jsb_assets_unit.h"

#include "assets/EffectAsset.h"
#include "assets/ImageAsset.h"
#include "assets/SimpleAssets.h"
#include "bindings/auto/jsb_assets_conversions.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "scene/SceneAsset.h"

namespace jsb::kit {

// Level sizes: an array element by element, a typed array as consecutive 32-bit values (a trailing partial one
// dropped), undefined and null as an empty list; anything else warns and fails with the list unchanged.
using LevelSizes = Words;

template <>
struct Record<qz::IMemoryImageSource> : RecordTraits<qz::IMemoryImageSource> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(width), JSB_FIELD(height),
                                                   JSB_FIELD_AS(format, As<int32_t>),
                                                   JSB_FIELD_AS(mipmapLevelDataSize, LevelSizes));
};

namespace {

// An image asset's pixels: none gives null; otherwise a new Uint8Array holding a copy (script never reaches the
// asset's memory itself, which may be freed or replaced under it).
struct PixelCopy {};

} // namespace

template <>
struct Conv<PixelCopy> {
    static bool to(const qz::ImageAsset *image, se::Value &out) {
        if (!image || !image->getData()) {
            out.assignNull();
            return true;
        }
        se::Object *array =
            se::Object::createTypedArray(se::Object::TypedArrayType::UINT8, image->getData(), image->getDataLength());
        if (!array) return false;
        out.assignObject(array);
        se::dropReference(array);
        return true;
    }
};


} // namespace jsb::kit

namespace jsb::kit {
namespace {

const ImageAsset *selfOf(ImageAsset *image) { return image; }
// The image's pixels as a copy: the row of the adapter above, with its result converted by PixelCopy.
constexpr Row pixelCopyRow(const char *name, int line) {
    Row row = methodOn(name, line, &constant<&selfOf>);
    row.body = &methodBody<OnThis<decltype(&selfOf)>, PixelCopy, Args<>>;
    row.callback = nullptr; // the adapter's own fast path would store its result by the default rule
    return row;
}

// The lists read as copies: each read gives new arrays of new objects. "register" and the by-effect "remove"
// take only effect assets (an object of another class is the conversion failure); none changes nothing.
using qz::EffectAsset;
constexpr Row kRemoveForms[] = {
    JSB_FORM(0, static_cast<void (*)(const std::string &)>(&EffectAsset::remove)),
    JSB_FORM(1, static_cast<void (*)(EffectAsset *)>(&EffectAsset::remove)),
};
/// Makes an empty effect, without techniques, shaders or combinations.
constexpr Row kEffectAssetNew = JSB_NEW_ANY(EffectAsset);
constexpr Row kEffectAssetRows[] = {
    /// Whether editors hide the effect; stored for the scripts, ignored by the engine.
    JSB_PROPERTY(hideInEditor, &EffectAsset::getHideInEditor, &EffectAsset::setHideInEditor),
    /// The effect's techniques, each a list of passes; reading gives new copies.
    JSB_PROPERTY(techniques, &EffectAsset::getTechniques, &EffectAsset::setTechniques),
    /// The effect's shaders: sources, interface and defines; reading gives new copies.
    JSB_PROPERTY(shaders, &EffectAsset::getShaders, &EffectAsset::setShaders),
    /// The define combinations to compile ahead of time, combination i for shader i; reading gives new copies.
    JSB_PROPERTY(combinations, &EffectAsset::getCombinations, &EffectAsset::setCombinations),
    /// Enters the effect in the registry under its name unless the name is taken; null does nothing.
    JSB_STATIC(register, &EffectAsset::registerAsset),
    /// Removes the effect registered under a name (or else the first of that uuid), or the given effect itself.
    JSB_STATIC_OVERLOADS(remove, kRemoveForms),
    /// The effect registered under the given name, else the first whose uuid it is, else null.
    JSB_STATIC(get, &EffectAsset::get),
    /// Every registered effect, keyed by its name, in registration order.
    JSB_STATIC(getAll, &EffectAsset::getAll),
    /// Whether the scripts declared the layouts valid since the last registration.
    JSB_STATIC(isLayoutValid, &EffectAsset::isLayoutValid),
    /// Declares the layouts valid again after registrations.
    JSB_STATIC(setLayoutValid, &EffectAsset::setLayoutValid),
};

/// Makes an empty in-memory image source record: size 0, no level sizes.
constexpr Row kMemorySourceNew = JSB_NEW_ANY(qz::IMemoryImageSource);

/// Makes an empty image asset, without pixels.
constexpr Row kImageAssetNew = JSB_NEW_ANY(ImageAsset);
constexpr Row kImageAssetRows[] = {
    /// The pixel format number of the image.
    ::jsb::kit::property<As<int32_t>>("format", __LINE__, &constant<&ImageAsset::getFormat>,
                                      &constant<&ImageAsset::setFormat>),
    /// The address the image was loaded from.
    JSB_PROPERTY(url, &ImageAsset::getUrl, &ImageAsset::setUrl),
    /// A copy of the image's pixels as a new Uint8Array, or null when it has none.
    pixelCopyRow("getData", __LINE__),
    /// The image's width in pixels.
    JSB_METHOD(getWidth, &ImageAsset::getWidth),
    /// The image's height in pixels.
    JSB_METHOD(getHeight, &ImageAsset::getHeight),
    /// The byte size of each mipmap level the data holds, in order; empty for a single level.
    JSB_METHOD(getMipmapLevelDataSize, &ImageAsset::getMipmapLevelDataSize),
    /// Whether the pixel format is a block-compressed one.
    JSB_METHOD(isCompressed, &ImageAsset::isCompressed),
    /// Sets the image's width in pixels.
    JSB_METHOD(setWidth, &ImageAsset::setWidth),
    /// Sets the image's height in pixels.
    JSB_METHOD(setHeight, &ImageAsset::setHeight),
    /// Whether the asset frees the pixel block it holds when it lets it go.
    JSB_METHOD(setNeedFreeData, &ImageAsset::setNeedFreeData),
    /// Sets the byte size of each mipmap level, from an array or a typed array of 32-bit values; null empties it.
    JSB_METHOD_WITH(setMipmapLevelDataSize, Default, Args<LevelSizes>, &ImageAsset::setMipmapLevelDataSize),
    /// Sets the pixel format and marks it fixed, so that loading does not change it.
    JSB_METHOD(setFixedFormat, &ImageAsset::setFixedFormat),
    /// Whether the pixel format was fixed by setFixedFormat.
    JSB_METHOD(isFormatFixed, &ImageAsset::isFormatFixed),
    /// A new image asset viewing level 0 of this one's pixels, keeping this asset alive.
    JSB_METHOD(extractMipmap0, &ImageAsset::extractMipmap0),
    /// New image assets viewing each level of this one's pixels; without level sizes, this asset itself.
    JSB_METHOD(extractMipmaps, &ImageAsset::extractMipmaps),
};

/// Makes an empty scene asset, without a scene.
constexpr Row kSceneAssetNew = JSB_NEW_ANY(qz::SceneAsset);
constexpr Row kSceneAssetRows[] = {
    /// The scene the asset holds, or null.
    JSB_METHOD(getScene, &qz::SceneAsset::getScene),
    /// Sets the scene the asset holds.
    JSB_METHOD(setScene, &qz::SceneAsset::setScene),
};

/// Makes an empty text asset.
constexpr Row kTextAssetNew = JSB_NEW_ANY(TextAsset);
constexpr Row kTextAssetRows[] = {
    /// The asset's text.
    JSB_ACCESSOR(text, &TextAsset::text),
};

} // namespace

namespace assets_classes {
JSB_CLASS_DEF(EffectAsset, &kEffectAssetNew, kEffectAssetRows, kAssetClass);
JSB_RECORD_CLASS_DEF_IN(qz, IMemoryImageSource, &kMemorySourceNew);
JSB_CLASS_DEF(ImageAsset, &kImageAssetNew, kImageAssetRows, kAssetClass);
JSB_CLASS_DEF_IN(qz, SceneAsset, &kSceneAssetNew, kSceneAssetRows, kAssetClass);
JSB_CLASS_DEF(TextAsset, &kTextAssetNew, kTextAssetRows, kAssetClass);
} // namespace assets_classes

} // namespace jsb::kit
