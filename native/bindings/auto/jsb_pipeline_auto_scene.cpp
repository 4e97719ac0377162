// The pipeline unit's scene data, shadow layers, global descriptor sets and instanced buffers.

#include "bindings/auto/jsb_pipeline_unit.h"

#include <string>
#include <type_traits>
#include <vector>

#include "bindings/auto/jsb_gfx_records_commands.h"
#include "bindings/kit/jsb_geometry_conversions.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "bindings/kit/jsb_math_conversions.h"
#include "gi/LightProbe.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/gfx-device/Gfx.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "scene/Ambient.h"
#include "scene/Fog.h"
#include "scene/InstancedBuffer.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/Octree.h"
#include "scene/Pass.h"
#include "scene/PostSettings.h"
#include "scene/Shadows.h"
#include "scene/Skybox.h"
#include "scene/SubModel.h"

namespace jsb::kit {

namespace {
// A list of engine objects that the native object remembers by plain pointer: the this-object keeps the script
// object of every one alive, so that none is freed while it is listed.
template <typename T>
struct RememberedList {};
} // namespace

template <typename T>
struct Conv<RememberedList<T *>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        Conv<std::vector<T *>>::script(f);
        if (!f.isResult()) f.text(" (each kept alive while the native object lists it)");
    }
    static bool from(const se::Value &v, std::vector<T *> &out, se::Object *owner) {
        if (!Conv<std::vector<T *>>::from(v, out)) return false;
        for (T *item : out) {
            se::Object *wrapper = item ? findWrapper(const_cast<std::remove_const_t<T> *>(item), nullptr) : nullptr;
            if (wrapper && owner) se::Object::keepAlive(owner, wrapper);
        }
        return true;
    }
    static bool to(const std::vector<T *> &value, se::Value &out) { return Conv<std::vector<T *>>::to(value, out); }
};

namespace {
// A value the member computes but does not hand to script (a frustum, a box): the script gets undefined and the
// error line says why.
struct Unconverted {};
// A buffer's instance blocks as copies: each a new item of its own, holding the block's device objects counted
// and a copy of its instance bytes, so that nothing a script keeps moves or goes with the list.
struct ItemCopies {};
// An item's instance bytes: to script a new ArrayBuffer with a copy of them (null when there are none), since the
// buffer grows and frees its blocks' bytes; from script a copy of the bytes of an ArrayBuffer, of a typed array's
// view or of a data holder's block. Undefined and null empty them; any other value fails and keeps them.
struct ItemBytes {};
} // namespace

template <>
struct Conv<ItemBytes> : ConvText<true, "ArrayBuffer, typed array or native data holder (copied), "
                                        "undefined or null (none)",
                                  "ArrayBuffer (a new copy), or null for none"> {
    static bool from(const se::Value &v, std::vector<uint8_t> &out) {
        if (v.isNullOrUndefined()) {
            out.clear();
            return true;
        }
        RawBytes bytes;
        if (!Conv<RawBytes>::from(v, bytes)) return false;
        out.assign(bytes.data, bytes.data + bytes.length);
        return true;
    }
    static bool to(const std::vector<uint8_t> &bytes, se::Value &out) {
        if (bytes.empty()) {
            out.assignNull();
            return true;
        }
        se::Object *buffer = se::Object::newArrayBuffer(bytes.data(), bytes.size());
        if (!buffer) return false;
        out.assignObject(buffer);
        se::dropReference(buffer);
        return true;
    }
};

template <>
struct Conv<Unconverted> {
    static void script(ScriptForm &f) { f.text("undefined (the value has no script form)"); }
    template <typename T>
    static bool to(const T & /*value*/, se::Value &out) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "should not convert qzstd::any");
        out.assignUndefined();
        return true;
    }
};

