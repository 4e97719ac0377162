#pragma once

#include <cstdint>
#include <optional>

#include "3d/misc/Buffer.h"
#include "3d/misc/DynamicGeometry.h"
#include "3d/misc/Geometry.h"
#include "assets/Mesh.h"

namespace qz {

struct ICreateMeshOptions {
    std::optional<bool> calculateBounds;
};

struct ICreateDynamicMeshOptions {
    uint32_t maxSubMeshes{1};
    uint32_t maxSubMeshVertices{1024};
    uint32_t maxSubMeshIndices{1024};
};

// Meshes from plain geometry arrays, and the steps that turn stored mesh data (deflated, codec-encoded, with
// half-float attributes) into data the device can draw. The decoding steps check what the data claims before
// they trust it and report a failure with an ERROR line and false, leaving structure and data as they were.
class MeshUtils {
public:
    // A static mesh with one interleaved vertex bundle and one primitive; `out` is reset with it, or a new mesh is
    // made (without a reference: the caller takes the first). Not initialised. Indices are stored in 16 bits, or
    // in 32 when one of them does not fit 16.
    static Mesh *createMesh(const IGeometry &geometry, Mesh *out = nullptr,
                            const std::optional<ICreateMeshOptions> &options = std::nullopt);
    // A dynamic mesh with room for the options' sub-meshes, initialised, with primitive `primitiveIndex` filled
    // from the geometry.
    static Mesh *createDynamicMesh(int32_t primitiveIndex, const IDynamicGeometry &geometry, Mesh *out = nullptr,
                                   const std::optional<ICreateDynamicMeshOptions> &options = std::nullopt);

    // The whole data is one zlib stream; it becomes the inflated bytes, the views unchanged.
    static bool inflateMesh(Mesh::IStruct &structInfo, Uint8Array &data);
    // Every bundle and index view holds one encoded stream; they are decoded and packed one after another.
    static bool decodeMesh(Mesh::IStruct &structInfo, Uint8Array &data);
    // Half-float attributes widened to 32-bit floats, every view repacked, `quantized` stored as false.
    static bool dequantizeMesh(Mesh::IStruct &structInfo, Uint8Array &data);

    // Ceiling on the bytes that inflating or decoding may produce (the mesh data's 32-bit length by default).
    static void setMaxDecodedBytes(uint64_t bytes);
    static uint64_t getMaxDecodedBytes();

    static Mesh::ICreateInfo buildMeshCreateInfo(const IGeometry &geometry,
                                                 const std::optional<ICreateMeshOptions> &options);
    // False (logged) when the sub-meshes would need more than 4 GiB of data.
    static bool buildDynamicMeshCreateInfo(const IDynamicGeometry &geometry,
                                           const std::optional<ICreateDynamicMeshOptions> &options,
                                           Mesh::ICreateInfo &out);

    // Writes values element by element in the format's components from `offset`, advancing by `stride` (the
    // format's size when 0). Integer formats take the values truncated toward zero; float formats with 32-bit
    // components take them as floats; components of other types or widths are left as they are.
    static void writeAttributeData(const DataView &view, const float *values, size_t count, gfx::Format format,
                                   uint32_t offset, uint32_t stride);
    static void writeAttributeData(const DataView &view, const uint32_t *values, size_t count, gfx::Format format,
                                   uint32_t offset, uint32_t stride);
};

} // namespace qz
