// The built-in blocks and sampler-textures against their tables: names, sets, bindings, descriptors, member layouts
// and sizes; the joint capacity and skinning block of a device; the float render-format test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/Formats.h"
#include "renderer/gfx-device/GfxTestSupport.h"

namespace qz::pipeline {
namespace {

using gfx::DescriptorType;
using gfx::ShaderStageFlagBit;

// One expected row beside what the record declares. The first six fields come from the table; the
// rest are read from the record, so a mismatch shows which of its constants, layout or descriptor
// disagrees. QZ_BLOCK_ROW_ fills the struct by position, so reordering fields here means
// reordering the macro too.
struct BlockRow {
    const char *name;
    uint32_t set;
    uint32_t binding;
    DescriptorType type;
    // Raw stage bits, compared after a cast of the descriptor's flags: 49 is 32 + 16 + 1, and 63
    // sets all six low bits.
    uint32_t stages;
    uint32_t size;
    // Points at the record's own static data; the row owns neither this nor the layout.
    const gfx::DescriptorSetLayoutBinding *descriptor;
    const gfx::UniformBlock *layout;
    uint32_t declaredSize; // the record's SIZE
    // Counted in 4-byte floats, unlike the sizes, which are in bytes: QZGlobal's 80 bytes make a
    // count of 20.
    uint32_t declaredCount;
    const char *declaredName;
    uint32_t declaredBinding;
};

// The type argument is pasted after DescriptorType::, so rows give the bare enumerator. Everything
// after the size is taken from Record, which must therefore offer all six of these static members.
#define QZ_BLOCK_ROW_(Record, name, set, binding, type, stages, size) \
    BlockRow{name, set, binding, DescriptorType::type, stages, size, &Record::DESCRIPTOR, &Record::LAYOUT, \
             Record::SIZE, Record::COUNT, Record::NAME, Record::BINDING}

// Adds type size times array count for each member, with no padding between them. Comparing the
// result with a block's size therefore also proves that the members are packed without gaps; an
// empty block gives 0.
uint32_t sumOfMembers(const gfx::UniformBlock &block) {
    uint32_t size = 0;
    for (const gfx::Uniform &member : block.members) size += gfx::getTypeSize(member.type) * member.count;
    return size;
}

TEST(BuiltinBlocksTest, EveryFixedBlockMatchesItsTable) {
    // A binding doesn't identify a block by itself: UBOLocal, UBOLocalBatched and UBOWorldBound
    // all sit at set 2, binding 0, with different sizes.
    const BlockRow rows[] = {
        QZ_BLOCK_ROW_(UBOGlobal, "QZGlobal", 0, 0, UNIFORM_BUFFER, 63, 80),
        QZ_BLOCK_ROW_(UBOCamera, "QZCamera", 0, 1, DYNAMIC_UNIFORM_BUFFER, 63, 592),
        QZ_BLOCK_ROW_(UBOShadow, "QZShadow", 0, 2, UNIFORM_BUFFER, 63, 256),
        QZ_BLOCK_ROW_(UBOCSM, "QZCSM", 0, 3, UNIFORM_BUFFER, 16, 656),
        QZ_BLOCK_ROW_(UBOLocal, "QZLocal", 2, 0, UNIFORM_BUFFER, 49, 224),
        QZ_BLOCK_ROW_(UBOLocalBatched, "QZLocalBatched", 2, 0, UNIFORM_BUFFER, 1, 640),
        QZ_BLOCK_ROW_(UBOWorldBound, "QZWorldBound", 2, 0, UNIFORM_BUFFER, 49, 32),
        QZ_BLOCK_ROW_(UBOForwardLight, "QZForwardLight", 2, 1, DYNAMIC_UNIFORM_BUFFER, 16, 80),
        QZ_BLOCK_ROW_(UBOSkinningAnimation, "QZSkinningAnimation", 2, 2, UNIFORM_BUFFER, 1, 16),
        QZ_BLOCK_ROW_(UBOSkinningTexture, "QZSkinningTexture", 2, 3, UNIFORM_BUFFER, 1, 16),
        QZ_BLOCK_ROW_(UBOMorph, "QZMorph", 2, 4, UNIFORM_BUFFER, 1, 256),
        QZ_BLOCK_ROW_(UBOUILocal, "QZUILocal", 2, 5, DYNAMIC_UNIFORM_BUFFER, 1, 16),
        QZ_BLOCK_ROW_(UBOSH, "QZSH", 2, 6, UNIFORM_BUFFER, 16, 112),
    };
    for (const BlockRow &row : rows) {
        // The checks in this loop are EXPECTs, so one bad row doesn't hide the next; the trace
        // adds the block's name to each failure.
        SCOPED_TRACE(row.name);
        // Wrapped in a string so that the characters are compared and not the two pointers.
        EXPECT_EQ(std::string(row.declaredName), row.name);
        EXPECT_EQ(row.declaredBinding, row.binding);
        EXPECT_EQ(row.declaredSize, row.size);
        EXPECT_EQ(row.declaredCount * 4, row.size);

        const gfx::UniformBlock &layout = *row.layout;
        EXPECT_EQ(layout.set, row.set);
        EXPECT_EQ(layout.binding, row.binding);
        EXPECT_EQ(layout.name, row.name);
        EXPECT_EQ(layout.count, 1U);
        EXPECT_EQ(layout.flattened, 0U);
        EXPECT_EQ(sumOfMembers(layout), row.size) << "the size is the sum of the members";

        // The descriptor repeats the layout's binding, so both are held to the same table value;
        // the set is checked on the layout alone.
        const gfx::DescriptorSetLayoutBinding &descriptor = *row.descriptor;
        EXPECT_EQ(descriptor.binding, row.binding);
        EXPECT_EQ(descriptor.descriptorType, row.type);
        EXPECT_EQ(descriptor.count, 1U);
        EXPECT_EQ(static_cast<uint32_t>(descriptor.stageFlags), row.stages);
        // QZUILocal is the one block expected to carry an access value of 1; the other rows expect
        // 0.
        EXPECT_EQ(static_cast<uint32_t>(descriptor.access), std::string(row.name) == "QZUILocal" ? 1U : 0U);
        EXPECT_EQ(descriptor.viewDimension, gfx::ViewDimension::UNKNOWN);
        EXPECT_EQ(static_cast<uint32_t>(descriptor.sampleType), 0U);
        EXPECT_EQ(descriptor.format, gfx::Format::UNKNOWN);
        EXPECT_TRUE(descriptor.immutableSamplers.empty());
    }
}

TEST(BuiltinBlocksTest, LocalBlockKeepsBothMembersOfTheSameName) {
    const std::vector<gfx::Uniform> &members = UBOLocal::LAYOUT.members;
    // Must stop the test on failure, because the next lines index members 6 and 7 directly.
    ASSERT_EQ(members.size(), 8U);
    EXPECT_EQ(members[6].name, "qz_reflectionProbeBlendData1");
    EXPECT_EQ(members[7].name, "qz_reflectionProbeBlendData1");
    // With equal names, only the offsets tell the two members apart. They are four floats apart,
    // and the second ends the block: (52 + 4) * 4 = 224 bytes.
    EXPECT_EQ(UBOLocal::REFLECTION_PROBE_BLEND_DATA1_OFFSET, 48U);
    EXPECT_EQ(UBOLocal::REFLECTION_PROBE_BLEND_DATA2_OFFSET, 52U);
    EXPECT_EQ(UBOLocal::SIZE, 224U);
}

// Offsets in floats, where writers index a block's float buffer.
TEST(BuiltinBlocksTest, MemberOffsetsFollowTheMembersWithoutGaps) {
    // Multiply by 4 to get bytes. The last member of a block can be checked against its size:
    // qz_csmSplitsInfo starts at float 160, byte 640, which leaves 16 of QZCSM's 656 bytes.
    // Likewise qz_matCSMViewProj spans floats 64 to 128, room for four 4x4 matrices.
    const struct {
        // Only labels a failure; the comparison uses the two numbers.
        const char *member;
        uint32_t offset;
        uint32_t expected;
    } cases[] = {
        {"qz_debug_view_mode", UBOGlobal::DEBUG_VIEW_MODE_OFFSET, 16},
        {"qz_matViewProjInv", UBOCamera::MAT_VIEW_PROJ_INV_OFFSET, 80},
        {"qz_cameraPos", UBOCamera::CAMERA_POS_OFFSET, 96},
        {"qz_fogColor", UBOCamera::GLOBAL_FOG_COLOR_OFFSET, 128},
        {"qz_viewPort", UBOCamera::VIEW_PORT_OFFSET, 144},
        {"qz_shadowInvProjDepthInfo", UBOShadow::SHADOW_INV_PROJ_DEPTH_INFO_OFFSET, 32},
        {"qz_planarNDInfo", UBOShadow::PLANAR_NORMAL_DISTANCE_INFO_OFFSET, 60},
        {"qz_csmAtlas", UBOCSM::CSM_ATLAS_OFFSET, 48},
        {"qz_matCSMViewProj", UBOCSM::MAT_CSM_VIEW_PROJ_OFFSET, 64},
        {"qz_csmProjDepthInfo", UBOCSM::CSM_PROJ_DEPTH_INFO_OFFSET, 128},
        {"qz_csmSplitsInfo", UBOCSM::CSM_SPLITS_INFO_OFFSET, 160},
        {"qz_lightBoundingSizeVS", UBOForwardLight::LIGHT_BOUNDING_SIZE_VS_OFFSET, 16},
        {"qz_displacementTextureInfo", UBOMorph::DISPLACEMENT_TEXTURE_INFO_OFFSET, 60},
        {"qz_sh_quadratic_a", UBOSH::SH_QUADRATIC_A_OFFSET, 24},
        {"qz_worldBoundHalfExtents", UBOWorldBound::WORLD_BOUND_HALF_EXTENTS_OFFSET, 4},
    };
    for (const auto &c : cases) EXPECT_EQ(c.offset, c.expected) << c.member;
}

TEST(BuiltinSamplerTexturesTest, EverySamplerTextureMatchesItsTable) {
    struct Row {
        const char *name;
        uint32_t set;
        uint32_t binding;
        // The shader-side type, held by the layout. The descriptor's own type is SAMPLER_TEXTURE
        // for every row, whether 2D or cube.
        gfx::Type type;
        uint32_t stages;
        const gfx::DescriptorSetLayoutBinding *descriptor;
        const gfx::UniformSamplerTexture *layout;
    };
    using gfx::Type;
#define QZ_SAMPLER_ROW_(Record, name, set, binding, type, stages) \
    Row{name, set, binding, Type::type, stages, &Record::DESCRIPTOR, &Record::LAYOUT}
    // Samplers continue the numbering of the blocks in their set: set 0 has blocks at 0 to 3 and
    // samplers from 4, set 2 has blocks at 0 to 6 and samplers from 7. The two joint textures
    // share binding 7.
    const Row rows[] = {
        QZ_SAMPLER_ROW_(SHADOWMAP, "qz_shadowMap", 0, 4, SAMPLER2D, 16),
        QZ_SAMPLER_ROW_(ENVIRONMENT, "qz_environment", 0, 5, SAMPLER_CUBE, 16),
        QZ_SAMPLER_ROW_(SPOTSHADOWMAP, "qz_spotShadowMap", 0, 6, SAMPLER2D, 16),
        QZ_SAMPLER_ROW_(DIFFUSEMAP, "qz_diffuseMap", 0, 7, SAMPLER_CUBE, 16),
        QZ_SAMPLER_ROW_(JOINTTEXTURE, "qz_jointTexture", 2, 7, SAMPLER2D, 1),
        QZ_SAMPLER_ROW_(REALTIMEJOINTTEXTURE, "qz_realtimeJoint", 2, 7, SAMPLER2D, 1),
        QZ_SAMPLER_ROW_(POSITIONMORPH, "qz_PositionDisplacements", 2, 8, SAMPLER2D, 1),
        QZ_SAMPLER_ROW_(NORMALMORPH, "qz_NormalDisplacements", 2, 9, SAMPLER2D, 1),
        QZ_SAMPLER_ROW_(TANGENTMORPH, "qz_TangentDisplacements", 2, 10, SAMPLER2D, 1),
        QZ_SAMPLER_ROW_(LIGHTMAPTEXTURE, "qz_lightingMap", 2, 11, SAMPLER2D, 16),
        QZ_SAMPLER_ROW_(SPRITETEXTURE, "qz_spriteTexture", 2, 12, SAMPLER2D, 16),
        QZ_SAMPLER_ROW_(REFLECTIONPROBECUBEMAP, "qz_reflectionProbeCubemap", 2, 13, SAMPLER_CUBE, 16),
        QZ_SAMPLER_ROW_(REFLECTIONPROBEPLANARMAP, "qz_reflectionProbePlanarMap", 2, 14, SAMPLER2D, 16),
        QZ_SAMPLER_ROW_(REFLECTIONPROBEDATAMAP, "qz_reflectionProbeDataMap", 2, 15, SAMPLER2D, 16),
    };
#undef QZ_SAMPLER_ROW_
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.layout->set, row.set);
        EXPECT_EQ(row.layout->binding, row.binding);
        EXPECT_EQ(row.layout->name, row.name);
        EXPECT_EQ(row.layout->type, row.type);
        EXPECT_EQ(row.layout->count, 1U);
        EXPECT_EQ(row.descriptor->binding, row.binding);
        EXPECT_EQ(row.descriptor->descriptorType, DescriptorType::SAMPLER_TEXTURE);
        EXPECT_EQ(row.descriptor->count, 1U);
        EXPECT_EQ(static_cast<uint32_t>(row.descriptor->stageFlags), row.stages);
        EXPECT_EQ(static_cast<uint32_t>(row.descriptor->access), 0U);
    }
}

