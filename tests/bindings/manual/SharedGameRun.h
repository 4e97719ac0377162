#pragma once

// One run of a test game shared by the tests of a suite: `class MyGame : public qztest::SharedGameRun<MyGame>`
// with `static constexpr const char *kGame = "folder under tests/games"`, and optionally
// `static void prepare(const GameFolder &)` to add files the game needs before it runs, and
// `static constexpr std::chrono::seconds kTimeout` for a game that needs longer than 30 seconds. The sanitizer
// options of a sanitizer build reach the game, whose executable is instrumented as well.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bindings/manual/GameRunner.h"

namespace qztest {

inline std::vector<std::string> sanitizerEnvironment() {
    std::vector<std::string> env;
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char *value = getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    return env;
}

template <typename Suite>
class SharedGameRun : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new GameFolder(Suite::kGame);
        if constexpr (requires { Suite::prepare(*folder); }) Suite::prepare(*folder);
        std::chrono::seconds timeout(30);
        if constexpr (requires { Suite::kTimeout; }) timeout = Suite::kTimeout;
        run = new GameRun(folder->run({}, sanitizerEnvironment(), timeout));
    }
    static void TearDownTestSuite() {
        delete run;
        delete folder;
        run = nullptr;
        folder = nullptr;
    }
    static inline GameFolder *folder = nullptr;
    static inline GameRun *run = nullptr;
};

} // namespace qztest

// The fixture `Suite` of one shared run of the game `game` (a folder under tests/games) that needs nothing added.
#define QZ_SHARED_GAME_FIXTURE(Suite, game)                                                              \
    class Suite : public qztest::SharedGameRun<Suite> {                                                  \
    public:                                                                                              \
        static constexpr const char *kGame = game;                                                       \
    }

// A suite `Suite` over one shared run of the game `game` (a folder under tests/games) that needs nothing added,
// with the test that the run ends by itself and every script check passes.
#define QZ_SHARED_GAME_SUITE(Suite, game)                                                                \
    QZ_SHARED_GAME_FIXTURE(Suite, game);                                                                 \
    TEST_F(Suite, EveryScriptCheckPassesAndTheGameEndsByItself) {                                        \
        qztest::expectEveryCheckPasses(*run);                                                            \
    }
