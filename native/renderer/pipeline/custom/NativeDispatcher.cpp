/*
 * Turns a frame's resource access graph into the barriers submitted around each pass, and can
 * first work out another pass order. The graphs come from a dispatcher's own storage or from
 * storage kept between frames, and the clear and reuse functions at the top let a new frame fill
 * the vectors and strings the last one grew. With reordering on, the dependency graph is searched
 * for branch-and-join circuits, some are rewired, and the passes are sorted by a key drawn from
 * memoryless resources. Barrier building then walks each resource's access history pair by pair
 * and writes pass barriers, subpass dependencies or attachment accesses. Reordering uses up the
 * dependency edges and barrier building appends to its lists, so each is meant to run once per
 * built graph.
 */
#include "renderer/pipeline/custom/NativeDispatcher.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/transitive_closure.hpp>

#include "renderer/gfx-device/Device.h"

namespace qz::render {

// The returned id is the index into both vertices and accessVertex, which must grow together.
// Dependency ids are separate from access graph ids, and accessVertex is the way from the first to
// the second.
uint32_t PassDependencyGraph::addVertex(uint32_t access) {
    vertices.emplace_back();
    accessVertex.push_back(access);
    return static_cast<uint32_t>(vertices.size() - 1);
}

bool PassDependencyGraph::hasEdge(uint32_t from, uint32_t to) const {
    const auto &out = vertices[from].outEdges;
    return std::find(out.begin(), out.end(), to) != out.end();
}

// A repeated edge is ignored, so a predecessor appears once in inEdges. orderPasses relies on this
// when it takes an in-edge count of 1 to mean that a single predecessor is left. Neither id is
// range checked.
void PassDependencyGraph::addEdge(uint32_t from, uint32_t to) {
    if (hasEdge(from, to)) return;
    vertices[from].outEdges.push_back(to);
    vertices[to].inEdges.push_back(from);
}

// Both mirrored lists must lose the edge together, or in-edge counts would go wrong. Removing an
// edge that is not there changes nothing.
void PassDependencyGraph::removeEdge(uint32_t from, uint32_t to) {
    auto &out = vertices[from].outEdges;
    out.erase(std::remove(out.begin(), out.end(), to), out.end());
    auto &in = vertices[to].inEdges;
    in.erase(std::remove(in.begin(), in.end(), from), in.end());
}

// ---- the frame's graphs, emptied for the next frame ------------------------------------------------------------

void RenderPassPlan::clear() {
    colorAccesses.clear();
    depthStencilAccess = {};
    depthStencilResolveAccess = {};
    renderPassInfo.colorAttachments.clear();
    renderPassInfo.depthStencilAttachment = {};
    renderPassInfo.depthStencilResolveAttachment = {};
    // The four vectors are emptied but keep their capacity, and the subpass moves to the spares
    // for addSubpass to draw on. Its other fields are left as they were, since addSubpass does not
    // take them over.
    for (gfx::SubpassInfo &subpass : renderPassInfo.subpasses) {
        subpass.inputs.clear();
        subpass.colors.clear();
        subpass.resolves.clear();
        subpass.preserves.clear();
        spareSubpasses.push_back(std::move(subpass));
    }
    renderPassInfo.subpasses.clear();
    renderPassInfo.dependencies.clear();
    for (std::string &name : orderedAttachments) spareNames.push_back(std::move(name));
    orderedAttachments.clear();
    // The keys of a flat map cannot be moved from in place, so the whole sequence is taken out,
    // its strings are saved as spares, and the emptied sequence is handed back with its capacity.
    auto slots = attachmentIndex.extract_sequence();
    for (auto &[name, slot] : slots) {
        spareNames.push_back(std::move(name));
        spareNames.push_back(std::move(slot.rootName));
    }
    slots.clear();
    attachmentIndex.adopt_sequence(std::move(slots));
    resolveCount = 0;
    uniqueAttachmentCount = 0;
}

// Makes a string holding the text, reusing the buffer of the first spare that is large enough so
// that the assignment does not allocate. With spare capacities 15, 40 and 30 and a text of 20
// characters, the second is taken and the third moves into its place. When none fits, a new string
// is made and the spares stay as they are.
std::string RenderPassPlan::name(std::string_view text) {
    const auto fits = std::find_if(spareNames.begin(), spareNames.end(),
                                   [&](const std::string &spare) { return spare.capacity() >= text.size(); });
    if (fits == spareNames.end()) return std::string(text);
    std::string out = std::move(*fits);
    // The last spare fills the gap, so nothing has to shift. The test avoids moving a string onto
    // itself when the chosen one is already last.
    if (fits != spareNames.end() - 1) *fits = std::move(spareNames.back());
    spareNames.pop_back();
    out.assign(text.data(), text.size());
    return out;
}

// Starts from a default subpass and swaps in only the four vectors of a spare, so the spare's
// other leftover fields never reach the new frame.
gfx::SubpassInfo &RenderPassPlan::addSubpass() {
    gfx::SubpassInfo &subpass = renderPassInfo.subpasses.emplace_back();
    if (spareSubpasses.empty()) return subpass;
    gfx::SubpassInfo &spare = spareSubpasses.back();
    subpass.inputs.swap(spare.inputs);
    subpass.colors.swap(spare.colors);
    subpass.resolves.swap(spare.resolves);
    subpass.preserves.swap(spare.preserves);
    spareSubpasses.pop_back();
    return subpass;
}

namespace {
// Appends an empty record to `records`: a spare one, cleared, when there is one, so that its storage is kept.
template <typename Record>
void appendReused(PmrVector<Record> &records, PmrVector<Record> &spares) {
    if (spares.empty()) {
        records.emplace_back();
        return;
    }
    records.push_back(std::move(spares.back()));
    spares.pop_back();
    // ResourceAccessGraph::clear puts records by with their contents, so this is where a reused
    // one is emptied. For a RenderPassPlan that also moves its old names and subpasses to its own
    // spares.
    records.back().clear();
}
} // namespace

void ResourceAccessGraph::appendPassRecords() {
    // One plan and one barrier record are added together, because both lists are indexed by the
    // same access vertex.
    appendReused(renderPassPlan, sparePlans);
    appendReused(barriers, spareBarriers);
}

// Plans and barrier lists go to the spares before their vectors are cleared. Clearing directly
// would destroy them along with the storage they hold.
void ResourceAccessGraph::clear() {
    vertices.clear();
    passID.clear();
    accesses.clear();
    for (RenderPassPlan &plan : renderPassPlan) sparePlans.push_back(std::move(plan));
    renderPassPlan.clear();
    for (PassBarrierLists &lists : barriers) spareBarriers.push_back(std::move(lists));
    barriers.clear();
    passIndex.clear();
    resourceNames.clear();
    resourceIndex.clear();
    presentVertex = kNullId;
    leafPasses.clear();
    passOrder.clear();
    accessHistory.clear();
    movedSources.clear();
    subresourceNames.clear();
    moveTargets.clear();
}

// The two graph references point into this object's own ownGraphs, which is one reason the class
// cannot be copied: a copy's references would still lead to the first object's graphs.
RenderGraphDispatcher::RenderGraphDispatcher(ResourceGraph &resourceGraph, const RenderGraph &renderGraph,
                                             const LayoutGraphData &layoutGraph, PmrResource *mr)
    : ownGraphs(std::in_place, mr), accessGraph(ownGraphs->accessGraph), dependencyGraph(ownGraphs->dependencyGraph),
      resourceGraph(resourceGraph), renderGraph(renderGraph), layoutGraph(layoutGraph) {}

// ownGraphs stays empty here, so the kept graphs must outlive the dispatcher. Construction wipes
// them, and with them the barrier lists an earlier dispatcher built in the same storage.
RenderGraphDispatcher::RenderGraphDispatcher(ResourceGraph &resourceGraph, const RenderGraph &renderGraph,
                                             const LayoutGraphData &layoutGraph, FrameAccessGraphs &kept)
    : accessGraph(kept.accessGraph), dependencyGraph(kept.dependencyGraph), resourceGraph(resourceGraph),
      renderGraph(renderGraph), layoutGraph(layoutGraph) {
    kept.clear();
}

// ---- reordering and barriers ----------------------------------------------------------------------------------

void RenderGraphDispatcher::setParallelismWeight(float weight) {
    // NaN needs its own branch because it fails every comparison and would pass through the clamp
    // below. As a weight it would also make the stop test in reduceCircuits false each time. The
    // value 1 stops that loop before the first circuit.
    if (std::isnan(weight)) {
        parallelismWeight = 1.0F;
    } else {
        parallelismWeight = weight < 0.0F ? 0.0F : std::min(weight, 1.0F);
    }
}

// The flag belongs to this dispatcher and is never reset, so changes made to the render graph
// after the first build are not picked up.
void RenderGraphDispatcher::ensureAccessGraph() {
    if (accessGraphReady) return;
    AccessGraphBuilder(renderGraph, layoutGraph, resourceGraph, accessGraph, dependencyGraph).build();
    accessGraphReady = true;
}

void RenderGraphDispatcher::dispatch() {
    if (passReorder) reorderPasses();
    buildBarriers();
}

// A topological sort that keeps two lists: candidates may be chosen now, while deferred holds the
// passes the latest choice made ready. With edges 0-1, 0-2 and 1-3 and equal keys, the access
// vertices come out for 0, 2, 1, 3.
std::vector<uint32_t> RenderGraphDispatcher::orderPasses(PassDependencyGraph &g,
                                                         const std::function<int64_t(uint32_t)> &key) {
    std::vector<uint32_t> order;
    const auto n = static_cast<uint32_t>(g.vertices.size());
    if (n == 0) return order;
    std::vector<int64_t> keys(n);
    // Keys are read once up front, so the comparator stays cheap and consistent while the edges
    // are being removed.
    for (uint32_t v = 0; v < n; ++v) keys[v] = key(v);
    std::vector<uint32_t> candidates{0};
    std::vector<uint32_t> deferred;
    for (uint32_t placed = 0; placed < n && !candidates.empty(); ++placed) {
        // Sorted from largest to smallest, so the smallest key sits at the back and can be popped
        // without shifting. The stable sort keeps equal keys in list order, which is why the last
        // of them wins.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](uint32_t a, uint32_t b) { return keys[a] > keys[b]; });
        const uint32_t v = candidates.back();
        candidates.pop_back();
        order.push_back(g.accessVertex[v]);
        // Passes readied by the previous choice join only after this choice has been made, so they
        // compete from the next round on.
        candidates.insert(candidates.end(), deferred.begin(), deferred.end());
        deferred.clear();
        // A copy is needed, since removeEdge below edits the list being walked.
        const std::vector<uint32_t> out(g.vertices[v].outEdges.begin(), g.vertices[v].outEdges.end());
        for (uint32_t t : out) {
            // The edge from v is still in place here, so a count of 1 means v was the last
            // predecessor. This test has to run before the removal loop.
            if (g.vertices[t].inEdges.size() == 1) deferred.push_back(t);
        }
        for (uint32_t t : out) g.removeEdge(v, t);
        // With nothing else left to choose, the newly readied passes are moved up at once.
        // Otherwise the loop would end early and leave them to the id-order fallback.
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

// The library numbers the closure's vertices itself, so toClosure records where each pass went,
// and the inner loop maps every closure edge back to pass ids.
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

std::vector<BranchCircuit> RenderGraphDispatcher::findCircuits(const PassDependencyGraph &g,
                                                               const Reachability &closure) {
    using Edge = BranchCircuit::Edge;
    const auto n = static_cast<uint32_t>(g.vertices.size());
    // The closure holds a pass as reaching itself only when it lies on a cycle, so equality is
    // tested separately.
    const auto reaches = [&](uint32_t a, uint32_t b) { return a == b || closure[a][b]; };
    std::vector<BranchCircuit> circuits;
    // For edges 0-1, 0-2, 1-3 and 2-3, the search closes a circuit at s = 2, t = 3. Going back
    // from 3 it skips 2, passes 1 and finds that 0 reaches 2, so the right path starts with 0-1
    // and ends with 1-3. Going forward from 0 it skips 0-1 and takes 0-2, so the left path starts
    // with 0-2 and ends with 2-3.
    const auto circuitAt = [&](uint32_t s, uint32_t t) {
        BranchCircuit c;
        // Right path: backwards from t, past s, to the nearest pass that also reaches s.
        std::vector<std::pair<uint32_t, Edge>> queue; // (pass whose in-list to scan, the edge into t it started from)
        std::vector<bool> seen(n, false);
        queue.emplace_back(t, Edge{kNullId, kNullId});
        bool found = false;
        for (size_t head = 0; head < queue.size() && !found; ++head) {
            const auto [y, last] = queue[head];
            for (uint32_t x : g.vertices[y].inEdges) {
                if (x == s) continue;
                // The first step back from t fixes the path's last edge, and every pass queued
                // from there carries it along. The null pair marks the starting entry, which has
                // no such edge yet.
                const Edge into = last.first == kNullId ? Edge{x, t} : last;
                if (closure[x][s]) {
                    c.rightFirst = {x, y};
                    c.rightLast = into;
                    found = true;
                    break;
                }
                if (!seen[x]) {
                    seen[x] = true;
                    queue.emplace_back(x, into);
                }
            }
        }
        // A shortcut such as 0-2 beside 0-1 and 1-2 ends here when nothing precedes 0: the only
        // way back from 2 leads to s itself, which is skipped.
        if (!found) return;
        // Left path: forwards from the branch pass, not along the right path, to the first pass that leads to s (s
        // itself when the branch leads straight to it).
        const uint32_t branch = c.rightFirst.first;
        std::vector<uint32_t> forward{branch};
        std::fill(seen.begin(), seen.end(), false);
        found = false;
        for (size_t head = 0; head < forward.size() && !found; ++head) {
            const uint32_t y = forward[head];
            for (uint32_t d : g.vertices[y].outEdges) {
                if (Edge{y, d} == c.rightFirst) continue;
                if (reaches(d, s)) {
                    c.leftFirst = {y, d};
                    found = true;
                    break;
                }
                if (!seen[d]) {
                    seen[d] = true;
                    forward.push_back(d);
                }
            }
        }
        if (!found) return;
        c.leftLast = {s, t};
        circuits.push_back(c);
    };
    constexpr uint8_t kWhite = 0;
    constexpr uint8_t kGrey = 1;
    constexpr uint8_t kBlack = 2;
    std::vector<uint8_t> colours(n, kWhite);
    // Starting from every uncoloured pass covers those that vertex 0 does not reach. The explicit
    // stack holds each pass with the index of its next out-edge, which replaces recursion.
    for (uint32_t root = 0; root < n; ++root) {
        if (colours[root] != kWhite) continue;
        std::vector<std::pair<uint32_t, size_t>> stack{{root, 0}};
        colours[root] = kGrey;
        while (!stack.empty()) {
            auto &[v, next] = stack.back();
            const auto &out = g.vertices[v].outEdges;
            if (next == out.size()) {
                colours[v] = kBlack;
                stack.pop_back();
                continue;
            }
            // Both ends are copied and the index is advanced before the stack can grow, because
            // emplace_back may reallocate and leave v and next dangling.
            const uint32_t s = v;
            const uint32_t t = out[next++];
            if (colours[t] == kWhite) {
                colours[t] = kGrey;
                stack.emplace_back(t, 0);
            } else if (colours[t] == kBlack) {
                circuitAt(s, t); // a forward or cross edge; a grey target is a back edge of a cycle
            }
        }
    }
    return circuits;
}

bool RenderGraphDispatcher::reduceCircuit(PassDependencyGraph &g, const Reachability &closure,
                                          const BranchCircuit &circuit, const ScoreFunction &score) {
    using Edge = BranchCircuit::Edge;
    const auto n = static_cast<uint32_t>(g.vertices.size());
    // The passes of one path, from the branch pass to the join pass. A path that is a single edge, that runs
    // into the join or a dead end before its last pass, or that goes round a cycle, leaves nothing to weave.
    const uint32_t join = circuit.leftLast.second;
    const auto path = [&](uint32_t from, uint32_t until, std::vector<uint32_t> &list) {
        list = {circuit.leftFirst.first};
        std::vector<uint32_t> stack{from};
        for (uint32_t taken = 0; !stack.empty(); ++taken) {
            const uint32_t p = stack.back();
            stack.pop_back();
            // The count bounds the walk, since a cycle of passes with one out-edge each would
            // otherwise never end.
            if (p == join || taken > n) return false;
            list.push_back(p);
            // This test comes before the out-edge count, so the last pass of a path may have
            // further out-edges while the passes before it may not.
            if (p == until) {
                list.push_back(join);
                return true;
            }
            const auto &out = g.vertices[p].outEdges;
            if (out.size() > 1) return false;
            stack.insert(stack.end(), out.begin(), out.end());
        }
        return false;
    };
    std::vector<uint32_t> left;
    std::vector<uint32_t> right;
    if (!path(circuit.leftFirst.second, circuit.leftLast.first, left)) return false;
    if (!path(circuit.rightFirst.second, circuit.rightLast.first, right)) return false;

    const auto leftReads = score(left[1], true);
    const auto leftWrites = score(left[left.size() - 2], false);
    const auto rightWrites = score(right[1], false);
    const auto rightReads = score(right[right.size() - 2], true);
    // One forced score is enough to put the paths end to end, and a forced write on either side
    // puts the right path first. With left 0, 1, 2, 5 and right 0, 3, 4, 5 that drops 0-1 and 4-5
    // and adds 4-1, giving 0, 3, 4, 1, 2, 5.
    if (leftReads.first || leftWrites.first || rightWrites.first || rightReads.first) {
        const bool rightFirst = rightWrites.first || leftWrites.first;
        const std::vector<uint32_t> &earlier = rightFirst ? right : left;
        const std::vector<uint32_t> &later = rightFirst ? left : right;
        g.removeEdge(later[0], later[1]);
        g.removeEdge(earlier[earlier.size() - 2], earlier.back());
        g.addEdge(earlier[earlier.size() - 2], later[1]);
        return true;
    }

    // Runs of consecutive pairs; a pair the closure does not relate starts a new one and loses its edge.
    using Run = std::vector<Edge>;
    std::vector<Run> runs;
    const auto cut = [&](const std::vector<uint32_t> &list) {
        std::vector<Run> own;
        for (size_t i = 0; i + 1 < list.size(); ++i) {
            const uint32_t u = list[i];
            const uint32_t x = list[i + 1];
            // The closure dates from before any reduction, so an edge that an earlier reduction
            // added can join two passes it does not relate.
            if (own.empty() || (!closure[u][x] && !closure[x][u])) {
                if (!own.empty()) g.removeEdge(u, x);
                own.emplace_back();
            }
            own.back().emplace_back(u, x);
        }
        // An unbroken path is freed from the branch and the join but keeps its inner edges: 0, 1,
        // 2, 5 loses 0-1 and 2-5 and keeps 1-2.
        if (own.size() == 1) {
            g.removeEdge(own[0].front().first, own[0].front().second);
            g.removeEdge(own[0].back().first, own[0].back().second);
        }
        runs.insert(runs.end(), own.begin(), own.end());
    };
    cut(left);
    cut(right);

    // Weaving: the head pair whose passes' read values differ least goes next.
    std::map<uint32_t, int64_t> readValues;
    // Scores are remembered for this circuit, so the score function runs once per pass here even
    // though neighbouring pairs share a pass.
    const auto readValue = [&](uint32_t v) {
        auto it = readValues.find(v);
        if (it == readValues.end()) it = readValues.emplace(v, score(v, true).second).first;
        return it->second;
    };
    uint32_t prev = left.front();
    std::vector<size_t> heads(runs.size(), 0);
    std::vector<size_t> open(runs.size());
    for (size_t i = 0; i < open.size(); ++i) open[i] = i;
    while (!open.empty()) {
        size_t chosen = 0;
        int64_t smallest = std::numeric_limits<int64_t>::max();
        for (size_t k = 0; k < open.size(); ++k) {
            const Edge &head = runs[open[k]][heads[open[k]]];
            // The subtraction is unsigned because scores may lie at the ends of the int64 range,
            // where a signed difference could overflow.
            const auto key = static_cast<int64_t>(static_cast<uint64_t>(readValue(head.first)) -
                                                  static_cast<uint64_t>(readValue(head.second)));
            if (key < smallest) {
                smallest = key;
                chosen = k;
            }
        }
        const size_t run = open[chosen];
        const auto [a, x] = runs[run][heads[run]++];
        if (heads[run] == runs[run].size()) open.erase(open.begin() + static_cast<std::ptrdiff_t>(chosen));
        g.addEdge(prev, x);
        prev = a;
    }
    g.addEdge(prev, left.back());
    return true;
}

// The share is measured against the starting number of circuits, not the shrinking list. With four
// circuits and a weight of 0.5 it stops after two reductions; a weight of 0 tries them all and a
// weight of 1 tries none.
uint32_t RenderGraphDispatcher::reduceCircuits(PassDependencyGraph &g, const Reachability &closure,
                                               std::vector<BranchCircuit> &circuits, float weight,
                                               const ScoreFunction &score) {
    const auto total = static_cast<uint32_t>(circuits.size());
    uint32_t done = 0;
    float progress = 0.0F;
    for (size_t i = 0; i < circuits.size();) {
        if (progress >= 1.0F - weight) break;
        if (reduceCircuit(g, closure, circuits[i], score)) {
            // The next circuit slides into position i, so the index advances only when a reduction
            // fails.
            circuits.erase(circuits.begin() + static_cast<std::ptrdiff_t>(i));
            ++done;
            progress = static_cast<float>(done) / static_cast<float>(total);
        } else {
            ++i;
        }
    }
    return done;
}

// Looks for the first memoryless resource among the accesses of the wanted kind. Reads score the
// largest value and writes the smallest; without such a resource the result is unforced with value
// 0.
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

// A pass that only reads a memoryless resource gets the largest key, and one without any gets 0.
// For a pass that only writes one, 0 minus the smallest value wraps back to the smallest, so it
// goes first. A pass doing both gets -1, just ahead of the neutral ones.
int64_t RenderGraphDispatcher::orderingKey(uint32_t dependencyVertex) const {
    const uint32_t a = dependencyGraph.accessVertex[dependencyVertex];
    const auto read = static_cast<uint64_t>(passResidencyScore(a, true).second);
    const auto write = static_cast<uint64_t>(passResidencyScore(a, false).second);
    return static_cast<int64_t>(read - write); // wraps
}

void RenderGraphDispatcher::reorderPasses() {
    ensureAccessGraph();
    // Taken before any rewiring, and the same table then serves the circuit search and every
    // reduction.
    const Reachability closure = closureOf(dependencyGraph);
    std::vector<BranchCircuit> circuits = findCircuits(dependencyGraph, closure);
    reduceCircuits(dependencyGraph, closure, circuits, parallelismWeight, [&](uint32_t v, bool reads) {
        return passResidencyScore(dependencyGraph.accessVertex[v], reads);
    });
    // The edges as they stand before the ordering consumes them: the access graph is rewired to them after.
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    for (uint32_t u = 0; u < dependencyGraph.vertices.size(); ++u) {
        for (uint32_t x : dependencyGraph.vertices[u].outEdges) edges.emplace_back(u, x);
    }
    std::map<uint32_t, int64_t> keys;
    for (uint32_t v = 0; v < dependencyGraph.vertices.size(); ++v) keys[v] = orderingKey(v);
    const std::vector<uint32_t> order = orderPasses(dependencyGraph, [&](uint32_t v) { return keys.at(v); });
    accessGraph.passOrder.assign(order.begin(), order.end());
    for (auto &vertex : accessGraph.vertices) {
        vertex.outEdges.clear();
        vertex.inEdges.clear();
    }
    // Dependency ids are translated to access vertices here. The edges are the reduced ones, so
    // the access graph follows the rewired circuits.
    for (const auto &[u, x] : edges) {
        addEdgeOnce(accessGraph.vertices, dependencyGraph.accessVertex[u], dependencyGraph.accessVertex[x]);
    }
}

const PassBarrierLists &RenderGraphDispatcher::getPassBarriers(uint32_t passID) const {
    // The render graph id is first turned into an access vertex. The returned reference points
    // into the access graph and lasts only until that graph is cleared.
    return accessGraph.barriers[lookupOrThrow(accessGraph.passIndex, passID)];
}

// The barrier is passed by value, so the device object is filled into a copy before it is stored.
// Without a device it is still listed, keeping the barrierObject it came with. A dimension of 0
// selects the buffer form.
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
        // View offsets are relative to the parent, so they add up on the way to the underlying
        // texture. A range at mip level 1 whose parent view starts at mip level 2 ends up at level
        // 3.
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
        // For buffers the range carries the size in depthOrArraySize.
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
        // The bound is tested first, so that holds is not asked about an id beyond the render
        // graph's vertices.
        return pass < rg.numVertices() && (rg.holds<RasterPassTag>(pass) || rg.holds<RasterSubpassTag>(pass));
    };
    for (const auto &[name, history] : ag.accessHistory) {
        uint32_t r = resourceGraph.find(name);
        if (r == kNullId) throwMissingKey("invalid unordered_map<K, T> key", name);
        const bool texture = resourceGraph.descs[r].dimension != 0;
        // Each neighbouring pair of accesses is one possible transition. The test against end
        // comes first because stepping past the end of an empty history is undefined.
        for (auto it = history.begin(); it != history.end() && std::next(it) != history.end(); ++it) {
            const auto &[pv, p] = *it;
            const auto &[nv, nx] = *std::next(it);
            const uint32_t earlier = ag.passID[pv];
            const uint32_t later = ag.passID[nv];
            // When the later raster pass has the resource as an attachment, the pair adds no
            // barrier here. Attachments get theirs from the plan's accesses in the last loop of
            // this function.
            if (isRaster(later) && ag.renderPassPlan[nv].attachmentIndex.count(std::string_view(name)) != 0) continue;
            // Vertex 0 stands for the state before the first pass and is never treated as a raster
            // pass. A subpass has its attachments in its parent's plan, so that plan is the one
            // updated.
            if (pv != 0 && isRaster(earlier)) {
                const bool subpass = rg.holds<RasterSubpassTag>(earlier);
                RenderPassPlan &plan =
                    subpass ? ag.renderPassPlan[lookupOrThrow(ag.passIndex, rg.parentOf(earlier))] : ag.renderPassPlan[pv];
                const auto &ordered = plan.orderedAttachments;
                const auto k = static_cast<size_t>(
                    std::find(ordered.begin(), ordered.end(), std::string_view(resourceGraph.names[r])) - ordered.begin());
                // The position in orderedAttachments tells the kind: colours first, then depth
                // stencil, then its resolve. With two colour accesses, 0 and 1 are colours, 2 is
                // depth stencil and 3 is the resolve.
                if (k < ordered.size()) {
                    if (k < plan.colorAccesses.size()) {
                        plan.colorAccesses[k].nextAccess = nx.accessFlags;
                    } else if (k == plan.colorAccesses.size()) {
                        plan.depthStencilAccess.nextAccess = nx.accessFlags;
                    } else if (k == plan.colorAccesses.size() + 1) {
                        plan.depthStencilResolveAccess.nextAccess = nx.accessFlags;
                    }
                }
                // Only subpasses stop here, with a dependency inside the render pass in place of a
                // barrier. A whole raster pass goes on to the barrier code below.
                if (!subpass) continue;
                // Two reads need no synchronisation, but a texture's layout can differ between
                // kinds of read, so its flags must also match. Two writes with equal flags still
                // count as a change.
                const bool unchanged = isReadOnlyAccess(p.accessFlags) && isReadOnlyAccess(nx.accessFlags) &&
                                       (!texture || p.accessFlags == nx.accessFlags);
                if (!unchanged) {
                    plan.renderPassInfo.dependencies.push_back(gfx::SubpassDependency{
                        get(RasterSubpassTag{}, earlier, rg).subpassID, kNullId, nullptr,
                        static_cast<gfx::AccessFlagBit>(p.accessFlags), static_cast<gfx::AccessFlagBit>(nx.accessFlags)});
                }
                continue;
            }
            if (ag.movedSources.count(std::string_view(name)) != 0) r = lookupOrThrow(ag.resourceIndex, std::string_view(name));
            // No earlier pass exists to carry the barrier, so it goes before the later pass, whose
            // id fills both ends. It is added even when the two accesses are equal.
            if (pv == 0) {
                appendBarrier(ag.barriers[nv].beforePass, PassBarrier{r, 0, nullptr, later, later, p, nx});
                continue;
            }
            const bool unchanged = isReadOnlyAccess(p.accessFlags) && isReadOnlyAccess(nx.accessFlags) &&
                                   (!texture || p.accessFlags == nx.accessFlags);
            if (unchanged) continue;
            // A gap of two or more access vertices leaves at least one pass in between, so the
            // barrier is split: type 1 after the earlier pass and type 2 before the later one.
            // Vertices 3 and 5 give a split, while 3 and 4 give a single barrier of type 0.
            const bool split = nv - pv >= 2;
            appendBarrier(ag.barriers[pv].afterPass, PassBarrier{r, split ? 1U : 0U, nullptr, earlier, later, p, nx});
            if (split) appendBarrier(ag.barriers[nv].beforePass, PassBarrier{r, 2, nullptr, earlier, later, p, nx});
        }
        if (history.empty()) continue;
        const auto &[lv, last] = *std::prev(history.end());
        const uint8_t residency = resourceGraph.residencies[r];
        // The last access is written to the resource graph, not the access graph, whose contents
        // are emptied on clear.
        if (residency == 2 || residency == 3 || residency == 4) resourceGraph.accessStates[r] = last.accessFlags;
        // A backbuffer gets one more transition, to the present access, after the last pass that
        // touched it, and its stored state returns to 0.
        if (residency == kResidencyBackbuffer) {
            appendBarrier(ag.barriers[lv].afterPass,
                          PassBarrier{r, 0, nullptr, ag.passID[lv], ag.passID[lv], last,
                                      AccessRecord{kPresentAccess, last.range}});
            resourceGraph.accessStates[r] = 0;
        }
    }
    gfx::Device *device = gfx::Device::getInstance();
    // The attachment barriers below come after the history loop because that loop sets the
    // nextAccess values they are made from. Without a device the plans keep their accesses but get
    // no barrier objects.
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
        // An UNKNOWN format marks a pass without this attachment, so no barrier object is
        // requested for it.
        if (info.depthStencilAttachment.format != gfx::Format::UNKNOWN) {
            info.depthStencilAttachment.barrier = general(plan.depthStencilAccess);
        }
        if (info.depthStencilResolveAttachment.format != gfx::Format::UNKNOWN) {
            info.depthStencilResolveAttachment.barrier = general(plan.depthStencilResolveAccess);
        }
    }
}

} // namespace qz::render
