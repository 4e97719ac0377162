#include "bindings/auto/jsb_scene_auto.h"

#include <string_view>

#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_gfx_records.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/manual/jsb_assets_conversions.h"
#include "bindings/manual/jsb_material_conversions.h"
#include "bindings/manual/jsb_math_conversions.h"
#include "bindings/manual/jsb_scene_manual.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/pipeline/custom/PipelineRuntime.h"
#include "renderer/gfx-device/DescriptorSetLayout.h"
#include "renderer/gfx-device/PipelineLayout.h"
#include "renderer/gfx-device/Sampler.h"
#include "renderer/gfx-device/Shader.h"
#include "scene/Layers.h"
#include "scene/Node.h"
#include "scene/Pass.h"
#include "scene/Root.h"

namespace jsb::kit {

// No scene class exists yet: no node has a scene, and a scene pointer reads as null. One that is not null would
// be a scene this unit cannot wrap, and the conversion fails.
template <>
struct Conv<qz::Scene *> {
    static constexpr bool fallible = true;
    static bool to(qz::Scene *scene, se::Value &out) {
        out.assignNull();
        return scene == nullptr;
    }
};

// ---- the records of passes and programs ---------------------------------------------------------------------------

template <>
struct Record<qz::scene::IMacroPatch> : RecordTraits<qz::scene::IMacroPatch> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(name), JSB_FIELD(value));
};
template <>
struct ElementName<qz::scene::IMacroPatch> {
    static const char *get() { return "qz::scene::IMacroPatch"; }
};

template <>
struct Record<qz::scene::PassDynamicsValue> : RecordTraits<qz::scene::PassDynamicsValue> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(dirty), JSB_FIELD(value));
};

template <>
struct Record<qz::IMacroInfo> : RecordTraits<qz::IMacroInfo> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(name), JSB_FIELD(value), JSB_FIELD(isDefault));
};

// A define record as its own class adds only its offset (its value mapping is a native callable, written by a
// member of its own); the define-info part is its parent's.
template <>
struct Record<qz::IDefineRecord> : RecordTraits<qz::IDefineRecord> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(offset));
};
template <>
struct ElementName<qz::IDefineRecord> {
    static const char *get() { return "qz::IDefineRecord"; }
};

// A program adds its effect name, laid-out defines (read as new arrays of copies), constant macros and uber flag
// to the shader record of its parent.
template <>
struct Record<qz::IProgramInfo> : RecordTraits<qz::IProgramInfo> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(effectName), JSB_FIELD(defines),
                                                   JSB_FIELD(constantMacros), JSB_FIELD(uber));
};

// The window of a block's data: the pointer has no script form (undefined; null for none) and script memory given
// to it stays alive with the record's script object. Counts and offsets are plain numbers.
struct BlockData {};
template <>
struct Conv<BlockData> {
    static constexpr bool fallible = true;
    // Without the record's script object to hold the memory, only none is taken.
    static bool from(const se::Value &v, float *&out) {
        if (!v.isNullOrUndefined()) return false;
        out = nullptr;
        return true;
    }
    static bool from(const se::Value &v, float *&out, se::Object *owner) {
        if (v.isNullOrUndefined()) {
            out = nullptr;
            return true;
        }
        RawBytes bytes;
        if (!v.isObject() || !Conv<RawBytes>::from(v, bytes)) return false;
        out = reinterpret_cast<float *>(bytes.data);
        if (owner) se::Object::tieLifetime(owner, v.asObject());
        return true;
    }
    static bool to(const float *data, se::Value &out) {
        if (data) {
            out.assignUndefined();
        } else {
            out.assignNull();
        }
        return true;
    }
};

template <>
struct Record<qz::scene::IBlockRef> : RecordTraits<qz::scene::IBlockRef> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD_AS(data, BlockData), JSB_FIELD_AS(count, As<double>),
                                                   JSB_FIELD_AS(offset, As<double>));
};

