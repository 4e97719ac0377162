#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/linux/FileUtils-linux.h"

namespace qz::test {

namespace fs = std::filesystem;

// The Linux file utilities with their disk tests reachable, installed as the process-wide instance.
class TestFileUtils : public FileUtilsLinux {
public:
    TestFileUtils() { init(); }
    using FileUtilsLinux::directoryExistsOnDisk;
    using FileUtilsLinux::fileExistsOnDisk;
};

inline std::string readAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeAll(const fs::path &path, const std::string &bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh temporary folder (with a trailing '/' in `root`) and a file-utilities instance rooted there, of the
// TestFileUtils class or one derived from it.
template <typename Files>
class BasicFilesFixture {
public:
    BasicFilesFixture() {
        char pattern[] = "/tmp/qz-files-XXXXXX";
        folder = mkdtemp(pattern);
        root = folder.string() + "/";
        delete FileUtils::getInstance();
        files = new Files();
        files->setDefaultResourceRootPath(root);
    }
    ~BasicFilesFixture() {
        delete files;
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder, ignored);
    }

    fs::path folder;
    std::string root;
    Files *files{nullptr};
};

using FilesFixture = BasicFilesFixture<TestFileUtils>;

// A fresh temporary folder made from `pattern` (ending in XXXXXX), removed with what it holds when this goes, and
// the process-wide file utilities meanwhile: those already installed, or Linux ones made here and deleted here.
class ScratchFiles {
public:
    explicit ScratchFiles(std::string pattern) {
        folder = mkdtemp(pattern.data());
        ownsFiles = FileUtils::getInstance() == nullptr;
        FileUtilsLinux::createInstance();
    }
    ~ScratchFiles() {
        if (ownsFiles) delete FileUtils::getInstance();
        fs::remove_all(folder);
    }
    ScratchFiles(const ScratchFiles &) = delete;
    ScratchFiles &operator=(const ScratchFiles &) = delete;

    fs::path folder;

private:
    bool ownsFiles{false};
};

} // namespace qz::test
