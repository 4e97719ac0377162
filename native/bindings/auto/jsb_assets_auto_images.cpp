// The asset unit's effect registry and its image, scene and text assets.

#include "bindings/auto/jsb_assets_unit.h"

#include "assets/EffectAsset.h"
#include "assets/ImageAsset.h"
#include "assets/SimpleAssets.h"
#include "bindings/manual/jsb_assets_conversions.h"
#include "scene/SceneAsset.h"

namespace jsb::kit {

// Level sizes: an array element by element, a typed array as consecutive 32-bit values (a trailing partial one
// dropped), undefined and null as an empty list; anything else warns and fails with the list unchanged.
struct LevelSizes {};
template <>
struct Conv<LevelSizes> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, std::vector<uint32_t> &out) {
        uint8_t *bytes = nullptr;
        size_t length = 0;
        if (v.isObject() && v.asObject()->typedArrayData(&bytes, &length)) {
            out.resize(length / sizeof(uint32_t));
            if (!out.empty()) std::memcpy(out.data(), bytes, out.size() * sizeof(uint32_t));
            return true;
        }
        return Conv<std::vector<uint32_t>>::from(v, out);
    }
    static bool to(const std::vector<uint32_t> &value, se::Value &out) { return Conv<std::vector<uint32_t>>::to(value, out); }
};

template <>
struct Record<qz::IMemoryImageSource> : RecordTraits<qz::IMemoryImageSource> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(width), JSB_FIELD(height), JSB_FIELD_AS(format, As<int32_t>),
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
constexpr Row kEffectAssetNew = JSB_NEW_ANY(EffectAsset);
constexpr Row kEffectAssetRows[] = {
    JSB_PROPERTY(hideInEditor, &EffectAsset::getHideInEditor, &EffectAsset::setHideInEditor),
    JSB_PROPERTY(techniques, &EffectAsset::getTechniques, &EffectAsset::setTechniques),
    JSB_PROPERTY(shaders, &EffectAsset::getShaders, &EffectAsset::setShaders),
    JSB_PROPERTY(combinations, &EffectAsset::getCombinations, &EffectAsset::setCombinations),
    JSB_STATIC(register, &EffectAsset::registerAsset),
    JSB_STATIC_OVERLOADS(remove, kRemoveForms),
    JSB_STATIC(get, &EffectAsset::get),
    JSB_STATIC(getAll, &EffectAsset::getAll),
    JSB_STATIC(isLayoutValid, &EffectAsset::isLayoutValid),
    JSB_STATIC(setLayoutValid, &EffectAsset::setLayoutValid),
};

constexpr Row kMemorySourceNew = JSB_NEW_ANY(qz::IMemoryImageSource);

constexpr Row kImageAssetNew = JSB_NEW_ANY(ImageAsset);
constexpr Row kImageAssetRows[] = {
    ::jsb::kit::property<As<int32_t>>("format", __LINE__, &constant<&ImageAsset::getFormat>,
                                      &constant<&ImageAsset::setFormat>),
    JSB_PROPERTY(url, &ImageAsset::getUrl, &ImageAsset::setUrl),
    pixelCopyRow("getData", __LINE__),
    JSB_METHOD(getWidth, &ImageAsset::getWidth),
    JSB_METHOD(getHeight, &ImageAsset::getHeight),
    JSB_METHOD(getMipmapLevelDataSize, &ImageAsset::getMipmapLevelDataSize),
    JSB_METHOD(isCompressed, &ImageAsset::isCompressed),
    JSB_METHOD(setWidth, &ImageAsset::setWidth),
    JSB_METHOD(setHeight, &ImageAsset::setHeight),
    JSB_METHOD(setNeedFreeData, &ImageAsset::setNeedFreeData),
    JSB_METHOD_WITH(setMipmapLevelDataSize, Default, Args<LevelSizes>, &ImageAsset::setMipmapLevelDataSize),
    JSB_METHOD(setFixedFormat, &ImageAsset::setFixedFormat),
    JSB_METHOD(isFormatFixed, &ImageAsset::isFormatFixed),
    JSB_METHOD(extractMipmap0, &ImageAsset::extractMipmap0),
    JSB_METHOD(extractMipmaps, &ImageAsset::extractMipmaps),
};

constexpr Row kSceneAssetNew = JSB_NEW_ANY(qz::SceneAsset);
constexpr Row kSceneAssetRows[] = {
    JSB_METHOD(getScene, &qz::SceneAsset::getScene),
    JSB_METHOD(setScene, &qz::SceneAsset::setScene),
};

constexpr Row kTextAssetNew = JSB_NEW_ANY(TextAsset);
constexpr Row kTextAssetRows[] = {
    JSB_ACCESSOR(text, &TextAsset::text),
};

} // namespace

namespace assets_classes {
constinit const ClassDef kEffectAssetClassDef =
    classOf<EffectAsset>("EffectAsset", "EffectAsset", &kEffectAssetNew, kEffectAssetRows, kAssetClass);
constinit const ClassDef kIMemoryImageSourceClassDef =
    classOf<qz::IMemoryImageSource>("IMemoryImageSource", "IMemoryImageSource", &kMemorySourceNew,
                                    recordRows<qz::IMemoryImageSource>);
constinit const ClassDef kImageAssetClassDef =
    classOf<ImageAsset>("ImageAsset", "ImageAsset", &kImageAssetNew, kImageAssetRows, kAssetClass);
constinit const ClassDef kSceneAssetClassDef =
    classOf<qz::SceneAsset>("SceneAsset", "SceneAsset", &kSceneAssetNew, kSceneAssetRows, kAssetClass);
constinit const ClassDef kTextAssetClassDef =
    classOf<TextAsset>("TextAsset", "TextAsset", &kTextAssetNew, kTextAssetRows, kAssetClass);
} // namespace assets_classes

} // namespace jsb::kit
