// The private X server the window tests start: what one client set up stays for the next, and a client connecting
// right after another left finds the display.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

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

} // namespace
