#include "base/SkinningBlock.h"

namespace qz::pipeline {

uint32_t UBOSkinning::count = 0;
uint32_t UBOSkinning::size = 0;
UniformBlock UBOSkinning::layout{LOCAL_SET, UBOSkinning::BINDING, UBOSkinning::NAME,
                                 {{UBOSkinning::JOINTS_MEMBER, UniformType::FLOAT4, 0}}, 1};
const DescriptorSetLayoutBinding UBOSkinning::DESCRIPTOR{UBOSkinning::BINDING, DescriptorType::UNIFORM_BUFFER, 1,
                                                         ShaderStageFlags::VERTEX};

DescriptorSetLayoutInfo localDescriptorSetLayout;

void UBOSkinning::initLayout(int32_t capacity) {
    // A device with too few vertex uniform vectors makes the caller's capacity negative; wrapping it to a huge
    // unsigned size would size buffers from garbage, so such a device gets an empty block.
    const uint32_t joints = capacity > 0 ? static_cast<uint32_t>(capacity) : 0U;
    count = FLOATS_PER_JOINT * joints;
    size = BYTES_PER_JOINT * joints;
    layout.members[0].count = VECTORS_PER_JOINT * joints;
}

void resizeSkinningBlock(int32_t capacity) {
    UBOSkinning::initLayout(capacity);
    localDescriptorSetLayout.blocks[UBOSkinning::NAME] = UBOSkinning::layout;
    // The binding list is indexed by binding number; make room when the pipeline has not filled it that far.
    auto &bindings = localDescriptorSetLayout.bindings;
    if (bindings.size() <= UBOSkinning::BINDING) {
        bindings.resize(UBOSkinning::BINDING + 1);
    }
    bindings[UBOSkinning::BINDING] = UBOSkinning::DESCRIPTOR;
}

} // namespace qz::pipeline
