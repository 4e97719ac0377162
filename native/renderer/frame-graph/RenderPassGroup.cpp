/*
 * Turns chains of merged passes into one device render pass and records them. The constructor
 * gives each chain a subpass, folds the passes' attachments into one shared list, sorts it and
 * collects the device objects the passes may look up. Execution then begins a pooled render pass
 * and framebuffer built from that list, runs the passes subpass by subpass and returns both
 * objects to their pools. A group without attachments runs its passes with no render pass around
 * them.
 */
#include "renderer/frame-graph/RenderPassGroup.h"

#include <algorithm>
#include <limits>

#include "renderer/frame-graph/FrameGraph.h"

namespace qz::framegraph {

namespace {

bool isColor(const PassAttachment &a) { return a.desc.usage == AttachmentUsage::COLOR; }

// The order of the usage values puts colours (0) ahead of depth and stencil (1 to 3); within a
// usage the slot decides.
bool byUsageAndSlot(const PassAttachment &a, const PassAttachment &b) {
    if (a.desc.usage != b.desc.usage) return a.desc.usage < b.desc.usage;
    return a.desc.slot < b.desc.slot;
}

template <typename List, typename T>
void appendUnique(List &list, T value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

} // namespace

RenderPassGroup::RenderPassGroup(const FrameGraph &graph, const std::vector<PassRecord *> &heads) {
    const auto &versions = graph.getVersions();
    std::vector<PassAttachment> list;
    for (PassRecord *head : heads) {
        GroupSubpass &subpass = _subpasses.emplace_back();
        for (PassRecord *p = head; p != nullptr; p = p->next) {
            // The pass record keeps ownership of the executable, so the group can be executed only
            // while its passes are alive.
            subpass.entries.push_back({p->executable.get(), p->customViewport, p->viewport, p->scissor});
            for (const PassAttachment &a : p->attachments) addAttachment(graph, list, a, subpass);
            // The pass's own attachments are in the list by now, so a version it both renders into
            // and reads is found too. The index noted is the position before sorting and is
            // corrected below.
            for (ResourceHandle h : p->reads) {
                for (size_t i = 0; i < list.size(); ++i) {
                    if (list[i].handle == h) {
                        appendUnique(subpass.desc.inputs, static_cast<uint32_t>(i));
                        break;
                    }
                }
            }
        }
    }

    gfx::Device::getInstance()->enableAutoBarrier(true);

    // Sorting moves the depth-stencil attachment behind the colours: input indices follow it.
    int64_t depthPosition = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!isColor(list[i])) depthPosition = static_cast<int64_t>(i);
    }
    std::stable_sort(list.begin(), list.end(), byUsageAndSlot);
    // Colours enter the list with rising slots, so the sort leaves their order alone and only the
    // depth-stencil moves. With colour, depth, colour in the list, d is 1 and last is 2: an input
    // on 1 becomes 2, and an input on 2 becomes 1. The colours of a subpass need no such change,
    // since they are held as slots, not as list positions.
    if (depthPosition >= 0) {
        const auto d = static_cast<uint32_t>(depthPosition);
        const auto last = static_cast<uint32_t>(list.size() - 1);
        for (GroupSubpass &subpass : _subpasses) {
            for (gfx::IndexList *indices : {&subpass.desc.inputs, &subpass.desc.resolves, &subpass.desc.preserves}) {
                for (uint32_t &index : *indices) {
                    if (index == d) {
                        index = last;
                    } else if (index > d) {
                        --index;
                    }
                }
            }
        }
    }

    for (const PassAttachment &a : list) {
        // The device object is fetched once, here, so the resources must have theirs before the
        // group is built. It may be null, which begin allows for.
        auto *target = static_cast<gfx::Texture *>(versions[a.handle].virtualResource->getDeviceResource());
        _attachments.push_back({a, target});
    }

    for (PassRecord *head : heads) {
        for (PassRecord *p = head; p != nullptr; p = p->next) {
            auto enter = [&versions](std::unordered_map<ResourceHandle, gfx::GFXObject *> &map, ResourceHandle h) {
                if (map.count(h) != 0) return;
                // A version without a device object gets no entry, and the table then answers null
                // for it.
                if (gfx::GFXObject *object = versions[h].virtualResource->getDeviceResource()) map[h] = object;
            };
            for (ResourceHandle h : p->reads) enter(_table.reads, h);
            for (ResourceHandle h : p->writes) enter(_table.writes, h);
        }
    }
}

