#include "base/IdGenerator.h"

#include <mutex>
#include <random>

namespace qz {

namespace {

constexpr uint32_t START_RANGE = 999;
// r / 999 equal to this marks the incomplete last stretch of multiples of 999 below 2^32.
constexpr uint32_t LAST_STRETCH = UINT32_MAX / START_RANGE;

// One twister for the process, seeded once from the system's random device. Generators may be made on any
// thread, so draws are serialised.
uint32_t drawFromProcessTwister() {
    static std::mutex lock;
    static std::mt19937 twister{std::random_device{}()};
    std::lock_guard<std::mutex> guard(lock);
    return static_cast<uint32_t>(twister());
}

} // namespace

uint32_t PrefixedIdGenerator::drawStart(const RandomSource &source) {
    for (;;) {
        const uint32_t r = source();
        if (r / START_RANGE != LAST_STRETCH) {
            return r % START_RANGE;
        }
    }
}

PrefixedIdGenerator::PrefixedIdGenerator(std::string_view category)
: PrefixedIdGenerator(category, drawFromProcessTwister) {}

PrefixedIdGenerator::PrefixedIdGenerator(std::string_view category, const RandomSource &source)
: counter(drawStart(source)), prefix(std::string(category) + ".") {}

std::string PrefixedIdGenerator::nextId() {
    ++counter;
    return prefix + std::to_string(counter);
}

PrefixedIdGenerator textureIdGenerator{"Tex"};
PrefixedIdGenerator nodeIdGenerator{"Node"};
PrefixedIdGenerator globalIdGenerator{"global"};

} // namespace qz
