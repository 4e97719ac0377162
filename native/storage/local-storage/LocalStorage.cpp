#include "storage/local-storage/LocalStorage.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

#include "base/Log.h"
#include "storage/local-storage/PendingLog.h"

namespace qz {

namespace {

using storage::PendingLog;
using storage::StoreChange;

constexpr const char *kSourceName = "storage/local-storage/LocalStorage.cpp";

// Another process may hold the database (a second game, a second instance): wait for it this long before an
// operation gives up.
constexpr int kBusyTimeoutMilliseconds = 5000;
// A batch goes to the database once it holds this many changes or bytes, and at the latest after the frame.
constexpr size_t kBatchChanges = 1024;
constexpr size_t kBatchBytes = 4u << 20;
// When the database cannot take a batch (its disk is full, another process holds it too long), the changes stay
// pending and reads see them; the batch is tried again at later flushes, each wait twice the one before, up to
// this many frames, and every failed try writes its error lines. Changes beyond these bounds are refused at once,
// with their lines, rather than reported kept where they cannot be: the pending changes, and the log that holds
// them, stay this small.
constexpr uint32_t kMaxRetryFrames = 64;
constexpr size_t kMaxPendingChanges = 16 * kBatchChanges;
constexpr size_t kMaxPendingBytes = 4 * kBatchBytes;

struct Store {
    bool initialised{false};
    sqlite3 *db{nullptr};
    sqlite3_stmt *get{nullptr};
    sqlite3_stmt *replace{nullptr};
    sqlite3_stmt *remove{nullptr};
    sqlite3_stmt *clear{nullptr};
    sqlite3_stmt *keys{nullptr};
    sqlite3_stmt *count{nullptr};