// Adds a pass's attachment to the group's list or folds it into one already there, then enters it
// in the subpass. A pass's colour slot is an index into the colours its subpass has so far, which
// hold group slots. If an earlier subpass took group slot 0, the first colour of the next one
// finds no colours yet and gets slot 1; a chained pass writing its slot 0 then looks up colors[0],
// which is 1, and shares that attachment if the resource is the same.
void RenderPassGroup::addAttachment(const FrameGraph &graph, std::vector<PassAttachment> &list,
                                    const PassAttachment &a, GroupSubpass &subpass) {
    const auto &versions = graph.getVersions();
    // Slots are 8-bit, so this value matches no attachment and forces a new one.
    constexpr uint32_t NO_SLOT = std::numeric_limits<uint32_t>::max();
    uint32_t lookup = a.desc.slot;
    if (isColor(a)) lookup = a.desc.slot < subpass.desc.colors.size() ? subpass.desc.colors[a.desc.slot] : NO_SLOT;

    auto found = std::find_if(list.begin(), list.end(), [&](const PassAttachment &e) {
        return e.desc.usage == a.desc.usage && e.desc.slot == lookup;
    });
    const PassAttachment *output = nullptr;
    if (found != list.end() && versions[found->handle].virtualResource == versions[a.handle].virtualResource) {
        // The load op and clear values stay those of the first pass, as the target is loaded once.
        // The last pass that stores decides the store: STORE followed by DISCARD stays STORE.
        if (a.storeOp != gfx::StoreOp::DISCARD) {
            found->storeOp = a.storeOp;
            found->desc.endAccesses = a.desc.endAccesses;
        }
        output = &*found;
    } else {
        const bool otherResource = found != list.end();
        PassAttachment copy = a;
        if (isColor(a) || otherResource) {
            // The lowest free slot of the whole group replaces the one the pass asked for, which
            // other subpasses may use as well.
            for (uint8_t slot = 0; slot < COLOR_SLOT_COUNT; ++slot) {
                if ((_usedSlotMask & (1U << slot)) == 0) {
                    copy.desc.slot = slot;
                    _usedSlotMask |= static_cast<uint16_t>(1U << slot);
                    break;
                }
            }
        } else if (copy.desc.slot < 16) {
            _usedSlotMask |= static_cast<uint16_t>(1U << copy.desc.slot);
        }
        list.push_back(copy);
        // Taken after push_back, which may move the list's elements.
        output = &list.back();
    }
    if (isColor(*output)) {
        appendUnique(subpass.desc.colors, static_cast<uint32_t>(output->desc.slot));
    } else {
        subpass.desc.depthStencil = output->desc.slot;
    }
}

