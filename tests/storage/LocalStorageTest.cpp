#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "network/ChildProcess.h"
#include "platform/FileUtilsTestSupport.h"
#include "storage/local-storage/LocalStorage.h"
#include "storage/local-storage/PendingLog.h"

namespace {

namespace fs = std::filesystem;
using qz::storage::PendingLog;
using qz::storage::StoreChange;

using qz::test::readAll;

// Runs the sqlite3 command-line tool on the database and returns what it printed.
std::string sqliteShell(const fs::path &db, const std::string &command) {
    std::string line = "sqlite3 '" + db.string() + "' '" + command + "' 2>&1";
    FILE *pipe = popen(line.c_str(), "r");
    if (!pipe) return "popen failed";
    std::string out;
    char chunk[256];
    size_t n = 0;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    pclose(pipe);
    return out;
}

class LocalStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qz-localstore-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        dbPath = (folder / "jsb.sqlite").string();
    }
    void TearDown() override {
        qz::localStorageFree();
        fs::remove_all(folder);
    }

    std::string keyAt(int32_t index) {
        std::string key = "untouched";
        qz::localStorageGetKey(index, &key);
        return key;
    }
    int32_t length() {
        int32_t n = -1;
        qz::localStorageGetLength(n);
        return n;
    }

    fs::path folder;
    std::string dbPath;
};

TEST_F(LocalStorageTest, SchemaAndRowsAsTheCommandLineToolSeesThem) {
    qz::localStorageInit(dbPath);
    qz::localStorageSetItem("name", "Ada");
    qz::localStorageSetItem("score", "42");
    // Outside text never becomes statement text: a quote-laden key is stored as it is.
    qz::localStorageSetItem("x'); DROP TABLE data;--", "v");
    qz::localStorageFree();

    EXPECT_EQ(sqliteShell(dbPath, ".schema"), "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);\n");
    EXPECT_EQ(sqliteShell(dbPath, "SELECT key, value FROM data ORDER BY rowid;"),
              "name|Ada\nscore|42\nx'); DROP TABLE data;--|v\n");
}

TEST_F(LocalStorageTest, ReplacingAKeyMovesItToTheEndOfTheKeyOrder) {
    qz::localStorageInit(dbPath);
    qz::localStorageSetItem("a", "1");
    qz::localStorageSetItem("b", "2");
    qz::localStorageSetItem("c", "3");
    qz::localStorageSetItem("a", "4");

    EXPECT_EQ(length(), 3);
    EXPECT_EQ(keyAt(0), "b");
    EXPECT_EQ(keyAt(1), "c");
    EXPECT_EQ(keyAt(2), "a");
    std::string value;
    EXPECT_TRUE(qz::localStorageGetItem("a", &value));
    EXPECT_EQ(value, "4");

    testing::internal::CaptureStdout();
    EXPECT_EQ(keyAt(3), "untouched"); // one past the end: no key, no message
    EXPECT_EQ(keyAt(-1), "untouched");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in input localStorage index Less than zero\n");
}

TEST_F(LocalStorageTest, MissingKeysEmptyValuesRemoveAndClear) {
    qz::localStorageInit(dbPath);
    std::string value = "untouched";
    EXPECT_FALSE(qz::localStorageGetItem("never", &value));
    EXPECT_EQ(value, "untouched");

    qz::localStorageSetItem("", "");
    EXPECT_TRUE(qz::localStorageGetItem("", &value));
    EXPECT_EQ(value, "");

    qz::localStorageSetItem("k", "v");
    qz::localStorageRemoveItem("k");
    qz::localStorageRemoveItem("not there"); // no error
    EXPECT_FALSE(qz::localStorageGetItem("k", &value));
    EXPECT_EQ(length(), 1);

    qz::localStorageClear();
    EXPECT_EQ(length(), 0);
    EXPECT_FALSE(qz::localStorageGetItem("", &value));
}

TEST_F(LocalStorageTest, ReopeningKeepsValuesAndASecondInitIsIgnored) {
    qz::localStorageInit(dbPath);
    qz::localStorageSetItem("kept", "yes");
    const std::string other = (folder / "other.sqlite").string();
    qz::localStorageInit(other); // still open on the first database
    qz::localStorageSetItem("second", "1");
    qz::localStorageFree();
    EXPECT_FALSE(fs::exists(other));

    qz::localStorageInit(dbPath);
    std::string value;
    EXPECT_TRUE(qz::localStorageGetItem("kept", &value));
    EXPECT_EQ(value, "yes");
    EXPECT_EQ(length(), 2);
}

