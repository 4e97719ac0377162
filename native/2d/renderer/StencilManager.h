#pragma once

// Turns the nesting of 2D masks into stencil states: one stencil bit per open level, a stage machine over them,
// and caches of the depth-stencil states made for each (stage, depth, depth state) key. One per process, main
// thread only.

#include <cstdint>
#include <unordered_map>

#include "renderer/gfx-device/Records.h"

namespace qz {

class Material;
class RenderEntity;

enum class StencilStage : uint8_t {
    DISABLED = 0,
    CLEAR = 1,
    ENTER_LEVEL = 2,
    ENABLED = 3,
    EXIT_LEVEL = 4, // no pattern of its own
    CLEAR_INVERTED = 5,
    ENTER_LEVEL_INVERTED = 6,
};

class StencilManager final {
public:
    // The stencil buffer's bits: one level each.
    static constexpr uint32_t MAX_MASK_DEPTH = 8;

    // The pattern, in this order: test, function, read mask, write mask, fail, depth-fail, pass, reference.
    struct Pattern {
        uint32_t stencilTest{0};
        gfx::ComparisonFunc func{gfx::ComparisonFunc::ALWAYS};
        uint32_t stencilMask{0};
        uint32_t writeMask{0};
        gfx::StencilOp failOp{gfx::StencilOp::KEEP};
        gfx::StencilOp zFailOp{gfx::StencilOp::KEEP};
        gfx::StencilOp passOp{gfx::StencilOp::KEEP};
        uint32_t ref{0};
    };

    static StencilManager *getInstance();

    void setStencilStage(StencilStage stage);
    // A state made once per key and kept for the process; `material` may be null.
    gfx::DepthStencilState *getDepthStencilState(StencilStage stage, Material *material = nullptr);
    static StencilStage getClearStage(const RenderEntity *entity);
    static void setEnterStage(RenderEntity *entity);
    uint32_t getStencilHash(StencilStage stage) const { return (static_cast<uint32_t>(stage) << 8) | _maskStackSize; }

    const Pattern &getPattern() const { return _pattern; }
    StencilStage getStencilStage() const { return _stage; }
    void setStage(StencilStage stage) { _stage = stage; }
    uint32_t getMaskStackSize() const { return _maskStackSize; }
    void setMaskStackSize(uint32_t size) { _maskStackSize = size; }
    size_t cachedStateCount() const { return _cacheWithoutPasses.size() + _cacheWithPasses.size(); }

private:
    StencilManager() = default;
    ~StencilManager();

    Pattern _pattern;
    StencilStage _stage{StencilStage::DISABLED};
    uint32_t _maskStackSize{0};
    std::unordered_map<uint32_t, gfx::DepthStencilState *> _cacheWithoutPasses;
    std::unordered_map<uint32_t, gfx::DepthStencilState *> _cacheWithPasses;
};

} // namespace qz
