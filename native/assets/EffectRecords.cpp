/*
 * Moves pipeline state between effect descriptions and device records, checks shader interfaces
 * against the device's limits and expands define combinations into define sets. For state, macros
 * run over the shared field lists generate both directions: set members are written to the device
 * record, and reading back sets them from it. The bounds check walks a shader's own resource lists
 * and then those of each descriptor rate, and keeps going after a failure so that one run logs
 * them all. The expansion first turns each candidate variant into plain values.
 */
#include "assets/EffectRecords.h"

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/Log.h"

namespace qz {

namespace {

// The device records keep their flags as 0 or 1.
template <typename Device, typename Value>
void assignDeviceField(Device &device, const Value &value) {
    device = value;
}
// Chosen over the template when a bool meets a uint32_t field, since a plain function wins an
// equal match: true is stored as 1. Other pairs take the template.
void assignDeviceField(uint32_t &device, bool value) { device = value ? 1U : 0U; }

// The caller names Value, which cannot be deduced from the argument. For bool, any device value
// but 0 reads as true.
template <typename Value, typename Device>
Value deviceFieldValue(const Device &device) {
    if constexpr (std::is_same_v<Value, bool>) {
        return device != 0;
    } else {
        return device;
    }
}

} // namespace

// The state infos share their field names with the device records they override, so each list gives both
// directions.
#define QZ_ASSIGN_SET_FIELD_(member, Type, init) \
    if (member) assignDeviceField(state.member, *member);
// The value_type of the optional member picks the conversion, so an optional bool reads a 0 or 1
// field as false or true.
#define QZ_TAKE_DEVICE_FIELD_(member, Type, init) \
    member = deviceFieldValue<typename decltype(member)::value_type>(state.member);
#define QZ_DEVICE_STATE_EXCHANGE_(Info, DeviceRecord, LIST)                    \
    void Info::assignToGFX##DeviceRecord(gfx::DeviceRecord &state) const {    \
        LIST(QZ_ASSIGN_SET_FIELD_)                                             \
    }                                                                          \
    void Info::fromGFX##DeviceRecord(const gfx::DeviceRecord &state) { LIST(QZ_TAKE_DEVICE_FIELD_) }

// The first line yields assignToGFXRasterizerState and fromGFXRasterizerState. No semicolon
// follows, as each expansion ends with a function body.
QZ_DEVICE_STATE_EXCHANGE_(RasterizerStateInfo, RasterizerState, QZ_RASTERIZER_STATE_INFO_FIELDS)
QZ_DEVICE_STATE_EXCHANGE_(DepthStencilStateInfo, DepthStencilState, QZ_DEPTH_STENCIL_STATE_INFO_FIELDS)
QZ_DEVICE_STATE_EXCHANGE_(BlendTargetInfo, BlendTarget, QZ_BLEND_TARGET_INFO_FIELDS)

void BlendStateInfo::assignToGFXBlendState(gfx::BlendState &state) const {
    if (targets) {
        // Existing entries stay, so unset fields of an override keep the device's values. With one
        // device target and two overrides, target 0 is merged and target 1 starts from the
        // defaults; a set but empty list removes all targets.
        state.targets.resize(targets->size()); // new entries are default device targets
        for (size_t i = 0; i < targets->size(); ++i) (*targets)[i].assignToGFXBlendTarget(state.targets[i]);
    }
    if (isA2C) assignDeviceField(state.isA2C, *isA2C);
    if (isIndepend) assignDeviceField(state.isIndepend, *isIndepend);
    if (blendColor) state.blendColor = *blendColor;
}

void BlendStateInfo::fromGFXBlendState(const gfx::BlendState &state) {
    isA2C = deviceFieldValue<bool>(state.isA2C);
    isIndepend = deviceFieldValue<bool>(state.isIndepend);
    blendColor = state.blendColor;
    if (state.targets.empty()) return;
    BlendTargetInfoList list(state.targets.size());
    for (size_t i = 0; i < list.size(); ++i) list[i].fromGFXBlendTarget(state.targets[i]);
    targets = std::move(list);
}

#undef QZ_DEVICE_STATE_EXCHANGE_
#undef QZ_ASSIGN_SET_FIELD_
#undef QZ_TAKE_DEVICE_FIELD_

namespace {
// The render pass a pass belongs to is its effect's to say: state copies and overrides never move a pass.
constexpr auto notThePass = [](std::string_view name) { return name == "pass"; };
} // namespace

IPassStates::IPassStates(const IPassInfoFull &info) { copyFields<FieldCopy::All>(*this, info, notThePass); }

void IPassStates::overrides(const IPassInfoFull &info) { copyFields<FieldCopy::Set>(*this, info, notThePass); }

IPassInfoFull::IPassInfoFull(const IPassStates &states) { copyFields<FieldCopy::All>(*this, states, notThePass); }

const IShaderSource *IShaderInfo::getSource(const std::string &version) const {
    if (version == "glsl1") return &glsl1;
    if (version == "glsl3") return &glsl3;
    if (version == "glsl4") return &glsl4;
    return nullptr;
}

IShaderSource *IShaderInfo::getSource(const std::string &version) {
    // as_const selects the const overload; without it this call would recurse without end. Casting
    // const away is valid because the object itself was reached as non-const.
    return const_cast<IShaderSource *>(std::as_const(*this).getSource(version));
}

