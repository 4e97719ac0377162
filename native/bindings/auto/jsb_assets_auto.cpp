#include "bindings/auto/jsb_assets_auto.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "3d/misc/Geometry.h"
#include "assets/Asset.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/EffectRecords.h"
#include "assets/ImageAsset.h"
#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "assets/RenderingSubMesh.h"
#include "assets/Skeleton.h"
#include "assets/SimpleAssets.h"
#include "assets/SimpleTexture.h"
#include "assets/Texture2D.h"
#include "assets/TextureBase.h"
#include "assets/TextureCube.h"
#include "bindings/auto/jsb_gfx_records.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/manual/jsb_assets_conversions.h"
#include "bindings/manual/jsb_geometry_conversions.h"
#include "bindings/manual/jsb_material_conversions.h"
#include "bindings/manual/jsb_math_conversions.h"
#include "scene/Material.h"
#include "scene/RenderTexture.h"
#include "scene/RenderWindow.h"
#include "scene/SceneAsset.h"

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


// ---- geometry, mesh and morph records ----------------------------------------------------------------------------

namespace jsb::kit {

// Lists of numbers from script: an array element by element (the vector rule), a typed array as its bytes taken as
// elements of the list's type (a trailing partial element dropped). Optional lists: undefined and null make them
// absent; any other value makes them present with a fresh list, even when it fails to convert.
struct NumberList {};
template <>
struct Conv<NumberList> {
    static constexpr bool fallible = true;
    template <typename E>
    static bool from(const se::Value &v, std::vector<E> &out) {
        uint8_t *bytes = nullptr;
        size_t length = 0;
        if (v.isObject() && v.asObject()->typedArrayData(&bytes, &length)) {
            out.resize(length / sizeof(E));
            if (!out.empty()) std::memcpy(out.data(), bytes, out.size() * sizeof(E));
            return true;
        }
        return Conv<std::vector<E>>::from(v, out);
    }
    template <typename E>
    static bool from(const se::Value &v, std::optional<std::vector<E>> &out) {
        if (v.isNullOrUndefined()) {
            out.reset();
            return true;
        }
        out.emplace();
        return from(v, *out);
    }
    template <typename T>
    static bool to(const T &value, se::Value &out) {
        return Conv<T>::to(value, out);
    }
};

} // namespace jsb::kit

template <>
struct jsb::kit::Record<qz::Error> : jsb::kit::RecordTraits<qz::Error> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(msg));
};

template <>
struct jsb::kit::Record<qz::VertexIdChannel> : jsb::kit::RecordTraits<qz::VertexIdChannel> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(stream), JSB_FIELD(index));
};

template <>
struct jsb::kit::Record<qz::IGeometryOptions> : jsb::kit::RecordTraits<qz::IGeometryOptions> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(includeNormal), JSB_FIELD(includeUV));
};

template <>
struct jsb::kit::Record<qz::CustomAttribute> : jsb::kit::RecordTraits<qz::CustomAttribute> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD(attr), JSB_FIELD_AS(values, jsb::kit::NumberList));
};

template <>
struct jsb::kit::Record<qz::IGeometry> : jsb::kit::RecordTraits<qz::IGeometry> {
    using L = jsb::kit::NumberList;
    static constexpr auto fields = std::make_tuple(
        JSB_FIELD_AS(positions, L), JSB_FIELD_AS(normals, L), JSB_FIELD_AS(uvs, L), JSB_FIELD_AS(tangents, L),
        JSB_FIELD_AS(colors, L), JSB_FIELD(attributes), JSB_FIELD(customAttributes), JSB_FIELD(boundingRadius),
        JSB_FIELD(minPos), JSB_FIELD(maxPos), JSB_FIELD_AS(indices, L), JSB_FIELD(primitiveMode),
        JSB_FIELD(doubleSided));
};

template <>
struct jsb::kit::Record<qz::DynamicCustomAttribute> : jsb::kit::RecordTraits<qz::DynamicCustomAttribute> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(attr), JSB_FIELD(values));
};

template <>
struct jsb::kit::Record<qz::IDynamicGeometry> : jsb::kit::RecordTraits<qz::IDynamicGeometry> {
    static constexpr auto fields = std::make_tuple(
        JSB_FIELD(positions), JSB_FIELD(normals), JSB_FIELD(uvs), JSB_FIELD(tangents), JSB_FIELD(colors),
        JSB_FIELD(customAttributes), JSB_FIELD(minPos), JSB_FIELD(maxPos), JSB_FIELD(indices16),
        JSB_FIELD(indices32), JSB_FIELD(primitiveMode), JSB_FIELD(doubleSided));
};

template <>
struct jsb::kit::Record<qz::IMeshBufferView> : jsb::kit::RecordTraits<qz::IMeshBufferView> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD(offset), JSB_FIELD(length), JSB_FIELD(count), JSB_FIELD(stride));
};

// The box of a geometric description reaches script as a new plain object with its two corners.
template <>
struct jsb::kit::Record<qz::BoundingBox> : jsb::kit::RecordTraits<qz::BoundingBox> {
    static constexpr bool plain = true;
    static constexpr auto fields = std::make_tuple(JSB_FIELD(min), JSB_FIELD(max));
};

template <>
struct jsb::kit::Record<qz::IGeometricInfo> : jsb::kit::RecordTraits<qz::IGeometricInfo> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD(positions), JSB_FIELD(indices), JSB_FIELD(doubleSided), JSB_FIELD(boundingBox));
};

template <>
struct jsb::kit::Record<qz::IFlatBuffer> : jsb::kit::RecordTraits<qz::IFlatBuffer> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(stride), JSB_FIELD(count), JSB_FIELD(buffer));
};

template <>
struct jsb::kit::Record<qz::MorphTarget> : jsb::kit::RecordTraits<qz::MorphTarget> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(displacements));
};

template <>
struct jsb::kit::Record<qz::SubMeshMorph> : jsb::kit::RecordTraits<qz::SubMeshMorph> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(attributes), JSB_FIELD(targets), JSB_FIELD(weights));
};

template <>
struct jsb::kit::Record<qz::Morph> : jsb::kit::RecordTraits<qz::Morph> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD(subMeshMorphs), JSB_FIELD(weights), JSB_FIELD(targetNames));
};

template <>
struct jsb::kit::Record<qz::Mesh::IVertexBundle> : jsb::kit::RecordTraits<qz::Mesh::IVertexBundle> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(_padding), JSB_FIELD(view), JSB_FIELD(attributes));
};

template <>
struct jsb::kit::Record<qz::Mesh::IMeshCluster> : jsb::kit::RecordTraits<qz::Mesh::IMeshCluster> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(clusterView), JSB_FIELD(triangleView),
                                                   JSB_FIELD(vertexView), JSB_FIELD(coneView));
};

template <>
struct jsb::kit::Record<qz::Mesh::ISubMesh> : jsb::kit::RecordTraits<qz::Mesh::ISubMesh> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(vertexBundelIndices), JSB_FIELD(primitiveMode),
                                                   JSB_FIELD(indexView), JSB_FIELD(jointMapIndex), JSB_FIELD(cluster));
};

template <>
struct jsb::kit::Record<qz::Mesh::IDynamicInfo> : jsb::kit::RecordTraits<qz::Mesh::IDynamicInfo> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD(maxSubMeshes), JSB_FIELD(maxSubMeshVertices), JSB_FIELD(maxSubMeshIndices));
};

template <>
struct jsb::kit::Record<qz::Mesh::IDynamicStruct> : jsb::kit::RecordTraits<qz::Mesh::IDynamicStruct> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(info), JSB_FIELD(bounds));
};

template <>
struct jsb::kit::Record<qz::Mesh::IStruct> : jsb::kit::RecordTraits<qz::Mesh::IStruct> {
    static constexpr auto fields = std::make_tuple(
        JSB_FIELD(vertexBundles), JSB_FIELD(primitives), JSB_FIELD(minPosition), JSB_FIELD(maxPosition),
        JSB_FIELD(jointMaps), JSB_FIELD(morph), JSB_FIELD(dynamic), JSB_FIELD(encoded), JSB_FIELD(compressed),
        JSB_FIELD(quantized));
};