TEST_F(LocalStorageTest, NoWritableFolderMeansAPrivateInMemoryDatabase) {
    EXPECT_EQ(qz::localStorageDatabasePath(""), "");
    EXPECT_EQ(qz::localStorageDatabasePath("/home/u/.local/share/game/"), "/home/u/.local/share/game//jsb.sqlite");

    qz::localStorageInit(qz::localStorageDatabasePath(""));
    qz::localStorageSetItem("gone", "soon");
    EXPECT_EQ(length(), 1);
    qz::localStorageFree();
    EXPECT_FALSE(fs::exists("/jsb.sqlite"));

    qz::localStorageInit("");
    EXPECT_EQ(length(), 0);
}

TEST_F(LocalStorageTest, AFileThatIsNotADatabaseIsReportedAndLeftAlone) {
    const std::string junk(3000, 'J');
    { std::ofstream(dbPath, std::ios::binary) << junk; }

    testing::internal::CaptureStdout();
    qz::localStorageInit(dbPath);
    qz::localStorageSetItem("k", "v");
    std::string value = "untouched";
    EXPECT_FALSE(qz::localStorageGetItem("k", &value));
    EXPECT_EQ(keyAt(0), "untouched");
    EXPECT_EQ(length(), 0);
    qz::localStorageRemoveItem("k");
    qz::localStorageClear();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error in CREATE TABLE\n"
              "Error initializing DB(" + dbPath + ")\n"
              "Error in localStorage.setItem()\n"
              "Error in localStorage.getItem()\n"
              "Error in localStorage.key(n)\n"
              "Error in localStorage.length\n"
              "Error in localStorage.removeItem()\n"
              "Error in localStorage.clear()\n");
    EXPECT_EQ(value, "untouched");
    qz::localStorageFree();
    EXPECT_EQ(readAll(dbPath), junk);
}

// A child process running `body` with its standard output in `outPath`. The parent's store must be closed.
class Child {
public:
    Child(const std::string &outPath, const std::function<void()> &body) {
        fflush(stdout);
        _pid = fork();
        if (_pid == 0) {
            const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            body();
            fflush(stdout);
            _exit(0);
        }
    }
    // The exit status, or 128 + the signal.
    int wait() {
        int status = 0;
        waitpid(_pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void kill(int signal) { ::kill(_pid, signal); }

private:
    pid_t _pid{-1};
};

// A one-way pipe: children wait on it until the parent closes it, or report progress through it.
struct Pipe {
    int fds[2]{-1, -1};
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (fds[0] >= 0) close(fds[0]);
        fds[0] = -1;
    }
    void closeWrite() {
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = -1;
    }
    void waitForClose() {
        closeWrite();
        char c;
        while (read(fds[0], &c, 1) > 0) {
        }
    }
    void send(int32_t value) { EXPECT_EQ(write(fds[1], &value, sizeof value), static_cast<ssize_t>(sizeof value)); }
    bool receive(int32_t *value) { return read(fds[0], value, sizeof *value) == static_cast<ssize_t>(sizeof *value); }
    // Waits for one value, whatever it is; false when the pipe closed first.
    bool receiveOne() {
        int32_t value = 0;
        return receive(&value);
    }
};

// The store shared with other processes and surviving a killed one: real child processes on one database.
class SharedStoreTest : public LocalStorageTest {
protected:
    std::string out(const std::string &name) const { return (folder / (name + ".out")).string(); }
    // A child running `body` with its output in out(name), writing to `pipe` while this process reads it.
    Child reporting(Pipe &pipe, const std::string &name, const std::function<void()> &body) const {
        Child child(out(name), [&] {
            pipe.closeRead();
            body();
        });
        pipe.closeWrite();
        return child;
    }
    std::vector<fs::path> pendingLogs() const {
        std::vector<fs::path> logs;
        for (const auto &entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().rfind("jsb.sqlite.pending-", 0) == 0) logs.push_back(entry.path());
        }
        return logs;
    }
    std::string value(const std::string &key) {
        std::string v = "<missing>";
        qz::localStorageGetItem(key, &v);
        return v;
    }
};

