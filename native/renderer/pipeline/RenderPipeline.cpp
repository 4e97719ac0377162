/*
 * Drives a frame from a list of cameras to the device queue and holds what the frame shares: the
 * global descriptor set, uniform buffers, scene data, flows, frame graph and cached quads. Setup
 * goes through initialize, activate and startClassicRenderer, in that order, as the last one uses
 * the descriptor set fetched by activate. renderClassicFrame packs the scene into a frame view,
 * then culls each camera as its settings ask, runs the flows and executes a graph for it, and
 * submits once at the end. Teardown goes through destroyClassic or destroy, guarded by a shared
 * flag.
 */
#include "renderer/pipeline/RenderPipeline.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "2d/renderer/DrawBatch2D.h"
#include "geometry/AABB.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "renderer/gfx-device/QueryPool.h"
#include "renderer/gfx-device/RenderPass.h"
#include "renderer/core/ProgramUtils.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "base/Log.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Queue.h"
#include "renderer/gfx-device/Swapchain.h"
#include "renderer/pipeline/ProfilerDraw.h"
#include "renderer/pipeline/RenderFlow.h"
#include "renderer/pipeline/SceneCulling.h"
#include "scene/Camera.h"
#include "scene/Model.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/SettingsAttachment.h"
#include "scene/Shadows.h"
#include "scene/Skybox.h"
#include "scene/SubModel.h"

