// The DragonBones classes seen from script: the namespace and its class tree, the constructors, a factory made by
// script beside the singleton, data and an atlas read from text, an armature display playing with its events and
// the event manager's sound events, bones, slots and their matrices, a cached display's events, script objects
// of pooled runtime objects, and bad calls marked for the native test, which reads their lines. The first boot
// restarts the script engine; the second sees the tear-down's work and ends the game.
require('check.js');

var db = dragonBones;
var ls = sys.localStorage;
function near(a, b) { return Math.abs(a - b) < 1e-4; }
function attempt(f) { try { f(); } catch (e) { console.log('THROWN ' + e); } }

if (ls.getItem('dragonbones-phase') === 'restarted') {
    // ---- after the restart: the tear-down left neither singleton nor shared instance ------------------------
    checkEq('no singleton after the restart', db.QZFactory.isInit(), false);
    checkEq('no shared clock after the restart', db.QZFactory.getClock(), null);
    var again = db.QZFactory.getFactory();
    checkEq('getFactory builds the singleton again', db.QZFactory.isInit() && again instanceof db.QZFactory, true);
    check('and the shared instance with its clock', db.QZFactory.getClock() instanceof db.WorldClock);
    var mine = new db.QZFactory();
    check('a script-made factory shares it', mine.getClock() === again.getClock());
    // Without a singleton the tear-down at the end logs nothing.
    db.QZFactory.destroyFactory();
    // The singleton's script object reaches no deleted factory; the script-made one forgot the deleted instance.
    checkEq('the old singleton answers as without native object', again.getClock(), undefined);
    checkEq('the script-made factory has no instance left', mine.getClock(), null);
    mine.update(0.1);
    mine.render(0.1);
    checkEq('and its frame does nothing', mine.getTimeScale(), 1);
    mark('ending without singleton');
    finish();
} else {

// ---- the namespace ----------------------------------------------------------------------------------------------
var names = Object.keys(db).filter(function (k) { return typeof db[k] === 'function'; });
checkEq('31 constructors', names.length, 31);
check('each with a read-only __isJSB', names.every(function (n) {
    var c = db[n];
    c.__isJSB = 5;
    delete c.__isJSB;
    return c.__isJSB === true && Object.keys(c).indexOf('__isJSB') < 0;
}));
check('QZSlot sees Slot, TransformObject and BaseObject', db.QZSlot.prototype instanceof db.Slot &&
      db.Slot.prototype instanceof db.TransformObject && db.TransformObject.prototype instanceof db.BaseObject &&
      'updateWorldMatrix' in db.QZSlot.prototype && 'displayIndex' in db.QZSlot.prototype &&
      'getGlobalTransformMatrix' in db.QZSlot.prototype && 'returnToPool' in db.QZSlot.prototype);
check('QZFactory sees BaseFactory with parseTextureAtlasData', db.QZFactory.prototype instanceof db.BaseFactory &&
      typeof db.QZFactory.prototype.parseTextureAtlasData === 'function');
check('classes without script parent', ['Rectangle', 'Transform', 'Matrix', 'BaseObject', 'BaseFactory',
      'BuildArmaturePackage', 'WorldClock', 'BlendState', 'QZArmatureDisplay', 'QZArmatureCacheDisplay',
      'ArmatureCache', 'ArmatureCacheMgr'].every(function (n) {
          return Object.getPrototypeOf(db[n].prototype) === Object.prototype;
      }));

// ---- constructors -------------------------------------------------------------------------------------------
var r0 = new db.Rectangle();
checkEq('a new Rectangle is zero', [r0.x, r0.y, r0.width, r0.height].join(), '0,0,0,0');
r0.x = 1; r0.y = 2; r0.width = 3; r0.height = 4;
var r1 = new db.Rectangle(r0);
check('from a rectangle a copy', r1 !== r0 && [r1.x, r1.y, r1.width, r1.height].join() === '1,2,3,4');
r0.width = 9;
checkEq('the copy is its own', r1.width, 3);
r1.clear();
checkEq('clear zeroes it', [r1.x, r1.y, r1.width, r1.height].join(), '0,0,0,0');
var pkg = new db.BuildArmaturePackage();
check('a new package is empty', pkg.dataName === '' && pkg.textureAtlasName === '' && pkg.data === null &&
      pkg.armature === null && pkg.skin === null);
var blend = new db.BlendState();
check('a new blend state is zero', blend.dirty === false && blend.layer === 0 && blend.blendWeight === 0);
var timeline = new db.TimelineData();
checkEq('TimelineData type and getType agree', (timeline.setType(21), timeline.type), timeline.getType());
checkEq('getTypeIndex is stable', db.TimelineData.getTypeIndex(), db.TimelineData.getTypeIndex());
// A script-made object never goes to a pool, which would hand out memory its script object owns.
timeline.returnToPool();
checkEq('a script-made timeline keeps its fields', timeline.getType(), 21);
check('normalizeRadian in float', near(db.Transform.normalizeRadian(Math.PI), 3.14159274) &&
      near(db.Transform.normalizeRadian(-Math.PI), 3.14159274) &&
      near(db.Transform.normalizeRadian(1.5 * Math.PI), -Math.PI / 2) && db.Transform.normalizeRadian(0) === 0 &&
      Math.abs(db.Transform.normalizeRadian(2 * Math.PI)) < 1e-6);

mark('Rectangle from two numbers');
attempt(function () { new db.Rectangle(1, 2); });
mark('Rectangle from a plain object');
attempt(function () { new db.Rectangle({ x: 1 }); });
mark('ArmatureCache from two strings');
attempt(function () { new db.ArmatureCache('a', 'b'); });
mark('QZArmatureCacheDisplay from three strings');
attempt(function () { new db.QZArmatureCacheDisplay('a', 'b', 'c'); });
mark('end of constructors');

// ---- a factory made by script, then the singleton -------------------------------------------------------------
checkEq('no singleton at first', db.QZFactory.isInit(), false);
checkEq('no shared instance at first', db.QZFactory.getClock(), null);
var own = new db.QZFactory();
check('a script-made factory makes the shared instance', own.getClock() instanceof db.WorldClock &&
      db.QZFactory.getClock() === own.getClock());
checkEq('and is not the singleton', db.QZFactory.isInit(), false);
var factory = db.QZFactory.getFactory();
check('getFactory makes the singleton', db.QZFactory.isInit() && factory !== own && db.QZFactory.getFactory() === factory);
check('which shares the instance', factory.getClock() === own.getClock() &&
      factory.getSoundEventManager() === own.getSoundEventManager());

// ---- data, atlas, display -------------------------------------------------------------------------------------
var DATA = JSON.stringify({
    name: 'duo', version: '5.5', frameRate: 10,
    armature: [
        { name: 'duo', frameRate: 10,
          bone: [{ name: 'root', transform: { x: 10 } },
                 { name: 'arm', parent: 'root', length: 20, transform: { x: 50, skX: 30, skY: 30 } },
                 { name: '', parent: 'root' }],
          slot: [{ name: 's1', parent: 'root' }, { name: 's2', parent: 'arm' }],
          skin: [{ slot: [{ name: 's1', display: [{ name: 'red' }] },
                          { name: 's2', display: [{ name: 'red' }, { name: 'green' }] }] }],
          animation: [{ name: 'swing', duration: 10, playTimes: 2,
                        frame: [{ duration: 5 }, { duration: 5, sound: 'ding' }],
                        bone: [{ name: 'arm', rotateFrame: [{ duration: 10, rotate: 0, tweenEasing: 0 }, { duration: 0, rotate: 90 }] }] }] },
        { name: 'b2', bone: [{ name: 'root' }] },
        { name: 'a3', bone: [{ name: 'root' }] }
    ]
});
var ATLAS = JSON.stringify({ name: 'duo', imagePath: 'duo.png', width: 32, height: 16,
    SubTexture: [{ name: 'red', x: 0, y: 0, width: 16, height: 16 }, { name: 'green', x: 16, y: 0, width: 16, height: 16 }] });

var data = factory.parseDragonBonesData(DATA, 'duo');
check('data parsed', data instanceof db.DragonBonesData && data.name === 'duo');
checkEq('armatureNames in data order', data.armatureNames.join(), 'duo,b2,a3');
check('armatureNames is a fresh array', data.armatureNames !== data.armatureNames);
var atlas = factory.parseTextureAtlasData(ATLAS, null, 'duo');
check('atlas parsed as TextureAtlasData', atlas instanceof db.TextureAtlasData && atlas.name === 'duo' &&
      atlas.getTexture('red') instanceof db.TextureData && atlas.getTexture('none') === null);
var display = factory.buildArmatureDisplay('duo', 'duo');
check('a display is built', display instanceof db.QZArmatureDisplay);
var armature = display.armature();
check('with its armature', armature instanceof db.Armature && armature.getName() === 'duo' &&
      armature.getProxy() === display && armature.getEventDispatcher() === display &&
      armature.getDisplay() === display);
var anim = display.getAnimation();
check('and its animation', anim instanceof db.Animation && anim === armature.getAnimation() &&
      anim.hasAnimation('swing') && anim.getAnimationNames().join() === 'swing');

// Bones: the collections give new objects holding the same data objects, without the empty name.
var ad = armature.getArmatureData();
var bones1 = ad.bones, bones2 = ad.bones;
check('bones read twice: two objects', bones1 !== bones2 && Object.keys(bones1).join() === 'arm,root');
check('holding the same BoneData objects', bones1.arm === bones2.arm && bones1.arm instanceof db.BoneData &&
      bones1.arm === ad.getBone('arm') && bones1.arm.parent === bones1.root);
check('the empty name is skipped', !('' in bones1) && ad.getBone('') !== null);
check('slots, skins and animations by name', Object.keys(ad.slots).join() === 's1,s2' &&
      ad.skins['default'] instanceof db.SkinData && ad.animations.swing instanceof db.AnimationData &&
      anim.animations.swing === ad.animations.swing);
var list = armature.getBones(1, 2, 3);
check('getBones ignores its arguments', list.length === 3 && list[0] instanceof db.Bone);

// Bone matrices: the root at x 10, the arm 50 further along and turned 30 degrees clockwise on screen. The data's y
// axis points down the screen, the engine's up: each matrix maps the data's frame onto the engine's, y mirrored.
var root = armature.getBone('root'), arm = armature.getBone('arm');
var m = arm.globalTransformMatrix, c30 = Math.cos(Math.PI / 6), s30 = Math.sin(Math.PI / 6);
var rm = root.globalTransformMatrix;
check('root matrix', near(rm.tx, 10) && near(rm.a, 1) && near(rm.d, -1) && near(rm.ty, 0), [rm.a, rm.d, rm.tx, rm.ty]);
check('arm matrix', near(m.a, c30) && near(m.b, -s30) && near(m.c, -s30) && near(m.d, -c30) && near(m.tx, 60) &&
      near(m.ty, 0), [m.a, m.b, m.c, m.d, m.tx, m.ty]);
check('the same view twice', arm.globalTransformMatrix === m && arm.getGlobalTransformMatrix() === m);
check('arm contains neither itself nor its parent, root contains arm', !arm.contains(arm) && !arm.contains(root) &&
      root.contains(arm) && !root.contains(undefined));

// Slots: the engine's slot class, display index, the slot's own world matrix.
var s2 = armature.getSlot('s2');
check('slots are QZSlot objects', s2 instanceof db.QZSlot && armature.getSlots()[1] === s2 && s2.getParent() === arm);
checkEq('displayIndex starts at 0', s2.displayIndex, 0);
s2.displayIndex = 1;
check('displayIndex written calls the runtime', s2.getDisplayIndex() === 1 && s2.displayIndex === 1);
var g = s2.globalTransformMatrix;
check('globalTransformMatrix is one object', g instanceof db.Matrix && s2.globalTransformMatrix === g);
g.tx = 123;
check('whose tx writes through', s2.getGlobalTransformMatrix().tx === 123 && s2.globalTransformMatrix.tx === 123);
check('a slot shows itself, no armature display', s2.getDisplay() === null);
// A Vec2 shows its coordinates through its native floats (the engine's script layer adds x and y over them).
function xy(v) { return Array.prototype.slice.call(new Float32Array(v.underlyingData())).join(); }
var point = display.convertToRootSpace(3, 4);
check('a root display converts to its own space', point instanceof jsb.Vec2 && xy(point) === '3,4' &&
      display.getRootDisplay() === display);
var again = display.convertToRootSpace(5, 6);
check('into one Vec2 over the display\'s own point', again === point && xy(point) === '5,6', xy(again));
// A display without armature holds no reference of an armature's to drop.
var lone = db.QZArmatureDisplay.create();
lone.dbClear();
lone.dbClear();
lone.setColor(255, 128, 0, 255);
check('clearing a display without armature twice leaves it usable', lone.armature() === null &&
      db.QZArmatureDisplay.create() !== lone);
checkEq('getBoneByDisplay with null', armature.getBoneByDisplay(null), null);
checkEq('getBoneByDisplay with a slot gives its bone', armature.getBoneByDisplay(s2), arm);
checkEq('getSlotByDisplay with a slot gives it', armature.getSlotByDisplay(s2), s2);

// ---- events ---------------------------------------------------------------------------------------------------
var heard = [], events = [], selfOk = true, sounds = [];
display.addDBEventListener('start', function () { heard.push('listener'); });
display.addDBEventListener('complete', function () { heard.push('listener'); });
display.setDBEventCallback(function (e) {
    if (this !== display) selfOk = false;
    heard.push(e.type);
    events.push(e);
});
var manager = factory.getSoundEventManager();
check('the sound event manager is a display', manager instanceof db.QZArmatureDisplay && manager === factory.getSoundEventManager());
manager.addDBEventListener('soundEvent', null);
manager.setDBEventCallback(function (e) { sounds.push(e.type + ':' + e.name); });
factory.add(armature);
var state = anim.play('swing', 2);
check('play answers the state', state instanceof db.AnimationState && state.getName() === 'swing' &&
      anim.getLastAnimationState() === state);
var mgr = middleware.MiddlewareManager.getInstance();
// The script-made factory drove the shared instance; once it is collected the singleton drives it on.
own = null;
jsb.garbageCollect();
mgr.update(0);
for (var i = 0; i < 30; ++i) { mgr.update(0.1); }
checkEq('only the types added are heard', heard.join(), 'start,complete');
check('the callback runs on the display', selfOk);
checkEq('sound events through the event manager', sounds.join(), 'soundEvent:ding,soundEvent:ding');
check('an event object back from its pool is a new script object', events.length === 2 && events[0] !== events[1]);
// Its script object lost the pooled event: its members answer as for a missing native object.
check('and the old one reaches no pooled memory', events[0].type === undefined && events[0].getArmature() === undefined);
check('the state completed', anim.isCompleted());

display.setDBEventCallback(null);
heard = [];
anim.play('swing', 1);
for (i = 0; i < 15; ++i) { mgr.update(0.1); }
checkEq('without a callback nothing is heard', heard.length, 0);

// ---- a cached display -----------------------------------------------------------------------------------------
var cached = new db.QZArmatureCacheDisplay('duo', 'duo', 'duo', undefined);
check('a cache display with a cache of its own', cached.armature() instanceof db.Armature &&
      cached.armature() !== armature && cached.getTimeScale() === 1);
var cacheHeard = [];
['start', 'complete', 'loopComplete'].forEach(function (t) { cached.addDBEventListener(t); });
cached.setDBEventCallback(function (e) { cacheHeard.push(e.type); });
cached.playAnimation('swing', 2);
for (i = 0; i < 200; ++i) { cached.update(1 / 60); }
checkEq('"start" once, "complete" and "loopComplete" at each wrap', cacheHeard.join(),
        'start,complete,loopComplete,complete,loopComplete');
var shared1 = db.ArmatureCacheMgr.getInstance().buildArmatureCache('duo', 'duo', 'duo');
check('the registry answers one cache per key', shared1 instanceof db.ArmatureCache &&
      db.ArmatureCacheMgr.getInstance().buildArmatureCache('duo', 'duo', 'duo') === shared1 &&
      shared1.getArmatureDisplay() instanceof db.QZArmatureDisplay);

// ---- bad input: each call after a mark of its name, what it throws printed -----------------------------------------
[
    ['getBoneByDisplay with a number', function () { armature.getBoneByDisplay(5); }],
    ['getBoneByDisplay with a string', function () { armature.getBoneByDisplay('s2'); }],
    ['getBoneByDisplay with a boolean', function () { armature.getBoneByDisplay(true); }],
    ['getBoneByDisplay with a plain object', function () { armature.getBoneByDisplay({}); }],
    ['add with a number', function () { factory.add(5); }],
    ['add with a string', function () { factory.add('duo'); }],
    ['add with a boolean', function () { factory.add(false); }],
    ['dbInit with a rectangle', function () { display.dbInit(new db.Rectangle()); }],
    ['setDisplay with a string', function () { s2.setDisplay('x', 0); }],
    ['setDisplay with another slot', function () { s2.setDisplay(armature.getSlot('s1'), 0); }],
    ['setDBEventCallback with a number', function () { display.setDBEventCallback(5); }],
    ['play with a boolean', function () { anim.play(true); }],
    ['getTexture with an object', function () { atlas.getTexture({}); }],
    ['normalizeRadian without arguments', function () { db.Transform.normalizeRadian(); }],
    ['update without arguments', function () { factory.update(); }],
    ['fadeIn with seven arguments', function () { anim.fadeIn('swing', 1, 1, 0, '', 3, 7); }],
    ['getDisplay with one argument', function () { armature.getDisplay(1); }],
    ['parseTextureAtlasData with five arguments',
     function () { factory.parseTextureAtlasData(ATLAS, null, 'x', 1, 5); }],
    ['parseTextureAtlasData with a number as texture', function () { factory.parseTextureAtlasData(ATLAS, 5); }],
    ['cache addDBEventListener with two arguments', function () { cached.addDBEventListener('start', null); }],
    ['userData with null', function () { arm.userData = 5; arm.userData = null; }],
    ['getSlotByDisplay on a rectangle',
     function () { db.Armature.prototype.getSlotByDisplay.call(new db.Rectangle(), null); }],
].forEach(function (entry) {
    mark(entry[0]);
    attempt(entry[1]);
});
mark('end of bad input');
checkEq('userData kept its value', arm.userData, 5);
checkEq('the display keeps its callback after a bad one', display.hasDBEventListener('start'), true);

// ---- stale script objects -------------------------------------------------------------------------------------
var pooled = armature.getSlot('s1');
armature.dispose();
mgr.update(0);
check('a pooled armature\'s script objects answer as without native object', armature.getName() === undefined &&
      pooled.getName() === undefined && armature.getBones() === undefined && armature.getDisplay() === undefined);
// Views of records inside pooled bones and slots go with them: no write reaches the pool.
check('and so do the views into them', m.tx === undefined && g.tx === undefined && arm.global === undefined);
m.tx = 7;
checkEq('a write through a stale view changes nothing', m.tx, undefined);
mark('getSlotByDisplay on a pooled armature');
attempt(function () { armature.getSlotByDisplay(null); });
mark('end of pooled');

// ---- lifetimes --------------------------------------------------------------------------------------------------
// A display the game no longer holds, whose armature plays on the clock, keeps its callback and calls it on itself.
var heardAlone = [], aloneArmature = null;
(function () {
    var d = factory.buildArmatureDisplay('duo', 'duo');
    d.addDBEventListener('complete', null);
    d.setDBEventCallback(function (e) { heardAlone.push(e.type + ':' + (this instanceof db.QZArmatureDisplay)); });
    aloneArmature = d.armature();
    factory.add(aloneArmature);
    d.getAnimation().play('swing', 1);
})();
jsb.garbageCollect();
for (i = 0; i < 15; ++i) { mgr.update(0.1); }
checkEq('a display the game let go still hears its armature\'s events', heardAlone.join(), 'complete:true');
aloneArmature.dispose();
mgr.update(0);
jsb.garbageCollect();
// A display handed another display's armature forgets it when that armature goes to its pool.
var borrower = db.QZArmatureDisplay.create(), lender = factory.buildArmatureDisplay('duo', 'duo');
borrower.dbInit(lender.armature());
check('dbInit hands a display an armature', borrower.armature() !== null && borrower.getAnimation() !== null);
lender.dispose();
mgr.update(0);
db.BaseObject.clearPool();
checkEq('and it forgets it as the armature goes', borrower.armature(), null);
borrower.dispose();
checkEq('leaving nothing to dispose', borrower.getAnimation(), null);

// The tear-down at the restart cleans up with the singleton alive, and with work queued for the next step: the
// events of an armature that played past its sound (dispatched at the next step) and an armature disposed (back
// to its pool at the next step), beside one left playing.
var queued = factory.buildArmatureDisplay('duo', 'duo'), playing = factory.buildArmatureDisplay('duo', 'duo');
queued.addDBEventListener('complete', null);
queued.setDBEventCallback(function () {});
[queued, playing].forEach(function (d) { factory.add(d.armature()); d.getAnimation().play('swing', 0); });
mgr.update(0);
mgr.update(0.7);
queued.dispose();
ls.setItem('dragonbones-phase', 'restarted');
mark('restarting');
__restartVM();
}
