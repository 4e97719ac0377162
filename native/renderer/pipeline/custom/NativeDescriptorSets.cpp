// The descriptor sets of each update frequency: per pass, subpass, queue and draw, the values set by name on the
// vertices (and the whole graph) are collected along the ownership tree and written into pooled sets.

#include "renderer/pipeline/custom/NativeExecutorDetail.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/pipeline/custom/LayoutGraphUtils.h"
#include "renderer/pipeline/custom/NativeDispatcher.h"

namespace qz::render {

namespace {

// Turns the values set by name on a pass and the vertices below it into descriptor sets, in one
// depth-first walk. On the way down each vertex pushes its bindings and layouts and collects the
// resources its layout asks for. On the way up it either writes a set or hands the request to its
// parent, so vertices that add nothing of their own share one set. Only what a vertex of kind 10
// to 12 asks for is written. Collected values, view indices and finished sets are kept in the
// pipeline's render context, keyed by vertex and, apart from the view indices, by update
// frequency.
constexpr const char *kUnitPath = "renderer/pipeline/custom/NativeDescriptorSets";

// Stands in for a texture descriptor that no level supplied. Null comes back when the context has
// no default resources or the type is not one of the four listed, and write then passes that null
// on to bindTexture.
gfx::Texture *defaultTextureFor(const PipelineRenderContext &ctx, gfx::Type type) {
    if (!ctx.defaultResources) return nullptr;
    switch (type) {
        case gfx::Type::SAMPLER2D: return ctx.defaultResources->texture2D.get();
        case gfx::Type::SAMPLER2D_ARRAY: return ctx.defaultResources->texture2DArray.get();
        case gfx::Type::SAMPLER3D: return ctx.defaultResources->texture3D.get();
        case gfx::Type::SAMPLER_CUBE: return ctx.defaultResources->textureCube.get();
        default: return nullptr;
    }
}

// The sub-resource a view of plane `plane` of `name` reads: a depth-stencil's depth or stencil view, a plain
// texture itself, a layer of an array texture; empty when there is none.
std::string planeViewName(const ResourceGraph &g, std::string_view name, uint32_t plane) {
    const uint32_t r = g.find(name);
    if (r == kNullId) return {};
    std::string base(name);
    // Plane 0 selects the depth view and every other plane the stencil view, so a resource "ds"
    // gives "ds/depth" for 0 and "ds/stencil" for 1.
    if (g.descs[r].format == gfx::Format::DEPTH_STENCIL) return base + (plane != 0 ? "/stencil" : "/depth");
    // A resource without a parent in the graph is read whole under its own name; the plane is
    // ignored here.
    if (g.vertices[r].inEdges.empty() || g.vertices[r].inEdges.front() == kNullId) return base;
    if (g.descs[r].dimension == 2 && g.descs[r].depthOrArraySize > 1) {
        std::vector<std::string> leaves;
        // An explicit stack replaces recursion down to the vertices without children. The visiting
        // order has no effect on the result, because the leaf names are sorted afterwards.
        std::vector<uint32_t> open(g.vertices[r].outEdges.rbegin(), g.vertices[r].outEdges.rend());
        while (!open.empty()) {
            const uint32_t v = open.back();
            open.pop_back();
            if (g.vertices[v].outEdges.empty()) {
                leaves.emplace_back(viewOf(g.names[v]));
            } else {
                open.insert(open.end(), g.vertices[v].outEdges.rbegin(), g.vertices[v].outEdges.rend());
            }
        }
        // The plane is an index into the leaf names in text order, not in the order they were
        // added. With leaves "a", "b" and "c", plane 1 gives "b" and plane 3 falls through to the
        // empty result.
        std::sort(leaves.begin(), leaves.end());
        if (plane < leaves.size()) return leaves[plane];
    }
    return {};
}

// Accepts kNullId and ids past the end, since an index entry may hold the result of a failed
// lookup. Vertices that are neither managed nor custom buffers also give null.
gfx::Buffer *bufferOf(const ResourceGraph &g, uint32_t v) {
    if (v == kNullId || v >= g.numVertices()) return nullptr;
    if (g.holds<ManagedBufferTag>(v)) return get(ManagedBufferTag{}, v, g).buffer.get();
    if (g.holds<CustomBufferTag>(v)) return get(CustomBufferTag{}, v, g).buffer.get();
    return nullptr;
}

// Input attachments share one index with the slots' descriptor ids, and emplace keeps the first
// entry for a key. Slot ids therefore have to stay below this number, or they would hide an
// attachment.
constexpr uint32_t kInputAttachmentKeys = 128;

// Works on parallel stacks that must move together: for each update frequency the layouts and the
// collected records have the same depth, and the top of each belongs to the vertex being visited.
// Whatever discover pushes for a kind of vertex, finish has to pop for the same kind. It holds
// references to the pipeline and the render graph, so it must not outlive them.
class DescriptorSetBuilder {
public:
    // Without a dispatcher, resource names are looked up directly in the resource graph and moved
    // sources are not followed.
    DescriptorSetBuilder(NativePipeline &p, const RenderGraph &rg, gfx::CommandBuffer *cmd,
                         const RenderGraphDispatcher *dispatcher = nullptr)
        : pipeline(p), lg(p.layoutGraph()), rg(rg), cmd(cmd), ctx(p.renderContext), dispatcher(dispatcher) {}

