/*
 * Checks a URL against a short list of schemes and passes it to an external program.
 * launchUrlOpener runs the check first, so a refused URL never starts a process, and a detached
 * thread waits for the child.
 */
#include "platform/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <thread>

extern char **environ;

namespace qz {

bool isOpenableUrl(const std::string &url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon + 1 >= url.size()) {
        return false;
    }
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(url[i]))));
    }
    const bool web = scheme == "http" || scheme == "https";
    if (!web && scheme != "mailto") {
        return false;
    }
    // Web schemes need the slashes, so "http:page" is refused, while mailto has none.
    if (web && url.compare(colon, 3, "://") != 0) {
        return false;
    }
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

bool launchUrlOpener(const std::string &url, const char *opener) {
    if (!isOpenableUrl(url) || !opener || !*opener) {
        return false;
    }
    std::string program = opener;
    std::string argument = url;
    // argv needs writable characters, hence the local string copies.
    char *argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The spawn call returns an error number directly; success means the opener started, not that
    // it showed the page.
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    // The opener usually hands the URL on and ends at once; reap it without holding up the caller.
    std::thread([pid]() {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace qz