namespace {

std::vector<MacroValue> candidateValues(const IPreCompileInfoValueType &candidates) {
    std::vector<MacroValue> values;
    std::visit(
        [&](const auto &list) {
            // monostate has no size or elements, so the body is left out for it and an unset
            // candidate list gives no values.
            if constexpr (!std::is_same_v<std::decay_t<decltype(list)>, std::monostate>) {
                values.reserve(list.size());
                for (const auto &value : list) values.emplace_back(value);
            }
        },
        candidates);
    return values;
}

} // namespace

namespace {

// Checks one resource list's binding numbers and, for kinds that have one, array counts.
template <typename Info>
bool bindingsWithinBounds(const std::string &shader, const char *kind, const std::vector<Info> &list) {
    bool ok = true;
    for (const Info &info : list) {
        // The unbound mark is itself above the limit, so it is let through by name as a binding
        // not assigned yet.
        if (info.binding != kUnboundBinding && info.binding > gfx::MAX_BINDING_NUMBER) {
            QZ_LOGE("Shader '%s': %s '%s' has the binding %u, above the largest binding number %u", shader.c_str(),
                    kind, info.name.c_str(), info.binding, gfx::MAX_BINDING_NUMBER);
            ok = false;
        }
        // Blocks and buffers have no count member; the requires test drops this check for them at
        // compile time.
        if constexpr (requires(const Info &i) { i.count; }) {
            if (info.count > gfx::MAX_DESCRIPTORS_PER_BINDING) {
                QZ_LOGE("Shader '%s': %s '%s' has %u elements, above the most one binding holds (%u)",
                        shader.c_str(), kind, info.name.c_str(), info.count, gfx::MAX_DESCRIPTORS_PER_BINDING);
                ok = false;
            }
        }
    }
    return ok;
}

bool blocksWithinBounds(const std::string &shader, const std::vector<IBlockInfo> &blocks) {
    bool ok = bindingsWithinBounds(shader, "block", blocks);
    // No member of any type can have more elements than the largest block has 4-byte words.
    constexpr uint32_t maxElements = gfx::MAX_UNIFORM_BLOCK_SIZE / 4U;
    for (const IBlockInfo &block : blocks) {
        uint64_t size = 0;
        for (const gfx::Uniform &member : block.members) {
            if (member.count > maxElements) {
                QZ_LOGE("Shader '%s': member '%s' of block '%s' has %u elements, above the most a block holds (%u)",
                        shader.c_str(), member.name.c_str(), block.name.c_str(), member.count, maxElements);
                ok = false;
            }
            // Summed in 64 bits because a 32-bit product could wrap below the limit: 16 bytes
            // times 268435456 elements is 4294967296, which would become 0.
            size += uint64_t{gfx::getTypeSize(member.type)} * member.count;
        }
        if (size > gfx::MAX_UNIFORM_BLOCK_SIZE) {
            QZ_LOGE("Shader '%s': block '%s' holds %llu bytes, above the largest uniform block (%u bytes)",
                    shader.c_str(), block.name.c_str(), static_cast<unsigned long long>(size),
                    gfx::MAX_UNIFORM_BLOCK_SIZE);
            ok = false;
        }
    }
    return ok;
}

template <typename Lists>
bool listsWithinBounds(const std::string &shader, const Lists &lists) {
    bool ok = blocksWithinBounds(shader, lists.blocks);
    // The call comes before && ok, so an earlier failure does not skip it and its errors are still
    // logged.
    ok = bindingsWithinBounds(shader, "sampler texture", lists.samplerTextures) && ok;
    ok = bindingsWithinBounds(shader, "sampler", lists.samplers) && ok;
    ok = bindingsWithinBounds(shader, "texture", lists.textures) && ok;
    ok = bindingsWithinBounds(shader, "buffer", lists.buffers) && ok;
    ok = bindingsWithinBounds(shader, "image", lists.images) && ok;
    ok = bindingsWithinBounds(shader, "subpass input", lists.subpassInputs) && ok;
    return ok;
}

} // namespace

bool shaderWithinBounds(const IShaderInfo &shader) {
    bool ok = listsWithinBounds(shader.name, shader);
    for (const IDescriptorInfo &rate : shader.descriptors) ok = listsWithinBounds(shader.name, rate) && ok;
    return ok;
}

std::vector<MacroRecord> expandCombination(const EffectCombination &combination) {
    std::vector<MacroRecord> sets;
    for (const auto &[name, candidates] : combination) {
        const std::vector<MacroValue> values = candidateValues(candidates);
        std::vector<MacroRecord> next;
        if (sets.empty()) {
            for (const MacroValue &value : values) next.push_back(MacroRecord{{name, value}});
        } else {
            next.reserve(sets.size() * values.size());
            // A define with true and false followed by one with 1, 2 and 3 gives 2 * 3 = 6 sets:
            // true with 1, 2, 3, then false with 1, 2, 3.
            for (const MacroRecord &set : sets) {
                for (const MacroValue &value : values) {
                    MacroRecord &grown = next.emplace_back(set);
                    grown[name] = value;
                }
            }
        }
        sets = std::move(next);
    }
    return sets;
}

} // namespace qz