    void build(uint32_t passVertex) {
        // The colour and stack buffers are borrowed from the context's scratch memory. The colours
        // need one zeroed entry for each vertex of the graph, because vertex ids index them
        // directly.
        std::vector<uint8_t> &colors = ctx.scratch.setColors;
        colors.assign(rg.numVertices(), 0);
        walkOwnership(rg, passVertex, colors, ctx.scratch.setStack, [this](uint32_t v) { discover(v); },
                      [this](uint32_t v) { finish(v); });
    }

private:
    const BindingData *bindingOf(uint32_t v) const { return &rg.bindings[v]; }

    // The uniform ids of a block's members, as the pipeline's set-up read them from the layout graph; read again
    // here for a block it kept no resource of.
    const std::vector<uint32_t> &memberIdsOf(uint32_t layout, uint32_t descriptorID,
                                             const std::vector<gfx::Uniform> &members) {
        const auto &blocks = ctx.layoutResources.at(layout).uniformBlocks;
        const auto resource = blocks.find(descriptorID);
        // The kept ids are used only when there is one for each member, since write reads ids and
        // members by the same index.
        if (resource != blocks.end() && resource->second.memberIds.size() == members.size()) {
            return resource->second.memberIds;
        }
        // The fallback result lives in scratchIds and is overwritten by the next fallback call, so
        // callers have to finish with the reference before asking for another block.
        scratchIds.clear();
        for (const gfx::Uniform &m : members) {
            const auto id = lg.uniformIds.find(std::string_view(m.name));
            // An unknown name still takes a place as kNullId; skipping it would shift the ids of
            // all later members against the member list.
            scratchIds.push_back(id == lg.uniformIds.end() ? kNullId : id->second);
        }
        return scratchIds;
    }

    // A layout known to the graph with a set of that frequency; kNullId otherwise.
    const DescriptorSetData *setOf(uint32_t layout, UpdateFrequency f) const {
        // Gives null for kNullId, for an id outside the graph and for a layout without a set of
        // this frequency. collect then returns no record, and write does nothing.
        if (layout == kNullId || layout >= lg.numVertices()) return nullptr;
        const auto &sets = lg.layouts[layout].descriptorSets;
        auto it = sets.find(f);
        return it == sets.end() ? nullptr : &it->second;
    }

