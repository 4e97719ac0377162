#pragma once

// What the executor's units share: the error line, the descriptor-set indices of draws, the per-pass
// descriptor-set build and the visitor that walks a frame's passes and records them. Each unit defines the
// visitor's operations of its own part: the walk (NativeExecutorWalk), render passes and framebuffers
// (NativeRenderPasses), queues and draws (NativeExecutorDraws), copies, moves and resolves (NativeExecutorCopies).

#include <array>
#include <memory>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/pipeline/custom/NativeExecutor.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/UnitError.h"

namespace qz::render {

class RenderGraphDispatcher;
struct SubModelPassDraw;

constexpr uint32_t kSetPass = 0;
constexpr uint32_t kSetMaterial = 1;
constexpr uint32_t kSetLocal = 2;
constexpr uint32_t kSetPhase = 3;

// Fixed-capacity stack: the nesting pass, subpass, queue, draw fits; deeper nesting is a program error.
template <typename T, size_t N>
struct FixedStack {
    std::array<T, N> items{};
    size_t size{0};
    void push(T value) {
        if (size == N) throw std::bad_alloc();
        items[size++] = value;
    }
    void pop() { --size; }
    T &top() { return items[size - 1]; }
    bool empty() const { return size == 0; }
};

// Depth-first walk of the ownership tree from root: enter(v) on the way down, leave(v) on the way up, each vertex
// once. Colours: 0 unseen, 1 on the path, 4 done; vertices already coloured are passed over, so walks that share
// the colours (one frame's passes) never visit a vertex twice. The stack, empty again after the walk, is the
// caller's, so that its storage serves the next walk.
template <typename Enter, typename Leave>
void walkOwnership(const RenderGraph &rg, uint32_t root, std::vector<uint8_t> &colors, OwnershipWalkStack &stack,
                   Enter &&enter, Leave &&leave) {
    stack.clear();
    colors[root] = 1;
    enter(root);
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
        auto &[v, next] = stack.back();
        const auto &children = rg.ownership[v].children;
        if (next < children.size()) {
            const uint32_t c = children[next++];
            if (colors[c] != 0) continue;
            colors[c] = 1;
            enter(c);
            stack.emplace_back(c, 0);
            continue;
        }
        const uint32_t done = v;
        colors[done] = 4;
        stack.pop_back();
        leave(done);
    }
}

// The resource a name stands for in the frame. A source the access graph aliased onto a move target has no storage
// of its own: it resolves to the target (or the target's view over the range it landed in), so passes write it
// there directly and the move needs no copy.
uint32_t frameResourceOf(const ResourceGraph &resources, const RenderGraphDispatcher *dispatcher,
                         std::string_view name);

// Writes the per-pass and per-phase descriptor sets of the pass vertex and everything under it into the render
// context's vertexDescriptorSets, uploading their uniform blocks through the command buffer.
void buildDescriptorSetsForPass(NativePipeline &pipeline, const RenderGraph &rg, gfx::CommandBuffer *cmd,
                                const RenderGraphDispatcher *dispatcher, uint32_t passVertex);

// Gives each light a scene draw is shaded by its slot in the forward-light buffer, and each queue of that light
// the slot's offset.
void fillLights(NativePipeline &p);
// The local sets of the models seen this frame bind the light buffer's view when it is new to them.
void rebindLocalSets(PipelineRenderContext &ctx);

// Takes the RGBE output define off the sub-models the queue gave it, once the queue is recorded.
void removeRgbeOutputPatch(const SceneRenderQueue &queue);
// Empties the instanced buffers of a frame's group, before the group lets go of them.
void clearInstancedBuffers(const std::vector<CountedRef<pipeline::InstancedBuffer>> &group);
// Keeps this frame's instanced buffers alive in the render context's group of the frame and uploads their
// instances, opaque then transparent, queue by queue.
void uploadInstances(PipelineRenderContext &ctx, gfx::CommandBuffer *cmd);

