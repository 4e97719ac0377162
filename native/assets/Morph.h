#pragma once

// Morph-target records of a mesh. Meshes store, copy and move them; morph rendering gives them their meaning.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/RefCounted.h"

namespace qz {

namespace gfx {
class DescriptorSet;
}
namespace scene {
struct IMacroPatch;
}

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

// What one model draws a morphed mesh with: its weights per sub-mesh, the shader patches each sub-mesh needs and
// the binding of its morph resources into the sub-model's local descriptor set. Sub-mesh indices that the mesh
// does not have are ignored (no patches, nothing bound).
class MorphRenderingInstance : public RefCounted {
public:
    ~MorphRenderingInstance() override = default;
    virtual void setWeights(uint32_t subMeshIndex, const std::vector<float> &weights) = 0;
    virtual void adaptPipelineState(uint32_t subMeshIndex, gfx::DescriptorSet *descriptorSet) = 0;
    virtual std::vector<scene::IMacroPatch> requiredPatches(uint32_t subMeshIndex) = 0;
    // Releases the instance's device resources early; the object lives on while it is referenced.
    virtual void destroy() = 0;
};

// The morph rendering made for a mesh with morph data (the 3D-model code implements it): one per mesh, handing
// out an instance per model that draws the mesh.
class MorphRendering : public RefCounted {
public:
    ~MorphRendering() override = default;
    // A new instance (reference count 0: the caller takes the first reference).
    virtual MorphRenderingInstance *createInstance() = 0;
};

} // namespace qz