namespace {

constexpr const char *kUnit = "bindings/auto/jsb_scene_auto.cpp";

using qz::Node;
using V3 = Lenient<qz::Vec3>;
using Q = Lenient<qz::Quaternion>;
using OneVector = Args<V3>;
using TwoVectors = Args<V3, V3>;
using OneQuaternion = Args<Q>;

// ---- adapters over native members that no member pointer reaches as it is -----------------------------------------

void setParentKeepingLocal(Node *node, Node *parent) { node->setParent(parent, false); }
void walkBefore(Node *node, const Node::WalkCallback &pre) { node->walk(pre, nullptr); }
void translateLocal(Node *node, const qz::Vec3 &delta) { node->translate(delta, qz::NodeSpace::LOCAL); }
void lookAtUp(Node *node, const qz::Vec3 &target) { node->lookAt(target, qz::Vec3::UNIT_Y); }

se::Object *qzObjectPrototype() { return jsb::nerovaUnit().protoNamed("QZObject"); }

// ---- the class table ---------------------------------------------------------------------------------------------

constexpr Row kLayersRows[] = {
    JSB_STATIC(makeMaskInclude, &qz::Layers::makeMaskInclude),
    JSB_STATIC(makeMaskExclude, &qz::Layers::makeMaskExclude),
};

constexpr Row kNodeForms[] = {
    JSB_NEW(0, Node),
    JSB_NEW(1, Node, std::string),
};
constexpr Row kNodeNew = JSB_CONSTRUCTORS(kNodeForms);

constexpr Row kSetParentForms[] = {
    JSB_FORM_ON(0, &setParentKeepingLocal),
    JSB_FORM(1, &Node::setParent),
};
constexpr Row kWalkForms[] = {
    JSB_FORM_ON(0, &walkBefore),
    JSB_FORM(1, &Node::walk),
};
constexpr Row kTranslateForms[] = {
    JSB_FORM_WITH(0, Default, OneVector, &Node::translate),
    JSB_FORM_ON_WITH(1, Default, OneVector, &translateLocal),
};
constexpr Row kLookAtForms[] = {
    JSB_FORM_WITH(0, Default, TwoVectors, &Node::lookAt),
    JSB_FORM_ON_WITH(1, Default, OneVector, &lookAtUp),
};
constexpr Row kSetPositionInternalForms[] = {
    JSB_FORM(0, static_cast<void (Node::*)(float, float, bool)>(&Node::setPositionInternal)),
    JSB_FORM(1, static_cast<void (Node::*)(float, float, float, bool)>(&Node::setPositionInternal)),
};
constexpr Row kSetScaleInternalForms[] = {
    JSB_FORM(0, static_cast<void (Node::*)(float, float, bool)>(&Node::setScaleInternal)),
    JSB_FORM(1, static_cast<void (Node::*)(float, float, float, bool)>(&Node::setScaleInternal)),
};
constexpr Row kSetWorldPositionForms[] = {
    JSB_FORM_WITH(0, Default, OneVector, static_cast<void (Node::*)(const qz::Vec3 &)>(&Node::setWorldPosition)),
    JSB_FORM(1, static_cast<void (Node::*)(float, float, float)>(&Node::setWorldPosition)),
};
constexpr Row kSetWorldRotationForms[] = {
    JSB_FORM_WITH(0, Default, OneQuaternion,
                  static_cast<void (Node::*)(const qz::Quaternion &)>(&Node::setWorldRotation)),
    JSB_FORM(1, static_cast<void (Node::*)(float, float, float, float)>(&Node::setWorldRotation)),
};
constexpr Row kSetWorldScaleForms[] = {
    JSB_FORM_WITH(0, Default, OneVector, static_cast<void (Node::*)(const qz::Vec3 &)>(&Node::setWorldScale)),
    JSB_FORM(1, static_cast<void (Node::*)(float, float, float)>(&Node::setWorldScale)),
};

constexpr Row kNodeRows[] = {
    JSB_PROPERTY(_id, &Node::getUuid, &Node::setUuid),
    JSB_PROPERTY(_parentInternal, &Node::getParent, &Node::modifyParent),
    JSB_PROPERTY(_mobility, &Node::getMobility, &Node::_setMobility), // the byte: a value's low 8 bits
    JSB_GETTER(uuid, &Node::getUuid),
    JSB_PROPERTY(angle, &Node::getAngle, &Node::setAngle),
    JSB_SETTER(matrix, &Node::setMatrix),
    JSB_PROPERTY(hasChangedFlags, &Node::getChangedFlags, &Node::setChangedFlags),
    JSB_GETTER(flagChangedVersion, &Node::getFlagChangedVersion),
    JSB_PROPERTY(_persistNode, &Node::isPersistNode, &Node::setPersistNode),
    JSB_PROPERTY(mobility, &Node::getMobility, &Node::setMobility),
    JSB_PROPERTY(isSkipTransformUpdate, &Node::isSkipTransformUpdate, &Node::setSkipTransformUpdate),
    JSB_METHOD(onPostActivated, &Node::onPostActivated),
    JSB_OVERLOADS(setParent, kSetParentForms),
    JSB_METHOD(modifyParent, &Node::modifyParent),
    JSB_METHOD(getScene, &Node::getScene),
    JSB_OVERLOADS(walk, kWalkForms),
    JSB_METHOD(destroyAllChildren, &Node::destroyAllChildren),
    JSB_METHOD(_updateSiblingIndex, &Node::_updateSiblingIndex),
    JSB_METHOD(addChild, &Node::addChild),
    JSB_METHOD(removeChild, &Node::removeChild),
    JSB_METHOD(removeFromParent, &Node::removeFromParent),
    JSB_METHOD(removeAllChildren, &Node::removeAllChildren),
    JSB_METHOD(isChildOf, &Node::isChildOf),
    JSB_METHOD(setActive, &Node::setActive),
    JSB_METHOD(setSiblingIndex, &Node::setSiblingIndex),
    JSB_METHOD(isActive, &Node::isActive),
    JSB_METHOD(getParent, &Node::getParent),
    JSB_METHOD(getChildByUuid, &Node::getChildByUuid),
    JSB_METHOD(getChildByName, &Node::getChildByName),
    JSB_METHOD(getChildByPath, &Node::getChildByPath),
    JSB_METHOD(getSiblingIndex, &Node::getSiblingIndex),
    JSB_METHOD(insertChild, &Node::insertChild),
    JSB_METHOD(invalidateChildren, &Node::invalidateChildren),
    JSB_OVERLOADS(translate, kTranslateForms),
    JSB_OVERLOADS(lookAt, kLookAtForms),
    JSB_METHOD(pauseSystemEvents, &Node::pauseSystemEvents),
    JSB_METHOD(resumeSystemEvents, &Node::resumeSystemEvents),
    JSB_METHOD(getPathInHierarchy, &Node::getPathInHierarchy),
    JSB_OVERLOADS(setPositionInternal, kSetPositionInternalForms),
    JSB_METHOD(setPositionForJS, &Node::setPositionForJS),
    JSB_METHOD(setRotationInternal, &Node::setRotationInternal),
    JSB_METHOD(setRotationForJS, &Node::setRotationForJS),
    JSB_METHOD_WITH(setEulerAngles, Default, OneVector, static_cast<void (Node::*)(const qz::Vec3 &)>(&Node::setEulerAngles)),
    JSB_METHOD(setRotationFromEulerForJS, &Node::setRotationFromEulerForJS),
    JSB_OVERLOADS(setScaleInternal, kSetScaleInternalForms),
    JSB_METHOD(setScaleForJS, &Node::setScaleForJS),
    JSB_METHOD_WITH(inverseTransformPoint, Default, OneVector, &Node::inverseTransformPoint),
    JSB_OVERLOADS(setWorldPosition, kSetWorldPositionForms),
    JSB_OVERLOADS(setWorldRotation, kSetWorldRotationForms),
    JSB_OVERLOADS(setWorldScale, kSetWorldScaleForms),
    JSB_METHOD(setWorldRotationFromEuler, &Node::setWorldRotationFromEuler),
    JSB_METHOD(updateWorldTransform, &Node::updateWorldTransform),
    JSB_METHOD_WITH(setForward, Default, OneVector, &Node::setForward),
    JSB_METHOD(isStatic, &Node::isStatic),
    JSB_METHOD(setStatic, &Node::setStatic),
    JSB_METHOD(setLayer, &Node::setLayer),
    JSB_METHOD(getLayer, &Node::getLayer),
    JSB_METHOD(_setChildren, &Node::_setChildren),
    JSB_METHOD(_getLocalOpacity, &Node::_getLocalOpacity),
    JSB_METHOD(_getFinalOpacity, &Node::_getFinalOpacity),
    JSB_METHOD(_setFinalOpacity, &Node::_setFinalOpacity),
    JSB_METHOD(_isColorDirty, &Node::_isColorDirty),
    JSB_METHOD(_setColorDirty, &Node::_setColorDirty),
    JSB_METHOD(_onPreDestroy, &Node::_onPreDestroy),
    JSB_METHOD(_onPreDestroyBase, &Node::_onPreDestroyBase),
    JSB_STATIC(instantiate, &Node::instantiate),
    JSB_STATIC(setScene, &Node::setScene),
    JSB_STATIC(resetHasChangedFlags, &Node::resetHasChangedFlags),
    JSB_STATIC(clearNodeArray, &Node::clearNodeArray),
    JSB_STATIC(_incSkewCompCount, &Node::_incSkewCompCount),
    JSB_STATIC(_decSkewCompCount, &Node::_decSkewCompCount),
};

// ---- passes ----------------------------------------------------------------------------------------------------

using qz::scene::Pass;

Pass *passOverTheRoot() { return new Pass(qz::Root::getInstance()); }

uint32_t handleAt(Pass *pass, const std::string &name, uint32_t offset) { return pass->getHandle(name, offset); }
uint32_t handleOf(Pass *pass, const std::string &name) { return pass->getHandle(name); }
// No uniform of the name: all bits set.
uint32_t bindingOf(Pass *pass, const std::string &name) { return static_cast<uint32_t>(pass->getBinding(name)); }
void bindTextureAtZero(Pass *pass, uint32_t binding, qz::gfx::Texture *texture) { pass->bindTexture(binding, texture); }
void bindSamplerAtZero(Pass *pass, uint32_t binding, qz::gfx::Sampler *sampler) { pass->bindSampler(binding, sampler); }
void resetTextureAtZero(Pass *pass, const std::string &name) { pass->resetTexture(name); }
qz::pipeline::InstancedBuffer *instancedBufferOf(Pass *pass) { return pass->getInstancedBuffer(); }
bool compileAsIs(Pass *pass) { return pass->tryCompile(); }
qz::gfx::Shader *variantAsIs(Pass *pass) { return pass->getShaderVariant(); }
// The root block as its script ArrayBuffer (the one the block views share); a pass without one fails.
bool rootBlockGet(se::CallState &s, const Row &r) {
    if (s.argc() != 0) return countMismatch(s, r, 0);
    bool ok = true;
    auto *pass = thisOf<Pass>(s, r, Half::Main, &ok);
    if (!pass) return ok;
    se::Object *buffer = jsb::scriptBufferOf(pass->getRootBlock());
    if (!buffer) {
        reportArguments(r);
        return false;
    }
    s.rval().assignObject(buffer);
    return true;
}
int32_t typeFromHandle(uint32_t handle) { return static_cast<int32_t>(Pass::getTypeFromHandle(handle)); }
// None as the pass: nothing to fill, hash 0.
void fillPipelineInfoOf(Pass *pass, const qz::IPassInfoFull &info) {
    if (pass) Pass::fillPipelineInfo(pass, info);
}
uint32_t passHashOf(Pass *pass) { return pass ? Pass::getPassHash(pass) : 0U; }

// A record the pass holds, as a view of the pass's own record: writes through it change the pass, and the view
// keeps the pass's script object (so the pass) alive.
template <typename T, T *(*Of)(Pass *)>
bool passRecordGet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *pass = thisOf<Pass>(s, r, Half::Main, &ok);
    if (!pass) return ok;
    if (!wrap<T>(Of(pass), s.rval())) {
        reportArguments(r);
        return false;
    }
    if (s.rval().isObject()) se::Object::tieLifetime(s.rval().asObject(), s.thisObject());
    return true;
}
qz::gfx::RasterizerState *rasterizerOf(Pass *pass) { return &pass->getRasterizerState(); }
qz::gfx::DepthStencilState *depthStencilOf(Pass *pass) { return &pass->getDepthStencilState(); }
qz::gfx::BlendState *blendOf(Pass *pass) { return &pass->getBlendState(); }
qz::IProgramInfo *programInfoOf(Pass *pass) { return pass->getShaderInfo(); }

