// Define layout, variant keys, define values and text, attribute selection, instance names and uniform handles;
// and the defines that cannot be laid out or whose values fall outside their field.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/core/ProgramUtils.h"
#include "renderer/gfx-device/GfxTestSupport.h"

namespace qz {
namespace {

using testing::HasSubstr;

// Builds small programs from hand-made defines and checks what the define helpers derive from
// them. A define list goes through programWith, which copies it into a program and lays out its
// bit fields; the tests then look at offsets, variant keys, resolved macros and warnings. Layout
// has to run first, since keys and macros are made from the laid-out records. The attribute and
// handle tests start from a program without defines and fill its other lists by hand.
IDefineInfo boolean(const std::string &name) { return IDefineInfo{name, "boolean", {}, {}, {}, {}, {}}; }
IDefineInfo number(const std::string &name, std::optional<std::vector<int32_t>> range) {
    return IDefineInfo{name, "number", std::move(range), {}, {}, {}, {}};
}
IDefineInfo string(const std::string &name, std::optional<StringList> options) {
    return IDefineInfo{name, "string", {}, std::move(options), {}, {}, {}};
}

// The name and the default hash show up in the expectations: warnings quote 'prog', and keys end
// in 7 unless a test passes another hash. Changing either breaks those literals.
IProgramInfo programWith(std::vector<IDefineInfo> defines, uint32_t hash = 7) {
    IShaderInfo shader;
    shader.name = "prog";
    shader.hash = hash;
    shader.defines = std::move(defines);
    IProgramInfo program;
    program.copyFrom(shader);
    // Layout works on the program's own copy of the defines, so it has to follow copyFrom.
    layoutProgramDefines(program);
    return program;
}

std::vector<IDefineInfo> booleans(int count) {
    std::vector<IDefineInfo> defines;
    for (int i = 0; i < count; ++i) defines.push_back(boolean("B" + std::to_string(i)));
    return defines;
}

// Returns a reference into the program, which has to outlive it. A missing name throws, so the
// test fails instead of reading another define's record.
const IDefineRecord &record(const IProgramInfo &program, const std::string &name) {
    for (const IDefineRecord &define : program.defines) {
        if (define.name == name) return define;
    }
    throw std::out_of_range(name);
}

// ---- layout ----------------------------------------------------------------------------------------------------

// Each define's width shows as the offset of the boolean after it.
TEST(DefineLayoutTest, WidthsByType) {
    const struct {
        const char *what;
        IDefineInfo define;
        // A field needs enough bits for the number of possible values, and at least one. The range
        // 0..4 holds 5 values and takes 3 bits, -2..5 holds 8 and also takes 3, and 5..5 holds a
        // single value but still takes 1.
        int32_t width;
        bool mapped;
    } cases[] = {
        {"boolean", boolean("X"), 1, true},
        {"number 0..3", number("X", std::vector<int32_t>{0, 3}), 2, true},
        {"number 0..4", number("X", std::vector<int32_t>{0, 4}), 3, true},
        {"number 5..5", number("X", std::vector<int32_t>{5, 5}), 1, true},
        {"number -2..5", number("X", std::vector<int32_t>{-2, 5}), 3, true},
        {"string of 3", string("X", StringList{"a", "b", "c"}), 2, true},
        {"string of 4", string("X", StringList{"a", "b", "c", "d"}), 2, true},
        {"string of 1", string("X", StringList{"a"}), 1, true},
        {"unknown type", IDefineInfo{"X", "float", {}, {}, {}, {}, {}}, 1, false},
    };
    for (const auto &c : cases) {
        // FIRST occupies bit 0 and moves X to offset 1; a 3-bit X then puts AFTER at 4. With X in
        // front, an offset merely left at zero would look right.
        const IProgramInfo program = programWith({boolean("FIRST"), c.define, boolean("AFTER")});
        SCOPED_TRACE(c.what);
        EXPECT_EQ(record(program, "FIRST").offset, 0);
        EXPECT_EQ(record(program, "X").offset, 1);
        EXPECT_EQ(record(program, "AFTER").offset, 1 + c.width);
        EXPECT_EQ(static_cast<bool>(record(program, "X").map), c.mapped);
        EXPECT_FALSE(program.uber);
    }
}

TEST(DefineLayoutTest, ThirtyOneBitsStayPlainThirtyTwoAreUber) {
    EXPECT_FALSE(programWith(booleans(31)).uber);
    EXPECT_TRUE(programWith(booleans(32)).uber);
    // Reaches the same limit with a field wider than one bit, which shows that bits are counted
    // and not defines: with LAST there are 31 defines, as many as in the first check, yet they
    // need 32 bits.
    std::vector<IDefineInfo> wide = booleans(29);
    wide.push_back(number("N", std::vector<int32_t>{0, 3}));
    EXPECT_FALSE(programWith(wide).uber) << "29 + 2 bits";
    wide.push_back(boolean("LAST"));
    EXPECT_TRUE(programWith(wide).uber) << "29 + 2 + 1 bits";
}

TEST(DefineLayoutTest, ConstantMacrosComeFromTheStatistics) {
    IShaderInfo shader;
    shader.name = "stats";
    shader.builtins.statistics = {{"QZ_EFFECT_MAX_BLOCKS", 12}};
    IProgramInfo program;
    // Old text is planted so that the exact comparison below fails if the macros are appended to
    // it or not written.
    program.constantMacros = "stale";
    program.copyFrom(shader);
    layoutProgramDefines(program);
    EXPECT_EQ(program.constantMacros, "#define QZ_EFFECT_MAX_BLOCKS 12\n");
}

// A number define without a [low, high] range or a string define without options would be laid out from entries
// that are not there: such defines are refused and take no bits.
TEST(DefineLayoutTest, DefinesThatCannotBeLaidOutAreRefusedWithAWarning) {
    const struct {
        const char *what;
        IDefineInfo define;
        const char *warning;
    } cases[] = {
        {"number without range", number("X", std::nullopt),
         "number define 'X' of program 'prog' has no range [low, high], ignored"},
        {"number with one bound", number("X", std::vector<int32_t>{3}),
         "number define 'X' of program 'prog' has no range [low, high], ignored"},
        {"number with an inverted range", number("X", std::vector<int32_t>{4, 1}),
         "number define 'X' of program 'prog' has no range [low, high], ignored"},
        {"string without options", string("X", std::nullopt),
         "string define 'X' of program 'prog' has no options, ignored"},
        {"string with no option", string("X", StringList{}),
         "string define 'X' of program 'prog' has no options, ignored"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        IProgramInfo program;
        const std::string log = gfx::test::captureLog([&] { program = programWith({c.define, boolean("AFTER")}); });
        EXPECT_THAT(log, HasSubstr(std::string("[WARN]: ") + c.warning + "\n"));
        ASSERT_EQ(program.defines.size(), 1U);
        EXPECT_EQ(program.defines[0].name, "AFTER");
        EXPECT_EQ(program.defines[0].offset, 0);
        EXPECT_EQ(makeVariantKey(program, {{"X", 2}, {"AFTER", true}}), "1|7");
        // Resolving goes by the program's records and not by the given values: the value for X
        // yields no macro, while AFTER appears although it was not given.
        const std::vector<IMacroInfo> macros = resolveDefineValues({{"X", 2}}, program.defines);
        ASSERT_EQ(macros.size(), 1U);
        EXPECT_EQ(macros[0].name, "AFTER");
    }
}

// ---- keys --------------------------------------------------------------------------------------------------------

TEST(VariantKeyTest, BitKeysAndUberKeys) {
    const IProgramInfo plain = programWith(booleans(6));
    // A plain key is the set bits in hexadecimal, a bar and the program's hash. B0, B1, B3 and B5
    // contribute 1 + 2 + 8 + 32 = 43, which is 2b; B2 is false and B4 is absent, so both stay 0.
    EXPECT_EQ(makeVariantKey(plain, {{"B0", true}, {"B1", 1}, {"B2", false}, {"B3", true}, {"B5", std::string("x")}}),
              "2b|7");
    EXPECT_EQ(makeVariantKey(plain, {}), "0|7");
    EXPECT_EQ(makeVariantKey(plain, {{"OTHER", true}}), "0|7") << "names the program lacks add nothing";

    std::vector<IDefineInfo> defines{boolean("B"), number("N", std::vector<int32_t>{0, 3})};
    for (const IDefineInfo &more : booleans(30)) defines.push_back(more);
    const IProgramInfo uber = programWith(defines);
    ASSERT_TRUE(uber.uber);
    // An uber key lists pairs instead of packing bits: 01 is place 0 with mapped value 1, 12 is
    // place 1 with mapped value 2, and the hash closes the key. With no defines given, the hash
    // stands alone.
    EXPECT_EQ(makeVariantKey(uber, {{"B", true}, {"N", 2}}), "01|12|7");
    EXPECT_EQ(makeVariantKey(uber, {}), "7");
    EXPECT_EQ(makeVariantKey(programWith(booleans(1), 0xFFFFFFFFU), {{"B0", true}}), "1|4294967295");
}

TEST(VariantKeyTest, ValueMapsByDefineType) {
    IProgramInfo program = programWith({boolean("B"), number("N", std::vector<int32_t>{1, 4}),
                                        string("S", StringList{"lo", "mid", "hi"})});
    const DefineValueMap &b = record(program, "B").map;
    const DefineValueMap &n = record(program, "N").map;
    const DefineValueMap &s = record(program, "S").map;
    EXPECT_EQ(b(MacroValue{7}), 1);
    EXPECT_EQ(b(MacroValue{0}), 0);
    EXPECT_EQ(b(MacroValue{std::string("false")}), 1) << "any string switches a boolean define on";
    EXPECT_EQ(b(MacroValue{}), 0);
    // A number maps to its distance from the low bound, here 3 - 1 = 2. Values of another kind
    // fall to 0, even the text "3", which is not parsed.
    EXPECT_EQ(n(MacroValue{3}), 2);
    EXPECT_EQ(n(MacroValue{true}), 0);
    EXPECT_EQ(n(MacroValue{std::string("3")}), 0);
    // A string maps to its position among the options, so reordering them changes the keys. An
    // integer is not taken as a position.
    EXPECT_EQ(s(MacroValue{std::string("hi")}), 2);
    EXPECT_EQ(s(MacroValue{2}), 0);
}

// A value outside its range or options stays inside the define's field, so it cannot land on the next define's
// bits; its text is the value the key stands for, so one key always means one shader text.
TEST(VariantKeyTest, ValuesOutsideTheirFieldStayInsideIt) {
    const IProgramInfo program =
        programWith({string("S", StringList{"a", "b", "c", "d"}), number("N", std::vector<int32_t>{0, 2}), boolean("B")});
    // The comparisons below rest on this layout: S fills bits 0 and 1, N bits 2 and 3, and B bit
    // 4.
    ASSERT_EQ(record(program, "N").offset, 2);
    ASSERT_EQ(record(program, "B").offset, 4);

    // Unmended, "nope" mapped to 4 and "set" bit 2, which is N's.
    EXPECT_NE(makeVariantKey(program, {{"S", std::string("nope")}}), makeVariantKey(program, {{"N", 1}}));
    EXPECT_EQ(makeVariantKey(program, {{"S", std::string("nope")}}), makeVariantKey(program, {{"S", std::string("a")}}));
    // 7 is brought down to the high bound 2, which shifted by 2 gives 8. Left as it is, 7 would
    // become 28 and set bit 4, the one B owns.
    EXPECT_NE(makeVariantKey(program, {{"N", 7}}), makeVariantKey(program, {{"B", true}}));
    EXPECT_EQ(makeVariantKey(program, {{"N", 7}}), makeVariantKey(program, {{"N", 2}}));
    EXPECT_EQ(makeVariantKey(program, {{"N", -3}}), makeVariantKey(program, {{"N", 0}}));

    std::vector<IMacroInfo> macros;
    const std::string log = gfx::test::captureLog(
        [&] { macros = resolveDefineValues({{"S", std::string("nope")}, {"N", 7}}, program.defines); });
    EXPECT_EQ(macros[0].value, "a");
    EXPECT_EQ(macros[1].value, "2");
    EXPECT_THAT(log, HasSubstr("[WARN]: define 'S' value 'nope' is not one of its options, 'a' used\n"));
    EXPECT_THAT(log, HasSubstr("[WARN]: define 'N' value '7' is outside its range [0, 2], 2 used\n"));
}

// ---- values and text --------------------------------------------------------------------------------------------

TEST(DefineValuesTest, AsBoolAndAsText) {
    EXPECT_TRUE(macroValueAsBool(MacroValue{std::string("true")}));
    EXPECT_FALSE(macroValueAsBool(MacroValue{std::string("false")}));
    // Text is judged as a word and not as a number: "1" counts as false, whereas a nonzero integer
    // such as -2 counts as true.
    EXPECT_FALSE(macroValueAsBool(MacroValue{std::string("1")}));
    EXPECT_TRUE(macroValueAsBool(MacroValue{-2}));
    EXPECT_FALSE(macroValueAsBool(MacroValue{}));
    EXPECT_EQ(macroValueAsText(MacroValue{-5}), "-5");
    EXPECT_EQ(macroValueAsText(MacroValue{true}), "1");
    EXPECT_EQ(macroValueAsText(MacroValue{false}), "0");
    EXPECT_EQ(macroValueAsText(MacroValue{std::string("x")}), "x");
    EXPECT_EQ(macroValueAsText(MacroValue{}), "");
}

TEST(DefineValuesTest, ResolvedTextAndDefaults) {
    const IProgramInfo program = programWith({boolean("B"), number("N", std::vector<int32_t>{-1, 4}),
                                              string("S", StringList{"x", "y"})});
    const struct {
        const char *what;
        MacroRecord defines;
        std::vector<IMacroInfo> expected;
    } cases[] = {
        {"all absent", {}, {{"B", "0", true}, {"N", "-1", true}, {"S", "x", true}}},
        {"given",
         {{"B", true}, {"N", 3}, {"S", std::string("y")}},
         {{"B", "1", false}, {"N", "3", false}, {"S", "y", false}}},
        {"boolean given the text 0", {{"B", std::string("0")}}, {{"B", "0", true}, {"N", "-1", true}, {"S", "x", true}}},
        {"boolean given false", {{"B", false}}, {{"B", "0", false}, {"N", "-1", true}, {"S", "x", true}}},
        {"integer 0", {{"N", 0}}, {{"B", "0", true}, {"N", "0", false}, {"S", "x", true}}},
    };
    // Absent defines fall back to 0 for a boolean, the low bound for a number and the first option
    // for a string. The flag tells absent from given, not whether the texts differ: a boolean
    // given as false is marked as given. The text 0 for a boolean is an exception and counts as
    // absent.
    for (const auto &c : cases) EXPECT_EQ(resolveDefineValues(c.defines, program.defines), c.expected) << c.what;

    // Rows are picked by index here and below, so a row inserted before 'given' or 'integer 0'
    // shifts these checks to the wrong data.
    const std::vector<IMacroInfo> given = resolveDefineValues(cases[1].defines, program.defines);
    EXPECT_EQ(makeDefineLines(given), "#define B 1\n#define N 3\n#define S y\n");
    EXPECT_EQ(makeInstanceName("prog", given), "prog|B1|N3|Sy");
    // Defaulted entries are left out of the name. N keeps its 0 because it was given.
    EXPECT_EQ(makeInstanceName("prog", resolveDefineValues(cases[4].defines, program.defines)), "prog|N0");
}

TEST(DefineValuesTest, UnknownTypeIsLoggedAndGetsMinusOne) {
    const IProgramInfo program = programWith({IDefineInfo{"F", "float", {}, {}, {}, {}, {}}});
    std::vector<IMacroInfo> macros;
    const std::string log = gfx::test::captureLog([&] { macros = resolveDefineValues({{"F", 2}}, program.defines); });
    ASSERT_EQ(macros.size(), 1U);
    EXPECT_EQ(macros[0].value, "-1");
    EXPECT_FALSE(macros[0].isDefault);
    EXPECT_THAT(log, HasSubstr("[WARN]: unknown define type 'float', name: F\n"));
    EXPECT_EQ(makeVariantKey(program, {{"F", 2}}), "0|7") << "no value map, no bits";
}

// ---- attributes ------------------------------------------------------------------------------------------------------

TEST(ActiveAttributesTest, SelectsByTheAttributesDefines) {
    EXPECT_TRUE(definesSatisfied({}, {}));
    // A name with ! asks that the define be absent, a plain name that its value reads as true. So
    // A given as false satisfies neither.
    EXPECT_TRUE(definesSatisfied({"!A"}, {}));
    EXPECT_FALSE(definesSatisfied({"!A"}, {{"A", false}})) << "present, even when false";
    EXPECT_TRUE(definesSatisfied({"A"}, {{"A", std::string("true")}}));
    EXPECT_FALSE(definesSatisfied({"A"}, {{"A", std::string("1")}}));
    EXPECT_FALSE(definesSatisfied({"A", "B"}, {{"A", true}}));

    IProgramInfo program = programWith({});
    program.attributes = {IAttributeInfo{"a_position", gfx::Format::RGB32F, false, 0, false, 0, {}},
                          IAttributeInfo{"a_color", gfx::Format::RGBA8, true, 0, false, 1, {"USE_COLOR"}},
                          IAttributeInfo{"a_uv", gfx::Format::RG32F, false, 0, false, 2, {"!NO_UV"}}};
    const std::vector<gfx::Attribute> device{{"a_position", gfx::Format::RGB32F, false, 0, false, 0},
                                             {"a_color", gfx::Format::RGBA8, true, 0, false, 1},
                                             {"a_uv", gfx::Format::RG32F, false, 0, false, 2}};
    const auto names = [&](const MacroRecord &defines) {
        std::vector<std::string> selected;
        for (const gfx::Attribute &attribute : selectActiveAttributes(program, device, defines)) {
            selected.push_back(attribute.name);
        }
        return selected;
    };
    EXPECT_EQ(names({}), (std::vector<std::string>{"a_position", "a_uv"}));
    EXPECT_EQ(names({{"USE_COLOR", true}, {"NO_UV", false}}), (std::vector<std::string>{"a_position", "a_color"}));
}

// ---- handles -------------------------------------------------------------------------------------------------------

TEST(HandleMapTest, MembersTexturesAndTheHandleFields) {
    using gfx::Type;
    IProgramInfo program = programWith({});
    program.blocks = {IBlockInfo{3, "Material", {{"tint", Type::FLOAT4, 2}, {"mat", Type::MAT4, 1}, {"last", Type::FLOAT4, 1}},
                                 gfx::ShaderStageFlagBit::FRAGMENT, {}},
                      IBlockInfo{4, "Other", {{"first", Type::FLOAT, 1}, {"tint", Type::FLOAT2, 1}},
                                 gfx::ShaderStageFlagBit::FRAGMENT, {}}};
    program.samplerTextures = {ISamplerTextureInfo{5, "mainTexture", Type::SAMPLER2D, 1, gfx::ShaderStageFlagBit::FRAGMENT, {}}};
    const HandleMap handles = buildHandleMap(program);

    // Offsets count scalar components, not bytes: tint is two FLOAT4, so mat starts at 8, and its
    // 16 components put last at 24.
    EXPECT_EQ(getOffsetFromHandle(handles.at("mat")), 8U);
    EXPECT_EQ(getOffsetFromHandle(handles.at("last")), 24U);
    EXPECT_EQ(getOffsetFromHandle(handles.at("first")), 0U) << "offsets restart in every block";
    EXPECT_EQ(handles.at("tint"), genHandle(Type::FLOAT2, 4, 1, 1)) << "the later block's member wins";
    // A handle packs four fields into 32 bits: the type from bit 26, the binding from bit 20, the
    // count from bit 12 and the offset in the low 12 bits.
    EXPECT_EQ(handles.at("mat"), (25U << 26) | (3U << 20) | (1U << 12) | 8U);
    EXPECT_EQ(handles.at("mainTexture"), (28U << 26) | (5U << 20) | (1U << 12));

    // Binding, count and offset are too large for their fields. 0x47 keeps 6 bits and becomes 7,
    // 0x1FF keeps 8 and 0x1ABC keeps 12; the excess is cut and does not spill into the
    // neighbouring field.
    const uint32_t handle = genHandle(Type::MAT4, 0x47, 0x1FF, 0x1ABC);
    EXPECT_EQ(getTypeFromHandle(handle), Type::MAT4);
    EXPECT_EQ(getBindingFromHandle(handle), 0x07U) << "fields keep their low bits";
    EXPECT_EQ(getCountFromHandle(handle), 0xFFU);
    EXPECT_EQ(getOffsetFromHandle(handle), 0xABCU);

    gfx::ShaderInfo info;
    // The overload for a device shader description has to give the same handles. The leading 1 in
    // both entries does not enter a handle; the 3 and the 5 after it are the bindings.
    info.blocks = {{1, 3, "Material", {{"tint", Type::FLOAT4, 2}, {"mat", Type::MAT4, 1}}, 1, 0}};
    info.samplerTextures = {{1, 5, "mainTexture", Type::SAMPLER_CUBE, 2, 0}};
    const HandleMap fromInfo = buildHandleMap(info);
    EXPECT_EQ(fromInfo.at("mat"), genHandle(Type::MAT4, 3, 1, 8));
    EXPECT_EQ(fromInfo.at("mainTexture"), genHandle(Type::SAMPLER_CUBE, 5, 2, 0));
}

} // namespace
} // namespace qz