template <>
struct jsb::kit::Record<qz::Mesh::ICreateInfo> : jsb::kit::RecordTraits<qz::Mesh::ICreateInfo> {
    static constexpr auto fields = std::make_tuple(jsb::kit::field("struct", &Type::structInfo, __LINE__),
                                                   JSB_FIELD(data));
};

template <>
struct jsb::kit::Record<qz::ICreateMeshOptions> : jsb::kit::RecordTraits<qz::ICreateMeshOptions> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(calculateBounds));
};

template <>
struct jsb::kit::Record<qz::ICreateDynamicMeshOptions> : jsb::kit::RecordTraits<qz::ICreateDynamicMeshOptions> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD(maxSubMeshes), JSB_FIELD(maxSubMeshVertices), JSB_FIELD(maxSubMeshIndices));
};

namespace jsb::kit {

#define QZ_ELEMENT_NAME(T)                              \
    template <>                                         \
    struct ElementName<T> {                             \
        static const char *get() { return #T; }         \
    };
QZ_ELEMENT_NAME(qz::CustomAttribute)
QZ_ELEMENT_NAME(qz::DynamicCustomAttribute)
QZ_ELEMENT_NAME(qz::IMeshBufferView)
QZ_ELEMENT_NAME(qz::IFlatBuffer)
QZ_ELEMENT_NAME(qz::MorphTarget)
QZ_ELEMENT_NAME(qz::Mesh::ISubMesh)
QZ_ELEMENT_NAME(qz::Mesh::IVertexBundle)
QZ_ELEMENT_NAME(std::optional<qz::SubMeshMorph>)
#undef QZ_ELEMENT_NAME

} // namespace jsb::kit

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
template <>
struct ElementName<qz::IntrusivePtr<qz::ImageAsset>> {
    static const char *get() { return "qz::IntrusivePtr<qz::ImageAsset>"; }
};

// The effect records in the list messages ("vector qz::IDefineInfo convert error at 1").
#define QZ_EFFECT_ELEMENT_NAME_(R)                  \
    template <>                                     \
    struct ElementName<qz::R> {                     \
        static const char *get() { return "qz::" #R; } \
    };
QZ_EFFECT_ELEMENT_NAME_(ITechniqueInfo)
QZ_EFFECT_ELEMENT_NAME_(IPassInfoFull)
QZ_EFFECT_ELEMENT_NAME_(BlendTargetInfo)
QZ_EFFECT_ELEMENT_NAME_(IShaderInfo)
QZ_EFFECT_ELEMENT_NAME_(IDefineInfo)
QZ_EFFECT_ELEMENT_NAME_(IAttributeInfo)
QZ_EFFECT_ELEMENT_NAME_(IBlockInfo)
QZ_EFFECT_ELEMENT_NAME_(ISamplerTextureInfo)
QZ_EFFECT_ELEMENT_NAME_(ISamplerInfo)
QZ_EFFECT_ELEMENT_NAME_(ITextureInfo)
QZ_EFFECT_ELEMENT_NAME_(IBufferInfo)
QZ_EFFECT_ELEMENT_NAME_(IImageInfo)
QZ_EFFECT_ELEMENT_NAME_(IInputAttachmentInfo)
QZ_EFFECT_ELEMENT_NAME_(IDescriptorInfo)
QZ_EFFECT_ELEMENT_NAME_(IBuiltin)
QZ_EFFECT_ELEMENT_NAME_(EffectCombination)
#undef QZ_EFFECT_ELEMENT_NAME_

namespace {

constexpr const char *kUnit = "bindings/auto/jsb_assets_auto.cpp";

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

namespace {

// An optional result that reads null when it is empty.
struct NullWhenEmpty {};

} // namespace

template <>
struct Conv<NullWhenEmpty> {
    template <typename T>
    static bool to(const std::optional<T> &value, se::Value &out) {
        if (!value) {
            out.assignNull();
            return true;
        }
        return Conv<T>::to(*value, out);
    }
};

namespace {

using qz::Asset;
using qz::BufferAsset;
using qz::BuiltinResMgr;
using qz::ImageAsset;
using qz::NativeDep;
using qz::SimpleTexture;
using qz::TextAsset;
using qz::Texture2D;
using qz::TextureBase;
using qz::TextureCube;

// ---- adapters over native members that no member pointer reaches as it is ---------------------------------------

void decAssetRefAuto(Asset *asset) { asset->decAssetRef(true); }
void initDefaultBare(Asset *asset) { asset->initDefault(); }
NativeDep nativeDepOf(bool isNative, std::string uuid, std::string ext) {
    return NativeDep{std::move(uuid), std::move(ext), isNative, true};
}
const ImageAsset *selfOf(ImageAsset *image) { return image; }
// The image's pixels as a copy: the row of the adapter above, with its result converted by PixelCopy.
constexpr Row pixelCopyRow(const char *name, int line) {
    Row row = methodOn(name, line, &constant<&selfOf>);
    row.body = &methodBody<OnThis<decltype(&selfOf)>, PixelCopy, Args<>>;
    return row;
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

se::Object *qzObjectPrototype() { return jsb::nerovaUnit().protoNamed("QZObject"); }

// A record held inside the texture (the cube's atlas, the sampler description), handed out as a view of that
// storage: writes through it change the record in place, reading again gives the same script object, and the view
// keeps the texture's script object (so the texture) alive, so that it never outlives the memory it shows.
template <typename G>
bool recordViewBody(se::CallState &s, const Row &r) {
    using S = Sig<G>;
    if (s.argc() != 0) return countMismatch(s, r, 0);
    bool ok = true;
    auto *self = thisOf<typename S::Class>(s, r, Half::Main, &ok);
    if (!self) return ok;
    const G get = *static_cast<const G *>(r.target);
    using R = std::remove_cvref_t<typename S::Ret>;
    if (!wrap<R>(const_cast<R *>(&(self->*get)()), s.rval())) {
        reportArguments(r);
        return false;
    }
    if (s.rval().isObject()) se::Object::tieLifetime(s.rval().asObject(), s.thisObject());
    return true;
}
template <typename G>
constexpr Row recordViewRow(const char *name, int line, const G *get) {
    return Row{.kind = RowKind::Method, .name = name, .line = line, .body = &recordViewBody<G>, .target = get,
               .argc = 0};
}
#define JSB_RECORD_VIEW(name, ...) recordViewRow(#name, __LINE__, &::jsb::kit::constant<__VA_ARGS__>)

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


// ---- meshes -----------------------------------------------------------------------------------------------------

using qz::Mesh;
using qz::MeshUtils;
using qz::RenderingSubMesh;
using qz::Skeleton;

// A view of a record that lives inside the this-object's native object: writes through it change the owner in
// place, reading again gives the same script object, and the view keeps the owner's script object (so the record)
// alive. Undefined when the owner has no such record.
template <typename C, typename T, T *(*Get)(C *)>
bool recordView(se::CallState &s, const Row &r) {
    if (s.argc() != 0) return countMismatch(s, r, 0);
    bool ok = true;
    auto *self = thisOf<C>(s, r, Half::Main, &ok);
    if (!self) return ok;
    T *record = Get(self);
    if (!record) {
        s.rval().assignUndefined();
        return true;
    }
    if (!wrap<T>(record, s.rval())) {
        reportArguments(r);
        return false;
    }
    if (s.rval().isObject()) se::Object::tieLifetime(s.rval().asObject(), s.thisObject());
    return true;
}

Mesh::IStruct *structOf(Mesh *mesh) { return &mesh->getStruct(); }
qz::gfx::InputAssemblerInfo *iaInfoOf(RenderingSubMesh *subMesh) { return &subMesh->getIaInfo(); }
qz::IGeometricInfo *geometricInfoOf(RenderingSubMesh *subMesh) {
    return const_cast<qz::IGeometricInfo *>(&subMesh->getGeometricInfo());
}
qz::gfx::DrawInfo *drawInfoOf(RenderingSubMesh *subMesh) {
    std::optional<qz::gfx::DrawInfo> &info = subMesh->getDrawInfo();
    return info ? &*info : nullptr;
}
// The kept description goes: views of it made earlier lose their native object rather than reach freed memory.
void invalidateGeometricInfo(RenderingSubMesh *subMesh) {
    detachViews(const_cast<qz::IGeometricInfo *>(&subMesh->getGeometricInfo()));
    subMesh->invalidateGeometricInfo();
}
void setDrawInfo(RenderingSubMesh *subMesh, const qz::gfx::DrawInfo &info) { subMesh->setDrawInfo(info); }
void enableVertexIdChannel(RenderingSubMesh *subMesh, qz::gfx::Device *device) {
    subMesh->enableVertexIdChannel(device);
}

// Vertex buffers given from script that are no device buffers are left out: a sub-mesh never holds an empty one.
RenderingSubMesh *newSubMesh(std::vector<qz::gfx::Buffer *> buffers, const std::vector<qz::gfx::Attribute> &attributes,
                             qz::gfx::PrimitiveMode mode, qz::gfx::Buffer *indexBuffer, qz::gfx::Buffer *indirectBuffer,
                             bool ownsIndexBuffer) {
    std::erase(buffers, nullptr);
    return new RenderingSubMesh(buffers, attributes, mode, indexBuffer, indirectBuffer, ownsIndexBuffer);
}
RenderingSubMesh *newSubMesh5(std::vector<qz::gfx::Buffer *> buffers, const std::vector<qz::gfx::Attribute> &attributes,
                              qz::gfx::PrimitiveMode mode, qz::gfx::Buffer *indexBuffer, qz::gfx::Buffer *indirectBuffer) {
    return newSubMesh(std::move(buffers), attributes, mode, indexBuffer, indirectBuffer, true);
}
RenderingSubMesh *newSubMesh4(std::vector<qz::gfx::Buffer *> buffers, const std::vector<qz::gfx::Attribute> &attributes,
                              qz::gfx::PrimitiveMode mode, qz::gfx::Buffer *indexBuffer) {
    return newSubMesh(std::move(buffers), attributes, mode, indexBuffer, nullptr, true);
}
RenderingSubMesh *newSubMesh3(std::vector<qz::gfx::Buffer *> buffers, const std::vector<qz::gfx::Attribute> &attributes,
                              qz::gfx::PrimitiveMode mode) {
    return newSubMesh(std::move(buffers), attributes, mode, nullptr, nullptr, true);
}

// A method over an adapter taking the native this first, its result converted by a tag.
template <typename ResultTag, typename F>
constexpr Row methodOnAs(const char *name, int line, const F *target) {
    Row row = methodOn(name, line, target);
    row.body = &methodBody<OnThis<F>, ResultTag, Args<>>;
    return row;
}

// The owning mesh: the sub-mesh remembers it by plain pointer, so its script object keeps the mesh's alive.
constexpr Row subMeshMeshRow(int line) {
    Row row = getter("mesh", line, &constant<&RenderingSubMesh::getMesh>);
    row.setBody = &propertySetBody<decltype(&RenderingSubMesh::setMesh), Remembered<Mesh *>>;
    row.setTarget = &constant<&RenderingSubMesh::setMesh>;
    return row;
}

qz::IntrusivePtr<qz::ArrayBuffer> meshNativeAsset(Mesh *mesh) { return mesh->getData().bufferRef(); }
void setMeshNativeAsset(Mesh *mesh, qz::IntrusivePtr<qz::ArrayBuffer> buffer) { mesh->setAssetData(buffer.get()); }
void resetMesh(Mesh *mesh, const Mesh::ICreateInfo &info) { mesh->reset(Mesh::ICreateInfo(info)); }
bool merge1(Mesh *mesh, Mesh *other) { return mesh->merge(other); }
bool merge2(Mesh *mesh, Mesh *other, const qz::Mat4 &world) { return mesh->merge(other, &world); }
bool merge3(Mesh *mesh, Mesh *other, const qz::Mat4 &world, bool validate) {
    return mesh->merge(other, &world, validate);
}
bool copyAttributeInto(Mesh *mesh, uint32_t primitive, const std::string &name, qz::IntrusivePtr<qz::ArrayBuffer> buffer,
                       uint32_t stride, uint32_t offset) {
    return mesh->copyAttribute(primitive, name, buffer.get(), stride, offset);
}
bool copyIndicesInto(Mesh *mesh, uint32_t primitive, qz::TypedArray output) { return mesh->copyIndices(primitive, output); }
std::optional<qz::gfx::FormatInfo> attributeFormatOf(Mesh *mesh, uint32_t primitive, const std::string &name) {
    const qz::gfx::FormatInfo *info = mesh->readAttributeFormat(primitive, name);
    return info ? std::optional<qz::gfx::FormatInfo>(*info) : std::nullopt;
}
std::optional<qz::Vec3> structMinPosition(Mesh::IStruct *info) { return info->minPosition; }
std::optional<qz::Vec3> structMaxPosition(Mesh::IStruct *info) { return info->maxPosition; }
void setStructMinPosition(Mesh::IStruct *info, std::optional<qz::Vec3> position) { info->minPosition = position; }
void setStructMaxPosition(Mesh::IStruct *info, std::optional<qz::Vec3> position) { info->maxPosition = position; }

Mesh *createMesh3(const qz::IGeometry &geometry, Mesh *out, const std::optional<qz::ICreateMeshOptions> &options) {
    return MeshUtils::createMesh(geometry, out, options);
}
Mesh *createMesh2(const qz::IGeometry &geometry, Mesh *out) { return MeshUtils::createMesh(geometry, out); }
Mesh *createMesh1(const qz::IGeometry &geometry) { return MeshUtils::createMesh(geometry); }
Mesh *createDynamicMesh4(int32_t primitive, const qz::IDynamicGeometry &geometry, Mesh *out,
                         const std::optional<qz::ICreateDynamicMeshOptions> &options) {
    return MeshUtils::createDynamicMesh(primitive, geometry, out, options);
}
Mesh *createDynamicMesh3(int32_t primitive, const qz::IDynamicGeometry &geometry, Mesh *out) {
    return MeshUtils::createDynamicMesh(primitive, geometry, out);
}
Mesh *createDynamicMesh2(int32_t primitive, const qz::IDynamicGeometry &geometry) {
    return MeshUtils::createDynamicMesh(primitive, geometry);
}
// The decoding steps work on copies of what script gives; their results stay native.
template <bool (*Step)(Mesh::IStruct &, qz::Uint8Array &)>
void decodingStep(Mesh::IStruct structInfo, qz::Uint8Array data) {
    Step(structInfo, data);
}

// ---- the class table ----------------------------------------------------------------------------------------------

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
    JSB_RECORD_VIEW(getSamplerInfo, &TextureBase::getSamplerInfo),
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
    JSB_RECORD_VIEW(getMipmapAtlas, &TextureCube::getMipmapAtlas),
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

// ---- effects: their records and the registry ----------------------------------------------------------------------
// The records' accessors come from their field tables (jsb_assets_conversions.h): nested records are views that
// keep their owner alive, lists are arrays of copies, optional fields read undefined while unset and are read
// fresh when set.

constexpr Row kPropertyInfoNew = JSB_NEW_ANY(qz::IPropertyInfo);

// The state infos exchange with device state records converted from the argument into a fresh device record
// (the device's defaults where the argument says nothing); what an assign writes stays in that temporary.
constexpr Row kRasterizerStateInfoNew = JSB_NEW_ANY(qz::RasterizerStateInfo);
constexpr Row kRasterizerStateInfoMembers[] = {
    JSB_METHOD(fromGFXRasterizerState, &qz::RasterizerStateInfo::fromGFXRasterizerState),
    JSB_METHOD(assignToGFXRasterizerState, &qz::RasterizerStateInfo::assignToGFXRasterizerState),
};
constexpr auto kRasterizerStateInfoRows =
    joinRows(recordRows<qz::RasterizerStateInfo>, kRasterizerStateInfoMembers);

constexpr Row kDepthStencilStateInfoNew = JSB_NEW_ANY(qz::DepthStencilStateInfo);
constexpr Row kDepthStencilStateInfoMembers[] = {
    JSB_METHOD(fromGFXDepthStencilState, &qz::DepthStencilStateInfo::fromGFXDepthStencilState),
    JSB_METHOD(assignToGFXDepthStencilState, &qz::DepthStencilStateInfo::assignToGFXDepthStencilState),
};
constexpr auto kDepthStencilStateInfoRows =
    joinRows(recordRows<qz::DepthStencilStateInfo>, kDepthStencilStateInfoMembers);

constexpr Row kBlendTargetInfoNew = JSB_NEW_ANY(qz::BlendTargetInfo);
constexpr Row kBlendTargetInfoMembers[] = {
    JSB_METHOD(fromGFXBlendTarget, &qz::BlendTargetInfo::fromGFXBlendTarget),
    JSB_METHOD(assignToGFXBlendTarget, &qz::BlendTargetInfo::assignToGFXBlendTarget),
};
constexpr auto kBlendTargetInfoRows = joinRows(recordRows<qz::BlendTargetInfo>, kBlendTargetInfoMembers);

constexpr Row kBlendStateInfoNew = JSB_NEW_ANY(qz::BlendStateInfo);
constexpr Row kBlendStateInfoMembers[] = {
    JSB_METHOD(fromGFXBlendState, &qz::BlendStateInfo::fromGFXBlendState),
    JSB_METHOD(assignToGFXBlendState, &qz::BlendStateInfo::assignToGFXBlendState),
};
constexpr auto kBlendStateInfoRows = joinRows(recordRows<qz::BlendStateInfo>, kBlendStateInfoMembers);

// A pass's states and a full pass, each made empty or from the other (every state but the render pass, set or
// unset as there).
constexpr Row kPassStatesForms[] = {
    JSB_NEW(0, qz::IPassStates),
    JSB_NEW(1, qz::IPassStates, const qz::IPassInfoFull &),
};
constexpr Row kPassStatesNew = JSB_CONSTRUCTORS(kPassStatesForms);
constexpr Row kPassStatesMembers[] = {
    JSB_METHOD(overrides, &qz::IPassStates::overrides),
};
constexpr auto kPassStatesRows = joinRows(recordRows<qz::IPassStates>, kPassStatesMembers);

constexpr Row kPassInfoFullForms[] = {
    JSB_NEW(0, qz::IPassInfoFull),
    JSB_NEW(1, qz::IPassInfoFull, const qz::IPassStates &),
};
constexpr Row kPassInfoFullNew = JSB_CONSTRUCTORS(kPassInfoFullForms);

constexpr Row kTechniqueInfoNew = JSB_NEW_ANY(qz::ITechniqueInfo);
constexpr Row kBlockInfoNew = JSB_NEW_ANY(qz::IBlockInfo);
constexpr Row kSamplerTextureInfoNew = JSB_NEW_ANY(qz::ISamplerTextureInfo);
constexpr Row kTextureInfoNew = JSB_NEW_ANY(qz::ITextureInfo);
constexpr Row kSamplerInfoNew = JSB_NEW_ANY(qz::ISamplerInfo);
constexpr Row kBufferInfoNew = JSB_NEW_ANY(qz::IBufferInfo);
constexpr Row kImageInfoNew = JSB_NEW_ANY(qz::IImageInfo);
constexpr Row kInputAttachmentInfoNew = JSB_NEW_ANY(qz::IInputAttachmentInfo);
constexpr Row kAttributeInfoNew = JSB_NEW_ANY(qz::IAttributeInfo);
constexpr Row kDefineInfoNew = JSB_NEW_ANY(qz::IDefineInfo);
constexpr Row kBuiltinNew = JSB_NEW_ANY(qz::IBuiltin);
constexpr Row kBuiltinInfoNew = JSB_NEW_ANY(qz::IBuiltinInfo);
constexpr Row kBuiltinsNew = JSB_NEW_ANY(qz::IBuiltins);
constexpr Row kDescriptorInfoNew = JSB_NEW_ANY(qz::IDescriptorInfo);
constexpr Row kShaderSourceNew = JSB_NEW_ANY(qz::IShaderSource);

// The sources of a version as the view its accessor gives; two attempts, the second after the first failed.
using SourceOf = qz::IShaderSource *(qz::IShaderInfo::*)(const std::string &);
constexpr Row kGetSourceForms[] = {
    JSB_FORM_WITH(0, TiedView, Args<>, static_cast<SourceOf>(&qz::IShaderInfo::getSource)),
    JSB_FORM_WITH(1, TiedView, Args<>, static_cast<SourceOf>(&qz::IShaderInfo::getSource)),
};
constexpr Row kShaderInfoNew = JSB_NEW_ANY(qz::IShaderInfo);
constexpr Row kShaderInfoMembers[] = {
    JSB_OVERLOADS(getSource, kGetSourceForms),
};
constexpr auto kShaderInfoRows = joinRows(recordRows<qz::IShaderInfo>, kShaderInfoMembers);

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

// ---- materials ------------------------------------------------------------------------------------------------------

using qz::Material;
// The property kinds name their types as the material does.
using qz::Color;
using qz::Mat3;
using qz::Mat4;
using qz::Quaternion;
using qz::Vec2;
using qz::Vec3;
using qz::Vec4;
namespace gfx = qz::gfx;

constexpr Row kMaterialInfoNew = JSB_NEW_ANY(qz::IMaterialInfo);
constexpr Row kMaterialInfoMembers[] = {
    JSB_METHOD(isEmpty, &qz::IMaterialInfo::isEmpty),
};
constexpr auto kMaterialInfoRows = joinRows(recordRows<qz::IMaterialInfo>, kMaterialInfoMembers);

// "_effectAsset": undefined and null keep the effect (unlike "effectAsset", where they remove it); an object of
// another class, or one without its effect, is refused.
bool materialEffectKeptSet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *material = thisOf<Material>(s, r, Half::Setter, &ok);
    if (!material) return ok;
    const se::Value &v = s.args()[0];
    if (v.isNullOrUndefined()) return true;
    EffectAsset *effect = nullptr;
    if (!Conv<EffectAsset *>::from(v, effect) || !effect) {
        reportArguments(r, Half::Setter);
        return false;
    }
    material->setEffectAsset(effect);
    return true;
}
bool materialEffectGet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *material = thisOf<Material>(s, r, Half::Main, &ok);
    if (!material) return ok;
    return Conv<EffectAsset *>::to(material->getEffectAsset(), s.rval());
}

// The lists a material keeps: read as new arrays; script writes them into the material's own list, so that what
// was read before a failure stays.
std::vector<qz::MacroRecord> &definesOf(Material *m) { return m->getDefines(); }
std::vector<qz::IPassStates> &statesOf(Material *m) { return m->getStates(); }

template <typename T, T &(*Of)(Material *)>
bool materialListGet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *material = thisOf<Material>(s, r, Half::Main, &ok);
    if (!material) return ok;
    if (!Conv<T>::to(Of(material), s.rval())) {
        reportArguments(r);
        return false;
    }
    return true;
}
template <typename T, T &(*Of)(Material *)>
bool materialListSet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *material = thisOf<Material>(s, r, Half::Setter, &ok);
    if (!material) return ok;
    if (!Conv<T>::from(s.args()[0], Of(material))) {
        reportArguments(r, Half::Setter);
        return false;
    }
    return true;
}
#define QZ_MATERIAL_LIST_(name, T, of) \
    JSB_CUSTOM_ACCESSOR(name, (&materialListGet<T, &of>), (&materialListSet<T, &of>))

// Forms without a pass index address every pass.
template <typename V, void (Material::*Set)(const std::string &, V, uint32_t)>
void onEveryPass(Material *m, const std::string &name, V value) {
    (m->*Set)(name, value, Material::kAllPasses);
}
void setNullOnEveryPass(Material *m, const std::string &name) { m->setPropertyNull(name); }
const qz::MaterialPropertyVariant *propertyOfAnyPass(Material *m, const std::string &name) {
    return m->findProperty(name);
}
void resetUniformsOfPasses(Material *m) { m->resetUniforms(true); }
void copyWithoutOverrides(Material *m, const Material *source) { m->copy(source); }
Material::PassList passesOf(Material *m) { return m->getPasses() ? *m->getPasses() : Material::PassList{}; }

// The property tables: read as stored values (views of the math values). Written over a copy of the tables
// (entries the script does not name stay), which then replaces them once the views of the old ones let go; the
// conversion reads views of the old tables, which are still in place while it runs.
bool storedTablesGet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *material = thisOf<Material>(s, r, Half::Main, &ok);
    if (!material) return ok;
    if (!Conv<StoredTables>::to(material->getPropsInternal(), s.rval(), s.thisObject())) {
        reportArguments(r);
        return false;
    }
    return true;
}
bool storedTablesSet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *material = thisOf<Material>(s, r, Half::Setter, &ok);
    if (!material) return ok;
    std::vector<Material::PropertyMap> tables = material->getPropsInternal();
    const bool converted = Conv<std::vector<Material::PropertyMap>>::from(s.args()[0], tables);
    material->releaseStoredValues();
    material->getPropsInternal() = std::move(tables); // what converted before a failure stays
    if (!converted) {
        reportArguments(r, Half::Setter);
        return false;
    }
    return true;
}

