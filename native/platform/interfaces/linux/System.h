#pragma once

#include "platform/interfaces/modules/ISystem.h"

namespace qz {

class System : public ISystem {
public:
    // The scripts branch on these values, so the desktop build's answers are kept.
    int getOSType() const override { return 0; }
    std::string getDeviceModel() const override { return "Windows"; }
    LanguageType getCurrentLanguage() const override;
    std::string getCurrentLanguageCode() const override;
    // "Windows version %d.%d.%d" with the running kernel's release numbers; empty when they cannot be read.
    std::string getSystemVersion() const override;
    void copyTextToClipboard(const std::string &text) override;
    bool openURL(const std::string &url) override;

    // Language of an ISO 639 code ("fr" gives FRENCH); ENGLISH for codes outside the table.
    static LanguageType languageFromCode(const std::string &code);
    // The language part of a locale name: "fr_FR.UTF-8" gives "fr"; "C" and "POSIX" give "en".
    static std::string languageCodeOfLocale(const std::string &localeName);
    // "Windows version 6.1.0" from a kernel release text such as "6.1.0-18-amd64".
    static std::string formatSystemVersion(const std::string &kernelRelease);
};

} // namespace qz
