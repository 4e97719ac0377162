/*
 * Carries shadow settings from the record to the runtime object and turns the enabled flag and
 * type into the pipeline's "QZ_SHADOW_TYPE" macro. Activating a record links it and copies its
 * values over; later changes through most of its setters are written to both sides. The runtime
 * object holds type NONE while disabled, whereas the record keeps the type asked for, so enabling
 * has to send that type again.
 */
#include "scene/Shadows.h"

#include <cmath>

#include "renderer/core/PipelineRuntime.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/Node.h"
#include "scene/Pass.h"
#include "scene/Root.h"

namespace qz::scene {

namespace {

constexpr const char *kPlanarShadowEffect = "pipeline/planar-shadow";

IntrusivePtr<Material> makePlanarMaterial(bool instancing) {
    IntrusivePtr<Material> material(new Material());
    IMaterialInfo info;
    info.effectName = kPlanarShadowEffect;
    if (instancing) info.defines = MacroRecord{{"USE_INSTANCING", true}};
    material->initialize(info);
    return material;
}

gfx::Shader *firstPassShader(Material *material, const std::vector<IMacroPatch> &patches) {
    const auto &passes = material->getPasses();
    if (!passes || passes->empty()) return nullptr;
    return passes->front()->getShaderVariant(patches);
}

// Clears the caller's own pointer, so the next use finds it null and makes a fresh material.
void destroyMaterial(IntrusivePtr<Material> &material) {
    if (!material) return;
    material->_destroy();
    material = nullptr;
}

} // namespace

Shadows::Shadows() = default;

Shadows::~Shadows() = default;

// The first activate still sees the previous type. On a fresh object (type NONE), an enabled
// PLANAR record writes macro value 2 first, then 1 once the type is stored and both materials
// exist.
void Shadows::takeRecord(const ShadowsInfo &info) {
    _enabled = info._enabled;
    activate();
    _type = _enabled ? info._type : ShadowType::NONE;
    activate();
    _normal = info._normal;
    _distance = info._distance;
    _planeBias = info._planeBias;
    _maxReceived = info._maxReceived;
    const float width = info._size.x;
    // Only a real change of width marks the maps for rebuilding: from 1024, a width of 1024.05 is
    // ignored and 2048 is taken. The height is not read, as the maps are square.
    if (std::fabs(width - _size.x) > 0.1F) setShadowMapSize(width);
    // Goes through the setter so the float colour follows: an alpha of 76 becomes about 0.298.
    setShadowColor(info._shadowColor);
}

void Shadows::initialize(const ShadowsInfo &info) { takeRecord(info); }

void Shadows::activate() {
    int32_t value = MACRO_OFF;
    if (_enabled) {
        if (_type == ShadowType::PLANAR) {
            if (!_material) createMaterial();
            if (!_instancingMaterial) createInstanceMaterial();
            value = MACRO_PLANAR;
        } else {
            value = MACRO_SHADOW_MAP;
        }
    }
    // The macro lives in the active pipeline; without one there is nothing to write.
    if (render::PipelineRuntime *pipeline = rootPipeline()) pipeline->setMacroInt("QZ_SHADOW_TYPE", value);
}

void Shadows::destroy() {
    destroyMaterial(_material);
    destroyMaterial(_instancingMaterial);
}

void Shadows::createMaterial() { _material = makePlanarMaterial(false); }

void Shadows::createInstanceMaterial() { _instancingMaterial = makePlanarMaterial(true); }

gfx::Shader *Shadows::getPlanarShader(const std::vector<IMacroPatch> &patches) {
    if (!_material) createMaterial();
    return firstPassShader(_material.get(), patches);
}

gfx::Shader *Shadows::getPlanarInstanceShader(const std::vector<IMacroPatch> &patches) {
    if (!_instancingMaterial) createInstanceMaterial();
    return firstPassShader(_instancingMaterial.get(), patches);
}

void Shadows::setEnabled(bool value) {
    _enabled = value;
    activate();
}

void Shadows::setType(ShadowType value) {
    // A type set while disabled is not remembered here.
    _type = _enabled ? value : ShadowType::NONE;
    activate();
}

void ShadowsInfo::activate(Shadows *resource) {
    _resource.set(resource);
    if (resource == nullptr) return;
    resource->takeRecord(*this);
    resource->activate();
}

void ShadowsInfo::setEnabled(bool value) {
    if (!_resource.writeChanged(_enabled, value, &Shadows::setEnabled)) return;
    // The runtime object may hold NONE from its disabled time. With a SHADOW_MAP record, this call
    // restores the type after enabling.
    if (value && _resource) _resource->setType(_type);
}

void ShadowsInfo::setType(ShadowType value) {
    _resource.write(_type, value, &Shadows::setType);
}

void ShadowsInfo::setMaxReceived(uint32_t value) {
    _resource.write(_maxReceived, value, &Shadows::setMaxReceived);
}

void ShadowsInfo::setPlaneHeight(float value) {
    _resource.write(_distance, value, &Shadows::setDistance);
}

void ShadowsInfo::setPlaneBias(float value) {
    _resource.write(_planeBias, value, &Shadows::setPlaneBias);
}

void ShadowsInfo::setPlaneDirection(const Vec3 &value) {
    _resource.write(_normal, value, &Shadows::setNormal);
}

void ShadowsInfo::setShadowColor(const Color &value) {
    _resource.write(_shadowColor, value, &Shadows::setShadowColor);
}

void ShadowsInfo::setShadowMapSize(float value) {
    // The record keeps a Vec2 while the runtime setter takes one float, so the two are stored
    // separately. Even an unchanged size marks the maps for rebuilding.
    _size = Vec2{value, value};
    if (_resource) _resource->setShadowMapSize(value);
}

void ShadowsInfo::setPlaneFromNode(Node *node) {
    // A missing node leaves the plane as it is.
    if (node == nullptr) return;
    Vec3 normal{0.0F, 1.0F, 0.0F};
    normal.transformQuat(node->getWorldRotation());
    _normal = normal;
    // Distance from the origin along the normal: an unrotated node at (5, 2, 0) gives normal (0,
    // 1, 0) and distance 2.
    _distance = Vec3::dot(normal, node->getWorldPosition());
}

} // namespace qz::scene
