#pragma once

// A pass of one owner's copy of a material. It starts from its parent pass's values, textures and samplers and
// goes its own way from then on; it never uses instancing, and every state or define change is reported to the
// owning material instance, which recomputes its hash and asks its owner to rebuild pipeline states. Main thread
// only.

#include <optional>

#include "base/MacroRecord.h"
#include "base/RefCounted.h"
#include "scene/Pass.h"

namespace qz {

class MaterialInstance;

class PassInstance final : public scene::Pass {
public:
    // A missing parent leaves the pass unbuilt: there is no root, program or block to start from.
    PassInstance(scene::Pass *parent, MaterialInstance *owner);
    ~PassInstance() override;

    void overridePipelineStates(const IPassInfoFull &original, const IPassStates &overrides) override;
    bool tryCompile(const std::optional<MacroRecord> &defineOverrides) override;
    using scene::Pass::tryCompile;
    void beginChangeStatesSilently() override { _dontNotify = true; }
    void endChangeStatesSilently() override { _dontNotify = false; }
    // Whatever the material asks for, an instance's pass draws through the ordinary queues.
    void updateBatchingScheme() override;

    scene::Pass *getParent() const { return _parent.get(); }
    MaterialInstance *getOwner() const { return _owner; }
    bool isChangingStatesSilently() const { return _dontNotify; }

private:
    friend class MaterialInstance;
    // The owner going away (or dropping the pass from its list) tells the pass here, so no later change reaches it.
    void detachFromOwner() { _owner = nullptr; }
    void copyFromParent();
    void notifyOwner();

    IntrusivePtr<scene::Pass> _parent;
    MaterialInstance *_owner{nullptr};
    bool _dontNotify{false};
};

} // namespace qz
