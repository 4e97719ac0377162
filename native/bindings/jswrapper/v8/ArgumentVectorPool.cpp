#include "bindings/jswrapper/v8/ArgumentVectorPool.h"

#include <array>

namespace se {

namespace {

using Block = std::array<ValueArray, ArgumentVectorPool::kMaxPooledArguments + 1>;

// Filled once at program start: vector n of every block holds n undefined values.
std::vector<Block> fillBlocks() {
    std::vector<Block> blocks(ArgumentVectorPool::kDepthLevels);
    for (Block &block : blocks) {
        for (uint32_t n = 0; n <= ArgumentVectorPool::kMaxPooledArguments; ++n) block[n].resize(n);
    }
    return blocks;
}

std::vector<Block> &blocks() {
    static std::vector<Block> instance = fillBlocks();
    return instance;
}

// Touch the pool during static initialisation so the first call does not pay for it.
[[maybe_unused]] const bool g_filled = !blocks().empty();

} // namespace

uint32_t ArgumentVectorPool::s_depth = 0;

ValueArray *ArgumentVectorPool::take(uint32_t n, bool *owned) {
    if (s_depth < kDepthLevels && n <= kMaxPooledArguments) {
        *owned = false;
        return &blocks()[s_depth][n];
    }
    *owned = true;
    return new ValueArray(n);
}

ArgumentVectorPool::Lease::~Lease() {
    --s_depth;
    if (_owned) {
        delete _vector;
        return;
    }
    for (Value &v : *_vector) v.assignUndefined();
}

} // namespace se
