/*
 * Runs the frame and owns what it draws with: scenes, render windows, swapchains and the pipeline.
 * frameMove first clears what the last frame left, then collects cameras from the windows,
 * acquires the swapchains and updates the scenes, and last sorts the cameras, renders and
 * presents, with events emitted between the steps. The camera list is the state these steps share:
 * begin empties it, process fills it, and end renders from it. Windows and scenes are handed out
 * as plain pointers while the root's lists hold the references, so they are to be given back
 * through the destroy methods here.
 */
#include "scene/Root.h"

#include <algorithm>
#include <cstdio>

#include "core/QZObject.h"
#include "platform/BasePlatform.h"
#include "platform/interfaces/modules/ISystemWindow.h"
#include "platform/interfaces/modules/ISystemWindowManager.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/core/SceneSettings.h"
#include "renderer/gfx-device/Device.h"
#include "scene/Camera.h"
#include "scene/DebugView.h"
#include "scene/Model.h"
#include "scene/RenderScene.h"
#include "scene/SharedBlocks.h"
#include "scene/Skybox.h"

namespace qz {

namespace {

void deleteRuntime(render::PipelineRuntime *runtime) { delete runtime; }

bool byPriority(const scene::Camera *a, const scene::Camera *b) { return a->getPriority() < b->getPriority(); }

// Vectors the skinning joints may take of the vertex uniform vectors: the rest of the stage's uniforms use 74,
// and each joint takes 3. A device with fewer than 74 leaves none for joints.
uint32_t jointCapacityOf(uint32_t maxVertexUniformVectors) {
    // This test comes before the subtraction because the values are unsigned and would wrap. 256
    // vectors give (256 - 74) / 3 = 60 joints; 1024 would give 316 and is capped at 256.
    if (maxVertexUniformVectors < 74) return 0;
    return std::min((maxVertexUniformVectors - 74U) / 3U, 256U);
}

} // namespace

Root::Root(gfx::Device *device) : _device(device) {
    _cameraList.reserve(6);
    _swapchains.reserve(2);
    // Empty handlers, so a surface event that comes before initialize has something to call and
    // does nothing.
    _windowSurfaceLost.bind([](uint32_t /*windowId*/) {});
    _windowSurfaceRestored.bind([](uint32_t /*windowId*/) {});
    instance = this;
}

Root::~Root() {
    // The instance pointer is cleared only after destroy, so code that runs during the teardown
    // can still find the root. It is left alone if a newer root has taken its place.
    destroy();
    if (instance == this) instance = nullptr;
}

void Root::initialize(gfx::Swapchain * /*swapchain*/) {
    if (auto *manager = platformInterface<ISystemWindowManager>()) {
        for (const auto &[id, window] : manager->getWindows()) {
            scene::RenderWindow *renderWindow = createRenderWindowFromSystemWindow(window.get());
            // The system window with id 1 becomes the main window. If no render window could be
            // made for it, the main window stays null.
            if (!_mainWindow && window && window->getWindowId() == 1) _mainWindow = renderWindow;
        }
    }
    _curWindow = _mainWindow;
    // No operating-system interface of this platform is an XR interface.
    _xr = nullptr;

    _windowSurfaceLost.bind([this](uint32_t windowId) {
        for (const auto &window : _windows) window->onNativeWindowDestroy(windowId);
    });
    _windowSurfaceRestored.bind([this](uint32_t windowId) {
        for (const auto &window : _windows) window->onNativeWindowResume(windowId);
    });

    // A root made without a device (script may pass null) has no capabilities to size the joints by.
    if (_device) {
        pipeline::setSkinningJointCapacity(jointCapacityOf(_device->getCapabilities().maxVertexUniformVectors));
    }
    _debugView = std::make_unique<pipeline::DebugView>();
}

void Root::destroy() {
    for (const auto &scene : _scenes) scene->destroy();
    _scenes.clear();
    // The handlers capture this root, so they are dropped during its teardown.
    _windowSurfaceLost.reset();
    _windowSurfaceRestored.reset();
    // A classic pipeline is destroyed once, through its bridge, which then lets go of it.
    if (_pipelineRuntime) {
        _pipelineRuntime->destroy();
        releaseRuntime();
    }
    _frameBatcher.reset();
    _batcher = nullptr;
    // Swapchains are held as plain pointers, and the root deletes them itself.
    for (gfx::Swapchain *swapchain : _swapchains) delete swapchain;
    _swapchains.clear();
    _debugView.reset();
    scene::closeSharedBlocks(this);
}

void Root::resize(uint32_t width, uint32_t height, uint32_t windowId) {
    for (const auto &window : _windows) {
        gfx::Swapchain *swapchain = window->getSwapchain();
        // Off-screen windows have no swapchain and are passed over; they are resized by their
        // owners.
        if (swapchain && swapchain->getWindowId() == windowId) window->resize(width, height);
    }
}

// Takes ownership of the runtime and deletes it through the stored deleter. The one held before is
// let go of first, so the argument must not be the runtime already installed.
void Root::installRuntime(render::PipelineRuntime *runtime, bool custom) {
    releaseRuntime();
    _pipelineRuntime = {runtime, &deleteRuntime};
    _runtimeIsCustom = custom;
}

void Root::releaseRuntime() {
    _pipelineRuntime.reset();
    _runtimeIsCustom = false;
}

render::PipelineRuntime *Root::getCustomPipeline() const {
    return _runtimeIsCustom ? _pipelineRuntime.get() : nullptr;
}

void Root::onGlobalPipelineStateChanged() {
    // Every model rebuilds its shader variants over the new macros: the scenes' and the sky box's (which is in no
    // scene), then the pipeline itself.
    for (const auto &scene : _scenes) scene->onGlobalPipelineStateChanged();
    if (!_pipelineRuntime) return;
    if (render::SceneSettings *data = _pipelineRuntime->getSceneSettings()) {
        const scene::Skybox *skybox = data->getSkybox();
        // The sky box is reached through the pipeline's scene settings, so its model is updated
        // only while a pipeline is installed.
        if (skybox != nullptr && skybox->isEnabled() && skybox->getModel() != nullptr) {
            skybox->getModel()->onGlobalPipelineStateChanged();
        }
    }
    _pipelineRuntime->onGlobalPipelineStateChanged();
}

void Root::frameMove(float deltaTime, int32_t totalFrames) {
    // Objects queued for destruction go before anything of the new frame is collected.
    QZObject::deferredDestroy();

    _frameTime = deltaTime;
    _cumulativeTime += deltaTime;
    ++_frameCount;
    _fpsTime += deltaTime;
    // The rate is the number of frames counted since the last reset, taken once more than a second
    // has gathered. With steps of 0.25 the sum is exactly 1 after four frames, which is not
    // enough; the fifth makes 1.25, sets the rate to 5 and restarts both counters.
    if (_fpsTime > 1.0F) {
        _fps = _frameCount;
        _fpsTime = 0.0F;
        _frameCount = 0;
    }

    frameMoveBegin();
    frameMoveProcess(totalFrames);
    frameMoveEnd();
}

void Root::frameMoveBegin() {
    for (const auto &scene : _scenes) scene->removeBatches();
    if (_frameBatcher) _frameBatcher->update();
    // The windows append to this list, so last frame's cameras must be gone before they do.
    _cameraList.clear();
}

void Root::frameMoveProcess(int32_t totalFrames) {
    for (const auto &window : _windows) window->extractRenderCameras(_cameraList);
    // Without a device there is nothing to acquire, render or present: the frame only counts and collects.
    if (!_pipelineRuntime || _cameraList.empty() || !_device) return;
    // Acquiring here is paired with present in frameMoveEnd, which tests the same three
    // conditions.
    _device->acquire(_swapchains);
    if (_frameBatcher) _frameBatcher->uploadBuffers();
    for (const auto &scene : _scenes) scene->update(static_cast<uint32_t>(totalFrames));
}

void Root::frameMoveEnd() {
    if (_pipelineRuntime && !_cameraList.empty() && _device) {
        emit(Event::BeforeCommit);
        // Each window's cameras are sorted already, but the list joins windows one after another:
        // priorities 0 and 10 from one and 5 from the next become 0, 5, 10. Sorting after
        // BeforeCommit lets priorities changed by its listeners count in this frame. Equal
        // priorities keep the window order.
        std::stable_sort(_cameraList.begin(), _cameraList.end(), byPriority);
        emit(Event::BeforeRender);
        _pipelineRuntime->render(_cameraList);
        emit(Event::AfterRender);
        _device->present();
        emit(Event::AfterPresent);
    }
    // In every frame, with or without a pipeline and cameras.
    if (_frameBatcher) _frameBatcher->reset();
}

scene::RenderWindow *Root::createWindow(const scene::IRenderWindowInfo &info) {
    IntrusivePtr<scene::RenderWindow> window(new scene::RenderWindow());
    // The result is not looked at: without a device the window is still listed and returned, but
    // has no framebuffer.
    window->initialize(_device, info);
    _windows.push_back(window);
    return window.get();
}

void Root::destroyWindow(scene::RenderWindow *window) {
    auto it = std::find_if(_windows.begin(), _windows.end(), [window](const auto &w) { return w.get() == window; });
    // The pointer is only compared until it is found in the list, so null or a window already
    // removed is ignored.
    if (it == _windows.end()) return;
    window->destroy();
    _windows.erase(it);
}

void Root::destroyWindows() {
    for (const auto &window : _windows) window->destroy();
    _windows.clear();
}

uint32_t Root::createSystemWindow(const ISystemWindowInfo &info) {
    auto *manager = platformInterface<ISystemWindowManager>();
    ISystemWindow *window = manager ? manager->createWindow(info) : nullptr;
    // 0 stands for failure, and createRenderWindowFromSystemWindow turns that id into a null
    // window.
    return window ? window->getWindowId() : 0;
}

scene::RenderWindow *Root::createRenderWindowFromSystemWindow(uint32_t windowId) {
    if (windowId == 0) return nullptr;
    auto *manager = platformInterface<ISystemWindowManager>();
    return createRenderWindowFromSystemWindow(manager ? manager->getWindow(windowId) : nullptr);
}

scene::RenderWindow *Root::createRenderWindowFromSystemWindow(ISystemWindow *window) {
    if (window == nullptr || _device == nullptr) return nullptr;
    const uint32_t windowId = window->getWindowId();
    const Vec2 size = window->getViewSize();
    gfx::SwapchainInfo swapchainInfo;
    swapchainInfo.windowId = windowId;
    swapchainInfo.windowHandle = reinterpret_cast<void *>(window->getWindowHandle());
    swapchainInfo.vsyncMode = gfx::VsyncMode::ON;
    swapchainInfo.width = static_cast<uint32_t>(size.x);
    swapchainInfo.height = static_cast<uint32_t>(size.y);
    gfx::Swapchain *swapchain = _device->createSwapchain(swapchainInfo);
    // A window the device made no surface on (the window system refused one) has nothing to render into.
    if (swapchain == nullptr) return nullptr;
    // A swapchain lacking either texture is deleted before it enters the list, so destroy does not
    // meet it again.
    if (swapchain->getColorTexture() == nullptr || swapchain->getDepthStencilTexture() == nullptr) {
        delete swapchain;
        return nullptr;
    }
    _swapchains.push_back(swapchain);

    gfx::Texture *color = swapchain->getColorTexture();
    gfx::RenderPassInfo renderPassInfo;
    gfx::ColorAttachment colorAttachment;
    // For a texture view the format of the view counts, as the pass has to match what is rendered
    // through.
    colorAttachment.format = color->isTextureView() ? color->getViewInfo().format : color->getFormat();
    colorAttachment.sampleCount = gfx::SampleCount::X1;
    renderPassInfo.colorAttachments.push_back(colorAttachment);
    renderPassInfo.depthStencilAttachment.format = swapchain->getDepthStencilTexture()->getFormat();

    char title[32];
    // The longest title is 13 characters, 10 digits and the closing zero, 24 bytes in all, so it
    // fits the 32.
    std::snprintf(title, sizeof(title), "renderWindow_%u", windowId);
    scene::IRenderWindowInfo info;
    info.title = std::string(title);
    // The size comes from the swapchain's texture, which may differ from the view size that was
    // asked for.
    info.width = color->getWidth();
    info.height = color->getHeight();
    info.renderPassInfo = renderPassInfo;
    info.swapchain = swapchain;
    return createWindow(info);
}

scene::RenderScene *Root::createScene(const scene::IRenderSceneInfo &info) {
    IntrusivePtr<scene::RenderScene> scene(new scene::RenderScene());
    scene->initialize(info);
    _scenes.push_back(scene);
    return scene.get();
}

void Root::destroyScene(scene::RenderScene *scene) {
    auto it = std::find_if(_scenes.begin(), _scenes.end(), [scene](const auto &s) { return s.get() == scene; });
    if (it == _scenes.end()) return;
    // Holds a reference until the method returns, so erasing the list's entry does not free the
    // scene midway.
    IntrusivePtr<scene::RenderScene> keep(scene);
    scene->destroy();
    _scenes.erase(it);
}

void Root::destroyScenes() {
    for (const auto &scene : _scenes) scene->destroy();
    _scenes.clear();
}

void Root::destroyModel(scene::Model *model) {
    if (model == nullptr) return;
    // Removing the model from its scene may drop the last other reference; this one keeps it alive
    // for the destroy call that follows.
    IntrusivePtr<scene::Model> keep(model);
    if (scene::RenderScene *scene = model->getScene()) scene->removeModel(model);
    model->destroy();
}

void Root::destroyLight(scene::Light *light) {
    if (light == nullptr) return;
    IntrusivePtr<scene::Light> keep(light);
    if (scene::RenderScene *scene = light->getScene()) {
        // Each kind of light has its own removal method taking the concrete type, so the type tag
        // chooses the cast. A light in no scene skips this and is just destroyed.
        switch (light->getType()) {
            case scene::LightType::DIRECTIONAL:
                scene->removeDirectionalLight(static_cast<scene::DirectionalLight *>(light));
                break;
            case scene::LightType::SPHERE: scene->removeSphereLight(static_cast<scene::SphereLight *>(light)); break;
            case scene::LightType::SPOT: scene->removeSpotLight(static_cast<scene::SpotLight *>(light)); break;
            case scene::LightType::POINT: scene->removePointLight(static_cast<scene::PointLight *>(light)); break;
            case scene::LightType::RANGED_DIRECTIONAL:
                scene->removeRangedDirLight(static_cast<scene::RangedDirectionalLight *>(light));
                break;
            default: break;
        }
    }
    light->destroy();
}

// The root keeps no record of the camera. It takes part in frames once it is attached to one of
// the root's windows.
scene::Camera *Root::createCamera() const { return new scene::Camera(_device); }

// Ids come from one counter shared by all events. Removal still needs the event, because off
// searches that event's list alone and ignores an id it does not find.
uint32_t Root::on(Event event, Listener listener) {
    const uint32_t id = _nextListenerId++;
    _listeners[static_cast<uint32_t>(event)].push_back({id, std::move(listener)});
    return id;
}

void Root::off(Event event, uint32_t id) {
    std::erase_if(_listeners[static_cast<uint32_t>(event)], [id](const ListenerEntry &e) { return e.id == id; });
}

// A listener removed during a round still runs in it if the copy holds it, and one added during a
// round first runs at the next emit of that event.
void Root::emit(Event event) {
    // A copy, so listeners may add or remove listeners while they run.
    const std::vector<ListenerEntry> listeners = _listeners[static_cast<uint32_t>(event)];
    for (const ListenerEntry &entry : listeners) entry.listener(this);
}

} // namespace qz
