/*
 * Holds a render pass description and its hash behind a backend-neutral interface. initialize()
 * and destroy() manage the stored data and call the doInit() and doDestroy() that a backend
 * subclass supplies.
 */
#pragma once

#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

class RenderPass : public RefCounted, public GFXObject {
public:
    RenderPass();
    ~RenderPass() override;

    // Hash of an info record; differs in general from the pass's own hash (which leaves the dependencies out).
    static uint32_t computeHash(const RenderPassInfo &info);

    void initialize(const RenderPassInfo &info);
    void destroy();

    // This and the other reference getters expose the pass's own storage, which initialize()
    // overwrites and destroy() partly clears, so references and iterators must not be kept across
    // those calls.
    const std::vector<ColorAttachment> &getColorAttachments() const { return _colorAttachments; }
    const DepthStencilAttachment &getDepthStencilAttachment() const { return _depthStencilAttachment; }
    const DepthStencilAttachment &getDepthStencilResolveAttachment() const { return _depthStencilResolveAttachment; }
    const std::vector<SubpassInfo> &getSubpasses() const { return _subpasses; }
    const std::vector<SubpassDependency> &getDependencies() const { return _dependencies; }
    uint32_t getHash() const { return _hash; }

protected:
    virtual void doInit(const RenderPassInfo &info) = 0;
    virtual void doDestroy() = 0;

    // Reads the stored members, so it has to run after they are assigned.
    uint32_t computeOwnHash() const;

    std::vector<ColorAttachment> _colorAttachments;
    DepthStencilAttachment _depthStencilAttachment;
    DepthStencilAttachment _depthStencilResolveAttachment;
    std::vector<SubpassInfo> _subpasses;
    std::vector<SubpassDependency> _dependencies;
    // Zero before initialize() and after destroy().
    uint32_t _hash{0};
};

} // namespace qz::gfx
