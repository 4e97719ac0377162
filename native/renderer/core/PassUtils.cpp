/*
 * Converts between material property values and the floats of a pass's uniform blocks, choosing
 * the conversion by the type code carried in a uniform handle. Two constant tables map a code to
 * its writer or reader, and a write plan turns a list of handles into steps that fill a whole
 * block without decoding handles again. The remaining functions supply defaults, build property
 * values from float lists and merge define sets. The only lasting state is constant: the two
 * tables and function-local statics.
 */
#include "renderer/core/PassUtils.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "base/Log.h"
#include "renderer/core/ProgramUtils.h"
#include "renderer/gfx-device/Formats.h"

namespace qz {

namespace {

// The unit's path and the lines its errors name.
constexpr const char *kUnitPath = "renderer/core/PassUtils";
// Fixed numbers rather than __LINE__, so the logged text does not change when code moves.
constexpr int kReaderErrorLine = 35;
constexpr int kWriterErrorLine = 75;

// Leaves the value as it was, so a caller keeps its earlier content after the error.
void readUnknown(const float * /*buffer*/, MaterialProperty & /*value*/, int32_t /*offset*/) {
    QZ_LOGE("[ERROR] file %s: line %d ", kUnitPath, kReaderErrorLine);
    QZ_LOGE("type2reader unknown type");
}

// Block buffers hold integers as floats, so this converts the number instead of reinterpreting its
// bits. The cast drops any fraction (2.7 gives 2), and the float must fit in an int32_t.
void readInt(const float *buffer, MaterialProperty &value, int32_t offset) {
    value = static_cast<int32_t>(buffer[offset]);
}

void readFloat(const float *buffer, MaterialProperty &value, int32_t offset) { value = buffer[offset]; }

void readVec2(const float *buffer, MaterialProperty &value, int32_t offset) {
    value = Vec2(buffer[offset], buffer[offset + 1]);
}

void readVec3(const float *buffer, MaterialProperty &value, int32_t offset) {
    value = Vec3(buffer[offset], buffer[offset + 1], buffer[offset + 2]);
}

void readVec4(const float *buffer, MaterialProperty &value, int32_t offset) {
    value = Vec4(buffer[offset], buffer[offset + 1], buffer[offset + 2], buffer[offset + 3]);
}

// Takes nine consecutive floats, with no padding between columns, matching what writeMat3 stores.
void readMat3(const float *buffer, MaterialProperty &value, int32_t offset) {
    Mat3 m;
    std::memcpy(m.m, buffer + offset, sizeof(m.m));
    value = m;
}

void readMat4(const float *buffer, MaterialProperty &value, int32_t offset) {
    Mat4 m;
    std::memcpy(m.m, buffer + offset, sizeof(m.m));
    value = m;
}

// Value-initialising the array leaves codes that are not listed null, which is what contains()
// tests. A code listed twice keeps its last function.
template <typename Fn>
constexpr std::array<Fn, TypeFunctionTable<Fn>::CODE_COUNT> entriesOf(
    std::initializer_list<std::pair<gfx::Type, Fn>> entries) {
    std::array<Fn, TypeFunctionTable<Fn>::CODE_COUNT> table{};
    for (const auto &[type, fn] : entries) table[static_cast<size_t>(type)] = fn;
    return table;
}

} // namespace

using gfx::Type;

// Being in the table makes contains(UNKNOWN) true, so code that wants only real types has to
// exclude UNKNOWN itself.
void detail::writeUnknown(float * /*buffer*/, const MaterialProperty & /*value*/, int32_t /*offset*/) {
    QZ_LOGE("[ERROR] file %s: line %d ", kUnitPath, kWriterErrorLine);
    QZ_LOGE("type2writer unknown type");
}

// Expanded from the same list as the switch in writeValueOfType, so table and switch cover the
// same codes. constinit forces the table to be built at compile time, so static initialisers
// elsewhere can already use it.
constinit const TypeFunctionTable<TypeWriter> type2writer{entriesOf<TypeWriter>({
#define QZ_TYPE_WRITER_ENTRY(code, writer) {Type::code, detail::writer},
    QZ_TYPE_WRITERS(QZ_TYPE_WRITER_ENTRY)
#undef QZ_TYPE_WRITER_ENTRY
})};

// Listed by hand, unlike the writers: a type added to QZ_TYPE_WRITERS needs its own entry here to
// be readable. Integer vectors come back as Vec2, Vec3 or Vec4, and FLOAT4 as a Vec4 even if a
// colour or quaternion was written.
constinit const TypeFunctionTable<TypeReader> type2reader{entriesOf<TypeReader>({
    {Type::UNKNOWN, readUnknown},
    {Type::INT, readInt},
    {Type::INT2, readVec2},
    {Type::INT3, readVec3},
    {Type::INT4, readVec4},
    {Type::FLOAT, readFloat},
    {Type::FLOAT2, readVec2},
    {Type::FLOAT3, readVec3},
    {Type::FLOAT4, readVec4},
    {Type::MAT3, readMat3},
    {Type::MAT4, readMat4},
})};

// Steps are appended in rising value order, which write() relies on when it stops at the first
// step beyond the supplied values. For example, a FLOAT4 array of 3 at offset 0 in a block of 10
// floats gives one run of 2 values and range {0, 8}; the third would end at 12 and is left out,
// yet valueCount() is 3.
BlockWritePlan::BlockWritePlan(const std::vector<uint32_t> &handles, uint32_t blockFloats) {
    for (const uint32_t handle : handles) {
        const Type type = getTypeFromHandle(handle);
        const uint32_t elements = std::max(getCountFromHandle(handle), 1U);
        const uint32_t floats = std::max(getTypeSize(type) / 4U, 1U);
        for (uint32_t e = 0; e < elements; ++e) {
            // Counted before the checks below, so a skipped element still uses up its value and
            // later members stay aligned with the caller's list.
            const auto value = static_cast<uint32_t>(_valueCount++);
            const uint32_t offset = getOffsetFromHandle(handle) + e * floats;
            const bool writable = type != Type::UNKNOWN && type2writer.contains(type);
            // The sum is made in 64 bits so that a large offset cannot wrap round and pass the
            // check.
            if (!writable || uint64_t{offset} + floats > blockFloats) continue;
            const Kind kind = type == Type::FLOAT4 || type == Type::INT4 ? Kind::VEC4_RUN
                              : type == Type::MAT4                         ? Kind::MAT4_RUN
                                                                           : Kind::WRITER;
            // The first written element sets the range outright; taking the minimum with the
            // initial {0, 0} would always pull its start to 0. This has to come before the merge
            // below, whose continue skips the rest of the loop body.
            _range = _steps.empty() ? std::make_pair(offset, offset + floats)
                                    : std::make_pair(std::min(_range.first, offset),
                                                     std::max(_range.second, offset + floats));
            if (kind != Kind::WRITER && !_steps.empty()) {
                Step &last = _steps.back();
                // A run needs adjacency in both the values and the block, as write() advances
                // through both in lockstep. The types must match too: INT4 and FLOAT4 are both
                // VEC4_RUN, but only FLOAT4 accepts quaternions and colours.
                if (last.kind == kind && last.type == type && last.firstValue + last.count == value &&
                    last.offset + last.count * floats == offset) {
                    ++last.count;
                    continue;
                }
            }
            _steps.push_back({kind, type, value, 1, offset});
        }
    }
}

// The references stay valid for the rest of the program, being to static lists. Three-component
// types and MAT3 get the single zero, which makePropertyValue pads with further zeros.
const std::vector<float> &defaultValuesOfType(gfx::Type type) {
    static const std::vector<float> one{0.0F};
    static const std::vector<float> two{0.0F, 0.0F};
    static const std::vector<float> four{0.0F, 0.0F, 0.0F, 0.0F};
    static const std::vector<float> identity{1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F,
                                             0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F};
    switch (type) {
        case Type::BOOL2:
        case Type::INT2:
        case Type::UINT2:
        case Type::FLOAT2: return two;
        case Type::BOOL4:
        case Type::INT4:
        case Type::UINT4:
        case Type::FLOAT4: return four;
        case Type::MAT4: return identity;
        default: return one;
    }
}

const std::string &defaultTextureNameOfType(gfx::Type type) {
    static const std::string cube = "default-cube-texture";
    static const std::string plain = "default-texture";
    return type == Type::SAMPLER_CUBE ? cube : plain;
}

const std::string &textureSuffixOfType(gfx::Type type) {
    static const std::string texture = "-texture";
    static const std::string array = "-array-texture";
    static const std::string volume = "-3d-texture";
    static const std::string cube = "-cube-texture";
    static const std::string unknown = "-unknown";
    switch (type) {
        case Type::SAMPLER2D: return texture;
        case Type::SAMPLER2D_ARRAY: return array;
        case Type::SAMPLER3D: return volume;
        case Type::SAMPLER_CUBE: return cube;
        default: return unknown;
    }
}

// Elements beyond those the type needs are ignored: FLOAT2 from {1, 2, 3} gives (1, 2), and from
// {1} gives (1, 0).
MaterialProperty makePropertyValue(gfx::Type type, const std::vector<float> &values) {
    const auto at = [&values](size_t i) { return i < values.size() ? values[i] : 0.0F; };
    switch (type) {
        case Type::FLOAT: return at(0);
        case Type::FLOAT2: return Vec2(at(0), at(1));
        case Type::FLOAT3: return Vec3(at(0), at(1), at(2));
        case Type::FLOAT4: return Vec4(at(0), at(1), at(2), at(3));
        case Type::MAT3: {
            Mat3 m;
            for (size_t i = 0; i < 9; ++i) m.m[i] = at(i);
            return m;
        }
        case Type::MAT4: {
            Mat4 m;
            for (size_t i = 0; i < 16; ++i) m.m[i] = at(i);
            return m;
        }
        default: return {};
    }
}

bool mergeDefines(MacroRecord &target, const MacroRecord &source) {
    bool changed = false;
    for (const auto &[name, value] : source) {
        // Indexing inserts an empty value for a new name, so an empty source value compares equal
        // and is not counted. Names found only in the target are left alone.
        MacroValue &entry = target[name];
        if (entry == value) continue;
        entry = value;
        changed = true;
    }
    return changed;
}

} // namespace qz
