#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>

namespace qz {

// One shader define value: empty, an integer, a boolean or a text.
using MacroValue = std::variant<std::monostate, int32_t, bool, std::string>;

// The defines of a pass or a program, by name.
using MacroRecord = std::unordered_map<std::string, MacroValue>;

} // namespace qz