// A table of the pass as a new plain object whose entries are views of the pass's entries (named by their keys,
// numbers in decimal), each keeping the pass alive.
template <typename M, M &(*Of)(Pass *)>
bool passTableGet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *pass = thisOf<Pass>(s, r, Half::Main, &ok);
    if (!pass) return ok;
    se::Object *object = se::Object::newPlainObject();
    if (!object) return false;
    se::Value keep(object, true); // rooted while it is filled: making a view may collect
    se::dropReference(object);
    se::Value view;
    for (auto &[key, entry] : Of(pass)) {
        if (!wrap(&entry, view)) {
            reportArguments(r);
            return false;
        }
        if (view.isObject()) se::Object::tieLifetime(view.asObject(), s.thisObject());
        if constexpr (std::is_same_v<std::decay_t<decltype(key)>, std::string>) {
            object->writeProperty(key, view);
        } else {
            object->writeProperty(std::to_string(key), view);
        }
    }
    s.rval().assignObject(object);
    return true;
}
// The properties are read-only to script apart from their views.
qz::IPropertyInfoMap &propertiesOf(Pass *pass) { return const_cast<qz::IPropertyInfoMap &>(pass->getProperties()); }
Pass::DynamicsMap &dynamicsOf(Pass *pass) { return pass->getDynamics(); }

