#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "3d/misc/Buffer.h"
#include "3d/misc/DynamicGeometry.h"
#include "assets/Asset.h"
#include "assets/Morph.h"
#include "geometry/AABB.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "renderer/gfx-device/Records.h"

namespace qz {

namespace gfx {
class Device;
}

class RenderingSubMesh;
class Skeleton;

// Reads one component of a vertex attribute at byte offsets from a base, by the attribute's format: integer
// formats of 1, 2 or 4-byte components as their own width and signedness, 16-bit floats as their raw bits, 32-bit
// floats as floats. Other formats have no reader (the reader tests false).
class ComponentReader {
public:
    ComponentReader() = default;
    ComponentReader(const uint8_t *base, gfx::Format format);
    explicit operator bool() const { return _kind != 0; }
    ComponentValue read(uint32_t offset) const;

private:
    const uint8_t *_base{nullptr};
    uint8_t _kind{0}; // the ComponentValue alternative read; 0 for none
};

// Stores components as the reader of the same format yields them. A value of another alternative is not written.
class ComponentWriter {
public:
    ComponentWriter() = default;
    ComponentWriter(uint8_t *base, gfx::Format format);
    explicit operator bool() const { return _kind != 0; }
    bool write(uint32_t offset, const ComponentValue &value) const;

private:
    uint8_t *_base{nullptr};
    uint8_t _kind{0};
};

// The mesh asset: a structure of vertex bundles and primitives over one byte buffer, turned into device buffers
// and one rendering sub-mesh per drawn primitive. Every view offset counts from the first byte of the data's
// backing buffer. Views are checked against that buffer before anything reads or writes through them: a view
// that reaches past it, an index view not aligned to its stride and a primitive naming a missing bundle are
// refused with an ERROR line. Main thread only.
class Mesh final : public Asset {
public:
    struct IVertexBundle {
        std::optional<uint8_t> _padding; // carried, never read
        IMeshBufferView view;
        std::vector<gfx::Attribute> attributes; // one vertex, in memory order
    };

    struct IMeshCluster {
        IMeshBufferView clusterView;
        IMeshBufferView triangleView;
        IMeshBufferView vertexView;
        IMeshBufferView coneView;
    };

    struct ISubMesh {
        std::vector<uint32_t> vertexBundelIndices;
        gfx::PrimitiveMode primitiveMode{gfx::PrimitiveMode::POINT_LIST};
        std::optional<IMeshBufferView> indexView;
        std::optional<uint32_t> jointMapIndex;
        std::optional<IMeshCluster> cluster;
    };

    struct IDynamicInfo {
        uint32_t maxSubMeshes{0};
        uint32_t maxSubMeshVertices{0};
        uint32_t maxSubMeshIndices{0};
    };

    struct IDynamicStruct {
        IDynamicInfo info;
        std::vector<geometry::AABB> bounds; // one per primitive
    };

    struct IStruct {
        std::vector<IVertexBundle> vertexBundles;
        std::vector<ISubMesh> primitives;
        std::optional<Vec3> minPosition;
        std::optional<Vec3> maxPosition;
        std::optional<std::vector<std::vector<uint32_t>>> jointMaps;
        std::optional<Morph> morph;
        std::optional<IDynamicStruct> dynamic;
        std::optional<bool> encoded;
        std::optional<bool> compressed;
        std::optional<bool> quantized;
    };

    struct ICreateInfo {
        IStruct structInfo; // "struct" to the scripts
        Uint8Array data;
    };

    using BoneSpaceBounds = std::vector<IntrusivePtr<geometry::AABB>>;
    // Makes the morph rendering of a mesh with morph data; installed by the 3D-model code.
    using MorphRenderingMaker = std::function<IntrusivePtr<MorphRendering>(Mesh &mesh, gfx::Device &device)>;
    static void setMorphRenderingMaker(MorphRenderingMaker maker);

    Mesh();
    ~Mesh() override;

    // A value holding a copy of the data view.
    boost::any getNativeAsset() const override;
    // Takes a value holding IntrusivePtr<ArrayBuffer>: a buffer becomes the data (all of it), null changes nothing;
    // any other value throws boost::bad_any_cast and changes nothing.
    void setNativeAsset(const boost::any &value) override;
    void onLoaded() override { initialize(); }
    void initDefault(const std::optional<std::string> &uuid) override;
    using Asset::initDefault;
    bool _destroy() override;

    // Decodes the data as the structure's flags ask, then builds the device buffers and rendering sub-meshes.
    // Runs once, until destroyRenderingMesh drops sub-meshes.
    void initialize();
    void destroyRenderingMesh();
    void reset(ICreateInfo &&info);
    void assign(const IStruct &structInfo, const Uint8Array &data);

    IStruct &getStruct() { return _struct; }
    const IStruct &getStruct() const { return _struct; }
    void setStruct(const IStruct &structInfo);
    const Uint8Array &getData() const { return _data; }
    void setData(const Uint8Array &data) { _data = data; _dataDecoded = false; }
    // The data's script typed array, or null.
    se::Object *data() const { return _data.getJSTypedArray(); }
    // The data's backing buffer, or null; setting it makes the data a view of the whole buffer.
    ArrayBuffer *getAssetData() const { return _data.buffer(); }
    void setAssetData(ArrayBuffer *buffer);

    uint32_t getHash();
    void setHash(uint32_t hash) { _hash = hash; }

