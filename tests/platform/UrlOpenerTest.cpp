// Which URLs the desktop opener may receive, and how it is started.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/UrlOpener.h"

namespace {

TEST(UrlOpener, OnlyWebAndMailAddressesAreOpenable) {
    const struct {
        const char *url;
        bool openable;
    } cases[] = {
        {"http://example.invalid/", true},
        {"HTTPS://example.invalid/a?b=c#d", true},
        {"mailto:someone@example.invalid", true},
        {"https://example.invalid/$(reboot);`id`|x", true}, // shell characters are only characters here
        {"http:relative", false},
        {"http://", true},
        {"https:", false},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.invalid/", false},
        {"/usr/bin/xterm", false},
        {"xterm", false},
        {"--help", false},
        {" https://example.invalid/", false},
        {"https://example.invalid/\nrm", false},
        {"", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(qz::isOpenableUrl(c.url), c.openable) << c.url;
    }
}

class UrlOpenerLaunch : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/qz-opener-XXXXXX";
        folder = mkdtemp(pattern);
        opener = folder / "opener";
        // The script adds one line per run, with each argument in its own brackets, so a split
        // argument would show as "[a][b]". The temporary stream closes at the end of this
        // statement, so the file is complete before it is run.
        std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" +
                                     (folder / "calls").string() + "'\necho >> '" + (folder / "calls").string() + "'\n";
        chmod(opener.c_str(), 0755);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Polls up to 200 times, 10 ms apart, because the opener runs on its own. After about two
    // seconds it returns what it has, and the caller's comparison reports the difference.
    std::string calls(size_t lines) const {
        std::string text;
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(folder / "calls");
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return text;
    }

    std::filesystem::path folder;
    std::filesystem::path opener;
};

TEST_F(UrlOpenerLaunch, TheOpenerGetsTheUrlAsItsOnlyArgumentWithoutAShell) {
    // A shell would split this at the space and the semicolon and run touch, so the absence of
    // "ran" shows that none was involved.
    const std::string url = "https://example.invalid/a b;touch '" + (folder / "ran").string() + "'";
    ASSERT_TRUE(qz::launchUrlOpener(url, opener.c_str()));
    EXPECT_EQ(calls(1), "[" + url + "]\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "ran"));
}

TEST_F(UrlOpenerLaunch, RefusedUrlsAndMissingOpenersStartNothing) {
    EXPECT_FALSE(qz::launchUrlOpener("file:///etc/passwd", opener.c_str()));
    EXPECT_FALSE(qz::launchUrlOpener("https://example.invalid/", (folder / "no-such-opener").c_str()));
    EXPECT_FALSE(qz::launchUrlOpener("https://example.invalid/", ""));
    // Gives a wrongly started script time to write before its absence is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(folder / "calls"));
}

} // namespace
