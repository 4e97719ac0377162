#pragma once

// Access flags of one use of a resource, as barriers describe them. A use the device does not allow gives
// INVALID_ACCESS_FLAGS (0xFFFFFFFF).

#include <cstdint>

#include "renderer/gfx-device/Enums.h"

namespace qz::gfx {

AccessFlagBit getAccessFlags(BufferUsageBit usage, MemoryUsageBit memUsage, MemoryAccessBit access,
                             ShaderStageFlagBit stages);
AccessFlagBit getAccessFlags(TextureUsageBit usage, MemoryAccessBit access, ShaderStageFlagBit stages);

} // namespace qz::gfx
