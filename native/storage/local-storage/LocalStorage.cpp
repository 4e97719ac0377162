#include "storage/local-storage/LocalStorage.h"

#include <cstdio>
#include <sqlite3.h>

#include "base/Log.h"

namespace qz {

namespace {

constexpr const char *kSourceName = "storage/local-storage/LocalStorage.cpp";

struct Store {
    bool initialised{false};
    sqlite3 *db{nullptr};
    sqlite3_stmt *get{nullptr};
    sqlite3_stmt *replace{nullptr};
    sqlite3_stmt *remove{nullptr};
    sqlite3_stmt *clear{nullptr};
    sqlite3_stmt *keys{nullptr};
    sqlite3_stmt *count{nullptr};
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

int bindText(sqlite3_stmt *statement, int index, const std::string &text) {
    return sqlite3_bind_text(statement, index, text.c_str(), -1, SQLITE_TRANSIENT);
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
}

void localStorageFree() {
    if (!store.initialised) return;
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

void localStorageSetItem(const std::string &key, const std::string &value) {
    int ret = bindText(store.replace, 1, key);
    ret |= bindText(store.replace, 2, value);
    ret |= sqlite3_step(store.replace);
    ret |= sqlite3_reset(store.replace);
    if (!writeSucceeded(ret)) printError("Error in localStorage.setItem()\n");
}

bool localStorageGetItem(const std::string &key, std::string *outItem) {
    int ret = sqlite3_reset(store.get);
    ret |= bindText(store.get, 1, key);
    ret |= sqlite3_step(store.get);
    const unsigned char *text = sqlite3_column_text(store.get, 0);
    if (!readSucceeded(ret)) {
        printError("Error in localStorage.getItem()\n");
        return false;
    }
    if (!text) return false;
    // The value may hold zero bytes when another writer stored it; take SQLite's own length.
    outItem->assign(reinterpret_cast<const char *>(text), static_cast<size_t>(sqlite3_column_bytes(store.get, 0)));
    return true;
}

void localStorageRemoveItem(const std::string &key) {
    int ret = bindText(store.remove, 1, key);
    ret |= sqlite3_step(store.remove);
    ret |= sqlite3_reset(store.remove);
    if (!writeSucceeded(ret)) printError("Error in localStorage.removeItem()\n");
}

void localStorageClear() {
    int ret = sqlite3_step(store.clear);
    ret |= sqlite3_reset(store.clear);
    if (!writeSucceeded(ret)) printError("Error in localStorage.clear()\n");
}

void localStorageGetKey(int32_t index, std::string *outKey) {
    if (index < 0) {
        printError("Error in input localStorage index Less than zero\n");
        return;
    }
    int ret = sqlite3_reset(store.keys);
    ret |= sqlite3_step(store.keys);
    int32_t row = 0;
    const unsigned char *found = nullptr;
    while (ret == SQLITE_ROW) {
        if (row == index) {
            found = sqlite3_column_text(store.keys, 0);
            break;
        }
        ret |= sqlite3_step(store.keys);
        ++row;
    }
    if (!readSucceeded(ret)) {
        printError("Error in localStorage.key(n)\n");
    } else if (found) {
        outKey->assign(reinterpret_cast<const char *>(found), static_cast<size_t>(sqlite3_column_bytes(store.keys, 0)));
    }
}

void localStorageGetLength(int32_t &outLength) {
    int ret = sqlite3_reset(store.count);
    ret |= sqlite3_step(store.count);
    if (!readSucceeded(ret)) {
        printError("Error in localStorage.length\n");
        outLength = 0;
        return;
    }
    outLength = sqlite3_column_int(store.count, 0);
}

} // namespace qz