namespace qz::pipeline {

namespace {

// The pipeline constructed last; a plain pointer that owns nothing.
RenderPipeline *instance = nullptr;
// Counts across all pipelines and is not reset when one is destroyed.
uint64_t renderedFrames = 0;

} // namespace

// The function-local static interns the string on the first call and returns the same handle from
// then on; the three names below work the same way.
const framegraph::NameHandle &RenderPipelineNames::fgStrHandleOutColorTexture() {
    static const framegraph::NameHandle name = framegraph::intern("outputTexture");
    return name;
}
const framegraph::NameHandle &RenderPipelineNames::fgStrHandleOutDepthTexture() {
    static const framegraph::NameHandle name = framegraph::intern("depthTexture");
    return name;
}
const framegraph::NameHandle &RenderPipelineNames::fgStrHandlePostprocessPass() {
    static const framegraph::NameHandle name = framegraph::intern("pipelinePostPass");
    return name;
}
const framegraph::NameHandle &RenderPipelineNames::fgStrHandleBloomOutTexture() {
    static const framegraph::NameHandle name = framegraph::intern("combineTex");
    return name;
}

// Folds the four floats into one seed, with shifts that make their position count, so (0, 0, 1,
// 0.5) and (0, 0, 0.5, 1) normally hash apart.
size_t RenderPipeline::AreaHash::operator()(const Vec4 &v) const {
    size_t seed = 0;
    for (float f : {v.x, v.y, v.z, v.w}) {
        seed ^= std::hash<float>{}(f) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
    }
    return seed;
}

// The device is taken from the current instance at construction, so one has to exist by then for
// activate to succeed.
RenderPipeline::RenderPipeline()
: _device(gfx::Device::getInstance()),
  _ownedGlobalDSManager(std::make_unique<GlobalDSManager>()),
  _globalDSManager(_ownedGlobalDSManager.get()),
  _pipelineUBO(std::make_unique<PipelineUBO>()),
  _pipelineSceneData(new PipelineSceneData()) {
    instance = this;
}

RenderPipeline::~RenderPipeline() {
    // A newer pipeline may have taken the slot already, and its registration must survive this
    // destructor.
    if (instance == this) instance = nullptr;
    // Covers a pipeline dropped without destroy; after destroy the owned manager is null, so the
    // notice is not sent twice.
    if (_ownedGlobalDSManager) scene::notifyRuntimeReleased(_ownedGlobalDSManager.get());
}

RenderPipeline *RenderPipeline::getInstance() { return instance; }

uint64_t RenderPipeline::getRenderedFrames() { return renderedFrames; }

bool RenderPipeline::initialize(const RenderPipelineInfo &info) {
    // Every flow held is activated, rendered and destroyed: empty entries are not kept.
    _flows = info.flows;
    std::erase_if(_flows, [](const IntrusivePtr<RenderFlow> &flow) { return !flow; });
    _tag = info.tag;
    return true;
}

bool RenderPipeline::activate(gfx::Swapchain * /*swapchain*/) {
    // A destroyed device has no backend left to make the pipeline's objects with.
    if (_device == nullptr || _device->isDestroyed()) return false;
    // The manager comes first: the uniform buffers are bound in the global set it creates, which
    // must be in _descriptorSet by then.
    if (_globalDSManager) {
        _globalDSManager->activate(_device);
        _descriptorSet = _globalDSManager->getGlobalDescriptorSet();
    }
    if (_pipelineUBO) _pipelineUBO->activate(_device, this);
    if (_pipelineSceneData) _pipelineSceneData->activate(_device);

    _constantMacros = deviceMacroHeader(*_device, _clusterEnabled);

    // Flows come last, so their stages find the global set, the buffers, the scene data and the
    // macros in place.
    for (const auto &flow : _flows) flow->activate(this);
    return true;
}

// Runs one flow for all cameras before the next flow starts, whereas renderClassicFrame finishes
// all flows of one camera first.
void RenderPipeline::render(const std::vector<scene::Camera *> &cameras) {
    for (const auto &flow : _flows) {
        for (scene::Camera *camera : cameras) flow->render(camera);
    }
    countFrame();
}

// The result is false in every case, so a failing caller can log and return in one statement.
bool activationFailed(const char *unitPath, int line, const char *message) {
    QZ_LOGE("[ERROR] file %s: line %d ", unitPath, line);
    QZ_LOGE("%s", message);
    return false;
}

// Call after activate. The command buffer and query pool are the device's own; they are only
// listed here, which is why destroyClassic clears the lists without destroying their entries.
bool RenderPipeline::startClassicRenderer(gfx::Swapchain *swapchain) {
    _commandBuffers.push_back(_device->getCommandBuffer());
    _queryPools.push_back(_device->getQueryPool());
    if (_descriptorSet && _globalDSManager) {
        gfx::Sampler *sampler = _globalDSManager->getPointSampler();
        // Both shadow map bindings get the point sampler up front; update then applies the two
        // bindings together.
        _descriptorSet->bindSampler(SHADOWMAP::BINDING, sampler, 0);
        _descriptorSet->bindSampler(SPOTSHADOWMAP::BINDING, sampler, 0);
        _descriptorSet->update();
    }
    // Either sampling or rendering is enough here.
    const gfx::FormatFeatureBit floatFeatures = _device->getFormatFeatures(gfx::Format::RGBA32F);
    _macros["QZ_USE_HDR"] = _pipelineSceneData->isHDR();
    _macros["QZ_SUPPORT_FLOAT_TEXTURE"] =
        gfx::hasFlag(floatFeatures, gfx::FormatFeatureBit::RENDER_TARGET | gfx::FormatFeatureBit::SAMPLED_TEXTURE);

    // An index buffer from an earlier start is reused; destroyQuadInputAssembler resets the
    // pointer so that a new one can be made.
    if (!_quadIB) {
        _quadIB = _device->createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::INDEX | gfx::BufferUsageBit::TRANSFER_DST,
                                                        gfx::MemoryUsageBit::DEVICE, 6 * sizeof(uint32_t),
                                                        sizeof(uint32_t)});
        if (!_quadIB) return false;
    }
    // Two triangles over the corners in genQuadVertexData's order, bottom left, bottom right, top
    // left, top right: 0-1-2 and 1-3-2, both with the same winding.
    const std::array<uint32_t, 6> indices{0, 1, 2, 1, 3, 2};
    _quadIB->update(indices.data(), static_cast<uint32_t>(sizeof(indices)));

    // Without a swap chain the size stays as it was, and ensureEnoughSize raises it from the
    // cameras' windows.
    if (swapchain) {
        _width = swapchain->getWidth();
        _height = swapchain->getHeight();
    }
    return true;
}

void RenderPipeline::cullCamera(scene::Camera *camera) {
    if (camera->isCullingEnabled()) sceneCulling(this, camera);
}

