#pragma once

#include <cstdint>
#include <string>

namespace qz {
class FileUtils;
}

namespace qz::extension {

// Bounds on what one archive may unpack to, checked against the sizes the archive declares before anything is
// written and against the bytes really produced while writing.
struct ExtractionLimits {
    uint64_t maxEntryBytes{uint64_t{1} << 30};
    uint64_t maxTotalBytes{uint64_t{4} << 30};
};

// Unpacks a zip archive into its own folder (the part of the path up to its last '/' or '\'), folders and files
// under their entry names. Archives with an entry name that would leave that folder, that does not fit the
// 512-byte name buffer, or with sizes beyond the limits are refused before anything is written. Files written
// before a later failure stay. Any thread.
bool extractArchive(FileUtils &files, const std::string &archivePath, const ExtractionLimits &limits = {});

} // namespace qz::extension
