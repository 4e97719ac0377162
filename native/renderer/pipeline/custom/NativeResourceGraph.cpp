// The lazy side of the resource graph: device objects made when a frame first uses a resource and released at the
// end of a frame that did not, and the cache of render passes and framebuffers kept consistent with them.

#include <boost/container_hash/hash.hpp>

#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Swapchain.h"
#include "renderer/pipeline/custom/NativeExecutor.h"

namespace qz::render {

namespace {

// Translates resource flags to device usage bits, dropping bits the table lacks. 0x4 and 0x8 trade
// places, so the result is gathered in a separate variable. For example, 0x114 is 0x100, 0x10 and
// 0x4, which become 0x1, 0x10 and 0x8: 0x19.
gfx::TextureUsageBit textureUsageOf(uint32_t flags) {
    uint32_t usage = 0;
    const std::pair<uint32_t, uint32_t> map[] = {{0x10, 0x10}, {0x20, 0x20}, {0x40, 0x40}, {0x80, 0x80},
                                                 {0x4, 0x8},   {0x8, 0x4},   {0x100, 0x1}, {0x200, 0x2}};
    for (const auto &[from, to] : map) {
        if ((flags & from) != 0) usage |= to;
    }
    return static_cast<gfx::TextureUsageBit>(usage);
}

// Walks up through views to the resource that owns the device object.
uint32_t rootOf(const ResourceGraph &g, uint32_t v) {
    // The first in-edge of a view is its parent. A view without one ends the walk and is returned
    // itself.
    while ((g.holds<FormatAliasTag>(v) || g.holds<SubrangeViewTag>(v)) && !g.vertices[v].inEdges.empty()) {
        v = g.vertices[v].inEdges.front();
    }
    return v;
}

// Makes the device view over the texture that owns the storage, never over another view. The
// offsets of a view are relative to its parent, so those of the whole chain are added up, while
// the counts stay the view's own.
void makeSubrangeView(ResourceGraph &g, gfx::Device *device, uint32_t v) {
    SubrangeViewData &view = get(SubrangeViewTag{}, v, g);
    uint32_t level = view.firstMipLevel;
    uint32_t layer = view.firstArraySlice;
    uint32_t plane = view.firstPlane;
    uint32_t parent = g.vertices[v].inEdges.empty() ? kNullId : g.vertices[v].inEdges.front();
    // A view at mip 1 of a view that starts at mip 2 ends up with base level 3. After the loop
    // `parent` is the owning resource, or kNullId when the chain has no owner.
    while (parent != kNullId && (g.holds<SubrangeViewTag>(parent) || g.holds<FormatAliasTag>(parent))) {
        const SubrangeViewData &up = get(SubrangeViewTag{}, parent, g); // an alias in the chain: bad variant
        level += up.firstMipLevel;
        layer += up.firstArraySlice;
        plane += up.firstPlane;
        parent = g.vertices[parent].inEdges.empty() ? kNullId : g.vertices[parent].inEdges.front();
    }
    gfx::Texture *source = parent == kNullId ? nullptr : g.textureOf(parent);
    // Without a source texture the view is left as it was, which is why mountResource mounts the
    // root first.
    if (source == nullptr) return;
    gfx::TextureViewInfo info;
    info.texture = source;
    // The dimension comes from the owning resource, the format from the view.
    info.type = static_cast<gfx::TextureType>(g.descs[parent].viewType);
    info.format = view.format;
    info.baseLevel = level;
    info.levelCount = view.numMipLevels;
    info.baseLayer = layer;
    info.layerCount = view.numArraySlices;
    info.basePlane = plane;
    info.planeCount = view.numPlanes;
    view.textureView = device->createTexture(info);
}

// Walks both maps in step and compares entries by position, so equal contents must iterate in the
// same order. The size check comes first because only `i` is tested against its end.
template <typename Map, typename Compare>
bool sameMaps(const Map &a, const Map &b, Compare &&same) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || !same(i->second, j->second)) return false;
    }
    return true;
}

