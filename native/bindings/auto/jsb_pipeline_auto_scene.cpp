// The pipeline unit's scene data, shadow layers, global descriptor sets and instanced buffers.

#include "bindings/auto/jsb_pipeline_unit.h"

#include <string>
#include <type_traits>
#include <vector>

#include "bindings/auto/jsb_gfx_records_commands.h"
#include "bindings/manual/jsb_geometry_conversions.h"
#include "bindings/manual/jsb_math_conversions.h"
#include "gi/LightProbe.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/gfx-device/Gfx.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "scene/InstancedBuffer.h"
#include "scene/Light.h"
#include "scene/Model.h"
#include "scene/Octree.h"
#include "scene/Pass.h"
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
struct Conv<ItemBytes> {
    static constexpr bool fallible = true;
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
    template <typename T>
    static bool to(const T & /*value*/, se::Value &out) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "should not convert qzstd::any");
        out.assignUndefined();
        return true;
    }
};

template <>
struct Conv<ItemCopies> {
    static bool to(const std::vector<qz::pipeline::InstancedItem> &items, se::Value &out) {
        se::Object *array = se::Object::newArray(static_cast<uint32_t>(items.size()));
        if (!array) return false;
        se::Value keep(array, true); // rooted while it is filled
        se::dropReference(array);
        se::Value element;
        bool ok = true;
        for (size_t i = 0; i < items.size(); ++i) {
            const qz::pipeline::InstancedItem &item = items[i];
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
            ok = wrap<qz::pipeline::InstancedItem>(copy, element, Hold::RawOwned) && ok;
            array->setElementAt(static_cast<uint32_t>(i), element);
        }
        out.assignObject(array);
        return ok;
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

constexpr Row kGlobalDSNew = JSB_NEW_ANY(GlobalDSManager);
constexpr Row kGlobalDSRows[] = {
    JSB_METHOD(getLinearSampler, &GlobalDSManager::getLinearSampler),
    JSB_METHOD(getPointSampler, &GlobalDSManager::getPointSampler),
    JSB_METHOD(getDescriptorSetLayout, &GlobalDSManager::getDescriptorSetLayout),
    JSB_METHOD(getGlobalDescriptorSet, &GlobalDSManager::getGlobalDescriptorSet),
    JSB_METHOD_ON(activate, &activateManager),
    JSB_METHOD(bindBuffer, &GlobalDSManager::bindBuffer),
    JSB_METHOD(bindTexture, &GlobalDSManager::bindTexture),
    JSB_METHOD(bindSampler, &GlobalDSManager::bindSampler),
    JSB_METHOD(update, &GlobalDSManager::update),
    JSB_METHOD_ON(getOrCreateDescriptorSet, &descriptorSetFor),
    JSB_METHOD(destroy, &GlobalDSManager::destroy),
    JSB_STATIC(setDescriptorSetLayout, &GlobalDSManager::setDescriptorSetLayout),
};

using Layer = ShadowTransformInfo;
// The layer's light-space box and matrices come from a directional light: without one nothing changes.
void layerMatrices(Layer *layer, const qz::geometry::Frustum &splitFrustum, const qz::scene::DirectionalLight *light,
                   float shadowMapWidth, bool onlyForCulling) {
    if (light) layer->createMatrix(splitFrustum, light, shadowMapWidth, onlyForCulling);
}
constexpr Row kLayerNew = JSB_NEW_EXACT(Layer, uint32_t);
constexpr Row kLayerRows[] = {
    JSB_METHOD(getLevel, &Layer::getLevel),
    JSB_METHOD(getShadowObjects, &Layer::getShadowObjects),
    JSB_METHOD(setShadowObjects, &Layer::setShadowObjects),
    JSB_METHOD(addShadowObject, &Layer::addShadowObject),
    JSB_METHOD(clearShadowObjects, &Layer::clearShadowObjects),
    JSB_METHOD(getShadowCameraFar, &Layer::getShadowCameraFar),
    JSB_METHOD(setShadowCameraFar, &Layer::setShadowCameraFar),
    JSB_VIEW_METHOD(getMatShadowView, &Layer::getMatShadowView),
    JSB_METHOD(setMatShadowView, &Layer::setMatShadowView),
    JSB_VIEW_METHOD(getMatShadowProj, &Layer::getMatShadowProj),
    JSB_METHOD(setMatShadowProj, &Layer::setMatShadowProj),
    JSB_VIEW_METHOD(getMatShadowViewProj, &Layer::getMatShadowViewProj),
    JSB_METHOD(setMatShadowViewProj, &Layer::setMatShadowViewProj),
    // The frustums and the box are read by native code only.
    JSB_METHOD_AS(getValidFrustum, Unconverted, &Layer::getValidFrustum),
    JSB_METHOD_AS(getSplitFrustum, Unconverted, &Layer::getSplitFrustum),
    JSB_METHOD_AS(getLightViewFrustum, Unconverted, &Layer::getLightViewFrustum),
    JSB_METHOD_AS(getCastLightViewBoundingBox, Unconverted, &Layer::getCastLightViewBoundingBox),
    JSB_METHOD_ON(createMatrix, &layerMatrices),
    JSB_METHOD(copyToValidFrustum, &Layer::copyToValidFrustum),
    JSB_METHOD(calculateValidFrustumOrtho, &Layer::calculateValidFrustumOrtho),
    JSB_METHOD(calculateSplitFrustum, &Layer::calculateSplitFrustum),
};

constexpr Row kCascadeNew = JSB_NEW_EXACT(CSMLayerInfo, uint32_t);
constexpr Row kCascadeRows[] = {
    JSB_METHOD(getSplitCameraNear, &CSMLayerInfo::getSplitCameraNear),
    JSB_METHOD(setSplitCameraNear, &CSMLayerInfo::setSplitCameraNear),
    JSB_METHOD(getSplitCameraFar, &CSMLayerInfo::getSplitCameraFar),
    JSB_METHOD(setSplitCameraFar, &CSMLayerInfo::setSplitCameraFar),
    JSB_VIEW_METHOD(getCSMAtlas, &CSMLayerInfo::getCSMAtlas),
};

constexpr Row kCascadesNew = JSB_NEW_ANY(CSMLayers);

// A block's instance bytes belong to the instanced buffer, which grows and frees them: script sees copies.
constexpr Row kItemNew = JSB_NEW_ANY(InstancedItem);
constexpr Row kItemRows[] = {
    JSB_ACCESSOR(capacity, &InstancedItem::capacity),
    JSB_ACCESSOR(vb, &InstancedItem::vb),
    JSB_ACCESSOR_AS(data, ItemBytes, &InstancedItem::data),
    JSB_ACCESSOR(ia, &InstancedItem::ia),
    JSB_ACCESSOR(stride, &InstancedItem::stride),
    JSB_ACCESSOR(shader, &InstancedItem::shader),
    JSB_ACCESSOR(descriptorSet, &InstancedItem::descriptorSet),
    JSB_ACCESSOR(lightingMap, &InstancedItem::lightingMap),
    JSB_ACCESSOR(reflectionProbeCubemap, &InstancedItem::reflectionProbeCubemap),
    JSB_ACCESSOR(reflectionProbePlanarMap, &InstancedItem::reflectionProbePlanarMap),
    JSB_ACCESSOR(reflectionProbeType, &InstancedItem::reflectionProbeType),
    JSB_ACCESSOR(reflectionProbeBlendCubemap, &InstancedItem::reflectionProbeBlendCubemap),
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
constexpr Row kInstancedNew = JSB_NEW_EXACT(InstancedBuffer, const qz::scene::Pass *);
constexpr Row kMergeForms[] = {
    JSB_FORM_ON(0, &mergeWithoutImplant),
    JSB_FORM_ON(1, &mergeInto),
};
constexpr Row kInstancedRows[] = {
    JSB_METHOD(destroy, &InstancedBuffer::destroy),
    JSB_OVERLOADS(merge, kMergeForms),
    JSB_METHOD_ON(uploadBuffers, &uploadInstances),
    JSB_METHOD(clear, &InstancedBuffer::clear),
    JSB_METHOD(setDynamicOffset, &InstancedBuffer::setDynamicOffset),
    JSB_METHOD_AS(getInstances, ItemCopies,
                  static_cast<const std::vector<InstancedItem> &(InstancedBuffer::*)() const>(
                      &InstancedBuffer::getInstances)),
    JSB_VIEW_METHOD(getSortRender, &InstancedBuffer::getSortRender),
    JSB_METHOD(getPass, &InstancedBuffer::getPass),
    JSB_METHOD(setPass, &InstancedBuffer::setPass),
    JSB_METHOD(hasPendingModels, &InstancedBuffer::hasPendingModels),
    JSB_METHOD(dynamicOffsets, &InstancedBuffer::dynamicOffsets),
};

using SceneData = PipelineSceneData;
constexpr Row kSceneDataNew = JSB_NEW_ANY(SceneData);
constexpr Row kSceneDataRows[] = {
    JSB_PROPERTY(isHDR, &SceneData::isHDR, &SceneData::setHDR),
    JSB_PROPERTY(shadingScale, &SceneData::getShadingScale, &SceneData::setShadingScale),
    JSB_VIEW(fog, static_cast<qz::scene::Fog *(SceneData::*)()>(&SceneData::getFog)),
    JSB_VIEW(ambient, &SceneData::getAmbient),
    JSB_VIEW(skybox, &SceneData::getSkybox),
    JSB_VIEW(shadows, static_cast<qz::scene::Shadows *(SceneData::*)()>(&SceneData::getShadows)),
    JSB_VIEW(skin, &SceneData::getSkin),
    JSB_VIEW(postSettings, &SceneData::getPostSettings),
    JSB_VIEW(lightProbes, &SceneData::getLightProbes),
    ::jsb::kit::propertyOn<RememberedList<const qz::scene::Light *>>(
        "validPunctualLights", __LINE__, &::jsb::kit::constant<&validPunctualLights>,
        &::jsb::kit::constant<&setValidPunctualLights>),
    JSB_GETTER(csmSupported, &SceneData::getCSMSupported),
    JSB_PROPERTY(standardSkinModel, &SceneData::getStandardSkinModel, &SceneData::setStandardSkinModel),
    JSB_PROPERTY(skinMaterialModel, &SceneData::getSkinMaterialModel, &SceneData::setSkinMaterialModel),
    JSB_METHOD(activate, &SceneData::activate),
    JSB_METHOD(destroy, &SceneData::destroy),
    JSB_METHOD(updatePipelineSceneData, &SceneData::updatePipelineSceneData),
    JSB_METHOD(setShadowFramebuffer, &SceneData::setShadowFramebuffer),
    JSB_VIEW_METHOD(getOctree, &SceneData::getOctree),
    JSB_METHOD(getOcclusionQueryInputAssembler, &SceneData::getOcclusionQueryInputAssembler),
    JSB_METHOD(getOcclusionQueryPass, &SceneData::getOcclusionQueryPass),
    JSB_METHOD(getOcclusionQueryShader, &SceneData::getOcclusionQueryShader),
    JSB_METHOD(getGeometryRendererMaterials, &SceneData::getGeometryRendererMaterials),
    JSB_METHOD(getGeometryRendererPasses, &SceneData::getGeometryRendererPasses),
    JSB_METHOD(getGeometryRendererShaders, &SceneData::getGeometryRendererShaders),
    JSB_METHOD(getDebugRendererPass, &SceneData::getDebugRendererPass),
    JSB_METHOD(getDebugRendererShader, &SceneData::getDebugRendererShader),
    JSB_METHOD(addRenderObject, &SceneData::addRenderObject),
    JSB_METHOD(clearRenderObjects, &SceneData::clearRenderObjects),
    JSB_METHOD_WITH(addValidPunctualLight, Default, Args<Remembered<const qz::scene::Light *>>,
                    &SceneData::addValidPunctualLight),
    JSB_METHOD(clearValidPunctualLights, &SceneData::clearValidPunctualLights),
    JSB_METHOD(setCSMSupported, &SceneData::setCSMSupported),
};

se::ScriptClass *layerClass() { return jsb::pipelineUnit().classNamed("ShadowTransformInfo"); }

} // namespace

namespace pipeline_classes {
constinit const ClassDef kShadowTransformInfoClassDef =
    classOf<Layer>("ShadowTransformInfo", "ShadowTransformInfo", &kLayerNew, kLayerRows);
constinit const ClassDef kCSMLayerInfoClassDef =
    childOf<CSMLayerInfo>("CSMLayerInfo", &kCascadeNew, kCascadeRows, &layerClass);
constinit const ClassDef kCSMLayersClassDef =
    classOf<CSMLayers>("CSMLayers", "CSMLayers", &kCascadesNew);
constinit const ClassDef kGlobalDSManagerClassDef =
    classOf<GlobalDSManager>("GlobalDSManager", "GlobalDSManager", &kGlobalDSNew, kGlobalDSRows);
constinit const ClassDef kInstancedItemClassDef =
    classOf<InstancedItem>("InstancedItem", "InstancedItem", &kItemNew, kItemRows);
constinit const ClassDef kInstancedBufferClassDef =
    classOf<InstancedBuffer>("InstancedBuffer", "InstancedBuffer", &kInstancedNew, kInstancedRows);
constinit const ClassDef kPipelineSceneDataClassDef =
    classOf<SceneData>("PipelineSceneData", "PipelineSceneData", &kSceneDataNew, kSceneDataRows);
} // namespace pipeline_classes

} // namespace jsb::kit