template <>
struct Conv<ItemCopies> {
    static void script(ScriptForm &f) {
        f.text("array of ");
        f.boundClass(typeid(qz::pipeline::InstancedItem));
        f.text(" (new copies)");
    }
    static bool to(const std::vector<qz::pipeline::InstancedItem> &items, se::Value &out) {
        return writeVector(&items, items.size(), &copyAt, out);
    }
    static bool copyAt(const void *items, size_t i, se::Value &out) {
        using Items = std::vector<qz::pipeline::InstancedItem>;
        const qz::pipeline::InstancedItem &item = (*static_cast<const Items *>(items))[i];
        auto *copy = new qz::pipeline::InstancedItem;
        copy->capacity = item.capacity;
        copy->vb = item.vb;
        copy->ia = item.ia;
        copy->stride = item.stride;
        copy->shader = item.shader;
        copy->descriptorSet = item.descriptorSet;
        copy->lightingMap = item.lightingMap;
        copy->reflectionProbeCubemap = item.reflectionProbeCubemap;
        copy->reflectionProbePlanarMap = item.reflectionProbePlanarMap;
        copy->reflectionProbeType = item.reflectionProbeType;
        copy->reflectionProbeBlendCubemap = item.reflectionProbeBlendCubemap;
        copy->drawInfo = item.drawInfo;
        copy->geometry = item.geometry;
        copy->data = item.data;
        return wrap<qz::pipeline::InstancedItem>(copy, out, Hold::RawOwned);
    }
};

