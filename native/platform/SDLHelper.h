#pragma once

#include <cstdint>

#include "platform/interfaces/modules/ISystemWindow.h"

struct SDL_Window;
union SDL_Event;

namespace qz {

// The glue between SDL2 and the engine: start-up, window creation, native handles, and the translation of SDL
// events into engine events.
class SDLHelper {
public:
    // Starts SDL's video subsystem; 0, or -1 with "SDL could not initialize! SDL_Error: %s\n".
    static int init();
    static SDL_Window *createWindow(const char *title, int32_t x, int32_t y, int32_t width, int32_t height,
                                    ISystemWindow::WindowFlags flags);
    // Places the window at the bounds' left edge, its top one window height above the bounds' bottom.
    static SDL_Window *createWindowInUsableBounds(const char *title, int32_t width, int32_t height,
                                                  ISystemWindow::WindowFlags flags);
    // The X11 window of an SDL window; 0 when SDL cannot tell.
    static uintptr_t getWindowHandle(SDL_Window *window);
    // The descriptor of the X connection SDL reads the window's events from; -1 when there is none (the dummy
    // video driver) or SDL cannot tell.
    static int getEventDescriptor(SDL_Window *window);
    // Translates one SDL event and broadcasts the engine event it becomes; other events are ignored.
    static void dispatchSDLEvent(uint32_t windowId, const SDL_Event &event);
    static int32_t mapKeyCode(int32_t sdlKeyCode);
    static void setCursorEnabled(bool value);
    // The SDL window flags for the engine's flags: each table entry whose bits are all present adds its flag.
    static uint32_t windowFlagsToSDL(ISystemWindow::WindowFlags flags);
};

} // namespace qz
