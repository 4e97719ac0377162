#pragma once

namespace qz {

// The executable's own game: the window title, the script debugger (off) and the script key (empty).
class Game {
public:
    Game();
    int init();
};

} // namespace qz
