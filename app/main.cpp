// The program: opens the engine, a shared library found through the executable's RUNPATH (the build folder, or
// lib/ beside an installed executable), and runs it with the program's arguments.
//
// The engine is not linked into the executable, so that its libraries load in a scope of their own: linked, the
// script engine's library and the engine's other dependencies made up the process's global scope, which the GL
// driver's libraries, loaded later, search first for every symbol they bind (the driver's start took 41 ms against
// 30 in a program without them). The engine loads first, before any thread starts: the driver puts its own
// libraries into the global scope, and the engine's symbols looked up past them bind far slower.
#include <dlfcn.h>

#include <cstdio>

namespace {

constexpr const char *kEngineLibrary = "libhalvorune_engine.so";
constexpr const char *kEngineEntry = "halvorune_main";

// Exits with the shell's status for a program that cannot be run.
constexpr int kCannotRun = 127;

} // namespace

int main(int argc, char **argv) {
    void *engine = dlopen(kEngineLibrary, RTLD_NOW | RTLD_LOCAL);
    if (engine == nullptr) {
        std::fprintf(stderr, "halvorune: cannot load the engine: %s\n", dlerror());
        return kCannotRun;
    }
    auto run = reinterpret_cast<int (*)(int, char **)>(dlsym(engine, kEngineEntry));
    if (run == nullptr) {
        std::fprintf(stderr, "halvorune: %s has no entry %s\n", kEngineLibrary, kEngineEntry);
        return kCannotRun;
    }
    return run(argc, argv);
}
