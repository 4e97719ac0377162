// The installed folder is relocatable: moved elsewhere, the executable still finds the engine and V8 in its own
// lib/ folder and runs the game put beside it.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs a shell command; its standard output and error, and its exit status.
std::string shell(const std::string &command, int *status) {
    std::string out;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) out.append(buffer, n);
    const int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

TEST(InstalledFolder, MovedElsewhereRunsTheGameAddedToIt) {
    char pattern[] = "/tmp/qz-install-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    const fs::path installed = root / "first" / "halvorune";
    int status = -1;
    const std::string install = shell(std::string("'") + QZ_CMAKE_COMMAND + "' --install '" + QZ_BINARY_DIR +
                                          "' --prefix '" + installed.string() + "'",
                                      &status);
    ASSERT_EQ(status, 0) << install;
    EXPECT_TRUE(fs::exists(installed / "lib" / "libnode.so.108"));
    EXPECT_TRUE(fs::exists(installed / "lib" / "libhalvorune_engine.so"));
    EXPECT_TRUE(fs::exists(installed / "jsb-adapter" / "web-adapter.js"));
    EXPECT_TRUE(fs::exists(installed / "main.js"));
    // The sample game with the files it loads; the generator of its sound stays in the source tree.
    EXPECT_TRUE(fs::exists(installed / "engine.js"));
    EXPECT_TRUE(fs::exists(installed / "sounds" / "click.wav"));
    EXPECT_FALSE(fs::exists(installed / "sounds" / "make_click.py"));

    // Moved to another depth and name, the sample game runs there; then the game's own files replace it.
    const fs::path moved = root / "elsewhere" / "deeper" / "shipped";
    fs::create_directories(moved.parent_path());
    fs::rename(installed, moved);
    const std::string sample = shell("cd '" + moved.string() + "' && HOME='" + (root / "home").string() +
                                         "' SDL_VIDEODRIVER=dummy ALSOFT_DRIVERS=null timeout -k 5 60 ./halvorune --frames=5",
                                     &status);
    EXPECT_EQ(status, 0) << sample;
    EXPECT_NE(sample.find("JS: done after 5 frames"), std::string::npos) << sample;
    EXPECT_EQ(sample.find("[ERROR]"), std::string::npos) << sample;
    std::ofstream(moved / "main.js") << "var ticks = 0;\n"
                                        "window.gameTick = function () {\n"
                                        "    if (++ticks === 3) { console.log('SHIPPED GAME TICKED 3'); __exit(); }\n"
                                        "};\n";

    // The engine's library binds V8 from the moved folder, and the executable loads that library from there (the
    // loader's own account of the run; the build tree's copies stay where they were built).
    const std::string libraries = shell("cd '" + moved.string() + "' && ldd lib/libhalvorune_engine.so", &status);
    EXPECT_NE(libraries.find("libnode.so.108 => " + (moved / "lib" / "libnode.so.108").string()), std::string::npos)
        << libraries;

    const std::string run = shell("cd '" + moved.string() + "' && HOME='" + (root / "home").string() +
                                      "' SDL_VIDEODRIVER=dummy LD_DEBUG=files timeout -k 5 60 ./halvorune",
                                  &status);
    EXPECT_EQ(status, 0) << run;
    EXPECT_NE(run.find("SHIPPED GAME TICKED 3"), std::string::npos) << run;
    EXPECT_NE(run.find("calling init: " + (moved / "lib" / "libhalvorune_engine.so").string()), std::string::npos)
        << run;

    // Without its engine the executable says what it could not load and exits as a program that cannot run.
    fs::remove(moved / "lib" / "libhalvorune_engine.so");
    const std::string missing = shell("cd '" + moved.string() + "' && ./halvorune", &status);
    EXPECT_EQ(status, 127) << missing;
    EXPECT_NE(missing.find("halvorune: cannot load the engine: libhalvorune_engine.so is in none of the folders "
                           "searched (" + (moved / "lib").string()),
              std::string::npos)
        << missing;

    std::error_code ignored;
    fs::remove_all(root, ignored); // the writable folder too: it is below the run's own HOME
}

} // namespace