#define QZ_MATERIAL_SETTER_FORMS_(Suffix, Type)                                                                   \
    constexpr Row kSet##Suffix##Forms[] = {                                                                       \
        JSB_FORM(0, &Material::setProperty##Suffix),                                                              \
        JSB_FORM_ON(1, (&onEveryPass<Type, &Material::setProperty##Suffix>)),                                     \
    };                                                                                                            \
    constexpr Row kSet##Suffix##ArrayForms[] = {                                                                  \
        JSB_FORM(0, &Material::setProperty##Suffix##Array),                                                       \
        JSB_FORM_ON(1, (&onEveryPass<const std::vector<Type> &, &Material::setProperty##Suffix##Array>)),         \
    };
QZ_MATERIAL_PROPERTY_KINDS(QZ_MATERIAL_SETTER_FORMS_)
#undef QZ_MATERIAL_SETTER_FORMS_
#define QZ_MATERIAL_SETTER_ROW_(Suffix, Type) JSB_OVERLOADS(setProperty##Suffix, kSet##Suffix##Forms),
#define QZ_MATERIAL_ARRAY_SETTER_ROW_(Suffix, Type) JSB_OVERLOADS(setProperty##Suffix##Array, kSet##Suffix##ArrayForms),

using ShaderOverridesAt = void (Material::*)(const qz::MacroRecord &, uint32_t);
using ShaderOverrides = void (Material::*)(const qz::MacroRecord &);
using StateOverridesAt = void (Material::*)(const qz::IPassStates &, uint32_t);
using StateOverrides = void (Material::*)(const qz::IPassStates &);
constexpr Row kRecompileShadersForms[] = {
    JSB_FORM(0, static_cast<ShaderOverrides>(&Material::recompileShaders)),
    JSB_FORM(1, static_cast<ShaderOverridesAt>(&Material::recompileShaders)),
};
constexpr Row kOverridePipelineStatesForms[] = {
    JSB_FORM(0, static_cast<StateOverrides>(&Material::overridePipelineStates)),
    JSB_FORM(1, static_cast<StateOverridesAt>(&Material::overridePipelineStates)),
};
constexpr Row kResetUniformsForms[] = {
    JSB_FORM(0, &Material::resetUniforms),
    JSB_FORM_ON(1, &resetUniformsOfPasses),
};
constexpr Row kSetPropertyNullForms[] = {
    JSB_FORM(0, &Material::setPropertyNull),
    JSB_FORM_ON(1, &setNullOnEveryPass),
};
constexpr Row kGetPropertyForms[] = {
    JSB_FORM_WITH(0, StoredValue, Args<>, &Material::findProperty),
    JSB_FORM_ON_WITH(1, StoredValue, Args<>, &propertyOfAnyPass),
};
constexpr Row kCopyForms[] = {
    JSB_FORM(0, &Material::copy),
    JSB_FORM_ON(1, &copyWithoutOverrides),
};

constexpr Row kMaterialNew = JSB_NEW_ANY(Material);
constexpr Row kMaterialRows[] = {
    JSB_CUSTOM_ACCESSOR("_effectAsset", &materialEffectGet, &materialEffectKeptSet),
    JSB_PROPERTY(_techIdx, &Material::getTechniqueIndex, &Material::setTechniqueIndex),
    QZ_MATERIAL_LIST_("_defines", std::vector<qz::MacroRecord>, definesOf),
    QZ_MATERIAL_LIST_("_states", std::vector<qz::IPassStates>, statesOf),
    JSB_CUSTOM_ACCESSOR("_propsInternal", &storedTablesGet, &storedTablesSet),
    JSB_PROPERTY(effectAsset, &Material::getEffectAsset, &Material::setEffectAsset),
    JSB_GETTER(effectName, &Material::getEffectName),
    JSB_GETTER(technique, &Material::getTechniqueIndex),
    JSB_GETTER(hash, static_cast<uint32_t (Material::*)() const>(&Material::getHash)),
    JSB_GETTER(parent, &Material::getParent),
    JSB_METHOD(initialize, &Material::initialize),
    JSB_METHOD(reset, &Material::reset),
    JSB_OVERLOADS(recompileShaders, kRecompileShadersForms),
    JSB_OVERLOADS(overridePipelineStates, kOverridePipelineStatesForms),
    JSB_OVERLOADS(resetUniforms, kResetUniformsForms),
    JSB_OVERLOADS(setPropertyNull, kSetPropertyNullForms),
    QZ_MATERIAL_PROPERTY_KINDS(QZ_MATERIAL_SETTER_ROW_)
    QZ_MATERIAL_PROPERTY_KINDS(QZ_MATERIAL_ARRAY_SETTER_ROW_)
    JSB_OVERLOADS(_getProperty, kGetPropertyForms),
    JSB_OVERLOADS(copy, kCopyForms),
    JSB_METHOD(fillInfo, &Material::fillInfo),
    JSB_METHOD_ON(getPasses, &passesOf),
    JSB_STATIC(getHash, static_cast<uint32_t (*)(const Material *)>(&Material::getHash)),
};
#undef QZ_MATERIAL_SETTER_ROW_
#undef QZ_MATERIAL_ARRAY_SETTER_ROW_
#undef QZ_MATERIAL_LIST_

// A manager made by script is the global one from then on, held by its script object; when it is collected the
// engine's own is the global one again (qz::BuiltinResMgr). Scripts reach the engine's manager through
// getInstance, as a view.
constexpr Row kBuiltinResMgrNew = JSB_NEW_ANY(BuiltinResMgr);
constexpr Row kBuiltinResMgrRows[] = {
    JSB_METHOD(initBuiltinRes, &BuiltinResMgr::initBuiltinRes),
    JSB_METHOD(isInitialized, &BuiltinResMgr::isInitialized),
    JSB_METHOD(addAsset, &BuiltinResMgr::addAsset),
    JSB_METHOD(getAsset, &BuiltinResMgr::getAsset),
    JSB_STATIC(getInstance, &BuiltinResMgr::getInstance),
};


// ---- mesh classes ---------------------------------------------------------------------------------------------

constexpr Row kErrorNew = JSB_NEW_ANY(qz::Error);
constexpr Row kBoundingBoxNew = JSB_NEW_ANY(qz::BoundingBox);
constexpr Row kVertexIdChannelNew = JSB_NEW_ANY(qz::VertexIdChannel);
constexpr Row kGeometryOptionsNew = JSB_NEW_ANY(qz::IGeometryOptions);
constexpr Row kCustomAttributeNew = JSB_NEW_ANY(qz::CustomAttribute);
constexpr Row kGeometryNew = JSB_NEW_ANY(qz::IGeometry);
constexpr Row kDynamicCustomAttributeNew = JSB_NEW_ANY(qz::DynamicCustomAttribute);
constexpr Row kDynamicGeometryNew = JSB_NEW_ANY(qz::IDynamicGeometry);
constexpr Row kGeometricInfoNew = JSB_NEW_ANY(qz::IGeometricInfo);
constexpr Row kFlatBufferNew = JSB_NEW_ANY(qz::IFlatBuffer);
constexpr Row kMeshBufferViewNew = JSB_NEW_ANY(qz::IMeshBufferView);
constexpr Row kMorphTargetNew = JSB_NEW_ANY(qz::MorphTarget);
constexpr Row kSubMeshMorphNew = JSB_NEW_ANY(qz::SubMeshMorph);
constexpr Row kMorphNew = JSB_NEW_ANY(qz::Morph);
constexpr Row kVertexBundleNew = JSB_NEW_ANY(Mesh::IVertexBundle);
constexpr Row kMeshClusterNew = JSB_NEW_ANY(Mesh::IMeshCluster);
constexpr Row kSubMeshNew = JSB_NEW_ANY(Mesh::ISubMesh);
constexpr Row kDynamicInfoNew = JSB_NEW_ANY(Mesh::IDynamicInfo);
constexpr Row kDynamicStructNew = JSB_NEW_ANY(Mesh::IDynamicStruct);
constexpr Row kStructNew = JSB_NEW_ANY(Mesh::IStruct);
constexpr Row kMeshCreateInfoNew = JSB_NEW_ANY(Mesh::ICreateInfo);
constexpr Row kCreateMeshOptionsNew = JSB_NEW_ANY(qz::ICreateMeshOptions);
constexpr Row kCreateDynamicMeshOptionsNew = JSB_NEW_ANY(qz::ICreateDynamicMeshOptions);
constexpr Row kMeshUtilsNew = JSB_NEW_ANY(MeshUtils);
constexpr Row kMeshNew = JSB_NEW_ANY(Mesh);
constexpr Row kSkeletonNew = JSB_NEW_ANY(Skeleton);

// Three to six arguments: vertex buffers, attributes, primitive mode, then index buffer, indirect buffer and
// whether the sub-mesh owns its index buffer.
constexpr Row kSubMeshForms[] = {
    JSB_MAKE(0, &newSubMesh3),
    JSB_MAKE(1, &newSubMesh4),
    JSB_MAKE(2, &newSubMesh5),
    JSB_MAKE(3, &newSubMesh),
};
constexpr Row kRenderingSubMeshNew = JSB_CONSTRUCTORS(kSubMeshForms);
constexpr Row kRenderingSubMeshRows[] = {
    subMeshMeshRow(__LINE__),
    JSB_PROPERTY(subMeshIdx, &RenderingSubMesh::getSubMeshIdx, &RenderingSubMesh::setSubMeshIdx),
    JSB_PROPERTY(flatBuffers, &RenderingSubMesh::getFlatBuffers, &RenderingSubMesh::setFlatBuffers),
    JSB_PROPERTY(_flatBuffers, &RenderingSubMesh::getFlatBuffers, &RenderingSubMesh::setFlatBuffers),
    JSB_CUSTOM_ACCESSOR("iaInfo", (&recordView<RenderingSubMesh, qz::gfx::InputAssemblerInfo, &iaInfoOf>), nullptr),
    JSB_CUSTOM_ACCESSOR("_iaInfo", (&recordView<RenderingSubMesh, qz::gfx::InputAssemblerInfo, &iaInfoOf>), nullptr),
    JSB_GETTER(primitiveMode, &RenderingSubMesh::getPrimitiveMode),
    JSB_GETTER(jointMappedBuffers, &RenderingSubMesh::getJointMappedBuffers),
    JSB_METHOD(getAttributes, &RenderingSubMesh::getAttributes),
    JSB_METHOD(getVertexBuffers, &RenderingSubMesh::getVertexBuffers),
    JSB_METHOD(getIndexBuffer, &RenderingSubMesh::getIndexBuffer),
    JSB_METHOD(indirectBuffer, &RenderingSubMesh::getIndirectBuffer),
    JSB_CUSTOM(Method, "getGeometricInfo", (&recordView<RenderingSubMesh, qz::IGeometricInfo, &geometricInfoOf>)),
    JSB_METHOD_ON(invalidateGeometricInfo, &invalidateGeometricInfo),
    JSB_METHOD(genFlatBuffers, &RenderingSubMesh::genFlatBuffers),
    JSB_METHOD_ON(setDrawInfo, &setDrawInfo),
    JSB_CUSTOM(Method, "getDrawInfo", (&recordView<RenderingSubMesh, qz::gfx::DrawInfo, &drawInfoOf>)),
    JSB_METHOD(destroy, &RenderingSubMesh::destroy),
    JSB_METHOD_ON(enableVertexIdChannel, &enableVertexIdChannel),
};

constexpr Row kMergeForms[] = {
    JSB_FORM_ON(0, &merge3),
    JSB_FORM_ON(1, &merge2),
    JSB_FORM_ON(2, &merge1),
};
constexpr Row kMeshRows[] = {
    JSB_PROPERTY(_hash, &Mesh::getHash, &Mesh::setHash),
    JSB_GETTER(hash, &Mesh::getHash),
    JSB_GETTER(data, &Mesh::getData),
    JSB_GETTER(_data, &Mesh::getData),
    JSB_PROPERTY_ON(_nativeAsset, &meshNativeAsset, &setMeshNativeAsset),
    JSB_GETTER(jointBufferIndices, &Mesh::getJointBufferIndices),
    JSB_GETTER(renderingSubMeshes, &Mesh::getRenderingSubMeshes),
    JSB_GETTER(subMeshCount, &Mesh::getSubMeshCount),
    JSB_PROPERTY(_allowDataAccess, &Mesh::isAllowDataAccess, &Mesh::setAllowDataAccess),
    JSB_PROPERTY(allowDataAccess, &Mesh::isAllowDataAccess, &Mesh::setAllowDataAccess),
    JSB_METHOD_AS(getMinPosition, NullWhenEmpty, &Mesh::getMinPosition),
    JSB_METHOD_AS(getMaxPosition, NullWhenEmpty, &Mesh::getMaxPosition),
    JSB_CUSTOM(Method, "getStruct", (&recordView<Mesh, Mesh::IStruct, &structOf>)),
    JSB_METHOD(setStruct, &Mesh::setStruct),
    JSB_METHOD(setData, &Mesh::setData),
    JSB_METHOD(initialize, &Mesh::initialize),
    JSB_METHOD(destroyRenderingMesh, &Mesh::destroyRenderingMesh),
    JSB_METHOD(assign, &Mesh::assign),
    JSB_METHOD_ON(reset, &resetMesh),
    JSB_METHOD(getBoneSpaceBounds, &Mesh::getBoneSpaceBounds),
    JSB_OVERLOADS(merge, kMergeForms),
    JSB_METHOD(validateMergingMesh, &Mesh::validateMergingMesh),
    JSB_METHOD(readAttribute, &Mesh::readAttribute),
    JSB_METHOD_ON(copyAttribute, &copyAttributeInto),
    JSB_METHOD(readIndices, &Mesh::readIndices),
    JSB_METHOD_ON(copyIndices, &copyIndicesInto),
    methodOnAs<NullWhenEmpty>("readAttributeFormat", __LINE__, &constant<&attributeFormatOf>),
    JSB_METHOD(updateSubMesh, &Mesh::updateSubMesh),
};

// "struct" is a keyword of the native language: its halves carry bound names of their own.
constexpr Row kMeshCreateInfoRows[] = {
    JSB_NAMED(::jsb::kit::accessor("struct", __LINE__, &constant<&Mesh::ICreateInfo::structInfo>),
              "js_qz_Mesh_ICreateInfo_cpp_keyword_struct_get", "js_qz_Mesh_ICreateInfo_cpp_keyword_struct_set"),
    JSB_ACCESSOR(data, &Mesh::ICreateInfo::data),
};

constexpr Row kStructMembers[] = {
    JSB_METHOD_ON(getMinPosition, &structMinPosition),
    JSB_METHOD_ON(setMinPosition, &setStructMinPosition),
    JSB_METHOD_ON(getMaxPosition, &structMaxPosition),
    JSB_METHOD_ON(setMaxPosition, &setStructMaxPosition),
};
constexpr auto kStructRows = joinRows(recordRows<Mesh::IStruct>, kStructMembers);

constexpr Row kSkeletonRows[] = {
    JSB_PROPERTY(joints, &Skeleton::getJoints, &Skeleton::setJoints),
    JSB_PROPERTY(_joints, &Skeleton::getJoints, &Skeleton::setJoints),
    JSB_PROPERTY(hash, &Skeleton::getHash, &Skeleton::setHash),
    JSB_PROPERTY(_hash, &Skeleton::getHash, &Skeleton::setHash),
    JSB_GETTER(inverseBindposes, &Skeleton::getInverseBindposes),
    JSB_GETTER(_invBindposes, &Skeleton::getInverseBindposes),
    JSB_METHOD(_getBindposes, &Skeleton::getBindposes),
    JSB_METHOD(_setBindposes, &Skeleton::setBindposes),
};

constexpr Row kCreateMeshForms[] = {
    JSB_FORM(0, &createMesh3),
    JSB_FORM(1, &createMesh2),
    JSB_FORM(2, &createMesh1),
};
constexpr Row kCreateDynamicMeshForms[] = {
    JSB_FORM(0, &createDynamicMesh4),
    JSB_FORM(1, &createDynamicMesh3),
    JSB_FORM(2, &createDynamicMesh2),
};
constexpr Row kMeshUtilsRows[] = {
    JSB_STATIC_OVERLOADS(createMesh, kCreateMeshForms),
    JSB_STATIC_OVERLOADS(createDynamicMesh, kCreateDynamicMeshForms),
    JSB_STATIC(inflateMesh, &decodingStep<&MeshUtils::inflateMesh>),
    JSB_STATIC(decodeMesh, &decodingStep<&MeshUtils::decodeMesh>),
    JSB_STATIC(dequantizeMesh, &decodingStep<&MeshUtils::dequantizeMesh>),
};

// Parents by their places in the table below. The classes of the unit that other parts of the engine bring (the
// geometry and effect records, render textures, materials, meshes, morphs, skeletons and scene assets) take
// their places between these as they come.
constexpr int kAssetClass = 9;
constexpr int kTextureBaseClass = 10;
constexpr int kSimpleTextureClass = 11;
constexpr int kMeshClass = 62;

constexpr ClassDef kClasses[] = {
    classOf<qz::Error>("Error", "Error", &kErrorNew, recordRows<qz::Error>),
    // Its corners are views of the box's own vectors.
    classOf<qz::BoundingBox>("BoundingBox", "BoundingBox", &kBoundingBoxNew, recordRows<qz::BoundingBox>),
    classOf<qz::VertexIdChannel>("VertexIdChannel", "VertexIdChannel", &kVertexIdChannelNew,
                                 recordRows<qz::VertexIdChannel>),
    classOf<NativeDep>("NativeDep", "NativeDep", &kNativeDepNew, kNativeDepRows),
    classOf<qz::IGeometryOptions>("IGeometryOptions", "IGeometryOptions", &kGeometryOptionsNew,
                                  recordRows<qz::IGeometryOptions>),
    classOf<qz::CustomAttribute>("CustomAttribute", "CustomAttribute", &kCustomAttributeNew,
                                 recordRows<qz::CustomAttribute>),
    classOf<qz::IGeometry>("IGeometry", "IGeometry", &kGeometryNew, recordRows<qz::IGeometry>),
    classOf<qz::DynamicCustomAttribute>("DynamicCustomAttribute", "DynamicCustomAttribute",
                                        &kDynamicCustomAttributeNew, recordRows<qz::DynamicCustomAttribute>),
    classOf<qz::IDynamicGeometry>("IDynamicGeometry", "IDynamicGeometry", &kDynamicGeometryNew,
                                  recordRows<qz::IDynamicGeometry>),
    withParent(classOf<Asset>("Asset", "Asset", &kAssetNew, kAssetRows), &qzObjectPrototype),
    classOf<TextureBase>("TextureBase", "TextureBase", &kTextureBaseNew, kTextureBaseRows, kAssetClass),
    classOf<SimpleTexture>("SimpleTexture", "SimpleTexture", nullptr, kSimpleTextureRows, kTextureBaseClass),
    classOf<qz::ITexture2DSerializeData>("ITexture2DSerializeData", "ITexture2DSerializeData", &kSerializeDataNew,
                                         recordRows<qz::ITexture2DSerializeData>),
    classOf<qz::ITexture2DCreateInfo>("ITexture2DCreateInfo", "ITexture2DCreateInfo", &kCreateInfoNew,
                                      recordRows<qz::ITexture2DCreateInfo>),
    classOf<Texture2D>("Texture2D", "Texture2D", &kTexture2DNew, kTexture2DRows, kSimpleTextureClass),
    classOf<qz::ITextureCubeMipmap>("ITextureCubeMipmap", "ITextureCubeMipmap", &kCubeMipmapNew,
                                    recordRows<qz::ITextureCubeMipmap>),
    classOf<qz::ITextureCubeSerializeMipmapData>("ITextureCubeSerializeMipmapData", "ITextureCubeSerializeMipmapData",
                                                 &kCubeSerializeMipmapNew,
                                                 recordRows<qz::ITextureCubeSerializeMipmapData>),
    classOf<qz::MipmapAtlasLayoutInfo>("MipmapAtlasLayoutInfo", "MipmapAtlasLayoutInfo", &kLayoutNew,
                                       recordRows<qz::MipmapAtlasLayoutInfo>),
    classOf<qz::TextureCubeMipmapAtlasInfo>("TextureCubeMipmapAtlasInfo", "TextureCubeMipmapAtlasInfo", &kAtlasNew,
                                            recordRows<qz::TextureCubeMipmapAtlasInfo>),
    classOf<qz::TextureCubeSerializeData>("TextureCubeSerializeData", "TextureCubeSerializeData", &kCubeSerializeNew,
                                          recordRows<qz::TextureCubeSerializeData>),
    classOf<TextureCube>("TextureCube", "TextureCube", &kTextureCubeNew, kTextureCubeRows, kSimpleTextureClass),
    classOf<qz::IRenderTextureCreateInfo>("IRenderTextureCreateInfo", "IRenderTextureCreateInfo",
                                          &kRenderTextureInfoNew, recordRows<qz::IRenderTextureCreateInfo>),
    classOf<RenderTexture>("RenderTexture", "RenderTexture", &kRenderTextureNew, kRenderTextureRows,
                           kTextureBaseClass),
    classOf<BufferAsset>("BufferAsset", "BufferAsset", &kBufferAssetNew, kBufferAssetRows, kAssetClass),
    classOf<qz::IPropertyInfo>("IPropertyInfo", "IPropertyInfo", &kPropertyInfoNew, recordRows<qz::IPropertyInfo>),
    classOf<qz::RasterizerStateInfo>("RasterizerStateInfo", "RasterizerStateInfo", &kRasterizerStateInfoNew,
                                     kRasterizerStateInfoRows),
    classOf<qz::DepthStencilStateInfo>("DepthStencilStateInfo", "DepthStencilStateInfo", &kDepthStencilStateInfoNew,
                                       kDepthStencilStateInfoRows),
    classOf<qz::BlendTargetInfo>("BlendTargetInfo", "BlendTargetInfo", &kBlendTargetInfoNew, kBlendTargetInfoRows),
    classOf<qz::BlendStateInfo>("BlendStateInfo", "BlendStateInfo", &kBlendStateInfoNew, kBlendStateInfoRows),
    classOf<qz::IPassStates>("IPassStates", "IPassStates", &kPassStatesNew, kPassStatesRows),
    classOf<qz::IPassInfoFull>("IPassInfoFull", "IPassInfoFull", &kPassInfoFullNew, recordRows<qz::IPassInfoFull>),
    classOf<qz::ITechniqueInfo>("ITechniqueInfo", "ITechniqueInfo", &kTechniqueInfoNew,
                                recordRows<qz::ITechniqueInfo>),
    classOf<qz::IBlockInfo>("IBlockInfo", "IBlockInfo", &kBlockInfoNew, recordRows<qz::IBlockInfo>),
    classOf<qz::ISamplerTextureInfo>("ISamplerTextureInfo", "ISamplerTextureInfo", &kSamplerTextureInfoNew,
                                     recordRows<qz::ISamplerTextureInfo>),
    classOf<qz::ITextureInfo>("ITextureInfo", "ITextureInfo", &kTextureInfoNew, recordRows<qz::ITextureInfo>),
    classOf<qz::ISamplerInfo>("ISamplerInfo", "ISamplerInfo", &kSamplerInfoNew, recordRows<qz::ISamplerInfo>),
    classOf<qz::IBufferInfo>("IBufferInfo", "IBufferInfo", &kBufferInfoNew, recordRows<qz::IBufferInfo>),
    classOf<qz::IImageInfo>("IImageInfo", "IImageInfo", &kImageInfoNew, recordRows<qz::IImageInfo>),
    classOf<qz::IInputAttachmentInfo>("IInputAttachmentInfo", "IInputAttachmentInfo", &kInputAttachmentInfoNew,
                                      recordRows<qz::IInputAttachmentInfo>),
    classOf<qz::IAttributeInfo>("IAttributeInfo", "IAttributeInfo", &kAttributeInfoNew,
                                recordRows<qz::IAttributeInfo>),
    classOf<qz::IDefineInfo>("IDefineInfo", "IDefineInfo", &kDefineInfoNew, recordRows<qz::IDefineInfo>),
    classOf<qz::IBuiltin>("IBuiltin", "IBuiltin", &kBuiltinNew, recordRows<qz::IBuiltin>),
    classOf<qz::IBuiltinInfo>("IBuiltinInfo", "IBuiltinInfo", &kBuiltinInfoNew, recordRows<qz::IBuiltinInfo>),
    classOf<qz::IBuiltins>("IBuiltins", "IBuiltins", &kBuiltinsNew, recordRows<qz::IBuiltins>),
    classOf<qz::IDescriptorInfo>("IDescriptorInfo", "IDescriptorInfo", &kDescriptorInfoNew,
                                 recordRows<qz::IDescriptorInfo>),
    classOf<qz::IShaderSource>("IShaderSource", "IShaderSource", &kShaderSourceNew, recordRows<qz::IShaderSource>),
    classOf<qz::IShaderInfo>("IShaderInfo", "IShaderInfo", &kShaderInfoNew, kShaderInfoRows),
    classOf<EffectAsset>("EffectAsset", "EffectAsset", &kEffectAssetNew, kEffectAssetRows, kAssetClass),
    classOf<qz::IMemoryImageSource>("IMemoryImageSource", "IMemoryImageSource", &kMemorySourceNew,
                                    recordRows<qz::IMemoryImageSource>),
    classOf<ImageAsset>("ImageAsset", "ImageAsset", &kImageAssetNew, kImageAssetRows, kAssetClass),
    classOf<qz::SceneAsset>("SceneAsset", "SceneAsset", &kSceneAssetNew, kSceneAssetRows, kAssetClass),
    classOf<TextAsset>("TextAsset", "TextAsset", &kTextAssetNew, kTextAssetRows, kAssetClass),
    classOf<qz::IMaterialInfo>("IMaterialInfo", "IMaterialInfo", &kMaterialInfoNew, kMaterialInfoRows),
    classOf<Material>("Material", "Material", &kMaterialNew, kMaterialRows, kAssetClass),
    classOf<qz::IGeometricInfo>("IGeometricInfo", "IGeometricInfo", &kGeometricInfoNew,
                                recordRows<qz::IGeometricInfo>),
    classOf<qz::IFlatBuffer>("IFlatBuffer", "IFlatBuffer", &kFlatBufferNew, recordRows<qz::IFlatBuffer>),
    classOf<RenderingSubMesh>("RenderingSubMesh", "RenderingSubMesh", &kRenderingSubMeshNew, kRenderingSubMeshRows),
    classOf<BuiltinResMgr>("BuiltinResMgr", "BuiltinResMgr", &kBuiltinResMgrNew, kBuiltinResMgrRows),
    classOf<qz::IMeshBufferView>("IMeshBufferView", "IMeshBufferView", &kMeshBufferViewNew,
                                 recordRows<qz::IMeshBufferView>),
    classOf<qz::MorphTarget>("MorphTarget", "MorphTarget", &kMorphTargetNew, recordRows<qz::MorphTarget>),
    classOf<qz::SubMeshMorph>("SubMeshMorph", "SubMeshMorph", &kSubMeshMorphNew, recordRows<qz::SubMeshMorph>),
    classOf<qz::Morph>("Morph", "Morph", &kMorphNew, recordRows<qz::Morph>),
    classOf<Mesh>("Mesh", "Mesh", &kMeshNew, kMeshRows, kAssetClass),
    nestedIn(classOf<Mesh::IVertexBundle>("IVertexBundle", "Mesh_IVertexBundle", &kVertexBundleNew,
                                          recordRows<Mesh::IVertexBundle>),
             kMeshClass),
    nestedIn(classOf<Mesh::IMeshCluster>("IMeshCluster", "Mesh_IMeshCluster", &kMeshClusterNew,
                                         recordRows<Mesh::IMeshCluster>),
             kMeshClass),
    nestedIn(classOf<Mesh::ISubMesh>("ISubMesh", "Mesh_ISubMesh", &kSubMeshNew, recordRows<Mesh::ISubMesh>),
             kMeshClass),
    nestedIn(classOf<Mesh::IDynamicInfo>("IDynamicInfo", "Mesh_IDynamicInfo", &kDynamicInfoNew,
                                         recordRows<Mesh::IDynamicInfo>),
             kMeshClass),
    nestedIn(classOf<Mesh::IDynamicStruct>("IDynamicStruct", "Mesh_IDynamicStruct", &kDynamicStructNew,
                                           recordRows<Mesh::IDynamicStruct>),
             kMeshClass),
    nestedIn(classOf<Mesh::IStruct>("IStruct", "Mesh_IStruct", &kStructNew, kStructRows), kMeshClass),
    nestedIn(classOf<Mesh::ICreateInfo>("ICreateInfo", "Mesh_ICreateInfo", &kMeshCreateInfoNew, kMeshCreateInfoRows),
             kMeshClass),
    classOf<Skeleton>("Skeleton", "Skeleton", &kSkeletonNew, kSkeletonRows, kAssetClass),
    classOf<qz::ICreateMeshOptions>("ICreateMeshOptions", "ICreateMeshOptions", &kCreateMeshOptionsNew,
                                    recordRows<qz::ICreateMeshOptions>),
    classOf<qz::ICreateDynamicMeshOptions>("ICreateDynamicMeshOptions", "ICreateDynamicMeshOptions",
                                           &kCreateDynamicMeshOptionsNew, recordRows<qz::ICreateDynamicMeshOptions>),
    classOf<MeshUtils>("MeshUtils", "MeshUtils", &kMeshUtilsNew, kMeshUtilsRows),
};
static_assert(std::string_view(kClasses[kAssetClass].script) == "Asset");
static_assert(std::string_view(kClasses[kTextureBaseClass].script) == "TextureBase");
static_assert(std::string_view(kClasses[kSimpleTextureClass].script) == "SimpleTexture");
static_assert(std::string_view(kClasses[kMeshClass].script) == "Mesh");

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
