#include "application/BaseGame.h"

#include "platform/BasePlatform.h"
#include "platform/interfaces/modules/ISystemWindowManager.h"
#include "renderer/core/GlobalDescriptorSetManager.h"

namespace qz {

namespace {
std::once_flag windowCreatedOnce;
bool windowCreated = false;
} // namespace

bool BaseGame::isMainWindowCreated() { return windowCreated; }

int BaseGame::init() {
    pipeline::GlobalDSManager::setDescriptorSetLayout();

    if (windowWidth == -1) windowWidth = 800;
    if (windowHeight == -1) windowHeight = 600;
    if (windowFlags == -1) {
        windowFlags = ISystemWindow::QZ_WINDOW_SHOWN | ISystemWindow::QZ_WINDOW_RESIZABLE |
                      ISystemWindow::QZ_WINDOW_INPUT_FOCUS;
    }

    // The main window outlives restarts: only the first start of the process makes it.
    std::call_once(windowCreatedOnce, [this]() {
        ISystemWindowInfo info;
        info.title = windowTitle;
        info.x = windowX == -1 ? 50 : windowX;
        info.y = windowY == -1 ? 50 : windowY;
        info.width = windowWidth;
        info.height = windowHeight;
        info.flags = windowFlags;
        if (auto *manager = BasePlatform::getInstance()->getInterface<ISystemWindowManager>()) {
            manager->createWindow(info);
        }
        windowCreated = true;
    });

    if (debuggerEnabled) {
        setDebugIpAndPort(debuggerAddress, static_cast<uint32_t>(debuggerPort), debuggerPauseOnStart);
    }

    int status = NerovaApplication::init();
    if (status != 0) {
        return status;
    }
    setScriptKey(scriptKey);
    runScript("jsb-adapter/web-adapter.js");
    runScript("main.js");
    return 0;
}

} // namespace qz
