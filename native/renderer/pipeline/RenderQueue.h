#pragma once

// Render queues: each takes the passes of one phase mask and one transparency class from the culled models of a
// camera, sorts them and records their draws through the pipeline-state cache. Also the two sort orders, the
// queue descriptors stages are initialised with, and the phase mask of a list of phase names. Main thread only.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/RefCounted.h"
#include "base/RenderPhase.h"
#include "renderer/core/QueuePasses.h"
#include "renderer/core/RenderQueueRecord.h"
#include "renderer/pipeline/KeptDrawRun.h"
#include "renderer/pipeline/QueueDeclarations.h"
#include "renderer/pipeline/RenderObject.h"

namespace qz::gfx {
class DescriptorSet;
class InputAssembler;
} // namespace qz::gfx

namespace qz::pipeline {

class InstancedBuffer;
class RenderInstancedQueue;
class RenderQueueFill;

// Whether the first record sorts before the second.
using RenderQueueSortFunc = std::function<bool(const RenderPass &, const RenderPass &)>;

// Hash ascending, then nearer first, then shader. A NaN depth sorts after every number.
bool opaqueCompareFn(const RenderPass &a, const RenderPass &b);
// Priority ascending, then hash ascending, then farther first, then shader. A NaN depth sorts after every number.
bool transparentCompareFn(const RenderPass &a, const RenderPass &b);
// The transparent order for sort mode 1, the opaque order for 0 and for every unknown mode.
RenderQueueSortFunc convertQueueSortFunc(uint32_t sortMode);
// The OR of the phase ids of the names.
uint32_t convertPhase(const std::vector<std::string> &stages);
// A depth as an unsigned key in the opaque order: numbers ascending, the two zeros alike, every NaN last.
uint32_t nearerFirstKey(float depth);
// The same in the transparent order: numbers descending, every NaN last.
uint32_t fartherFirstKey(float depth);

// How a stage wants one of its queues: transparency class, sort mode (0 front to back, 1 back to front) and the
// phase names of the passes it takes.
class RenderQueueDesc : public RefCounted {
public:
    RenderQueueDesc() = default;
    RenderQueueDesc(bool transparent, uint32_t mode, std::vector<std::string> phases)
    : isTransparent(transparent), sortMode(mode), stages(std::move(phases)) {}

    bool isTransparent{false};
    uint32_t sortMode{0};
    std::vector<std::string> stages;
};

struct RenderQueueCreateInfo {
    bool isTransparent{false};
    uint32_t phases{0};
    RenderQueueSortFunc sortFunc;
};

// A render queue's draws (QueuedDraw) hold the sort keys of their records (RenderPass); what they read of their
// sub-models is valid for the frame the queue was filled in, and the queue holds the sub-models for a queue drawn
// again later.

class RenderQueue final {
public:
    RenderQueue(RenderPipeline *pipeline, RenderQueueCreateInfo desc);
    ~RenderQueue();
    RenderQueue(const RenderQueue &) = delete;
    RenderQueue &operator=(const RenderQueue &) = delete;

    void clear();
    // Appends the pass at `passIdx` of the model's sub-model at `subModelIdx` when its first blend target's
    // blending matches the queue's transparency and its phase is in the queue's mask. Indices naming nothing are
    // refused.
    bool insertRenderPass(const RenderObject &renderObj, uint32_t subModelIdx, uint32_t passIdx);
    // Sorts with the queue's function. The sort stays within the records whatever the function answers, also
    // when it is no strict weak order (as a script's function may be). A built-in order whose last sort's order
    // still sorts the records (a still scene refilled) keeps that order without sorting again.
    void sort();
    // Draws every record in order, as one run of draws (gfx::DrawRun). The first draw binds its pipeline state,
    // material and local sets and input assembler; each later one binds only those that differ from the draw
    // before it. The first draw after a fill uses what the fill read; a queue drawn again without a refill reads
    // its sub-models again, and a record whose sub-model has been destroyed since the queue was filled has nothing
    // left to draw and is skipped. The run made from a fill's records is handed again, unchanged, while the records,
    // the render pass, every draw info, the pipeline-state cache and each pass's hash and material set stand.
    void recordCommandBuffer(gfx::Device *device, scene::Camera *camera, gfx::RenderPass *renderPass,
                             gfx::CommandBuffer *cmdBuff, uint32_t subpassIndex = 0) const;

