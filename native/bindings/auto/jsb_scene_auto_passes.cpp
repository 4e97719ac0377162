// The scene unit's macro patches, passes and their records, the program library and the octree.

#include "bindings/auto/jsb_scene_unit.h"

#include "assets/EffectAsset.h"
#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/manual/jsb_geometry_conversions.h"
#include "bindings/manual/jsb_macro_conversions.h"
#include "bindings/manual/jsb_material_conversions.h"
#include "bindings/manual/jsb_pass_uniforms.h"
#include "bindings/manual/jsb_scene_manual.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/core/ProgramLib.h"
#include "scene/Camera.h"
#include "scene/Model.h"
#include "scene/Octree.h"
#include "scene/Pass.h"
#include "scene/Root.h"

namespace jsb::kit {

// ---- the records of passes and programs ---------------------------------------------------------------------------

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

// A box by its corners: a wrapped box is copied whole; a plain object's missing "min" or "max" stays zero.
template <>
struct Record<qz::scene::BBox> : RecordTraits<qz::scene::BBox> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD_AS(min, Lenient<qz::Vec3>), JSB_FIELD_AS(max, Lenient<qz::Vec3>));
};

// A list of models from an array: undefined and null give none; an element that is no model gives null.
struct ModelList {
    std::vector<qz::scene::Model *> models;
};
template <>
struct Conv<ModelList> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, ModelList &out) {
        out.models.clear();
        if (v.isNullOrUndefined()) return true;
        uint32_t length = 0;
        if (!v.isObject() || !readArrayLength(v.asObject(), &length)) {
            qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to qzstd::vector\n");
            return false;
        }
        out.models.resize(length);
        se::Value element;
        for (uint32_t i = 0; i < length; ++i) {
            v.asObject()->elementAt(i, &element);
            out.models[i] = element.isObject() ? se::nativeOf<qz::scene::Model>(element.asObject()) : nullptr;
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

// ---- the octree ---------------------------------------------------------------------------------------------

// The record's underscore accessors write its own fields; the others also store into the octree it was activated
// on. The octree of the pipeline scene data reaches script as a view (it goes with its pipeline, and its script
// objects lose it then); one made by script is owned by its script object.
using sc::BBox;
using sc::Octree;
using sc::OctreeInfo;
constexpr Row kOctreeInfoNew = JSB_NEW_ANY(OctreeInfo);
constexpr Row kOctreeInfoRows[] = {
    JSB_ACCESSOR(_enabled, &OctreeInfo::_enabled),
    JSB_ACCESSOR_AS(_minPos, V3, &OctreeInfo::_minPos),
    JSB_ACCESSOR_AS(_maxPos, V3, &OctreeInfo::_maxPos),
    JSB_ACCESSOR(_depth, &OctreeInfo::_depth),
    JSB_PROPERTY(enabled, &OctreeInfo::isEnabled, &OctreeInfo::setEnabled),
    SCENE_VIEW_PROPERTY(minPos, V3, &OctreeInfo::getMinPos, &OctreeInfo::setMinPos),
    SCENE_VIEW_PROPERTY(maxPos, V3, &OctreeInfo::getMaxPos, &OctreeInfo::setMaxPos),
    JSB_PROPERTY(depth, &OctreeInfo::getDepth, &OctreeInfo::setDepth),
    JSB_METHOD(activate, &OctreeInfo::activate),
};

BBox boxBetween(const qz::Vec3 &minPos, const qz::Vec3 &maxPos) { return {minPos, maxPos}; }
BBox boxAround(const qz::geometry::AABB &aabb) { return BBox(aabb); }
constexpr Row kBBoxForms[] = {
    JSB_NEW(0, BBox),
    JSB_MAKE(1, &boxAround),
    JSB_MAKE(2, &boxBetween),
};
constexpr Row kBBoxNew = JSB_CONSTRUCTORS(kBBoxForms);
// A point first; what no point conversion takes is tried as a box.
constexpr Row kBBoxContainForms[] = {
    JSB_FORM_WITH(0, Default, OneVector, static_cast<bool (BBox::*)(const qz::Vec3 &) const>(&BBox::contain)),
    JSB_FORM(1, static_cast<bool (BBox::*)(const BBox &) const>(&BBox::contain)),
};
// A box argument is tested as a box at once: the point form would take a wrapped box for a vector and fail.
bool bboxContain(se::CallState &s, const Row &r) {
    if (s.argc() == 1 && s.args()[0].isObject() && se::nativeOf<BBox>(s.args()[0].asObject())) {
        return kBBoxContainForms[1].body(s, kBBoxContainForms[1]);
    }
    return overloadBody(s, r);
}
constexpr Row boxesFirst(Row row) {
    row.body = &bboxContain;
    row.callback = nullptr;
    return row;
}
constexpr Row kBBoxMembers[] = {
    JSB_METHOD(getCenter, &BBox::getCenter),
    boxesFirst(JSB_OVERLOADS(contain, kBBoxContainForms)),
    JSB_METHOD(intersect, &BBox::intersect),
};
constexpr auto kBBoxRows = joinRows(recordRows<BBox>, kBBoxMembers);

// A copy of the record's settings; none initialises nothing.
void initializeOctree(Octree *octree, OctreeInfo *info) {
    if (info) octree->initialize(*info);
}
// The found models go into a list of the member's own, dropped when it ends: the script's array is left as it was.
void queryOctree(Octree *octree, Camera *camera, const qz::geometry::Frustum &frustum, bool isShadow,
                 ModelList models) {
    octree->queryVisibility(camera, frustum, isShadow, models.models);
}
constexpr Row kOctreeNew = JSB_NEW_ANY(Octree);
constexpr Row kOctreeRows[] = {
    JSB_METHOD_ON(initialize, &initializeOctree),
    JSB_METHOD(setEnabled, &Octree::setEnabled),
    JSB_METHOD(isEnabled, &Octree::isEnabled),
    JSB_METHOD_WITH(setMinPos, Default, OneVector, &Octree::setMinPos),
    SCENE_VIEW_METHOD(getMinPos, &Octree::getMinPos),
    JSB_METHOD_WITH(setMaxPos, Default, OneVector, &Octree::setMaxPos),
    SCENE_VIEW_METHOD(getMaxPos, &Octree::getMaxPos),
    JSB_METHOD_WITH(resize, Default, TwoVectorsAndDepth, &Octree::resize),
    JSB_METHOD(insert, &Octree::insert),
    JSB_METHOD(remove, &Octree::remove),
    JSB_METHOD(update, &Octree::update),
    JSB_METHOD(setMaxDepth, &Octree::setMaxDepth),
    JSB_METHOD(getMaxDepth, &Octree::getMaxDepth),
    JSB_METHOD_ON(queryVisibility, &queryOctree),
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
se::Object *rootBufferOf(Pass *pass) { return jsb::scriptBufferOf(pass->getRootBlock()); }
int32_t typeFromHandle(uint32_t handle) { return static_cast<int32_t>(Pass::getTypeFromHandle(handle)); }
// None as the pass: nothing to fill, hash 0.
void fillPipelineInfoOf(Pass *pass, const qz::IPassInfoFull &info) {
    if (pass) Pass::fillPipelineInfo(pass, info);
}
uint32_t passHashOf(Pass *pass) { return pass ? Pass::getPassHash(pass) : 0U; }

// The records the pass holds, as views of the pass's own records (JSB_VIEW_ON): writes through them change the
// pass, and each view keeps the pass's script object (so the pass) alive.
qz::gfx::RasterizerState *rasterizerOf(Pass *pass) { return &pass->getRasterizerState(); }
qz::gfx::DepthStencilState *depthStencilOf(Pass *pass) { return &pass->getDepthStencilState(); }
qz::gfx::BlendState *blendOf(Pass *pass) { return &pass->getBlendState(); }
qz::IProgramInfo *programInfoOf(Pass *pass) { return pass->getShaderInfo(); }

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
    JSB_VIEW_ON(shaderInfo, &programInfoOf),
    JSB_GETTER(localSetLayout, &Pass::getLocalSetLayout),
    JSB_GETTER(program, &Pass::getProgram),
    JSB_GETTER_ON_AS(properties, HeldViews, &propertiesOf),
    JSB_GETTER(defines, static_cast<const qz::MacroRecord &(Pass::*)() const>(&Pass::getDefines)),
    ::jsb::kit::getter<As<int32_t>>("passIndex", __LINE__, &constant<&Pass::getPassIndex>),
    ::jsb::kit::getter<As<int32_t>>("propertyIndex", __LINE__, &constant<&Pass::getPropertyIndex>),
    JSB_GETTER_ON_AS(dynamics, HeldViews, &dynamicsOf),
    JSB_GETTER(rootBufferDirty, &Pass::getRootBufferDirty),
    ::jsb::kit::getter<As<int32_t>>("priority", __LINE__, &constant<&Pass::getPriority>),
    ::jsb::kit::getter<As<int32_t>>("primitive", __LINE__, &constant<&Pass::getPrimitive>),
    ::jsb::kit::getter<As<int32_t>>("stage", __LINE__, &constant<&Pass::getStage>),
    JSB_GETTER(phase, &Pass::getPhase),
    JSB_GETTER(phaseID, &Pass::getPhaseID),
    JSB_VIEW_ON(rasterizerState, &rasterizerOf),
    JSB_VIEW_ON(depthStencilState, &depthStencilOf),
    JSB_VIEW_ON(blendState, &blendOf),
    ::jsb::kit::getter<As<int32_t>>("dynamicStates", __LINE__, &constant<&Pass::getDynamicStates>),
    ::jsb::kit::getter<As<int32_t>>("batchingScheme", __LINE__, &constant<&Pass::getBatchingScheme>),
    JSB_GETTER(descriptorSet, &Pass::getDescriptorSet),
    JSB_GETTER(hash, &Pass::getHash),
    JSB_GETTER(pipelineLayout, &Pass::getPipelineLayout),
    JSB_METHOD(initialize, &Pass::initialize),
    JSB_OVERLOADS(getHandle, kGetHandleForms),
    JSB_METHOD_ON(getBinding, &bindingOf),
    withCallback(JSB_METHOD(setUniform, &Pass::setUniform), &fastThenBodyCallback<&jsb::setUniformFast>),
    JSB_METHOD_AS(_getUniform, ValueCopy, &Pass::_getUniform),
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
    JSB_METHOD_ON_AS(getRootBlock, HeldBuffer, &rootBufferOf),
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

se::ScriptClass *shaderInfoClass() { return jsb::assetsUnit().classNamed("IShaderInfo"); }
se::ScriptClass *defineInfoClass() { return jsb::assetsUnit().classNamed("IDefineInfo"); }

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


} // namespace

namespace scene_classes {
constinit const ClassDef kIMacroPatchClassDef = inScene(
        classOf<qz::scene::IMacroPatch>("IMacroPatch", "IMacroPatch", &kMacroPatchNew, kMacroPatchRows));
constinit const ClassDef kPassDynamicsValueClassDef =
    inScene(classOf<qz::scene::PassDynamicsValue>("PassDynamicsValue", "PassDynamicsValue",
                                                           &kDynamicsValueNew,
                                                           recordRows<qz::scene::PassDynamicsValue>));
constinit const ClassDef kIBlockRefClassDef = inScene(
        classOf<qz::scene::IBlockRef>("IBlockRef", "IBlockRef", &kBlockRefNew, recordRows<qz::scene::IBlockRef>));
constinit const ClassDef kPassClassDef = inScene(classOf<Pass>("Pass", "Pass", &kPassNew, kPassRows));
constinit const ClassDef kIDefineRecordClassDef =
    withParent(classOf<qz::IDefineRecord>("IDefineRecord", "IDefineRecord", &kDefineRecordNew, kDefineRecordRows),
               &defineInfoClass);
constinit const ClassDef kIMacroInfoClassDef =
    classOf<qz::IMacroInfo>("IMacroInfo", "IMacroInfo", &kMacroInfoNew, recordRows<qz::IMacroInfo>);
constinit const ClassDef kIProgramInfoClassDef =
    withParent(classOf<qz::IProgramInfo>("IProgramInfo", "IProgramInfo", &kProgramInfoNew, kProgramInfoRows),
               &shaderInfoClass);
constinit const ClassDef kProgramLibClassDef =
    classOf<ProgramLib>("ProgramLib", "ProgramLib", &kProgramLibNew, kProgramLibRows);
constinit const ClassDef kOctreeInfoClassDef =
    inScene(classOf<OctreeInfo>("OctreeInfo", "OctreeInfo", &kOctreeInfoNew, kOctreeInfoRows));
constinit const ClassDef kBBoxClassDef = inScene(classOf<BBox>("BBox", "BBox", &kBBoxNew, kBBoxRows));
constinit const ClassDef kOctreeClassDef = inScene(classOf<Octree>("Octree", "Octree", &kOctreeNew, kOctreeRows));
} // namespace scene_classes

} // namespace jsb::kit