TEST_F(SharedStoreTest, TwoProcessesWritingAtOnceKeepEveryKey) {
    // Both open a new database at the same moment and write 1,000 keys each; the second writer reads each of
    // its values back at once, so its writes are single transactions that meet the other's.
    Pipe start;
    std::vector<Child> children;
    for (const char *prefix : {"A", "B"}) {
        const std::string p = prefix;
        children.emplace_back(out(p), [&, p] {
            start.waitForClose();
            qz::localStorageInit(dbPath);
            for (int i = 0; i < 1000; ++i) {
                const std::string key = p + std::to_string(i);
                qz::localStorageSetItem(key, "value of " + key);
                if (p == "B") {
                    std::string back;
                    if (!qz::localStorageGetItem(key, &back) || back != "value of " + key) printf("lost %s\n", key.c_str());
                }
            }
            qz::localStorageFree();
        });
    }
    start.closeRead();
    start.closeWrite();
    for (Child &child : children) EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(readAll(out("A")), "");
    EXPECT_EQ(readAll(out("B")), "");

    qz::localStorageInit(dbPath);
    EXPECT_EQ(length(), 2000);
    EXPECT_EQ(value("A0"), "value of A0");
    EXPECT_EQ(value("B999"), "value of B999");
    qz::localStorageFree();
    EXPECT_TRUE(pendingLogs().empty());
}

TEST_F(SharedStoreTest, OpeningWaitsWhileAnotherProcessHoldsTheDatabase) {
    // Another process holds the database in a write transaction (old journal mode, so readers wait too) while
    // this one opens it, writes and reads.
    Pipe held;
    Child holder = reporting(held, "holder", [&] {
        sqlite3 *db = nullptr;
        sqlite3_open(dbPath.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT); BEGIN EXCLUSIVE;"
                         "INSERT INTO data VALUES ('held', 'by another process');",
                     nullptr, nullptr, nullptr);
        held.send(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) printf("commit failed\n");
        sqlite3_close(db);
    });
    ASSERT_TRUE(held.receiveOne());

    testing::internal::CaptureStdout();
    const auto started = std::chrono::steady_clock::now();
    qz::localStorageInit(dbPath);
    qz::localStorageSetItem("mine", "waited");
    EXPECT_EQ(value("held"), "by another process");
    EXPECT_EQ(value("mine"), "waited");
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // no error text
    EXPECT_EQ(holder.wait(), 0);
    EXPECT_EQ(readAll(out("holder")), "");
}

TEST_F(SharedStoreTest, AValueWhoseSetItemReturnedSurvivesSIGKILL) {
    Pipe progress;
    Child child = reporting(progress, "killed", [&] {
        qz::localStorageInit(dbPath);
        for (int32_t i = 0;; ++i) {
            qz::localStorageSetItem("k" + std::to_string(i), "v" + std::to_string(i));
            progress.send(i);
        }
    });
    int32_t last = -1;
    for (int32_t i = 0; last < 2500 && progress.receive(&i);) last = i; // past two full batches
    child.kill(SIGKILL);
    EXPECT_EQ(child.wait(), 128 + SIGKILL);
    ASSERT_GE(last, 2500);

    qz::localStorageInit(dbPath);
    EXPECT_GE(length(), last + 1);
    for (int32_t i = 0; i <= last; ++i) {
        ASSERT_EQ(value("k" + std::to_string(i)), "v" + std::to_string(i)) << i;
    }
    // The killed process's log was replayed into the database and removed; this store has its own.
    EXPECT_EQ(pendingLogs().size(), 1U);
    qz::localStorageFree();
    EXPECT_TRUE(pendingLogs().empty());
}

TEST_F(SharedStoreTest, AKilledProcessesChangesReplayInTheirOrderAndALiveOnesAreLeftAlone) {
    Pipe done;
    Child child = reporting(done, "child", [&] {
        qz::localStorageInit(dbPath);
        qz::localStorageSetItem("a", "1");
        qz::localStorageSetItem("b", "2");
        qz::localStorageRemoveItem("a");
        qz::localStorageClear();
        qz::localStorageSetItem("c", "3");
        qz::localStorageSetItem(std::string("n\0ul", 4), std::string("x\0y", 3));
        qz::localStorageSetItem("d", "4");
        qz::localStorageRemoveItem("d");
        done.send(1);
        pause();
    });
    ASSERT_TRUE(done.receiveOne());

    // The child still runs: its log is its own and not replayed here.
    qz::localStorageInit(dbPath);
    EXPECT_EQ(length(), 0);
    EXPECT_EQ(pendingLogs().size(), 2U);
    qz::localStorageFree();

    child.kill(SIGKILL);
    child.wait();
    qz::localStorageInit(dbPath);
    EXPECT_EQ(length(), 2);
    EXPECT_EQ(value("c"), "3");
    EXPECT_EQ(value(std::string("n\0ul", 4)), std::string("x\0y", 3));
    EXPECT_EQ(value("n"), "<missing>");
    EXPECT_EQ(value("b"), "<missing>");
}

