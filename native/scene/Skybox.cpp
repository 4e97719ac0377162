/*
 * Keeps a scene's sky box and environment lighting in step with its settings record. The record
 * holds the chosen values and passes changes on to an attached runtime object, whose map setters
 * rebind the cube maps in the global descriptor set and then refresh the sky material and the
 * lighting macros. Both sides hold maps in HDR and LDR pairs, and the HDR flag in the pipeline's
 * scene settings decides which slot is current, so that flag has to be set before the current map
 * is read or written. The root hears of changed macros only once activation is complete.
 */
#include "scene/Skybox.h"

#include <variant>

#include "3d/misc/Primitive.h"
#include "assets/BuiltinResMgr.h"
#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "assets/TextureCube.h"
#include "core/platform/Debug.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/core/SceneSettings.h"
#include "renderer/gfx-device/Device.h"
#include "scene/Ambient.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/MaterialInstance.h"
#include "scene/Model.h"
#include "scene/Pass.h"
#include "scene/Root.h"
#include "scene/SubModel.h"

namespace qz::scene {

namespace {

constexpr const char *kSkyboxEffect = "pipeline/skybox";

// The flag belongs to the scene settings, not to one sky box; without scene settings the call does
// nothing.
void setHDR(bool value) {
    if (render::SceneSettings *data = rootSceneSettings()) data->setHDR(value);
}

// Either map may be the only reference to a map held in the pair already: both are taken before either is
// replaced.
void assignPair(IntrusivePtr<TextureCube> &hdrSlot, IntrusivePtr<TextureCube> &ldrSlot, TextureCube *hdr,
                TextureCube *ldr) {
    IntrusivePtr<TextureCube> keepHdr(hdr);
    IntrusivePtr<TextureCube> keepLdr(ldr);
    hdrSlot = keepHdr;
    ldrSlot = keepLdr;
}

// Null without the built-in manager, or when the asset is missing or no cube map, so users of the
// result check it.
TextureCube *defaultCubeMap() {
    BuiltinResMgr *builtins = BuiltinResMgr::getInstance();
    return builtins ? dynamic_cast<TextureCube *>(builtins->getAsset("default-cube-texture")) : nullptr;
}

// Writes the value when the record lacks it or holds a different value of the same kind.
template <typename T>
bool writeMacro(render::PipelineRuntime *pipeline, const char *name, T value) {
    const MacroRecord &macros = pipeline->getMacros();
    auto it = macros.find(name);
    if (it != macros.end()) {
        const T *held = std::get_if<T>(&it->second);
        // A value of another kind is left alone: if a bool is held under a name written here as an
        // integer, get_if gives null and false is returned.
        if (held == nullptr || *held == value) return false;
    }
    if constexpr (std::is_same_v<T, bool>) {
        pipeline->setMacroBool(name, value);
    } else {
        pipeline->setMacroInt(name, value);
    }
    return true;
}

// `cube` must not be null. Without a device the sampler is left as it was and the texture is still
// bound; the caller runs update() on the set afterwards.
void bindCube(pipeline::GlobalDSManager *manager, gfx::Device *device, uint32_t binding, TextureCube *cube) {
    if (device != nullptr) manager->bindSampler(binding, device->getSampler(cube->getSamplerInfo()));
    manager->bindTexture(binding, cube->getGFXTexture());
}

} // namespace

TextureCube *pickHdrOrLdrMap(TextureCube *hdr, TextureCube *ldr) { return isHDRMode() ? hdr : ldr; }

// ---- Skybox ----

Skybox::Skybox() = default;

// Defined here, where Model, Mesh, Material and TextureCube are complete types; the header only
// declares them.
Skybox::~Skybox() = default;

void Skybox::initialize(const SkyboxInfo &info) {
    _activated = false;
    _enabled = info._enabled;
    // Type 0 gives neither flag, 1 gives image-based lighting alone, 2 gives both.
    _useIBL = info._envLightingType != 0;
    _useDiffuseMap = info._envLightingType == 2;
    _useHDR = info._useHDR;
}

// May run again, as setEnabled(true) does: model, material and box are kept once made, while the
// bindings and macros are refreshed.
void Skybox::activate() {
    render::PipelineRuntime *runtime = rootPipeline();
    _globalDescriptorSet = runtime ? runtime->getGlobalDSManager() : nullptr;
    _defaultEnvmap = defaultCubeMap();
    if (!_model) {
        _model = new Model();
        _model->initialize();
    }
    TextureCube *envmap = getEnvmap() != nullptr ? getEnvmap() : _defaultEnvmap.get();
    const bool rgbe = envmap != nullptr && envmap->isRGBE;
    // Made once. A material set through setSkyboxMaterial after this is stored but does not
    // replace the one made here.
    if (!_material) {
        IntrusivePtr<Material> parent = _editableMaterial ? _editableMaterial : IntrusivePtr<Material>(new Material());
        IMaterialInfo info;
        info.effectName = kSkyboxEffect;
        info.defines = MacroRecord{{"USE_RGBE_CUBEMAP", rgbe}};
        parent->initialize(info);
        _material = new MaterialInstance(IMaterialInstanceInfo{parent.get(), 0});
    }
    // A disabled sky gets no box; setEnabled(true) comes back through here and makes it then.
    if (_enabled) {
        const bool madeMesh = !_mesh;
        if (madeMesh) {
            primitive::BoxOptions box;
            box.width = 2.0F;
            box.height = 2.0F;
            box.length = 2.0F;
            _mesh = MeshUtils::createMesh(primitive::makeBox(box));
            _mesh->initialize();
        }
        const auto &subMeshes = _mesh->getRenderingSubMeshes();
        // Sub-model 0 is set up for a new box or for a model that has none, not again at each
        // activation.
        if ((madeMesh || _model->getSubModels().empty()) && !subMeshes.empty()) {
            _model->initSubModel(0, subMeshes[0].get(), _material.get());
        }
    }
    // Fills the current mode's slot only; the other mode's slot may stay null.
    if (getEnvmap() == nullptr) setEnvmap(_defaultEnvmap.get());
    if (getDiffuseMap() == nullptr) {
        hdrOrLdr(_diffuseMapHDR, _diffuseMapLDR) = _defaultEnvmap;
        mapsChanged();
    }
    // Needed even after the fallbacks above: when both maps were present, neither branch ran and
    // nothing has been bound yet.
    updateGlobalBinding();
    updatePipeline();
    // Set last, so the macro writes of a first activation send the root no notice. A later
    // setEnabled(true) finds it still set, and its changes are announced.
    _activated = true;
}

// The material part runs only while enabled; the macros are written either way, since the lighting
// does not depend on the box being drawn.
void Skybox::updatePipeline() {
    TextureCube *envmap = getEnvmap();
    const bool rgbe = envmap != nullptr && envmap->isRGBE;
    if (_enabled && _material) {
        TextureBase *sky = envmap != nullptr ? envmap : _defaultEnvmap.get();
        _material->setProperty("environmentMap", MaterialPropertyVariant{MaterialProperty{IntrusivePtr<TextureBase>(sky)}});
        _material->recompileShaders(MacroRecord{{"USE_RGBE_CUBEMAP", rgbe}});
        if (_model) {
            _model->setSubModelMaterial(0, _material.get());
            // SubModel::update also updates the descriptor sets if some set was bound anew since
            // its last run.
            for (const auto &subModel : _model->getSubModels()) {
                if (subModel) subModel->update();
            }
        }
    }

    // 0 is off, 1 a plain map, 2 an RGBE map. With lighting on, an RGBE environment map, the
    // diffuse flag set and a diffuse map present, both macros are 2; take the diffuse map away and
    // they are 2 and 0.
    const int32_t ibl = !_useIBL ? 0 : (rgbe ? 2 : 1);
    const int32_t diffuse = _useIBL && _useDiffuseMap && getDiffuseMap() != nullptr ? ibl : 0;
    render::PipelineRuntime *pipeline = rootPipeline();
    // The macros live in the active pipeline; without one there is nothing to write.
    if (pipeline == nullptr) return;
    bool changed = writeMacro(pipeline, "QZ_USE_IBL", ibl);
    // writeMacro stands left of `||` on purpose: with `changed` first, a change in one macro would
    // short-circuit and leave the later ones unwritten.
    changed = writeMacro(pipeline, "QZ_USE_DIFFUSEMAP", diffuse) || changed;
    changed = writeMacro(pipeline, "QZ_USE_HDR", _useHDR) || changed;
    changed = writeMacro(pipeline, "QZ_IBL_CONVOLUTED", isUsingConvolutionMap()) || changed;
    // Handed over a second time because the call above came before the macros were written.
    if (_enabled && _model && _material) _model->setSubModelMaterial(0, _material.get());
    // One notice covers all four macros, and none is sent when every value stayed the same.
    if (changed && _activated) Root::getInstance()->onGlobalPipelineStateChanged();
}

void Skybox::updateGlobalBinding() {
    render::PipelineRuntime *runtime = rootPipeline();
    // The manager was taken from the pipeline active at activation; once that pipeline is gone it is not used.
    if (_globalDescriptorSet == nullptr || runtime == nullptr || runtime->getGlobalDSManager() != _globalDescriptorSet) {
        return;
    }
    gfx::Device *device = runtime->getDevice();
    // The reflection map wins over the environment map, so a stale reflection map would hide a new
    // environment map.
    TextureCube *environment = getReflectionMap();
    if (environment == nullptr) environment = getEnvmap();
    if (environment == nullptr) environment = _defaultEnvmap.get();
    if (environment != nullptr) bindCube(_globalDescriptorSet, device, ENVIRONMENT_BINDING, environment);
    TextureCube *diffuse = getDiffuseMap() != nullptr ? getDiffuseMap() : _defaultEnvmap.get();
    if (diffuse != nullptr) bindCube(_globalDescriptorSet, device, DIFFUSE_BINDING, diffuse);
    _globalDescriptorSet->update();
}

void Skybox::envmapsChanged() {
    TextureCube *envmap = getEnvmap();
    if (envmap != nullptr) {
        if (render::SceneSettings *data = rootSceneSettings()) {
            // Set before the maps are rebound. The count is narrowed to 8 bits, which is ample: a
            // full chain for 1024-texel faces has 11 levels. Without a map the former count stays.
            data->getAmbient()->setMipmapCount(static_cast<uint8_t>(envmap->mipmapLevel()));
        }
    }
    mapsChanged();
}

// Binding comes first because updatePipeline may notify the root, which should then find the new
// maps in the set.
void Skybox::mapsChanged() {
    updateGlobalBinding();
    updatePipeline();
}

// Switching on needs activate, as the box may not exist yet; switching off leaves the model in
// place and only rewrites the macros.
void Skybox::setEnabled(bool value) {
    _enabled = value;
    if (value) {
        activate();
    } else {
        updatePipeline();
    }
}

void Skybox::setUseIBL(bool value) {
    _useIBL = value;
    updatePipeline();
}

void Skybox::setUseHDR(bool value) {
    // The shared flag goes first: setEnvMaps gets the same two maps back, but its refresh then
    // picks the one of the new mode.
    setHDR(value);
    _useHDR = value;
    setEnvMaps(_envmapHDR.get(), _envmapLDR.get());
}

// The maps are dropped for true as well as false, so a caller hands over diffuse maps after this
// call, not before.
void Skybox::setUseDiffuseMap(bool value) {
    _useDiffuseMap = value;
    _diffuseMapHDR = nullptr;
    _diffuseMapLDR = nullptr;
    mapsChanged();
}

TextureCube *Skybox::getEnvmap() const { return pickHdrOrLdrMap(_envmapHDR.get(), _envmapLDR.get()); }

// Replaces the current mode's map only; setEnvMaps replaces both.
void Skybox::setEnvmap(TextureCube *map) {
    hdrOrLdr(_envmapHDR, _envmapLDR) = map;
    envmapsChanged();
}

void Skybox::setEnvMaps(TextureCube *hdr, TextureCube *ldr) {
    assignPair(_envmapHDR, _envmapLDR, hdr, ldr);
    envmapsChanged();
}

TextureCube *Skybox::getDiffuseMap() const { return pickHdrOrLdrMap(_diffuseMapHDR.get(), _diffuseMapLDR.get()); }

void Skybox::setDiffuseMap(TextureCube *map) {
    hdrOrLdr(_diffuseMapHDR, _diffuseMapLDR) = map;
    mapsChanged();
}

void Skybox::setDiffuseMaps(TextureCube *hdr, TextureCube *ldr) {
    assignPair(_diffuseMapHDR, _diffuseMapLDR, hdr, ldr);
    mapsChanged();
}

TextureCube *Skybox::getReflectionMap() const {
    return pickHdrOrLdrMap(_reflectionMapHDR.get(), _reflectionMapLDR.get());
}

void Skybox::setReflectionMaps(TextureCube *hdr, TextureCube *ldr) {
    assignPair(_reflectionMapHDR, _reflectionMapLDR, hdr, ldr);
    mapsChanged();
}

bool Skybox::isRGBE() const {
    TextureCube *envmap = getEnvmap();
    return envmap != nullptr && envmap->isRGBE;
}

// Looks at the maps in the order updateGlobalBinding does, so the macro describes the map at
// binding 5; when only the default map is left to bind, the answer is false.
bool Skybox::isUsingConvolutionMap() const {
    TextureCube *map = getReflectionMap();
    if (map == nullptr) map = getEnvmap();
    return map != nullptr && map->isUsingOfflineMipmaps();
}

void Skybox::setSkyboxMaterial(Material *material) { _editableMaterial = material; }

Material *Skybox::getEditableMaterial() const { return _editableMaterial.get(); }

Material *Skybox::getSkyboxMaterial() const { return _material.get(); }

Model *Skybox::getModel() const { return _model.get(); }

// ---- SkyboxInfo ----

SkyboxInfo::SkyboxInfo() = default;

SkyboxInfo::~SkyboxInfo() = default;

// Expands once per entry of the header's list: EnvmapHDR yields getEnvmapHDR and storeEnvmapHDR
// over _envmapHDR. The same list declares the fields, so a map added there gets all three.
#define QZ_SKYBOX_MAP_ACCESSORS_(Name, field)                                        \
    TextureCube *SkyboxInfo::get##Name() const { return _##field.get(); }            \
    void SkyboxInfo::store##Name(TextureCube *map) { _##field = map; }
QZ_SKYBOX_MAPS(QZ_SKYBOX_MAP_ACCESSORS_)
#undef QZ_SKYBOX_MAP_ACCESSORS_

Material *SkyboxInfo::getEditableMaterial() const { return _editableMaterial.get(); }

void SkyboxInfo::storeEditableMaterial(Material *material) { _editableMaterial = material; }

void SkyboxInfo::activate(Skybox *resource) {
    _resource.set(resource);
    setHDR(_useHDR);
    if (resource == nullptr) return;
    // Holds back the root's notices while the setters below write macros one after another.
    resource->_activated = false;
    resource->_enabled = _enabled;
    resource->_useIBL = _envLightingType != 0;
    resource->_useDiffuseMap = _envLightingType == 2;
    resource->_useHDR = _useHDR;
    // Has to precede giveMapsToResource, since it reaches setUseDiffuseMap, which drops the
    // runtime object's diffuse maps. It may also correct the flags just copied: type 2 without a
    // current environment map becomes 0 and both flags are cleared.
    setEnvLightingType(_envLightingType);
    giveMapsToResource();
    resource->_editableMaterial = _editableMaterial;
    resource->_rotationAngle = _rotationAngle;
    resource->activate();
}

// Needs an attached object. Both members of each pair are passed, so a later change of HDR mode
// finds its map there.
void SkyboxInfo::giveMapsToResource() {
    _resource->setEnvMaps(_envmapHDR.get(), _envmapLDR.get());
    _resource->setDiffuseMaps(_diffuseMapHDR.get(), _diffuseMapLDR.get());
    _resource->setReflectionMaps(_reflectionHDR.get(), _reflectionLDR.get());
}

void SkyboxInfo::resourceWithoutIBL() {
    if (!_resource) return;
    _resource->setUseIBL(false);
    _resource->setUseDiffuseMap(false);
}

void SkyboxInfo::setEnabled(bool value) {
    _resource.write(_enabled, value, &Skybox::setEnabled);
}

void SkyboxInfo::setUseIBL(bool value) {
    if (_resource) _resource->setUseIBL(value);
}

void SkyboxInfo::setApplyDiffuseMap(bool value) {
    if (_resource) _resource->setUseDiffuseMap(value);
}

void SkyboxInfo::setEnvLightingType(int32_t type) {
    // Only the current mode's map counts: a record with just an LDR map has none while rendering
    // in HDR.
    if (getEnvmap() == nullptr && type != 0) {
        resourceWithoutIBL();
        _envLightingType = 0;
        debug::warnById(15001);
        return;
    }
    switch (type) {
    case 0:
        resourceWithoutIBL();
        break;
    case 1:
    case 2:
        if (_resource) _resource->setUseIBL(true);
        setApplyDiffuseMap(type == 2);
        break;
    default:
        break;
    }
    _envLightingType = type;
}

TextureCube *SkyboxInfo::getEnvmap() const { return pickHdrOrLdrMap(_envmapHDR.get(), _envmapLDR.get()); }

void SkyboxInfo::setEnvmap(TextureCube *map) {
    // Holds the map through the calls below, which clear or replace slots that may have the only
    // reference to it.
    IntrusivePtr<TextureCube> keep(map);
    hdrOrLdr(_envmapHDR, _envmapLDR) = keep;
    // A reflection map made for the former environment map would take precedence over the new one
    // at binding 5.
    hdrOrLdr(_reflectionHDR, _reflectionLDR) = nullptr;
    if (!keep) {
        hdrOrLdr(_diffuseMapHDR, _diffuseMapLDR) = nullptr;
        if (_resource) {
            _resource->setUseDiffuseMap(false);
            _resource->setUseIBL(false);
        }
        // Type 0 passes without a warning of its own, hence the explicit one below.
        setEnvLightingType(0);
        debug::warnById(15001);
    }
    if (!_resource) return;
    giveMapsToResource();
    _resource->setUseDiffuseMap(_envLightingType == 2);
    _resource->setEnvmap(keep.get());
}

TextureCube *SkyboxInfo::getDiffuseMap() const { return pickHdrOrLdrMap(_diffuseMapHDR.get(), _diffuseMapLDR.get()); }

// Stores into the current mode's slot, then passes the whole pair so the runtime object matches
// the record in both modes.
void SkyboxInfo::setDiffuseMap(TextureCube *map) {
    hdrOrLdr(_diffuseMapHDR, _diffuseMapLDR) = map;
    if (_resource) _resource->setDiffuseMaps(_diffuseMapHDR.get(), _diffuseMapLDR.get());
}

TextureCube *SkyboxInfo::getReflectionMap() const { return pickHdrOrLdrMap(_reflectionHDR.get(), _reflectionLDR.get()); }

void SkyboxInfo::setReflectionMap(TextureCube *map) {
    hdrOrLdr(_reflectionHDR, _reflectionLDR) = map;
    if (_resource) _resource->setReflectionMaps(_reflectionHDR.get(), _reflectionLDR.get());
}

void SkyboxInfo::setUseHDR(bool value) {
    // Must come first: the runtime object's getters below pick their map by this flag.
    setHDR(value);
    _useHDR = value;
    if (_resource) {
        // The runtime object's maps of the new mode become the record's.
        IntrusivePtr<TextureCube> envmap(_resource->getEnvmap());
        setEnvmap(envmap.get());
        IntrusivePtr<TextureCube> diffuse(_resource->getDiffuseMap());
        setDiffuseMap(diffuse.get());
        IntrusivePtr<TextureCube> reflection(_resource->getReflectionMap());
        setReflectionMap(reflection.get());
        // Type 2 needs a diffuse map in the new mode; without one the record steps down to 1 and
        // keeps its image-based lighting.
        if (_envLightingType == 2) {
            TextureCube *own = getDiffuseMap();
            if (own == nullptr) {
                _envLightingType = 1;
                debug::warnById(15000);
            } else if (own->isDefault()) {
                debug::warnById(15002);
            }
        }
        setHDR(_useHDR);
        // The runtime object's own flag changes only here, so QZ_USE_HDR keeps its former value
        // during the setters above.
        _resource->setUseHDR(_useHDR);
    }
}

// This is the record's editable material; Skybox::getSkyboxMaterial returns the instance made over
// it for drawing.
Material *SkyboxInfo::getSkyboxMaterial() const { return _editableMaterial.get(); }

void SkyboxInfo::setSkyboxMaterial(Material *material) {
    _resource.write(_editableMaterial, material, &Skybox::setSkyboxMaterial);
}

void SkyboxInfo::setRotationAngle(float angle) {
    _resource.write(_rotationAngle, angle, &Skybox::setRotationAngle);
}

void SkyboxInfo::setMaterialProperty(const std::string &name, const MaterialPropertyVariant &value, int32_t passIdx) {
    // Otherwise the value is dropped, not stored for later.
    if (!_resource || !_resource->_enabled || !_resource->_material) return;
    Material *material = _resource->_material.get();
    // The default index -1 becomes 4294967295 as an unsigned number, which stands for all passes.
    material->setProperty(name, value, static_cast<uint32_t>(passIdx));
    if (const auto &passes = material->getPasses()) {
        for (const auto &pass : *passes) pass->update();
    }
}

void SkyboxInfo::updateEnvMap(TextureCube *map) {
    // The runtime object may hold the only reference, and giveMapsToResource replaces its slots
    // before the map is set again.
    IntrusivePtr<TextureCube> keep(map);
    if (!keep) {
        if (_resource) {
            _resource->setUseDiffuseMap(false);
            _resource->setUseIBL(false);
        }
        // The record's lighting type does change for a null map, though its maps stay.
        setEnvLightingType(0);
    }
    if (!_resource) return;
    giveMapsToResource();
    // Comes after the record's maps so that it overrides the current mode's slot; the next
    // giveMapsToResource puts the record's map back.
    _resource->setEnvmap(keep.get());
}

} // namespace qz::scene
