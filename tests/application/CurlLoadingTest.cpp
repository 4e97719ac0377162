// libcurl is loaded at its first use, not with the program: a process of the engine's libraries that makes no
// request never maps it, and the first handle loads it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "network/CurlSupport.h"

namespace qz::network {
namespace {

bool libcurlMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("/libcurl.so") != std::string::npos) return true;
    }
    return false;
}

TEST(CurlLoading, LibcurlIsMappedOnlyOnceTheFirstHandleIsMade) {
    EXPECT_FALSE(libcurlMapped()) << "libcurl came with the program";
    ensureCurlInitialised();
    CURL *easy = curl::easy_init();
    ASSERT_NE(easy, nullptr);
    EXPECT_EQ(curl::easy_setopt(easy, CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_OK);
    EXPECT_STREQ(curl::easy_strerror(CURLE_OK), "No error");
    curl::easy_cleanup(easy);
    EXPECT_TRUE(libcurlMapped());
}

} // namespace
} // namespace qz::network
