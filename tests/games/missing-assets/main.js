// A developer's mistakes, each marked so that the native test finds the lines the engine wrote for it: missing
// files of every kind of load, a wrong argument in a loop, and a module that throws in every frame.
require('check.js');

var files = jsb.FileUtils.getInstance();
mark('getStringFromFile');
checkEq('a missing text file reads as empty', files.getStringFromFile('nope/missing.txt'), '');
mark('play2d');
checkEq('play2d of a missing sound answers -1', jsb.AudioEngine.play2d('sounds/missing.wav'), -1);
mark('loadFont');
checkEq('loadFont of a missing file answers null', jsb.loadFont('Title', "url('fonts/missing.ttf')"), null);
mark('requireModule');
checkEq('requireModule of a missing file answers undefined', requireModule('lib/missing'), undefined);

mark('wrong argument');
var node = new jsb.Node('n');
for (var i = 0; i < 3; i++) node.setPositionInternal('a', 'b', 'c');
mark('wrong argument again');
node.setPositionInternal('a', 'b', 'c');

// The asynchronous loads answer with the failure; the checks go on once both have.
var answers = {};
mark('loadImage');
jsb.loadImage('img/missing.png', function (image) { answers.image = [image]; });
mark('preload');
jsb.AudioEngine.preload('sounds/missing.wav', function (ok) { answers.missingSound = ok; });
mark('loads called');

var lib = requireModule('lib/thrower');
var frames = 0;
var THROWING_FRAMES = 100;
window.gameTick = function () {
    frames++;
    if (frames === 1) mark('throwing');
    if (frames <= THROWING_FRAMES) lib.boom();
    if (frames === THROWING_FRAMES + 1) {
        mark('thrown');
        check('loadImage called back with no image', answers.image !== undefined && answers.image[0] === undefined,
              answers.image);
        checkEq('preload of a missing file called back with false', answers.missingSound, false);
        finish();
    }
};
