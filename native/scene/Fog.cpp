/*
 * Carries fog settings from the scene record to the runtime object and on into two shader defines.
 * FogInfo keeps the configured type while fog is off, whereas Fog replaces its own type with NONE,
 * so re-enabling has to push the type again. Until _activated is set, the defines are written
 * without telling the root.
 */
#include "scene/Fog.h"

#include <variant>

#include "renderer/core/PipelineRuntime.h"
#include "scene/Light.h"
#include "scene/Root.h"

namespace qz::scene {

namespace {

// A missing macro or one of another type counts as different, so it gets written.
bool holdsInt(const MacroRecord &macros, const char *name, int32_t value) {
    auto it = macros.find(name);
    if (it == macros.end()) return false;
    const auto *held = std::get_if<int32_t>(&it->second);
    return held && *held == value;
}

} // namespace

void Fog::initialize(const FogInfo &info) {
    // Only the fields are filled here; the defines wait for activate.
    _activated = false;
    setFogColor(info._fogColor);
    _enabled = info._enabled;
    _accurate = info._accurate;
    _type = info._enabled ? info._type : NONE;
#define QZ_FOG_FLOAT_TAKE_(Name, field, initial) field = info._##field;
    QZ_FOG_FLOATS(QZ_FOG_FLOAT_TAKE_)
#undef QZ_FOG_FLOAT_TAKE_
}

void Fog::activate() {
    // On a fog not yet activated, writing before the flag is set keeps this first write from
    // notifying the root.
    updatePipeline();
    _activated = true;
}

void Fog::updatePipeline() {
    render::PipelineRuntime *pipeline = rootPipeline();
    // The macros live in the active pipeline; without one there is nothing to write.
    if (pipeline == nullptr) return;
    const int32_t value = _enabled ? _type : NONE;
    const int32_t accurate = _accurate ? 1 : 0;
    const MacroRecord &macros = pipeline->getMacros();
    if (holdsInt(macros, "QZ_USE_FOG", value) && holdsInt(macros, "QZ_USE_ACCURATE_FOG", accurate)) return;
    pipeline->setMacroInt("QZ_USE_FOG", value);
    pipeline->setMacroInt("QZ_USE_ACCURATE_FOG", accurate);
    if (_activated) Root::getInstance()->onGlobalPipelineStateChanged();
}

void Fog::setEnabled(bool value) {
    _enabled = value;
    if (!value) {
        _type = NONE;
        updatePipeline();
    } else {
        // The type is still NONE after an earlier disable, so fog shows only once setType supplies
        // another.
        updatePipeline();
        _activated = true;
    }
}

void Fog::setAccurate(bool value) {
    _accurate = value;
    updatePipeline();
}

void Fog::setType(int32_t type) {
    _type = _enabled ? type : NONE;
    if (_enabled) updatePipeline();
}

void Fog::setFogColor(const Color &color) {
    _fogColor = color;
    const float r = static_cast<float>(color.r) / 255.0F;
    const float g = static_cast<float>(color.g) / 255.0F;
    const float b = static_cast<float>(color.b) / 255.0F;
    // Squaring approximates the step from sRGB to linear: 200 / 255 is 0.784 and becomes 0.615.
    // The fourth component is left alone.
    _colorArray.x = r * r;
    _colorArray.y = g * g;
    _colorArray.z = b * b;
}

void FogInfo::activate(Fog *resource) {
    _resource.activate(resource, *this);
    if (resource) resource->activate();
}

void FogInfo::setEnabled(bool value) {
    if (value == _enabled) return;
    _enabled = value;
    if (!_resource) return;
    _resource->setEnabledDirect(value);
    if (!value) {
        _resource->setTypeDirect(Fog::NONE);
        _resource->updatePipeline();
    } else {
        // The first pass writes the fog's current type, NONE after a disable; the second, with
        // _activated now true, writes the recorded type and notifies the root if a define changed.
        _resource->updatePipeline();
        _resource->setActivated(true);
        _resource->setTypeDirect(_type);
        _resource->updatePipeline();
    }
}

void FogInfo::setType(int32_t type) {
    _resource.write(_type, type, &Fog::setType);
}

void FogInfo::setAccurate(bool value) {
    if (!_resource.writeChanged(_accurate, value, &Fog::setAccurate)) return;
    if (value && _resource) _resource->setType(_type);
}

void FogInfo::setFogColor(const Color &color) {
    _resource.write(_fogColor, color, &Fog::setFogColor);
}

} // namespace qz::scene
