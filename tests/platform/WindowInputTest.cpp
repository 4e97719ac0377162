// SDL event translation: key codes, window flags, and the engine records one SDL event becomes.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "core/event/EngineEvents.h"
#include "platform/BasePlatform.h"
#include "platform/FixedWindows.h"
#include "platform/SDLHelper.h"
#include "platform/interfaces/modules/ISystemWindowManager.h"

namespace qz {
namespace {

TEST(SDLKeyMap, EngineKeyCodes) {
    // Left and right modifiers have different codes (17 and 20017 for Ctrl), and so do the main
    // and keypad Enter (13 and 20013). The last case is worked out from SDL's own value: SDLK_F13
    // is 0x40000068, and clearing bit 30 leaves 0x68.
    const std::pair<int32_t, int32_t> cases[] = {
        {SDLK_q, 81},           {SDLK_a, 65},           {SDLK_z, 90},        {SDLK_1, 49},
        {SDLK_F1, 112},         {SDLK_F5, 116},         {SDLK_F12, 123},     {SDLK_KP_7, 10055},
        {SDLK_KP_ENTER, 20013}, {SDLK_RCTRL, 20017},    {SDLK_RSHIFT, 20016}, {SDLK_LCTRL, 17},
        {SDLK_ESCAPE, 27},      {SDLK_RETURN, 13},      {SDLK_RETURN2, 13},  {SDLK_SPACE, 32},
        {SDLK_LEFT, 37},        {SDLK_PRINTSCREEN, 20094}, {SDLK_APPLICATION, 20093},
        {SDLK_F13, 0x68},       // unmapped: the SDL code without the scan-code bit
    };
    for (const auto &[sdl, engine] : cases) {
        EXPECT_EQ(SDLHelper::mapKeyCode(sdl), engine) << "SDL key 0x" << std::hex << sdl;
    }
}

TEST(SDLWindowFlags, TranslatedEntryByEntry) {
    // 0x224 is 0x200 + 0x20 + 0x4, three engine bits for three SDL flags.
    EXPECT_EQ(SDLHelper::windowFlagsToSDL(0x224),
              static_cast<uint32_t>(SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_INPUT_FOCUS));
    // SDL_WINDOW_FULLSCREEN_DESKTOP already contains the SDL_WINDOW_FULLSCREEN bit, so the pair
    // 0x1001 and the single bit 0x1 are both checked to tell the two modes apart.
    EXPECT_EQ(SDLHelper::windowFlagsToSDL(0x1001), static_cast<uint32_t>(SDL_WINDOW_FULLSCREEN_DESKTOP));
    EXPECT_EQ(SDLHelper::windowFlagsToSDL(0x1), static_cast<uint32_t>(SDL_WINDOW_FULLSCREEN));
    // Bits no entry names are dropped.
    EXPECT_EQ(SDLHelper::windowFlagsToSDL(0x40000000), 0U);
}

class SDLTranslationTest : public testing::Test {
protected:
    // The platform instance is shared by the whole test process, so a window manager is registered
    // only if none is there yet. The bounds used for mouse presses below rely on window 1 being
    // 800 x 600.
    static void SetUpTestSuite() {
        static bool registered = false;
        if (!registered && !BasePlatform::getInstance()->getInterface<ISystemWindowManager>()) {
            // One 800 x 600 window with id 1.
            BasePlatform::getInstance()->registerInterface(std::make_shared<test::FixedWindowManager>(
                std::vector<std::shared_ptr<test::FixedWindow>>{std::make_shared<test::FixedWindow>(1, 800.0F, 600.0F)}));
        }
        registered = true;
    }
    // The event's own windowID stays 0, so a window id in a translated record must come from the
    // first argument of dispatchSDLEvent.
    static SDL_Event button(Uint32 type, int x, int y, Uint8 which) {
        SDL_Event ev{};
        ev.type = type;
        ev.button.x = x;
        ev.button.y = y;
        ev.button.button = which;
        return ev;
    }
};

TEST_F(SDLTranslationTest, MousePressesOutsideTheWindowAreDroppedReleasesAreNot) {
    std::vector<MouseEvent> got;
    // The listener receives events while it is in scope. Delivery happens inside dispatchSDLEvent,
    // so the results can be checked right after the calls without waiting.
    event::Listener<MouseEvent> listener([&](const MouseEvent &ev) { got.push_back(ev); });
    SDLHelper::dispatchSDLEvent(1, button(SDL_MOUSEBUTTONDOWN, -1, 10, SDL_BUTTON_LEFT));
    SDLHelper::dispatchSDLEvent(1, button(SDL_MOUSEBUTTONDOWN, 801, 10, SDL_BUTTON_LEFT));
    // The far edge counts as inside: 800, 600 is accepted where 801 was dropped.
    SDLHelper::dispatchSDLEvent(1, button(SDL_MOUSEBUTTONDOWN, 800, 600, SDL_BUTTON_RIGHT));
    // A release must get through from outside too, or a button pressed inside and let go elsewhere
    // would seem to stay down.
    SDLHelper::dispatchSDLEvent(1, button(SDL_MOUSEBUTTONUP, 900, -5, SDL_BUTTON_X2));
    ASSERT_EQ(got.size(), 2U);
    EXPECT_EQ(got[0].type, MouseEvent::Type::DOWN);
    // The engine's button number is one below SDL's here: SDL_BUTTON_RIGHT is 3 and gives 2,
    // SDL_BUTTON_X2 is 5 and gives 4.
    EXPECT_EQ(got[0].button, 2);
    EXPECT_EQ(got[0].x, 800.F);
    EXPECT_EQ(got[1].type, MouseEvent::Type::UP);
    EXPECT_EQ(got[1].button, 4);
    EXPECT_EQ(got[1].windowId, 1U);
}

TEST_F(SDLTranslationTest, MotionWheelKeysFingersAndWindowEvents) {
    std::vector<MouseEvent> mice;
    std::vector<KeyboardEvent> keys;
    std::vector<TouchEvent> touches;
    std::vector<WindowEvent> windows;
    event::Listener<MouseEvent> m([&](const MouseEvent &ev) { mice.push_back(ev); });
    event::Listener<KeyboardEvent> k([&](const KeyboardEvent &ev) { keys.push_back(ev); });
    event::Listener<TouchEvent> t([&](const TouchEvent &ev) { touches.push_back(ev); });
    event::Listener<WindowEvent> w([&](const WindowEvent &ev) { windows.push_back(ev); });

    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = 10;
    ev.motion.y = 20;
    ev.motion.xrel = -3;
    ev.motion.yrel = 4;
    SDLHelper::dispatchSDLEvent(1, ev);
    // SDL_Event is a union, so the motion values would show through in the wheel fields if it were
    // not cleared between kinds.
    ev = SDL_Event{};
    ev.type = SDL_MOUSEWHEEL;
    ev.wheel.x = 1;
    ev.wheel.y = -2;
    SDLHelper::dispatchSDLEvent(1, ev);
    ASSERT_EQ(mice.size(), 2U);
    EXPECT_EQ(mice[0].type, MouseEvent::Type::MOVE);
    // A move has no button, and 65535 stands for that; 0 would read as the left button.
    EXPECT_EQ(mice[0].button, 65535);
    EXPECT_EQ(mice[0].xDelta, -3.F);
    EXPECT_EQ(mice[0].yDelta, 4.F);
    EXPECT_EQ(mice[1].type, MouseEvent::Type::WHEEL);
    // For a wheel event x and y carry the scroll amounts, sign included, and not a pointer
    // position.
    EXPECT_EQ(mice[1].x, 1.F);
    EXPECT_EQ(mice[1].y, -2.F);
    EXPECT_EQ(mice[1].button, 0);

    ev = SDL_Event{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = SDLK_q;
    // One side of each modifier is enough to set its flag: the right Shift and the left Ctrl here,
    // the left Alt below.
    ev.key.keysym.mod = KMOD_RSHIFT | KMOD_LCTRL;
    ev.key.repeat = 1; // not read: a held key gives more presses
    SDLHelper::dispatchSDLEvent(1, ev);
    // The same event is reused, so the key symbol is still SDLK_q and only the type and modifiers
    // change.
    ev.type = SDL_KEYUP;
    ev.key.keysym.mod = KMOD_LALT;
    SDLHelper::dispatchSDLEvent(1, ev);
    ASSERT_EQ(keys.size(), 2U);
    EXPECT_EQ(keys[0].key, 81);
    EXPECT_EQ(keys[0].action, KeyboardEvent::Action::PRESS);
    EXPECT_TRUE(keys[0].shiftKeyActive);
    EXPECT_TRUE(keys[0].ctrlKeyActive);
    EXPECT_FALSE(keys[0].altKeyActive);
    EXPECT_FALSE(keys[0].metaKeyActive);
    EXPECT_EQ(keys[1].action, KeyboardEvent::Action::RELEASE);
    EXPECT_TRUE(keys[1].altKeyActive);

    ev = SDL_Event{};
    ev.type = SDL_FINGERMOTION;
    ev.tfinger.x = 0.25F;
    ev.tfinger.y = 0.75F;
    // SDL finger ids are 64 bits wide. The bit set at position 32 does not reach the engine's
    // index, which comes out as 7.
    ev.tfinger.fingerId = (static_cast<SDL_FingerID>(1) << 32) | 7;
    SDLHelper::dispatchSDLEvent(1, ev);
    ASSERT_EQ(touches.size(), 1U);
    EXPECT_EQ(touches[0].type, TouchEvent::Type::MOVED);
    ASSERT_EQ(touches[0].touches.size(), 1U);
    EXPECT_EQ(touches[0].touches[0].index, 7);
    // Finger positions stay in SDL's 0 to 1 range; scaling by the 800 wide window would have given
    // 200.
    EXPECT_EQ(touches[0].touches[0].x, 0.25F);

    ev = SDL_Event{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_RESIZED;
    ev.window.data1 = 1024;
    ev.window.data2 = 768;
    SDLHelper::dispatchSDLEvent(1, ev);
    ev.window.event = SDL_WINDOWEVENT_MOVED; // not an engine event
    SDLHelper::dispatchSDLEvent(1, ev);
    ev.window.event = SDL_WINDOWEVENT_CLOSE;
    SDLHelper::dispatchSDLEvent(1, ev);
    ev = SDL_Event{};
    ev.type = SDL_QUIT;
    SDLHelper::dispatchSDLEvent(1, ev);
    // Four events give three records, because the move in between produces nothing.
    ASSERT_EQ(windows.size(), 3U);
    EXPECT_EQ(windows[0].type, WindowEvent::Type::RESIZED);
    EXPECT_EQ(windows[0].width, 1024);
    EXPECT_EQ(windows[0].height, 768);
    EXPECT_EQ(windows[1].type, WindowEvent::Type::CLOSE);
    EXPECT_EQ(windows[1].windowId, 1U);
    EXPECT_EQ(windows[2].type, WindowEvent::Type::QUIT);
    // Quitting concerns the application and not one window, so the id is 0 even though the event
    // was dispatched for window 1.
    EXPECT_EQ(windows[2].windowId, 0U);
}

TEST(SDLCursor, DisablingLocksThePointerAndEnablingReleasesIt) {
    std::vector<bool> locks;
    // The lock state is the inverse of the argument: disabling the cursor sends true, enabling it
    // sends false.
    event::Listener<PointerLockEvent> listener([&](bool locked) { locks.push_back(locked); });
    SDLHelper::setCursorEnabled(false);
    SDLHelper::setCursorEnabled(true);
    EXPECT_EQ(locks, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace qz
