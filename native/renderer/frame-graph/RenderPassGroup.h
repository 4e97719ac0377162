#pragma once

#include <cstdint>
#include <vector>

#include "renderer/frame-graph/PassRecord.h"
#include "renderer/gfx-device/Device.h"

namespace qz::framegraph {

class FrameGraph;

struct SubpassEntry {
    Executable *executable{nullptr};
    bool customViewport{false};
    gfx::Viewport viewport;
    gfx::Rect scissor;
};

struct GroupSubpass {
    gfx::SubpassInfo desc;
    std::vector<SubpassEntry> entries;
};

struct GroupAttachment {
    PassAttachment attachment;
    gfx::Texture *renderTarget{nullptr};
};

// One device render pass made of the chains of one group number, each chain a subpass; a group without
// attachments begins no render pass and only runs its passes (compute passes).
class RenderPassGroup {
public:
    // Built by compile while the group's transient resources are held.
    RenderPassGroup(const FrameGraph &graph, const std::vector<PassRecord *> &heads);

    void execute(gfx::CommandBuffer *cmdBuffer);

    const std::vector<GroupSubpass> &getSubpasses() const { return _subpasses; }
    const std::vector<GroupAttachment> &getAttachments() const { return _attachments; }
    const PassResourceTable &getTable() const { return _table; }
    uint16_t getUsedSlotMask() const { return _usedSlotMask; }
    const gfx::Viewport &getViewport() const { return _viewport; }
    const gfx::Rect &getScissor() const { return _scissor; }

private:
    void addAttachment(const FrameGraph &graph, std::vector<PassAttachment> &list, const PassAttachment &attachment,
                       GroupSubpass &subpass);
    void begin(gfx::CommandBuffer *cmdBuffer);
    void end(gfx::CommandBuffer *cmdBuffer);

    std::vector<GroupSubpass> _subpasses;
    std::vector<GroupAttachment> _attachments;
    uint16_t _usedSlotMask{0};
    PassResourceTable _table;
    gfx::Viewport _viewport;
    gfx::Rect _scissor;
    gfx::Viewport _currentViewport;
    gfx::Rect _currentScissor;
    gfx::RenderPassInfo _renderPassInfo;
    gfx::RenderPass *_renderPass{nullptr};
    gfx::FramebufferInfo _framebufferInfo;
    gfx::Framebuffer *_framebuffer{nullptr};
};

} // namespace qz::framegraph
