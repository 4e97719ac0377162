// The asset unit's geometry: the geometry records, the rendering sub-meshes and the morph renderings.

#include "bindings/kit/jsb_kit_tables.h"
#include "bindings/auto/jsb_assets_mesh_records.h"

#include "3d/models/MorphRendering.h"
#include "bindings/auto/jsb_macro_conversions.h"
#include "renderer/gfx-device/Gfx.h"

namespace jsb::kit {
namespace {

// ---- sub-meshes -------------------------------------------------------------------------------------------------

using qz::Mesh;
using qz::RenderingSubMesh;

// Records that live inside the this-object's native object are handed out as views (JSB_VIEW_ON and kin): writes
// through them change the owner in place, reading again gives the same script object, and the view keeps the
// owner's script object (so the record) alive. The draw info is undefined while the sub-mesh has none.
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

// ---- geometry classes -------------------------------------------------------------------------------------------

/// Makes an error record without a message.
constexpr Row kErrorNew = JSB_NEW_ANY(qz::Error);
/// Makes a bounding box record with both corners at the origin.
constexpr Row kBoundingBoxNew = JSB_NEW_ANY(qz::BoundingBox);
/// Makes a vertex-id channel record of stream 0 and attribute index 0.
constexpr Row kVertexIdChannelNew = JSB_NEW_ANY(qz::VertexIdChannel);
/// Makes geometry builder options that include normals and texture coordinates.
constexpr Row kGeometryOptionsNew = JSB_NEW_ANY(qz::IGeometryOptions);
/// Makes an empty custom vertex stream: a default attribute and no values.
constexpr Row kCustomAttributeNew = JSB_NEW_ANY(qz::CustomAttribute);
/// Makes empty geometry arrays, every optional stream absent.
constexpr Row kGeometryNew = JSB_NEW_ANY(qz::IGeometry);
/// Makes an empty custom vertex stream of a dynamic mesh: a default attribute and no values.
constexpr Row kDynamicCustomAttributeNew = JSB_NEW_ANY(qz::DynamicCustomAttribute);
/// Makes empty dynamic geometry, every optional stream absent.
constexpr Row kDynamicGeometryNew = JSB_NEW_ANY(qz::IDynamicGeometry);
/// Makes an empty geometric description: no positions, no indices, one-sided.
constexpr Row kGeometricInfoNew = JSB_NEW_ANY(qz::IGeometricInfo);
/// Makes an empty flat vertex buffer record: stride 0, count 0, no bytes.
constexpr Row kFlatBufferNew = JSB_NEW_ANY(qz::IFlatBuffer);
/// Makes mesh creation options with bounds calculation left unset.
constexpr Row kCreateMeshOptionsNew = JSB_NEW_ANY(qz::ICreateMeshOptions);
/// Makes dynamic mesh options of 1 sub-mesh of at most 1024 vertices and 1024 indices.
constexpr Row kCreateDynamicMeshOptionsNew = JSB_NEW_ANY(qz::ICreateDynamicMeshOptions);

// Three to six arguments: vertex buffers, attributes, primitive mode, then index buffer, indirect buffer and
// whether the sub-mesh owns its index buffer.
constexpr Row kSubMeshForms[] = {
    JSB_MAKE(0, &newSubMesh3),
    JSB_MAKE(1, &newSubMesh4),
    JSB_MAKE(2, &newSubMesh5),
    JSB_MAKE(3, &newSubMesh),
};
/// Makes a sub-mesh of vertex buffers, attributes, primitive mode, then optional index and indirect buffers.
constexpr Row kRenderingSubMeshNew = JSB_CONSTRUCTORS(kSubMeshForms);
constexpr Row kRenderingSubMeshRows[] = {
    /// The mesh the sub-mesh belongs to, or null; the sub-mesh's script object keeps the mesh's alive.
    JSB_WRITTEN_(subMeshMeshRow(__LINE__)),
    /// The index of the mesh's primitive this sub-mesh draws, or undefined.
    JSB_PROPERTY(subMeshIdx, &RenderingSubMesh::getSubMeshIdx, &RenderingSubMesh::setSubMeshIdx),
    /// The de-indexed copies of the vertex bundles, empty until genFlatBuffers builds them.
    JSB_PROPERTY(flatBuffers, &RenderingSubMesh::getFlatBuffers, &RenderingSubMesh::setFlatBuffers),
    /// The de-indexed copies of the vertex bundles, empty until genFlatBuffers builds them.
    JSB_PROPERTY(_flatBuffers, &RenderingSubMesh::getFlatBuffers, &RenderingSubMesh::setFlatBuffers),
    /// The input assembler description of the sub-mesh, a view that keeps the sub-mesh alive.
    JSB_VIEW_ON(iaInfo, &iaInfoOf),
    /// The input assembler description of the sub-mesh, a view that keeps the sub-mesh alive.
    JSB_VIEW_ON(_iaInfo, &iaInfoOf),
    /// The primitive mode the sub-mesh is drawn with.
    JSB_GETTER(primitiveMode, &RenderingSubMesh::getPrimitiveMode),
    /// The vertex buffers with joint indices remapped for skinning, built on first use.
    JSB_GETTER(jointMappedBuffers, &RenderingSubMesh::getJointMappedBuffers),
    /// The vertex attributes of the sub-mesh.
    JSB_METHOD(getAttributes, &RenderingSubMesh::getAttributes),
    /// The vertex buffers of the sub-mesh.
    JSB_METHOD(getVertexBuffers, &RenderingSubMesh::getVertexBuffers),
    /// The index buffer, or null for unindexed drawing.
    JSB_METHOD(getIndexBuffer, &RenderingSubMesh::getIndexBuffer),
    /// The indirect draw buffer, or null.
    JSB_METHOD(indirectBuffer, &RenderingSubMesh::getIndirectBuffer),
    /// The primitive's positions, indices and bounds, built on first use as a view; empty when they cannot be read.
    JSB_VIEW_METHOD_ON(getGeometricInfo, &geometricInfoOf),
    /// Forgets the geometric description, so that it is built again; earlier views of it stop working.
    JSB_METHOD_ON(invalidateGeometricInfo, &invalidateGeometricInfo),
    /// Builds the de-indexed copies of the vertex bundles from the mesh's data, once.
    JSB_METHOD(genFlatBuffers, &RenderingSubMesh::genFlatBuffers),
    /// Sets the draw range record the sub-mesh is drawn with.
    JSB_METHOD_ON(setDrawInfo, &setDrawInfo),
    /// The draw range record as a view, or undefined while the sub-mesh has none.
    JSB_OPTIONAL_VIEW_METHOD_ON(getDrawInfo, &drawInfoOf),
    /// Releases the device buffers the sub-mesh made and drops its references to the others.
    JSB_METHOD(destroy, &RenderingSubMesh::destroy),
    /// Adds a stream holding i + 0.5 for each vertex i as attribute "a_vertexId", once; nothing without a device.
    JSB_METHOD_ON(enableVertexIdChannel, &enableVertexIdChannel),
};

// ---- morph renderings ---------------------------------------------------------------------------------------

qz::StdMorphRendering *newStdMorphRendering(Mesh *mesh, qz::gfx::Device *device) {
    return new qz::StdMorphRendering(mesh, device);
}
/// Makes the standard morph rendering of a mesh with morph targets on the given device.
constexpr Row kStdMorphRenderingNew = JSB_MAKE_EXACT(&newStdMorphRendering);
constexpr Row kMorphRenderingInstanceRows[] = {
    /// Sets the weights of the morph targets for this model, one per target.
    JSB_METHOD(setWeights, &qz::MorphRenderingInstance::setWeights),
    /// Binds the instance's displacement textures and weights into the given descriptor set.
    JSB_METHOD(adaptPipelineState, &qz::MorphRenderingInstance::adaptPipelineState),
    /// The shader macro patches the instance's morphing needs.
    JSB_METHOD(requiredPatches, &qz::MorphRenderingInstance::requiredPatches),
    /// Releases the instance's textures and buffers.
    JSB_METHOD(destroy, &qz::MorphRenderingInstance::destroy),
};
constexpr Row kMorphRenderingRows[] = {
    /// A new per-model instance of the morph rendering.
    JSB_METHOD(createInstance, &qz::MorphRendering::createInstance),
};

} // namespace

namespace assets_classes {
JSB_RECORD_CLASS_DEF_IN(qz, Error, &kErrorNew);
// Its corners are views of the box's own vectors.
JSB_RECORD_CLASS_DEF_IN(qz, BoundingBox, &kBoundingBoxNew);
JSB_RECORD_CLASS_DEF_IN(qz, VertexIdChannel, &kVertexIdChannelNew);
JSB_RECORD_CLASS_DEF_IN(qz, IGeometryOptions, &kGeometryOptionsNew);
JSB_RECORD_CLASS_DEF_IN(qz, CustomAttribute, &kCustomAttributeNew);
JSB_RECORD_CLASS_DEF_IN(qz, IGeometry, &kGeometryNew);
JSB_RECORD_CLASS_DEF_IN(qz, DynamicCustomAttribute, &kDynamicCustomAttributeNew);
JSB_RECORD_CLASS_DEF_IN(qz, IDynamicGeometry, &kDynamicGeometryNew);
JSB_RECORD_CLASS_DEF_IN(qz, IGeometricInfo, &kGeometricInfoNew);
JSB_RECORD_CLASS_DEF_IN(qz, IFlatBuffer, &kFlatBufferNew);
JSB_CLASS_DEF(RenderingSubMesh, &kRenderingSubMeshNew, kRenderingSubMeshRows);
JSB_CLASS_DEF_IN(qz, MorphRenderingInstance, nullptr, kMorphRenderingInstanceRows);
JSB_CLASS_DEF_IN(qz, MorphRendering, nullptr, kMorphRenderingRows);
JSB_CLASS_DEF_IN(qz, StdMorphRendering, &kStdMorphRenderingNew, kMorphRenderingClass);
JSB_RECORD_CLASS_DEF_IN(qz, ICreateMeshOptions, &kCreateMeshOptionsNew);
JSB_RECORD_CLASS_DEF_IN(qz, ICreateDynamicMeshOptions, &kCreateDynamicMeshOptionsNew);
} // namespace assets_classes

} // namespace jsb::kit
