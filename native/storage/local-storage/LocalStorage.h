#pragma once

#include <cstdint>
#include <string>

// The persistent key-value table behind the scripts' localStorage: one SQLite database, one process-wide
// connection, main thread only. Errors are printed to standard output; the callers get no status beyond
// localStorageGetItem's result.
//
// Several processes may share the database: each waits for the others' transactions and reads while they write.
// A change is safe from the end of the process once its call returned; a database file takes the changes in
// batches, written before any read, when a batch is full, at localStorageFlush and at localStorageFree. A batch the
// database cannot take (a full disk) stays pending, seen by every read, and is tried again at later flushes with
// growing waits, each failed try printing its lines; a change beyond the bounded pending list is refused with its
// lines instead of being kept where it could not be. A pending change is in a file beside the database, so that
// a restart reads it, unless that file's disk is full too: such a change lives in memory only, which one line says
// when it happens, and a store that closes before it could write them names those it loses. A store that opens on
// a full disk reads the changes its predecessors left in their files and writes them once there is room.
namespace qz {

// The database file inside the writable folder: the folder followed by "/jsb.sqlite", or empty (the private
// in-memory database) when no writable folder is known, so that the store never lands at the file-system root.
std::string localStorageDatabasePath(const std::string &writablePath);

// Opens the database at fullPath (":memory:" when empty) and prepares the statements. A second call while
// open is ignored, whatever the path.
void localStorageInit(const std::string &fullPath);
void localStorageFree();
// Writes the changes not yet in the database; the bindings call it once per frame, so other processes see them.
void localStorageFlush();

void localStorageSetItem(const std::string &key, const std::string &value);
// True and the value in outItem when the key exists; false and outItem untouched otherwise.
bool localStorageGetItem(const std::string &key, std::string *outItem);
void localStorageRemoveItem(const std::string &key);
void localStorageClear();
// The key at index in insertion order; outKey stays untouched when there is none.
void localStorageGetKey(int32_t index, std::string *outKey);
void localStorageGetLength(int32_t &outLength);

} // namespace qz
