#pragma once

#include <string>
#include <vector>

namespace spinetest {

// Converts a skeleton in the JSON format into the binary format, written straight from the JSON text (it shares
// no code with either reader). The output carries the nonessential data. On a fault, returns empty and sets error.
std::vector<unsigned char> jsonToBinary(const std::string &json, std::string &error);

} // namespace spinetest
