// The scene unit's models: models and sub-models, the deforming models and material instances (render scenes,
// windows and cameras are a part of their own).

#include "bindings/auto/jsb_scene_unit.h"

#include "3d/models/BakedSkinningModel.h"
#include "3d/models/MorphModel.h"
#include "3d/models/SkinningModel.h"
#include "assets/Mesh.h"
#include "assets/RenderingSubMesh.h"
#include "assets/Skeleton.h"
#include "assets/Texture2D.h"
#include "assets/TextureCube.h"
#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_gfx_records_shader.h"
#include "bindings/manual/jsb_geometry_conversions.h"
#include "bindings/manual/jsb_material_conversions.h"
#include "scene/MaterialInstance.h"
#include "scene/Model.h"
#include "scene/PassInstance.h"
#include "scene/RenderScene.h"
#include "scene/SubModel.h"

namespace jsb::kit {

// A material held by plain pointer in a record script keeps: the record's script object keeps the material's
// alive, so that the pointer never outlives it. A plain object read for a constructor is not kept.
struct KeptMaterial {};
template <>
struct Conv<KeptMaterial> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, qz::Material *&out) { return Conv<qz::Material *>::from(v, out); }
    static bool from(const se::Value &v, qz::Material *&out, se::Object *owner) {
        qz::Material *before = out;
        if (!Conv<qz::Material *>::from(v, out)) return false;
        if (owner && before != out && before) {
            if (se::Object *old = before->getScriptObject()) se::Object::releaseKept(owner, old);
        }
        if (owner && out) se::Object::keepAlive(owner, v.asObject());
        return true;
    }
    static bool to(qz::Material *value, se::Value &out) { return Conv<qz::Material *>::to(value, out); }
};

template <>
struct Record<qz::IMaterialInstanceInfo> : RecordTraits<qz::IMaterialInstanceInfo> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD_AS(parent, KeptMaterial), JSB_FIELD(subModelIdx));
};

// ---- the records and lists of models ------------------------------------------------------------------------------

// A sub-model's per-instance block: its byte view, the views of its attributes and those attributes.
template <>
struct Record<qz::scene::IInstancedAttributeBlock> : RecordTraits<qz::scene::IInstancedAttributeBlock> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(buffer), JSB_FIELD(views), JSB_FIELD(attributes));
};


// A sub-model's shared pass list: to script a new array of its passes (empty without a list); from script
// undefined and null give no list, an array a new list of its passes, and anything else fails.
struct SharedPasses {};
template <>
struct Conv<SharedPasses> {
    static constexpr bool fallible = true;
    using List = qz::scene::SubModel::PassList;
    static bool from(const se::Value &v, std::shared_ptr<List> &out) {
        if (v.isNullOrUndefined()) {
            out.reset();
            return true;
        }
        List passes;
        if (!Conv<List>::from(v, passes)) return false;
        out = std::make_shared<List>(std::move(passes));
        return true;
    }
    static bool to(const std::shared_ptr<List> &value, se::Value &out) {
        static const List none;
        return Conv<List>::to(value ? *value : none, out);
    }
};

