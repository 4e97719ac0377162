#pragma once

// The geometry, mesh and morph records the two mesh parts of the asset unit convert (jsb_assets_auto_geometry.cpp
// and jsb_assets_auto_meshes.cpp), declared once so that both read and write them alike.

#include "bindings/auto/jsb_assets_unit.h"

#include "3d/misc/Geometry.h"
#include "assets/Error.h"
#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "assets/RenderingSubMesh.h"
#include "bindings/auto/jsb_buffer_conversions.h"
#include "bindings/auto/jsb_gfx_records_commands.h"
#include "bindings/auto/jsb_gfx_records_resources.h"
#include "bindings/auto/jsb_gfx_records_shader.h"
#include "bindings/kit/jsb_geometry_conversions.h"

// ---- geometry, mesh and morph records ----------------------------------------------------------------------------

namespace jsb::kit {

// Lists of numbers from script: an array element by element (the vector rule), a typed array as its bytes taken as
// elements of the list's type (a trailing partial element dropped). Optional lists: undefined and null make them
// absent; any other value makes them present with a fresh list, even when it fails to convert.
struct NumberList {};
template <>
struct Conv<NumberList> {
    static constexpr bool fallible = true;
    template <typename N>
    static void script(ScriptForm &f) {
        if constexpr (requires(N n) { n.has_value(); }) {
            script<typename N::value_type>(f);
            f.text(f.isResult() ? " or undefined" : ", undefined or null (none)");
        } else {
            scriptFormOf<N>(f);
            if (!f.isResult()) f.text(" or typed array (its bytes as the elements)");
        }
    }
    template <typename E>
    static bool from(const se::Value &v, std::vector<E> &out) {
        return listFromBytes(v, out);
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
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(msg));
};

template <>
struct jsb::kit::Record<qz::VertexIdChannel> : jsb::kit::RecordTraits<qz::VertexIdChannel> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(stream), JSB_FIELD(index));
};

template <>
struct jsb::kit::Record<qz::IGeometryOptions> : jsb::kit::RecordTraits<qz::IGeometryOptions> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(includeNormal), JSB_FIELD(includeUV));
};

template <>
struct jsb::kit::Record<qz::CustomAttribute> : jsb::kit::RecordTraits<qz::CustomAttribute> {
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(attr), JSB_FIELD_AS(values, jsb::kit::NumberList));
};

template <>
struct jsb::kit::Record<qz::IGeometry> : jsb::kit::RecordTraits<qz::IGeometry> {
    using L = jsb::kit::NumberList;
    static constexpr auto fields = ::qz::flatTuple(
        JSB_FIELD_AS(positions, L), JSB_FIELD_AS(normals, L), JSB_FIELD_AS(uvs, L), JSB_FIELD_AS(tangents, L),
        JSB_FIELD_AS(colors, L), JSB_FIELD(attributes), JSB_FIELD(customAttributes), JSB_FIELD(boundingRadius),
        JSB_FIELD(minPos), JSB_FIELD(maxPos), JSB_FIELD_AS(indices, L), JSB_FIELD(primitiveMode),
        JSB_FIELD(doubleSided));
};

template <>
struct jsb::kit::Record<qz::DynamicCustomAttribute> : jsb::kit::RecordTraits<qz::DynamicCustomAttribute> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(attr), JSB_FIELD(values));
};

template <>
struct jsb::kit::Record<qz::IDynamicGeometry> : jsb::kit::RecordTraits<qz::IDynamicGeometry> {
    static constexpr auto fields = ::qz::flatTuple(
        JSB_FIELD(positions), JSB_FIELD(normals), JSB_FIELD(uvs), JSB_FIELD(tangents), JSB_FIELD(colors),
        JSB_FIELD(customAttributes), JSB_FIELD(minPos), JSB_FIELD(maxPos), JSB_FIELD(indices16),
        JSB_FIELD(indices32), JSB_FIELD(primitiveMode), JSB_FIELD(doubleSided));
};

template <>
struct jsb::kit::Record<qz::IMeshBufferView> : jsb::kit::RecordTraits<qz::IMeshBufferView> {
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(offset), JSB_FIELD(length), JSB_FIELD(count), JSB_FIELD(stride));
};

