#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace se::internal {

// The few direct file operations the engine needs for code caches (and for reading scripts when no file
// delegate was installed). Paths are UTF-8 with '/' separators.
bool fileExists(const std::string &path);
bool readWholeFile(const std::string &path, std::vector<uint8_t> *out);
bool createDirectories(const std::string &path);
bool writeWholeFile(const std::string &path, const uint8_t *data, size_t size);
// A script's text: what `delegateReader` gives for the path when one is installed, else the file's bytes (empty
// when it cannot be read).
std::string readScriptText(const std::function<std::string(const std::string &)> &delegateReader,
                           const std::string &path);

} // namespace se::internal
