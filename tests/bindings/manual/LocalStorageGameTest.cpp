// sys.localStorage on the local store, run by the executable: values land in the SQLite file the sqlite3 tool
// reads and writes, and they survive the end of the process.
#include <gtest/gtest.h>

#include <cstdio>

#include "bindings/manual/GameRunner.h"

namespace {

using qztest::GameFolder;
using qztest::GameRun;
using qztest::section;

// Runs the sqlite3 tool on the database with one statement; the paths are the test's own temporary ones.
std::string sqlite(const std::filesystem::path &database, const std::string &statement) {
    const std::string command = "sqlite3 -separator '|' '" + database.string() + "' \"" + statement + "\" 2>&1";
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof(buffer), pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

TEST(LocalStorageGame, ValuesAreInTheDatabaseAndSurviveARestartOfTheProcess) {
    GameFolder folder("storage");
    const GameRun first = folder.run({"--phase=write"});
    ASSERT_TRUE(first.finished()) << first.output;
    for (const auto &line : first.failedChecks()) ADD_FAILURE() << line;
    EXPECT_EQ(first.exitCode, 0);

    const auto database = folder.writable() / "jsb.sqlite";
    ASSERT_TRUE(std::filesystem::exists(database)) << database;
    const std::string rows = sqlite(database, "SELECT key || '=' || value FROM data ORDER BY key");
    EXPECT_EQ(rows,
              "=empty key\n"
              "a=1\n"
              "o=obj\n"
              "persist=kept \xc3\xa9 across runs\n"
              "quote's \"key\"; DROP TABLE data; --=v\n"
              "t=true\n");
    EXPECT_EQ(sqlite(database, "INSERT INTO data VALUES ('from-sqlite', 'written outside')"), "");

    const GameRun second = folder.run({"--phase=read"});
    ASSERT_TRUE(second.finished()) << second.output;
    for (const auto &line : second.failedChecks()) ADD_FAILURE() << line;
}

TEST(LocalStorageGame, BadInputGetsItsMessageAndChangesNothing) {
    GameFolder folder("storage");
    const GameRun run = folder.run({"--phase=write"});
    ASSERT_TRUE(run.finished()) << run.output;
    struct Case {
        const char *mark;
        const char *message;
        const char *function;
    };
    const Case cases[] = {
        {"bad input", "Function: JSB_localStorageGetItem\n", "JSB_localStorageGetItem"},
        {"getItem without arguments", "(bindings/manual/jsb_nerova_manual, ", "JSB_localStorageGetItem"},
        {"setItem with one argument", "): Invalid number of arguments\n", "JSB_localStorageSetItem"},
        {"clear with an argument", "): Invalid number of arguments\n", "JSB_localStorageClear"},
    };
    for (const auto &c : cases) {
        const std::string text = section(run, c.mark);
        EXPECT_NE(text.find(c.message), std::string::npos) << c.mark << ":\n" << text;
        EXPECT_NE(text.find(std::string("Failed to invoke ") + c.function), std::string::npos) << c.mark;
    }
    EXPECT_NE(section(run, "bad input").find("Error processing arguments"), std::string::npos);
}

} // namespace
