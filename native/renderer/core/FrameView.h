#pragma once

// What a pipeline reads of the scene in one frame, packed by the scene side into flat arrays once per frame: the
// cameras with the matrices, frustum, clear values and flags the stages read, the lights, the draw records of the
// enabled models with their passes' handles, and the environment settings. The pipelines only read it; a record
// names its scene object by address as a key, never to reach through it. The view of a frame stays open until the
// pipeline closes it at the end of that frame. The draw records are packed apart, on the first request of a frame:
// walking every model's passes costs a still frame more than all the rest of the view.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/AABB.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/core/SceneDeclarations.h"

namespace qz::geometry {
class Frustum;
} // namespace qz::geometry

namespace qz::gfx {
struct DrawInfo;
class DescriptorSet;
class Framebuffer;
class InputAssembler;
class Shader;
} // namespace qz::gfx

namespace qz::render {

struct CameraRecord {
    const scene::Camera *camera{nullptr}; // the key a pipeline looks the record up by
    const scene::RenderScene *scene{nullptr}; // the camera's scene, a key too
    Mat4 matView;
    Mat4 matProj;
    Mat4 matProjInv;
    Mat4 matViewProj;
    Vec3 position;
    Vec3 forward;
    // The camera's own frustum, read in place: a copy would make its six planes on the heap for every camera of
    // every frame. Null for a camera without one.
    const geometry::Frustum *frustum{nullptr};
    Vec4 clearColor;
    Vec4 viewport;             // normalised (x, y, width, height)
    uint32_t clearFlag{0};     // the camera's clear flags (colour 1, depth 2, stencil 4, skybox 8)
    float clearDepth{1.0F};
    uint32_t clearStencil{0};
    uint32_t visibility{0};    // the layers the camera sees
    uint32_t width{0};         // the camera's size in pixels
    uint32_t height{0};
    uint32_t windowWidth{0};   // its window's size, or the camera's own without a window
    uint32_t windowHeight{0};
    gfx::Framebuffer *framebuffer{nullptr}; // its window's framebuffer, or null
    bool onSwapchain{false};   // its window presents to a swapchain
    float nearClip{0.0F};
    float farClip{0.0F};
    float exposure{1.0F};
    bool cullingEnabled{false};
    uint32_t firstLight{0};    // the lights and draw records of the camera's scene, as ranges of the view's arrays
    uint32_t lightCount{0};
    uint32_t firstDraw{0};     // set once the draw records are packed
    uint32_t drawCount{0};

    // ---- what the shadow, forward and reflection-probe stages read of the camera's scene ----
    const scene::Light *mainLight{nullptr}; // the key of its scene's main directional light (in the view), or null
    uint32_t firstBatch{0};    // its scene's 2D batch draws, set once they are packed
    uint32_t batchCount{0};

    // ---- what the shadow cascades read of the camera, packed apart when they are updated ----
    float fov{0.0F};           // radians, along the camera's fov axis
    float aspect{1.0F};
    Quaternion nodeRotation;   // its node's world rotation, identity without a node
    Vec3 nodePosition;         // its node's world position, the origin without a node
};

enum class LightKind : uint8_t { DIRECTIONAL, SPHERE, SPOT, POINT, RANGED_DIRECTIONAL };

struct LightRecord {
    const scene::Light *light{nullptr}; // the key
    LightKind kind{LightKind::DIRECTIONAL};
    Vec3 position;
    Vec3 direction;
    Vec3 right;                // a ranged directional light's right axis
    Vec3 color;                // with the colour temperature applied when the light uses it
    float range{0.0F};
    float size{0.0F};
    float spotAngle{0.0F};
    float luminanceHDR{0.0F};  // illuminance for the directional kinds
    float luminanceLDR{0.0F};
    Vec3 scale;                // a ranged directional light's scale
    geometry::AABB bounds;     // a punctual light's reach in world space (a ranged directional light's box)
    bool shadowEnabled{false}; // a directional or spot light that casts shadow maps
    bool shadowFixedArea{false}; // a directional light whose shadow covers a fixed area, not the camera's cascades
    uint32_t visibility{0};    // the layers the light lights
    // A spot light's own frustum, read in place as the camera's is; null for the other kinds.
    const geometry::Frustum *frustum{nullptr};

