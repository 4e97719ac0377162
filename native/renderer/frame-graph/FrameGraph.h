#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "renderer/frame-graph/Handle.h"
#include "renderer/frame-graph/NameHandle.h"
#include "renderer/frame-graph/PassRecord.h"
#include "renderer/frame-graph/RenderPassGroup.h"
#include "renderer/frame-graph/Resource.h"

namespace qz::framegraph {

class FrameGraph;

// Handed to a pass's setup: declares what the pass reads, writes and renders into.
class PassRecordBuilder {
public:
    PassRecordBuilder(FrameGraph &graph, PassRecord &record) : _graph(graph), _record(record) {}

    template <typename R>
    TypedHandle<R> create(const NameHandle &name, const typename R::Descriptor &desc);

    ResourceHandle read(ResourceHandle handle);
    ResourceHandle write(ResourceHandle handle);
    template <typename R>
    TypedHandle<R> read(TypedHandle<R> handle) {
        return TypedHandle<R>(read(handle.handle));
    }
    template <typename R>
    TypedHandle<R> write(TypedHandle<R> handle) {
        return TypedHandle<R>(write(handle.handle));
    }
    // Writes the texture as a render target; a load reads the contents of the version given.
    TypedHandle<Texture> writeAttachment(TypedHandle<Texture> handle, const PassAttachmentDesc &desc);

    ResourceHandle readFromTable(const NameHandle &name) const;
    void writeToTable(const NameHandle &name, ResourceHandle handle);

    void sideEffect();
    void subpass(bool end, bool clearActionIgnorable);
    void setViewport(const gfx::Viewport &viewport, const gfx::Rect &scissor);

private:
    FrameGraph &_graph;
    PassRecord &_record;
};

struct PassDataPresent {
    TypedHandle<Texture> input;
};

// The passes of one camera's frame and the resources they hand each other. Stages add passes (setup runs at once,
// execute later); compile orders them, culls what nobody needs, merges passes on the same targets, decides loads
// and stores and builds the device render passes with transient objects from the pools; execute runs them on the
// device's command buffer; reset empties the graph for the next camera.
class FrameGraph {
public:
    FrameGraph() = default;
    FrameGraph(const FrameGraph &) = delete;
    FrameGraph &operator=(const FrameGraph &) = delete;
    ~FrameGraph() { reset(); }

    template <typename Data, typename Setup, typename Execute>
    const CallbackPass<Data, Execute> &addPass(uint16_t insertPoint, const NameHandle &name, Setup &&setup,
                                               Execute &&execute) {
        auto pass = std::make_unique<CallbackPass<Data, Execute>>(std::forward<Execute>(execute));
        auto *callbackPass = pass.get();
        PassRecord &record = createPassRecord(insertPoint, name, std::move(pass));
        PassRecordBuilder builder(*this, record);
        setup(builder, callbackPass->getData());
        return *callbackPass;
    }

    PassRecord &createPassRecord(uint16_t insertPoint, const NameHandle &name, std::unique_ptr<Executable> executable);
    bool hasPass(const NameHandle &name) const;

    // Puts the version on the target texture. With moveSemantic the passes that wrote it render straight into the
    // target; otherwise a present pass blits it there. Nothing is added for an invalid handle, a version no pass
    // wrote, or no target.
    void present(TypedHandle<Texture> input, gfx::Texture *target, bool moveSemantic = true);
    void present(const NameHandle &name, gfx::Texture *target, bool moveSemantic = true);

    void compile();
    void execute();
    void reset();

    // Destroys the pooled device objects idle for at least maxIdleTicks compilations (buffers, framebuffers,
    // render passes, textures), and the present targets nothing else holds; gc(0) drops every present target.
    static void gc(int64_t maxIdleTicks);

    ResourceHandle create(VirtualResource *resource);
    template <typename R>
    TypedHandle<R> create(const NameHandle &name, const typename R::Descriptor &desc) {
        auto *entry = new ResourceEntry<R>(name, static_cast<uint16_t>(_resources.size()), desc);
        return TypedHandle<R>(create(entry));
    }
    ResourceHandle createVersion(VirtualResource *resource);
    ResourceVersion &getResourceVersion(ResourceHandle handle) { return _versions[handle]; }
    const ResourceVersion &getResourceVersion(ResourceHandle handle) const { return _versions[handle]; }
    ResourceVersion *getResourceVersion(const VirtualResource *resource, uint8_t version);

    ResourceHandle readFromTable(const NameHandle &name) const;
    void writeToTable(const NameHandle &name, ResourceHandle handle);

    const std::vector<std::unique_ptr<PassRecord>> &getPasses() const { return _passes; }
    const std::vector<ResourceVersion> &getVersions() const { return _versions; }
    const std::vector<std::unique_ptr<VirtualResource>> &getResources() const { return _resources; }
    const std::vector<std::unique_ptr<RenderPassGroup>> &getGroups() const { return _groups; }
    bool isMergeEnabled() const { return _mergeEnabled; }

private:
    void cull();
    void computeLifetimes();
    void merge();
    void assignGroupsAndStores();
    void buildGroups();

    std::vector<std::unique_ptr<PassRecord>> _passes;
    std::vector<ResourceVersion> _versions;
    std::vector<std::unique_ptr<VirtualResource>> _resources;
    std::vector<std::unique_ptr<RenderPassGroup>> _groups;
    std::unordered_map<uint32_t, ResourceHandle> _table;
    bool _mergeEnabled{true};
};

template <typename R>
TypedHandle<R> PassRecordBuilder::create(const NameHandle &name, const typename R::Descriptor &desc) {
    return _graph.create<R>(name, desc);
}

} // namespace qz::framegraph
