// The asset unit's materials.

#include "bindings/auto/jsb_assets_unit.h"

#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "bindings/auto/jsb_material_conversions.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "scene/Material.h"
#include "scene/Pass.h"



namespace jsb::kit {
namespace {

using qz::EffectAsset;

// ---- materials ------------------------------------------------------------------------------------------------------

using qz::Material;
// The property kinds name their types as the material does.
using qz::Color;
using qz::Mat3;
using qz::Mat4;
using qz::Quaternion;
using qz::Vec2;
using qz::Vec3;
using qz::Vec4;
namespace gfx = qz::gfx;

/// Makes an empty material description: no effect, technique, defines or states.
constexpr Row kMaterialInfoNew = JSB_NEW_ANY(qz::IMaterialInfo);
constexpr Row kMaterialInfoMembers[] = {
    /// Whether the description names nothing: no effect, effect name, technique, defines or states.
    JSB_METHOD(isEmpty, &qz::IMaterialInfo::isEmpty),
};
constexpr auto kMaterialInfoRows = joinRows(recordRows<qz::IMaterialInfo>, kMaterialInfoMembers);

// "_effectAsset": undefined and null keep the effect (unlike "effectAsset", where they remove it); an object of
// another class, or one without its effect, is refused.
bool materialEffectKeptSet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *material = thisOf<Material>(s, r, Half::Setter, &ok);
    if (!material) return ok;
    const se::Value &v = s.args()[0];
    if (v.isNullOrUndefined()) return true;
    EffectAsset *effect = nullptr;
    if (!Conv<EffectAsset *>::from(v, effect) || !effect) {
        reportArguments(r, Half::Setter);
        return false;
    }
    material->setEffectAsset(effect);
    return true;
}
bool materialEffectGet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *material = thisOf<Material>(s, r, Half::Main, &ok);
    if (!material) return ok;
    return Conv<EffectAsset *>::to(material->getEffectAsset(), s.rval());
}

// The lists a material keeps: read as new arrays; script writes them into the material's own list, so that what
// was read before a failure stays.
std::vector<qz::MacroRecord> &definesOf(Material *m) { return m->getDefines(); }
std::vector<qz::IPassStates> &statesOf(Material *m) { return m->getStates(); }

template <typename T, T &(*Of)(Material *)>
bool materialListGet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *material = thisOf<Material>(s, r, Half::Main, &ok);
    if (!material) return ok;
    if (!Conv<T>::to(Of(material), s.rval())) {
        reportArguments(r);
        return false;
    }
    return true;
}
template <typename T, T &(*Of)(Material *)>
bool materialListSet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *material = thisOf<Material>(s, r, Half::Setter, &ok);
    if (!material) return ok;
    if (!Conv<T>::from(s.args()[0], Of(material))) {
        reportArguments(r, Half::Setter);
        return false;
    }
    return true;
}
#define QZ_MATERIAL_LIST_(name, T, of) \
    JSB_DECLARE(JSB_CUSTOM_ACCESSOR(name, (&materialListGet<T, &of>), (&materialListSet<T, &of>)), T, T)

// Forms without a pass index address every pass.
template <typename V, void (Material::*Set)(const std::string &, V, uint32_t)>
void onEveryPass(Material *m, const std::string &name, V value) {
    (m->*Set)(name, value, Material::kAllPasses);
}
void setNullOnEveryPass(Material *m, const std::string &name) { m->setPropertyNull(name); }
const qz::MaterialPropertyVariant *propertyOfAnyPass(Material *m, const std::string &name) {
    return m->findProperty(name);
}
void resetUniformsOfPasses(Material *m) { m->resetUniforms(true); }
void copyWithoutOverrides(Material *m, const Material *source) { m->copy(source); }
Material::PassList passesOf(Material *m) { return m->getPasses() ? *m->getPasses() : Material::PassList{}; }

// The property tables: read as stored values (views of the math values). Written over a copy of the tables
// (entries the script does not name stay), which then replaces them once the views of the old ones let go; the
// conversion reads views of the old tables, which are still in place while it runs.
bool storedTablesGet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *material = thisOf<Material>(s, r, Half::Main, &ok);
    if (!material) return ok;
    if (!Conv<StoredTables>::to(material->getPropsInternal(), s.rval(), s.thisObject())) {
        reportArguments(r);
        return false;
    }
    return true;
}
bool storedTablesSet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *material = thisOf<Material>(s, r, Half::Setter, &ok);
    if (!material) return ok;
    std::vector<Material::PropertyMap> tables = material->getPropsInternal();
    const bool converted = Conv<std::vector<Material::PropertyMap>>::from(s.args()[0], tables);
    material->releaseStoredValues();
    material->getPropsInternal() = std::move(tables); // what converted before a failure stays
    if (!converted) {
        reportArguments(r, Half::Setter);
        return false;
    }
    return true;
}

