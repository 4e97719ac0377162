/*
 * Turns render pass descriptions into attachment slot tables, and those tables into GL
 * framebuffers with an optional second framebuffer for multisample resolves. A render pass must be
 * created before its framebuffers, because they read its indices, colors and resolves. Binding a
 * view only records it along with its discard operations; the GL object is made afterwards by
 * initialize. A separate cache keeps one framebuffer per texture level, made on first request. All
 * of this shares the device's state cache, which must follow each bind and delete so that later
 * code can skip redundant binds.
 */
#include <vector>

#include "base/Log.h"
#include "renderer/gfx-gles3/GLES3Commands.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "renderer/gfx-gles3/GLES3Loader.h"

namespace qz::gfx {

namespace {

const FormatInfo &infoOf(Format format) { return getFormatInfo(format); }

// Leaves GL untouched when the name is already bound, so the cached value has to be right whenever
// this is called.
void bindDrawFramebuffer(GLES3GPUStateCache *cache, uint32_t framebuffer) {
    if (cache->glDrawFramebuffer != framebuffer) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        cache->glDrawFramebuffer = framebuffer;
    }
}

// Attaches a view to whichever framebuffer is bound for drawing, so the caller binds it first.
// Renderbuffers get their GL name and storage only here, on first attachment; a texture must
// already have its name.
void attach(GLES3GPUStateCache *cache, GLenum point, GLES3GPUTextureView *view) {
    GLES3GPUTexture *t = view->gpuTexture;
    if (t->useRenderbuffer) {
        if (t->glRenderbuffer == 0) {
            glGenRenderbuffers(1, &t->glRenderbuffer);
            // GL allocates storage for the bound renderbuffer, so the new name has to be bound
            // before gles3AllocateRenderbuffer runs.
            if (t->glRenderbuffer != cache->glRenderbuffer) {
                glBindRenderbuffer(GL_RENDERBUFFER, t->glRenderbuffer);
                cache->glRenderbuffer = t->glRenderbuffer;
            }
            gles3AllocateRenderbuffer(t);
        }
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER, t->glRenderbuffer);
    } else {
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, view->glTarget, t->glTexture, static_cast<GLint>(view->info.baseLevel));
    }
}

} // namespace

// Checks the framebuffer bound for drawing and logs why it is not complete. The default case also
// takes 0, which GL returns when the check itself fails.
bool gles3CheckFramebufferStatus() {
    GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    switch (status) {
        case GL_FRAMEBUFFER_COMPLETE: return true;
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
            QZ_LOGE_AT_SOURCE("checkFramebufferStatus() - FRAMEBUFFER_INCOMPLETE_ATTACHMENT");
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
            QZ_LOGE_AT_SOURCE("checkFramebufferStatus() - FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT");
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
            QZ_LOGE_AT_SOURCE("checkFramebufferStatus() - FRAMEBUFFER_INCOMPLETE_DIMENSIONS");
            break;
        case GL_FRAMEBUFFER_UNSUPPORTED: QZ_LOGE_AT_SOURCE("checkFramebufferStatus() - FRAMEBUFFER_UNSUPPORTED"); break;
        case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
            QZ_LOGE_AT_SOURCE("checkFramebufferStatus() - FRAMEBUFFER_INCOMPLETE_MULTISAMPLE");
            break;
        default: QZ_LOGE_AT_SOURCE("checkFramebufferStatus() - %x", status); break;
    }
    return false;
}

// ---- render passes -------------------------------------------------------------------------------------------------

