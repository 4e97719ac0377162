// The blocks of the builders: a frame's setup makes a builder for each pass, queue and scene it adds and deletes it
// once written, so each thread keeps the blocks of deleted builders in lists by size for the builders it makes next.

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>

#include "renderer/pipeline/custom/NativeBuilders.h"

namespace qz::render {

namespace {

constexpr std::size_t kGrain = 16;
// Blocks up to 512 bytes are kept, at most 64 of a size.
constexpr std::size_t kSizes = 32;
constexpr uint32_t kKeptOfASize = 64;

struct FreeBlock {
    FreeBlock *next;
};

// Trivially destroyed, so that it can still be read once the thread's release below has run: the blocks of
// builders deleted after that go back to the heap.
struct KeptBlocks {
    std::array<FreeBlock *, kSizes> lists;
    std::array<uint32_t, kSizes> counts;
    bool released;
};
thread_local KeptBlocks t_kept{};

// Gives the thread's kept blocks back to the heap when the thread ends.
struct ReleaseAtThreadEnd {
    ~ReleaseAtThreadEnd() {
        for (FreeBlock *&list : t_kept.lists) {
            while (list != nullptr) {
                FreeBlock *next = list->next;
                ::operator delete(list);
                list = next;
            }
        }
        t_kept.released = true;
    }
};
thread_local ReleaseAtThreadEnd t_release;

// The size class of a block of `size` bytes; kSizes and above are not kept.
std::size_t sizeClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGrain; }

} // namespace

void *NativeRenderNode::operator new(std::size_t size) {
    const std::size_t sizeClass = sizeClassOf(size);
    if (sizeClass >= kSizes) return ::operator new(size);
    if (FreeBlock *block = t_kept.lists[sizeClass]) {
        t_kept.lists[sizeClass] = block->next;
        --t_kept.counts[sizeClass];
        return block;
    }
    return ::operator new((sizeClass + 1) * kGrain);
}

void *NativeRenderNode::operator new(std::size_t size, const std::nothrow_t & /*tag*/) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void NativeRenderNode::operator delete(void *block, std::size_t size) noexcept {
    if (block == nullptr) return;
    const std::size_t sizeClass = sizeClassOf(size);
    if (sizeClass >= kSizes || t_kept.released || t_kept.counts[sizeClass] >= kKeptOfASize) {
        ::operator delete(block);
        return;
    }
    static_cast<void>(&t_release); // the thread's blocks are released when it ends
    auto *kept = static_cast<FreeBlock *>(block);
    kept->next = t_kept.lists[sizeClass];
    t_kept.lists[sizeClass] = kept;
    ++t_kept.counts[sizeClass];
}

// Only called when a builder's constructor throws after a nothrow new.
void NativeRenderNode::operator delete(void *block, const std::nothrow_t & /*tag*/) noexcept { ::operator delete(block); }

} // namespace qz::render
