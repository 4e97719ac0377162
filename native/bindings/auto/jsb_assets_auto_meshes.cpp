// The asset unit's meshes, their records, skeletons and the mesh utilities.

#include "bindings/kit/jsb_kit_tables.h"
#include "bindings/auto/jsb_assets_mesh_records.h"

#include "assets/Skeleton.h"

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

/// Makes an empty buffer view record: offset, length, count and stride all 0.
constexpr Row kMeshBufferViewNew = JSB_NEW_ANY(qz::IMeshBufferView);
/// Makes an empty morph target record, without displacements.
constexpr Row kMorphTargetNew = JSB_NEW_ANY(qz::MorphTarget);
/// Makes an empty record of one sub-mesh's morphed attributes, targets and weights.
constexpr Row kSubMeshMorphNew = JSB_NEW_ANY(qz::SubMeshMorph);
/// Makes an empty morph record: no sub-mesh morphs, weights or target names.
constexpr Row kMorphNew = JSB_NEW_ANY(qz::Morph);
/// Makes an empty vertex bundle record: an empty view and no attributes.
constexpr Row kVertexBundleNew = JSB_NEW_ANY(Mesh::IVertexBundle);
/// Makes an empty mesh cluster record: its cluster, triangle, vertex and cone views all empty.
constexpr Row kMeshClusterNew = JSB_NEW_ANY(Mesh::IMeshCluster);
/// Makes an empty primitive record: no bundles, a point list, no index view, joint map or cluster.
constexpr Row kSubMeshNew = JSB_NEW_ANY(Mesh::ISubMesh);
/// Makes a dynamic mesh info record of 0 sub-meshes, vertices and indices.
constexpr Row kDynamicInfoNew = JSB_NEW_ANY(Mesh::IDynamicInfo);
/// Makes an empty dynamic mesh structure record: zero sizes and no bounds.
constexpr Row kDynamicStructNew = JSB_NEW_ANY(Mesh::IDynamicStruct);
/// Makes an empty mesh structure: no vertex bundles or primitives, bounds unset.
constexpr Row kStructNew = JSB_NEW_ANY(Mesh::IStruct);
/// Makes an empty mesh creation record: an empty structure and no data.
constexpr Row kMeshCreateInfoNew = JSB_NEW_ANY(Mesh::ICreateInfo);
/// Makes a mesh utilities object; its members are static.
constexpr Row kMeshUtilsNew = JSB_NEW_ANY(MeshUtils);
/// Makes an empty mesh, without structure or data.
constexpr Row kMeshNew = JSB_NEW_ANY(Mesh);
/// Makes an empty skeleton, without joints or bind poses.
constexpr Row kSkeletonNew = JSB_NEW_ANY(Skeleton);

