#include "Game.h"
#include "application/ApplicationMain.h"

int main(int argc, char **argv) {
    return qz::platformMain(argc, const_cast<const char **>(argv), qz::runApplication<Game>);
}
