#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Data.h"
#include "base/Value.h"

namespace qz {

// The engine's one file-system service: resolves names below the resource root through the search paths
// (remembering every answer in the full-path cache), reads whole files, writes, tests, lists and removes. Paths
// are UTF-8 with '/' separators; every folder the service builds itself ends in '/'. One instance per process,
// created by the platform layer; everybody else reaches it through getInstance without owning it.
//
// Resolution and whole-file reads also run on worker threads: the full-path cache is guarded by one lock held only
// around a look-up or an insert. The search paths, the root and the writable-folder override are changed on the
// main thread only.
class FileUtils {
public:
    enum class ReadStatus : int32_t {
        Ok = 0,
        NotFound = 1,
        OpenFailed = 2,
        ReadFailed = 3,
        TooLarge = 5,
    };

    // Null before the platform has created the service and after it has been destroyed.
    static FileUtils *getInstance();

    virtual ~FileUtils();

    virtual void purgeCachedEntries();
    virtual std::string getStringFromFile(const std::string &filename);
    virtual Data getDataFromFile(const std::string &filename);
    virtual ReadStatus readFileContents(const std::string &filename, ResizableBuffer *buffer);
    // Reads a member of a zip archive into a malloc'ed block the caller frees; null on any failure, including a
    // short read or a failed checksum.
    virtual unsigned char *getFileDataFromZip(const std::string &zipFilePath, const std::string &filename, uint32_t *size);

    virtual std::string fullPathForFilename(const std::string &filename) const;
    virtual std::string fullPathFromRelativeFile(const std::string &filename, const std::string &relativeFile) const;
    virtual void setSearchPaths(const std::vector<std::string> &searchPaths);
    virtual const std::vector<std::string> &getSearchPaths() const;
    virtual const std::vector<std::string> &getOriginalSearchPaths() const;
    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const std::string &writablePath);

    // Property lists (FileUtils-plist.cpp). Unreadable or malformed input gives an empty result; malformed XML and a
    // root of the other container kind are logged.
    virtual ValueMap getValueMapFromFile(const std::string &filename);
    virtual ValueMap getValueMapFromData(const char *filedata, int32_t filesize);
    virtual bool writeToFile(const ValueMap &dict, const std::string &fullPath);

    virtual bool writeStringToFile(const std::string &dataStr, const std::string &fullPath);
    virtual bool writeDataToFile(const Data &data, const std::string &fullPath);
    virtual bool writeValueMapToFile(const ValueMap &dict, const std::string &fullPath);
    virtual bool writeValueVectorToFile(const ValueVector &vecData, const std::string &fullPath);
    virtual std::string getSuitableFOpen(const std::string &filenameUtf8) const;
    virtual ValueVector getValueVectorFromFile(const std::string &filename);

    virtual bool isFileExist(const std::string &filename) const;
    virtual std::string getFileExtension(const std::string &filePath) const;
    virtual bool isAbsolutePath(const std::string &path) const;
    virtual bool isDirectoryExist(const std::string &dirPath) const;
    virtual std::vector<std::string> listFiles(const std::string &dirPath) const;
    virtual void listFilesRecursively(const std::string &dirPath, std::vector<std::string> *files) const;
    virtual bool createDirectory(const std::string &dirPath);
    virtual bool removeDirectory(const std::string &dirPath);
    virtual bool removeFile(const std::string &filepath);
    virtual bool renameFile(const std::string &oldFullPath, const std::string &newFullPath);
    virtual bool renameFile(const std::string &path, const std::string &oldName, const std::string &newName);
    virtual int64_t getFileSize(const std::string &filepath);
    virtual std::string normalizePath(const std::string &path) const;
    virtual std::string getFileDir(const std::string &path) const;

    void addSearchPath(const std::string &path, bool front = false);
    // Writes one error line (tag "E/") for a file that `what` could not find: the name as given and the folders
    // it was looked for in (`firstFolder` when given, then the search paths; the path itself when it is absolute).
    void reportNotFound(const char *what, const std::string &filename, const std::string &firstFolder = {}) const;
    const std::string &getDefaultResourceRootPath() const { return _defaultResourceRootPath; }
    void setDefaultResourceRootPath(const std::string &path);

protected:
    FileUtils();
    FileUtils(const FileUtils &) = delete;
    FileUtils &operator=(const FileUtils &) = delete;

    // Search paths: the root followed by data/, the root followed by Resources/, the root itself.
    virtual bool init();
    virtual bool fileExistsOnDisk(const std::string &filePath) const = 0;
    virtual bool directoryExistsOnDisk(const std::string &dirPath) const;
    virtual std::string resolveInSearchPath(const std::string &filename, const std::string &searchPath) const;
    virtual std::string composeExistingPath(const std::string &directory, const std::string &filename) const;

    // The search path an entry stands for: below the root unless absolute, ending in '/'.
    std::string makeSearchPath(const std::string &path) const;
    bool cachedPath(const std::string &name, std::string *fullPath) const;
    void cachePath(const std::string &name, const std::string &fullPath) const;

    std::vector<std::string> _searchPaths;
    std::vector<std::string> _originalSearchPaths;
    std::string _defaultResourceRootPath;
    mutable std::mutex _cacheMutex;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    std::string _writablePath;
};

} // namespace qz
