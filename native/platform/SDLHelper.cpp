#include "platform/SDLHelper.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <unordered_map>
#include <utility>

#include "base/Log.h"

namespace qz {

namespace {

// SDL key code -> engine key code. Right-hand modifiers, keypad digits and Enter, Print Screen and the
// Application key sit above 10,000 so that scripts can tell them from their left or main-block twins.
#define QZ_SDL_KEY_MAP(X)                                                                                        \
    X(SDLK_LGUI, 91) X(SDLK_RGUI, 93) X(SDLK_APPLICATION, 20093) X(SDLK_SCROLLLOCK, 145) X(SDLK_PAUSE, 19)      \
    X(SDLK_PRINTSCREEN, 20094) X(SDLK_INSERT, 45) X(SDLK_ESCAPE, 27) X(SDLK_MINUS, 189) X(SDLK_LSHIFT, 16)     \
    X(SDLK_RSHIFT, 20016) X(SDLK_EQUALS, 187) X(SDLK_BACKSLASH, 220) X(SDLK_BACKQUOTE, 192)                   \
    X(SDLK_BACKSPACE, 8) X(SDLK_RETURN, 13) X(SDLK_RETURN2, 13) X(SDLK_LEFTBRACKET, 219)                      \
    X(SDLK_RIGHTBRACKET, 221) X(SDLK_SEMICOLON, 186) X(SDLK_QUOTE, 222) X(SDLK_TAB, 9) X(SDLK_LCTRL, 17)       \
    X(SDLK_RCTRL, 20017) X(SDLK_LALT, 18) X(SDLK_RALT, 20018) X(SDLK_LEFT, 37) X(SDLK_RIGHT, 39)              \
    X(SDLK_UP, 38) X(SDLK_DOWN, 40) X(SDLK_KP_ENTER, 20013) X(SDLK_KP_PLUS, 107) X(SDLK_KP_MULTIPLY, 106)      \
    X(SDLK_KP_DIVIDE, 111) X(SDLK_KP_MINUS, 109) X(SDLK_KP_PERIOD, 110) X(SDLK_KP_BACKSPACE, 8)               \
    X(SDLK_NUMLOCKCLEAR, 12) X(SDLK_HOME, 36) X(SDLK_PAGEUP, 33) X(SDLK_PAGEDOWN, 34) X(SDLK_END, 35)          \
    X(SDLK_COMMA, 188) X(SDLK_PERIOD, 190) X(SDLK_SLASH, 191) X(SDLK_SPACE, 32) X(SDLK_DELETE, 46)            \
    X(SDLK_CAPSLOCK, 20) X(SDLK_KP_0, 10048) X(SDLK_KP_1, 10049) X(SDLK_KP_2, 10050) X(SDLK_KP_3, 10051)      \
    X(SDLK_KP_4, 10052) X(SDLK_KP_5, 10053) X(SDLK_KP_6, 10054) X(SDLK_KP_7, 10055) X(SDLK_KP_8, 10056)       \
    X(SDLK_KP_9, 10057)

const std::unordered_map<int32_t, int32_t> &keyMap() {
#define QZ_KEY_PAIR(sdl, engine) {static_cast<int32_t>(sdl), engine},
    static const std::unordered_map<int32_t, int32_t> map{QZ_SDL_KEY_MAP(QZ_KEY_PAIR)};
#undef QZ_KEY_PAIR
    return map;
}

// Engine window flags -> SDL window flags. 0x1001 needs both of its bits.
#define QZ_WINDOW_FLAG_MAP(X)                                                                                  \
    X(0x1, SDL_WINDOW_FULLSCREEN) X(0x2, SDL_WINDOW_OPENGL) X(0x4, SDL_WINDOW_SHOWN) X(0x8, SDL_WINDOW_HIDDEN) \
    X(0x10, SDL_WINDOW_BORDERLESS) X(0x20, SDL_WINDOW_RESIZABLE) X(0x40, SDL_WINDOW_MINIMIZED)                \
    X(0x80, SDL_WINDOW_MAXIMIZED) X(0x100, SDL_WINDOW_MOUSE_GRABBED) X(0x200, SDL_WINDOW_INPUT_FOCUS)         \
    X(0x400, SDL_WINDOW_MOUSE_FOCUS) X(0x1001, SDL_WINDOW_FULLSCREEN_DESKTOP) X(0x800, SDL_WINDOW_FOREIGN)    \
    X(0x2000, SDL_WINDOW_ALLOW_HIGHDPI) X(0x4000, SDL_WINDOW_MOUSE_CAPTURE) X(0x8000, SDL_WINDOW_ALWAYS_ON_TOP) \
    X(0x10000, SDL_WINDOW_SKIP_TASKBAR) X(0x20000, SDL_WINDOW_UTILITY) X(0x40000, SDL_WINDOW_TOOLTIP)         \
    X(0x80000, SDL_WINDOW_POPUP_MENU) X(0x10000000, SDL_WINDOW_VULKAN)

bool isHeadlessFallback() {
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!driver || (SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0)) {
        return false;
    }
    const char *requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return !requested || SDL_strcasecmp(requested, driver) != 0;
}

} // namespace