    // A database file takes its changes in batches. Each change is in the pending log before its call returns,
    // so a process that is killed loses nothing: the next store to open replays the log.
    PendingLog log;
    std::vector<StoreChange> pending;
    // Per pending change: whether it is on the disk (in this store's log or in a file it adopted). One that is
    // not lives in memory only and is lost with the process.
    std::vector<bool> pendingOnDisk;
    size_t pendingBytes{0};
    // The line saying that changes live in memory only was written since the last change that reached the disk.
    bool memoryOnlyReported{false};
    // A database file that opened: its changes go through the pending list (a memory database, or a store that
    // could not open, writes each change at once as it always did).
    bool batched{false};
    // The last try to write the pending changes failed; the next one waits retryIn more flushes.
    bool stalled{false};
    uint32_t retryFrames{0};
    uint32_t retryIn{0};
};

Store store;

// The module's error texts go to standard output, not through the log facility; flushed at once so they keep
// their order with the log's own unbuffered lines.
void printError(const char *text) {
    fputs(text, stdout);
    fflush(stdout);
}

// Codes of several calls are ORed together and judged at once: OK and DONE are success for every operation,
// ROW only for the reading ones.
bool writeSucceeded(int code) { return code == SQLITE_OK || code == SQLITE_DONE; }
bool readSucceeded(int code) { return code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW; }

// Bound with its length: a key or value may hold zero bytes.
int bindText(sqlite3_stmt *statement, int index, const std::string &text) {
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void copyColumn(sqlite3_stmt *statement, std::string *out) {
    const unsigned char *text = sqlite3_column_text(statement, 0);
    out->assign(reinterpret_cast<const char *>(text), static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
}

const char *errorTextOf(StoreChange::Kind kind) {
    switch (kind) {
        case StoreChange::Kind::Set: return "Error in localStorage.setItem()\n";
        case StoreChange::Kind::Remove: return "Error in localStorage.removeItem()\n";
        case StoreChange::Kind::Clear: return "Error in localStorage.clear()\n";
    }
    return "Error in localStorage.setItem()\n";
}

void printLine(const char *format, ...) __attribute__((format(printf, 1, 2)));
void printLine(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vprintf(format, arguments);
    va_end(arguments);
    fflush(stdout);
}

// The failures of a change that are its own (a value longer than the database takes): the change is dropped.
// Any other (a full disk, an I/O error, a busy database, no memory) is the database's, and the change must wait.
bool failedOnItsOwn(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_TOOBIG || primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH ||
           primary == SQLITE_RANGE;
}

// One change through its statement: the SQLite result of its step (or of the first failing call).
int runChange(const StoreChange &change) {
    int ret = SQLITE_OK;
    switch (change.kind) {
        case StoreChange::Kind::Set:
            ret = bindText(store.replace, 1, change.key);
            ret |= bindText(store.replace, 2, change.value);
            ret |= sqlite3_step(store.replace);
            ret |= sqlite3_reset(store.replace);
            break;
        case StoreChange::Kind::Remove:
            ret = bindText(store.remove, 1, change.key);
            ret |= sqlite3_step(store.remove);
            ret |= sqlite3_reset(store.remove);
            break;
        case StoreChange::Kind::Clear:
            ret = sqlite3_step(store.clear);
            ret |= sqlite3_reset(store.clear);
            break;
    }
    if (writeSucceeded(ret)) return SQLITE_DONE;
    const int code = store.db != nullptr ? sqlite3_errcode(store.db) : SQLITE_MISUSE;
    return code == SQLITE_OK || code == SQLITE_DONE ? SQLITE_ERROR : code;
}

// One change through its statement; false (after its own error text) when it failed.
bool applyChange(const StoreChange &change) {
    if (writeSucceeded(runChange(change))) return true;
    printError(errorTextOf(change.kind));
    return false;
}

// The changes in one transaction. A change that fails on its own is dropped with its error text, as it would be
// without batching; false when the transaction itself could not be made or one change could not be written for
// the database's sake (the database stayed busy, the disk is full), and then nothing of it is in the database.
bool applyInTransaction(const std::vector<StoreChange> &changes) {
    if (sqlite3_exec(store.db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    for (const StoreChange &change : changes) {
        const int code = runChange(change);
        if (writeSucceeded(code)) continue;
        // Some failures end the transaction by themselves; what follows must not run outside it.
        if (!failedOnItsOwn(code) || sqlite3_get_autocommit(store.db)) {
            sqlite3_exec(store.db, "ROLLBACK;", nullptr, nullptr, nullptr);
            return false;
        }
        printError(errorTextOf(change.kind));
    }
    if (sqlite3_exec(store.db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    sqlite3_exec(store.db, "ROLLBACK;", nullptr, nullptr, nullptr);
    return false;
}

// Writes the batch; the changes stay pending (and in the log) when the database cannot take them now, and the
// next try waits twice as many flushes as the last one did.
bool flushPending() {
    if (store.pending.empty()) return true;
    if (!applyInTransaction(store.pending)) {
        const StoreChange &first = store.pending.front();
        printError(errorTextOf(first.kind));
        printLine("localStorage: key \"%s\" and %zu more changes are not written yet, the database cannot take them; "
                  "they are kept and tried again\n",
                  first.key.c_str(), store.pending.size() - 1);
        store.stalled = true;
        store.retryFrames = std::min(std::max(store.retryFrames * 2, 1U), kMaxRetryFrames);
        store.retryIn = store.retryFrames;
        return false;
    }
    store.stalled = false;
    store.retryFrames = 0;
    store.retryIn = 0;
    store.pending.clear();
    store.pendingOnDisk.clear();
    store.pendingBytes = 0;
    store.memoryOnlyReported = false;
    store.log.releaseAdopted();
    // A process killed right here leaves changes that are already in the database; replaying them again later
    // writes the same values. A log that cannot be emptied would do so for good: it goes.
    if (!store.log.clear()) store.log.discard();
    return true;
}

// Refuses a change the store cannot keep: it is neither applied nor seen by reads.
void refuse(const StoreChange &item, const char *reason) {
    printError(errorTextOf(item.kind));
    printLine("localStorage: key \"%s\" is not kept: %s\n", item.key.c_str(), reason);
}

void change(StoreChange::Kind kind, const std::string &key, const std::string &value) {
    StoreChange item{kind, key, value};
    if (!store.batched) {
        applyChange(item); // a memory database, or a store that failed to open: written through
        return;
    }
    const size_t bytes = key.size() + value.size();
    if (bytes > static_cast<size_t>(sqlite3_limit(store.db, SQLITE_LIMIT_LENGTH, -1))) {
        refuse(item, "it is longer than the database takes");
        return;
    }
    if (store.pending.size() >= kMaxPendingChanges || store.pendingBytes + bytes > kMaxPendingBytes) {
        if (store.stalled || !flushPending()) {
            refuse(item, "too many changes wait for the database already");
            return;
        }
    }
    // A change that is in no log (there is none, or the disk is full) is written at once while the database takes
    // it, and waits in memory only while it does not.
    const bool logged = store.log.isOpen() && store.log.append(item);
    store.pendingBytes += bytes;
    store.pending.push_back(std::move(item));
    store.pendingOnDisk.push_back(logged);
    if (logged) store.memoryOnlyReported = false;
    const bool batchFull = !logged || store.pending.size() >= kBatchChanges || store.pendingBytes >= kBatchBytes;
    if (batchFull && !store.stalled) flushPending();
    // Still pending and in no file: it reads back, but does not survive the process. Said once for a run of such
    // changes, not once each, so that a full disk does not flood the console.
    if (!logged && !store.pending.empty() && !store.memoryOnlyReported) {
        printLine("localStorage: key \"%s\" is in memory only, the disk takes no more: it and the changes after it are "
                  "lost when the game ends before there is room\n",
                  store.pending.back().key.c_str());
        store.memoryOnlyReported = true;
    }
}

// The pending changes that are in no file, named when the store closes without having written them.
void reportMemoryOnlyLost() {
    size_t lost = 0;
    const StoreChange *first = nullptr;
    for (size_t i = 0; i < store.pending.size(); ++i) {
        if (store.pendingOnDisk[i]) continue;
        if (first == nullptr) first = &store.pending[i];
        ++lost;
    }
    if (first == nullptr) return;
    printError(errorTextOf(first->kind));
    printLine("localStorage: key \"%s\" and %zu more changes are lost: they were in memory only and the disk has "
              "no room for them\n",
              first->key.c_str(), lost - 1);
}

// The pending changes' say on a key, newest first: false when they have none, else whether the key is there
// (and its value).
bool pendingValue(const std::string &key, bool *found, std::string *value) {
    for (auto it = store.pending.rbegin(); it != store.pending.rend(); ++it) {
        if (it->kind == StoreChange::Kind::Clear) {
            *found = false;
            return true;
        }
        if (it->key != key) continue;
        *found = it->kind == StoreChange::Kind::Set;
        if (*found) *value = it->value;
        return true;
    }
    return false;
}

// Readers see every change made before them: written first, or, while the database cannot take them, read from
// the pending changes over the database.
void beforeRead() {
    if (!store.pending.empty() && !store.stalled) flushPending();
}

// Every key in key order, the pending changes applied over the database's: a replaced key moves to the end.
bool keysWithPending(std::vector<std::string> *keys) {
    int ret = sqlite3_reset(store.keys);
    ret |= sqlite3_step(store.keys);
    while (ret == SQLITE_ROW) {
        std::string key;
        copyColumn(store.keys, &key);
        keys->push_back(std::move(key));
        ret |= sqlite3_step(store.keys);
    }
    sqlite3_reset(store.keys);
    if (!readSucceeded(ret)) return false;
    std::unordered_map<std::string, size_t> positions;
    for (size_t i = 0; i < keys->size(); ++i) positions.emplace((*keys)[i], i);
    std::vector<bool> live(keys->size(), true);
    for (const StoreChange &change : store.pending) {
        if (change.kind == StoreChange::Kind::Clear) {
            keys->clear();
            positions.clear();
            live.clear();
            continue;
        }
        const auto at = positions.find(change.key);
        if (at != positions.end()) {
            live[at->second] = false;
            positions.erase(at);
        }
        if (change.kind == StoreChange::Kind::Set) {
            positions.emplace(change.key, keys->size());
            keys->push_back(change.key);
            live.push_back(true);
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < keys->size(); ++i) {
        if (!live[i]) continue;
        if (kept != i) (*keys)[kept] = std::move((*keys)[i]);
        ++kept;
    }
    keys->resize(kept);
    return true;
}

// The journal mode answered by the database: "wal" once write-ahead logging is on.
bool enableWriteAheadLog(sqlite3 *db) {
    sqlite3_stmt *statement = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL;", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const auto *mode = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        wal = mode && strcmp(mode, "wal") == 0;
    }
    sqlite3_finalize(statement);
    return wal;
}

} // namespace

std::string localStorageDatabasePath(const std::string &writablePath) {
    if (writablePath.empty()) return {};
    return writablePath + "/jsb.sqlite";
}

void localStorageInit(const std::string &fullPath) {
    if (store.initialised) return;

    const char *name = fullPath.empty() ? ":memory:" : fullPath.c_str();
    int ret = sqlite3_open(name, &store.db);
    sqlite3_busy_timeout(store.db, kBusyTimeoutMilliseconds);
    // Write-ahead logging lets other processes read while one writes. A commit is then written without a sync:
    // it survives the end of the process; the last ones may be lost when the machine loses power, never the
    // database itself.
    if (!fullPath.empty() && enableWriteAheadLog(store.db)) {
        sqlite3_exec(store.db, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        // Reading a database in this mode needs its write-ahead log and shared-memory index files. Removed at
        // close, they could not be made again on a disk that has filled since, and a store opened there would
        // read nothing at all; kept, their room stays the database's.
        int persist = 1;
        sqlite3_file_control(store.db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    }

    sqlite3_stmt *schema = nullptr;
    int schemaRet = sqlite3_prepare_v2(store.db, "CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY,value TEXT);", -1,
                                       &schema, nullptr);
    schemaRet |= sqlite3_step(schema);
    schemaRet |= sqlite3_finalize(schema);
    if (!writeSucceeded(schemaRet)) printError("Error in CREATE TABLE\n");

    ret |= sqlite3_prepare_v2(store.db, "SELECT value FROM data WHERE key=?;", -1, &store.get, nullptr);
    ret |= sqlite3_prepare_v2(store.db, "REPLACE INTO data (key, value) VALUES (?,?);", -1, &store.replace, nullptr);
    ret |= sqlite3_prepare_v2(store.db, "DELETE FROM data WHERE key=?;", -1, &store.remove, nullptr);
    ret |= sqlite3_prepare_v2(store.db, "DELETE FROM data;", -1, &store.clear, nullptr);
    ret |= sqlite3_prepare_v2(store.db, "SELECT key FROM data ORDER BY ROWID ASC;", -1, &store.keys, nullptr);
    ret |= sqlite3_prepare_v2(store.db, "SELECT COUNT(*) FROM data;", -1, &store.count, nullptr);
    if (ret != SQLITE_OK) {
        printf("Error initializing DB(%s)\n", fullPath.c_str());
        fflush(stdout);
    }

    // Open also after a failure: every later operation then meets a null statement, reports its own error and
    // behaves as on an empty store.
    store.initialised = true;

    if (ret == SQLITE_OK && writeSucceeded(schemaRet) && !fullPath.empty()) {
        store.batched = true;
        // What processes that were killed before their last batch left behind comes first, then this store's
        // own log. What the database cannot take now (a full disk) stays in its files and pending here, so reads
        // see it and later flushes write it.
        store.log.create(fullPath);
        store.log.recoverAbandoned(
            fullPath, [](const std::vector<StoreChange> &changes) { return applyInTransaction(changes); },
            [](std::vector<StoreChange> &&changes) {
                for (StoreChange &change : changes) {
                    store.pendingBytes += change.key.size() + change.value.size();
                    store.pending.push_back(std::move(change));
                    store.pendingOnDisk.push_back(true);
                }
            });
        if (!store.pending.empty()) flushPending();
    }
}

void localStorageFree() {
    if (!store.initialised) return;
    // A batch that cannot be written now stays in the log for the next store that opens.
    const bool flushed = flushPending();
    if (!flushed) reportMemoryOnlyLost();
    if (flushed) store.log.discard();
    else store.log.close();
    store.pending.clear();
    store.pendingOnDisk.clear();
    store.pendingBytes = 0;
    store.memoryOnlyReported = false;
    store.batched = false;
    store.stalled = false;
    store.retryFrames = 0;
    store.retryIn = 0;
    for (sqlite3_stmt **statement : {&store.get, &store.remove, &store.replace, &store.clear, &store.keys, &store.count}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    int ret = sqlite3_close(store.db);
    if (ret != SQLITE_OK) {
        QZ_LOGE("[ERROR] file %s: line %d ", kSourceName, __LINE__);
        QZ_LOGE("sqlite3_close failed, ret: %d", ret);
    }
    store.db = nullptr;
    store.initialised = false;
}

void localStorageFlush() {
    if (!store.initialised || store.pending.empty()) return;
    if (store.stalled && store.retryIn > 1) {
        --store.retryIn;
        return;
    }
    flushPending();
}

void localStorageSetItem(const std::string &key, const std::string &value) {
    change(StoreChange::Kind::Set, key, value);
}

bool localStorageGetItem(const std::string &key, std::string *outItem) {
    beforeRead();
    bool pendingFound = false;
    if (pendingValue(key, &pendingFound, outItem)) return pendingFound;
    int ret = sqlite3_reset(store.get);
    ret |= bindText(store.get, 1, key);
    ret |= sqlite3_step(store.get);
    if (!readSucceeded(ret)) {
        sqlite3_reset(store.get);
        printError("Error in localStorage.getItem()\n");
        return false;
    }
    const bool found = sqlite3_column_text(store.get, 0) != nullptr;
    if (found) copyColumn(store.get, outItem);
    // Reset at once: a statement left on its row keeps a read transaction open, which hides other processes'
    // later writes from this connection and keeps them from checkpointing.
    sqlite3_reset(store.get);
    return found;
}

void localStorageRemoveItem(const std::string &key) { change(StoreChange::Kind::Remove, key, std::string()); }

void localStorageClear() { change(StoreChange::Kind::Clear, std::string(), std::string()); }

void localStorageGetKey(int32_t index, std::string *outKey) {
    if (index < 0) {
        printError("Error in input localStorage index Less than zero\n");
        return;
    }
    beforeRead();
    if (!store.pending.empty()) {
        std::vector<std::string> keys;
        if (!keysWithPending(&keys)) {
            printError("Error in localStorage.key(n)\n");
        } else if (static_cast<size_t>(index) < keys.size()) {
            *outKey = std::move(keys[static_cast<size_t>(index)]);
        }
        return;
    }
    int ret = sqlite3_reset(store.keys);
    ret |= sqlite3_step(store.keys);
    int32_t row = 0;
    bool found = false;
    std::string key;
    while (ret == SQLITE_ROW) {
        if (row == index) {
            found = sqlite3_column_text(store.keys, 0) != nullptr;
            if (found) copyColumn(store.keys, &key);
            break;
        }
        ret |= sqlite3_step(store.keys);
        ++row;
    }
    sqlite3_reset(store.keys);
    if (!readSucceeded(ret)) {
        printError("Error in localStorage.key(n)\n");
    } else if (found) {
        *outKey = std::move(key);
    }
}

void localStorageGetLength(int32_t &outLength) {
    beforeRead();
    if (!store.pending.empty()) {
        std::vector<std::string> keys;
        if (!keysWithPending(&keys)) {
            printError("Error in localStorage.length\n");
            outLength = 0;
            return;
        }
        outLength = static_cast<int32_t>(keys.size());
        return;
    }
    int ret = sqlite3_reset(store.count);
    ret |= sqlite3_step(store.count);
    if (!readSucceeded(ret)) {
        sqlite3_reset(store.count);
        printError("Error in localStorage.length\n");
        outLength = 0;
        return;
    }
    outLength = sqlite3_column_int(store.count, 0);
    sqlite3_reset(store.count);
}

} // namespace qz
