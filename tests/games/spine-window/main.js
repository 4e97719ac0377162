// A Spine skeleton drawn on the game window from script: the skeleton (skeleton.json), its atlas (atlas.atlas)
// and the page's RGBA bytes (atlas.rgba) come from the native test; the page becomes a texture of the middleware,
// the data is registered under a uuid, a skeleton animation bound to it writes its slots into the middleware's
// buffers for the root's 2D batcher, and the forward pipeline the script made draws them on the game window. The
// animation is advanced to a fixed time and paused, so every frame shows the same pose; the native test takes a
// screenshot and computes the picture from the same bone transforms. The node maps one skeleton unit to three
// window pixels about the window's centre.
require('check.js');

var fu = jsb.FileUtils.getInstance();
var device = gfx.DeviceManager.create();
console.log('DEVICE ' + device.renderer);
var RGBA8 = 35, RG32F = 21, RGB32F = 32;
var STOP_TIME = 0.5; // seconds into "swing"
var PIXELS_PER_UNIT = 3;

var handle = jsb.window.windowHandle;
if (!handle) {
    console.log('NO WINDOW');
    finish();
} else {

var width = Math.round(jsb.window.innerWidth);
var height = Math.round(jsb.window.innerHeight);
var root = new jsb.Root(device);
root._initialize(null);
var builtins = jsb.BuiltinResMgr.getInstance();
if (builtins && !builtins.isInitialized()) builtins.initBuiltinRes();
var pipeline = new nr.ForwardPipeline();
checkEq('initialize with an empty record', pipeline.initialize({}), true);
checkEq('the root installs the pipeline', root.setRenderPipeline(pipeline), true);

// ---- the material the skeleton draws with: the page's texel times the vertex colour, blended --------------------
var VS = 'precision highp float;\nin vec3 a_position;\nin vec2 a_texCoord;\nin vec4 a_color;\n' +
    'out vec2 v_uv;\nout vec4 v_color;\n' +
    'void main() { v_uv = a_texCoord; v_color = a_color; gl_Position = vec4(a_position.xy, 0.0, 1.0); }\n';
var FS = 'precision mediump float;\nuniform sampler2D qz_spriteTexture;\nin vec2 v_uv;\nin vec4 v_color;\n' +
    'out vec4 fragColor;\nvoid main() { fragColor = texture(qz_spriteTexture, v_uv) * v_color; }\n';
var effect = new jsb.EffectAsset();
effect._name = 'spine-window';
effect._uuid = 'u-spine-window';
effect.shaders = [{ name: 'spine-window', hash: 27102, glsl3: { vert: VS, frag: FS },
                    attributes: [{ name: 'a_position', format: RGB32F }, { name: 'a_texCoord', format: RG32F },
                                 { name: 'a_color', format: RGBA8, isNormalized: true }],
                    defines: [{ name: 'TWO_COLORED', type: 'boolean' }, { name: 'USE_LOCAL', type: 'boolean' }],
                    builtins: { locals: { samplerTextures: [{ name: 'qz_spriteTexture' }] } } }];
// Skeletons are drawn from both sides, as 2D materials are.
effect.techniques = [{ name: 'skeleton', passes: [{ program: 'spine-window',
                                                    blendState: { targets: [{ blend: true }] },
                                                    rasterizerState: { cullMode: 0 } }] }];
effect.onLoaded();
var material = new jsb.Material();
material.initialize({ effectAsset: effect });

// ---- the scene and the camera on the game window ----------------------------------------------------------------
['_onActiveNode', '_onChildAdded', '_onChildRemoved', '_onLocalPositionRotationScaleUpdated', '_onLocalPositionUpdated',
 '_onLocalRotationUpdated', '_onLocalScaleUpdated', '_onReAttach', '_onRemovePersistRootNode', '_onSceneUpdated',
 '_onSiblingIndexChanged'].forEach(function (name) { jsb.Node.prototype[name] = function () {}; });
function activate(node) {
    new Uint8Array(node._initAndReturnSharedBuffer())[16] |= 1; // active in the hierarchy
    return node;
}
var scene = activate(new jsb.Scene('spine'));
scene._load();
var renderScene = scene.getRenderScene();
var onScreen = root.mainWindow;
check('the main window is the game window\'s size', onScreen.width === width && onScreen.height === height &&
      onScreen.swapchain !== null, onScreen.width + 'x' + onScreen.height);
var cameraNode = new jsb.Node('camera');
cameraNode.setWorldPosition(0, 0, 10);
var camera = root.createCamera();
checkEq('a camera on the game window', camera.initialize({ name: 'screen', node: cameraNode, projection: 1,
                                                            priority: 0, window: onScreen }), true);
camera.attachToScene(renderScene);
renderScene.addCamera(camera);
camera.clearFlag = 7;
camera.clearColor = { x: 0.25, y: 0.5, z: 0.75, w: 1 };

// ---- the atlas page and the data --------------------------------------------------------------------------------
var PAGE_WIDTH = 96, PAGE_HEIGHT = 32;
var page = new jsb.Texture2D();
page.create(PAGE_WIDTH, PAGE_HEIGHT, RGBA8);
page.setFilters(1, 1); // point sampling: each region's texels stay its own colour up to its edges
page.uploadData(fu.getDataFromFile('atlas.rgba'));
var middlewarePage = new middleware.Texture2D();
middlewarePage.setPixelsWide(PAGE_WIDTH);
middlewarePage.setPixelsHigh(PAGE_HEIGHT);
middlewarePage.setRealTexture(page);

var data = spine.initSkeletonData('pose', 'skeleton.json', fu.getStringFromFile('atlas.atlas'),
                                  { 'atlas.png': middlewarePage }, 1);
check('the data is read', data instanceof spine.SkeletonData && data.findBone('arm') !== null &&
      data.findAnimation('swing') !== null, data);

var node = activate(new jsb.Node('skeleton'));
node.setParent(scene);
node.setWorldScale(2 * PIXELS_PER_UNIT / width, 2 * PIXELS_PER_UNIT / height, 1);
var entity = new n2d.RenderEntity(1); // dynamic: the skeleton hands it its draws each frame
entity.node = node;
new Uint8Array(entity.getEntitySharedBufferForJS())[10] |= 1; // enabled
var skeleton = new spine.SkeletonAnimation();
spine.initSkeletonRenderer(skeleton, 'pose');
skeleton.setRenderEntity(entity);
skeleton.setMaterial(material);
skeleton.setBatchEnabled(true);
var entry = skeleton.setAnimation(0, 'swing', false);
check('the animation is set', entry instanceof spine.TrackEntry && entry.animation.name === 'swing', entry);
skeleton.update(STOP_TIME);
skeleton.paused(true); // the pose stays at its time whatever the frames' steps
skeleton.beginSchedule();
root.getBatcher2D().syncRootNodesToNative([scene]);

var mgr = middleware.MiddlewareManager.getInstance();
var frames = 0;
window.gameTick = function () {
    mgr.update(1 / 60);
    mgr.render(1 / 60);
    root.frameMove(1 / 60, ++frames);
    if (frames === 5) {
        check('the entry stays at its time', Math.abs(entry.trackTime - STOP_TIME) < 1e-6, entry.trackTime);
        var arm = skeleton.findBone('arm');
        console.log('ARM ' + [arm.a, arm.c, arm.b, arm.d, arm.worldX, arm.worldY].map(function (v) {
            return v.toFixed(4);
        }).join());
        console.log('WINDOW ' + width + 'x' + height);
        console.log('STEP presented');
    }
    if (frames === 3000) finish(); // the test has long taken its screenshot and stopped the game
};
}
