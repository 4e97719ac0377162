#pragma once

// The names every part of the custom pipeline shares: the containers on polymorphic memory resources that its
// graphs and records use, the id that stands for "none", the update frequencies and descriptor-type orders of the
// layout graph, the copy, move, resolve and upload pairs that scripts hand over, and the light a scene queue is
// rendered for. The layout graph is `LayoutGraphData` and the named values of a render-graph vertex are
// `BindingData` everywhere.

#include <boost/container/flat_map.hpp>
#include <boost/container/map.hpp>
#include <boost/container/pmr/global_resource.hpp>
#include <boost/container/pmr/memory_resource.hpp>
#include <boost/container/pmr/polymorphic_allocator.hpp>
#include <boost/container/string.hpp>
#include <boost/container/uses_allocator.hpp>
#include <boost/container/vector.hpp>
#include <boost/unordered_map.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/core/SceneDeclarations.h"

namespace qz {
class Material;
} // namespace qz

namespace qz::pipeline {
class InstancedBuffer;
} // namespace qz::pipeline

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

// The counted base of each kind of engine object the graphs hold by CountedRef. The scene side defines them
// (NativeSceneCulling), so that the graphs' units only declare those classes.
const RefCounted *countedBaseOf(const scene::Light *light);
const RefCounted *countedBaseOf(const scene::Model *model);
const RefCounted *countedBaseOf(const Material *material);
const RefCounted *countedBaseOf(const pipeline::InstancedBuffer *buffer);

// A counted reference to an object whose class the holder only declares: the count goes through the object's
// RefCounted base, which countedBaseOf gives, so a record holding one is made, copied and destroyed without the
// class in sight.
template <typename T>
class CountedRef {
public:
    CountedRef() = default;
    CountedRef(std::nullptr_t) {} // NOLINT(google-explicit-constructor)
    CountedRef(T *p) // NOLINT(google-explicit-constructor)
        : _ptr(p), _count(p != nullptr ? countedBaseOf(p) : nullptr) {}
    template <typename U>
    CountedRef(const IntrusivePtr<U> &p) : CountedRef(p.get()) {} // NOLINT(google-explicit-constructor)

    T *get() const { return _ptr; }
    T *operator->() const { return _ptr; }
    // Also its test in conditions.
    operator T *() const { return _ptr; } // NOLINT(google-explicit-constructor)

private:
    T *_ptr{nullptr};
    IntrusivePtr<const RefCounted> _count;
};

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

// ---- ids, update frequencies, descriptor-type orders ------------------------------------------------------------

// Vertex ids of the layout, render and resource graphs and descriptor ids are dense positions; this one is none.
inline constexpr uint32_t kNullId = 0xFFFFFFFFU;

// How often the descriptors of a set change; a pipeline layout places the sets by it.
enum class UpdateFrequency : uint8_t {
    PER_INSTANCE = 0, // the local, per-draw set (set 2)
    PER_BATCH = 1,    // the material set (set 1)
    PER_PHASE = 2,    // set 3
    PER_PASS = 3,     // set 0
};

// The order of descriptor types inside a descriptor set.
enum class DescriptorTypeOrder : uint8_t {
    UNIFORM_BUFFER = 0,
    DYNAMIC_UNIFORM_BUFFER = 1,
    SAMPLER_TEXTURE = 2,
    SAMPLER = 3,
    TEXTURE = 4,
    STORAGE_BUFFER = 5,
    DYNAMIC_STORAGE_BUFFER = 6,
    STORAGE_IMAGE = 7,
    INPUT_ATTACHMENT = 8,
};

// ---- pairs and light of the render-graph passes -----------------------------------------------------------------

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

// The light (or probe) whose view a scene queue renders, and the cascade whose casters it draws.
struct LightInfo {
    CountedRef<scene::Light> light;
    scene::ReflectionProbe *probe{nullptr};
    uint32_t level{0};
    bool culledByLight{false};
};

} // namespace qz::render
