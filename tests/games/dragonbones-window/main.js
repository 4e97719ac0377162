// A DragonBones armature drawn on the game window from script: the data and the atlas page come from the native
// test (armature.json, atlas.json and the page's RGBA bytes in atlas.rgba), the page becomes a texture of the
// middleware, the armature display writes its slots into the middleware's buffers for the root's 2D batcher, and
// the forward pipeline the script made draws them on the game window (see swing-window.js). The animation stops at
// a fixed time, so every frame shows the same pose; the native test takes a screenshot and computes the picture
// from the same bone transforms.
require('check.js');
require('swing-window.js');

var db = dragonBones;
var STOP_TIME = 0.5; // seconds into "swing"
var w = swingWindow('dragonbones-window', 27101, 'armature');
if (w) {
    var atlasText = w.fu.getStringFromFile('atlas.json');
    var atlasInfo = JSON.parse(atlasText);
    var middlewarePage = w.atlasPage(atlasInfo.width, atlasInfo.height);
    var factory = db.QZFactory.getFactory();
    var data = factory.parseDragonBonesData(w.fu.getStringFromFile('armature.json'), 'pose');
    check('the data is parsed', data instanceof db.DragonBonesData && data.armatureNames.join() === 'pose');
    check('and the atlas', factory.parseTextureAtlasData(atlasText, middlewarePage, 'pose') instanceof db.TextureAtlasData);

    var display = factory.buildArmatureDisplay('pose', 'pose');
    check('a display is built', display instanceof db.QZArmatureDisplay);
    display.setRenderEntity(w.drawnEntity());
    display.setMaterial(w.material);
    var armature = display.armature();
    factory.add(armature);
    var anim = display.getAnimation();
    var state = anim.gotoAndStopByTime('swing', STOP_TIME);
    check('the animation stops at its time', state instanceof db.AnimationState && !state.isPlaying(), state);

    w.run(function () {
        check('the state stays at its time', Math.abs(state.getCurrentTime() - STOP_TIME) < 1e-6 && !state.isPlaying(),
              state.getCurrentTime());
        var m = armature.getBone('arm').globalTransformMatrix;
        console.log('ARM ' + [m.a, m.b, m.c, m.d, m.tx, m.ty].map(function (v) { return v.toFixed(4); }).join());
    });
}
