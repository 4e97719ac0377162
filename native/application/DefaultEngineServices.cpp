// The services the running program's engine drives.
#include <exception>
#include <memory>
#include <thread>
#include <utility>

#include "application/EngineDevice.h"
#include "application/EnginePacing.h"
#include "application/EngineServices.h"
#include "application/LaterSubsystems.h"
#include "application/StartupThread.h"
#include "editor-support/dragonbones-support/ArmatureCache.h"
#include "editor-support/dragonbones-support/QZFactory.h"
#include "editor-support/middleware/MiddlewareManager.h"
#include "editor-support/spine-atelio-support/SkeletonCache.h"
#include "audio/AudioEngine.h"
#include "base/Scheduler.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/ScriptEventDispatcher.h"
#include "network/HttpClient.h"
#include "bindings/manual/jsb_global_platform.h"
#include "platform/EditBox.h"
#include "platform/BasePlatform.h"
#include "platform/interfaces/linux/Screen.h"
#include "platform/interfaces/modules/IScreen.h"
#include "platform/interfaces/modules/ISystemWindowManager.h"
#include "platform/linux/FileUtils-linux.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/pipeline/custom/RenderInterface.h"

namespace qz {

namespace {

// Makes sure `owner` has an object under `name` and gives it (one reference held by the caller).
se::Object *ensureObjectProperty(se::Object *owner, const char *name) {
    se::Value value;
    if (owner->readProperty(name, &value) && value.isObject()) {
        se::takeReference(value.asObject());
        return value.asObject();
    }
    se::Object *object = se::Object::newPlainObject();
    owner->writeProperty(name, se::Value(object));
    return object;
}

// Publishes the main window's size and handle to the scripts as jsb.window, ahead of every other registration.
bool publishWindowSize(se::Object *global) {
    auto *platform = BasePlatform::getInstance();
    auto *manager = platform->getInterface<ISystemWindowManager>();
    ISystemWindow *window = manager ? manager->getWindow(1) : nullptr;
    auto *screen = platform->getInterface<IScreen>();
    const float ratio = screen ? screen->getDevicePixelRatio() : 1.F;
    const Vec2 size = window ? window->getViewSize() : Vec2{};
    const uintptr_t handle = window ? window->getWindowHandle() : 0;

    se::Object *jsb = ensureObjectProperty(global, "jsb");
    se::Object *windowObject = ensureObjectProperty(jsb, "window");
    windowObject->writeProperty("innerWidth", se::Value(static_cast<double>(size.x / ratio)));
    windowObject->writeProperty("innerHeight", se::Value(static_cast<double>(size.y / ratio)));
    windowObject->writeProperty("windowHandle", se::Value(static_cast<int64_t>(handle)));
    se::dropReference(windowObject);
    se::dropReference(jsb);
    return true;
}

class DefaultEngineServices final : public EngineServices {
public:
    void createScheduler() override { scheduler = std::make_shared<Scheduler>(); }
    void createFileUtils() override { fileUtils = FileUtilsLinux::createInstance(); }
    // At the process's start the device (loading the GL driver, its display and context: tens of milliseconds)
    // comes up on a thread of its own while the main thread boots the script engine and starts the scripts; the
    // main thread waits for it (awaitDevice) where it first uses the device, or before the first frame. The context
    // made current there is given up by the device agent before its render thread takes it, so the maker ends with
    // no context current; the empty device has no context. Meanwhile the gfx unit's registration sees
    // DeviceManager::creatingElsewhere and knows the device to come is a new one. A restart makes the device
    // here, on the main thread: with a thread of its own for every restart the resident size grew by some 60 kB a
    // restart (the driver keeps state for each thread that made a context).
    void createDevice() override {
        awaitDevice();
        if (deviceMadeBefore || gfx::Device::getInstance() != nullptr) {
            device = createEngineDevice();
            return;
        }
        deviceMadeBefore = true;
        gfx::DeviceManager::creatingElsewhere = true;
        auto make = [this]() {
            try {
                device = createEngineDevice();
            } catch (...) {
                deviceError = std::current_exception();
            }
        };
        // On the thread the process started before the GL driver began to load, when there is one.
        if (runOnStartupThread(make)) {
            makingOnStartupThread = true;
            return;
        }
        try {
            deviceMaker = std::thread(make);
        } catch (...) {
            gfx::DeviceManager::creatingElsewhere = false;
            throw;
        }
    }
    void awaitDevice() override {
        joinDeviceMaker();
        if (deviceError) std::rethrow_exception(std::exchange(deviceError, nullptr));
    }
    void createProgramLib() override { programLib = std::make_unique<ProgramLib>(); }
    void createBuiltinResMgr() override { builtinResMgr = std::make_unique<BuiltinResMgr>(); }
    void initScriptEventDispatcher() override { ScriptEventDispatcher::init(); }