    // ---- what the shadow and forward stages read of a light ----
    int32_t csmLevel{0};       // a directional light's cascade count

    // ---- what the shadow cascades read of a directional light, packed apart when they are updated ----
    bool csmNeedUpdate{false}; // the light asks for its cascade splits to be made again
    float csmLayerLambda{0.0F}; // the splits' blend of logarithmic (1) and even (0) spacing
    int32_t csmOptimizationMode{0};
    float shadowDistance{0.0F}; // how far from the camera the cascades reach
    float shadowInvisibleOcclusionRange{0.0F};
    float shadowOrthoSize{0.0F}; // a fixed-area light's half size, near and far planes
    float shadowNear{0.0F};
    float shadowFar{0.0F};
    Quaternion nodeRotation;   // its node's world rotation, identity without a node
    Vec3 nodePosition;         // its node's world position, the origin without a node

    // ---- what the custom pipeline's light blocks read besides, packed with the rest of the light's fields (which
    // then include a directional light's shadow near, far and distance) ----
    float angle{0.0F};         // a spot light's cone angle in radians (spotAngle is the cosine of its half)
    float angleAttenuationStrength{0.0F};
    float shadowPcf{0.0F};     // a directional or spot light's shadow filtering, bias and normal bias
    float shadowBias{0.0F};
    float shadowNormalBias{0.0F};
    float shadowSaturation{0.0F}; // a directional light's
    float csmTransitionRange{0.0F}; // a directional light's blend from one cascade to the next
    const Mat4 *worldMatrix{nullptr}; // its node's world matrix, read in place; null without a node
};

// One pass of one sub-model of an enabled model.
struct DrawRecord {
    const scene::Model *model{nullptr}; // the keys
    const scene::SubModel *subModel{nullptr};
    const scene::Pass *pass{nullptr};
    gfx::Shader *shader{nullptr};
    gfx::DescriptorSet *descriptorSet{nullptr}; // the pass's
    gfx::InputAssembler *inputAssembler{nullptr};
    uint32_t passHash{0};
    uint32_t phaseID{0};
    uint32_t priority{0};      // the sub-model's
    uint32_t visFlags{0};      // the model's
    bool castShadow{false};
};

// One pass of one 2D batch of a scene, in the scene's order of batches: what the UI phase draws it with.
struct BatchDrawRecord {
    const scene::Pass *pass{nullptr}; // the key its pipeline state is looked up by
    gfx::Shader *shader{nullptr};
    gfx::DescriptorSet *passSet{nullptr};
    gfx::InputAssembler *inputAssembler{nullptr};
    gfx::DescriptorSet *localSet{nullptr};  // the batch's
    const gfx::DrawInfo *drawInfo{nullptr}; // the batch's, read in place
    uint32_t phase{0};         // the pass's phase
    uint32_t visFlags{0};      // the batch's
};

// The values of EnvironmentRecord::shadowType.
inline constexpr uint32_t kShadowTypePlanar = 0;
inline constexpr uint32_t kShadowTypeShadowMap = 1;

struct EnvironmentRecord {
    bool shadowsEnabled{false};
    uint32_t shadowType{0};
    bool fogEnabled{false};
    uint32_t fogType{0};
    Vec4 skyColor;             // the ambient's, as the pipelines upload it
    Vec4 groundAlbedo;
    bool skyboxEnabled{false};
    bool skyboxUsesIBL{false};
    bool hdr{false};

    // ---- what the shadow stages read of the shadow settings ----
    Vec2 shadowMapSize;        // the shadow maps' size in pixels

