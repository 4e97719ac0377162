/*
 * Wraps one SDL window under an id given at construction. Both createWindow overloads end in
 * adoptCreated, which records the window, its size and its native handle; until then the object
 * holds just the id and any external handle.
 */
#pragma once

#include "platform/interfaces/modules/ISystemWindow.h"

struct SDL_Window;

namespace qz {

// One SDL2 window. Its native handle is the X11 window.
class SystemWindow : public ISystemWindow {
public:
    SystemWindow(uint32_t windowId, uintptr_t externalHandle);
    ~SystemWindow() override;

    bool createWindow(const char *title, int32_t width, int32_t height, WindowFlags flags) override;
    bool createWindow(const char *title, int32_t x, int32_t y, int32_t width, int32_t height,
                      WindowFlags flags) override;
    uint32_t getWindowId() const override { return windowId; }
    void closeWindow() override;
    uintptr_t getWindowHandle() const override { return nativeHandle; }
    Vec2 getViewSize() const override { return Vec2{static_cast<float>(width), static_cast<float>(height)}; }
    void setViewSize(int32_t w, int32_t h) override {
        width = w;
        height = h;
    }
    void setCursorEnabled(bool value) override;

    // Null until a creation succeeds, so a window adopted by handle has none.
    SDL_Window *getSDLWindow() const { return sdlWindow; }

private:
    // Stores the pointer even when null, then returns false with size and handle unchanged.
    bool adoptCreated(SDL_Window *window, int32_t w, int32_t h);

    int32_t width{0};
    int32_t height{0};
    uint32_t windowId{0};
    uintptr_t nativeHandle{0};
    SDL_Window *sdlWindow{nullptr};
};

} // namespace qz