// Exact comparison: clear colours that differ only by rounding give different cache entries.
bool sameColor(const gfx::Color &a, const gfx::Color &b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Part of the render-pass key. slotID is compared here but not hashed, so two views that differ
// only there share a hash and are told apart by this test.
bool sameAttachment(const AttachmentView &a, const AttachmentView &b) {
    return a.slotName == b.slotName && a.secondSlotName == b.secondSlotName && a.accessType == b.accessType &&
           a.attachmentType == b.attachmentType && a.loadOp == b.loadOp && a.storeOp == b.storeOp &&
           a.clearFlags == b.clearFlags && sameColor(a.clearColor, b.clearColor) && a.slotID == b.slotID &&
           a.shaderStageFlags == b.shaderStageFlags;
}

// Order counts: the same views listed in another order are a different key. clearValue is left out
// of hashBindingViews, so this comparison alone separates passes that differ only in it.
bool sameViews(const PmrVector<BindingView> &a, const PmrVector<BindingView> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const BindingView &x = a[i];
        const BindingView &y = b[i];
        if (x.name != y.name || x.accessType != y.accessType || x.plane != y.plane || x.clearFlags != y.clearFlags ||
            x.clearValueType != y.clearValueType || x.clearValue != y.clearValue ||
            x.shaderStageFlags != y.shaderStageFlags) {
            return false;
        }
    }
    return true;
}

// Compared by position, like the binding views.
bool sameResolves(const PmrVector<ResolvePair> &a, const PmrVector<ResolvePair> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].source != b[i].source || a[i].target != b[i].target || a[i].resolveFlags != b[i].resolveFlags ||
            a[i].mode != b[i].mode || a[i].mode1 != b[i].mode1) {
            return false;
        }
    }
    return true;
}

// Hashes the characters through a view, so strings with different allocators but the same text
// hash alike.
void hashText(size_t &seed, std::string_view text) { boost::hash_combine(seed, boost::hash_value(text)); }

// hash_combine depends on order, so equal maps must iterate alike to give equal hashes. Any field
// hashed here must also be compared in sameAttachment, or equal keys could land on different
// hashes.
void hashAttachments(size_t &seed, const AttachmentMap &attachments) {
    for (const auto &[name, view] : attachments) {
        hashText(seed, name);
        hashText(seed, view.slotName);
        hashText(seed, view.secondSlotName);
        for (uint32_t value : {uint32_t{view.accessType}, uint32_t{view.attachmentType}, view.loadOp, view.storeOp,
                               view.clearFlags, view.shaderStageFlags}) {
            boost::hash_combine(seed, value);
        }
        for (float c : {view.clearColor.x, view.clearColor.y, view.clearColor.z, view.clearColor.w}) {
            boost::hash_combine(seed, c);
        }
    }
}

void hashBindingViews(size_t &seed, const BindingViewMap &views) {
    for (const auto &[name, list] : views) {
        hashText(seed, name);
        for (const BindingView &view : list) {
            hashText(seed, view.name);
            for (uint32_t value : {uint32_t{view.accessType}, view.plane, view.clearFlags,
                                   uint32_t{view.clearValueType}, view.shaderStageFlags}) {
                boost::hash_combine(seed, value);
            }
        }
    }
}

} // namespace