constexpr Row kPassForms[] = {
    JSB_MAKE(0, &passOverTheRoot),
    JSB_NEW(1, Pass, qz::Root *),
};
constexpr Row kPassNew = JSB_CONSTRUCTORS(kPassForms);
constexpr Row kGetHandleForms[] = {
    JSB_FORM(0, &Pass::getHandle),
    JSB_FORM_ON(1, &handleAt),
    JSB_FORM_ON(2, &handleOf),
};
constexpr Row kBindTextureForms[] = {
    JSB_FORM(0, &Pass::bindTexture),
    JSB_FORM_ON(1, &bindTextureAtZero),
};
constexpr Row kBindSamplerForms[] = {
    JSB_FORM(0, &Pass::bindSampler),
    JSB_FORM_ON(1, &bindSamplerAtZero),
};
constexpr Row kGetInstancedBufferForms[] = {
    JSB_FORM(0, &Pass::getInstancedBuffer),
    JSB_FORM_ON(1, &instancedBufferOf),
};
constexpr Row kResetTextureForms[] = {
    JSB_FORM_ON(0, &resetTextureAtZero),
    JSB_FORM(1, &Pass::resetTexture),
};
constexpr Row kTryCompileForms[] = {
    JSB_FORM_ON(0, &compileAsIs),
    JSB_FORM(1, static_cast<bool (Pass::*)(const std::optional<qz::MacroRecord> &)>(&Pass::tryCompile)),
};
constexpr Row kGetShaderVariantForms[] = {
    JSB_FORM_ON(0, &variantAsIs),
    JSB_FORM(1, static_cast<qz::gfx::Shader *(Pass::*)(const std::vector<qz::scene::IMacroPatch> &)>(
                    &Pass::getShaderVariant)),
};
constexpr Row kPassRows[] = {
    JSB_GETTER(root, &Pass::getRoot),
    JSB_GETTER(device, &Pass::getDevice),
    JSB_CUSTOM_ACCESSOR("shaderInfo", (&passRecordGet<qz::IProgramInfo, &programInfoOf>), nullptr),
    JSB_GETTER(localSetLayout, &Pass::getLocalSetLayout),
    JSB_GETTER(program, &Pass::getProgram),
    JSB_CUSTOM_ACCESSOR("properties", (&passTableGet<qz::IPropertyInfoMap, &propertiesOf>), nullptr),
    JSB_GETTER(defines, static_cast<const qz::MacroRecord &(Pass::*)() const>(&Pass::getDefines)),
    ::jsb::kit::getter<As<int32_t>>("passIndex", __LINE__, &constant<&Pass::getPassIndex>),
    ::jsb::kit::getter<As<int32_t>>("propertyIndex", __LINE__, &constant<&Pass::getPropertyIndex>),
    JSB_CUSTOM_ACCESSOR("dynamics", (&passTableGet<Pass::DynamicsMap, &dynamicsOf>), nullptr),
    JSB_GETTER(rootBufferDirty, &Pass::getRootBufferDirty),
    ::jsb::kit::getter<As<int32_t>>("priority", __LINE__, &constant<&Pass::getPriority>),
    ::jsb::kit::getter<As<int32_t>>("primitive", __LINE__, &constant<&Pass::getPrimitive>),
    ::jsb::kit::getter<As<int32_t>>("stage", __LINE__, &constant<&Pass::getStage>),
    JSB_GETTER(phase, &Pass::getPhase),
    JSB_GETTER(phaseID, &Pass::getPhaseID),
    JSB_CUSTOM_ACCESSOR("rasterizerState", (&passRecordGet<qz::gfx::RasterizerState, &rasterizerOf>), nullptr),
    JSB_CUSTOM_ACCESSOR("depthStencilState", (&passRecordGet<qz::gfx::DepthStencilState, &depthStencilOf>), nullptr),
    JSB_CUSTOM_ACCESSOR("blendState", (&passRecordGet<qz::gfx::BlendState, &blendOf>), nullptr),
    ::jsb::kit::getter<As<int32_t>>("dynamicStates", __LINE__, &constant<&Pass::getDynamicStates>),
    ::jsb::kit::getter<As<int32_t>>("batchingScheme", __LINE__, &constant<&Pass::getBatchingScheme>),
    JSB_GETTER(descriptorSet, &Pass::getDescriptorSet),
    JSB_GETTER(hash, &Pass::getHash),
    JSB_GETTER(pipelineLayout, &Pass::getPipelineLayout),
    JSB_METHOD(initialize, &Pass::initialize),
    JSB_OVERLOADS(getHandle, kGetHandleForms),
    JSB_METHOD_ON(getBinding, &bindingOf),
    JSB_METHOD(setUniform, &Pass::setUniform),
    JSB_METHOD(_getUniform, &Pass::_getUniform),
    JSB_METHOD(setUniformArray, &Pass::setUniformArray),
    JSB_OVERLOADS(bindTexture, kBindTextureForms),
    JSB_OVERLOADS(bindSampler, kBindSamplerForms),
    JSB_METHOD(setDynamicState, &Pass::setDynamicState),
    JSB_METHOD(overridePipelineStates, &Pass::overridePipelineStates),
    JSB_METHOD(update, &Pass::update),
    JSB_OVERLOADS(getInstancedBuffer, kGetInstancedBufferForms),
    JSB_METHOD(destroy, &Pass::destroy),
    JSB_METHOD(resetUniform, &Pass::resetUniform),
    JSB_OVERLOADS(resetTexture, kResetTextureForms),
    JSB_METHOD(resetUBOs, &Pass::resetUBOs),
    JSB_METHOD(resetTextures, &Pass::resetTextures),
    JSB_OVERLOADS(tryCompile, kTryCompileForms),
    JSB_OVERLOADS(getShaderVariant, kGetShaderVariantForms),
    JSB_METHOD(getPassInfoFull, &Pass::getPassInfoFull),
    JSB_CUSTOM(Method, "getRootBlock", &rootBlockGet),
    JSB_METHOD(setRootBufferDirty, &Pass::setRootBufferDirty),
    JSB_METHOD(setPriority, &Pass::setPriority),
    JSB_METHOD(getPassID, &Pass::getPassID),
    JSB_METHOD(getSubpassOrPassID, &Pass::getSubpassOrPassID),
    JSB_METHOD(_updatePassHash, &Pass::_updatePassHash),
    JSB_METHOD(beginChangeStatesSilently, &Pass::beginChangeStatesSilently),
    JSB_METHOD(endChangeStatesSilently, &Pass::endChangeStatesSilently),
    JSB_STATIC(getTypeFromHandle, &typeFromHandle),
    JSB_STATIC(getBindingFromHandle, &Pass::getBindingFromHandle),
    JSB_STATIC(getCountFromHandle, &Pass::getCountFromHandle),
    JSB_STATIC(getOffsetFromHandle, &Pass::getOffsetFromHandle),
    JSB_STATIC(fillPipelineInfo, &fillPipelineInfoOf),
    JSB_STATIC(getPassHash, &passHashOf),
};

