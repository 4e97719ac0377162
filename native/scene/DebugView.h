#pragma once

// The debug-view settings of the pipelines: one single mode, sixteen composite modes that can be switched off one by
// one, lighting with or without albedo, and cascade colouring. Any change that alters the resulting mode writes the
// shader define "QZ_USE_DEBUG_VIEW" into the active pipeline and has every shader variant rebuilt. The root owns
// the one debug view, so it sits with the scene and reaches the pipeline through the runtime; the pipelines' per-frame
// uniforms read it.

#include <cstdint>

namespace qz::pipeline {

class DebugView final {
public:
    static constexpr const char *MACRO_NAME = "QZ_USE_DEBUG_VIEW";
    static constexpr uint32_t COMPOSITE_MODE_COUNT = 16;

    // Starts reset: every composite mode on, no single mode, lighting with albedo, no cascade colouring.
    DebugView() { resetValues(); }

    int32_t getSingleMode() const { return _singleMode; }
    void setSingleMode(int32_t mode);
    bool isLightingWithAlbedo() const { return _lightingWithAlbedo; }
    void setLightingWithAlbedo(bool value);
    bool isCsmLayerColoration() const { return _csmLayerColoration; }
    void setCsmLayerColoration(bool value);

    // Mode k stands for bit (k mod 32) of the composite bits.
    void enableCompositeMode(int32_t mode, bool enable);
    void enableAllCompositeMode(bool enable);
    bool isCompositeModeEnabled(int32_t mode) const { return (_compositeModeValue & bitOf(mode)) != 0; }
    uint32_t getCompositeModeBits() const { return _compositeModeValue; }

    bool isEnabled() const { return getType() != 0; }
    void reset();

    // 1 with a single mode; 2 when anything of the composite view is switched away from the reset state; else 0.
    int32_t getType() const;

private:
    static uint32_t bitOf(int32_t mode) { return 1U << (static_cast<uint32_t>(mode) % 32U); }
    void resetValues();
    void updateMacro() const;

    int32_t _singleMode{0};
    uint32_t _compositeModeValue{0};
    bool _lightingWithAlbedo{true};
    bool _csmLayerColoration{false};
};

} // namespace qz::pipeline
