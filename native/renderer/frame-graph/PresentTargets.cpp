/*
 * Keeps one counted reference per texture presented by move and sweeps out entries nothing else
 * needs, on the next lookup or through drop.
 */
#include "renderer/frame-graph/PresentTargets.h"

#include <iterator>

#include "base/StringHelper.h"

namespace qz::framegraph {

PresentTargets &PresentTargets::instance() {
    // Never destroyed at exit, when the device of its textures is long gone; gc(0) empties it beforehand.
    static auto *targets = new PresentTargets();
    return *targets;
}

const PresentTargets::Entry &PresentTargets::entryFor(gfx::Texture *target) {
    for (auto it = _entries.begin(); it != _entries.end();) {
        // A count of 1 is the entry's own reference. The target asked for is spared, so its entry
        // survives even when the cache is its last holder.
        const bool onlyHere = it->second.texture.get() != target && it->second.texture->getReferenceCount() == 1;
        it = onlyHere ? _entries.erase(it) : std::next(it);
    }
    auto [at, made] = _entries.try_emplace(target->getObjectID());
    if (made) {
        at->second.name = intern(StringHelper::format("Present Target %d", static_cast<int>(target->getTypedID())));
        at->second.desc = target->getInfo();
        at->second.texture = target;
    }
    // This reference points into the map: a later call for another target may erase the entry
    // behind it.
    return at->second;
}

void PresentTargets::drop(bool all) {
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (all || it->second.texture->getReferenceCount() == 1) {
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
}

bool PresentTargets::contains(const gfx::Texture *target) const {
    auto found = _entries.find(target->getObjectID());
    return found != _entries.end() && found->second.texture.get() == target;
}

} // namespace qz::framegraph
