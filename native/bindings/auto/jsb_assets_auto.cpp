#include "bindings/auto/jsb_assets_auto.h"

#include "bindings/auto/jsb_assets_unit.h"

#include "assets/Asset.h"
#include "assets/ImageAsset.h"
#include "assets/SimpleAssets.h"
#include "assets/SimpleTexture.h"
#include "assets/Texture2D.h"
#include "assets/TextureBase.h"
#include "assets/TextureCube.h"
#include "bindings/auto/jsb_gfx_records_passes.h"
#include "bindings/auto/jsb_gfx_records_resources.h"
#include "bindings/auto/jsb_assets_conversions.h"
#include "bindings/auto/jsb_material_conversions.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "renderer/gfx-device/Sampler.h"
#include "scene/RenderTexture.h"
#include "scene/RenderWindow.h"

// The asset unit: its assets, images and textures, and the class table of all its parts
// (jsb_assets_auto_geometry.cpp, jsb_assets_auto_meshes.cpp, jsb_assets_auto_effects.cpp,
// jsb_assets_auto_images.cpp and jsb_assets_auto_materials.cpp define the entries of the classes they bind).

// ---- the records ------------------------------------------------------------------------------------------------

// A wrapped record is copied whole; a plain object is read property by property, a missing, undefined or null one
// leaving its field as it was. Record fields reach script as views of the field that keep their owner alive;
// lists of records as arrays of copies.

// The native dependency goes to script as a new plain object (an asset's "_nativeDep"); its class serves scripts
// that make one themselves.
template <>
struct jsb::kit::Record<qz::NativeDep> : jsb::kit::RecordTraits<qz::NativeDep> {
    static constexpr bool plain = true;
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(uuid), JSB_FIELD(ext),
                                                   jsb::kit::field("__isNative__", &Type::isNative, __LINE__));
};

template <>
struct jsb::kit::Record<qz::ITexture2DSerializeData> : jsb::kit::RecordTraits<qz::ITexture2DSerializeData> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(base), JSB_FIELD(mipmaps));
};

template <>
struct jsb::kit::Record<qz::ITexture2DCreateInfo> : jsb::kit::RecordTraits<qz::ITexture2DCreateInfo> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(width), JSB_FIELD(height), JSB_FIELD(format),
                                                   JSB_FIELD(mipmapLevel), JSB_FIELD(baseLevel), JSB_FIELD(maxLevel));
};

// Each face an image asset: a face set from script takes a counted reference on its image and lets the one
// before go; undefined and null keep the face, an object of another class is refused.
template <>
struct jsb::kit::Record<qz::ITextureCubeMipmap> : jsb::kit::RecordTraits<qz::ITextureCubeMipmap> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(front), JSB_FIELD(back), JSB_FIELD(left),
                                                   JSB_FIELD(right), JSB_FIELD(top), JSB_FIELD(bottom));
};

template <>
struct jsb::kit::Record<qz::ITextureCubeSerializeMipmapData>
    : jsb::kit::RecordTraits<qz::ITextureCubeSerializeMipmapData> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(front), JSB_FIELD(back), JSB_FIELD(left),
                                                   JSB_FIELD(right), JSB_FIELD(top), JSB_FIELD(bottom));
};

template <>
struct jsb::kit::Record<qz::MipmapAtlasLayoutInfo> : jsb::kit::RecordTraits<qz::MipmapAtlasLayoutInfo> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(left), JSB_FIELD(top), JSB_FIELD(width),
                                                   JSB_FIELD(height), JSB_FIELD(level));
};

template <>
struct jsb::kit::Record<qz::TextureCubeMipmapAtlasInfo> : jsb::kit::RecordTraits<qz::TextureCubeMipmapAtlasInfo> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(atlas), JSB_FIELD(layout));
};

template <>
struct jsb::kit::Record<qz::TextureCubeSerializeData> : jsb::kit::RecordTraits<qz::TextureCubeSerializeData> {
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(base), JSB_FIELD(rgbe), JSB_FIELD_AS(mipmapMode, jsb::kit::As<int32_t>),
                        JSB_FIELD(mipmaps), JSB_FIELD(mipmapAtlas));
};

// A render texture's creation record: every field optional but the size, which starts at 0.
template <>
struct jsb::kit::Record<qz::IRenderTextureCreateInfo> : jsb::kit::RecordTraits<qz::IRenderTextureCreateInfo> {
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(name), JSB_FIELD(width), JSB_FIELD(height), JSB_FIELD(passInfo),
                        JSB_FIELD(externalResLow), JSB_FIELD(externalResHigh), JSB_FIELD(externalFlag));
};



