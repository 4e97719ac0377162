/*
 * Keeps one process-wide callback and calls it anew on each request, so no count is cached here
 * and a replaced callback counts immediately.
 */
#include "renderer/core/FrameCount.h"

#include <utility>

namespace qz::pipeline {

namespace {

std::function<uint32_t()> &totalFramesProvider() {
    static std::function<uint32_t()> provider;
    return provider;
}

} // namespace

void setTotalFramesProvider(std::function<uint32_t()> provider) { totalFramesProvider() = std::move(provider); }

uint32_t getTotalFrames() {
    const auto &provider = totalFramesProvider();
    return provider ? provider() : 0U;
}

} // namespace qz::pipeline
