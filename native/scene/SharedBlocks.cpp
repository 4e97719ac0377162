#include "scene/SharedBlocks.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/Device.h"
#include "scene/Root.h"

namespace qz::scene {

namespace {

// A page holds at most this many bytes of blocks.
constexpr uint32_t kPageBytes = 65536;

struct Page {
    const Root *root{nullptr}; // null once the root is closed: the page only takes its blocks back
    gfx::Device *device{nullptr};
    uint32_t size{0};   // of each block
    uint32_t stride{0}; // from one block to the next, a multiple of the device's uniform offset alignment
    IntrusivePtr<gfx::Buffer> buffer;
    std::vector<gfx::Buffer *> views; // by block, null where free; grows to the last block handed out
    std::vector<uint32_t> free;       // blocks handed back, the last one given first
    uint32_t used{0};

    uint32_t capacity() const { return kPageBytes / stride; }
    bool hasRoom() const { return !free.empty() || views.size() < capacity(); }
};

// Never destroyed: a page left at exit would otherwise release its buffer after its device is gone.
std::vector<std::unique_ptr<Page>> &pages() {
    static auto *const all = new std::vector<std::unique_ptr<Page>>();
    return *all;
}

Page *pageWithRoom(Root *root, gfx::Device *device, uint32_t size) {
    for (const auto &page : pages()) {
        if (page->root == root && page->device == device && page->size == size && page->hasRoom()) return page.get();
    }
    const uint32_t alignment = std::max<uint32_t>(device->getCapabilities().uboOffsetAlignment, 1);
    const uint32_t stride = (size + alignment - 1) / alignment * alignment;
    if (stride == 0 || stride > kPageBytes) return nullptr;
    auto page = std::make_unique<Page>();
    page->root = root;
    page->device = device;
    page->size = size;
    page->stride = stride;
    const gfx::BufferInfo info{gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST,
                               gfx::MemoryUsageBit::DEVICE, page->capacity() * stride, stride, gfx::BufferFlagBit::NONE};
    page->buffer = device->createBuffer(info);
    if (!page->buffer) return nullptr;
    pages().push_back(std::move(page));
    return pages().back().get();
}

} // namespace

gfx::Buffer *takeSharedBlock(Root *root, uint32_t size) {
    gfx::Device *device = root != nullptr ? root->getDevice() : nullptr;
    if (device == nullptr || size == 0) return nullptr;
    Page *page = pageWithRoom(root, device, size);
    if (page == nullptr) return nullptr;
    uint32_t block = 0;
    if (!page->free.empty()) {
        block = page->free.back();
        page->free.pop_back();
    } else {
        block = static_cast<uint32_t>(page->views.size());
        page->views.push_back(nullptr);
    }
    gfx::Buffer *view = device->createBuffer(gfx::BufferViewInfo{page->buffer.get(), block * page->stride, size});
    page->views[block] = view;
    ++page->used;
    return view;
}

bool giveSharedBlock(gfx::Buffer *view) {
    if (view == nullptr || !view->isBufferView()) return false;
    auto &all = pages();
    for (auto it = all.begin(); it != all.end(); ++it) {
        Page &page = **it;
        // A view destroyed already (by a script holding it) reads offset 0: then it is looked for by its address.
        uint32_t block = view->getOffset() / page.stride;
        if (block >= page.views.size() || page.views[block] != view) {
            block = static_cast<uint32_t>(std::find(page.views.begin(), page.views.end(), view) - page.views.begin());
            if (block == page.views.size()) continue;
        }
        view->destroy();
        page.views[block] = nullptr;
        page.free.push_back(block);
        // An open root keeps its empty pages for the blocks to come; a closed one's go, after their views' destruction.
        if (--page.used == 0 && page.root == nullptr) all.erase(it);
        return true;
    }
    return false;
}

void closeSharedBlocks(const Root *root) {
    auto &all = pages();
    for (auto &page : all) {
        if (page->root == root) page->root = nullptr;
    }
    std::erase_if(all, [](const std::unique_ptr<Page> &page) { return page->root == nullptr && page->used == 0; });
}

} // namespace qz::scene
