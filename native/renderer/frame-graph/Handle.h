#pragma once

#include <cstdint>

namespace qz::framegraph {

// Index of one resource version in a graph; 0xFFFF is no version, so a graph holds at most 65535 versions.
using ResourceHandle = uint16_t;
constexpr ResourceHandle INVALID_RESOURCE_HANDLE = 0xFFFF;

// A handle tagged with the kind of resource it names.
template <typename R>
struct TypedHandle {
    ResourceHandle handle{INVALID_RESOURCE_HANDLE};

    TypedHandle() = default;
    explicit TypedHandle(ResourceHandle value) : handle(value) {}
    bool isValid() const { return handle != INVALID_RESOURCE_HANDLE; }
    operator ResourceHandle() const { return handle; } // NOLINT(google-explicit-constructor)
};

} // namespace qz::framegraph
