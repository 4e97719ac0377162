// The translation of SDL events into engine events, one broadcast per handled event.
#include <SDL2/SDL.h>

#include "core/event/EngineEvents.h"
#include "platform/BasePlatform.h"
#include "platform/SDLHelper.h"
#include "platform/interfaces/modules/IScreen.h"
#include "platform/interfaces/modules/ISystemWindowManager.h"

namespace qz {

namespace {

using event::EventBus;

// The screen interface is looked up on each call. Without one the ratio is 1, so window sizes then
// pass through unscaled.
float devicePixelRatio() {
    auto *screen = BasePlatform::getInstance()->getInterface<IScreen>();
    return screen ? screen->getDevicePixelRatio() : 1.0F;
}

// Width and height default to 0, so listeners must read them only for RESIZED and SIZE_CHANGED. A
// SHOW or RESTORED event carries 0 x 0, not the window's real size.
void broadcastWindow(WindowEvent::Type type, uint32_t windowId, int32_t width = 0, int32_t height = 0) {
    WindowEvent ev;
    ev.type = type;
    ev.windowId = windowId;
    ev.width = width;
    ev.height = height;
    EventBus::broadcast<WindowEvent>(ev);
}

// Two ids are in play: windowId is passed on in the engine event, while wev.windowID is SDL's own
// number and serves only the SDL lookup below.
void dispatchWindowEvent(uint32_t windowId, const SDL_WindowEvent &wev) {
    switch (wev.event) {
        case SDL_WINDOWEVENT_SHOWN: broadcastWindow(WindowEvent::Type::SHOW, windowId); break;
        case SDL_WINDOWEVENT_HIDDEN: {
            // A minimised window reports hidden as well; only the minimised event counts then.
            SDL_Window *window = SDL_GetWindowFromID(wev.windowID);
            // When SDL does not know the window the lookup gives null and the event still goes out
            // as HIDDEN.
            if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) {
                break;
            }
            broadcastWindow(WindowEvent::Type::HIDDEN, windowId);
            break;
        }
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // SDL puts the new width in data1 and the height in data2. Both are scaled and then
            // cut to whole numbers: 801 at a ratio of 1.5 gives 1201.
            const float ratio = devicePixelRatio();
            broadcastWindow(wev.event == SDL_WINDOWEVENT_RESIZED ? WindowEvent::Type::RESIZED
                                                                 : WindowEvent::Type::SIZE_CHANGED,
                            windowId, static_cast<int32_t>(static_cast<float>(wev.data1) * ratio),
                            static_cast<int32_t>(static_cast<float>(wev.data2) * ratio));
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED: broadcastWindow(WindowEvent::Type::MINIMIZED, windowId); break;
        case SDL_WINDOWEVENT_RESTORED: broadcastWindow(WindowEvent::Type::RESTORED, windowId); break;
        case SDL_WINDOWEVENT_ENTER: broadcastWindow(WindowEvent::Type::ENTER, windowId); break;
        case SDL_WINDOWEVENT_LEAVE: broadcastWindow(WindowEvent::Type::LEAVE, windowId); break;
        case SDL_WINDOWEVENT_CLOSE: broadcastWindow(WindowEvent::Type::CLOSE, windowId); break;
        // Window events without a case, such as moves and focus changes, are dropped here.
        default: break;
    }
}

// The key code comes from keysym.sym, which follows the keyboard layout, and not from the physical
// scancode.
void dispatchKey(uint32_t windowId, const SDL_KeyboardEvent &key, KeyboardEvent::Action action) {
    KeyboardEvent ev;
    ev.windowId = windowId;
    ev.key = SDLHelper::mapKeyCode(key.keysym.sym);
    ev.action = action;
    const uint16_t mod = key.keysym.mod;
    // Each KMOD mask joins the left and right keys, so the test is for any common bit: either Alt
    // key alone sets the flag.
    ev.altKeyActive = (mod & KMOD_ALT) != 0;
    ev.ctrlKeyActive = (mod & KMOD_CTRL) != 0;
    ev.shiftKeyActive = (mod & KMOD_SHIFT) != 0;
    EventBus::broadcast<KeyboardEvent>(ev);
}

// The current width and height of the engine window, 0 x 0 when the manager does not know it.
void windowSize(uint32_t windowId, int32_t &width, int32_t &height) {
    // Zeroed first, so that both a missing manager and an unknown window leave defined values for
    // the caller.
    width = 0;
    height = 0;
    auto *manager = BasePlatform::getInstance()->getInterface<ISystemWindowManager>();
    if (auto *window = manager ? manager->getWindow(windowId) : nullptr) {
        Vec2 size = window->getViewSize();
        width = static_cast<int32_t>(size.x);
        height = static_cast<int32_t>(size.y);
    }
}

// SDL reports one finger per event, so each broadcast holds a single touch; two moving fingers
// arrive as two events. The coordinates are handed on as SDL gives them, as fractions of the
// window and not as pixels like the mouse position.
void dispatchFinger(uint32_t windowId, const SDL_TouchFingerEvent &finger, TouchEvent::Type type) {
    TouchEvent ev;
    ev.type = type;
    ev.windowId = windowId;
    ev.touches.push_back(TouchInfo{finger.x, finger.y, static_cast<int32_t>(finger.fingerId)});
    EventBus::broadcast<TouchEvent>(ev);
}

} // namespace

