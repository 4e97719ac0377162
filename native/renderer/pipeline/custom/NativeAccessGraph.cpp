/*
 * Builds the access graph of one frame from the render graph and the resource graph. build() walks
 * the passes depth first: discover() runs on a vertex before its children and finish() after them.
 * Views, resolves and copies go through access(), which compares a use with the history of that
 * resource name and adds the resulting edge to both graphs. Raster passes also gather attachment
 * candidates, which are merged into one plan that their subpasses share. Moves either redirect
 * names to the target or become copies, and finishMoves() runs after the walk because it needs
 * every move recorded.
 */
#include "renderer/pipeline/custom/NativeAccessGraph.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "renderer/gfx-device/AccessFlags.h"
#include "renderer/pipeline/custom/LayoutGraphUtils.h"

namespace qz::render {

// Failed look-ups by name end here in an exception, so code after the check can use the found
// entry without testing it again.
void throwMissingKey(const char *what, std::string_view name) { throw MissingKeyError(what, name); }

namespace {

constexpr uint32_t kFormatDepth = static_cast<uint32_t>(gfx::Format::DEPTH);
constexpr uint32_t kFormatDepthStencil = static_cast<uint32_t>(gfx::Format::DEPTH_STENCIL);

// True with or without stencil. recordAccess uses it to decide when a resource gets bit 0x40 in
// its textureFlags.
bool isDepthFormat(gfx::Format f) {
    const auto v = static_cast<uint32_t>(f);
    return v == kFormatDepth || v == kFormatDepthStencil;
}

// Resources of these residencies start from the state kept in resg.accessStates instead of 0, and
// the pass that first uses one can be joined to the present vertex.
bool isLongLived(uint8_t residency) { return residency == 2 || residency == 3 || residency == 4; }

// Turns an access type (0 read, 1 read and write, 2 write) into a mask where 1 is reading and 2 is
// writing, so type 1 gives 1 | 2 = 3. An unknown type gives no access at all.
uint32_t memoryAccessOf(uint8_t accessType) {
    switch (accessType) {
        case 0: return 1;
        case 1: return 3;
        case 2: return 2;
        default: return 0;
    }
}

// The sort rank of an attachment in subpass order, used after sample count and access type: type 0
// comes first, type 1 last and the remaining types between them.
uint32_t attachmentWeight(uint8_t attachmentType) {
    switch (attachmentType) {
        case 0: return 0;
        case 1: return 2;
        default: return 1;
    }
}

} // namespace

// A pass's attachment as it goes into the render-pass plan; kept in slot order or in subpass order.
struct AccessGraphBuilder::Candidate {
    uint32_t sampleCount{1};
    uint8_t accessType{0};
    uint32_t weight{0};
    // The sort key when candidates are kept in slot order; subpass order ignores it.
    uint32_t slotID{0};
    // A name of the render graph, which outlives the build.
    std::string_view resourceName;
    uint32_t format{0};
    // The access flags the resource had before this use; nextAccess holds the flags of the use
    // itself.
    uint32_t prevAccess{0};
    uint32_t nextAccess{0};
    uint32_t loadOp{0};
    uint32_t storeOp{0};
    uint8_t attachmentType{0};
};

namespace {

using Candidate = AccessGraphBuilder::Candidate;

// Inserts unless an equal key is there: by slot id, or by samples (more first), access type, weight and name.
void insertCandidate(PmrVector<Candidate> &list, Candidate c, bool subpassOrder) {
    // Inverting the unsigned sample count puts larger counts first: ~4 is 0xFFFFFFFB, which is
    // less than ~1 = 0xFFFFFFFE. The remaining parts of the tuple sort upward.
    const auto key = [](const Candidate &x) {
        return std::make_tuple(~x.sampleCount, x.accessType, x.weight, std::string_view(x.resourceName));
    };
    auto it = list.begin();
    // The list is already sorted, so the scan ends at the first larger key and the insertion there
    // keeps the order. On an equal key the newcomer is dropped and the earlier candidate stays.
    for (; it != list.end(); ++it) {
        if (subpassOrder) {
            if (key(*it) == key(c)) return;
            if (key(c) < key(*it)) break;
        } else {
            if (it->slotID == c.slotID) return;
            if (c.slotID < it->slotID) break;
        }
    }
    list.insert(it, std::move(c));
}

} // namespace

// Never returns kNullId: an unknown name throws. Callers therefore index resg.descs and
// resg.residencies with the result directly.
uint32_t AccessGraphBuilder::resourceAt(std::string_view name) const {
    const uint32_t r = resg.find(name);
    if (r == kNullId) throwMissingKey("invalid unordered_map<K, T> key", name);
    return r;
}

// Appends one entry to each of the lists that run in parallel with the vertices, so the returned
// index is valid in all of them. Adding to only one of them would shift every later pass. The
// dependency graph gets a matching vertex, found again through dg.vertexIndex.
uint32_t AccessGraphBuilder::addPassVertex(uint32_t passID) {
    const auto v = static_cast<uint32_t>(ag.vertices.size());
    ag.vertices.emplace_back();
    ag.passID.push_back(passID);
    ag.accesses.emplace_back();
    ag.appendPassRecords();
    // emplace leaves an existing entry alone, so a pass that owns several vertices, as a move
    // turned into copies does, is found by its first one.
    ag.passIndex.emplace(passID, v);
    const uint32_t d = dg.addVertex(v);
    dg.vertexIndex.emplace(v, d);
    return v;
}

// Climbs from a view through the first in-edge of each vertex to the resource it was cut from. A
// resource without a parent is its own owner.
uint32_t AccessGraphBuilder::ownerOf(uint32_t resource) const {
    while (!resg.vertices[resource].inEdges.empty() && resg.vertices[resource].inEdges.front() != kNullId) {
        resource = resg.vertices[resource].inEdges.front();
    }
    return resource;
}

gfx::ResourceRange AccessGraphBuilder::rangeOf(uint32_t resource) const {
    const ResourceDesc &desc = resg.descs[resource];
    gfx::ResourceRange range;
    range.width = desc.width;
    range.height = desc.height;
    range.depthOrArraySize = desc.depthOrArraySize;
    // A view carries its own slices, levels and planes, whereas a whole resource starts at the
    // range's default first slice and level and spans all its slices and levels. The extent comes
    // from the description in both cases.
    if (resg.holds<SubrangeViewTag>(resource)) {
        const SubrangeViewData &view = get(SubrangeViewTag{}, resource, resg);
        range.firstSlice = view.firstArraySlice;
        range.numSlices = view.numArraySlices;
        range.mipLevel = view.firstMipLevel;
        range.levelCount = view.numMipLevels;
        range.basePlane = view.firstPlane;
        range.planeCount = view.numPlanes;
    } else {
        range.numSlices = desc.depthOrArraySize;
        range.levelCount = desc.mipLevels;
    }
    return range;
}

// Turns the resource's description flags into usage bits, narrows them to what the access type
// needs and asks the device layer for the access flags. For flags 0x14 the usage is 0x18, reading
// gives 0x08, writing 0x18, and read and write together 0x18.
std::pair<uint32_t, uint32_t> AccessGraphBuilder::textureAccessOf(std::string_view name, uint8_t accessType,
                                                                  uint32_t stages, bool attachment) const {
    const uint32_t r = resourceAt(name);
    const uint32_t f = resg.descs[r].flags;
    uint32_t usage = f & 0xF0U;
    // Bits 0x4 and 0x8 trade places between the description flags and the usage bits; the bits in
    // 0xF0 carry over unchanged.
    if ((f & 0x8U) != 0) usage |= 0x4U;
    if ((f & 0x4U) != 0) usage |= 0x8U;
    // An attachment whose flags hold 0x40 is read through that bit along with its 0x30 bits. Other
    // reads drop 0x10 and 0x40.
    const uint32_t read = (f & 0x40U) != 0 && attachment ? ((usage & 0x30U) | 0x40U) : (usage & 0xACU);
    const uint32_t write = usage & 0x38U;
    const uint32_t use = accessType == 0 ? read : accessType == 1 ? (read | write) : accessType == 2 ? write : 0;
    // The stages are 0 when neither the layout nor the view names one. Bit 0x10 then stands in,
    // and the substituted value is also what the pair returns.
    if (stages == 0) stages = 0x10U;
    const gfx::AccessFlagBit flags =
        gfx::getAccessFlags(static_cast<gfx::TextureUsageBit>(use), static_cast<gfx::MemoryAccessBit>(memoryAccessOf(accessType)),
                            static_cast<gfx::ShaderStageFlagBit>(stages));
    return {static_cast<uint32_t>(flags), stages};
}

// Finds the shader stages that see a slot: the name gives an id, the pass's layout name gives a
// layout node, and the first block of that node holding the id gives the visibility. Each failed
// step returns 0, which callers combine with the view's own stage flags by OR, so an unknown slot
// adds nothing.
uint32_t AccessGraphBuilder::descriptorVisibility(uint32_t passVertex, std::string_view slotName) const {
    uint32_t id = kNullId;
    const PmrString key(slotName.data(), slotName.size(), lg.descriptorIds.get_allocator().resource());
    auto d = lg.descriptorIds.find(key);
    if (d != lg.descriptorIds.end()) {
        id = d->second;
    } else {
        // Uniform names are tried only after descriptor names, so a name present in both tables
        // resolves to its descriptor id.
        auto u = lg.uniformIds.find(key);
        if (u == lg.uniformIds.end()) return 0;
        id = u->second;
    }
    std::string_view layoutName = rg.layoutNames[passVertex];
    // A pass without a layout name of its own, such as a subpass, borrows its parent's. Without a
    // parent there is no layout to search.
    if (layoutName.empty()) {
        const uint32_t parent = rg.parentOf(passVertex);
        if (parent == kNullId) return 0;
        layoutName = rg.layoutNames[parent];
    }
    const uint32_t node = lookupLayoutID(kNullId, layoutName, lg);
    if (node == kNullId || node >= lg.layouts.size()) return 0;
    for (const auto &[frequency, set] : lg.layouts[node].descriptorSets) {
        for (const DescriptorBlockData &block : set.descriptorSetLayoutData.descriptorBlocks) {
            for (const DescriptorData &descriptor : block.descriptors) {
                if (descriptor.descriptorID == id) return static_cast<uint32_t>(block.visibility);
            }
        }
    }
    return 0;
}

void AccessGraphBuilder::registerResource(AccessMap &passAccesses, const AccessRequest &request) {
    const uint32_t r = resourceAt(request.resourceName);
    // Only the first access of a name enters these two lists. Later accesses leave resourceIndex
    // as it is, including a vertex that a move has redirected the name to.
    if (std::find(ag.resourceNames.begin(), ag.resourceNames.end(), request.resourceName) == ag.resourceNames.end()) {
        emplaceNamed(ag.resourceIndex, request.resourceName, r);
        ag.resourceNames.emplace_back(request.resourceName.data(), request.resourceName.size());
    }
    emplaceNamed(passAccesses, request.resourceName, AccessRecord{request.accessFlags, request.range});
}

// Adds the access to the name's history and returns the flags that held before it together with
// the vertex it depends on. Vertex 0 is the start pass, so a dependency of 0 means that no earlier
// pass was found. With history 2 write, 3 read, 4 read and an equal read by vertex 5, the
// dependency is 2, because the reads do not wait for each other.
std::pair<uint32_t, uint32_t> AccessGraphBuilder::recordAccess(uint32_t a, const AccessRequest &q) {
    const std::string_view name = q.resourceName;
    // Throws unless registerResource has entered the name, which is why access() calls that first.
    // The index may lead to a move's target instead of the resource that carries the name.
    const uint32_t b = lookupOrThrow(ag.resourceIndex, name);
    gfx::ResourceRange range = q.range;
    auto moved = ag.movedSources.find(name);
    // A name that was moved away is recorded with the range it occupies in its target, not with
    // the range requested.
    if (moved != ag.movedSources.end()) range = moved->second.range;
    const bool longLived = isLongLived(resg.residencies[b]);
    const bool texture = resg.descs[b].dimension != 0;
    const bool readOnly = isReadOnlyAccess(q.accessFlags);
    auto history = ag.accessHistory.find(name);
    if (history != ag.accessHistory.end() && !history->second.empty()) {
        auto &h = history->second;
        const auto last = std::prev(h.end());
        // Two reads can share a state. Buffers need no more than that, but a texture also needs
        // equal flags, since another kind of read may require a different image layout.
        const auto compatible = [&](const AccessRecord &e) {
            return isReadOnlyAccess(e.accessFlags) && readOnly && (!texture || e.accessFlags == q.accessFlags);
        };
        uint32_t dep = 0;
        uint32_t previous = last->second.accessFlags;
        if (compatible(last->second)) {
            // Steps back over the reads that can run side by side to the access they all wait for.
            // If the whole history is compatible, the dependency stays at the start pass.
            for (auto it = h.rbegin(); it != h.rend(); ++it) {
                if (!compatible(it->second)) {
                    dep = it->first;
                    break;
                }
            }
            if (longLived) {
                auto &leaf = ag.leafPasses.try_emplace(a, LeafPassStatus{false, false}).first->second;
                // Within this branch readOnly can only fall: one access that writes clears it, and
                // later reads do not set it again.
                leaf.readOnly = leaf.readOnly && q.accessType == 0;
                previous = resg.accessStates[b];
            }
        } else {
            // A change of state has to wait for the latest access, whichever kind that was.
            dep = last->first;
            auto leaf = ag.leafPasses.find(a);
            if (leaf != ag.leafPasses.end() && longLived) {
                leaf->second.readOnly = leaf->second.readOnly && q.accessType == 0;
            }
        }
        // One record per vertex: a second access by the same vertex replaces the flags and range
        // of its first.
        h[a] = AccessRecord{q.accessFlags, range};
        // A vertex that another one depends on is no longer a leaf, so build() will not join it to
        // the present vertex.
        ag.leafPasses.erase(dep);
        if (q.accessType != 2 && isDepthFormat(resg.descs[b].format)) resg.descs[b].textureFlags |= 0x40U;
        return {previous, dep};
    }

    // From here on the name has no history yet. The code below also seeds an earlier record where
    // it can, because buildSubpass reads the last record but one as the state before the pass.
    auto &h = entryOf(ag.accessHistory, name);
    h.emplace(a, AccessRecord{q.accessFlags, range});
    uint32_t previous = 0;
    if (longLived) {
        // Sets firstExternalAccess, the condition under which build() links this vertex to the
        // present vertex, provided the access was not read-only.
        ag.leafPasses[a] = LeafPassStatus{true, readOnly};
        previous = resg.accessStates[b];
    }
    const uint32_t self = resourceAt(q.resourceName);
    const uint32_t owner = ownerOf(self);
    if (owner == self) {
        // Key 0 is the start pass, so the state from before the frame sorts ahead of every real
        // access.
        h.emplace(0, AccessRecord{previous, range});
    } else {
        // A view continues the history of the resource it belongs to: it takes over the owner's
        // latest record as its own earlier state.
        auto &parent = entryOf(ag.accessHistory, std::string_view(resg.names[owner]));
        if (!parent.empty()) {
            auto it = std::prev(parent.end());
            // The owner's last record may come from this same vertex when another view of it was
            // used just before. With owner records 0 and 5 and vertex 5 at work, the record of 0
            // is taken.
            if (it->first == a && it != parent.begin()) --it;
            if (it->first != a) h.emplace(it->first, it->second);
        } else {
            // No earlier state of the owner in this frame: the one it had before it.
            h.emplace(0, AccessRecord{resg.accessStates[owner], rangeOf(owner)});
        }
        // The owner learns of the access too, so that a sibling view first used later finds this
        // state.
        parent[a] = AccessRecord{q.accessFlags, range};
        if (isDepthFormat(resg.descs[self].format) || resg.descs[self].format != resg.descs[owner].format) {
            resg.descs[owner].textureFlags |= 0x40U;
        }
    }
    return {previous, 0};
}

// The one way in for every kind of use. Registering has to come before recording, and both graphs
// receive the same edge, so they stay in step; a dependency of 0 links the vertex to the start
// pass.
std::pair<uint32_t, uint32_t> AccessGraphBuilder::access(uint32_t vertex, const AccessRequest &request) {
    registerResource(ag.accesses[vertex], request);
    const auto result = recordAccess(vertex, request);
    addEdgeOnce(ag.vertices, result.second, vertex);
    addEdgeOnce(dg.vertices, lookupOrThrow(dg.vertexIndex, result.second), lookupOrThrow(dg.vertexIndex, vertex));
    return result;
}

// Makes a name known to resourceIndex without recording an access. The name has to exist in the
// resource graph, including any plane suffix, or resourceAt throws.
void AccessGraphBuilder::registerPlaneName(std::string_view name) {
    const uint32_t r = resourceAt(name);
    emplaceNamed(ag.resourceIndex, name, r);
}

// Records every attachment view of a pass and collects the matching candidates in the order asked
// for. The pair tells whether a depth-stencil attachment was seen and whether any view depends on
// a pass after the start pass.
std::pair<bool, bool> AccessGraphBuilder::discoverRasterViews(uint32_t passVertex, uint32_t vertex,
                                                              const AttachmentMap &views, CandidateList &candidates,
                                                              bool subpassOrder) {
    bool hasDepthStencil = false;
    bool hasDependency = false;
    for (const auto &[name, view] : views) {
        const uint32_t r = resourceAt(name);
        // The layout and the view may each know only part of the stages, so both are combined
        // before the access flags are derived.
        const uint32_t stages = descriptorVisibility(passVertex, view.slotName) | view.shaderStageFlags;
        const uint32_t flags = textureAccessOf(name, view.accessType, stages, true).first;
        const auto [previous, dep] = access(vertex, AccessRequest{name, view.accessType, flags, rangeOf(r)});
        hasDependency = hasDependency || dep != 0;
        const ResourceDesc &desc = resg.descs[r];
        insertCandidate(candidates,
                        Candidate{desc.sampleCount, view.accessType, attachmentWeight(view.attachmentType), view.slotID,
                                  name, static_cast<uint32_t>(desc.format), previous, flags, view.loadOp,
                                  view.storeOp, view.attachmentType},
                        subpassOrder);
        if (view.attachmentType != kAttachmentDepthStencil) {
            registerPlaneName(name);
            continue;
        }
        hasDepthStencil = true;
        // A name holding a slash already denotes a part of a resource and is entered unchanged. A
        // plain name gets a suffix per used plane: "shadow" with a named first slot enters
        // "shadow/depth". An empty slot name or "_" counts as unused.
        const bool qualified = name.find('/') != std::string_view::npos;
        bool any = false;
        if (!view.slotName.empty() && view.slotName != "_") {
            registerPlaneName(qualified ? std::string(name) : std::string(name) + "/depth");
            any = true;
        }
        if (!view.secondSlotName.empty() && view.secondSlotName != "_") {
            registerPlaneName(qualified ? std::string(name) : std::string(name) + "/stencil");
            any = true;
        }
        // With neither plane named, the resource is entered under its plain name.
        if (!any) registerPlaneName(name);
    }
    return {hasDepthStencil, hasDependency};
}

bool AccessGraphBuilder::discoverComputeViews(uint32_t passVertex, uint32_t vertex, const BindingViewMap &views) {
    bool hasDependency = false;
    for (const auto &[name, list] : views) {
        const uint32_t r = resourceAt(name);
        const gfx::ResourceRange base = rangeOf(r);
        uint32_t stages = 0;
        // The stages of all views of one resource are gathered before the first access, so each of
        // its views is recorded with the same stages.
        for (const BindingView &view : list) stages |= descriptorVisibility(passVertex, view.name) | view.shaderStageFlags;
        const ResourceDesc &desc = resg.descs[r];
        for (const BindingView &view : list) {
            uint32_t flags = 0;
            if (desc.dimension != 0) {
                flags = textureAccessOf(name, view.accessType, stages, false).first;
            } else {
                // A buffer that is only written uses 0x20. When it is read, 0x10 is used if its
                // description has flag 0x1, and 0x20 otherwise.
                const uint32_t usage = view.accessType == 2 ? 0x20U : ((desc.flags & 0x1U) != 0 ? 0x10U : 0x20U);
                flags = static_cast<uint32_t>(gfx::getAccessFlags(
                    static_cast<gfx::BufferUsageBit>(usage), gfx::MemoryUsageBit::DEVICE,
                    static_cast<gfx::MemoryAccessBit>(memoryAccessOf(view.accessType)),
                    static_cast<gfx::ShaderStageFlagBit>(stages)));
            }
            gfx::ResourceRange range = base;
            range.firstSlice = view.plane;
            range.numSlices = 1;
            hasDependency = access(vertex, AccessRequest{name, view.accessType, flags, range}).second != 0;
        }
    }
    return hasDependency;
}

// Records each resolve target as a pure write with fixed access flags, as no descriptor or shader
// stage is involved, and adds it to the candidates of the subpass.
bool AccessGraphBuilder::addResolveTargets(uint32_t vertex, const PmrVector<ResolvePair> &pairs,
                                           CandidateList &candidates, bool subpassOrder) {
    bool hasDependency = false;
    for (const ResolvePair &pair : pairs) {
        const uint32_t r = resourceAt(pair.target);
        const ResourceDesc &desc = resg.descs[r];
        const bool depthStencil = desc.format == gfx::Format::DEPTH_STENCIL;
        const uint32_t flags = depthStencil ? 0x400000U : 0x200000U;
        const auto [previous, dep] = access(vertex, AccessRequest{pair.target, 2, flags, rangeOf(r)});
        hasDependency = dep != 0;
        // The resolve replaces the target's contents, so nothing is loaded, while the result has
        // to be stored.
        insertCandidate(candidates,
                        Candidate{desc.sampleCount, 2, depthStencil ? 2U : 0U,
                                  static_cast<uint32_t>(candidates.size()), viewOf(pair.target),
                                  static_cast<uint32_t>(desc.format), previous, flags,
                                  static_cast<uint32_t>(gfx::LoadOp::DISCARD), static_cast<uint32_t>(gfx::StoreOp::STORE),
                                  static_cast<uint8_t>(depthStencil ? 1 : 0)},
                        subpassOrder);
    }
    return hasDependency;
}

// Runs once for each subpass, so one attachment can arrive several times. Its first arrival fixes
// format, sample count, load operation and previous access; later ones replace the store operation
// and next access. The merged entry thus spans from the first load to the last store of the pass.
void AccessGraphBuilder::mergeAttachmentCandidates(const CandidateList &candidates, RenderPassPlan &plan) const {
    auto &info = plan.renderPassInfo;
    for (const Candidate &c : candidates) {
        const uint32_t r = resourceAt(c.resourceName);
        const std::string_view rootName(resg.names[ownerOf(r)]);
        // A single-sampled attachment counts as a resolve target as soon as the pass has any
        // resolves. This relies on discover() having set resolveCount on the parent before its
        // subpasses are merged.
        const uint32_t isResolveTarget = plan.resolveCount != 0 && c.sampleCount == 1 ? 1 : 0;
        auto found = plan.attachmentIndex.find(c.resourceName);
        if (c.attachmentType == kAttachmentDepthStencil) {
            // Single-sampled depth goes to the resolve slot at first; finish() swaps the two slots
            // if no multisampled one turns up.
            const bool single = c.sampleCount == 1;
            gfx::DepthStencilAttachment &slot = single ? info.depthStencilResolveAttachment : info.depthStencilAttachment;
            AttachmentAccess &acc = single ? plan.depthStencilResolveAccess : plan.depthStencilAccess;
            // An UNKNOWN format marks a slot not yet filled, so the load operation and previous
            // access of the first use survive later subpasses.
            if (slot.format == gfx::Format::UNKNOWN) {
                slot.format = static_cast<gfx::Format>(c.format);
                slot.sampleCount = static_cast<gfx::SampleCount>(c.sampleCount);
                slot.depthLoadOp = slot.stencilLoadOp = static_cast<gfx::LoadOp>(c.loadOp);
                acc.prevAccess = c.prevAccess;
            }
            slot.depthStoreOp = slot.stencilStoreOp = static_cast<gfx::StoreOp>(c.storeOp);
            acc.nextAccess = c.nextAccess;
            if (found == plan.attachmentIndex.end()) {
                // kNullId as index marks an attachment that is kept outside colorAttachments.
                plan.attachmentIndex.emplace(plan.name(c.resourceName),
                                             AttachmentSlot{plan.name(rootName), kNullId, isResolveTarget});
            }
            continue;
        }
        if (found == plan.attachmentIndex.end()) {
            gfx::ColorAttachment attachment;
            attachment.format = static_cast<gfx::Format>(c.format);
            attachment.sampleCount = static_cast<gfx::SampleCount>(c.sampleCount);
            attachment.loadOp = static_cast<gfx::LoadOp>(c.loadOp);
            attachment.storeOp = static_cast<gfx::StoreOp>(c.storeOp);
            info.colorAttachments.push_back(attachment);
            plan.colorAccesses.push_back(AttachmentAccess{c.prevAccess, c.nextAccess});
            // The size of orderedAttachments serves as the colour index because both lists grow
            // together here. Depth-stencil names are appended only in finish(), after all colours;
            // adding them earlier would break the match.
            plan.attachmentIndex.emplace(plan.name(c.resourceName),
                                         AttachmentSlot{plan.name(rootName),
                                                        static_cast<uint32_t>(plan.orderedAttachments.size()),
                                                        isResolveTarget});
            plan.orderedAttachments.push_back(plan.name(c.resourceName));
            continue;
        }
        const AttachmentSlot &slot = found->second;
        if (slot.index == kNullId) {
            const bool single = c.sampleCount == 1;
            gfx::DepthStencilAttachment &ds = single ? info.depthStencilAttachment : info.depthStencilResolveAttachment;
            ds.depthStoreOp = ds.stencilStoreOp = static_cast<gfx::StoreOp>(c.storeOp);
            (single ? plan.depthStencilAccess : plan.depthStencilResolveAccess).nextAccess = c.nextAccess;
        } else {
            info.colorAttachments[slot.index].storeOp = static_cast<gfx::StoreOp>(c.storeOp);
            plan.colorAccesses[slot.index].nextAccess = c.nextAccess;
        }
    }
}

// Merges a subpass's attachments into the parent's plan and then describes the subpass by the
// plan's indices. The merge has to come first, since the loop below looks up every candidate in
// plan.attachmentIndex and throws if one is absent.
void AccessGraphBuilder::buildSubpass(uint32_t subpassVertex, uint32_t vertex, uint32_t passVertex, bool ofMany) {
    const RenderSubpassData &s = get(RasterSubpassTag{}, subpassVertex, rg);
    // The reference points into a list that grows with every new vertex, so no pass vertex may be
    // added while it is in use.
    RenderPassPlan &plan = ag.renderPassPlan[lookupOrThrow(ag.passIndex, passVertex)];
    CandidateList candidates(ag.passID.get_allocator());
    const auto [hasDS, dep1] = discoverRasterViews(subpassVertex, vertex, s.attachments, candidates, ofMany);
    const bool dep2 = discoverComputeViews(subpassVertex, vertex, s.bindingViews);
    const bool dep3 = addResolveTargets(vertex, s.resolvePairs, candidates, ofMany);
    const bool hasDependency = dep1 || dep2 || dep3;
    mergeAttachmentCandidates(candidates, plan);
    auto &info = plan.renderPassInfo;
    plan.addSubpass();
    const auto subpassIndex = info.subpasses.size() - 1;
    // Depth-stencil is numbered after the colours. Two colours and one depth-stencil without
    // resolves give 3 + 0 - 1 = 2, the index following colours 0 and 1. The value is only used for
    // depth-stencil candidates.
    const uint32_t ds = plan.uniqueAttachmentCount + plan.resolveCount - (hasDS ? 1U : 0U);
    for (const Candidate &c : candidates) {
        gfx::SubpassInfo &sub = info.subpasses[subpassIndex];
        const uint32_t r = resourceAt(c.resourceName);
        auto slotIt = plan.attachmentIndex.find(c.resourceName);
        if (slotIt == plan.attachmentIndex.end()) throwMissingKey("invalid map<K, T> key", c.resourceName);
        const AttachmentSlot &slot = slotIt->second;
        const bool depthStencil = resg.descs[r].format == gfx::Format::DEPTH_STENCIL;
        if (slot.isResolveTarget != 0) {
            auto pair = std::find_if(s.resolvePairs.begin(), s.resolvePairs.end(),
                                     [&](const ResolvePair &p) { return std::string_view(p.target) == c.resourceName; });
            if (pair == s.resolvePairs.end()) continue; // a single-sampled attachment nothing resolves into
            if (depthStencil) {
                sub.depthStencilResolve = ds + 1;
                // A mode of 0 leaves the default of the subpass description in place.
                if (pair->mode != 0) sub.depthResolveMode = static_cast<gfx::ResolveMode>(pair->mode);
                if (pair->mode1 != 0) sub.stencilResolveMode = static_cast<gfx::ResolveMode>(pair->mode1);
            } else {
                // kNullId stands for a colour that is not resolved; computePreserves skips such
                // entries.
                if (sub.resolves.empty()) sub.resolves.assign(s.attachments.size() - (hasDS ? 1 : 0), kNullId);
                auto source = plan.attachmentIndex.find(std::string_view(pair->source));
                if (source == plan.attachmentIndex.end()) throwMissingKey("invalid map<K, T> key", pair->source);
                sub.resolves[source->second.index] = slot.index;
            }
        } else if (depthStencil) {
            if (c.accessType != 2) sub.inputs.push_back(ds);
            if (c.accessType != 0) sub.depthStencil = ds;
        } else {
            // Anything but a pure write makes the attachment an input, and anything but a pure
            // read makes it an output, so type 1 appears in both lists.
            if (c.accessType != 2) sub.inputs.push_back(slot.index);
            if (c.accessType != 0) sub.colors.push_back(slot.index);
            if (c.accessType == 1) {
                // A subpass that reads the attachment it also writes needs a dependency on itself,
                // with the same access on both sides.
                info.dependencies.push_back(gfx::SubpassDependency{s.subpassID, s.subpassID, nullptr,
                                                                   static_cast<gfx::AccessFlagBit>(c.nextAccess),
                                                                   static_cast<gfx::AccessFlagBit>(c.nextAccess)});
            }
        }
        if (!hasDependency) continue;
        info.dependencies.push_back(gfx::SubpassDependency{});
        const auto &history = entryOf(ag.accessHistory, c.resourceName);
        // The last record belongs to the current use. Without a second one there is no earlier
        // state to wait for.
        if (history.size() < 2) continue;
        const auto earlier = std::prev(history.end(), 2);
        const uint32_t e = earlier->second.accessFlags;
        const AccessMap &own = ag.accesses[vertex];
        auto g = own.find(std::string_view(c.resourceName));
        if (g == own.end()) throwMissingKey("flat_map::at key not found", c.resourceName);
        const uint32_t gf = g->second.accessFlags;
        const bool texture = resg.descs[r].dimension != 0;
        // Follows the rule of recordAccess: no barrier between two buffer reads, nor between two
        // texture reads with equal flags. Earlier flags of 0 mean that there is nothing to wait
        // for.
        const bool needed = e != 0 && (texture ? !(isReadOnlyAccess(e) && isReadOnlyAccess(gf) && e == gf)
                                               : (!isReadOnlyAccess(e) || !isReadOnlyAccess(gf)));
        if (!needed) continue;
        // kNullId as source means work outside this render pass. It is replaced by a subpass id
        // only if the earlier access came from a sibling subpass under the same parent.
        uint32_t src = kNullId;
        const uint32_t earlierPass = ag.passID[earlier->first];
        // The range test has to come first, because the start vertex carries kStartPassID instead
        // of a vertex of the render graph.
        if (earlierPass < rg.numVertices() && rg.holds<RasterSubpassTag>(earlierPass) &&
            rg.parentOf(earlierPass) == passVertex) {
            src = get(RasterSubpassTag{}, earlierPass, rg).subpassID;
        }
        info.dependencies.push_back(gfx::SubpassDependency{src, s.subpassID, nullptr,
                                                           static_cast<gfx::AccessFlagBit>(e),
                                                           static_cast<gfx::AccessFlagBit>(c.nextAccess)});
    }
}

void AccessGraphBuilder::discoverCopyPass(uint32_t id) {
    const uint32_t v = addPassVertex(id);
    const CopyPassData &copy = get(CopyPassTag{}, id, rg);
    discoverCopyPairs(v, copy.copyPairs, copy.uploadPairs);
}

// Records all pairs on vertex v, which the caller has already added. The access flags are
// constants, since copies involve no shader stage, and uploads have no source resource to record.
void AccessGraphBuilder::discoverCopyPairs(uint32_t v, const PmrVector<CopyPair> &copies,
                                           const PmrVector<UploadPair> &uploads) {
    // The part of resource `r` a pair names: its slices and levels from the first ones given, all planes of a view.
    const auto pairRange = [&](uint32_t r, uint32_t firstSlice, uint32_t mostDetailedMip, uint32_t planeSlice,
                               uint32_t numSlices, uint32_t mipLevels) {
        // Starts from the full range to keep the extent, then replaces slices, levels and planes
        // with those of the pair.
        gfx::ResourceRange range = rangeOf(r);
        range.firstSlice = firstSlice;
        range.numSlices = numSlices;
        range.mipLevel = mostDetailedMip;
        range.levelCount = mipLevels;
        range.basePlane = planeSlice;
        range.planeCount =
            resg.holds<SubrangeViewTag>(r) ? static_cast<uint32_t>(get(SubrangeViewTag{}, r, resg).numPlanes) : 0U;
        return range;
    };
    // Copies and uploads write their targets alike.
    const auto writeTarget = [&](const auto &pair) {
        const gfx::ResourceRange range = pairRange(resourceAt(pair.target), pair.targetFirstSlice,
                                                   pair.targetMostDetailedMip, pair.targetPlaneSlice, pair.numSlices,
                                                   pair.mipLevels);
        access(v, AccessRequest{pair.target, 2, 0x1000000U, range});
    };
    for (const CopyPair &pair : copies) {
        const gfx::ResourceRange range = pairRange(resourceAt(pair.source), pair.sourceFirstSlice,
                                                   pair.sourceMostDetailedMip, pair.sourcePlaneSlice, pair.numSlices,
                                                   pair.mipLevels);
        access(v, AccessRequest{pair.source, 0, 0x10000U, range});
        writeTarget(pair);
    }
    for (const UploadPair &pair : uploads) writeTarget(pair);
}

// Adds the vertex of a pass and records its accesses, depending on its kind. It runs on a parent
// before its children, because kinds 2 and 3 look up the parent's vertex and plan and throw if
// they are absent.
void AccessGraphBuilder::discover(uint32_t id) {
    switch (rg.kindOf(id)) {
        case 1: {
            const uint32_t v = addPassVertex(id);
            const RenderPassData &pass = get(RasterPassTag{}, id, rg);
            RenderPassPlan &plan = ag.renderPassPlan[v];
            // Without subpasses the pass owns its attachments and its plan is filled at once.
            // Otherwise only totals are taken here, and each child merges its own attachments
            // later.
            if (pass.subpassTable.subpasses.empty()) {
                CandidateList candidates(ag.passID.get_allocator());
                discoverRasterViews(id, v, pass.attachments, candidates, false);
                discoverComputeViews(id, v, pass.bindingViews);
                mergeAttachmentCandidates(candidates, plan);
            } else {
                PmrVector<uint32_t> owners(ag.passID.get_allocator());
                for (const SubpassViews &sub : pass.subpassTable.subpasses) {
                    plan.resolveCount += static_cast<uint32_t>(sub.resolvePairs.size());
                    for (const auto &[name, view] : sub.attachments) {
                        // Owners are counted instead of names, so two views of one texture, such
                        // as its depth and its stencil, count as one attachment.
                        owners.push_back(ownerOf(resourceAt(name)));
                    }
                }
                // std::unique removes only neighbouring duplicates, so the sort is needed for a
                // correct count.
                std::sort(owners.begin(), owners.end());
                plan.uniqueAttachmentCount =
                    static_cast<uint32_t>(std::unique(owners.begin(), owners.end()) - owners.begin());
            }
            break;
        }
        case 2: {
            const uint32_t v = addPassVertex(id);
            const uint32_t parent = rg.parentOf(id);
            lookupOrThrow(ag.passIndex, parent);
            const RenderPassData &pass = get(RasterPassTag{}, parent, rg);
            // With several subpasses the candidates are sorted by samples, access and weight; a
            // single subpass keeps slot order.
            buildSubpass(id, v, parent, pass.subpassTable.subpasses.size() != 1);
            break;
        }
        case 3: {
            const uint32_t v = addPassVertex(id);
            const uint32_t parent = rg.parentOf(id);
            // Taken after addPassVertex, which appends to the list holding the plans and could
            // otherwise leave the reference dangling.
            RenderPassPlan &plan = ag.renderPassPlan[lookupOrThrow(ag.passIndex, parent)];
            const ComputeSubpassData &sub = get(ComputeSubpassTag{}, id, rg);
            CandidateList candidates(ag.passID.get_allocator());
            discoverRasterViews(id, v, sub.attachments, candidates, true);
            discoverComputeViews(id, v, sub.bindingViews);
            mergeAttachmentCandidates(candidates, plan);
            break;
        }
        case 4: {
            const uint32_t v = addPassVertex(id);
            discoverComputeViews(id, v, get(ComputePassTag{}, id, rg).bindingViews);
            break;
        }
        case 6: discoverCopyPass(id); break;
        // Adds no vertex here: a move done by aliasing needs none, and one done by copying adds
        // its own.
        case 7: discoverMovePass(id, get(MovePassTag{}, id, rg)); break;
        case 8: {
            const uint32_t v = addPassVertex(id);
            discoverComputeViews(id, v, get(RaytracePassTag{}, id, rg).bindingViews);
            break;
        }
        default: break; // resolve passes, queues and draws
    }
}

// Completes the plan of a raster pass once all its subpasses have been merged; other kinds return
// at once.
void AccessGraphBuilder::finish(uint32_t id) {
    if (rg.kindOf(id) != 1) return;
    const uint32_t v = lookupOrThrow(ag.passIndex, id);
    lookupOrThrow(dg.vertexIndex, v);
    RenderPassPlan &plan = ag.renderPassPlan[v];
    auto &info = plan.renderPassInfo;
    // Only the resolve slot was used, so the pass has single-sampled depth and no resolve for it.
    // The swap makes it the ordinary depth-stencil attachment.
    if (plan.depthStencilResolveAccess.nextAccess != 0 && plan.depthStencilAccess.nextAccess == 0) {
        std::swap(info.depthStencilAttachment, info.depthStencilResolveAttachment);
        std::swap(plan.depthStencilAccess, plan.depthStencilResolveAccess);
    }
    for (const auto &[name, slot] : plan.attachmentIndex) {
        // Depth-stencil names go behind the colours, and only those that are their own root, so a
        // view does not add a second entry for its owner.
        if (slot.index == kNullId && slot.rootName == name) plan.orderedAttachments.push_back(plan.name(name));
    }
    // A preserve list depends on what later subpasses read, so it can be computed only after the
    // last one is known.
    if (!get(RasterPassTag{}, id, rg).subpassTable.subpasses.empty()) computePreserves(info);
}

// A depth-first walk with its own stack. A colour of 0 is unvisited, grey is open and black is
// finished; each stack entry remembers which child comes next.
void AccessGraphBuilder::walkFrom(uint32_t start, PmrVector<uint8_t> &colours) {
    constexpr uint8_t kGrey = 1;
    constexpr uint8_t kBlack = 2;
    colours[start] = kGrey;
    discover(start);
    PmrVector<std::pair<uint32_t, size_t>> stack(ag.passID.get_allocator());
    stack.emplace_back(start, 0);
    while (!stack.empty()) {
        auto &[v, next] = stack.back();
        const auto &children = rg.ownership[v].children;
        bool descended = false;
        while (next < children.size()) {
            // The position advances before the push below, so the walk resumes with the following
            // child. The push may move the stack's storage, which is why the loop leaves at once
            // and does not touch v or next again.
            const uint32_t child = children[next++];
            if (colours[child] != 0) continue;
            colours[child] = kGrey;
            discover(child);
            stack.emplace_back(child, 0);
            descended = true;
            break;
        }
        if (descended) continue;
        const uint32_t done = stack.back().first;
        colours[done] = kBlack;
        finish(done);
        stack.pop_back();
    }
}

// The order matters: the start vertex comes first, then the walk, then the moves, and the present
// vertex last, once the leaves are settled.
void AccessGraphBuilder::build() {
    const size_t n = rg.renderPasses.size() + rg.computePasses.size() + rg.copyPasses.size() + rg.raytracePasses.size();
    // Every list holds one entry per pass vertex: reserved at once, so that none is moved as it grows (a
    // render-pass plan is costly to move).
    ag.vertices.reserve(n + 2);
    ag.passID.reserve(n + 2);
    ag.accesses.reserve(n + 2);
    ag.renderPassPlan.reserve(n + 2);
    ag.barriers.reserve(n + 2);
    ag.passIndex.reserve(n + 2);
    dg.vertices.reserve(n + 2);
    dg.accessVertex.reserve(n + 2);
    dg.vertexIndex.reserve(n + 2);
    ag.resourceNames.reserve(128);
    ag.passOrder.reserve(n + 2);
    ag.passOrder.clear();
    ag.leafPasses.clear();
    // These entries start without firstExternalAccess, so they gain an edge to the present vertex
    // only if recordAccess sets that flag.
    for (uint32_t i = 1; i <= n; ++i) ag.leafPasses.emplace(i, LeafPassStatus{false, true});
    // Has to be the first vertex added: recordAccess uses 0 both as the key of the state before
    // the frame and as the dependency on no earlier pass.
    addPassVertex(kStartPassID);
    PmrVector<uint8_t> colours(rg.numVertices(), 0, ag.passID.get_allocator());
    for (uint32_t id : rg.sortedVertices) {
        if (id >= rg.numVertices()) continue;
        const uint32_t kind = rg.kindOf(id);
        // Kinds 2 and 3 are reached through their parent, whose plan they need.
        if (kind == 2 || kind == 3) continue;
        walkFrom(id, colours);
    }
    finishMoves();
    if (ag.presentVertex == kNullId) {
        ag.presentVertex = addPassVertex(kPresentPassID);
        // Gives the present vertex an entry of its own; the loop below skips it, so it gets no
        // edge to itself.
        ag.leafPasses[ag.presentVertex] = LeafPassStatus{true, false};
    }
    for (const auto &[v, status] : ag.leafPasses) {
        // Joins the leaves whose first use of a long-lived resource may have written it. A pass
        // that only read leaves no result to wait for.
        if (v == ag.presentVertex || !status.firstExternalAccess || status.readOnly) continue;
        ag.vertices[v].outEdges.push_back(ag.presentVertex);
        ag.vertices[ag.presentVertex].inEdges.push_back(v);
    }
    // The order is the one in which the dependency graph lists its vertices; no sorting by edges
    // takes place.
    ag.passOrder.assign(dg.accessVertex.begin(), dg.accessVertex.end());
}

// ---- moves ----------------------------------------------------------------------------------------------------------

std::string rangeLabel(const gfx::ResourceRange &r) {
    // The text is the key under which a moved source is filed for its target, so two moves with
    // the same range in one target share an entry. Plane 0 of 1, slice 2 of 1 and level 0 of 1
    // give "0_1_2_1_0_1".
    return std::to_string(r.basePlane) + "_" + std::to_string(r.planeCount) + "_" + std::to_string(r.firstSlice) + "_" +
           std::to_string(r.numSlices) + "_" + std::to_string(r.mipLevel) + "_" + std::to_string(r.levelCount);
}

namespace {

// Marks the slices and levels the pair fills in the target; an overlap with an earlier move, or a slice filled with
// fewer levels than it has, stops the marking there.
void markMovePair(MoveTargetStatus &status, const MovePair &pair) {
    // A pair that names a plane the target does not have marks nothing.
    if (pair.targetPlaneSlice >= status.planes.size()) return;
    MoveTargetStatus::Plane &plane = status.planes[pair.targetPlaneSlice];
    bool ok = !plane.full && !status.complete;
    if (!ok || pair.numSlices == 0) return;
    // Counts of "all levels" run to the end of the target, where the marking stops.
    const uint64_t a = pair.targetFirstSlice;
    // Held in 64 bits so that adding a count near the 32-bit limit does not wrap: 1 + 0xFFFFFFFF
    // would be 0 in 32 bits and the loop would never run.
    const uint64_t m = pair.targetMostDetailedMip;
    for (uint64_t k = a; k < a + pair.numSlices && k < plane.slices.size(); ++k) {
        MoveTargetStatus::Slice &slice = plane.slices[k];
        if (slice.full) ok = false;
        for (uint64_t j = m; ok && j < m + pair.mipLevels; ++j) {
            // kNullId means not yet filled, so any other value is an overlap with an earlier move.
            if (j >= slice.mips.size() || slice.mips[j] != kNullId) {
                ok = false;
                break;
            }
            // Each level stores its own index, so a full slice of four levels holds 0, 1, 2 and 3,
            // and its largest entry plus one equals its size.
            slice.mips[j] = static_cast<uint32_t>(j);
            if (std::find(slice.mips.begin(), slice.mips.end(), kNullId) == slice.mips.end()) {
                slice.full = true;
                const uint32_t largest = *std::max_element(slice.mips.begin(), slice.mips.end());
                ok = ok && slice.mips.size() == static_cast<size_t>(largest) + 1;
            }
        }
        if (ok && std::all_of(plane.slices.begin(), plane.slices.end(),
                              [](const MoveTargetStatus::Slice &x) { return x.full; })) {
            plane.full = true;
        }
    }
}

} // namespace

// For a source with one slice and one level placed at slice 3, level 2, the result has first slice
// 3, level 2 and counts of 1.
gfx::ResourceRange AccessGraphBuilder::rangeInTarget(const MovePair &pair) const {
    // The source's extent, placed where the pair puts it in the target.
    gfx::ResourceRange range = rangeOf(resourceAt(pair.source));
    range.firstSlice = pair.targetFirstSlice;
    range.mipLevel = pair.targetMostDetailedMip;
    range.basePlane = pair.targetPlaneSlice;
    return range;
}

// Decides whether all pairs of a move can be done by renaming. One unsuitable pair turns the whole
// move into copies, yet the loop continues, because every pair still has to be marked in its
// target's status.
bool AccessGraphBuilder::canMoveByAliasing(const MovePassData &move) {
    bool result = true;
    std::vector<std::string> targets;
    for (const MovePair &pair : move.movePairs) {
        const uint32_t s = resourceAt(pair.source);
        const uint32_t t = resourceAt(pair.target);
        targets.emplace_back(pair.target);
        const ResourceDesc &sd = resg.descs[s];
        const ResourceDesc &td = resg.descs[t];
        auto status = ag.moveTargets.find(std::string_view(pair.target));
        // The first move into a target creates its status, with one unfilled entry for each level
        // of each slice and two planes for DEPTH_STENCIL. Later moves into it, also from other
        // passes, add to the same status.
        if (status == ag.moveTargets.end()) {
            MoveTargetStatus fresh;
            const size_t planes = td.format == gfx::Format::DEPTH_STENCIL ? 2 : 1;
            MoveTargetStatus::Slice slice;
            slice.mips.assign(td.mipLevels, kNullId);
            fresh.planes.assign(planes, MoveTargetStatus::Plane{false, std::vector<MoveTargetStatus::Slice>(
                                                                           td.depthOrArraySize, slice)});
            status = ag.moveTargets.emplace(std::string(pair.target), std::move(fresh)).first;
        }
        markMovePair(status->second, pair);
        const uint8_t sr = resg.residencies[s];
        const uint8_t tr = resg.residencies[t];
        // Keeps the shift below 32, since shifting a 32-bit value by its full width is undefined.
        const uint32_t shift = pair.targetMostDetailedMip % 32;
        // The source has to match the target level it replaces: for level 2 of a target 1024 wide
        // it must be 256 wide. It may not be long-lived, neither name may have been moved away
        // before, and neither side may be memoryless. Differing array sizes are accepted for
        // textures but not for buffers.
        const bool aliases = !isLongLived(sr) && ag.movedSources.count(std::string_view(pair.target)) == 0 &&
                             ag.movedSources.count(std::string_view(pair.source)) == 0 &&
                             sr != kResidencyMemoryless && tr != kResidencyMemoryless &&
                             sd.dimension == td.dimension && sd.width == std::max(1U, td.width >> shift) &&
                             sd.height == std::max(1U, td.height >> shift) && sd.format == td.format &&
                             sd.sampleCount == td.sampleCount &&
                             (sd.depthOrArraySize == td.depthOrArraySize || td.dimension != 0);
        result = result && aliases;
    }
    // Done only after all pairs are marked, because markMovePair refuses a complete target and
    // would skip the remaining pairs of this move.
    for (const std::string &target : targets) {
        MoveTargetStatus &status = ag.moveTargets.at(target);
        if (std::all_of(status.planes.begin(), status.planes.end(),
                        [](const MoveTargetStatus::Plane &p) { return p.full; })) {
            status.complete = true;
        }
    }
    return result;
}

// Points the source at the target's vertex, along with every name moved into the source earlier.
// After a move from a to b and then from b to c, both a and b lead to c.
void AccessGraphBuilder::redirectMovedNames(const std::string &source, uint32_t vertex, int depth) {
    entryOf(ag.resourceIndex, source) = vertex;
    auto moved = ag.subresourceNames.find(source);
    // A chain of moves that leads back to a name already on it would never end.
    if (moved == ag.subresourceNames.end() || depth > 64) return;
    for (const auto &[label, name] : moved->second) redirectMovedNames(name, vertex, depth + 1);
}

// A move by aliasing adds no pass vertex and copies nothing: the target takes over the source's
// last access, and the source's name leads to the target from then on. Otherwise each pair becomes
// a copy on its own vertex.
void AccessGraphBuilder::discoverMovePass(uint32_t id, const MovePassData &move) {
    if (canMoveByAliasing(move)) {
        for (const MovePair &pair : move.movePairs) {
            const uint32_t t = resourceAt(pair.target);
            const gfx::ResourceRange range = rangeInTarget(pair);
            const std::string source(pair.source);
            const std::string target(pair.target);
            auto history = ag.accessHistory.find(std::string_view(source));
            // A source that nothing has accessed before the move has no state to hand over, so the
            // move throws.
            if (history == ag.accessHistory.end()) throwMissingKey("invalid map<K, T> key", source);
            if (history->second.empty()) throwMissingKey("invalid map<K, T> key", source);
            const auto last = *std::prev(history->second.end());
            // recordAccess looks here later, so that further uses of the source name carry their
            // place in the target.
            ag.movedSources.emplace(source, AccessRecord{last.second.accessFlags, range});
            ag.subresourceNames[target].emplace(rangeLabel(range), source);
            auto &targetHistory = entryOf(ag.accessHistory, target);
            // The target's own past is dropped. The next pass to use it then compares with the
            // source's last access and so waits for the pass that produced the contents.
            targetHistory.clear();
            targetHistory.emplace(last.first, last.second);
            entryOf(ag.resourceIndex, target) = t;
            redirectMovedNames(source, t, 0);
        }
        return;
    }
    const uint32_t v = addPassVertex(id);
    const PmrVector<UploadPair> noUploads;
    for (const MovePair &pair : move.movePairs) {
        PmrVector<CopyPair> copies;
        CopyPair &copy = copies.emplace_back();
        copy.source = pair.source;
        copy.target = pair.target;
        copy.mipLevels = pair.mipLevels;
        copy.numSlices = pair.numSlices;
        // A move pair gives no offset within its source, so the copy reads from the first slice,
        // level and plane.
        copy.sourceMostDetailedMip = 0;
        copy.sourceFirstSlice = 0;
        copy.sourcePlaneSlice = 0;
        copy.targetMostDetailedMip = pair.targetMostDetailedMip;
        copy.targetFirstSlice = pair.targetFirstSlice;
        copy.targetPlaneSlice = pair.targetPlaneSlice;
        // The first pair uses the vertex already added and each further pair adds another under
        // the same pass id. The list cannot be empty here, as an empty move counts as aliasing and
        // has returned above.
        discoverCopyPairs(&pair == &move.movePairs.front() ? v : addPassVertex(id), copies, noUploads);
    }
}

void AccessGraphBuilder::finishMoves() {
    for (const auto &[target, sources] : ag.subresourceNames) {
        // A target with a single source needs nothing more, as redirectMovedNames has already
        // pointed the name at it. A target that was itself moved on is reached through the
        // recursion from its own target.
        if (sources.size() > 1 && ag.movedSources.count(target) == 0) resolveMoveTargetNames(sources, target);
    }
}

// A lone source takes the target's vertex. Several sources each occupy only a part of the target,
// so each name gets a view of its recorded range, and names moved into a source earlier are
// resolved against that source in turn.
void AccessGraphBuilder::resolveMoveTargetNames(const std::map<std::string, std::string> &sources,
                                                const std::string &target) {
    if (sources.empty()) return;
    const auto chained = [&](const std::string &s) {
        auto further = ag.subresourceNames.find(s);
        // The comparison with target stops a resource moved onto itself from recursing without
        // end.
        if (further != ag.subresourceNames.end() && s != target) resolveMoveTargetNames(further->second, s);
    };
    if (sources.size() == 1) {
        const std::string &s = sources.begin()->second;
        entryOf(ag.resourceIndex, s) = lookupOrThrow(ag.resourceIndex, target);
        chained(s);
        return;
    }
    const uint32_t t = lookupOrThrow(ag.resourceIndex, target);
    for (const auto &[label, s] : sources) {
        auto moved = ag.movedSources.find(s);
        if (moved == ag.movedSources.end()) throwMissingKey("flat_map::at key not found", s);
        const gfx::ResourceRange &r = moved->second.range;
        const std::string viewName = std::string(std::string_view(resg.names[t])) + "/" + s;
        // A view of that name already in the resource graph is used as it is; its range is not
        // compared.
        uint32_t view = resg.find(viewName);
        if (view == kNullId) {
            SubrangeViewData data;
            data.format = resg.descs[t].format;
            // The view's fields are 16 bits wide, so larger values in the range would lose their
            // upper bits.
            data.firstMipLevel = static_cast<uint16_t>(r.mipLevel);
            data.numMipLevels = static_cast<uint16_t>(r.levelCount);
            data.firstArraySlice = static_cast<uint16_t>(r.firstSlice);
            data.numArraySlices = static_cast<uint16_t>(r.numSlices);
            data.firstPlane = static_cast<uint16_t>(r.basePlane);
            data.numPlanes = static_cast<uint16_t>(r.planeCount);
            // Copied by value, because addVertex appends to the list this entry lives in and a
            // reference could dangle.
            const ResourceDesc desc = resg.descs[t];
            const uint8_t residency = resg.residencies[t];
            view = addVertex(SubrangeViewTag{}, viewName, desc, residency, std::move(data), resg, t);
            gfx::SamplerInfo &sampler = resg.samplerInfos[view];
            sampler.minFilter = sampler.magFilter = sampler.mipFilter = static_cast<gfx::Filter>(1);
            sampler.addressU = sampler.addressV = sampler.addressW = static_cast<gfx::Address>(0);
            sampler.maxAnisotropy = 0;
            sampler.cmpFunc = static_cast<gfx::ComparisonFunc>(7);
        }
        entryOf(ag.resourceIndex, s) = view;
        chained(s);
    }
}

// Lists for each subpass the attachments that it does not use but a later one reads as input, as
// their contents could otherwise be lost. If subpass 2 reads attachment 0 and subpass 1 writes
// only attachment 1, then subpass 1 preserves 0, while subpass 0, which writes it, preserves
// nothing. Attachments are bits of a 32-bit mask, with indices taken modulo 32.
void computePreserves(gfx::RenderPassInfo &info) {
    const auto c = static_cast<uint32_t>(info.colorAttachments.size());
    const uint32_t d = (1U << (c % 32)) | (1U << ((c + 1) % 32));
    uint32_t later = 0;
    // Runs backwards so that the later reads are known at each step. The test before the decrement
    // also copes with an empty list of an unsigned size.
    for (auto k = info.subpasses.size(); k-- > 0;) {
        gfx::SubpassInfo &sub = info.subpasses[k];
        uint32_t used = 0;
        uint32_t inputs = 0;
        for (uint32_t i : sub.inputs) inputs |= 1U << (i % 32);
        used |= inputs;
        for (uint32_t i : sub.colors) used |= 1U << (i % 32);
        for (uint32_t i : sub.resolves) {
            if (i != kNullId) used |= 1U << (i % 32);
        }
        if (sub.depthStencil != gfx::INVALID_INDEX) used |= 1U << (sub.depthStencil % 32);
        if (sub.depthStencilResolve != gfx::INVALID_INDEX) used |= 1U << (sub.depthStencilResolve % 32);
        // What a later subpass reads and this one does not touch.
        const uint32_t w = later & ~used;
        uint32_t m = w & ~d;
        if ((w & d) == d) m |= 1U << (c % 32);
        for (uint32_t bit = 0; bit < 32; ++bit) {
            if ((m & (1U << bit)) != 0) sub.preserves.push_back(bit);
        }
        // Only inputs are carried to the earlier subpasses; a later write alone does not need the
        // old contents. This comes after the preserve list, so a subpass's own inputs do not count
        // as later reads.
        later |= inputs;
    }
}

} // namespace qz::render
