// The scene unit's macro patches, passes and their records, the program library and the octree.

#include "bindings/auto/jsb_scene_unit.h"

#include "assets/EffectAsset.h"
#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/kit/jsb_geometry_conversions.h"
#include "bindings/auto/jsb_macro_conversions.h"
#include "bindings/auto/jsb_material_conversions.h"
#include "bindings/auto/jsb_pass_uniforms.h"
#include "bindings/auto/jsb_script_buffer.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-device/Device.h"
#include "scene/Camera.h"
#include "scene/Model.h"
#include "scene/Octree.h"
#include "scene/Pass.h"
#include "scene/Root.h"

namespace jsb::kit {

// ---- the records of passes and programs ---------------------------------------------------------------------------

template <>
struct Record<qz::scene::PassDynamicsValue> : RecordTraits<qz::scene::PassDynamicsValue> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(dirty), JSB_FIELD(value));
};

template <>
struct Record<qz::IMacroInfo> : RecordTraits<qz::IMacroInfo> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(name), JSB_FIELD(value), JSB_FIELD(isDefault));
};

// A define record as its own class adds only its offset (its value mapping is a native callable, written by a
// member of its own); the define-info part is its parent's.
template <>
struct Record<qz::IDefineRecord> : RecordTraits<qz::IDefineRecord> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(offset));
};

// A program adds its effect name, laid-out defines (read as new arrays of copies), constant macros and uber flag
// to the shader record of its parent.
template <>
struct Record<qz::IProgramInfo> : RecordTraits<qz::IProgramInfo> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(effectName), JSB_FIELD(defines),
                                                   JSB_FIELD(constantMacros), JSB_FIELD(uber));
};

// The window of a block's data: the pointer has no script form (undefined; null for none) and script memory given
// to it stays alive with the record's script object. Counts and offsets are plain numbers.
struct BlockData {};
template <>
struct Conv<BlockData> : ConvText<true, "ArrayBuffer, typed array or native data holder (kept alive with the record), "
                                        "undefined or null",
                                  "undefined (the data has no script form), or null for none"> {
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
        ::qz::flatTuple(JSB_FIELD_AS(min, Lenient<qz::Vec3>), JSB_FIELD_AS(max, Lenient<qz::Vec3>));
};

// A list of models from an array: undefined and null give none; an element that is no model gives null.
struct ModelList {
    std::vector<qz::scene::Model *> models;
};
template <>
struct Conv<ModelList> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.text("array of ");
        f.boundClass(typeid(qz::scene::Model));
        f.text(" (anything else gives null), undefined or null (none)");
    }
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
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD_AS(data, BlockData), JSB_FIELD_AS(count, As<double>),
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
/// Makes an octree record with its defaults (disabled, -1024 to 1024 on each axis, depth 8); arguments are ignored.
constexpr Row kOctreeInfoNew = JSB_NEW_ANY(OctreeInfo);
constexpr Row kOctreeInfoRows[] = {
    /// The stored enabled flag, written without passing it on to the octree.
    JSB_ACCESSOR(_enabled, &OctreeInfo::_enabled),
    /// The stored minimum corner of the world box, written without passing it on to the octree.
    JSB_ACCESSOR_AS(_minPos, V3, &OctreeInfo::_minPos),
    /// The stored maximum corner of the world box, written without passing it on to the octree.
    JSB_ACCESSOR_AS(_maxPos, V3, &OctreeInfo::_maxPos),
    /// The stored depth, written without passing it on to the octree.
    JSB_ACCESSOR(_depth, &OctreeInfo::_depth),
    /// Whether culling uses the octree; writing it passes on to the octree the record was activated on.
    JSB_PROPERTY(enabled, &OctreeInfo::isEnabled, &OctreeInfo::setEnabled),
    /// The minimum corner of the box the octree covers, in world units; writing it passes on (nothing is rebuilt).
    SCENE_VIEW_PROPERTY(minPos, V3, &OctreeInfo::getMinPos, &OctreeInfo::setMinPos),
    /// The maximum corner of the box the octree covers, in world units; writing it passes on (nothing is rebuilt).
    SCENE_VIEW_PROPERTY(maxPos, V3, &OctreeInfo::getMaxPos, &OctreeInfo::setMaxPos),
    /// How many levels the octree splits its box into; writing it passes on (nothing is rebuilt).
    JSB_PROPERTY(depth, &OctreeInfo::getDepth, &OctreeInfo::setDepth),
    /// Attaches the record to an octree (null detaches it) and initialises the octree with its values.
    JSB_METHOD(activate, &OctreeInfo::activate),
};

