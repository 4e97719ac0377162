#include "platform/interfaces/linux/SystemWindowManager.h"

#include <SDL2/SDL.h>

#include "platform/BasePlatform.h"
#include "platform/EditBox.h"
#include "platform/SDLHelper.h"
#include "platform/interfaces/linux/SystemWindow.h"

namespace qz {

namespace {

// The SDL window id an event names; 0 for events that name none.
uint32_t sdlWindowIdOf(const SDL_Event &event) {
    switch (event.type) {
        case SDL_WINDOWEVENT: return event.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return event.key.windowID;
        case SDL_MOUSEMOTION: return event.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return event.button.windowID;
        case SDL_MOUSEWHEEL: return event.wheel.windowID;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: return event.tfinger.windowID;
        case SDL_TEXTINPUT: return event.text.windowID;
        case SDL_TEXTEDITING: return event.edit.windowID;
        default: return 0;
    }
}

} // namespace

int SystemWindowManager::init() { return SDLHelper::init(); }

int SystemWindowManager::processEvent() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        uint32_t windowId = 0;
        if (SDL_Window *sdlWindow = sdlWindowIdOf(event) != 0 ? SDL_GetWindowFromID(sdlWindowIdOf(event)) : nullptr) {
            for (const auto &[id, window] : windows) {
                auto *systemWindow = dynamic_cast<SystemWindow *>(window.get());
                if (systemWindow && systemWindow->getSDLWindow() == sdlWindow) {
                    windowId = window->getWindowId();
                    break;
                }
            }
        }
        // A left click on the main window finishes the text input before the game sees the click.
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT && windowId == 1) {
            EditBox::onMainWindowPress();
        }
        SDLHelper::dispatchSDLEvent(windowId, event);
    }
    EditBox::processEvents();
    return 0;
}

ISystemWindow *SystemWindowManager::createWindow(const ISystemWindowInfo &info) {
    ISystemWindow *window = BasePlatform::getInstance()->createNativeWindow(nextWindowId, info.externalHandle);
    if (!window) {
        return nullptr;
    }
    if (info.externalHandle == 0) {
        // A failure is logged by the window; the object stays registered without an SDL window.
        window->createWindow(info.title.c_str(), info.x, info.y, info.width, info.height, info.flags);
    } else if (info.width > 0 && info.height > 0) {
        // An adopted window was made by someone else: its size is the one the record gives, or render windows
        // made for it would have none.
        window->setViewSize(info.width, info.height);
    }
    windows[nextWindowId] = std::shared_ptr<ISystemWindow>(window);
    ++nextWindowId;
    return window;
}

int SystemWindowManager::eventDescriptor() const {
    if (descriptorKnown) {
        return descriptor;
    }
    // Every window shares the one connection of the video driver: the first SDL window tells.
    for (const auto &[id, window] : windows) {
        auto *systemWindow = dynamic_cast<SystemWindow *>(window.get());
        if (systemWindow && systemWindow->getSDLWindow()) {
            descriptor = SDLHelper::getEventDescriptor(systemWindow->getSDLWindow());
            descriptorKnown = true;
            break;
        }
    }
    return descriptor;
}

ISystemWindow *SystemWindowManager::getWindow(uint32_t windowId) const {
    auto it = windows.find(windowId);
    return it == windows.end() ? nullptr : it->second.get();
}

} // namespace qz
