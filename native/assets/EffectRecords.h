#pragma once

// The records an effect is described with: techniques of passes with their pipeline states (those in
// assets/PassStateRecords.h, which a material needs alone), shaders with their sources and interface, material
// properties and the define combinations to compile ahead of time. Each record is declared once as a field list
// (base/FieldTable.h); the lists' order is the order the scripts read the fields in. Optional members are unset
// until given: an unset member overrides nothing. A `{}` initialiser is zero, false, empty or unset.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <variant>
#include <vector>

#include "assets/PassStateRecords.h"
#include "base/FieldTable.h"
#include "base/InsertionOrderedMap.h"
#include "base/MacroRecord.h"
#include "renderer/gfx-device/Enums.h"
#include "renderer/gfx-device/Formats.h"
#include "renderer/gfx-device/Records.h"

namespace qz {

using StringList = std::vector<std::string>;

// A uniform's name, its offset and its device type.
using IPropertyHandleInfo = std::tuple<std::string, uint32_t, gfx::Type>;
// A property's value: none, its floats, or the name of a built-in texture.
using IPropertyValue = std::variant<std::monostate, std::vector<float>, std::string>;
// Editor hints of a property; native code does not read them.
using IPropertyEditorValue = std::variant<std::monostate, std::string, bool, float, std::vector<float>>;
using IPropertyEditorMap = std::unordered_map<std::string, IPropertyEditorValue>;

#define QZ_PROPERTY_INFO_FIELDS(X)                        \
    X(type, int32_t, {})                                  \
    X(handleInfo, std::optional<IPropertyHandleInfo>, {}) \
    X(samplerHash, std::optional<uint32_t>, {})           \
    X(value, std::optional<IPropertyValue>, {})           \
    X(linear, std::optional<bool>, {})                    \
    X(editor, IPropertyEditorMap, {})

// A material property of a pass; `type` is a device data type.
struct IPropertyInfo {
    QZ_PROPERTY_INFO_FIELDS(QZ_FIELD_MEMBER)
    bool operator==(const IPropertyInfo &) const = default;
};

using IPropertyInfoMap = std::unordered_map<std::string, IPropertyInfo>;

// A layout id of the custom pipeline that was not resolved yet.
inline constexpr uint32_t kUnresolvedLayoutId = 0xFFFFFFFFU;

#define QZ_PASS_INFO_FULL_FIELDS(X)                    \
    QZ_PASS_STATES_FIELDS(X)                           \
    X(program, std::string, {})                        \
    X(embeddedMacros, std::optional<MacroRecord>, {})  \
    X(propertyIndex, std::optional<int32_t>, {})       \
    X(switch_, std::optional<std::string>, {})         \
    X(properties, std::optional<IPropertyInfoMap>, {}) \
    X(passIndex, int32_t, {})                          \
    X(subpassID, uint32_t, {kUnresolvedLayoutId})      \
    X(defines, MacroRecord, {})                        \
    X(stateOverrides, std::optional<IPassStates>, {})

// One pass of a technique. `program` names a shader of the effect; `embeddedMacros` are the effect's own defines
// (a material's define of the same name wins); a set `propertyIndex` shares the properties (and in a material the
// defines) of that pass of the technique; a set `switch` names the define without which a material skips the pass;
// `defines` and `stateOverrides` are filled by materials.
struct IPassInfoFull {
    QZ_PASS_INFO_FULL_FIELDS(QZ_FIELD_MEMBER)
    // The render pass and phase ids; unlike the subpass id, the scripts do not see them.
    uint32_t passID{kUnresolvedLayoutId};
    uint32_t phaseID{kUnresolvedLayoutId};

