// sys.localStorage on the local store, run by the executable: values land in the SQLite file the sqlite3 tool
// reads and writes, and they survive the end of the process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "bindings/manual/GameRunner.h"

namespace {

using qztest::GameFolder;
using qztest::GameRun;
using qztest::section;

// Runs the sqlite3 tool on the database with one statement; the paths are the test's own temporary ones.
std::string sqlite(const std::filesystem::path &database, const std::string &statement) {
    // The path sits in single quotes for the shell and the statement in double quotes, so a
    // statement may hold SQL strings in single quotes but no double quote, dollar sign or
    // backtick. The tool's error text joins its output, so a failed statement shows up in the
    // comparison instead of passing as an empty result.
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
    // These failures are not fatal, so the database is still compared when a check in the script
    // has failed.
    for (const auto &line : first.failedChecks()) ADD_FAILURE() << line;
    EXPECT_EQ(first.exitCode, 0);

    const auto database = folder.writable() / "jsb.sqlite";
    ASSERT_TRUE(std::filesystem::exists(database)) << database;
    const std::string rows = sqlite(database, "SELECT key || '=' || value FROM data ORDER BY key");
    // The empty key sorts before the others. The key with quotes and a DROP TABLE comes back as an
    // ordinary row, which shows it was stored as data and not run as SQL.
    EXPECT_EQ(rows,
              "=empty key\n"
              "a=1\n"
              "o=obj\n"
              "persist=kept \xc3\xa9 across runs\n"
              "quote's \"key\"; DROP TABLE data; --=v\n"
              "t=true\n");
    // A successful INSERT prints nothing, so the empty string stands for success. The row goes in
    // between the two runs, so the second process starts on a database that already holds it.
    EXPECT_EQ(sqlite(database, "INSERT INTO data VALUES ('from-sqlite', 'written outside')"), "");

    const GameRun second = folder.run({"--phase=read"});
    ASSERT_TRUE(second.finished()) << second.output;
    for (const auto &line : second.failedChecks()) ADD_FAILURE() << line;
}

TEST(LocalStorageGame, BadInputGetsItsMessageAndChangesNothing) {
    GameFolder folder("storage");
    const GameRun run = folder.run({"--phase=write"});
    ASSERT_TRUE(run.finished()) << run.output;
    const qztest::MessageCase cases[] = {
        {"bad input", "Function: JSB_localStorageGetItem\n", "JSB_localStorageGetItem"},
        {"getItem without arguments", "(bindings/manual/jsb_nerova_manual, ", "JSB_localStorageGetItem"},
        {"setItem with one argument", "): Invalid number of arguments\n", "JSB_localStorageSetItem"},
        {"clear with an argument", "): Invalid number of arguments\n", "JSB_localStorageClear"},
    };
    for (const auto &c : cases) qztest::expectMessageAndFailedCall(run, c);
    EXPECT_NE(section(run, "bad input").find("Error processing arguments"), std::string::npos);
}

std::string hex(const std::string &bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned because a signed char of 0x80 or more would shift to a
    // negative index. The byte 0xEF gives "EF", upper case as SQLite's hex() writes it.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(LocalStorageGame, ZerosAndSurrogatesAreStoredWholeAndSurviveTheProcess) {
    GameFolder folder("storage");
    qztest::expectEveryCheckPasses(folder.run({"--phase=strings"}));

    // The replacement character U+FFFD in UTF-8. One is expected for each surrogate without its
    // partner, so "reversed" holds two, while a proper pair becomes one character of four bytes.
    const std::string fffd = "\xEF\xBF\xBD";
    // Strings with a zero byte pass their length, since the constructor from a literal alone stops
    // at the first zero. The rows "a" and "a\0b" stand side by side, so a key cut at its zero
    // would collide with the shorter one.
    const std::pair<std::string, std::string> rows[] = {
        {"a", "prefix"},
        {"b", "prefix"},
        {std::string("a\0b", 3), "after the zero"},
        {"zero value", std::string("x\0y", 3)},
        {std::string("\0", 1), std::string("\0\0", 2)},
        {std::string("b\0", 2), "two"},
        {"lone", "a" + fffd + "b"},
        {"low", fffd},
        {"pair", "\xF0\x9F\x98\x80"},
        {"reversed", fffd + fffd},
        {"k" + fffd, "v"},
    };
    std::string expected;
    for (const auto &[key, value] : rows) expected += hex(key) + "=" + hex(value) + "\n";
    // Both sides are compared in hex so that zero bytes stay visible in the tool's text: the first
    // row reads 61=707265666978. Ordering by rowid makes the order of the table above part of the
    // check.
    EXPECT_EQ(sqlite(folder.writable() / "jsb.sqlite", "SELECT hex(key) || '=' || hex(value) FROM data ORDER BY rowid"),
              expected);

    qztest::expectEveryCheckPasses(folder.run({"--phase=strings-read"}));
}

TEST(LocalStorageGame, AChangeReachesTheDatabaseAfterItsFrameWhileTheGameRuns) {
    GameFolder folder("storage");
    GameRun run;
    // The thread writes to run by reference, so run may be read only after join. No ASSERT may
    // stand between here and the join: its early return would destroy a joinable thread and end
    // the whole test program.
    std::thread game([&] { run = folder.run({"--phase=visible"}); });
    const auto database = folder.writable() / "jsb.sqlite";
    // Until the row is there: the database may not exist yet, or not hold its table yet.
    const std::string expected = "seen by another process\n";
    std::string seen;
    // At least ten seconds of waiting in total, 1000 turns of 10 ms. An error text from the tool
    // merely differs from the expected row, so the loop tries again.
    for (int i = 0; i < 1000 && seen != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (std::filesystem::exists(database)) seen = sqlite(database, "SELECT value FROM data WHERE key='while running'");
    }
    // Written whether or not the row was seen. The temporary stream closes at the end of the
    // statement, so the file is complete before the join.
    std::ofstream(folder.writable() / "seen") << "yes";
    game.join();
    EXPECT_EQ(seen, expected);
    qztest::expectEveryCheckPasses(run);
}

} // namespace
