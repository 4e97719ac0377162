#pragma once

// Recording helper of the agent's tests: a frame of plain draws that the stand-in device notes one by one.

#include <cstdint>

#include "renderer/gfx-device/Gfx.h"

namespace qz::gfx::test {

// Records one frame into `cmd`: `count` draws whose first vertices count up from `first` (the stand-in notes each as
// "draw <first vertex>").
inline void recordDraws(CommandBuffer *cmd, uint32_t first, uint32_t count) {
    cmd->begin();
    for (uint32_t i = 0; i < count; ++i) {
        DrawInfo draw;
        draw.firstVertex = first + i;
        cmd->draw(draw);
    }
    cmd->end();
}

} // namespace qz::gfx::test
