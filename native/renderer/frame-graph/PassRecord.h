#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "renderer/frame-graph/Handle.h"
#include "renderer/frame-graph/NameHandle.h"
#include "renderer/frame-graph/Resource.h"
#include "renderer/gfx-device/Records.h"

namespace qz::framegraph {

// What an execute step sees: the device objects of the versions its pass declared.
class PassResourceTable {
public:
    gfx::GFXObject *getRead(ResourceHandle handle) const { return find(reads, handle); }
    gfx::GFXObject *getWrite(ResourceHandle handle) const { return find(writes, handle); }
    template <typename R>
    typename R::DeviceObject *getRead(TypedHandle<R> handle) const {
        return static_cast<typename R::DeviceObject *>(getRead(handle.handle));
    }
    template <typename R>
    typename R::DeviceObject *getWrite(TypedHandle<R> handle) const {
        return static_cast<typename R::DeviceObject *>(getWrite(handle.handle));
    }

    std::unordered_map<ResourceHandle, gfx::GFXObject *> reads;
    std::unordered_map<ResourceHandle, gfx::GFXObject *> writes;
    // The device render pass and subpass the step records into, while its group executes.
    gfx::RenderPass *renderPass{nullptr};
    uint32_t subpass{0};

private:
    static gfx::GFXObject *find(const std::unordered_map<ResourceHandle, gfx::GFXObject *> &map, ResourceHandle h) {
        auto found = map.find(h);
        return found == map.end() ? nullptr : found->second;
    }
};

class Executable {
public:
    virtual ~Executable() = default;
    virtual void execute(const PassResourceTable &table) = 0;
};

// A pass's data record and its execute step, called with (data, table).
template <typename Data, typename Execute>
class CallbackPass final : public Executable {
public:
    explicit CallbackPass(Execute &&execute) : _execute(std::forward<Execute>(execute)) {}

    void execute(const PassResourceTable &table) override { _execute(static_cast<const Data &>(_data), table); }

    Data &getData() { return _data; }
    const Data &getData() const { return _data; }

private:
    Data _data{};
    std::decay_t<Execute> _execute;
};

enum class AttachmentUsage : uint8_t { COLOR = 0, DEPTH = 1, STENCIL = 2, DEPTH_STENCIL = 3 };

constexpr uint8_t AUTO_SLOT = 0xFF;
// Colour slots 0 to 12; depth, stencil and depth-stencil take 13, 14 and 15.
constexpr uint8_t COLOR_SLOT_COUNT = 13;

struct PassAttachmentDesc {
    AttachmentUsage usage{AttachmentUsage::COLOR};
    uint8_t slot{AUTO_SLOT};
    uint8_t writeMask{0xFF};
    gfx::LoadOp loadOp{gfx::LoadOp::DISCARD};
    gfx::Color clearColor;
    float clearDepth{1.0F};
    uint8_t clearStencil{0};
    gfx::AccessFlagBit beginAccesses{gfx::AccessFlagBit::NONE};
    gfx::AccessFlagBit endAccesses{gfx::AccessFlagBit::NONE};
};

struct PassAttachment {
    ResourceHandle handle{INVALID_RESOURCE_HANDLE};
    PassAttachmentDesc desc;
    uint8_t level{0};
    uint8_t layer{0};
    uint8_t index{0};
    gfx::StoreOp storeOp{gfx::StoreOp::DISCARD};
};

// One pass of a graph build: what it reads and writes, its render targets and what compile decided about it.
struct PassRecord {
    std::unique_ptr<Executable> executable;
    std::vector<ResourceHandle> reads;
    std::vector<ResourceHandle> writes;
    std::vector<PassAttachment> attachments;
    std::vector<VirtualResource *> requests;
    std::vector<VirtualResource *> releases;
    NameHandle name;
    int32_t refCount{0};
    PassRecord *next{nullptr};
    uint16_t usedSlotMask{0};
    uint16_t groupId{0};
    uint16_t insertPoint{0};
    bool sideEffect{false};
    bool subpass{false};
    bool subpassEnd{false};
    bool hasClearedAttachment{false};
    bool clearActionIgnorable{false};
    bool customViewport{false};
    gfx::Viewport viewport;
    gfx::Rect scissor;
};

} // namespace qz::framegraph
