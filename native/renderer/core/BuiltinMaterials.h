#pragma once

// The materials a pipeline makes of the engine's own effects (the deferred lighting, bloom and post-process), and
// their passes compiled as the stages draw them. The scene side makes them (scene/BuiltinMaterials.cpp): a pipeline
// holds such a material as a counted object and reaches its passes through these functions, never its class.
// Main thread only.

#include <cstddef>
#include <optional>

#include "base/MacroRecord.h"
#include "base/RefCounted.h"
#include "renderer/core/SceneDeclarations.h"

namespace qz::gfx {
class Shader;
} // namespace qz::gfx

namespace qz::render {

// A material of the named effect, its passes compiled; `hasEffect` tells whether the effect was registered.
struct BuiltinMaterial {
    IntrusivePtr<RefCounted> material; // holds the material, and with it its passes
    bool hasEffect{false};
};

BuiltinMaterial makeBuiltinMaterial(const char *name, const char *effect,
                                    const std::optional<MacroRecord> &defines = {});
// How many passes a material made by makeBuiltinMaterial holds (0 for null), and its pass at `index` (null past
// them).
size_t passCountOf(const RefCounted *material);
scene::Pass *passOf(const RefCounted *material, size_t index);
// The pass compiled without reporting its state changes, and its shader variant; null for a null pass.
gfx::Shader *compileQuietly(scene::Pass *pass);
// The pass's shader variant as it stands; null for a null pass.
gfx::Shader *shaderOf(scene::Pass *pass);

} // namespace qz::render
