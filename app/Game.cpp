#include "Game.h"

namespace qz {

Game::Game() = default;

int Game::init() { return 0; }

} // namespace qz
