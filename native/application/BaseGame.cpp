/*
 * Brings a game up in a fixed order: window defaults, the main window, debugger settings, the base
 * application's start, then the two start-up scripts. A failed base start or an absent script ends
 * init() with a nonzero status before any script runs. Restarts come through init() again, while
 * the window state here is kept per process.
 */
#include "application/BaseGame.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "base/Log.h"
#include "platform/FileUtils.h"
#include "platform/BasePlatform.h"
#include "platform/interfaces/modules/ISystemWindowManager.h"
#include "renderer/core/GlobalDescriptorSetManager.h"

namespace qz {

namespace {
std::once_flag windowCreatedOnce;
bool windowCreated = false;

constexpr const char *kAdapterScript = "jsb-adapter/web-adapter.js";
constexpr const char *kMainScript = "main.js";

// A game is its start-up scripts: without one of them it would run on with an empty window and never say why.
bool startupScriptsPresent() {
    // Stops at the first absent script and logs the folders searched, joined by commas.
    FileUtils *files = FileUtils::getInstance();
    for (const char *script : {kAdapterScript, kMainScript}) {
        if (files != nullptr && files->isFileExist(script)) continue;
        std::string searched;
        if (files != nullptr) {
            for (const std::string &folder : files->getSearchPaths()) {
                searched += (searched.empty() ? "" : ", ") + folder;
            }
        }
        QZ_LOGF("Start-up script \"%s\" not found; looked in: %s", script,
                searched.empty() ? "(no folder)" : searched.c_str());
        return false;
    }
    // Where the game really is, also when its folder is linked beside the executable.
    std::error_code ignored;
    // The loop returns false on a null `files`, so it is valid here. If the path can't be
    // resolved, the error code keeps this from throwing: the log lines suffer, not the start.
    const std::filesystem::path main = std::filesystem::weakly_canonical(files->fullPathForFilename(kMainScript), ignored);
    QZ_LOGI("Game folder: %s", main.parent_path().c_str());
    QZ_LOGI("Running %s", main.c_str());
    return true;
}
} // namespace

bool BaseGame::isMainWindowCreated() { return windowCreated; }

int BaseGame::init() {
    pipeline::GlobalDSManager::setDescriptorSetLayout();

    // -1 means unset. The default is written back to the member, so a later init() finds 800
    // already there.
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
        // An unset position becomes 50 for this window only; the member keeps its -1.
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
    if (!startupScriptsPresent()) {
        return -1;
    }
    // The key is set before the first script is run, and the adapter runs ahead of the main
    // script.
    setScriptKey(scriptKey);
    runScript(kAdapterScript);
    runScript(kMainScript);
    return 0;
}

} // namespace qz
