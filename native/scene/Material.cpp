/*
 * Builds a material's passes from a technique of its effect and keeps the property values twice:
 * uploaded in the passes, and as given in _propsInternal, one table per slot. initialize, copy and
 * onLoaded end in rebuildPasses, which makes new passes from the effect, _defines and _states and
 * uploads the stored values again. The property setters work the other way round, uploading first
 * and storing only what a pass accepted. A process-wide hook is told before stored values move,
 * change kind or go, so a holder of addresses into the tables can drop them.
 */
#include "scene/Material.h"

#include <algorithm>

#include "assets/EffectAsset.h"
#include "base/Log.h"
#include "core/platform/Debug.h"
#include "renderer/gfx-device/Texture.h"
#include "scene/Pass.h"
#include "scene/Root.h"

namespace qz {

namespace {

constexpr int32_t kInitializedTwice = 12005;
// Handle type codes above this one are the sampler and texture types.
constexpr uint32_t kLastUniformType = 25;

// A single record is merged into each of the first passCount entries, a list entry by entry from
// index 0. With three passes, one record touches entries 0 to 2 and a list of two only 0 and 1.
// The target grows when needed and never shrinks.
template <typename Record>
void mergeInto(std::vector<Record> &target, const std::variant<Record, std::vector<Record>> &source, uint32_t passCount,
               void (*merge)(Record &, const Record &)) {
    if (const auto *one = std::get_if<Record>(&source)) {
        if (target.size() < passCount) target.resize(passCount);
        for (uint32_t i = 0; i < passCount; ++i) merge(target[i], *one);
    } else {
        const auto &list = std::get<std::vector<Record>>(source);
        if (target.size() < list.size()) target.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i) merge(target[i], list[i]);
    }
}

void mergeMacros(MacroRecord &target, const MacroRecord &source) {
    for (const auto &[name, value] : source) target[name] = value;
}

void mergeStates(IPassStates &target, const IPassStates &source) { target.overrides(IPassInfoFull(source)); }

// What a colour or a four-float vector becomes for a property stored in linear space: x, y and z squared.
Vec4 toLinear(const MaterialProperty &value) {
    // A value of another kind gives the zero vector. Colour channels are scaled to 0..1 first: 128
    // becomes 0.502 and, squared, 0.252, while an alpha of 128 stays 0.502.
    Vec4 v{0, 0, 0, 0};
    if (const auto *c = std::get_if<Color>(&value)) {
        v = Vec4{c->r / 255.0F, c->g / 255.0F, c->b / 255.0F, c->a / 255.0F};
    } else if (const auto *given = std::get_if<Vec4>(&value)) {
        v = *given;
    }
    return Vec4{v.x * v.x, v.y * v.y, v.z * v.z, v.w};
}

// Whether `next` written over `stored` keeps every value where it is: the same alternatives, and lists of the same
// length, whose elements are then assigned in place.
bool keepsItsPlace(const MaterialPropertyVariant &stored, const MaterialPropertyVariant &next) {
    // Assigning the same alternative writes into the object already there; another alternative
    // destroys it and builds a new one, and a list of another length may reallocate. A colour over
    // a colour passes, a colour over a Vec4 does not.
    if (stored.index() != next.index()) return false;
    if (const auto *one = std::get_if<MaterialProperty>(&stored)) {
        return one->index() == std::get<MaterialProperty>(next).index();
    }
    if (const auto *list = std::get_if<MaterialPropertyList>(&stored)) {
        const auto &other = std::get<MaterialPropertyList>(next);
        if (list->size() != other.size()) return false;
        for (size_t i = 0; i < list->size(); ++i) {
            if ((*list)[i].index() != other[i].index()) return false;
        }
    }
    return true;
}

Material::StoredValuesHook &storedValuesHook() {
    static Material::StoredValuesHook hook = nullptr;
    return hook;
}

} // namespace

Material::Material() : _passes(std::make_shared<PassList>()) {}

Material::~Material() { releaseStoredValues(); }

void Material::setEffectAsset(EffectAsset *effect) { _effectAsset = effect; }

std::string Material::getEffectName() const { return _effectAsset ? _effectAsset->getName() : std::string(); }

void Material::setStoredValuesHook(StoredValuesHook hook) { storedValuesHook() = hook; }