int SDLHelper::init() {
    // Ctrl-C and kill belong to the platform, which ends the process on them; SDL would turn them into a quit
    // event that nothing acts on.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click that gives the window the focus is the game's like any other. SDL's X11 driver otherwise drops a
    // button press taken within 10 ms of the window's focus-in event: a click landing just as the window is
    // focused, or right after a slow start-up's first pump reads both, would be lost.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        QZ_LOGE_AT_SOURCE("SDL could not initialize! SDL_Error: %s\n", SDL_GetError());
        return -1;
    }
    if (isHeadlessFallback()) {
        // Without a display SDL falls back to a window-less driver; the game would run unseen and unreachable
        // by input, so that counts as no window system. A window-less driver asked for by name is honoured.
        SDL_Quit();
        SDL_SetError("no display available");
        QZ_LOGE_AT_SOURCE("SDL could not initialize! SDL_Error: %s\n", SDL_GetError());
        return -1;
    }
    SDL_StopTextInput();
    return 0;
}

uint32_t SDLHelper::windowFlagsToSDL(ISystemWindow::WindowFlags flags) {
    uint32_t result = 0;
#define QZ_FLAG_TEST(engine, sdl)                                                 \
    if ((static_cast<uint32_t>(flags) & (engine)) == static_cast<uint32_t>(engine)) { \
        result |= static_cast<uint32_t>(sdl);                                     \
    }
    QZ_WINDOW_FLAG_MAP(QZ_FLAG_TEST)
#undef QZ_FLAG_TEST
    return result;
}

SDL_Window *SDLHelper::createWindow(const char *title, int32_t x, int32_t y, int32_t width, int32_t height,
                                    ISystemWindow::WindowFlags flags) {
    SDL_Window *window = SDL_CreateWindow(title, x, y, width, height, windowFlagsToSDL(flags));
    if (!window) {
        QZ_LOGE_AT_SOURCE("Window could not be created! SDL_Error: %s\n", SDL_GetError());
    }
    return window;
}

SDL_Window *SDLHelper::createWindowInUsableBounds(const char *title, int32_t width, int32_t height,
                                                  ISystemWindow::WindowFlags flags) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) {
        return nullptr;
    }
    return createWindow(title, bounds.x, bounds.y + bounds.h - height, width, height, flags);
}

int SDLHelper::getEventDescriptor(SDL_Window *window) {
    if (!window) {
        return -1;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
        return -1;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
        return ConnectionNumber(info.info.x11.display);
    }
#endif
    return -1;
}

uintptr_t SDLHelper::getWindowHandle(SDL_Window *window) {
    if (!window) {
        return 0;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
        return 0;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        return static_cast<uintptr_t>(info.info.x11.window);
    }
#endif
    return 0;
}

int32_t SDLHelper::mapKeyCode(int32_t sdlKeyCode) {
    const auto &map = keyMap();
    if (auto it = map.find(sdlKeyCode); it != map.end()) {
        return it->second;
    }
    if (sdlKeyCode >= SDLK_F1 && sdlKeyCode <= SDLK_F12) {
        return 112 + (sdlKeyCode - SDLK_F1);
    }
    // Only real letters become upper case: a key named by its scan code (F13, media keys) whose low bits happen
    // to fall in 'a' to 'z' would otherwise be read as a letter.
    const bool fromScanCode = (sdlKeyCode & 0x40000000) != 0;
    int32_t code = sdlKeyCode & ~0x40000000;
    if (!fromScanCode && code >= 'a' && code <= 'z') {
        code -= 'a' - 'A';
    }
    return code;
}

} // namespace qz
