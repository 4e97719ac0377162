#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qz::pipeline {

// Layout records of the model-local descriptor set, as far as the foundation needs them: the uniform blocks by
// name and the binding list indexed by binding number.
enum class UniformType : uint32_t {
    UNKNOWN = 0,
    FLOAT4 = 1,
};

struct Uniform {
    std::string name;
    UniformType type{UniformType::UNKNOWN};
    uint32_t count{0}; // array length
};

struct UniformBlock {
    uint32_t set{0};
    uint32_t binding{0};
    std::string name;
    std::vector<Uniform> members;
    uint32_t count{0};
};

enum class DescriptorType : uint32_t {
    UNKNOWN = 0,
    UNIFORM_BUFFER = 1,
};

enum class ShaderStageFlags : uint32_t {
    NONE = 0,
    VERTEX = 1,
};

struct DescriptorSetLayoutBinding {
    uint32_t binding{0};
    DescriptorType descriptorType{DescriptorType::UNKNOWN};
    uint32_t count{0};
    ShaderStageFlags stageFlags{ShaderStageFlags::NONE};

    friend bool operator==(const DescriptorSetLayoutBinding &, const DescriptorSetLayoutBinding &) = default;
};

struct DescriptorSetLayoutInfo {
    std::vector<DescriptorSetLayoutBinding> bindings;
    std::unordered_map<std::string, UniformBlock> blocks;
};

// Descriptor-set index of the model-local set.
constexpr uint32_t LOCAL_SET = 2;

// The joint block: three four-float vectors (12 floats, 48 bytes) per joint.
struct UBOSkinning {
    static constexpr uint32_t BINDING = 3;
    static constexpr uint32_t VECTORS_PER_JOINT = 3;
    static constexpr uint32_t FLOATS_PER_JOINT = 12;
    static constexpr uint32_t BYTES_PER_JOINT = 48;
    static constexpr const char *NAME = "QZSkinning";
    static constexpr const char *JOINTS_MEMBER = "qz_joints";

    static uint32_t count; // floats
    static uint32_t size;  // bytes
    static UniformBlock layout;
    static const DescriptorSetLayoutBinding DESCRIPTOR;

    // Sizes the block (and its single member) for `capacity` joints; a negative capacity counts as 0.
    static void initLayout(int32_t capacity);
};

// The pipeline's process-wide local descriptor-set layout.
extern DescriptorSetLayoutInfo localDescriptorSetLayout;

// Sizes the skinning block for `capacity` joints and stores its layout and binding into the local layout.
void resizeSkinningBlock(int32_t capacity);

} // namespace qz::pipeline
