#include "renderer/pipeline/custom/NativeDispatcher.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/transitive_closure.hpp>

#include "renderer/gfx-device/Device.h"

namespace qz::render {

uint32_t PassDependencyGraph::addVertex(uint32_t access) {
    vertices.emplace_back();
    accessVertex.push_back(access);
    return static_cast<uint32_t>(vertices.size() - 1);
}

bool PassDependencyGraph::hasEdge(uint32_t from, uint32_t to) const {
    const auto &out = vertices[from].outEdges;
    return std::find(out.begin(), out.end(), to) != out.end();
}

void PassDependencyGraph::addEdge(uint32_t from, uint32_t to) {
    if (hasEdge(from, to)) return;
    vertices[from].outEdges.push_back(to);
    vertices[to].inEdges.push_back(from);
}

void PassDependencyGraph::removeEdge(uint32_t from, uint32_t to) {
    auto &out = vertices[from].outEdges;
    out.erase(std::remove(out.begin(), out.end(), to), out.end());
    auto &in = vertices[to].inEdges;
    in.erase(std::remove(in.begin(), in.end(), from), in.end());
}

void RenderGraphDispatcher::setParallelismWeight(float weight) {
    if (std::isnan(weight)) {
        parallelismWeight = 1.0F;
    } else {
        parallelismWeight = weight < 0.0F ? 0.0F : std::min(weight, 1.0F);
    }
}

void RenderGraphDispatcher::ensureAccessGraph() {
    if (accessGraphReady) return;
    AccessGraphBuilder(renderGraph, layoutGraph, resourceGraph, accessGraph, dependencyGraph).build();
    accessGraphReady = true;
}

void RenderGraphDispatcher::dispatch() {
    if (passReorder) reorderPasses();
    buildBarriers();
}

std::vector<uint32_t> RenderGraphDispatcher::orderPasses(PassDependencyGraph &g,
                                                         const std::function<int64_t(uint32_t)> &key) {
    std::vector<uint32_t> order;
    const auto n = static_cast<uint32_t>(g.vertices.size());
    if (n == 0) return order;
    std::vector<int64_t> keys(n);
    for (uint32_t v = 0; v < n; ++v) keys[v] = key(v);
    std::vector<uint32_t> candidates{0};
    std::vector<uint32_t> deferred;
    for (uint32_t placed = 0; placed < n && !candidates.empty(); ++placed) {
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](uint32_t a, uint32_t b) { return keys[a] > keys[b]; });
        const uint32_t v = candidates.back();
        candidates.pop_back();
        order.push_back(g.accessVertex[v]);
        candidates.insert(candidates.end(), deferred.begin(), deferred.end());
        deferred.clear();
        const std::vector<uint32_t> out = g.vertices[v].outEdges;
        for (uint32_t t : out) {
            if (g.vertices[t].inEdges.size() == 1) deferred.push_back(t);
        }
        for (uint32_t t : out) g.removeEdge(v, t);
        if (candidates.empty()) {
            candidates.swap(deferred);
        }
    }
    // Passes no edge leads to (the present vertex, a pass without accesses) follow in id order.
    if (order.size() < n) {
        std::vector<bool> placed(n, false);
        for (uint32_t v = 0; v < n; ++v) {
            if (std::find(order.begin(), order.end(), g.accessVertex[v]) != order.end()) placed[v] = true;
        }
        for (uint32_t v = 0; v < n; ++v) {
            if (!placed[v]) order.push_back(g.accessVertex[v]);
        }
    }
    return order;
}

std::vector<std::vector<bool>> RenderGraphDispatcher::closureOf(const PassDependencyGraph &g) {
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS>;
    const auto n = g.vertices.size();
    Graph graph(n);
    for (size_t u = 0; u < n; ++u) {
        for (uint32_t v : g.vertices[u].outEdges) boost::add_edge(u, v, graph);
    }
    Graph closure;
    std::vector<Graph::vertex_descriptor> toClosure(n, 0);
    boost::transitive_closure(
        graph, closure,
        boost::make_iterator_property_map(toClosure.begin(), boost::get(boost::vertex_index, graph)),
        boost::get(boost::vertex_index, graph));
    std::vector<std::vector<bool>> reaches(n, std::vector<bool>(n, false));
    for (size_t u = 0; u < n; ++u) {
        for (auto [it, end] = boost::adjacent_vertices(toClosure[u], closure); it != end; ++it) {
            for (size_t v = 0; v < n; ++v) {
                if (toClosure[v] == *it) reaches[u][v] = true;
            }
        }
    }
    return reaches;
}

