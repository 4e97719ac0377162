#include "renderer/pipeline/RenderQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/KeptRoom.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/InstancedDraws.h"
#include "renderer/core/ModelWalk.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/DrawRun.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/RenderInstancedQueue.h"
#include "renderer/pipeline/RenderPipeline.h"

namespace qz::pipeline {

namespace {

// Depth keys with NaN after every number and two NaNs alike, so that both orders stay strict weak orders.
bool sameDepth(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool nearerFirst(float a, float b) { return !std::isnan(a) && (std::isnan(b) || a < b); }
bool fartherFirst(float a, float b) { return !std::isnan(a) && (std::isnan(b) || a > b); }

using BuiltinOrder = bool (*)(const RenderPass &, const RenderPass &);

} // namespace

bool opaqueCompareFn(const RenderPass &a, const RenderPass &b) {
    if (a.hash != b.hash) return a.hash < b.hash;
    if (!sameDepth(a.depth, b.depth)) return nearerFirst(a.depth, b.depth);
    return a.shaderID < b.shaderID;
}

bool transparentCompareFn(const RenderPass &a, const RenderPass &b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    if (a.hash != b.hash) return a.hash < b.hash;
    if (!sameDepth(a.depth, b.depth)) return fartherFirst(a.depth, b.depth);
    return a.shaderID < b.shaderID;
}

uint32_t nearerFirstKey(float depth) {
    if (std::isnan(depth)) return 0xFFFFFFFFU;
    if (depth == 0.0F) depth = 0.0F;
    uint32_t bits = 0;
    std::memcpy(&bits, &depth, sizeof(bits));
    return (bits & 0x80000000U) != 0 ? ~bits : bits | 0x80000000U;
}

uint32_t fartherFirstKey(float depth) { return std::isnan(depth) ? 0xFFFFFFFFU : ~nearerFirstKey(depth); }

RenderQueueSortFunc convertQueueSortFunc(uint32_t sortMode) {
    return sortMode == 1 ? RenderQueueSortFunc(transparentCompareFn) : RenderQueueSortFunc(opaqueCompareFn);
}

uint32_t convertPhase(const std::vector<std::string> &stages) {
    uint32_t phase = 0;
    for (const std::string &stage : stages) phase |= getPhaseID(stage);
    return phase;
}

RenderQueue::RenderQueue(RenderPipeline *pipeline, RenderQueueCreateInfo desc)
: _pipeline(pipeline), _passDesc(std::move(desc)) {}

RenderQueue::~RenderQueue() = default;

void RenderQueue::clear() {
    _queue.clear();
    _roomAtClear = _queue.capacity();
    changed();
}

const std::vector<RenderPass> &RenderQueue::getQueue() const {
    _view.clear();
    for (const QueuedDraw &d : _queue) {
        RenderPass &r = _view.emplace_back();
        r.priority = d.priority;
        r.hash = d.hash;
        r.depth = d.depth;
        r.shaderID = shaderIdentity(d.shader);
        r.passIndex = d.passIndex;
        r.setSubModel(d.subModel);
    }
    return _view;
}

void RenderQueue::changed() {
    ++_revision;
    _fresh = true;
    _filledFrame = RenderPipeline::getRenderedFrames();
    _heldCurrent = false;
}

bool RenderQueue::sortsByKeys() const {
    if (!_passDesc.sortFunc) return true;
    const BuiltinOrder *builtin = _passDesc.sortFunc.target<BuiltinOrder>();
    return builtin != nullptr && (*builtin == &opaqueCompareFn || *builtin == &transparentCompareFn);
}

void RenderQueue::keepRecords() {
    holdSubModels();
    if (_passDesc.sortFunc) {
        ++_sortCount;
        if (_queue.size() >= 2) ++_keptOrderCount;
    }
    _fresh = true;
    _filledFrame = RenderPipeline::getRenderedFrames();
}

void RenderQueue::holdSubModels() const {
    if (_heldCurrent) return;
    _heldCurrent = true;
    bool same = _held.size() == _queue.size();
    for (size_t i = 0; same && i < _queue.size(); ++i) {
        same = _held[i].get() == render::refCountedOf(_queue[i].subModel);
    }
    if (same) return;
    // The sub-models held so far are let go only after the new ones are taken: some are the same.
    std::vector<IntrusivePtr<const RefCounted>> held;
    held.reserve(_queue.size());
    for (const QueuedDraw &d : _queue) held.emplace_back(render::refCountedOf(d.subModel));
    _held.swap(held);
}

void RenderQueue::reorder(std::vector<uint32_t> &order) {
    // Each cycle of the permutation is followed once: every position takes the record from the one it names, the
    // cycle's first record, put aside, going to its last position. A position done is marked in `order` by its top
    // bit, taken off again at the end, so that sorting allocates nothing.
    constexpr uint32_t kPlaced = 0x80000000U;
    const size_t n = _queue.size();
    for (size_t start = 0; start < n; ++start) {
        if ((order[start] & kPlaced) != 0) continue;
        if (order[start] == start) {
            order[start] |= kPlaced;
            continue;
        }
        const QueuedDraw first = _queue[start];
        size_t at = start;
        for (size_t from = order[at]; from != start; from = order[at]) {
            _queue[at] = _queue[from];
            order[at] |= kPlaced;
            at = from;
        }
        _queue[at] = first;
        order[at] |= kPlaced;
    }
    for (uint32_t &index : order) index &= ~kPlaced;
    // The records in another order are other draws: a run made from them before does not stand.
    ++_revision;
}

bool RenderQueue::insertRenderPass(const RenderObject &renderObj, uint32_t subModelIdx, uint32_t passIdx) {
    render::QueuePass pass;
    if (renderObj.model == nullptr || !render::queuePassOf(*renderObj.model, subModelIdx, passIdx, pass)) return false;
    if (pass.blends != _passDesc.isTransparent || (pass.phase & _passDesc.phases) == 0) return false;
    pushRecord(renderObj, render::priorityOf(*renderObj.model), pass);
    return true;
}

void RenderQueue::pushRecord(const RenderObject &renderObj, uint32_t modelPriority, const render::QueuePass &pass) {
    QueuedDraw &record = _queue.emplace_back();
    record.priority = modelPriority;
    record.hash = pass.hash;
    record.depth = renderObj.depth;
    record.passIndex = pass.passIndex;
    record.subModel = pass.subModel;
    record.pass = pass.draw.pass;
    record.shader = pass.draw.shader;
    record.inputAssembler = pass.draw.inputAssembler;
    record.localSet = pass.draw.localSet;
    changed();
}

void RenderQueue::sort() {
    holdSubModels();
    if (!_passDesc.sortFunc) {
        trimAfterFill(_queue, _roomAtClear);
        return;
    }
    ++_sortCount;
    // The two built-in orders are strict weak orders on integer keys: their records are sorted by keys, which
    // gives the order the merge sort would. Any other function goes through the merge sort, on the records as
    // RenderPass records.
    const BuiltinOrder *builtin = _passDesc.sortFunc.target<BuiltinOrder>();
    const bool opaque = builtin != nullptr && *builtin == &opaqueCompareFn;
    const bool transparent = builtin != nullptr && *builtin == &transparentCompareFn;
    const size_t n = _queue.size();
    if (!opaque && !transparent) {
        const std::vector<RenderPass> &records = getQueue();
        std::vector<uint32_t> order(n);
        for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
        sortWithinRange(order, [&](uint32_t a, uint32_t b) { return _passDesc.sortFunc(records[a], records[b]); });
        _view.clear();
        reorder(order);
        _lastOrder.clear();
        trimAfterFill(_queue, _roomAtClear);
        return;
    }
    trimAfterFill(_queue, _roomAtClear);
    if (n < 2) return;
    // The order depends on the records' keys alone. The stable sort by keys is the one order in which each record's
    // keys, then its position, rise from one record to the next: when the last sort's order is still such an
    // order (a still scene refilled), it is this sort's too.
    const auto keysOf = [this, transparent](uint32_t index) {
        const QueuedDraw &r = _queue[index];
        const uint64_t priority = transparent ? r.priority : 0;
        const uint32_t depth = transparent ? fartherFirstKey(r.depth) : nearerFirstKey(r.depth);
        return Keys{(priority << 32U) | r.hash, (static_cast<uint64_t>(depth) << 32U) | shaderIdentity(r.shader)};
    };
    const auto before = [](const Keys &x, uint32_t a, const Keys &y, uint32_t b) {
        if (x.first != y.first) return x.first < y.first;
        if (x.second != y.second) return x.second < y.second;
        return a < b;
    };
    bool same = _lastOrder.size() == n;
    if (same) {
        Keys last = keysOf(_lastOrder[0]);
        for (size_t i = 1; same && i < n; ++i) {
            const Keys keys = keysOf(_lastOrder[i]);
            same = before(last, _lastOrder[i - 1], keys, _lastOrder[i]);
            last = keys;
        }
    }
    const size_t orderRoom = _lastOrder.capacity();
    if (same) {
        ++_keptOrderCount;
    } else {
        std::vector<Keys> keys(n);
        for (size_t i = 0; i < n; ++i) keys[i] = keysOf(static_cast<uint32_t>(i));
        _lastOrder.resize(n);
        for (size_t i = 0; i < n; ++i) _lastOrder[i] = static_cast<uint32_t>(i);
        std::sort(_lastOrder.begin(), _lastOrder.end(),
                  [&](uint32_t a, uint32_t b) { return before(keys[a], a, keys[b], b); });
    }
    reorder(_lastOrder);
    trimAfterFill(_lastOrder, orderRoom);
}

void RenderQueue::recordCommandBuffer(gfx::Device * /*device*/, scene::Camera * /*camera*/,
                                      gfx::RenderPass *renderPass, gfx::CommandBuffer *cmdBuff,
                                      uint32_t subpassIndex) const {
    holdSubModels();
    // What the fill read holds for the frame it was filled in, the first draw after it; a later draw reads again.
    const bool fresh = _fresh && _filledFrame == RenderPipeline::getRenderedFrames();
    _fresh = false;
    _run.record(cmdBuff, _queue, _revision, fresh, renderPass, subpassIndex, gfx::DrawRun::kNoOffset);
}

namespace {

uint32_t depthBits(float depth) {
    uint32_t bits = 0;
    std::memcpy(&bits, &depth, sizeof(bits));
    return bits;
}

} // namespace

RenderQueueFill::PassEntry RenderQueueFill::entryOf(const scene::Pass *pass) {
    if (pass == nullptr) return {nullptr, {}};
    return {pass, render::queueFieldsOf(*pass)};
}

void RenderQueueFill::reset() {
    _valid = false;
    _lists.clear();
    _listSizes.clear();
    _passes.clear();
    _objects.clear();
    _queues.clear();
    _buffers.clear();
    _seenLists.clear();
    _lastList = nullptr;
}

void RenderQueueFill::begin() {
    reset();
    ++_walkCount;
}

void RenderQueueFill::addPassList(const PassList *list) {
    // Sub-models of one material share its list and mostly follow one another.
    if (list == _lastList) return;
    _lastList = list;
    if (!_seenLists.insert(list).second) return;
    _lists.push_back(list);
    _listSizes.push_back(list->size());
    for (const auto &pass : *list) _passes.push_back(entryOf(pass.get()));
}

void RenderQueueFill::finish(uint32_t phaseID, const RenderInstancedQueue *instancedQueue,
                             const std::vector<std::unique_ptr<RenderQueue>> &queues) {
    _seenLists.clear();
    _lastList = nullptr;
    if (instancedQueue == nullptr) return;
    _queues.clear();
    for (const auto &queue : queues) {
        if (!queue->sortsByKeys()) return;
        _queues.push_back({queue.get(), queue->_revision});
    }
    _buffers.clear();
    for (const InstancedBuffer *buffer : instancedQueue->getQueue()) {
        _buffers.push_back({buffer, render::changeCountOf(*buffer)});
    }
    _instanceRevision = scene::instanceBytesRevision();
    _bindRevision = gfx::DescriptorSet::getBindRevision();
    _phaseID = phaseID;
    _instancedQueue = instancedQueue;
    // Taken after the walk: whatever the fill itself set (a shader compiled on first use) is part of what it read.
    _drawRevision = scene::drawStateRevision();
    _valid = true;
}

bool RenderQueueFill::instancesStand(const RenderInstancedQueue &instancedQueue) const {
    const std::vector<InstancedBuffer *> &buffers = instancedQueue.getQueue();
    if (buffers.size() != _buffers.size()) return false;
    if (buffers.empty()) return true;
    if (_bindRevision != gfx::DescriptorSet::getBindRevision()) return false;
    for (size_t i = 0; i < buffers.size(); ++i) {
        if (BufferEntry{buffers[i], render::changeCountOf(*buffers[i])} != _buffers[i]) return false;
    }
    return true;
}

bool RenderQueueFill::keepInstances(const RenderInstancedQueue &instancedQueue) {
    // Taken before the bytes are read: a change while they are read is read again at the next refill.
    const uint64_t revision = scene::instanceBytesRevision();
    if (revision == _instanceRevision) return true;
    for (InstancedBuffer *buffer : instancedQueue.getQueue()) {
        if (!render::rewriteChangedInstances(*buffer)) return false;
    }
    _instanceRevision = revision;
    return true;
}

RenderQueueFill::Standing RenderQueueFill::standing(const std::vector<RenderObject> &renderObjects, uint32_t phaseID,
                                                    const RenderInstancedQueue *instancedQueue,
                                                    const std::vector<std::unique_ptr<RenderQueue>> &queues) {
    if (!_valid || phaseID != _phaseID || instancedQueue != _instancedQueue ||
        _drawRevision != scene::drawStateRevision() || queues.size() != _queues.size() ||
        renderObjects.size() != _objects.size() || !instancesStand(*instancedQueue)) {
        return Standing::WALK;
    }
    for (size_t i = 0; i < queues.size(); ++i) {
        if (QueueEntry{queues[i].get(), queues[i]->_revision} != _queues[i]) return Standing::WALK;
    }
    Standing kept = Standing::SAME;
    for (size_t i = 0; i < renderObjects.size(); ++i) {
        const RenderObject &object = renderObjects[i];
        Object &was = _objects[i];
        if (object.model.get() != was.model) return Standing::WALK;
        const uint32_t bits = depthBits(object.depth);
        if (bits == was.depthBits) continue;
        if (was.depthDecides) return Standing::WALK;
        was.depthBits = bits;
        kept = Standing::MOVED;
    }
    // A script may change a pass's fields in place (its blend state is a live view): every pass is read again.
    size_t at = 0;
    for (size_t i = 0; i < _lists.size(); ++i) {
        const auto &list = *_lists[i];
        if (list.size() != _listSizes[i]) return Standing::WALK;
        for (const auto &pass : list) {
            if (!(entryOf(pass.get()) == _passes[at++])) return Standing::WALK;
        }
    }
    return kept;
}

void refillRenderQueues(const std::vector<RenderObject> &renderObjects, uint32_t phaseID,
                        RenderInstancedQueue *instancedQueue, const std::vector<std::unique_ptr<RenderQueue>> &queues,
                        RenderQueueFill *kept) {
    if (kept != nullptr) {
        const RenderQueueFill::Standing standing = kept->standing(renderObjects, phaseID, instancedQueue, queues);
        if (standing != RenderQueueFill::Standing::WALK && kept->keepInstances(*instancedQueue)) {
            if (standing == RenderQueueFill::Standing::SAME) ++kept->_keptCount;
            for (const auto &queue : queues) queue->keepRecords();
            return;
        }
        kept->begin();
        kept->_objects.reserve(renderObjects.size());
    }
    instancedQueue->clear();
    for (const auto &queue : queues) queue->clear();
    // One model's passes and pass lists at a time, in their order; kept between fills for their room.
    static std::vector<render::QueuePass> passes;
    static std::vector<const render::PassList *> lists;
    for (const RenderObject &object : renderObjects) {
        // Whether a queue took a pass of the object, whose depth then decides the queue's order.
        bool queued = false;
        passes.clear();
        if (object.model) {
            lists.clear();
            render::appendQueuePasses(*object.model, phaseID, passes, kept != nullptr ? &lists : nullptr);
            for (const render::PassList *list : lists) kept->addPassList(list);
        }
        const uint32_t modelPriority = passes.empty() ? 0 : render::priorityOf(*object.model);
        for (const render::QueuePass &pass : passes) {
            if (pass.instancedBuffer != nullptr) {
                render::mergeInstances(*pass.instancedBuffer, pass.subModel, pass.passIndex);
                instancedQueue->add(pass.instancedBuffer);
                continue;
            }
            // Only the queues of the pass's blending and phase take it; the others are not asked.
            for (const auto &queue : queues) {
                if (queue->isTransparent() == pass.blends && (pass.phase & queue->getPhases()) != 0) {
                    queue->pushRecord(object, modelPriority, pass);
                    queued = true;
                }
            }
        }
        if (kept != nullptr) kept->_objects.push_back({object.model.get(), depthBits(object.depth), queued});
    }
    instancedQueue->sort();
    for (const auto &queue : queues) queue->sort();
    if (kept != nullptr) kept->finish(phaseID, instancedQueue, queues);
}

} // namespace qz::pipeline
