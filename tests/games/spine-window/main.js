// A Spine skeleton drawn on the game window from script: the skeleton (skeleton.json), its atlas (atlas.atlas)
// and the page's RGBA bytes (atlas.rgba) come from the native test; the page becomes a texture of the middleware,
// the data is registered under a uuid, a skeleton animation bound to it writes its slots into the middleware's
// buffers for the root's 2D batcher, and the forward pipeline the script made draws them on the game window (see
// swing-window.js). The animation is advanced to a fixed time and paused, so every frame shows the same pose; the
// native test takes a screenshot and computes the picture from the same bone transforms.
require('check.js');
require('swing-window.js');

var STOP_TIME = 0.5; // seconds into "swing"
var w = swingWindow('spine-window', 27102, 'skeleton');
if (w) {
    var data = spine.initSkeletonData('pose', 'skeleton.json', w.fu.getStringFromFile('atlas.atlas'),
                                      { 'atlas.png': w.atlasPage(96, 32) }, 1);
    check('the data is read', data instanceof spine.SkeletonData && data.findBone('arm') !== null &&
          data.findAnimation('swing') !== null, data);

    var skeleton = new spine.SkeletonAnimation();
    spine.initSkeletonRenderer(skeleton, 'pose');
    skeleton.setRenderEntity(w.drawnEntity());
    skeleton.setMaterial(w.material);
    skeleton.setBatchEnabled(true);
    var entry = skeleton.setAnimation(0, 'swing', false);
    check('the animation is set', entry instanceof spine.TrackEntry && entry.animation.name === 'swing', entry);
    skeleton.update(STOP_TIME);
    skeleton.paused(true); // the pose stays at its time whatever the frames' steps
    skeleton.beginSchedule();

    w.run(function () {
        check('the entry stays at its time', Math.abs(entry.trackTime - STOP_TIME) < 1e-6, entry.trackTime);
        var arm = skeleton.findBone('arm');
        console.log('ARM ' + [arm.a, arm.c, arm.b, arm.d, arm.worldX, arm.worldY].map(function (v) {
            return v.toFixed(4);
        }).join());
    });
}
