#pragma once

// The typed glue between material property values and a pass's block buffers: a writer and a reader per uniform
// type (looked up with the type code of a uniform handle; the writers can also be applied in line), the default
// value of each type, the names of the built-in default textures, property values from float lists, and the merging
// of define sets.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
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