// A null second argument stands for all stored values of this material, whereas storeProperty
// passes the address of one. Has to run before the tables are resized, replaced or destroyed,
// while the addresses are still good.
void Material::releaseStoredValues() const {
    if (StoredValuesHook hook = storedValuesHook(); hook && !_propsInternal.empty()) hook(this, nullptr);
}

void Material::storeProperty(uint32_t index, const std::string &name, const MaterialPropertyVariant &value) {
    if (_propsInternal.size() <= index) {
        releaseStoredValues(); // the tables may move
        _propsInternal.resize(index + 1);
    }
    // An existing entry is left alone by try_emplace, so the old value can still be compared and
    // announced before it is overwritten.
    auto [entry, added] = _propsInternal[index].try_emplace(name, value);
    if (added) return;
    if (StoredValuesHook hook = storedValuesHook(); hook && !keepsItsPlace(entry->second, value)) {
        hook(this, &entry->second);
    }
    entry->second = value;
}

// Exclusive-or makes the result independent of pass order, and two equal pass hashes cancel out. A
// result of 0 also stands for no material and for one without passes.
uint32_t Material::getHash(const Material *material) {
    if (material == nullptr) return 0;
    uint32_t hash = 0;
    for (const auto &pass : *material->_passes) hash ^= pass->getHash();
    return hash;
}

void Material::updateHash() { _hash = getHash(this); }

// ---- refused changes of a shared material ------------------------------------------------------------------------

void Material::recompileShaders(const MacroRecord & /*overrides*/, uint32_t /*passIdx*/) {
    QZ_LOGW("Shaders in material asset '%s' cannot be modified at runtime, please instantiate the material first.",
            getName().c_str());
}

void Material::recompileShaders(const MacroRecord &overrides) { recompileShaders(overrides, kAllPasses); }

void Material::overridePipelineStates(const IPassStates & /*overrides*/, uint32_t /*passIdx*/) {
    QZ_LOGW("Pipeline states in material asset '%s' cannot be modified at runtime, please instantiate the material "
            "first.",
            getName().c_str());
}

void Material::overridePipelineStates(const IPassStates &overrides) { overridePipelineStates(overrides, kAllPasses); }

// ---- initialisation ------------------------------------------------------------------------------------------------

void Material::initialize(const IMaterialInfo &info) {
    // Only a material that has passes refuses. If an earlier call made none, for lack of an effect
    // or of the technique, initialize may be called again.
    if (!_passes->empty()) {
        debug::printById(debug::KIND_WARN, debug::makeDetailsHint(debug::KIND_WARN, kInitializedTwice), nullptr, 0);
        return;
    }
    // fillInfo merges into what it finds, so the old records go first. The technique index and the
    // effect are not cleared and stay when the info names none.
    _defines.clear();
    _states.clear();
    releaseStoredValues();
    _propsInternal.clear();
    fillInfo(info);
    rebuildPasses(true);
}

uint32_t Material::passCountOfTechnique() const {
    if (!_effectAsset) return 1;
    const auto &techniques = _effectAsset->getTechniques();
    // A technique the effect does not have makes no passes; its defines are kept as for a one-pass technique.
    return _techIdx < techniques.size() ? static_cast<uint32_t>(techniques[_techIdx].passes.size()) : 1U;
}

void Material::fillInfo(const IMaterialInfo &info) {
    // Technique and effect are settled before the pass count is taken, because a single record of
    // defines or states is spread over that many passes. An effect given as an object wins over a
    // name.
    if (info.technique) _techIdx = *info.technique;
    if (info.effectAsset != nullptr) {
        _effectAsset = info.effectAsset;
    } else if (info.effectName) {
        _effectAsset = EffectAsset::get(*info.effectName);
    }
    const uint32_t passCount = passCountOfTechnique();
    if (info.defines) mergeInto<MacroRecord>(_defines, *info.defines, passCount, &mergeMacros);
    if (info.states) mergeInto<IPassStates>(_states, *info.states, passCount, &mergeStates);
}