TEST_F(SharedStoreTest, AFlushShowsTheChangesToOtherConnections) {
    qz::localStorageInit(dbPath);
    qz::localStorageSetItem("seen", "by others");
    qz::localStorageFlush();

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &other), SQLITE_OK);
    sqlite3_stmt *select = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT value FROM data WHERE key='seen';", -1, &select, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(select, 0)), "by others");
    sqlite3_finalize(select);

    // The other connection writes; this store sees it at its next read, also after reads it made before.
    EXPECT_EQ(value("seen"), "by others");
    std::string key;
    qz::localStorageGetKey(0, &key);
    ASSERT_EQ(sqlite3_exec(other, "INSERT INTO data VALUES ('from', 'the other');", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(value("from"), "the other");
    EXPECT_EQ(length(), 2);
}

TEST(PendingLogRecords, AValidPrefixIsKeptAndTheFirstDamagedRecordEndsIt) {
    const StoreChange first{StoreChange::Kind::Set, std::string("k\0ey", 4), std::string("v\0", 2)};
    const StoreChange second{StoreChange::Kind::Remove, "gone", ""};
    const std::string a = PendingLog::encode(first);
    const std::string b = PendingLog::encode(second);
    ASSERT_EQ(a.size(), 9U + 4 + 2 + 4);

    std::string flipped = a + b;
    flipped[a.size() + 10] ^= 0x20; // a byte of the second key
    std::string badKind = a + b;
    badKind[a.size()] = 'X';
    std::string hugeLength = a + b;
    hugeLength[a.size() + 4] = '\x7f'; // key length far past the end
    const struct {
        const char *name;
        std::string bytes;
        size_t kept;
    } cases[] = {
        {"both whole", a + b, 2},
        {"second cut short", a + b.substr(0, b.size() - 1), 1},
        {"only a header", a + b.substr(0, 9), 1},
        {"second damaged", flipped, 1},
        {"unknown kind", badKind, 1},
        {"length past the end", hugeLength, 1},
        {"first cut short", a.substr(0, 5), 0},
        {"empty", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<StoreChange> changes = PendingLog::parse(c.bytes);
        ASSERT_EQ(changes.size(), c.kept);
        if (c.kept > 0) {
            EXPECT_EQ(changes[0].key, first.key);
            EXPECT_EQ(changes[0].value, first.value);
        }
        if (c.kept > 1) {
            EXPECT_EQ(changes[1].kind, StoreChange::Kind::Remove);
            EXPECT_EQ(changes[1].key, "gone");
        }
    }
}

// ---- a full disk ----------------------------------------------------------------------------------------------------

// A value of 1 kB (and the index), different for neighbouring indices.
std::string valueOf(int i) { return std::string(1000, static_cast<char>('a' + i % 26)) + std::to_string(i); }

// The stored value of the key, or "<missing>".
std::string readItem(const std::string &key) {
    std::string v = "<missing>";
    qz::localStorageGetItem(key, &v);
    return v;
}

// In the child process a full-disk test starts, the store's file in the full disk's folder, the store opened on it
// with one value written; elsewhere empty.
std::string openStoreOnTheFullDisk() {
    const std::string mounted = qz::test::mountPrivateDisk();
    if (mounted.empty()) return {};
    const std::string dbPath = (fs::path(mounted) / "jsb.sqlite").string();
    qz::localStorageInit(dbPath);
    qz::localStorageSetItem("before", "the disk filled");
    return dbPath;
}

// Runs the test `child` of this program on a disk that is full: a 16 MB file system of its own (a tmpfs in private
// user and mount namespaces), which the child fills once its store is open. Where the namespaces cannot be made the
// caller is skipped with the reason.
void runOnASmallDisk(const std::string &child) {
    char pattern[] = "/tmp/qz-fulldisk-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    qz::test::expectChildTestPassesOnPrivateDisk(child, pattern, 16 * 1024);
    fs::remove_all(pattern);
}

// Room made on the full disk: 130 frames of flushes write every change that waited, with no error said, and the
// store is closed and opened again.
void makeRoomAndReopen(const fs::path &filler, const std::string &dbPath) {
    fs::remove(filler);
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 130; ++frame) qz::localStorageFlush();
    qz::localStorageFree();
    const std::string afterRoom = testing::internal::GetCapturedStdout();
    EXPECT_EQ(afterRoom.find("Error"), std::string::npos) << afterRoom;
    qz::localStorageInit(dbPath);
}

TEST(LocalStorageFullDisk, NothingReportedIsLostAndTheStoreNeitherStallsNorFloods) {
    runOnASmallDisk("LocalStorageFullDisk.ChildOnAFullDisk");
}

// Run by the test above on its own file system.
TEST(LocalStorageFullDisk, ChildOnAFullDisk) {
    const std::string dbPath = openStoreOnTheFullDisk();
    if (dbPath.empty()) GTEST_SKIP() << "run by NothingReportedIsLostAndTheStoreNeitherStallsNorFloods";
    const fs::path folder = fs::path(dbPath).parent_path();
    qz::localStorageFlush();
    const fs::path filler = qz::test::fillDisk(folder);
    ASSERT_GT(fs::file_size(filler), 0U);

    // 3,000 values of 1 kB, ten a frame: none fits on the disk, each is read back at once, and the batch is tried
    // again at ever longer intervals, each try with its two lines.
    constexpr int kValues = 3000;
    testing::internal::CaptureStdout();
    for (int i = 0; i < kValues; ++i) {
        qz::localStorageSetItem("k" + std::to_string(i), valueOf(i));
        ASSERT_EQ(readItem("k" + std::to_string(i)), valueOf(i)) << i;
        if (i % 10 == 9) qz::localStorageFlush();
    }
    qz::localStorageRemoveItem("k5");
    qz::localStorageSetItem("k7", "replaced");
    std::string fullDisk = testing::internal::GetCapturedStdout();
    EXPECT_EQ(readItem("k5"), "<missing>");
    EXPECT_EQ(readItem("k7"), "replaced");
    EXPECT_EQ(readItem("before"), "the disk filled");
    int32_t length = 0;
    qz::localStorageGetLength(length);
    EXPECT_EQ(length, kValues); // "before" and the 3,000, less k5
    std::string key;
    qz::localStorageGetKey(0, &key);
    EXPECT_EQ(key, "before");
    qz::localStorageGetKey(kValues - 1, &key);
    EXPECT_EQ(key, "k7");

    size_t tries = 0;
    for (size_t at = fullDisk.find("Error in localStorage.setItem()\n"); at != std::string::npos;
         at = fullDisk.find("Error in localStorage.setItem()\n", at + 1)) {
        ++tries;
    }
    EXPECT_GE(tries, 3U) << fullDisk;
    EXPECT_LE(tries, 12U) << "300 frames, each wait twice the last" << fullDisk;
    EXPECT_NE(fullDisk.find("localStorage: key \"k0\" and "), std::string::npos) << fullDisk;
    EXPECT_NE(fullDisk.find(" more changes are not written yet, the database cannot take them; they are kept and "
                            "tried again\n"),
              std::string::npos)
        << fullDisk;

    // Beyond the bound of pending changes a change is refused, never reported kept.
    testing::internal::CaptureStdout();
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "small" + std::to_string(i);
        qz::localStorageSetItem(name, "s");
        std::string v;
        if (!qz::localStorageGetItem(name, &v)) break;
        ++accepted;
    }
    const std::string bounded = testing::internal::GetCapturedStdout();
    EXPECT_EQ(accepted, 16 * 1024 - kValues - 2);
    EXPECT_NE(bounded.find("localStorage: key \"small" + std::to_string(accepted) +
                           "\" is not kept: too many changes wait for the database already\n"),
              std::string::npos)
        << bounded;

    // Room made: the next tries write everything, and the store reopened holds it.
    makeRoomAndReopen(filler, dbPath);
    for (int i = 0; i < kValues; ++i) {
        const std::string expected = i == 5 ? "<missing>" : i == 7 ? "replaced" : valueOf(i);
        ASSERT_EQ(readItem("k" + std::to_string(i)), expected) << i;
    }
    for (int i = 0; i < accepted; ++i) ASSERT_EQ(readItem("small" + std::to_string(i)), "s") << i;
    EXPECT_EQ(readItem("small" + std::to_string(accepted)), "<missing>");
    qz::localStorageFree();
}

