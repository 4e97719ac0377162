#pragma once

// The model of a skinned mesh whose animation was baked beforehand into a joint-animation texture: the shader
// reads the matrices of the current frame from it. The scripts bake, pick the frame and hand their memory over
// (syncDataForJS, syncAnimInfoForJS); the model binds the texture and buffers into its sub-models, writes the
// frame into the per-instance attribute "a_jointAnimInfo" (or uploads the animation block when script marks it
// dirty, without instancing) and, once script says the animation is uploaded, moves its world bounds to the
// bound of the current frame. The memory script hands over is kept alive by the model while it reads it. Main
// thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "3d/misc/Buffer.h"
#include "3d/models/MorphModel.h"
#include "geometry/AABB.h"
#include "renderer/gfx-device/DeviceDeclarations.h"

namespace qz {

class Mesh;
class Node;
class Skeleton;

struct BakedJointTextureHandle {
    IntrusivePtr<gfx::Texture> handle;
};

struct BakedAnimInfo {
    IntrusivePtr<gfx::Buffer> buffer; // the QZSkinningAnimation block script made
    float *curFrame{nullptr};         // the current frame number, in script memory
    uint32_t frameDataBytes{0};       // bytes uploaded from curFrame
    uint8_t *dirtyForJSB{nullptr};    // non-zero: the frame data changed
    // The buffers behind curFrame and dirtyForJSB, held while the model reads through them.
    IntrusivePtr<ArrayBuffer> frameMemory;
    IntrusivePtr<ArrayBuffer> dirtyMemory;
};

struct BakedJointInfo {
    IntrusivePtr<gfx::Buffer> buffer; // the joint-texture info block, bound at 3
    Float32Array jointTextureInfo{4};
    std::optional<BakedJointTextureHandle> texture;
    BakedAnimInfo animInfo;
    std::vector<std::optional<geometry::AABB>> boundsInfo; // the model bound of every baked frame
};

class BakedSkinningModel : public MorphModel {
public:
    BakedSkinningModel();
    ~BakedSkinningModel() override;

    void destroy() override;
    std::vector<scene::IMacroPatch> getMacroPatches(int32_t subModelIndex) override;
    void _updateInstancedAttributes(const std::vector<gfx::Attribute> &attributes, scene::SubModel *subModel) override;
    void updateTransform(uint32_t stamp) override;
    void updateUBOs(uint32_t stamp) override;
    void _updateLocalDescriptors(int32_t subModelIndex, gfx::DescriptorSet *descriptorSet) override;

    // Stores the skeleton and mesh (null as null); with all three present the skinning root becomes the
    // transform node and the joint-texture info block is made once.
    void bindSkeleton(Skeleton *skeleton, Node *skinningRoot, Mesh *mesh);
    void syncAnimInfoForJS(gfx::Buffer *buffer, const Float32Array &data, const Uint8Array &dirty);
    void syncDataForJS(const std::vector<std::optional<geometry::AABB>> &boundsInfo,
                       const std::optional<geometry::AABB> &modelBound, float x, float y, float z, float w,
                       gfx::Texture *texture, const Float32Array &animInfoData);
    void setUploadedAnimForJS(bool value) { _isUploadedAnim = value; }
    void updateInstancedJointTextureInfo();
    // Marks the model bounds valid and copies the box into them; nothing for no box or no model bounds.
    void updateModelBounds(geometry::AABB *bounds);

    const BakedJointInfo &getJointMedium() const { return _jointMedium; }
    int32_t getInstancedAnimInfoIndex() const { return _instAnimInfoIdx; }
    Skeleton *getSkeleton() const { return _skeleton.get(); }
    Mesh *getMesh() const { return _mesh.get(); }
    bool isUploadedAnim() const { return _isUploadedAnim; }

private:
    BakedJointInfo _jointMedium;
    int32_t _instAnimInfoIdx{-1};
    IntrusivePtr<Skeleton> _skeleton;
    IntrusivePtr<Mesh> _mesh;
    bool _isUploadedAnim{false};
};

} // namespace qz
