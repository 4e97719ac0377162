/*
 * Fills the global, camera, shadow and cascade uniform blocks and uploads them. activate has to
 * come first: it makes the buffers and binds them in the pipeline's descriptor set. The update
 * methods then turn scene state into records, write these into float arrays kept between calls,
 * and send the arrays to the buffers, either directly or through the pipeline's first command
 * buffer. The fill methods do only the writing, into memory the caller gives. Many writers skip
 * fields that do not apply, and such fields keep whatever the array held before.
 */
#include "renderer/pipeline/PipelineUBO.h"

#include <algorithm>
#include <cmath>

#include "math/Mat4.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/core/BlockRecords.h"
#include "renderer/core/BlockWrites.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/RenderPipeline.h"

namespace qz::pipeline {

namespace {

// TRANSFER_DST is needed because the blocks are also written by copies recorded in a command
// buffer.
constexpr gfx::BufferUsageBit UNIFORM_TRANSFER = gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST;
constexpr float SHADOW_CAMERA_NEAR = 0.1F;

using render::write4;
using render::writeMat4;

// (P[10], P[14], P[11], P[15]) and (P[0], P[5], 1 / P[0], 1 / P[5]) of a projection.
void writeProjDepthInfo(float *out, uint32_t offset, const Mat4 &p) {
    // With column-major storage these four take a view-space z to clip depth: (m[10] * z + m[14])
    // / (m[11] * z + m[15]).
    write4(out, offset, p.m[10], p.m[14], p.m[11], p.m[15]);
}
void writeProjInfo(float *out, uint32_t offset, const Mat4 &p) {
    // The reciprocals undo the x and y scale by a multiplication: a P[0] of 2 is stored with 0.5.
    // Neither P[0] nor P[5] may be zero.
    write4(out, offset, p.m[0], p.m[5], 1.0F / p.m[0], 1.0F / p.m[5]);
}

const PipelineSceneData *sceneDataOf(const RenderPipeline *pipeline) { return pipeline->getPipelineSceneData(); }

// The scene data's settings the camera blocks are written under, with the device's signs of y.
render::CameraBlockSettings cameraBlockSettingsOf(const RenderPipeline *pipeline) {
    PipelineSceneData *data = pipeline->getPipelineSceneData();
    return {data->getAmbient(), data->getFog(), data->getShadows(), data->isHDR(), data->getShadingScale(),
            static_cast<float>(PipelineUBO::signYCode())};
}

// Calls use(record) with the light's record in the view of the frame being rendered, packed when the frame began;
// outside a frame, or for a light the view does not hold, with one packed now.
template <typename Use>
void withRecordOf(const RenderPipeline *pipeline, const scene::Light *light, Use use) {
    // Preferring the record packed at the start of the frame gives every block written during it
    // the same light values, even if the scene changes the light meanwhile.
    if (const render::LightRecord *record = pipeline->getFrameView().findLight(light)) {
        use(*record);
        return;
    }
    // This record is a temporary in the call, so the callback must not keep a pointer to what it
    // is given.
    use(render::lightRecordOf(light));
}

// 0 when the device renders to and samples single-channel float textures, else 1 (depth is packed into RGBA8).
float packingOf(const gfx::Device *device) { return device && supportsFloatRenderFormat(device) ? 0.0F : 1.0F; }

// The cascade texel factor: PCF modes 1 to 3 sample that many texels of the cascade's half-width map.
float cascadeTexelFactor(int32_t pcf, float shadowMapWidth) {
    // Mode 2 with a map 1024 wide gives 2 / 512 = 0.00390625. Modes outside 1 to 3 give 0.
    return pcf >= 1 && pcf <= 3 ? static_cast<float>(pcf) / (shadowMapWidth * 0.5F) : 0.0F;
}

void writeShadowColor(const render::ShadowsRecord &shadows, float *out) {
    write4(out, UBOShadow::SHADOW_COLOR_OFFSET, shadows.color);
}

void writePlanarShadowPlane(const render::ShadowsRecord &shadows, float *out) {
    const Vec3 &normal = shadows.planeNormal;
    // The distance is negated so that a point p on the plane satisfies dot(normal, p) + w = 0.
    // With normal (0, 1, 0) and distance 2, w is -2, and a point at height 2 gives 2 - 2 = 0.
    write4(out, UBOShadow::PLANAR_NORMAL_DISTANCE_INFO_OFFSET, normal.x, normal.y, normal.z, -shadows.planeDistance);
}

void writeLayerMatrices(float *out, const ShadowTransformInfo &layer) {
    writeMat4(out, UBOShadow::MAT_LIGHT_VIEW_OFFSET, layer.getMatShadowView());
    writeMat4(out, UBOShadow::MAT_LIGHT_VIEW_PROJ_OFFSET, layer.getMatShadowViewProj());
    writeProjDepthInfo(out, UBOShadow::SHADOW_PROJ_DEPTH_INFO_OFFSET, layer.getMatShadowProj());
    writeProjInfo(out, UBOShadow::SHADOW_PROJ_INFO_OFFSET, layer.getMatShadowProj());
}

bool usesSingleMap(const render::LightRecord &light, bool csmSupported) {
    // Any one reason is enough: a light asking for four cascades still gets one map when cascades
    // are not supported. Both directional writers ask here, so they agree on which layer holds the
    // matrices.
    return light.shadowFixedArea || CSMLayers::clampedLevel(light.csmLevel) == 1 || !csmSupported;
}

// The main light's single map, from the extra layer (or the light's fixed area).
void writeSingleMap(const CSMLayers &layers, const render::LightRecord &light, float packing, float *shadowOut) {
    const ShadowTransformInfo &special = layers.getSpecialLayer();
    writeLayerMatrices(shadowOut, special);
    const bool fixed = light.shadowFixedArea;
    // A fixed area brings its own near and far planes; otherwise the near plane is the constant
    // and the far one is what the extra layer worked out.
    write4(shadowOut, UBOShadow::SHADOW_NEAR_FAR_LINEAR_SATURATION_INFO_OFFSET,
           fixed ? light.shadowNear : SHADOW_CAMERA_NEAR, fixed ? light.shadowFar : special.getShadowCameraFar(), 0.0F,
           1.0F - light.shadowSaturation);
    // The last component tells the cases apart: 0 for a fixed area and 1 for the extra layer's
    // map, while writeCascades puts its cascade count there, which is never 1 on that path.
    write4(shadowOut, UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET, 0.0F, packing, light.shadowNormalBias,
           fixed ? 0.0F : 1.0F);
}

// The main light's cascades into the cascade block, and their count and reach into the shadow block.
void writeCascades(const CSMLayers &layers, const render::LightRecord &light, float shadowMapWidth, float packing,
                   float *shadowOut, float *csmOut) {
    const uint32_t levels = CSMLayers::clampedLevel(light.csmLevel);
    const float t = cascadeTexelFactor(static_cast<int32_t>(light.shadowPcf), shadowMapWidth);
    // Offsets count floats, so cascade 2 starts 8 floats into the vec4 arrays and 32 into the
    // matrix array. Slots from levels upward are not written and keep their earlier values.
    for (uint32_t i = 0; i < levels; ++i) {
        const CSMLayerInfo &layer = *layers.getLayers()[i];
        const float *v = layer.getMatShadowView().m;
        // Elements 0, 4 and 8 are the first row of the column-major view matrix; the two writes
        // below take the second and third. The translation is left out, and the free fourth
        // components carry the texel factor and the cascade's near and far split.
        write4(csmOut, UBOCSM::CSM_VIEW_DIR_0_OFFSET + 4 * i, v[0], v[4], v[8], t);
        write4(csmOut, UBOCSM::CSM_VIEW_DIR_1_OFFSET + 4 * i, v[1], v[5], v[9], layer.getSplitCameraNear());
        write4(csmOut, UBOCSM::CSM_VIEW_DIR_2_OFFSET + 4 * i, v[2], v[6], v[10], layer.getSplitCameraFar());
        write4(csmOut, UBOCSM::CSM_ATLAS_OFFSET + 4 * i, layer.getCSMAtlas());
        writeMat4(csmOut, UBOCSM::MAT_CSM_VIEW_PROJ_OFFSET + 16 * i, layer.getMatShadowViewProj());
        writeProjDepthInfo(csmOut, UBOCSM::CSM_PROJ_DEPTH_INFO_OFFSET + 4 * i, layer.getMatShadowProj());
        writeProjInfo(csmOut, UBOCSM::CSM_PROJ_INFO_OFFSET + 4 * i, layer.getMatShadowProj());
    }
    write4(csmOut, UBOCSM::CSM_SPLITS_INFO_OFFSET, light.csmTransitionRange, 0.0F, 0.0F, 0.0F);
    // The far value here is the light's whole shadow distance; the reach of each single cascade is
    // in the cascade block.
    write4(shadowOut, UBOShadow::SHADOW_NEAR_FAR_LINEAR_SATURATION_INFO_OFFSET, SHADOW_CAMERA_NEAR,
           light.shadowDistance, 0.0F, 1.0F - light.shadowSaturation);
    write4(shadowOut, UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET, 0.0F, packing, light.shadowNormalBias,
           static_cast<float>(levels));
}

// The main light's shadow map (single or in cascades) or the planar shadows' plane, and the shadow colour.
void writeMainLightShadow(const PipelineSceneData &data, const render::ShadowsRecord &shadows,
                          const render::LightRecord &light, float packing, float *shadowOut, float *csmOut) {
    // A shadow-map setup whose light casts no shadow fails this test and then the planar one,
    // unless planar is set too, and so gets the colour alone.
    if (shadows.shadowMap && light.shadowEnabled) {
        const CSMLayers &layers = *data.getCSMLayers();
        if (usesSingleMap(light, data.getCSMSupported())) {
            writeSingleMap(layers, light, packing, shadowOut);
        } else {
            writeCascades(layers, light, shadows.size.x, packing, shadowOut, csmOut);
        }
        write4(shadowOut, UBOShadow::SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO_OFFSET, shadows.size.x, shadows.size.y,
               light.shadowPcf, light.shadowBias);
    } else if (shadows.planar) {
        writePlanarShadowPlane(shadows, shadowOut);
        // The map size and the PCF mode mean nothing for planar shadows and are zeroed; the
        // plane's bias takes the place of the light's.
        write4(shadowOut, UBOShadow::SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO_OFFSET, 0.0F, 0.0F, 0.0F, shadows.planeBias);
    }
    writeShadowColor(shadows, shadowOut);
}

// The shadow and cascade blocks of the main light under these settings; nothing while the shadows are off or
// without a main light.
void writeShadowBlocks(const RenderPipeline *pipeline, const render::ShadowsRecord &shadows,
                       const scene::DirectionalLight *mainLight, float *shadowOut, float *csmOut) {
    // Both output blocks are left untouched on this return, the shadow colour included.
    if (!shadows.enabled || mainLight == nullptr) return;
    const PipelineSceneData *data = sceneDataOf(pipeline);
    withRecordOf(pipeline, render::lightOf(mainLight), [&](const render::LightRecord &light) {
        writeMainLightShadow(*data, shadows, light, packingOf(pipeline->getDevice()), shadowOut, csmOut);
    });
}

} // namespace

// destroy empties the list of buffers, so an earlier call of it leaves nothing to do here.
PipelineUBO::~PipelineUBO() { destroy(); }

gfx::Buffer *PipelineUBO::makeBuffer(uint32_t size, bool hostVisible) {
    const gfx::MemoryUsageBit memory =
        hostVisible ? gfx::MemoryUsageBit::DEVICE | gfx::MemoryUsageBit::HOST : gfx::MemoryUsageBit::DEVICE;
    gfx::Buffer *buffer = _device->createBuffer({UNIFORM_TRANSFER, memory, size, size});
    // The list holds the reference that keeps the buffer alive, so callers use the returned
    // pointer without owning it; destroy and forget end its life.
    _ownedBuffers.emplace_back(buffer);
    return buffer;
}

gfx::Buffer *PipelineUBO::makeCameraView() {
    // The view spans one camera block at the start of the buffer, not the whole of it. The slots
    // of other cameras are reached by the offset the descriptor set is bound with, so the camera
    // buffer must exist before this call.
    gfx::Buffer *view = _device->createBuffer(gfx::BufferViewInfo{_cameraBuffer.get(), 0, CAMERA_BLOCK_BYTES});
    _ownedBuffers.emplace_back(view);
    _cameraBufferView = view;
    return view;
}

void PipelineUBO::forget(gfx::Buffer *buffer) {
    auto it = std::find_if(_ownedBuffers.begin(), _ownedBuffers.end(),
                           [buffer](const IntrusivePtr<gfx::Buffer> &owned) { return owned.get() == buffer; });
    // A buffer that is not in the list is left alone, so only buffers made here are ever destroyed
    // here.
    if (it == _ownedBuffers.end()) return;
    (*it)->destroy();
    _ownedBuffers.erase(it);
}

// Looks the buffer up in the pipeline's set instead of keeping a second pointer. Gives null before
// activate or when the pipeline has no set.
gfx::Buffer *PipelineUBO::bufferAt(uint32_t binding) const {
    gfx::DescriptorSet *set = _pipeline ? _pipeline->getDescriptorSet() : nullptr;
    return set ? set->getBuffer(binding, 0) : nullptr;
}

void PipelineUBO::activate(gfx::Device *device, RenderPipeline *pipeline) {
    _pipeline = pipeline;
    _device = device;
    const gfx::DeviceCaps &caps = device->getCapabilities();
    // Packs two signs into two bits: -1 becomes 0 and 1 becomes 1, with the screen-space sign in
    // the higher bit. Screen -1 with clip 1 gives 2 * 0 + 1 = 1, and both positive gives 3.
    signY = static_cast<uint8_t>(2 * static_cast<int>(caps.screenSpaceSignY * 0.5F + 0.5F) +
                                 static_cast<int>(caps.clipSpaceSignY * 0.5F + 0.5F));
    gfx::DescriptorSet *set = pipeline->getDescriptorSet();

    set->bindBuffer(UBOGlobal::BINDING, makeBuffer(UBOGlobal::SIZE, true), 0);

    // Each camera's slot has to start at an offset the device accepts, hence the alignment; the
    // maximum keeps a reported 0 out of the calculation.
    _cameraSlotBytes = cameraSlotBytesFor(std::max(caps.uboOffsetAlignment, 1U));
    _cameraBuffer = makeBuffer(_cameraSlotBytes, true);
    // The array mirrors the buffer in floats of four bytes, so a slot of 512 bytes would take 128
    // of them.
    _cameraBlocks.assign(_cameraSlotBytes / 4, 0.0F);
    set->bindBuffer(UBOCamera::BINDING, makeCameraView(), 0);

    set->bindBuffer(UBOShadow::BINDING, makeBuffer(UBOShadow::SIZE, false), 0);
    set->bindBuffer(UBOCSM::BINDING, makeBuffer(UBOCSM::SIZE, false), 0);
    // Makes the next updateShadowBlocks upload the new buffers even if the shadows are off.
    _shadowBlocksWritten = false;
}

void PipelineUBO::destroy() {
    // The list includes the camera view as well as the buffer it looks into, so this one loop
    // reaches them all. A second call finds the list empty.
    for (const auto &buffer : _ownedBuffers) buffer->destroy();
    _ownedBuffers.clear();
    _cameraBufferView = nullptr;
    _cameraBuffer = nullptr;
}

void PipelineUBO::updateGlobalBlock(const scene::Camera *camera) {
    gfx::DescriptorSet *set = _pipeline->getDescriptorSet();
    set->update();
    fillGlobalBlock(camera, _globalBlock.data());
    gfx::Buffer *globals = bufferAt(UBOGlobal::BINDING);
    globals->update(_globalBlock.data(), UBOGlobal::SIZE);
    // When the pipeline has a global set manager, its set is pointed at the same buffer, so both
    // sets read one global block.
    if (GlobalDSManager *manager = _pipeline->getGlobalDSManager()) {
        manager->bindBuffer(UBOGlobal::BINDING, globals);
        manager->update();
    }
}

void PipelineUBO::updateCameraBlocks(GlobalDSManager *manager, const std::vector<scene::Camera *> &cameras) {
    const auto needed = static_cast<uint32_t>(cameras.size()) * _cameraSlotBytes;
    // The buffer grows but never shrinks. Three cameras with slots of 512 bytes need 1536 bytes; a
    // later call with two reuses that buffer.
    if (_cameraBuffer->getSize() < needed) {
        _cameraBuffer->resize(needed);
        // Has to grow together with the buffer, because the upload below copies as many bytes as
        // the buffer holds.
        _cameraBlocks.resize(needed / 4, 0.0F);
        // The old view was made before the buffer was resized, so it is destroyed and a new one
        // takes its place in the manager's bindings.
        forget(_cameraBufferView.get());
        gfx::Buffer *view = makeCameraView();
        if (manager) manager->bindBuffer(UBOCamera::BINDING, view);
    }
    const uint32_t slotFloats = _cameraSlotBytes / 4;
    const render::CameraBlockSettings settings = cameraBlockSettingsOf(_pipeline);
    for (size_t i = 0; i < cameras.size(); ++i) {
        // Blocks start a whole slot apart, so any space between the end of a block and the next
        // slot is padding for the alignment.
        float *block = _cameraBlocks.data() + i * slotFloats;
        render::writeCameraBlock(cameras[i], render::sceneOf(cameras[i]), settings, block);
    }
    _cameraBuffer->update(_cameraBlocks.data(), _cameraBuffer->getSize());
    // Starts again at the first camera's slot, which is where updateCameraBlock writes until the
    // offset is moved.
    _currentCameraOffset = 0;
}

void PipelineUBO::updateCameraBlock(const scene::Camera *camera) {
    updateCameraBlock(camera, render::sceneOf(camera));
}

// Rewrites the current slot in place. The byte offset is turned into floats and held to the start
// of the last slot, so an offset past the end cannot write outside the array: with two slots of
// 512 bytes the array has 256 floats, offset 512 gives 128, and offset 1024 gives 256, which is
// cut back to 128.
void PipelineUBO::updateCameraBlock(const scene::Camera *camera, const scene::RenderScene *scene) {
    // The slot of the camera being drawn: the global set is bound at its offset.
    const size_t slot = std::min<size_t>(_currentCameraOffset / 4, _cameraBlocks.size() - _cameraSlotBytes / 4);
    fillCameraBlock(_pipeline, _cameraBlocks.data() + slot, camera, scene);
    // Recorded in the command buffer, so the change takes its place in order among the commands
    // around it. The whole array is sent, the other cameras' slots included.
    _pipeline->getCommandBuffers()[0]->updateBuffer(_cameraBuffer.get(), _cameraBlocks.data(),
                                                    _cameraBuffer->getSize());
}

void PipelineUBO::updateShadowBlocks(const scene::Camera *camera) {
    const PipelineSceneData *data = sceneDataOf(_pipeline);
    // While the shadows are off, one upload after activate is enough to give the bound buffers
    // their contents; later calls return here. With the shadows on, every call goes through.
    if (!render::shadowsEnabled(data->getShadows()) && _shadowBlocksWritten) return;
    _shadowBlocksWritten = true;
    const render::ShadowsRecord shadows = render::shadowsRecordOf(data->getShadows());

    gfx::DescriptorSet *set = _pipeline->getDescriptorSet();
    const scene::DirectionalLight *mainLight = render::mainLightOf(render::sceneOf(camera));
    if (mainLight && shadows.shadowMap) {
        const auto &framebuffers = data->getShadowFramebufferMap();
        auto it = framebuffers.find(render::lightOf(mainLight));
        // A light without a framebuffer, or with one that has no colour texture, leaves the
        // texture bound earlier in place.
        if (it != framebuffers.end() && it->second && !it->second->getColorTextures().empty()) {
            set->bindTexture(SHADOWMAP::BINDING, it->second->getColorTextures()[0], 0);
        }
    }
    writeShadowBlocks(_pipeline, shadows, mainLight, _shadowBlock.data(), _csmBlock.data());
    // Comes after bindTexture so that a newly bound shadow map is part of the set when it is next
    // used.
    set->update();
    gfx::CommandBuffer *commands = _pipeline->getCommandBuffers()[0];
    commands->updateBuffer(bufferAt(UBOShadow::BINDING), _shadowBlock.data(), UBOShadow::SIZE);
    commands->updateBuffer(bufferAt(UBOCSM::BINDING), _csmBlock.data(), UBOCSM::SIZE);
}

void PipelineUBO::updateLightShadowBlock(gfx::DescriptorSet *set, const scene::Light *light, uint32_t level) {
    // Borrows the array updateShadowBlocks also writes, so the main light's values in it are
    // overwritten. The upload goes to the buffer bound in the set passed in, which must therefore
    // have one at the shadow binding.
    fillLightShadowBlock(_pipeline, _shadowBlock.data(), light, level);
    set->update();
    _pipeline->getCommandBuffers()[0]->updateBuffer(set->getBuffer(UBOShadow::BINDING, 0), _shadowBlock.data(),
                                                    UBOShadow::SIZE);
}

void PipelineUBO::fillGlobalBlock(const scene::Camera *camera, float *out) {
    const render::FrameClockRecord clock = render::frameClockRecord();
    write4(out, UBOGlobal::TIME_OFFSET, clock.cumulativeTime, clock.frameTime, static_cast<float>(getTotalFrames()),
           clock.cumulativeTime - std::floor(clock.frameTime));

    const Vec2 size = render::drawSizeOf(camera);
    // The last two components are reciprocals, so the draw size must not be zero: 1920 by 1080 is
    // stored with 1/1920 and 1/1080. The native size below is written from the same draw size.
    write4(out, UBOGlobal::SCREEN_SIZE_OFFSET, size.x, size.y, 1.0F / size.x, 1.0F / size.y);
    write4(out, UBOGlobal::NATIVE_SIZE_OFFSET, size.x, size.y, 1.0F / size.x, 1.0F / size.y);
    // One more than the highest probe id, so a highest id of 3 gives 4. Only this first component
    // is written.
    out[UBOGlobal::PROBE_INFO_OFFSET] = static_cast<float>(render::maxReflectionProbeId() + 1);

    // Without a debug view the field is skipped and keeps what the caller's memory held.
    if (clock.debugView) write4(out, UBOGlobal::DEBUG_VIEW_MODE_OFFSET, render::debugViewModesOf(clock));
}

void PipelineUBO::fillCameraBlock(const RenderPipeline *pipeline, float *out, const scene::Camera *camera,
                                  const scene::RenderScene *scene) {
    render::writeCameraBlock(camera, scene, cameraBlockSettingsOf(pipeline), out);
}

void PipelineUBO::fillShadowBlocks(const RenderPipeline *pipeline, float *shadowOut, float *csmOut,
                                   const scene::Camera *camera) {
    // Writes what updateShadowBlocks would, but binds no texture and uploads nothing. Both blocks
    // stay as they were when the shadows are off or the scene has no main light.
    writeShadowBlocks(pipeline, render::shadowsRecordOf(sceneDataOf(pipeline)->getShadows()),
                      render::mainLightOf(render::sceneOf(camera)), shadowOut, csmOut);
}

namespace {

// One cascade of a directional light (or its single map) into a shadow block.
void writeDirectionalShadow(const PipelineSceneData &data, const render::ShadowsRecord &shadows,
                            const render::LightRecord &light, uint32_t level, float packing, float *out) {
    const CSMLayers &layers = *data.getCSMLayers();
    // With a single map the level makes no difference: the matrices come from the extra layer
    // whichever cascade was asked for.
    const bool single = usesSingleMap(light, data.getCSMSupported());
    // The cascade index names one of the four layers.
    const CSMLayerInfo &cascade = *layers.getLayers()[std::min(level, CSMLayers::MAX_LEVELS - 1)];
    writeLayerMatrices(out, single ? layers.getSpecialLayer() : cascade);
    // These first values are those of a single map that follows the extra layer; the branches
    // below replace them for cascades and for a fixed area. The value w carries the same meaning
    // as in writeSingleMap and writeCascades.
    float near = SHADOW_CAMERA_NEAR;
    float far = layers.getSpecialLayer().getShadowCameraFar();
    float w = 1.0F;
    if (!single) {
        near = cascade.getSplitCameraNear();
        far = cascade.getSplitCameraFar();
        // The number of cascades, not the index of the one being written.
        w = static_cast<float>(CSMLayers::clampedLevel(light.csmLevel));
    } else if (light.shadowFixedArea) {
        near = light.shadowNear;
        far = light.shadowFar;
        w = 0.0F;
    }
    write4(out, UBOShadow::SHADOW_NEAR_FAR_LINEAR_SATURATION_INFO_OFFSET, near, far, 0.0F,
           1.0F - light.shadowSaturation);
    write4(out, UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET, 0.0F, packing, light.shadowNormalBias, w);
    write4(out, UBOShadow::SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO_OFFSET, shadows.size.x, shadows.size.y, light.shadowPcf,
           light.shadowBias);
}

// A spot light's perspective shadow into a shadow block.
void writeSpotShadow(const gfx::Device *device, const render::ShadowsRecord &shadows, const render::LightRecord &spot,
                     float packing, float *out) {
    // The view is the inverse of the light's world transform. A light without a matrix gets a
    // default-made one instead.
    const Mat4 view = spot.worldMatrix != nullptr ? spot.worldMatrix->getInversed() : Mat4();
    const gfx::DeviceCaps &caps = device->getCapabilities();
    Mat4 proj;
    // The aspect ratio is 1 and the far plane is the light's range. The depth range and the sign
    // of y come from the device, so the matrix suits the clip space it is drawn in.
    Mat4::createPerspective(spot.angle, 1.0F, 0.001F, spot.range, true, caps.clipSpaceMinZ, caps.clipSpaceSignY, 0,
                            &proj);
    Mat4 viewProj;
    // The view is applied first and the projection second, so the order of the two arguments
    // matters.
    Mat4::multiply(proj, view, &viewProj);
    writeMat4(out, UBOShadow::MAT_LIGHT_VIEW_OFFSET, view);
    writeMat4(out, UBOShadow::MAT_LIGHT_VIEW_PROJ_OFFSET, viewProj);
    write4(out, UBOShadow::SHADOW_NEAR_FAR_LINEAR_SATURATION_INFO_OFFSET, 0.01F, spot.range, 0.0F, 0.0F);
    // The first component is 2 here, where the directional writers put 0. The last is 0 because a
    // spot light has no cascades.
    write4(out, UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET, 2.0F, packing, spot.shadowNormalBias, 0.0F);
    write4(out, UBOShadow::SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO_OFFSET, shadows.size.x, shadows.size.y, spot.shadowPcf,
           spot.shadowBias);
}

} // namespace

void PipelineUBO::fillLightShadowBlock(const RenderPipeline *pipeline, float *out, const scene::Light *light,
                                       uint32_t level) {
    const PipelineSceneData *data = sceneDataOf(pipeline);
    const render::ShadowsRecord shadows = render::shadowsRecordOf(data->getShadows());
    const gfx::Device *device = pipeline->getDevice();
    const float packing = packingOf(device);
    withRecordOf(pipeline, light, [&](const render::LightRecord &record) {
        // Leaves only the callback, so the shadow colour after it is still written for a light
        // that casts no shadow.
        if (!shadows.enabled || !record.shadowEnabled) return;
        // A directional light needs shadow-map mode and is given nothing more than the colour
        // under planar shadows; a spot light is written in either mode.
        if (record.kind == render::LightKind::DIRECTIONAL && shadows.shadowMap) {
            writeDirectionalShadow(*data, shadows, record, level, packing, out);
        } else if (record.kind == render::LightKind::SPOT) {
            writeSpotShadow(device, shadows, record, packing, out);
        }
    });
    writeShadowColor(shadows, out);
}

void PipelineUBO::fillPlanarShadowPlane(const scene::Shadows *shadows, float *shadowOut) {
    // Writes the plane alone; the plane's bias and the shadow colour are not part of it.
    writePlanarShadowPlane(render::shadowsRecordOf(shadows), shadowOut);
}

} // namespace qz::pipeline