// Makes the device object of a resource if it is missing or no longer fits, and stamps it with the
// coming fence value on each call, even when nothing is made. The stamp is what keeps a used
// object alive in unmountResources. Views carry no stamp; mounting one stamps its root. An id
// outside the graph is ignored.
void mountResource(ResourceGraph &g, gfx::Device *device, uint32_t v) {
    if (v >= g.numVertices()) return;
    switch (g.kindOf(v)) {
        case 2: {
            PipelineBufferData &data = get(ManagedBufferTag{}, v, g);
            if (!data.buffer) {
                const ResourceDesc &desc = g.descs[v];
                // Bits 0x3 are set on each buffer and the flags add to them: flags 0x5 give 0x3,
                // 0x10 and 0x20, so 0x33.
                uint32_t usage = 0x3;
                if ((desc.flags & 0x1) != 0) usage |= 0x10;
                if ((desc.flags & 0x4) != 0) usage |= 0x20;
                if ((desc.flags & 0x2) != 0) usage |= 0x40;
                data.buffer = device->createBuffer(gfx::BufferInfo{static_cast<gfx::BufferUsageBit>(usage),
                                                                   gfx::MemoryUsageBit::DEVICE, desc.width, 1});
            }
            data.fenceValue = g.nextFenceValue;
            break;
        }
        case 3: {
            PipelineTextureData &data = get(ManagedTextureTag{}, v, g);
            const ResourceDesc &desc = g.descs[v];
            // A texture whose size or format no longer matches its description is replaced, not
            // resized.
            if (!data.texture || data.texture->getWidth() != desc.width || data.texture->getHeight() != desc.height ||
                data.texture->getFormat() != desc.format) {
                gfx::TextureInfo info;
                info.type = static_cast<gfx::TextureType>(desc.viewType);
                info.usage = textureUsageOf(desc.flags);
                info.format = desc.format;
                info.width = desc.width;
                info.height = desc.height;
                info.flags = static_cast<gfx::TextureFlagBit>(desc.textureFlags);
                const bool volume = info.type == gfx::TextureType::TEX3D;
                // One field holds either depth or layer count: a value of 6 gives a 3D texture
                // depth 6 and one layer, and other types six layers and depth 1. Zero is raised to
                // 1 here, as it is for mip levels and samples.
                info.layerCount = volume ? 1 : std::max<uint32_t>(desc.depthOrArraySize, 1);
                info.depth = volume ? std::max<uint32_t>(desc.depthOrArraySize, 1) : 1;
                info.levelCount = std::max<uint32_t>(desc.mipLevels, 1);
                info.samples = static_cast<gfx::SampleCount>(std::max<uint32_t>(desc.sampleCount, 1));
                // Must come before the assignment below: the cached entries are found by the old
                // texture's pointer, and the assignment drops this reference to it.
                if (data.texture) g.eraseRenderPassesUsing(data.texture.get());
                data.texture = device->createTexture(info);
                // Direct child views still refer to the replaced texture, so they are remade at
                // once.
                for (uint32_t child : g.vertices[v].outEdges) {
                    if (g.holds<SubrangeViewTag>(child)) makeSubrangeView(g, device, child);
                }
            }
            data.fenceValue = g.nextFenceValue;
            break;
        }
        case 8: mountResource(g, device, rootOf(g, v)); break;
        case 9: {
            const uint32_t root = rootOf(g, v);
            // The root goes first so that the view has a texture to refer to. Replacing the root's
            // texture may already have remade this view, in which case the test below finds it
            // fitting.
            mountResource(g, device, root);
            const SubrangeViewData &view = get(SubrangeViewTag{}, v, g);
            const ResourceDesc &desc = g.descs[v];
            if (!view.textureView || view.textureView->getWidth() != desc.width ||
                view.textureView->getHeight() != desc.height || view.textureView->getFormat() != view.format) {
                makeSubrangeView(g, device, v);
            }
            break;
        }
        default: break;
    }
}

// Releases the buffers and textures whose last stamp is not newer than `frameValue`. With a frame
// value of 7, an object stamped 7 goes and one stamped 8 stays.
void unmountResources(ResourceGraph &g, uint64_t frameValue) {
    for (uint32_t v = 0; v < g.numVertices(); ++v) {
        if (g.holds<ManagedBufferTag>(v)) {
            PipelineBufferData &data = get(ManagedBufferTag{}, v, g);
            if (data.buffer && data.fenceValue <= frameValue) data.buffer = nullptr;
        } else if (g.holds<ManagedTextureTag>(v)) {
            PipelineTextureData &data = get(ManagedTextureTag{}, v, g);
            if (!data.texture || data.fenceValue > frameValue) continue;
            // Cached framebuffers using the texture go before the pointer they are found by is
            // cleared.
            g.eraseRenderPassesUsing(data.texture.get());
            data.texture = nullptr;
            // The recorded access state described the texture just released, so for these
            // residencies it starts again from 0 with the next one.
            const uint8_t residency = g.residencies[v];
            if (residency >= 2 && residency <= 4) g.accessStates[v] = 0;
        }
    }
}

