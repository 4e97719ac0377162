/*
 * Turns the header's tables of built-in blocks and sampler-textures into the static descriptors
 * and layouts their record types declare. Each table row expands to one descriptor, filled by
 * descriptorOf, and one layout, which for a block takes its members from the record's own MEMBERS
 * array. The skinning block is written out by hand because its layout stays mutable.
 * jointUniformCapacityFor derives a joint count from a device limit and initLayout applies a count
 * to the block; neither calls the other.
 */
#include "renderer/core/BuiltinUniforms.h"

#include <algorithm>
#include <vector>

#include "renderer/gfx-device/Device.h"

namespace qz::pipeline {

namespace {

template <size_t N>
std::vector<gfx::Uniform> membersOf(const detail::MemberDef (&members)[N]) {
    std::vector<gfx::Uniform> uniforms;
    uniforms.reserve(N);
    for (const detail::MemberDef &member : members) uniforms.push_back({member.name, member.type, member.count});
    return uniforms;
}

gfx::DescriptorSetLayoutBinding descriptorOf(uint32_t binding, gfx::DescriptorType type, gfx::ShaderStageFlagBit stages,
                                             gfx::MemoryAccessBit access) {
    gfx::DescriptorSetLayoutBinding descriptor;
    descriptor.binding = binding;
    descriptor.descriptorType = type;
    // One descriptor per binding even where a block's members are arrays: their lengths are kept
    // in the layout's members.
    descriptor.count = 1;
    descriptor.stageFlags = stages;
    descriptor.access = access;
    descriptor.viewDimension = gfx::ViewDimension::UNKNOWN;
    descriptor.sampleType = gfx::SampleType::FLOAT;
    descriptor.format = gfx::Format::UNKNOWN;
    return descriptor;
}

} // namespace

// SET, BINDING, NAME and MEMBERS need no qualifier, as a static member's initialiser is looked up
// in its class's scope.
#define QZ_DEFINE_FIXED_BLOCK_(Record, blockName, setIndex, binding, descriptorType, stageList, access, MEMBER_LIST)     \
    const gfx::DescriptorSetLayoutBinding Record::DESCRIPTOR =                                                           \
        descriptorOf(BINDING, gfx::DescriptorType::descriptorType, detail::stages::stageList, gfx::MemoryAccessBit::access); \
    const gfx::UniformBlock Record::LAYOUT{SET, BINDING, NAME, membersOf(MEMBERS), 1, 0};

QZ_PIPELINE_FIXED_BLOCKS(QZ_DEFINE_FIXED_BLOCK_)
#undef QZ_DEFINE_FIXED_BLOCK_

#define QZ_DEFINE_SAMPLER_TEXTURE_(Record, samplerName, setIndex, binding, samplerType, stageList)                       \
    const gfx::DescriptorSetLayoutBinding Record::DESCRIPTOR = descriptorOf(                                             \
        BINDING, gfx::DescriptorType::SAMPLER_TEXTURE, detail::stages::stageList, gfx::MemoryAccessBit::NONE);          \
    const gfx::UniformSamplerTexture Record::LAYOUT{SET, BINDING, NAME, gfx::Type::samplerType, 1, 0};

QZ_PIPELINE_SAMPLER_TEXTURES(QZ_DEFINE_SAMPLER_TEXTURE_)
#undef QZ_DEFINE_SAMPLER_TEXTURE_

uint32_t SkinningJointCapacity::jointUniformCapacity = 0;

const gfx::DescriptorSetLayoutBinding UBOSkinning::DESCRIPTOR = descriptorOf(
    BINDING, gfx::DescriptorType::UNIFORM_BUFFER, detail::stages::VERTEX, gfx::MemoryAccessBit::NONE);
uint32_t UBOSkinning::count = 0;
uint32_t UBOSkinning::size = 0;
gfx::UniformBlock UBOSkinning::layout{SET, BINDING, NAME, membersOf(MEMBERS), 1, 0};

void UBOSkinning::initLayout(uint32_t capacity) {
    // The three sizes must change together: 30 joints give 360 floats, 1440 bytes and 90 vectors.
    // DESCRIPTOR holds no size, so it stays as it is.
    count = FLOATS_PER_JOINT * capacity;
    size = BYTES_PER_JOINT * capacity;
    layout.members[JOINTS_INDEX_].count = VECTORS_PER_JOINT * capacity;
}

uint32_t jointUniformCapacityFor(uint32_t maxVertexUniformVectors) {
    constexpr uint32_t reservedVectors = 38;
    constexpr uint32_t maxCapacity = 256;
    if (maxVertexUniformVectors < reservedVectors) return 0;
    // The division rounds down, so leftover vectors go unused: 128 vectors give 90 / 3 = 30
    // joints, and the cap takes effect above 806.
    return std::min((maxVertexUniformVectors - reservedVectors) / UBOSkinning::VECTORS_PER_JOINT, maxCapacity);
}

bool supportsFloatRenderFormat(const gfx::Device *device) {
    const gfx::FormatFeatureBit features = device->getFormatFeatures(gfx::Format::R32F);
    return gfx::hasAllFlags(features, gfx::FormatFeatureBit::RENDER_TARGET | gfx::FormatFeatureBit::SAMPLED_TEXTURE);
}

} // namespace qz::pipeline