std::pair<bool, int64_t> RenderGraphDispatcher::passResidencyScore(uint32_t accessVertex, bool reads) const {
    for (const auto &[name, record] : accessGraph.accesses[accessVertex]) {
        if (isReadOnlyAccess(record.accessFlags) != reads) continue;
        const uint32_t r = lookupOrThrow(accessGraph.resourceIndex, name);
        if (resourceGraph.residencies[r] == kResidencyMemoryless) {
            return {true, reads ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min()};
        }
    }
    return {false, 0};
}

int64_t RenderGraphDispatcher::orderingKey(uint32_t dependencyVertex) const {
    const uint32_t a = dependencyGraph.accessVertex[dependencyVertex];
    const auto read = static_cast<uint64_t>(passResidencyScore(a, true).second);
    const auto write = static_cast<uint64_t>(passResidencyScore(a, false).second);
    return static_cast<int64_t>(read - write); // wraps
}

void RenderGraphDispatcher::reorderPasses() {
    ensureAccessGraph();
    // The edges as they stand before the ordering consumes them: the access graph is rewired to them after.
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    for (uint32_t u = 0; u < dependencyGraph.vertices.size(); ++u) {
        for (uint32_t x : dependencyGraph.vertices[u].outEdges) edges.emplace_back(u, x);
    }
    std::map<uint32_t, int64_t> keys;
    for (uint32_t v = 0; v < dependencyGraph.vertices.size(); ++v) keys[v] = orderingKey(v);
    accessGraph.passOrder = orderPasses(dependencyGraph, [&](uint32_t v) { return keys.at(v); });
    for (auto &vertex : accessGraph.vertices) {
        vertex.outEdges.clear();
        vertex.inEdges.clear();
    }
    for (const auto &[u, x] : edges) {
        addEdgeOnce(accessGraph.vertices, dependencyGraph.accessVertex[u], dependencyGraph.accessVertex[x]);
    }
}

const PassBarrierLists &RenderGraphDispatcher::getPassBarriers(uint32_t passID) const {
    return accessGraph.barriers[lookupOrThrow(accessGraph.passIndex, passID)];
}

void RenderGraphDispatcher::appendBarrier(std::vector<PassBarrier> &list, PassBarrier barrier) {
    gfx::Device *device = gfx::Device::getInstance();
    const ResourceDesc &desc = resourceGraph.descs[barrier.resource];
    if (device != nullptr && desc.dimension != 0) {
        gfx::TextureBarrierInfo info;
        info.prevAccesses = static_cast<gfx::AccessFlagBit>(barrier.fromAccess.accessFlags);
        info.nextAccesses = static_cast<gfx::AccessFlagBit>(barrier.toAccess.accessFlags);
        info.type = static_cast<gfx::BarrierType>(barrier.type);
        info.range = barrier.toAccess.range;
        // The offsets of the views above this one: its own already lie in its range.
        const auto &in = resourceGraph.vertices[barrier.resource].inEdges;
        uint32_t v = in.empty() ? kNullId : in.front();
        while (v != kNullId && (resourceGraph.holds<FormatAliasTag>(v) || resourceGraph.holds<SubrangeViewTag>(v))) {
            const SubrangeViewData &view = get(SubrangeViewTag{}, v, resourceGraph);
            info.range.mipLevel += view.firstMipLevel;
            info.range.firstSlice += view.firstArraySlice;
            info.range.basePlane += view.firstPlane;
            const auto &up = resourceGraph.vertices[v].inEdges;
            v = up.empty() ? kNullId : up.front();
        }
        barrier.barrierObject = device->getTextureBarrier(info);
    } else if (device != nullptr) {
        gfx::BufferBarrierInfo info;
        info.prevAccesses = static_cast<gfx::AccessFlagBit>(barrier.fromAccess.accessFlags);
        info.nextAccesses = static_cast<gfx::AccessFlagBit>(barrier.toAccess.accessFlags);
        info.type = static_cast<gfx::BarrierType>(barrier.type);
        info.size = barrier.toAccess.range.depthOrArraySize;
        barrier.barrierObject = device->getBufferBarrier(info);
    }
    list.push_back(barrier);
}

