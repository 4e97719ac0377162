#pragma once

// Member or texture name to uniform handle; how a handle packs a uniform's type, binding, count and offset is in
// renderer/core/ProgramUtils.h.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace qz {

using HandleMap = std::unordered_map<std::string, uint32_t>;

} // namespace qz
