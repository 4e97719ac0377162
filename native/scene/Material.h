#pragma once

// A material binds an effect to one of its techniques and turns the technique's pass descriptions into runtime
// passes, with per-pass define and state overrides and per-pass property values. Properties are stored per pass
// property index and written into the passes at once and again after every rebuild. It sits above the scene's
// passes, which is why it lives beside them rather than with the other assets. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "assets/Asset.h"
#include "assets/MaterialProperty.h"
#include "assets/PassStateRecords.h"
#include "base/MacroRecord.h"
#include "base/RefCounted.h"
#include "core/event/TargetEvent.h"

namespace qz {
class EffectAsset;
namespace scene {
class Pass;
} // namespace scene

// What a material is made from. `defines` and `states` hold one record for every pass or a list of one per pass.
struct IMaterialInfo {
    EffectAsset *effectAsset{nullptr};
    std::optional<std::string> effectName;
    std::optional<uint32_t> technique;
    std::optional<std::variant<MacroRecord, std::vector<MacroRecord>>> defines;
    std::optional<std::variant<IPassStates, std::vector<IPassStates>>> states;

    bool isEmpty() const { return effectAsset == nullptr && !effectName && !technique && !defines && !states; }
};

// The value kinds a property setter takes, as (setter suffix, argument type). Texture arguments are pointers
// that may be none; the stored value holds a reference.
#define QZ_MATERIAL_PROPERTY_KINDS(X) \
    X(Float32, float)                 \
    X(Int32, int32_t)                 \
    X(Vec2, Vec2)                     \
    X(Vec3, Vec3)                     \
    X(Vec4, Vec4)                     \
    X(Color, Color)                   \
    X(Mat3, Mat3)                     \
    X(Mat4, Mat4)                     \
    X(Quaternion, Quaternion)         \
    X(TextureBase, TextureBase *)     \
    X(GFXTexture, gfx::Texture *)

class Material : public Asset {
public:
    QZ_DECLARE_TARGET_EVENT(PassesUpdated, Material, "PassesUpdated", 0);

    using PassList = std::vector<IntrusivePtr<scene::Pass>>;
    using PropertyMap = std::unordered_map<std::string, MaterialPropertyVariant>;
    static constexpr uint32_t kAllPasses = 0xFFFFFFFFU;

    Material();
    ~Material() override;

    // 0 for none, else the exclusive-or of the material's pass hashes.
    static uint32_t getHash(const Material *material);

    // ---- own virtual operations, in this order ----
    virtual void recompileShaders(const MacroRecord &overrides, uint32_t passIdx);
    virtual void recompileShaders(const MacroRecord &overrides);
    virtual void overridePipelineStates(const IPassStates &overrides, uint32_t passIdx);
    virtual void overridePipelineStates(const IPassStates &overrides);
    virtual Material *getParent() const { return nullptr; }
    virtual void releasePasses();
    virtual PassList createPasses();

    bool _destroy() override;
    void onLoaded() override;
    void initDefault(const std::optional<std::string> &uuid) override;
    using Asset::initDefault;
    bool validate() const override;

    void initialize(const IMaterialInfo &info);
    void reset(const IMaterialInfo &info) { initialize(info); }
    void fillInfo(const IMaterialInfo &info);
    void copy(const Material *other, const IMaterialInfo &overrides = {});
    void resetUniforms(bool clearPasses = true);

    // ---- properties ----
    void setProperty(const std::string &name, const MaterialPropertyVariant &value, uint32_t passIdx = kAllPasses);
    // The stored value of the first pass map holding the name, or of the given pass; empty when none.
    MaterialPropertyVariant _getProperty(const std::string &name, uint32_t passIdx = kAllPasses) const;
    // The same value where the material stores it, null when no map holds the name. The reference stays valid
    // until the stored-value hook below is told of it.
    const MaterialPropertyVariant *findProperty(const std::string &name, uint32_t passIdx = kAllPasses) const;
    // Told, with the material, before the memory of stored values is freed or given to a value of another kind:
    // one value (a new value of the same kind is written over the old one in place, and is not told), or, with
    // null, every value of the material's tables (the tables are cleared, replaced, resized, or the material
    // goes). Whoever kept a reference into the tables lets go of it there.
    using StoredValuesHook = void (*)(const Material *, const MaterialPropertyVariant *);
    static void setStoredValuesHook(StoredValuesHook hook);
    // Tells the hook that every stored value may change under it (a writer of the tables calls it first).
    void releaseStoredValues() const;
    void setPropertyNull(const std::string &name, uint32_t passIdx = kAllPasses);

    // One setter and one array setter per value kind; the array setters write every pass, whatever the pass index
    // says. Defined with the material, so that a unit binding them does not build the property variant's
    // conversions of every kind.
#define QZ_MATERIAL_PROPERTY_SETTERS_(Suffix, Type)                                                                    \
    void setProperty##Suffix(const std::string &name, Type value, uint32_t passIdx = kAllPasses);                      \
    void setProperty##Suffix##Array(const std::string &name, const std::vector<Type> &values,                          \
                                    uint32_t passIdx = kAllPasses);
    QZ_MATERIAL_PROPERTY_KINDS(QZ_MATERIAL_PROPERTY_SETTERS_)
#undef QZ_MATERIAL_PROPERTY_SETTERS_

    // ---- accessors ----
    const std::shared_ptr<PassList> &getPasses() const { return _passes; }
    EffectAsset *getEffectAsset() const { return _effectAsset.get(); }
    void setEffectAsset(EffectAsset *effect);
    std::string getEffectName() const;
    uint32_t getTechniqueIndex() const { return _techIdx; }
    void setTechniqueIndex(uint32_t index) { _techIdx = index; }
    const std::vector<MacroRecord> &getDefines() const { return _defines; }
    std::vector<MacroRecord> &getDefines() { return _defines; }
    const std::vector<IPassStates> &getStates() const { return _states; }
    std::vector<IPassStates> &getStates() { return _states; }
    const std::vector<PropertyMap> &getPropsInternal() const { return _propsInternal; }
    std::vector<PropertyMap> &getPropsInternal() { return _propsInternal; }
    uint32_t getHash() const { return _hash; }
    event::TargetEventListenerSet &getPassesUpdatedListeners() { return _passesUpdatedListeners; }

protected:
    void rebuildPasses(bool keepProperties);
    void setPropertyInAllPasses(const std::string &name, const MaterialPropertyVariant &value);
    // Stores a value in the table at `index`, telling the hook first when it replaces a value of another kind.
    void storeProperty(uint32_t index, const std::string &name, const MaterialPropertyVariant &value);
    bool uploadProperty(scene::Pass *pass, const std::string &name, const MaterialPropertyVariant &value);
    void bindTexture(scene::Pass *pass, uint32_t handle, const MaterialProperty &value, uint32_t index);
    uint32_t passCountOfTechnique() const;
    // The position in the property tables of the values of a pass.
    uint32_t propertySlot(const scene::Pass &pass) const;
    void updateHash();

    event::TargetEventListenerSet _passesUpdatedListeners;
    IntrusivePtr<EffectAsset> _effectAsset;
    uint32_t _techIdx{0};
    std::vector<MacroRecord> _defines;
    std::vector<IPassStates> _states;
    std::vector<PropertyMap> _propsInternal;
    // One list object for the material's whole life: sub-models share it, rebuilds replace its contents.
    std::shared_ptr<PassList> _passes;
    uint32_t _hash{0};
};

} // namespace qz