    IPassInfoFull() = default;
    // A default pass with the state fields of `states`, each set or unset as there, except `pass`.
    explicit IPassInfoFull(const IPassStates &states);
    bool operator==(const IPassInfoFull &) const = default;
};

#define QZ_TECHNIQUE_INFO_FIELDS(X)           \
    X(passes, std::vector<IPassInfoFull>, {}) \
    X(name, std::optional<std::string>, {})

struct ITechniqueInfo {
    QZ_TECHNIQUE_INFO_FIELDS(QZ_FIELD_MEMBER)
};

// ---- shaders --------------------------------------------------------------------------------------------------------
// Native code of effects reads only a shader's name; the program libraries read the rest.

inline constexpr uint32_t kUnboundBinding = 0xFFFFFFFFU;

#define QZ_SHADER_SOURCE_FIELDS(X) \
    X(vert, std::string, {})       \
    X(frag, std::string, {})       \
    X(compute, std::optional<std::string>, {})

struct IShaderSource {
    QZ_SHADER_SOURCE_FIELDS(QZ_FIELD_MEMBER)
};

#define QZ_BUILTIN_FIELDS(X) \
    X(name, std::string, {}) \
    X(defines, StringList, {})

// An engine-provided resource a program uses, with the defines that enable it.
struct IBuiltin {
    QZ_BUILTIN_FIELDS(QZ_FIELD_MEMBER)
};

#define QZ_BUILTIN_INFO_FIELDS(X)                 \
    X(buffers, std::vector<IBuiltin>, {})         \
    X(blocks, std::vector<IBuiltin>, {})          \
    X(samplerTextures, std::vector<IBuiltin>, {}) \
    X(images, std::vector<IBuiltin>, {})

struct IBuiltinInfo {
    QZ_BUILTIN_INFO_FIELDS(QZ_FIELD_MEMBER)
};

using IBuiltinStatistics = std::unordered_map<std::string, int32_t>;

#define QZ_BUILTINS_FIELDS(X)    \
    X(globals, IBuiltinInfo, {}) \
    X(locals, IBuiltinInfo, {})  \
    X(statistics, IBuiltinStatistics, {})

struct IBuiltins {
    QZ_BUILTINS_FIELDS(QZ_FIELD_MEMBER)
};

using IDefineEditorValue = std::variant<std::string, bool>;
using IDefineEditorMap = std::unordered_map<std::string, IDefineEditorValue>;

#define QZ_DEFINE_INFO_FIELDS(X)                      \
    X(name, std::string, {})                          \
    X(type, std::string, {})                          \
    X(range, std::optional<std::vector<int32_t>>, {}) \
    X(options, std::optional<StringList>, {})         \
    X(defaultVal, std::optional<std::string>, {})     \
    X(defines, std::optional<StringList>, {})         \
    X(editor, std::optional<IDefineEditorMap>, {})

struct IDefineInfo {
    QZ_DEFINE_INFO_FIELDS(QZ_FIELD_MEMBER)
};

#define QZ_ATTRIBUTE_INFO_FIELDS(X) \
    X(name, std::string, {})        \
    X(format, gfx::Format, {})      \
    X(isNormalized, bool, {})       \
    X(stream, uint32_t, {})         \
    X(isInstanced, bool, {})        \
    X(location, uint32_t, {})       \
    X(defines, StringList, {})

struct IAttributeInfo {
    QZ_ATTRIBUTE_INFO_FIELDS(QZ_FIELD_MEMBER)
};

#define QZ_BLOCK_INFO_FIELDS(X)                \
    X(binding, uint32_t, {kUnboundBinding})    \
    X(name, std::string, {})                   \
    X(members, std::vector<gfx::Uniform>, {})  \
    X(stageFlags, gfx::ShaderStageFlagBit, {}) \
    X(defines, StringList, {})

struct IBlockInfo {
    QZ_BLOCK_INFO_FIELDS(QZ_FIELD_MEMBER)
};

#define QZ_BUFFER_INFO_FIELDS(X)              \
    X(binding, uint32_t, {kUnboundBinding})   \
    X(name, std::string, {})                  \
    X(memoryAccess, gfx::MemoryAccessBit, {}) \
    X(stageFlags, gfx::ShaderStageFlagBit, {})

struct IBufferInfo {
    QZ_BUFFER_INFO_FIELDS(QZ_FIELD_MEMBER)
};

// The fields a binding of a typed resource starts with: its binding, name, device type and array count.
#define QZ_TYPED_BINDING_FIELDS(X)          \
    X(binding, uint32_t, {kUnboundBinding}) \
    X(name, std::string, {})                \
    X(type, gfx::Type, {})                  \
    X(count, uint32_t, {})

#define QZ_SAMPLER_TEXTURE_INFO_FIELDS(X)      \
    QZ_TYPED_BINDING_FIELDS(X)                 \
    X(stageFlags, gfx::ShaderStageFlagBit, {}) \
    X(defines, StringList, {})

struct ISamplerTextureInfo {
    QZ_SAMPLER_TEXTURE_INFO_FIELDS(QZ_FIELD_MEMBER)
};

// A separate sampler and a subpass input have the same fields.
#define QZ_SAMPLER_INFO_FIELDS(X)           \
    X(set, uint32_t, {})                    \
    X(binding, uint32_t, {kUnboundBinding}) \
    X(name, std::string, {})                \
    X(count, uint32_t, {})                  \
    X(stageFlags, gfx::ShaderStageFlagBit, {})

struct ISamplerInfo {
    QZ_SAMPLER_INFO_FIELDS(QZ_FIELD_MEMBER)
};

struct IInputAttachmentInfo {
    QZ_SAMPLER_INFO_FIELDS(QZ_FIELD_MEMBER)
};

#define QZ_TEXTURE_INFO_FIELDS(X)  \
    X(set, uint32_t, {})           \
    QZ_TYPED_BINDING_FIELDS(X)     \
    X(stageFlags, gfx::ShaderStageFlagBit, {})

struct ITextureInfo {
    QZ_TEXTURE_INFO_FIELDS(QZ_FIELD_MEMBER)
};

#define QZ_IMAGE_INFO_FIELDS(X)               \
    QZ_TYPED_BINDING_FIELDS(X)                \
    X(memoryAccess, gfx::MemoryAccessBit, {}) \
    X(stageFlags, gfx::ShaderStageFlagBit, {})

struct IImageInfo {
    QZ_IMAGE_INFO_FIELDS(QZ_FIELD_MEMBER)
};

// The resource lists of a program's interface, which a shader and each of its descriptor rates have.
#define QZ_RESOURCE_LIST_FIELDS(X)                           \
    X(blocks, std::vector<IBlockInfo>, {})                   \
    X(samplerTextures, std::vector<ISamplerTextureInfo>, {}) \
    X(samplers, std::vector<ISamplerInfo>, {})               \
    X(textures, std::vector<ITextureInfo>, {})               \
    X(buffers, std::vector<IBufferInfo>, {})                 \
    X(images, std::vector<IImageInfo>, {})                   \
    X(subpassInputs, std::vector<IInputAttachmentInfo>, {})

// The resources of one descriptor rate.
#define QZ_DESCRIPTOR_INFO_FIELDS(X) \
    X(rate, uint32_t, {})            \
    QZ_RESOURCE_LIST_FIELDS(X)

struct IDescriptorInfo {
    QZ_DESCRIPTOR_INFO_FIELDS(QZ_FIELD_MEMBER)
};

// A program hash that was not computed yet.
inline constexpr uint32_t kUnsetShaderHash = 0xFFFFFFFFU;

#define QZ_SHADER_INFO_FIELDS(X)                             \
    X(name, std::string, {})                                 \
    X(hash, uint32_t, {kUnsetShaderHash})                    \
    X(glsl4, IShaderSource, {})                              \
    X(glsl3, IShaderSource, {})                              \
    X(glsl1, IShaderSource, {})                              \
    X(builtins, IBuiltins, {})                               \
    X(defines, std::vector<IDefineInfo>, {})                 \
    X(attributes, std::vector<IAttributeInfo>, {})           \
    QZ_RESOURCE_LIST_FIELDS(X)                               \
    X(descriptors, std::vector<IDescriptorInfo>, {})

// One shader program of an effect: its name, its hash, its sources for three language levels and its interface.
struct IShaderInfo {
    QZ_SHADER_INFO_FIELDS(QZ_FIELD_MEMBER)

