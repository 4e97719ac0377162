#pragma once

#include <curl/curl.h>

namespace qz::network {

// libcurl's process-wide set-up, done once before the first handle of any kind is made; it is not safe to run
// while other threads use libcurl, so every first user goes through here on the main thread.
void ensureCurlInitialised();

} // namespace qz::network
