/*
 * Construction runs in a fixed order: attach to the owner, build from the parent's pass info, copy
 * the parent's values and bindings, then compile. Later changes to states or defines recompute the
 * pass hash first and only then tell the owner. A pass with no owner skips the report.
 */
#include "scene/PassInstance.h"

#include <algorithm>
#include <cstring>

#include "renderer/core/PassUtils.h"
#include "renderer/core/ProgramUtils.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "scene/MaterialInstance.h"

namespace qz {

PassInstance::PassInstance(scene::Pass *parent, MaterialInstance *owner)
: scene::Pass(parent != nullptr ? parent->getRoot() : nullptr), _parent(parent), _owner(owner) {
    // Attaching comes before the early returns, so even a pass left unbuilt is listed with its
    // owner and is detached in the destructor.
    if (_owner != nullptr) _owner->attach(this);
    if (_parent == nullptr) return;
    if (!initPassData(_parent->getPassInfoFull())) return;
    copyFromParent();
    tryCompile();
}

PassInstance::~PassInstance() {
    if (_owner != nullptr) _owner->detach(this);
    _parent = nullptr;
}

void PassInstance::copyFromParent() {
    if (_shaderInfo != nullptr) {
        const std::vector<scene::IBlockRef> &from = _parent->getBlockRefs();
        for (const IBlockInfo &block : _shaderInfo->blocks) {
            const uint32_t binding = block.binding;
            if (binding >= from.size() || binding >= _blockRefs.size()) continue;
            const scene::IBlockRef &source = from[binding];
            scene::IBlockRef &target = _blockRefs[binding];
            if (source.data == nullptr || target.data == nullptr) continue;
            // The parent runs the same program, so the sizes agree; a parent re-initialised with another program
            // since must not make the copy run past either block.
            std::memcpy(target.data, source.data, std::min(source.count, target.count) * sizeof(float));
        }
    }
    // The copies above write straight into block memory, so the root has to be marked by hand.
    markRootDirty();

    gfx::DescriptorSet *parentSet = _parent->getDescriptorSet();
    const std::vector<ISamplerTextureInfo> *list = samplerTextures();
    if (parentSet == nullptr || list == nullptr) return;
    for (const ISamplerTextureInfo &entry : *list) {
        for (uint32_t i = 0; i < entry.count; ++i) {
            bindSampler(entry.binding, parentSet->getSampler(entry.binding, i), i);
            bindTexture(entry.binding, parentSet->getTexture(entry.binding, i), i);
        }
    }
}

void PassInstance::notifyOwner() {
    // The silent flag is passed along, not acted on here: the owner is called either way.
    if (_owner != nullptr) _owner->onPassStateChange(_dontNotify);
}

void PassInstance::overridePipelineStates(const IPassInfoFull &original, const IPassStates &overrides) {
    // States left by an earlier override are dropped first; then the original fills in the base
    // and the overrides go on top. Swapping the two fills would let the original win.
    _blendState.reset();
    _rasterizerState.reset();
    _depthStencilState.reset();
    fillPipelineInfo(this, original);
    fillPipelineInfo(this, IPassInfoFull(overrides));
    _updatePassHash();
    notifyOwner();
}

bool PassInstance::tryCompile(const std::optional<MacroRecord> &defineOverrides) {
    if (defineOverrides && !mergeDefines(_defines, *defineOverrides)) return false;
    const bool compiled = tryCompile();
    // A failed compile still rehashes and reports, because the defines may already have changed.
    _updatePassHash();
    notifyOwner();
    return compiled;
}

void PassInstance::updateBatchingScheme() {
    _defines["USE_INSTANCING"] = false;
    _batchingScheme = 0;
}

} // namespace qz
