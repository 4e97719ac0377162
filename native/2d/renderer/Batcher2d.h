#pragma once

// Turns the 2D part of the scene into draw batches once a frame: walks the nodes below the registered root
// nodes, writes world-space vertices, colours and indices into the shared mesh buffers, merges consecutive
// draws that can be drawn together, opens and closes stencil levels for masks, and hands the batches to the
// render scenes. The root owns the one batcher. Main thread only.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "2d/renderer/Render2dTypes.h"
#include "base/RefCounted.h"
#include "scene/RootBatcher.h"

namespace qz {

class Material;
class Node;
class RenderDrawInfo;
class RenderEntity;
class RenderingSubMesh;
class Root;
class StencilManager;
class UIMeshBuffer;
enum class StencilStage : uint8_t;

namespace gfx {
class DescriptorSet;
class DescriptorSetLayout;
class Device;
class Sampler;
class Texture;
} // namespace gfx

namespace scene {
class DrawBatch2D;
class Model;
} // namespace scene

class Batcher2d final : public RootBatcher {
public:
    static constexpr uint32_t BATCH_POOL_STEP = 10;

    Batcher2d();
    explicit Batcher2d(Root *root);
    ~Batcher2d() override;
    Batcher2d(const Batcher2d &) = delete;
    Batcher2d &operator=(const Batcher2d &) = delete;

    bool initialize();

    void syncRootNodesToNative(std::vector<Node *> &&rootNodes);
    void syncMeshBuffersToNative(uint16_t accId, std::vector<UIMeshBuffer *> &&buffers);

    void update() override;
    void uploadBuffers() override;
    void reset() override;

    void handlePostRender(RenderEntity *entity);
    static void setSorting2DCount(int32_t count) { sorting2DCount = count; }
    static int32_t getSorting2DCount() { return sorting2DCount; }
    void releaseDescriptorSetCache(gfx::Texture *texture, gfx::Sampler *sampler);

    // "a_position" RGB32F, "a_texCoord" RG32F, "a_color" RGBA32F: the layout of Render2dLayout.
    static const std::vector<gfx::Attribute> &defaultAttributes();
    const std::vector<gfx::Attribute> &getDefaultAttribute() const { return defaultAttributes(); }
    // Null for an accessor id or buffer id that names no buffer.
    UIMeshBuffer *getMeshBuffer(uint16_t accId, uint16_t bufferId);

    // ---- what the frame made, for the pipelines and for inspection ----
    const std::vector<scene::DrawBatch2D *> &getBatches() const { return _batches; }
    size_t getFreeBatchCount() const { return static_cast<size_t>(_freeIndex + 1); }
    size_t getPooledBatchCount() const { return _batchCount; }
    size_t getDescriptorSetCacheSize() const { return _descriptorSetCache.size(); }
    bool isInitialized() const { return _isInit; }

private:
    void walk(Node *node, float parentOpacity, bool parentColorDirty);
    void processEntity(RenderEntity *entity, Node *node);
    void processComponent(RenderEntity *entity, RenderDrawInfo *drawInfo, Node *node);
    void processModel(RenderEntity *entity, RenderDrawInfo *drawInfo, Node *node);
    void processMiddleware(RenderEntity *entity, RenderDrawInfo *drawInfo, Node *node);
    void writeVertices(RenderEntity *entity, RenderDrawInfo *drawInfo, Node *node);
    void flushSortedEntities();
    void generateBatch(RenderEntity *entity, RenderDrawInfo *drawInfo);
    void generateMiddlewareBatch(RenderEntity *entity, RenderDrawInfo *drawInfo);
    void finishBatch(scene::DrawBatch2D *batch, Material *material, StencilStage stage, RenderEntity *entity,
                     RenderDrawInfo *drawInfo);
    void resetRenderStates();
    // Opens a stencil level for a mask entity; false when every stencil bit is in use.
    bool pushMask(RenderEntity *entity);
    void closeMaskLevels(RenderEntity *entity);
    void createClearModel();
    void appendModelBatches(scene::Model *model, Material *material, Node *node, StencilStage stage);
    StencilStage stageForDraw(RenderEntity *entity);

    scene::DrawBatch2D *allocateBatch();
    void freeBatch(scene::DrawBatch2D *batch);
    gfx::DescriptorSet *getDescriptorSet(gfx::Texture *texture, gfx::Sampler *sampler,
                                         gfx::DescriptorSetLayout *layout);
    static uint32_t descriptorSetKey(gfx::Texture *texture, gfx::Sampler *sampler);
    gfx::Device *device();
    uint32_t frameStamp() const;

    bool _isInit{false};
    StencilManager *_stencilManager{nullptr};
    Root *_root{nullptr};
    gfx::Device *_device{nullptr};
    std::vector<Node *> _rootNodes;
    std::vector<scene::DrawBatch2D *> _batches;
    std::vector<scene::DrawBatch2D *> _freeBatches;
    int32_t _freeIndex{-1};
    size_t _batchCount{0};
    std::vector<RenderEntity *> _pendingEntities;

    RenderEntity *_currEntity{nullptr};
    RenderDrawInfo *_currDrawInfo{nullptr};
    UIMeshBuffer *_currMeshBuffer{nullptr};
    uint32_t _indexStart{0};
    uint32_t _currIndexCount{0};
    uint32_t _currHash{0};
    uint32_t _currLayer{0};
    StencilStage _currStencilStage{};
    Material *_currMaterial{nullptr};
    gfx::Texture *_currTexture{nullptr};
    gfx::Sampler *_currSampler{nullptr};
    uint32_t _currSamplerHash{0};

    std::vector<RenderDrawInfo *> _meshRenderDrawInfos;
    std::unordered_map<uint32_t, IntrusivePtr<gfx::DescriptorSet>> _descriptorSetCache;
    std::unordered_map<uint16_t, std::vector<UIMeshBuffer *>> _meshBuffersMap;

    IntrusivePtr<scene::Model> _maskClearModel;
    IntrusivePtr<Material> _maskClearMaterial;
    IntrusivePtr<RenderingSubMesh> _maskClearSubMesh;
    bool _maskClearMade{false};

    static inline int32_t sorting2DCount = 0;
};

} // namespace qz