    // Fills the record of vertex v with the textures, samplers and buffers its layout asks for and
    // notes whether any constant is present. It expects the vertex's bindings and layout to be on
    // the stacks already, as it reads the tops. Entries go in with emplace, so a value already in
    // the record stays.
    template <size_t N>
    DescriptorSetValues *collect(uint32_t v, UpdateFrequency f, FixedStack<uint32_t, N> &layouts) {
        const uint32_t layout = layouts.top();
        const DescriptorSetData *set = setOf(layout, f);
        if (set == nullptr) return nullptr;
        DescriptorSetValues &record = ctx.descriptorValues[vertexFrequencyKey(v, f)];
        // The span of values: a level sharing its parent's layout sees only its own.
        size_t first = 0;
        // When the parent has the same layout, its record already holds the inherited values and
        // write falls back to it, so only the vertex's own bindings count here. With the graph, a
        // pass and a queue on the stack, first is 2 for a shared layout. With a different layout
        // it is 0 and all three are searched.
        if (layouts.size >= 2 && layouts.items[layouts.size - 2] == layout) first = bindings.size - 1;
        const auto findIn = [&](auto member, uint32_t id) -> const BindingData * {
            // Searches from the innermost level outwards, so a value set on a queue hides one of
            // the same name set on its pass or on the graph.
            for (size_t i = bindings.size; i-- > first;) {
                const auto &map = (*bindings.items[i]).*member;
                if (map.find(id) != map.end()) return bindings.items[i];
            }
            return nullptr;
        };
        const PassResourceIndex *views = nullptr;
        // Viewed resources are taken into account only where the layout differs from the level
        // above. A level sharing its parent's layout gets them through the parent's record. Inside
        // a subpass, the views of the subpass replace those of the pass.
        if (f == UpdateFrequency::PER_PASS && first == 0) {
            const uint32_t p = currentSubpass != kNullId ? currentSubpass : currentPass;
            if (p != kNullId) views = &viewsOf(p);
        }
        const auto viewed = [&](uint32_t id) -> const uint32_t * {
            if (views == nullptr) return nullptr;
            auto it = views->find(id);
            return it == views->end() ? nullptr : &it->second;
        };
        if (set->descriptorSetLayoutData.capacity == 0) return &record;
        for (const DescriptorBlockData &block : set->descriptorSetLayoutData.descriptorBlocks) {
            for (const DescriptorData &d : block.descriptors) {
                switch (block.type) {
                    case DescriptorTypeOrder::UNIFORM_BUFFER:
                    case DescriptorTypeOrder::DYNAMIC_UNIFORM_BUFFER: {
                        const auto &members = set->descriptorSetLayoutData.uniformBlocks.at(d.descriptorID).members;
                        const std::vector<uint32_t> &ids = memberIdsOf(layout, d.descriptorID, members);
                        // One member with a value is enough. Only the fact is recorded here, which
                        // keeps the record from counting as empty; write looks up the bytes
                        // themselves.
                        for (const uint32_t id : ids) {
                            if (id != kNullId && findIn(&BindingData::constants, id) != nullptr) {
                                record.hasConstants = true;
                                break;
                            }
                        }
                        break;
                    }
                    case DescriptorTypeOrder::SAMPLER_TEXTURE:
                    case DescriptorTypeOrder::TEXTURE:
                    case DescriptorTypeOrder::STORAGE_IMAGE:
                    case DescriptorTypeOrder::SAMPLER: {
                        if (block.type != DescriptorTypeOrder::SAMPLER) {
                            // A viewed slot takes precedence over a texture set by name. If
                            // nothing backs the resource yet, the slot stays out of the record and
                            // the value set by name is not tried.
                            if (const uint32_t *resource = viewed(d.descriptorID)) {
                                // A texture the pass reads by its slot name: what backs the resource now.
                                if (gfx::Texture *t = pipeline.resourceGraph.textureOf(*resource)) {
                                    record.textures.emplace(d.descriptorID, t);
                                }
                            } else if (const BindingData *b = findIn(&BindingData::textures, d.descriptorID)) {
                                if (gfx::Texture *t = b->textures.at(d.descriptorID).get()) {
                                    record.textures.emplace(d.descriptorID, t);
                                }
                            }
                        }
                        if (block.type == DescriptorTypeOrder::SAMPLER_TEXTURE ||
                            block.type == DescriptorTypeOrder::SAMPLER) {
                            if (const BindingData *b = findIn(&BindingData::samplers, d.descriptorID)) {
                                if (gfx::Sampler *s = b->samplers.at(d.descriptorID)) {
                                    record.samplers.emplace(d.descriptorID, s);
                                }
                            }
                        }
                        break;
                    }
                    case DescriptorTypeOrder::STORAGE_BUFFER:
                    case DescriptorTypeOrder::DYNAMIC_STORAGE_BUFFER:
                        // A buffer the pass names under the slot is that resource's, whatever values say.
                        if (const uint32_t *resource = viewed(d.descriptorID)) {
                            if (gfx::Buffer *buffer = bufferOf(pipeline.resourceGraph, *resource)) {
                                record.buffers.emplace(d.descriptorID, buffer);
                            }
                        } else if (const BindingData *b = findIn(&BindingData::buffers, d.descriptorID)) {
                            if (gfx::Buffer *buffer = b->buffers.at(d.descriptorID).get()) {
                                record.buffers.emplace(d.descriptorID, buffer);
                            }
                        }
                        break;
                    case DescriptorTypeOrder::INPUT_ATTACHMENT:
                        if (const uint32_t *resource = viewed(d.descriptorID)) {
                            if (gfx::Texture *t = pipeline.resourceGraph.textureOf(*resource)) {
                                record.textures.emplace(d.descriptorID, t);
                            }
                        }
                        break;
                    default: break;
                }
            }
        }
        return &record;
    }

