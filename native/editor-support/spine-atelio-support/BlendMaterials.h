#pragma once

// The material instances of one player, one per pair of blend factors, made over the player's template material:
// the pair becomes the one blend target of every pass, and the passes are recompiled for two-colour tint and for
// local (node-transformed) vertices. Marking the set dirty drops every instance at the next request.

#include <cstdint>
#include <unordered_map>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Enums.h"

namespace qz {

class Material;
class MaterialInstance;

namespace middleware {

// The factors of a Spine blend mode (0 normal, 1 additive, 2 multiply, 3 screen; anything else normal).
void blendFactorsOf(int blendMode, bool premultipliedAlpha, gfx::BlendFactor *source, gfx::BlendFactor *destination);

class BlendMaterials {
public:
    BlendMaterials();
    ~BlendMaterials();
    BlendMaterials(const BlendMaterials &) = delete;
    BlendMaterials &operator=(const BlendMaterials &) = delete;

    void setTemplate(Material *material) {
        _template = material;
        _dirty = true;
    }
    Material *getTemplate() const { return _template; }
    void markDirty() { _dirty = true; }
    // Null without a template.
    MaterialInstance *request(gfx::BlendFactor source, gfx::BlendFactor destination, bool useTint, bool batch);
    std::size_t size() const { return _instances.size(); }

private:
    void clear();

    Material *_template{nullptr};
    bool _dirty{false};
    std::unordered_map<uint32_t, IntrusivePtr<MaterialInstance>> _instances;
};

} // namespace middleware
} // namespace qz
