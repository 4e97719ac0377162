/*
 * Answers language, version, clipboard and URL requests on the desktop. Language queries turn the
 * user's locale name into a code and, for the enum, look that code up in a table; the version is
 * built from the kernel release. The static helpers work on plain text, apart from the running
 * system.
 */
#include "platform/interfaces/linux/System.h"

#include "platform/UrlOpener.h"

#include <SDL2/SDL.h>
#include <sys/utsname.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <utility>

namespace qz {

namespace {

std::string userMessagesLocale() {
    // Asks the C library for the user's locale without leaving it changed for the rest of the process.
    const char *current = std::setlocale(LC_MESSAGES, nullptr);
    // Copied at once, because a later setlocale call may overwrite the text behind the returned
    // pointer.
    std::string saved = current ? current : "C";
    const char *user = std::setlocale(LC_MESSAGES, "");
    // Null means the locale named by the environment is not available; "C" then leads to English.
    std::string result = user ? user : "C";
    std::setlocale(LC_MESSAGES, saved.c_str());
    return result;
}

} // namespace

std::string System::languageCodeOfLocale(const std::string &localeName) {
    std::string code;
    for (char c : localeName) {
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            break;
        }
        code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    // Longer words are not language codes, so a locale called "english" also ends up as "en".
    if (code.empty() || code == "c" || code == "posix" || code.size() > 3) {
        return "en";
    }
    return code;
}

ISystem::LanguageType System::languageFromCode(const std::string &code) {
    // Codes must be lower case to match. Bokmål and Nynorsk share one entry value, and "en" needs
    // no row because English is the default.
    static const std::pair<const char *, LanguageType> table[] = {
        {"zh", LanguageType::CHINESE},    {"fr", LanguageType::FRENCH},     {"it", LanguageType::ITALIAN},
        {"de", LanguageType::GERMAN},     {"es", LanguageType::SPANISH},    {"nl", LanguageType::DUTCH},
        {"ru", LanguageType::RUSSIAN},    {"ko", LanguageType::KOREAN},     {"ja", LanguageType::JAPANESE},
        {"hu", LanguageType::HUNGARIAN},  {"pt", LanguageType::PORTUGUESE}, {"ar", LanguageType::ARABIC},
        {"no", LanguageType::NORWEGIAN},  {"nb", LanguageType::NORWEGIAN},  {"nn", LanguageType::NORWEGIAN},
        {"pl", LanguageType::POLISH},     {"tr", LanguageType::TURKISH},    {"uk", LanguageType::UKRAINIAN},
        {"ro", LanguageType::ROMANIAN},   {"bg", LanguageType::BULGARIAN},  {"hi", LanguageType::HINDI},
    };
    for (const auto &[name, type] : table) {
        if (code == name) {
            return type;
        }
    }
    return LanguageType::ENGLISH;
}

ISystem::LanguageType System::getCurrentLanguage() const {
    return languageFromCode(languageCodeOfLocale(userMessagesLocale()));
}

// May name a language the table lacks: for "sv_SE" this gives "sv" while getCurrentLanguage gives
// ENGLISH.
std::string System::getCurrentLanguageCode() const { return languageCodeOfLocale(userMessagesLocale()); }

std::string System::formatSystemVersion(const std::string &kernelRelease) {
    int major = 0;
    int minor = 0;
    int build = 0;
    // Two numbers are enough, and the third stays 0: "6.1-rc3" gives 6.1.0. Text with fewer gives
    // an empty string.
    if (std::sscanf(kernelRelease.c_str(), "%d.%d.%d", &major, &minor, &build) < 2) {
        return "";
    }
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), "Windows version %d.%d.%d", major, minor, build);
    return buffer;
}

std::string System::getSystemVersion() const {
    utsname name{};
    if (uname(&name) != 0) {
        return "";
    }
    return formatSystemVersion(name.release);
}

void System::copyTextToClipboard(const std::string &text) { SDL_SetClipboardText(text.c_str()); }

bool System::openURL(const std::string &url) {
    // The desktop's opener gets the URL as its one argument; no shell sees it, and only web and mail
    // addresses reach it.
    return launchUrlOpener(url);
}

} // namespace qz
