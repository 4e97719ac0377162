// Textures released from script in a game without a root: every frame makes 1,000 4 x 4 textures with their device
// textures and gives each back with releaseTexture() and then _destroyImmediate(), with a full collection every
// 60 frames and no root at all, so no root frame ever runs. Every 50 frames it prints "RELEASE ROUND n" for the
// native test, which reads the process's resident size at each; after --rounds=N rounds (12 unless given) it
// prints "RELEASE DONE <frames>" and ends.
var rounds = 12;
jsb.process.argv.forEach(function (a) {
    var m = /^--rounds=(\d+)$/.exec(a);
    if (m) rounds = parseInt(m[1], 10);
});
var PER_FRAME = 1000, FRAMES_PER_ROUND = 50, FRAMES_PER_COLLECTION = 60;

var probe = new jsb.Texture2D();
probe.reset({ width: 4, height: 4 });
console.log('RELEASE PROBE ' + (probe.getGFXTexture() !== null));
probe.releaseTexture();
probe._destroyImmediate();

var frames = 0;
jsb.setPreferredFramesPerSecond(240);
window.gameTick = function () {
    for (var i = 0; i < PER_FRAME; ++i) {
        var texture = new jsb.Texture2D();
        texture.reset({ width: 4, height: 4 });
        texture.releaseTexture();
        texture._destroyImmediate();
    }
    ++frames;
    if (frames % FRAMES_PER_COLLECTION === 0) __jsb_gc__();
    if (frames % FRAMES_PER_ROUND === 0) {
        var round = frames / FRAMES_PER_ROUND;
        console.log('RELEASE ROUND ' + round + ' ' + frames);
        if (round >= rounds) {
            console.log('RELEASE DONE ' + frames);
            __exit();
        }
    }
};
