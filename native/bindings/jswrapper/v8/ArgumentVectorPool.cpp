/*
 * Holds the pool's storage and sizes vector n of each depth to n values at start-up.
 */
#include "bindings/jswrapper/v8/ArgumentVectorPool.h"

namespace se {

uint32_t ArgumentVectorPool::s_depth = 0;
ValueArray ArgumentVectorPool::s_blocks[kDepthLevels][kMaxPooledArguments + 1];

void ArgumentVectorPool::fill() {
    for (auto &block : s_blocks) {
        for (uint32_t n = 0; n <= kMaxPooledArguments; ++n) block[n].resize(n);
    }
}

namespace {
// Must stay below s_blocks, which has to be constructed before it is resized.
[[maybe_unused]] const bool g_filled = (ArgumentVectorPool::fill(), true);
} // namespace

} // namespace se
