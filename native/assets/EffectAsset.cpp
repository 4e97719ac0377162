/*
 * Keeps the process-wide registry of effects and takes each effect from loading to removal.
 * onLoaded checks the shaders' bounds, hands the effect to the program sink or resolves shared
 * properties itself, registers it, and then precompiles at once or when the engine starts. The
 * waiting listener captures the effect's bare address, so destruction, _destroy and a repeated
 * load before the start take it off first. Lookups try the registered name before the uuid. The
 * registry, the layout flag and the sink pointer are shared by all effects.
 */
#include "assets/EffectAsset.h"

#include <array>
#include <string_view>

#include "base/Log.h"
#include "core/event/EngineEvents.h"
#include "core/event/EngineStatus.h"
#include "core/platform/Debug.h"

namespace qz {

namespace {

EffectAsset::Registry &registry() {
    static EffectAsset::Registry effects;
    return effects;
}

bool layoutValid = true;
EffectProgramSink *programSink = nullptr;

constexpr int32_t kLegacyEffectName = 16101;

// Effects that used to be built into the engine; asking for one that is not registered is worth a warning.
bool isLegacyEffectName(std::string_view name) {
    static constexpr std::array<std::string_view, 22> names{
        "planar-shadow", "skybox",        "deferred-lighting", "bloom",          "copy-pass",
        "post-process",  "profiler",      "splash-screen",     "standard",       "unlit",
        "sprite",        "particle",      "particle-gpu",      "particle-trail", "billboard",
        "terrain",       "graphics",      "clear-stencil",     "spine",          "occlusion-query",
        "geometry-renderer", "debug-renderer",
    };
    for (std::string_view legacy : names) {
        if (legacy == name) return true;
    }
    return false;
}

// The scan follows registration order, so the earliest of several effects with one uuid wins. The
// result points into the registry and holds only while that entry stays.
const std::string *keyOfFirstWithUuid(const std::string &uuid) {
    for (const auto &[name, effect] : registry()) {
        if (effect && effect->getUuid() == uuid) return &name;
    }
    return nullptr;
}

} // namespace

void EffectAsset::setTechniques(TechniqueList techniques) { _techniques = std::move(techniques); }

void EffectAsset::setShaders(ShaderList shaders) { _shaders = std::move(shaders); }

void EffectAsset::setCombinations(CombinationList combinations) { _combinations = std::move(combinations); }

EffectAsset::~EffectAsset() {
    // The listener holds this effect's address, and the effect can go before the engine starts.
    removeEngineStatusListener();
}

void EffectAsset::registerAsset(EffectAsset *effect) {
    if (effect == nullptr) return;
    registry().insert(effect->_name, effect);
    layoutValid = false;
}

EffectAsset *EffectAsset::get(const std::string &nameOrUuid) {
    if (const IntrusivePtr<EffectAsset> *effect = registry().find(nameOrUuid)) return effect->get();
    if (const std::string *key = keyOfFirstWithUuid(nameOrUuid)) return registry().find(*key)->get();
    if (isLegacyEffectName(nameOrUuid)) debug::warnIdWithText(kLegacyEffectName, nameOrUuid);
    return nullptr;
}

const EffectAsset::Registry &EffectAsset::getAll() { return registry(); }

void EffectAsset::remove(const std::string &nameOrUuid) {
    if (const IntrusivePtr<EffectAsset> *effect = registry().find(nameOrUuid)) {
        // An effect renamed since its registration still sits under the old name; that name alone
        // does not remove it, and the text is tried as a uuid instead.
        if (*effect && (*effect)->_name == nameOrUuid) {
            registry().erase(nameOrUuid);
            return;
        }
    }
    // The key lives in the entry being erased, so erase gets a copy that outlasts it.
    if (const std::string *key = keyOfFirstWithUuid(nameOrUuid)) registry().erase(std::string(*key));
}

void EffectAsset::remove(EffectAsset *effect) {
    if (effect == nullptr) return;
    const IntrusivePtr<EffectAsset> *entry = registry().find(effect->_name);
    // Erasing may drop the last reference and destroy the effect together with its _name, hence
    // the copied key.
    if (entry && entry->get() == effect) registry().erase(std::string(effect->_name));
}

void EffectAsset::setProgramSink(EffectProgramSink *sink) { programSink = sink; }

bool EffectAsset::isLayoutValid() { return layoutValid; }

void EffectAsset::setLayoutValid() { layoutValid = true; }

void EffectAsset::resolvePassProperties() {
    for (ITechniqueInfo &technique : _techniques) {
        std::vector<IPassInfoFull> &passes = technique.passes;
        for (IPassInfoFull &pass : passes) {
            if (!pass.propertyIndex || pass.properties) continue;
            const int32_t index = *pass.propertyIndex;
            // An index outside the technique names no pass.
            if (index < 0 || static_cast<size_t>(index) >= passes.size()) continue;
            const IPassInfoFull &shared = passes[static_cast<size_t>(index)];
            // Passes are filled in order, so a pass may take properties its source received a
            // moment before: if pass 1 points to 0 and pass 2 to 1, both end with those of pass 0.
            if (shared.properties) pass.properties = shared.properties;
        }
    }
}

void EffectAsset::precompile() {
    if (programSink) programSink->precompile(this);
}

bool EffectAsset::_destroy() {
    // The registry's reference may be the last one.
    IntrusivePtr<EffectAsset> self(this);
    remove(this);
    removeEngineStatusListener();
    return Asset::_destroy();
}

void EffectAsset::onLoaded() {
    // The program libraries size tables and uniform blocks from the shaders' numbers: an effect any of whose
    // shaders is out of bounds goes nowhere.
    bool withinBounds = true;
    // The check stands left of && so that it runs for each shader even after one failed, and all
    // their errors reach the log.
    for (const IShaderInfo &shader : _shaders) withinBounds = shaderWithinBounds(shader) && withinBounds;
    if (!withinBounds) {
        QZ_LOGE("Effect '%s' not loaded: a shader's interface is out of bounds", _name.c_str());
        return;
    }
    if (programSink) {
        programSink->addEffect(this);
    } else {
        resolvePassProperties();
    }
    // Registered after its properties are resolved, so a material that finds it by name sees them
    // filled in.
    registerAsset(this);

    const EngineStatusView engine = getEngineStatus();
    if (engine.inited) {
        precompile();
    } else if (engine.listeners) {
        // A second load before the start waits with one listener, not two.
        removeEngineStatusListener();
        _engineStatusListenerId = engine.listeners->addEventListener<EngineStatusChangeEvent>(
            [this](BaseEngine * /*engine*/, EngineStatus status) {
                if (status == EngineStatus::ON_START) precompile();
            });
        _engineStatusListeners = engine.listeners;
    }
}

void EffectAsset::removeEngineStatusListener() {
    // Zero means no listener, which makes repeated calls harmless, as when the destructor follows
    // _destroy. The weak pointer covers a listener set that went before the effect.
    if (_engineStatusListenerId == 0) return;
    if (auto listeners = _engineStatusListeners.lock()) listeners->removeEventListener(_engineStatusListenerId);
    _engineStatusListenerId = 0;
    _engineStatusListeners.reset();
}

void EffectAsset::initDefault(const std::optional<std::string> &uuid) {
    Asset::initDefault(uuid);
    EffectAsset *unlit = get("builtin-unlit");
    _name = "builtin-unlit";
    // An effect already registered as builtin-unlit finds itself here and keeps its own lists.
    if (unlit != nullptr && unlit != this) {
        _shaders = unlit->_shaders;
        _combinations = unlit->_combinations;
        _techniques = unlit->_techniques;
    }
}

bool EffectAsset::validate() const { return !_techniques.empty() && !_shaders.empty(); }

} // namespace qz
