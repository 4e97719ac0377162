#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

class Buffer;

class InputAssembler : public RefCounted, public GFXObject {
public:
    // What an assembler reads from: immutable once made and shared by every assembler made with the same attributes
    // and buffers (every model of one sub-mesh has an assembler of its own over the same buffers).
    struct Sources {
        // Shared by every assembler made with an equal list: a scene draws a few vertex layouts. Null when empty.
        std::shared_ptr<const std::vector<Attribute>> attributes;
        uint32_t attributesHash{0};
        std::vector<Buffer *> vertexBuffers;
        Buffer *indexBuffer{nullptr};
        Buffer *indirectBuffer{nullptr};
    };

    InputAssembler();
    ~InputAssembler() override;

    void initialize(const InputAssemblerInfo &info);
    void destroy();

    const std::vector<Attribute> &getAttributes() const;
    uint32_t getAttributesHash() const { return _sources ? _sources->attributesHash : 0; }
    const std::vector<Buffer *> &getVertexBuffers() const;
    Buffer *getIndexBuffer() const { return _sources ? _sources->indexBuffer : nullptr; }
    Buffer *getIndirectBuffer() const { return _sources ? _sources->indirectBuffer : nullptr; }
    const DrawInfo &getDrawInfo() const { return _drawInfo; }
    void setDrawInfo(const DrawInfo &info) {
        drawInfoChanged();
        _drawInfo = info;
    }
    // Counts the changes to any assembler's draw info, on any thread: while it stands, every draw info read before
    // still holds.
    static uint64_t getDrawInfoRevision() { return drawInfoRevision.load(std::memory_order_relaxed); }

    uint32_t getVertexCount() const { return _drawInfo.vertexCount; }
    void setVertexCount(uint32_t v) {
        drawInfoChanged();
        _drawInfo.vertexCount = v;
    }
    uint32_t getFirstVertex() const { return _drawInfo.firstVertex; }
    void setFirstVertex(uint32_t v) {
        drawInfoChanged();
        _drawInfo.firstVertex = v;
    }
    uint32_t getIndexCount() const { return _drawInfo.indexCount; }
    void setIndexCount(uint32_t v) {
        drawInfoChanged();
        _drawInfo.indexCount = v;
    }
    uint32_t getFirstIndex() const { return _drawInfo.firstIndex; }
    void setFirstIndex(uint32_t v) {
        drawInfoChanged();
        _drawInfo.firstIndex = v;
    }
    int32_t getVertexOffset() const { return _drawInfo.vertexOffset; }
    void setVertexOffset(int32_t v) {
        drawInfoChanged();
        _drawInfo.vertexOffset = v;
    }
    uint32_t getInstanceCount() const { return _drawInfo.instanceCount; }
    void setInstanceCount(uint32_t v) {
        drawInfoChanged();
        _drawInfo.instanceCount = v;
    }
    uint32_t getFirstInstance() const { return _drawInfo.firstInstance; }
    void setFirstInstance(uint32_t v) {
        drawInfoChanged();
        _drawInfo.firstInstance = v;
    }

protected:
    static void drawInfoChanged() { drawInfoRevision.fetch_add(1, std::memory_order_relaxed); }
    static std::shared_ptr<const Sources> sharedSources(Sources &&made);
    virtual void doInit(const InputAssemblerInfo &info) = 0;
    virtual void doDestroy() = 0;

    // First, in the room the object bases leave after their fields.
    DrawInfo _drawInfo;
    // Null before initialize and after destroy.
    std::shared_ptr<const Sources> _sources;

private:
    inline static std::atomic<uint64_t> drawInfoRevision{1};
};

} // namespace qz::gfx
