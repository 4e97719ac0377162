#pragma once

// The pipeline states a pass may override: optional overrides of the fields of the device's rasterizer,
// depth-stencil and blend states, and the overridable state of a pass. Each record is declared once as a field list
// (base/FieldTable.h); an unset member overrides nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/FieldTable.h"
#include "renderer/gfx-device/Enums.h"
#include "renderer/gfx-device/Records.h"

namespace qz {

// ---- pipeline states ------------------------------------------------------------------------------------------------
// The rasterizer, depth-stencil and blend-target infos hold optional overrides of the same-named fields of a device
// state record: assignToGFX<device record> writes the set fields into a device record, fromGFX<device record> sets
// every field from one.
#define QZ_DEVICE_STATE_INFO(Info, DeviceRecord, LIST)                  \
    struct Info {                                                       \
        LIST(QZ_FIELD_MEMBER)                                           \
        void assignToGFX##DeviceRecord(gfx::DeviceRecord &state) const; \
        void fromGFX##DeviceRecord(const gfx::DeviceRecord &state);     \
        bool operator==(const Info &) const = default;                  \
    };

#define QZ_RASTERIZER_STATE_INFO_FIELDS(X)              \
    X(isDiscard, std::optional<bool>, {})               \
    X(isFrontFaceCCW, std::optional<bool>, {})          \
    X(depthBiasEnabled, std::optional<bool>, {})        \
    X(isDepthClip, std::optional<bool>, {})             \
    X(isMultisample, std::optional<bool>, {})           \
    X(polygonMode, std::optional<gfx::PolygonMode>, {}) \
    X(shadeModel, std::optional<gfx::ShadeModel>, {})   \
    X(cullMode, std::optional<gfx::CullMode>, {})       \
    X(depthBias, std::optional<float>, {})              \
    X(depthBiasClamp, std::optional<float>, {})         \
    X(depthBiasSlop, std::optional<float>, {})          \
    X(lineWidth, std::optional<float>, {})

QZ_DEVICE_STATE_INFO(RasterizerStateInfo, RasterizerState, QZ_RASTERIZER_STATE_INFO_FIELDS)

#define QZ_DEPTH_STENCIL_STATE_INFO_FIELDS(X)                   \
    X(depthTest, std::optional<bool>, {})                       \
    X(depthWrite, std::optional<bool>, {})                      \
    X(stencilTestFront, std::optional<bool>, {})                \
    X(stencilTestBack, std::optional<bool>, {})                 \
    X(depthFunc, std::optional<gfx::ComparisonFunc>, {})        \
    X(stencilFuncFront, std::optional<gfx::ComparisonFunc>, {}) \
    X(stencilReadMaskFront, std::optional<uint32_t>, {})        \
    X(stencilWriteMaskFront, std::optional<uint32_t>, {})       \
    X(stencilFailOpFront, std::optional<gfx::StencilOp>, {})    \
    X(stencilZFailOpFront, std::optional<gfx::StencilOp>, {})   \
    X(stencilPassOpFront, std::optional<gfx::StencilOp>, {})    \
    X(stencilRefFront, std::optional<uint32_t>, {})             \
    X(stencilFuncBack, std::optional<gfx::ComparisonFunc>, {})  \
    X(stencilReadMaskBack, std::optional<uint32_t>, {})         \
    X(stencilWriteMaskBack, std::optional<uint32_t>, {})        \
    X(stencilFailOpBack, std::optional<gfx::StencilOp>, {})     \
    X(stencilZFailOpBack, std::optional<gfx::StencilOp>, {})    \
    X(stencilPassOpBack, std::optional<gfx::StencilOp>, {})     \
    X(stencilRefBack, std::optional<uint32_t>, {})

QZ_DEVICE_STATE_INFO(DepthStencilStateInfo, DepthStencilState, QZ_DEPTH_STENCIL_STATE_INFO_FIELDS)

#define QZ_BLEND_TARGET_INFO_FIELDS(X)                    \
    X(blend, std::optional<bool>, {})                     \
    X(blendSrc, std::optional<gfx::BlendFactor>, {})      \
    X(blendDst, std::optional<gfx::BlendFactor>, {})      \
    X(blendEq, std::optional<gfx::BlendOp>, {})           \
    X(blendSrcAlpha, std::optional<gfx::BlendFactor>, {}) \
    X(blendDstAlpha, std::optional<gfx::BlendFactor>, {}) \
    X(blendAlphaEq, std::optional<gfx::BlendOp>, {})      \
    X(blendColorMask, std::optional<gfx::ColorMask>, {})

QZ_DEVICE_STATE_INFO(BlendTargetInfo, BlendTarget, QZ_BLEND_TARGET_INFO_FIELDS)

using BlendTargetInfoList = std::vector<BlendTargetInfo>;

#define QZ_BLEND_STATE_INFO_FIELDS(X)            \
    X(isA2C, std::optional<bool>, {})            \
    X(isIndepend, std::optional<bool>, {})       \
    X(blendColor, std::optional<gfx::Color>, {}) \
    X(targets, std::optional<BlendTargetInfoList>, {})

struct BlendStateInfo {
    QZ_BLEND_STATE_INFO_FIELDS(QZ_FIELD_MEMBER)

    // A set target list first gives the device state as many targets (new ones at the device defaults), each
    // taking the set fields of its entry; then the set flags and colour.
    void assignToGFXBlendState(gfx::BlendState &state) const;
    // Sets the flags and the colour; the target list only when the device state has targets.
    void fromGFXBlendState(const gfx::BlendState &state);
    bool operator==(const BlendStateInfo &) const = default;
};

// ---- passes ---------------------------------------------------------------------------------------------------------

// The overridable state of a pass; the first fields of a full pass description as well.
#define QZ_PASS_STATES_FIELDS(X)                                   \
    X(priority, std::optional<int32_t>, {})                        \
    X(primitive, std::optional<gfx::PrimitiveMode>, {})            \
    X(stage, std::optional<int32_t>, {})                           \
    X(rasterizerState, std::optional<RasterizerStateInfo>, {})     \
    X(depthStencilState, std::optional<DepthStencilStateInfo>, {}) \
    X(blendState, std::optional<BlendStateInfo>, {})               \
    X(dynamicStates, std::optional<gfx::DynamicStateFlagBit>, {})  \
    X(phase, std::optional<std::string>, {})                       \
    X(pass, std::optional<std::string>, {})                        \
    X(subpass, std::optional<std::string>, {})

struct IPassInfoFull;

struct IPassStates {
    QZ_PASS_STATES_FIELDS(QZ_FIELD_MEMBER)

    IPassStates() = default;
    // The state fields of the pass, each set or unset as there, except `pass`.
    explicit IPassStates(const IPassInfoFull &info);
    // Takes every state field set in the pass, except `pass`; the others stay.
    void overrides(const IPassInfoFull &info);
    bool operator==(const IPassStates &) const = default;
};

} // namespace qz