void gles3CreateRenderPass(GLES3Device * /*device*/, GLES3GPURenderPass *rp) {
    // indices has one entry per colour attachment and, if the pass has a depth-stencil format, one
    // more at the end, at index colorCount. Entries start as INVALID_INDEX, which the loops below
    // read as "no slot given yet".
    const auto colorCount = static_cast<uint32_t>(rp->info.colorAttachments.size());
    const bool hasDepthStencil = rp->info.depthStencilAttachment.format != Format::UNKNOWN;
    rp->drawBuffers.assign(rp->info.subpasses.size(), {});
    rp->indices.assign(colorCount + (hasDepthStencil ? 1 : 0), INVALID_INDEX);
    rp->colors.clear();
    rp->resolves.clear();

    for (size_t s = 0; s < rp->info.subpasses.size(); ++s) {
        const SubpassInfo &sub = rp->info.subpasses[s];
        // Marks what this subpass reads, so that an attachment both read and written is not put
        // into its draw buffers twice.
        std::vector<bool> isInput(rp->indices.size() + 1, false);
        for (uint32_t input : sub.inputs) {
            if (input < isInput.size()) isInput[input] = true;
            // Inputs also take a place among the draw buffers. If subpass 0 writes colours 0 and
            // 1, and subpass 1 reads both and writes 2, the lists become {0, 1} and {0, 1, 2}.
            if (input != colorCount && input < rp->indices.size()) rp->drawBuffers[s].push_back(rp->indices[input]);
        }
        for (uint32_t color : sub.colors) {
            if (color >= rp->indices.size()) continue;
            // Slots are handed out in order of first use over all subpasses, and an attachment
            // keeps its slot when later subpasses write it again. The slot can therefore differ
            // from the attachment index: if attachment 2 is used first, it gets slot 0.
            if (rp->indices[color] == INVALID_INDEX) {
                rp->indices[color] = static_cast<uint32_t>(rp->colors.size());
                rp->colors.push_back(color);
            }
            if (!isInput[color]) rp->drawBuffers[s].push_back(rp->indices[color]);
        }
        for (uint32_t resolve : sub.resolves) {
            // The placeholder keeps the entries that follow at their positions: resolves of
            // {INVALID_INDEX, 3} stay in that order, and attachment 3 gets index 1.
            if (resolve == INVALID_INDEX) {
                rp->resolves.push_back(INVALID_INDEX);
            } else if (resolve < rp->indices.size() && rp->indices[resolve] == INVALID_INDEX) {
                rp->indices[resolve] = static_cast<uint32_t>(rp->resolves.size());
                rp->resolves.push_back(resolve);
            }
        }
        // The pass holds a single depth-stencil index, so when several subpasses name one, the
        // last stays.
        if (sub.depthStencil != INVALID_INDEX) {
            rp->depthStencil = sub.depthStencil;
            if (!rp->indices.empty()) rp->indices.back() = sub.depthStencil;
        }
        if (sub.depthStencilResolve != INVALID_INDEX) rp->depthStencilResolve = sub.depthStencilResolve;
    }
}

// ---- framebuffer objects -------------------------------------------------------------------------------------------

void GLES3GPUFramebufferObject::bindColor(GLES3GPUTextureView *view, uint32_t slot, int32_t samples,
                                          const ColorAttachment &attachment) {
    // Slots may be bound in any order; gaps are filled with null views, which initialize does not
    // attach. Binding slot 2 first gives three slots, with 0 and 1 empty.
    if (slots.size() < slot + 1) slots.resize(slot + 1, {nullptr, 0});
    // glInvalidateFramebuffer names the buffers of the default framebuffer differently from the
    // attachments of a framebuffer object. The swapchain must therefore be set before anything is
    // bound, as gles3CreateFramebuffer does.
    const uint32_t e = swapchain ? GL_COLOR : GL_COLOR_ATTACHMENT0 + slot;
    if (attachment.loadOp == LoadOp::DISCARD) loadInvalidates.push_back(e);
    if (attachment.storeOp == StoreOp::DISCARD) storeInvalidates.push_back(e);
    slots[slot] = {view, samples};
}

void GLES3GPUFramebufferObject::bindDepthStencil(GLES3GPUTextureView *view, int32_t samples,
                                                 const DepthStencilAttachment &attachment) {
    const FormatInfo &info = infoOf(view->gpuTexture->info.format);
    // The attachment point follows the texture's own format. A combined format takes the joint
    // point, while the invalidations below stay separate because depth and stencil can have
    // different load and store operations.
    dsAttachment = (info.hasDepth && info.hasStencil) ? GL_DEPTH_STENCIL_ATTACHMENT
                   : info.hasDepth                   ? GL_DEPTH_ATTACHMENT
                                                     : GL_STENCIL_ATTACHMENT;
    if (info.hasDepth) {
        const uint32_t e = swapchain ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        if (attachment.depthLoadOp == LoadOp::DISCARD) loadInvalidates.push_back(e);
        if (attachment.depthStoreOp == StoreOp::DISCARD) storeInvalidates.push_back(e);
    }
    if (info.hasStencil) {
        const uint32_t e = swapchain ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
        if (attachment.stencilLoadOp == LoadOp::DISCARD) loadInvalidates.push_back(e);
        if (attachment.stencilStoreOp == StoreOp::DISCARD) storeInvalidates.push_back(e);
    }
    depthStencilSamples = samples;
    depthStencilView = view;
}

