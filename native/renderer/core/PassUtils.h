#pragma once

// The typed glue between material property values and a pass's block buffers: a writer and a reader per uniform
// type (looked up with the type code of a uniform handle; the writers can also be applied in line), write plans for
// whole blocks, the default value of each type, the names of the built-in default textures, property values from
// float lists, and the merging of define sets.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/MaterialProperty.h"
#include "base/MacroRecord.h"
#include "renderer/gfx-device/Enums.h"

namespace qz {

// Stores the value at the offset (in floats) of a block buffer; a value of another kind writes nothing.
using TypeWriter = void (*)(float *buffer, const MaterialProperty &value, int32_t offset);
// Replaces the value with what the floats at the offset hold.
using TypeReader = void (*)(const float *buffer, MaterialProperty &value, int32_t offset);

// Type code to function. Every code a handle can carry (its top six bits) can be looked up; codes without an
// entry give none, which callers treat as "do nothing".
template <typename Fn>
class TypeFunctionTable {
public:
    static constexpr size_t CODE_COUNT = 64;

    constexpr explicit TypeFunctionTable(std::array<Fn, CODE_COUNT> entries) : _entries(entries) {}

    Fn find(gfx::Type type) const {
        const auto code = static_cast<uint32_t>(type);
        return code < CODE_COUNT ? _entries[code] : nullptr;
    }
    bool contains(gfx::Type type) const { return find(type) != nullptr; }

private:
    std::array<Fn, CODE_COUNT> _entries;
};

// Entries for codes 0 (unknown: logs an error), 5-8 (integers) and 13-16 (floats) with 1-4 components, 21 (3 x 3)
// and 25 (4 x 4).
extern const TypeFunctionTable<TypeWriter> type2writer;
extern const TypeFunctionTable<TypeReader> type2reader;

namespace detail {

// The writers of type2writer. They are here, in line, so that writeValueOfType can apply them without a call.
void writeUnknown(float *buffer, const MaterialProperty &value, int32_t offset); // logs; out of line

template <size_t N>
inline void writeFloats(float *buffer, int32_t offset, const float (&values)[N]) {
    std::memcpy(buffer + offset, values, N * sizeof(float));
}

inline void writeInt(float *buffer, const MaterialProperty &value, int32_t offset) {
    if (const auto *integer = std::get_if<int32_t>(&value)) buffer[offset] = static_cast<float>(*integer);
}

inline void writeFloat(float *buffer, const MaterialProperty &value, int32_t offset) {
    if (const auto *number = std::get_if<float>(&value)) {
        buffer[offset] = *number;
    } else if (const auto *integer = std::get_if<int32_t>(&value)) {
        buffer[offset] = static_cast<float>(*integer);
    }
}

inline void writeVec2(float *buffer, const MaterialProperty &value, int32_t offset) {
    if (const auto *v = std::get_if<Vec2>(&value)) writeFloats(buffer, offset, {v->x, v->y});
}

inline void writeVec3(float *buffer, const MaterialProperty &value, int32_t offset) {
    if (const auto *v = std::get_if<Vec3>(&value)) writeFloats(buffer, offset, {v->x, v->y, v->z});
}

inline void writeVec4(float *buffer, const MaterialProperty &value, int32_t offset) {
    if (const auto *v = std::get_if<Vec4>(&value)) writeFloats(buffer, offset, {v->x, v->y, v->z, v->w});
}

// Four floats from a vector, a quaternion or an 8-bit colour (each channel / 255).
inline void writeFloat4(float *buffer, const MaterialProperty &value, int32_t offset) {
    if (const auto *v = std::get_if<Vec4>(&value)) {
        writeFloats(buffer, offset, {v->x, v->y, v->z, v->w});
    } else if (const auto *q = std::get_if<Quaternion>(&value)) {
        writeFloats(buffer, offset, {q->x, q->y, q->z, q->w});
    } else if (const auto *c = std::get_if<Color>(&value)) {
        writeFloats(buffer, offset, {c->r / 255.0F, c->g / 255.0F, c->b / 255.0F, c->a / 255.0F});
    }
}

inline void writeMat3(float *buffer, const MaterialProperty &value, int32_t offset) {
    if (const auto *m = std::get_if<Mat3>(&value)) writeFloats(buffer, offset, m->m);
}

inline void writeMat4(float *buffer, const MaterialProperty &value, int32_t offset) {
    if (const auto *m = std::get_if<Mat4>(&value)) writeFloats(buffer, offset, m->m);
}

} // namespace detail

// Type code and writer of every entry of type2writer, listed once for the table and for writeValueOfType.
#define QZ_TYPE_WRITERS(X)                                                                                             \
    X(UNKNOWN, writeUnknown)                                                                                           \
    X(INT, writeInt)                                                                                                   \
    X(INT2, writeVec2)                                                                                                 \
    X(INT3, writeVec3)                                                                                                 \
    X(INT4, writeVec4)                                                                                                 \
    X(FLOAT, writeFloat)                                                                                               \
    X(FLOAT2, writeVec2)                                                                                               \
    X(FLOAT3, writeVec3)                                                                                               \
    X(FLOAT4, writeFloat4)                                                                                             \
    X(MAT3, writeMat3)                                                                                                 \
    X(MAT4, writeMat4)

// Does what type2writer's entry for the type does, in line instead of through a call, for loops that write many
// members. False, and nothing written, for a code without an entry. Four-float vectors and 4 x 4 matrices make up
// most material blocks: they are taken with plain branches first, which cost less than the switch's jump table.
inline bool writeValueOfType(gfx::Type type, float *buffer, const MaterialProperty &value, int32_t offset) {
    if (type == gfx::Type::FLOAT4) {
        detail::writeFloat4(buffer, value, offset);
        return true;
    }
    if (type == gfx::Type::MAT4) {
        detail::writeMat4(buffer, value, offset);
        return true;
    }
    switch (type) {
#define QZ_TYPE_WRITER_CASE(code, writer)                                                                              \
    case gfx::Type::code: detail::writer(buffer, value, offset); return true;
        QZ_TYPE_WRITERS(QZ_TYPE_WRITER_CASE)
#undef QZ_TYPE_WRITER_CASE
        default: return false;
    }
}

// How the members of one block are written from a list of values, worked out once from the block's layout. Each
// member element takes one value, in the order of the handles the plan was made from. Elements of four-float
// vectors or 4 x 4 matrices that follow each other in the block and in the list are one step, which copies each
// value's floats without looking at a type again; every other type keeps its writer (the conversions of integers,
// colours and the smaller vectors). Each value writes what its type's writer would, at the same place, and a value
// of another kind writes nothing.
class BlockWritePlan {
public:
    BlockWritePlan() = default;
    // One element per count of each handle (at least one), the elements of an array the type's size apart. An
    // element that would reach past `blockFloats`, or of a type without a writer, is left out: its value is skipped.
    BlockWritePlan(const std::vector<uint32_t> &handles, uint32_t blockFloats);

