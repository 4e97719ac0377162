#include "Game.h"
#include "application/ApplicationMain.h"

// The engine's entry, the one symbol its library exports: the executable opens the library and calls it with its
// own arguments (see main.cpp).
extern "C" __attribute__((visibility("default"))) int halvorune_main(int argc, char **argv) {
    return qz::platformMain(argc, const_cast<const char **>(argv), qz::runApplication<Game>);
}