constexpr Row kDynamicsValueNew = JSB_NEW_ANY(qz::scene::PassDynamicsValue);
constexpr Row kBlockRefNew = JSB_NEW_ANY(qz::scene::IBlockRef);

qz::scene::IMacroPatch patchOf(std::string name, qz::MacroValue value) { return {std::move(name), std::move(value)}; }
// Bytewise over the common length, then the shorter first.
bool patchBefore(const qz::scene::IMacroPatch &a, const qz::scene::IMacroPatch &b) { return a.name < b.name; }
constexpr Row kMacroPatchForms[] = {
    JSB_NEW(0, qz::scene::IMacroPatch),
    JSB_MAKE(1, &patchOf),
};
constexpr Row kMacroPatchNew = JSB_CONSTRUCTORS(kMacroPatchForms);
constexpr Row kMacroPatchMembers[] = {
    JSB_STATIC(compare, &patchBefore),
};
constexpr auto kMacroPatchRows = joinRows(recordRows<qz::scene::IMacroPatch>, kMacroPatchMembers);

// ---- the program library ------------------------------------------------------------------------------------------

using qz::ProgramLib;

se::Object *shaderInfoPrototype() { return jsb::assetsUnit().protoNamed("IShaderInfo"); }
se::Object *defineInfoPrototype() { return jsb::assetsUnit().protoNamed("IDefineInfo"); }

