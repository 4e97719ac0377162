#pragma once

#include <cstdint>
#include <unordered_map>

#include "base/RefCounted.h"
#include "renderer/frame-graph/NameHandle.h"
#include "renderer/gfx-device/Texture.h"

namespace qz::framegraph {

// The textures presented by move, each with the name its imported resource takes in a graph ("Present Target "
// and the texture's typed id) and a copy of its description. An entry holds a reference on its texture, so the
// address it is listed under cannot be reused while it exists; it is dropped with the texture: as soon as nothing
// but the cache holds the texture, the next present or gc lets both go. Entries are keyed by the texture's
// process-wide object id, which no later texture shares. Rendering thread only.
class PresentTargets {
public:
    struct Entry {
        NameHandle name;
        gfx::TextureInfo desc;
        IntrusivePtr<gfx::Texture> texture;
    };

    static PresentTargets &instance();

    // The entry of the target, made the first time it is presented.
    const Entry &entryFor(gfx::Texture *target);
    // Drops the entries whose texture only the cache holds; every entry when all is set.
    void drop(bool all);

    size_t size() const { return _entries.size(); }
    bool contains(const gfx::Texture *target) const;

private:
    PresentTargets() = default;

    std::unordered_map<uint32_t, Entry> _entries;
};

} // namespace qz::framegraph