TEST(LocalStorageFullDisk, ARestartOnTheFullDiskReadsWhatWasKeptAndNamesWhatWasLost) {
    runOnASmallDisk("LocalStorageFullDisk.ChildRestartsOnAFullDisk");
}

// Run by the test above on its own file system: the changes a killed process left in its file, read by a store
// that opens on the full disk; the 3,000 values of a full disk, then a restart on the disk still full; then one
// once there is room again.
TEST(LocalStorageFullDisk, ChildRestartsOnAFullDisk) {
    const std::string dbPath = openStoreOnTheFullDisk();
    if (dbPath.empty()) GTEST_SKIP() << "run by ARestartOnTheFullDiskReadsWhatWasKeptAndNamesWhatWasLost";
    const fs::path folder = fs::path(dbPath).parent_path();
    qz::localStorageFree();
    constexpr int kLeft = 100;
    {
        std::ofstream killed(dbPath + ".pending-killed", std::ios::binary);
        for (int i = 0; i < kLeft; ++i) killed << PendingLog::encode({StoreChange::Kind::Set, "left" + std::to_string(i), valueOf(i)});
    }
    const fs::path filler = qz::test::fillDisk(folder);
    ASSERT_GT(fs::file_size(filler), 0U);
    // The keys of the killed process's changes that do not read back as written.
    const auto killedProcessesChangesAmiss = [&]() {
        std::string amiss;
        for (int i = 0; i < kLeft; ++i) {
            if (readItem("left" + std::to_string(i)) != valueOf(i)) amiss += " left" + std::to_string(i);
        }
        return amiss;
    };
    testing::internal::CaptureStdout();
    qz::localStorageInit(dbPath);
    const std::string amissAtOpen = killedProcessesChangesAmiss();
    const std::string opened = testing::internal::GetCapturedStdout();
    EXPECT_EQ(amissAtOpen, "") << opened;
    EXPECT_NE(opened.find("localStorage: key \"left0\" and 99 more changes are not written yet"), std::string::npos)
        << opened;

    constexpr int kValues = 3000;
    testing::internal::CaptureStdout();
    for (int i = 0; i < kValues; ++i) {
        qz::localStorageSetItem("k" + std::to_string(i), valueOf(i));
        if (i % 10 == 9) qz::localStorageFlush();
    }
    const std::string writes = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    qz::localStorageFree();
    qz::localStorageInit(dbPath);
    const std::string restart = testing::internal::GetCapturedStdout();

    // Every value is either read back after the restart or named lost: the first missing key and the count of
    // the others in one line.
    std::vector<int> missing;
    for (int i = 0; i < kValues; ++i) {
        const std::string got = readItem("k" + std::to_string(i));
        if (got == "<missing>") missing.push_back(i);
        else ASSERT_EQ(got, valueOf(i)) << i;
    }
    EXPECT_EQ(readItem("before"), "the disk filled");
    EXPECT_EQ(killedProcessesChangesAmiss(), "");
    int32_t length = 0;
    qz::localStorageGetLength(length);
    EXPECT_EQ(length, kLeft + kValues + 1 - static_cast<int32_t>(missing.size()));
    if (!missing.empty()) {
        const std::string named = "localStorage: key \"k" + std::to_string(missing.front()) + "\" and " +
                                  std::to_string(missing.size() - 1) +
                                  " more changes are lost: they were in memory only and the disk has no room for them\n";
        EXPECT_NE(restart.find("Error in localStorage.setItem()\n" + named), std::string::npos) << restart;
        // Each was said to be in memory only when it was made.
        EXPECT_NE(writes.find("localStorage: key \"k" + std::to_string(missing.front()) +
                              "\" is in memory only, the disk takes no more: it and the changes after it are lost "
                              "when the game ends before there is room\n"),
                  std::string::npos)
            << writes.substr(0, 4000);
    } else {
        EXPECT_EQ(restart.find(" are lost"), std::string::npos) << restart;
    }

    // Room made: what the restarted store read from the files left behind reaches the database.
    makeRoomAndReopen(filler, dbPath);
    size_t kept = 0;
    for (int i = 0; i < kValues; ++i) kept += readItem("k" + std::to_string(i)) == valueOf(i) ? 1 : 0;
    EXPECT_EQ(kept, kValues - missing.size());
    EXPECT_EQ(readItem("before"), "the disk filled");
    EXPECT_EQ(killedProcessesChangesAmiss(), "");
    qz::localStorageFree();
    const size_t pendingFiles = std::count_if(fs::directory_iterator(folder), fs::directory_iterator(), [](const auto &e) {
        return e.path().filename().string().find(".pending-") != std::string::npos;
    });
    EXPECT_EQ(pendingFiles, 0U) << "every change is in the database";
    std::printf("values lost on the full disk: %zu of %d\n", missing.size(), kValues);
}

} // namespace
