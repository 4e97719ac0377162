/*
 * Turns device records into 32-bit hashes and decides when two records are equal. Plain records
 * are read as raw bytes, while those with lists or pointers are folded field by field through
 * hashCombine, nested lists being reduced to one value first. The combine step depends on order,
 * so swapping two fields or two elements changes the result. A hash only narrows a search: a match
 * still has to be confirmed by operator==.
 */
#include "renderer/gfx-device/Hash.h"

#include <cstring>

#include "renderer/gfx-device/RenderPass.h"
#include "renderer/gfx-device/Sampler.h"
#include "renderer/gfx-device/Texture.h"

namespace qz::gfx {

namespace {

// Padding bytes count too, so they need known values in records compared this way. Unlike a float
// comparison, this tells +0.0 from -0.0.
template <typename T>
bool sameBytes(const T &lhs, const T &rhs) {
    return std::memcmp(&lhs, &rhs, sizeof(T)) == 0;
}

// Chosen over the general template for vectors, whose own bytes hold pointers rather than
// elements. An empty vector skips memcmp because its data() may be null.
template <typename T>
bool sameBytes(const std::vector<T> &lhs, const std::vector<T> &rhs) {
    return lhs.size() == rhs.size() && (lhs.empty() || std::memcmp(lhs.data(), rhs.data(), sizeof(T) * lhs.size()) == 0);
}

} // namespace

uint32_t hashRecord(const BufferInfo &info) { return hashBytes(info); }
uint32_t hashRecord(const TextureInfo &info) { return hashBytes(info); }
uint32_t hashRecord(const TextureViewInfo &info) { return hashBytes(info); }
uint32_t hashRecord(const SamplerInfo &info) { return Sampler::computeHash(info); }
uint32_t hashRecord(const GeneralBarrierInfo &info) { return hashBytes(info); }
uint32_t hashRecord(const TextureBarrierInfo &info) { return hashBytes(info); }
uint32_t hashRecord(const BufferBarrierInfo &info) { return hashBytes(info); }
uint32_t hashRecord(const ColorAttachment &info) { return hashBytes(info); }
uint32_t hashRecord(const DepthStencilAttachment &info) { return hashBytes(info); }

// Folded by channel instead of through hashBytes, so that a channel of -0.0 hashes like one of
// +0.0.
uint32_t hashRecord(const Color &color) {
    uint32_t h = 0;
    h = hashCombine(h, hashValueOf(color.x));
    h = hashCombine(h, hashValueOf(color.y));
    h = hashCombine(h, hashValueOf(color.z));
    return hashCombine(h, hashValueOf(color.w));
}

uint32_t hashRecord(const SubpassInfo &info) {
    uint32_t h = 8;
    // An empty list gives 0, yet combining it still moves the hash: hashCombine(8, 0) is
    // 0xe6596b64. Each list therefore keeps its own step even when it has no elements.
    h = hashCombine(h, hashList(info.inputs));
    h = hashCombine(h, hashList(info.colors));
    h = hashCombine(h, hashList(info.resolves));
    h = hashCombine(h, hashList(info.preserves));
    h = hashCombine(h, info.depthStencil);
    h = hashCombine(h, info.depthStencilResolve);
    h = hashCombine(h, hashValueOf(info.depthResolveMode));
    return hashCombine(h, hashValueOf(info.stencilResolveMode));
}

uint32_t hashRecord(const SubpassDependency &info) {
    uint32_t h = 8;
    h = hashCombine(h, info.dstSubpass);
    h = hashCombine(h, info.srcSubpass);
    // Taken by address: two barriers with equal contents at different addresses count as
    // different, just as in operator== below.
    h = hashCombine(h, hashValueOf(static_cast<const void *>(info.generalBarrier)));
    h = hashCombine(h, hashValueOf(info.prevAccesses));
    return hashCombine(h, hashValueOf(info.nextAccesses));
}

uint32_t hashRecord(const RenderPassInfo &info) {
    // Each list gets a running value of its own and enters h as one word, so the end of one list
    // and the start of the next stay distinct.
    uint32_t colors = 0;
    for (const ColorAttachment &attachment : info.colorAttachments) colors = hashCombine(colors, hashBytes(attachment));
    uint32_t h = 4;
    h = hashCombine(h, colors);
    h = hashCombine(h, hashBytes(info.depthStencilAttachment));
    h = hashCombine(h, hashBytes(info.depthStencilResolveAttachment));
    uint32_t subpasses = 0;
    for (const SubpassInfo &subpass : info.subpasses) subpasses = hashCombine(subpasses, hashRecord(subpass));
    h = hashCombine(h, subpasses);
    uint32_t dependencies = 0;
    for (const SubpassDependency &dependency : info.dependencies) {
        dependencies = hashCombine(dependencies, hashRecord(dependency));
    }
    return hashCombine(h, dependencies);
}

uint32_t hashRecord(const FramebufferInfo &info) {
    // Null colour slots are counted as well: two slots, one of them null, plus a depth texture
    // start h at 3.
    uint32_t h = static_cast<uint32_t>(info.colorTextures.size()) + (info.depthStencilTexture ? 1U : 0U) +
                 (info.depthStencilResolveTexture ? 1U : 0U);
    for (const Texture *texture : {info.depthStencilTexture, info.depthStencilResolveTexture}) {
        if (texture) {
            // The identifier is the object's own, so two textures with equal hashes still
            // contribute different words.
            h = hashCombine(h, texture->getObjectID());
            h = hashCombine(h, texture->getHash());
        }
    }
    // Scripts can pass incomplete infos: a missing colour texture or render pass contributes nothing rather than
    // being dereferenced.
    for (const Texture *texture : info.colorTextures) {
        if (!texture) continue;
        h = hashCombine(h, texture->getObjectID());
        h = hashCombine(h, texture->getHash());
    }
    // The pass contributes its hash and not its identifier, so passes with equal hashes give the
    // same result here.
    return info.renderPass ? hashCombine(h, info.renderPass->getHash()) : h;
}

// QZ_GFX_BYTEWISE_RECORDS applies this to each type it lists, defining one operator== per type. A
// record holding a vector needs a written-out operator instead, as below.
#define QZ_GFX_BYTEWISE_EQUALITY_(Type)                                                                                \
    bool operator==(const Type &lhs, const Type &rhs) { return sameBytes(lhs, rhs); }
QZ_GFX_BYTEWISE_RECORDS(QZ_GFX_BYTEWISE_EQUALITY_)
#undef QZ_GFX_BYTEWISE_EQUALITY_

bool operator==(const SubpassInfo &lhs, const SubpassInfo &rhs) {
    return sameBytes(lhs.inputs, rhs.inputs) && sameBytes(lhs.colors, rhs.colors) &&
           sameBytes(lhs.resolves, rhs.resolves) && sameBytes(lhs.preserves, rhs.preserves) &&
           lhs.depthStencil == rhs.depthStencil && lhs.depthStencilResolve == rhs.depthStencilResolve &&
           lhs.depthResolveMode == rhs.depthResolveMode && lhs.stencilResolveMode == rhs.stencilResolveMode;
}

bool operator==(const SubpassDependency &lhs, const SubpassDependency &rhs) {
    return lhs.srcSubpass == rhs.srcSubpass && lhs.dstSubpass == rhs.dstSubpass &&
           lhs.generalBarrier == rhs.generalBarrier && lhs.prevAccesses == rhs.prevAccesses &&
           lhs.nextAccesses == rhs.nextAccesses;
}

bool operator==(const RenderPassInfo &lhs, const RenderPassInfo &rhs) {
    return lhs.colorAttachments == rhs.colorAttachments && lhs.depthStencilAttachment == rhs.depthStencilAttachment &&
           lhs.depthStencilResolveAttachment == rhs.depthStencilResolveAttachment && lhs.subpasses == rhs.subpasses &&
           lhs.dependencies == rhs.dependencies;
}

// Stricter than the hash: passes are compared by address, so infos over two passes with equal
// hashes can share a bucket and still be different keys.
bool operator==(const FramebufferInfo &lhs, const FramebufferInfo &rhs) {
    return lhs.renderPass == rhs.renderPass && lhs.colorTextures == rhs.colorTextures &&
           lhs.depthStencilTexture == rhs.depthStencilTexture &&
           lhs.depthStencilResolveTexture == rhs.depthStencilResolveTexture;
}

} // namespace qz::gfx
