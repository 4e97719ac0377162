#pragma once

#include <string_view>

namespace qz::extension {

// Whether a relative name taken from a manifest or an archive stays inside the folder it is joined to: it must not
// be absolute, start with a drive ("C:"), hold a ".." component, a backslash (another platform's separator) or a
// NUL (which would cut the name short for the file system).
bool isContainedRelativePath(std::string_view relative);

} // namespace qz::extension
