// Armatures made and disposed in a loop, a round a frame or many, with no forced collection: each round builds an
// armature display of three bones and two slots from the factory singleton, plays it, reads a bone's and a slot's
// world matrix through their script views, advances the clock and disposes the armature, which returns it and its
// bones and slots to the runtime's pools while their script objects and views wait for the collector. Arguments:
// --rounds=N (10,000 unless given) and --per-frame=K (rounds per frame, 10 unless given). Prints
// "DB CHURN ROUND n" every 1,000 rounds and "DB CHURN DONE n" at the end.
require('check.js');

var rounds = 10000, perFrame = 10;
jsb.process.argv.forEach(function (a) {
    var m = /^--rounds=(\d+)$/.exec(a);
    if (m) rounds = parseInt(m[1], 10);
    m = /^--per-frame=(\d+)$/.exec(a);
    if (m) perFrame = parseInt(m[1], 10);
});

var db = dragonBones;
var factory = db.QZFactory.getFactory();
var DATA = JSON.stringify({
    name: 'churn', version: '5.5', frameRate: 10,
    armature: [{ name: 'churn', frameRate: 10,
        bone: [{ name: 'root' }, { name: 'upper', parent: 'root', length: 40, transform: { x: 10 } },
               { name: 'lower', parent: 'upper', length: 30, transform: { x: 40 } }],
        slot: [{ name: 'a', parent: 'upper' }, { name: 'b', parent: 'lower' }],
        skin: [{ slot: [{ name: 'a', display: [{ name: 'red' }] }, { name: 'b', display: [{ name: 'red' }] }] }],
        animation: [{ name: 'bend', duration: 10, playTimes: 0,
            bone: [{ name: 'lower', rotateFrame: [{ duration: 10, tweenEasing: 0, rotate: 0 }, { duration: 0, rotate: 90 }] }] }] }]
});
var ATLAS = JSON.stringify({ name: 'churn', imagePath: 'churn.png', width: 16, height: 16,
    SubTexture: [{ name: 'red', x: 0, y: 0, width: 16, height: 16 }] });
check('data parsed', factory.parseDragonBonesData(DATA, 'churn') instanceof db.DragonBonesData);
check('atlas parsed', factory.parseTextureAtlasData(ATLAS, null, 'churn') instanceof db.TextureAtlasData);

var done = 0, sum = 0, bad = 0;
function round() {
    var display = factory.buildArmatureDisplay('churn', 'churn');
    var armature = display.armature();
    armature.getAnimation().play('bend');
    factory.add(armature);
    factory.update(0.05);
    var m = armature.getBone('lower').globalTransformMatrix;
    var g = armature.getSlot('b').globalTransformMatrix;
    sum += m.tx + g.tx;
    if (!(m.tx > 49.9 && m.tx < 50.1)) ++bad;
    factory.remove(armature);
    display.dispose();
    ++done;
    if (done % 1000 === 0) console.log('DB CHURN ROUND ' + done);
}

window.gameTick = function () {
    for (var k = 0; k < perFrame && done < rounds; ++k) round();
    if (done >= rounds) {
        checkEq('every round read the bone where the data puts it', bad, 0);
        console.log('DB CHURN DONE ' + done);
        finish();
    }
};
