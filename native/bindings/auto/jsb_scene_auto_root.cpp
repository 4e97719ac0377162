// The scene unit's root: the frame loop, windows, scenes and the pipeline in use.

#include "bindings/auto/jsb_scene_unit.h"

#include "2d/renderer/Batcher2d.h"
#include "bindings/auto/jsb_nerova_records.h"
#include "bindings/auto/jsb_scene_records.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "platform/interfaces/modules/ISystemWindow.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/custom/RenderInterface.h"
#include "scene/Model.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"

namespace jsb::kit {
namespace {

// Root adapters and members.
bool installCustomPipeline(Root *root) { return root->setRenderPipeline(nullptr); }
// The active pipeline when it is the custom one, else null.
qz::render::Pipeline *customPipelineOf(Root *root) {
    return dynamic_cast<qz::render::Pipeline *>(root->getCustomPipeline());
}

// An object gives the render window of that system window; any other value is read as a system-window id.
bool rootWindowFromSystemWindow(se::CallState &s, const Row &r) {
    if (s.argc() != 1) {
        se::reportArgumentCount(unitPathOf(r), r.line, s.argc());
        return false;
    }
    bool ok = true;
    Root *root = thisOf<Root>(s, r, Half::Main, &ok);
    if (!root) return ok;
    const se::Value &v = s.args()[0];
    sc::RenderWindow *window = nullptr;
    if (v.isObject()) {
        qz::ISystemWindow *system = nullptr;
        if (!Conv<qz::ISystemWindow *>::from(v, system)) {
            reportArguments(r);
            return false;
        }
        window = system ? root->createRenderWindowFromSystemWindow(system) : nullptr;
    } else {
        uint32_t id = 0;
        Conv<uint32_t>::from(v, id);
        window = root->createRenderWindowFromSystemWindow(id);
    }
    return wrap<sc::RenderWindow>(window, s.rval());
}

// The debug view joins when its class exists.
/// Makes the rendering root over a graphics device (null for a root that counts frames but renders nothing).
constexpr Row kRootNew = JSB_NEW_EXACT(Root, qz::gfx::Device *);
constexpr Row kSetRenderPipelineForms[] = {
    JSB_FORM_ON(0, &installCustomPipeline),
    JSB_FORM(1, &Root::setRenderPipeline),
};
constexpr Row kRootRows[] = {
    /// The graphics device the root renders with, or null.
    JSB_PROPERTY(device, &Root::getDevice, &Root::setDevice),
    /// The graphics device the root renders with, or null (the same as `device`).
    JSB_PROPERTY(_device, &Root::getDevice, &Root::setDevice),
    /// The render window of the main system window, set by `_initialize`; null before.
    JSB_GETTER(mainWindow, &Root::getMainWindow),
    /// The render window that is current, the main one after `_initialize`.
    JSB_PROPERTY(curWindow, &Root::getCurWindow, &Root::setCurWindow),
    /// A spare render window; a reflection probe set up while it is set gives it to its capture camera.
    JSB_PROPERTY(tempWindow, &Root::getTempWindow, &Root::setTempWindow),
    /// Every render window the root made and has not destroyed.
    JSB_GETTER(windows, &Root::getWindows),
    /// Every render scene the root made and has not destroyed.
    JSB_GETTER(scenes, &Root::getScenes),
    /// Seconds of frame time added up since the root began or `resetCumulativeTime` was called.
    JSB_GETTER(cumulativeTime, &Root::getCumulativeTime),
    /// The length of the last frame in seconds, as given to `frameMove`.
    JSB_GETTER(frameTime, &Root::getFrameTime),
    /// Frames moved since the frames-per-second figure was last taken (it restarts about once a second).
    JSB_GETTER(frameCount, &Root::getFrameCount),
    /// Frames counted over the last full second.
    JSB_GETTER(fps, &Root::getFps),
    /// The frame rate the game asks for; 0 for none.
    JSB_PROPERTY(fixedFPS, &Root::getFixedFPS, &Root::setFixedFPS),
    /// True once a deferred pipeline was set as the render pipeline.
    JSB_GETTER(useDeferredPipeline, &Root::isUsingDeferredPipeline),
    /// True while the pipeline in use is the custom one rather than a classic pipeline.
    JSB_GETTER(usesCustomPipeline, &Root::getUsesCustomPipeline),
    /// The pipeline the frame drives, or null before one is set.
    JSB_GETTER(pipeline, &Root::getPipeline),
    /// The pipeline in use when it is the custom one, else null.
    JSB_GETTER_ON(customPipeline, &customPipelineOf),
    /// The cameras collected from the windows for the current frame, in render order.
    JSB_GETTER(cameraList, &Root::getCameraList),
    /// The debug view settings, made by `_initialize`; null before.
    JSB_GETTER(debugView, &Root::getDebugView),
    /// Makes render windows for the system windows that exist and sets the main window; the swapchain is ignored.
    JSB_METHOD(_initialize, &Root::initialize),
    /// Destroys the render scenes, the pipeline, the 2D batcher and the swapchains the root made.
    JSB_METHOD(destroy, &Root::destroy),
    /// Resizes every render window on the system window with the given id to width by height pixels.
    JSB_METHOD(resize, &Root::resize),
    /// Installs a classic render pipeline, or the custom pipeline when none or null is given; false when it fails.
    JSB_OVERLOADS(setRenderPipeline, kSetRenderPipelineForms),
    /// Has every model, the sky box and the pipeline rebuild their shaders for changed pipeline-wide settings.
    JSB_METHOD(onGlobalPipelineStateChanged, &Root::onGlobalPipelineStateChanged),
    /// Makes the given render window the current one.
    JSB_METHOD(activeWindow, &Root::activeWindow),
    /// Sets the time added up since the start back to 0.
    JSB_METHOD(resetCumulativeTime, &Root::resetCumulativeTime),
    /// Runs one frame of deltaTime seconds: collects the cameras, updates the scenes, renders and presents.
    JSB_METHOD(frameMove, &Root::frameMove),
    /// Makes a render window from a window record (title, size, render pass, swapchain) and keeps it.
    JSB_METHOD(createWindow, &Root::createWindow),
    /// Destroys a render window the root made; any other is left alone.
    JSB_METHOD(destroyWindow, &Root::destroyWindow),
    /// Destroys every render window the root made.
    JSB_METHOD(destroyWindows, &Root::destroyWindows),
    /// Makes a render scene from a record (its name) and keeps it.
    JSB_METHOD(createScene, &Root::createScene),
    /// Destroys a render scene the root made; any other is left alone.
    JSB_METHOD(destroyScene, &Root::destroyScene),
    /// Destroys every render scene the root made.
    JSB_METHOD(destroyScenes, &Root::destroyScenes),
    /// Takes a model out of its render scene, if any, and destroys it; null does nothing.
    JSB_METHOD(destroyModel, &Root::destroyModel),
    /// Takes a light out of its render scene, if any, and destroys it; null does nothing.
    JSB_METHOD(destroyLight, &Root::destroyLight),
    /// Makes a new camera on the root's device; it joins no scene until attached.
    JSB_METHOD(createCamera, &Root::createCamera),
    /// The batcher that collects 2D drawing for the frame, or null before a pipeline is set.
    JSB_METHOD(getBatcher2D, &Root::getBatcher2D),
    /// A render window over a system window, given as the window object or its id; null when none can be made.
    JSB_DECLARE(JSB_CUSTOM(Method, "createRenderWindowFromSystemWindow", &rootWindowFromSystemWindow),
                sc::RenderWindow *, hand::OneOf<qz::ISystemWindow *, hand::Say<"integer (a system-window id)">>),
    /// The root in use, or null while none exists.
    JSB_STATIC(getInstance, &Root::getInstance),
    /// Opens a system window from a record (title, position, size, flags) and answers its id; 0 when that fails.
    JSB_STATIC(createSystemWindow, &Root::createSystemWindow),
};

} // namespace

namespace scene_classes {
JSB_CLASS_DEF(Root, &kRootNew, kRootRows);
} // namespace scene_classes

} // namespace jsb::kit