// No built-in belongs to the material set.
TEST(BuiltinSamplerTexturesTest, EveryBuiltinIsInTheGlobalOrTheLocalSet) {
    std::vector<std::pair<std::string, uint32_t>> sets;
// The list macros call this once per record, with nothing between the calls, so the semicolon
// belongs in the expansion. The variadic part swallows the list's remaining arguments, which
// aren't needed here.
#define QZ_COLLECT_BLOCK_(Record, ...) sets.emplace_back(Record::NAME, Record::LAYOUT.set);
#define QZ_COLLECT_SAMPLER_(Record, ...) sets.emplace_back(Record::NAME, Record::LAYOUT.set);
    QZ_PIPELINE_FIXED_BLOCKS(QZ_COLLECT_BLOCK_)
    QZ_PIPELINE_SAMPLER_TEXTURES(QZ_COLLECT_SAMPLER_)
#undef QZ_COLLECT_BLOCK_
#undef QZ_COLLECT_SAMPLER_
    sets.emplace_back(UBOSkinning::NAME, UBOSkinning::layout.set);
    // Fixed blocks, sampler-textures and the skinning block, which is added by hand because it is
    // in neither list. A record added to a list must be counted here as well.
    EXPECT_EQ(sets.size(), 13U + 15U + 1U);
    for (const auto &[name, set] : sets) EXPECT_TRUE(set == globalSet || set == localSet) << name;
    EXPECT_EQ(REFLECTIONPROBEBLENDCUBEMAP::BINDING, 16U);
}