    bool empty() const { return _queue.empty(); }
    // The records in drawing order, as RenderPass records (made on each call: for inspection, not for frames).
    const std::vector<RenderPass> &getQueue() const;
    const std::vector<QueuedDraw> &getDraws() const { return _queue; }
    // The queue's sort statistics: how many sorts ran since the queue was made, and how many kept the last order.
    uint32_t getSortCount() const { return _sortCount; }
    uint32_t getKeptOrderCount() const { return _keptOrderCount; }
    bool isTransparent() const { return _passDesc.isTransparent; }
    uint32_t getPhases() const { return _passDesc.phases; }
    RenderPipeline *getPipeline() const { return _pipeline; }

private:
    friend void refillRenderQueues(const std::vector<RenderObject> &, uint32_t, RenderInstancedQueue *,
                                   const std::vector<std::unique_ptr<RenderQueue>> &, RenderQueueFill *);
    friend class RenderQueueFill;

    // Appends the record of the pass, already found to be one the queue takes, of the object's model.
    void pushRecord(const RenderObject &renderObj, uint32_t modelPriority, const render::QueuePass &pass);

    // A record's keys in a built-in order, as integers: sorting the records by them, then by position, is the
    // stable sort by the order.
    struct Keys {
        uint64_t first;
        uint64_t second;
        bool operator==(const Keys &) const = default;
    };

    // Holds every sub-model of the queue (in the queue's order), taking references only when they differ from
    // those held.
    void holdSubModels() const;
    // Reorders the records in place by `order` (old positions in their new order), which ends as it began.
    void reorder(std::vector<uint32_t> &order);
    void changed();
    // Whether the queue sorts by one of the built-in orders (or not at all): its order then follows from the keys.
    bool sortsByKeys() const;
    // Takes the records as they stand for a refill that would make the same ones in the same order: counted as a
    // sort that kept its order, drawn with what they hold in this frame.
    void keepRecords();

    RenderPipeline *_pipeline{nullptr};
    std::vector<QueuedDraw> _queue;
    size_t _roomAtClear{0}; // the records' room when the queue was last emptied
    RenderQueueCreateInfo _passDesc;
    // The order the last built-in sort gave (old positions in their new order), which a sort takes again while it
    // still sorts the records. Kept between frames, as the records are.
    std::vector<uint32_t> _lastOrder;
    // The sub-models of the records, so that a queue drawn again without a refill never reaches a freed one.
    mutable std::vector<IntrusivePtr<const RefCounted>> _held;
    mutable bool _heldCurrent{true};
    // The records' pass, shader and input assembler were read since the queue was last drawn, in the frame counted
    // (RenderPipeline::getRenderedFrames) as `_filledFrame`.
    mutable bool _fresh{false};
    uint64_t _filledFrame{0};
    mutable std::vector<RenderPass> _view;
    // Counts every change of the records, so that a fill kept for reuse can tell the queue was not touched since.
    uint64_t _revision{0};
    uint32_t _sortCount{0};
    uint32_t _keptOrderCount{0};
    // The run of the records' draws, handed again while what it was made from stands.
    mutable KeptDrawRun _run{KeptDrawRun::Making::EVERY_RECORDING};
};

// What a stage's queues were last filled from: the render objects (model and depth), the passes of every pass list
// their sub-models draw with (the fields a fill reads), the count of draw-state changes (scene::drawStateRevision)
// and each queue's records as the fill left them. A refill from the same, in a scene where nothing a fill reads
// has changed since, would make the same records in the same order: the queues keep theirs and the walk over the
// models is skipped. Only fills into queues sorted by the built-in orders are kept. The depth of an object none of
// whose passes went to a queue (one drawn only through instanced buffers, which are not sorted by depth) decides
// nothing: it may differ. A fill that merged into instanced buffers is kept while each buffer stands as the fill
// left it (no merge, clear or destroy since) and no descriptor set was bound anew (a merge reads the lighting
// textures of sub-models' local sets): the buffers keep their instances too. When sub-models' instance bytes
// changed since (scene::instanceBytesRevision), those merged are written into the slots they took, as the merges
// would at their turns (InstancedBuffer::rewriteChangedInstances). Main thread only.
class RenderQueueFill {
public:
    // How many refills kept the queues' records from the very render objects of the last (model and depth alike;
    // one kept while depths that decide nothing differed is not counted), and how many walked the models: a later
    // stage of the frame that reads the same render objects compares them with the last frame's to know whether
    // this frame's objects and passes are those of its own last fill.
    uint32_t getKeptCount() const { return _keptCount; }
    uint32_t getWalkCount() const { return _walkCount; }
    // Forgets the last fill: the next refill walks the models.
    void reset();

private:
    friend void refillRenderQueues(const std::vector<RenderObject> &, uint32_t, RenderInstancedQueue *,
                                   const std::vector<std::unique_ptr<RenderQueue>> &, RenderQueueFill *);

