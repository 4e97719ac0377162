// The frame entry: the order of a frame's steps from the render-pass cache check to the submission, and the
// statistics written after it.

#include "renderer/pipeline/custom/NativeExecutorDetail.h"

#include <algorithm>
#include <exception>
#include <string>
#include <memory>

#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Queue.h"
#include "renderer/pipeline/custom/NativeDispatcher.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"

namespace qz::render {

namespace {

constexpr const char *kUnitPath = "renderer/pipeline/custom/NativeExecutor";

// A pass whose vertex is its own dependency read and wrote one resource in itself (a target it also samples, a
// storage image it also reads): the GPU gives no defined result for that. Names the pass and the resources.
void reportPassesReadingTheirTargets(const RenderGraph &rg, const ResourceAccessGraph &ag) {
    for (uint32_t a = 1; a < ag.vertices.size(); ++a) {
        const auto &out = ag.vertices[a].outEdges;
        if (std::find(out.begin(), out.end(), a) == out.end() || ag.passID[a] >= rg.numVertices()) continue;
        std::string names;
        for (const auto &[name, first] : ag.accesses[a]) {
            const auto history = ag.accessHistory.find(name);
            if (history == ag.accessHistory.end()) continue;
            const auto last = history->second.find(a);
            if (last == history->second.end()) continue;
            if (isReadOnlyAccess(first.accessFlags) == isReadOnlyAccess(last->second.accessFlags)) continue;
            names += names.empty() ? "" : ", ";
            names += name;
        }
        QZ_EXECUTOR_ERROR("the pass %s reads what it writes (%s): what it draws there is undefined",
                          std::string(rg.names[ag.passID[a]]).c_str(), names.c_str());
    }
}

void writeStatistics(NativePipeline &p) {
    RenderGraphStatistics &s = p.statistics;
    s = RenderGraphStatistics{};
    s.renderPassCacheEntries = static_cast<uint32_t>(p.resourceGraph.renderPassCache.size());
    for (const PipelineTextureData &t : p.resourceGraph.textures) {
        ++s.pipelineTexturesTotal;
        if (t.texture) ++s.pipelineTexturesMounted;
    }
    for (const LayoutNodeResources &r : p.renderContext.layoutResources) {
        for (const auto &[id, block] : r.uniformBlocks) {
            s.pooledBuffersInUse += static_cast<uint32_t>(block.bufferPool.used.size());
            s.pooledBuffersFree += static_cast<uint32_t>(block.bufferPool.free.size());
        }
        s.descriptorSetsInUse += static_cast<uint32_t>(r.descriptorSetPool.used.size());
        s.descriptorSetsFree += static_cast<uint32_t>(r.descriptorSetPool.free.size());
    }
    for (const auto &[frame, group] : p.renderContext.resourceGroups) {
        s.instancedBuffersRetained += static_cast<uint32_t>(group.size());
        for (const auto &buffer : group) s.instanceBlocksRetained += static_cast<uint32_t>(buffer->getInstances().size());
    }
}

} // namespace

// ---- the frame ------------------------------------------------------------------------------------------------

void executeRenderGraph(NativePipeline &pipeline, RenderGraph &graph) {
    ResourceGraph &resources = pipeline.resourceGraph;
    PipelineRenderContext &ctx = pipeline.renderContext;

    validateRenderPassCache(resources);
    ctx.releaseFrame(ctx.frame++);
    ctx.culling->clear();
    const uint64_t frameValue = resources.nextFenceValue++;

    gfx::Device *device = pipeline.device;
    gfx::CommandBuffer *cmd = pipeline.commandBuffers.empty() ? nullptr : pipeline.commandBuffers[0];
    if (device == nullptr || cmd == nullptr || pipeline.programLibrary == nullptr) {
        writeStatistics(pipeline);
        unmountResources(resources, frameValue);
        return;
    }

    // Passes are recorded in the order the graph holds them: the dispatcher only builds the frame's accesses and
    // barriers.
    RenderGraphDispatcher dispatcher(resources, graph, pipeline.layoutGraph());
    dispatcher.setEnablePassReorder(false);
    dispatcher.setParallelismWeight(0.0F);

    bool begun = false;
    try {
        dispatcher.dispatch();
        reportPassesReadingTheirTargets(graph, dispatcher.accessGraph);
        ctx.culling->enableCpuLightCulling = ctx.cpuLightCulling;
        ctx.culling->buildRenderQueues(graph, pipeline.layoutGraph(), pipeline);
        fillLights(pipeline);
        cmd->begin(nullptr, 0, nullptr);
        begun = true;
        uploadInstances(ctx, cmd);
        ctx.lightBuffer.upload(cmd);
        rebindLocalSets(ctx);
        RenderGraphVisitor visitor(pipeline, graph, cmd, &dispatcher);
        std::vector<uint8_t> colors(graph.numVertices(), 0);
        for (uint32_t v : graph.sortedVertices) {
            if (v >= graph.numVertices() || colors[v] != 0) continue;
            const uint32_t kind = graph.kindOf(v);
            // Passes at the top of the graph; resolves and moves carried out as copies are recorded in their turn.
            if (graph.parentOf(v) != kNullId) continue;
            if (kind == 1 || kind == 4 || kind == 5 || kind == 6 || kind == 7) visitor.walk(v, colors);
        }
    } catch (const MissingKeyError &e) {
        if (e.name().empty()) {
            QZ_EXECUTOR_ERROR("the render graph's frame stops: %s", e.what());
        } else {
            QZ_EXECUTOR_ERROR("the render graph's frame stops: %s (no \"%s\" in the graph)", e.what(), e.name().c_str());
        }
    } catch (const std::exception &e) {
        QZ_EXECUTOR_ERROR("the render graph's frame stops: %s", e.what());
    }
    if (begun) {
        cmd->end();
        device->flushCommands(pipeline.commandBuffers.data(), static_cast<uint32_t>(pipeline.commandBuffers.size()));
        device->getQueue()->submit(pipeline.commandBuffers.data(),
                                   static_cast<uint32_t>(pipeline.commandBuffers.size()));
    }
    writeStatistics(pipeline);
    unmountResources(resources, frameValue);
}

} // namespace qz::render
