#pragma once

// The material instances of one player, one per pair of blend factors, made over the player's template material:
// the pair becomes the one blend target of every pass, and the passes are recompiled with the player's defines
// (local, node-transformed vertices; two-colour tint where the format has it). Marking the set dirty drops every
// instance at the next request. Every skeletal format's players draw through one of these.

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Enums.h"

namespace qz {

class Material;
class MaterialInstance;

namespace middleware {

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

    // The shader defines of a new instance: "USE_LOCAL" always, "TWO_COLORED" only when given.
    struct Defines {
        bool useLocal{false};
        std::optional<bool> twoColored;
    };
    // The cached instance of the pair, made on first request with these defines (a change of defines is a change
    // of the player's settings, which marks the set dirty). Null without a template.
    MaterialInstance *request(gfx::BlendFactor source, gfx::BlendFactor destination, const Defines &defines);
    // A skeletal format's two blend factors for one of its blend modes, with or without premultiplied alpha.
    using FactorsOf = void (*)(int blendMode, bool premultipliedAlpha, gfx::BlendFactor *source,
                               gfx::BlendFactor *destination);
    // The instance for the pair `factorsOf` gives the blend mode.
    MaterialInstance *request(FactorsOf factorsOf, int blendMode, bool premultipliedAlpha, const Defines &defines) {
        gfx::BlendFactor source{};
        gfx::BlendFactor destination{};
        factorsOf(blendMode, premultipliedAlpha, &source, &destination);
        return request(source, destination, defines);
    }
    std::size_t size() const { return _instances.size(); }

private:
    void clear();

    Material *_template{nullptr};
    bool _dirty{false};
    std::unordered_map<uint32_t, IntrusivePtr<MaterialInstance>> _instances;
};

// Sets one of a player's switches that its instances' defines follow (batching, two-colour tint): a change marks
// the player's set dirty.
inline void setDefineSwitch(bool &setting, bool enabled, BlendMaterials &materials) {
    if (enabled == setting) return;
    setting = enabled;
    materials.markDirty();
}

} // namespace middleware
} // namespace qz
