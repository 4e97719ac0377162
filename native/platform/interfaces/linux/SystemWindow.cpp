#include "platform/interfaces/linux/SystemWindow.h"

#include <SDL2/SDL.h>

#include "platform/SDLHelper.h"

namespace qz {

SystemWindow::SystemWindow(uint32_t id, uintptr_t externalHandle) : windowId(id), nativeHandle(externalHandle) {}

SystemWindow::~SystemWindow() {
    // The SDL window is left to SDL's own shutdown.
    nativeHandle = 0;
    windowId = 0;
}

bool SystemWindow::adoptCreated(SDL_Window *window, int32_t w, int32_t h) {
    sdlWindow = window;
    if (!window) {
        return false;
    }
    width = w;
    height = h;
    nativeHandle = SDLHelper::getWindowHandle(window);
    return true;
}

bool SystemWindow::createWindow(const char *title, int32_t w, int32_t h, WindowFlags flags) {
    return adoptCreated(SDLHelper::createWindowInUsableBounds(title, w, h, flags), w, h);
}

bool SystemWindow::createWindow(const char *title, int32_t x, int32_t y, int32_t w, int32_t h, WindowFlags flags) {
    return adoptCreated(SDLHelper::createWindow(title, x, y, w, h, flags), w, h);
}

void SystemWindow::closeWindow() {
    // The window system's close request: SDL reports it as this window's close event at the next pump, which
    // the engine handles like a close from the window's title bar. The process does not end.
    if (!sdlWindow) {
        return;
    }
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(sdlWindow);
    event.window.timestamp = SDL_GetTicks();
    SDL_PushEvent(&event);
}

void SystemWindow::setCursorEnabled(bool value) { SDLHelper::setCursorEnabled(value); }

} // namespace qz
