// The private X server the window tests start: what one client set up stays for the next, a client connecting
// right after another left finds the display, and a key held down is pressed once.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <filesystem>

#include "bindings/manual/XServerSupport.h"

namespace {

TEST(XServerTest, AKeyMapOneClientSetStaysAndEveryNextClientConnects) {
    if (!qztest::hasTool("Xvfb")) GTEST_SKIP() << "Xvfb missing";
    qztest::XServer server;
    ASSERT_TRUE(server.start()) << "Xvfb did not start";
    Display *setter = XOpenDisplay(server.display.c_str());
    ASSERT_NE(setter, nullptr) << "the first client could not connect to " << server.display;
    const int code = 250; // a key code no default map uses for a letter
    KeySym keysyms[2] = {XK_eacute, XK_eacute};
    XChangeKeyboardMapping(setter, code, 2, keysyms, 1);
    XSync(setter, False);
    XCloseDisplay(setter); // the server has no client now

    // A server that reset when its last client left has its default map back, and refuses the clients that
    // connect while it resets: connect at once, many times.
    int refused = 0;
    KeySym seen = NoSymbol;
    for (int i = 0; i < 100; ++i) {
        Display *next = XOpenDisplay(server.display.c_str());
        if (next == nullptr) {
            ++refused;
            continue;
        }
        int perCode = 0;
        KeySym *map = XGetKeyboardMapping(next, code, 1, &perCode);
        if (map != nullptr) {
            seen = map[0];
            XFree(map);
        }
        XCloseDisplay(next);
        if (seen != XK_eacute) break;
    }
    server.stop();
    EXPECT_EQ(refused, 0) << "clients refused by " << server.display;
    EXPECT_EQ(seen, static_cast<KeySym>(XK_eacute)) << "the key map set by the first client is gone";
}

// xdotool types a key as a press and, a moment later, a release; a loaded machine can stretch that moment past the
// repeat delay, and a server that repeats keys would then give the window the key more than once.
TEST(XServerTest, AKeyHeldDownForASecondIsPressedOnce) {
    if (!qztest::hasTool("Xvfb") || !qztest::hasTool("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    qztest::XServer server;
    ASSERT_TRUE(server.start()) << "Xvfb did not start";
    Display *display = XOpenDisplay(server.display.c_str());
    ASSERT_NE(display, nullptr) << "could not connect to " << server.display;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, 0, 0);
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask | ExposureMask);
    XMapWindow(display, window);
    XEvent event;
    XWindowEvent(display, window, ExposureMask, &event); // mapped
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);

    char pattern[] = "/tmp/qz-xserver-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    qztest::runTool("xdotool keydown a && sleep 1.2 && xdotool keyup a",
                    {"DISPLAY=" + server.display, "PATH=/usr/bin:/bin"}, folder);
    XSync(display, False);
    int presses = 0;
    int releases = 0;
    while (XCheckWindowEvent(display, window, KeyPressMask | KeyReleaseMask, &event)) {
        if (event.type == KeyPress) ++presses;
        if (event.type == KeyRelease) ++releases;
    }
    XCloseDisplay(display);
    server.stop();
    std::filesystem::remove_all(folder);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);
}

} // namespace
