// Raster passes: the viewport and render area, the device render pass and framebuffer of a pass description
// (made on the first use and cached in the resource graph), and beginning and ending them.

#include "renderer/pipeline/custom/NativeExecutorDetail.h"

#include <algorithm>
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/pipeline/custom/NativeDispatcher.h"

namespace qz::render {

namespace {

constexpr const char *kUnitPath = "renderer/pipeline/custom/NativeRenderPasses";

gfx::Color clearOf(const AttachmentView &view) { return view.clearColor; }

} // namespace

void RenderGraphVisitor::enterRasterPass(uint32_t v) {
    const RenderPassData &pass = get(RasterPassTag{}, v, rg);
    for (const auto &[name, view] : pass.attachments) mountByName(name);
    for (const auto &[name, views] : pass.bindingViews) mountByName(name);
    for (const SubpassViews &subpass : pass.subpassTable.subpasses) {
        for (const auto &[name, view] : subpass.attachments) mountByName(name);
        for (const auto &[name, views] : subpass.bindingViews) mountByName(name);
        for (const ResolvePair &pair : subpass.resolvePairs) mountByName(pair.target);
    }
    buildDescriptorSetsForPass(pipeline, rg, cmd, dispatcher, v);
    submitBarriers(v, true);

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

    const RenderPassCacheEntry *entry = cachedRenderPass(pass);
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
const RenderPassCacheEntry *RenderGraphVisitor::cachedRenderPass(const RenderPassData &pass) {
    uint64_t key = hashRenderPassKey(pass);
    for (auto it = resources.renderPassCache.find(key); it != resources.renderPassCache.end();
         it = resources.renderPassCache.find(++key)) {
        if (it->second.key && sameRenderPassKey(*it->second.key, pass)) return &it->second;
    }
    std::vector<std::pair<uint32_t, const AttachmentView *>> colours;
    std::pair<uint32_t, const AttachmentView *> depth{kNullId, nullptr};
    for (const auto &[name, view] : pass.attachments) {
        const uint32_t id = resourceOf(name);
        if (id == kNullId) {
            QZ_EXECUTOR_ERROR("the pass attachment %s is no resource of the pipeline", std::string(name).c_str());
            return nullptr;
        }
        if (view.attachmentType == kAttachmentDepthStencil) {
            depth = {id, &view};
        } else {
            colours.emplace_back(id, &view);
        }
    }
    std::sort(colours.begin(), colours.end(),
              [](const auto &a, const auto &b) { return a.second->slotID < b.second->slotID; });
    gfx::RenderPassInfo info;
    gfx::FramebufferInfo fbInfo;
    RenderPassCacheEntry entry;
    for (const auto &[id, view] : colours) {
        gfx::Texture *texture = resources.textureOf(id);
        if (texture == nullptr) return nullptr;
        gfx::ColorAttachment attachment;
        attachment.format = resources.descs[id].format;
        attachment.sampleCount = static_cast<gfx::SampleCount>(std::max(resources.descs[id].sampleCount, 1U));
        attachment.loadOp = static_cast<gfx::LoadOp>(view->loadOp);
        attachment.storeOp = static_cast<gfx::StoreOp>(view->storeOp);
        info.colorAttachments.push_back(attachment);
        fbInfo.colorTextures.push_back(texture);
        entry.clearColors.push_back(clearOf(*view));
    }
    gfx::SubpassInfo subpass;
    for (uint32_t i = 0; i < info.colorAttachments.size(); ++i) subpass.colors.push_back(i);
    if (depth.second != nullptr) {
        gfx::Texture *texture = resources.textureOf(depth.first);
        if (texture == nullptr) return nullptr;
        gfx::DepthStencilAttachment &ds = info.depthStencilAttachment;
        ds.format = resources.descs[depth.first].format;
        ds.sampleCount = static_cast<gfx::SampleCount>(std::max(resources.descs[depth.first].sampleCount, 1U));
        ds.depthLoadOp = ds.stencilLoadOp = static_cast<gfx::LoadOp>(depth.second->loadOp);
        ds.depthStoreOp = ds.stencilStoreOp = static_cast<gfx::StoreOp>(depth.second->storeOp);
        fbInfo.depthStencilTexture = texture;
        entry.clearDepth = depth.second->clearColor.x;
        entry.clearStencil = static_cast<uint8_t>(depth.second->clearColor.y);
        subpass.depthStencil = static_cast<uint32_t>(info.colorAttachments.size());
    }
    info.subpasses.push_back(subpass);
    entry.renderPass = device->createRenderPass(info);
    fbInfo.renderPass = entry.renderPass.get();
    entry.framebuffer = device->createFramebuffer(fbInfo);
    entry.key = std::make_shared<const RenderPassData>(pass, PmrAllocator<char>(defaultResource()));
    return &resources.renderPassCache.emplace(key, std::move(entry)).first->second;
}

void RenderGraphVisitor::leaveRasterPass() {
    if (currentRenderPass != nullptr) cmd->endRenderPass();
    submitBarriers(currentPass, false);
    currentRenderPass = nullptr;
    currentPass = kNullId;
    if (!viewportStack.empty()) viewportStack.pop_back();
    popStatistics();
}

} // namespace qz::render