constexpr Row kMergeForms[] = {
    JSB_FORM_ON(0, &merge3),
    JSB_FORM_ON(1, &merge2),
    JSB_FORM_ON(2, &merge1),
};
constexpr Row kMeshRows[] = {
    /// The morph rendering made for the mesh's morph targets, or null.
    JSB_ACCESSOR(morphRendering, &Mesh::morphRendering),
    /// The hash of the mesh's data, computed when 0; setting it replaces the cached one.
    JSB_PROPERTY(_hash, &Mesh::getHash, &Mesh::setHash),
    /// The hash of the mesh's data, computed when 0, by which meshes are told apart.
    JSB_GETTER(hash, &Mesh::getHash),
    /// The mesh's data as its typed array.
    JSB_GETTER(data, &Mesh::getData),
    /// The mesh's data as its typed array.
    JSB_GETTER(_data, &Mesh::getData),
    /// The data's backing ArrayBuffer, or null; setting makes the data a view of the whole given buffer.
    JSB_PROPERTY_ON(_nativeAsset, &meshNativeAsset, &setMeshNativeAsset),
    /// The joint map index of each primitive, 0 for those without one.
    JSB_GETTER(jointBufferIndices, &Mesh::getJointBufferIndices),
    /// The rendering sub-meshes, one per drawn primitive, built by initialising the mesh on first use.
    JSB_GETTER(renderingSubMeshes, &Mesh::getRenderingSubMeshes),
    /// How many rendering sub-meshes the mesh has built.
    JSB_GETTER(subMeshCount, &Mesh::getSubMeshCount),
    /// Whether the data stays readable after upload; setting false frees an uploaded mesh's data.
    JSB_PROPERTY(_allowDataAccess, &Mesh::isAllowDataAccess, &Mesh::setAllowDataAccess),
    /// Whether the data stays readable after upload; setting false frees an uploaded mesh's data.
    JSB_PROPERTY(allowDataAccess, &Mesh::isAllowDataAccess, &Mesh::setAllowDataAccess),
    /// The least corner of the mesh's bounds, or null when unset.
    JSB_METHOD_AS(getMinPosition, NullWhenEmpty, &Mesh::getMinPosition),
    /// The greatest corner of the mesh's bounds, or null when unset.
    JSB_METHOD_AS(getMaxPosition, NullWhenEmpty, &Mesh::getMaxPosition),
    /// The mesh's structure of vertex bundles and primitives, a view that keeps the mesh alive.
    JSB_VIEW_METHOD_ON(getStruct, &structOf),
    /// Replaces the mesh's structure of vertex bundles and primitives.
    JSB_METHOD(setStruct, &Mesh::setStruct),
    /// Replaces the mesh's data; it is decoded again when the mesh initialises.
    JSB_METHOD(setData, &Mesh::setData),
    /// Decodes the data as the structure asks and builds device buffers and sub-meshes, once.
    JSB_METHOD(initialize, &Mesh::initialize),
    /// Drops the device buffers and rendering sub-meshes, so that initialize builds them again.
    JSB_METHOD(destroyRenderingMesh, &Mesh::destroyRenderingMesh),
    /// Replaces structure and data at once, dropping the rendering mesh.
    JSB_METHOD(assign, &Mesh::assign),
    /// Replaces structure and data from a mesh creation record, dropping the rendering mesh.
    JSB_METHOD_ON(reset, &resetMesh),
    /// The bounds of the mesh's vertices in each joint's bind space, for the given skeleton; cached by its hash.
    JSB_METHOD(getBoneSpaceBounds, &Mesh::getBoneSpaceBounds),
    /// Appends another mesh's geometry, moved by an optional world matrix, validated if asked; false on failure.
    JSB_OVERLOADS(merge, kMergeForms),
    /// Whether another mesh's structure fits this one's for merging.
    JSB_METHOD(validateMergingMesh, &Mesh::validateMergingMesh),
    /// The values of the named attribute of a primitive as a new typed array; empty when missing.
    JSB_METHOD(readAttribute, &Mesh::readAttribute),
    /// Copies a primitive's named attribute into an ArrayBuffer at a stride and offset; false if missing or too small.
    JSB_METHOD_ON(copyAttribute, &copyAttributeInto),
    /// The index bytes of a primitive, as a view into the data (no copy).
    JSB_METHOD(readIndices, &Mesh::readIndices),
    /// Copies the indices of a primitive into a typed array; false without indices or when it is too small.
    JSB_METHOD_ON(copyIndices, &copyIndicesInto),
    /// The format description of the named attribute of a primitive, or null when missing.
    methodOn<NullWhenEmpty>("readAttributeFormat", __LINE__, &constant<&attributeFormatOf>),
    /// Replaces one primitive's vertex and index data of a dynamic mesh, in the data and its device buffers.
    JSB_METHOD(updateSubMesh, &Mesh::updateSubMesh),
};

// "struct" is a keyword of the native language: its halves carry bound names of their own.
constexpr Row kMeshCreateInfoRows[] = {
    /// The mesh structure the record creates the mesh with.
    JSB_NAMED(::jsb::kit::accessor("struct", __LINE__, &constant<&Mesh::ICreateInfo::structInfo>),
              "js_qz_Mesh_ICreateInfo_cpp_keyword_struct_get", "js_qz_Mesh_ICreateInfo_cpp_keyword_struct_set"),
    /// The bytes the record creates the mesh with.
    JSB_ACCESSOR(data, &Mesh::ICreateInfo::data),
};

constexpr Row kStructMembers[] = {
    /// The least corner of the bounds, or undefined when unset.
    JSB_METHOD_ON(getMinPosition, &structMinPosition),
    /// Sets the least corner of the bounds; undefined unsets it.
    JSB_METHOD_ON(setMinPosition, &setStructMinPosition),
    /// The greatest corner of the bounds, or undefined when unset.
    JSB_METHOD_ON(getMaxPosition, &structMaxPosition),
    /// Sets the greatest corner of the bounds; undefined unsets it.
    JSB_METHOD_ON(setMaxPosition, &setStructMaxPosition),
};
constexpr auto kStructRows = joinRows(recordRows<Mesh::IStruct>, kStructMembers);

