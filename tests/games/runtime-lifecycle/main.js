// Restart and close: 'r' restarts the virtual machine, 'c' closes the window, Escape ends the game.
console.log('MAIN RUN adapter=' + (window.__adapterLoaded === true) + ' exit=' + typeof __exit);
var ticks = 0;
var closed = false;
window.gameTick = function (ms) {
    ticks++;
    if (ticks === 1) console.log('READY first tick at ' + ms + ' ms');
    if (closed && ticks % 100 === 0) console.log('TICKING AFTER CLOSE');
};
jsb.onRestartVM = function () { console.log('onRestartVM'); };
jsb.onClose = function () { closed = true; console.log('onClose'); };
jsb.onKeyDown = function (e) {
    if (e.keyCode === 82) __restartVM();
    if (e.keyCode === 67) __close();
    if (e.keyCode === 27) __exit();
};