void RenderPassGroup::begin(gfx::CommandBuffer *cmdBuffer) {
    // The render pass and framebuffer stay null here, which is how execute and end know to skip
    // nextSubpass and endRenderPass.
    if (_attachments.empty()) return;
    gfx::Device *device = gfx::Device::getInstance();

    const bool allCustom = std::all_of(_subpasses.begin(), _subpasses.end(), [](const GroupSubpass &s) {
        return std::all_of(s.entries.begin(), s.entries.end(), [](const SubpassEntry &e) { return e.customViewport; });
    });
    // A single pass without its own viewport makes the area cover the extent common to all
    // targets: 1024x512 and 512x1024 give 512x512.
    if (!allCustom) {
        uint32_t width = 0xFFFFFFFF;
        uint32_t height = 0xFFFFFFFF;
        for (const GroupAttachment &a : _attachments) {
            if (a.renderTarget == nullptr) continue;
            width = std::min(width, a.renderTarget->getWidth());
            height = std::min(height, a.renderTarget->getHeight());
        }
        _viewport = gfx::Viewport{0, 0, width, height, 0.0F, 1.0F};
        _scissor = gfx::Rect{0, 0, width, height};
    } else {
        int32_t x = 0x7FFFFFFF;
        int32_t y = 0x7FFFFFFF;
        uint32_t w = 0;
        uint32_t h = 0;
        for (const GroupSubpass &s : _subpasses) {
            for (const SubpassEntry &e : s.entries) {
                x = std::min(x, e.viewport.left);
                y = std::min(y, e.viewport.top);
                w = std::max(w, static_cast<uint32_t>(e.viewport.left) + e.viewport.width - static_cast<uint32_t>(x));
                h = std::max(h, static_cast<uint32_t>(e.viewport.top) + e.viewport.height - static_cast<uint32_t>(y));
            }
        }
        _viewport = gfx::Viewport{x, y, w, h, 0.0F, 1.0F};
        _scissor = gfx::Rect{x, y, w, h};
    }

    // Emptied on every begin, because the loop below appends and a second run would otherwise
    // double the attachments.
    _renderPassInfo = gfx::RenderPassInfo{};
    _framebufferInfo = gfx::FramebufferInfo{};
    std::vector<gfx::Color> clearColors;
    float clearDepth = 1.0F;
    uint32_t clearStencil = 0;
    for (const GroupAttachment &ga : _attachments) {
        const PassAttachment &a = ga.attachment;
        gfx::Format format = gfx::Format::UNKNOWN;
        if (ga.renderTarget != nullptr) {
            // A view can have a format other than its texture's, and rendering goes through the
            // view.
            format = ga.renderTarget->isTextureView() ? ga.renderTarget->getViewInfo().format
                                                      : ga.renderTarget->getFormat();
        }
        gfx::GeneralBarrier *barrier =
            device->getGeneralBarrier({a.desc.beginAccesses, a.desc.endAccesses, gfx::BarrierType::FULL});
        if (isColor(a)) {
            _renderPassInfo.colorAttachments.push_back(
                {format, gfx::SampleCount::X1, a.desc.loadOp, a.storeOp, barrier});
            // Attachments, textures and clear colours are appended together, so one index means
            // the same target in all three lists. A null target still takes its place.
            _framebufferInfo.colorTextures.push_back(ga.renderTarget);
            clearColors.push_back(a.desc.clearColor);
        } else {
            _renderPassInfo.depthStencilAttachment = {format,        gfx::SampleCount::X1, a.desc.loadOp, a.storeOp,
                                                      a.desc.loadOp, a.storeOp,            barrier};
            _framebufferInfo.depthStencilTexture = ga.renderTarget;
            clearDepth = a.desc.clearDepth;
            clearStencil = a.desc.clearStencil;
        }
    }
    for (const GroupSubpass &s : _subpasses) _renderPassInfo.subpasses.push_back(s.desc);
    // The framebuffer description names the render pass, so the render pass has to be requested
    // first.
    _renderPass = renderPassPool().request(_renderPassInfo);
    _framebufferInfo.renderPass = _renderPass;
    _framebuffer = framebufferPool().request(_framebufferInfo);

    cmdBuffer->beginRenderPass(_renderPass, _framebuffer, _scissor, clearColors.data(), clearDepth, clearStencil,
                               nullptr, 0);
    cmdBuffer->setViewport(_viewport);
    cmdBuffer->setScissor(_scissor);
    // Remembered so that execute sends a viewport or scissor only when it changes.
    _currentViewport = _viewport;
    _currentScissor = _scissor;
}

void RenderPassGroup::end(gfx::CommandBuffer *cmdBuffer) {
    if (_renderPass == nullptr || _framebuffer == nullptr) return;
    cmdBuffer->endRenderPass();
    renderPassPool().release(_renderPass);
    framebufferPool().release(_framebuffer);
    // Cleared so that a second call neither ends nor releases anything again.
    _renderPass = nullptr;
    _framebuffer = nullptr;
}

void RenderPassGroup::execute(gfx::CommandBuffer *cmdBuffer) {
    begin(cmdBuffer);
    for (size_t i = 0; i < _subpasses.size(); ++i) {
        for (const SubpassEntry &entry : _subpasses[i].entries) {
            // A pass without its own viewport gets the group's back, even right after a pass that
            // changed it.
            const gfx::Viewport &vp = entry.customViewport ? entry.viewport : _viewport;
            const gfx::Rect &sc = entry.customViewport ? entry.scissor : _scissor;
            if (vp != _currentViewport) {
                cmdBuffer->setViewport(vp);
                _currentViewport = vp;
            }
            if (sc != _currentScissor) {
                cmdBuffer->setScissor(sc);
                _currentScissor = sc;
            }
            // All passes share one table, so the render pass and subpass are set before each step.
            // The render pass is null in a group without attachments.
            _table.renderPass = _renderPass;
            _table.subpass = static_cast<uint32_t>(i);
            entry.executable->execute(_table);
        }
        // Steps between subpasses only: three subpasses make two calls, and the last is closed by
        // end.
        if (i + 1 < _subpasses.size() && _renderPass != nullptr && _framebuffer != nullptr) cmdBuffer->nextSubpass();
    }
    end(cmdBuffer);
}

} // namespace qz::framegraph
