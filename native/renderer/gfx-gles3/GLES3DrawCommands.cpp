// What command buffers replay around their draws: render passes begun and ended, viewport and scissor, draws,
// compute dispatches, queries and memory barriers.

#include <vector>

#include "renderer/gfx-gles3/GLES3Commands.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "renderer/gfx-gles3/GLES3Loader.h"
#include "renderer/gfx-gles3/GLES3Objects.h"

namespace qz::gfx {

namespace {

// A swapchain brings its own framebuffer, which takes precedence over the name stored in the
// object itself.
uint32_t framebufferOf(const GLES3GPUFramebufferObject &fbo) {
    return fbo.swapchain ? fbo.swapchain->glFramebuffer : fbo.glFramebuffer;
}

// Tests the swapchain pointer rather than the resulting name, because a window's framebuffer may
// be name 0 and still be a real target.
bool exists(const GLES3GPUFramebufferObject &fbo) { return fbo.swapchain || fbo.glFramebuffer; }

// Skips the GL call when the cache already holds the name. This works only as long as whatever
// changes the draw binding also updates glDrawFramebuffer, or a needed bind would be skipped.
void bindDraw(GLES3GPUStateCache *cache, uint32_t framebuffer) {
    if (cache->glDrawFramebuffer != framebuffer) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        cache->glDrawFramebuffer = framebuffer;
    }
}

// Bits 0 to 3 stand for red, green, blue and alpha, so 0x7 writes colour and leaves alpha
// untouched.
void colorMask(ColorMask mask) {
    const auto m = static_cast<uint32_t>(mask);
    glColorMask((m & 0x1) ? GL_TRUE : GL_FALSE, (m & 0x2) ? GL_TRUE : GL_FALSE, (m & 0x4) ? GL_TRUE : GL_FALSE,
                (m & 0x8) ? GL_TRUE : GL_FALSE);
}

} // namespace

void gles3SetViewport(GLES3Device *device, const Viewport &viewport) {
    auto *cache = device->stateCache();
    // The cache mirrors what GL was last told, so the two must change together; an equal viewport
    // costs no GL call.
    if (cache->viewport != viewport) {
        cache->viewport = viewport;
        glViewport(viewport.left, viewport.top, static_cast<GLsizei>(viewport.width), static_cast<GLsizei>(viewport.height));
    }
}

void gles3SetScissor(GLES3Device *device, const Rect &scissor) {
    auto *cache = device->stateCache();
    if (cache->scissor != scissor) {
        cache->scissor = scissor;
        glScissor(scissor.x, scissor.y, static_cast<GLsizei>(scissor.width), static_cast<GLsizei>(scissor.height));
    }
}