    // Whether the shadow stages draw shadow maps: shadows on, of the shadow-map type.
    bool drawsShadowMaps() const { return shadowsEnabled && shadowType == kShadowTypeShadowMap; }
};

// The frame's figures of the view: what it holds and the memory its arrays take.
struct FrameViewFigures {
    size_t cameras{0};
    size_t lights{0};
    size_t models{0};
    size_t draws{0};
    size_t bytes{0};           // the arrays' capacity in bytes
    size_t bytesPerModel{0};   // the draw records' bytes over the models, 0 without models or before packing
};

class FrameView {
public:
    // Empties the arrays (keeping their memory) and opens the view for a new frame.
    void begin();
    // Closes the view at the end of its frame: its records are then no longer the current ones.
    void close() { _open = false; }
    bool isOpen() const { return _open; }

    // The camera's record of this frame, or null when the view is closed or does not hold the camera.
    const CameraRecord *findCamera(const scene::Camera *camera) const;
    // The light's record of this frame, or null when the view is closed or does not hold the light.
    const LightRecord *findLight(const scene::Light *light) const;

    const std::vector<CameraRecord> &getCameras() const { return _cameras; }
    const std::vector<LightRecord> &getLights() const { return _lights; }
    const std::vector<DrawRecord> &getDraws() const { return _draws; }
    const EnvironmentRecord &getEnvironment() const { return _environment; }
    FrameViewFigures getFigures() const;
    // The 2D batch draws of the cameras' scenes, packed apart on the first request of a frame as the draws are.
    const std::vector<BatchDrawRecord> &getBatchDraws() const { return _batchDraws; }

    // ---- the producer's side ----
    std::vector<CameraRecord> &cameras() { return _cameras; }
    std::vector<LightRecord> &lights() { return _lights; }
    std::vector<DrawRecord> &draws() { return _draws; }
    EnvironmentRecord &environment() { return _environment; }
    // Counts one more model whose draw records were added.
    void countModel() { ++_models; }
    // Whether this frame's draw records were packed, and marking them packed.
    bool hasDraws() const { return _drawsPacked; }
    void markDrawsPacked() { _drawsPacked = true; }
    std::vector<BatchDrawRecord> &batchDraws() { return _batchDraws; }
    // Calls pack(scene) once for each scene the cameras look at, and sets each camera's range (first, count) of the
    // records that call added to `records`, however many cameras look at the scene.
    template <typename Record, typename Pack>
    void packPerScene(const std::vector<Record> &records, uint32_t CameraRecord::*first,
                      uint32_t CameraRecord::*count, Pack pack) {
        for (size_t i = 0; i < _cameras.size(); ++i) {
            CameraRecord &camera = _cameras[i];
            if (camera.scene == nullptr) continue;
            size_t known = 0;
            while (known < i && _cameras[known].scene != camera.scene) ++known;
            if (known < i) {
                camera.*first = _cameras[known].*first;
                camera.*count = _cameras[known].*count;
                continue;
            }
            camera.*first = static_cast<uint32_t>(records.size());
            pack(*camera.scene);
            camera.*count = static_cast<uint32_t>(records.size()) - camera.*first;
        }
    }
    bool hasBatchDraws() const { return _batchDrawsPacked; }
    void markBatchDrawsPacked() { _batchDrawsPacked = true; }

private:
    std::vector<CameraRecord> _cameras;
    std::vector<LightRecord> _lights;
    std::vector<DrawRecord> _draws;
    EnvironmentRecord _environment;
    size_t _models{0};
    bool _open{false};
    bool _drawsPacked{false};
    std::vector<BatchDrawRecord> _batchDraws;
    bool _batchDrawsPacked{false};
};

} // namespace qz::render

namespace qz::scene {

// One light's record as the scene side packs it into the view, also for a light of none of the view's scenes. A
// light of no known type gets its key, colour, layers and node matrix, its kind left as it is.
void packLight(const Light &light, render::LightRecord &record);

} // namespace qz::scene