// Also grows _defines and _states to at least one entry per description. The returned list can be
// shorter than the technique: with the second of three passes switched off, positions 0 and 1 hold
// the passes with index 0 and 2.
Material::PassList Material::createPasses() {
    PassList passes;
    if (!_effectAsset) return passes;
    const auto &techniques = _effectAsset->getTechniques();
    if (_techIdx >= techniques.size()) return passes;
    // The descriptions are filled on a copy: the effect is shared by every material made from it.
    std::vector<IPassInfoFull> descriptions = techniques[_techIdx].passes;
    for (size_t k = 0; k < descriptions.size(); ++k) {
        IPassInfoFull &description = descriptions[k];
        description.passIndex = static_cast<int32_t>(k);
        if (_defines.size() < k + 1) _defines.resize(k + 1);
        description.defines = _defines[k];
        if (_states.size() < k + 1) _states.resize(k + 1);
        description.stateOverrides = _states[k];
        if (description.propertyIndex) {
            // A property index past the defines shares no defines.
            const auto index = static_cast<size_t>(*description.propertyIndex);
            if (*description.propertyIndex >= 0 && index < _defines.size()) {
                // An existing name is not overwritten by emplace, so the pass's own defines win
                // over those found through the property index, and both win over the embedded
                // macros.
                for (const auto &[name, value] : _defines[index]) description.defines.emplace(name, value);
            }
        }
        if (description.embeddedMacros) {
            for (const auto &[name, value] : *description.embeddedMacros) description.defines.emplace(name, value);
        }
        // Tests only that the name is defined, so a switch set to false still makes the pass. It
        // follows the merges because a define from any of the three sources counts.
        if (description.switch_ && description.defines.count(*description.switch_) == 0) continue;
        IntrusivePtr<scene::Pass> pass(new scene::Pass(Root::getInstance()));
        pass->initialize(description);
        passes.push_back(pass);
    }
    return passes;
}

void Material::rebuildPasses(bool keepProperties) {
    // Without an effect the present passes stay and only the hash is recomputed. With one, the new
    // passes are assigned into the same list object, so whoever shares _passes sees them.
    if (_effectAsset) {
        *_passes = createPasses();
        releaseStoredValues(); // the tables are resized and shared between passes below
        const auto &techniques = _effectAsset->getTechniques();
        if (_techIdx < techniques.size()) _propsInternal.resize(techniques[_techIdx].passes.size());
        if (keepProperties) {
            for (size_t i = 0; i < _passes->size(); ++i) {
                scene::Pass *pass = (*_passes)[i].get();
                if (_propsInternal.size() < i + 1) _propsInternal.resize(i + 1);
                const uint32_t propertyIndex = propertySlot(*pass);
                // A pass whose values live in another slot gets that table copied to its list
                // position, from which the upload below reads. With the second of three passes
                // skipped and no property index set, position 1 takes the table of slot 2.
                if (propertyIndex != kAllPasses && propertyIndex != i && propertyIndex < _propsInternal.size()) {
                    _propsInternal[i] = _propsInternal[propertyIndex];
                }
                // The result is ignored: a name the new pass does not know stays stored and is
                // just not uploaded.
                for (const auto &[name, value] : _propsInternal[i]) uploadProperty(pass, name, value);
            }
        }
        _passesUpdatedListeners.dispatch<PassesUpdated>(this);
    }
    updateHash();
}

// Takes over the other material's records and values but makes passes of its own. Texture values
// are counted references, so both materials then hold the same textures. Overrides are merged over
// the copied records.
void Material::copy(const Material *other, const IMaterialInfo &overrides) {
    if (other == nullptr) return;
    _techIdx = other->_techIdx;
    releaseStoredValues();
    _propsInternal = other->_propsInternal;
    _defines = other->_defines;
    _states = other->_states;
    _effectAsset = other->_effectAsset;
    if (!overrides.isEmpty()) fillInfo(overrides);
    rebuildPasses(true);
}

// Fits the number of tables to the pass list and, on request, resets the buffers and textures of
// the passes. Cutting tables destroys values, hence the notice to the hook before the resize.
void Material::resetUniforms(bool clearPasses) {
    if (_propsInternal.size() != _passes->size()) {
        releaseStoredValues();
        _propsInternal.resize(_passes->size());
    }
    if (!clearPasses) return;
    for (const auto &pass : *_passes) {
        pass->resetUBOs();
        pass->resetTextures();
    }
}

// Each pass is destroyed outright and not just released, so another holder is left with a
// destroyed pass. The stored values stay, and listeners are told once the list is empty.
void Material::releasePasses() {
    for (auto &pass : *_passes) {
        pass->destroy();
        pass = nullptr;
    }
    _passes->clear();
    _passesUpdatedListeners.dispatch<PassesUpdated>(this);
}

