#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "storage/local-storage/LocalStorage.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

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
    EXPECT_EQ(readFile(dbPath), junk);
}

} // namespace