namespace jsb::kit {

template <>
struct ElementName<qz::ITextureCubeMipmap> {
    static const char *get() { return "qz::ITextureCubeMipmap"; }
};
template <>
struct ElementName<qz::ITextureCubeSerializeMipmapData> {
    static const char *get() { return "qz::ITextureCubeSerializeMipmapData"; }
};
template <>
struct ElementName<qz::MipmapAtlasLayoutInfo> {
    static const char *get() { return "qz::MipmapAtlasLayoutInfo"; }
};

namespace {

using qz::NativeDep;

// ---- untyped payloads -------------------------------------------------------------------------------------------

// The generic payload of an asset has no script form: reading it gives undefined with a line, handing one in is
// refused.
struct AnyValue {};

} // namespace

template <>
struct Conv<AnyValue> : ConvText<true, "(refused: the payload has no script form)",
                                 "undefined (the payload has no script form)"> {
    static bool from(const se::Value &, boost::any &) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "Can not convert any to specific types");
        return false;
    }
    static bool to(const boost::any &, se::Value &out) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "should not convert qzstd::any");
        out.assignUndefined();
        return true;
    }
};

namespace {

// A buffer asset's data: its script ArrayBuffer (none fails); from script an ArrayBuffer or the whole buffer of a
// typed array, which the asset then holds counted.
struct BufferData {};

} // namespace

template <>
struct Conv<BufferData> : ConvText<true, "ArrayBuffer or typed array (its whole buffer, which the asset holds)",
                                   "ArrayBuffer"> {
    static bool from(const se::Value &v, boost::any &out) {
        qz::IntrusivePtr<qz::ArrayBuffer> buffer;
        if (!Conv<qz::IntrusivePtr<qz::ArrayBuffer>>::from(v, buffer)) return false;
        out = buffer;
        return true;
    }
    static bool to(se::Object *buffer, se::Value &out) {
        if (!buffer) return false;
        out.assignObject(buffer);
        return true;
    }
};


} // namespace jsb::kit

