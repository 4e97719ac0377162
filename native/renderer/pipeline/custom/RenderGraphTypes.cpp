/*
 * Links vertices, looks up resources by name and finds the device texture behind a resource
 * vertex. Ids index the graphs' lists directly, so both addVertex templates link a child only
 * after its own slots exist. A vertex's handle gives a position in the pool of its kind, which
 * textureOf follows.
 */
#include "renderer/pipeline/custom/RenderGraphTypes.h"

#include <algorithm>

#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/gfx-device/RenderPass.h"
#include "renderer/gfx-device/Texture.h"

namespace qz::render {

void RenderGraph::addEdge(uint32_t parent, uint32_t child) {
    if (parent == kNullId) return;
    // The link is kept at both ends: after addEdge(2, 5), vertex 2 lists 5 as a child, and
    // parentOf(5) gives 2 if this was its first link.
    ownership[parent].children.push_back(child);
    ownership[child].parents.push_back(parent);
}

namespace {

// A name and a key of a text index compared by their bytes, so that a look-up by a view makes no key.
struct SameText {
    bool operator()(std::string_view a, const PmrString &b) const { return a == viewOf(b); }
    bool operator()(const PmrString &a, std::string_view b) const { return viewOf(a) == b; }
};

} // namespace

uint32_t ResourceGraph::find(std::string_view name) const {
    // The hash given here must be the one the map files its keys under, TextHash in both places,
    // or names that are present would be missed.
    auto it = nameIndex.find(name, TextHash{}, SameText{});
    return it == nameIndex.end() ? kNullId : it->second;
}

void ResourceGraph::addEdge(uint32_t parent, uint32_t child) {
    if (parent == kNullId) return;
    vertices[parent].outEdges.push_back(child);
    vertices[child].inEdges.push_back(parent);
}

void ResourceGraph::eraseRenderPassesUsing(const gfx::Texture *texture) {
    if (texture == nullptr) return;
    for (auto it = renderPassCache.begin(); it != renderPassCache.end();) {
        const gfx::Framebuffer *fb = it->second.framebuffer.get();
        const bool uses = fb != nullptr && (fb->getDepthStencilTexture() == texture ||
                                            std::find(fb->getColorTextures().begin(), fb->getColorTextures().end(),
                                                      texture) != fb->getColorTextures().end());
        // erase already returns the entry after the removed one, so only a kept entry steps
        // forward. An entry without a framebuffer is kept.
        it = uses ? renderPassCache.erase(it) : std::next(it);
    }
}

gfx::Texture *ResourceGraph::textureOf(uint32_t v) const {
    if (v >= numVertices()) return nullptr;
    // handle.value is an index into the kind's pool, not a vertex id. Buffers, framebuffers,
    // reserved and format-alias vertices reach the last branch and give null.
    return boost::variant2::visit(
        [this](const auto &handle) -> gfx::Texture * {
            using H = std::decay_t<decltype(handle)>;
            if constexpr (std::is_same_v<H, ValueHandle<ManagedTextureTag>>) {
                return textures[handle.value].texture.get();
            } else if constexpr (std::is_same_v<H, ValueHandle<CustomTextureTag>>) {
                return customTextures[handle.value].texture.get();
            } else if constexpr (std::is_same_v<H, ValueHandle<SwapchainTag>>) {
                return swapchains[handle.value].texture;
            } else if constexpr (std::is_same_v<H, ValueHandle<SubrangeViewTag>>) {
                return subrangeViews[handle.value].textureView.get();
            } else {
                return nullptr;
            }
        },
        vertices[v].handle);
}

void initGraphIndexes(RenderGraph &g) { initTextIndex(g.nameIndex); }
void initGraphIndexes(ResourceGraph &g) {
    initTextIndex(g.nameIndex);
    initTextIndex(g.renderPassCache);
}

} // namespace qz::render