// Empties the whole cache when any swapchain has changed generation, since cached framebuffers may
// hold its old textures. Other passes lose their entries too and get new ones on their next use.
// It has to run before a cached entry is used with the changed swapchain.
void validateRenderPassCache(ResourceGraph &g) {
    bool changed = false;
    for (SwapchainData &data : g.swapchains) {
        if (data.swapchain == nullptr) continue;
        const uint32_t generation = data.swapchain->getGeneration();
        // No early exit: each swapchain's generation must be recorded now, or the next call would
        // see an old change again and clear the cache once more.
        if (generation != data.generation) changed = true;
        data.generation = generation;
    }
    if (changed) g.renderPassCache.clear();
}

// The starting key of the render-pass cache. Different passes may share it: cachedRenderPass
// confirms a hit with sameRenderPassKey and otherwise tries the next key up. Fields hashed here
// must therefore be compared there as well.
uint32_t hashRenderPassKey(const RenderPassData &pass) {
    size_t seed = 0;
    hashAttachments(seed, pass.attachments);
    hashBindingViews(seed, pass.bindingViews);
    for (const auto &[name, value] : pass.materialTextures) {
        hashText(seed, name);
        boost::hash_combine(seed, value);
    }
    for (const PmrString &name : pass.subpassTable.names) hashText(seed, name);
    for (const SubpassViews &subpass : pass.subpassTable.subpasses) {
        hashAttachments(seed, subpass.attachments);
        hashBindingViews(seed, subpass.bindingViews);
        for (const ResolvePair &pair : subpass.resolvePairs) {
            hashText(seed, pair.source);
            hashText(seed, pair.target);
            for (uint32_t value : {pair.resolveFlags, pair.mode, pair.mode1}) boost::hash_combine(seed, value);
        }
    }
    for (uint32_t value : {pass.width, pass.height, pass.count, pass.quality}) boost::hash_combine(seed, value);
    // Folds the upper half into the lower so both count: 0x0000000100000002 gives 1 ^ 2 = 3.
    // Widening first keeps the shift by 32 defined where size_t has 32 bits.
    return static_cast<uint32_t>(seed ^ (static_cast<uint64_t>(seed) >> 32U));
}

// Decides whether a cached render pass and framebuffer can serve another pass. The viewport and
// the statistics flag are not compared, so passes that differ only in those share an entry;
// beginRasterPass applies both itself. A new field that affects the render pass or framebuffer has
// to be added here, or a pass could get an entry made for another.
bool sameRenderPassKey(const RenderPassData &a, const RenderPassData &b) {
    if (!sameMaps(a.attachments, b.attachments, sameAttachment)) return false;
    if (!sameMaps(a.bindingViews, b.bindingViews, sameViews)) return false;
    if (!sameMaps(a.materialTextures, b.materialTextures, [](uint32_t x, uint32_t y) { return x == y; })) return false;
    if (a.subpassTable.names != b.subpassTable.names) return false;
    const auto &sa = a.subpassTable.subpasses;
    const auto &sb = b.subpassTable.subpasses;
    if (sa.size() != sb.size()) return false;
    // Subpasses are matched by index, which the size check above makes valid for both lists.
    for (size_t i = 0; i < sa.size(); ++i) {
        if (!sameMaps(sa[i].attachments, sb[i].attachments, sameAttachment) ||
            !sameMaps(sa[i].bindingViews, sb[i].bindingViews, sameViews) ||
            !sameResolves(sa[i].resolvePairs, sb[i].resolvePairs)) {
            return false;
        }
    }
    return a.width == b.width && a.height == b.height && a.count == b.count && a.quality == b.quality;
}

} // namespace qz::render
