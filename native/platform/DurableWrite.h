#pragma once

#include <cstdio>
#include <string>

namespace qz {

// Writes that must reach the disk before anything relies on them: a full disk or a failing device shows up in a
// write, a flush, a sync or the close, and each of these is checked. Each returns 0 on success or the error
// number of the first step that failed.

// Flushes a file written through stdio and closes it; with `sync`, commits its bytes to the device before. The
// file is closed in every case.
int closeChecked(FILE *file, bool sync);

// Commits the entries of a folder (names made, renamed or removed in it) to the device.
int syncFolder(const std::string &path);

} // namespace qz