// Takes an event that has already been fetched and sends it on during the call. sdlEvent is a
// union, so each case may read only the member that belongs to its type.
void SDLHelper::dispatchSDLEvent(uint32_t windowId, const SDL_Event &sdlEvent) {
    switch (sdlEvent.type) {
        // Quitting concerns the whole application, so the event carries id 0 instead of the
        // caller's windowId.
        case SDL_QUIT: broadcastWindow(WindowEvent::Type::QUIT, 0); break;
        case SDL_WINDOWEVENT: dispatchWindowEvent(windowId, sdlEvent.window); break;
        case SDL_KEYDOWN: dispatchKey(windowId, sdlEvent.key, KeyboardEvent::Action::PRESS); break;
        case SDL_KEYUP: dispatchKey(windowId, sdlEvent.key, KeyboardEvent::Action::RELEASE); break;
        case SDL_MOUSEMOTION: {
            MouseEvent ev;
            ev.type = MouseEvent::Type::MOVE;
            ev.x = static_cast<float>(sdlEvent.motion.x);
            ev.y = static_cast<float>(sdlEvent.motion.y);
            // The deltas are SDL's own and not differences of positions, so movement is still
            // reported in relative mode when the pointer cannot travel further.
            ev.xDelta = static_cast<float>(sdlEvent.motion.xrel);
            ev.yDelta = static_cast<float>(sdlEvent.motion.yrel);
            ev.button = MouseEvent::NO_BUTTON;
            ev.windowId = windowId;
            EventBus::broadcast<MouseEvent>(ev);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const SDL_MouseButtonEvent &button = sdlEvent.button;
            const bool down = sdlEvent.type == SDL_MOUSEBUTTONDOWN;
            if (down) {
                // A press outside the window's area is not the game's; a release always is.
                int32_t width = 0;
                int32_t height = 0;
                windowSize(windowId, width, height);
                // A window of unknown size measures 0 x 0 here, so its presses are dropped unless
                // they fall exactly on (0, 0). Releases skip this test because a button pressed
                // inside and let go outside would otherwise stay down for the listeners.
                if (button.x < 0 || button.x > width || button.y < 0 || button.y > height) {
                    break;
                }
            }
            MouseEvent ev;
            ev.type = down ? MouseEvent::Type::DOWN : MouseEvent::Type::UP;
            ev.x = static_cast<float>(button.x);
            ev.y = static_cast<float>(button.y);
            // SDL counts buttons from 1 and the engine event from 0: left 1 becomes 0, middle 2
            // becomes 1, right 3 becomes 2.
            ev.button = static_cast<uint16_t>(button.button - 1);
            ev.windowId = windowId;
            EventBus::broadcast<MouseEvent>(ev);
            break;
        }
        case SDL_MOUSEWHEEL: {
            MouseEvent ev;
            ev.type = MouseEvent::Type::WHEEL;
            // For a WHEEL event x and y hold the scroll amounts, not a pointer position.
            ev.x = static_cast<float>(sdlEvent.wheel.x);
            ev.y = static_cast<float>(sdlEvent.wheel.y);
            // The left button also has the value 0, so the event type has to be checked before the
            // button means anything.
            ev.button = 0;
            ev.windowId = windowId;
            EventBus::broadcast<MouseEvent>(ev);
            break;
        }
        case SDL_FINGERDOWN: dispatchFinger(windowId, sdlEvent.tfinger, TouchEvent::Type::BEGAN); break;
        case SDL_FINGERUP: dispatchFinger(windowId, sdlEvent.tfinger, TouchEvent::Type::ENDED); break;
        case SDL_FINGERMOTION: dispatchFinger(windowId, sdlEvent.tfinger, TouchEvent::Type::MOVED); break;
        default: break;
    }
}

// The two flags run opposite ways: enabling the cursor turns relative mode off and broadcasts
// false, and disabling it locks the pointer and broadcasts true.
void SDLHelper::setCursorEnabled(bool value) {
    SDL_SetRelativeMouseMode(value ? SDL_FALSE : SDL_TRUE);
    EventBus::broadcast<PointerLockEvent>(!value);
}

} // namespace qz
