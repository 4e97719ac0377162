#pragma once

// The names every part of the custom pipeline shares: the containers on polymorphic memory resources that its
// graphs and records use, and the copy, move, resolve and upload pairs that scripts hand over. The ids, update
// frequencies, descriptor-type orders and the light are in RenderCommonDeclarations.h, which is all the script
// interface includes. The layout graph is `LayoutGraphData` and the named values of a render-graph vertex are
// `BindingData` everywhere.

// The list and map aliases need only their containers' declarations: the graph types that hold such containers
// include the containers themselves.
#include <boost/container/container_fwd.hpp>
#include <boost/container/pmr/global_resource.hpp>
#include <boost/container/pmr/memory_resource.hpp>
#include <boost/container/pmr/polymorphic_allocator.hpp>
#include <boost/container/string.hpp>
#include <boost/container/uses_allocator.hpp>
#include <boost/unordered/unordered_map_fwd.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "renderer/pipeline/custom/RenderCommonDeclarations.h"

namespace qz::render {

// ---- containers on polymorphic memory resources --------------------------------------------------------------

using PmrResource = boost::container::pmr::memory_resource;
template <typename T>
using PmrAllocator = boost::container::pmr::polymorphic_allocator<T>;
using PmrString = boost::container::basic_string<char, std::char_traits<char>, PmrAllocator<char>>;
template <typename T>
using PmrVector = boost::container::vector<T, PmrAllocator<T>>;
// Ordered maps take look-ups by any key their comparison accepts (a string view for a text key).
template <typename K, typename V, typename C = std::less<>>
using PmrFlatMap = boost::container::flat_map<K, V, C, PmrAllocator<std::pair<K, V>>>;
template <typename K, typename V, typename C = std::less<>>
using PmrMap = boost::container::map<K, V, C, PmrAllocator<std::pair<const K, V>>>;

// Hashes a text key by its bytes.
struct TextHash {
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    size_t operator()(const PmrString &text) const noexcept {
        return (*this)(std::string_view(text.data(), text.size()));
    }
};
template <typename K, typename V, typename H = std::hash<K>, typename E = std::equal_to<K>>
using PmrUnorderedMap = boost::unordered_map<K, V, H, E, PmrAllocator<std::pair<const K, V>>>;

// The process's default resource (new and delete underneath).
inline PmrResource *defaultResource() { return boost::container::pmr::get_default_resource(); }

inline std::string_view viewOf(const PmrString &text) { return {text.data(), text.size()}; }

// The hash maps keyed by text start with 16 buckets and a maximum load factor of 1.
template <typename Map>
void initTextIndex(Map &map) {
    map.max_load_factor(1.0F);
    map.rehash(16);
}

// ---- allocator-aware records -------------------------------------------------------------------------------------
// A record whose texts, lists or maps live on a memory resource declares its fields once; the declaration gives it
// the constructor on a resource, and the copy and the move onto a resource (a move onto an equal resource hands
// the storage over, onto another one copies element by element). Plain fields are copied.

namespace detail {

using RecordAllocator = PmrAllocator<char>;

template <typename T>
inline constexpr bool kAllocatorAware = boost::container::uses_allocator<T, RecordAllocator>::value;

template <typename T, typename... A>
T makeOn(const RecordAllocator &alloc, A &&...args) {
    if constexpr (kAllocatorAware<T>) {
        return T(std::forward<A>(args)..., alloc);
    } else {
        return T{std::forward<A>(args)...};
    }
}
template <typename T>
T copyOn(const T &value, const RecordAllocator &alloc) {
    if constexpr (kAllocatorAware<T>) {
        return T(value, alloc);
    } else {
        return value;
    }
}
template <typename T>
T moveOn(T &&value, const RecordAllocator &alloc) {
    if constexpr (kAllocatorAware<T>) {
        return T(std::move(value), alloc);
    } else {
        return std::move(value);
    }
}

// The first subobject of every record, so that each field's initialiser can start with a comma.
template <typename R>
struct RecordBase {};

} // namespace detail

#define QZ_RECORD_DECLARE_(T, name, ...) T name;
#define QZ_RECORD_INIT_(T, name, ...) , name(::qz::render::detail::makeOn<T>(alloc __VA_OPT__(, ) __VA_ARGS__))
#define QZ_RECORD_COPY_(T, name, ...) , name(::qz::render::detail::copyOn<T>(rhs.name, alloc))
#define QZ_RECORD_MOVE_(T, name, ...) , name(::qz::render::detail::moveOn<T>(std::move(rhs.name), alloc))

// FIELDS(X) lists X(type, name, default arguments...) in declaration order.
#define QZ_PMR_RECORD(Name, FIELDS)                                                                                 \
    using allocator_type = ::qz::render::PmrAllocator<char>;                                                       \
    explicit Name(const allocator_type &alloc = {}) : ::qz::render::detail::RecordBase<Name>() FIELDS(QZ_RECORD_INIT_) {} \
    Name(const Name &rhs, const allocator_type &alloc)                                                             \
        : ::qz::render::detail::RecordBase<Name>() FIELDS(QZ_RECORD_COPY_) {}                                      \
    Name(Name &&rhs, const allocator_type &alloc) : ::qz::render::detail::RecordBase<Name>() FIELDS(QZ_RECORD_MOVE_) {} \
    Name(const Name &) = default;                                                                                  \
    Name(Name &&) = default;                                                                                       \
    Name &operator=(const Name &) = default;                                                                       \
    Name &operator=(Name &&) = default;                                                                            \
    FIELDS(QZ_RECORD_DECLARE_)

// ---- pairs of the render-graph passes ---------------------------------------------------------------------------

inline constexpr uint32_t kAllLevels = 0xFFFFFFFFU;

// What every pair names of its target: the resource, how many levels and slices it takes (all by default), and
// where in the target they go.
#define QZ_PAIR_TARGET_FIELDS(X)       \
    X(PmrString, target)               \
    X(uint32_t, mipLevels, kAllLevels) \
    X(uint32_t, numSlices, kAllLevels)
#define QZ_PAIR_TARGET_PLACE_FIELDS(X)     \
    X(uint32_t, targetMostDetailedMip, 0U) \
    X(uint32_t, targetFirstSlice, 0U)      \
    X(uint32_t, targetPlaneSlice, 0U)

// A copy of a sub-range of one resource into another.
struct CopyPair : detail::RecordBase<CopyPair> {
#define QZ_COPY_PAIR_FIELDS(X)             \
    X(PmrString, source)                   \
    QZ_PAIR_TARGET_FIELDS(X)               \
    X(uint32_t, sourceMostDetailedMip, 0U) \
    X(uint32_t, sourceFirstSlice, 0U)      \
    X(uint32_t, sourcePlaneSlice, 0U)      \
    QZ_PAIR_TARGET_PLACE_FIELDS(X)
    QZ_PMR_RECORD(CopyPair, QZ_COPY_PAIR_FIELDS)

