/*
 * Carries skin and tone-mapping settings from their stored records to the runtime objects, and the
 * tone-mapping type on into a pipeline macro. The skin is plain data that is read by its users,
 * while a tone-mapping change goes through updatePipeline. That writes the macro whenever a
 * pipeline exists, but signals the root only once the settings are activated.
 */
#include "scene/PostSettings.h"

#include "renderer/core/PipelineRuntime.h"
#include "scene/Light.h"
#include "scene/Root.h"

namespace qz::scene {

void Skin::initialize(const SkinInfo &info) {
    enabled = info.isEnabled();
    blurRadius = info.getBlurRadius();
    sssIntensity = info.getSSSIntensity();
}

void SkinInfo::activate(Skin *resource) { _resource.activate(resource, *this); }

void SkinInfo::setEnabled(bool value) { _resource.writeChanged(_enabled, value, &Skin::enabled); }

void SkinInfo::setBlurRadius(float value) {
    _resource.write(_blurRadius, value, &Skin::blurRadius);
}

void SkinInfo::setSSSIntensity(float value) {
    _resource.write(_sssIntensity, value, &Skin::sssIntensity);
}

void PostSettings::initialize(const PostSettingsInfo &info) {
    // Until activate sets this again, a type change writes the macro without signalling the root.
    _activated = false;
    _toneMappingType = info.getToneMappingType();
}

void PostSettings::activate() {
    _activated = true;
    updatePipeline();
}

void PostSettings::setToneMappingType(int32_t type) {
    _toneMappingType = type;
    updatePipeline();
}

void PostSettings::updatePipeline() {
    render::PipelineRuntime *pipeline = rootPipeline();
    // The macro lives in the active pipeline; without one there is nothing to write.
    if (pipeline == nullptr) return;
    pipeline->setMacroInt("QZ_TONE_MAPPING_TYPE", _toneMappingType);
    if (_activated) Root::getInstance()->onGlobalPipelineStateChanged();
}

void PostSettingsInfo::activate(PostSettings *resource) {
    _resource.activate(resource, *this);
    // This comes last because PostSettings::initialize clears the activated flag.
    if (resource) resource->activate();
}

void PostSettingsInfo::setToneMappingType(int32_t type) {
    _resource.write(_toneMappingType, type, &PostSettings::setToneMappingType);
}

} // namespace qz::scene
