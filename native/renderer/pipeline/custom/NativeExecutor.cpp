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
#include "renderer/pipeline/custom/NativeSceneRecords.h"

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
        QZ_UNIT_ERROR("the pass %s reads what it writes (%s): what it draws there is undefined",
                      std::string(rg.names[ag.passID[a]]).c_str(), names.c_str());
    }
}

// A pass that reads a resource before a later pass of the frame writes it depends on that pass, which runs after it:
// the passes wait on each other in a circle the frame's order cannot keep, and the read sees what the frame before
// left. Names the reading pass, the resource and the writer.
void reportReadsBeforeTheirWriters(const RenderGraph &rg, const ResourceAccessGraph &ag) {
    for (const auto &[name, history] : ag.accessHistory) {
        auto first = history.begin();
        if (first != history.end() && first->first == 0) ++first; // the state before the frame
        if (first == history.end() || !isReadOnlyAccess(first->second.accessFlags)) continue;
        const auto writer = std::find_if(std::next(first), history.end(), [&](const auto &entry) {
            return !isReadOnlyAccess(entry.second.accessFlags);
        });
        if (writer == history.end()) continue;
        const uint32_t reader = ag.passID[first->first];
        const uint32_t written = ag.passID[writer->first];
        if (reader >= rg.numVertices() || written >= rg.numVertices() || reader == written) continue;
        QZ_UNIT_ERROR("the pass %s reads %s before the pass %s writes it: the passes wait on each other in a "
                      "circle, and the read sees what the frame before left",
                      std::string(rg.names[reader]).c_str(), std::string(name).c_str(),
                      std::string(rg.names[written]).c_str());
    }
}

bool namesResource(const BindingViewMap &views, std::string_view name) {
    for (const auto &[key, list] : views) {
        if (key == name) return true;
    }
    return false;
}

// The first pass of the frame that names the resource, for a line about a name the resource graph lacks.
std::string passNaming(const RenderGraph &rg, std::string_view name) {
    for (uint32_t v : rg.sortedVertices) {
        if (v >= rg.numVertices()) continue;
        bool names = false;
        if (rg.holds<RasterPassTag>(v)) {
            const RenderPassData &pass = get(RasterPassTag{}, v, rg);
            names = pass.attachments.count(PmrString(name.data(), name.size())) != 0 ||
                    namesResource(pass.bindingViews, name);
            for (const SubpassViews &subpass : pass.subpassTable.subpasses) {
                names = names || subpass.attachments.count(PmrString(name.data(), name.size())) != 0 ||
                        namesResource(subpass.bindingViews, name);
            }
        } else if (rg.holds<ComputePassTag>(v)) {
            names = namesResource(get(ComputePassTag{}, v, rg).bindingViews, name);
        } else if (rg.holds<CopyPassTag>(v)) {
            for (const CopyPair &pair : get(CopyPassTag{}, v, rg).copyPairs) {
                names = names || pair.source == name || pair.target == name;
            }
        }
        if (names) return std::string(rg.names[v]);
    }
    return {};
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
        for (const auto &buffer : group) s.instanceBlocksRetained += instanceBlockCountOf(*buffer);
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
    RenderGraphDispatcher dispatcher(resources, graph, pipeline.layoutGraph(), *ctx.accessGraphs);
    dispatcher.setEnablePassReorder(false);
    dispatcher.setParallelismWeight(0.0F);

    bool begun = false;
    try {
        dispatcher.dispatch();
        reportPassesReadingTheirTargets(graph, dispatcher.accessGraph);
        reportReadsBeforeTheirWriters(graph, dispatcher.accessGraph);
        ctx.culling->enableCpuLightCulling = ctx.cpuLightCulling;
        ctx.culling->buildRenderQueues(graph, pipeline.layoutGraph(), pipeline);
        fillLights(pipeline);
        cmd->begin(nullptr, 0, nullptr);
        begun = true;
        uploadInstances(ctx, cmd);
        ctx.lightBuffer.upload(cmd);
        rebindLocalSets(ctx);
        RenderGraphVisitor visitor(pipeline, graph, cmd, &dispatcher);
        std::vector<uint8_t> &colors = ctx.scratch.passColors;
        colors.assign(graph.numVertices(), 0);
        for (uint32_t v : graph.sortedVertices) {
            if (v >= graph.numVertices() || colors[v] != 0) continue;
            const uint32_t kind = graph.kindOf(v);
            // Passes at the top of the graph; resolves and moves carried out as copies are recorded in their turn.
            if (graph.parentOf(v) != kNullId) continue;
            if (kind == 1 || kind == 4 || kind == 5 || kind == 6 || kind == 7) visitor.walk(v, colors);
        }
    } catch (const MissingKeyError &e) {
        const std::string pass = e.name().empty() ? std::string() : passNaming(graph, e.name());
        if (e.name().empty()) {
            QZ_UNIT_ERROR("the render graph's frame stops: %s", e.what());
        } else if (pass.empty()) {
            QZ_UNIT_ERROR("the render graph's frame stops: %s (no \"%s\" in the graph)", e.what(), e.name().c_str());
        } else {
            QZ_UNIT_ERROR("the render graph's frame stops: the pass %s uses %s, which no resource of the graph is "
                          "(%s)",
                          pass.c_str(), e.name().c_str(), e.what());
        }
    } catch (const std::exception &e) {
        QZ_UNIT_ERROR("the render graph's frame stops: %s", e.what());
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
