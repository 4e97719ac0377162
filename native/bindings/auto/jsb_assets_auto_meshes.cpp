// The asset unit's meshes, their records and the mesh utilities.

#include "bindings/auto/jsb_assets_unit.h"

#include "3d/misc/Geometry.h"
#include "3d/models/MorphRendering.h"
#include "assets/EffectAsset.h"
#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "assets/RenderingSubMesh.h"
#include "assets/Skeleton.h"
#include "bindings/auto/jsb_gfx_records_commands.h"
#include "bindings/auto/jsb_gfx_records_resources.h"
#include "bindings/auto/jsb_gfx_records_shader.h"
#include "bindings/manual/jsb_assets_conversions.h"
#include "bindings/manual/jsb_geometry_conversions.h"
#include "renderer/gfx-device/Gfx.h"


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
namespace {

// ---- meshes -----------------------------------------------------------------------------------------------------

using qz::Mesh;
using qz::MeshUtils;
using qz::RenderingSubMesh;
using qz::Skeleton;

// Records that live inside the this-object's native object are handed out as views (JSB_VIEW_ON and kin): writes
// through them change the owner in place, reading again gives the same script object, and the view keeps the
// owner's script object (so the record) alive. The draw info is undefined while the sub-mesh has none.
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
    JSB_VIEW_ON(iaInfo, &iaInfoOf),
    JSB_VIEW_ON(_iaInfo, &iaInfoOf),
    JSB_GETTER(primitiveMode, &RenderingSubMesh::getPrimitiveMode),
    JSB_GETTER(jointMappedBuffers, &RenderingSubMesh::getJointMappedBuffers),
    JSB_METHOD(getAttributes, &RenderingSubMesh::getAttributes),
    JSB_METHOD(getVertexBuffers, &RenderingSubMesh::getVertexBuffers),
    JSB_METHOD(getIndexBuffer, &RenderingSubMesh::getIndexBuffer),
    JSB_METHOD(indirectBuffer, &RenderingSubMesh::getIndirectBuffer),
    JSB_VIEW_METHOD_ON(getGeometricInfo, &geometricInfoOf),
    JSB_METHOD_ON(invalidateGeometricInfo, &invalidateGeometricInfo),
    JSB_METHOD(genFlatBuffers, &RenderingSubMesh::genFlatBuffers),
    JSB_METHOD_ON(setDrawInfo, &setDrawInfo),
    JSB_OPTIONAL_VIEW_METHOD_ON(getDrawInfo, &drawInfoOf),
    JSB_METHOD(destroy, &RenderingSubMesh::destroy),
    JSB_METHOD_ON(enableVertexIdChannel, &enableVertexIdChannel),
};

// ---- morph renderings ---------------------------------------------------------------------------------------

qz::StdMorphRendering *newStdMorphRendering(Mesh *mesh, qz::gfx::Device *device) {
    return new qz::StdMorphRendering(mesh, device);
}
constexpr Row kStdMorphRenderingNew = JSB_MAKE_EXACT(&newStdMorphRendering);
constexpr Row kMorphRenderingInstanceRows[] = {
    JSB_METHOD(setWeights, &qz::MorphRenderingInstance::setWeights),
    JSB_METHOD(adaptPipelineState, &qz::MorphRenderingInstance::adaptPipelineState),
    JSB_METHOD(requiredPatches, &qz::MorphRenderingInstance::requiredPatches),
    JSB_METHOD(destroy, &qz::MorphRenderingInstance::destroy),
};
constexpr Row kMorphRenderingRows[] = {
    JSB_METHOD(createInstance, &qz::MorphRendering::createInstance),
};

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
constinit const ClassDef kErrorClassDef = classOf<qz::Error>("Error", "Error", &kErrorNew, recordRows<qz::Error>);
// Its corners are views of the box's own vectors.
constinit const ClassDef kBoundingBoxClassDef =
    classOf<qz::BoundingBox>("BoundingBox", "BoundingBox", &kBoundingBoxNew, recordRows<qz::BoundingBox>);
constinit const ClassDef kVertexIdChannelClassDef =
    classOf<qz::VertexIdChannel>("VertexIdChannel", "VertexIdChannel", &kVertexIdChannelNew,
                                 recordRows<qz::VertexIdChannel>);
