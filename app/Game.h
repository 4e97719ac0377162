#pragma once

#include "application/BaseGame.h"

// This game's settings: the window title, the script debugger (off) and the script key (empty).
class Game : public qz::BaseGame {
public:
    Game() = default;
    int init() override;
    void onPause() override;
    void onResume() override;
    void onClose() override;
};
