// Archives from arbitrary bytes extracted the way the hot-update manager extracts a downloaded asset, into a
// scratch folder. Every file opened and every folder created must lie inside that folder; anything outside it
// is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "extensions/assets-manager/ArchiveExtraction.h"
#include "platform/linux/FileUtils-linux.h"

namespace fs = std::filesystem;

namespace {

// One scratch folder per process, removed when the run ends; the archive and what it unpacks live in "inner".
const std::string &scratchFolder() {
    static std::string path = "/tmp/qz-fuzz-unzip-" + std::to_string(getpid());
    static const int registered = atexit([] {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    });
    (void)registered;
    return path;
}

// The Linux file utilities, stopping the process at any path outside the inner folder.
class ConfinedFileUtils : public qz::FileUtilsLinux {
public:
    explicit ConfinedFileUtils(std::string inner) : _inner(std::move(inner)) { init(); }
    std::string getSuitableFOpen(const std::string &path) const override {
        confine(path);
        return path;
    }
    bool createDirectory(const std::string &path) override {
        confine(path);
        return FileUtilsLinux::createDirectory(path);
    }

private:
    void confine(const std::string &path) const {
        const std::string normal = fs::path(path).lexically_normal().string() + "/";
        if (normal.compare(0, _inner.size(), _inner) != 0) {
            fprintf(stderr, "path outside the scratch folder: %s\n", path.c_str());
            abort();
        }
    }
    std::string _inner;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string inner = scratchFolder() + "/inner/";
    static ConfinedFileUtils *files = new ConfinedFileUtils(inner);
    std::error_code ignored;
    fs::remove_all(inner, ignored);
    fs::create_directories(inner);
    const std::string archive = inner + "asset.zip";
    FILE *file = fopen(archive.c_str(), "wb");
    if (!file) return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    qz::extension::ExtractionLimits limits;
    limits.maxEntryBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    (void)qz::extension::extractArchive(*files, archive, limits);

    for (const auto &entry : fs::directory_iterator(scratchFolder())) {
        if (entry.path().filename() != "inner") {
            fprintf(stderr, "written outside the scratch folder: %s\n", entry.path().c_str());
            abort();
        }
    }
    return 0;
}
