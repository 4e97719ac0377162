// The scene unit's root: the frame loop, windows, scenes and the pipeline in use.

#include "bindings/auto/jsb_scene_unit.h"

#include "2d/renderer/Batcher2d.h"
#include "bindings/auto/jsb_nerova_records.h"
#include "bindings/auto/jsb_scene_records.h"
#include "platform/interfaces/modules/ISystemWindow.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/custom/RenderInterface.h"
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
constexpr Row kRootNew = JSB_NEW_EXACT(Root, qz::gfx::Device *);
constexpr Row kSetRenderPipelineForms[] = {
    JSB_FORM_ON(0, &installCustomPipeline),
    JSB_FORM(1, &Root::setRenderPipeline),
};
constexpr Row kRootRows[] = {
    JSB_PROPERTY(device, &Root::getDevice, &Root::setDevice),
    JSB_PROPERTY(_device, &Root::getDevice, &Root::setDevice),
    JSB_GETTER(mainWindow, &Root::getMainWindow),
    JSB_PROPERTY(curWindow, &Root::getCurWindow, &Root::setCurWindow),
    JSB_PROPERTY(tempWindow, &Root::getTempWindow, &Root::setTempWindow),
    JSB_GETTER(windows, &Root::getWindows),
    JSB_GETTER(scenes, &Root::getScenes),
    JSB_GETTER(cumulativeTime, &Root::getCumulativeTime),
    JSB_GETTER(frameTime, &Root::getFrameTime),
    JSB_GETTER(frameCount, &Root::getFrameCount),
    JSB_GETTER(fps, &Root::getFps),
    JSB_PROPERTY(fixedFPS, &Root::getFixedFPS, &Root::setFixedFPS),
    JSB_GETTER(useDeferredPipeline, &Root::isUsingDeferredPipeline),
    JSB_GETTER(usesCustomPipeline, &Root::getUsesCustomPipeline),
    JSB_GETTER(pipeline, &Root::getPipeline),
    JSB_GETTER_ON(customPipeline, &customPipelineOf),
    JSB_GETTER(cameraList, &Root::getCameraList),
    JSB_GETTER(debugView, &Root::getDebugView),
    JSB_METHOD(_initialize, &Root::initialize),
    JSB_METHOD(destroy, &Root::destroy),
    JSB_METHOD(resize, &Root::resize),
    JSB_OVERLOADS(setRenderPipeline, kSetRenderPipelineForms),
    JSB_METHOD(onGlobalPipelineStateChanged, &Root::onGlobalPipelineStateChanged),
    JSB_METHOD(activeWindow, &Root::activeWindow),
    JSB_METHOD(resetCumulativeTime, &Root::resetCumulativeTime),
    JSB_METHOD(frameMove, &Root::frameMove),
    JSB_METHOD(createWindow, &Root::createWindow),
    JSB_METHOD(destroyWindow, &Root::destroyWindow),
    JSB_METHOD(destroyWindows, &Root::destroyWindows),
    JSB_METHOD(createScene, &Root::createScene),
    JSB_METHOD(destroyScene, &Root::destroyScene),
    JSB_METHOD(destroyScenes, &Root::destroyScenes),
    JSB_METHOD(destroyModel, &Root::destroyModel),
    JSB_METHOD(destroyLight, &Root::destroyLight),
    JSB_METHOD(createCamera, &Root::createCamera),
    JSB_METHOD(getBatcher2D, &Root::getBatcher2D),
    JSB_CUSTOM(Method, "createRenderWindowFromSystemWindow", &rootWindowFromSystemWindow),
    JSB_STATIC(getInstance, &Root::getInstance),
    JSB_STATIC(createSystemWindow, &Root::createSystemWindow),
};

} // namespace

namespace scene_classes {
constinit const ClassDef kRootClassDef = classOf<Root>("Root", "Root", &kRootNew, kRootRows);
} // namespace scene_classes

} // namespace jsb::kit
