/*
 * Interns texts: a lookup by content either finds the handle given out before or stores a copy and
 * hands out the next index.
 */
#include "renderer/frame-graph/NameHandle.h"

#include <cstring>

#include "renderer/gfx-device/Hash.h"

namespace qz::framegraph {

NamePool &NamePool::instance() {
    // Never destroyed: handles given out keep pointing into its texts until the very end.
    static NamePool *pool = new NamePool();
    return *pool;
}

uint32_t NamePool::hashText(std::string_view text) {
    uint32_t h = 0;
    for (char c : text) {
        // The int8_t step sign-extends whether or not char is signed: 0xE9 enters as 0xFFFFFFE9,
        // 0x41 stays 0x41.
        const auto byte = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
        h = gfx::hashCombine(h, byte);
    }
    return h;
}

NameHandle NamePool::intern(std::string_view text) {
    if (auto found = _byText.find(text); found != _byText.end()) return found->second;
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = '\0';
    const NameHandle handle{static_cast<uint32_t>(_texts.size()), copy.get()};
    // The key views the stored copy, not the caller's text; moving the pointer leaves the
    // characters in place.
    _byText.emplace(std::string_view(copy.get(), text.size()), handle);
    _texts.push_back(std::move(copy));
    return handle;
}

} // namespace qz::framegraph
