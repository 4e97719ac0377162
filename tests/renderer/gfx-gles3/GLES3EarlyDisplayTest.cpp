// The display brought up on a thread of its own before the device starts: the device comes up on it, a process
// that ends while it still comes up ends normally, and an X server left without clients by the driver's probes
// does not reset under the window system starting beside it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bindings/manual/XServerSupport.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3EarlyDisplay.h"

namespace qz::gfx {
namespace {

// Each case runs in a process of its own: the bring-up happens once per process.
class GLES3EarlyDisplay : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(GLES3EarlyDisplay, TheDeviceComesUpOnIt) {
    // Started twice, as a restart's second start would: only the first starts anything.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the log writes to standard output
            gles3StartDisplayEarly();
            gles3StartDisplayEarly();
            auto *device = new GLES3Device();
            DeviceInfo info;
            info.bindingMappingInfo = defaultBindingMappingInfo;
            const bool ok = device->initialize(info);
            const bool draws = ok && !device->getRenderer().empty();
            device->destroy();
            delete device;
            std::_Exit(draws ? 0 : 1);
        },
        testing::ExitedWithCode(0), "GLES3 device initialized");
}

TEST_F(GLES3EarlyDisplay, AProcessEndingWhileItComesUpEndsNormally) {
    // The driver takes tens of milliseconds to load: the process ends long before the bring-up does.
    EXPECT_EXIT(
        {
            gles3StartDisplayEarly();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// 0 when a key map set by a client that connected and left just after the bring-up started is still there once
// the bring-up has ended. Run in the test's own process, with its own X server: the bring-up happens once per
// process, and a death test's process runs the test from its start.
int keyMapOutlivesItsClient(const std::string &display) {
    setenv("DISPLAY", display.c_str(), 1);
    gles3StartDisplayEarly();
    const int code = 250; // a key code no default map uses for a letter
    Display *setter = XOpenDisplay(nullptr);
    if (setter == nullptr) return 2;
    KeySym keysyms[2] = {XK_eacute, XK_eacute};
    XChangeKeyboardMapping(setter, code, 2, keysyms, 1);
    XSync(setter, False);
    XCloseDisplay(setter);
    gles3WaitForEarlyDisplay();
    Display *reader = XOpenDisplay(nullptr);
    if (reader == nullptr) return 3;
    int perCode = 0;
    KeySym *map = XGetKeyboardMapping(reader, code, 1, &perCode);
    const bool kept = map != nullptr && map[0] == XK_eacute;
    if (map != nullptr) XFree(map);
    XCloseDisplay(reader);
    return kept ? 0 : 1;
}

// The server lives as long as the process that runs the case: one left behind would keep the death test's pipe.
int inOwnXServer(int (*run)(const std::string &display)) {
    qztest::XServer server;
    if (!server.start(true)) return 4;
    const int result = run(server.display);
    server.stop();
    return result;
}

TEST_F(GLES3EarlyDisplay, AnXServerWithoutOtherClientsDoesNotResetWhileItComesUp) {
    if (!qztest::hasTool("Xvfb")) GTEST_SKIP() << "Xvfb missing";
    // A server that resets when its last client leaves has its default map back, and refuses clients while it
    // resets: the map stays only if the bring-up kept a client of its own from its start.
    EXPECT_EXIT(std::_Exit(inOwnXServer(keyMapOutlivesItsClient)), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace qz::gfx