    // The sources of "glsl1", "glsl3" or "glsl4" (exactly these texts); none for any other.
    const IShaderSource *getSource(const std::string &version) const;
    IShaderSource *getSource(const std::string &version);
};

// Whether every binding number, array count and uniform block size of the shader's interface (its own lists and
// those of each descriptor rate) is within the device's bounds; each one that is not is logged as an error naming
// the shader, the resource and the value. Descriptions come from scripts and files, and these numbers size tables
// and buffers: an out-of-range one (a -1 read as 4294967295) must be refused before anything is allocated.
bool shaderWithinBounds(const IShaderInfo &shader);

// ---- define combinations --------------------------------------------------------------------------------------------

// The candidate values of one define: none, booleans, integers or texts.
using IPreCompileInfoValueType =
    std::variant<std::monostate, std::vector<bool>, std::vector<int32_t>, std::vector<std::string>>;

// The define values worth compiling ahead of time for one shader, by define name, in the order given.
using EffectCombination = InsertionOrderedMap<std::string, IPreCompileInfoValueType>;

// Every define set of a combination: entry by entry in order, each candidate of an entry crossed with the sets of
// the entries before it (earlier entries vary slowest). An entry without candidates empties the list, so the sets
// start again with the entry after it.
std::vector<MacroRecord> expandCombination(const EffectCombination &combination);

// ---- field tables ---------------------------------------------------------------------------------------------------

QZ_FIELD_TABLE(RasterizerStateInfo, QZ_RASTERIZER_STATE_INFO_FIELDS)
QZ_FIELD_TABLE(DepthStencilStateInfo, QZ_DEPTH_STENCIL_STATE_INFO_FIELDS)
QZ_FIELD_TABLE(BlendTargetInfo, QZ_BLEND_TARGET_INFO_FIELDS)
QZ_FIELD_TABLE(BlendStateInfo, QZ_BLEND_STATE_INFO_FIELDS)
QZ_FIELD_TABLE(IPassStates, QZ_PASS_STATES_FIELDS)
QZ_FIELD_TABLE(IPropertyInfo, QZ_PROPERTY_INFO_FIELDS)
QZ_FIELD_TABLE(IPassInfoFull, QZ_PASS_INFO_FULL_FIELDS)
QZ_FIELD_TABLE(ITechniqueInfo, QZ_TECHNIQUE_INFO_FIELDS)
QZ_FIELD_TABLE(IShaderSource, QZ_SHADER_SOURCE_FIELDS)
QZ_FIELD_TABLE(IBuiltin, QZ_BUILTIN_FIELDS)
QZ_FIELD_TABLE(IBuiltinInfo, QZ_BUILTIN_INFO_FIELDS)
QZ_FIELD_TABLE(IBuiltins, QZ_BUILTINS_FIELDS)
QZ_FIELD_TABLE(IDefineInfo, QZ_DEFINE_INFO_FIELDS)
QZ_FIELD_TABLE(IAttributeInfo, QZ_ATTRIBUTE_INFO_FIELDS)
QZ_FIELD_TABLE(IBlockInfo, QZ_BLOCK_INFO_FIELDS)
QZ_FIELD_TABLE(IBufferInfo, QZ_BUFFER_INFO_FIELDS)
QZ_FIELD_TABLE(ISamplerTextureInfo, QZ_SAMPLER_TEXTURE_INFO_FIELDS)
QZ_FIELD_TABLE(ISamplerInfo, QZ_SAMPLER_INFO_FIELDS)
QZ_FIELD_TABLE(IInputAttachmentInfo, QZ_SAMPLER_INFO_FIELDS)
QZ_FIELD_TABLE(ITextureInfo, QZ_TEXTURE_INFO_FIELDS)
QZ_FIELD_TABLE(IImageInfo, QZ_IMAGE_INFO_FIELDS)
QZ_FIELD_TABLE(IDescriptorInfo, QZ_DESCRIPTOR_INFO_FIELDS)
QZ_FIELD_TABLE(IShaderInfo, QZ_SHADER_INFO_FIELDS)

} // namespace qz