    CopyPair(PmrString sourceName, PmrString targetName, uint32_t mipLevelsIn, uint32_t numSlicesIn,
             uint32_t sourceMostDetailedMipIn, uint32_t sourceFirstSliceIn, uint32_t sourcePlaneSliceIn,
             uint32_t targetMostDetailedMipIn, uint32_t targetFirstSliceIn, uint32_t targetPlaneSliceIn,
             const allocator_type &alloc)
        : source(std::move(sourceName), alloc),
          target(std::move(targetName), alloc),
          mipLevels(mipLevelsIn),
          numSlices(numSlicesIn),
          sourceMostDetailedMip(sourceMostDetailedMipIn),
          sourceFirstSlice(sourceFirstSliceIn),
          sourcePlaneSlice(sourcePlaneSliceIn),
          targetMostDetailedMip(targetMostDetailedMipIn),
          targetFirstSlice(targetFirstSliceIn),
          targetPlaneSlice(targetPlaneSliceIn) {}
};

// The target takes over the source's contents.
struct MovePair : detail::RecordBase<MovePair> {
#define QZ_MOVE_PAIR_FIELDS(X) \
    X(PmrString, source)       \
    QZ_PAIR_TARGET_FIELDS(X)   \
    QZ_PAIR_TARGET_PLACE_FIELDS(X)
    QZ_PMR_RECORD(MovePair, QZ_MOVE_PAIR_FIELDS)
};

// Bytes from script uploaded into a resource; the bytes live on the ordinary heap and always move.
struct UploadPair : detail::RecordBase<UploadPair> {
#define QZ_UPLOAD_PAIR_FIELDS(X)    \
    X(std::vector<uint8_t>, source) \
    QZ_PAIR_TARGET_FIELDS(X)        \
    QZ_PAIR_TARGET_PLACE_FIELDS(X)
    QZ_PMR_RECORD(UploadPair, QZ_UPLOAD_PAIR_FIELDS)
};

// A multisample resolve of one resource into another; the modes are the device's resolve-mode codes.
struct ResolvePair : detail::RecordBase<ResolvePair> {
#define QZ_RESOLVE_PAIR_FIELDS(X)    \
    X(PmrString, source)             \
    X(PmrString, target)             \
    X(uint32_t, resolveFlags, 0U)    \
    X(uint32_t, mode, 1U)            \
    X(uint32_t, mode1, 1U)
    QZ_PMR_RECORD(ResolvePair, QZ_RESOLVE_PAIR_FIELDS)

    ResolvePair(PmrString sourceName, PmrString targetName, uint32_t flags, uint32_t depthMode, uint32_t stencilMode,
                const allocator_type &alloc)
        : source(std::move(sourceName), alloc),
          target(std::move(targetName), alloc),
          resolveFlags(flags),
          mode(depthMode),
          mode1(stencilMode) {}
};

} // namespace qz::render
