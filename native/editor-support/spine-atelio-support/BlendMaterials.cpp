/*
 * Maps blend modes to blend factors and caches one material instance per factor pair. A request
 * first empties the cache if it was marked dirty, then looks the pair up, and only on a miss
 * builds an instance from the template.
 */
#include "editor-support/spine-atelio-support/BlendMaterials.h"

#include "assets/EffectRecords.h"
#include "scene/MaterialInstance.h"

namespace qz::middleware {

void blendFactorsOf(int blendMode, bool premultipliedAlpha, gfx::BlendFactor *source, gfx::BlendFactor *destination) {
    // Premultiplied colours already contain their alpha, so multiplying by it again would darken
    // them.
    const gfx::BlendFactor alphaSource = premultipliedAlpha ? gfx::BlendFactor::ONE : gfx::BlendFactor::SRC_ALPHA;
    switch (blendMode) {
        case 1:
            *source = alphaSource;
            *destination = gfx::BlendFactor::ONE;
            break;
        // Multiply takes its source factor from the destination colour, so the premultiplied flag
        // plays no part.
        case 2:
            *source = gfx::BlendFactor::DST_COLOR;
            *destination = gfx::BlendFactor::ONE_MINUS_SRC_ALPHA;
            break;
        case 3:
            *source = alphaSource;
            *destination = gfx::BlendFactor::ONE_MINUS_SRC_COLOR;
            break;
        default:
            *source = alphaSource;
            *destination = gfx::BlendFactor::ONE_MINUS_SRC_ALPHA;
            break;
    }
}

BlendMaterials::BlendMaterials() = default;
BlendMaterials::~BlendMaterials() { clear(); }

void BlendMaterials::clear() { _instances.clear(); }

MaterialInstance *BlendMaterials::request(gfx::BlendFactor source, gfx::BlendFactor destination, bool useTint,
                                          bool batch) {
    if (_dirty) {
        _dirty = false;
        clear();
    }
    // Source in the high 16 bits, destination in the low: factors 1 and 3 give 0x10003. The tint
    // and batch flags are not in the key, so a change of either takes effect only after markDirty.
    const uint32_t key = (static_cast<uint32_t>(source) << 16) | static_cast<uint32_t>(destination);
    auto found = _instances.find(key);
    if (found != _instances.end()) return found->second.get();
    if (_template == nullptr) return nullptr;
    IMaterialInstanceInfo info;
    info.parent = _template;
    IntrusivePtr<MaterialInstance> instance(new MaterialInstance(info));
    BlendTargetInfo target;
    target.blendSrc = source;
    target.blendSrcAlpha = source;
    target.blendDst = destination;
    target.blendDstAlpha = destination;
    target.blendEq = gfx::BlendOp::ADD;
    target.blendAlphaEq = gfx::BlendOp::ADD;
    BlendStateInfo blend;
    blend.targets = BlendTargetInfoList{target};
    blend.blendColor = gfx::Color{1.0F, 1.0F, 1.0F, 1.0F};
    IPassStates states;
    states.blendState = blend;
    instance->overridePipelineStates(states);
    // Batched vertices do not use the local path, hence the inverted flag.
    instance->recompileShaders(MacroRecord{{"TWO_COLORED", useTint}, {"USE_LOCAL", !batch}});
    _instances.emplace(key, instance);
    return instance.get();
}

} // namespace qz::middleware
