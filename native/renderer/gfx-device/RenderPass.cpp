/*
 * Copies a render pass description, computes the pass's hash from those copies and then calls the
 * backend. The hash is stored before doInit(), so the backend can already read it there.
 */
#include "renderer/gfx-device/RenderPass.h"

#include "renderer/gfx-device/Hash.h"

namespace qz::gfx {

RenderPass::RenderPass() : GFXObject(ObjectType::RENDER_PASS) {}

RenderPass::~RenderPass() = default;

uint32_t RenderPass::computeHash(const RenderPassInfo &info) { return hashRecord(info); }

void RenderPass::initialize(const RenderPassInfo &info) {
    _colorAttachments = info.colorAttachments;
    _depthStencilAttachment = info.depthStencilAttachment;
    _depthStencilResolveAttachment = info.depthStencilResolveAttachment;
    _subpasses = info.subpasses;
    _dependencies = info.dependencies;
    _hash = computeOwnHash();
    doInit(info);
}

void RenderPass::destroy() {
    // Runs before the fields are cleared, so the backend can still read the description while
    // tearing down.
    doDestroy();
    _colorAttachments.clear();
    _subpasses.clear();
    _hash = 0;
}

// The pass's own hash leaves the dependencies out, so passes differing only there share it.
uint32_t RenderPass::computeOwnHash() const {
    // The attachment count seeds the hash: no attachments give 3, two give 7.
    uint32_t h = static_cast<uint32_t>(_colorAttachments.size()) * 2U + 3U;
    for (const ColorAttachment &attachment : _colorAttachments) h = hashCombine(h, hashBytes(attachment));
    h = hashCombine(h, hashBytes(_depthStencilAttachment));
    h = hashCombine(h, hashBytes(_depthStencilResolveAttachment));
    // Subpasses are folded into a separate value starting at 0, then mixed in as one word.
    uint32_t subpasses = 0;
    for (const SubpassInfo &subpass : _subpasses) subpasses = hashCombine(subpasses, hashRecord(subpass));
    return hashCombine(h, subpasses);
}

} // namespace qz::gfx
