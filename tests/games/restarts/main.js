// Restarts the virtual machine from its own first frame until it has done so --restarts times, then ends. The
// count survives the restarts in the local store. At the start numbered by --hold it stays a few frames longer
// and says so, so that the native test can read the process's memory there.
var ls = sys.localStorage;
var total = 200;
var holds = [];
jsb.process.argv.forEach(function (a) {
    var m = /^--restarts=(\d+)$/.exec(a);
    if (m) total = parseInt(m[1], 10);
    m = /^--hold=([\d,]+)$/.exec(a);
    if (m) holds = m[1].split(',').map(function (n) { return parseInt(n, 10); });
});
var done = parseInt(ls.getItem('restarts') || '0', 10);
var holdFrames = holds.indexOf(done) >= 0 ? 30 : 0;
var ticks = 0;
console.log('BOOT ' + done);
jsb.setPreferredFramesPerSecond(240);
window.gameTick = function () {
    ticks++;
    if (ticks === 1 && holdFrames > 0) console.log('HOLD ' + done);
    if (ticks <= holdFrames) return;
    if (done >= total) {
        console.log('RESTARTS DONE ' + done);
        __exit();
        return;
    }
    if (ticks === 1 + holdFrames) {
        ls.setItem('restarts', String(done + 1));
        __restartVM();
    }
};