// The box of a geometric description reaches script as a new plain object with its two corners.
template <>
struct jsb::kit::Record<qz::BoundingBox> : jsb::kit::RecordTraits<qz::BoundingBox> {
    static constexpr bool plain = true;
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(min), JSB_FIELD(max));
};

template <>
struct jsb::kit::Record<qz::IGeometricInfo> : jsb::kit::RecordTraits<qz::IGeometricInfo> {
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(positions), JSB_FIELD(indices), JSB_FIELD(doubleSided), JSB_FIELD(boundingBox));
};

template <>
struct jsb::kit::Record<qz::IFlatBuffer> : jsb::kit::RecordTraits<qz::IFlatBuffer> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(stride), JSB_FIELD(count), JSB_FIELD(buffer));
};

template <>
struct jsb::kit::Record<qz::MorphTarget> : jsb::kit::RecordTraits<qz::MorphTarget> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(displacements));
};

template <>
struct jsb::kit::Record<qz::SubMeshMorph> : jsb::kit::RecordTraits<qz::SubMeshMorph> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(attributes), JSB_FIELD(targets), JSB_FIELD(weights));
};

template <>
struct jsb::kit::Record<qz::Morph> : jsb::kit::RecordTraits<qz::Morph> {
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(subMeshMorphs), JSB_FIELD(weights), JSB_FIELD(targetNames));
};

template <>
struct jsb::kit::Record<qz::Mesh::IVertexBundle> : jsb::kit::RecordTraits<qz::Mesh::IVertexBundle> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(_padding), JSB_FIELD(view), JSB_FIELD(attributes));
};

template <>
struct jsb::kit::Record<qz::Mesh::IMeshCluster> : jsb::kit::RecordTraits<qz::Mesh::IMeshCluster> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(clusterView), JSB_FIELD(triangleView),
                                                   JSB_FIELD(vertexView), JSB_FIELD(coneView));
};

template <>
struct jsb::kit::Record<qz::Mesh::ISubMesh> : jsb::kit::RecordTraits<qz::Mesh::ISubMesh> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(vertexBundelIndices), JSB_FIELD(primitiveMode),
                                                   JSB_FIELD(indexView), JSB_FIELD(jointMapIndex), JSB_FIELD(cluster));
};

template <>
struct jsb::kit::Record<qz::Mesh::IDynamicInfo> : jsb::kit::RecordTraits<qz::Mesh::IDynamicInfo> {
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(maxSubMeshes), JSB_FIELD(maxSubMeshVertices), JSB_FIELD(maxSubMeshIndices));
};

template <>
struct jsb::kit::Record<qz::Mesh::IDynamicStruct> : jsb::kit::RecordTraits<qz::Mesh::IDynamicStruct> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(info), JSB_FIELD(bounds));
};

template <>
struct jsb::kit::Record<qz::Mesh::IStruct> : jsb::kit::RecordTraits<qz::Mesh::IStruct> {
    static constexpr auto fields = ::qz::flatTuple(
        JSB_FIELD(vertexBundles), JSB_FIELD(primitives), JSB_FIELD(minPosition), JSB_FIELD(maxPosition),
        JSB_FIELD(jointMaps), JSB_FIELD(morph), JSB_FIELD(dynamic), JSB_FIELD(encoded), JSB_FIELD(compressed),
        JSB_FIELD(quantized));
};

template <>
struct jsb::kit::Record<qz::Mesh::ICreateInfo> : jsb::kit::RecordTraits<qz::Mesh::ICreateInfo> {
    static constexpr auto fields = ::qz::flatTuple(jsb::kit::field("struct", &Type::structInfo, __LINE__),
                                                   JSB_FIELD(data));
};

template <>
struct jsb::kit::Record<qz::ICreateMeshOptions> : jsb::kit::RecordTraits<qz::ICreateMeshOptions> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(calculateBounds));
};

template <>
struct jsb::kit::Record<qz::ICreateDynamicMeshOptions> : jsb::kit::RecordTraits<qz::ICreateDynamicMeshOptions> {
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(maxSubMeshes), JSB_FIELD(maxSubMeshVertices), JSB_FIELD(maxSubMeshIndices));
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
