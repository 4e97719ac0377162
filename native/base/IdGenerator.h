#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qz {

// Readable identifiers "<category>.<number>" (Node.517, Tex.42). Each generator's counter starts at a random
// value so that identifiers differ between runs.
class PrefixedIdGenerator {
public:
    // Source of uniformly distributed 32-bit values.
    using RandomSource = std::function<uint32_t()>;

    // Start drawn from the process-wide twister.
    explicit PrefixedIdGenerator(std::string_view category);
    // Start drawn from the given source (tests, reproducible runs).
    PrefixedIdGenerator(std::string_view category, const RandomSource &source);

    // Advances the counter (wrapping at 2^32) and returns the prefix followed by it in decimal. No lock: a
    // generator belongs to one thread.
    std::string nextId();

    uint32_t getCounter() const { return counter; }
    void setCounter(uint32_t value) { counter = value; }
    const std::string &getPrefix() const { return prefix; }

    // A value in [0, 998] drawn from source without modulo bias.
    static uint32_t drawStart(const RandomSource &source);

private:
    uint32_t counter{0};
    std::string prefix;
};

// The process-wide generators, made before main.
extern PrefixedIdGenerator textureIdGenerator; // "Tex"
extern PrefixedIdGenerator nodeIdGenerator;    // "Node"
extern PrefixedIdGenerator globalIdGenerator;  // "global"

} // namespace qz
