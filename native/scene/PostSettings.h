#pragma once

// Skin (subsurface scattering) and post-processing settings: the scene's records and the pipeline's runtime
// objects. The skin has no macro; the tone-mapping type is written as "QZ_TONE_MAPPING_TYPE".

#include <cstdint>

#include "base/RefCounted.h"
#include "scene/SettingsAttachment.h"

namespace qz::scene {

class SkinInfo;
class PostSettingsInfo;

class Skin final : public Attachable<Skin> {
public:
    void initialize(const SkinInfo &info);

    bool enabled{true};
    float blurRadius{0.01F};
    float sssIntensity{3.0F};
};

class SkinInfo final : public RefCounted {
public:
    void activate(Skin *resource);

    bool isEnabled() const { return _enabled; }
    void setEnabled(bool value);
    float getBlurRadius() const { return _blurRadius; }
    void setBlurRadius(float value);
    float getSSSIntensity() const { return _sssIntensity; }
    void setSSSIntensity(float value);
    Skin *getResource() const { return _resource.get(); }
    void setResource(Skin *skin) { _resource.set(skin); }
    // Stores that pass nothing on to the attached skin.
    void storeEnabled(bool value) { _enabled = value; }
    void storeBlurRadius(float value) { _blurRadius = value; }
    void storeSSSIntensity(float value) { _sssIntensity = value; }

private:
    bool _enabled{true};
    Attachment<Skin> _resource; // owned by the pipeline scene data, or by a script object
    float _blurRadius{0.01F};
    float _sssIntensity{3.0F};
};

class PostSettings final : public Attachable<PostSettings> {
public:
    void initialize(const PostSettingsInfo &info);
    void activate();

    int32_t getToneMappingType() const { return _toneMappingType; }
    void setToneMappingType(int32_t type);
    bool isActivated() const { return _activated; }
    void setActivated(bool value) { _activated = value; }

private:
    void updatePipeline();

    bool _activated{false};
    int32_t _toneMappingType{0};
};

class PostSettingsInfo final : public RefCounted {
public:
    void activate(PostSettings *resource);

    int32_t getToneMappingType() const { return _toneMappingType; }
    void setToneMappingType(int32_t type);
    PostSettings *getResource() const { return _resource.get(); }
    void setResource(PostSettings *post) { _resource.set(post); }
    // A store that passes nothing on to the attached settings.
    void storeToneMappingType(int32_t type) { _toneMappingType = type; }

private:
    Attachment<PostSettings> _resource; // owned by the pipeline scene data, or by a script object
    int32_t _toneMappingType{0};
};

} // namespace qz::scene
