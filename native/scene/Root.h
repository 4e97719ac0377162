#pragma once

// The engine's root for rendering: it owns the render windows, the render scenes, the active pipeline and the
// swapchains it made, and runs the per-frame update the scripts call once per frame.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/RefCounted.h"
#include "core/event/EngineEvents.h"
#include "core/event/EventBus.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/RootBatcher.h"

namespace qz {

class ISystemWindow;
struct ISystemWindowInfo;
class Batcher2d;
class IXRInterface;

namespace gfx {
class Device;
class Swapchain;
} // namespace gfx

namespace pipeline {
class RenderPipeline;
class DebugView;
} // namespace pipeline

namespace render {
class PipelineRuntime;
} // namespace render

namespace scene {
class Camera;
class Light;
class Model;
} // namespace scene

class Root {
public:
    // The root's event kinds; listeners run in registration order.
    enum class Event : uint32_t { BeforeCommit = 0, BeforeRender, AfterRender, AfterPresent, PipelineChanged, Count };
    using Listener = std::function<void(Root *)>;

    explicit Root(gfx::Device *device);
    ~Root();
    Root(const Root &) = delete;
    Root &operator=(const Root &) = delete;

    // The process-wide root; null while none exists.
    static Root *getInstance() { return instance; }

    void initialize(gfx::Swapchain *swapchain = nullptr);
    void destroy();
    void resize(uint32_t width, uint32_t height, uint32_t windowId);
    // A classic pipeline is driven through a bridge that presents it as the runtime; none asks the custom
    // pipeline's factory for its pipeline. The first pipeline set makes the 2D batcher. Defined with the classic
    // pipeline (renderer/pipeline/root/RootPipeline.cpp), which sits above the scene: the root itself knows pipelines
    // only through their runtime.
    bool setRenderPipeline(pipeline::RenderPipeline *renderPipeline = nullptr);
    void onGlobalPipelineStateChanged();
    void activeWindow(scene::RenderWindow *window) { _curWindow = window; }
    void resetCumulativeTime() { _cumulativeTime = 0.0F; }
    void frameMove(float deltaTime, int32_t totalFrames);

    scene::RenderWindow *createWindow(const scene::IRenderWindowInfo &info);
    void destroyWindow(scene::RenderWindow *window);
    void destroyWindows();
    static uint32_t createSystemWindow(const ISystemWindowInfo &info);
    scene::RenderWindow *createRenderWindowFromSystemWindow(uint32_t windowId);
    scene::RenderWindow *createRenderWindowFromSystemWindow(ISystemWindow *window);

    scene::RenderScene *createScene(const scene::IRenderSceneInfo &info);
    void destroyScene(scene::RenderScene *scene);
    void destroyScenes();
    // Out of its render scene (when it is in one), then destroyed; null does nothing.
    void destroyModel(scene::Model *model);
    void destroyLight(scene::Light *light);
    scene::Camera *createCamera() const;

    // Listeners by event kind; the id removes the listener again.
    uint32_t on(Event event, Listener listener);
    void off(Event event, uint32_t id);
    void emit(Event event);

    gfx::Device *getDevice() const { return _device; }
    void setDevice(gfx::Device *device) { _device = device; }
    scene::RenderWindow *getMainWindow() const { return _mainWindow.get(); }
    scene::RenderWindow *getCurWindow() const { return _curWindow.get(); }
    void setCurWindow(scene::RenderWindow *window) { _curWindow = window; }
    scene::RenderWindow *getTempWindow() const { return _tempWindow.get(); }
    void setTempWindow(scene::RenderWindow *window) { _tempWindow = window; }
    const std::vector<IntrusivePtr<scene::RenderWindow>> &getWindows() const { return _windows; }
    render::PipelineRuntime *getPipeline() const { return _pipelineRuntime.get(); }
    // The runtime when it is the custom pipeline, else null.
    render::PipelineRuntime *getCustomPipeline() const;
    const std::vector<IntrusivePtr<scene::RenderScene>> &getScenes() const { return _scenes; }
    pipeline::DebugView *getDebugView() const { return _debugView.get(); }
    Batcher2d *getBatcher2D() const { return _batcher; }
    float getCumulativeTime() const { return _cumulativeTime; }
    float getFrameTime() const { return _frameTime; }
    uint32_t getFrameCount() const { return _frameCount; }
    uint32_t getFps() const { return _fps; }
    float getFpsTime() const { return _fpsTime; }
    uint32_t getFixedFPS() const { return _fixedFPS; }
    void setFixedFPS(uint32_t fps) { _fixedFPS = fps; }
    bool isUsingDeferredPipeline() const { return _useDeferredPipeline; }
    bool getUsesCustomPipeline() const { return _usesCustomPipeline; }
    const std::vector<scene::Camera *> &getCameraList() const { return _cameraList; }

private:
    struct ListenerEntry {
        uint32_t id;
        Listener listener;
    };

    // The runtime the frame drives from now on, after the old one is released; `custom` for the custom pipeline
    // (which the factory made for this root), not for a bridge over a classic pipeline.
    void installRuntime(render::PipelineRuntime *runtime, bool custom);
    // Frees the runtime: a bridge unhooks itself from its classic pipeline and lets go of the pipeline, the custom
    // pipeline makes its factory forget it.
    void releaseRuntime();
    void frameMoveBegin();
    void frameMoveProcess(int32_t totalFrames);
    void frameMoveEnd();

    std::vector<ListenerEntry> _listeners[static_cast<uint32_t>(Event::Count)];
    uint32_t _nextListenerId{1};
    gfx::Device *_device{nullptr};
    // The batcher, and the same object as the root drives and deletes it.
    Batcher2d *_batcher{nullptr};
    std::unique_ptr<RootBatcher> _frameBatcher;
    IntrusivePtr<scene::RenderWindow> _mainWindow;
    IntrusivePtr<scene::RenderWindow> _curWindow;
    IntrusivePtr<scene::RenderWindow> _tempWindow;
    std::vector<IntrusivePtr<scene::RenderWindow>> _windows;
    // The runtime the frame drives, owned by the root: its own bridge over a classic pipeline (the bridge holds the
    // pipeline), or the custom pipeline the factory made for it.
    std::unique_ptr<render::PipelineRuntime, void (*)(render::PipelineRuntime *)> _pipelineRuntime{nullptr,
                                                                                                     nullptr};
    bool _runtimeIsCustom{false};
    std::vector<IntrusivePtr<scene::RenderScene>> _scenes;
    std::unique_ptr<pipeline::DebugView> _debugView;
    float _cumulativeTime{0.0F};
    float _frameTime{0.0F};
    float _fpsTime{0.0F};
    uint32_t _frameCount{0};
    uint32_t _fps{0};
    uint32_t _fixedFPS{0};
    bool _useDeferredPipeline{false};
    bool _usesCustomPipeline{true};
    IXRInterface *_xr{nullptr};
    // The engine broadcasts these when a system window is hidden or minimised, and when it is shown or restored.
    event::Listener<WindowDestroyEvent> _windowSurfaceLost;
    event::Listener<WindowRecreatedEvent> _windowSurfaceRestored;
    std::vector<scene::Camera *> _cameraList;
    std::vector<gfx::Swapchain *> _swapchains;

    static inline Root *instance = nullptr;
};

} // namespace qz