// Records the pass in the state cache, where gles3EndRenderPass finds its framebuffer again, then
// binds the main framebuffer, sets viewport and scissor to the area and carries out the load
// operations. Write masks that would block a clear are opened first and put back afterwards, so
// the cached blend and depth-stencil state still describes GL when the pass's draws begin.
void gles3BeginRenderPass(GLES3Device *device, GLES3GPURenderPass *rp, GLES3GPUFramebuffer *fb, const Rect &area,
                          const Color *clearColors, float clearDepth, uint32_t clearStencil) {
    auto *cache = device->stateCache();
    cache->subpassIdx = 0;
    cache->gpuRenderPass = rp;
    cache->gpuFramebuffer = fb;
    cache->renderArea = area;
    cache->clearColors.clear();
    // Copies one colour per colour attachment of the pass, so the caller's array must be at least
    // that long.
    if (rp && clearColors) cache->clearColors.assign(clearColors, clearColors + rp->info.colorAttachments.size());
    cache->clearDepth = clearDepth;
    cache->clearStencil = clearStencil;
    // Without a pass or framebuffer the values above are still recorded but no GL call is made; a
    // null framebuffer also makes gles3EndRenderPass return at once.
    if (!rp || !fb) return;
    // The enabled tests follow the pass: a pipeline state bound in a pass of the other kind is bound again.
    const bool hasDepthStencil = rp->depthStencil != INVALID_INDEX;
    if (hasDepthStencil != cache->passHasDepthStencil) {
        cache->passHasDepthStencil = hasDepthStencil;
        cache->gpuPipelineState = nullptr;
    }

    GLES3GPUFramebufferObject &main = fb->framebuffer;
    GLES3GPUFramebufferObject &resolve = fb->resolveFramebuffer;
    // With a resolve target, both swapchains are handed over in the same order gles3EndRenderPass
    // uses, so the pair does not change between the pass and its resolve.
    if (exists(resolve)) {
        device->context()->bindSurfaces(resolve.swapchain, main.swapchain);
    } else {
        device->context()->bindSurfaces(main.swapchain, main.swapchain);
    }
    const uint32_t draw = framebufferOf(main);
    bindDraw(cache, draw);

    // Only the rectangle is compared and written, so the viewport's other fields keep their cached
    // values.
    Viewport &vp = cache->viewport;
    if (vp.left != area.x || vp.top != area.y || vp.width != area.width || vp.height != area.height) {
        glViewport(area.x, area.y, static_cast<GLsizei>(area.width), static_cast<GLsizei>(area.height));
        vp.left = area.x;
        vp.top = area.y;
        vp.width = area.width;
        vp.height = area.height;
    }
    // This has to come before the clears: with the scissor test on, GL limits clears to the
    // scissor box, and a box left by an earlier pass would cut them short.
    if (cache->scissor != area) {
        glScissor(area.x, area.y, static_cast<GLsizei>(area.width), static_cast<GLsizei>(area.height));
        cache->scissor = area;
    }

    GLbitfield mask = 0;
    bool maskOpened = false;
    const ColorMask cachedMask = cache->bs.targets.empty() ? ColorMask::ALL : cache->bs.targets[0].blendColorMask;
    for (size_t i = 0; i < rp->info.colorAttachments.size(); ++i) {
        const ColorAttachment &attachment = rp->info.colorAttachments[i];
        if (attachment.format == Format::UNKNOWN || attachment.loadOp != LoadOp::CLEAR) continue;
        // Colour clears obey the colour mask, so a mask narrower than ALL is opened once, at the
        // first attachment that is cleared, and restored after glClear.
        if (!maskOpened && cachedMask != ColorMask::ALL) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            maskOpened = true;
        }
        const Color c = i < cache->clearColors.size() ? cache->clearColors[i] : Color{};
        // In a framebuffer object each attachment is cleared by itself with its own colour,
        // addressed by the draw buffer index gles3CreateRenderPass gave it. On framebuffer 0 the
        // colour goes through glClearColor and waits for the shared glClear below.
        if (draw != 0) {
            const GLfloat value[] = {c.x, c.y, c.z, c.w};
            glClearBufferfv(GL_COLOR, static_cast<GLint>(rp->indices[i]), value);
        } else {
            glClearColor(c.x, c.y, c.z, c.w);
            mask |= GL_COLOR_BUFFER_BIT;
        }
    }

    if (rp->depthStencil != INVALID_INDEX) {
        const DepthStencilAttachment &ds = rp->info.depthStencilAttachment;
        // A depth-stencil index below the colour count points into the colour attachment list, so
        // the format is read from there. With two colours, index 1 uses colorAttachments[1] and
        // index 2 uses the separate depth-stencil attachment.
        const Format format = rp->depthStencil < rp->info.colorAttachments.size()
                                  ? rp->info.colorAttachments[rp->depthStencil].format
                                  : ds.format;
        if (ds.depthLoadOp == LoadOp::CLEAR) {
            // glClear leaves depth alone while depth writes are off, so they are turned on here
            // and off again after the clear if the cached state has them off.
            if (!cache->dss.depthWrite) glDepthMask(GL_TRUE);
            glClearDepthf(clearDepth);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if (getFormatInfo(format).hasStencil && ds.stencilLoadOp == LoadOp::CLEAR) {
            if (!cache->dss.stencilWriteMaskFront) glStencilMaskSeparate(GL_FRONT, 0xFFFFFFFFU);
            if (!cache->dss.stencilWriteMaskBack) glStencilMaskSeparate(GL_BACK, 0xFFFFFFFFU);
            glClearStencil(static_cast<GLint>(clearStencil));
            mask |= GL_STENCIL_BUFFER_BIT;
        }
    }
    if (mask) glClear(mask);

    if (maskOpened) colorMask(cachedMask);
    if ((mask & GL_DEPTH_BUFFER_BIT) && !cache->dss.depthWrite) glDepthMask(GL_FALSE);
    if (mask & GL_STENCIL_BUFFER_BIT) {
        if (!cache->dss.stencilWriteMaskFront) glStencilMaskSeparate(GL_FRONT, 0);
        if (!cache->dss.stencilWriteMaskBack) glStencilMaskSeparate(GL_BACK, 0);
    }
    // These are the attachments whose load operation is DISCARD, gathered by bindColor and
    // bindDepthStencil; telling GL their contents are not needed spares a tiled GPU from loading
    // them.
    if (!main.loadInvalidates.empty()) {
        glInvalidateFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLsizei>(main.loadInvalidates.size()),
                                main.loadInvalidates.data());
    }
}