// The camera pointers must not be null here, even though decideProfilerCamera tolerates null
// entries.
void RenderPipeline::renderClassicFrame(const std::vector<scene::Camera *> &cameras) {
    if (_commandBuffers.empty() || _pipelineUBO == nullptr) return;
    scene::publishFrameView(cameras, _pipelineSceneData.get(), _frameView);
    gfx::CommandBuffer *cmdBuff = _commandBuffers[0];
    cmdBuff->begin();
    // Fills the slots of all cameras at once, ahead of the loop, which then only moves the offset
    // from slot to slot.
    _pipelineUBO->updateCameraBlocks(_globalDSManager, cameras);
    // The global block is shared by the whole frame and takes its values from the first camera.
    if (!cameras.empty()) _pipelineUBO->updateGlobalBlock(cameras[0]);
    // Has to precede the flows, because getIAByRenderArea divides by this size and returns null
    // while it is zero.
    ensureEnoughSize(cameras);
    decideProfilerCamera(cameras);
    for (scene::Camera *camera : cameras) {
        cullCamera(camera);
        for (const auto &flow : _flows) flow->render(camera);
        // The flows only have their passes run here. Resetting afterwards keeps one camera's
        // passes out of the next camera's graph.
        _fg.compile();
        _fg.execute();
        _fg.reset();
        // Must happen exactly once per camera, in the order given to updateCameraBlocks, or later
        // cameras would draw with another one's matrices.
        _pipelineUBO->nextCameraSlot();
    }
    cmdBuff->end();
    // Recording has ended for all cameras before the buffers are flushed and then submitted, in
    // that order.
    _device->flushCommands(_commandBuffers);
    _device->getQueue()->submit(_commandBuffers);
    // Closing both views ends their use for this frame; frameViewOf checks isOpen to tell whether
    // it is being called inside a frame.
    _frameView.close();
    _looseView.close();
    countFrame();
}

// Cameras of the current frame share the main view. Another camera gets the loose view, which is
// kept while the frame is open and packed again on each call outside one. Since there is a single
// loose view, asking for a second such camera rewrites what an earlier reference shows.
const render::FrameView &RenderPipeline::frameViewOf(const scene::Camera *camera) {
    if (camera == nullptr || _frameView.findCamera(camera) != nullptr) return _frameView;
    if (_looseView.findCamera(camera) == nullptr || !_frameView.isOpen()) {
        // Outside a frame the camera may have changed since it was last packed: always packed anew.
        scene::publishFrameView({const_cast<scene::Camera *>(camera)}, _pipelineSceneData.get(), _looseView);
    }
    return _looseView;
}

// Draws are packed on request rather than at the start of the frame, so frames that never ask do
// not pay for them.
const render::FrameView &RenderPipeline::getFrameViewWithDraws() {
    scene::packFrameDraws(_frameView);
    return _frameView;
}

namespace {

// Each pass of each batch of the scene that has a shader and an input assembler to draw with.
void packBatchDraws(const scene::RenderScene &scene, render::FrameView &view) {
    for (const scene::DrawBatch2D *batch : scene.getBatches()) {
        gfx::InputAssembler *ia = batch != nullptr ? batch->getInputAssembler() : nullptr;
        if (ia == nullptr) continue;
        const auto &shaders = batch->getShaders();
        const auto &passes = batch->getPasses();
        // Shaders and passes are paired by index and the shorter list sets the limit: 3 shaders
        // with 2 passes give at most 2 records.
        for (size_t i = 0; i < shaders.size() && i < passes.size(); ++i) {
            const scene::Pass *pass = passes[i].get();
            if (pass == nullptr || shaders[i] == nullptr) continue;
            render::BatchDrawRecord &d = view.batchDraws().emplace_back();
            d.pass = pass;
            d.shader = shaders[i];
            d.passSet = pass->getDescriptorSet();
            d.inputAssembler = ia;
            d.localSet = batch->getDescriptorSet();
            // The record points at the batch's own draw info instead of copying it, so the batch
            // must stay alive while the view is read.
            d.drawInfo = &batch->getDrawInfo();
            d.phase = pass->getPhase();
            d.visFlags = batch->getVisFlags();
        }
    }
}

} // namespace

const render::FrameView &RenderPipeline::frameViewWithBatchesOf(const scene::Camera *camera) {
    // frameViewOf returns a const reference; comparing addresses finds the member behind it so
    // that it can be written to.
    render::FrameView &view = &frameViewOf(camera) == &_frameView ? _frameView : _looseView;
    if (!view.hasBatchDraws()) {
        // Marked even if no batch turns up, so a scene without batches is not walked again on
        // every call.
        view.markBatchDrawsPacked();
        view.packPerScene(view.getBatchDraws(), &render::CameraRecord::firstBatch, &render::CameraRecord::batchCount,
                          [&view](const scene::RenderScene &scene) { packBatchDraws(scene, view); });
    }
    return view;
}