constinit const ClassDef kIGeometryOptionsClassDef =
    classOf<qz::IGeometryOptions>("IGeometryOptions", "IGeometryOptions", &kGeometryOptionsNew,
                                  recordRows<qz::IGeometryOptions>);
constinit const ClassDef kCustomAttributeClassDef =
    classOf<qz::CustomAttribute>("CustomAttribute", "CustomAttribute", &kCustomAttributeNew,
                                 recordRows<qz::CustomAttribute>);
constinit const ClassDef kIGeometryClassDef =
    classOf<qz::IGeometry>("IGeometry", "IGeometry", &kGeometryNew, recordRows<qz::IGeometry>);
constinit const ClassDef kDynamicCustomAttributeClassDef =
    classOf<qz::DynamicCustomAttribute>("DynamicCustomAttribute", "DynamicCustomAttribute",
                                        &kDynamicCustomAttributeNew, recordRows<qz::DynamicCustomAttribute>);
constinit const ClassDef kIDynamicGeometryClassDef =
    classOf<qz::IDynamicGeometry>("IDynamicGeometry", "IDynamicGeometry", &kDynamicGeometryNew,
                                  recordRows<qz::IDynamicGeometry>);
constinit const ClassDef kIGeometricInfoClassDef =
    classOf<qz::IGeometricInfo>("IGeometricInfo", "IGeometricInfo", &kGeometricInfoNew,
                                recordRows<qz::IGeometricInfo>);
constinit const ClassDef kIFlatBufferClassDef =
    classOf<qz::IFlatBuffer>("IFlatBuffer", "IFlatBuffer", &kFlatBufferNew, recordRows<qz::IFlatBuffer>);
constinit const ClassDef kRenderingSubMeshClassDef =
    classOf<RenderingSubMesh>("RenderingSubMesh", "RenderingSubMesh", &kRenderingSubMeshNew, kRenderingSubMeshRows);
constinit const ClassDef kIMeshBufferViewClassDef =
    classOf<qz::IMeshBufferView>("IMeshBufferView", "IMeshBufferView", &kMeshBufferViewNew,
                                 recordRows<qz::IMeshBufferView>);
constinit const ClassDef kMorphTargetClassDef =
    classOf<qz::MorphTarget>("MorphTarget", "MorphTarget", &kMorphTargetNew, recordRows<qz::MorphTarget>);
constinit const ClassDef kSubMeshMorphClassDef =
    classOf<qz::SubMeshMorph>("SubMeshMorph", "SubMeshMorph", &kSubMeshMorphNew, recordRows<qz::SubMeshMorph>);
constinit const ClassDef kMorphClassDef = classOf<qz::Morph>("Morph", "Morph", &kMorphNew, recordRows<qz::Morph>);
constinit const ClassDef kMorphRenderingInstanceClassDef = classOf<qz::MorphRenderingInstance>(
    "MorphRenderingInstance", "MorphRenderingInstance", nullptr, kMorphRenderingInstanceRows);
constinit const ClassDef kMorphRenderingClassDef =
    classOf<qz::MorphRendering>("MorphRendering", "MorphRendering", nullptr, kMorphRenderingRows);
constinit const ClassDef kStdMorphRenderingClassDef = classOf<qz::StdMorphRendering>(
    "StdMorphRendering", "StdMorphRendering", &kStdMorphRenderingNew, kMorphRenderingClass);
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
constinit const ClassDef kICreateMeshOptionsClassDef =
    classOf<qz::ICreateMeshOptions>("ICreateMeshOptions", "ICreateMeshOptions", &kCreateMeshOptionsNew,
                                    recordRows<qz::ICreateMeshOptions>);
constinit const ClassDef kICreateDynamicMeshOptionsClassDef =
    classOf<qz::ICreateDynamicMeshOptions>("ICreateDynamicMeshOptions", "ICreateDynamicMeshOptions",
                                           &kCreateDynamicMeshOptionsNew, recordRows<qz::ICreateDynamicMeshOptions>);
constinit const ClassDef kMeshUtilsClassDef =
    classOf<MeshUtils>("MeshUtils", "MeshUtils", &kMeshUtilsNew, kMeshUtilsRows);
} // namespace assets_classes

} // namespace jsb::kit