    using PassList = render::PassList;
    struct Object {
        const scene::Model *model;
        uint32_t depthBits;
        bool depthDecides; // a pass of the model went to a queue, which sorts by depth
    };
    // How a refill stands to the last fill: walked again, kept from the same objects, or kept with depths that
    // decide nothing changed.
    enum class Standing { WALK, SAME, MOVED };
    // One pass of a list by the fields a fill reads.
    struct PassEntry {
        const scene::Pass *pass;
        render::PassQueueFields fields;
        bool operator==(const PassEntry &) const = default;
    };
    struct QueueEntry {
        const RenderQueue *queue;
        uint64_t revision;
        bool operator==(const QueueEntry &) const = default;
    };
    struct BufferEntry {
        const InstancedBuffer *buffer;
        uint64_t changes;
        bool operator==(const BufferEntry &) const = default;
    };

    // Whether a refill from these would make the records the queues hold. The depths that decide nothing are taken
    // as they are now: a walk after a refill found not to stand starts the fill over.
    Standing standing(const std::vector<RenderObject> &renderObjects, uint32_t phaseID,
                      const RenderInstancedQueue *instancedQueue,
                      const std::vector<std::unique_ptr<RenderQueue>> &queues);
    // Whether the instanced queue holds the buffers the fill merged into, as it left them.
    bool instancesStand(const RenderInstancedQueue &instancedQueue) const;
    // Writes the instance bytes changed since the fill into the slots their merges took; false when a merge must
    // find another block.
    bool keepInstances(const RenderInstancedQueue &instancedQueue);
    void begin();
    // Adds a sub-model's pass list the first time the fill meets it.
    void addPassList(const PassList *list);
    // Takes what the walk left (its objects were added as it went).
    void finish(uint32_t phaseID, const RenderInstancedQueue *instancedQueue,
                const std::vector<std::unique_ptr<RenderQueue>> &queues);
    static PassEntry entryOf(const scene::Pass *pass);

    bool _valid{false};
    uint32_t _phaseID{0};
    uint64_t _drawRevision{0};
    const RenderInstancedQueue *_instancedQueue{nullptr};
    std::vector<Object> _objects;
    // The pass lists met, with their sizes and their passes in turn. Not held: a list goes only with the last
    // sub-model holding it, which counts as a draw-state change, and the count is compared before any list is read.
    std::vector<const PassList *> _lists;
    std::vector<size_t> _listSizes;
    std::vector<PassEntry> _passes;
    std::vector<QueueEntry> _queues;
    // The instanced buffers the fill merged into, in the instanced queue's order, with the counts they depend on.
    std::vector<BufferEntry> _buffers;
    uint64_t _instanceRevision{0};
    uint64_t _bindRevision{0};
    std::unordered_set<const void *> _seenLists;
    const void *_lastList{nullptr};
    uint32_t _keptCount{0};
    uint32_t _walkCount{0};
};

// How the classic stages refill their queues for a camera: empties the instanced queue and every queue; then for
// each render object, each of its sub-models and each pass of the classic pipeline whose phase is `phaseID`, merges
// an instancing pass's sub-model into the pass's instanced buffer (which joins the instanced queue), or offers the
// pass to every queue in order; last sorts the instanced queue and every queue. Given the stage's `kept` fill, a
// refill that would make the records the queues already hold keeps them instead (RenderQueueFill).
void refillRenderQueues(const std::vector<RenderObject> &renderObjects, uint32_t phaseID,
                        RenderInstancedQueue *instancedQueue, const std::vector<std::unique_ptr<RenderQueue>> &queues,
                        RenderQueueFill *kept = nullptr);

// Sorts the items by `less` with a merge sort that compares only items inside the range, so that a comparison
// answering inconsistently can misorder the items but never reach past them. Equal items keep their order.
template <typename T, typename Less>
void sortWithinRange(std::vector<T> &items, const Less &less) {
    const size_t n = items.size();
    if (n < 2) return;
    std::vector<size_t> order(n);
    std::vector<size_t> merged(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n);
            const size_t hi = std::min(lo + 2 * width, n);
            size_t i = lo;
            size_t j = mid;
            size_t out = lo;
            while (i < mid && j < hi) merged[out++] = less(items[order[j]], items[order[i]]) ? order[j++] : order[i++];
            while (i < mid) merged[out++] = order[i++];
            while (j < hi) merged[out++] = order[j++];
        }
        order.swap(merged);
    }
    std::vector<T> sorted;
    sorted.reserve(n);
    for (size_t index : order) sorted.push_back(std::move(items[index]));
    items.swap(sorted);
}

} // namespace qz::pipeline
