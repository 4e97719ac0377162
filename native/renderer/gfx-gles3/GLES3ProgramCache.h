#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qz::gfx {

// Linked programs kept on disk as the driver's own binaries, so that a later start loads a program instead of
// compiling and linking it again. An entry is found by a hash of the driver's strings and the program's stage
// texts, and used only when it was written for the same driver and the same texts, is whole (its length and
// checksum hold) and the driver links it; anything else is ignored, and the program compiled afresh replaces it.
class GLES3ProgramCache {
public:
    // Keeps entries in `folder` (made when first written) for the driver the `driver` text names (its renderer
    // and version strings).
    GLES3ProgramCache(std::string folder, std::string driver);

    // Loads into the fresh program object `program` the entry for these stage texts (each with its stage's GL
    // type, as given to GL); false, with the program left unlinked, when there is no usable entry.
    bool load(uint32_t program, const std::vector<std::pair<uint32_t, std::string>> &stages) const;
    // Writes the entry of the linked `program` built from these stage texts; a failed write is given up.
    void store(uint32_t program, const std::vector<std::pair<uint32_t, std::string>> &stages) const;

    // The file that holds the entry of these stage texts.
    std::string entryPath(const std::vector<std::pair<uint32_t, std::string>> &stages) const;

private:
    std::string _folder;
    std::string _driver;
};

} // namespace qz::gfx
