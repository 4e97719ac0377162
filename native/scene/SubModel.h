#pragma once

// One drawable part of a model: a rendering sub-mesh drawn with the passes of one material. It owns the input
// assembler built from the sub-mesh, the local (per-draw) descriptor set made from the first pass's local layout,
// the world-bound set of the occlusion-query pass (while the pipeline runs occlusion queries), one shader variant
// per pass under its macro patches, and the per-instance attribute block the instancing copies into its instance
// buffers. The owning model binds its uniform buffers and textures into the sets; the sub-model binds nothing.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "3d/misc/Buffer.h"
#include "base/MacroRecord.h"
#include "base/RefCounted.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/core/SceneRevisions.h"
#include "renderer/gfx-device/Records.h"

namespace qz {
class Mat4;
class RenderingSubMesh;
namespace gfx {
class DescriptorSet;
class Device;
class InputAssembler;
class Shader;
} // namespace gfx
} // namespace qz

namespace qz::scene {

class Model;
class Pass;

// Per-instance data: one byte buffer, one typed view into it per instanced attribute, and those attributes.
struct IInstancedAttributeBlock {
    Uint8Array buffer;
    std::vector<TypedArray> views;
    std::vector<gfx::Attribute> attributes;
};

class SubModel : public RefCounted {
public:
    using PassList = std::vector<IntrusivePtr<Pass>>;
    static constexpr uint32_t kMaxPasses = 8;
    static constexpr uint32_t kDefaultPriority = 128;

    SubModel();
    ~SubModel() override;
    SubModel(const SubModel &) = delete;
    SubModel &operator=(const SubModel &) = delete;

    void initialize(RenderingSubMesh *subMesh, const std::shared_ptr<PassList> &passes,
                    const std::vector<IMacroPatch> &patches);
    void destroy();
    void update();
    // Starts fetching the fields update() reads.
    void prefetchUpdateState() const {
        __builtin_prefetch(&_passes);
        __builtin_prefetch(&_setsUpdatedAt);
    }

    void onPipelineStateChanged();
    void onMacroPatchesStateChanged(const std::vector<IMacroPatch> &patches);
    void onGeometryChanged();

    const std::shared_ptr<PassList> &getPasses() const { return _passes; }
    void setPasses(const std::shared_ptr<PassList> &passes);
    RenderingSubMesh *getSubMesh() const { return _subMesh.get(); }
    void setSubMesh(RenderingSubMesh *subMesh);
    Pass *getPass(uint32_t index) const;
    gfx::Shader *getShader(uint32_t index) const;

    void setInstancedAttribute(const std::string &name, const TypedArray &value);
    void buildInstancedAttributeBlock(const std::vector<gfx::Attribute> &attributes);
    void writeInstancedWorldMatrix(const Mat4 &m, int32_t index);
    void writeInstancedSH(const Float32Array &data, int32_t index);
    int32_t getInstancedAttributeIndex(const std::string &name) const;
    // The block handed out writable counts as changed: whoever takes it may write its bytes. A sub-model without
    // instanced attributes holds no block: the writable form makes an empty one, the other reads a shared empty one.
    IInstancedAttributeBlock &getInstancedAttributeBlock();
    const IInstancedAttributeBlock &getInstancedAttributeBlock() const;
    // A number that changes whenever the instance bytes may have changed; no two sub-models ever share one.
    uint64_t getInstanceRevision() const { return _instanceRevision; }
    // The sub-model's cell, which holds its instance revision as it changes: the cells of sub-models lie side by
    // side, so that a kept fill reads those of thousands of merged sub-models without visiting each. Taken at the
    // first call and given back when the sub-model is destroyed (the cell then holds another's revision, or none);
    // null when every cell is taken.
    const std::atomic<uint64_t> *takeInstanceCell();
    int32_t getWorldMatrixAttributeIndex() const { return _worldMatrixAttributeIndex; }
    int32_t getSHAttributeIndex() const { return _shAttributeIndex; }

    uint32_t getPriority() const { return _priority; }
    void setPriority(uint32_t priority);
    gfx::InputAssembler *getInputAssembler() const { return _inputAssembler.get(); }
    void setInputAssembler(gfx::InputAssembler *ia);
    gfx::DescriptorSet *getDescriptorSet() const { return _descriptorSet.get(); }
    void setDescriptorSet(gfx::DescriptorSet *set);
    gfx::DescriptorSet *getWorldBoundDescriptorSet() const { return _worldBoundDescriptorSet.get(); }
    // Makes the world-bound set from the occlusion-query pass's local layout, unless there is one or no such pass.
    void initWorldBoundDescriptorSet();
    void setWorldBoundDescriptorSet(gfx::DescriptorSet *set);
    const std::vector<IntrusivePtr<gfx::Shader>> &getShaders() const { return _shaders; }
    void setShaders(const std::vector<IntrusivePtr<gfx::Shader>> &shaders);
    const std::vector<IMacroPatch> &getPatches() const;
    Model *getOwner() const { return _owner; }
    void setOwner(Model *owner) { _owner = owner; }
    uint32_t getReflectionProbeType() const { return _reflectionProbeType; }
    void setReflectionProbeType(uint32_t type);
    int32_t getId() const { return _id; }

private:
    void refreshShaders();
    void recompilePasses();
    // The float view at `index` and the two after it, or false with an ERROR line naming `what`.
    bool floatViews(int32_t index, const char *what, Float32Array *out[3]);
    void touchInstanceBytes();

    // The root's device once an initialisation found one (null before).
    gfx::Device *device() const;

    // The small fields first: they fill the room the counted base leaves after its count.
    uint32_t _priority{kDefaultPriority};
    int32_t _id{0};
    int16_t _worldMatrixAttributeIndex{-1}; // instanced attributes are a few vertex attributes
    int16_t _shAttributeIndex{-1};
    uint32_t _reflectionProbeType{0};
    bool _deviceFound{false}; // an initialisation found the root's device
    Model *_owner{nullptr};
    IntrusivePtr<gfx::InputAssembler> _inputAssembler;
    IntrusivePtr<gfx::DescriptorSet> _descriptorSet;
    IntrusivePtr<gfx::DescriptorSet> _worldBoundDescriptorSet;
    IntrusivePtr<RenderingSubMesh> _subMesh;
    std::unique_ptr<IInstancedAttributeBlock> _instancedAttributeBlock;
    uint64_t _instanceRevision{0};
    uint32_t _instanceCell{0}; // the number of its cell of instance revisions (from 1), 0 for none
    // The pipeline's macros the shaders were last compiled under: one copy for every sub-model that saw the same.
    std::shared_ptr<const MacroRecord> _pipelinePatches;
    // Sorted by name. Most sub-models of a scene carry one of a few lists, so equal lists are shared, not copied.
    std::shared_ptr<const std::vector<IMacroPatch>> _patches;
    std::vector<IntrusivePtr<gfx::Shader>> _shaders;
    std::shared_ptr<PassList> _passes;
    // The descriptor sets' bind revision (gfx::DescriptorSet::getBindRevision) when both sets were last updated;
    // 0 until they are, and again whenever either is replaced.
    uint64_t _setsUpdatedAt{0};
};

} // namespace qz::scene