    // The resources a pass or subpass views, by the descriptor id of the slot each is read under; a subpass's
    // input attachments follow from 128 on, in the order of their slot names.
    const PassResourceIndex &viewsOf(uint32_t p) {
        auto [it, added] = ctx.passResourceIndex.try_emplace(p);
        PassResourceIndex &index = it->second;
        // An index that came out empty is built again on the next request; a filled one is
        // returned as it stands for as long as the context keeps it.
        if (!added && !index.empty()) return index;
        const BindingViewMap *map = nullptr;
        const AttachmentMap *attachments = nullptr;
        switch (rg.kindOf(p)) {
            case 1: map = &get(RasterPassTag{}, p, rg).bindingViews; break;
            case 2:
                map = &get(RasterSubpassTag{}, p, rg).bindingViews;
                attachments = &get(RasterSubpassTag{}, p, rg).attachments;
                break;
            case 3:
                map = &get(ComputeSubpassTag{}, p, rg).bindingViews;
                attachments = &get(ComputeSubpassTag{}, p, rg).attachments;
                break;
            case 4: map = &get(ComputePassTag{}, p, rg).bindingViews; break;
            default: break;
        }
        if (map == nullptr) return index;
        // Room for two entries per viewed resource is only an estimate; a resource with more views
        // makes the index grow.
        index.reserve(map->size() * 2);
        const ResourceGraph &resources = pipeline.resourceGraph;
        for (const auto &[name, list] : *map) {
            const std::string_view resource = viewOf(name);
            // A source that was moved is read through whatever now stands for its name, without
            // choosing a plane. Other resources go through the plane's sub-resource.
            const bool moved = dispatcher != nullptr && dispatcher->accessGraph.movedSources.find(resource) !=
                                                            dispatcher->accessGraph.movedSources.end();
            for (const BindingView &view : list) {
                auto id = lg.descriptorIds.find(std::string_view(view.name));
                // A view whose name is no descriptor of the layout graph cannot be read by a
                // shader under it, so it is left out.
                if (id == lg.descriptorIds.end()) continue;
                const uint32_t value = moved ? frameResourceOf(resources, dispatcher, resource)
                                             : resources.find(planeViewName(resources, resource, view.plane));
                index.emplace(id->second, value);
            }
        }
        if (attachments != nullptr) addInputAttachments(*attachments, index);
        return index;
    }

