/*
 * Moves pixels from host memory into textures, back out, and between textures, and emits debug
 * markers. An upload binds the texture, passes each image to GL directly, or through the device's
 * staging buffer when its layout is padded, then builds the mip chain where asked, on the CPU for
 * small plain formats and with glGenerateMipmap otherwise. Readbacks and blits reach textures
 * through framebuffers taken from the swapchain or the device's framebuffer cache. Uploads,
 * readbacks and blits share the device's state cache: a binding changed here without its cache
 * entry could make later code skip a bind it needs.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "renderer/gfx-gles3/GLES3Commands.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "renderer/gfx-gles3/GLES3Loader.h"
#include "renderer/gfx-gles3/GLES3Mappings.h"

namespace qz::gfx {

namespace {

// Rounds up to a multiple of `b`, which must not be 0 but need not be a power of two: 5 with
// blocks of 4 gives 8, 7 with blocks of 6 gives 12.
uint32_t alignUp(uint32_t v, uint32_t b) { return v == 0 ? 0 : ((v + b - 1) / b) * b; }

// Saturates at 0xFFFFFFFF instead of wrapping, so an image too large for 32 bits never looks like
// a small one.
uint32_t sizeOf(Format format, uint32_t w, uint32_t h, uint32_t d) {
    uint64_t size = formatSize(format, w, h, d);
    return size > 0xFFFFFFFFULL ? 0xFFFFFFFFU : static_cast<uint32_t>(size);
}

// Copies a sub-image with rows of `sw` pixels into tightly packed rows of W pixels in the staging buffer.
const uint8_t *gles3RepackRegion(GLES3Device *device, const uint8_t *data, Format format, uint32_t sw, uint32_t sh,
                                 uint32_t W, uint32_t H, uint32_t D) {
    const FormatAlignment block = formatAlignment(format);
    // The result lives in the staging buffer, so nobody frees it; the upload code hands each image
    // to GL before it asks for the next.
    uint8_t *out = device->stagingBuffer(sizeOf(format, W, H, D));
    // Sizes are taken for a height of 1, which for a block format has to mean one whole row of
    // blocks. With 4-byte pixels, W = 2 and sw = 4, each step copies 8 bytes and moves the source
    // on by 16.
    const uint32_t dstRow = sizeOf(format, W, 1, 1);
    const uint32_t srcRow = sizeOf(format, sw, 1, 1);
    const uint32_t srcImage = sizeOf(format, sw, sh, 1);
    uint8_t *cursor = out;
    for (uint32_t k = 0; k < D; ++k) {
        // Each slice starts from its own offset, not from where the last one ended, so the padding
        // rows between images are passed over: with sh = 6 and H = 4, two rows a slice.
        const uint8_t *src = data + static_cast<size_t>(k) * srcImage;
        // One turn handles a row of blocks, so for 4 x 4 blocks and H = 8 the body runs twice.
        for (uint32_t r = 0; r < H; r += block.height) {
            std::memcpy(cursor, src, dstRow);
            cursor += dstRow;
            src += srcRow;
        }
    }
    return out;
}

// Bytes per pixel of the plain 8-bit formats whose mip chain is filtered here instead of by glGenerateMipmap, 0 for
// the others. On a software driver glGenerateMipmap runs a draw per level through shaders compiled at first use,
// milliseconds a call, and once per cube face; a box filter over a small image costs microseconds. sRGB formats
// (filtered in linear space) and the integer ones stay with GL.
uint32_t boxFilteredPixelSize(const GLES3GPUTexture *t) {
    // Past this many texels the driver's own filter, on all its threads, is the cheaper one.
    constexpr uint64_t kMostTexels = 512 * 512;
    // The product is taken in 64 bits, as 65536 x 65536 would wrap to 0 and pass the test. 1024 x
    // 256 is exactly at the limit and still filtered here; 1024 x 512 goes to GL.
    if (static_cast<uint64_t>(t->info.width) * t->info.height > kMostTexels) return 0;
    switch (t->glInternalFormat) {
        case GL_RGBA8: return 4;
        case GL_RGB8: return 3;
        case GL_RG8: return 2;
        case GL_R8: return 1;
        default: return 0;
    }
}

// The mip levels below level 0 of one image (tightly packed w x h pixels of `bpp` bytes), each the rounded mean of
// the 2 x 2 texels above it; an odd last row or column of a level is left out of the next, and a side of 1 stays 1.
void uploadBoxFilteredMips(GLenum imageTarget, const GLES3GPUTexture *t, const uint8_t *level0, uint32_t bpp) {
    uint32_t w = t->info.width;
    uint32_t h = t->info.height;
    // Works on a copy, because the two vectors swap roles after each level and the caller's pixels
    // are read-only.
    std::vector<uint8_t> above(level0, level0 + static_cast<size_t>(w) * h * bpp);
    std::vector<uint8_t> below;
    // levelCount includes level 0, and the chain also ends once both sides are 1: an 8 x 2 image
    // yields 4 x 1, 2 x 1 and 1 x 1, however many more levels are declared.
    for (uint32_t level = 1; level < t->info.levelCount && (w > 1 || h > 1); ++level) {
        const uint32_t nw = std::max(1U, w / 2);
        const uint32_t nh = std::max(1U, h / 2);
        // On a side of 1 the step is 0, so both samples of a pair are the same texel and nothing
        // past the image is read. The mean then weighs the remaining texels equally.
        const uint32_t dx = w > 1 ? 1 : 0;
        const uint32_t dy = h > 1 ? 1 : 0;
        below.resize(static_cast<size_t>(nw) * nh * bpp);
        for (uint32_t y = 0; y < nh; ++y) {
            const uint8_t *row0 = above.data() + static_cast<size_t>(y * (dy + 1)) * w * bpp;
            const uint8_t *row1 = row0 + static_cast<size_t>(dy) * w * bpp;
            uint8_t *out = below.data() + static_cast<size_t>(y) * nw * bpp;
            for (uint32_t x = 0; x < nw; ++x) {
                // A row 5 texels wide gives 2 below: x = 1 reads texels 2 and 3, and texel 4 goes
                // unused.
                const size_t a = static_cast<size_t>(x * (dx + 1)) * bpp;
                const size_t b = a + static_cast<size_t>(dx) * bpp;
                for (uint32_t c = 0; c < bpp; ++c) {
                    // The sum is computed as int, so four bytes cannot overflow it, and the 2
                    // rounds to nearest: 10, 11, 11, 11 gives 45 / 4 = 11, where plain division
                    // would give 10.
                    out[x * bpp + c] = static_cast<uint8_t>((row0[a + c] + row0[b + c] + row1[a + c] + row1[b + c] + 2) / 4);
                }
            }
        }
        // The rows carry no padding, so GL's unpack alignment has to be 1: three RGB8 pixels take
        // 9 bytes, which an alignment of 4 would read as 12.
        glTexSubImage2D(imageTarget, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(nw), static_cast<GLsizei>(nh),
                        t->glFormat, t->glType, below.data());
        above.swap(below);
        w = nw;
        h = nh;
    }
}

// Whether every region writes the whole of level 0, so that the level-0 images in hand are all the chain derives from.
bool coversWholeLevel0(const GLES3GPUTexture *t, const BufferTextureCopy *regions, uint32_t count) {
    // A partial region fails the test because the rest of level 0 is then only in GL, out of the
    // box filter's reach. An empty list passes.
    for (uint32_t i = 0; i < count; ++i) {
        const BufferTextureCopy &r = regions[i];
        if (r.texSubres.mipLevel != 0 || r.texOffset.x != 0 || r.texOffset.y != 0 || r.texExtent.width != t->info.width ||
            r.texExtent.height != t->info.height) {
            return false;
        }
    }
    return true;
}

} // namespace

// `buffers` holds one pointer per image, not per region: a 2D or 3D region takes one, a cube or
// array region one per face or layer. `n` runs on across regions, so cube regions of 6 faces and
// then 1 use entries 0 to 5 and 6.
void gles3CopyBuffersToTexture(GLES3Device *device, const uint8_t *const *buffers, GLES3GPUTexture *t,
                               const BufferTextureCopy *regions, uint32_t count) {
    // Renderbuffers take no uploads: with no texture name the data would land in GL's default texture.
    if (!t->memoryAllocated || t->glTexture == 0) return;
    auto *cache = device->stateCache();
    // The bind below goes to whichever unit is active, so that unit's entry takes the texture's
    // name. The size check keeps the write inside the tracked units.
    if (cache->texUnit < cache->glTextures.size()) cache->glTextures[cache->texUnit] = t->glTexture;

    GLenum target = 0;
    switch (t->info.type) {
        case TextureType::TEX2D: target = GL_TEXTURE_2D; break;
        case TextureType::TEX3D: target = GL_TEXTURE_3D; break;
        case TextureType::CUBE: target = GL_TEXTURE_CUBE_MAP; break;
        case TextureType::TEX2D_ARRAY: target = GL_TEXTURE_2D_ARRAY; break;
        default: return;
    }
    glBindTexture(target, t->glTexture);

    const FormatAlignment block = formatAlignment(t->info.format);
    const bool compressed = getFormatInfo(t->info.format).isCompressed;
    // GL refuses to generate mips for compressed formats, so their levels have to arrive as
    // regions of their own.
    const bool genMipmap = !compressed && hasFlag(t->info.flags, TextureFlagBit::GEN_MIPMAP);
    // Plain 8-bit 2D and cube images with immutable storage get their chain from the images uploaded here.
    const uint32_t boxBpp = genMipmap && !hasFlag(t->info.flags, TextureFlagBit::MUTABLE_STORAGE) &&
                                    (t->info.type == TextureType::TEX2D || t->info.type == TextureType::CUBE) &&
                                    coversWholeLevel0(t, regions, count)
                                ? boxFilteredPixelSize(t)
                                : 0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const BufferTextureCopy &region = regions[i];
        const uint32_t mip = region.texSubres.mipLevel;
        const auto x = static_cast<GLint>(alignUp(static_cast<uint32_t>(region.texOffset.x), block.width));
        const auto y = static_cast<GLint>(alignUp(static_cast<uint32_t>(region.texOffset.y), block.height));
        // W and H are whole blocks and serve for byte sizes and row layout; copyW and copyH below
        // are what GL is told to fill.
        const uint32_t W = alignUp(region.texExtent.width, block.width);
        const uint32_t H = alignUp(region.texExtent.height, block.height);
        // Stride and height count pixels, and 0 means tightly packed.
        const uint32_t rowLength = region.buffStride ? region.buffStride : W;
        const uint32_t imageHeight = region.buffTexHeight ? region.buffTexHeight : H;
        // GL takes a compressed width that is no multiple of the block only where it ends at the
        // level's edge. In mip 1 of a 10-wide texture with 4-wide blocks, an extent of 5 gives W =
        // 8, but 0 + 5 equals 10 >> 1, so 5 is passed; 8 would overrun the level.
        const auto copyW = static_cast<GLsizei>(static_cast<uint32_t>(x) + region.texExtent.width == (t->info.width >> mip)
                                                    ? region.texExtent.width
                                                    : W);
        const auto copyH = static_cast<GLsizei>(static_cast<uint32_t>(y) + region.texExtent.height == (t->info.height >> mip)
                                                    ? region.texExtent.height
                                                    : H);
        // Only a 3D region has its slices behind one pointer; array layers and cube faces are
        // fetched one at a time.
        const uint32_t D = t->info.type == TextureType::TEX3D ? region.texExtent.depth : 1;
        // Returns the caller's own memory when the layout is already tight, which spares a copy.
        // buffOffset applies to every pointer of the region alike.
        auto source = [&](const uint8_t *base) -> const uint8_t * {
            const uint8_t *p = base + region.buffOffset;
            if (rowLength == W && imageHeight == H) return p;
            return gles3RepackRegion(device, p, t->info.format, rowLength, imageHeight, W, H, D);
        };

        switch (t->info.type) {
            case TextureType::TEX2D: {
                const uint8_t *data = source(buffers[n++]);
                if (compressed) {
                    // The byte count comes from W and H, not copyW and copyH, since GL expects
                    // edge blocks in full: a 5 x 5 extent of 4 x 4 blocks still carries four
                    // blocks.
                    glCompressedTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(mip), x, y, copyW, copyH, t->glFormat,
                                              static_cast<GLsizei>(sizeOf(t->info.format, W, H, 1)), data);
                } else if (hasFlag(t->info.flags, TextureFlagBit::MUTABLE_STORAGE)) {
                    // glTexImage2D defines the level anew at the region's size, which GL allows
                    // only for mutable storage; immutable storage has to take the sub-image call.
                    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(mip), static_cast<GLint>(t->glInternalFormat), copyW,
                                 copyH, 0, t->glFormat, t->glType, data);
                } else {
                    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(mip), x, y, copyW, copyH, t->glFormat, t->glType, data);
                }
                // A non-zero boxBpp implies that the region spans level 0, so `data` holds the
                // full width x height image the filter reads.
                if (boxBpp) uploadBoxFilteredMips(GL_TEXTURE_2D, t, data, boxBpp);
                break;
            }
            case TextureType::TEX3D: {
                const uint8_t *data = source(buffers[n++]);
                const auto depth = static_cast<GLsizei>(region.texExtent.depth);
                if (compressed) {
                    glCompressedTexSubImage3D(GL_TEXTURE_3D, static_cast<GLint>(mip), x, y, region.texOffset.z, copyW,
                                              copyH, depth, t->glFormat,
                                              static_cast<GLsizei>(sizeOf(t->info.format, W, H, region.texExtent.depth)), data);
                } else {
                    glTexSubImage3D(GL_TEXTURE_3D, static_cast<GLint>(mip), x, y, region.texOffset.z, copyW, copyH, depth,
                                    t->glFormat, t->glType, data);
                }
                break;
            }
            case TextureType::CUBE:
                for (uint32_t f = region.texSubres.baseArrayLayer;
                     f < region.texSubres.baseArrayLayer + region.texSubres.layerCount; ++f) {
                    const uint8_t *data = source(buffers[n++]);
                    // GL numbers the six face targets consecutively, so the layer index selects
                    // one: 3 is negative Y. The layer range must stay below 6.
                    const GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X + f;
                    if (compressed) {
                        glCompressedTexSubImage2D(face, static_cast<GLint>(mip), x, y, copyW, copyH, t->glFormat,
                                                  static_cast<GLsizei>(sizeOf(t->info.format, W, H, 1)), data);
                    } else {
                        glTexSubImage2D(face, static_cast<GLint>(mip), x, y, copyW, copyH, t->glFormat, t->glType, data);
                    }
                    if (boxBpp) uploadBoxFilteredMips(face, t, data, boxBpp);
                }
                break;
            case TextureType::TEX2D_ARRAY:
                // Each layer is uploaded as a volume of depth 1, with the layer number as its z
                // offset.
                for (uint32_t l = region.texSubres.baseArrayLayer;
                     l < region.texSubres.baseArrayLayer + region.texSubres.layerCount; ++l) {
                    const uint8_t *data = source(buffers[n++]);
                    if (compressed) {
                        glCompressedTexSubImage3D(GL_TEXTURE_2D_ARRAY, static_cast<GLint>(mip), x, y, static_cast<GLint>(l),
                                                  copyW, copyH, 1, t->glFormat,
                                                  static_cast<GLsizei>(sizeOf(t->info.format, W, H, 1)), data);
                    } else {
                        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, static_cast<GLint>(mip), x, y, static_cast<GLint>(l), copyW,
                                        copyH, 1, t->glFormat, t->glType, data);
                    }
                }
                break;
            default: break;
        }
    }
    // Runs once after the last region, since it derives the lower levels from the finished base
    // level and replaces whatever regions wrote there.
    if (genMipmap && !boxBpp) {
        glBindTexture(target, t->glTexture);
        glGenerateMipmap(target);
    }
}

// Region i is read into buffers[i], which the caller must have made large enough. No pixel pack
// buffer may be bound, or GL would take the pointer as an offset into it.
void gles3CopyTextureToBuffers(GLES3Device *device, GLES3GPUTextureView *view, uint8_t *const *buffers,
                               const BufferTextureCopy *regions, uint32_t count) {
    auto *cache = device->stateCache();
    const GLES3GPUTexture *t = view->gpuTexture;
    for (uint32_t i = 0; i < count; ++i) {
        const BufferTextureCopy &region = regions[i];
        // A swapchain image is read through its swapchain's framebuffer; any other needs one that
        // has the chosen subresource attached.
        const uint32_t framebuffer = t->swapchain ? t->swapchain->glFramebuffer
                                                  : device->framebufferCacheMap()->getFramebufferByTexture(view, region.texSubres);
        if (cache->glReadFramebuffer != framebuffer) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
            cache->glReadFramebuffer = framebuffer;
        }
        glReadPixels(region.texOffset.x, region.texOffset.y, static_cast<GLsizei>(region.texExtent.width),
                     static_cast<GLsizei>(region.texExtent.height), t->glFormat, t->glType, buffers[i]);
    }
}

void gles3BlitTexture(GLES3Device *device, GLES3GPUTextureView *src, GLES3GPUTextureView *dst, const TextureBlit *regions,
                      uint32_t count, Filter filter) {
    auto *cache = device->stateCache();
    const FormatInfo &info = getFormatInfo(src->gpuTexture->info.format);
    // The source format alone picks the planes, both for a combined depth-stencil format. GL
    // rejects linear filtering when depth or stencil is copied, so such blits need a nearest
    // filter.
    GLbitfield mask = 0;
    if (info.hasDepth) mask |= GL_DEPTH_BUFFER_BIT;
    if (info.hasStencil) mask |= GL_STENCIL_BUFFER_BIT;
    if (!mask) mask = GL_COLOR_BUFFER_BIT;
    const GLenum glFilter = mapGLBlitFilter(filter);

    glDisable(GL_SCISSOR_TEST);
    for (uint32_t i = 0; i < count; ++i) {
        const TextureBlit &r = regions[i];
        // Takes the draw side first and the read side second; a texture that belongs to no
        // swapchain passes null.
        device->context()->bindSurfaces(dst->gpuTexture->swapchain, src->gpuTexture->swapchain);
        const uint32_t read = src->gpuTexture->swapchain ? src->gpuTexture->swapchain->glFramebuffer
                                                         : device->framebufferCacheMap()->getFramebufferByTexture(src, r.srcSubres);
        if (cache->glReadFramebuffer != read) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
            cache->glReadFramebuffer = read;
        }
        const uint32_t draw = dst->gpuTexture->swapchain ? dst->gpuTexture->swapchain->glFramebuffer
                                                         : device->framebufferCacheMap()->getFramebufferByTexture(dst, r.dstSubres);
        if (cache->glDrawFramebuffer != draw) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
            cache->glDrawFramebuffer = draw;
        }
        // GL wants opposite corners, not sizes: offset 16 with extent 32 becomes 16 to 48.
        // Differing source and destination extents scale the image with glFilter.
        glBlitFramebuffer(r.srcOffset.x, r.srcOffset.y, r.srcOffset.x + static_cast<GLint>(r.srcExtent.width),
                          r.srcOffset.y + static_cast<GLint>(r.srcExtent.height), r.dstOffset.x, r.dstOffset.y,
                          r.dstOffset.x + static_cast<GLint>(r.dstExtent.width),
                          r.dstOffset.y + static_cast<GLint>(r.dstExtent.height), mask, glFilter);
    }
    // Switched on without looking at the earlier state, so callers must expect the scissor test
    // enabled afterwards.
    glEnable(GL_SCISSOR_TEST);
}

// The EXT entry points are called only where the device reports the extension. A length of 0 makes
// GL read the text up to its terminating null.
void gles3PushGroupMarker(GLES3Device *device, uint32_t length, const char *text) {
    if (device->constants()->debugMarker) glPushGroupMarkerEXT(static_cast<GLsizei>(length), text);
}

// Tests the same constant as the push, so a skipped push is matched by a skipped pop.
void gles3PopGroupMarker(GLES3Device *device) {
    if (device->constants()->debugMarker) glPopGroupMarkerEXT();
}

void gles3InsertMarker(GLES3Device *device, uint32_t length, const char *text) {
    if (device->constants()->debugMarker) glInsertEventMarkerEXT(static_cast<GLsizei>(length), text);
}

} // namespace qz::gfx
