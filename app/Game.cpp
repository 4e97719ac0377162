/*
 * Fills in the game's settings, then returns the base class's init result; the pause, resume and
 * close hooks just forward.
 */
#include "Game.h"

int Game::init() {
    windowTitle = "Halvorune";
    debuggerEnabled = false;
    debuggerPort = 6086;
    debuggerAddress = "0.0.0.0";
    debuggerPauseOnStart = false;
    scriptKey = "";
    return qz::BaseGame::init();
}

void Game::onPause() { qz::BaseGame::onPause(); }

void Game::onResume() { qz::BaseGame::onResume(); }

void Game::onClose() { qz::BaseGame::onClose(); }