void RenderGraphDispatcher::buildBarriers() {
    ensureAccessGraph();
    ResourceAccessGraph &ag = accessGraph;
    const RenderGraph &rg = renderGraph;
    const auto isRaster = [&](uint32_t pass) {
        return pass < rg.numVertices() && (rg.holds<RasterPassTag>(pass) || rg.holds<RasterSubpassTag>(pass));
    };
    for (const auto &[name, history] : ag.accessHistory) {
        uint32_t r = resourceGraph.find(name);
        if (r == kNullId) throwMissingKey("invalid unordered_map<K, T> key");
        const bool texture = resourceGraph.descs[r].dimension != 0;
        for (auto it = history.begin(); it != history.end() && std::next(it) != history.end(); ++it) {
            const auto &[pv, p] = *it;
            const auto &[nv, nx] = *std::next(it);
            const uint32_t earlier = ag.passID[pv];
            const uint32_t later = ag.passID[nv];
            if (isRaster(later) && ag.renderPassPlan[nv].attachmentIndex.count(name) != 0) continue;
            if (pv != 0 && isRaster(earlier)) {
                const bool subpass = rg.holds<RasterSubpassTag>(earlier);
                RenderPassPlan &plan =
                    subpass ? ag.renderPassPlan[lookupOrThrow(ag.passIndex, rg.parentOf(earlier))] : ag.renderPassPlan[pv];
                const auto &ordered = plan.orderedAttachments;
                const auto k = static_cast<size_t>(
                    std::find(ordered.begin(), ordered.end(), std::string_view(resourceGraph.names[r])) - ordered.begin());
                if (k < ordered.size()) {
                    if (k < plan.colorAccesses.size()) {
                        plan.colorAccesses[k].nextAccess = nx.accessFlags;
                    } else if (k == plan.colorAccesses.size()) {
                        plan.depthStencilAccess.nextAccess = nx.accessFlags;
                    } else if (k == plan.colorAccesses.size() + 1) {
                        plan.depthStencilResolveAccess.nextAccess = nx.accessFlags;
                    }
                }
                if (!subpass) continue;
                const bool unchanged = isReadOnlyAccess(p.accessFlags) && isReadOnlyAccess(nx.accessFlags) &&
                                       (!texture || p.accessFlags == nx.accessFlags);
                if (!unchanged) {
                    plan.renderPassInfo.dependencies.push_back(gfx::SubpassDependency{
                        get(RasterSubpassTag{}, earlier, rg).subpassID, kNullId, nullptr,
                        static_cast<gfx::AccessFlagBit>(p.accessFlags), static_cast<gfx::AccessFlagBit>(nx.accessFlags)});
                }
                continue;
            }
            if (ag.movedSources.count(name) != 0) r = lookupOrThrow(ag.resourceIndex, name);
            if (pv == 0) {
                appendBarrier(ag.barriers[nv].beforePass, PassBarrier{r, 0, nullptr, later, later, p, nx});
                continue;
            }
            const bool unchanged = isReadOnlyAccess(p.accessFlags) && isReadOnlyAccess(nx.accessFlags) &&
                                   (!texture || p.accessFlags == nx.accessFlags);
            if (unchanged) continue;
            const bool split = nv - pv >= 2;
            appendBarrier(ag.barriers[pv].afterPass, PassBarrier{r, split ? 1U : 0U, nullptr, earlier, later, p, nx});
            if (split) appendBarrier(ag.barriers[nv].beforePass, PassBarrier{r, 2, nullptr, earlier, later, p, nx});
        }
        if (history.empty()) continue;
        const auto &[lv, last] = *std::prev(history.end());
        const uint8_t residency = resourceGraph.residencies[r];
        if (residency == 2 || residency == 3 || residency == 4) resourceGraph.accessStates[r] = last.accessFlags;
        if (residency == kResidencyBackbuffer) {
            appendBarrier(ag.barriers[lv].afterPass,
                          PassBarrier{r, 0, nullptr, ag.passID[lv], ag.passID[lv], last,
                                      AccessRecord{kPresentAccess, last.range}});
            resourceGraph.accessStates[r] = 0;
        }
    }
    gfx::Device *device = gfx::Device::getInstance();
    if (device == nullptr) return;
    const auto general = [&](const AttachmentAccess &a) {
        gfx::GeneralBarrierInfo info;
        info.prevAccesses = static_cast<gfx::AccessFlagBit>(a.prevAccess);
        info.nextAccesses = static_cast<gfx::AccessFlagBit>(a.nextAccess);
        return device->getGeneralBarrier(info);
    };
    for (RenderPassPlan &plan : ag.renderPassPlan) {
        auto &info = plan.renderPassInfo;
        for (size_t i = 0; i < info.colorAttachments.size() && i < plan.colorAccesses.size(); ++i) {
            info.colorAttachments[i].barrier = general(plan.colorAccesses[i]);
        }
        if (info.depthStencilAttachment.format != gfx::Format::UNKNOWN) {
            info.depthStencilAttachment.barrier = general(plan.depthStencilAccess);
        }
        if (info.depthStencilResolveAttachment.format != gfx::Format::UNKNOWN) {
            info.depthStencilResolveAttachment.barrier = general(plan.depthStencilResolveAccess);
        }
    }
}

} // namespace qz::render