    void addInputAttachments(const AttachmentMap &attachments, PassResourceIndex &index) const {
        // The ordered map fixes the numbering: slots are counted in the text order of their names,
        // however the attachments are iterated. Slots "a" and "b" become 128 and 129.
        std::map<std::string, std::pair<std::string, std::string>> slots;
        for (const auto &[name, view] : attachments) {
            // An attachment that is only written is not an input. Those with another access are
            // candidates if they carry a slot name other than "_".
            if (view.accessType == kAccessWrite) continue;
            const std::string_view slot = viewOf(view.slotName);
            if (!slot.empty() && slot != "_") {
                slots.try_emplace(std::string(slot), std::string(viewOf(name)),
                                  view.attachmentType == kAttachmentDepthStencil ? "depth" : "");
            }
            // The second slot name stands for the stencil plane, so one depth-stencil attachment
            // can take up two input slots.
            const std::string_view second = viewOf(view.secondSlotName);
            if (!second.empty() && second != "_") {
                slots.try_emplace(std::string(second), std::string(viewOf(name)), "stencil");
            }
        }
        uint32_t n = 0;
        for (const auto &[slot, target] : slots) {
            const auto &[resource, plane] = target;
            const uint32_t value = plane.empty() ? frameResourceOf(pipeline.resourceGraph, dispatcher, resource)
                                                 : pipeline.resourceGraph.find(resource + "/" + plane);
            // The number advances even when the lookup found no resource, which keeps the slots
            // after it at their places.
            index.emplace(kInputAttachmentKeys + n++, value);
        }
    }

    // The layout goes on the stack before collecting, because collect reads it from the top. A
    // null record is pushed as well, so layouts and records stay at equal depth.
    void pushPass(uint32_t v, uint32_t layout) {
        passLayouts.push(layout);
        passValues.push(collect(v, UpdateFrequency::PER_PASS, passLayouts));
    }
    void pushPhase(uint32_t v, uint32_t layout) {
        phaseLayouts.push(layout);
        phaseValues.push(collect(v, UpdateFrequency::PER_PHASE, phaseLayouts));
    }
    // The leaving vertex's set of the level written when its values changed, with the bindings still in place; then
    // the level let go.
    void popPass(uint32_t v) {
        // The decision comes before the pops, since writing needs this vertex's layout, its record
        // and those of its ancestors.
        decide(v, UpdateFrequency::PER_PASS, passLayouts, passValues);
        passValues.pop();
        passLayouts.pop();
    }
    void popPhase(uint32_t v) {
        decide(v, UpdateFrequency::PER_PHASE, phaseLayouts, phaseValues);
        phaseValues.pop();
        phaseLayouts.pop();
    }

    uint32_t layoutOfPass(uint32_t v) const {
        const uint32_t layout = lookupLayoutID(kNullId, rg.layoutNames[v], lg);
        if (layout == kNullId) {
            // The walk goes on after the error. With kNullId on the stack no record is collected,
            // and children without a layout of their own inherit that state.
            QZ_UNIT_ERROR("the layout graph has no pass %s: its descriptor sets are skipped",
                          std::string(rg.layoutNames[v]).c_str());
        }
        return layout;
    }