namespace jsb::kit {
namespace {

// ---- adapters over native members that no member pointer reaches as it is ---------------------------------------

void decAssetRefAuto(Asset *asset) { asset->decAssetRef(true); }
void initDefaultBare(Asset *asset) { asset->initDefault(); }
NativeDep nativeDepOf(bool isNative, std::string uuid, std::string ext) {
    return NativeDep{std::move(uuid), std::move(ext), isNative, true};
}

void uploadLevelLayer(SimpleTexture *t, RawBytes source, uint32_t level, uint32_t layer) {
    t->uploadData({source.data, source.length}, level, layer);
}
void uploadLevel(SimpleTexture *t, RawBytes source, uint32_t level) { t->uploadData({source.data, source.length}, level); }
void uploadBase(SimpleTexture *t, RawBytes source) { t->uploadData({source.data, source.length}); }
void assignImageLevel(SimpleTexture *t, ImageAsset *image, uint32_t level) { t->assignImage(image, level); }

void create5(Texture2D *t, uint32_t w, uint32_t h, uint32_t format, uint32_t levels, uint32_t base) {
    t->create(w, h, format, levels, base);
}
void create4(Texture2D *t, uint32_t w, uint32_t h, uint32_t format, uint32_t levels) { t->create(w, h, format, levels); }
void create3(Texture2D *t, uint32_t w, uint32_t h, uint32_t format) { t->create(w, h, format); }
void create2(Texture2D *t, uint32_t w, uint32_t h) { t->create(w, h); }

se::ScriptClass *qzObjectClass() { return jsb::nerovaUnit().classNamed("QZObject"); }

// The records held inside the texture (the cube's atlas, the sampler description) are handed out as views of that
// storage (the kit's view rows): writes through them change the record in place, reading again gives the same script
// object, and the view keeps the texture's script object (so the texture) alive, so that it never outlives the
// memory it shows.

// A view description names the device texture it was made for by plain pointer: the new record's script object
// keeps that texture's script object (so the texture) alive, so that reading its "texture" never reaches a texture
// freed since.
template <typename G>
bool viewInfoBody(se::CallState &s, const Row &r) {
    if (!methodBody<G>(s, r)) return false;
    if (s.rval().isObject() && s.args()[0].isObject()) {
        se::Object::tieLifetime(s.rval().asObject(), s.args()[0].asObject());
    }
    return true;
}
template <typename G>
constexpr Row viewInfoRow(const char *name, int line, const G *get) {
    Row row = method(name, line, get);
    row.body = &viewInfoBody<G>;
    row.callback = nullptr;
    return row;
}
#define JSB_VIEW_INFO(name, ...) viewInfoRow(#name, __LINE__, &::jsb::kit::constant<__VA_ARGS__>)


// ---- assets, images and textures ------------------------------------------------------------------------------

constexpr Row kNativeDepForms[] = {
    JSB_NEW(0, NativeDep),
    JSB_MAKE(1, &nativeDepOf),
};
/// Makes a native dependency: an invalid empty one, or a valid one of isNative, uuid and extension.
constexpr Row kNativeDepNew = JSB_CONSTRUCTORS(kNativeDepForms);
constexpr Row kNativeDepMembers[] = {
    /// Whether the record was made from its three values (native flag, uuid and extension).
    JSB_METHOD(isValid, &NativeDep::isValid),
};
constexpr auto kNativeDepRows = joinRows(recordRows<NativeDep>, kNativeDepMembers);

/// Makes an empty asset, with no uuid and no payload; scripts fill its fields and call onLoaded.
constexpr Row kAssetNew = JSB_NEW_ANY(Asset);
using TwoAny = Args<AnyValue, AnyValue>;
constexpr Row kDecAssetRefForms[] = {
    JSB_FORM_ON(0, &decAssetRefAuto),
    JSB_FORM(1, &Asset::decAssetRef),
};
constexpr Row kInitDefaultForms[] = {
    JSB_FORM_ON(0, &initDefaultBare),
    JSB_FORM(1, static_cast<void (Asset::*)(const std::optional<std::string> &)>(&Asset::initDefault)),
};
constexpr Row kAssetRows[] = {
    /// The file name or extension of the asset's native payload.
    JSB_ACCESSOR(_native, &Asset::_native),
    /// The resolved address of the native payload, when the scripts set one.
    JSB_ACCESSOR(_nativeUrl, &Asset::_nativeUrl),
    /// The asset's unique id, as the asset database knows it.
    JSB_PROPERTY(_uuid, &Asset::getUuid, &Asset::setUuid),
    /// The asset's unique id.
    JSB_GETTER(uuid, &Asset::getUuid),
    /// The payload's address: _nativeUrl when set, else _native without a leading '/', else empty.
    JSB_GETTER(nativeUrl, &Asset::getNativeUrl),
    /// The native dependency as a new plain object { uuid, ext, __isNative__ }.
    JSB_GETTER(_nativeDep, &Asset::getNativeDep),
    /// Whether the asset is a built-in default asset, made by initDefault.
    JSB_GETTER(isDefault, &Asset::isDefault),
    /// The generic native payload, which has no script form: undefined, with an error line.
    JSB_METHOD_AS(getNativeAsset, AnyValue, &Asset::getNativeAsset),
    /// Refuses every value, the generic payload having no script form; subclasses bind their own.
    JSB_METHOD_WITH(setNativeAsset, Default, Args<AnyValue>, &Asset::setNativeAsset),
    /// Counts one more holder of the asset.
    JSB_METHOD(addAssetRef, &Asset::addAssetRef),
    /// Counts one holder fewer (never below 0); the optional flag is accepted and has no effect.
    JSB_OVERLOADS(decAssetRef, kDecAssetRefForms),
    /// How many holders the asset counts.
    JSB_METHOD(getAssetRefCount, &Asset::getAssetRefCount),
    /// Called once the asset's fields are set: subclasses build their device objects here.
    JSB_METHOD(onLoaded, &Asset::onLoaded),
    /// Makes the asset a default asset, with the given uuid if one is passed.
    JSB_OVERLOADS(initDefault, kInitDefaultForms),
    /// Whether the asset holds what it needs to be used.
    JSB_METHOD(validate, &Asset::validate),
    /// The serialised form, which has no script form: undefined, with an error line.
    JSB_METHOD_WITH(serialize, AnyValue, Args<AnyValue>, &Asset::serialize),
    /// Refuses its arguments, which have no script form; subclasses bind their own reading.
    JSB_METHOD_WITH(deserialize, Default, TwoAny, &Asset::deserialize),
};

// The fields are written in place and nothing else: the sampler and the device texture follow the setters only.
// The device texture goes to script counted (the script object keeps it alive), the device sampler as a plain
// reference (the device's sampler cache owns it), the sampler description as a view that keeps the texture alive.
/// Makes a bare texture asset with default sampler settings and no device texture.
constexpr Row kTextureBaseNew = JSB_NEW_ANY(TextureBase);
constexpr Row kSetWrapModeForms[] = {
    JSB_FORM(0, static_cast<void (TextureBase::*)(uint32_t, uint32_t, uint32_t)>(&TextureBase::setWrapMode)),
    JSB_FORM(1, static_cast<void (TextureBase::*)(uint32_t, uint32_t)>(&TextureBase::setWrapMode)),
};
constexpr Row kTextureBaseRows[] = {
    /// The pixel format number, written in place without touching the device texture.
    JSB_ACCESSOR_AS(_format, As<int32_t>, &TextureBase::_format),
    /// The minifying filter, written in place; use setFilters to update the sampler too.
    JSB_ACCESSOR(_minFilter, &TextureBase::_minFilter),
    /// The magnifying filter, written in place; use setFilters to update the sampler too.
    JSB_ACCESSOR(_magFilter, &TextureBase::_magFilter),
    /// The mipmap filter, written in place; 0 means no mipmaps are sampled or generated.
    JSB_ACCESSOR(_mipFilter, &TextureBase::_mipFilter),
    /// The wrap mode along s (u), written in place; use setWrapMode to update the sampler too.
    JSB_ACCESSOR_AS(_wrapS, As<int32_t>, &TextureBase::_wrapS),
    /// The wrap mode along t (v), written in place; use setWrapMode to update the sampler too.
    JSB_ACCESSOR_AS(_wrapT, As<int32_t>, &TextureBase::_wrapT),
    /// The wrap mode along r (w), written in place; use setWrapMode to update the sampler too.
    JSB_ACCESSOR_AS(_wrapR, As<int32_t>, &TextureBase::_wrapR),
    /// The anisotropy level, written in place; use setAnisotropy to update the sampler too.
    JSB_ACCESSOR(_anisotropy, &TextureBase::_anisotropy),
    /// The width in pixels, written in place.
    JSB_ACCESSOR(_width, &TextureBase::_width),
    /// The height in pixels, written in place.
    JSB_ACCESSOR(_height, &TextureBase::_height),
    /// The width in pixels.
    JSB_ACCESSOR(width, &TextureBase::_width),
    /// The height in pixels.
    JSB_ACCESSOR(height, &TextureBase::_height),
    /// Whether the pixel format is a compressed one.
    JSB_GETTER(isCompressed, &TextureBase::isCompressed),
    /// Whether the pixel format is one of the alpha-atlas formats.
    JSB_GETTER(isAlphaAtlas, &TextureBase::isAlphaAtlas),
    /// The texture's process-unique identifier, given at construction; its hash is made from it.
    JSB_METHOD(getId, &TextureBase::getId),
    /// The pixel format number.
    JSB_METHOD_AS(getPixelFormat, As<int32_t>, &TextureBase::getPixelFormat),
    /// The anisotropy level of the sampler.
    JSB_METHOD(getAnisotropy, &TextureBase::getAnisotropy),
    /// The hash of the texture's identifier, which tells textures apart cheaply.
    JSB_METHOD(getHash, &TextureBase::getHash),
    /// Sets the wrap modes along s, t and (default: as s) r, and fetches the matching device sampler.
    JSB_OVERLOADS(setWrapMode, kSetWrapModeForms),
    /// Sets the minifying and magnifying filters and fetches the matching device sampler.
    JSB_METHOD(setFilters, &TextureBase::setFilters),
    /// Sets the mipmap filter (none for no mipmaps) and fetches the matching device sampler.
    JSB_METHOD(setMipFilter, &TextureBase::setMipFilter),
    /// Sets the anisotropy level and fetches the matching device sampler.
    JSB_METHOD(setAnisotropy, &TextureBase::setAnisotropy),
    /// The device texture materials sample, or null before one is made.
    JSB_METHOD(getGFXTexture, &TextureBase::getGFXTexture),
    /// The device sampler description, a view that keeps the texture alive.
    JSB_VIEW_METHOD(getSamplerInfo, &TextureBase::getSamplerInfo),
    /// The device sampler for the current settings, fetched on first use; null without a device.
    JSB_METHOD(getGFXSampler, &TextureBase::getGFXSampler),
};

// Uploads read as many bytes as the level needs in the texture's format: a shorter source is refused natively.
constexpr Row kUploadDataForms[] = {
    JSB_FORM_ON(0, &uploadLevelLayer),
    JSB_FORM_ON(1, &uploadLevel),
    JSB_FORM_ON(2, &uploadBase),
};
constexpr Row kAssignImageForms[] = {
    JSB_FORM(0, &SimpleTexture::assignImage),
    JSB_FORM_ON(1, &assignImageLevel),
};
constexpr Row kSimpleTextureRows[] = {
    /// How many mipmap levels the texture has.
    JSB_GETTER(mipmapLevel, &SimpleTexture::mipmapLevel),
    /// Uploads every level's image again.
    JSB_METHOD(updateImage, &SimpleTexture::updateImage),
    /// Uploads the level images from the first level given, the given count of them (0: all the rest).
    JSB_METHOD(updateMipmaps, &SimpleTexture::updateMipmaps),
    /// Uploads the bytes of a typed array or buffer into a level and layer (default 0); a short source is refused.
    JSB_OVERLOADS(uploadData, kUploadDataForms),
    /// Uploads an image asset into a level (default 0); a short image is refused, one without pixels skipped.
    JSB_OVERLOADS(assignImage, kAssignImageForms),
    /// Marks the texture as loaded.
    JSB_METHOD(checkTextureLoaded, &SimpleTexture::checkTextureLoaded),
    /// Sets how many mipmap levels the texture has; 0 counts as 1.
    JSB_METHOD(setMipmapLevel, &SimpleTexture::setMipmapLevel),
    /// Sets the base and max mipmap levels sampled and makes a new view over them; max below base is refused.
    JSB_METHOD(setMipRange, &SimpleTexture::setMipRange),
    /// Whether the mipmaps come ready-made in the asset (a cube's atlas) rather than being generated.
    JSB_METHOD(isUsingOfflineMipmaps, &SimpleTexture::isUsingOfflineMipmaps),
};

/// Makes an empty serialised 2D texture record.
constexpr Row kSerializeDataNew = JSB_NEW_ANY(qz::ITexture2DSerializeData);
/// Makes a 2D texture creation record with size 0 and the optional fields absent.
constexpr Row kCreateInfoNew = JSB_NEW_ANY(qz::ITexture2DCreateInfo);

// Missing arguments of "create" take format RGBA8, one level, base level 0 and max level 1000.
constexpr Row kCreateForms[] = {
    JSB_FORM(0, &Texture2D::create),
    JSB_FORM_ON(1, &create5),
    JSB_FORM_ON(2, &create4),
    JSB_FORM_ON(3, &create3),
    JSB_FORM_ON(4, &create2),
};
/// Makes an empty 2D texture asset, without images or device texture.
constexpr Row kTexture2DNew = JSB_NEW_ANY(Texture2D);
// The device descriptions go to script as new records of the device unit's classes, each owning its copy (a view
// description also keeping the device texture it names).
constexpr Row kTexture2DRows[] = {
    /// Makes an empty texture of width, height and optional format, level count, base and max level for uploadData.
    JSB_OVERLOADS(create, kCreateForms),
    /// A description of the texture's first image address and size, for logs.
    JSB_METHOD(description, &Texture2D::description),
    /// Makes the texture empty of the given creation record's size and format.
    JSB_METHOD(reset, &Texture2D::reset),
    /// Splits the images into levels, takes size and format from level 0 and uploads every level.
    JSB_METHOD(initialize, &Texture2D::onLoaded),
    /// Releases the device texture and its view.
    JSB_METHOD(releaseTexture, &Texture2D::releaseTexture),
    /// The first level's image, or null.
    JSB_METHOD(getImage, &Texture2D::getImage),
    /// Makes the given image the texture's only image and uploads it.
    JSB_METHOD(setImage, &Texture2D::setImage),
    /// The level images, level 0 first.
    JSB_METHOD(getMipmaps, &Texture2D::getMipmaps),
    /// Sets the level images (or one image holding a whole mip chain) and uploads them.
    JSB_METHOD(setMipmaps, &Texture2D::setMipmaps),
    /// Replaces the level images without uploading them; a missing entry stands for an image without pixels.
    JSB_METHOD(syncMipmapsForJS, &Texture2D::syncMipmapsForJS),
    /// The uuids of the level images, as deserialised.
    JSB_METHOD(getMipmapsUuids, &Texture2D::getMipmapsUuids),
    /// The device texture description for a usage, format, level count and flags, as a new record.
    JSB_METHOD(getGfxTextureCreateInfo, &Texture2D::getGfxTextureCreateInfo),
    /// The device view description over a device texture, format and level range; it keeps that texture alive.
    JSB_VIEW_INFO(getGfxTextureViewCreateInfo, &Texture2D::getGfxTextureViewCreateInfo),
};

/// Makes a set of six empty faces.
constexpr Row kCubeMipmapNew = JSB_NEW_ANY(qz::ITextureCubeMipmap);
/// Makes a serialised set of six empty face uuids.
constexpr Row kCubeSerializeMipmapNew = JSB_NEW_ANY(qz::ITextureCubeSerializeMipmapData);
/// Makes an atlas layout entry of zero rectangle at level 0.
constexpr Row kLayoutNew = JSB_NEW_ANY(qz::MipmapAtlasLayoutInfo);
/// Makes an empty mipmap atlas: no faces and no levels.
constexpr Row kAtlasNew = JSB_NEW_ANY(qz::TextureCubeMipmapAtlasInfo);
/// Makes an empty serialised cube texture record.
constexpr Row kCubeSerializeNew = JSB_NEW_ANY(qz::TextureCubeSerializeData);

// "getImage" gives a copy of the first level: a view into the cube's list would outlive the list once the cube
// replaces it. The atlas is a member of the cube's own, which "getMipmapAtlas" shows as a view.
/// Makes an empty cube texture asset.
constexpr Row kTextureCubeNew = JSB_NEW_ANY(TextureCube);
constexpr Row kTextureCubeRows[] = {
    /// How the levels come; 2 means cut from a mipmap atlas per face.
    JSB_ACCESSOR_AS(_mipmapMode, As<int32_t>, &TextureCube::_mipmapMode),
    /// Whether the faces hold RGBE-encoded high dynamic range pixels.
    JSB_ACCESSOR(isRGBE, &TextureCube::isRGBE),
    /// A copy of the first level's set of six faces, or null when there is none.
    JSB_METHOD_AS(getImage, NullWhenEmpty, &TextureCube::getImage),
    /// Makes the given set of six faces the only level and uploads it; null clears the levels.
    JSB_METHOD(setImage, &TextureCube::setImage),
    /// The levels' sets of six faces, level 0 first.
    JSB_METHOD(getMipmaps, &TextureCube::getMipmaps),
    /// Sets the levels' sets of six faces and uploads them.
    JSB_METHOD(setMipmaps, &TextureCube::setMipmaps),
    /// Replaces the levels' sets of faces without uploading them.
    JSB_METHOD(setMipmapsForJS, &TextureCube::setMipmapsForJS),
    /// The mipmap atlas of each face and its level layout, a view that keeps the cube alive.
    JSB_VIEW_METHOD(getMipmapAtlas, &TextureCube::getMipmapAtlas),
    /// Cuts each level of each face out of its atlas image and uploads it; compressed atlases are refused.
    JSB_METHOD(setMipmapAtlas, &TextureCube::setMipmapAtlas),
    /// Replaces the mipmap atlas without uploading anything.
    JSB_METHOD(setMipmapAtlasForJS, &TextureCube::setMipmapAtlasForJS),
    /// Makes the cube empty of the given creation record's size and format.
    JSB_METHOD(reset, &TextureCube::reset),
    /// Uploads the faces of every level, or cuts them from the atlas first in atlas mode.
    JSB_METHOD(initialize, &TextureCube::onLoaded),
    /// Releases the device texture and its view.
    JSB_METHOD(releaseTexture, &TextureCube::releaseTexture),
    /// The device texture description for a usage, format, level count and flags, as a new record.
    JSB_METHOD(getGfxTextureCreateInfo, &TextureCube::getGfxTextureCreateInfo),
    /// The device view description over a device texture, format and level range; it keeps that texture alive.
    JSB_VIEW_INFO(getGfxTextureViewCreateInfo, &TextureCube::getGfxTextureViewCreateInfo),
    /// A new cube made of 2D textures in groups of six, one group per level, in layer order.
    JSB_STATIC(fromTexture2DArray, &TextureCube::fromTexture2DArray),
};

/// Makes a render texture creation record: size 0 and every other field absent.
constexpr Row kRenderTextureInfoNew = JSB_NEW_ANY(qz::IRenderTextureCreateInfo);

using qz::RenderTexture;
/// Makes an empty render texture, without a render window.
constexpr Row kRenderTextureNew = JSB_NEW_ANY(RenderTexture);
constexpr Row kInitWindowForms[] = {
    JSB_FORM(0, static_cast<void (RenderTexture::*)()>(&RenderTexture::initWindow)),
    JSB_FORM(1, static_cast<void (RenderTexture::*)(const qz::IRenderTextureCreateInfo &)>(&RenderTexture::initWindow)),
};
constexpr Row kRenderTextureRows[] = {
    /// The off-screen render window cameras draw into, or null before it is made.
    JSB_GETTER(window, &RenderTexture::getWindow),
    /// Makes the render window for the given creation record: name, size of 1 to 2048 pixels and render pass.
    JSB_METHOD(initialize, &RenderTexture::initialize),
    /// Makes the render window again for the given creation record.
    JSB_METHOD(reset, &RenderTexture::reset),
    /// Makes the render window at the texture's own size, with the pass and external resources of an optional record.
    JSB_OVERLOADS(initWindow, kInitWindowForms),
    /// The pixels of the rectangle x, y, width, height, clipped to the texture, sized by its format.
    JSB_METHOD(readPixels, &RenderTexture::readPixels),
    /// Resizes the render window to the given width and height in pixels (1 to 2048).
    JSB_METHOD(resize, &RenderTexture::resize),
};

/// Makes an empty buffer asset, without data.
constexpr Row kBufferAssetNew = JSB_NEW_ANY(BufferAsset);
constexpr Row kBufferAssetRows[] = {
    /// The asset's data as its ArrayBuffer; setting takes an ArrayBuffer or the whole buffer of a typed array.
    ::jsb::kit::property<BufferData>("_nativeAsset", __LINE__, &constant<&BufferAsset::buffer>,
                                     &constant<&BufferAsset::setNativeAsset>),
    /// The asset's data as its ArrayBuffer; fails when there is none.
    JSB_METHOD_AS(buffer, BufferData, &BufferAsset::buffer),
};

} // namespace

namespace assets_classes {
JSB_CLASS_DEF(NativeDep, &kNativeDepNew, kNativeDepRows);
constinit const ClassDef kAssetClassDef = withParent(JSB_CLASS(Asset, &kAssetNew, kAssetRows), &qzObjectClass);
JSB_CLASS_DEF(TextureBase, &kTextureBaseNew, kTextureBaseRows, kAssetClass);
constinit const ClassDef kSimpleTextureClassDef =
    JSB_CLASS(SimpleTexture, nullptr, kSimpleTextureRows, kTextureBaseClass);
JSB_RECORD_CLASS_DEF_IN(qz, ITexture2DSerializeData, &kSerializeDataNew);
JSB_RECORD_CLASS_DEF_IN(qz, ITexture2DCreateInfo, &kCreateInfoNew);
JSB_CLASS_DEF(Texture2D, &kTexture2DNew, kTexture2DRows, kSimpleTextureClass);
JSB_RECORD_CLASS_DEF_IN(qz, ITextureCubeMipmap, &kCubeMipmapNew);
JSB_RECORD_CLASS_DEF_IN(qz, ITextureCubeSerializeMipmapData, &kCubeSerializeMipmapNew);
JSB_RECORD_CLASS_DEF_IN(qz, MipmapAtlasLayoutInfo, &kLayoutNew);
JSB_RECORD_CLASS_DEF_IN(qz, TextureCubeMipmapAtlasInfo, &kAtlasNew);
JSB_RECORD_CLASS_DEF_IN(qz, TextureCubeSerializeData, &kCubeSerializeNew);
JSB_CLASS_DEF(TextureCube, &kTextureCubeNew, kTextureCubeRows, kSimpleTextureClass);
JSB_RECORD_CLASS_DEF_IN(qz, IRenderTextureCreateInfo, &kRenderTextureInfoNew);
JSB_CLASS_DEF(RenderTexture, &kRenderTextureNew, kRenderTextureRows, kTextureBaseClass);
JSB_CLASS_DEF(BufferAsset, &kBufferAssetNew, kBufferAssetRows, kAssetClass);
} // namespace assets_classes

namespace {

// The entries are copied from the parts when the program starts (they are constant data there); the classes
// that others name as parents keep their places.
const ClassDef kClasses[] = {
    assets_classes::kErrorClassDef,
    assets_classes::kBoundingBoxClassDef,
    assets_classes::kVertexIdChannelClassDef,
    assets_classes::kNativeDepClassDef,
    assets_classes::kIGeometryOptionsClassDef,
    assets_classes::kCustomAttributeClassDef,
    assets_classes::kIGeometryClassDef,
    assets_classes::kDynamicCustomAttributeClassDef,
    assets_classes::kIDynamicGeometryClassDef,
    assets_classes::kAssetClassDef,
    assets_classes::kTextureBaseClassDef,
    assets_classes::kSimpleTextureClassDef,
    assets_classes::kITexture2DSerializeDataClassDef,
    assets_classes::kITexture2DCreateInfoClassDef,
    assets_classes::kTexture2DClassDef,
    assets_classes::kITextureCubeMipmapClassDef,
    assets_classes::kITextureCubeSerializeMipmapDataClassDef,
    assets_classes::kMipmapAtlasLayoutInfoClassDef,
    assets_classes::kTextureCubeMipmapAtlasInfoClassDef,
    assets_classes::kTextureCubeSerializeDataClassDef,
    assets_classes::kTextureCubeClassDef,
    assets_classes::kIRenderTextureCreateInfoClassDef,
    assets_classes::kRenderTextureClassDef,
    assets_classes::kBufferAssetClassDef,
    assets_classes::kIPropertyInfoClassDef,
    assets_classes::kRasterizerStateInfoClassDef,
    assets_classes::kDepthStencilStateInfoClassDef,
    assets_classes::kBlendTargetInfoClassDef,
    assets_classes::kBlendStateInfoClassDef,
    assets_classes::kIPassStatesClassDef,
    assets_classes::kIPassInfoFullClassDef,
    assets_classes::kITechniqueInfoClassDef,
    assets_classes::kIBlockInfoClassDef,
    assets_classes::kISamplerTextureInfoClassDef,
    assets_classes::kITextureInfoClassDef,
    assets_classes::kISamplerInfoClassDef,
    assets_classes::kIBufferInfoClassDef,
    assets_classes::kIImageInfoClassDef,
    assets_classes::kIInputAttachmentInfoClassDef,
    assets_classes::kIAttributeInfoClassDef,
    assets_classes::kIDefineInfoClassDef,
    assets_classes::kIBuiltinClassDef,
    assets_classes::kIBuiltinInfoClassDef,
    assets_classes::kIBuiltinsClassDef,
    assets_classes::kIDescriptorInfoClassDef,
    assets_classes::kIShaderSourceClassDef,
    assets_classes::kIShaderInfoClassDef,
    assets_classes::kEffectAssetClassDef,
    assets_classes::kIMemoryImageSourceClassDef,
    assets_classes::kImageAssetClassDef,
    assets_classes::kSceneAssetClassDef,
    assets_classes::kTextAssetClassDef,
    assets_classes::kIMaterialInfoClassDef,
    assets_classes::kMaterialClassDef,
    assets_classes::kIGeometricInfoClassDef,
    assets_classes::kIFlatBufferClassDef,
    assets_classes::kRenderingSubMeshClassDef,
    assets_classes::kBuiltinResMgrClassDef,
    assets_classes::kIMeshBufferViewClassDef,
    assets_classes::kMorphTargetClassDef,
    assets_classes::kSubMeshMorphClassDef,
    assets_classes::kMorphClassDef,
    assets_classes::kMorphRenderingInstanceClassDef,
    assets_classes::kMorphRenderingClassDef,
    assets_classes::kStdMorphRenderingClassDef,
    assets_classes::kMeshClassDef,
    assets_classes::kIVertexBundleClassDef,
    assets_classes::kIMeshClusterClassDef,
    assets_classes::kISubMeshClassDef,
    assets_classes::kIDynamicInfoClassDef,
    assets_classes::kIDynamicStructClassDef,
    assets_classes::kIStructClassDef,
    assets_classes::kICreateInfoClassDef,
    assets_classes::kSkeletonClassDef,
    assets_classes::kICreateMeshOptionsClassDef,
    assets_classes::kICreateDynamicMeshOptionsClassDef,
    assets_classes::kMeshUtilsClassDef,
};


constinit Unit g_unit{kUnit, "jsb", "qz", kClasses};

} // namespace
} // namespace jsb::kit

static bool registerAssetClasses(se::Object *global);
JSB_UNIT_ENTRY(assetsUnit, registerAssetClasses)

bool register_all_assets(se::Object *global) {
    registerAssetClasses(global);
    jsb::installScriptMemory();
    // Script views of a material's stored values let go of them before the material frees or retypes them.
    qz::Material::setStoredValuesHook(&jsb::kit::releaseStoredValueViews);
    // No new native memory may be made of the virtual machine's ArrayBuffers once it is gone.
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) {
        engine->queueAfterCleanupHook(&jsb::removeScriptMemory);
    }
    return true;
}
