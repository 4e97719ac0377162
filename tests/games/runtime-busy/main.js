// A game whose frame never ends: its third gameTick spins for ever. Only a stop of the running script lets a
// SIGINT or SIGTERM end the process.
var ticks = 0;
window.gameTick = function () {
    ticks++;
    if (ticks === 3) {
        console.log('BUSY: the third frame never returns');
        while (true) {}
    }
};
