/*
 * Checks that effect records start out unset, list their fields under the expected names, and
 * convert to and from pass and device states. Two helper templates walk a record through
 * forEachField, so the tables tested by name also drive the checks on optional fields.
 * fullBlendState feeds everyStateSet, whose result serves as both input and expected value in the
 * copy and override tests. The device tests assign partly set records to states holding
 * non-default values, so a field written by mistake shows up. Tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/EffectRecords.h"

namespace qz::test {
namespace {

// Names are collected in the order in which forEachField visits the table, so comparing the result
// with a list checks the order as well as the spelling.
template <typename R>
std::vector<std::string> fieldNames() {
    std::vector<std::string> names;
    forEachField<R>([&](const auto &field) { names.emplace_back(field.name); });
    return names;
}

// Every optional field of the record is set, or every one is unset.
template <typename R>
void expectOptionalsSet(const R &record, bool set) {
    forEachField<R>([&](const auto &field) {
        // The decltype of this expression is a reference to a const member, so isOptionalField has
        // to see through both. If it answered false for such a type, the body would be dropped and
        // the check would pass without looking at anything. Plain fields must be dropped at
        // compile time, since they need not have a has_value().
        if constexpr (isOptionalField<decltype(record.*field.member)>) {
            EXPECT_EQ((record.*field.member).has_value(), set) << field.name;
        }
    });
}
template <typename R>
void expectNothingSet(const R &record) {
    expectOptionalsSet(record, false);
}

// A blend state with every field set, and a target different from the device's default.
BlendStateInfo fullBlendState() {
    // The colour factors differ from the alpha ones, and the four channels of blendColor differ
    // from each other, so a copy that mixes up two of them does not compare equal. isA2C is set to
    // false on purpose: a set false must travel like any other value and not be taken for unset.
    BlendTargetInfo target;
    target.blend = true;
    target.blendSrc = gfx::BlendFactor::SRC_ALPHA;
    target.blendDst = gfx::BlendFactor::ONE_MINUS_SRC_ALPHA;
    target.blendEq = gfx::BlendOp::SUB;
    target.blendSrcAlpha = gfx::BlendFactor::DST_ALPHA;
    target.blendDstAlpha = gfx::BlendFactor::ONE;
    target.blendAlphaEq = gfx::BlendOp::MAX;
    target.blendColorMask = gfx::ColorMask::R;
    BlendStateInfo state;
    state.isA2C = false;
    state.isIndepend = true;
    state.blendColor = gfx::Color{0.25F, 0.5F, 0.75F, 1.F};
    state.targets = BlendTargetInfoList{target};
    return state;
}

// Sets all ten fields listed for IPassStates in the field table test. A field added to the record
// should be set here too, or the copy and override tests compare it unset on both sides and notice
// nothing.
IPassStates everyStateSet() {
    IPassStates states;
    states.priority = 7;
    states.primitive = gfx::PrimitiveMode::LINE_STRIP;
    states.stage = 2;
    // The optional has to be given a record before a member can be written through the arrow,
    // because dereferencing an empty optional is undefined. Only cullMode is then set, so the
    // nested record is itself partly unset.
    states.rasterizerState = RasterizerStateInfo{};
    states.rasterizerState->cullMode = gfx::CullMode::FRONT;
    states.depthStencilState = DepthStencilStateInfo{};
    states.depthStencilState->depthWrite = false;
    states.blendState = fullBlendState();
    states.dynamicStates = gfx::DynamicStateFlagBit::LINE_WIDTH;
    states.phase = "shadow-caster";
    states.pass = "forward";
    states.subpass = "sub";
    return states;
}

TEST(EffectRecords, DefaultsLeaveEveryOptionalUnsetAndIdsUnresolved) {
    expectNothingSet(RasterizerStateInfo{});
    expectNothingSet(DepthStencilStateInfo{});
    expectNothingSet(BlendTargetInfo{});
    expectNothingSet(BlendStateInfo{});
    expectNothingSet(IPassStates{});
    expectNothingSet(IPropertyInfo{});
    expectNothingSet(ITechniqueInfo{});

    // The index starts at 0, while the three ids start at the largest uint32_t, which keeps an id
    // nobody has filled in distinct from id 0.
    const IPassInfoFull pass;
    expectNothingSet(pass);
    EXPECT_EQ(pass.passIndex, 0);
    EXPECT_EQ(pass.subpassID, 0xFFFFFFFFU);
    EXPECT_EQ(pass.passID, 0xFFFFFFFFU);
    EXPECT_EQ(pass.phaseID, 0xFFFFFFFFU);
    EXPECT_TRUE(pass.program.empty());
    EXPECT_TRUE(pass.defines.empty());

    const IShaderInfo shader;
    EXPECT_EQ(shader.hash, 0xFFFFFFFFU);
    // Walks pointers to the three members, so the same checks run on the shader's own sources
    // without copying them. The compute text is optional, unlike vert and frag, which are merely
    // empty.
    for (const IShaderSource *source : {&shader.glsl1, &shader.glsl3, &shader.glsl4}) {
        EXPECT_TRUE(source->vert.empty() && source->frag.empty());
        EXPECT_FALSE(source->compute.has_value());
    }
    EXPECT_TRUE(shader.builtins.globals.blocks.empty() && shader.builtins.statistics.empty());
    EXPECT_EQ(IPropertyInfo{}.type, 0);

    EXPECT_EQ(IBlockInfo{}.binding, 0xFFFFFFFFU);
    EXPECT_EQ(IBufferInfo{}.binding, 0xFFFFFFFFU);
    EXPECT_EQ(IImageInfo{}.binding, 0xFFFFFFFFU);
    EXPECT_EQ(ISamplerTextureInfo{}.binding, 0xFFFFFFFFU);
    // For these three records the set starts at 0 although the binding starts at 0xFFFFFFFF, so a
    // default set alone does not show that a slot is unassigned.
    for (uint32_t set : {ISamplerInfo{}.set, ITextureInfo{}.set, IInputAttachmentInfo{}.set}) EXPECT_EQ(set, 0U);
    for (uint32_t binding : {ISamplerInfo{}.binding, ITextureInfo{}.binding, IInputAttachmentInfo{}.binding}) {
        EXPECT_EQ(binding, 0xFFFFFFFFU);
    }
}

// What the scripts read, in their order: the keyword member is "switch"; the two layout ids they do not see are
// not fields; lists made of shared parts keep the order.
TEST(EffectRecords, PassFieldTablesNameWhatTheScriptsRead) {
    // Kept as a separate list because it is also the head of the full pass list: ten state names
    // followed by nine of the pass's own make nineteen. Whole vectors are compared, so a missing,
    // extra or moved name fails.
    const std::vector<std::string> states{"priority", "primitive",     "stage", "rasterizerState",
                                          "depthStencilState", "blendState", "dynamicStates", "phase",
                                          "pass",     "subpass"};
    EXPECT_EQ(fieldNames<IPassStates>(), states);
    std::vector<std::string> full = states;
    // subpassID is listed, but passID and phaseID are absent although the record has both. Adding
    // either to the table would fail this comparison.
    for (const char *own : {"program", "embeddedMacros", "propertyIndex", "switch", "properties", "passIndex",
                            "subpassID", "defines", "stateOverrides"}) {
        full.emplace_back(own);
    }
    EXPECT_EQ(fieldNames<IPassInfoFull>(), full);

    EXPECT_EQ(fieldNames<IShaderInfo>(),
              (std::vector<std::string>{"name", "hash", "glsl4", "glsl3", "glsl1", "builtins", "defines", "attributes",
                                        "blocks", "samplerTextures", "samplers", "textures", "buffers", "images",
                                        "subpassInputs", "descriptors"}));
    EXPECT_EQ(fieldNames<ITextureInfo>(),
              (std::vector<std::string>{"set", "binding", "name", "type", "count", "stageFlags"}));
}

TEST(EffectRecords, ConstructorsBetweenStatesAndPassCopyEveryStateButThePass) {
    const IPassStates states = everyStateSet();
    const IPassInfoFull pass(states);
    IPassStates expected = states;
    // The source has its pass set to "forward", and that is the one field expected to be lost on
    // the way. Resetting it in the copy leaves the other nine to be compared in one go.
    expected.pass.reset();
    EXPECT_EQ(IPassStates(pass), expected) << "the pass's state fields, read back";
    EXPECT_FALSE(pass.pass.has_value());
    EXPECT_EQ(pass.subpassID, 0xFFFFFFFFU);
    EXPECT_EQ(pass.phaseID, 0xFFFFFFFFU);
    EXPECT_TRUE(pass.program.empty());

    // The round trip above loses the pass on its first leg, so it says nothing about the second.
    // Here the full pass does hold one, and the conversion back must drop it by itself; the phase
    // shows that the other states were still copied.
    IPassInfoFull withPass;
    withPass.pass = "forward";
    withPass.phase = "default";
    const IPassStates fromPass(withPass);
    EXPECT_EQ(fromPass.phase, "default");
    EXPECT_FALSE(fromPass.pass.has_value());

    // Unset fields stay unset: a constructor carries each field's state, not a value for it.
    IPassStates onlyPriority;
    onlyPriority.priority = 3;
    // The braces around onlyPriority matter: with parentheses in their place the line would
    // declare a function named roundTrip instead of an object.
    IPassStates roundTrip(IPassInfoFull{onlyPriority});
    EXPECT_EQ(roundTrip, onlyPriority);
}

TEST(EffectRecords, OverridesTakeTheSetStatesWholeAndNeverThePass) {
    IPassStates target = everyStateSet();
    // Covers four situations at once: a plain value that replaces 7 with 1, a nested record, the
    // pass, which must be left alone, and program, which has no counterpart in IPassStates.
    IPassInfoFull pass;
    pass.priority = 1;
    pass.pass = "deferred";
    pass.blendState = BlendStateInfo{};
    pass.blendState->isA2C = true;
    pass.program = "not a state";
    target.overrides(pass);

    // Built afresh instead of copied from target, so it still holds the values from before the
    // override. The fields the pass left unset must match it unchanged.
    IPassStates expected = everyStateSet();
    expected.priority = 1;
    expected.blendState = pass.blendState; // replaced whole: the other three blend fields are now unset
    EXPECT_EQ(target, expected);
    EXPECT_FALSE(target.blendState->isIndepend.has_value());
    EXPECT_FALSE(target.blendState->blendColor.has_value());
    EXPECT_FALSE(target.blendState->targets.has_value());
    EXPECT_EQ(target.pass, "forward");

    IPassStates untouched = everyStateSet();
    untouched.overrides(IPassInfoFull{});
    EXPECT_EQ(untouched, everyStateSet()) << "an unset field overrides nothing";
}

TEST(EffectRecords, BlendStateWritesOnlyItsSetFieldsIntoTheDeviceState) {
    // Differs from a default target in three fields. A target that was kept can therefore be told
    // from one that was newly created when the list changes size.
    gfx::BlendTarget customised;
    customised.blend = 1;
    customised.blendSrc = gfx::BlendFactor::SRC_COLOR;
    customised.blendColorMask = gfx::ColorMask::G;
    gfx::BlendState device;
    device.isIndepend = 1;
    device.blendColor = gfx::Color{1.F, 1.F, 1.F, 1.F};
    // Three targets leave room to test in both directions, with lists of one and of five.
    device.targets = {customised, customised, customised};

    BlendTargetInfo partial;
    partial.blendDst = gfx::BlendFactor::DST_COLOR;
    // The device target has blend 1, so this false must be written as 0. Code that tested the
    // value instead of whether it is set would leave the 1 in place.
    partial.blend = false;

    struct Case {
        const char *name;
        BlendStateInfo info;
        gfx::BlendState expected;
    };
    // Each expected state starts as a copy of the device state and then gets only the changes its
    // case is about, so the comparison also covers the fields that must stay as they were.
    std::vector<Case> cases;
    {
        Case c{"only isA2C", {}, device};
        c.info.isA2C = true;
        c.expected.isA2C = 1;
        cases.push_back(c);
    }
    {
        // Going from three targets to one keeps the first device target, not a fresh one: its
        // SRC_COLOR factor and G mask survive, while blendDst becomes DST_COLOR and blend becomes
        // 0.
        Case c{"targets shrink; set target fields over the device's", {}, device};
        c.info.targets = BlendTargetInfoList{partial};
        c.expected.targets = {customised};
        c.expected.targets[0].blendDst = gfx::BlendFactor::DST_COLOR;
        c.expected.targets[0].blend = 0;
        cases.push_back(c);
    }
    {
        Case c{"targets grow with default device targets", {}, device};
        // Five entries with nothing set. The first three device targets are kept as they are, and
        // entries 3 and 4 have no device target to start from, so they take the defaults.
        c.info.targets = BlendTargetInfoList(5);
        c.expected.targets = {customised, customised, customised, gfx::BlendTarget{}, gfx::BlendTarget{}};
        cases.push_back(c);
    }
    {
        Case c{"set empty targets empty the list", {}, device};
        // A set but empty list differs from an unset one: this one clears the three targets,
        // whereas the first case, with targets unset, keeps them.
        c.info.targets = BlendTargetInfoList{};
        c.expected.targets.clear();
        cases.push_back(c);
    }
    {
        Case c{"flags and colour", {}, device};
        c.info.isIndepend = false;
        c.info.blendColor = gfx::Color{0.F, 0.5F, 0.F, 0.5F};
        c.expected.isIndepend = 0;
        c.expected.blendColor = gfx::Color{0.F, 0.5F, 0.F, 0.5F};
        cases.push_back(c);
    }
    // Compares the eight fields one by one. A field added to gfx::BlendTarget has to be added here
    // as well, or differences in it go unseen.
    const auto sameTarget = [](const gfx::BlendTarget &a, const gfx::BlendTarget &b) {
        return a.blend == b.blend && a.blendSrc == b.blendSrc && a.blendDst == b.blendDst && a.blendEq == b.blendEq &&
               a.blendSrcAlpha == b.blendSrcAlpha && a.blendDstAlpha == b.blendDstAlpha &&
               a.blendAlphaEq == b.blendAlphaEq && a.blendColorMask == b.blendColorMask;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The assignment changes the state in place, so each case needs its own copy.
        gfx::BlendState state = device;
        c.info.assignToGFXBlendState(state);
        EXPECT_EQ(state.isA2C, c.expected.isA2C);
        EXPECT_EQ(state.isIndepend, c.expected.isIndepend);
        EXPECT_EQ(state.blendColor, c.expected.blendColor);
        // Has to be an ASSERT: the loop below indexes both lists by the size of the first and
        // would read past the end of a shorter expected list.
        ASSERT_EQ(state.targets.size(), c.expected.targets.size());
        for (size_t i = 0; i < state.targets.size(); ++i) {
            EXPECT_TRUE(sameTarget(state.targets[i], c.expected.targets[i])) << i;
        }
    }
}

TEST(EffectRecords, BlendStateFromTheDeviceSetsEveryFieldAndKeepsTargetsWhenItHasNone) {
    gfx::BlendState device;
    // The device keeps its flags as integers. Values 3 and 2 check that any nonzero number reads
    // as true, not just 1.
    device.isA2C = 3;
    // A default device state already has one target, so index 0 is valid here and the push_back
    // below makes two.
    device.targets[0].blend = 2;
    device.targets[0].blendEq = gfx::BlendOp::REV_SUB;
    device.targets.push_back(gfx::BlendTarget{});

    BlendStateInfo info;
    info.fromGFXBlendState(device);
    EXPECT_EQ(info.isA2C, true);
    EXPECT_EQ(info.isIndepend, false);
    EXPECT_EQ(info.blendColor, gfx::Color{});
    ASSERT_TRUE(info.targets.has_value());
    ASSERT_EQ(info.targets->size(), 2U);
    const BlendTargetInfo &first = (*info.targets)[0];
    EXPECT_EQ(first.blend, true);
    EXPECT_EQ(first.blendEq, gfx::BlendOp::REV_SUB);
    EXPECT_EQ(first.blendSrc, gfx::BlendFactor::ONE);
    EXPECT_EQ(first.blendColorMask, gfx::ColorMask::ALL);
    // The second target holds nothing but defaults, yet its fields must come back set: reading
    // from the device records the value even where it is the default.
    expectOptionalsSet((*info.targets)[1], true);

    gfx::BlendState none = device;
    none.targets.clear();
    // With no device targets the info's list is left as it was: unset stays unset, and a list of
    // three stays three. The flags and the colour are still read, so the call does not stop early.
    for (const bool targetsSetBefore : {false, true}) {
        BlendStateInfo kept;
        if (targetsSetBefore) kept.targets = BlendTargetInfoList(3);
        kept.fromGFXBlendState(none);
        EXPECT_EQ(kept.targets.has_value(), targetsSetBefore);
        if (targetsSetBefore) {
            EXPECT_EQ(kept.targets->size(), 3U);
        }
        EXPECT_EQ(kept.isA2C, true);
        EXPECT_TRUE(kept.isIndepend.has_value() && kept.blendColor.has_value());
    }
}

TEST(EffectRecords, RasterizerAndDepthStencilInfosExchangeWithTheDeviceStates) {
    RasterizerStateInfo rasterizer;
    rasterizer.fromGFXRasterizerState(gfx::RasterizerState{});
    // An unset optional is unequal to any value, so each of these comparisons also proves that the
    // field was set. The check at the end covers the fields not named here.
    EXPECT_EQ(rasterizer.isDiscard, false);
    EXPECT_EQ(rasterizer.isFrontFaceCCW, true);
    EXPECT_EQ(rasterizer.isDepthClip, true);
    EXPECT_EQ(rasterizer.cullMode, gfx::CullMode::BACK);
    EXPECT_EQ(rasterizer.polygonMode, gfx::PolygonMode::FILL);
    EXPECT_EQ(rasterizer.lineWidth, 1.F);
    EXPECT_EQ(rasterizer.depthBiasSlop, 0.F);
    expectOptionalsSet(rasterizer, true);

    RasterizerStateInfo partialRasterizer;
    partialRasterizer.isDiscard = true;
    partialRasterizer.cullMode = gfx::CullMode::NONE;
    gfx::RasterizerState rasterizerState;
    // The default width is 1, so finding 3 afterwards shows that the unset lineWidth was skipped
    // and not reset to its default.
    rasterizerState.lineWidth = 3.F;
    partialRasterizer.assignToGFXRasterizerState(rasterizerState);
    EXPECT_EQ(rasterizerState.isDiscard, 1U);
    EXPECT_EQ(rasterizerState.cullMode, gfx::CullMode::NONE);
    EXPECT_EQ(rasterizerState.lineWidth, 3.F);
    EXPECT_EQ(rasterizerState.isFrontFaceCCW, 1U);

    DepthStencilStateInfo depthStencil;
    depthStencil.fromGFXDepthStencilState(gfx::DepthStencilState{});
    EXPECT_EQ(depthStencil.depthTest, true);
    EXPECT_EQ(depthStencil.stencilTestBack, false);
    EXPECT_EQ(depthStencil.depthFunc, gfx::ComparisonFunc::LESS);
    EXPECT_EQ(depthStencil.stencilFuncFront, gfx::ComparisonFunc::ALWAYS);
    EXPECT_EQ(depthStencil.stencilReadMaskBack, 0xFFFFFFFFU);
    EXPECT_EQ(depthStencil.stencilRefFront, 1U);
    expectOptionalsSet(depthStencil, true);

    DepthStencilStateInfo partialDepth;
    partialDepth.depthWrite = false;
    partialDepth.stencilRefBack = 9;
    gfx::DepthStencilState depthState;
    // GREATER plays the same part as the line width above, since the default is LESS. depthTest,
    // left at its default of 1, must also survive.
    depthState.depthFunc = gfx::ComparisonFunc::GREATER;
    partialDepth.assignToGFXDepthStencilState(depthState);
    EXPECT_EQ(depthState.depthWrite, 0U);
    EXPECT_EQ(depthState.stencilRefBack, 9U);
    EXPECT_EQ(depthState.depthFunc, gfx::ComparisonFunc::GREATER);
    EXPECT_EQ(depthState.depthTest, 1U);
}

TEST(EffectRecords, ShaderSourcesByExactVersionName) {
    IShaderInfo shader;
    shader.glsl3.vert = "void main() {}";
    // Expected values are addresses of the shader's own members, so getSource has to return the
    // member itself and not a copy. glsl1 and glsl4 are found although their text is empty: only
    // the name decides. Wrong case, an empty name, an unknown version and a trailing space each
    // give null.
    const struct {
        const char *version;
        const IShaderSource *expected;
    } cases[] = {{"glsl1", &shader.glsl1}, {"glsl3", &shader.glsl3}, {"glsl4", &shader.glsl4},
                 {"GLSL3", nullptr},       {"", nullptr},           {"glsl2", nullptr},
                 {"glsl3 ", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(shader.getSource(c.version), c.expected);
        // Asks again through a const reference, which must yield the same address.
        EXPECT_EQ(static_cast<const IShaderInfo &>(shader).getSource(c.version), c.expected);
    }
}

} // namespace
} // namespace qz::test