// Finishes the pass begun last. Without a resolve target it only invalidates what need not be
// stored; otherwise it blits the main framebuffer into the resolve framebuffer first, and only
// then invalidates the contents the blit had to read.
void gles3EndRenderPass(GLES3Device *device) {
    auto *cache = device->stateCache();
    GLES3GPUFramebuffer *fb = cache->gpuFramebuffer;
    if (!fb) return;
    GLES3GPUFramebufferObject &main = fb->framebuffer;
    GLES3GPUFramebufferObject &resolve = fb->resolveFramebuffer;
    if (!exists(resolve)) {
        if (!main.storeInvalidates.empty()) {
            glInvalidateFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLsizei>(main.storeInvalidates.size()),
                                    main.storeInvalidates.data());
        }
        return;
    }
    device->context()->bindSurfaces(resolve.swapchain, main.swapchain);
    const uint32_t read = framebufferOf(main);
    // The main framebuffer becomes the read side and the resolve framebuffer the draw side, which
    // is why its store invalidation further down names GL_READ_FRAMEBUFFER.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    cache->glReadFramebuffer = read;
    const uint32_t draw = framebufferOf(resolve);
    bindDraw(cache, draw);
    if (!resolve.loadInvalidates.empty()) {
        glInvalidateFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLsizei>(resolve.loadInvalidates.size()),
                                resolve.loadInvalidates.data());
    }
    const auto w = static_cast<GLint>(fb->width);
    const auto h = static_cast<GLint>(fb->height);
    if (!fb->colorBlitPairs.empty()) {
        // A colour blit writes to every enabled draw buffer, so only one is enabled per pair. GLES
        // also demands that entry n be either GL_NONE or attachment n: for the pair (2, 1) with
        // two resolve slots it reads attachment 2 with the draw buffers {GL_NONE, attachment 1}.
        std::vector<GLenum> drawBuffers(resolve.slots.size(), GL_NONE);
        for (const auto &[a, b] : fb->colorBlitPairs) {
            // gles3CreateFramebuffer records a pair even when its resolve view is absent, so a
            // pair can point past the last slot.
            if (b >= drawBuffers.size()) continue;
            drawBuffers[b] = GL_COLOR_ATTACHMENT0 + b;
            glReadBuffer(GL_COLOR_ATTACHMENT0 + a);
            // Framebuffer 0 has no colour attachments to name, so its draw buffer stays as it is.
            if (draw != 0) glDrawBuffers(static_cast<GLsizei>(drawBuffers.size()), drawBuffers.data());
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            drawBuffers[b] = GL_NONE;
        }
    }
    // GL allows only GL_NEAREST when depth or stencil is blitted. Nothing of the kind is resolved
    // into framebuffer 0.
    if (fb->dsResolveMask && draw != 0) glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, fb->dsResolveMask, GL_NEAREST);
    if (!main.storeInvalidates.empty()) {
        glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLsizei>(main.storeInvalidates.size()),
                                main.storeInvalidates.data());
    }
    if (!resolve.storeInvalidates.empty()) {
        glInvalidateFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLsizei>(resolve.storeInvalidates.size()),
                                resolve.storeInvalidates.data());
    }
}