BBox boxBetween(const qz::Vec3 &minPos, const qz::Vec3 &maxPos) { return {minPos, maxPos}; }
BBox boxAround(const qz::geometry::AABB &aabb) { return BBox(aabb); }
constexpr Row kBBoxForms[] = {
    JSB_NEW(0, BBox),
    JSB_MAKE(1, &boxAround),
    JSB_MAKE(2, &boxBetween),
};
/// Makes a box: with no argument empty at the origin, from an AABB, or between a minimum and a maximum corner.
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
    /// The point halfway between the box's corners.
    JSB_METHOD(getCenter, &BBox::getCenter),
    /// True when the box holds the given point or box, its faces included.
    boxesFirst(JSB_OVERLOADS(contain, kBBoxContainForms)),
    /// True when the two boxes overlap; touching faces count.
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
/// Makes a disabled octree of depth 8 whose box is empty until `initialize` or `resize`; arguments are ignored.
constexpr Row kOctreeNew = JSB_NEW_ANY(Octree);
constexpr Row kOctreeRows[] = {
    /// Takes the bounds, depth and enabled flag of an OctreeInfo; null leaves the octree as it is.
    JSB_METHOD_ON(initialize, &initializeOctree),
    /// Turns the octree on or off for culling.
    JSB_METHOD(setEnabled, &Octree::setEnabled),
    /// Whether culling uses the octree.
    JSB_METHOD(isEnabled, &Octree::isEnabled),
    /// Sets the minimum corner of the octree's box, in world units; nothing is rebuilt until `resize`.
    JSB_METHOD_WITH(setMinPos, Default, OneVector, &Octree::setMinPos),
    /// The minimum corner of the octree's box, in world units.
    SCENE_VIEW_METHOD(getMinPos, &Octree::getMinPos),
    /// Sets the maximum corner of the octree's box, in world units; nothing is rebuilt until `resize`.
    JSB_METHOD_WITH(setMaxPos, Default, OneVector, &Octree::setMaxPos),
    /// The maximum corner of the octree's box, in world units.
    SCENE_VIEW_METHOD(getMaxPos, &Octree::getMaxPos),
    /// Rebuilds the tree over a new box (minimum and maximum corners) and depth, unless both are the current ones.
    JSB_METHOD_WITH(resize, Default, TwoVectorsAndDepth, &Octree::resize),
    /// Places a model by its world bounds, or moves it when it is already in; a model outside the box warns.
    JSB_METHOD(insert, &Octree::insert),
    /// Takes a model out of the octree; one not in it is left alone.
    JSB_METHOD(remove, &Octree::remove),
    /// Moves a model to the cube that now holds its world bounds.
    JSB_METHOD(update, &Octree::update),
    /// Sets how many levels the tree may have; 0 is stored as 1.
    JSB_METHOD(setMaxDepth, &Octree::setMaxDepth),
    /// How many levels the tree may have.
    JSB_METHOD(getMaxDepth, &Octree::getMaxDepth),
    /// Runs a visibility query for a camera and frustum (shadow casters only when isShadow); no list is handed back.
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
/// Makes a pass over a root (the current root when left out); `initialize` sets it up from a pass description.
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
    /// The root the pass was made for, or null.
    JSB_GETTER(root, &Pass::getRoot),
    /// The graphics device the pass makes its resources on.
    JSB_GETTER(device, &Pass::getDevice),
    /// The program record the pass compiles, viewed in place; null before `initialize`.
    JSB_VIEW_ON(shaderInfo, &programInfoOf),
    /// The layout of the per-draw descriptor set of the pass's program, or null.
    JSB_GETTER(localSetLayout, &Pass::getLocalSetLayout),
    /// The name of the pass's program.
    JSB_GETTER(program, &Pass::getProgram),
    /// The pass's material properties by name, as views of the pass's own records.
    JSB_GETTER_ON_AS(properties, HeldViews, &propertiesOf),
    /// The pass's defines (macro names to values) its shader variant is compiled with.
    JSB_GETTER(defines, static_cast<const qz::MacroRecord &(Pass::*)() const>(&Pass::getDefines)),
    /// The index of the pass within its effect technique.
    ::jsb::kit::getter<As<int32_t>>("passIndex", __LINE__, &constant<&Pass::getPassIndex>),
    /// The index of the pass whose properties this one shares.
    ::jsb::kit::getter<As<int32_t>>("propertyIndex", __LINE__, &constant<&Pass::getPropertyIndex>),
    /// The dynamic pipeline-state values set on the pass, by state bit, as views of the pass's own records.
    JSB_GETTER_ON_AS(dynamics, HeldViews, &dynamicsOf),
    /// True while the whole root uniform block is to be sent by the next update.
    JSB_GETTER(rootBufferDirty, &Pass::getRootBufferDirty),
    /// The pass's draw order within its phase: lower values draw first (128 by default).
    ::jsb::kit::getter<As<int32_t>>("priority", __LINE__, &constant<&Pass::getPriority>),
    /// The primitive mode the pass draws with (triangle list and the like), as a number.
    ::jsb::kit::getter<As<int32_t>>("primitive", __LINE__, &constant<&Pass::getPrimitive>),
    /// The render stage the pass belongs to, as a number.
    ::jsb::kit::getter<As<int32_t>>("stage", __LINE__, &constant<&Pass::getStage>),
    /// The id of the phase the pass renders in.
    JSB_GETTER(phase, &Pass::getPhase),
    /// The id of the phase in the render graph's layout, or all bits set while unresolved.
    JSB_GETTER(phaseID, &Pass::getPhaseID),
    /// The pass's rasteriser state, viewed in place: writes through it change the pass.
    JSB_VIEW_ON(rasterizerState, &rasterizerOf),
    /// The pass's depth-stencil state, viewed in place: writes through it change the pass.
    JSB_VIEW_ON(depthStencilState, &depthStencilOf),
    /// The pass's blend state, viewed in place: writes through it change the pass.
    JSB_VIEW_ON(blendState, &blendOf),
    /// The pipeline states left dynamic, as dynamic state flag bits.
    ::jsb::kit::getter<As<int32_t>>("dynamicStates", __LINE__, &constant<&Pass::getDynamicStates>),
    /// How the pass batches draws: 0 none, 1 instancing (when the device supports it).
    ::jsb::kit::getter<As<int32_t>>("batchingScheme", __LINE__, &constant<&Pass::getBatchingScheme>),
    /// The material descriptor set the pass binds its uniforms and textures into, or null.
    JSB_GETTER(descriptorSet, &Pass::getDescriptorSet),
    /// The 32-bit hash of the pass's states and program, which the pipeline-state cache keys on.
    JSB_GETTER(hash, &Pass::getHash),
    /// The pipeline layout of the pass's program, or null.
    JSB_GETTER(pipelineLayout, &Pass::getPipelineLayout),
    /// Sets the pass up from a pass description: program, defines, states and properties, then compiles it.
    JSB_METHOD(initialize, &Pass::initialize),
    /// The uniform handle of a member by name (0 for none), with an optional float offset and a type replacing its own.
    JSB_OVERLOADS(getHandle, kGetHandleForms),
    /// The binding of the block or texture of that name; all bits set for none.
    JSB_METHOD_ON(getBinding, &bindingOf),
    /// Writes a value into the uniform the handle names; the next update sends it.
    withCallback(JSB_METHOD(setUniform, &Pass::setUniform), &fastThenBodyCallback<&jsb::setUniformFast>),
    /// A copy of the value in the uniform the handle names.
    JSB_METHOD_AS(_getUniform, ValueCopy, &Pass::_getUniform),
    /// Writes an array of values into consecutive elements of the uniform the handle names.
    JSB_METHOD(setUniformArray, &Pass::setUniformArray),
    /// Binds a texture at a binding (and array index, 0 when left out) of the material descriptor set.
    JSB_OVERLOADS(bindTexture, kBindTextureForms),
    /// Binds a sampler at a binding (and array index, 0 when left out) of the material descriptor set.
    JSB_OVERLOADS(bindSampler, kBindSamplerForms),
    /// Sets a dynamic pipeline-state value by its state bit; an unchanged value leaves it clean.
    JSB_METHOD(setDynamicState, &Pass::setDynamicState),
    /// Overrides pipeline states from a description; a plain pass warns that only pass instances can.
    JSB_METHOD(overridePipelineStates, &Pass::overridePipelineStates),
    /// Sends the root uniform block's changed bytes to the device, then the descriptor set's changed bindings.
    JSB_METHOD(update, &Pass::update),
    /// The instanced buffer of the pass for an optional key (0 when left out), made on first request.
    JSB_OVERLOADS(getInstancedBuffer, kGetInstancedBufferForms),
    /// Releases the pass's uniform buffers, descriptor set, shader and instanced buffers.
    JSB_METHOD(destroy, &Pass::destroy),
    /// Sets the uniform of that name back to its property's default value.
    JSB_METHOD(resetUniform, &Pass::resetUniform),
    /// Binds the default texture of the property of that name at an array index (0 when left out).
    JSB_OVERLOADS(resetTexture, kResetTextureForms),
    /// Sets every uniform block back to its properties' default values.
    JSB_METHOD(resetUBOs, &Pass::resetUBOs),
    /// Binds every property's default texture again.
    JSB_METHOD(resetTextures, &Pass::resetTextures),
    /// Compiles the shader variant for the current defines (define overrides are for pass instances); false on failure.
    JSB_OVERLOADS(tryCompile, kTryCompileForms),
    /// The shader variant for the defines with the given macro patches applied, or the current one without them.
    JSB_OVERLOADS(getShaderVariant, kGetShaderVariantForms),
    /// A pass description with the pass's current program, defines, properties and states.
    JSB_METHOD(getPassInfoFull, &Pass::getPassInfoFull),
    /// The root uniform block as an ArrayBuffer, shared with the block views.
    JSB_METHOD_ON_AS(getRootBlock, HeldBuffer, &rootBufferOf),
    /// True asks for the whole root block to be sent by the next update; false sends nothing.
    JSB_METHOD(setRootBufferDirty, &Pass::setRootBufferDirty),
    /// Sets the pass's draw order within its phase: lower values draw first.
    JSB_METHOD(setPriority, &Pass::setPriority),
    /// The id of the pass in the render graph's layout, or all bits set while unresolved.
    JSB_METHOD(getPassID, &Pass::getPassID),
    /// The subpass id when the pass draws in a subpass, else its pass id.
    JSB_METHOD(getSubpassOrPassID, &Pass::getSubpassOrPassID),
    /// Recomputes the pass hash from its current states and answers it.
    JSB_METHOD(_updatePassHash, &Pass::_updatePassHash),
    /// Starts a run of state changes that a pass instance does not report to its owner; nothing for a plain pass.
    JSB_METHOD(beginChangeStatesSilently, &Pass::beginChangeStatesSilently),
    /// Ends a run of unreported state changes.
    JSB_METHOD(endChangeStatesSilently, &Pass::endChangeStatesSilently),
    /// The uniform type a handle names (bits 26 and up).
    JSB_STATIC(getTypeFromHandle, &typeFromHandle),
    /// The binding a handle names (bits 20 to 25).
    JSB_STATIC(getBindingFromHandle, &Pass::getBindingFromHandle),
    /// The array element count a handle names (bits 12 to 19).
    JSB_STATIC(getCountFromHandle, &Pass::getCountFromHandle),
    /// The float offset a handle names (bits 0 to 11).
    JSB_STATIC(getOffsetFromHandle, &Pass::getOffsetFromHandle),
    /// Copies every state a pass description sets into the pass; null does nothing.
    JSB_STATIC(fillPipelineInfo, &fillPipelineInfoOf),
    /// The hash of a pass's states and program; 0 for null.
    JSB_STATIC(getPassHash, &passHashOf),
};

