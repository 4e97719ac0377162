#include "scene/MaterialInstance.h"

#include <algorithm>
#include <utility>

#include "assets/EffectAsset.h"
#include "scene/PassInstance.h"

namespace qz {

MaterialInstance::MaterialInstance(const IMaterialInstanceInfo &info)
: _parent(info.parent), _subModelIdx(info.subModelIdx) {
    // Inside this constructor the pass-creation slot is already this class's, so the copy makes pass instances.
    copy(info.parent);
}

MaterialInstance::~MaterialInstance() {
    // Passes may outlive their owner (a sub-model or a script holds them): they must not call back into it.
    for (PassInstance *pass : _attached) pass->detachFromOwner();
    _attached.clear();
    _rebuildPSOCallback = nullptr;
    _parent = nullptr;
}

void MaterialInstance::detach(PassInstance *pass) {
    _attached.erase(std::remove(_attached.begin(), _attached.end(), pass), _attached.end());
}

Material::PassList MaterialInstance::createPasses() {
    PassList passes;
    if (!_parent) return passes;
    for (const IntrusivePtr<scene::Pass> &parentPass : *_parent->getPasses()) {
        passes.emplace_back(new PassInstance(parentPass.get(), this));
    }
    return passes;
}

bool MaterialInstance::_destroy() {
    releasePasses();
    return true;
}

void MaterialInstance::recompileShaders(const MacroRecord &overrides, uint32_t passIdx) {
    if (_passes->empty() || !_effectAsset) return;
    if (passIdx == kAllPasses) {
        // A pass's change can call out to script, which may rebuild the list: walk a copy of the references.
        const PassList passes = *_passes;
        for (const IntrusivePtr<scene::Pass> &pass : passes) pass->tryCompile(overrides);
    } else if (passIdx < _passes->size()) {
        const IntrusivePtr<scene::Pass> pass = (*_passes)[passIdx];
        pass->tryCompile(overrides);
    }
}

void MaterialInstance::recompileShaders(const MacroRecord &overrides) { recompileShaders(overrides, kAllPasses); }

void MaterialInstance::overrideOne(scene::Pass &pass, const IPassStates &overrides,
                                   const std::vector<IPassInfoFull> &descriptions) {
    // A pass skipped by its switch define moves the later ones down the list: the pass's own index names its
    // description and its stored overrides, as when the passes were made.
    const uint32_t index = pass.getPassIndex();
    if (index >= descriptions.size()) return;
    if (_states.size() <= index) _states.resize(static_cast<size_t>(index) + 1);
    IPassStates &entry = _states[index];
    entry.overrides(IPassInfoFull(overrides));
    pass.overridePipelineStates(descriptions[index], entry);
}

void MaterialInstance::overridePipelineStates(const IPassStates &overrides, uint32_t passIdx) {
    if (_passes->empty() || !_effectAsset) return;
    const auto &techniques = _effectAsset->getTechniques();
    if (_techIdx >= techniques.size()) return;
    const std::vector<IPassInfoFull> &descriptions = techniques[_techIdx].passes;
    if (passIdx == kAllPasses) {
        const PassList passes = *_passes; // as above
        for (const IntrusivePtr<scene::Pass> &pass : passes) overrideOne(*pass, overrides, descriptions);
    } else if (passIdx < _passes->size()) {
        const IntrusivePtr<scene::Pass> pass = (*_passes)[passIdx];
        overrideOne(*pass, overrides, descriptions);
    }
}

void MaterialInstance::overridePipelineStates(const IPassStates &overrides) {
    overridePipelineStates(overrides, kAllPasses);
}

void MaterialInstance::onPassStateChange(bool dontNotify) {
    updateHash();
    if (dontNotify || !_rebuildPSOCallback) return;
    // The callback may replace itself; the call runs on a copy.
    const RebuildPSOCallback callback = _rebuildPSOCallback;
    callback(_subModelIdx, this);
}

void MaterialInstance::setRebuildPSOCallback(RebuildPSOCallback callback) {
    _rebuildPSOCallback = std::move(callback);
}

} // namespace qz
