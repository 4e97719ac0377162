#pragma once

// What the parts of the asset unit share: the records and tags of the assets, the names every part uses, and
// the class table's entries, each defined by the part that binds its class (the parts compile apart;
// jsb_assets_auto.cpp lists the entries in registration order).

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

} // namespace

// Parents by their places in the table below. The classes of the unit that other parts of the engine bring (the
// geometry and effect records, render textures, materials, meshes, morphs, skeletons and scene assets) take
// their places between these as they come.
inline constexpr int kAssetClass = 9;
inline constexpr int kTextureBaseClass = 10;
inline constexpr int kSimpleTextureClass = 11;
inline constexpr int kMorphRenderingClass = 63;
inline constexpr int kMeshClass = 65;

namespace assets_classes {
extern const ClassDef kErrorClassDef;
extern const ClassDef kBoundingBoxClassDef;
extern const ClassDef kVertexIdChannelClassDef;
extern const ClassDef kNativeDepClassDef;
extern const ClassDef kIGeometryOptionsClassDef;
extern const ClassDef kCustomAttributeClassDef;
extern const ClassDef kIGeometryClassDef;
extern const ClassDef kDynamicCustomAttributeClassDef;
extern const ClassDef kIDynamicGeometryClassDef;
extern const ClassDef kAssetClassDef;
extern const ClassDef kTextureBaseClassDef;
extern const ClassDef kSimpleTextureClassDef;
extern const ClassDef kITexture2DSerializeDataClassDef;
extern const ClassDef kITexture2DCreateInfoClassDef;
extern const ClassDef kTexture2DClassDef;
extern const ClassDef kITextureCubeMipmapClassDef;
extern const ClassDef kITextureCubeSerializeMipmapDataClassDef;
extern const ClassDef kMipmapAtlasLayoutInfoClassDef;
extern const ClassDef kTextureCubeMipmapAtlasInfoClassDef;
extern const ClassDef kTextureCubeSerializeDataClassDef;
extern const ClassDef kTextureCubeClassDef;
extern const ClassDef kIRenderTextureCreateInfoClassDef;
extern const ClassDef kRenderTextureClassDef;
extern const ClassDef kBufferAssetClassDef;
extern const ClassDef kIPropertyInfoClassDef;
extern const ClassDef kRasterizerStateInfoClassDef;
extern const ClassDef kDepthStencilStateInfoClassDef;
extern const ClassDef kBlendTargetInfoClassDef;
extern const ClassDef kBlendStateInfoClassDef;
extern const ClassDef kIPassStatesClassDef;
extern const ClassDef kIPassInfoFullClassDef;
extern const ClassDef kITechniqueInfoClassDef;
extern const ClassDef kIBlockInfoClassDef;
extern const ClassDef kISamplerTextureInfoClassDef;
extern const ClassDef kITextureInfoClassDef;
extern const ClassDef kISamplerInfoClassDef;
extern const ClassDef kIBufferInfoClassDef;
extern const ClassDef kIImageInfoClassDef;
extern const ClassDef kIInputAttachmentInfoClassDef;
extern const ClassDef kIAttributeInfoClassDef;
extern const ClassDef kIDefineInfoClassDef;
extern const ClassDef kIBuiltinClassDef;
extern const ClassDef kIBuiltinInfoClassDef;
extern const ClassDef kIBuiltinsClassDef;
extern const ClassDef kIDescriptorInfoClassDef;
extern const ClassDef kIShaderSourceClassDef;
extern const ClassDef kIShaderInfoClassDef;
extern const ClassDef kEffectAssetClassDef;
extern const ClassDef kIMemoryImageSourceClassDef;
extern const ClassDef kImageAssetClassDef;
extern const ClassDef kSceneAssetClassDef;
extern const ClassDef kTextAssetClassDef;
extern const ClassDef kIMaterialInfoClassDef;
extern const ClassDef kMaterialClassDef;
extern const ClassDef kIGeometricInfoClassDef;
extern const ClassDef kIFlatBufferClassDef;
extern const ClassDef kRenderingSubMeshClassDef;
extern const ClassDef kBuiltinResMgrClassDef;
extern const ClassDef kIMeshBufferViewClassDef;
extern const ClassDef kMorphTargetClassDef;
extern const ClassDef kSubMeshMorphClassDef;
extern const ClassDef kMorphClassDef;
extern const ClassDef kMorphRenderingInstanceClassDef;
extern const ClassDef kMorphRenderingClassDef;
extern const ClassDef kStdMorphRenderingClassDef;
extern const ClassDef kMeshClassDef;
extern const ClassDef kIVertexBundleClassDef;
extern const ClassDef kIMeshClusterClassDef;
extern const ClassDef kISubMeshClassDef;
extern const ClassDef kIDynamicInfoClassDef;
extern const ClassDef kIDynamicStructClassDef;
extern const ClassDef kIStructClassDef;
extern const ClassDef kICreateInfoClassDef;
extern const ClassDef kSkeletonClassDef;
extern const ClassDef kICreateMeshOptionsClassDef;
extern const ClassDef kICreateDynamicMeshOptionsClassDef;
extern const ClassDef kMeshUtilsClassDef;
} // namespace assets_classes

} // namespace jsb::kit
