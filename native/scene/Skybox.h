#pragma once

// The sky box and the environment lighting: the record scripts fill (one per scene) and the runtime object the
// pipeline scene data owns. The runtime object draws the environment cube map on a box behind the scene, binds the
// environment map (global binding 5) and the diffuse irradiance map (binding 7) into the pipeline's global
// descriptor set and writes the four image-based-lighting macros. Every map exists for HDR and for LDR rendering;
// the pipeline scene data's HDR flag picks the member at each use.

#include <cstdint>
#include <string>

#include "assets/MaterialProperty.h"
#include "base/RefCounted.h"
#include "scene/SettingsAttachment.h"

namespace qz {
class Material;
class Mesh;
class TextureCube;
namespace pipeline {
class GlobalDSManager;
} // namespace pipeline
} // namespace qz

namespace qz::scene {

class Model;
class SkyboxInfo;

// The HDR member when the active pipeline renders in HDR (or there is no pipeline), else the LDR member.
TextureCube *pickHdrOrLdrMap(TextureCube *hdr, TextureCube *ldr);

class Skybox final : public Attachable<Skybox> {
public:
    static constexpr uint32_t ENVIRONMENT_BINDING = 5;
    static constexpr uint32_t DIFFUSE_BINDING = 7;

    Skybox();
    ~Skybox();
    Skybox(const Skybox &) = delete;
    Skybox &operator=(const Skybox &) = delete;

    // Takes the record's flags (not its maps) and clears the activated flag.
    void initialize(const SkyboxInfo &info);
    // Takes the pipeline's global set and the default cube map, makes the sky model and material once (and the
    // box while enabled), falls back to the default cube map for missing maps, binds and writes the macros.
    void activate();
    // Refreshes the sky material from the current environment map and writes the macros that changed; the root
    // hears of a change once the object is activated.
    void updatePipeline();
    // Binds the current reflection or environment map at binding 5 and the diffuse map at 7 (the default cube map
    // where missing); nothing before the first activation.
    void updateGlobalBinding();

    bool isEnabled() const { return _enabled; }
    void setEnabled(bool value);
    bool isUseIBL() const { return _useIBL; }
    void setUseIBL(bool value);
    bool isUseHDR() const { return _useHDR; }
    void setUseHDR(bool value);
    bool isUseDiffuseMap() const { return _useDiffuseMap; }
    // Stores the flag and drops both diffuse maps.
    void setUseDiffuseMap(bool value);
    bool isActivated() const { return _activated; }

    TextureCube *getEnvmap() const;
    void setEnvmap(TextureCube *map);
    void setEnvMaps(TextureCube *hdr, TextureCube *ldr);
    TextureCube *getDiffuseMap() const;
    void setDiffuseMap(TextureCube *map);
    void setDiffuseMaps(TextureCube *hdr, TextureCube *ldr);
    TextureCube *getReflectionMap() const;
    void setReflectionMaps(TextureCube *hdr, TextureCube *ldr);

    bool isRGBE() const;
    // Whether the current reflection map, or else the current environment map, carries baked convolution mipmaps.
    bool isUsingConvolutionMap() const;

    // The material the sky material is made over at the first activation.
    void setSkyboxMaterial(Material *material);
    Material *getEditableMaterial() const;
    // The sky material used for drawing (null before the first activation).
    Material *getSkyboxMaterial() const;
    void setRotationAngle(float angle) { _rotationAngle = angle; }
    float getRotationAngle() const { return _rotationAngle; }
    Model *getModel() const;

private:
    friend class SkyboxInfo;

    void envmapsChanged();
    void mapsChanged();

    IntrusivePtr<TextureCube> _envmapLDR;
    IntrusivePtr<TextureCube> _envmapHDR;
    IntrusivePtr<TextureCube> _diffuseMapLDR;
    IntrusivePtr<TextureCube> _diffuseMapHDR;
    IntrusivePtr<TextureCube> _reflectionMapHDR;
    IntrusivePtr<TextureCube> _reflectionMapLDR;
    pipeline::GlobalDSManager *_globalDescriptorSet{nullptr};
    IntrusivePtr<Model> _model;
    IntrusivePtr<Mesh> _mesh;
    IntrusivePtr<Material> _material;
    IntrusivePtr<TextureCube> _defaultEnvmap;
    bool _enabled{false};
    bool _useIBL{false};
    bool _useHDR{true};
    bool _useDiffuseMap{false};
    bool _activated{false};
    IntrusivePtr<Material> _editableMaterial;
    float _rotationAngle{0.0F};
};

class SkyboxInfo final : public RefCounted {
public:
    SkyboxInfo();
    ~SkyboxInfo() override;