    void discover(uint32_t v) {
        switch (rg.kindOf(v)) {
            case 1:
            case 4:
            case 8:
                currentPass = v;
                viewsOf(v);
                // The graph-wide bindings go below the pass's own, so they are the last to be
                // searched. This makes two entries for a pass, and finish pops two.
                bindings.push(&rg.globalBindings);
                bindings.push(bindingOf(v));
                pushPass(v, layoutOfPass(v));
                break;
            case 2:
            case 3:
                currentSubpass = v;
                viewsOf(v);
                bindings.push(bindingOf(v));
                // A subpass without a layout name continues with the layout of its pass, so
                // collect takes only the subpass's own values.
                pushPass(v, rg.layoutNames[v].empty() ? passLayouts.top() : layoutOfPass(v));
                break;
            case 9: {
                const RenderQueueData &queue = get(QueueTag{}, v, rg);
                bindings.push(bindingOf(v));
                // A queue may name its own pass layout; otherwise it shares the one above. The
                // phase layout starts at the queue, which is why its values are searched through
                // all the bindings.
                pushPass(v, queue.passLayoutID == kNullId ? passLayouts.top() : queue.passLayoutID);
                pushPhase(v, queue.phaseID);
                break;
            }
            case 10:
            case 11:
            case 12: {
                // Outside a queue there is no layout to inherit. Null entries are pushed on all
                // four stacks so that the pops in finish still match.
                if (passLayouts.empty() || phaseLayouts.empty()) {
                    bindings.push(bindingOf(v));
                    passLayouts.push(kNullId);
                    passValues.push(nullptr);
                    phaseLayouts.push(kNullId);
                    phaseValues.push(nullptr);
                    break;
                }
                bindings.push(bindingOf(v));
                pushPass(v, passLayouts.top());
                pushPhase(v, phaseLayouts.top());
                // This is where sets are first asked for. The mark leads either to a set of this
                // vertex's own or, through decide, to one further up, so a queue with nothing
                // below it causes no writing.
                if (passValues.top() != nullptr) passValues.top()->dirty = true;
                if (phaseValues.top() != nullptr) phaseValues.top()->dirty = true;
                break;
            }
            default: break;
        }
    }

    // Called while vertex v is still on top of the stacks. Children leave before their parents, so
    // a mark passed to the level below on the stack is seen when that level's own turn comes.
    template <size_t N>
    void decide(uint32_t v, UpdateFrequency f, FixedStack<uint32_t, N> &layouts,
                FixedStack<DescriptorSetValues *, N> &values) {
        DescriptorSetValues *top = values.top();
        if (top == nullptr || !top->dirty) return;
        const size_t n = layouts.size;
        size_t k = n - 1;
        while (k > 0 && layouts.items[k - 1] == layouts.top()) --k;
        // A level that adds nothing to a shared layout would get a copy of its parent's set, so
        // the parent is marked instead. If a pass, its queue and ten draws share a layout and only
        // the pass has values, the marks climb up and one set is written for the pass. A level
        // alone with its layout is written even when empty, using the defaults.
        if (n - k > 1 && top->empty()) {
            if (values.items[n - 2] != nullptr) values.items[n - 2]->dirty = true;
            return;
        }
        write(v, f, layouts.top(), values, k);
    }

