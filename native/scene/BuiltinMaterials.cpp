/*
 * Builds materials by effect name and gives access to their passes and shaders through a
 * RefCounted handle that hides the material type. A handle passed back in must be null or point to
 * a Material, since the cast is not checked.
 */
#include "renderer/core/BuiltinMaterials.h"

#include "scene/Material.h"
#include "scene/Pass.h"

namespace qz::render {

namespace {

const Material *asMaterial(const RefCounted *material) { return static_cast<const Material *>(material); }

} // namespace

BuiltinMaterial makeBuiltinMaterial(const char *name, const char *effect, const std::optional<MacroRecord> &defines) {
    IntrusivePtr<Material> material(new Material());
    material->setName(name);
    IMaterialInfo info;
    info.effectName = effect;
    if (defines) info.defines = *defines;
    material->initialize(info);
    // The pass list can be absent, so it is tested before its passes are compiled.
    if (const auto &passes = material->getPasses()) {
        for (const auto &pass : *passes) pass->tryCompile();
    }
    // A missing effect does not fail the call; the material is returned with the flag false.
    const bool hasEffect = material->getEffectAsset() != nullptr;
    return {IntrusivePtr<RefCounted>(material.get()), hasEffect};
}

size_t passCountOf(const RefCounted *material) {
    if (material == nullptr) return 0;
    const auto &passes = asMaterial(material)->getPasses();
    return passes ? passes->size() : 0;
}

scene::Pass *passOf(const RefCounted *material, size_t index) {
    // A null material or absent list counts as 0, so this test also guards the dereference below.
    if (index >= passCountOf(material)) return nullptr;
    return (*asMaterial(material)->getPasses())[index].get();
}

gfx::Shader *compileQuietly(scene::Pass *pass) {
    if (pass == nullptr) return nullptr;
    // The compile has to stay between this pair of calls, which brackets it as a silent state
    // change.
    pass->beginChangeStatesSilently();
    pass->tryCompile();
    pass->endChangeStatesSilently();
    return pass->getShaderVariant();
}

gfx::Shader *shaderOf(scene::Pass *pass) { return pass == nullptr ? nullptr : pass->getShaderVariant(); }

} // namespace qz::render
