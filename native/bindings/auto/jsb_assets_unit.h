#pragma once

// What the parts of the asset unit share: the tags and names every part uses, and the class table's entries,
// each defined by the part that binds its class (the parts compile apart; jsb_assets_auto.cpp lists the entries
// in registration order). Each part includes the engine headers and declares the records of its own classes.

#include "bindings/auto/jsb_assets_auto.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/kit/jsb_math_conversions.h"

// Every part names these.
namespace qz {
class Asset;
class BufferAsset;
class BuiltinResMgr;
class ImageAsset;
class SimpleTexture;
class TextAsset;
class Texture2D;
class TextureBase;
class TextureCube;
} // namespace qz

namespace jsb::kit {

template <>
struct ElementName<qz::IntrusivePtr<qz::ImageAsset>> {
    static const char *get() { return "qz::IntrusivePtr<qz::ImageAsset>"; }
};

namespace {

constexpr const char *kUnit = "bindings/auto/jsb_assets_auto.cpp";

} // namespace

namespace {

// An optional result that reads null when it is empty.
struct NullWhenEmpty {};

} // namespace

template <>
struct Conv<NullWhenEmpty> {
    template <typename N>
    static void script(ScriptForm &f) {
        scriptFormOf<typename N::value_type>(f);
        f.text(" or null");
    }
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
