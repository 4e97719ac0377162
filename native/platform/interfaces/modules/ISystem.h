/*
 * Abstract access to the operating system: its type, version, device model and language, plus the
 * clipboard and URL opening. The string form of the language has a default body that passes
 * getCurrentLanguage() through languageCode.
 */
#pragma once

#include <string>

#include "platform/interfaces/OSInterface.h"

namespace qz {

class ISystem : public OSInterface {
public:
    // The numbers index the table in languageCode, so the order here and there must match; add a
    // new language at the end of both.
    enum class LanguageType : int {
        ENGLISH = 0,
        CHINESE,
        FRENCH,
        ITALIAN,
        GERMAN,
        SPANISH,
        DUTCH,
        RUSSIAN,
        KOREAN,
        JAPANESE,
        HUNGARIAN,
        PORTUGUESE,
        ARABIC,
        NORWEGIAN,
        POLISH,
        TURKISH,
        UKRAINIAN,
        ROMANIAN,
        BULGARIAN,
        HINDI,
    };

    virtual int getOSType() const = 0;
    virtual std::string getDeviceModel() const = 0;
    virtual LanguageType getCurrentLanguage() const = 0;
    virtual std::string getCurrentLanguageCode() const = 0;
    virtual std::string getSystemVersion() const = 0;
    // The two-letter code of getCurrentLanguage(); "unknown" for a value outside the table.
    virtual std::string getCurrentLanguageToString();
    virtual void copyTextToClipboard(const std::string &text) = 0;
    virtual bool openURL(const std::string &url) = 0;

    static const char *languageCode(LanguageType type);
};

} // namespace qz
