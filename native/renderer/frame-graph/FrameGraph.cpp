/*
 * Turns the passes recorded for a frame into render pass groups and runs them on the device's
 * command buffer. Recording goes through PassRecordBuilder: each write adds a new version of a
 * virtual resource, and a handle is an index into the shared _versions list. compile then sorts
 * the passes, culls those whose results go unread, finds each resource's first and last use,
 * merges matching neighbours, chooses groups and store operations, and borrows device objects from
 * the pools. The call order is record, compile, execute, reset; the pools outlive reset, so a
 * later compilation can reuse their objects until gc destroys the idle ones.
 */
#include "renderer/frame-graph/FrameGraph.h"

#include <algorithm>

#include "base/StringHelper.h"
#include "renderer/frame-graph/PresentTargets.h"

namespace qz::framegraph {

namespace {

// Meaningful from cull on, which sets refCount. merge also zeroes the count of a pass it chains
// behind another, so later loops over _passes skip that pass and reach it through the head's next
// pointer.
bool isLive(const PassRecord &pass) { return pass.refCount > 0; }

// One pool of each kind for the process, made on first use and never destroyed.
template <typename Pool>
Pool &leakedPool() {
    static auto *pool = new Pool();
    return *pool;
}

} // namespace

TexturePool &texturePool() { return leakedPool<TexturePool>(); }
BufferPool &bufferPool() { return leakedPool<BufferPool>(); }
RenderPassPool &renderPassPool() { return leakedPool<RenderPassPool>(); }
FramebufferPool &framebufferPool() { return leakedPool<FramebufferPool>(); }

// ---- builder -------------------------------------------------------------------------------------------------------

ResourceHandle PassRecordBuilder::read(ResourceHandle handle) {
    if (std::find(_record.reads.begin(), _record.reads.end(), handle) == _record.reads.end()) {
        _record.reads.push_back(handle);
    }
    return handle;
}

ResourceHandle PassRecordBuilder::write(ResourceHandle handle) {
    VirtualResource *resource = _graph.getResourceVersion(handle).virtualResource;
    // The number goes up first because createVersion stamps the resource's current number on the
    // new entry. createVersion may also move _versions to new storage, so the resource pointer is
    // copied out before it and the new entry is looked up after it.
    ++resource->version;
    // Marking the pass keeps cull from dropping it when no pass reads the imported resource.
    if (resource->imported) _record.sideEffect = true;
    const ResourceHandle written = _graph.createVersion(resource);
    _graph.getResourceVersion(written).writer = &_record;
    _record.writes.push_back(written);
    return written;
}

TypedHandle<Texture> PassRecordBuilder::writeAttachment(TypedHandle<Texture> handle, const PassAttachmentDesc &desc) {
    const ResourceHandle written = write(handle.handle);
    PassAttachment attachment;
    attachment.handle = written;
    attachment.desc = desc;
    if (desc.usage != AttachmentUsage::COLOR) {
        attachment.desc.slot = static_cast<uint8_t>(static_cast<uint8_t>(desc.usage) + 12);
    } else if (desc.slot == AUTO_SLOT) {
        // Takes the lowest slot whose bit is clear: with slots 0 and 2 taken the mask is 0x5, bit
        // 1 is free, so the attachment gets slot 1 and the mask becomes 0x7. Only slots taken by
        // earlier calls on this pass are seen.
        for (uint8_t slot = 0; slot < COLOR_SLOT_COUNT; ++slot) {
            if ((_record.usedSlotMask & (1U << slot)) == 0) {
                attachment.desc.slot = slot;
                break;
            }
        }
    }
    // Slots past the mask's 16 bits (and the automatic slot that found none free) take no bit.
    if (attachment.desc.slot < 16) _record.usedSlotMask |= static_cast<uint16_t>(1U << attachment.desc.slot);
    if (desc.loadOp == gfx::LoadOp::CLEAR) _record.hasClearedAttachment = true;
    _record.attachments.push_back(attachment);
    // Loading needs the contents of the version passed in, so it counts as a reader of that
    // version and keeps its writer from being culled. The handle is not added to reads; merge
    // takes this count off again when writer and loader end up in one chain.
    if (desc.loadOp == gfx::LoadOp::LOAD) ++_graph.getResourceVersion(handle.handle).readerCount;
    return TypedHandle<Texture>(written);
}

ResourceHandle PassRecordBuilder::readFromTable(const NameHandle &name) const { return _graph.readFromTable(name); }
void PassRecordBuilder::writeToTable(const NameHandle &name, ResourceHandle handle) {
    _graph.writeToTable(name, handle);
}
void PassRecordBuilder::sideEffect() { _record.sideEffect = true; }
void PassRecordBuilder::subpass(bool end, bool clearActionIgnorable) {
    // A subpass leaves its chain open for the next live subpass until one is recorded with end
    // set; assignGroupsAndStores follows the chain in sorted order.
    _record.subpass = true;
    _record.subpassEnd = end;
    _record.clearActionIgnorable = clearActionIgnorable;
}
void PassRecordBuilder::setViewport(const gfx::Viewport &viewport, const gfx::Rect &scissor) {
    _record.customViewport = true;
    _record.viewport = viewport;
    _record.scissor = scissor;
}

// ---- resources and table -------------------------------------------------------------------------------------------

ResourceHandle FrameGraph::create(VirtualResource *resource) {
    // _resources holds the resource from here until reset; versions and passes keep plain pointers
    // to it.
    _resources.emplace_back(resource);
    return createVersion(resource);
}

ResourceHandle FrameGraph::createVersion(VirtualResource *resource) {
    // The new entry starts with no writer and no readers. Entries are only appended until reset,
    // so a handle given out stays a valid index.
    _versions.push_back(ResourceVersion{resource, nullptr, 0, resource->version});
    return static_cast<ResourceHandle>(_versions.size() - 1);
}

ResourceVersion *FrameGraph::getResourceVersion(const VirtualResource *resource, uint8_t version) {
    for (ResourceVersion &v : _versions) {
        if (v.virtualResource == resource && v.version == version) return &v;
    }
    return nullptr;
}

ResourceHandle FrameGraph::readFromTable(const NameHandle &name) const {
    auto found = _table.find(name.index);
    return found == _table.end() ? INVALID_RESOURCE_HANDLE : found->second;
}

void FrameGraph::writeToTable(const NameHandle &name, ResourceHandle handle) { _table[name.index] = handle; }

// ---- passes --------------------------------------------------------------------------------------------------------

PassRecord &FrameGraph::createPassRecord(uint16_t insertPoint, const NameHandle &name,
                                         std::unique_ptr<Executable> executable) {
    auto record = std::make_unique<PassRecord>();
    record->executable = std::move(executable);
    record->name = name;
    record->insertPoint = insertPoint;
    // The list stores pointers, so a record keeps its address when the list grows or is sorted.
    // Builders and the writer fields of versions rely on that.
    _passes.push_back(std::move(record));
    return *_passes.back();
}

bool FrameGraph::hasPass(const NameHandle &name) const {
    return std::any_of(_passes.begin(), _passes.end(), [&](const auto &pass) { return pass->name == name; });
}

// ---- present -------------------------------------------------------------------------------------------------------

namespace {

class PresentExecute {
public:
    explicit PresentExecute(gfx::Texture *target) : _target(target) {}
    void operator()(const PassDataPresent &data, const PassResourceTable &table) const {
        gfx::Texture *src = table.getRead(data.input);
        // The source is the target itself once a move has redirected the rendering into it, and
        // then there is nothing left to copy.
        if (src == nullptr || src == _target) return;
        gfx::TextureBlit region;
        region.srcExtent = {src->getWidth(), src->getHeight(), 1};
        region.dstExtent = {_target->getWidth(), _target->getHeight(), 1};
        gfx::Device::getInstance()->getCommandBuffer()->blitTexture(src, _target, &region, 1, gfx::Filter::POINT);
    }

private:
    gfx::Texture *_target;
};

} // namespace

void FrameGraph::present(TypedHandle<Texture> input, gfx::Texture *target, bool moveSemantic) {
    static const NameHandle presentName = intern("Present");
    if (!input.isValid() || input.handle >= _versions.size() || target == nullptr) return;
    const PassRecord *writer = _versions[input.handle].writer;
    if (writer == nullptr) return; // nothing was rendered into it

    auto pass = std::make_unique<CallbackPass<PassDataPresent, PresentExecute>>(PresentExecute(target));
    PassDataPresent &data = pass->getData();
    // The pass takes its writer's insert point and is created later, so the stable sort in compile
    // keeps it behind the writer. The data reference taken above stays good because only the
    // owning pointer moves.
    PassRecord &record = createPassRecord(writer->insertPoint, presentName, std::move(pass));
    PassRecordBuilder builder(*this, record);
    data.input = builder.read(input);
    // The pass writes no resource, so without this its refCount would be 0 and cull would drop it.
    builder.sideEffect();
    if (!moveSemantic) return;

    const PresentTargets::Entry &entry = PresentTargets::instance().entryFor(target);
    ResourceHandle h = readFromTable(entry.name);
    // Two targets may print the same name; the stored handle counts only when it is this target's.
    if (h == INVALID_RESOURCE_HANDLE || h >= _versions.size() ||
        _versions[h].virtualResource->getDeviceResource() != target) {
        auto *imported = new ResourceEntry<Texture>(entry.name, static_cast<uint16_t>(_resources.size()), entry.desc,
                                                    target);
        h = create(imported);
        writeToTable(entry.name, h);
    }
    VirtualResource *from = _versions[input.handle].virtualResource;
    VirtualResource *to = _versions[h].virtualResource;
    if (from != to) {
        // Every version of the input's resource now belongs to the target's, so passes that wrote
        // or read the old resource use the target directly. Handles already given out stay as they
        // are, since only what they point at changes.
        for (ResourceVersion &v : _versions) {
            if (v.virtualResource == from) v.virtualResource = to;
        }
    }
    for (auto &p : _passes) {
        for (PassAttachment &a : p->attachments) {
            // The level, layer and index were chosen for the former texture; on the target the
            // attachments use the first of each.
            if (_versions[a.handle].virtualResource == to) a.level = a.layer = a.index = 0;
        }
    }
    data.input = TypedHandle<Texture>(h);
}

void FrameGraph::present(const NameHandle &name, gfx::Texture *target, bool moveSemantic) {
    present(TypedHandle<Texture>(readFromTable(name)), target, moveSemantic);
}

// ---- compile -------------------------------------------------------------------------------------------------------

void FrameGraph::compile() {
    if (_passes.empty()) return;
    // Later steps take the order of _passes as the execution order, and equal insert points keep
    // their order of creation.
    std::stable_sort(_passes.begin(), _passes.end(),
                     [](const auto &a, const auto &b) { return a->insertPoint < b->insertPoint; });
    // The steps build on each other: lifetimes cover live passes only, merge needs the attachments
    // sorted by computeLifetimes, and groups need the chains made by merge. Counts and groups add
    // up, so compile runs once between resets.
    cull();
    computeLifetimes();
    if (_mergeEnabled) merge();
    assignGroupsAndStores();
    buildGroups();
}

void FrameGraph::cull() {
    for (auto &pass : _passes) {
        // Every written version that goes unread takes one off this count, and a side effect adds
        // one that nothing takes off. Say A writes X, B reads X and writes Y, and nobody reads Y:
        // B drops from 1 to 0, X loses its only reader, and A drops to 0 too. With a side effect B
        // would start at 2, stay at 1 and keep A alive.
        pass->refCount = (pass->sideEffect ? 1 : 0) + static_cast<int32_t>(pass->writes.size());
        for (ResourceHandle h : pass->reads) ++_versions[h].readerCount;
    }
    std::vector<ResourceVersion *> stack;
    // A culled pass no longer reads: versions only it read become unread in turn. A version made by create has
    // no writer to cull.
    auto dropReads = [&](const PassRecord &culled) {
        for (ResourceHandle h : culled.reads) {
            ResourceVersion &read = _versions[h];
            if (read.readerCount > 0 && --read.readerCount == 0 && read.writer != nullptr) stack.push_back(&read);
        }
    };
    // This scan comes before the first dropReads. The other way round, a version whose count
    // dropReads brings to 0 would be pushed twice and its writer would lose two counts.
    for (ResourceVersion &v : _versions) {
        if (v.readerCount == 0 && v.writer != nullptr) stack.push_back(&v);
    }
    // A pass that writes nothing and has no side effect is culled from the start, reads and all.
    for (auto &pass : _passes) {
        if (pass->refCount == 0) dropReads(*pass);
    }
    while (!stack.empty()) {
        ResourceVersion *v = stack.back();
        stack.pop_back();
        PassRecord *writer = v->writer;
        if (--writer->refCount == 0) dropReads(*writer);
    }
    // A resource's count is the sum of the readers left on all its versions.
    for (ResourceVersion &v : _versions) v.virtualResource->refCount += static_cast<int32_t>(v.readerCount);
}

void FrameGraph::computeLifetimes() {
    for (auto &pass : _passes) {
        if (!isLive(*pass)) continue;
        PassRecord *p = pass.get();
        auto use = [p](VirtualResource *r) {
            // Passes are visited in execution order, so the first visit fixes the start and each
            // later one moves the end.
            if (r->firstUsePass == nullptr) r->firstUsePass = p;
            r->lastUsePass = p;
        };
        for (ResourceHandle h : p->reads) use(_versions[h].virtualResource);
        for (ResourceHandle h : p->writes) {
            VirtualResource *r = _versions[h].virtualResource;
            use(r);
            ++r->writerCount;
        }
        // canMerge compares attachments position by position, so both passes need them in the same
        // order whatever order they were recorded in.
        std::stable_sort(p->attachments.begin(), p->attachments.end(), [](const auto &a, const auto &b) {
            if (a.desc.usage != b.desc.usage) return a.desc.usage < b.desc.usage;
            return a.desc.slot < b.desc.slot;
        });
    }
    for (auto &resource : _resources) {
        VirtualResource *r = resource.get();
        if (r->firstUsePass == nullptr || r->lastUsePass == nullptr) continue;
        const auto &lastAttachments = r->lastUsePass->attachments;
        const bool attached = std::any_of(lastAttachments.begin(), lastAttachments.end(), [&](const PassAttachment &a) {
            return _versions[a.handle].virtualResource == r;
        });
        // A resource that nobody reads still needs a device object when its last pass renders into
        // it, such as a depth buffer. Otherwise an unread resource is never requested.
        if (r->refCount > 0 || attached) {
            r->firstUsePass->requests.push_back(r);
            r->lastUsePass->releases.push_back(r);
        }
    }
}

namespace {

bool canMerge(const std::vector<ResourceVersion> &versions, const PassRecord &head, const PassRecord &p) {
    // A clear in the later pass would have to happen in the middle of the joined render pass, so
    // it rules out merging. Resources are compared rather than handles, because each write has its
    // own version.
    if (p.hasClearedAttachment || head.attachments.size() != p.attachments.size()) return false;
    for (size_t j = 0; j < p.attachments.size(); ++j) {
        const PassAttachment &a = head.attachments[j];
        const PassAttachment &b = p.attachments[j];
        if (a.desc.usage != b.desc.usage || a.desc.slot != b.desc.slot || a.desc.writeMask != b.desc.writeMask ||
            a.level != b.level || a.layer != b.layer || a.index != b.index ||
            versions[a.handle].virtualResource != versions[b.handle].virtualResource) {
            return false;
        }
    }
    return true;
}

} // namespace

void FrameGraph::merge() {
    PassRecord *head = nullptr;
    for (auto &pass : _passes) {
        PassRecord *p = pass.get();
        if (!isLive(*p)) continue;
        if (head == nullptr || !canMerge(_versions, *head, *p)) {
            head = p;
            continue;
        }
        PassRecord *tail = head;
        while (tail->next != nullptr) tail = tail->next;
        tail->next = p;
        // Only the head stays live; the merged pass still runs as part of the head's chain.
        p->refCount = 0;
        for (size_t j = 0; j < p->attachments.size(); ++j) {
            ResourceVersion &hv = _versions[head->attachments[j].handle];
            const ResourceVersion &pv = _versions[p->attachments[j].handle];
            --hv.virtualResource->writerCount;
            // The head's version takes over the readers of the merged one, less the load between
            // them, which no longer needs a store. With one load and one later reader the count
            // goes 1 + 1 - 1 = 1 and the contents are stored; with no later reader it ends at 0.
            hv.readerCount += pv.readerCount;
            if (p->attachments[j].desc.loadOp == gfx::LoadOp::LOAD && hv.readerCount > 0) --hv.readerCount;
        }
    }
}

void FrameGraph::assignGroupsAndStores() {
    uint16_t sum = 0;
    bool chainOpen = false;
    for (auto &pass : _passes) {
        PassRecord *p = pass.get();
        if (!isLive(*p)) continue;
        // Ids start at 1. A plain pass, a subpass, its ending subpass and another plain pass get
        // 1, 2, 2, 3. If the ending subpass clears an attachment and its clear is not ignorable,
        // it opens a group of its own and the ids become 1, 2, 3, 4.
        const bool newGroup = !(p->subpass && chainOpen);
        const int extra = newGroup || p->clearActionIgnorable ? 0 : (p->hasClearedAttachment ? 1 : 0);
        sum = static_cast<uint16_t>(sum + (newGroup ? 1 : 0) + extra);
        // Merged passes get the id as well, because a resource's lastUsePass may be one of them
        // and its group is compared below.
        for (PassRecord *q = p; q != nullptr; q = q->next) q->groupId = sum;
        chainOpen = p->subpass && !p->subpassEnd;
    }

    for (auto &pass : _passes) {
        PassRecord *p = pass.get();
        if (!isLive(*p)) continue;
        for (PassAttachment &a : p->attachments) {
            const ResourceVersion &v = _versions[a.handle];
            VirtualResource *r = v.virtualResource;
            if (r->imported || v.readerCount > 0) {
                if (p->subpass) {
                    // Within a chain of subpasses the contents need storing only if the last use
                    // lies in another group.
                    if (r->lastUsePass != nullptr && r->lastUsePass->groupId != p->groupId) {
                        a.storeOp = gfx::StoreOp::STORE;
                    }
                } else if (a.desc.writeMask != 0) {
                    a.storeOp = gfx::StoreOp::STORE;
                }
            }
            // Version 2, for instance, looks up version 1. Passes are handled in order, so an
            // earlier writer's store operation is already chosen when it is turned off here and is
            // not set again.
            if (p->subpass && a.desc.loadOp == gfx::LoadOp::LOAD && v.version > 1) {
                const ResourceVersion *prev = getResourceVersion(r, static_cast<uint8_t>(v.version - 1));
                if (prev != nullptr && prev->writer != nullptr && prev->writer->groupId == p->groupId) {
                    // The contents stay in the render pass: neither stored by the writer nor loaded here.
                    a.desc.loadOp = gfx::LoadOp::DISCARD;
                    for (PassAttachment &w : prev->writer->attachments) {
                        if (_versions[w.handle].virtualResource == r) {
                            w.storeOp = gfx::StoreOp::DISCARD;
                            break;
                        }
                    }
                }
            }
        }
    }
}

void FrameGraph::buildGroups() {
    // One tick per compilation makes ages count compilations: an object released at tick 10 is
    // destroyed by gc(3) from tick 13 on.
    texturePool().tick();
    bufferPool().tick();
    renderPassPool().tick();
    framebufferPool().tick();

    std::vector<PassRecord *> pending;
    auto releaseAll = [&pending] {
        for (PassRecord *head : pending) {
            for (PassRecord *p = head; p != nullptr; p = p->next) {
                for (auto it = p->releases.rbegin(); it != p->releases.rend(); ++it) {
                    if (!(*it)->imported) (*it)->release();
                }
            }
        }
    };
    uint16_t openId = 1;
    for (auto &pass : _passes) {
        PassRecord *p = pass.get();
        if (!isLive(*p)) continue;
        if (p->groupId != openId) {
            // The group is built while its resources still hold their device objects. Only then
            // are they released, before the next group's requests, so resources whose lives fall
            // in different groups can share one object.
            _groups.push_back(std::make_unique<RenderPassGroup>(*this, pending));
            releaseAll();
            pending.clear();
            openId = p->groupId;
        }
        for (PassRecord *q = p; q != nullptr; q = q->next) {
            for (VirtualResource *r : q->requests) {
                if (!r->imported) r->request();
            }
        }
        pending.push_back(p);
    }
    // The loop closes a group only when the next one begins, so the last is closed here.
    _groups.push_back(std::make_unique<RenderPassGroup>(*this, pending));
    releaseAll();
}

void FrameGraph::execute() {
    if (_passes.empty()) return;
    gfx::CommandBuffer *cmdBuffer = gfx::Device::getInstance()->getCommandBuffer();
    for (auto &group : _groups) group->execute(cmdBuffer);
}

void FrameGraph::reset() {
    _groups.clear(); // they point at the passes' executables
    _passes.clear();
    _versions.clear();
    _resources.clear();
    _table.clear();
}

void FrameGraph::gc(int64_t maxIdleTicks) {
    // Framebuffers go before the render passes and textures they were made with. Objects in use
    // stay in the pools, even with an idle limit of 0.
    bufferPool().gc(maxIdleTicks);
    framebufferPool().gc(maxIdleTicks);
    renderPassPool().gc(maxIdleTicks);
    texturePool().gc(maxIdleTicks);
    PresentTargets::instance().drop(maxIdleTicks == 0);
}

} // namespace qz::framegraph
