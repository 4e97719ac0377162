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
#include "bindings/manual/jsb_assets_conversions.h"
#include "bindings/manual/jsb_material_conversions.h"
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
    static constexpr auto fields = std::make_tuple(JSB_FIELD(uuid), JSB_FIELD(ext),
                                                   jsb::kit::field("__isNative__", &Type::isNative, __LINE__));
};

template <>
struct jsb::kit::Record<qz::ITexture2DSerializeData> : jsb::kit::RecordTraits<qz::ITexture2DSerializeData> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(base), JSB_FIELD(mipmaps));
};

template <>
struct jsb::kit::Record<qz::ITexture2DCreateInfo> : jsb::kit::RecordTraits<qz::ITexture2DCreateInfo> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(width), JSB_FIELD(height), JSB_FIELD(format),
                                                   JSB_FIELD(mipmapLevel), JSB_FIELD(baseLevel), JSB_FIELD(maxLevel));
};

// Each face an image asset: a face set from script takes a counted reference on its image and lets the one
// before go; undefined and null keep the face, an object of another class is refused.
template <>
struct jsb::kit::Record<qz::ITextureCubeMipmap> : jsb::kit::RecordTraits<qz::ITextureCubeMipmap> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(front), JSB_FIELD(back), JSB_FIELD(left),
                                                   JSB_FIELD(right), JSB_FIELD(top), JSB_FIELD(bottom));
};

template <>
struct jsb::kit::Record<qz::ITextureCubeSerializeMipmapData>
    : jsb::kit::RecordTraits<qz::ITextureCubeSerializeMipmapData> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(front), JSB_FIELD(back), JSB_FIELD(left),
                                                   JSB_FIELD(right), JSB_FIELD(top), JSB_FIELD(bottom));
};

template <>
struct jsb::kit::Record<qz::MipmapAtlasLayoutInfo> : jsb::kit::RecordTraits<qz::MipmapAtlasLayoutInfo> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(left), JSB_FIELD(top), JSB_FIELD(width),
                                                   JSB_FIELD(height), JSB_FIELD(level));
};

template <>
struct jsb::kit::Record<qz::TextureCubeMipmapAtlasInfo> : jsb::kit::RecordTraits<qz::TextureCubeMipmapAtlasInfo> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(atlas), JSB_FIELD(layout));
};

template <>
struct jsb::kit::Record<qz::TextureCubeSerializeData> : jsb::kit::RecordTraits<qz::TextureCubeSerializeData> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD(base), JSB_FIELD(rgbe), JSB_FIELD_AS(mipmapMode, jsb::kit::As<int32_t>),
                        JSB_FIELD(mipmaps), JSB_FIELD(mipmapAtlas));
};

