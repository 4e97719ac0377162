// The Spine namespace across a restart of the script engine. Each boot checks what registration makes (the
// classes, the tree, the nested map, the hand-written functions) and then makes and uses objects of its own: the
// data loaded by uuid (skeleton.json, skeleton.atlas), a skeleton posed through an animation state set by name, a
// player bound to the uuid calling its listener, a cached player, and a slot keeping a script-made attachment
// alive through forced collections. The first boot leaves all of it alive and restarts; the second sees none of
// it (the registry went with the old engine) and does the same again, then ends the game.
require('check.js');

var ls = sys.localStorage;
var fu = jsb.FileUtils.getInstance();
var ATLAS = fu.getStringFromFile('skeleton.atlas');
var PHASE = 'spine-restart-phase';
var COLLECTION_FRAMES = 3;
function near(a, b) { return Math.abs(a - b) < 1e-3; }

function checkNamespace(when) {
    var classes = Object.keys(spine).filter(function (k) { return typeof spine[k] === 'function' && spine[k].__isJSB; });
    checkEq(when + ': the classes on the namespace', classes.length, 71);
    check(when + ': the class tree', spine.SkeletonAnimation.prototype instanceof spine.SkeletonRenderer &&
          new spine.ScaleTimeline(1) instanceof spine.TranslateTimeline);
    check(when + ': the entry classes on the attachment map', typeof spine.Skin.AttachmentMap.Entry === 'function' &&
          typeof spine.Skin.AttachmentMap.Entries === 'function' && !('Entry' in spine.Skin));
    check(when + ': the hand-written functions and methods',
          ['initSkeletonData', 'retainSkeletonData', 'disposeSkeletonData', 'initSkeletonRenderer'].every(function (n) {
              return typeof spine[n] === 'function';
          }) && typeof spine.VertexAttachment.prototype.computeWorldVertices === 'function');
    var c = new spine.Color(2, -1, 0.5, 1);
    check(when + ': a colour made by script', c.r === 1 && c.g === 0 && c.b === 0.5 && c.a === 1);
}

// Objects made in this boot and used at once; what is returned stays alive until the engine goes.
function play(when) {
    var made = {};
    var data = spine.initSkeletonData('hero', 'skeleton.json', ATLAS, {}, 1);
    check(when + ': the data loads', data instanceof spine.SkeletonData && data.findBone('arm') !== null, data);
    if (!(data instanceof spine.SkeletonData)) return made;
    var sk = new spine.Skeleton(data);
    var state = new spine.AnimationState(new spine.AnimationStateData(data));
    var entry = state.setAnimation(0, 'spin', true);
    state.update(0.25);
    state.apply(sk);
    sk.updateWorldTransform();
    check(when + ': a skeleton posed by an animation set by name', entry instanceof spine.TrackEntry &&
          entry.animation.name === 'spin' && state.getCurrent(0) === entry &&
          near(sk.findBone('arm').getWorldRotationX(), 15 + 90 * 0.25), sk.findBone('arm').getWorldRotationX());

    var player = new spine.SkeletonAnimation();
    spine.initSkeletonRenderer(player, 'hero');
    var started = [];
    player.setStartListener(function (e) { started.push(e); });
    var playing = player.setAnimation(0, 'spin', false);
    player.update(0.1);
    check(when + ': the player calls its listener', started.length === 1 && started[0] === playing, started.length);

    var cached = new spine.SkeletonCacheAnimation('hero', false);
    cached.setAnimation('spin', true);
    cached.update(1 / 60);

    var weak;
    (function () {
        var loose = new spine.RegionAttachment('loose');
        loose.width = 6;
        sk.findSlot('spare').setAttachment(loose);
        weak = new WeakRef(loose);
    })();
    made.data = data;
    made.skeleton = sk;
    made.state = state;
    made.player = player;
    made.cached = cached;
    made.weak = weak;
    return made;
}

// After collections over a few frames (finalizers run between frames), the slot still shows its attachment.
function afterCollections(when, made, then) {
    var frames = 0;
    window.gameTick = function () {
        ++frames;
        if (frames <= COLLECTION_FRAMES) {
            __jsb_gc__();
            return;
        }
        window.gameTick = function () {};
        if (made.skeleton) {
            check(when + ': the slot kept its attachment through the collections',
                  made.weak.deref() !== undefined && made.skeleton.findSlot('spare').attachment.width === 6,
                  'waited ' + frames + ' frames for the collections');
            made.state.update(0.25);
            made.state.apply(made.skeleton);
            made.skeleton.updateWorldTransform();
            check(when + ': the skeleton still poses', near(made.skeleton.findBone('arm').getWorldRotationX(), 15 + 45),
                  made.skeleton.findBone('arm').getWorldRotationX());
        }
        then();
    };
}

if (ls.getItem(PHASE) === 'restarted') {
    // ---- the second boot: registered again, nothing of the first left -------------------------------------------
    ls.removeItem(PHASE);
    checkNamespace('after the restart');
    checkEq('after the restart: the old uuid is unknown', spine.retainSkeletonData('hero'), undefined);
    var again = play('after the restart');
    afterCollections('after the restart', again, function () {
        mark('ending');
        finish();
    });
} else {
    // ---- the first boot: everything left alive for the tear-down ----------------------------------------------
    checkNamespace('first boot');
    var first = play('first boot');
    afterCollections('first boot', first, function () {
        ls.setItem(PHASE, 'restarted');
        mark('restarting');
        __restartVM();
    });
}
