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
#include "bindings/kit/jsb_geometry_conversions.h"
#include "bindings/auto/jsb_material_conversions.h"
#include "bindings/kit/jsb_kit_tables.h"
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
    static void script(ScriptForm &f) { Conv<qz::Material *>::script(f); }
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
        ::qz::flatTuple(JSB_FIELD_AS(parent, KeptMaterial), JSB_FIELD(subModelIdx));
};

// ---- the records and lists of models ------------------------------------------------------------------------------

// A sub-model's per-instance block: its byte view, the views of its attributes and those attributes.
template <>
struct Record<qz::scene::IInstancedAttributeBlock> : RecordTraits<qz::scene::IInstancedAttributeBlock> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(buffer), JSB_FIELD(views), JSB_FIELD(attributes));
};


// A sub-model's shared pass list: to script a new array of its passes (empty without a list); from script
// undefined and null give no list, an array a new list of its passes, and anything else fails.
struct SharedPasses {};
template <>
struct Conv<SharedPasses> {
    static constexpr bool fallible = true;
    using List = qz::scene::SubModel::PassList;
    static void script(ScriptForm &f) {
        scriptFormOf<List>(f);
        if (!f.isResult()) f.text(", undefined or null (none)");
    }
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

/// Makes an uninitialised model with no sub-models, node or scene; arguments are ignored.
constexpr Row kModelNew = JSB_NEW_ANY(Model);
constexpr Row kModelRows[] = {
    /// The render scene the model is in, or null; writing it keeps the scene's script object alive with the model.
    SCENE_PROPERTY_SETTING_AS(scene, KeptScene, &Model::getScene, &Model::setScene),
    /// The model's sub-models, one per sub-mesh (the same list as `subModels`).
    JSB_GETTER(_subModels, &Model::getSubModels),
    /// The model's sub-models, one per sub-mesh; an entry may be null.
    JSB_GETTER(subModels, &Model::getSubModels),
    /// True once `initialize` has run.
    JSB_GETTER(inited, &Model::isInited),
    /// True while the model's local uniform data must be written again in the next update.
    JSB_PROPERTY(_localDataUpdated, &Model::isLocalDataUpdated, &Model::setLocalDataUpdated),
    /// The model's bounding box in world space, or null (the same box as `worldBounds`).
    JSB_PROPERTY(_worldBounds, &Model::getWorldBounds, &Model::setWorldBounds),
    /// The model's bounding box in world space, or null; culling reads it.
    JSB_PROPERTY(worldBounds, &Model::getWorldBounds, &Model::setWorldBounds),
    /// The model's bounding box in its own space, or null (the same box as `modelBounds`).
    JSB_PROPERTY(_modelBounds, &Model::getModelBounds, &Model::setModelBounds),
    /// The model's bounding box in its own space, or null; the world box is this box moved by the transform.
    JSB_PROPERTY(modelBounds, &Model::getModelBounds, &Model::setModelBounds),
    /// The uniform buffer holding the model's world bounds, for occlusion queries, or null.
    JSB_PROPERTY(worldBoundBuffer, &Model::getWorldBoundBuffer, &Model::setWorldBoundBuffer),
    /// The uniform buffer holding the model's world matrices and lighting data, or null.
    JSB_PROPERTY(localBuffer, &Model::getLocalBuffer, &Model::setLocalBuffer),
    /// The frame stamp of the model's last uniform update.
    JSB_GETTER(updateStamp, &Model::getUpdateStamp),
    /// Whether shadows fall on the model; writing it updates the sub-models' shader macros.
    JSB_PROPERTY(receiveShadow, &Model::isReceiveShadow, &Model::setReceiveShadow),
    /// Whether the model casts shadows.
    JSB_PROPERTY(castShadow, &Model::isCastShadow, &Model::setCastShadow),
    /// The model's own shadow depth bias, sent to its shaders with its local uniform data.
    JSB_PROPERTY(shadowBias, &Model::getShadowBias, &Model::setShadowBias),
    /// The model's own shadow normal bias, sent to its shaders with its local uniform data.
    JSB_PROPERTY(shadowNormalBias, &Model::getShadowNormalBias, &Model::setShadowNormalBias),
    /// The node the model belongs to, whose layer decides which cameras see it.
    JSB_PROPERTY(node, &Model::getNode, &Model::setNode),
    /// The node whose world transform places the model; often the same as `node`.
    JSB_PROPERTY(transform, &Model::getTransform, &Model::setTransform),
    /// Layer bits that also make the model visible to a camera whose visibility mask shares one (signed 32-bit).
    SCENE_SIGNED_PROPERTY(visFlags, &Model::getVisFlags, &Model::setVisFlags),
    /// Whether the model is drawn and updated.
    JSB_PROPERTY(enabled, &Model::isEnabled, &Model::setEnabled),
    /// 0 plain, 1 skinning, 2 baked skinning; 3 and above for a model its script implements.
    SCENE_SIGNED_PROPERTY(type, &Model::getType, &Model::setType),
    /// Whether the model may be merged with others into one dynamic batch.
    JSB_PROPERTY(isDynamicBatching, &Model::isDynamicBatching, &Model::setDynamicBatching),
    /// The model's draw order among models: lower values draw first.
    JSB_PROPERTY(priority, &Model::getPriority, &Model::setPriority),
    /// The index of the light probe tetrahedron the model was last found in, -1 for none.
    JSB_PROPERTY(tetrahedronIndex, &Model::getTetrahedronIndex, &Model::setTetrahedronIndex),
    /// Whether light probes light the model; writing it updates the sub-models' shader macros.
    JSB_PROPERTY(useLightProbe, &Model::isUseLightProbe, &Model::setUseLightProbe),
    /// Whether the model is drawn into reflection probe captures.
    JSB_PROPERTY(bakeToReflectionProbe, &Model::isBakeToReflectionProbe, &Model::setBakeToReflectionProbe),
    /// The kind of reflection the model uses (2 a planar reflection), 0 for none; writing it updates the macros.
    SCENE_SIGNED_PROPERTY(reflectionProbeType, &Model::getReflectionProbeType, &Model::setReflectionProbeType),
    /// Whether the scene's directional light lights the model; writing it updates the shader macros.
    JSB_PROPERTY(receiveDirLight, &Model::isReceiveDirLight, &Model::setReceiveDirLight),
    /// The id of the reflection probe the model uses, -1 for none.
    JSB_PROPERTY(reflectionProbeId, &Model::getReflectionProbeId, &Model::setReflectionProbeId),
    /// The id of the second reflection probe the model blends with, -1 for none.
    JSB_PROPERTY(reflectionProbeBlendId, &Model::getReflectionProbeBlendId, &Model::setReflectionProbeBlendId),
    /// How much of the second reflection probe is blended in, from 0 to 1.
    JSB_PROPERTY(reflectionProbeBlendWeight, &Model::getReflectionProbeBlendWeight,
                 &Model::setReflectionProbeBlendWeight),
    /// Destroys the sub-models and the uniform buffers, drops the bounds and nodes, and marks it uninitialised.
    JSB_METHOD(destroy, &Model::destroy),
    /// Makes or remakes the sub-model at index over a sub-mesh drawn with a material; a negative index does nothing.
    JSB_METHOD(initSubModel, &Model::initSubModel),
    /// The macro patches the model's sub-model at that index compiles its shaders with.
    JSB_METHOD(getMacroPatches, &Model::getMacroPatches),
    /// Gives the sub-model at index the passes of a material (none for null); an index out of range does nothing.
    JSB_METHOD(setSubModelMaterial, &Model::setSubModelMaterial),
    /// Builds the sub-model's per-instance attribute block from the given vertex attributes.
    JSB_METHOD(_updateInstancedAttributes, &Model::_updateInstancedAttributes),
    /// Brings the transform node's world matrix up to date and moves the world bounds when the node changed.
    JSB_METHOD(updateTransform, &Model::updateTransform),
    /// Updates the sub-models and writes the model's uniform data for the frame stamp when it changed.
    JSB_METHOD(updateUBOs, &Model::updateUBOs),
    /// Binds the model's local uniform buffer into a sub-model's descriptor set (index, set).
    JSB_METHOD(_updateLocalDescriptors, &Model::_updateLocalDescriptors),
    /// Binds the model's light probe buffer into a sub-model's descriptor set (index, set).
    JSB_METHOD(_updateLocalSHDescriptors, &Model::_updateLocalSHDescriptors),
    /// Binds the model's world-bounds buffer into a sub-model's descriptor set (index, set).
    JSB_METHOD(_updateWorldBoundDescriptors, &Model::_updateWorldBoundDescriptors),
    /// Sets the model and world boxes from the minimum and maximum corners; either missing does nothing.
    JSB_METHOD(createBoundingShape, &Model::createBoundingShape),
    /// Marks the model initialised and enabled, with shadows received and none cast; nothing when already done.
    JSB_METHOD(initialize, &Model::initialize),
    /// Stores the light map texture and its UV scale and offset (x, y scale, z, w offset) without binding it.
    JSB_METHOD(initLightingmap, &Model::initLightingmap),
    /// Makes the model's local uniform buffer when it has none; the index is ignored.
    JSB_METHOD(_initLocalDescriptors, &Model::_initLocalDescriptors),
    /// Makes the model's light probe buffer when it uses light probes; the index is ignored.
    JSB_METHOD(_initLocalSHDescriptors, &Model::_initLocalSHDescriptors),
    /// Makes the model's world-bounds uniform buffer when it has none; the index is ignored.
    JSB_METHOD(initWorldBoundDescriptors, &Model::initWorldBoundDescriptors),
    /// Has every sub-model rebuild its shaders for changed pipeline-wide settings.
    JSB_METHOD(onGlobalPipelineStateChanged, &Model::onGlobalPipelineStateChanged),
    /// Has every sub-model rebuild its shaders for the model's current macro patches.
    JSB_METHOD(onMacroPatchesStateChanged, &Model::onMacroPatchesStateChanged),
    /// Has every sub-model take the current draw range of its sub-mesh.
    JSB_METHOD(onGeometryChanged, &Model::onGeometryChanged),
    /// Replaces the sub-mesh of the sub-model at index; an index out of range does nothing.
    JSB_METHOD(setSubModelMesh, &Model::setSubModelMesh),
    /// Writes a typed array into the per-instance attribute of that name of every sub-model.
    JSB_METHOD(setInstancedAttribute, &Model::setInstancedAttribute),
    /// Moves the world bounds to the model bounds under the transform node's current world matrix.
    JSB_METHOD(updateWorldBound, &Model::updateWorldBound),
    /// Sets the model box from the given corners and moves the world box with the transform node.
    JSB_METHOD(updateWorldBoundsForJSSkinningModel, &Model::updateWorldBoundsForJSSkinningModel),
    /// Copies the given box into the world bounds; null does nothing.
    JSB_METHOD(updateWorldBoundsForJSBakedSkinningModel, &Model::updateWorldBoundsForJSBakedSkinningModel),
    /// Binds a light map texture (null: an empty texture) and its UV scale and offset to every sub-model.
    JSB_METHOD(updateLightingmap, &Model::updateLightingmap),
    /// Clears the model's light probe coefficients to zero and uploads them.
    JSB_METHOD(clearSHUBOs, &Model::clearSHUBOs),
    /// Updates the light probe coefficients from the scene's probes when the model moved.
    JSB_METHOD(updateSHUBOs, &Model::updateSHUBOs),
    /// Writes the world bounds' centre and half extents into the world-bounds uniform buffer.
    JSB_METHOD(updateWorldBoundUBOs, &Model::updateWorldBoundUBOs),
    /// Marks the local uniform data to be written again, picking up new shadow biases.
    JSB_METHOD(updateLocalShadowBias, &Model::updateLocalShadowBias),
    /// Binds a reflection cube map (null: the default cube texture) to every sub-model.
    JSB_METHOD(updateReflectionProbeCubemap, &Model::updateReflectionProbeCubemap),
    /// Binds a planar reflection texture (null: an empty texture) to every sub-model.
    JSB_METHOD(updateReflectionProbePlanarMap, &Model::updateReflectionProbePlanarMap),
    /// Marks the local uniform data to be written again, picking up new reflection probe ids.
    JSB_METHOD(updateReflectionProbeId, &Model::updateReflectionProbeId),
    /// Binds a reflection probe data texture (null: an empty texture) to every sub-model.
    JSB_METHOD(updateReflectionProbeDataMap, &Model::updateReflectionProbeDataMap),
    /// Kept for blended reflection cube maps; does nothing here.
    JSB_METHOD(updateReflectionProbeBlendCubemap, &Model::updateReflectionProbeBlendCubemap),
    /// Records the render scene the model is in, keeping the scene's script object alive with the model.
    JSB_METHOD_WITH(attachToScene, Default, Args<KeptScene>, &Model::attachToScene),
    /// Clears the render scene the model is in.
    JSB_METHOD(detachFromScene, &Model::detachFromScene),
    /// Replaces the model's light probe uniform buffer.
    JSB_METHOD(setLocalSHBuffer, &Model::setLocalSHBuffer),
    /// Takes the given box as the world bounds and its extent as the model bounds; null does nothing.
    JSB_METHOD(setBounds, &Model::setBounds),
    /// True when the model uses light probes, has world bounds and the scene has light probes.
    JSB_METHOD(showTetrahedron, &Model::showTetrahedron),
    /// The model's light probe uniform buffer, or null.
    JSB_METHOD(getLocalSHBuffer, &Model::getLocalSHBuffer),
    /// The model's light probe coefficients as a Float32Array.
    JSB_METHOD(getLocalSHData, &Model::getLocalSHData),
    /// Marks the local uniform data to be written again in the next update.
    JSB_METHOD(invalidateLocalData, &Model::invalidateLocalData),
    /// Set by a script-implemented model's method before it calls the engine's own version of a member.
    JSB_METHOD(setCalledFromJS, &Model::setCalledFromJS),
    /// True when the model's type is 3 or above, so that its script object implements its updates.
    JSB_METHOD(isModelImplementedInJS, &Model::isModelImplementedInJS),
};

/// Makes an empty per-instance attribute block; arguments are ignored.
constexpr Row kInstancedAttributeBlockNew = JSB_NEW_ANY(sc::IInstancedAttributeBlock);

// The owner is kept by plain pointer: the sub-model's script object keeps the owner's alive.
/// Makes an uninitialised sub-model with priority 128; arguments are ignored.
constexpr Row kSubModelNew = JSB_NEW_ANY(SubModel);
constexpr Row kSubModelRows[] = {
    /// The passes the sub-model draws with (an array); null or undefined gives none, at most 8 are taken.
    ::jsb::kit::property<SharedPasses>("passes", __LINE__, &constant<&SubModel::getPasses>,
                                       &constant<&SubModel::setPasses>),
    /// One shader variant per pass, under the sub-model's macro patches.
    JSB_PROPERTY(shaders, &SubModel::getShaders, &SubModel::setShaders),
    /// The rendering sub-mesh the sub-model draws; null is refused with an error.
    JSB_PROPERTY(subMesh, &SubModel::getSubMesh, &SubModel::setSubMesh),
    /// The sub-model's draw order within its model: lower values draw first (128 by default).
    SCENE_SIGNED_PROPERTY(priority, &SubModel::getPriority, &SubModel::setPriority),
    /// The input assembler built from the sub-mesh, or null before `initialize`.
    JSB_PROPERTY(inputAssembler, &SubModel::getInputAssembler, &SubModel::setInputAssembler),
    /// The per-draw descriptor set made from the first pass's local layout, or null.
    JSB_PROPERTY(descriptorSet, &SubModel::getDescriptorSet, &SubModel::setDescriptorSet),
    /// The macro patches the sub-model's shaders are compiled with, sorted by name.
    JSB_GETTER(patches, &SubModel::getPatches),
    /// Updates the passes and the sub-model's descriptor sets for the frame.
    JSB_METHOD(update, &SubModel::update),
    /// The shader variant of the pass at index, or null past the end.
    JSB_METHOD(getShader, &SubModel::getShader),
    /// The pass at index, or null past the end.
    JSB_METHOD(getPass, &SubModel::getPass),
    /// Replaces the descriptor set used by the occlusion query pass.
    JSB_METHOD(setWorldBoundDescriptorSet, &SubModel::setWorldBoundDescriptorSet),
    /// Sets the model that owns the sub-model, keeping its script object alive with the sub-model.
    JSB_METHOD_WITH(setOwner, Default, Args<KeptOwner>, &SubModel::setOwner),
    /// Writes a typed array into the per-instance attribute of that name.
    JSB_METHOD(setInstancedAttribute, &SubModel::setInstancedAttribute),
    /// The descriptor set used by the occlusion query pass, or null.
    JSB_METHOD(getWorldBoundDescriptorSet, &SubModel::getWorldBoundDescriptorSet),
    /// The model that owns the sub-model, or null.
    JSB_METHOD(getOwner, &SubModel::getOwner),
    /// The sub-model's id, unique in the process.
    JSB_METHOD_AS(getId, As<uint32_t>, &SubModel::getId),
    /// Sets up the sub-model over a sub-mesh, a pass list and macro patches; it needs a device and a first pass.
    JSB_METHOD_WITH(initialize, Default, PassesSecond, &SubModel::initialize),
    /// Releases the descriptor sets and input assembler and resets the priority and patches.
    JSB_METHOD(destroy, &SubModel::destroy),
    /// Recompiles the passes when the pipeline's macros changed since the last time.
    JSB_METHOD(onPipelineStateChanged, &SubModel::onPipelineStateChanged),
    /// Recompiles the passes for new macro patches when they differ from the current ones.
    JSB_METHOD(onMacroPatchesStateChanged, &SubModel::onMacroPatchesStateChanged),
    /// Takes the current draw range of the sub-mesh into the input assembler.
    JSB_METHOD(onGeometryChanged, &SubModel::onGeometryChanged),
    /// The kind of reflection the sub-model uses, 0 for none (2 a planar reflection).
    JSB_METHOD_AS(getReflectionProbeType, As<int32_t>, &SubModel::getReflectionProbeType),
    /// Sets the kind of reflection the sub-model uses, 0 for none (2 a planar reflection).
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

/// Makes a material instance record with no parent and sub-model index 0; arguments are ignored.
constexpr Row kMaterialInstanceInfoNew = JSB_NEW_ANY(qz::IMaterialInstanceInfo);
/// Makes one owner's copy of a material from a record: the parent material and the owner's sub-model index.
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
    /// Recompiles with the given define overrides, on one pass index or every pass (-1 or left out).
    JSB_OVERLOADS(recompileShaders, kRecompileShadersForms),
    /// Overrides pipeline states (blend, depth, rasteriser) on one pass index or every pass (-1 or left out).
    JSB_OVERLOADS(overridePipelineStates, kOverridePipelineStatesForms),
    /// Recomputes the material hash and, unless told not to, calls the rebuild callback with the sub-model index.
    JSB_METHOD(onPassStateChange, &MaterialInstance::onPassStateChange),
    /// Sets the function called with the sub-model index and the instance when pipeline states must be rebuilt.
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
/// Makes a pass instance over a parent pass for an owning material instance; a null parent is refused.
constexpr Row kPassInstanceNew = JSB_DECLARE(JSB_CUSTOM(Constructor, nullptr, &newPassInstance), void,
                                             hand::Object<sc::Pass>, MaterialInstance *);
constexpr Row kPassInstanceRows[] = {
    /// The pass this one was copied from.
    JSB_GETTER(parent, &PassInstance::getParent),
};


// ---- the deforming models ------------------------------------------------------------------------------------------

/// Makes a model whose meshes deform by morph targets; arguments are ignored.
constexpr Row kMorphModelNew = JSB_NEW_ANY(qz::MorphModel);
constexpr Row kMorphModelRows[] = {
    /// Sets the morph rendering instance that drives the model's morph targets, releasing the one before.
    JSB_METHOD(setMorphRendering, &qz::MorphModel::setMorphRendering),
};
/// Makes a model whose meshes are deformed by a skeleton; arguments are ignored.
constexpr Row kSkinningModelNew = JSB_NEW_ANY(qz::SkinningModel);
constexpr Row kSkinningModelRows[] = {
    /// Binds the model to a skeleton, its skinning root (the new transform node) and a mesh; a null unbinds.
    JSB_METHOD(bindSkeleton, &qz::SkinningModel::bindSkeleton),
};
/// Makes a model whose skeletal animation is read from a baked joint texture; arguments are ignored.
constexpr Row kBakedSkinningModelNew = JSB_NEW_ANY(qz::BakedSkinningModel);
constexpr Row kBakedSkinningModelRows[] = {
    /// Writes the current frame of the baked animation into each sub-model's per-instance attribute.
    JSB_METHOD(updateInstancedJointTextureInfo, &qz::BakedSkinningModel::updateInstancedJointTextureInfo),
    /// Binds the model to a skeleton, its skinning root (the new transform node) and a mesh; nulls are stored.
    JSB_METHOD(bindSkeleton, &qz::BakedSkinningModel::bindSkeleton),
    /// Marks the model bounds valid and copies the box into them; null does nothing.
    JSB_METHOD(updateModelBounds, &qz::BakedSkinningModel::updateModelBounds),
    /// Hands over the animation block buffer, the frame data and the dirty flags the scripts write.
    JSB_METHOD(syncAnimInfoForJS, &qz::BakedSkinningModel::syncAnimInfoForJS),
    /// Hands over the per-frame bounds, the model bound, the joint texture and its layout, and the frame data.
    JSB_METHOD(syncDataForJS, &qz::BakedSkinningModel::syncDataForJS),
    /// Says whether the baked animation is uploaded, after which the world bounds follow the current frame.
    JSB_METHOD(setUploadedAnimForJS, &qz::BakedSkinningModel::setUploadedAnimForJS),
};

} // namespace

namespace scene_classes {
constinit const ClassDef kModelClassDef = inScene(JSB_CLASS(Model, &kModelNew, kModelRows));
constinit const ClassDef kIInstancedAttributeBlockClassDef =
    inScene(classOf<sc::IInstancedAttributeBlock>("IInstancedAttributeBlock", "InstancedAttributeBlock",
                                                  &kInstancedAttributeBlockNew,
                                                  recordRows<sc::IInstancedAttributeBlock>));
constinit const ClassDef kSubModelClassDef = inScene(JSB_CLASS(SubModel, &kSubModelNew, kSubModelRows));
constinit const ClassDef kPassInstanceClassDef =
    withParent(JSB_CLASS(PassInstance, &kPassInstanceNew, kPassInstanceRows),
               &passClass);
JSB_RECORD_CLASS_DEF_IN(qz, IMaterialInstanceInfo, &kMaterialInstanceInfoNew);
constinit const ClassDef kMaterialInstanceClassDef =
    withParent(JSB_CLASS(MaterialInstance, &kMaterialInstanceNew, kMaterialInstanceRows),
               &materialClass);
JSB_CLASS_DEF_IN(qz, MorphModel, &kMorphModelNew, kMorphModelRows, kModelClass);
JSB_CLASS_DEF_IN(qz, SkinningModel, &kSkinningModelNew, kSkinningModelRows, kMorphModelClass);
JSB_CLASS_DEF_IN(qz, BakedSkinningModel, &kBakedSkinningModelNew, kBakedSkinningModelRows, kMorphModelClass);
} // namespace scene_classes

} // namespace jsb::kit