// Needs a non-null camera: frameViewOf publishes one it does not find, but passes null through to
// the main view, where no record would match.
const render::CameraRecord &RenderPipeline::cameraRecord(const scene::Camera *camera) {
    return *frameViewOf(camera).findCamera(camera);
}

// Without scene data there are no shadow settings to consult, and the maps count as clean.
bool RenderPipeline::isShadowMapDirty() const {
    return _pipelineSceneData != nullptr && _pipelineSceneData->getShadows()->isShadowMapDirty();
}

void RenderPipeline::markShadowMapsMade() {
    if (_pipelineSceneData != nullptr) _pipelineSceneData->getShadows()->setShadowMapDirty(false);
}

bool RenderPipeline::destroyClassic() {
    // The same flag as in destroy, tested first so that a second call does not touch the released
    // quads and render passes.
    if (_destroyed) return true;
    destroyQuadInputAssembler();
    for (const auto &[hash, renderPass] : _renderPasses) renderPass->destroy();
    _renderPasses.clear();
    // Emptied before destroy runs, whose loops would otherwise destroy the pools and command
    // buffers that belong to the device.
    _queryPools.clear();
    _commandBuffers.clear();
    // The qualified call picks this class's version even if a derived class overrides destroy, so
    // an override can call destroyClassic without recursing.
    return RenderPipeline::destroy();
}

void RenderPipeline::countFrame() {
    // The counter is raised before the test, so the first collection falls on frame kGcInterval
    // and not on frame 0.
    if (++renderedFrames % kGcInterval == 0) framegraph::FrameGraph::gc(kGcInterval);
}

bool RenderPipeline::destroy() {
    if (_destroyed) return true;
    // Set before anything is released, so a call that comes back here during teardown returns at
    // once.
    _destroyed = true;
    for (const auto &flow : _flows) flow->destroy();
    _flows.clear();
    // Let go before the manager it was fetched from is destroyed.
    _descriptorSet = nullptr;
    if (_globalDSManager) _globalDSManager->destroy();
    // Compared while the owned manager still exists. Only the pipeline's own manager is forgotten;
    // a pointer to a different one is left in place.
    if (_globalDSManager == _ownedGlobalDSManager.get()) _globalDSManager = nullptr;
    // Whatever views the manager from outside (a script object) lets go of it first.
    if (_ownedGlobalDSManager) scene::notifyRuntimeReleased(_ownedGlobalDSManager.get());
    _ownedGlobalDSManager.reset();
    if (_pipelineUBO) _pipelineUBO->destroy();
    _pipelineUBO.reset();
    // The scene data is told to release its resources, but the pointer itself stays set.
    if (_pipelineSceneData) _pipelineSceneData->destroy();
    for (gfx::QueryPool *pool : _queryPools) pool->destroy();
    _queryPools.clear();
    for (gfx::CommandBuffer *cmdBuff : _commandBuffers) cmdBuff->destroy();
    _commandBuffers.clear();
    // Pipeline states are cached outside the pipeline and shared by every user of
    // PipelineStateManager, so this empties the cache for all of them.
    PipelineStateManager::destroyAll();
    framegraph::FrameGraph::gc(0);
    return true;
}

bool RenderPipeline::isEnvmapEnabled() const { return _pipelineSceneData->getSkybox()->isUseIBL(); }

RenderStage *RenderPipeline::getRenderstageByName(const std::string &name) const {
    // Flows are searched in list order, so if two flows have a stage of that name, the earlier
    // flow's stage is returned.
    for (const auto &flow : _flows) {
        if (RenderStage *stage = flow->getRenderstageByName(name)) return stage;
    }
    return nullptr;
}

bool RenderPipeline::isOccluded(const scene::Camera *camera, const scene::SubModel *subModel) const {
    if (subModel == nullptr) return false;
    return occludedAt(camera, subModel->getOwner(), static_cast<uint32_t>(subModel->getId()));
}

// A model is hidden only when all its sub-models are: with query results 0, 0 and 5 it still
// counts as visible. A model without sub-models, or with an empty entry, is never reported as
// hidden.
bool RenderPipeline::isOccluded(const scene::Camera *camera, const scene::Model *model) const {
    if (model == nullptr || model->getSubModels().empty()) return false;
    for (const auto &subModel : model->getSubModels()) {
        if (!subModel || !occludedAt(camera, model, static_cast<uint32_t>(subModel->getId()))) return false;
    }
    return true;
}

