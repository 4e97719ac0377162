#include "assets/EffectRecords.h"

#include <string_view>
#include <type_traits>
#include <utility>

namespace qz {

namespace {

// The device records keep their flags as 0 or 1.
template <typename Device, typename Value>
void assignDeviceField(Device &device, const Value &value) {
    device = value;
}
void assignDeviceField(uint32_t &device, bool value) { device = value ? 1U : 0U; }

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
#define QZ_TAKE_DEVICE_FIELD_(member, Type, init) \
    member = deviceFieldValue<typename decltype(member)::value_type>(state.member);
#define QZ_DEVICE_STATE_EXCHANGE_(Info, DeviceRecord, LIST)                    \
    void Info::assignToGFX##DeviceRecord(gfx::DeviceRecord &state) const {    \
        LIST(QZ_ASSIGN_SET_FIELD_)                                             \
    }                                                                          \
    void Info::fromGFX##DeviceRecord(const gfx::DeviceRecord &state) { LIST(QZ_TAKE_DEVICE_FIELD_) }

QZ_DEVICE_STATE_EXCHANGE_(RasterizerStateInfo, RasterizerState, QZ_RASTERIZER_STATE_INFO_FIELDS)
QZ_DEVICE_STATE_EXCHANGE_(DepthStencilStateInfo, DepthStencilState, QZ_DEPTH_STENCIL_STATE_INFO_FIELDS)
QZ_DEVICE_STATE_EXCHANGE_(BlendTargetInfo, BlendTarget, QZ_BLEND_TARGET_INFO_FIELDS)

void BlendStateInfo::assignToGFXBlendState(gfx::BlendState &state) const {
    if (targets) {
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
    return const_cast<IShaderSource *>(std::as_const(*this).getSource(version));
}

namespace {

std::vector<MacroValue> candidateValues(const IPreCompileInfoValueType &candidates) {
    std::vector<MacroValue> values;
    std::visit(
        [&](const auto &list) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(list)>, std::monostate>) {
                values.reserve(list.size());
                for (const auto &value : list) values.emplace_back(value);
            }
        },
        candidates);
    return values;
}

} // namespace

std::vector<MacroRecord> expandCombination(const EffectCombination &combination) {
    std::vector<MacroRecord> sets;
    for (const auto &[name, candidates] : combination) {
        const std::vector<MacroValue> values = candidateValues(candidates);
        std::vector<MacroRecord> next;
        if (sets.empty()) {
            for (const MacroValue &value : values) next.push_back(MacroRecord{{name, value}});
        } else {
            next.reserve(sets.size() * values.size());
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
