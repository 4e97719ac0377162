#pragma once

// The layout graph of the custom pipeline: its render stages (passes and subpasses) and the phases under them, the
// descriptor sets each level contributes per update frequency with their blocks, uniform-block layouts and binding
// numbers, the shader programs of each phase, the descriptor and uniform name tables and the effect layouts. It is
// read from its archive (LayoutGraphArchive.h) into the program library, which then creates the device objects the
// records hold.

#include <boost/container/flat_map.hpp>
#include <boost/container/map.hpp>
#include <boost/container/vector.hpp>
#include <boost/unordered_map.hpp>
#include <boost/variant2/variant.hpp>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "renderer/gfx-device/Enums.h"
#include "renderer/gfx-device/Records.h"
#include "renderer/pipeline/custom/RenderCommonTypes.h"

#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/DescriptorSetLayout.h"
#include "renderer/gfx-device/PipelineLayout.h"

namespace qz::render {

// One descriptor of a block: its id, its sampler or image type (none for blocks and buffers) and its array length.
struct DescriptorData {
    uint32_t descriptorID{kNullId};
    gfx::Type type{gfx::Type::UNKNOWN};
    uint32_t count{1};
};

// Four values a block carries unchanged.
using BlockExtras = std::array<uint32_t, 4>;

// A run of consecutive bindings of one descriptor type and stage visibility.
struct DescriptorBlockData : detail::RecordBase<DescriptorBlockData> {
#define QZ_DESCRIPTOR_BLOCK_FIELDS(X)                                      \
    X(DescriptorTypeOrder, type, DescriptorTypeOrder::UNIFORM_BUFFER)     \
    X(gfx::ShaderStageFlagBit, visibility, gfx::ShaderStageFlagBit::NONE) \
    X(uint32_t, offset, 0U)                                               \
    X(uint32_t, capacity, 0U)                                             \
    X(BlockExtras, extras, 1U, 0U, 0U, 0U)                                \
    X(PmrVector<DescriptorData>, descriptors)
    QZ_PMR_RECORD(DescriptorBlockData, QZ_DESCRIPTOR_BLOCK_FIELDS)
};

using UniformBlockMap = PmrUnorderedMap<uint32_t, gfx::UniformBlock>;
using BindingMap = PmrFlatMap<uint32_t, uint32_t>;

// The description of one descriptor set: its capacities, its blocks in order, the uniform-block layout of every
// block descriptor and the binding of every descriptor, by descriptor id.
struct DescriptorSetLayoutData : detail::RecordBase<DescriptorSetLayoutData> {
#define QZ_DESCRIPTOR_SET_LAYOUT_FIELDS(X)              \
    X(uint32_t, slot, kNullId)                          \
    X(uint32_t, capacity, 0U)                           \
    X(uint32_t, uniformBlockCapacity, 0U)               \
    X(uint32_t, samplerTextureCapacity, 0U)             \
    X(PmrVector<DescriptorBlockData>, descriptorBlocks) \
    X(UniformBlockMap, uniformBlocks)                   \
    X(BindingMap, bindingMap)
    QZ_PMR_RECORD(DescriptorSetLayoutData, QZ_DESCRIPTOR_SET_LAYOUT_FIELDS)
};

// One descriptor set of a level: its description, the device layout record derived from it, and the device layout
// and set the program library makes.
struct DescriptorSetData : detail::RecordBase<DescriptorSetData> {
#define QZ_DESCRIPTOR_SET_FIELDS(X)                                 \
    X(DescriptorSetLayoutData, descriptorSetLayoutData)            \
    X(gfx::DescriptorSetLayoutInfo, descriptorSetLayoutInfo)       \
    X(IntrusivePtr<gfx::DescriptorSetLayout>, descriptorSetLayout) \
    X(IntrusivePtr<gfx::DescriptorSet>, descriptorSet)
    QZ_PMR_RECORD(DescriptorSetData, QZ_DESCRIPTOR_SET_FIELDS)
};

using DescriptorSetMap = PmrFlatMap<UpdateFrequency, DescriptorSetData>;

// The sets of a level by update frequency; the second table is read and kept.
struct PipelineLayoutData : detail::RecordBase<PipelineLayoutData> {
#define QZ_PIPELINE_LAYOUT_FIELDS(X)    \
    X(DescriptorSetMap, descriptorSets) \
    X(DescriptorSetMap, secondaryDescriptorSets)
    QZ_PMR_RECORD(PipelineLayoutData, QZ_PIPELINE_LAYOUT_FIELDS)
};

// A shader program used in a phase: its own sets and the device pipeline layout made for it.
struct ShaderProgramData : detail::RecordBase<ShaderProgramData> {
#define QZ_SHADER_PROGRAM_FIELDS(X) \
    X(PipelineLayoutData, layout)   \
    X(IntrusivePtr<gfx::PipelineLayout>, pipelineLayout)
    QZ_PMR_RECORD(ShaderProgramData, QZ_SHADER_PROGRAM_FIELDS)
};

using VisibilityMap = PmrUnorderedMap<uint32_t, gfx::ShaderStageFlagBit>;
using NameIndex = PmrFlatMap<PmrString, uint32_t>;

// A render stage (pass or subpass): the stages that see each descriptor.
struct RenderStageData : detail::RecordBase<RenderStageData> {
#define QZ_RENDER_STAGE_FIELDS(X) X(VisibilityMap, descriptorVisibility)
    QZ_PMR_RECORD(RenderStageData, QZ_RENDER_STAGE_FIELDS)
};

// A phase: its label, its shader programs with their index by name, and its pipeline layout.
struct RenderPhaseData : detail::RecordBase<RenderPhaseData> {
#define QZ_RENDER_PHASE_FIELDS(X)                   \
    X(PmrString, rootSignature)                     \
    X(PmrVector<ShaderProgramData>, shaderPrograms) \
    X(NameIndex, shaderIndex)                       \
    X(IntrusivePtr<gfx::PipelineLayout>, pipelineLayout)
    QZ_PMR_RECORD(RenderPhaseData, QZ_RENDER_PHASE_FIELDS)
};

using SetLayoutMap = PmrFlatMap<UpdateFrequency, DescriptorSetLayoutData>;
using SetBindingMap = PmrFlatMap<UpdateFrequency, BindingMap>;

// The layout of one pass of an effect technique; kept, not consulted.
struct ShaderLayoutData : detail::RecordBase<ShaderLayoutData> {
#define QZ_SHADER_LAYOUT_FIELDS(X) \
    X(SetLayoutMap, layoutData)    \
    X(SetBindingMap, bindingData)
    QZ_PMR_RECORD(ShaderLayoutData, QZ_SHADER_LAYOUT_FIELDS)
};

struct TechniqueData : detail::RecordBase<TechniqueData> {
#define QZ_TECHNIQUE_FIELDS(X) X(PmrVector<ShaderLayoutData>, passes)
    QZ_PMR_RECORD(TechniqueData, QZ_TECHNIQUE_FIELDS)
};

using TechniqueMap = PmrFlatMap<PmrString, TechniqueData>;

struct EffectData : detail::RecordBase<EffectData> {
#define QZ_EFFECT_FIELDS(X) X(TechniqueMap, techniques)
    QZ_PMR_RECORD(EffectData, QZ_EFFECT_FIELDS)
};

// The two vertex kinds and a vertex's handle: its kind and the index of its data in that kind's list. Reading a
// vertex as the other kind raises boost::variant2::bad_variant_access.
struct RenderStageTag {};
struct RenderPhaseTag {};
template <typename Tag>
struct ValueHandle {
    uint32_t value{0};
};
using LayoutVertexHandle = boost::variant2::variant<ValueHandle<RenderStageTag>, ValueHandle<RenderPhaseTag>>;

struct LayoutVertex : detail::RecordBase<LayoutVertex> {
#define QZ_LAYOUT_VERTEX_FIELDS(X)   \
    X(PmrVector<uint32_t>, children) \
    X(PmrVector<uint32_t>, parents)  \
    X(LayoutVertexHandle, handle)
    QZ_PMR_RECORD(LayoutVertex, QZ_LAYOUT_VERTEX_FIELDS)
};

using EffectMap = PmrFlatMap<PmrString, EffectData>;
using PathIndex = PmrMap<PmrString, uint32_t>;

struct LayoutGraphData : detail::RecordBase<LayoutGraphData> {
#define QZ_LAYOUT_GRAPH_FIELDS(X)                    \
    X(PmrVector<LayoutVertex>, vertices)             \
    X(PmrVector<PmrString>, names)                   \
    X(PmrVector<UpdateFrequency>, updateFrequencies) \
    X(PmrVector<PipelineLayoutData>, layouts)        \
    X(PmrVector<RenderStageData>, stages)            \
    X(PmrVector<RenderPhaseData>, phases)            \
    X(PmrVector<PmrString>, descriptorNames)         \
    X(NameIndex, descriptorIds)                      \
    X(NameIndex, uniformIds)                         \
    X(NameIndex, shaderLayoutIndex)                  \
    X(EffectMap, effects)                            \
    X(std::string, constantMacros)                   \
    X(PathIndex, pathIndex)
    QZ_PMR_RECORD(LayoutGraphData, QZ_LAYOUT_GRAPH_FIELDS)

    uint32_t numVertices() const { return static_cast<uint32_t>(vertices.size()); }
    bool isPhase(uint32_t v) const { return vertices[v].handle.index() == 1; }
    // The vertex's data; a vertex of the other kind raises bad_variant_access.
    RenderStageData &stage(uint32_t v) {
        return stages[boost::variant2::get<ValueHandle<RenderStageTag>>(vertices[v].handle).value];
    }
    RenderPhaseData &phase(uint32_t v) {
        return phases[boost::variant2::get<ValueHandle<RenderPhaseTag>>(vertices[v].handle).value];
    }
    const RenderPhaseData &phase(uint32_t v) const {
        return phases[boost::variant2::get<ValueHandle<RenderPhaseTag>>(vertices[v].handle).value];
    }
    // The first parent, kNullId for a root.
    uint32_t parentOf(uint32_t v) const { return vertices[v].parents.empty() ? kNullId : vertices[v].parents.front(); }
    // The names from the root down to the vertex, each after a "/", following the first parent at each step.
    std::string pathOf(uint32_t v) const;
};

} // namespace qz::render