    const std::vector<IntrusivePtr<RenderingSubMesh>> &getRenderingSubMeshes();
    uint32_t getSubMeshCount() const { return static_cast<uint32_t>(_renderingSubMeshes.size()); }
    bool isInitialized() const { return _isMeshDataInitialized; }

    bool isAllowDataAccess() const { return _allowDataAccess; }
    void setAllowDataAccess(bool allow);

    MorphRendering *getMorphRendering() const { return morphRendering.get(); }
    void setMorphRendering(MorphRendering *rendering) { morphRendering = rendering; }

    // Replaces one primitive's vertex and index data of a dynamic mesh, in the data and in its device buffers.
    // Streams beyond the primitive's bundles, streams or indices longer than their views, and calls without the
    // primitive's rendering sub-mesh are refused with an ERROR line, writing nothing.
    void updateSubMesh(uint32_t primitiveIndex, const IDynamicGeometry &geometry);

    // ---- attribute and index access ----
    TypedArray readAttribute(uint32_t primitiveIndex, const std::string &attributeName);
    const gfx::FormatInfo *readAttributeFormat(uint32_t primitiveIndex, const std::string &attributeName);
    // Copies the attribute into `buffer`, vertex i at offset + i x stride; false when it is missing or the buffer
    // is too small (nothing written).
    bool copyAttribute(uint32_t primitiveIndex, const std::string &attributeName, ArrayBuffer *buffer, uint32_t stride,
                       uint32_t offset);
    // A view of the index bytes inside the data (no copy).
    IndexArray readIndices(uint32_t primitiveIndex);
    // False when there are no indices or `output` cannot hold them.
    bool copyIndices(uint32_t primitiveIndex, TypedArray &output);
    const std::optional<Vec3> &getMinPosition() const { return _struct.minPosition; }
    const std::optional<Vec3> &getMaxPosition() const { return _struct.maxPosition; }
    const std::vector<uint32_t> &getJointBufferIndices();
    BoneSpaceBounds getBoneSpaceBounds(Skeleton *skeleton);

    // ---- merging ----
    bool validateMergingMesh(Mesh *other);
    // Appends the other mesh's geometry, moved by the world matrix when one is given. False when validation was
    // asked and failed, when there is no other mesh, or when either mesh's views do not fit its data.
    bool merge(Mesh *other, const Mat4 *worldMatrix = nullptr, bool validate = false);

    // ---- helpers shared with the sub-meshes and the mesh utilities ----
    static ComponentReader makeComponentReader(const uint8_t *base, gfx::Format format) { return {base, format}; }
    static ComponentWriter makeComponentWriter(uint8_t *base, gfx::Format format) { return {base, format}; }
    // Sum of the format sizes of attributes 0 to k-1.
    static uint32_t attributeByteOffset(const std::vector<gfx::Attribute> &attributes, uint32_t k);
    // Whether a bundle's vertices (and their attributes) lie inside a buffer of `bufferLength` bytes, counting
    // offsets from `base`; an index view likewise, also aligned to a stride of 1, 2 or 4. Logged when not.
    static bool bundleFits(const IVertexBundle &bundle, uint32_t index, uint64_t base, uint64_t bufferLength);
    static bool indexViewFits(const IMeshBufferView &view, uint32_t primitive, uint64_t base, uint64_t bufferLength);
    // Every view of the structure against the data's backing buffer, and every bundle index of the primitives.
    static bool checkStructure(const IStruct &structInfo, const Uint8Array &data);

    // Calls visitor(bundle, attribute index) for the first bundle of the primitive that has the attribute.
    template <typename Visitor>
    void visitAttribute(uint32_t primitiveIndex, const std::string &name, Visitor &&visitor) const {
        if (primitiveIndex >= _struct.primitives.size()) return;
        for (uint32_t b : _struct.primitives[primitiveIndex].vertexBundelIndices) {
            if (b >= _struct.vertexBundles.size()) return;
            const IVertexBundle &bundle = _struct.vertexBundles[b];
            for (uint32_t k = 0; k < bundle.attributes.size(); ++k) {
                if (bundle.attributes[k].name == name) {
                    visitor(bundle, k);
                    return;
                }
            }
        }
    }

    IntrusivePtr<MorphRendering> morphRendering;

private:
    // Structure and data replaced, the rendering mesh dropped and the hash cleared.
    void replaceContents(IStruct &&structInfo, Uint8Array &&data, bool decoded);
    bool decodeData();
    void initStatic(gfx::Device &device);
    void initDynamic(gfx::Device &device);
    void releaseData();
    const uint8_t *bufferBytes() const { return _data.buffer() ? _data.buffer()->getData() : nullptr; }
    uint32_t bufferLength() const { return _data.buffer() ? _data.buffer()->byteLength() : 0; }

    IStruct _struct;
    uint32_t _hash{0};
    Uint8Array _data;
    bool _isMeshDataInitialized{false};
    bool _allowDataAccess{true};
    bool _isMeshDataUploaded{false};
    // Set once the data went through the decoding steps its flags ask for, so that building again (after
    // destroyRenderingMesh) does not decode plain data a second time. New data or structure clears it.
    bool _dataDecoded{false};
    std::vector<IntrusivePtr<RenderingSubMesh>> _renderingSubMeshes;
    std::unordered_map<uint64_t, BoneSpaceBounds> _boneSpaceBounds;
    std::vector<uint32_t> _jointBufferIndices;
};

} // namespace qz
