#pragma once

// Recorded commands: small records taken from pools, collected per kind in a package and replayed in recording
// order. Records hold plain pointers to GPU records and to the caller's data; nothing is copied.

#include <cstdint>
#include <memory>
#include <vector>

#include "renderer/gfx-device/Records.h"
#include "renderer/gfx-gles3/GLES3Commands.h"
#include "renderer/gfx-gles3/GLES3GPUObjects.h"

namespace qz::gfx {

// The kinds of recorded command that carry a record, in one X-list so that the command types, package, allocator,
// merge and replay cannot disagree about them. X(type, record, the package's list of such records)
#define QZ_GLES3_CMD_KINDS(X)                                  \
    X(BEGIN_RENDER_PASS, GLES3CmdBeginRenderPass, beginRenderPassCmds) \
    X(BIND_STATES, GLES3CmdBindStates, bindStatesCmds)         \
    X(DRAW, GLES3CmdDraw, drawCmds)                            \
    X(DISPATCH, GLES3CmdDispatch, dispatchCmds)                \
    X(BARRIER, GLES3CmdBarrier, barrierCmds)                   \
    X(UPDATE_BUFFER, GLES3CmdUpdateBuffer, updateBufferCmds)   \
    X(COPY_BUFFER_TO_TEXTURE, GLES3CmdCopyBufferToTexture, copyBufferToTextureCmds) \
    X(BLIT_TEXTURE, GLES3CmdBlitTexture, blitTextureCmds)      \
    X(QUERY, GLES3CmdQuery, queryCmds)

enum class GLES3CmdType : uint8_t {
#define QZ_GLES3_CMD_TYPE(kind, Record, list) kind,
    QZ_GLES3_CMD_KINDS(QZ_GLES3_CMD_TYPE)
#undef QZ_GLES3_CMD_TYPE
    END_RENDER_PASS, // carries no record
    NEXT_SUBPASS,    // carries no record
    COUNT,
};

class GLES3CmdPoolBase;

struct GLESCmd {
    explicit GLESCmd(GLES3CmdType t) : type(t) {}
    virtual ~GLESCmd() = default;
    virtual void clear() {}

    GLES3CmdType type;
    uint32_t refCount{0};
    // The pool the record was made by, and goes back to: a record merged into another command buffer's package
    // is released by that buffer, but belongs to its own pool's free stack, sized for the records it made.
    GLES3CmdPoolBase *pool{nullptr};
};

struct GLES3CmdBeginRenderPass final : GLESCmd {
    GLES3CmdBeginRenderPass() : GLESCmd(GLES3CmdType::BEGIN_RENDER_PASS) {}
    void clear() override { gpuRenderPass = nullptr, gpuFBO = nullptr; }
    GLES3GPURenderPass *gpuRenderPass{nullptr};
    GLES3GPUFramebuffer *gpuFBO{nullptr};
    Rect renderArea;
    Color clearColors[4];
    float clearDepth{1.0F};
    uint32_t clearStencil{0};
    uint32_t subpassIdx{0};
    // Issues the recorded command through the command functions.
    void replay(GLES3Device *device) const;
};

struct GLES3CmdBindStates final : GLESCmd {
    GLES3CmdBindStates() : GLESCmd(GLES3CmdType::BIND_STATES) {}
    void clear() override {
        gpuPipelineState = nullptr;
        gpuInputAssembler = nullptr;
        gpuDescriptorSets.clear();
        dynamicOffsets.clear();
    }
    GLES3GPUPipelineState *gpuPipelineState{nullptr};
    GLES3GPUInputAssembler *gpuInputAssembler{nullptr};
    std::vector<GLES3GPUDescriptorSet *> gpuDescriptorSets;
    std::vector<uint32_t> dynamicOffsets;
    DynamicStates dynamicStates;
    // Issues the recorded command through the command functions.
    void replay(GLES3Device *device) const;
};

struct GLES3CmdDraw final : GLESCmd {
    GLES3CmdDraw() : GLESCmd(GLES3CmdType::DRAW) {}
    DrawInfo drawInfo;
    // Issues the recorded command through the command functions.
    void replay(GLES3Device *device) const;
};

struct GLES3CmdDispatch final : GLESCmd {
    GLES3CmdDispatch() : GLESCmd(GLES3CmdType::DISPATCH) {}
    void clear() override {
        indirectBuffer = nullptr;
        dispatchInfo.indirectOffset = 0;
    }
    DispatchInfo dispatchInfo;
    GLES3GPUBuffer *indirectBuffer{nullptr};
    // Issues the recorded command through the command functions.
    void replay(GLES3Device *device) const;
};

struct GLES3CmdBarrier final : GLESCmd {
    GLES3CmdBarrier() : GLESCmd(GLES3CmdType::BARRIER) {}
    void clear() override { barriers = elementBarriers = 0; }
    uint32_t barriers{0};
    uint32_t elementBarriers{0};
    // Issues the recorded command through the command functions.
    void replay(GLES3Device *device) const;
};

struct GLES3CmdUpdateBuffer final : GLESCmd {
    GLES3CmdUpdateBuffer() : GLESCmd(GLES3CmdType::UPDATE_BUFFER) {}
    void clear() override {
        gpuBuffer = nullptr;
        buffer = nullptr;
    }
    GLES3GPUBuffer *gpuBuffer{nullptr};
    const uint8_t *buffer{nullptr};
    uint32_t size{0};
    uint32_t offset{0};
    // Issues the recorded command through the command functions.
    void replay(GLES3Device *device) const;
};

struct GLES3CmdCopyBufferToTexture final : GLESCmd {
    GLES3CmdCopyBufferToTexture() : GLESCmd(GLES3CmdType::COPY_BUFFER_TO_TEXTURE) {}
    void clear() override {
        gpuTexture = nullptr;
        regions = nullptr;
        count = 0;
        buffers = nullptr;
    }
    GLES3GPUTexture *gpuTexture{nullptr};
    const BufferTextureCopy *regions{nullptr};
    uint32_t count{0};
    const uint8_t *const *buffers{nullptr};
    // Issues the recorded command through the command functions.
    void replay(GLES3Device *device) const;
};

struct GLES3CmdBlitTexture final : GLESCmd {
    GLES3CmdBlitTexture() : GLESCmd(GLES3CmdType::BLIT_TEXTURE) {}
    void clear() override {
        gpuTextureSrcView = gpuTextureDstView = nullptr;
        regions = nullptr;
        count = 0;
    }
    GLES3GPUTextureView *gpuTextureSrcView{nullptr};
    GLES3GPUTextureView *gpuTextureDstView{nullptr};
    const TextureBlit *regions{nullptr};
    uint32_t count{0};
    Filter filter{Filter::POINT};
    // Issues the recorded command through the command functions.
    void replay(GLES3Device *device) const;
};

struct GLES3CmdQuery final : GLESCmd {
    GLES3CmdQuery() : GLESCmd(GLES3CmdType::QUERY) {}
    void clear() override {
        queryPool = nullptr;
        type = GLES3QueryType::BEGIN;
        id = 0;
    }
    GLES3QueryPool *queryPool{nullptr};
    GLES3QueryType type{GLES3QueryType::BEGIN};
    uint32_t id{0};
    // Issues the recorded command through the command functions.
    void replay(GLES3Device *device) const;
};

class GLES3CmdAllocator;

struct GLES3CmdPackage {
    std::vector<GLES3CmdType> cmds;
#define QZ_GLES3_PACKAGE_LIST(kind, Record, list) std::vector<Record *> list;
    QZ_GLES3_CMD_KINDS(QZ_GLES3_PACKAGE_LIST)
#undef QZ_GLES3_PACKAGE_LIST
    // The allocators of the records merged in from other buffers: they live while the package holds their
    // records, also when the buffer that made them is destroyed first.
    std::vector<std::shared_ptr<GLES3CmdAllocator>> lenders;
};

class GLES3CmdPoolBase {
public:
    virtual ~GLES3CmdPoolBase() = default;
    // A record whose last holder let go; it rejoins the free stack at the next release.
    void retire(GLESCmd *cmd) { freed.push_back(cmd); }
    virtual void release() = 0;