void GLES3GPUFramebufferObject::initialize(GLES3GPUStateCache *cache) {
    // A swapchain already has its framebuffer, and an object without attachments needs none, so
    // glFramebuffer stays 0 in both cases.
    if (swapchain || (slots.empty() && dsAttachment == 0)) return;
    glGenFramebuffers(1, &glFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, glFramebuffer);
    cache->glDrawFramebuffer = glFramebuffer;

    // Each slot n maps to attachment n, so a shader output's location is the slot number. GL keeps
    // this list in the framebuffer object, so setting it once here is enough for the passes that
    // draw into it.
    std::vector<GLenum> drawBuffers(slots.size(), GL_NONE);
    for (size_t i = 0; i < slots.size(); ++i) {
        drawBuffers[i] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        if (slots[i].first) attach(cache, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), slots[i].first);
    }
    if (depthStencilView) attach(cache, dsAttachment, depthStencilView);
    // A depth-only framebuffer has no slots and so no list to set.
    if (!slots.empty()) glDrawBuffers(static_cast<GLsizei>(drawBuffers.size()), drawBuffers.data());
    gles3CheckFramebufferStatus();
}

void GLES3GPUFramebufferObject::destroy(GLES3GPUStateCache *cache, GLES3GPUFramebufferCacheMap *framebufferCache) {
    // The framebuffer belongs to the swapchain, so only the pointer is dropped and nothing is
    // deleted.
    if (swapchain) {
        swapchain = nullptr;
        return;
    }
    // Deleting a bound framebuffer makes GL fall back to 0; unbinding it first keeps the cached
    // name in step.
    if (glFramebuffer == cache->glDrawFramebuffer) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        cache->glDrawFramebuffer = 0;
    }
    // GL drops the read binding of a deleted framebuffer; the cache must forget it too, or a later framebuffer
    // that reuses the name would be taken for bound and never bound.
    if (glFramebuffer != 0 && glFramebuffer == cache->glReadFramebuffer) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        cache->glReadFramebuffer = 0;
    }
    glDeleteFramebuffers(1, &glFramebuffer);
    // If the per-level cache holds the same name, its entry is set to 0, which
    // getFramebufferByTexture takes as "not made yet"; otherwise it would hand out a deleted
    // framebuffer. One entry at most is reset.
    if (framebufferCache && glFramebuffer != 0) {
        bool cleared = false;
        for (auto *map : {&framebufferCache->textureMap, &framebufferCache->renderbufferMap}) {
            for (auto &entry : *map) {
                for (auto &name : entry.second) {
                    if (!cleared && name == glFramebuffer) {
                        name = 0;
                        cleared = true;
                    }
                }
            }
        }
    }
    // With the name at 0, a second destroy deletes nothing, since GL ignores 0 there.
    glFramebuffer = 0;
}

// ---- framebuffers --------------------------------------------------------------------------------------------------