bool Material::_destroy() {
    releasePasses();
    return Asset::_destroy();
}

void Material::onLoaded() { rebuildPasses(true); }

void Material::initDefault(const std::optional<std::string> &uuid) {
    Asset::initDefault(uuid);
    IMaterialInfo info;
    info.effectName = "builtin-unlit";
    info.defines = MacroRecord{{"USE_COLOR", true}};
    initialize(info);
    // Has to follow initialize(), since a property is accepted only by a pass that has it; without
    // passes this would just log a warning.
    setPropertyColor("mainColor", Color{255, 0, 255, 255});
}

bool Material::validate() const { return _effectAsset && !_effectAsset->isDefault() && !_passes->empty(); }

// ---- properties ----------------------------------------------------------------------------------------------------

uint32_t Material::propertySlot(const scene::Pass &pass) const {
    // An effect's property index names another pass of the technique; one that names none (unset as 0xFFFFFFFF, or
    // past the technique) would index far beyond the tables, so such a pass keeps its values under its own index.
    size_t descriptions = _passes->size();
    if (_effectAsset && _techIdx < _effectAsset->getTechniques().size()) {
        descriptions = std::max(descriptions, _effectAsset->getTechniques()[_techIdx].passes.size());
    }
    const uint32_t index = pass.getPropertyIndex();
    return index < descriptions ? index : pass.getPassIndex();
}

void Material::setProperty(const std::string &name, const MaterialPropertyVariant &value, uint32_t passIdx) {
    if (passIdx != kAllPasses) {
        if (passIdx >= _passes->size()) {
            QZ_LOGW("illegal pass index: %d.", static_cast<int32_t>(passIdx));
            return;
        }
        scene::Pass *pass = (*_passes)[passIdx].get();
        // passIdx is a position in the pass list, while the value is stored under the pass's slot,
        // which may differ. A rejected name is not stored.
        if (uploadProperty(pass, name, value)) {
            storeProperty(propertySlot(*pass), name, value);
            return;
        }
        QZ_LOGW("illegal property name: %s.", name.c_str());
        return;
    }
    setPropertyInAllPasses(name, value);
}

void Material::setPropertyNull(const std::string &name, uint32_t passIdx) { setProperty(name, {}, passIdx); }

namespace {

// The bare pointer becomes a counted reference, so the stored value keeps the texture alive; null
// gives an empty reference. As plain functions, these two overloads are preferred to the template
// below for their pointer types.
MaterialProperty toProperty(TextureBase *texture) { return IntrusivePtr<TextureBase>(texture); }
MaterialProperty toProperty(gfx::Texture *texture) { return IntrusivePtr<gfx::Texture>(texture); }
template <typename T>
MaterialProperty toProperty(const T &value) {
    return value;
}

} // namespace

// Makes two setters for each kind of value. The array one ignores its pass index and offers the
// list to all passes.
#define QZ_MATERIAL_PROPERTY_SETTERS_(Suffix, Type)                                                                    \
    void Material::setProperty##Suffix(const std::string &name, Type value, uint32_t passIdx) {                        \
        setProperty(name, MaterialPropertyVariant{toProperty(value)}, passIdx);                                        \
    }                                                                                                                  \
    void Material::setProperty##Suffix##Array(const std::string &name, const std::vector<Type> &values,                \
                                              uint32_t /*passIdx*/) {                                                  \
        MaterialPropertyList list;                                                                                     \
        list.reserve(values.size());                                                                                   \
        for (const auto &value : values) list.push_back(toProperty(value));                                           \
        setPropertyInAllPasses(name, MaterialPropertyVariant{std::move(list)});                                        \
    }
QZ_MATERIAL_PROPERTY_KINDS(QZ_MATERIAL_PROPERTY_SETTERS_)
#undef QZ_MATERIAL_PROPERTY_SETTERS_

void Material::setPropertyInAllPasses(const std::string &name, const MaterialPropertyVariant &value) {
    // The loop goes on after a success, as several passes may have the property. A warning comes
    // only if none accepts it, which includes a material without passes.
    bool accepted = false;
    for (const auto &pass : *_passes) {
        if (!uploadProperty(pass.get(), name, value)) continue;
        storeProperty(propertySlot(*pass), name, value);
        accepted = true;
    }
    if (!accepted) QZ_LOGW("illegal property name: %s.", name.c_str());
}