    uint32_t size{0};     // records this pool has made
    int32_t freeIdx{-1};  // top of the free stack
    std::vector<GLESCmd *> freed;
};

template <typename T>
class GLES3CmdPool final : public GLES3CmdPoolBase {
public:
    GLES3CmdPool() { grow(1); }
    ~GLES3CmdPool() override = default;

    T *alloc() {
        if (freeIdx < 0) grow(size);
        T *cmd = _frees[static_cast<size_t>(freeIdx)];
        _frees[static_cast<size_t>(freeIdx--)] = nullptr;
        ++cmd->refCount;
        return cmd;
    }

    void release() override {
        for (GLESCmd *cmd : freed) {
            cmd->clear();
            _frees[static_cast<size_t>(++freeIdx)] = static_cast<T *>(cmd);
        }
        freed.clear();
    }

private:
    // Makes `count` records; the free stack always has room for every record made.
    void grow(uint32_t count) {
        std::vector<T *> frees(size + count, nullptr);
        for (uint32_t i = 0; i < count; ++i) {
            _all.push_back(std::make_unique<T>());
            _all.back()->pool = this;
            frees[i] = _all.back().get();
        }
        for (int32_t i = 0; i <= freeIdx; ++i) frees[count + static_cast<uint32_t>(i)] = _frees[static_cast<size_t>(i)];
        freeIdx += static_cast<int32_t>(count);
        _frees = std::move(frees);
        size += count;
    }

    std::vector<T *> _frees;
    std::vector<std::unique_ptr<T>> _all;
};

class GLES3CmdAllocator {
public:
#define QZ_GLES3_POOL(kind, Record, list) GLES3CmdPool<Record> list##Pool;
    QZ_GLES3_CMD_KINDS(QZ_GLES3_POOL)
#undef QZ_GLES3_POOL

    // Drops the package's hold on its records and empties it; records nobody holds go back to their own pools.
    void clearCmds(GLES3CmdPackage *package);
    // Returns the retired records of this allocator's pools to their free stacks.
    void releaseCmds();
};

// Replays a package through the command functions, in recording order.
void gles3ExecuteCommands(GLES3Device *device, GLES3CmdPackage *package);

} // namespace qz::gfx