// A render texture's creation record: every field optional but the size, which starts at 0.
template <>
struct jsb::kit::Record<qz::IRenderTextureCreateInfo> : jsb::kit::RecordTraits<qz::IRenderTextureCreateInfo> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD(name), JSB_FIELD(width), JSB_FIELD(height), JSB_FIELD(passInfo),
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
struct Conv<AnyValue> {
    static constexpr bool fallible = true;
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
struct Conv<BufferData> {
    static constexpr bool fallible = true;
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
constexpr Row kNativeDepNew = JSB_CONSTRUCTORS(kNativeDepForms);
constexpr Row kNativeDepMembers[] = {
    JSB_METHOD(isValid, &NativeDep::isValid),
};
constexpr auto kNativeDepRows = joinRows(recordRows<NativeDep>, kNativeDepMembers);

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
    JSB_ACCESSOR(_native, &Asset::_native),
    JSB_ACCESSOR(_nativeUrl, &Asset::_nativeUrl),
    JSB_PROPERTY(_uuid, &Asset::getUuid, &Asset::setUuid),
    JSB_GETTER(uuid, &Asset::getUuid),
    JSB_GETTER(nativeUrl, &Asset::getNativeUrl),
    JSB_GETTER(_nativeDep, &Asset::getNativeDep),
    JSB_GETTER(isDefault, &Asset::isDefault),
    JSB_METHOD_AS(getNativeAsset, AnyValue, &Asset::getNativeAsset),
    JSB_METHOD_WITH(setNativeAsset, Default, Args<AnyValue>, &Asset::setNativeAsset),
    JSB_METHOD(addAssetRef, &Asset::addAssetRef),
    JSB_OVERLOADS(decAssetRef, kDecAssetRefForms),
    JSB_METHOD(getAssetRefCount, &Asset::getAssetRefCount),
    JSB_METHOD(onLoaded, &Asset::onLoaded),
    JSB_OVERLOADS(initDefault, kInitDefaultForms),
    JSB_METHOD(validate, &Asset::validate),
    JSB_METHOD_WITH(serialize, AnyValue, Args<AnyValue>, &Asset::serialize),
    JSB_METHOD_WITH(deserialize, Default, TwoAny, &Asset::deserialize),
};

// The fields are written in place and nothing else: the sampler and the device texture follow the setters only.
// The device texture goes to script counted (the script object keeps it alive), the device sampler as a plain
// reference (the device's sampler cache owns it), the sampler description as a view that keeps the texture alive.
constexpr Row kTextureBaseNew = JSB_NEW_ANY(TextureBase);
constexpr Row kSetWrapModeForms[] = {
    JSB_FORM(0, static_cast<void (TextureBase::*)(uint32_t, uint32_t, uint32_t)>(&TextureBase::setWrapMode)),
    JSB_FORM(1, static_cast<void (TextureBase::*)(uint32_t, uint32_t)>(&TextureBase::setWrapMode)),
};
constexpr Row kTextureBaseRows[] = {
    JSB_ACCESSOR_AS(_format, As<int32_t>, &TextureBase::_format),
    JSB_ACCESSOR(_minFilter, &TextureBase::_minFilter),
    JSB_ACCESSOR(_magFilter, &TextureBase::_magFilter),
    JSB_ACCESSOR(_mipFilter, &TextureBase::_mipFilter),
    JSB_ACCESSOR_AS(_wrapS, As<int32_t>, &TextureBase::_wrapS),
    JSB_ACCESSOR_AS(_wrapT, As<int32_t>, &TextureBase::_wrapT),
    JSB_ACCESSOR_AS(_wrapR, As<int32_t>, &TextureBase::_wrapR),
    JSB_ACCESSOR(_anisotropy, &TextureBase::_anisotropy),
    JSB_ACCESSOR(_width, &TextureBase::_width),
    JSB_ACCESSOR(_height, &TextureBase::_height),
    JSB_ACCESSOR(width, &TextureBase::_width),
    JSB_ACCESSOR(height, &TextureBase::_height),
    JSB_GETTER(isCompressed, &TextureBase::isCompressed),
    JSB_GETTER(isAlphaAtlas, &TextureBase::isAlphaAtlas),
    JSB_METHOD(getId, &TextureBase::getId),
    JSB_METHOD_AS(getPixelFormat, As<int32_t>, &TextureBase::getPixelFormat),
    JSB_METHOD(getAnisotropy, &TextureBase::getAnisotropy),
    JSB_METHOD(getHash, &TextureBase::getHash),
    JSB_OVERLOADS(setWrapMode, kSetWrapModeForms),
    JSB_METHOD(setFilters, &TextureBase::setFilters),
    JSB_METHOD(setMipFilter, &TextureBase::setMipFilter),
    JSB_METHOD(setAnisotropy, &TextureBase::setAnisotropy),
    JSB_METHOD(getGFXTexture, &TextureBase::getGFXTexture),
    JSB_VIEW_METHOD(getSamplerInfo, &TextureBase::getSamplerInfo),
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
    JSB_GETTER(mipmapLevel, &SimpleTexture::mipmapLevel),
    JSB_METHOD(updateImage, &SimpleTexture::updateImage),
    JSB_METHOD(updateMipmaps, &SimpleTexture::updateMipmaps),
    JSB_OVERLOADS(uploadData, kUploadDataForms),
    JSB_OVERLOADS(assignImage, kAssignImageForms),
    JSB_METHOD(checkTextureLoaded, &SimpleTexture::checkTextureLoaded),
    JSB_METHOD(setMipmapLevel, &SimpleTexture::setMipmapLevel),
    JSB_METHOD(setMipRange, &SimpleTexture::setMipRange),
    JSB_METHOD(isUsingOfflineMipmaps, &SimpleTexture::isUsingOfflineMipmaps),
};

constexpr Row kSerializeDataNew = JSB_NEW_ANY(qz::ITexture2DSerializeData);
constexpr Row kCreateInfoNew = JSB_NEW_ANY(qz::ITexture2DCreateInfo);

// Missing arguments of "create" take format RGBA8, one level, base level 0 and max level 1000.
constexpr Row kCreateForms[] = {
    JSB_FORM(0, &Texture2D::create),
    JSB_FORM_ON(1, &create5),
    JSB_FORM_ON(2, &create4),
    JSB_FORM_ON(3, &create3),
    JSB_FORM_ON(4, &create2),
};
constexpr Row kTexture2DNew = JSB_NEW_ANY(Texture2D);
// The device descriptions go to script as new records of the device unit's classes, each owning its copy (a view
// description also keeping the device texture it names).
constexpr Row kTexture2DRows[] = {
    JSB_OVERLOADS(create, kCreateForms),
    JSB_METHOD(description, &Texture2D::description),
    JSB_METHOD(reset, &Texture2D::reset),
    JSB_METHOD(initialize, &Texture2D::onLoaded),
    JSB_METHOD(releaseTexture, &Texture2D::releaseTexture),
    JSB_METHOD(getImage, &Texture2D::getImage),
    JSB_METHOD(setImage, &Texture2D::setImage),
    JSB_METHOD(getMipmaps, &Texture2D::getMipmaps),
    JSB_METHOD(setMipmaps, &Texture2D::setMipmaps),
    JSB_METHOD(syncMipmapsForJS, &Texture2D::syncMipmapsForJS),
    JSB_METHOD(getMipmapsUuids, &Texture2D::getMipmapsUuids),
    JSB_METHOD(getGfxTextureCreateInfo, &Texture2D::getGfxTextureCreateInfo),
    JSB_VIEW_INFO(getGfxTextureViewCreateInfo, &Texture2D::getGfxTextureViewCreateInfo),
};

constexpr Row kCubeMipmapNew = JSB_NEW_ANY(qz::ITextureCubeMipmap);
constexpr Row kCubeSerializeMipmapNew = JSB_NEW_ANY(qz::ITextureCubeSerializeMipmapData);
constexpr Row kLayoutNew = JSB_NEW_ANY(qz::MipmapAtlasLayoutInfo);
constexpr Row kAtlasNew = JSB_NEW_ANY(qz::TextureCubeMipmapAtlasInfo);
constexpr Row kCubeSerializeNew = JSB_NEW_ANY(qz::TextureCubeSerializeData);

// "getImage" gives a copy of the first level: a view into the cube's list would outlive the list once the cube
// replaces it. The atlas is a member of the cube's own, which "getMipmapAtlas" shows as a view.
constexpr Row kTextureCubeNew = JSB_NEW_ANY(TextureCube);
constexpr Row kTextureCubeRows[] = {
    JSB_ACCESSOR_AS(_mipmapMode, As<int32_t>, &TextureCube::_mipmapMode),
    JSB_ACCESSOR(isRGBE, &TextureCube::isRGBE),
    JSB_METHOD_AS(getImage, NullWhenEmpty, &TextureCube::getImage),
    JSB_METHOD(setImage, &TextureCube::setImage),
    JSB_METHOD(getMipmaps, &TextureCube::getMipmaps),
    JSB_METHOD(setMipmaps, &TextureCube::setMipmaps),
    JSB_METHOD(setMipmapsForJS, &TextureCube::setMipmapsForJS),
    JSB_VIEW_METHOD(getMipmapAtlas, &TextureCube::getMipmapAtlas),
    JSB_METHOD(setMipmapAtlas, &TextureCube::setMipmapAtlas),
    JSB_METHOD(setMipmapAtlasForJS, &TextureCube::setMipmapAtlasForJS),
    JSB_METHOD(reset, &TextureCube::reset),
    JSB_METHOD(initialize, &TextureCube::onLoaded),
    JSB_METHOD(releaseTexture, &TextureCube::releaseTexture),
    JSB_METHOD(getGfxTextureCreateInfo, &TextureCube::getGfxTextureCreateInfo),
    JSB_VIEW_INFO(getGfxTextureViewCreateInfo, &TextureCube::getGfxTextureViewCreateInfo),
    JSB_STATIC(fromTexture2DArray, &TextureCube::fromTexture2DArray),
};

constexpr Row kRenderTextureInfoNew = JSB_NEW_ANY(qz::IRenderTextureCreateInfo);

using qz::RenderTexture;
constexpr Row kRenderTextureNew = JSB_NEW_ANY(RenderTexture);
constexpr Row kInitWindowForms[] = {
    JSB_FORM(0, static_cast<void (RenderTexture::*)()>(&RenderTexture::initWindow)),
    JSB_FORM(1, static_cast<void (RenderTexture::*)(const qz::IRenderTextureCreateInfo &)>(&RenderTexture::initWindow)),
};
constexpr Row kRenderTextureRows[] = {
    JSB_GETTER(window, &RenderTexture::getWindow),
    JSB_METHOD(initialize, &RenderTexture::initialize),
    JSB_METHOD(reset, &RenderTexture::reset),
    JSB_OVERLOADS(initWindow, kInitWindowForms),
    JSB_METHOD(readPixels, &RenderTexture::readPixels),
    JSB_METHOD(resize, &RenderTexture::resize),
};

constexpr Row kBufferAssetNew = JSB_NEW_ANY(BufferAsset);
constexpr Row kBufferAssetRows[] = {
    ::jsb::kit::property<BufferData>("_nativeAsset", __LINE__, &constant<&BufferAsset::buffer>,
                                     &constant<&BufferAsset::setNativeAsset>),
    JSB_METHOD_AS(buffer, BufferData, &BufferAsset::buffer),
};

} // namespace

