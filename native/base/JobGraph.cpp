/*
 * Runs small jobs in dependency order on the calling thread, using nodes from a process-wide free
 * list. A node is pending while its runCount equals the graph's generation; running it adds one,
 * so it runs once however many links lead to it. After a run the nodes go back to the pool, so
 * pointers to them must not be kept.
 */
#include "base/JobGraph.h"

namespace qz {

namespace {

// Blocks are held for the whole run; the pool has no lock because one thread uses it.
DummyGraphNode *freeHead = nullptr;
std::vector<DummyGraphNode *> &blocks() {
    static auto *list = new std::vector<DummyGraphNode *>();
    return *list;
}

// Called when the free list is empty, so the new block becomes the whole list: node 0 leads to 1,
// and so on up to 63, which ends it.
void grow() {
    auto *block = new DummyGraphNode[DummyGraph::kBlockSize];
    blocks().push_back(block);
    for (size_t i = 0; i + 1 < DummyGraph::kBlockSize; ++i) block[i].nextFree = &block[i + 1];
    block[DummyGraph::kBlockSize - 1].nextFree = nullptr;
    freeHead = block;
}

} // namespace

DummyGraphNode *DummyGraphNode::alloc() {
    if (!freeHead) grow();
    DummyGraphNode *node = freeHead;
    freeHead = node->nextFree;
    node->nextFree = nullptr;
    node->successors.clear();
    node->predecessors.clear();
    node->task.reset();
    return node;
}

void DummyGraphNode::free(DummyGraphNode *node) {
    node->nextFree = freeHead;
    freeHead = node;
}

size_t DummyGraphNode::blockCount() { return blocks().size(); }

size_t DummyGraphNode::freeCount() {
    size_t count = 0;
    for (DummyGraphNode *node = freeHead; node; node = node->nextFree) ++count;
    return count;
}

DummyGraph::~DummyGraph() {
    for (DummyGraphNode *node : nodes) DummyGraphNode::free(node);
}

void DummyGraph::addNode(DummyGraphNode *node) {
    // A recycled node still carries an old runCount, which could make it look done already.
    node->runCount = generation;
    nodes.push_back(node);
}

void DummyGraph::link(DummyGraphNode *before, DummyGraphNode *after) {
    before->successors.insert(after);
    after->predecessors.insert(before);
}

void DummyGraph::runNode(DummyGraphNode *node) {
    for (DummyGraphNode *p : node->predecessors) {
        if (p->runCount == generation) runNode(p);
    }
    // A predecessor may have run this node already through its successors.
    if (node->runCount == generation) {
        if (node->task) node->task->execute();
        ++node->runCount;
    }
    for (DummyGraphNode *s : node->successors) {
        if (s->runCount == generation) runNode(s);
    }
}

void DummyGraph::run() {
    for (DummyGraphNode *node : nodes) {
        if (node->runCount == generation) runNode(node);
    }
    ++generation;
    for (DummyGraphNode *node : nodes) DummyGraphNode::free(node);
    // Emptied as well as freed, so the destructor does not put the same nodes on the free list
    // again.
    nodes.clear();
}

} // namespace qz
