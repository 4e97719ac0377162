// What the skeletal window games share: the root on the game window with a forward pipeline the script made, a
// camera clearing to (0.25, 0.5, 0.75), the material the skeletal draws use (the page's texel times the vertex
// colour, blended, both sides drawn, as 2D materials are), the atlas page as a texture of the middleware and the
// node that maps one skeletal unit to PIXELS_PER_UNIT window pixels about the window's centre. swingWindow(name,
// hash, kind) gives null when the game has no window, after the line "NO WINDOW" and finish(). It brings
// scene-parts.js (stubNodeListeners, activate and clearingCamera).
require('scene-parts.js');

var PIXELS_PER_UNIT = 3;

function swingWindow(name, hash, kind) {
    var RGBA8 = 35, RG32F = 21, RGB32F = 32;
    var w = { fu: jsb.FileUtils.getInstance(), device: gfx.DeviceManager.create() };
    console.log('DEVICE ' + w.device.renderer);
    var shown = gameWindowOrFinish();
    if (!shown) return null;

    var width = w.width = shown.width;
    var height = w.height = shown.height;
    var root = w.root = new jsb.Root(w.device);
    root._initialize(null);
    var builtins = jsb.BuiltinResMgr.getInstance();
    if (builtins && !builtins.isInitialized()) builtins.initBuiltinRes();
    var pipeline = new nr.ForwardPipeline();
    checkEq('initialize with an empty record', pipeline.initialize({}), true);
    checkEq('the root installs the pipeline', root.setRenderPipeline(pipeline), true);

    // ---- the material --------------------------------------------------------------------------------------------
    var VS = 'precision highp float;\nin vec3 a_position;\nin vec2 a_texCoord;\nin vec4 a_color;\n' +
        'out vec2 v_uv;\nout vec4 v_color;\n' +
        'void main() { v_uv = a_texCoord; v_color = a_color; gl_Position = vec4(a_position.xy, 0.0, 1.0); }\n';
    var FS = 'precision mediump float;\nuniform sampler2D qz_spriteTexture;\nin vec2 v_uv;\nin vec4 v_color;\n' +
        'out vec4 fragColor;\nvoid main() { fragColor = texture(qz_spriteTexture, v_uv) * v_color; }\n';
    var effect = new jsb.EffectAsset();
    effect._name = name;
    effect._uuid = 'u-' + name;
    effect.shaders = [{ name: name, hash: hash, glsl3: { vert: VS, frag: FS },
                        attributes: [{ name: 'a_position', format: RGB32F }, { name: 'a_texCoord', format: RG32F },
                                     { name: 'a_color', format: RGBA8, isNormalized: true }],
                        defines: [{ name: 'TWO_COLORED', type: 'boolean' }, { name: 'USE_LOCAL', type: 'boolean' }],
                        builtins: { locals: { samplerTextures: [{ name: 'qz_spriteTexture' }] } } }];
    effect.techniques = [{ name: kind, passes: [{ program: name, blendState: { targets: [{ blend: true }] },
                                                  rasterizerState: { cullMode: 0 } }] }];
    effect.onLoaded();
    w.material = new jsb.Material();
    w.material.initialize({ effectAsset: effect });

    // ---- the scene and the camera on the game window ---------------------------------------------------------------
    stubNodeListeners();
    var scene = w.scene = activate(new jsb.Scene(kind));
    scene._load();
    var renderScene = scene.getRenderScene();
    var onScreen = root.mainWindow;
    check('the main window is the game window\'s size', onScreen.width === width && onScreen.height === height &&
          onScreen.swapchain !== null, onScreen.width + 'x' + onScreen.height);
    var cameraNode = new jsb.Node('camera');
    cameraNode.setWorldPosition(0, 0, 10);
    clearingCamera(root, 'a camera on the game window',
                   { name: 'screen', node: cameraNode, projection: 1, priority: 0, window: onScreen }, renderScene,
                   { x: 0.25, y: 0.5, z: 0.75, w: 1 });

    // The atlas page (atlas.rgba, from the native test) as a texture of the middleware.
    w.atlasPage = function (pageWidth, pageHeight) {
        var page = new jsb.Texture2D();
        page.create(pageWidth, pageHeight, RGBA8);
        page.setFilters(1, 1); // point sampling: each region's texels stay its own colour up to its edges
        page.uploadData(w.fu.getDataFromFile('atlas.rgba'));
        var middlewarePage = new middleware.Texture2D();
        middlewarePage.setPixelsWide(pageWidth);
        middlewarePage.setPixelsHigh(pageHeight);
        middlewarePage.setRealTexture(page);
        return middlewarePage;
    };
    // The node the skeletal object draws on, and its render entity.
    w.drawnEntity = function () {
        var node = activate(new jsb.Node(kind));
        node.setParent(scene);
        node.setWorldScale(2 * PIXELS_PER_UNIT / width, 2 * PIXELS_PER_UNIT / height, 1);
        var entity = new n2d.RenderEntity(1); // dynamic: the skeletal object hands it its draws each frame
        entity.node = node;
        new Uint8Array(entity.getEntitySharedBufferForJS())[10] |= 1; // enabled
        return entity;
    };
    // Frames on: at the fifth, report() prints what the native test checks, then the window's size and the step.
    w.run = function (report) {
        root.getBatcher2D().syncRootNodesToNative([scene]);
        var mgr = middleware.MiddlewareManager.getInstance();
        var frames = 0;
        window.gameTick = function () {
            mgr.update(1 / 60);
            mgr.render(1 / 60);
            root.frameMove(1 / 60, ++frames);
            if (frames === 5) {
                report();
                console.log('WINDOW ' + width + 'x' + height);
                console.log('STEP presented');
            }
            if (frames === 3000) finish(); // the test has long taken its screenshot and stopped the game
        };
    };
    return w;
}