namespace assets_classes {
constinit const ClassDef kNativeDepClassDef =
    classOf<NativeDep>("NativeDep", "NativeDep", &kNativeDepNew, kNativeDepRows);
constinit const ClassDef kAssetClassDef =
    withParent(classOf<Asset>("Asset", "Asset", &kAssetNew, kAssetRows), &qzObjectClass);
constinit const ClassDef kTextureBaseClassDef =
    classOf<TextureBase>("TextureBase", "TextureBase", &kTextureBaseNew, kTextureBaseRows, kAssetClass);
constinit const ClassDef kSimpleTextureClassDef =
    classOf<SimpleTexture>("SimpleTexture", "SimpleTexture", nullptr, kSimpleTextureRows, kTextureBaseClass);
constinit const ClassDef kITexture2DSerializeDataClassDef =
    classOf<qz::ITexture2DSerializeData>("ITexture2DSerializeData", "ITexture2DSerializeData", &kSerializeDataNew,
                                         recordRows<qz::ITexture2DSerializeData>);
constinit const ClassDef kITexture2DCreateInfoClassDef =
    classOf<qz::ITexture2DCreateInfo>("ITexture2DCreateInfo", "ITexture2DCreateInfo", &kCreateInfoNew,
                                      recordRows<qz::ITexture2DCreateInfo>);
constinit const ClassDef kTexture2DClassDef =
    classOf<Texture2D>("Texture2D", "Texture2D", &kTexture2DNew, kTexture2DRows, kSimpleTextureClass);
constinit const ClassDef kITextureCubeMipmapClassDef =
    classOf<qz::ITextureCubeMipmap>("ITextureCubeMipmap", "ITextureCubeMipmap", &kCubeMipmapNew,
                                    recordRows<qz::ITextureCubeMipmap>);
constinit const ClassDef kITextureCubeSerializeMipmapDataClassDef =
    classOf<qz::ITextureCubeSerializeMipmapData>("ITextureCubeSerializeMipmapData", "ITextureCubeSerializeMipmapData",
                                                 &kCubeSerializeMipmapNew,
                                                 recordRows<qz::ITextureCubeSerializeMipmapData>);
constinit const ClassDef kMipmapAtlasLayoutInfoClassDef =
    classOf<qz::MipmapAtlasLayoutInfo>("MipmapAtlasLayoutInfo", "MipmapAtlasLayoutInfo", &kLayoutNew,
                                       recordRows<qz::MipmapAtlasLayoutInfo>);
constinit const ClassDef kTextureCubeMipmapAtlasInfoClassDef =
    classOf<qz::TextureCubeMipmapAtlasInfo>("TextureCubeMipmapAtlasInfo", "TextureCubeMipmapAtlasInfo", &kAtlasNew,
                                            recordRows<qz::TextureCubeMipmapAtlasInfo>);
constinit const ClassDef kTextureCubeSerializeDataClassDef =
    classOf<qz::TextureCubeSerializeData>("TextureCubeSerializeData", "TextureCubeSerializeData", &kCubeSerializeNew,
                                          recordRows<qz::TextureCubeSerializeData>);
constinit const ClassDef kTextureCubeClassDef =
    classOf<TextureCube>("TextureCube", "TextureCube", &kTextureCubeNew, kTextureCubeRows, kSimpleTextureClass);
constinit const ClassDef kIRenderTextureCreateInfoClassDef =
    classOf<qz::IRenderTextureCreateInfo>("IRenderTextureCreateInfo", "IRenderTextureCreateInfo",
                                          &kRenderTextureInfoNew, recordRows<qz::IRenderTextureCreateInfo>);
constinit const ClassDef kRenderTextureClassDef =
    classOf<RenderTexture>("RenderTexture", "RenderTexture", &kRenderTextureNew, kRenderTextureRows,
                           kTextureBaseClass);
constinit const ClassDef kBufferAssetClassDef =
    classOf<BufferAsset>("BufferAsset", "BufferAsset", &kBufferAssetNew, kBufferAssetRows, kAssetClass);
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

namespace jsb {
kit::Unit &assetsUnit() { return kit::g_unit; }
} // namespace jsb

bool register_all_assets(se::Object *global) {
    jsb::kit::Unit &unit = jsb::assetsUnit();
    unit.registerAll(global);
    jsb::installScriptMemory();
    // Script views of a material's stored values let go of them before the material frees or retypes them.
    qz::Material::setStoredValuesHook(&jsb::kit::releaseStoredValueViews);
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) {
        // The classes die with the virtual machine: nothing may find them afterwards; nor may new native memory
        // be made of its ArrayBuffers.
        engine->queueAfterCleanupHook([] {
            jsb::removeScriptMemory();
            jsb::assetsUnit().clearStored();
        });
    }
    return true;
}
