/*
 * Derives depth-stencil states from a stage and the current mask depth. getDepthStencilState
 * builds a key from these and from the depth settings of the material's first pass, and on a miss
 * has setStencilStage fill the shared pattern, which it copies into a new cached state. The mask
 * stack size must therefore be set before a state is requested. getClearStage and setEnterStage
 * choose the matching pair of stages for a mask entity.
 */
#include "2d/renderer/StencilManager.h"

#include "2d/renderer/RenderEntity.h"
#include "scene/Material.h"
#include "scene/Pass.h"

namespace qz {

StencilManager *StencilManager::getInstance() {
    // Made on first use and kept for the process.
    static auto *instance = new StencilManager();
    return instance;
}

StencilManager::~StencilManager() {
    for (auto &[key, state] : _cacheWithoutPasses) delete state;
    for (auto &[key, state] : _cacheWithPasses) delete state;
}

void StencilManager::setStencilStage(StencilStage stage) {
    const uint32_t depth = _maskStackSize;
    // Levels past the stencil's bits are refused when opened, so the shifts stay inside 32 bits.
    const uint32_t bit = depth == 0 ? 0 : (1U << ((depth - 1) & 31U));
    // At depth 3, bit is 4 and allBits is 7; at depth 0 both are 0. Depth 32 is handled apart
    // because shifting a 32-bit value by 32 is undefined.
    const uint32_t allBits = depth >= 32 ? 0xFFFFFFFFU : (1U << depth) - 1U;
    if (stage == StencilStage::DISABLED) {
        _pattern.stencilTest = 0;
        _pattern.func = gfx::ComparisonFunc::ALWAYS;
        _pattern.failOp = gfx::StencilOp::KEEP;
        _pattern.stencilMask = 0xFFFF;
        _pattern.writeMask = 0xFFFF;
        _pattern.ref = 1;
        return;
    }
    _pattern.stencilTest = 1;
    switch (stage) {
        // Writing the level's bit: every fragment fails, and the failure clears the bit or sets it.
        case StencilStage::CLEAR:
        case StencilStage::ENTER_LEVEL_INVERTED:
        case StencilStage::ENTER_LEVEL:
        case StencilStage::CLEAR_INVERTED:
            // Normal masks clear the bit to 0 and enter by setting it; inverted ones do the
            // opposite, which leaves the bit set outside the shape.
            _pattern.failOp = stage == StencilStage::CLEAR || stage == StencilStage::ENTER_LEVEL_INVERTED
                                  ? gfx::StencilOp::ZERO
                                  : gfx::StencilOp::REPLACE;
            _pattern.func = gfx::ComparisonFunc::NEVER;
            // Confining the write to one bit leaves the outer levels intact: at depth 2 only bit
            // value 2 changes, and value 1 stays.
            _pattern.stencilMask = _pattern.writeMask = _pattern.ref = bit;
            break;
        case StencilStage::ENABLED:
            // Passes only where every open level has its bit set: at depth 3, where (stencil & 7)
            // == 7. At depth 0 this compares 0 with 0 and passes everywhere.
            _pattern.func = gfx::ComparisonFunc::EQUAL;
            _pattern.failOp = gfx::StencilOp::KEEP;
            _pattern.writeMask = bit;
            _pattern.stencilMask = _pattern.ref = allBits;
            break;
        default:
            break;
    }
}

gfx::DepthStencilState *StencilManager::getDepthStencilState(StencilStage stage, Material *material) {
    const auto stageValue = static_cast<uint32_t>(stage);
    uint32_t depthTest = 0;
    uint32_t depthWrite = 0;
    auto depthFunc = gfx::ComparisonFunc::LESS;
    uint32_t key = 0;
    std::unordered_map<uint32_t, gfx::DepthStencilState *> *cache = &_cacheWithoutPasses;
    const auto &passes = material ? material->getPasses() : nullptr;
    if (passes && !passes->empty()) {
        const gfx::DepthStencilState &passState = (*passes)[0]->getDepthStencilState();
        depthTest = passState.depthTest;
        depthWrite = passState.depthWrite;
        depthFunc = passState.depthFunc;
        // Packs all that the state depends on: depth 2, stage 3, function value 1, write and test
        // on give ((2 * 8 + 3) * 16 + 1) * 4 + 3 = 1223. Any further field taken from the pass
        // must join the key, or different passes would share one state.
        key = (((_maskStackSize * 8 + stageValue) * 16 + static_cast<uint32_t>(depthFunc)) * 4) + depthWrite * 2 +
              depthTest;
        // The two key schemes overlap, hence two maps: key 1 is stage 0 at depth 1 without passes,
        // but stage 0 at depth 0 with only the depth test on here.
        cache = &_cacheWithPasses;
    } else {
        key = stageValue * 65536 + _maskStackSize;
    }
    // The cache keeps ownership and every caller with this key gets the same object, so it must
    // not be deleted or altered. A hit leaves _pattern as the last miss or direct setStencilStage
    // call left it.
    if (auto it = cache->find(key); it != cache->end()) return it->second;

    setStencilStage(stage);
    auto *state = new gfx::DepthStencilState();
    state->depthTest = depthTest;
    state->depthWrite = depthWrite;
    state->depthFunc = depthFunc;
    state->stencilTestFront = state->stencilTestBack = _pattern.stencilTest;
    state->stencilFuncFront = state->stencilFuncBack = _pattern.func;
    state->stencilReadMaskFront = state->stencilReadMaskBack = _pattern.stencilMask;
    state->stencilWriteMaskFront = state->stencilWriteMaskBack = _pattern.writeMask;
    state->stencilFailOpFront = state->stencilFailOpBack = _pattern.failOp;
    state->stencilZFailOpFront = state->stencilZFailOpBack = _pattern.zFailOp;
    state->stencilPassOpFront = state->stencilPassOpBack = _pattern.passOp;
    state->stencilRefFront = state->stencilRefBack = _pattern.ref;
    (*cache)[key] = state;
    return state;
}

StencilStage StencilManager::getClearStage(const RenderEntity *entity) {
    const MaskMode mode = entity->getMaskMode();
    return mode == MaskMode::MASK_INVERTED || mode == MaskMode::SUB_MASK_INVERTED ? StencilStage::CLEAR_INVERTED
                                                                                  : StencilStage::CLEAR;
}

// Stores the stage on the entity only; the manager's own _stage and pattern do not change.
void StencilManager::setEnterStage(RenderEntity *entity) {
    const MaskMode mode = entity->getMaskMode();
    entity->setStencilStage(mode == MaskMode::MASK_INVERTED || mode == MaskMode::SUB_MASK_INVERTED
                                ? StencilStage::ENTER_LEVEL_INVERTED
                                : StencilStage::ENTER_LEVEL);
}

} // namespace qz
