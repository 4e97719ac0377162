/*
 * Defines the two middleware vertex formats and the root and unroot steps with which ForeignSpan
 * keeps script memory alive.
 */
#include "2d/renderer/Render2dTypes.h"

#include "bindings/jswrapper/v8/Object.h"

namespace qz {

const std::vector<gfx::Attribute> vertexFormatPosUvColor{
    gfx::Attribute{"a_position", gfx::Format::RGB32F, false, 0, false, 0},
    gfx::Attribute{"a_texCoord", gfx::Format::RG32F, false, 0, false, 0},
    gfx::Attribute{"a_color", gfx::Format::RGBA8, true, 0, false, 0},
};

// The second colour starts at byte 24 (12 + 8 + 4), so a vertex takes 28 bytes.
const std::vector<gfx::Attribute> vertexFormatPosUvTwoColor{
    gfx::Attribute{"a_position", gfx::Format::RGB32F, false, 0, false, 0},
    gfx::Attribute{"a_texCoord", gfx::Format::RG32F, false, 0, false, 0},
    gfx::Attribute{"a_color", gfx::Format::RGBA8, true, 0, false, 0},
    gfx::Attribute{"a_color2", gfx::Format::RGBA8, true, 0, false, 0},
};

void holdScriptMemory(se::Object *holder, bool take) {
    if (holder == nullptr) return;
    if (take) {
        holder->incRef();
        holder->addRoot();
    } else {
        // Undoes the taking in reverse: the reference goes last, because dropping it may free the
        // holder.
        holder->removeRoot();
        holder->decRef();
    }
}

} // namespace qz
