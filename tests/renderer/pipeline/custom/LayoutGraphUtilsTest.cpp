// The layout-graph utilities and the program library's text work: descriptor sets described from a shader's
// reflection, uniform-block sizes, the mapping of texture types and dimensions, the device header, the binding
// rewrite of "glsl4" sources and the hash of a variant.

#include <gtest/gtest.h>

#include <string>

#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/pipeline/custom/LayoutGraphUtils.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"

namespace qz::render {
namespace {

using gfx::ShaderStageFlagBit;
using gfx::Type;

uint32_t bindingOf(const LayoutGraphData &g, const DescriptorSetLayoutData &set, const char *name) {
    return set.bindingMap.at(findDescriptorId(g, name));
}

TEST(LayoutGraphUtils, DescriptorSetsAreLaidOutByTypeThenStagesThenOrder) {
    LayoutGraphData g;
    IDescriptorInfo info;
    info.blocks = {IBlockInfo{0, "A", {{"a", Type::FLOAT4, 1}}, ShaderStageFlagBit::FRAGMENT, {}},
                   IBlockInfo{0, "V", {{"v", Type::MAT4, 1}}, ShaderStageFlagBit::VERTEX, {}}};
    info.samplerTextures = {ISamplerTextureInfo{0, "arr", Type::SAMPLER2D, 4, ShaderStageFlagBit::FRAGMENT, {}},
                            ISamplerTextureInfo{0, "B", Type::SAMPLER_CUBE, 1, ShaderStageFlagBit::FRAGMENT, {}},
                            // A second sampler-texture of a name already bound gets no binding of its own.
                            ISamplerTextureInfo{0, "A", Type::SAMPLER2D, 1, ShaderStageFlagBit::FRAGMENT, {}}};
    DescriptorSetLayoutData set;
    const std::string log = gfx::test::captureLog(
        [&] { populateDescriptorSetData(g, UpdateFrequency::PER_BATCH, 1, info, set, defaultResource()); });
    EXPECT_NE(log.find("Duplicated descriptor name: A"), std::string::npos) << log;

    // The vertex block has the smaller stage bits: it comes first, and each block's record counts from its own
    // block.
    EXPECT_EQ(bindingOf(g, set, "V"), 0U);
    EXPECT_EQ(bindingOf(g, set, "A"), 1U);
    EXPECT_EQ(bindingOf(g, set, "arr"), 2U);
    EXPECT_EQ(bindingOf(g, set, "B"), 6U);
    EXPECT_EQ(set.uniformBlocks.at(findDescriptorId(g, "A")).binding, 0U);
    EXPECT_EQ(set.uniformBlocks.at(findDescriptorId(g, "A")).set, 1U);
    EXPECT_EQ(set.capacity, 7U);
    EXPECT_EQ(set.uniformBlockCapacity, 2U);
    EXPECT_EQ(set.samplerTextureCapacity, 5U);
    ASSERT_EQ(set.descriptorBlocks.size(), 3U);

    std::vector<gfx::DescriptorSetLayoutBinding> bindings;
    makeDescriptorSetLayoutBindings(set, bindings);
    ASSERT_EQ(bindings.size(), 5U);
    EXPECT_EQ(bindings[2].binding, 2U);
    EXPECT_EQ(bindings[2].count, 4U);
    EXPECT_EQ(bindings[2].descriptorType, gfx::DescriptorType::SAMPLER_TEXTURE);
    EXPECT_EQ(bindings[3].binding, 6U);

    // Ids are dense and given once per name.
    const auto names = g.descriptorNames.size();
    EXPECT_EQ(getOrCreateDescriptorId(g, "B"), findDescriptorId(g, "B"));
    EXPECT_EQ(getOrCreateDescriptorId(g, "new"), names);
    EXPECT_EQ(g.descriptorNames.size(), names + 1);
}

TEST(LayoutGraphUtils, BlockSizesTypesAndDimensions) {
    pipeline::UBOSkinning::initLayout(10);
    const struct {
        std::vector<gfx::Uniform> members;
        uint32_t size;
        const char *logged;
    } blocks[] = {
        {{{"m", Type::MAT4, 1}, {"v", Type::FLOAT4, 2}}, 96, nullptr},
        {{{"qz_lightPos", Type::FLOAT4, 0}}, 16, nullptr},
        {{{"qz_joints", Type::FLOAT4, 0}}, 16 * 30, nullptr},
        {{{"other", Type::FLOAT4, 0}, {"v", Type::FLOAT4, 1}}, 16, "Invalid uniform count: other"},
    };
    for (const auto &b : blocks) {
        uint32_t size = 0;
        const std::string log = gfx::test::captureLog([&] { size = getUniformBlockSize(b.members); });
        EXPECT_EQ(size, b.size) << b.members[0].name;
        if (b.logged) {
            EXPECT_NE(log.find(b.logged), std::string::npos) << log;
        }
    }

    using T = gfx::TextureType;
    EXPECT_EQ(getTextureType(2, 1), T::TEX2D);
    EXPECT_EQ(getTextureType(2, 6), T::TEX2D_ARRAY);
    EXPECT_EQ(getTextureType(3, 1), T::TEX3D);
    EXPECT_EQ(getTextureType(1, 2), T::TEX1D_ARRAY);
    EXPECT_EQ(getTextureType(9, 1), T::TEX2D);
    EXPECT_EQ(getResourceDimension(T::TEX1D_ARRAY), 1);
    EXPECT_EQ(getResourceDimension(T::TEX3D), 3);
    EXPECT_EQ(getResourceDimension(T::CUBE), 2);
    EXPECT_EQ(getDescriptorTypeOrder(gfx::DescriptorType::STORAGE_IMAGE), DescriptorTypeOrder::STORAGE_IMAGE);
    const std::string log =
        gfx::test::captureLog([] { EXPECT_EQ(getDescriptorTypeOrder(gfx::DescriptorType::UNKNOWN),
                                             DescriptorTypeOrder::INPUT_ATTACHMENT); });
    EXPECT_NE(log.find("DescriptorTypeOrder not found"), std::string::npos);
}

TEST(LayoutGraphUtils, TheDeviceHeaderFollowsTheDevicesCapabilities) {
    for (const bool floatTarget : {false, true}) {
        gfx::test::RecordingDevice device;
        device.chosenCaps.maxVertexUniformVectors = 200;
        device.chosenCaps.maxFragmentUniformVectors = 99;
        device.chosenFormatFeatures = {
            {gfx::Format::RGBA32F, floatTarget ? gfx::FormatFeatureBit::RENDER_TARGET : gfx::FormatFeatureBit::LINEAR_FILTER}};
        ASSERT_TRUE(device.initialize({}));
        pipeline::SkinningJointCapacity::jointUniformCapacity = 54;
        std::string header;
        makeDeviceHeader(&device, header);
        EXPECT_EQ(header, std::string("\n#define QZ_DEVICE_SUPPORT_FLOAT_TEXTURE ") + (floatTarget ? "1" : "0") +
                              "\n#define QZ_DEVICE_MAX_VERTEX_UNIFORM_VECTORS 200\n"
                              "#define QZ_DEVICE_MAX_FRAGMENT_UNIFORM_VECTORS 99\n"
                              "#define QZ_DEVICE_CAN_BENEFIT_FROM_INPUT_ATTACHMENT 0\n"
                              "#define QZ_PLATFORM_ANDROID_AND_WEBGL 0\n#define QZ_ENABLE_WEBGL_HIGHP_STRUCT_VALUES 0\n"
                              "#define QZ_JOINT_UNIFORM_CAPACITY 54\n        ");
        device.destroy();
    }
}

// The binding rewrite of "glsl4" sources: the library's set and binding replace the old qualifier, of which only
// an input attachment index survives.
TEST(ProgramText, GLSL4DeclarationsGetTheLibrarysBindings) {
    gfx::ShaderInfo info;
    info.blocks = {{1, 0, "Foo", {}, 1, 0}};
    info.samplerTextures = {{1, 3, "tex", Type::SAMPLER2D, 1, 0}};
    info.subpassInputs = {{0, 2, "gbuffer", 1, 0}};
    info.buffers = {{0, 5, "Particles", 1, gfx::MemoryAccessBit::READ_WRITE, 0}};
    const struct {
        const char *source;
        const char *rewritten;
    } cases[] = {
        {"layout(std140) uniform Foo { vec4 a; };", "layout(set = 1, binding = 0) uniform Foo { vec4 a; };"},
        {"x; layout(binding = 4) uniform sampler2D tex;", "x; layout(set = 1, binding = 3) uniform sampler2D tex;"},
        {"x; layout(input_attachment_index = 0) uniform subpassInput gbuffer;",
         "x; layout(set = 0, binding = 2, input_attachment_index = 0) uniform subpassInput gbuffer;"},
        // No qualifier: the new one goes right before the keyword's leading space.
        {"x; highp uniform sampler2D tex;", "x; highplayout(set = 1, binding = 3) uniform sampler2D tex;"},
        // A "layout" of the previous statement stays as it is.
        {"layout(location = 0) in vec4 p; mediump uniform sampler2D tex;",
         "layout(location = 0) in vec4 p; mediumplayout(set = 1, binding = 3) uniform sampler2D tex;"},
        // At the start of the text or of a line the keyword has no leading space: not matched.
        {"uniform sampler2D tex;\nuniform Foo { vec4 a; };", "uniform sampler2D tex;\nuniform Foo { vec4 a; };"},
        // A name the shader info does not know gets set 0 and binding 0.
        {"x; layout(std430) buffer Other { float f[]; };", "x; layout(set = 0, binding = 0) buffer Other { float f[]; };"},
        {"x; layout(std430) buffer Particles { float f[]; };",
         "x; layout(set = 0, binding = 5) buffer Particles { float f[]; };"},
        // A declaration that never ends is left alone.
        {"x; layout(std140) uniform Foo", "x; layout(std140) uniform Foo"},
    };
    for (const auto &c : cases) {
        std::string text = c.source;
        rewriteBindings(info, text, defaultResource());
        EXPECT_EQ(text, c.rewritten) << c.source;
    }
}

TEST(ProgramText, TheVariantHashMixesTheProgramHashWithThePrefixOnly) {
    EXPECT_EQ(variantHash(0xFFFFFFFFU, "anything"), 0xFFFFFFFFU);
    EXPECT_EQ(variantHash(77, "\n#define A 1\n"), variantHash(77, "\n#define A 1\n"));
    EXPECT_NE(variantHash(77, "\n#define A 1\n"), variantHash(77, "\n#define A 0\n"));
    EXPECT_NE(variantHash(77, "\n"), variantHash(78, "\n"));
    // Bytes above 0x7F enter as signed values.
    EXPECT_NE(variantHash(1, "\xC3"), variantHash(1, "\x43"));
}

} // namespace
} // namespace qz::render