#define QZ_MATERIAL_SETTER_FORMS_(Suffix, Type)                                                                   \
    constexpr Row kSet##Suffix##Forms[] = {                                                                       \
        JSB_FORM(0, &Material::setProperty##Suffix),                                                              \
        JSB_FORM_ON(1, (&onEveryPass<Type, &Material::setProperty##Suffix>)),                                     \
    };                                                                                                            \
    constexpr Row kSet##Suffix##ArrayForms[] = {                                                                  \
        JSB_FORM(0, &Material::setProperty##Suffix##Array),                                                       \
        JSB_FORM_ON(1, (&onEveryPass<const std::vector<Type> &, &Material::setProperty##Suffix##Array>)),         \
    };
QZ_MATERIAL_PROPERTY_KINDS(QZ_MATERIAL_SETTER_FORMS_)
#undef QZ_MATERIAL_SETTER_FORMS_
#define QZ_MATERIAL_SETTER_ROW_(Suffix, Type) JSB_OVERLOADS(setProperty##Suffix, kSet##Suffix##Forms),
#define QZ_MATERIAL_ARRAY_SETTER_ROW_(Suffix, Type) JSB_OVERLOADS(setProperty##Suffix##Array, kSet##Suffix##ArrayForms),

using ShaderOverridesAt = void (Material::*)(const qz::MacroRecord &, uint32_t);
using ShaderOverrides = void (Material::*)(const qz::MacroRecord &);
using StateOverridesAt = void (Material::*)(const qz::IPassStates &, uint32_t);
using StateOverrides = void (Material::*)(const qz::IPassStates &);
constexpr Row kRecompileShadersForms[] = {
    JSB_FORM(0, static_cast<ShaderOverrides>(&Material::recompileShaders)),
    JSB_FORM(1, static_cast<ShaderOverridesAt>(&Material::recompileShaders)),
};
constexpr Row kOverridePipelineStatesForms[] = {
    JSB_FORM(0, static_cast<StateOverrides>(&Material::overridePipelineStates)),
    JSB_FORM(1, static_cast<StateOverridesAt>(&Material::overridePipelineStates)),
};
constexpr Row kResetUniformsForms[] = {
    JSB_FORM(0, &Material::resetUniforms),
    JSB_FORM_ON(1, &resetUniformsOfPasses),
};
constexpr Row kSetPropertyNullForms[] = {
    JSB_FORM(0, &Material::setPropertyNull),
    JSB_FORM_ON(1, &setNullOnEveryPass),
};
constexpr Row kGetPropertyForms[] = {
    JSB_FORM_WITH(0, StoredValue, Args<>, &Material::findProperty),
    JSB_FORM_ON_WITH(1, StoredValue, Args<>, &propertyOfAnyPass),
};
constexpr Row kCopyForms[] = {
    JSB_FORM(0, &Material::copy),
    JSB_FORM_ON(1, &copyWithoutOverrides),
};

/// Makes an empty material, without effect or passes.
constexpr Row kMaterialNew = JSB_NEW_ANY(Material);
constexpr Row kMaterialRows[] = {
    /// The material's effect; setting null or undefined keeps it, an object that is no effect is refused.
    JSB_DECLARE(JSB_CUSTOM_ACCESSOR("_effectAsset", &materialEffectGet, &materialEffectKeptSet), EffectAsset *,
                EffectAsset *),
    /// The index of the effect's technique the material uses.
    JSB_PROPERTY(_techIdx, &Material::getTechniqueIndex, &Material::setTechniqueIndex),
    /// The define overrides, one record per pass; reading gives a new array, writing fills the material's own list.
    QZ_MATERIAL_LIST_("_defines", std::vector<qz::MacroRecord>, definesOf),
    /// The pipeline state overrides, one per pass; reading gives a new array, writing fills the material's own list.
    QZ_MATERIAL_LIST_("_states", std::vector<qz::IPassStates>, statesOf),
    /// The stored property values, one table per pass; writing merges the named entries into a copy of the tables.
    JSB_DECLARE(JSB_CUSTOM_ACCESSOR("_propsInternal", &storedTablesGet, &storedTablesSet), StoredTables,
                std::vector<Material::PropertyMap>),
    /// The material's effect; null removes it.
    JSB_PROPERTY(effectAsset, &Material::getEffectAsset, &Material::setEffectAsset),
    /// The name of the material's effect, or empty without one.
    JSB_GETTER(effectName, &Material::getEffectName),
    /// The index of the effect's technique the material uses.
    JSB_GETTER(technique, &Material::getTechniqueIndex),
    /// 0 without passes, else the exclusive-or of the material's pass hashes.
    JSB_GETTER(hash, static_cast<uint32_t (Material::*)() const>(&Material::getHash)),
    /// The material this one is an instance of, or null.
    JSB_GETTER(parent, &Material::getParent),
    /// Sets the material up from a description (effect, technique, defines, states) and builds its passes, once.
    JSB_METHOD(initialize, &Material::initialize),
    /// Sets the material up again from a description, as initialize does.
    JSB_METHOD(reset, &Material::reset),
    /// Recompiles the shaders with the given define overrides, on the pass given or on every pass.
    JSB_OVERLOADS(recompileShaders, kRecompileShadersForms),
    /// Applies the given pipeline state overrides, on the pass given or on every pass.
    JSB_OVERLOADS(overridePipelineStates, kOverridePipelineStatesForms),
    /// Makes one property table per pass; unless given false, also resets the passes' uniforms and textures.
    JSB_OVERLOADS(resetUniforms, kResetUniformsForms),
    /// Clears the named property, on the pass given or on every pass.
    JSB_OVERLOADS(setPropertyNull, kSetPropertyNullForms),
    /// setPropertyFloat32: Sets the named property to a number, on the pass given or on every pass.
    /// setPropertyInt32: Sets the named property to an integer, on the pass given or on every pass.
    /// setPropertyVec2: Sets the named property to a 2-component vector, on the pass given or on every pass.
    /// setPropertyVec3: Sets the named property to a 3-component vector, on the pass given or on every pass.
    /// setPropertyVec4: Sets the named property to a 4-component vector, on the pass given or on every pass.
    /// setPropertyColor: Sets the named property to a colour, on the pass given or on every pass.
    /// setPropertyMat3: Sets the named property to a 3x3 matrix, on the pass given or on every pass.
    /// setPropertyMat4: Sets the named property to a 4x4 matrix, on the pass given or on every pass.
    /// setPropertyQuaternion: Sets the named property to a quaternion, on the pass given or on every pass.
    /// setPropertyTextureBase: Sets the named property to a texture asset, on the pass given or on every pass.
    /// setPropertyGFXTexture: Sets the named property to a device texture, on the pass given or on every pass.
    QZ_MATERIAL_PROPERTY_KINDS(QZ_MATERIAL_SETTER_ROW_)
    /// setPropertyFloat32Array: Sets the named property to an array of numbers, on every pass.
    /// setPropertyInt32Array: Sets the named property to an array of integers, on every pass.
    /// setPropertyVec2Array: Sets the named property to an array of 2-component vectors, on every pass.
    /// setPropertyVec3Array: Sets the named property to an array of 3-component vectors, on every pass.
    /// setPropertyVec4Array: Sets the named property to an array of 4-component vectors, on every pass.
    /// setPropertyColorArray: Sets the named property to an array of colours, on every pass.
    /// setPropertyMat3Array: Sets the named property to an array of 3x3 matrices, on every pass.
    /// setPropertyMat4Array: Sets the named property to an array of 4x4 matrices, on every pass.
    /// setPropertyQuaternionArray: Sets the named property to an array of quaternions, on every pass.
    /// setPropertyTextureBaseArray: Sets the named property to an array of texture assets, on every pass.
    /// setPropertyGFXTextureArray: Sets the named property to an array of device textures, on every pass.
    QZ_MATERIAL_PROPERTY_KINDS(QZ_MATERIAL_ARRAY_SETTER_ROW_)
    /// The named property's stored value (math values as live views), on the given pass or the first; null if none.
    JSB_OVERLOADS(_getProperty, kGetPropertyForms),
    /// Takes the other material's effect, technique, defines, states and properties, then an optional description's.
    JSB_OVERLOADS(copy, kCopyForms),
    /// Takes what the description gives (effect or effect name, technique, defines, states) without building passes.
    JSB_METHOD(fillInfo, &Material::fillInfo),
    /// The material's passes, as a new array.
    JSB_METHOD_ON(getPasses, &passesOf),
    /// 0 for no material or one without passes, else the exclusive-or of its pass hashes.
    JSB_STATIC(getHash, static_cast<uint32_t (*)(const Material *)>(&Material::getHash)),
};
#undef QZ_MATERIAL_SETTER_ROW_
#undef QZ_MATERIAL_ARRAY_SETTER_ROW_
#undef QZ_MATERIAL_LIST_

// A manager made by script is the global one from then on, held by its script object; when it is collected the
// engine's own is the global one again (qz::BuiltinResMgr). Scripts reach the engine's manager through
// getInstance, as a view.
/// Makes a built-in asset registry, which is the published one while it lives.
constexpr Row kBuiltinResMgrNew = JSB_NEW_ANY(BuiltinResMgr);
constexpr Row kBuiltinResMgrRows[] = {
    /// Makes the built-in textures (black, grey, white, normal, default and cube ones) on the first call; true.
    JSB_METHOD(initBuiltinRes, &BuiltinResMgr::initBuiltinRes),
    /// Whether the built-in textures were made.
    JSB_METHOD(isInitialized, &BuiltinResMgr::isInitialized),
    /// Registers an asset under a name unless the name is taken.
    JSB_METHOD(addAsset, &BuiltinResMgr::addAsset),
    /// The asset registered under the given name, or null.
    JSB_METHOD(getAsset, &BuiltinResMgr::getAsset),
    /// The published built-in asset registry, or null.
    JSB_STATIC(getInstance, &BuiltinResMgr::getInstance),
};


} // namespace

namespace assets_classes {
JSB_CLASS_DEF_IN(qz, IMaterialInfo, &kMaterialInfoNew, kMaterialInfoRows);
JSB_CLASS_DEF(Material, &kMaterialNew, kMaterialRows, kAssetClass);
JSB_CLASS_DEF(BuiltinResMgr, &kBuiltinResMgrNew, kBuiltinResMgrRows);
} // namespace assets_classes

} // namespace jsb::kit