void gles3NextSubpass(GLES3Device *device) {
    auto *cache = device->stateCache();
    ++cache->subpassIdx;
    // Framebuffer fetch that is not coherent sees earlier draws' writes only after a barrier.
    const int32_t fetch = device->constants()->fbfLevel;
    // The entry point exists only where the driver offers the extension, hence the null test
    // beside the level.
    if (fetch == 2 && glFramebufferFetchBarrierEXT != nullptr) glFramebufferFetchBarrierEXT();
    if (fetch == 3 && glFramebufferFetchBarrierQCOM != nullptr) glFramebufferFetchBarrierQCOM();
}

QZ_GLES3_DRAW_PATH
GLES3DrawCounts gles3Draw(GLES3Device *device, const DrawInfo &drawInfo) {
    auto *cache = device->stateCache();
    GLES3GPUInputAssembler *ia = cache->gpuInputAssembler;
    GLES3DrawCounts counts;
    // gles3BeginRenderPass clears the pipeline state when the pass kind changes, so until one is
    // bound again draws are dropped and the counts come back as zero.
    if (!ia || !cache->gpuPipelineState) return counts;
    // Has to run before the draw is issued, since the shader reads the blocks as they stand at
    // that moment.
    if (cache->vectorsStale) gles3RefreshVectorBlocks(device);
    const GLenum mode = cache->glPrimitive;
    auto one = [&](const DrawInfo &d) QZ_GLES3_DRAW_PATH_LAMBDA {
        const uint32_t count = ia->gpuIndexBuffer ? d.indexCount : d.vertexCount;
        if (count == 0) return;
        if (ia->gpuIndexBuffer) {
            // GL takes a byte offset into the bound index buffer, passed as a pointer: with 2-byte
            // indices, firstIndex 6 gives 12.
            const auto *offset = reinterpret_cast<const void *>(static_cast<uintptr_t>(ia->gpuIndexBuffer->info.stride) * d.firstIndex);
            // An instance count of 0 means a plain draw, not an empty one; it counts as one
            // instance for triangles but adds nothing to counts.instances.
            if (d.instanceCount) {
                glDrawElementsInstanced(mode, static_cast<GLsizei>(count), ia->glIndexType, offset,
                                        static_cast<GLsizei>(d.instanceCount));
            } else {
                glDrawElements(mode, static_cast<GLsizei>(count), ia->glIndexType, offset);
            }
        } else if (d.instanceCount) {
            glDrawArraysInstanced(mode, static_cast<GLint>(d.firstVertex), static_cast<GLsizei>(count),
                                  static_cast<GLsizei>(d.instanceCount));
        } else {
            glDrawArrays(mode, static_cast<GLint>(d.firstVertex), static_cast<GLsizei>(count));
        }
        const uint32_t instances = d.instanceCount ? d.instanceCount : 1;
        cache->counters.draws.add();
        ++counts.drawCalls;
        counts.instances += d.instanceCount;
        // Integer division drops an incomplete last triangle: 36 indices with 10 instances give 12
        // * 10 = 120, and 7 indices give 2. A strip or fan of 4 gives 2.
        if (mode == GL_TRIANGLES) counts.triangles += count / 3 * instances;
        if (mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN) counts.triangles += (count >= 2 ? count - 2 : 0) * instances;
    };
    // The indirect buffer holds its draws as a list on the CPU, which is replayed one by one;
    // drawInfo is then ignored.
    if (ia->gpuIndirectBuffer) {
        for (const DrawInfo &d : ia->gpuIndirectBuffer->indirects) one(d);
    } else {
        one(drawInfo);
    }
    return counts;
}