    // Fills one pooled set for vertex v. Textures, samplers and buffers come from the records
    // between k and the top, innermost first, while constants are looked up in the bindings
    // themselves. The layout must have an entry in the context's layoutResources, as at() throws
    // otherwise.
    template <size_t N>
    void write(uint32_t v, UpdateFrequency f, uint32_t layout, FixedStack<DescriptorSetValues *, N> &values,
               size_t k) {
        const DescriptorSetData *setData = setOf(layout, f);
        if (setData == nullptr) return;
        LayoutNodeResources &resources = ctx.layoutResources.at(layout);
        gfx::DescriptorSet *set = resources.descriptorSetPool.allocate();
        const auto findRecord = [&](auto member, uint32_t id) -> const DescriptorSetValues * {
            for (size_t i = values.size; i-- > k;) {
                const DescriptorSetValues *r = values.items[i];
                if (r != nullptr && (r->*member).find(id) != (r->*member).end()) return r;
            }
            return nullptr;
        };
        for (const DescriptorBlockData &block : setData->descriptorSetLayoutData.descriptorBlocks) {
            // Bindings run on from the block's offset by each descriptor's count. An offset of 3
            // with counts 1, 4 and 1 gives bindings 3, 4 and 8.
            uint32_t binding = block.offset;
            for (const DescriptorData &d : block.descriptors) {
                switch (block.type) {
                    case DescriptorTypeOrder::UNIFORM_BUFFER:
                    case DescriptorTypeOrder::DYNAMIC_UNIFORM_BUFFER: {
                        const gfx::UniformBlock &ub = setData->descriptorSetLayoutData.uniformBlocks.at(d.descriptorID);
                        UniformBlockResource &r = resources.uniformBlocks.at(d.descriptorID);
                        const std::vector<uint32_t> &ids = memberIdsOf(layout, d.descriptorID, ub.members);
                        // The bytes are shared by all the sets of this layout, so they are cleared
                        // first; otherwise a member without a value would keep that of the vertex
                        // written before.
                        std::fill(r.cpuData.begin(), r.cpuData.end(), 0);
                        size_t offset = 0;
                        for (size_t member = 0; member < ub.members.size(); ++member) {
                            const gfx::Uniform &m = ub.members[member];
                            // A count of 0 marks a single value and is taken as one element.
                            const size_t size = static_cast<size_t>(gfx::getTypeSize(m.type)) * std::max(m.count, 1U);
                            const ByteList *found = nullptr;
                            const uint32_t id = ids[member];
                            if (id != kNullId) {
                                // This search covers the whole stack, beyond k. A block written
                                // for a draw because of one changed constant still has to contain
                                // the values set on the queue, the pass and the graph.
                                for (size_t i = bindings.size; i-- > 0 && found == nullptr;) {
                                    auto c = bindings.items[i]->constants.find(id);
                                    if (c != bindings.items[i]->constants.end()) found = &c->second;
                                }
                            }
                            // Members are laid out back to back, so once one would run past the
                            // end of the block, that one and the rest are dropped.
                            if (offset + size > r.cpuData.size()) break;
                            if (found != nullptr) {
                                // A value shorter than its member leaves the remainder at zero,
                                // and a longer one is cut off at the member's size, so the
                                // neighbouring member is not overwritten.
                                std::memcpy(r.cpuData.data() + offset, found->data(), std::min(size, found->size()));
                            } else if (m.type == gfx::Type::MAT4) {
                                static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                                for (uint32_t e = 0; e < std::max(m.count, 1U); ++e) {
                                    std::memcpy(r.cpuData.data() + offset + e * sizeof(kIdentity), kIdentity,
                                                sizeof(kIdentity));
                                }
                            }
                            offset += size;
                        }
                        // Each set takes its own buffer from the pool, because several vertices of
                        // one pass can use the same block with different values.
                        gfx::Buffer *buffer = r.bufferPool.allocate();
                        cmd->updateBuffer(buffer, r.cpuData.data(), static_cast<uint32_t>(r.cpuData.size()));
                        set->bindBuffer(binding, buffer, 0);
                        break;
                    }
                    case DescriptorTypeOrder::SAMPLER_TEXTURE:
                    case DescriptorTypeOrder::SAMPLER:
                    case DescriptorTypeOrder::TEXTURE:
                    case DescriptorTypeOrder::STORAGE_IMAGE:
                    case DescriptorTypeOrder::INPUT_ATTACHMENT: {
                        if (block.type != DescriptorTypeOrder::SAMPLER) {
                            // The nearest record holding the slot wins, so a draw's texture hides
                            // the queue's. A slot found in none of them gets the default for its
                            // type.
                            const DescriptorSetValues *r = findRecord(&DescriptorSetValues::textures, d.descriptorID);
                            gfx::Texture *texture = r != nullptr ? r->textures.at(d.descriptorID).get()
                                                                 : defaultTextureFor(ctx, d.type);
                            set->bindTexture(binding, texture, 0);
                        }
                        if (block.type == DescriptorTypeOrder::SAMPLER_TEXTURE ||
                            block.type == DescriptorTypeOrder::SAMPLER) {
                            const DescriptorSetValues *r = findRecord(&DescriptorSetValues::samplers, d.descriptorID);
                            // There is no default for samplers: without a value, bindSampler is
                            // not called for this binding.
                            if (r != nullptr && r->samplers.at(d.descriptorID) != nullptr) {
                                set->bindSampler(binding, r->samplers.at(d.descriptorID), 0);
                            }
                        }
                        break;
                    }
                    case DescriptorTypeOrder::STORAGE_BUFFER:
                    case DescriptorTypeOrder::DYNAMIC_STORAGE_BUFFER: {
                        const DescriptorSetValues *r = findRecord(&DescriptorSetValues::buffers, d.descriptorID);
                        gfx::Buffer *buffer = r != nullptr ? r->buffers.at(d.descriptorID).get()
                                              : ctx.defaultResources ? ctx.defaultResources->getBuffer()
                                                                     : nullptr;
                        set->bindBuffer(binding, buffer, 0);
                        break;
                    }
                    default: break;
                }
                binding += d.count;
            }
        }
        // The set is updated once, after all its bindings are in place, and only then stored for
        // the vertex.
        set->update();
        // emplace keeps a set already stored under this key, so the map has to be free of it
        // before the same vertex is built again.
        ctx.vertexDescriptorSets.emplace(vertexFrequencyKey(v, f), set);
    }

