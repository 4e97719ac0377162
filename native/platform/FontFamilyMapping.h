#pragma once

#include <optional>
#include <string>
#include <unordered_map>

namespace qz {

// Font families the game registered: family name -> full path of its font file. The canvas rasteriser draws a
// registered family from its file. Main thread only.
std::unordered_map<std::string, std::string> &getFontFamilyNameMapping();

// Adds a family; the first file registered for a family stays. True when it was added.
bool registerFontFamily(const std::string &family, const std::string &fullPath);

// The file named by a CSS font source, url('<file>'), with the blanks around the name dropped; empty when the
// text holds no such form.
std::string fontUrlFromSource(const std::string &source);

// Registers the file of `source` (resolved through the file utilities' search paths) under `family` and gives
// the family; when the file cannot be found, logs "Font (%s) doesn't exist!" and gives nothing.
std::optional<std::string> loadFontFamily(const std::string &family, const std::string &source);

} // namespace qz
