#pragma once

#include <string>

namespace qz {

// True for URLs the desktop opener may receive: an http, https or mailto scheme (letter case ignored) with
// something after it, and no control characters. Anything else (file:, a bare path, another program's
// scheme) could make the opener start a local program.
bool isOpenableUrl(const std::string &url);

// Starts `opener` (looked up on PATH) with the URL as its only argument, through an argument vector so that
// no shell interprets the text; the child is reaped in the background. False when the URL is refused or the
// opener could not be started.
bool launchUrlOpener(const std::string &url, const char *opener = "xdg-open");

} // namespace qz
