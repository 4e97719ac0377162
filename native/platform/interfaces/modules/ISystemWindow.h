/*
 * Defines what the engine asks of a native window, and the record that requests one. The Linux
 * manager first makes the window object, then either calls createWindow with the record's title,
 * position, size and flags, or, for an external handle, passes the size on through setViewSize.
 */
#pragma once

#include <cstdint>
#include <string>

#include "math/Vec2.h"
#include "platform/interfaces/OSInterface.h"

namespace qz {

class ISystemWindow : public OSInterface {
public:
    using WindowFlags = int32_t;
    // The engine's window flags share SDL2's values.
    static constexpr WindowFlags QZ_WINDOW_FULLSCREEN = 0x00000001;
    static constexpr WindowFlags QZ_WINDOW_OPENGL = 0x00000002;
    static constexpr WindowFlags QZ_WINDOW_SHOWN = 0x00000004;
    static constexpr WindowFlags QZ_WINDOW_HIDDEN = 0x00000008;
    static constexpr WindowFlags QZ_WINDOW_BORDERLESS = 0x00000010;
    static constexpr WindowFlags QZ_WINDOW_RESIZABLE = 0x00000020;
    static constexpr WindowFlags QZ_WINDOW_MINIMIZED = 0x00000040;
    static constexpr WindowFlags QZ_WINDOW_MAXIMIZED = 0x00000080;
    static constexpr WindowFlags QZ_WINDOW_MOUSE_GRABBED = 0x00000100;
    static constexpr WindowFlags QZ_WINDOW_INPUT_FOCUS = 0x00000200;
    static constexpr WindowFlags QZ_WINDOW_MOUSE_FOCUS = 0x00000400;
    // Two bits, 0x1000 and QZ_WINDOW_FULLSCREEN, so a plain test for the fullscreen bit matches
    // this mode too; compare the whole value to tell them apart.
    static constexpr WindowFlags QZ_WINDOW_FULLSCREEN_DESKTOP = 0x00001001;
    static constexpr WindowFlags QZ_WINDOW_FOREIGN = 0x00000800;
    static constexpr WindowFlags QZ_WINDOW_ALLOW_HIGHDPI = 0x00002000;
    static constexpr WindowFlags QZ_WINDOW_MOUSE_CAPTURE = 0x00004000;
    static constexpr WindowFlags QZ_WINDOW_ALWAYS_ON_TOP = 0x00008000;
    static constexpr WindowFlags QZ_WINDOW_SKIP_TASKBAR = 0x00010000;
    static constexpr WindowFlags QZ_WINDOW_UTILITY = 0x00020000;
    static constexpr WindowFlags QZ_WINDOW_TOOLTIP = 0x00040000;
    static constexpr WindowFlags QZ_WINDOW_POPUP_MENU = 0x00080000;
    static constexpr WindowFlags QZ_WINDOW_VULKAN = 0x10000000;

    virtual bool createWindow(const char *title, int32_t width, int32_t height, WindowFlags flags) = 0;
    virtual bool createWindow(const char *title, int32_t x, int32_t y, int32_t width, int32_t height,
                              WindowFlags flags) = 0;
    virtual uint32_t getWindowId() const = 0;
    // On Linux this queues a close event and leaves the window in place.
    virtual void closeWindow() = 0;
    // The X11 window on this platform; 0 when the window has none.
    virtual uintptr_t getWindowHandle() const = 0;
    virtual Vec2 getViewSize() const = 0;
    // The Linux window just records these numbers and does not resize the SDL window.
    virtual void setViewSize(int32_t width, int32_t height) = 0;
    virtual void setCursorEnabled(bool value) = 0;
};

// Window-creation record.
struct ISystemWindowInfo {
    std::string title;
    int32_t x{-1};
    int32_t y{-1};
    // For an adopted window the Linux manager uses the size only when both sides are above 0; the
    // -1 defaults are skipped.
    int32_t width{-1};
    int32_t height{-1};
    // Read as a mask, -1 has every bit set, so give real flags before creating a window.
    ISystemWindow::WindowFlags flags{-1};
    // A native window to adopt instead of creating one; 0 to create.
    uintptr_t externalHandle{0};
};

} // namespace qz
