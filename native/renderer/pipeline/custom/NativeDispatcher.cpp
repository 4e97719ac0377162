#include "renderer/pipeline/custom/NativeDispatcher.h"

#include <algorithm>
#include <cmath>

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
    return order;
}

} // namespace qz::render