// A template info has no script form: null for none, undefined otherwise.
struct Opaque {};

} // namespace

template <>
struct Conv<Opaque> {
    template <typename T>
    static bool to(const T *value, se::Value &out) {
        if (value) {
            out.assignUndefined();
        } else {
            out.assignNull();
        }
        return true;
    }
};

namespace {

// None as the effect registers nothing; none as the device gives no layout and no shader.
void registerEffectOf(ProgramLib *lib, qz::EffectAsset *effect) {
    if (effect) lib->registerEffect(effect);
}
qz::gfx::DescriptorSetLayout *setLayoutOf(ProgramLib *lib, qz::gfx::Device *device, const std::string &name,
                                          bool isLocal) {
    return device ? lib->getDescriptorSetLayout(device, name, isLocal) : nullptr;
}
qz::gfx::DescriptorSetLayout *materialSetLayoutOf(ProgramLib *lib, qz::gfx::Device *device, const std::string &name) {
    return setLayoutOf(lib, device, name, false);
}
qz::gfx::Shader *shaderOf(ProgramLib *lib, qz::gfx::Device *device, const std::string &name, qz::MacroRecord defines,
                          qz::render::PipelineRuntime *pipeline) {
    return device ? lib->getGFXShader(device, name, defines, pipeline) : nullptr;
}
// The fifth argument (a precomputed key) is never passed on.
qz::gfx::Shader *shaderIgnoringKey(ProgramLib *lib, qz::gfx::Device *device, const std::string &name,
                                   qz::MacroRecord defines, qz::render::PipelineRuntime *pipeline, bool /*key*/) {
    return shaderOf(lib, device, name, std::move(defines), pipeline);
}

constexpr Row kProgramLibNew = JSB_NEW_ANY(ProgramLib);
constexpr Row kSetLayoutForms[] = {
    JSB_FORM_ON(0, &setLayoutOf),
    JSB_FORM_ON(1, &materialSetLayoutOf),
};
constexpr Row kGetGFXShaderForms[] = {
    JSB_FORM_ON(0, &shaderIgnoringKey),
    JSB_FORM_ON(1, &shaderOf),
};
constexpr Row kProgramLibRows[] = {
    JSB_METHOD_ON(register, &registerEffectOf),
    JSB_METHOD(define, &ProgramLib::define),
    JSB_METHOD(getTemplate, &ProgramLib::getTemplate),
    JSB_METHOD_AS(getTemplateInfo, Opaque, &ProgramLib::getTemplateInfo),
    JSB_OVERLOADS(getDescriptorSetLayout, kSetLayoutForms),
    JSB_METHOD(hasProgram, &ProgramLib::hasProgram),
    JSB_METHOD(getKey, &ProgramLib::getKey),
    JSB_METHOD(destroyShaderByDefines, &ProgramLib::destroyShaderByDefines),
    JSB_OVERLOADS(getGFXShader, kGetGFXShaderForms),
    JSB_STATIC(getInstance, &ProgramLib::getInstance),
};

constexpr Row kProgramInfoNew = JSB_NEW_ANY(qz::IProgramInfo);
constexpr Row kProgramInfoMembers[] = {
    JSB_METHOD(copyFrom, &qz::IProgramInfo::copyFrom),
};
constexpr auto kProgramInfoRows = joinRows(recordRows<qz::IProgramInfo>, kProgramInfoMembers);

constexpr Row kDefineRecordNew = JSB_NEW_ANY(qz::IDefineRecord);
constexpr Row kDefineRecordRows[] = {
    JSB_ACCESSOR_AS(map, CallbackSlot, &qz::IDefineRecord::map),
    JSB_ACCESSOR(offset, &qz::IDefineRecord::offset),
};

constexpr Row kMacroInfoNew = JSB_NEW_ANY(qz::IMacroInfo);

// Classes of the scene's own namespace: their bound names carry it ("js_qz_scene_Pass_update").
constexpr ClassDef inSceneNamespace(ClassDef def) {
    def.nativePath = "qz_scene";
    return def;
}

constexpr int kNodeClass = 1;

constexpr ClassDef kClasses[] = {
    classOf<qz::Layers>("Layers", "Layers", nullptr, kLayersRows),
    withParent(classOf<Node>("Node", "Node", &kNodeNew, kNodeRows), &qzObjectPrototype),
    nestedIn(classOf<Node::UserData>("UserData", "Node_UserData", nullptr), "Node"),
    inSceneNamespace(
        classOf<qz::scene::IMacroPatch>("IMacroPatch", "IMacroPatch", &kMacroPatchNew, kMacroPatchRows)),
    inSceneNamespace(classOf<qz::scene::PassDynamicsValue>("PassDynamicsValue", "PassDynamicsValue",
                                                           &kDynamicsValueNew,
                                                           recordRows<qz::scene::PassDynamicsValue>)),
    inSceneNamespace(
        classOf<qz::scene::IBlockRef>("IBlockRef", "IBlockRef", &kBlockRefNew, recordRows<qz::scene::IBlockRef>)),
    inSceneNamespace(classOf<Pass>("Pass", "Pass", &kPassNew, kPassRows)),
    withParent(classOf<qz::IDefineRecord>("IDefineRecord", "IDefineRecord", &kDefineRecordNew, kDefineRecordRows),
               &defineInfoPrototype),
    classOf<qz::IMacroInfo>("IMacroInfo", "IMacroInfo", &kMacroInfoNew, recordRows<qz::IMacroInfo>),
    withParent(classOf<qz::IProgramInfo>("IProgramInfo", "IProgramInfo", &kProgramInfoNew, kProgramInfoRows),
               &shaderInfoPrototype),
    classOf<ProgramLib>("ProgramLib", "ProgramLib", &kProgramLibNew, kProgramLibRows),
};
static_assert(std::string_view(kClasses[kNodeClass].script) == "Node");

constinit Unit g_unit{kUnit, "jsb", "qz", kClasses};

} // namespace
} // namespace jsb::kit

namespace jsb {
kit::Unit &sceneUnit() { return kit::g_unit; }
} // namespace jsb

bool register_all_scene(se::Object *global) {
    return jsb::sceneUnit().registerForThisBoot(global);
}