    void releasePendingReleases() override { PendingReleaseList::releaseAll(); }
    void destroyHttpClient() override { network::HttpClient::destroyInstance(); }
    void removeAllPostedFunctions() override {
        if (scheduler) scheduler->removeAllPostedFunctions();
    }
    void unscheduleAll() override {
        if (scheduler) scheduler->unscheduleAll();
    }
    void deferredDestroy() override { QZObject::deferredDestroy(); }
    void endAudio() override { AudioEngine::end(); }
    void destroyScriptEventDispatcher() override { ScriptEventDispatcher::destroy(); }
    void tearDownScriptEngine() override {
        if (scriptEngine) scriptEngine->tearDown();
    }
    void deleteAnimationCaches() override {
        // The caches' baked armatures go back through the runtime instance, which the factory's end deletes;
        // the factory leaves the middleware manager before the manager goes.
        dragonBones::ArmatureCacheMgr::destroyInstance();
        dragonBones::QZFactory::destroyFactory();
        SkeletonCacheMgr::destroyInstance();
        middleware::MiddlewareManager::destroyInstance();
    }
    void deferredDestroyAgain() override { QZObject::deferredDestroy(); }
    void deleteBuiltinResMgr() override { builtinResMgr.reset(); }
    void deleteProgramLib() override { programLib.reset(); }
    void destroyRenderingModule() override {
        if (render::RenderingModule *module = render::getRenderingModule()) render::Factory::destroy(module);
    }
    void destroyDevice() override {
        joinDeviceMaker();
        deviceError = nullptr;
        if (device) {
            device->destroy();
            delete device;
            device = nullptr;
        }
    }
    void deleteFileUtils() override {
        delete fileUtils;
        fileUtils = nullptr;
    }
    void dropScheduler() override { scheduler.reset(); }

    void useClock(const std::shared_ptr<TickClock> &engineClock) override { clock = engineClock; }
    void createScriptEngine() override {
        scriptEngine = std::make_unique<se::ScriptEngine>();
        if (clock) {
            scriptEngine->setClock([tickClock = clock]() { return tickClock->nowNanoseconds(); });
        }
        Screen::setScriptEvaluator([](const std::string &statement) {
            auto *engine = se::ScriptEngine::instance();
            if (!engine || !engine->isInitialised()) return false;
            se::ScopedHandleScope scope;
            se::Value result;
            engine->evalString(statement.c_str(), statement.size(), &result);
            return result.isBoolean() && result.asBoolean();
        });
        jsb::setInputBoxHandlers([](const jsb::InputBoxRequest &request) { EditBox::show(request); },
                                 []() { EditBox::hide(); });
        EditBox::setTextCallback(jsb::reportTextInput);
    }
    void deleteScriptEngine() override {
        EditBox::hide();
        EditBox::setTextCallback(nullptr);
        jsb::setInputBoxHandlers(nullptr, nullptr);
        Screen::setScriptEvaluator(nullptr);
        scriptEngine.reset();
    }
    void queueWindowSizeHook() override {
        if (scriptEngine) scriptEngine->queueRegistration(publishWindowSize);
    }
    void deviceFrameSync() override {
        awaitDevice();
        // A script may have destroyed the device: its frames are over then.
        if (device && !device->isDestroyed()) device->frameSync();
    }
    void reportRejections() override {
        if (scriptEngine) scriptEngine->reportRejections();
    }
    // A root frame runs the pass itself; once per tick with none (no root, no frame), it runs here.
    void destroyWithoutRootFrame() override {
        if (QZObject::deferredPassCount() == deferredPassesSeen) QZObject::deferredDestroy();
        deferredPassesSeen = QZObject::deferredPassCount();
    }
    void runPostedFunctions() override {
        if (scheduler) scheduler->runPostedFunctions();
    }
    void stopAllAudio() override { AudioEngine::stopAll(); }

    void updateScheduler(float dt) override {
        if (scheduler) scheduler->update(dt);
    }
    std::shared_ptr<Scheduler> getScheduler() const override { return scheduler; }

    ~DefaultEngineServices() override { joinDeviceMaker(); }

private:
    void joinDeviceMaker() {
        if (makingOnStartupThread) {
            waitForStartupJob();
            makingOnStartupThread = false;
        } else if (deviceMaker.joinable()) {
            deviceMaker.join();
        } else {
            return;
        }
        gfx::DeviceManager::creatingElsewhere = false;
    }

    std::thread deviceMaker;
    bool makingOnStartupThread{false};
    std::exception_ptr deviceError;
    bool deviceMadeBefore{false};
    uint64_t deferredPassesSeen{0}; // QZObject::deferredPassCount at the last tick's end
    std::shared_ptr<TickClock> clock;
    std::shared_ptr<Scheduler> scheduler;
    FileUtils *fileUtils{nullptr};
    gfx::Device *device{nullptr};
    std::unique_ptr<ProgramLib> programLib;
    std::unique_ptr<BuiltinResMgr> builtinResMgr;
    std::unique_ptr<se::ScriptEngine> scriptEngine;
};

} // namespace

std::unique_ptr<EngineServices> makeDefaultEngineServices() { return std::make_unique<DefaultEngineServices>(); }

} // namespace qz
