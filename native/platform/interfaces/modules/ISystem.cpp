/*
 * Turns a language value into its short code through a table indexed by the enum's number.
 */
#include "platform/interfaces/modules/ISystem.h"

namespace qz {

const char *ISystem::languageCode(LanguageType type) {
    static const char *const codes[] = {"en", "zh", "fr", "it", "de", "es", "du", "ru", "ko", "ja",
                                        "hu", "pt", "ar", "no", "pl", "tr", "uk", "ro", "bg", "hi"};
    auto index = static_cast<int>(type);
    // A cast can yield any int, so both ends are checked: with 20 entries, 19 gives "hi" and 20
    // gives "unknown".
    if (index < 0 || index >= static_cast<int>(sizeof(codes) / sizeof(codes[0]))) {
        return "unknown";
    }
    return codes[index];
}

std::string ISystem::getCurrentLanguageToString() { return languageCode(getCurrentLanguage()); }

} // namespace qz
