#pragma once

#include <functional>

namespace qz {

// A thread started at the very start of the process, before the GL driver's libraries begin to load on the early
// display's thread, that runs one job handed to it later (the first device's making). A thread's start waits
// while another thread loads a library: the main thread would otherwise wait there for the driver's load, tens of
// milliseconds, when it starts the device's thread.
//
// Only the first call starts the thread; the process's end stops it, after the job it took has ended.
void startStartupThread();

// Hands `job` to the startup thread, which runs it at once; false, with nothing done, when the thread was not
// started or has taken a job already (the caller runs the job some other way).
bool runOnStartupThread(std::function<void()> job);

// Returns once the job handed over has ended (at once when none was).
void waitForStartupJob();

} // namespace qz
