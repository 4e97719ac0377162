#pragma once

// What the built-in global, camera and shadow blocks read of the scene, as plain records and functions. The scene
// side implements them (scene/BlockRecords.cpp): the classic pipelines' per-frame blocks and the custom pipeline's
// built-in constants are both filled from them without the scene's classes; the classic camera block, written for
// every camera of every frame, is written there whole by one call. They read the objects at the call, not at the
// frame's start. Main thread only.

#include <cstdint>

#include "math/Mat4.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/core/FrameView.h"
#include "renderer/core/SceneDeclarations.h"

namespace qz::gfx {
class Device;
} // namespace qz::gfx

namespace qz::render {

// The camera's scene, or null for a null camera or one outside a scene.
scene::RenderScene *sceneOf(const scene::Camera *camera);
// The scene's main light, or null for a null scene or one without.
const scene::DirectionalLight *mainLightOf(const scene::RenderScene *scene);
// Each kind of light as a light.
const scene::Light *lightOf(const scene::DirectionalLight *light);
const scene::Light *lightOf(const scene::SphereLight *light);
const scene::Light *lightOf(const scene::SpotLight *light);
const scene::Light *lightOf(const scene::PointLight *light);

// The camera's matrices (read in place, never null but matViewInv), place, exposure, clip planes and the area it
// draws to. Filled every frame for every camera: the matrices are not copied.
struct CameraConstants {
    const Mat4 *matView{nullptr};
    const Mat4 *matViewInv{nullptr}; // its node's world matrix; null without a node (the view's inverse then)
    const Mat4 *matProj{nullptr};
    const Mat4 *matProjInv{nullptr};
    const Mat4 *matViewProj{nullptr};
    const Mat4 *matViewProjInv{nullptr};
    Vec3 position;
    const gfx::Device *device{nullptr}; // its own, else the process's
    float surfaceTransform{0.0F};
    float usage{0.0F};
    float exposure{1.0F};
    float nearClip{0.0F};
    float farClip{0.0F};
    float clipSpaceMinZ{0.0F};
    float width{0.0F}; // of its window, else its own
    float height{0.0F};
    Vec4 viewport;
};
CameraConstants cameraConstantsOf(const scene::Camera *camera);
// The size in pixels of the camera's window, or the camera's own without a window (CameraConstants' width and
// height alone).
Vec2 drawSizeOf(const scene::Camera *camera);

// The light's colour, with its colour temperature applied when it uses one.
Vec3 lightColorOf(const scene::Light &light);

// What the camera block reads of the main light, packed without the rest of its record: its direction, colour,
// illuminance in either range and whether it casts shadow maps.
struct MainLightConstants {
    Vec3 direction;
    Vec3 color;
    float illuminanceHDR{0.0F};
    float illuminanceLDR{0.0F};
    bool shadowEnabled{false};
};
MainLightConstants mainLightConstantsOf(const scene::DirectionalLight *light);

// What the light blocks read of a light: its record as the frame's view packs it (scene::packLight); a light of no
// known type reads as a directional light with none of its fields set, which the blocks treat alike.
LightRecord lightRecordOf(const scene::Light *light);

// The scene's shadow settings; the plane's normal is normalised.
struct ShadowsRecord {
    bool enabled{false};
    bool shadowMap{false}; // else planar or none
    bool planar{false};
    Vec3 planeNormal;
    float planeDistance{0.0F};
    float planeBias{0.0F};
    Vec2 size;
    Vec4 color;
};
ShadowsRecord shadowsRecordOf(const scene::Shadows *shadows);
// Whether the shadows are of the shadow-map type, enabled or not, and whether they are enabled (ShadowsRecord's
// shadowMap and enabled alone).
bool drawsShadowMaps(const scene::Shadows *shadows);
bool shadowsEnabled(const scene::Shadows *shadows);

// The ambient sky colour with its illuminance in w (which the ambient keeps in its colour as well) and the ground
// albedo, both of the range the frame shades in.
struct AmbientRecord {
    Vec4 sky;
    Vec4 ground;
};
AmbientRecord ambientRecordOf(scene::Ambient *ambient, bool hdr, float exposure);

struct FogRecord {
    Vec4 color;
    float start{0.0F};
    float end{0.0F};
    float density{0.0F};
    float top{0.0F};
    float range{0.0F};
    float atten{0.0F};
};
FogRecord fogRecordOf(const scene::Fog *fog);

// What the camera block is written under besides the camera and its scene.
struct CameraBlockSettings {
    scene::Ambient *ambient{nullptr}; // which keeps the sky colour's w written (AmbientRecord)
    const scene::Fog *fog{nullptr};
    const scene::Shadows *shadows{nullptr};
    bool hdr{false};
    float shadingScale{1.0F};
    float signY{0.0F};                // the camera position's w: the device's coded signs of y
};
// Writes the camera block (UBOCamera's members at their offsets) of the camera looking at the scene (lit by its main
// light; unlit for a null scene) into `out`. The blocks of every camera are written every frame, so this is one call
// that reads the scene's objects in place.
void writeCameraBlock(const scene::Camera *camera, const scene::RenderScene *scene,
                      const CameraBlockSettings &settings, float *out);

// The root's clock and its debug view's modes (all off without a root or a view; the modes are read from a view
// whether it is enabled or not).
struct FrameClockRecord {
    float cumulativeTime{0.0F};
    float frameTime{0.0F};
    bool debugView{false};        // the root has a debug view
    bool debugViewEnabled{false}; // and it shows a mode
    int32_t singleMode{0};
    uint16_t compositeModes{0};   // bit i: composite mode i
    bool lightingWithAlbedo{false};
    bool csmLayerColoration{false};
};
FrameClockRecord frameClockRecord();
// The debug view's mode block of the global constants: the single mode; composite modes 0 to 7 and 8 to 15 as the
// decimal digits of two numbers, mode k or k + 8 at 10^k; lighting with albedo at 10^6 plus cascade colouring at
// 10^7.
inline Vec4 debugViewModesOf(const FrameClockRecord &clock) {
    float low = 0.0F;
    float high = 0.0F;
    float digit = 1.0F;
    for (uint32_t k = 0; k < 8; ++k, digit *= 10.0F) {
        if ((clock.compositeModes & (1U << k)) != 0) low += digit;
        if ((clock.compositeModes & (1U << (k + 8))) != 0) high += digit;
    }
    return {static_cast<float>(clock.singleMode), low, high,
            (clock.lightingWithAlbedo ? 1.0e6F : 0.0F) + (clock.csmLayerColoration ? 1.0e7F : 0.0F)};
}

// The highest id a registered reflection probe holds, -1 without probes.
int32_t maxReflectionProbeId();

} // namespace qz::render