constexpr Row kSkeletonRows[] = {
    /// The paths of the joints from the skinned node, one per bind pose.
    JSB_PROPERTY(joints, &Skeleton::getJoints, &Skeleton::setJoints),
    /// The paths of the joints from the skinned node, one per bind pose.
    JSB_PROPERTY(_joints, &Skeleton::getJoints, &Skeleton::setJoints),
    /// The hash folded from the bind poses, computed when 0.
    JSB_PROPERTY(hash, &Skeleton::getHash, &Skeleton::setHash),
    /// The hash folded from the bind poses, computed when 0.
    JSB_PROPERTY(_hash, &Skeleton::getHash, &Skeleton::setHash),
    /// The inverses of the bind poses, computed on first use and kept.
    JSB_GETTER(inverseBindposes, &Skeleton::getInverseBindposes),
    /// The inverses of the bind poses, computed on first use and kept.
    JSB_GETTER(_invBindposes, &Skeleton::getInverseBindposes),
    /// The bind pose of each joint.
    JSB_METHOD(_getBindposes, &Skeleton::getBindposes),
    /// Replaces the bind poses; the hash and the inverses already computed are kept.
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
    /// A static mesh made from geometry arrays, into an optional mesh (else a new one), with optional options.
    JSB_STATIC_OVERLOADS(createMesh, kCreateMeshForms),
    /// A dynamic mesh with primitive i filled from dynamic geometry, into an optional mesh, with optional sizes.
    JSB_STATIC_OVERLOADS(createDynamicMesh, kCreateDynamicMeshForms),
    /// Inflates a copy of the structure and data, logging a failure; the copy stays native, so script sees no result.
    JSB_STATIC(inflateMesh, &decodingStep<&MeshUtils::inflateMesh>),
    /// Decodes a copy of the structure and data, logging a failure; the copy stays native, so script sees no result.
    JSB_STATIC(decodeMesh, &decodingStep<&MeshUtils::decodeMesh>),
    /// Widens half floats in a copy of the structure and data, logging a failure; script sees no result.
    JSB_STATIC(dequantizeMesh, &decodingStep<&MeshUtils::dequantizeMesh>),
};

} // namespace

namespace assets_classes {
JSB_RECORD_CLASS_DEF_IN(qz, IMeshBufferView, &kMeshBufferViewNew);
JSB_RECORD_CLASS_DEF_IN(qz, MorphTarget, &kMorphTargetNew);
JSB_RECORD_CLASS_DEF_IN(qz, SubMeshMorph, &kSubMeshMorphNew);
JSB_RECORD_CLASS_DEF_IN(qz, Morph, &kMorphNew);
JSB_CLASS_DEF(Mesh, &kMeshNew, kMeshRows, kAssetClass);
constinit const ClassDef kIVertexBundleClassDef =
    JSB_NESTED_RECORD_CLASS(Mesh, IVertexBundle, kMeshClass, &kVertexBundleNew);
constinit const ClassDef kIMeshClusterClassDef =
    JSB_NESTED_RECORD_CLASS(Mesh, IMeshCluster, kMeshClass, &kMeshClusterNew);
constinit const ClassDef kISubMeshClassDef = JSB_NESTED_RECORD_CLASS(Mesh, ISubMesh, kMeshClass, &kSubMeshNew);
constinit const ClassDef kIDynamicInfoClassDef =
    JSB_NESTED_RECORD_CLASS(Mesh, IDynamicInfo, kMeshClass, &kDynamicInfoNew);
constinit const ClassDef kIDynamicStructClassDef =
    JSB_NESTED_RECORD_CLASS(Mesh, IDynamicStruct, kMeshClass, &kDynamicStructNew);
constinit const ClassDef kIStructClassDef = JSB_NESTED_CLASS(Mesh, IStruct, kMeshClass, &kStructNew, kStructRows);
constinit const ClassDef kICreateInfoClassDef =
    JSB_NESTED_CLASS(Mesh, ICreateInfo, kMeshClass, &kMeshCreateInfoNew, kMeshCreateInfoRows);
JSB_CLASS_DEF(Skeleton, &kSkeletonNew, kSkeletonRows, kAssetClass);
JSB_CLASS_DEF(MeshUtils, &kMeshUtilsNew, kMeshUtilsRows);
} // namespace assets_classes

} // namespace jsb::kit
