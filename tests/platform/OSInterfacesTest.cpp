// The operating-system interfaces: registration, language and version texts, fixed desktop answers.
#include <gtest/gtest.h>

#include "platform/BasePlatform.h"
#include "platform/interfaces/linux/Battery.h"
#include "platform/interfaces/linux/Network.h"
#include "platform/interfaces/linux/Screen.h"
#include "platform/interfaces/linux/System.h"

namespace qz {
namespace {

// Gives the abstract platform the overrides it needs to be instantiated, each doing nothing or
// returning a constant, so that the test exercises the registration inherited from the base.
class BarePlatform final : public UniversalPlatform {
public:
    int init() override { return 0; }
    int run(int, const char **) override { return 0; }
    int loop() override { return 0; }
    void requestExit() override {}
    void setLoopTask(LoopTask) override {}
    int32_t getFps() const override { return 60; }
    void setFps(int32_t) override {}
    ISystemWindow *createNativeWindow(uint32_t, uintptr_t) override { return nullptr; }
    void runTask() override {}
};

TEST(OSInterfaces, DuplicateObjectIsRefusedButAnotherOfTheSameKindIsKept) {
    BarePlatform platform;
    auto battery = std::make_shared<Battery>();
    EXPECT_TRUE(platform.registerInterface(battery));
    testing::internal::CaptureStdout();
    // What counts as a duplicate is the same object, not the same type: the second Battery below
    // is accepted and brings the count to two.
    EXPECT_FALSE(platform.registerInterface(battery));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[WARN]: Duplicate registration interface"),
              std::string::npos);
    EXPECT_TRUE(platform.registerInterface(std::make_shared<Battery>()));
    EXPECT_EQ(platform.getInterfaces().size(), 2U);
    // With two batteries registered, the lookup by interface type gives the one registered first;
    // a type nobody registered gives null.
    EXPECT_EQ(platform.getInterface<IBattery>(), battery.get());
    EXPECT_EQ(platform.getInterface<INetwork>(), nullptr);
    // Without a system interface the OS type is 0 as well.
    EXPECT_EQ(platform.getOSType(), 0);
}

TEST(OSInterfaces, LanguageOfLocale) {
    struct Case {
        const char *locale;
        const char *code;
        ISystem::LanguageType type;
        const char *text;
    };
    // The code is cut from the locale, then mapped to a type, and the type has a text of its own,
    // so code and text can differ. For nl_NL.UTF-8 the code is "nl" but the text "du"; for
    // sv_SE.UTF-8 the code stays "sv" while the type falls back to ENGLISH, whose text is "en". C
    // and POSIX, with or without an encoding, count as English.
    const Case cases[] = {
        {"fr_FR.UTF-8", "fr", ISystem::LanguageType::FRENCH, "fr"},
        {"nl_NL.UTF-8", "nl", ISystem::LanguageType::DUTCH, "du"},
        {"sv_SE.UTF-8", "sv", ISystem::LanguageType::ENGLISH, "en"},
        {"nb_NO.UTF-8", "nb", ISystem::LanguageType::NORWEGIAN, "no"},
        {"C", "en", ISystem::LanguageType::ENGLISH, "en"},
        {"POSIX", "en", ISystem::LanguageType::ENGLISH, "en"},
        {"C.UTF-8", "en", ISystem::LanguageType::ENGLISH, "en"},
        {"hi_IN", "hi", ISystem::LanguageType::HINDI, "hi"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        std::string code = System::languageCodeOfLocale(c.locale);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(System::languageFromCode(code), c.type);
        EXPECT_STREQ(ISystem::languageCode(System::languageFromCode(code)), c.text);
    }
    // A number without a language text gives "unknown", not a null pointer or the English default.
    EXPECT_STREQ(ISystem::languageCode(static_cast<ISystem::LanguageType>(20)), "unknown");
}

TEST(OSInterfaces, SystemVersionAndFixedDesktopAnswers) {
    // Only the leading numbers of the release are kept: "6.1.0-18-amd64" loses its suffix, "5.15"
    // is filled up with a zero as third part, and a text without numbers gives an empty string.
    EXPECT_EQ(System::formatSystemVersion("6.1.0-18-amd64"), "Windows version 6.1.0");
    EXPECT_EQ(System::formatSystemVersion("5.15"), "Windows version 5.15.0");
    EXPECT_EQ(System::formatSystemVersion("garbage"), "");
    System system;
    EXPECT_EQ(system.getOSType(), 0);
    EXPECT_EQ(system.getDeviceModel(), "Windows");
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // alone; the rest depends on the machine's kernel.
    EXPECT_EQ(system.getSystemVersion().rfind("Windows version ", 0), 0U);
    Screen screen;
    EXPECT_EQ(screen.getDevicePixelRatio(), 1.F);
    EXPECT_EQ(screen.getDeviceOrientation(), 0);
    Vec4 edge = screen.getSafeAreaEdge();
    EXPECT_EQ(edge.x + edge.y + edge.z + edge.w, 0.F);
    // The value depends on the display, so the test asks only that two calls agree.
    EXPECT_EQ(screen.getDPI(), screen.getDPI());
    EXPECT_EQ(Network().getNetworkType(), 1);
    EXPECT_EQ(Battery().getBatteryLevel(), 1.F);
}

} // namespace
} // namespace qz
