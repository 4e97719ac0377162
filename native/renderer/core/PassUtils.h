#pragma once

// The typed glue between material property values and a pass's block buffers: a writer and a reader per uniform
// type (looked up with the type code of a uniform handle), the default value of each type, the names of the
// built-in default textures, property values from float lists, and the merging of define sets.

#include <array>
#include <cstdint>
#include <string>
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
