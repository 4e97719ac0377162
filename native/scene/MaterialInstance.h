#pragma once

// One owner's copy of a shared material (a sky box, a skinned renderer, a script that changes one model's states).
// It copies its parent's effect, technique, defines, states and properties; its passes are pass instances over the
// parent's passes. State and define overrides accumulate per pass; every change recomputes the material hash and,
// unless the pass is changing silently, calls the rebuild callback so that the owner rebuilds its pipeline states.
// Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/RefCounted.h"
#include "scene/Material.h"

namespace qz {

class PassInstance;

// What a material instance is made from: the material it copies (not held) and the owner's sub-model index.
struct IMaterialInstanceInfo {
    Material *parent{nullptr};
    int32_t subModelIdx{0};
};

class MaterialInstance final : public Material {
public:
    // Called with the owner's sub-model index and the instance after a change that needs new pipeline states.
    using RebuildPSOCallback = std::function<void(int32_t, Material *)>;

    explicit MaterialInstance(const IMaterialInstanceInfo &info);
    ~MaterialInstance() override;
    MaterialInstance(const MaterialInstance &) = delete;
    MaterialInstance &operator=(const MaterialInstance &) = delete;

    // kAllPasses (-1 from script) applies to every pass; an index past the pass list does nothing.
    void recompileShaders(const MacroRecord &overrides, uint32_t passIdx) override;
    void recompileShaders(const MacroRecord &overrides) override;
    void overridePipelineStates(const IPassStates &overrides, uint32_t passIdx) override;
    void overridePipelineStates(const IPassStates &overrides) override;
    Material *getParent() const override { return _parent.get(); }
    PassList createPasses() override;
    // The passes go at once; an instance has no deferred destruction of its own.
    bool _destroy() override;

    void onPassStateChange(bool dontNotify);
    void setRebuildPSOCallback(RebuildPSOCallback callback);
    int32_t getSubModelIdx() const { return _subModelIdx; }

private:
    friend class PassInstance;
    void attach(PassInstance *pass) { _attached.push_back(pass); }
    void detach(PassInstance *pass);
    void overrideOne(scene::Pass &pass, const IPassStates &overrides, const std::vector<IPassInfoFull> &descriptions);

    IntrusivePtr<Material> _parent;
    int32_t _subModelIdx{0};
    RebuildPSOCallback _rebuildPSOCallback;
    // Every pass instance naming this owner, also those made outside the pass list: they are told when it goes.
    std::vector<PassInstance *> _attached;
};

} // namespace qz
