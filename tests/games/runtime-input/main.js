// Window, keyboard and tick checks: prints what arrives; Escape ends the game.
console.log('ORDER adapter ' + (window.__adapterLoaded === true ? 'before' : 'after') + ' main');
var ticks = 0;
var fractional = 0;
window.gameTick = function (ms) {
    ticks++;
    if (ms !== Math.floor(ms)) fractional++;
    if (ticks === 1) console.log('READY');
    if (ticks === 30) console.log('TICKS whole=' + (fractional === 0));
};
jsb.onKeyDown = function (e) {
    console.log('KEY ' + e.keyCode + ' shift=' + e.shiftKey + ' repeat=' + e.repeat);
    if (e.keyCode === 27) {
        console.log('TICKS whole=' + (fractional === 0) + ' count=' + ticks);
        __exit();
    }
};