void gles3Dispatch(GLES3Device *device, const DispatchInfo &info, GLES3GPUBuffer *indirectBuffer) {
    auto *cache = device->stateCache();
    if (cache->vectorsStale) gles3RefreshVectorBlocks(device);
    if (indirectBuffer) {
        // The indirect dispatch takes its group counts from the buffer bound here, at a byte
        // offset.
        if (cache->glDispatchIndirectBuffer != indirectBuffer->glBuffer) {
            glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, indirectBuffer->glBuffer);
            cache->glDispatchIndirectBuffer = indirectBuffer->glBuffer;
        }
        glDispatchComputeIndirect(info.indirectOffset);
    } else {
        glDispatchCompute(info.groupCountX, info.groupCountY, info.groupCountZ);
    }
}

void gles3Query(GLES3Device * /*device*/, GLES3QueryPool *pool, GLES3QueryType type, uint32_t id) {
    GLES3GPUQueryPool *gpu = pool ? pool->gpuQueryPool() : nullptr;
    if (!gpu) return;
    // The number of ids recorded so far is also the index of the next GL query. BEGIN does not
    // advance it and END does, so both halves of a pair meet at the same index.
    const auto i = static_cast<uint32_t>(pool->ids.size());
    // Only BEGIN may create names, enough to cover index i; the other types just check that a name
    // is there.
    const bool usable = (type != GLES3QueryType::BEGIN || gles3NameQueries(gpu, i + 1)) && i < gpu->glQueryIds.size() &&
                        gpu->glQueryIds[i] != 0xFFFFFFFFu;
    switch (type) {
        case GLES3QueryType::BEGIN:
            if (usable) glBeginQuery(GL_ANY_SAMPLES_PASSED, gpu->glQueryIds[i]);
            break;
        case GLES3QueryType::END:
            if (usable) {
                glEndQuery(GL_ANY_SAMPLES_PASSED);
                pool->ids.push_back(id);
            }
            break;
        // Only the ids are forgotten. The GL names stay, and the next BEGIN uses them again from
        // index 0.
        case GLES3QueryType::RESET: pool->ids.clear(); break;
        case GLES3QueryType::GET_RESULTS: {
            std::unordered_map<uint32_t, uint64_t> results;
            for (uint32_t k = 0; k < pool->ids.size(); ++k) {
                // A query without a usable name keeps the value 1 and so counts as visible.
                GLuint result = 1;
                if (k < gpu->glQueryIds.size() && gpu->glQueryIds[k] != 0xFFFFFFFFu) {
                    // Asking for GL_QUERY_RESULT waits until the GPU has finished the query.
                    glGetQueryObjectuiv(gpu->glQueryIds[k], GL_QUERY_RESULT, &result);
                }
                // An id that was ended more than once gets the sum: ids {7, 7, 9} with results 1,
                // 0, 1 give 1 for 7 and 1 for 9.
                results[pool->ids[k]] += result;
            }
            pool->setResults(std::move(results));
            break;
        }
    }
}

void gles3MemoryBarrier(GLES3Device * /*device*/, uint32_t barriers, uint32_t barriersByRegion) {
    if (barriers) glMemoryBarrier(barriers);
    if (barriersByRegion) glMemoryBarrierByRegion(barriersByRegion);
}

} // namespace qz::gfx