void gles3CreateFramebuffer(GLES3Device *device, GLES3GPUFramebuffer *fb) {
    auto *cache = device->stateCache();
    GLES3GPURenderPass *rp = fb->gpuRenderPass;

    // Gives null for an index past the colour views, so callers need to test only the pointer.
    auto viewAt = [fb](uint32_t index) -> GLES3GPUTextureView * {
        return index < fb->gpuColorViews.size() ? fb->gpuColorViews[index] : nullptr;
    };

    // Both swapchains are settled before any view is bound, because bindColor and bindDepthStencil
    // choose their invalidation names by them and initialize skips objects that have one.
    fb->framebuffer.swapchain = nullptr;
    for (uint32_t a : rp->colors) {
        GLES3GPUTextureView *view = viewAt(a);
        if (view && view->gpuTexture && view->gpuTexture->swapchain) fb->framebuffer.swapchain = view->gpuTexture->swapchain;
    }
    fb->resolveFramebuffer.swapchain = nullptr;
    for (uint32_t a : rp->resolves) {
        if (a == INVALID_INDEX) continue;
        GLES3GPUTextureView *view = viewAt(a);
        if (view && view->gpuTexture && view->gpuTexture->swapchain) {
            fb->resolveFramebuffer.swapchain = view->gpuTexture->swapchain;
        }
    }

    // The extent of the first colour texture, else of the depth-stencil texture.
    if (!fb->gpuColorViews.empty() && fb->gpuColorViews[0] && fb->gpuColorViews[0]->gpuTexture) {
        fb->width = fb->gpuColorViews[0]->gpuTexture->info.width;
        fb->height = fb->gpuColorViews[0]->gpuTexture->info.height;
    } else if (fb->gpuDepthStencilView && fb->gpuDepthStencilView->gpuTexture) {
        fb->width = fb->gpuDepthStencilView->gpuTexture->info.width;
        fb->height = fb->gpuDepthStencilView->gpuTexture->info.height;
    }

    // Counts the slots of the resolve framebuffer, which are packed and need not match the main
    // ones. If slot 0 is single-sampled and slot 1 is resolved, the blit pair is (1, 0).
    uint32_t k = 0;
    for (uint32_t a : rp->colors) {
        const uint32_t slot = rp->indices[a];
        GLES3GPUTextureView *view = viewAt(a);
        if (!view || !view->gpuTexture) continue;
        const uint32_t r = a < rp->resolves.size() ? rp->resolves[a] : INVALID_INDEX;
        // A single-sampled texture, or one with no resolve target, is drawn to directly and needs
        // no blit at the end of the pass.
        if (view->gpuTexture->glSamples < 2 || r == INVALID_INDEX) {
            fb->framebuffer.bindColor(view, slot, 1, rp->info.colorAttachments[a]);
        } else {
            // Read by gles3EndRenderPass as source slot in the main framebuffer and destination
            // slot in the resolve one.
            fb->colorBlitPairs.emplace_back(slot, k);
            fb->framebuffer.bindColor(view, slot, 1, rp->info.colorAttachments[a]);
            if (GLES3GPUTextureView *resolveView = viewAt(r)) {
                fb->resolveFramebuffer.bindColor(resolveView, k, 1, rp->info.colorAttachments[r]);
            }
            ++k;
        }
    }

    if (rp->depthStencil != INVALID_INDEX && fb->gpuDepthStencilView && fb->gpuDepthStencilView->gpuTexture) {
        // The same choice for depth-stencil: a multisampled texture with a resolve index also sets
        // the mask of buffers gles3EndRenderPass blits.
        if (fb->gpuDepthStencilView->gpuTexture->glSamples < 2 || rp->depthStencilResolve == INVALID_INDEX) {
            fb->framebuffer.bindDepthStencil(fb->gpuDepthStencilView, 1, rp->info.depthStencilAttachment);
        } else {
            const FormatInfo &info = infoOf(rp->info.depthStencilAttachment.format);
            fb->dsResolveMask = (info.hasDepth && info.hasStencil) ? (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)
                                : info.hasStencil                  ? GL_STENCIL_BUFFER_BIT
                                : info.hasDepth                    ? GL_DEPTH_BUFFER_BIT
                                                                   : GL_COLOR_BUFFER_BIT;
            fb->framebuffer.bindDepthStencil(fb->gpuDepthStencilView, 1, rp->info.depthStencilAttachment);
            if (fb->gpuDepthStencilResolveView) {
                fb->resolveFramebuffer.bindDepthStencil(fb->gpuDepthStencilResolveView, 1,
                                                        rp->info.depthStencilResolveAttachment);
            }
        }
    }

    // GL objects are made last, when all slots and the depth-stencil view are known. Each call
    // leaves its new framebuffer bound for drawing and records that in the cache.
    fb->framebuffer.initialize(cache);
    fb->resolveFramebuffer.initialize(cache);
}

void gles3DestroyFramebuffer(GLES3Device *device, GLES3GPUFramebuffer *fb) {
    fb->framebuffer.destroy(device->stateCache(), device->framebufferCacheMap());
    fb->resolveFramebuffer.destroy(device->stateCache(), device->framebufferCacheMap());
}