    // Attaches the record (null detaches) and copies it into the runtime object, activating it at the end. The
    // pipeline's HDR flag takes the record's in either case.
    void activate(Skybox *resource);

    bool isEnabled() const { return _enabled; }
    void setEnabled(bool value);
    bool getUseHDR() const { return _useHDR; }
    void setUseHDR(bool value);
    bool isUseIBL() const { return _envLightingType != 0; }
    // Passes the flag on to the attached runtime object only.
    void setUseIBL(bool value);
    bool isApplyDiffuseMap() const { return _envLightingType == 2; }
    void setApplyDiffuseMap(bool value);
    // 0 hemisphere lighting only; 1 image-based lighting from the environment map; 2 with the diffuse map too.
    int32_t getEnvLightingType() const { return _envLightingType; }
    // A type that needs an environment map falls back to 0, with warning 15001, while the record has none.
    void setEnvLightingType(int32_t type);

    TextureCube *getEnvmap() const;
    void setEnvmap(TextureCube *map);
    TextureCube *getDiffuseMap() const;
    void setDiffuseMap(TextureCube *map);
    TextureCube *getReflectionMap() const;
    void setReflectionMap(TextureCube *map);
    Material *getSkyboxMaterial() const;
    void setSkyboxMaterial(Material *material);
    float getRotationAngle() const { return _rotationAngle; }
    void setRotationAngle(float angle);
    // Sets the property on the attached runtime object's sky material (pass index -1: every pass) and updates its
    // passes; only while that object is enabled and has its material.
    void setMaterialProperty(const std::string &name, const MaterialPropertyVariant &value, int32_t passIdx = -1);
    // Gives the attached runtime object the record's maps and then `map` as its current environment map; the
    // record keeps its own maps.
    void updateEnvMap(TextureCube *map);

    Skybox *getResource() const { return _resource.get(); }
    void setResource(Skybox *skybox) { _resource.set(skybox); }

    // Plain field access, passing nothing on.
#define QZ_SKYBOX_MAPS(X) X(EnvmapHDR, envmapHDR) X(EnvmapLDR, envmapLDR) X(DiffuseMapHDR, diffuseMapHDR) \
    X(DiffuseMapLDR, diffuseMapLDR) X(ReflectionHDR, reflectionHDR) X(ReflectionLDR, reflectionLDR)
#define QZ_SKYBOX_MAP_ACCESSORS_(Name, field) \
    TextureCube *get##Name() const;           \
    void store##Name(TextureCube *map);
    QZ_SKYBOX_MAPS(QZ_SKYBOX_MAP_ACCESSORS_)
#undef QZ_SKYBOX_MAP_ACCESSORS_
    Material *getEditableMaterial() const;
    void storeEditableMaterial(Material *material);
    void storeEnabled(bool value) { _enabled = value; }
    void storeUseHDR(bool value) { _useHDR = value; }
    void storeEnvLightingType(int32_t type) { _envLightingType = type; }
    void storeRotationAngle(float angle) { _rotationAngle = angle; }

private:
    friend class Skybox;

    // The runtime object stops using its diffuse maps and image-based lighting.
    void resourceWithoutIBL();
    void giveMapsToResource();

#define QZ_SKYBOX_MAP_FIELD_(Name, field) IntrusivePtr<TextureCube> _##field;
    QZ_SKYBOX_MAPS(QZ_SKYBOX_MAP_FIELD_)
#undef QZ_SKYBOX_MAP_FIELD_
    bool _enabled{false};
    bool _useHDR{true};
    int32_t _envLightingType{0};
    IntrusivePtr<Material> _editableMaterial;
    float _rotationAngle{0.0F};
    Attachment<Skybox> _resource; // owned by the pipeline scene data, or by a script object
};

} // namespace qz::scene
