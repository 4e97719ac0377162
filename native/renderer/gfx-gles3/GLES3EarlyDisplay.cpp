#include "renderer/gfx-gles3/GLES3EarlyDisplay.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <mutex>
#include <thread>

#include "renderer/gfx-gles3/GLES3Loader.h"

namespace qz::gfx {

namespace {

class EarlyDisplay {
public:
    // The process's end joins a bring-up still running: a thread left joinable would end the process abnormally.
    ~EarlyDisplay() { wait(); }

    void start() {
        std::lock_guard<std::mutex> lock(mutex);
        if (started) return;
        started = true;
        // The driver probes the X server with connections it closes at once. An X server that sees its last
        // client leave resets itself and drops the connections that come meanwhile (a virtual one with no other
        // client does), which would fail the window system's own start beside it: a connection of this bring-up
        // stays open from before the first probe until the device takes over, when the platform holds its own.
        held = XOpenDisplay(nullptr);
        thread = std::thread(bringUp);
    }

    void wait() {
        std::lock_guard<std::mutex> lock(mutex);
        if (thread.joinable()) thread.join();
        if (held) XCloseDisplay(held);
        held = nullptr;
    }

private:
    // Asks the libraries directly, not through the device's table of entry points, which the device fills
    // itself. The libraries stay loaded (the device opens them again); a display that cannot be initialised is
    // left for the device to try again and report.
    static void bringUp() {
        void *egl = dlopen(kGLES3EGLLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!egl || !dlopen(kGLES3GLESLibraryName, RTLD_NOW | RTLD_LOCAL)) return;
        auto getDisplay = reinterpret_cast<PFNEGLGETDISPLAYPROC>(dlsym(egl, "eglGetDisplay"));
        auto initialize = reinterpret_cast<PFNEGLINITIALIZEPROC>(dlsym(egl, "eglInitialize"));
        if (!getDisplay || !initialize) return;
        EGLDisplay display = getDisplay(EGL_DEFAULT_DISPLAY);
        EGLint major = 0;
        EGLint minor = 0;
        if (display != EGL_NO_DISPLAY) initialize(display, &major, &minor);
    }

    std::mutex mutex;
    std::thread thread;
    Display *held{nullptr};
    bool started{false};
};

EarlyDisplay &earlyDisplay() {
    static EarlyDisplay instance;
    return instance;
}

} // namespace

void gles3StartDisplayEarly() { earlyDisplay().start(); }

void gles3WaitForEarlyDisplay() { earlyDisplay().wait(); }

} // namespace qz::gfx
