/*
 * Gives the lights their starting photometric values and rebuilds their world-space data from the
 * node. An update returns early unless the node moved or, for point, sphere and spot lights, a
 * setter marked the light, so the data computed last stays in place. The free functions at the top
 * look up the active pipeline afresh on each call, and both the HDR/LDR choice and the shadow
 * macros go through them.
 */
#include "scene/Light.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/core/SceneSettings.h"
#include "scene/Node.h"
#include "scene/Root.h"

namespace qz::scene {

namespace {

constexpr float PI = 3.14159265358979323846F;

} // namespace

render::PipelineRuntime *rootPipeline() {
    Root *root = Root::getInstance();
    return root ? root->getPipeline() : nullptr;
}

render::SceneSettings *rootSceneSettings() {
    render::PipelineRuntime *runtime = rootPipeline();
    return runtime ? runtime->getSceneSettings() : nullptr;
}

bool isHDRMode() {
    render::SceneSettings *data = rootSceneSettings();
    return data == nullptr || data->isHDR();
}

// Gives the same notice as destroy(), so a light that is destroyed first and deleted later gives
// it twice.
Light::~Light() { tellLightGone(this); }

void Light::initialize() {
    _color = Vec3(1.0F, 1.0F, 1.0F);
    _colorTemperature = 6550.0F;
}

void Light::destroy() {
    tellLightGone(this);
    _name.clear();
    _node = nullptr;
}

void Light::setNode(Node *node) { _node = node; }

// The kelvin value is kept as given, while the colour comes from a clamped one: 20000 reads back
// as 20000 but has the colour of 15000.
void Light::setColorTemperature(float kelvin) {
    _colorTemperature = kelvin;
    _colorTemperatureRGB = colorTemperatureToRGB(kelvin);
}

bool Light::nodeMoved() const { return _node && _node->getChangedFlags() != 0; }

// The factor is 4 * PI * PI * size * size, about 39.48 for size 1 and 0.888 for size 0.15.
// Dividing 1700 by it, as the initialize methods do, gives about 43.1 and 1914.
float Light::nt2lm(float size) { return ((PI * 4.0F) * PI) * size * size; }

// Approximates the black-body locus in CIE 1960 u, v, goes on to x, y, then to X and Z with Y
// fixed at 1, and last to linear sRGB. Nothing scales the result into 0..1: at 1000 K red is about
// 4.6.
Vec3 Light::colorTemperatureToRGB(float kelvin) {
    const float t = std::clamp(kelvin, 1000.0F, 15000.0F);
    const double tt = static_cast<double>(t);
    const double t2 = static_cast<double>(t * t);
    const auto u = static_cast<float>((0.860117757 + 1.54118254e-4 * tt + 1.28641212e-7 * t2) /
                                      (1.0 + 8.42420235e-4 * tt + 7.08145163e-7 * t2));
    const auto v = static_cast<float>((0.317398726 + 4.22806245e-5 * tt + 4.20481691e-8 * t2) /
                                      (1.0 - 2.89741816e-5 * tt + 1.61456053e-7 * t2));
    const auto d = static_cast<float>(2.0 * u - 8.0 * v + 4.0);
    const auto x = static_cast<float>(3.0 * u / d);
    const auto y = static_cast<float>(2.0 * v / d);
    const auto bigX = static_cast<float>(static_cast<double>(x) / y);
    const auto bigZ = static_cast<float>((1.0 - x - y) / y);
    return Vec3(static_cast<float>(3.2404542 * bigX - 1.5371385 - 0.4985314 * bigZ),
                static_cast<float>(-0.969266 * bigX + 1.8760108 + 0.041556 * bigZ),
                static_cast<float>(0.0556434 * bigX - 0.2040259 + 1.0572252 * bigZ));
}

// ---- directional ----

void DirectionalLight::initialize() {
    Light::initialize();
    setIlluminance(65000.0F);
    _direction = Vec3(1.0F, -1.0F, -1.0F);
}

void DirectionalLight::update() {
    // Also covers a missing node, for which nodeMoved() is false, so the node can be used
    // unchecked below.
    if (!nodeMoved()) return;
    _node->updateWorldTransform();
    _direction = _forward;
    _direction.transformQuat(_node->getWorldRotation());
}

void DirectionalLight::activate() const {
    render::PipelineRuntime *runtime = rootPipeline();
    if (runtime == nullptr) return;
    if (!_shadowEnabled) {
        runtime->setMacroInt("QZ_DIR_LIGHT_SHADOW_TYPE", 0);
        return;
    }
    render::SceneSettings *data = runtime->getSceneSettings();
    // Type 2 needs a shadow without fixed area, scene settings that support cascades and at least
    // two levels; other enabled shadows get type 1. With shadows off, the early return leaves the
    // remaining macros as last written.
    if (!_shadowFixedArea && data && data->getCSMSupported() && _csmLevel > 1) {
        runtime->setMacroInt("QZ_DIR_LIGHT_SHADOW_TYPE", 2);
        runtime->setMacroBool("QZ_CASCADED_LAYERS_TRANSITION", _csmLayersTransition);
    } else {
        runtime->setMacroInt("QZ_DIR_LIGHT_SHADOW_TYPE", 1);
    }
    runtime->setMacroInt("QZ_DIR_SHADOW_PCF_TYPE", _shadowPcf);
}

// ---- point and sphere ----

void PointLight::initialize() {
    Light::initialize();
    _range = 1.0F;
    if (isHDRMode()) _luminanceHDR = 1700.0F / nt2lm(1.0F);
    _luminanceLDR = 1.0F;
}

void SphereLight::initialize() {
    Light::initialize();
    _size = 0.15F;
    _range = 1.0F;
    if (isHDRMode()) _luminanceHDR = 1700.0F / nt2lm(0.15F);
    _luminanceLDR = 1.0F;
}

void PointLight::update() {
    // Without a node the mark set by setRange is kept, so the box is rebuilt at the first update
    // after a node is given.
    if (!_node || !(nodeMoved() || _needUpdate)) return;
    _node->updateWorldTransform();
    _position = _node->getWorldPosition();
    _aabb.set(_position, Vec3(_range, _range, _range));
    _needUpdate = false;
}

// ---- spot ----

SpotLight::SpotLight() : _aabb(new geometry::AABB()), _frustum(new geometry::Frustum()) { _type = LightType::SPOT; }

SpotLight::~SpotLight() = default;

void SpotLight::initialize() {
    Light::initialize();
    _size = 0.15F;
    if (isHDRMode()) _luminanceHDR = 1700.0F / nt2lm(0.15F);
    _luminanceLDR = 1.0F;
    _range = std::cos(PI / 6.0F);
    _direction = Vec3(1.0F, -1.0F, -1.0F);
}

void SpotLight::setSpotAngle(float angle) {
    _angle = angle;
    // A full angle of PI / 3 gives cos(PI / 6), about 0.866. The angle itself is kept as well,
    // because update() needs it for the projection.
    _spotAngle = std::cos(angle * 0.5F);
    _needUpdate = true;
}

void SpotLight::update() {
    if (!_node || !(nodeMoved() || _needUpdate)) return;
    _position = _node->getWorldPosition();
    _direction = _forward;
    _direction.transformQuat(_node->getWorldRotation());
    _direction.normalize();
    _aabb->set(_position, Vec3(_range, _range, _range));
    // A copy, so inverting it into the view matrix leaves the node's own matrix alone.
    Mat4 view = _node->getWorldRT();
    view.inverse();
    Mat4 projection;
    Mat4::createPerspective(_angle, 1.0F, 0.001F, _range, true, -1.0F, 1.0F, 0, &projection);
    Mat4 viewProjection;
    Mat4::multiply(projection, view, &viewProjection);
    _frustum->update(viewProjection, viewProjection.getInversed());
    _needUpdate = false;
}

// ---- ranged directional ----

void RangedDirectionalLight::initialize() {
    Light::initialize();
    setIlluminance(65000.0F);
}

void RangedDirectionalLight::update() {
    if (!nodeMoved()) return;
    _position = _node->getWorldPosition();
    _direction = Vec3(0.0F, 0.0F, -1.0F);
    _direction.transformQuat(_node->getWorldRotation());
    _right = Vec3(1.0F, 0.0F, 0.0F);
    _right.transformQuat(_node->getWorldRotation());
    _scale = _node->getWorldScale();
}

} // namespace qz::scene
