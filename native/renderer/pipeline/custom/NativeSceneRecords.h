#pragma once

// What the custom pipeline reads of the scene objects scripts hand it by address, as plain records. The scene side
// fills them (NativeSceneCulling, which sees the scene's classes); the pipeline's other units keep the addresses as
// keys and call through none of them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/MacroRecord.h"
#include "math/Mat4.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/core/BlockRecords.h"
#include "renderer/core/InstancedDraws.h"
#include "renderer/core/PassDraws.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/gfx-device/Records.h"

namespace qz {
class Material;
class RefCounted;
class TextureCube;
} // namespace qz

namespace qz::geometry {
class Frustum;
} // namespace qz::geometry

namespace qz::pipeline {
class PipelineSceneData;
} // namespace qz::pipeline

namespace qz::render {

// The camera's frustum, or null for a null camera.
const geometry::Frustum *frustumOf(const scene::Camera *camera);
// The camera's projection matrix; the camera is not null.
const Mat4 &projectionOf(const scene::Camera *camera);
// The light as a directional one, or null for a null light or one of another kind.
const scene::DirectionalLight *asDirectional(const scene::Light *light);
// Whether the light is a sphere, spot or point light.
bool isLocalLight(const scene::Light *light);
// Whether the light is a spot light.
bool isSpotLight(const scene::Light *light);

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

// ---- what the executor's draws read (an instanced buffer's blocks through renderer/core/InstancedDraws.h) -----

// How many passes the material has (0 for a null material) and the pass of an index below that.
size_t passCountOf(const Material *material);
scene::Pass *passOf(const Material *material, uint32_t passIndex);
// The material set of a pass, the shader of its variant without patches and the phase it draws in.
gfx::DescriptorSet *materialSetOf(const scene::Pass *pass);
gfx::Shader *shaderVariantOf(scene::Pass *pass);
uint32_t phaseOf(const scene::Pass *pass);
// What a compute dispatch of the pass builds its program from.
struct ComputeProgramOf {
    gfx::Device *device{nullptr};
    uint32_t phaseID{0};
    const std::string *program{nullptr};
    MacroRecord *defines{nullptr};
};
ComputeProgramOf computeProgramOf(scene::Pass *pass);

// The 2D batches of the camera's scene (none for a null camera or one outside a scene) and its visibility.
const std::vector<scene::DrawBatch2D *> &batchesOf(const scene::Camera *camera);
uint32_t visibilityOf(const scene::Camera *camera);
// What a batch draws: its visibility flags, its pass count (its passes and their shaders paired), its draw range.
struct Batch2DDraw {
    uint32_t visFlags{0};
    uint32_t passCount{0};
    const gfx::DrawInfo *drawInfo{nullptr};
};
Batch2DDraw batchDrawOf(const scene::DrawBatch2D &batch);
// One pass of a batch as its draw binds it: the pass, its shader, the batch's input assembler and local set.
SubModelPassDraw batchPassDrawOf(const scene::DrawBatch2D &batch, uint32_t passIndex);

// The model's sub-models (0 for a null model) and the sub-model of an index below that, which may be null.
uint32_t subModelCountOf(const scene::Model *model);
const scene::SubModel *subModelOf(const scene::Model *model, uint32_t index);
// How many passes the sub-model has; 0 for a null sub-model or one without passes.
uint32_t passCountOf(const scene::SubModel *subModel);
// The object as an enabled model, or null for anything else or a disabled model.
const scene::Model *asEnabledModel(const RefCounted *object);

// ---- what the built-in uniform blocks read besides renderer/core/BlockRecords.h ---------------------------------

// The sky box's rotation in degrees and its maps (each may be null).
struct SkyboxRecord {
    float rotationAngle{0.0F};
    const TextureCube *envmap{nullptr};
    const TextureCube *reflectionMap{nullptr};
    const TextureCube *diffuseMap{nullptr};
};
SkyboxRecord skyboxRecordOf(pipeline::PipelineSceneData &data);

} // namespace qz::render
