#include "Game.h"
#include "base/Log.h"

int main(int /*argc*/, char ** /*argv*/) {
    QZ_LOGI("halvorune starting");
    qz::Game game;
    int status = game.init();
    QZ_LOGI("halvorune exiting with %d", status);
    return status;
}
