#pragma once

// The per-pass buffers of instanced draws. Every frame each sub-model drawn with an instancing pass appends its
// per-instance bytes to a block of the pass's buffer; sub-models with the same geometry, stride and lighting
// textures share a block and become one instanced draw. Blocks are kept for reuse until destroy, and a block sends
// its vertex buffer only the bytes that differ from what it sent before, so that a still scene uploads nothing.
// A merge that repeats, at its turn, one of the last fill's finds its slot in place, and reads the sub-model's
// instance bytes only when they changed since (SubModel::getInstanceRevision).
// Main thread only.
// Each pass owns its buffers, so they sit with the scene; the pipelines' instanced queues fill, upload and draw them.

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/core/RenderQueueRecord.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "renderer/gfx-device/Shader.h"
#include "renderer/gfx-device/Texture.h"

namespace qz::gfx {
class CommandBuffer;
class Device;
class RenderPass;
} // namespace qz::gfx

namespace qz::scene {
class Pass;
class SubModel;
} // namespace qz::scene

namespace qz::pipeline {

// One block of instances: the instance bytes, their vertex buffer and the input assembler drawing them.
struct InstancedItem {
    uint32_t capacity{0};
    IntrusivePtr<gfx::Buffer> vb;
    std::vector<uint8_t> data; // capacity x stride bytes, one stride per instance
    IntrusivePtr<gfx::InputAssembler> ia;
    uint32_t stride{0};
    IntrusivePtr<gfx::Shader> shader;
    IntrusivePtr<gfx::DescriptorSet> descriptorSet;
    IntrusivePtr<gfx::Texture> lightingMap;
    IntrusivePtr<gfx::Texture> reflectionProbeCubemap;
    IntrusivePtr<gfx::Texture> reflectionProbePlanarMap;
    uint32_t reflectionProbeType{0};
    IntrusivePtr<gfx::Texture> reflectionProbeBlendCubemap;
    gfx::DrawInfo drawInfo;
    // The sub-model geometry the block's input assembler draws from: held so that the block never draws from
    // buffers freed with their mesh.
    std::vector<IntrusivePtr<gfx::Buffer>> geometry;
    // How many leading bytes of `data` the vertex buffer holds as they stand, and the first and one past the last
    // byte written since the last upload (equal when nothing changed).
    uint32_t uploadedBytes{0};
    uint32_t dirtyBegin{0};
    uint32_t dirtyEnd{0};
};

class InstancedBuffer : public RefCounted {
public:
    static constexpr uint32_t kInitialCapacity = 32;
    static constexpr uint32_t kMaxInstancesPerBlock = 1024;
    // Local descriptor-set bindings of the light map and the reflection-probe maps.
    static constexpr uint32_t kLightmapBinding = 11;
    static constexpr uint32_t kReflectionProbeCubemapBinding = 13;
    static constexpr uint32_t kReflectionProbePlanarBinding = 14;

    explicit InstancedBuffer(const scene::Pass *pass);
    ~InstancedBuffer() override;
    InstancedBuffer(const InstancedBuffer &) = delete;
    InstancedBuffer &operator=(const InstancedBuffer &) = delete;

    // Appends the sub-model's instance bytes to the first block that can draw it, or to a new block. A sub-model
    // without instance bytes or without geometry is not drawn this way.
    void merge(scene::SubModel *subModel, uint32_t passIndex, gfx::Shader *shaderImplant = nullptr);
    // Uploads what changed in the blocks holding instances (from the first byte up to the last one changed; nothing
    // when their bytes are those uploaded before) and sets their draw counts.
    void uploadBuffers(gfx::CommandBuffer *cmdBuff);
    // Writes the instance bytes of each sub-model merged since the last clear that changed since its merge into the
    // slot it took, as a merge at its turn would, marking them to be uploaded. For a buffer whose merges since its
    // last clear are those of a fill kept since (its change count unchanged): the instances stay the same ones, so
    // the count does not change. False when a sub-model's bytes no longer have its block's stride: a merge must
    // find it another block. A destroyed sub-model changes the draw state, which a kept fill checks first.
    bool rewriteChangedInstances();
    // Every block's instance count becomes 0; blocks and device objects stay.
    void clear();
    // One offset per dynamic binding of the local set: the list grows with zeros up to the index. An index past
    // the set's bindings is refused with a warning (it would make the list as long as the index says).
    static constexpr uint32_t kMaxDynamicOffsets = 16;
    void setDynamicOffset(uint32_t idx, uint32_t value);
    // Destroys every block's vertex buffer and input assembler and forgets the blocks.
    void destroy();

    std::vector<InstancedItem> &getInstances() { return _instances; }
    const std::vector<InstancedItem> &getInstances() const { return _instances; }
    const RenderPass &getSortRender() const { return _sortRender; }
    const scene::Pass *getPass() const { return _pass; }
    void setPass(const scene::Pass *pass) { _pass = pass; }
    bool hasPendingModels() const { return _hasPendingModels; }
    // A count of the merges, clears and destroys the buffer went through: equal counts, the same instances.
    uint64_t getChangeCount() const { return _changes; }
    const std::vector<uint32_t> &dynamicOffsets() const { return _dynamicOffsets; }
    gfx::Device *getDevice() const { return _device; }

private:
    // Index of the block that takes a sub-model with these values, or -1.
    int32_t findBlock(const gfx::InputAssembler *sourceIA, uint32_t stride, const gfx::Texture *lightmap,
                      uint32_t probeType, const gfx::Texture *cubemap, const gfx::Texture *planarMap,
                      size_t key) const;
    // Writes one instance's bytes into a block's slot, marking them to be uploaded only when they differ.
    static void writeInstance(InstancedItem &item, uint32_t slot, const uint8_t *instance);
    // Appends a new block holding the sub-model's instance bytes; returns its index.
    uint32_t addBlock(scene::SubModel *subModel, const uint8_t *instance, uint32_t stride, size_t key);

    // One merge of the last fill: of what, and the block and slot its bytes took.
    struct Merged {
        const scene::SubModel *subModel;
        uint32_t passIndex;
        const gfx::Shader *shaderImplant;
        const gfx::InputAssembler *sourceIA;
        uint32_t block;
        uint32_t slot;
    };
    // The instance revision a merge copied its sub-model's bytes at, and the sub-model's cell holding its revision
    // as it changes (SubModel::takeInstanceCell; null without one).
    struct Copied {
        const std::atomic<uint64_t> *cell;
        uint64_t revision;
    };
    // Whether the merge at this turn repeats `merged` (its instance bytes aside) into a block that stands as it did
    // then.
    bool repeats(const Merged &merged, const scene::SubModel *subModel, uint32_t passIndex,
                 const gfx::Shader *shaderImplant, const gfx::InputAssembler *sourceIA) const;

    // The blocks by a hash of what decides whether a sub-model may join them (geometry, stride, lighting
    // textures), each list in block order: a merge compares only the blocks of its hash.
    std::unordered_map<size_t, std::vector<uint32_t>> _blocksByKey;
    std::vector<InstancedItem> _instances;
    RenderPass _sortRender;
    const scene::Pass *_pass{nullptr};
    bool _hasPendingModels{false};
    uint64_t _changes{0};
    // The merges since the last clear, in turn (those of the fill before, past the turn reached).
    std::vector<Merged> _merged;
    // One per merge of `_merged`, apart so that a kept fill looking for the changed ones reads only these.
    std::vector<Copied> _copied;
    size_t _turn{0};
    std::vector<uint32_t> _dynamicOffsets;
    gfx::Device *_device{nullptr};
};

} // namespace qz::pipeline
