// The asset unit's meshes, their records, skeletons and the mesh utilities.

#include "bindings/auto/jsb_assets_mesh_records.h"

#include "assets/Skeleton.h"
#include "renderer/gfx-device/Gfx.h"

namespace jsb::kit {
namespace {

// ---- meshes -----------------------------------------------------------------------------------------------------

using qz::Mesh;
using qz::MeshUtils;
using qz::RenderingSubMesh;
using qz::Skeleton;

// The mesh's description is handed out as a view of the one it keeps (JSB_VIEW_ON and kin): writes through it
// change the mesh in place, and the view keeps the mesh's script object alive.
Mesh::IStruct *structOf(Mesh *mesh) { return &mesh->getStruct(); }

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

// ---- mesh classes ---------------------------------------------------------------------------------------------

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
constexpr Row kMeshUtilsNew = JSB_NEW_ANY(MeshUtils);
constexpr Row kMeshNew = JSB_NEW_ANY(Mesh);
constexpr Row kSkeletonNew = JSB_NEW_ANY(Skeleton);

constexpr Row kMergeForms[] = {
    JSB_FORM_ON(0, &merge3),
    JSB_FORM_ON(1, &merge2),
    JSB_FORM_ON(2, &merge1),
};
constexpr Row kMeshRows[] = {
    JSB_ACCESSOR(morphRendering, &Mesh::morphRendering),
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
    JSB_VIEW_METHOD_ON(getStruct, &structOf),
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
    methodOn<NullWhenEmpty>("readAttributeFormat", __LINE__, &constant<&attributeFormatOf>),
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

} // namespace

namespace assets_classes {
constinit const ClassDef kIMeshBufferViewClassDef =
    classOf<qz::IMeshBufferView>("IMeshBufferView", "IMeshBufferView", &kMeshBufferViewNew,
                                 recordRows<qz::IMeshBufferView>);
constinit const ClassDef kMorphTargetClassDef =
    classOf<qz::MorphTarget>("MorphTarget", "MorphTarget", &kMorphTargetNew, recordRows<qz::MorphTarget>);
constinit const ClassDef kSubMeshMorphClassDef =
    classOf<qz::SubMeshMorph>("SubMeshMorph", "SubMeshMorph", &kSubMeshMorphNew, recordRows<qz::SubMeshMorph>);
constinit const ClassDef kMorphClassDef = classOf<qz::Morph>("Morph", "Morph", &kMorphNew, recordRows<qz::Morph>);
constinit const ClassDef kMeshClassDef = classOf<Mesh>("Mesh", "Mesh", &kMeshNew, kMeshRows, kAssetClass);
constinit const ClassDef kIVertexBundleClassDef =
    nestedIn(classOf<Mesh::IVertexBundle>("IVertexBundle", "Mesh_IVertexBundle", &kVertexBundleNew,
                                          recordRows<Mesh::IVertexBundle>),
             kMeshClass);
constinit const ClassDef kIMeshClusterClassDef =
    nestedIn(classOf<Mesh::IMeshCluster>("IMeshCluster", "Mesh_IMeshCluster", &kMeshClusterNew,
                                         recordRows<Mesh::IMeshCluster>),
             kMeshClass);
constinit const ClassDef kISubMeshClassDef =
    nestedIn(classOf<Mesh::ISubMesh>("ISubMesh", "Mesh_ISubMesh", &kSubMeshNew, recordRows<Mesh::ISubMesh>),
             kMeshClass);
constinit const ClassDef kIDynamicInfoClassDef =
    nestedIn(classOf<Mesh::IDynamicInfo>("IDynamicInfo", "Mesh_IDynamicInfo", &kDynamicInfoNew,
                                         recordRows<Mesh::IDynamicInfo>),
             kMeshClass);
constinit const ClassDef kIDynamicStructClassDef =
    nestedIn(classOf<Mesh::IDynamicStruct>("IDynamicStruct", "Mesh_IDynamicStruct", &kDynamicStructNew,
                                           recordRows<Mesh::IDynamicStruct>),
             kMeshClass);
constinit const ClassDef kIStructClassDef =
    nestedIn(classOf<Mesh::IStruct>("IStruct", "Mesh_IStruct", &kStructNew, kStructRows), kMeshClass);
constinit const ClassDef kICreateInfoClassDef =
    nestedIn(classOf<Mesh::ICreateInfo>("ICreateInfo", "Mesh_ICreateInfo", &kMeshCreateInfoNew, kMeshCreateInfoRows),
             kMeshClass);
constinit const ClassDef kSkeletonClassDef =
    classOf<Skeleton>("Skeleton", "Skeleton", &kSkeletonNew, kSkeletonRows, kAssetClass);
constinit const ClassDef kMeshUtilsClassDef =
    classOf<MeshUtils>("MeshUtils", "MeshUtils", &kMeshUtilsNew, kMeshUtilsRows);
} // namespace assets_classes

} // namespace jsb::kit
