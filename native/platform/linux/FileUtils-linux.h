#pragma once

#include <string>

#include "platform/FileUtils.h"

namespace qz {

// The file utilities the engine runs on Linux: the resource root is the executable's folder, the writable folder
// lives below ~/.local/share, and every disk operation goes through POSIX calls on the UTF-8 paths as they are.
class FileUtilsLinux : public FileUtils {
public:
    // The existing instance, or a new one rooted at the executable's folder with the default search paths. The
    // caller (the engine) owns the result.
    static FileUtils *createInstance();
    // The executable's folder, ending in '/'; computed on the first call and kept for the process.
    static const std::string &computeResourceRoot();
    // The writable folder the defaults give for an application-data folder and an executable path: that folder,
    // the executable's file name without its extension, and '/'.
    static std::string writableFolderFor(const std::string &appDataFolder, const std::string &executablePath);

    ~FileUtilsLinux() override;

    ReadStatus readFileContents(const std::string &filename, ResizableBuffer *buffer) override;
    std::string getWritablePath() const override;
    bool createDirectory(const std::string &dirPath) override;
    bool removeDirectory(const std::string &dirPath) override;
    bool removeFile(const std::string &filepath) override;
    bool renameFile(const std::string &oldFullPath, const std::string &newFullPath) override;
    bool renameFile(const std::string &path, const std::string &oldName, const std::string &newName) override;
    int64_t getFileSize(const std::string &filepath) override;

protected:
    FileUtilsLinux() = default;

    bool init() override;
    bool fileExistsOnDisk(const std::string &filePath) const override;
    bool directoryExistsOnDisk(const std::string &dirPath) const override;

    // A name as it is used for renaming: an existing file found through the search paths, else the name as given.
    std::string resolvedForRename(const std::string &path) const;
};

} // namespace qz