// ---- skinning ---------------------------------------------------------------------------------------------------

TEST(SkinningBlockTest, JointCapacityOfADeviceAndTheBlockItGives) {
    // The figures fit 38 reserved vectors, three vectors per joint and a cap of 256. So 806 gives
    // (806 - 38) / 3 = 256, 805 gives 767 / 3 = 255 rounded down, and 40 leaves 2, too few for one
    // joint. At 37 an unsigned subtraction would wrap to a huge number and come out as the cap,
    // hence the rows down to 0.
    const struct {
        uint32_t vectors;
        uint32_t capacity;
    } cases[] = {{4096, 256}, {1024, 256}, {806, 256}, {805, 255}, {256, 72}, {128, 30}, {41, 1},
                 // Fewer vectors than the stage reserves leave no room, rather than wrapping to the cap.
                 {40, 0}, {38, 0}, {37, 0}, {0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.vectors);
        const uint32_t capacity = jointUniformCapacityFor(c.vectors);
        EXPECT_EQ(capacity, c.capacity);
        // Rewrites the static layout, count and size that the checks below read, so it has to run
        // first for each case. A capacity of 0 still leaves one member, with a count of 0.
        UBOSkinning::initLayout(capacity);
        EXPECT_EQ(UBOSkinning::count, 12 * c.capacity);
        EXPECT_EQ(UBOSkinning::size, 48 * c.capacity);
        ASSERT_EQ(UBOSkinning::layout.members.size(), 1U);
        EXPECT_EQ(UBOSkinning::layout.members[0].name, "qz_joints");
        // Three four-float vectors per joint, which is where the 12 floats and 48 bytes per joint
        // above come from.
        EXPECT_EQ(UBOSkinning::layout.members[0].count, 3 * c.capacity);
        EXPECT_EQ(sumOfMembers(UBOSkinning::layout), UBOSkinning::size);
    }
    // Repeated calls with shrinking capacities show that each one replaces the former size and
    // doesn't add to it: 48 * 256 = 12288, 48 * 72 = 3456, 48 * 30 = 1440. The block stays at 30
    // joints after this test, since the state is static.
    UBOSkinning::initLayout(256);
    EXPECT_EQ(UBOSkinning::layout.members[0].count, 768U);
    EXPECT_EQ(UBOSkinning::size, 12288U);
    UBOSkinning::initLayout(72);
    EXPECT_EQ(UBOSkinning::size, 3456U);
    UBOSkinning::initLayout(30);
    EXPECT_EQ(UBOSkinning::size, 1440U);
    EXPECT_EQ(UBOSkinning::layout.set, localSet);
    // The same binding number as UBOSkinningTexture's.
    EXPECT_EQ(UBOSkinning::layout.binding, 3U);
    EXPECT_EQ(UBOSkinning::DESCRIPTOR.binding, 3U);
    EXPECT_EQ(UBOSkinning::DESCRIPTOR.descriptorType, DescriptorType::UNIFORM_BUFFER);
    EXPECT_EQ(UBOSkinning::DESCRIPTOR.stageFlags, ShaderStageFlagBit::VERTEX);
}

