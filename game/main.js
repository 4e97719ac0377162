// The sample game: counts frames, reacts to keys and the mouse, and ends with __exit() on Escape or after the
// number of frames given on the command line (--frames=N).
var maxFrames = 0;
var args = (jsb.process && jsb.process.argv) || [];
for (var i = 1; i < args.length; ++i) {
    var m = /^--frames=(\d+)$/.exec(args[i]);
    if (m) maxFrames = parseInt(m[1], 10);
}

var ESCAPE = 27;
var frames = 0;
var lastReport = 0;

console.log('main.js: ' + __getOS() + ' (' + __getOSVersion() + '), language ' + __getCurrentLanguage() +
            (maxFrames ? ', ending after ' + maxFrames + ' frames' : ', Escape ends the game'));

window.gameTick = function (ms) {
    frames++;
    if (frames === 1) console.log('first frame at ' + ms + ' ms');
    if (ms - lastReport >= 1000) {
        console.log('frame ' + frames + ' at ' + ms + ' ms');
        lastReport = ms;
    }
    if (maxFrames && frames >= maxFrames) {
        console.log('done after ' + frames + ' frames');
        __exit();
    }
};

window.addEventListener('keydown', function (e) {
    console.log('key down ' + e.keyCode + (e.shiftKey ? ' +shift' : '') + (e.ctrlKey ? ' +ctrl' : ''));
    if (e.keyCode === ESCAPE) {
        console.log('Escape: leaving after ' + frames + ' frames');
        __exit();
    }
});
window.addEventListener('mousedown', function (e) {
    console.log('mouse down button ' + e.button + ' at ' + e.x + ', ' + e.y);
});
window.addEventListener('wheel', function (e) {
    console.log('wheel ' + e.wheelDeltaX + ', ' + e.wheelDeltaY);
});
window.addEventListener('resize', function (e) {
    console.log('resized to ' + e.width + ' x ' + e.height);
});
window.addEventListener('close', function () {
    console.log('window closed; Escape or __exit() ends the game');
});