/// Makes a clean dynamic state value of 0; arguments are ignored.
constexpr Row kDynamicsValueNew = JSB_NEW_ANY(qz::scene::PassDynamicsValue);
/// Makes an empty block window (no data, count and offset 0); arguments are ignored.
constexpr Row kBlockRefNew = JSB_NEW_ANY(qz::scene::IBlockRef);

qz::scene::IMacroPatch patchOf(std::string name, qz::MacroValue value) { return {std::move(name), std::move(value)}; }
// Bytewise over the common length, then the shorter first.
bool patchBefore(const qz::scene::IMacroPatch &a, const qz::scene::IMacroPatch &b) { return a.name < b.name; }
constexpr Row kMacroPatchForms[] = {
    JSB_NEW(0, qz::scene::IMacroPatch),
    JSB_MAKE(1, &patchOf),
};
/// Makes a macro patch: empty, or from a name and a value (boolean, number or string).
constexpr Row kMacroPatchNew = JSB_CONSTRUCTORS(kMacroPatchForms);
constexpr Row kMacroPatchMembers[] = {
    /// True when the first patch's name sorts before the second's (bytewise, the shorter first on a tie).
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
    static void script(ScriptForm &f) { f.text("undefined (the info has no script form), or null for none"); }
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

/// Makes a program library; the engine makes the one in use at start; arguments are ignored.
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
    /// Defines every shader of an effect under the effect's name; null does nothing.
    JSB_METHOD_ON(register, &registerEffectOf),
    /// Stores a shader record as a program and builds its device-side description once; answers the program.
    JSB_METHOD(define, &ProgramLib::define),
    /// The program record of that name, or null for an unknown program.
    JSB_METHOD(getTemplate, &ProgramLib::getTemplate),
    /// Undefined when the program has a device-side description, null otherwise.
    JSB_METHOD_AS(getTemplateInfo, Opaque, &ProgramLib::getTemplateInfo),
    /// The material set's layout of a program on a device, or the local set's when isLocal; null when unknown.
    JSB_OVERLOADS(getDescriptorSetLayout, kSetLayoutForms),
    /// True when a program of that name is defined.
    JSB_METHOD(hasProgram, &ProgramLib::hasProgram),
    /// The variant key of a program for a set of defines; empty for an unknown program.
    JSB_METHOD(getKey, &ProgramLib::getKey),
    /// Destroys every cached shader variant compiled with all the given define values.
    JSB_METHOD(destroyShaderByDefines, &ProgramLib::destroyShaderByDefines),
    /// The compiled shader of a program variant on a device for a pipeline; null when unknown or without pipeline.
    JSB_OVERLOADS(getGFXShader, kGetGFXShaderForms),
    /// The program library in use, or null.
    JSB_STATIC(getInstance, &ProgramLib::getInstance),
};