namespace {

// ---- models and sub-models ---------------------------------------------------------------------------------------

using sc::Model;
using sc::SubModel;

// An accessor whose setter converts under a tag of its own (a pointer the native object keeps without a reference,
// whose script object the this-object then keeps alive).
template <typename SetTag, typename G, typename P>
constexpr Row propertySettingAs(const char *name, int line, const G *get, const P *set) {
    Row row = getter(name, line, get);
    row.setBody = &propertySetBody<P, SetTag>;
    row.setTarget = set;
    return row;
}
#define SCENE_PROPERTY_SETTING_AS(name, SetTag, get, set) \
    propertySettingAs<SetTag>(#name, __LINE__, &constant<get>, &constant<set>)
#define SCENE_SIGNED_PROPERTY(name, get, set) \
    ::jsb::kit::property<As<int32_t>>(#name, __LINE__, &constant<get>, &constant<set>)

using KeptScene = Remembered<RenderScene *>;
using KeptOwner = Remembered<Model *>;
using PassesSecond = Args<Default, SharedPasses>;

constexpr Row kModelNew = JSB_NEW_ANY(Model);
constexpr Row kModelRows[] = {
    SCENE_PROPERTY_SETTING_AS(scene, KeptScene, &Model::getScene, &Model::setScene),
    JSB_GETTER(_subModels, &Model::getSubModels),
    JSB_GETTER(subModels, &Model::getSubModels),
    JSB_GETTER(inited, &Model::isInited),
    JSB_PROPERTY(_localDataUpdated, &Model::isLocalDataUpdated, &Model::setLocalDataUpdated),
    JSB_PROPERTY(_worldBounds, &Model::getWorldBounds, &Model::setWorldBounds),
    JSB_PROPERTY(worldBounds, &Model::getWorldBounds, &Model::setWorldBounds),
    JSB_PROPERTY(_modelBounds, &Model::getModelBounds, &Model::setModelBounds),
    JSB_PROPERTY(modelBounds, &Model::getModelBounds, &Model::setModelBounds),
    JSB_PROPERTY(worldBoundBuffer, &Model::getWorldBoundBuffer, &Model::setWorldBoundBuffer),
    JSB_PROPERTY(localBuffer, &Model::getLocalBuffer, &Model::setLocalBuffer),
    JSB_GETTER(updateStamp, &Model::getUpdateStamp),
    JSB_PROPERTY(receiveShadow, &Model::isReceiveShadow, &Model::setReceiveShadow),
    JSB_PROPERTY(castShadow, &Model::isCastShadow, &Model::setCastShadow),
    JSB_PROPERTY(shadowBias, &Model::getShadowBias, &Model::setShadowBias),
    JSB_PROPERTY(shadowNormalBias, &Model::getShadowNormalBias, &Model::setShadowNormalBias),
    JSB_PROPERTY(node, &Model::getNode, &Model::setNode),
    JSB_PROPERTY(transform, &Model::getTransform, &Model::setTransform),
    SCENE_SIGNED_PROPERTY(visFlags, &Model::getVisFlags, &Model::setVisFlags),
    JSB_PROPERTY(enabled, &Model::isEnabled, &Model::setEnabled),
    SCENE_SIGNED_PROPERTY(type, &Model::getType, &Model::setType),
    JSB_PROPERTY(isDynamicBatching, &Model::isDynamicBatching, &Model::setDynamicBatching),
    JSB_PROPERTY(priority, &Model::getPriority, &Model::setPriority),
    JSB_PROPERTY(tetrahedronIndex, &Model::getTetrahedronIndex, &Model::setTetrahedronIndex),
    JSB_PROPERTY(useLightProbe, &Model::isUseLightProbe, &Model::setUseLightProbe),
    JSB_PROPERTY(bakeToReflectionProbe, &Model::isBakeToReflectionProbe, &Model::setBakeToReflectionProbe),
    SCENE_SIGNED_PROPERTY(reflectionProbeType, &Model::getReflectionProbeType, &Model::setReflectionProbeType),
    JSB_PROPERTY(receiveDirLight, &Model::isReceiveDirLight, &Model::setReceiveDirLight),
    JSB_PROPERTY(reflectionProbeId, &Model::getReflectionProbeId, &Model::setReflectionProbeId),
    JSB_PROPERTY(reflectionProbeBlendId, &Model::getReflectionProbeBlendId, &Model::setReflectionProbeBlendId),
    JSB_PROPERTY(reflectionProbeBlendWeight, &Model::getReflectionProbeBlendWeight,
                 &Model::setReflectionProbeBlendWeight),
    JSB_METHOD(destroy, &Model::destroy),
    JSB_METHOD(initSubModel, &Model::initSubModel),
    JSB_METHOD(getMacroPatches, &Model::getMacroPatches),
    JSB_METHOD(setSubModelMaterial, &Model::setSubModelMaterial),
    JSB_METHOD(_updateInstancedAttributes, &Model::_updateInstancedAttributes),
    JSB_METHOD(updateTransform, &Model::updateTransform),
    JSB_METHOD(updateUBOs, &Model::updateUBOs),
    JSB_METHOD(_updateLocalDescriptors, &Model::_updateLocalDescriptors),
    JSB_METHOD(_updateLocalSHDescriptors, &Model::_updateLocalSHDescriptors),
    JSB_METHOD(_updateWorldBoundDescriptors, &Model::_updateWorldBoundDescriptors),
    JSB_METHOD(createBoundingShape, &Model::createBoundingShape),
    JSB_METHOD(initialize, &Model::initialize),
    JSB_METHOD(initLightingmap, &Model::initLightingmap),
    JSB_METHOD(_initLocalDescriptors, &Model::_initLocalDescriptors),
    JSB_METHOD(_initLocalSHDescriptors, &Model::_initLocalSHDescriptors),
    JSB_METHOD(initWorldBoundDescriptors, &Model::initWorldBoundDescriptors),
    JSB_METHOD(onGlobalPipelineStateChanged, &Model::onGlobalPipelineStateChanged),
    JSB_METHOD(onMacroPatchesStateChanged, &Model::onMacroPatchesStateChanged),
    JSB_METHOD(onGeometryChanged, &Model::onGeometryChanged),
    JSB_METHOD(setSubModelMesh, &Model::setSubModelMesh),
    JSB_METHOD(setInstancedAttribute, &Model::setInstancedAttribute),
    JSB_METHOD(updateWorldBound, &Model::updateWorldBound),
    JSB_METHOD(updateWorldBoundsForJSSkinningModel, &Model::updateWorldBoundsForJSSkinningModel),
    JSB_METHOD(updateWorldBoundsForJSBakedSkinningModel, &Model::updateWorldBoundsForJSBakedSkinningModel),
    JSB_METHOD(updateLightingmap, &Model::updateLightingmap),
    JSB_METHOD(clearSHUBOs, &Model::clearSHUBOs),
    JSB_METHOD(updateSHUBOs, &Model::updateSHUBOs),
    JSB_METHOD(updateWorldBoundUBOs, &Model::updateWorldBoundUBOs),
    JSB_METHOD(updateLocalShadowBias, &Model::updateLocalShadowBias),
    JSB_METHOD(updateReflectionProbeCubemap, &Model::updateReflectionProbeCubemap),
    JSB_METHOD(updateReflectionProbePlanarMap, &Model::updateReflectionProbePlanarMap),
    JSB_METHOD(updateReflectionProbeId, &Model::updateReflectionProbeId),
    JSB_METHOD(updateReflectionProbeDataMap, &Model::updateReflectionProbeDataMap),
    JSB_METHOD(updateReflectionProbeBlendCubemap, &Model::updateReflectionProbeBlendCubemap),
    JSB_METHOD_WITH(attachToScene, Default, Args<KeptScene>, &Model::attachToScene),
    JSB_METHOD(detachFromScene, &Model::detachFromScene),
    JSB_METHOD(setLocalSHBuffer, &Model::setLocalSHBuffer),
    JSB_METHOD(setBounds, &Model::setBounds),
    JSB_METHOD(showTetrahedron, &Model::showTetrahedron),
    JSB_METHOD(getLocalSHBuffer, &Model::getLocalSHBuffer),
    JSB_METHOD(getLocalSHData, &Model::getLocalSHData),
    JSB_METHOD(invalidateLocalData, &Model::invalidateLocalData),
    JSB_METHOD(setCalledFromJS, &Model::setCalledFromJS),
    JSB_METHOD(isModelImplementedInJS, &Model::isModelImplementedInJS),
};

constexpr Row kInstancedAttributeBlockNew = JSB_NEW_ANY(sc::IInstancedAttributeBlock);

// The owner is kept by plain pointer: the sub-model's script object keeps the owner's alive.
constexpr Row kSubModelNew = JSB_NEW_ANY(SubModel);
constexpr Row kSubModelRows[] = {
    ::jsb::kit::property<SharedPasses>("passes", __LINE__, &constant<&SubModel::getPasses>,
                                       &constant<&SubModel::setPasses>),
    JSB_PROPERTY(shaders, &SubModel::getShaders, &SubModel::setShaders),
    JSB_PROPERTY(subMesh, &SubModel::getSubMesh, &SubModel::setSubMesh),
    SCENE_SIGNED_PROPERTY(priority, &SubModel::getPriority, &SubModel::setPriority),
    JSB_PROPERTY(inputAssembler, &SubModel::getInputAssembler, &SubModel::setInputAssembler),
    JSB_PROPERTY(descriptorSet, &SubModel::getDescriptorSet, &SubModel::setDescriptorSet),
    JSB_GETTER(patches, &SubModel::getPatches),
    JSB_METHOD(update, &SubModel::update),
    JSB_METHOD(getShader, &SubModel::getShader),
    JSB_METHOD(getPass, &SubModel::getPass),
    JSB_METHOD(setWorldBoundDescriptorSet, &SubModel::setWorldBoundDescriptorSet),
    JSB_METHOD_WITH(setOwner, Default, Args<KeptOwner>, &SubModel::setOwner),
    JSB_METHOD(setInstancedAttribute, &SubModel::setInstancedAttribute),
    JSB_METHOD(getWorldBoundDescriptorSet, &SubModel::getWorldBoundDescriptorSet),
    JSB_METHOD(getOwner, &SubModel::getOwner),
    JSB_METHOD_AS(getId, As<uint32_t>, &SubModel::getId),
    JSB_METHOD_WITH(initialize, Default, PassesSecond, &SubModel::initialize),
    JSB_METHOD(destroy, &SubModel::destroy),
    JSB_METHOD(onPipelineStateChanged, &SubModel::onPipelineStateChanged),
    JSB_METHOD(onMacroPatchesStateChanged, &SubModel::onMacroPatchesStateChanged),
    JSB_METHOD(onGeometryChanged, &SubModel::onGeometryChanged),
    JSB_METHOD_AS(getReflectionProbeType, As<int32_t>, &SubModel::getReflectionProbeType),
    JSB_METHOD(setReflectionProbeType, &SubModel::setReflectionProbeType),
};

#undef SCENE_PROPERTY_SETTING_AS
#undef SCENE_SIGNED_PROPERTY

// ---- material instances ------------------------------------------------------------------------------------------

using qz::MaterialInstance;
using qz::PassInstance;

// The parents of these classes come from the asset unit (Material) and from this unit's pass rows (Pass); either
// is none while it is not registered.
se::ScriptClass *materialClass() { return jsb::assetsUnit().classNamed("Material"); }

constexpr Row kMaterialInstanceInfoNew = JSB_NEW_ANY(qz::IMaterialInstanceInfo);
constexpr Row kMaterialInstanceNew = JSB_NEW_EXACT(MaterialInstance, const qz::IMaterialInstanceInfo &);
constexpr Row kRecompileShadersForms[] = {
    JSB_FORM(0, static_cast<void (MaterialInstance::*)(const qz::MacroRecord &)>(&MaterialInstance::recompileShaders)),
    JSB_FORM(1, static_cast<void (MaterialInstance::*)(const qz::MacroRecord &, uint32_t)>(
                    &MaterialInstance::recompileShaders)),
};
constexpr Row kOverridePipelineStatesForms[] = {
    JSB_FORM(0, static_cast<void (MaterialInstance::*)(const qz::IPassStates &)>(
                    &MaterialInstance::overridePipelineStates)),
    JSB_FORM(1, static_cast<void (MaterialInstance::*)(const qz::IPassStates &, uint32_t)>(
                    &MaterialInstance::overridePipelineStates)),
};
constexpr Row kMaterialInstanceRows[] = {
    JSB_OVERLOADS(recompileShaders, kRecompileShadersForms),
    JSB_OVERLOADS(overridePipelineStates, kOverridePipelineStatesForms),
    JSB_METHOD(onPassStateChange, &MaterialInstance::onPassStateChange),
    JSB_METHOD(setRebuildPSOCallback, &MaterialInstance::setRebuildPSOCallback),
};

// A pass instance is made over its parent pass's root: without a parent there is nothing to make it from, and the
// script object is left without native object.
bool newPassInstance(se::CallState &s, const Row &r) {
    if (s.argc() != 2) return countMismatch(s, r, 2);
    sc::Pass *parent = nullptr;
    MaterialInstance *owner = nullptr;
    if (!Conv<sc::Pass *>::from(s.args()[0], parent) || !Conv<MaterialInstance *>::from(s.args()[1], owner) ||
        parent == nullptr) {
        reportArguments(r);
        return false;
    }
    attachMade(s, new PassInstance(parent, owner));
    return true;
}
constexpr Row kPassInstanceNew = JSB_CUSTOM(Constructor, nullptr, &newPassInstance);
constexpr Row kPassInstanceRows[] = {
    JSB_GETTER(parent, &PassInstance::getParent),
};


// ---- the deforming models ------------------------------------------------------------------------------------------

constexpr Row kMorphModelNew = JSB_NEW_ANY(qz::MorphModel);
constexpr Row kMorphModelRows[] = {
    JSB_METHOD(setMorphRendering, &qz::MorphModel::setMorphRendering),
};
constexpr Row kSkinningModelNew = JSB_NEW_ANY(qz::SkinningModel);
constexpr Row kSkinningModelRows[] = {
    JSB_METHOD(bindSkeleton, &qz::SkinningModel::bindSkeleton),
};
constexpr Row kBakedSkinningModelNew = JSB_NEW_ANY(qz::BakedSkinningModel);
constexpr Row kBakedSkinningModelRows[] = {
    JSB_METHOD(updateInstancedJointTextureInfo, &qz::BakedSkinningModel::updateInstancedJointTextureInfo),
    JSB_METHOD(bindSkeleton, &qz::BakedSkinningModel::bindSkeleton),
    JSB_METHOD(updateModelBounds, &qz::BakedSkinningModel::updateModelBounds),
    JSB_METHOD(syncAnimInfoForJS, &qz::BakedSkinningModel::syncAnimInfoForJS),
    JSB_METHOD(syncDataForJS, &qz::BakedSkinningModel::syncDataForJS),
    JSB_METHOD(setUploadedAnimForJS, &qz::BakedSkinningModel::setUploadedAnimForJS),
};

} // namespace

namespace scene_classes {
constinit const ClassDef kModelClassDef = inScene(classOf<Model>("Model", "Model", &kModelNew, kModelRows));
constinit const ClassDef kIInstancedAttributeBlockClassDef =
    inScene(classOf<sc::IInstancedAttributeBlock>("IInstancedAttributeBlock", "InstancedAttributeBlock",
                                                  &kInstancedAttributeBlockNew,
                                                  recordRows<sc::IInstancedAttributeBlock>));
constinit const ClassDef kSubModelClassDef =
    inScene(classOf<SubModel>("SubModel", "SubModel", &kSubModelNew, kSubModelRows));
constinit const ClassDef kPassInstanceClassDef =
    withParent(classOf<PassInstance>("PassInstance", "PassInstance", &kPassInstanceNew, kPassInstanceRows),
               &passClass);
constinit const ClassDef kIMaterialInstanceInfoClassDef =
    classOf<qz::IMaterialInstanceInfo>("IMaterialInstanceInfo", "IMaterialInstanceInfo", &kMaterialInstanceInfoNew,
                                       recordRows<qz::IMaterialInstanceInfo>);
constinit const ClassDef kMaterialInstanceClassDef =
    withParent(classOf<MaterialInstance>("MaterialInstance", "MaterialInstance", &kMaterialInstanceNew,
                                         kMaterialInstanceRows),
               &materialClass);
constinit const ClassDef kMorphModelClassDef =
    classOf<qz::MorphModel>("MorphModel", "MorphModel", &kMorphModelNew, kMorphModelRows, kModelClass);
constinit const ClassDef kSkinningModelClassDef = classOf<qz::SkinningModel>(
    "SkinningModel", "SkinningModel", &kSkinningModelNew, kSkinningModelRows, kMorphModelClass);
constinit const ClassDef kBakedSkinningModelClassDef =
    classOf<qz::BakedSkinningModel>("BakedSkinningModel", "BakedSkinningModel", &kBakedSkinningModelNew,
                                    kBakedSkinningModelRows, kMorphModelClass);
} // namespace scene_classes

} // namespace jsb::kit
