// Raster passes: the viewport and render area, the device render pass and framebuffer of a pass description
// (made on the first use and cached in the resource graph), and beginning and ending them.

#include "renderer/pipeline/custom/NativeExecutorDetail.h"

#include <algorithm>
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Formats.h"
#include "renderer/pipeline/custom/NativeDispatcher.h"

namespace qz::render {

namespace {

constexpr const char *kUnitPath = "renderer/pipeline/custom/NativeRenderPasses";
constexpr uint32_t kClearDepth = 2;
constexpr uint32_t kClearStencil = 4;

// A depth-stencil view that clears only one of its planes loads the other: its depth and its stencil then begin
// the pass with load operations of their own.
void keepUnclearedPlanes(const RenderPassData &pass, gfx::RenderPassInfo &info) {
    gfx::DepthStencilAttachment &ds = info.depthStencilAttachment;
    if (ds.format == gfx::Format::UNKNOWN) return;
    for (const auto &[name, view] : pass.attachments) {
        if (view.attachmentType != kAttachmentDepthStencil || view.loadOp != static_cast<uint32_t>(gfx::LoadOp::CLEAR)) {
            continue;
        }
        const uint32_t planes = view.clearFlags & (kClearDepth | kClearStencil);
        if (planes == 0 || planes == (kClearDepth | kClearStencil)) continue;
        if ((planes & kClearDepth) == 0 && ds.depthLoadOp == gfx::LoadOp::CLEAR) ds.depthLoadOp = gfx::LoadOp::LOAD;
        if ((planes & kClearStencil) == 0 && ds.stencilLoadOp == gfx::LoadOp::CLEAR) {
            ds.stencilLoadOp = gfx::LoadOp::LOAD;
        }
    }
}

} // namespace

// A pass rendering to a resource in a role its format cannot take (a colour target of a depth format, a depth-stencil
// of a colour format: a name declared again as the other kind, or with another format) gets no framebuffer the
// device could complete. Names the pass and the resource; false for such a pass.
bool RenderGraphVisitor::attachmentsFitTheirFormats(uint32_t v, const RenderPassData &pass) const {
    const auto fits = [&](const PmrString &name, const AttachmentView &view) {
        const uint32_t r = resourceOf(std::string_view(name.data(), name.size()));
        if (r == kNullId || r >= resources.descs.size()) return true;
        const gfx::FormatInfo &info = gfx::getFormatInfo(resources.descs[r].format);
        const bool depth = info.hasDepth || info.hasStencil;
        const bool wantsDepth = view.attachmentType == kAttachmentDepthStencil;
        if (depth == wantsDepth) return true;
        QZ_UNIT_ERROR("the pass %s renders to %s as a %s, but %s has the format of a %s: the pass is skipped",
                      std::string(rg.names[v]).c_str(), name.c_str(), wantsDepth ? "depth-stencil" : "colour target",
                      name.c_str(), depth ? "depth-stencil" : "colour target");
        return false;
    };
    for (const auto &[name, view] : pass.attachments) {
        if (!fits(name, view)) return false;
    }
    for (const SubpassViews &subpass : pass.subpassTable.subpasses) {
        for (const auto &[name, view] : subpass.attachments) {
            if (!fits(name, view)) return false;
        }
    }
    return true;
}

// The render-pass begin step: the pass's render pass and framebuffer begun over its render area, its viewport
// set and pushed, its pass-rate set bound.
void RenderGraphVisitor::beginRasterPass(uint32_t v) {
    const RenderPassData &pass = get(RasterPassTag{}, v, rg);
    gfx::Viewport viewport = pass.viewport;
    if (viewport.width == 0 && viewport.height == 0) {
        viewport.width = pass.width;
        viewport.height = pass.height;
    }
    gfx::Rect area;
    area.x = std::max(viewport.left, 0);
    area.y = std::max(viewport.top, 0);
    area.width = std::min(pass.width - static_cast<uint32_t>(area.x), viewport.width);
    area.height = std::min(pass.height - static_cast<uint32_t>(area.y), viewport.height);
    currentPass = v;

    const RenderPassCacheEntry *entry = cachedRenderPass(v, pass);
    if (entry == nullptr) {
        pushStatistics(pass.showStatistics);
        viewportStack.emplace_back();
        return;
    }
    cmd->beginRenderPass(entry->renderPass.get(), entry->framebuffer.get(), area, entry->clearColors.data(),
                         entry->clearDepth, entry->clearStencil, nullptr, 0);
    currentRenderPass = entry->renderPass.get();
    cmd->setViewport(viewport);
    cmd->setScissor(area);
    viewportStack.emplace_back(viewport);
    bindPassSet(v);
    pushStatistics(pass.showStatistics);
}

// The cached render pass and framebuffer of the description, made on the first use; null when an
// attachment has no texture to render to.
const RenderPassCacheEntry *RenderGraphVisitor::cachedRenderPass(uint32_t v, const RenderPassData &pass) {
    uint64_t key = hashRenderPassKey(pass);
    for (auto it = resources.renderPassCache.find(key); it != resources.renderPassCache.end();
         it = resources.renderPassCache.find(++key)) {
        if (it->second.key && sameRenderPassKey(*it->second.key, pass)) return &it->second;
    }
    if (dispatcher == nullptr || !attachmentsFitTheirFormats(v, pass)) return nullptr;
    RasterPassBeginInfo begin = dispatcher->buildRasterPassBeginInfo(v, resources);
    for (const gfx::Texture *texture : begin.framebufferInfo.colorTextures) {
        if (texture == nullptr) return nullptr;
    }
    const gfx::DepthStencilAttachment &ds = begin.renderPassInfo.depthStencilAttachment;
    if (ds.format != gfx::Format::UNKNOWN && begin.framebufferInfo.depthStencilTexture == nullptr) return nullptr;
    keepUnclearedPlanes(pass, begin.renderPassInfo);
    RenderPassCacheEntry entry;
    entry.clearColors = std::move(begin.clearColors);
    entry.clearDepth = begin.clearDepth;
    entry.clearStencil = begin.clearStencil;
    entry.renderPass = device->createRenderPass(begin.renderPassInfo);
    begin.framebufferInfo.renderPass = entry.renderPass.get();
    entry.framebuffer = device->createFramebuffer(begin.framebufferInfo);
    entry.key = std::make_shared<const RenderPassData>(pass, PmrAllocator<char>(defaultResource()));
    return &resources.renderPassCache.emplace(key, std::move(entry)).first->second;
}

void RenderGraphVisitor::endRasterPass() {
    if (currentRenderPass != nullptr) cmd->endRenderPass();
    currentRenderPass = nullptr;
    currentPass = kNullId;
    if (!viewportStack.empty()) viewportStack.pop_back();
    popStatistics();
}

} // namespace qz::render
