#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qz::framegraph {

// An interned name: passes, resources and table entries are told apart by the index alone.
struct NameHandle {
    static constexpr uint32_t INVALID_INDEX = 0xFFFFFFFF;

    uint32_t index{INVALID_INDEX};
    const char *text{nullptr};

    bool operator==(const NameHandle &other) const { return index == other.index; }
    bool operator!=(const NameHandle &other) const { return index != other.index; }
};

// The process-wide table of interned texts. Indexes count the names interned before (0, 1, 2, ...); the copies of
// the texts live until the process ends, so a handle's text never dangles. Used on the rendering thread only.
class NamePool {
public:
    static NamePool &instance();

    NameHandle intern(std::string_view text);
    size_t size() const { return _texts.size(); }

    // The bucket hash: the 32-bit multiply-rotate block step applied to every byte (taken as a signed 8-bit value)
    // as a block of its own; seed 0, no tail, no length and no final mixing.
    static uint32_t hashText(std::string_view text);

private:
    struct TextHash {
        size_t operator()(std::string_view text) const { return hashText(text); }
    };

    NamePool() = default;

    std::unordered_map<std::string_view, NameHandle, TextHash> _byText;
    std::vector<std::unique_ptr<char[]>> _texts;
};

inline NameHandle intern(std::string_view text) { return NamePool::instance().intern(text); }

} // namespace qz::framegraph
