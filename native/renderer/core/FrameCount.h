#pragma once

// The running engine's total frame count, as the pipelines' per-frame uniforms and the 2D batcher read it. The
// application installs the provider; until then the count reads 0.

#include <cstdint>
#include <functional>

namespace qz::pipeline {

void setTotalFramesProvider(std::function<uint32_t()> provider);
uint32_t getTotalFrames();

} // namespace qz::pipeline