MaterialPropertyVariant Material::_getProperty(const std::string &name, uint32_t passIdx) const {
    const MaterialPropertyVariant *found = findProperty(name, passIdx);
    return found != nullptr ? *found : MaterialPropertyVariant{};
}

// The result points into the tables and is good only until that entry moves or changes its kind.
// With kAllPasses, the first table that has the name wins, in slot order.
const MaterialPropertyVariant *Material::findProperty(const std::string &name, uint32_t passIdx) const {
    if (passIdx == kAllPasses) {
        for (const PropertyMap &map : _propsInternal) {
            if (const auto found = map.find(name); found != map.end()) return &found->second;
        }
        return nullptr;
    }
    // The pass list can be shorter than the property maps when a pass was skipped by its switch define.
    if (passIdx >= _propsInternal.size() || passIdx >= _passes->size()) {
        QZ_LOGW("illegal pass index: %d.", static_cast<int32_t>(passIdx));
        return nullptr;
    }
    const uint32_t index = propertySlot(*(*_passes)[passIdx]);
    // A slot can lie past the tables: resetUniforms cuts them to the length of the pass list, so
    // with two passes left of three, the pass with index 2 has no table.
    if (index >= _propsInternal.size()) return nullptr;
    const PropertyMap &map = _propsInternal[index];
    const auto found = map.find(name);
    return found != map.end() ? &found->second : nullptr;
}

// False means that the pass has no such property. True does not promise a bound texture:
// bindTexture may turn one down with a warning, and the callers store the value all the same.
bool Material::uploadProperty(scene::Pass *pass, const std::string &name, const MaterialPropertyVariant &value) {
    const uint32_t handle = pass->getHandle(name);
    if (handle == 0) return false;
    if (scene::Pass::getTypeFromHandle(handle) > kLastUniformType) {
        if (const auto *list = std::get_if<MaterialPropertyList>(&value)) {
            for (size_t i = 0; i < list->size(); ++i) bindTexture(pass, handle, (*list)[i], static_cast<uint32_t>(i));
        } else if (const auto *one = std::get_if<MaterialProperty>(&value)) {
            bindTexture(pass, handle, *one, 0);
        } else {
            pass->resetTexture(name);
        }
        return true;
    }
    if (const auto *list = std::get_if<MaterialPropertyList>(&value)) {
        pass->setUniformArray(handle, *list);
    } else if (const auto *one = std::get_if<MaterialProperty>(&value)) {
        const auto &properties = pass->getProperties();
        const auto found = properties.find(name);
        if (found != properties.end() && found->second.linear.has_value()) {
            // Only the upload is converted. The stored value stays as given, so a rebuild does not
            // square it a second time.
            pass->setUniform(handle, toLinear(*one));
        } else {
            pass->setUniform(handle, *one);
        }
    } else {
        pass->resetUniform(name);
    }
    return true;
}

void Material::bindTexture(scene::Pass *pass, uint32_t handle, const MaterialProperty &value, uint32_t index) {
    const uint32_t binding = scene::Pass::getBindingFromHandle(handle);
    if (const auto *device = std::get_if<IntrusivePtr<gfx::Texture>>(&value)) {
        pass->bindTexture(binding, device->get(), index);
        return;
    }
    const auto *asset = std::get_if<IntrusivePtr<TextureBase>>(&value);
    if (asset == nullptr) return;
    gfx::Texture *texture = *asset ? (*asset)->getGFXTexture() : nullptr;
    // Returning here, or for a zero size below, leaves in place whatever was bound at this index
    // before.
    if (texture == nullptr) {
        QZ_LOGW("Material(%p, %s)::bindTexture failed, texture is nullptr", static_cast<void *>(this), _uuid.c_str());
        return;
    }
    if (texture->getWidth() == 0 || texture->getHeight() == 0) {
        QZ_LOGW("Material(%p, %s)::bindTexture failed, texture size is 0", static_cast<void *>(this), _uuid.c_str());
        return;
    }
    pass->bindTexture(binding, texture, index);
    pass->bindSampler(binding, (*asset)->getGFXSampler(), index);
}

} // namespace qz
