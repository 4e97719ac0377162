// The asset unit's geometry: the geometry records, the rendering sub-meshes and the morph renderings.

#include "bindings/auto/jsb_assets_mesh_records.h"

#include "3d/models/MorphRendering.h"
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
constexpr Row kCreateMeshOptionsNew = JSB_NEW_ANY(qz::ICreateMeshOptions);
constexpr Row kCreateDynamicMeshOptionsNew = JSB_NEW_ANY(qz::ICreateDynamicMeshOptions);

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
constinit const ClassDef kMorphRenderingInstanceClassDef = classOf<qz::MorphRenderingInstance>(
    "MorphRenderingInstance", "MorphRenderingInstance", nullptr, kMorphRenderingInstanceRows);
constinit const ClassDef kMorphRenderingClassDef =
    classOf<qz::MorphRendering>("MorphRendering", "MorphRendering", nullptr, kMorphRenderingRows);
constinit const ClassDef kStdMorphRenderingClassDef = classOf<qz::StdMorphRendering>(
    "StdMorphRendering", "StdMorphRendering", &kStdMorphRenderingNew, kMorphRenderingClass);
constinit const ClassDef kICreateMeshOptionsClassDef =
    classOf<qz::ICreateMeshOptions>("ICreateMeshOptions", "ICreateMeshOptions", &kCreateMeshOptionsNew,
                                    recordRows<qz::ICreateMeshOptions>);
constinit const ClassDef kICreateDynamicMeshOptionsClassDef =
    classOf<qz::ICreateDynamicMeshOptions>("ICreateDynamicMeshOptions", "ICreateDynamicMeshOptions",
                                           &kCreateDynamicMeshOptionsNew, recordRows<qz::ICreateDynamicMeshOptions>);
} // namespace assets_classes

} // namespace jsb::kit