// Every doubtful case answers false, so missing data leads to an extra draw and not to a vanished
// model.
bool RenderPipeline::occludedAt(const scene::Camera *camera, const scene::Model *model, uint32_t queryId) const {
    if (camera == nullptr || model == nullptr) return false;
    const geometry::AABB *bounds = model->getWorldBounds();
    // From inside the box a query may count no samples although the model is in view, so its
    // result is not used.
    if (bounds == nullptr || bounds->containsPoint(camera->getPosition())) return false;
    if (_queryPools.empty() || _queryPools[0] == nullptr) return false;
    gfx::QueryPool *pool = _queryPools[0];
    // No result yet for this id is not the same as a result of 0, which means that no sample
    // passed.
    if (!pool->hasResult(queryId)) return false;
    return pool->getResult(queryId) == 0;
}

namespace {

// The window size a camera renders into: its window's, else its own.
void windowSize(const scene::Camera *camera, uint32_t &width, uint32_t &height) {
    if (const scene::RenderWindow *window = camera->getWindow()) {
        width = window->getWidth();
        height = window->getHeight();
    } else {
        width = camera->getWidth();
        height = camera->getHeight();
    }
}

} // namespace

// The viewport holds fractions of the window: (0.5, 0, 0.5, 1) on 1280 x 720 gives x 640, y 0,
// width 640, height 720. The casts drop the fractional part.
gfx::Rect RenderPipeline::getRenderArea(const scene::Camera *camera) {
    uint32_t w = 0;
    uint32_t h = 0;
    windowSize(camera, w, h);
    const Vec4 &vp = camera->getViewport();
    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    return gfx::Rect{static_cast<int32_t>(fw * vp.x), static_cast<int32_t>(fh * vp.y),
                     static_cast<uint32_t>(fw * vp.z), static_cast<uint32_t>(fh * vp.w)};
}

// Scales the already truncated area and truncates again: a width of 101 at a scale of 0.5 becomes
// 50.
gfx::Rect RenderPipeline::getScissor(const scene::Camera *camera) const {
    const gfx::Rect area = getRenderArea(camera);
    const float s = getShadingScale();
    return gfx::Rect{static_cast<int32_t>(static_cast<float>(area.x) * s),
                     static_cast<int32_t>(static_cast<float>(area.y) * s),
                     static_cast<uint32_t>(static_cast<float>(area.width) * s),
                     static_cast<uint32_t>(static_cast<float>(area.height) * s)};
}

gfx::Viewport RenderPipeline::getViewport(const scene::Camera *camera) const {
    const gfx::Rect scissor = getScissor(camera);
    return gfx::Viewport{scissor.x, scissor.y, scissor.width, scissor.height, 0.0F, 1.0F};
}

gfx::Color RenderPipeline::getClearcolor(const scene::Camera *camera) {
    gfx::Color color{0.0F, 0.0F, 0.0F, 0.0F};
    // Bit 0 of the clear flag asks for a colour clear; without it the result is black.
    if ((camera->getClearFlag() & 1U) != 0) {
        color = camera->getClearColor();
    }
    // Alpha is forced to 0 even when the camera's own clear colour has another value.
    color.w = 0.0F;
    return color;
}

// The size only grows, per axis: from 800 x 600, windows of 1280 x 720 and 640 x 900 lead to 1280
// x 900, which matches neither window.
void RenderPipeline::ensureEnoughSize(const std::vector<scene::Camera *> &cameras) {
    for (const scene::Camera *camera : cameras) {
        uint32_t w = 0;
        uint32_t h = 0;
        windowSize(camera, w, h);
        _width = std::max(_width, w);
        _height = std::max(_height, h);
    }
}

// Writes four vertices of clip position and texture coordinate. The position always spans the full
// -1 to 1 range; the area affects only the texture coordinates.
void RenderPipeline::genQuadVertexData(const Vec4 &renderArea, std::array<float, 16> &data) const {
    float top = renderArea.y;
    float bottom = renderArea.y + renderArea.w;
    // For the area (0, 0, 1, 1) the lower vertices get v = 1, or v = 0 after the swap on devices
    // with a positive screen-space sign.
    if (_device && _device->getCapabilities().screenSpaceSignY > 0) std::swap(top, bottom);
    const float left = renderArea.x;
    const float right = renderArea.x + renderArea.z;
    data = {-1.0F, -1.0F, left, bottom, 1.0F, -1.0F, right, bottom,
            -1.0F, 1.0F,  left, top,    1.0F, 1.0F,  right, top};
}

