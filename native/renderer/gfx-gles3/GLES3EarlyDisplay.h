#pragma once

namespace qz::gfx {

// Starts loading the EGL and GLES libraries and initialising the window system's default EGL display on a thread
// of its own, so that loading the GL driver (the longest step of a device's start) overlaps with what the process
// does before its device starts: the window system's set-up, the script engine's. Only the first call starts
// anything. Nothing is kept but the libraries loaded and the display initialised: a device that opens the
// default display later finds it ready, and one that does not (no window system) goes its own way as before.
void gles3StartDisplayEarly();

// Returns once a bring-up started by gles3StartDisplayEarly has ended (at once when none was started), so that
// the device never loads the libraries or initialises the display while it still runs; the window system's
// connection the bring-up held closes then. The process's end waits for it too.
void gles3WaitForEarlyDisplay();

} // namespace qz::gfx
