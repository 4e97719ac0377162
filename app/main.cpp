// The program: opens the engine, a shared library in a folder of the executable's own library search path (its
// RUNPATH: the build folder, or lib/ beside an installed executable), and runs it with the program's arguments.
//
// The engine is not linked into the executable, so that its libraries load in a scope of their own: linked, the
// script engine's library and the engine's other dependencies made up the process's global scope, which the GL
// driver's libraries, loaded later, search first for every symbol they bind (the driver's start took 41 ms against
// 30 in a program without them). The engine loads first, before any thread starts: the driver puts its own
// libraries into the global scope, and the engine's symbols looked up past them bind far slower.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char *kEngineLibrary = "libhalvorune_engine.so";
constexpr const char *kEngineEntry = "halvorune_main";

// Exits with the shell's status for a program that cannot be run.
constexpr int kCannotRun = 127;

// The folders the loader searches for this program's own libraries, in its order. The engine is looked up in
// them here and opened by its full path: a library opened by name is searched for along the path of the code
// that calls the loader, which a sanitizer's interception of the call makes its own runtime.
std::vector<std::string> searchFolders() {
    std::vector<std::string> folders;
    void *self = dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size{};
    if (self == nullptr || dlinfo(self, RTLD_DI_SERINFOSIZE, &size) != 0) return folders;
    std::vector<unsigned char> storage(size.dls_size);
    auto *info = reinterpret_cast<Dl_serinfo *>(storage.data());
    *info = size;
    if (dlinfo(self, RTLD_DI_SERINFO, info) != 0) return folders;
    for (unsigned i = 0; i < info->dls_cnt; ++i) folders.emplace_back(info->dls_serpath[i].dls_name);
    return folders;
}

void *openEngine() {
    const std::vector<std::string> folders = searchFolders();
    std::string searched;
    for (const std::string &folder : folders) {
        const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + kEngineLibrary;
        if (access(path.c_str(), F_OK) == 0) {
            void *engine = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (engine == nullptr) std::fprintf(stderr, "halvorune: cannot load the engine: %s\n", dlerror());
            return engine;
        }
        searched += (searched.empty() ? "" : ", ") + folder;
    }
    std::fprintf(stderr, "halvorune: cannot load the engine: %s is in none of the folders searched (%s)\n",
                 kEngineLibrary, searched.c_str());
    return nullptr;
}

} // namespace

int main(int argc, char **argv) {
    void *engine = openEngine();
    if (engine == nullptr) return kCannotRun;
    auto run = reinterpret_cast<int (*)(int, char **)>(dlsym(engine, kEngineEntry));
    if (run == nullptr) {
        std::fprintf(stderr, "halvorune: %s has no entry %s\n", kEngineLibrary, kEngineEntry);
        return kCannotRun;
    }
    return run(argc, argv);
}
