#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/Asset.h"
#include "assets/EffectRecords.h"
#include "base/InsertionOrderedMap.h"
#include "base/RefCounted.h"
#include "core/event/TargetEvent.h"

namespace qz {

class EffectAsset;

// Where a loaded effect's programs go: the shader-program libraries, which sit above the assets. Their layer
// installs the sink when a library comes into being; without one, a loaded effect only resolves its shared pass
// properties and nothing is precompiled.
class EffectProgramSink {
public:
    // Takes the programs of a loaded effect and resolves its shared pass properties.
    virtual void addEffect(EffectAsset *effect) = 0;
    // Compiles the variants of the effect's combinations ahead of their first use.
    virtual void precompile(EffectAsset *effect) = 0;

protected:
    ~EffectProgramSink() = default;
};

// The description of a family of shader programs: techniques of passes, shaders and the define combinations worth
// compiling ahead of time (combination i belongs to shader i). onLoaded registers the shaders with the active
// program library (through the program sink), enters the effect in the process-wide registry under its name and
// precompiles. Materials find effects in the registry by name or uuid. Main thread only.
class EffectAsset final : public Asset {
public:
    using TechniqueList = std::vector<ITechniqueInfo>;
    using ShaderList = std::vector<IShaderInfo>;
    using CombinationList = std::vector<EffectCombination>;
    // Name to effect, iterated in registration order.
    using Registry = InsertionOrderedMap<std::string, IntrusivePtr<EffectAsset>>;

    EffectAsset() = default;
    ~EffectAsset() override;

    // Enters the effect under its current name unless the name is taken (the first registration wins); either way
    // the layout is no longer valid. None does nothing.
    static void registerAsset(EffectAsset *effect);
    // The effect registered under the text, else the first whose uuid is the text, else none (with a warning for
    // the names of the effects that used to be built in).
    static EffectAsset *get(const std::string &nameOrUuid);
    static const Registry &getAll();
    // Removes the entry under the text when its effect still bears that name, else the first effect whose uuid is
    // the text.
    static void remove(const std::string &nameOrUuid);
    // Removes the entry under the effect's name when it holds this very effect.
    static void remove(EffectAsset *effect);
    // The sink loaded effects hand their programs to; none until the program libraries install theirs.
    static void setProgramSink(EffectProgramSink *sink);
    // False after every registration, until the scripts declare their layouts valid again.
    static bool isLayoutValid();
    static void setLayoutValid();

    const TechniqueList &getTechniques() const { return _techniques; }
    void setTechniques(TechniqueList techniques);
    const ShaderList &getShaders() const { return _shaders; }
    void setShaders(ShaderList shaders);
    const CombinationList &getCombinations() const { return _combinations; }
    void setCombinations(CombinationList combinations);
    // Stored for the scripts; native code ignores it.
    bool getHideInEditor() const { return _hideInEditor; }
    void setHideInEditor(bool hide) { _hideInEditor = hide; }

    // A pass with a property index and no properties of its own takes those of the pass at that index.
    void resolvePassProperties();
    // Asks the classic program library, through the program sink, for every define set of every shader's
    // combination; nothing while the custom pipeline's library exists.
    void precompile();

    bool _destroy() override;
    void onLoaded() override;
    // Becomes "builtin-unlit", with the lists of the effect registered under that name when there is one.
    void initDefault(const std::optional<std::string> &uuid) override;
    using Asset::initDefault;
    bool validate() const override;

private:
    void removeEngineStatusListener();

    bool _hideInEditor{false};
    // The listener waiting for the engine's start, and the engine's listener set it was added to.
    uint32_t _engineStatusListenerId{0};
    std::weak_ptr<event::TargetEventListenerSet> _engineStatusListeners;
    TechniqueList _techniques;
    ShaderList _shaders;
    CombinationList _combinations;
};

} // namespace qz
