#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace se::internal {

// The few direct file operations the engine needs for code caches (and for reading scripts when no file
// delegate was installed). Paths are UTF-8 with '/' separators.
bool fileExists(const std::string &path);
bool readWholeFile(const std::string &path, std::vector<uint8_t> *out);
bool createDirectories(const std::string &path);
bool writeWholeFile(const std::string &path, const uint8_t *data, size_t size);

} // namespace se::internal
