#pragma once

// Morph-target records of a mesh. Meshes store, copy and move them; morph rendering gives them their meaning.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/RefCounted.h"

namespace qz {

// A window on mesh data: `count` elements of `stride` bytes in `length` bytes from `offset`, counted from the
// first byte of the data's backing buffer.
struct IMeshBufferView {
    uint32_t offset{0};
    uint32_t length{0};
    uint32_t count{0};
    uint32_t stride{0};
};

struct MorphTarget {
    std::vector<IMeshBufferView> displacements; // one per morphed attribute
};

struct SubMeshMorph {
    std::vector<std::string> attributes;
    std::vector<MorphTarget> targets;
    std::optional<std::vector<float>> weights;
};

struct Morph {
    std::vector<std::optional<SubMeshMorph>> subMeshMorphs; // one per primitive
    std::optional<std::vector<float>> weights;
    std::optional<std::vector<std::string>> targetNames;
};

// The morph rendering made for a mesh with morph data; the 3D-model code derives from it.
class MorphRendering : public RefCounted {
public:
    ~MorphRendering() override = default;
};

} // namespace qz
