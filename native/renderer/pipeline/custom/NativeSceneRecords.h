#pragma once

// What the custom pipeline reads of the scene objects scripts hand it by address, as plain records. The scene side
// fills them (NativeSceneCulling, which sees the scene's classes); the pipeline's other units keep the addresses as
// keys and call through none of them.

#include <cstdint>
#include <vector>

#include "math/Mat4.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {
class Framebuffer;
class Swapchain;
} // namespace qz::gfx

namespace qz::scene {
class Camera;
class DirectionalLight;
class Light;
class PointLight;
class ReflectionProbe;
class RenderScene;
class RenderWindow;
class SphereLight;
class SpotLight;
} // namespace qz::scene

namespace qz::pipeline {
class InstancedBuffer;
} // namespace qz::pipeline

namespace qz::render {

// The camera's scene, or null for a null camera or one outside a scene.
scene::RenderScene *sceneOf(const scene::Camera *camera);
// The camera's projection matrix; the camera is not null.
const Mat4 &projectionOf(const scene::Camera *camera);
// The scene's main light, or null for a null scene or one without.
const scene::DirectionalLight *mainLightOf(const scene::RenderScene *scene);
// The light as a directional one, or null for a null light or one of another kind.
const scene::DirectionalLight *asDirectional(const scene::Light *light);
// Whether the light is a sphere, spot or point light.
bool isLocalLight(const scene::Light *light);
// Whether the light is a spot light.
bool isSpotLight(const scene::Light *light);
// Each kind of light as a light.
const scene::Light *lightOf(const scene::DirectionalLight *light);
const scene::Light *lightOf(const scene::SphereLight *light);
const scene::Light *lightOf(const scene::SpotLight *light);
const scene::Light *lightOf(const scene::PointLight *light);

// A window's targets: its framebuffer, the swapchain it presents to (null for an off-screen window) and its size.
struct WindowTargets {
    gfx::Framebuffer *framebuffer{nullptr};
    gfx::Swapchain *swapchain{nullptr};
    uint32_t width{0};
    uint32_t height{0};
};
// All null and 0 for a null window.
WindowTargets windowTargetsOf(const scene::RenderWindow *window);

// A planar reflection probe to render this frame: the window of its texture, its camera with that camera's clear
// values, and the size of the area it renders.
struct PlanarProbeView {
    scene::ReflectionProbe *probe{nullptr};
    scene::RenderWindow *window{nullptr};
    const scene::Camera *camera{nullptr};
    uint32_t width{0};
    uint32_t height{0};
    uint32_t clearFlag{0};
    gfx::Color clearColor;
    float clearDepth{1.0F};
    uint32_t clearStencil{0};
};
// Replaces `out` with the registered planar probes that need rendering and have a window and a camera, in the
// registry's order.
void collectPlanarProbes(std::vector<PlanarProbeView> &out);

// How many instance blocks the instanced buffer holds.
uint32_t instanceBlockCountOf(const pipeline::InstancedBuffer &buffer);

} // namespace qz::render
