// The begin description of a raster pass: the render-pass plan the access graph assembled for it, turned into what
// the device's render pass and framebuffer are made from.

#include "renderer/pipeline/custom/NativeDispatcher.h"

#include <stdexcept>
#include <type_traits>

#include "renderer/gfx-device/Framebuffer.h"

namespace qz::render {

namespace {

// A lookup that must succeed: a missing key raises an error carrying `name` instead of yielding
// null or inserting an entry. The result is a reference into `map`, valid only while that entry
// stays there.
template <typename Map>
const auto &findAttachment(const Map &map, const typename Map::key_type &key, std::string_view name) {
    auto it = map.find(key);
    if (it == map.end()) throwMissingKey("invalid map<K, T> key", name);
    return it->second;
}

// The depth-stencil texture a resource stands for: a pipeline texture's own, or a window's depth-stencil target.
// Other kinds leave the target as it is.
void setDepthStencilTexture(uint32_t v, const ResourceGraph &resources, gfx::Texture *&target) {
    boost::variant2::visit(
        [&](const auto &handle) {
            using H = std::decay_t<decltype(handle)>;
            if constexpr (std::is_same_v<H, ValueHandle<ManagedTextureTag>>) {
                target = resources.textures[handle.value].texture.get();
            } else if constexpr (std::is_same_v<H, ValueHandle<SwapchainTag>>) {
                target = resources.swapchains[handle.value].texture;
            }
        },
        resources.vertices[v].handle);
}

} // namespace

// Pushes one entry for each kind handled below and nothing for the others. The entry can be null
// when the device object does not exist yet; cachedRenderPass looks for nulls and then makes no
// framebuffer.
void appendColorTexture(uint32_t v, const ResourceGraph &resources, std::vector<gfx::Texture *> &textures) {
    boost::variant2::visit(
        [&](const auto &handle) {
            using H = std::decay_t<decltype(handle)>;
            if constexpr (std::is_same_v<H, ValueHandle<ManagedTextureTag>>) {
                textures.push_back(resources.textures[handle.value].texture.get());
            } else if constexpr (std::is_same_v<H, ValueHandle<CustomTextureTag>>) {
                textures.push_back(resources.customTextures[handle.value].texture.get());
            } else if constexpr (std::is_same_v<H, ValueHandle<FramebufferTag>>) {
                const gfx::Framebuffer *framebuffer = resources.framebuffers[handle.value].framebuffer.get();
                // Checked before front(), which is undefined on an empty list.
                if (framebuffer == nullptr || framebuffer->getColorTextures().empty()) {
                    throw std::out_of_range("a framebuffer resource without colour textures");
                }
                textures.push_back(framebuffer->getColorTextures().front());
            } else if constexpr (std::is_same_v<H, ValueHandle<SwapchainTag>>) {
                // The window's back buffer this frame: its swapchain's, or its framebuffer's first colour texture.
                textures.push_back(resources.swapchains[handle.value].texture);
            } else if constexpr (std::is_same_v<H, ValueHandle<SubrangeViewTag>>) {
                textures.push_back(resources.subrangeViews[handle.value].textureView.get());
            }
        },
        resources.vertices[v].handle);
}

// Walks the plan's attachments in order, so each clear colour is pushed just before the texture at
// the same position. A name missing from the plan, or a non-resolve attachment missing from the
// pass, raises an error instead of giving a partial description.
RasterPassBeginInfo RenderGraphDispatcher::buildRasterPassBeginInfo(uint32_t passID,
                                                                    const ResourceGraph &resources) const {
    const RenderPassData &pass = get(RasterPassTag{}, passID, renderGraph);
    const RenderPassPlan &plan = accessGraph.renderPassPlan[lookupOrThrow(accessGraph.passIndex, passID)];
    RasterPassBeginInfo info;
    info.renderPassInfo = plan.renderPassInfo;
    for (const std::string &name : plan.orderedAttachments) {
        const AttachmentSlot &slot = findAttachment(plan.attachmentIndex, name, name);
        gfx::Color clear{};
        // Only rendered attachments are looked up in the pass. A resolve target keeps the zero
        // colour, as nothing clears it.
        if (slot.isResolveTarget == 0) {
            clear = findAttachment(pass.attachments, PmrString(name.data(), name.size()), name).clearColor;
        }
        const uint32_t resource = lookupOrThrow(accessGraph.resourceIndex, name);
        // A slot with an index is a colour attachment; kNullId marks the depth-stencil one or its
        // resolve target.
        if (slot.index != kNullId) {
            info.clearColors.push_back(clear);
            appendColorTexture(resource, resources, info.framebufferInfo.colorTextures);
            continue;
        }
        // The depth clear travels in x and the stencil clear in y: (1, 128, 0, 0) clears depth to
        // 1 and stencil to 128. The step through int32_t keeps a small negative defined, so -1
        // becomes 255. A resolve target is skipped, or its zeros could overwrite the values of the
        // real attachment.
        if (slot.isResolveTarget == 0) {
            info.clearDepth = clear.x;
            info.clearStencil = static_cast<uint8_t>(static_cast<int32_t>(clear.y));
        }
        setDepthStencilTexture(resource, resources,
                               slot.isResolveTarget != 0 ? info.framebufferInfo.depthStencilResolveTexture
                                                         : info.framebufferInfo.depthStencilTexture);
    }
    return info;
}

} // namespace qz::render
