#pragma once

// The 2D renderer's shared memory formats: blocks that scripts read and write in place through ArrayBuffers
// over native memory, the vertex record of local vertex data, and the two static vertex formats of the
// middleware mesh buffers. Every offset is part of the format and pinned below.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/gfx-device/Records.h"

namespace se {
class Object;
}

namespace qz {

enum class RenderDrawInfoType : uint8_t { COMPONENT = 0, MODEL = 1, MIDDLEWARE = 2, SUB_NODE = 3 };
enum class RenderEntityType : uint8_t { STATIC = 0, DYNAMIC = 1, DYNAMIC_NO_WALK = 2 };
enum class MaskMode : uint8_t { NONE = 0, MASK = 1, MASK_INVERTED = 2, SUB_MASK = 3, SUB_MASK_INVERTED = 4 };

// The 28-byte attribute block of a draw info.
struct alignas(4) DrawInfoAttrs {
    static constexpr uint8_t IS_MESH_BUFFER = 1U << 0;
    static constexpr uint8_t VERTEX_POSITION_IN_WORLD = 1U << 1;

    uint8_t drawInfoType{0};
    uint8_t vertDirty{0};
    uint8_t flags{0};
    uint8_t stride{0};
    uint16_t bufferId{0};
    uint16_t accId{0};
    uint32_t vertexOffset{0};
    uint32_t indexOffset{0};
    uint32_t vbCount{0};
    uint32_t ibCount{0};
    uint32_t dataHash{0};
};
static_assert(std::is_standard_layout_v<DrawInfoAttrs> && sizeof(DrawInfoAttrs) == 28);
static_assert(offsetof(DrawInfoAttrs, drawInfoType) == 0 && offsetof(DrawInfoAttrs, vertDirty) == 1 &&
              offsetof(DrawInfoAttrs, flags) == 2 && offsetof(DrawInfoAttrs, stride) == 3 &&
              offsetof(DrawInfoAttrs, bufferId) == 4 && offsetof(DrawInfoAttrs, accId) == 6 &&
              offsetof(DrawInfoAttrs, vertexOffset) == 8 && offsetof(DrawInfoAttrs, indexOffset) == 12 &&
              offsetof(DrawInfoAttrs, vbCount) == 16 && offsetof(DrawInfoAttrs, ibCount) == 20 &&
              offsetof(DrawInfoAttrs, dataHash) == 24);

// The 12-byte shared block of a render entity.
struct alignas(4) EntityAttrs {
    static constexpr uint8_t ENABLED = 1U << 0;
    static constexpr uint8_t USE_LOCAL = 1U << 1;

    uint32_t priority{0};
    uint8_t colorR{255};
    uint8_t colorG{255};
    uint8_t colorB{255};
    uint8_t colorA{255};
    uint8_t maskMode{0};
    uint8_t fillColorType{0};
    uint8_t flags{0};
    uint8_t reserved{0};
};
static_assert(std::is_standard_layout_v<EntityAttrs> && sizeof(EntityAttrs) == 12);
static_assert(offsetof(EntityAttrs, priority) == 0 && offsetof(EntityAttrs, colorR) == 4 &&
              offsetof(EntityAttrs, colorG) == 5 && offsetof(EntityAttrs, colorB) == 6 &&
              offsetof(EntityAttrs, colorA) == 7 && offsetof(EntityAttrs, maskMode) == 8 &&
              offsetof(EntityAttrs, fillColorType) == 9 && offsetof(EntityAttrs, flags) == 10 &&
              offsetof(EntityAttrs, reserved) == 11);

// The 16-byte layout block of a mesh buffer.
struct alignas(4) MeshBufferLayout {
    uint32_t byteOffset{0};
    uint32_t vertexOffset{0};
    uint32_t indexOffset{0};
    uint32_t dirtyMark{0};
};
static_assert(std::is_standard_layout_v<MeshBufferLayout> && sizeof(MeshBufferLayout) == 16);
static_assert(offsetof(MeshBufferLayout, byteOffset) == 0 && offsetof(MeshBufferLayout, vertexOffset) == 4 &&
              offsetof(MeshBufferLayout, indexOffset) == 8 && offsetof(MeshBufferLayout, dirtyMark) == 12);

// One vertex of local vertex data and of the default vertex format: 9 floats.
struct Render2dLayout {
    Vec3 position;
    Vec2 uv;
    Vec4 color;
};
static_assert(std::is_standard_layout_v<Render2dLayout> && sizeof(Render2dLayout) == 36);
static_assert(offsetof(Render2dLayout, position) == 0 && offsetof(Render2dLayout, uv) == 12 &&
              offsetof(Render2dLayout, color) == 20);

// Position RGB32F, texture coordinate RG32F, colour RGBA8 normalised: 24 bytes; the second adds a second colour.
extern const std::vector<gfx::Attribute> vertexFormatPosUvColor;
extern const std::vector<gfx::Attribute> vertexFormatPosUvTwoColor;

// A view of memory a record does not own (normally a script typed array's), kept with its length in elements.
// When a script object holds the memory, that object is rooted for as long as the view points into it, so the
// memory cannot be collected under the record.
template <typename T>
class ForeignSpan {
public:
    ForeignSpan() = default;
    ~ForeignSpan() { reset(); }
    ForeignSpan(const ForeignSpan &) = delete;
    ForeignSpan &operator=(const ForeignSpan &) = delete;

    void set(T *data, uint32_t count, se::Object *holder = nullptr);
    void reset() { set(nullptr, 0, nullptr); }

    T *data() const { return _data; }
    uint32_t size() const { return _count; }
    se::Object *holder() const { return _holder; }
    bool empty() const { return _data == nullptr || _count == 0; }
    // The bytes of the view that fit into `capacity` bytes.
    uint32_t bytesWithin(uint64_t capacity) const {
        return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{_count} * sizeof(T), capacity));
    }

private:
    T *_data{nullptr};
    uint32_t _count{0};
    se::Object *_holder{nullptr};
};

// Roots (take = true) or lets go of a script object that holds foreign memory.
void holdScriptMemory(se::Object *holder, bool take);

template <typename T>
void ForeignSpan<T>::set(T *data, uint32_t count, se::Object *holder) {
    if (holder != _holder) {
        holdScriptMemory(holder, true);
        holdScriptMemory(_holder, false);
        _holder = holder;
    }
    _data = count > 0 ? data : nullptr;
    _count = data != nullptr ? count : 0;
}

} // namespace qz
