#include "platform/DurableWrite.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qz {

namespace {

int lastError() { return errno != 0 ? errno : EIO; }

} // namespace

int closeChecked(FILE *file, bool sync) {
    if (file == nullptr) return EBADF;
    int failure = 0;
    errno = 0;
    if (fflush(file) != 0 || ferror(file)) failure = lastError();
    // Some file systems only find out at the sync that the blocks they promised are not there.
    if (sync && failure == 0 && fdatasync(fileno(file)) != 0 && errno != EINVAL && errno != EROFS) failure = lastError();
    errno = 0;
    if (fclose(file) != 0 && failure == 0) failure = lastError();
    return failure;
}

int syncFolder(const std::string &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return lastError();
    int failure = 0;
    // A file system without syncing of folders (EINVAL) has nothing to commit.
    if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) failure = lastError();
    close(fd);
    return failure;
}

} // namespace qz
