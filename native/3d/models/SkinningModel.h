#pragma once

// The model of a mesh deformed by a skeleton whose joint matrices are computed on the CPU every frame. The
// matrices reach the vertex shader through one QZSkinning uniform buffer per joint map, or, when the skeleton has
// more joints than that block holds (the joint uniform capacity of the device), through one small real-time joint
// texture per joint map: three rows of 256 four-float texels (RGBA32F where the device samples it, else 1024
// RGBA8 texels holding the raw bytes of one float each). A joint is three vectors, the columns of its matrix's
// upper 3 x 3 part each followed by one translation component.
//
// The joint transforms are shared process-wide: a cache from a node's id to the transform of that node relative
// to the skinning root, chained to its parent's, so that joints sharing ancestors walk them once per frame and an
// unchanged chain reuses last frame's matrices. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "3d/models/MorphModel.h"
#include "geometry/AABB.h"
#include "math/Mat4.h"
#include "renderer/gfx-device/DeviceDeclarations.h"

namespace qz {

class Mesh;
class Node;
class Skeleton;

// A node's transform relative to the skinning root: its local matrix, the product down from the root's child
// (world), the frame it was last brought up to date in, and the transform of its parent (none for the root's
// child). The cache holds no reference: an entry is removed (deleteJointTransform) before its last chain goes, and
// a transform that goes while still entered removes its own entry. A transform keeps its node alive, so that a
// joint node script takes out of the hierarchy cannot leave a chain pointing at freed memory.
class IJointTransform : public RefCounted {
public:
    IJointTransform(Node *forNode, std::string key);
    ~IJointTransform() override;

    IntrusivePtr<Node> node;
    Mat4 local;
    Mat4 world;
    int32_t stamp{-1};
    IntrusivePtr<IJointTransform> parent;

    const std::string &key() const { return _key; }

private:
    std::string _key; // the node's id when it was made: the cache entry's key
};

// The transform of `node` relative to `root` (made, with those of its ancestors below the root, when they are not
// cached yet); none for the root itself.
IJointTransform *getJointTransform(Node *node, Node *root);
// Removes the cached chain of `node` from the cache; the transforms live on while chains hold them.
void deleteJointTransform(Node *node);
// The joint's matrix relative to the skinning root for frame `stamp`: links brought up to date this frame or the
// one before whose nodes did not change are reused, the others recomputed from the first reused one down. The
// identity for no transform.
Mat4 getJointWorldMatrix(IJointTransform *transform, uint32_t stamp);
// How many transforms the cache holds (for tests and diagnostics).
size_t jointTransformCacheSize();

struct JointInfo {
    IntrusivePtr<geometry::AABB> bound; // bone-space bound from the mesh
    IntrusivePtr<Node> target;
    Mat4 bindpose;
    IntrusivePtr<IJointTransform> transform;
    std::vector<uint32_t> buffers; // joint maps holding this joint
    std::vector<uint32_t> indices; // its slot in each of them
};

struct RealTimeJointTexture {
    static constexpr uint32_t kJoints = 256;
    static constexpr uint32_t kBytes = 12288; // three rows of 256 four-float texels
    std::vector<IntrusivePtr<gfx::Texture>> textures; // one per joint map
    std::unique_ptr<uint8_t[]> buffer;                // staging area
};

class SkinningModel : public MorphModel {
public:
    // Floats of one joint map in real-time texture mode.
    static constexpr uint32_t kTextureFloats = 3072;

    SkinningModel();
    ~SkinningModel() override;

    // Binds the model to a skeleton, its skinning root (which becomes the model's transform node) and a mesh; any
    // null argument unbinds (the joints go, the buffers or textures stay until the next binding).
    void bindSkeleton(Skeleton *skeleton, Node *skinningRoot, Mesh *mesh);

    void destroy() override;
    void initSubModel(int32_t index, RenderingSubMesh *subMesh, Material *material) override;
    std::vector<scene::IMacroPatch> getMacroPatches(int32_t subModelIndex) override;
    void _updateInstancedAttributes(const std::vector<gfx::Attribute> &attributes, scene::SubModel *subModel) override;
    void updateTransform(uint32_t stamp) override;
    void updateUBOs(uint32_t stamp) override;
    void _updateLocalDescriptors(int32_t subModelIndex, gfx::DescriptorSet *descriptorSet) override;

    bool isRealTimeTextureMode() const { return _realTimeTextureMode; }
    const std::vector<JointInfo> &getJoints() const { return _joints; }
    const std::vector<IntrusivePtr<gfx::Buffer>> &getBuffers() const { return _buffers; }
    const std::vector<std::vector<float>> &getDataArray() const { return _dataArray; }
    const RealTimeJointTexture *getRealTimeJointTexture() const { return _realTimeJointTexture.get(); }

private:
    void ensureEnoughBuffers(uint32_t count);
    void initRealTimeJointTexture();
    void releaseRealTimeJointTexture();
    void releaseData();
    void uploadJointData();

    std::vector<uint32_t> _bufferIndices;
    std::vector<IntrusivePtr<gfx::Buffer>> _buffers;
    std::vector<JointInfo> _joints;
    std::vector<std::vector<float>> _dataArray;
    bool _realTimeTextureMode{false};
    std::unique_ptr<RealTimeJointTexture> _realTimeJointTexture;
};

} // namespace qz