    size_t valueCount() const { return _valueCount; }
    size_t stepCount() const { return _steps.size(); }
    // The floats [begin, end) of the block that the plan writes; {0, 0} when it writes none.
    std::pair<uint32_t, uint32_t> floatRange() const { return _range; }

    // Writes the first min(count, valueCount()) values into the block.
    void write(float *block, const MaterialProperty *values, size_t count) const;

private:
    enum class Kind : uint8_t { VEC4_RUN, MAT4_RUN, WRITER };
    struct Step {
        Kind kind;
        gfx::Type type;      // the writer's type; FLOAT4 or INT4 for a run of vectors
        uint32_t firstValue; // index of the step's first value
        uint32_t count;      // values of a run; 1 for a writer
        uint32_t offset;     // floats from the block's start
    };
    std::vector<Step> _steps; // in the order of their values
    size_t _valueCount{0};
    std::pair<uint32_t, uint32_t> _range{0, 0};
};

inline void BlockWritePlan::write(float *block, const MaterialProperty *values, size_t count) const {
    static_assert(sizeof(Vec4) == 4 * sizeof(float) && sizeof(Mat4::m) == 16 * sizeof(float));
    for (const Step &step : _steps) {
        if (step.firstValue >= count) return;
        const size_t n = std::min<size_t>(step.count, count - step.firstValue);
        const MaterialProperty *value = values + step.firstValue;
        float *target = block + step.offset;
        switch (step.kind) {
            case Kind::VEC4_RUN:
                for (size_t i = 0; i < n; ++i, target += 4) {
                    if (const auto *v = std::get_if<Vec4>(value + i)) {
                        std::memcpy(target, v, sizeof(Vec4));
                    } else if (step.type == gfx::Type::FLOAT4) {
                        detail::writeFloat4(target, value[i], 0); // a quaternion, or a colour to scale
                    }
                }
                break;
            case Kind::MAT4_RUN:
                for (size_t i = 0; i < n; ++i, target += 16) {
                    if (const auto *m = std::get_if<Mat4>(value + i)) std::memcpy(target, m->m, sizeof(m->m));
                }
                break;
            case Kind::WRITER: writeValueOfType(step.type, block, *value, static_cast<int32_t>(step.offset)); break;
        }
    }
}

// [0, 0] for two-component types, [0, 0, 0, 0] for four, the identity for a 4 x 4 matrix, [0] for any other.
const std::vector<float> &defaultValuesOfType(gfx::Type type);
// "default-cube-texture" for a cube sampler, "default-texture" otherwise.
const std::string &defaultTextureNameOfType(gfx::Type type);
// "-texture", "-array-texture", "-3d-texture" or "-cube-texture" by sampler type; "-unknown" otherwise.
const std::string &textureSuffixOfType(gfx::Type type);

// A float, vector or matrix from the list's first elements for codes 13-16, 21 and 25 (missing elements are 0);
// empty for any other code.
MaterialProperty makePropertyValue(gfx::Type type, const std::vector<float> &values);

// Copies every entry of the source into the target; true when an entry was added with a value or changed (a change
// of kind counts). A new name whose value is empty is added without counting.
bool mergeDefines(MacroRecord &target, const MacroRecord &source);

} // namespace qz