// Rebuilds the framebuffers that use the texture, for when its GL objects have been replaced and
// the old attachments no longer point at them. A texture that no framebuffer uses is not in the
// map, and nothing happens.
void gles3UpdateFramebuffers(GLES3Device *device, GLES3TextureFramebufferMap *textureFramebuffers,
                             GLES3GPUTexture *gpuTexture) {
    auto it = textureFramebuffers->find(gpuTexture);
    if (it == textureFramebuffers->end()) return;
    for (GLES3GPUFramebuffer *fb : it->second) {
        // Has to come before the objects are reset below, since the reset forgets the names to
        // delete.
        gles3DestroyFramebuffer(device, fb);
        // Bindings made from the old attachments are rebuilt from the unchanged views.
        fb->framebuffer = GLES3GPUFramebufferObject{};
        fb->resolveFramebuffer = GLES3GPUFramebufferObject{};
        // gles3CreateFramebuffer appends to the pairs and sets the mask only when there is
        // something to resolve, so leftovers would repeat blits or keep an outdated mask.
        fb->colorBlitPairs.clear();
        fb->dsResolveMask = 0;
        gles3CreateFramebuffer(device, fb);
    }
}

// ---- the per-level framebuffer cache -------------------------------------------------------------------------------

uint32_t GLES3GPUFramebufferCacheMap::getFramebufferByTexture(const GLES3GPUTextureView *view,
                                                             const TextureSubresLayers &subres) {
    const GLES3GPUTexture *t = view->gpuTexture;
    if (t->swapchain) return t->swapchain->glFramebuffer;

    // Textures and renderbuffers have separate name spaces in GL, so texture 5 and renderbuffer 5
    // can exist together; two maps keep them apart. A renderbuffer has a single level, 0.
    const bool isTexture = t->glTexture != 0;
    auto &map = isTexture ? textureMap : renderbufferMap;
    const uint32_t key = isTexture ? t->glTexture : t->glRenderbuffer;
    const uint32_t level = isTexture ? subres.mipLevel : 0;

    auto &levels = map[key];
    // An entry of 0 means no framebuffer has been made for that level. At least one entry is set
    // up even when levelCount is 0, and a level beyond the count extends the list.
    if (levels.empty()) levels.assign(std::max<uint32_t>(t->info.levelCount, 1), 0);
    if (level >= levels.size()) levels.resize(level + 1, 0);

    if (levels[level] == 0) {
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        // A newly made framebuffer stays bound for drawing, whereas a cached one is returned
        // without any bind, so callers cannot rely on the binding and must make their own.
        bindDrawFramebuffer(_cache, framebuffer);
        const FormatInfo &info = infoOf(t->info.format);
        const GLenum point = info.hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT
                             : info.hasDepth ? GL_DEPTH_ATTACHMENT
                                             : GL_COLOR_ATTACHMENT0;
        if (isTexture) {
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, view->glTarget, t->glTexture, static_cast<GLint>(level));
        } else {
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER, t->glRenderbuffer);
        }
        glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
        levels[level] = framebuffer;
    }
    return levels[level];
}

// Must be called while the texture still carries its GL name, because that name is the key to its
// framebuffers.
void GLES3GPUFramebufferCacheMap::onTextureDestroy(const GLES3GPUTexture *t) {
    const bool isTexture = t->glTexture != 0;
    auto &map = isTexture ? textureMap : renderbufferMap;
    const uint32_t key = isTexture ? t->glTexture : t->glRenderbuffer;
    auto it = map.find(key);
    if (it == map.end()) return;
    for (uint32_t framebuffer : it->second) {
        if (!framebuffer) continue;
        if (framebuffer == _cache->glReadFramebuffer || framebuffer == _cache->glDrawFramebuffer) {
            // GL_FRAMEBUFFER sets the read and draw bindings together, so both cached names are
            // reset even if only one matched.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            _cache->glReadFramebuffer = 0;
            _cache->glDrawFramebuffer = 0;
        }
        glDeleteFramebuffers(1, &framebuffer);
    }
    // GL may give the same name to a later texture, which would otherwise find this list of
    // deleted framebuffers.
    map.erase(it);
}

} // namespace qz::gfx