    void finish(uint32_t v) {
        switch (rg.kindOf(v)) {
            case 1:
            case 4:
            case 8:
                // Mirrors discover: the level is decided with its bindings still on the stack, and
                // only then do the pass's own and the graph-wide bindings go.
                popPass(v);
                bindings.pop();
                bindings.pop();
                currentPass = kNullId;
                break;
            case 2:
            case 3:
                popPass(v);
                bindings.pop();
                currentSubpass = kNullId;
                break;
            case 9:
            case 10:
            case 11:
            case 12:
                popPass(v);
                popPhase(v);
                bindings.pop();
                break;
            default: break;
        }
    }

    NativePipeline &pipeline;
    const LayoutGraphData &lg;
    const RenderGraph &rg;
    gfx::CommandBuffer *cmd;
    PipelineRenderContext &ctx;
    const RenderGraphDispatcher *dispatcher;
    // The depths match the longest path through the tree: pass, subpass, queue and draw make four
    // pass levels, queue and draw make two phase levels, and the graph-wide bindings add a fifth
    // entry to the bindings. A deeper nesting needs larger stacks.
    FixedStack<uint32_t, 4> passLayouts;
    FixedStack<uint32_t, 2> phaseLayouts;
    FixedStack<const BindingData *, 5> bindings;
    // An entry is null where the level's layout is unknown or has no set of the frequency, so it
    // has to be checked before use.
    FixedStack<DescriptorSetValues *, 4> passValues;
    FixedStack<DescriptorSetValues *, 2> phaseValues;
    uint32_t currentPass{kNullId};
    // Set only between entering and leaving a subpass; while set, collect takes the viewed
    // resources from it and not from the pass.
    uint32_t currentSubpass{kNullId};
    std::vector<uint32_t> scratchIds;
};

} // namespace

// Gives the resource that holds the contents of a name in this frame. For a moved source that is
// the entry the access graph keeps under the name; without a dispatcher, a move or such an entry,
// it is the plain lookup, which gives kNullId for an unknown name.
uint32_t frameResourceOf(const ResourceGraph &resources, const RenderGraphDispatcher *dispatcher,
                         std::string_view name) {
    if (dispatcher != nullptr) {
        const ResourceAccessGraph &ag = dispatcher->accessGraph;
        if (ag.movedSources.find(name) != ag.movedSources.end()) {
            const auto alias = ag.resourceIndex.find(std::string_view(name));
            if (alias != ag.resourceIndex.end()) return alias->second;
        }
    }
    return resources.find(name);
}

// The builder lives for this one call, and the finished sets stay behind in the render context.
// The uniform data is recorded as buffer updates into cmd, so that command buffer must be open for
// recording.
void buildDescriptorSetsForPass(NativePipeline &pipeline, const RenderGraph &rg, gfx::CommandBuffer *cmd,
                                const RenderGraphDispatcher *dispatcher, uint32_t passVertex) {
    DescriptorSetBuilder(pipeline, rg, cmd, dispatcher).build(passVertex);
}

} // namespace qz::render
