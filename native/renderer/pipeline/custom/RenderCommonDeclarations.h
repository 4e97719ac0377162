#pragma once

// What the custom pipeline's script interface names of its shared types, without the containers on memory
// resources that its graphs use: the id that stands for "none", the update frequencies and descriptor-type orders,
// the counted reference and the light a scene queue is rendered for, and the pairs that scripts hand over, only
// declared (RenderCommonTypes.h defines them).

#include <cstddef>
#include <cstdint>

#include "base/RefCounted.h"
#include "renderer/core/SceneDeclarations.h"

namespace qz {
class Material;
} // namespace qz

namespace qz::pipeline {
class InstancedBuffer;
} // namespace qz::pipeline

namespace qz::render {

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

// ---- counted references and the light of the scene queues ------------------------------------------------------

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

// The light (or probe) whose view a scene queue renders, and the cascade whose casters it draws.
struct LightInfo {
    CountedRef<scene::Light> light;
    scene::ReflectionProbe *probe{nullptr};
    uint32_t level{0};
    bool culledByLight{false};
};

struct CopyPair;
struct MovePair;
struct UploadPair;
struct ResolvePair;

} // namespace qz::render
