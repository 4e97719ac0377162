#include "network/CurlSupport.h"

#include <mutex>

namespace qz::network {

void ensureCurlInitialised() {
    static std::once_flag once;
    std::call_once(once, []() { curl_global_init(CURL_GLOBAL_ALL); });
}

} // namespace qz::network