// Records one frame's passes: enterVertex and leaveVertex run in pre- and post-order of the ownership tree.
class RenderGraphVisitor {
public:
    RenderGraphVisitor(NativePipeline &p, const RenderGraph &rg, gfx::CommandBuffer *cmd,
                       const RenderGraphDispatcher *dispatcher = nullptr)
        : pipeline(p), rg(rg), resources(p.resourceGraph), ctx(p.renderContext), device(p.device), cmd(cmd),
          dispatcher(dispatcher), customContext(p.customContext), viewportStack(p.renderContext.scratch.viewports) {
        viewportStack.clear();
    }

    // Depth-first visit from a top-level pass; colours are shared by the frame's walks.
    void walk(uint32_t root, std::vector<uint8_t> &colors);
    void enterVertex(uint32_t v);
    void leaveVertex(uint32_t v);

private:
    // ---- the walk (NativeExecutorWalk) ----
    void bindSet(uint32_t v, UpdateFrequency f, uint32_t index);
    void bindPassSet(uint32_t v);
    void bindPhaseSet(uint32_t v);
    void submitBarriers(uint32_t v, bool before);
    void submitAccessBarriers(uint32_t access, bool before);
    void mountRasterPassResources(uint32_t v);
    void mountByName(std::string_view name);
    void mountTree(uint32_t id);
    void pushStatistics(bool show);
    void popStatistics();
    uint32_t resourceOf(std::string_view name) const;
    const CustomCallback *customOf(const CustomCallbacks &registry, uint32_t v) const;
    // Runs the custom step the vertex names, if any; whether one was found.
    bool runCustom(const CustomCallbacks &registry, uint32_t v, bool begin);

    // ---- render passes and framebuffers (NativeRenderPasses) ----
    void beginRasterPass(uint32_t v);
    const RenderPassCacheEntry *cachedRenderPass(uint32_t v, const RenderPassData &pass);
    bool attachmentsFitTheirFormats(uint32_t v, const RenderPassData &pass) const;
    void endRasterPass();

    // ---- queues and draws (NativeExecutorDraws) ----
    void enterQueue(uint32_t v);
    void leaveQueue();
    // Records the draws through their kept run; `live` reads each draw's pass, shader, input assembler and local set
    // of its sub-model again.
    void drawEntries(pipeline::KeptDrawRun &run, const std::vector<DrawEntry> &entries, uint64_t revision,
                     uint32_t lightOffset, bool live);
    void drawInstances(const InstancingQueue &instancing, uint32_t lightOffset);
    void drawScene(uint32_t v);
    void drawProfiler(uint32_t v);
    scene::Pass *materialPass(uint32_t v, const Material *material, uint32_t passID) const;
    void drawMaterial(uint32_t v);
    void draw2D(uint32_t v, const MaterialDrawData &draw);
    void drawModel(const scene::Model *model);
    void drawSubModelPass(const SubModelPassDraw &pass, uint32_t subpass);
    void recordDispatch(uint32_t v);

    // ---- copies, moves and resolves (NativeExecutorCopies) ----
    void enterCopyPass(uint32_t v);
    void enterMovePass(uint32_t v);
    void resolvePairs(const PmrVector<ResolvePair> &pairs);

    NativePipeline &pipeline;
    const RenderGraph &rg;
    ResourceGraph &resources;
    PipelineRenderContext &ctx;
    gfx::Device *device;
    gfx::CommandBuffer *cmd;
    const RenderGraphDispatcher *dispatcher;
    // Held for the frame: a callback may replace the pipeline's.
    std::shared_ptr<void> customContext;
    // The viewports of the passes and queues entered, innermost last; the render context's, emptied for the frame.
    std::vector<std::optional<gfx::Viewport>> &viewportStack;
    gfx::RenderPass *currentRenderPass{nullptr};
    // Set while a raster pass whose render pass a custom begin opened is entered: its subpasses move on too.
    bool customRenderPassOpen{false};
    uint32_t currentSubpass{0};
    uint32_t currentPass{kNullId};
    std::array<bool, 2> statisticsStack{};
    size_t statisticsCount{0};
};

} // namespace qz::render