// ---- float render format ------------------------------------------------------------------------------------------

TEST(FloatRenderFormatTest, NeedsBothRenderTargetAndSampling) {
    using gfx::FormatFeatureBit;
    // Only R32F varies. Both bits have to be present together: either one alone fails, and linear
    // filtering neither helps nor is required.
    const struct {
        const char *what;
        FormatFeatureBit r32f;
        bool supported;
    } cases[] = {
        {"render target and sampled", FormatFeatureBit::RENDER_TARGET | FormatFeatureBit::SAMPLED_TEXTURE, true},
        {"all bits", FormatFeatureBit::RENDER_TARGET | FormatFeatureBit::SAMPLED_TEXTURE | FormatFeatureBit::LINEAR_FILTER,
         true},
        {"sampled only", FormatFeatureBit::SAMPLED_TEXTURE, false},
        {"render target only", FormatFeatureBit::RENDER_TARGET, false},
        {"linear filtering only", FormatFeatureBit::LINEAR_FILTER, false},
        {"none", FormatFeatureBit::NONE, false},
    };
    for (const auto &c : cases) {
        auto *device = new gfx::test::RecordingDevice();
        // Set before initialize, so the device starts with this case's features. RGBA32F has both
        // bits in every case, which leaves R32F as the only possible reason for a refusal.
        device->chosenFormatFeatures = {{gfx::Format::R32F, c.r32f},
                                        {gfx::Format::RGBA32F, FormatFeatureBit::RENDER_TARGET |
                                                                   FormatFeatureBit::SAMPLED_TEXTURE}};
        ASSERT_TRUE(device->initialize({}));
        EXPECT_EQ(supportsFloatRenderFormat(device), c.supported) << c.what;
        gfx::test::shutDown(device);
    }
}

} // namespace
} // namespace qz::pipeline