/// Makes an empty program record; arguments are ignored.
constexpr Row kProgramInfoNew = JSB_NEW_ANY(qz::IProgramInfo);
constexpr Row kProgramInfoMembers[] = {
    /// Takes every field of a shader record and lays its defines out as define records.
    JSB_METHOD(copyFrom, &qz::IProgramInfo::copyFrom),
};
constexpr auto kProgramInfoRows = joinRows(recordRows<qz::IProgramInfo>, kProgramInfoMembers);

/// Makes an empty define record; arguments are ignored.
constexpr Row kDefineRecordNew = JSB_NEW_ANY(qz::IDefineRecord);
constexpr Row kDefineRecordRows[] = {
    /// The function that turns a define value into its code within the variant key, or null for an unknown type.
    JSB_ACCESSOR_AS(map, CallbackSlot, &qz::IDefineRecord::map),
    /// The first bit of the define's field within the variant key.
    JSB_ACCESSOR(offset, &qz::IDefineRecord::offset),
};

/// Makes an empty macro record (name, value text, default flag); arguments are ignored.
constexpr Row kMacroInfoNew = JSB_NEW_ANY(qz::IMacroInfo);


} // namespace

namespace scene_classes {
constinit const ClassDef kIMacroPatchClassDef = inScene(
        JSB_CLASS_IN(qz::scene, IMacroPatch, &kMacroPatchNew, kMacroPatchRows));
constinit const ClassDef kPassDynamicsValueClassDef =
    inScene(JSB_RECORD_CLASS_IN(qz::scene, PassDynamicsValue, &kDynamicsValueNew));
constinit const ClassDef kIBlockRefClassDef = inScene(JSB_RECORD_CLASS_IN(qz::scene, IBlockRef, &kBlockRefNew));
constinit const ClassDef kPassClassDef = inScene(JSB_CLASS(Pass, &kPassNew, kPassRows));
constinit const ClassDef kIDefineRecordClassDef =
    withParent(JSB_CLASS_IN(qz, IDefineRecord, &kDefineRecordNew, kDefineRecordRows),
               &defineInfoClass);
JSB_RECORD_CLASS_DEF_IN(qz, IMacroInfo, &kMacroInfoNew);
constinit const ClassDef kIProgramInfoClassDef =
    withParent(JSB_CLASS_IN(qz, IProgramInfo, &kProgramInfoNew, kProgramInfoRows),
               &shaderInfoClass);
JSB_CLASS_DEF(ProgramLib, &kProgramLibNew, kProgramLibRows);
constinit const ClassDef kOctreeInfoClassDef = inScene(JSB_CLASS(OctreeInfo, &kOctreeInfoNew, kOctreeInfoRows));
constinit const ClassDef kBBoxClassDef = inScene(JSB_CLASS(BBox, &kBBoxNew, kBBoxRows));
constinit const ClassDef kOctreeClassDef = inScene(JSB_CLASS(Octree, &kOctreeNew, kOctreeRows));
} // namespace scene_classes

} // namespace jsb::kit
