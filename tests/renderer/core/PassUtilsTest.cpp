// Writers and readers by type code, default values and texture names, property values from float lists, and the
// merging of define sets.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "renderer/core/PassUtils.h"
#include "renderer/core/ProgramUtils.h"
#include "renderer/gfx-device/Formats.h"
#include "renderer/gfx-device/GfxTestSupport.h"

namespace qz {
namespace {

using gfx::Type;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

// Filler that marks a float nobody has written. A test that looks for it after a write needs
// expected values that differ from it, as in the first writer test, where none is -7.
constexpr float kUntouched = -7.0F;

// The 24 floats leave room for the largest value, a 16-float matrix, at the offsets used here: at
// offset 3 it ends before index 19, and at offset 8 it fills the buffer exactly up to index 23.
std::array<float, 24> freshBuffer() {
    std::array<float, 24> buffer{};
    buffer.fill(kUntouched);
    return buffer;
}

std::vector<float> slice(const std::array<float, 24> &buffer, size_t offset, size_t count) {
    return {buffer.begin() + offset, buffer.begin() + offset + count};
}

// The offset counts floats, not bytes. ASSERT_NE leaves only this helper when there is no writer,
// so a null function is never called but the calling test goes on.
void write(Type type, std::array<float, 24> &buffer, const MaterialProperty &value, int32_t offset) {
    TypeWriter writer = type2writer.find(type);
    ASSERT_NE(writer, nullptr) << static_cast<uint32_t>(type);
    writer(buffer.data(), value, offset);
}

// The helper returns a value, which rules out a fatal ASSERT, so a missing reader is recorded and
// then skipped. The start value of (9, 9) would then come back, and the caller's std::get throws
// if the property holds another kind than the one it asks for.
MaterialProperty read(Type type, const std::array<float, 24> &buffer, int32_t offset) {
    MaterialProperty value = Vec2(9, 9); // replaced by what the reader makes
    TypeReader reader = type2reader.find(type);
    EXPECT_NE(reader, nullptr) << static_cast<uint32_t>(type);
    if (reader) reader(buffer.data(), value, offset);
    return value;
}

TEST(TypeWritersTest, EachCodeWritesItsKindOfValue) {
    Mat3 m3;
    for (int i = 0; i < 9; ++i) m3.m[i] = static_cast<float>(i + 1);
    Mat4 m4;
    for (int i = 0; i < 16; ++i) m4.m[i] = static_cast<float>(i) * 0.5F;
    // Each row pairs a type code with a value and the exact floats it should leave. Two
    // conversions are covered: an integer given to a float member becomes 3.0, and colour channels
    // are scaled from 0..255 to 0..1, so 51 becomes 51 / 255 = 0.2.
    const struct {
        const char *what;
        Type type;
        MaterialProperty value;
        std::vector<float> written;
    } cases[] = {
        {"int", Type::INT, int32_t{-4}, {-4.0F}},
        {"int2", Type::INT2, Vec2(1, 2), {1, 2}},
        {"int3", Type::INT3, Vec3(1, 2, 3), {1, 2, 3}},
        {"int4", Type::INT4, Vec4(1, 2, 3, 4), {1, 2, 3, 4}},
        {"float", Type::FLOAT, 2.5F, {2.5F}},
        {"float given an integer", Type::FLOAT, int32_t{3}, {3.0F}},
        {"float2", Type::FLOAT2, Vec2(0.5F, -1), {0.5F, -1}},
        {"float3", Type::FLOAT3, Vec3(4, 5, 6), {4, 5, 6}},
        {"float4", Type::FLOAT4, Vec4(4, 5, 6, 7), {4, 5, 6, 7}},
        {"float4 from a quaternion", Type::FLOAT4, Quaternion(0.1F, 0.2F, 0.3F, 0.9F), {0.1F, 0.2F, 0.3F, 0.9F}},
        {"float4 from a colour", Type::FLOAT4, Color(255, 0, 51, 255), {1.0F, 0.0F, 0.2F, 1.0F}},
        {"mat3", Type::MAT3, m3, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"mat4", Type::MAT4, m4, {0, 0.5F, 1, 1.5F, 2, 2.5F, 3, 3.5F, 4, 4.5F, 5, 5.5F, 6, 6.5F, 7, 7.5F}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::array<float, 24> buffer = freshBuffer();
        // Writing at offset 3 leaves filler on both sides. Index 2 catches a write that starts too
        // early, and the index just past the value catches one that runs too long; for the matrix
        // that is 3 + 16 = 19.
        write(c.type, buffer, c.value, 3);
        EXPECT_EQ(buffer[2], kUntouched);
        EXPECT_THAT(slice(buffer, 3, c.written.size()), ElementsAreArray(c.written));
        EXPECT_EQ(buffer[3 + c.written.size()], kUntouched) << "nothing past the value";
    }
}

// The kind must fit the code as a whole. A Vec4 given to a float3 member does not write its first
// three floats, and a Vec3 given to a float4 member is not padded, so the whole buffer must still
// equal a fresh one.
TEST(TypeWritersTest, AValueOfAnotherKindWritesNothing) {
    const struct {
        const char *what;
        Type type;
        MaterialProperty value;
    } cases[] = {
        {"Vec3 as float4", Type::FLOAT4, Vec3(1, 2, 3)},
        {"float as int", Type::INT, 1.5F},
        {"Vec4 as float3", Type::FLOAT3, Vec4(1, 2, 3, 4)},
        {"colour as int4", Type::INT4, Color(1, 2, 3, 4)},
        {"Mat4 as mat3", Type::MAT3, Mat4()},
        {"empty as mat4", Type::MAT4, MaterialProperty{}},
    };
    for (const auto &c : cases) {
        std::array<float, 24> buffer = freshBuffer();
        write(c.type, buffer, c.value, 0);
        EXPECT_EQ(buffer, freshBuffer()) << c.what;
    }
}

// The in-line writer against the table's, for every code a handle can carry (and codes past them) and a value of
// every kind, at an offset inside the buffer: the same floats written, the same codes handled, the same log.
TEST(TypeWritersTest, InLineWriterMatchesTheTable) {
    Mat3 m3;
    for (int i = 0; i < 9; ++i) m3.m[i] = static_cast<float>(i) - 4.5F;
    Mat4 m4;
    for (int i = 0; i < 16; ++i) m4.m[i] = static_cast<float>(i) * 0.25F + 1.0F;
    const MaterialProperty values[] = {
        MaterialProperty{},
        1.75F,
        int32_t{-9},
        Vec2(0.5F, -2),
        Vec3(3, -4, 5),
        Vec4(6, 7, -8, 9),
        Color(255, 128, 0, 51),
        m3,
        m4,
        Quaternion(0.5F, -0.5F, 0.25F, 0.75F),
        IntrusivePtr<TextureBase>{},
        IntrusivePtr<gfx::Texture>{},
    };
    // Log lines begin with the time of day and a space; the rest must match.
    const auto withoutTimes = [](const std::string &log) {
        // Each line is cut after its first space and gets its newline back; a line with no space
        // is kept whole. Without this, two captures taken either side of a clock tick would
        // differ.
        std::string text;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            const size_t space = line.find(' ');
            text += (space == std::string::npos ? line : line.substr(space + 1)) + "\n";
        }
        return text;
    };
    // Takes every index of the table, then two codes chosen to lie outside it. Codes with no named
    // type are included, since both paths must treat them alike.
    std::vector<uint32_t> codes(TypeFunctionTable<TypeWriter>::CODE_COUNT);
    for (uint32_t code = 0; code < codes.size(); ++code) codes[code] = code;
    codes.insert(codes.end(), {64U, 0xFFFFFFFFU});
    for (uint32_t code : codes) {
        const auto type = static_cast<Type>(code);
        for (size_t kind = 0; kind < std::size(values); ++kind) {
            SCOPED_TRACE(testing::Message() << "code " << code << ", value kind " << kind);
            // Each path gets its own fresh buffer, so the comparison shows stray writes as well as
            // wrong values. At offset 5 a matrix ends before index 21 and stays inside the 24
            // floats.
            std::array<float, 24> throughTable = freshBuffer();
            std::array<float, 24> inLine = freshBuffer();
            bool handled = false;
            const std::string tableLog = gfx::test::captureLog([&] {
                // A code without an entry gives a null writer, so nothing is written or logged on
                // this side. The in-line writer must then do the same and return false.
                if (TypeWriter writer = type2writer.find(type)) writer(throughTable.data(), values[kind], 5);
            });
            const std::string inLineLog =
                gfx::test::captureLog([&] { handled = writeValueOfType(type, inLine.data(), values[kind], 5); });
            // Handled depends on the code alone. A value of the wrong kind under a known code
            // still counts as handled, although nothing is written for it.
            EXPECT_EQ(handled, type2writer.contains(type));
            EXPECT_EQ(inLine, throughTable);
            EXPECT_EQ(withoutTimes(inLineLog), withoutTimes(tableLog));
        }
    }
}

TEST(TypeReadersTest, ReadBackAndTruncateTowardZero) {
    std::array<float, 24> buffer = freshBuffer();
    // An integer is stored as the float 3.0 and read back as the integer 3. The next two values
    // fix the rounding: -2.9 gives -2, where rounding down would give -3.
    write(Type::FLOAT, buffer, int32_t{3}, 0);
    EXPECT_EQ(buffer[0], 3.0F);
    EXPECT_EQ(std::get<int32_t>(read(Type::INT, buffer, 0)), 3);
    buffer[1] = 2.9F;
    buffer[2] = -2.9F;
    EXPECT_EQ(std::get<int32_t>(read(Type::INT, buffer, 1)), 2);
    EXPECT_EQ(std::get<int32_t>(read(Type::INT, buffer, 2)), -2);
    EXPECT_EQ(std::get<float>(read(Type::FLOAT, buffer, 1)), 2.9F);

    // Each float holds its own index, so a value read back shows which floats it came from. The
    // matrix at offset 8 covers 8 to 23, which makes its last element 23, the final float of the
    // buffer.
    for (int i = 0; i < 24; ++i) buffer[i] = static_cast<float>(i);
    EXPECT_EQ(std::get<Vec2>(read(Type::INT2, buffer, 4)), Vec2(4, 5));
    EXPECT_EQ(std::get<Vec2>(read(Type::FLOAT2, buffer, 4)), Vec2(4, 5));
    EXPECT_EQ(std::get<Vec3>(read(Type::INT3, buffer, 4)), Vec3(4, 5, 6));
    EXPECT_EQ(std::get<Vec3>(read(Type::FLOAT3, buffer, 4)), Vec3(4, 5, 6));
    EXPECT_EQ(std::get<Vec4>(read(Type::INT4, buffer, 4)), Vec4(4, 5, 6, 7));
    EXPECT_EQ(std::get<Vec4>(read(Type::FLOAT4, buffer, 4)), Vec4(4, 5, 6, 7));
    EXPECT_THAT(std::get<Mat3>(read(Type::MAT3, buffer, 2)).m, ElementsAre(2, 3, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_EQ(std::get<Mat4>(read(Type::MAT4, buffer, 8)).m[15], 23.0F);
}

TEST(TypeTablesTest, CodesWithoutEntriesAndTheUnknownCode) {
    // Lookup must return null for named types without an entry and for codes beyond the table, up
    // to the largest 32-bit value, rather than index past its end.
    for (Type type : {Type::BOOL, Type::UINT4, Type::MAT2, Type::MAT4X3, Type::SAMPLER2D, Type::COUNT,
                      static_cast<Type>(63), static_cast<Type>(64), static_cast<Type>(0xFFFFFFFFU)}) {
        EXPECT_EQ(type2writer.find(type), nullptr) << static_cast<uint32_t>(type);
        EXPECT_EQ(type2reader.find(type), nullptr) << static_cast<uint32_t>(type);
    }
    std::array<float, 24> buffer = freshBuffer();
    // The unknown code differs from the ones above: it has an entry, so the helper's null check
    // passes, but that function only logs. Both the location line and the message are matched as
    // text, so rewording either one fails here.
    const std::string writeLog = gfx::test::captureLog([&] { write(Type::UNKNOWN, buffer, 1.0F, 0); });
    EXPECT_THAT(writeLog, HasSubstr("[ERROR]: [ERROR] file renderer/core/PassUtils: line 75 \n"));
    EXPECT_THAT(writeLog, HasSubstr("[ERROR]: type2writer unknown type\n"));
    EXPECT_EQ(buffer, freshBuffer());
    const std::string readLog = gfx::test::captureLog([&] { read(Type::UNKNOWN, buffer, 0); });
    EXPECT_THAT(readLog, HasSubstr("[ERROR]: [ERROR] file renderer/core/PassUtils: line 35 \n"));
    EXPECT_THAT(readLog, HasSubstr("[ERROR]: type2reader unknown type\n"));
}

TEST(PropertyDefaultsTest, ValuesTextureNamesAndSuffixes) {
    for (Type type : {Type::BOOL2, Type::INT2, Type::UINT2, Type::FLOAT2}) {
        EXPECT_THAT(defaultValuesOfType(type), ElementsAre(0, 0));
    }
    for (Type type : {Type::BOOL4, Type::INT4, Type::UINT4, Type::FLOAT4}) {
        EXPECT_THAT(defaultValuesOfType(type), ElementsAre(0, 0, 0, 0));
    }
    // The sixteen values are an identity matrix, with ones at indices 0, 5, 10 and 15. FLOAT3 and
    // MAT3 below get a single 0 instead, so the length of a default list does not always equal the
    // type's component count.
    EXPECT_THAT(defaultValuesOfType(Type::MAT4), ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    for (Type type : {Type::FLOAT, Type::FLOAT3, Type::MAT3, Type::SAMPLER2D}) {
        EXPECT_THAT(defaultValuesOfType(type), ElementsAre(0));
    }
    EXPECT_EQ(defaultTextureNameOfType(Type::SAMPLER_CUBE), "default-cube-texture");
    EXPECT_EQ(defaultTextureNameOfType(Type::SAMPLER3D), "default-texture");
    EXPECT_EQ(defaultTextureNameOfType(Type::SAMPLER2D), "default-texture");
    EXPECT_EQ(textureSuffixOfType(Type::SAMPLER2D), "-texture");
    EXPECT_EQ(textureSuffixOfType(Type::SAMPLER2D_ARRAY), "-array-texture");
    EXPECT_EQ(textureSuffixOfType(Type::SAMPLER3D), "-3d-texture");
    EXPECT_EQ(textureSuffixOfType(Type::SAMPLER_CUBE), "-cube-texture");
    EXPECT_EQ(textureSuffixOfType(Type::SAMPLER1D_ARRAY), "-unknown");
}

TEST(PropertyValueTest, FromFloatLists) {
    const std::vector<float> floats{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Each type takes as many floats as it needs from the front of the list and ignores the rest.
    // INT has no conversion here and gives the empty alternative.
    EXPECT_EQ(std::get<float>(makePropertyValue(Type::FLOAT, floats)), 1.0F);
    EXPECT_EQ(std::get<Vec2>(makePropertyValue(Type::FLOAT2, floats)), Vec2(1, 2));
    EXPECT_EQ(std::get<Vec3>(makePropertyValue(Type::FLOAT3, floats)), Vec3(1, 2, 3));
    EXPECT_EQ(std::get<Vec4>(makePropertyValue(Type::FLOAT4, floats)), Vec4(1, 2, 3, 4));
    EXPECT_THAT(std::get<Mat3>(makePropertyValue(Type::MAT3, floats)).m, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(std::get<Mat4>(makePropertyValue(Type::MAT4, floats)).m[15], 16.0F);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(makePropertyValue(Type::INT, floats)));
    // A list shorter than the type reads 0 for the missing elements instead of past its end.
    EXPECT_EQ(std::get<Vec4>(makePropertyValue(Type::FLOAT4, {5})), Vec4(5, 0, 0, 0));
    EXPECT_EQ(std::get<float>(makePropertyValue(Type::FLOAT, {})), 0.0F);
}

// ---- write plans ---------------------------------------------------------------------------------------------------

// A value of each kind a member of the type may be given, the wrong kinds among them: the writers write the right
// ones, convert some (a colour, a quaternion, an integer into a float) and ignore the rest.
MaterialProperty planValue(Type type, uint32_t i) {
    const auto f = static_cast<float>(i);
    Mat4 m4;
    for (int k = 0; k < 16; ++k) m4.m[k] = f + static_cast<float>(k) * 0.25F;
    Mat3 m3;
    for (int k = 0; k < 9; ++k) m3.m[k] = f - static_cast<float>(k);
    switch (type) {
        case Type::FLOAT4: {
            const MaterialProperty kinds[] = {Vec4(f, 1, 2, 3), Color(255, 51, 0, static_cast<uint8_t>(i)),
                                              Quaternion(f, 0.5F, 0.25F, 1), Vec3(f, f, f), MaterialProperty{}};
            return kinds[i % 5];
        }
        case Type::INT4: return i % 3 == 2 ? MaterialProperty{Color(1, 2, 3, 4)} : MaterialProperty{Vec4(f, -f, 0, 1)};
        case Type::MAT4: return i % 3 == 2 ? MaterialProperty{Vec4(f, f, f, f)} : MaterialProperty{m4};
        case Type::MAT3: return m3;
        case Type::FLOAT: return i % 2 ? MaterialProperty{f * 0.5F} : MaterialProperty{static_cast<int32_t>(i)};
        case Type::INT: return i % 2 ? MaterialProperty{static_cast<int32_t>(i)} : MaterialProperty{f};
        case Type::FLOAT2:
        case Type::INT2: return Vec2(f, -f);
        case Type::FLOAT3:
        case Type::INT3: return Vec3(f, 2 * f, 3 * f);
        default: return {};
    }
}

TEST(BlockWritePlanTest, WritesTheBytesOfThePerMemberWritersForEachLayout) {
    struct Member {
        Type type;
        uint32_t count;
        uint32_t offset; // floats
    };
    // A step is a run of elements written together. FLOAT4, INT4 and MAT4 elements merge when they
    // have the same type and each starts where the last one ended: 3 + 2 adjacent vectors and 2
    // matrices make 2 steps. Scalars and shorter vectors take one step per element, so 5 floats, 3
    // integers and 2 INT2 make 10.
    const struct {
        const char *what;
        std::vector<Member> members;
        uint32_t blockFloats;
        size_t steps; // how far the runs merge
    } cases[] = {
        {"vectors then matrices, back to back", {{Type::FLOAT4, 16, 0}, {Type::MAT4, 4, 64}}, 128, 2},
        {"arrays of vectors and matrices", {{Type::FLOAT4, 3, 0}, {Type::FLOAT4, 2, 12}, {Type::MAT4, 2, 20}}, 52, 2},
        {"a gap between two vectors", {{Type::FLOAT4, 1, 0}, {Type::FLOAT4, 1, 8}, {Type::MAT4, 1, 12}}, 28, 3},
        {"integer and float vectors do not merge", {{Type::FLOAT4, 1, 0}, {Type::INT4, 2, 4}}, 12, 2},
        {"padding after a float and a vec3",
         {{Type::FLOAT, 1, 0}, {Type::FLOAT4, 1, 4}, {Type::FLOAT3, 1, 8}, {Type::FLOAT, 1, 11}, {Type::FLOAT2, 1, 12}},
         16, 5},
        {"float and int arrays", {{Type::FLOAT, 5, 0}, {Type::INT, 3, 8}, {Type::INT2, 2, 12}}, 16, 10},
        {"a mat3 and its padding, then a mat4", {{Type::MAT3, 1, 0}, {Type::MAT4, 1, 12}}, 28, 2},
        {"members out of order", {{Type::FLOAT4, 1, 8}, {Type::FLOAT4, 1, 4}, {Type::FLOAT4, 1, 0}}, 12, 3},
        {"elements past the block's end are left out", {{Type::FLOAT4, 2, 0}, {Type::FLOAT4, 3, 8}}, 16, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> handles;
        std::vector<MaterialProperty> values;
        for (const Member &m : c.members) {
            handles.push_back(genHandle(m.type, 2, m.count, m.offset));
            for (uint32_t e = 0; e < m.count; ++e) {
                // The size of the list before the push is the running index across all members, so
                // the kinds carry on from one member to the next.
                values.push_back(planValue(m.type, static_cast<uint32_t>(values.size())));
            }
        }
        const BlockWritePlan plan(handles, c.blockFloats);
        EXPECT_EQ(plan.valueCount(), values.size());
        EXPECT_EQ(plan.stepCount(), c.steps);

        // The per-member path: each element through its writer, where it fits in the block.
        std::vector<float> expected(c.blockFloats + 8, kUntouched);
        std::vector<float> planned = expected;
        size_t next = 0;
        for (const Member &m : c.members) {
            const uint32_t floats = std::max(gfx::getTypeSize(m.type) / 4U, 1U);
            // The value index moves on even for an element that does not fit, because the plan
            // counts a value for it too. In the last case the elements at 0, 4, 8 and 12 fit in 16
            // floats and the fifth, at 16, is skipped.
            for (uint32_t e = 0; e < m.count; ++e, ++next) {
                const uint32_t offset = m.offset + e * floats;
                if (offset + floats <= c.blockFloats) {
                    writeValueOfType(m.type, expected.data(), values[next], static_cast<int32_t>(offset));
                }
            }
        }
        plan.write(planned.data(), values.data(), values.size());
        // Comparing bytes is stricter than comparing floats, since it tells 0 from -0. The
        // element-wise check after it names the position that differs.
        EXPECT_EQ(std::memcmp(planned.data(), expected.data(), planned.size() * sizeof(float)), 0);
        EXPECT_THAT(planned, ElementsAreArray(expected));
    }
}

TEST(BlockWritePlanTest, AShortListWritesItsValuesOnlyAndTheRangeCoversWhatThePlanWrites) {
    const BlockWritePlan plan({genHandle(Type::FLOAT4, 0, 2, 4), genHandle(Type::FLOAT, 0, 1, 12)}, 16);
    // The range counts floats and its end is exclusive. Two vectors from 4 cover 4 to 11 and the
    // single float sits at 12, so the range is 4 to 13.
    EXPECT_EQ(plan.floatRange(), std::make_pair(4U, 13U));
    std::vector<float> block(16, kUntouched);
    const MaterialProperty first = Vec4(1, 2, 3, 4);
    // One value is passed to a plan that expects three, so only the vector at floats 4 to 7 is
    // written. The second vector and the float keep what the block held.
    plan.write(block.data(), &first, 1);
    EXPECT_THAT(block, ElementsAre(kUntouched, kUntouched, kUntouched, kUntouched, 1, 2, 3, 4, kUntouched, kUntouched,
                                   kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched));

    // Three values for the first member and one for the second make 4, although neither writes
    // anything. Counting them keeps the values of any later member in line with the caller's list.
    // With no steps the range is empty, 0 to 0.
    const BlockWritePlan none({genHandle(Type::UNKNOWN, 0, 3), genHandle(Type::SAMPLER2D, 0, 1)}, 16);
    EXPECT_EQ(none.valueCount(), 4U) << "members without a writer still take their values";
    EXPECT_EQ(none.stepCount(), 0U);
    EXPECT_EQ(none.floatRange(), std::make_pair(0U, 0U));
}

// The result says whether any entry of the target changed. The calls build on the same target, so
// their order matters: each one starts from what the earlier ones left.
TEST(MergeDefinesTest, ChangesByValueAndKind) {
    MacroRecord target{{"A", true}, {"N", 1}, {"S", std::string("x")}};
    EXPECT_FALSE(mergeDefines(target, {{"A", true}, {"S", std::string("x")}}));
    EXPECT_FALSE(mergeDefines(target, {{"NEW", MacroValue{}}}));
    EXPECT_EQ(target.count("NEW"), 1U) << "the empty entry is added without counting";
    EXPECT_TRUE(std::holds_alternative<std::monostate>(target.at("NEW")));
    EXPECT_TRUE(mergeDefines(target, {{"N", true}})) << "integer 1 against boolean true";
    EXPECT_EQ(target.at("N"), MacroValue{true});
    // One changed entry is enough for a true result, even though A is equal.
    EXPECT_TRUE(mergeDefines(target, {{"S", std::string("y")}, {"A", true}}));
    EXPECT_EQ(target.at("S"), MacroValue{std::string("y")});
    // A new key with a real value counts as a change even when that value is 0, unlike the empty
    // entry above. The target then holds A, N, S, NEW and B.
    EXPECT_TRUE(mergeDefines(target, {{"B", 0}}));
    EXPECT_EQ(target.size(), 5U);
}

} // namespace
} // namespace qz