void RenderPipeline::updateQuadVertexData(const Vec4 &renderArea, gfx::Buffer *buffer) const {
    std::array<float, 16> data{};
    genQuadVertexData(renderArea, data);
    buffer->update(data.data(), static_cast<uint32_t>(sizeof(data)));
}

// A vertex buffer passed in is reused and an empty one is created. It is not filled here: the
// caller still has to run updateQuadVertexData.
bool RenderPipeline::createQuadInputAssembler(gfx::Buffer *indexBuffer, IntrusivePtr<gfx::Buffer> &vertexBuffer,
                                              IntrusivePtr<gfx::InputAssembler> &inputAssembler) const {
    // A device destroyed under the pipeline has no backend left to make the quad with.
    if (_device == nullptr || _device->isDestroyed()) return false;
    if (!vertexBuffer) {
        // 64 bytes hold four vertices of 16 bytes, each two floats of position followed by two of
        // texture coordinate.
        vertexBuffer = _device->createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::VERTEX | gfx::BufferUsageBit::TRANSFER_DST,
                                                             gfx::MemoryUsageBit::DEVICE, 64, 16});
    }
    gfx::InputAssemblerInfo info;
    info.attributes = {{"a_position", gfx::Format::RG32F, false, 0, false, 0},
                       {"a_texCoord", gfx::Format::RG32F, false, 0, false, 0}};
    info.vertexBuffers = {vertexBuffer.get()};
    info.indexBuffer = indexBuffer;
    inputAssembler = _device->createInputAssembler(info);
    return inputAssembler != nullptr;
}

// Quads are cached by the area as a fraction of the current size: 640 x 360 at the origin of 1280
// x 720 has the key (0, 0, 0.5, 0.5). After the size grows, the same pixel area gives a new key
// and a new quad, while older entries stay until teardown.
gfx::InputAssembler *RenderPipeline::getIAByRenderArea(const gfx::Rect &renderArea) {
    if (_width == 0 || _height == 0) return nullptr;
    const auto w = static_cast<float>(_width);
    const auto h = static_cast<float>(_height);
    const Vec4 key{static_cast<float>(renderArea.x) / w, static_cast<float>(renderArea.y) / h,
                   static_cast<float>(renderArea.width) / w, static_cast<float>(renderArea.height) / h};
    auto found = _quadIA.find(key);
    if (found != _quadIA.end()) return found->second.get();
    IntrusivePtr<gfx::Buffer> vb;
    IntrusivePtr<gfx::InputAssembler> ia;
    if (!createQuadInputAssembler(_quadIB.get(), vb, ia)) return nullptr;
    // Kept in a list of its own so that destroyQuadInputAssembler can destroy it explicitly.
    _quadVB.push_back(vb);
    _quadIA.emplace(key, ia);
    // The normalised key is passed, not the pixel area, because the values become texture
    // coordinates.
    updateQuadVertexData(key, vb.get());
    return ia.get();
}

void RenderPipeline::destroyQuadInputAssembler() {
    if (_quadIB) _quadIB->destroy();
    // The empty pointer makes startClassicRenderer create the buffer again, and clearing the maps
    // below makes the next lookup rebuild its quad.
    _quadIB = nullptr;
    for (const auto &vb : _quadVB) vb->destroy();
    _quadVB.clear();
    for (const auto &[key, ia] : _quadIA) ia->destroy();
    _quadIA.clear();
}

// The scene side of the profiler draw (ProfilerDraw.h).
ProfilerWindow profilerWindowOf(const scene::Camera *camera) {
    // A null camera and a camera without a window both give a zero size with onScreen false, so
    // decideProfilerCamera passes over them.
    const scene::RenderWindow *window = camera != nullptr ? camera->getWindow() : nullptr;
    if (window == nullptr) return {};
    return {window->getWidth(), window->getHeight(), window->getSwapchain() != nullptr};
}

render::SubModelPassDraw profilerPassDrawOf(const RefCounted *profiler) {
    // The cast yields null for a null profiler and for an object that is not a model, so both end
    // in the empty draw that renderProfiler skips.
    const auto *model = dynamic_cast<const scene::Model *>(profiler);
    if (model == nullptr || !model->isEnabled() || model->getSubModels().empty()) return {};
    const scene::SubModel *subModel = model->getSubModels()[0].get();
    return subModel != nullptr ? render::passDrawOf(subModel, 0) : render::SubModelPassDraw{};
}

} // namespace qz::pipeline