namespace {

// The manager builds its samplers, layout and sets on a device: without one it stays as it is, and a per-light set
// is made only by an activated manager (null before).
void activateManager(GlobalDSManager *manager, qz::gfx::Device *device) {
    if (device) manager->activate(device);
}
qz::gfx::DescriptorSet *descriptorSetFor(GlobalDSManager *manager, const qz::scene::Light *light) {
    return manager->getDescriptorSetLayout() ? manager->getOrCreateDescriptorSet(light) : nullptr;
}

std::vector<const qz::scene::Light *> validPunctualLights(PipelineSceneData *data) {
    return data->getValidPunctualLights();
}
void setValidPunctualLights(PipelineSceneData *data, std::vector<const qz::scene::Light *> lights) {
    data->setValidPunctualLights(std::move(lights));
}

/// Makes a global descriptor set manager with nothing built; `activate` builds it on a device. Arguments are ignored.
constexpr Row kGlobalDSNew = JSB_NEW_ANY(GlobalDSManager);
constexpr Row kGlobalDSRows[] = {
    /// The linear-filtering sampler the global set binds, or null before activation.
    JSB_METHOD(getLinearSampler, &GlobalDSManager::getLinearSampler),
    /// The point-filtering sampler the global set binds, or null before activation.
    JSB_METHOD(getPointSampler, &GlobalDSManager::getPointSampler),
    /// The layout of the global descriptor set, or null before activation.
    JSB_METHOD(getDescriptorSetLayout, &GlobalDSManager::getDescriptorSetLayout),
    /// The global descriptor set, or null before activation.
    JSB_METHOD(getGlobalDescriptorSet, &GlobalDSManager::getGlobalDescriptorSet),
    /// Builds the samplers, default texture, layout and global set on a device; a null device changes nothing.
    JSB_METHOD_ON(activate, &activateManager),
    /// Binds a buffer at a binding in the global set and in every per-light set.
    JSB_METHOD(bindBuffer, &GlobalDSManager::bindBuffer),
    /// Binds a texture at a binding in the global set and every per-light set; null binds the default texture.
    JSB_METHOD(bindTexture, &GlobalDSManager::bindTexture),
    /// Binds a sampler at a binding in the global set and in every per-light set.
    JSB_METHOD(bindSampler, &GlobalDSManager::bindSampler),
    /// Sends pending bindings of the global set, then of every per-light set, to the device.
    JSB_METHOD(update, &GlobalDSManager::update),
    /// A light's own descriptor set, with a shadow block of its own, made on first request; null before activation.
    JSB_METHOD_ON(getOrCreateDescriptorSet, &descriptorSetFor),
    /// Releases every device object the manager made; the samplers are only forgotten.
    JSB_METHOD(destroy, &GlobalDSManager::destroy),
    /// Fills the global and local layout descriptions from the built-in tables.
    JSB_STATIC(setDescriptorSetLayout, &GlobalDSManager::setDescriptorSetLayout),
};

using Layer = ShadowTransformInfo;
// The layer's light-space box and matrices come from a directional light: without one nothing changes.
void layerMatrices(Layer *layer, const qz::geometry::Frustum &splitFrustum, const qz::scene::DirectionalLight *light,
                   float shadowMapWidth, bool onlyForCulling) {
    if (light) layer->createMatrix(splitFrustum, light, shadowMapWidth, onlyForCulling);
}
/// Makes a shadow layer for a cascade level (0 for the first).
constexpr Row kLayerNew = JSB_NEW_EXACT(Layer, uint32_t);
constexpr Row kLayerRows[] = {
    /// The cascade level of the layer.
    JSB_METHOD(getLevel, &Layer::getLevel),
    /// The render objects that cast shadows into the layer.
    JSB_METHOD(getShadowObjects, &Layer::getShadowObjects),
    /// Replaces the layer's list of shadow-casting render objects.
    JSB_METHOD(setShadowObjects, &Layer::setShadowObjects),
    /// Adds a render object to the layer's shadow casters.
    JSB_METHOD(addShadowObject, &Layer::addShadowObject),
    /// Empties the layer's list of shadow casters.
    JSB_METHOD(clearShadowObjects, &Layer::clearShadowObjects),
    /// The far distance of the layer's shadow camera.
    JSB_METHOD(getShadowCameraFar, &Layer::getShadowCameraFar),
    /// Sets the far distance of the layer's shadow camera.
    JSB_METHOD(setShadowCameraFar, &Layer::setShadowCameraFar),
    /// The light-space view matrix of the layer, as a view that keeps the layer alive.
    JSB_VIEW_METHOD(getMatShadowView, &Layer::getMatShadowView),
    /// Sets the light-space view matrix of the layer.
    JSB_METHOD(setMatShadowView, &Layer::setMatShadowView),
    /// The shadow projection matrix of the layer, as a view that keeps the layer alive.
    JSB_VIEW_METHOD(getMatShadowProj, &Layer::getMatShadowProj),
    /// Sets the shadow projection matrix of the layer.
    JSB_METHOD(setMatShadowProj, &Layer::setMatShadowProj),
    /// The shadow view-projection matrix of the layer, as a view that keeps the layer alive.
    JSB_VIEW_METHOD(getMatShadowViewProj, &Layer::getMatShadowViewProj),
    /// Sets the shadow view-projection matrix of the layer.
    JSB_METHOD(setMatShadowViewProj, &Layer::setMatShadowViewProj),
    // The frustums and the box are read by native code only.
    /// Always undefined, with an error line: the valid frustum is read by native code only.
    JSB_METHOD_AS(getValidFrustum, Unconverted, &Layer::getValidFrustum),
    /// Always undefined, with an error line: the split frustum is read by native code only.
    JSB_METHOD_AS(getSplitFrustum, Unconverted, &Layer::getSplitFrustum),
    /// Always undefined, with an error line: the light-view frustum is read by native code only.
    JSB_METHOD_AS(getLightViewFrustum, Unconverted, &Layer::getLightViewFrustum),
    /// Always undefined, with an error line: the light-space bounding box is read by native code only.
    JSB_METHOD_AS(getCastLightViewBoundingBox, Unconverted, &Layer::getCastLightViewBoundingBox),
    /// Computes the layer's light-space box and shadow matrices from a split frustum, directional light and map width.
    JSB_METHOD_ON(createMatrix, &layerMatrices),
    /// Copies the given frustum into the layer's valid frustum.
    JSB_METHOD(copyToValidFrustum, &Layer::copyToValidFrustum),
    /// Sets the valid frustum to an orthographic box of width, height, near and far under a transform.
    JSB_METHOD(calculateValidFrustumOrtho, &Layer::calculateValidFrustumOrtho),
    /// Sets the split frustum to the camera slice from start to end distance, with aspect, field of view and transform.
    JSB_METHOD(calculateSplitFrustum, &Layer::calculateSplitFrustum),
};

/// Makes a shadow cascade for a level from 0 to 3.
constexpr Row kCascadeNew = JSB_NEW_EXACT(CSMLayerInfo, uint32_t);
constexpr Row kCascadeRows[] = {
    /// The near distance of the cascade's slice of the camera frustum.
    JSB_METHOD(getSplitCameraNear, &CSMLayerInfo::getSplitCameraNear),
    /// Sets the near distance of the cascade's slice of the camera frustum.
    JSB_METHOD(setSplitCameraNear, &CSMLayerInfo::setSplitCameraNear),
    /// The far distance of the cascade's slice of the camera frustum.
    JSB_METHOD(getSplitCameraFar, &CSMLayerInfo::getSplitCameraFar),
    /// Sets the far distance of the cascade's slice of the camera frustum.
    JSB_METHOD(setSplitCameraFar, &CSMLayerInfo::setSplitCameraFar),
    /// The cascade's quadrant of the shadow map: (0.5, 0.5, x offset, y offset), as a view that keeps it alive.
    JSB_VIEW_METHOD(getCSMAtlas, &CSMLayerInfo::getCSMAtlas),
};

/// Makes the set of shadow cascades of a directional light; any arguments are ignored.
constexpr Row kCascadesNew = JSB_NEW_ANY(CSMLayers);

// A block's instance bytes belong to the instanced buffer, which grows and frees them: script sees copies.
/// Makes an empty instance block; any arguments are ignored.
constexpr Row kItemNew = JSB_NEW_ANY(InstancedItem);
constexpr Row kItemRows[] = {
    /// The number of instances the block has room for.
    JSB_ACCESSOR(capacity, &InstancedItem::capacity),
    /// The vertex buffer holding the block's instance bytes.
    JSB_ACCESSOR(vb, &InstancedItem::vb),
    /// A copy of the instance bytes as an ArrayBuffer (null when empty); assigning copies bytes in, null empties them.
    JSB_ACCESSOR_AS(data, ItemBytes, &InstancedItem::data),
    /// The input assembler drawing the block's instances.
    JSB_ACCESSOR(ia, &InstancedItem::ia),
    /// The number of bytes per instance.
    JSB_ACCESSOR(stride, &InstancedItem::stride),
    /// The shader the block draws with.
    JSB_ACCESSOR(shader, &InstancedItem::shader),
    /// The descriptor set the block draws with.
    JSB_ACCESSOR(descriptorSet, &InstancedItem::descriptorSet),
    /// The light map the block's instances share.
    JSB_ACCESSOR(lightingMap, &InstancedItem::lightingMap),
    /// The reflection probe cube map the block's instances share.
    JSB_ACCESSOR(reflectionProbeCubemap, &InstancedItem::reflectionProbeCubemap),
    /// The planar reflection map the block's instances share.
    JSB_ACCESSOR(reflectionProbePlanarMap, &InstancedItem::reflectionProbePlanarMap),
    /// The kind of reflection probe the block's instances use.
    JSB_ACCESSOR(reflectionProbeType, &InstancedItem::reflectionProbeType),
    /// The reflection probe cube map blended in for the block's instances.
    JSB_ACCESSOR(reflectionProbeBlendCubemap, &InstancedItem::reflectionProbeBlendCubemap),
    /// The block's draw record: its instance count among them.
    JSB_ACCESSOR(drawInfo, &InstancedItem::drawInfo),
};

// Merging needs a sub-model and a device to make blocks on, and an upload a command buffer: without them nothing
// happens.
void mergeInto(InstancedBuffer *buffer, qz::scene::SubModel *subModel, uint32_t passIndex,
               qz::gfx::Shader *implant) {
    if (subModel && buffer->getDevice()) buffer->merge(subModel, passIndex, implant);
}
void mergeWithoutImplant(InstancedBuffer *buffer, qz::scene::SubModel *subModel, uint32_t passIndex) {
    mergeInto(buffer, subModel, passIndex, nullptr);
}
void uploadInstances(InstancedBuffer *buffer, qz::gfx::CommandBuffer *commands) {
    if (commands) buffer->uploadBuffers(commands);
}
/// Makes the instanced buffer of the given pass.
constexpr Row kInstancedNew = JSB_NEW_EXACT(InstancedBuffer, const qz::scene::Pass *);
constexpr Row kMergeForms[] = {
    JSB_FORM_ON(0, &mergeWithoutImplant),
    JSB_FORM_ON(1, &mergeInto),
};
constexpr Row kInstancedRows[] = {
    /// Destroys every block's vertex buffer and input assembler and forgets the blocks.
    JSB_METHOD(destroy, &InstancedBuffer::destroy),
    /// Adds a sub-model's instance bytes for a pass index to a fitting block, optionally with a shader to draw with.
    JSB_OVERLOADS(merge, kMergeForms),
    /// Uploads the changed bytes of the blocks holding instances through a command buffer; null does nothing.
    JSB_METHOD_ON(uploadBuffers, &uploadInstances),
    /// Sets every block's instance count to 0 and clears the pending flag; the blocks stay for reuse.
    JSB_METHOD(clear, &InstancedBuffer::clear),
    /// Sets the dynamic offset at an index of the local set's dynamic bindings.
    JSB_METHOD(setDynamicOffset, &InstancedBuffer::setDynamicOffset),
    /// Copies of the buffer's instance blocks, each a new item holding the same device objects.
    JSB_METHOD_AS(getInstances, ItemCopies,
                  static_cast<const std::vector<InstancedItem> &(InstancedBuffer::*)() const>(
                      &InstancedBuffer::getInstances)),
    /// The queue record the buffer's draws sort by, as a view that keeps the buffer alive.
    JSB_VIEW_METHOD(getSortRender, &InstancedBuffer::getSortRender),
    /// The pass whose instances the buffer holds.
    JSB_METHOD(getPass, &InstancedBuffer::getPass),
    /// Sets the pass whose instances the buffer holds.
    JSB_METHOD(setPass, &InstancedBuffer::setPass),
    /// Whether sub-models were merged since the buffer was last cleared or destroyed.
    JSB_METHOD(hasPendingModels, &InstancedBuffer::hasPendingModels),
    /// The dynamic offsets of the local set, one per dynamic binding.
    JSB_METHOD(dynamicOffsets, &InstancedBuffer::dynamicOffsets),
};

using SceneData = PipelineSceneData;
/// Makes scene data with default settings and no device; the pipeline normally makes its own. Arguments are ignored.
constexpr Row kSceneDataNew = JSB_NEW_ANY(SceneData);
constexpr Row kSceneDataRows[] = {
    /// Whether the scene is rendered in high dynamic range.
    JSB_PROPERTY(isHDR, &SceneData::isHDR, &SceneData::setHDR),
    /// The factor by which render areas are scaled for shading; a value that is not positive and finite is refused.
    JSB_PROPERTY(shadingScale, &SceneData::getShadingScale, &SceneData::setShadingScale),
    /// The fog settings, as a view that keeps the scene data alive.
    JSB_VIEW(fog, static_cast<qz::scene::Fog *(SceneData::*)()>(&SceneData::getFog)),
    /// The ambient light settings, as a view that keeps the scene data alive.
    JSB_VIEW(ambient, &SceneData::getAmbient),
    /// The skybox settings, as a view that keeps the scene data alive.
    JSB_VIEW(skybox, &SceneData::getSkybox),
    /// The shadow settings, as a view that keeps the scene data alive.
    JSB_VIEW(shadows, static_cast<qz::scene::Shadows *(SceneData::*)()>(&SceneData::getShadows)),
    /// The skin scattering settings, as a view that keeps the scene data alive.
    JSB_VIEW(skin, &SceneData::getSkin),
    /// The post-processing settings, as a view that keeps the scene data alive.
    JSB_VIEW(postSettings, &SceneData::getPostSettings),
    /// The light probe settings, as a view that keeps the scene data alive; null when there are none.
    JSB_VIEW(lightProbes, &SceneData::getLightProbes),
    /// The punctual lights that reach something this frame; assigning keeps each listed light alive.
    ::jsb::kit::propertyOn<RememberedList<const qz::scene::Light *>>(
        "validPunctualLights", __LINE__, &::jsb::kit::constant<&validPunctualLights>,
        &::jsb::kit::constant<&setValidPunctualLights>),
    /// Whether cascaded shadow maps are supported on this device.
    JSB_GETTER(csmSupported, &SceneData::getCSMSupported),
    /// The model the standard skin settings are shown on, held counted; null for none.
    JSB_PROPERTY(standardSkinModel, &SceneData::getStandardSkinModel, &SceneData::setStandardSkinModel),
    /// The model the skin material settings are shown on, held counted; null for none.
    JSB_PROPERTY(skinMaterialModel, &SceneData::getSkinMaterialModel, &SceneData::setSkinMaterialModel),
    /// Prepares the scene data for a device.
    JSB_METHOD(activate, &SceneData::activate),
    /// Drops the shadow framebuffers, valid punctual lights and the two skin models; the settings objects stay.
    JSB_METHOD(destroy, &SceneData::destroy),
    /// Refreshes what the scene data derives from its settings; plain scene data has nothing to refresh.
    JSB_METHOD(updatePipelineSceneData, &SceneData::updatePipelineSceneData),
    /// Sets the framebuffer a shadow-casting light's map is drawn into, replacing any earlier one.
    JSB_METHOD(setShadowFramebuffer, &SceneData::setShadowFramebuffer),
    /// The scene's octree, as a view that keeps the scene data alive; null while there is none.
    JSB_VIEW_METHOD(getOctree, &SceneData::getOctree),
    /// Always null: no occlusion-query input assembler is made.
    JSB_METHOD(getOcclusionQueryInputAssembler, &SceneData::getOcclusionQueryInputAssembler),
    /// Always null: no occlusion-query pass is made.
    JSB_METHOD(getOcclusionQueryPass, &SceneData::getOcclusionQueryPass),
    /// Always null: no occlusion-query shader is made.
    JSB_METHOD(getOcclusionQueryShader, &SceneData::getOcclusionQueryShader),
    /// The geometry renderer's materials: empty, since nothing makes them.
    JSB_METHOD(getGeometryRendererMaterials, &SceneData::getGeometryRendererMaterials),
    /// The geometry renderer's passes: empty, since nothing makes them.
    JSB_METHOD(getGeometryRendererPasses, &SceneData::getGeometryRendererPasses),
    /// The geometry renderer's shaders: empty, since nothing makes them.
    JSB_METHOD(getGeometryRendererShaders, &SceneData::getGeometryRendererShaders),
    /// Always null: no debug renderer pass is made.
    JSB_METHOD(getDebugRendererPass, &SceneData::getDebugRendererPass),
    /// Always null: no debug renderer shader is made.
    JSB_METHOD(getDebugRendererShader, &SceneData::getDebugRendererShader),
    /// Adds a render object to the list culling fills for the stages.
    JSB_METHOD(addRenderObject, &SceneData::addRenderObject),
    /// Empties the list of render objects.
    JSB_METHOD(clearRenderObjects, &SceneData::clearRenderObjects),
    /// Adds a light to the valid punctual lights and keeps it alive while listed.
    JSB_METHOD_WITH(addValidPunctualLight, Default, Args<Remembered<const qz::scene::Light *>>,
                    &SceneData::addValidPunctualLight),
    /// Empties the list of valid punctual lights.
    JSB_METHOD(clearValidPunctualLights, &SceneData::clearValidPunctualLights),
    /// Sets whether cascaded shadow maps are supported.
    JSB_METHOD(setCSMSupported, &SceneData::setCSMSupported),
};

se::ScriptClass *layerClass() { return jsb::pipelineUnit().classNamed("ShadowTransformInfo"); }

} // namespace

namespace pipeline_classes {
constinit const ClassDef kShadowTransformInfoClassDef =
    classOf<Layer>("ShadowTransformInfo", "ShadowTransformInfo", &kLayerNew, kLayerRows);
constinit const ClassDef kCSMLayerInfoClassDef = PIPELINE_CHILD(CSMLayerInfo, &kCascadeNew, kCascadeRows, &layerClass);
JSB_CLASS_DEF(CSMLayers, &kCascadesNew);
JSB_CLASS_DEF(GlobalDSManager, &kGlobalDSNew, kGlobalDSRows);
JSB_CLASS_DEF(InstancedItem, &kItemNew, kItemRows);
JSB_CLASS_DEF(InstancedBuffer, &kInstancedNew, kInstancedRows);
constinit const ClassDef kPipelineSceneDataClassDef =
    classOf<SceneData>("PipelineSceneData", "PipelineSceneData", &kSceneDataNew, kSceneDataRows);
} // namespace pipeline_classes

} // namespace jsb::kit
