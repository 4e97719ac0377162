/*
 * Finds or builds the material instance for a pair of blend factors. A request first empties a
 * cache marked dirty, then looks up the pair, and builds from the template only on a miss.
 */
#include "editor-support/middleware/BlendMaterials.h"

#include "assets/EffectRecords.h"
#include "scene/MaterialInstance.h"

namespace qz::middleware {

BlendMaterials::BlendMaterials() = default;
BlendMaterials::~BlendMaterials() { clear(); }

void BlendMaterials::clear() { _instances.clear(); }

MaterialInstance *BlendMaterials::request(gfx::BlendFactor source, gfx::BlendFactor destination, const Defines &defines) {
    // Dropping waits until here, so the map keeps earlier returned instances alive until the first
    // request after a change.
    if (_dirty) {
        _dirty = false;
        clear();
    }
    // Source 2 and destination 4 give 0x00020004. The defines are not in the key, so a hit ignores
    // them.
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
    MacroRecord macros{{"USE_LOCAL", defines.useLocal}};
    // An empty option leaves the macro out instead of passing false.
    if (defines.twoColored) macros.emplace("TWO_COLORED", *defines.twoColored);
    instance->recompileShaders(macros);
    _instances.emplace(key, instance);
    return instance.get();
}

} // namespace qz::middleware
