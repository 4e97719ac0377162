// A scene built from script and drawn by the forward pipeline the script made: a root, a scene, a camera clearing
// to (0.25, 0.5, 0.75, 1), a directional main light, the primitive box (its geometry written next to this file by
// the native test) made into a mesh, with a material of an effect written here whose colour is the surface normal
// lit by the main light's direction, and a sprite drawn by the root's 2D batcher. Frames go into a 64 x 64
// off-screen render window through root.frameMove; the window's colour target is read back through the device and
// saved for the native test, which computes the image itself. The second frame must be the first again and make
// no device object (pipeline state, pooled texture, framebuffer, ...): device objects are numbered from one
// process-wide counter, so a probe made before and after the frame shows whether any was made between them.
// With a game window (under an X server) the same scene is drawn on it too, through the root's main window, every
// tick.
require('check.js');
require('scene-game.js');

var RGBA8 = 35, DEPTH_STENCIL = 55, RGB32F = 32, RG32F = 21, RGBA32F = 44;
// The camera's place, the main light, the sprite and the box's rotation: the native test computes its image from
// the same values.
var CAMERA_Z = 2.5;
var LIGHT_DIRECTION = unit([-0.4, -0.5, -0.75]);
// The sprite's corners in clip space (its shader draws positions as they are) and its colour.
var SPRITE = { left: 0.6, right: 0.92, bottom: 0.62, top: 0.92, colour: [255, 204, 51] };
var BOX_ROTATION = unit([0.2, 0.35, 0.05, 0.9131]);


// ---- the pipeline -------------------------------------------------------------------------------------------------
// With a custom-pipeline.js beside this file (a native test writes it, with the layout graph it loads) the custom
// pipeline draws the same scene through the render graph that script builds each frame.
var CUSTOM = fu.isFileExist('custom-pipeline.js');
var pipeline = null;
if (CUSTOM) {
    require('custom-pipeline.js');
    check('the root installs the custom pipeline', installCustomPipeline(root, device));
} else {
    pipeline = new nr.ForwardPipeline();
    check('the script\'s pipeline is the instance', nr.RenderPipeline.getInstance() === pipeline);
    checkEq('initialize with an empty record', pipeline.initialize({}), true);
    checkEq('it made the shadow, probe and forward flows', pipeline._flows.map(function (f) { return f._name; }).join(),
            'ShadowFlow,ReflectionProbeFlow,ForwardFlow');
    checkEq('the root installs it', root.setRenderPipeline(pipeline), true);
    check('the activated pipeline has its constant header', pipeline.constantMacros.indexOf('#define') >= 0);
}
// The custom pipeline's program library lays out a program by its local and material sets.
var DESCRIPTORS = [{ rate: 0, blocks: [{ name: 'QZLocal', members: [], stageFlags: 1 }] }, { rate: 1 }];

// ---- the effect and its material ---------------------------------------------------------------------------------
var VS = 'precision highp float;\n' + CAMERA_BLOCK +
    'layout(std140) uniform QZLocal { highp mat4 qz_matWorld; highp mat4 qz_matWorldIT; };\n' +
    'in vec3 a_position;\nin vec3 a_normal;\nout vec3 v_normal;\n' +
    'void main() {\n' +
    '  v_normal = mat3(qz_matWorld) * a_normal;\n' +
    '  gl_Position = qz_matViewProj * qz_matWorld * vec4(a_position, 1.0);\n' +
    '}\n';
var FS = 'precision highp float;\n' + CAMERA_BLOCK +
    'in vec3 v_normal;\nout vec4 fragColor;\n' +
    'void main() {\n' +
    '  vec3 n = normalize(v_normal);\n' +
    '  float lit = 0.25 + 0.75 * max(dot(n, -qz_mainLitDir.xyz), 0.0);\n' +
    '  fragColor = vec4((n * 0.5 + 0.5) * lit, 1.0);\n' +
    '}\n';
var effect = new jsb.EffectAsset();
effect._name = 'forward-box';
effect._uuid = 'u-forward-box';
effect.shaders = [{ name: 'forward-box', hash: 27001, glsl3: { vert: VS, frag: FS },
                    attributes: [{ name: 'a_position', format: RGB32F }, { name: 'a_normal', format: RGB32F }],
                    builtins: { globals: { blocks: [{ name: 'QZCamera' }] }, locals: { blocks: [{ name: 'QZLocal' }] } },
                    descriptors: CUSTOM ? DESCRIPTORS : [] }];
effect.techniques = [{ name: 'opaque', passes: [{ program: 'forward-box' }] }];
effect.onLoaded();
var material = new jsb.Material();
material.initialize({ effectAsset: effect });
checkEq('the material has one pass', material.getPasses().length, 1);

// ---- the scene ----------------------------------------------------------------------------------------------------
stubNodeListeners();
var scene = activate(new jsb.Scene('forward'));
scene._load(); // as a scene the director runs: its nodes belong to it
var renderScene = scene.getRenderScene();
check('the scene has its render scene', renderScene instanceof jsb.RenderScene);
var off = root.createWindow({ title: 'off', width: SIZE, height: SIZE,
                              renderPassInfo: { colorAttachments: [{ format: RGBA8 }],
                                                depthStencilAttachment: { format: DEPTH_STENCIL } } });
check('a 64 x 64 render window with a framebuffer', off.width === SIZE && off.height === SIZE && off.framebuffer !== null);

var cameraNode = new jsb.Node('camera');
cameraNode.setWorldPosition(0, 0, CAMERA_Z);
var CLEAR_COLOUR = { x: 0.25, y: 0.5, z: 0.75, w: 1 };
var camera = clearingCamera(root, 'the camera initialises on the window',
                            { name: 'forward', node: cameraNode, projection: 1, priority: 0, window: off }, renderScene,
                            CLEAR_COLOUR);

var geometry = JSON.parse(fu.getStringFromFile('box.json'));
var mesh = jsb.MeshUtils.createMesh(geometry);
check('the primitive box is a mesh', mesh instanceof jsb.Mesh && mesh.renderingSubMeshes.length === 1);
var boxNode = new jsb.Node('box');
boxNode.setWorldRotation(BOX_ROTATION[0], BOX_ROTATION[1], BOX_ROTATION[2], BOX_ROTATION[3]);
var box = new jsb.Model();
box.node = boxNode;
box.transform = boxNode;
box.initSubModel(0, mesh.renderingSubMeshes[0], material);
box.enabled = true;
renderScene.addModel(box);

var light = new jsb.DirectionalLight();
light.direction = { x: LIGHT_DIRECTION[0], y: LIGHT_DIRECTION[1], z: LIGHT_DIRECTION[2] };
renderScene.addDirectionalLight(light);
renderScene.setMainLight(light);

// ---- the sprite: one quad of the root's 2D batcher ----------------------------------------------------------------
var SPRITE_VS = 'precision highp float;\nin vec3 a_position;\nin vec2 a_texCoord;\nin vec4 a_color;\nout vec4 v_color;\n' +
    'void main() { v_color = a_color; gl_Position = vec4(a_position.xy, 0.0, 1.0); }\n';
var SPRITE_FS = 'precision mediump float;\nin vec4 v_color;\nout vec4 fragColor;\nvoid main() { fragColor = v_color; }\n';
var spriteEffect = new jsb.EffectAsset();
spriteEffect._name = 'forward-sprite';
spriteEffect._uuid = 'u-forward-sprite';
spriteEffect.shaders = [{ name: 'forward-sprite', hash: 27002, glsl3: { vert: SPRITE_VS, frag: SPRITE_FS },
                          attributes: [{ name: 'a_position', format: RGB32F }, { name: 'a_texCoord', format: RG32F },
                                       { name: 'a_color', format: RGBA32F }],
                          descriptors: CUSTOM ? [{ rate: 0 }, { rate: 1 }] : [] }];
spriteEffect.techniques = [{ name: 'sprite', passes: [{ program: 'forward-sprite' }] }];
spriteEffect.onLoaded();
var spriteMaterial = new jsb.Material();
spriteMaterial.initialize({ effectAsset: spriteEffect });

var batcher = root.getBatcher2D();
check('the root made its 2D batcher with the pipeline', batcher instanceof n2d.Batcher2d);
var STRIDE = 9; // position, uv, colour
var meshBuffer = new n2d.UIMeshBuffer();
meshBuffer.initialize(batcher.getDefaultAttribute(), false);
var meshLayout = new Uint32Array(4);
meshBuffer.syncSharedBufferToNative(meshLayout);
var vData = new Float32Array(4 * STRIDE);
var iData = new Uint16Array(6);
meshBuffer.vData = vData;
meshBuffer.iData = iData;
batcher.syncMeshBuffersToNative(0, [meshBuffer]);
meshLayout[0] = vData.byteLength;
meshLayout[1] = 4;

var spriteNode = activate(new jsb.Node('sprite'));
spriteNode.setParent(scene);
check('the sprite belongs to the scene', spriteNode.getScene() === scene);
var entity = new n2d.RenderEntity(1);
entity.node = spriteNode;
var entityBlock = new Uint8Array(entity.getEntitySharedBufferForJS());
entityBlock[10] |= 1; // enabled
entityBlock[4] = SPRITE.colour[0]; entityBlock[5] = SPRITE.colour[1]; entityBlock[6] = SPRITE.colour[2];
var drawInfo = new n2d.RenderDrawInfo();
var local = new Float32Array(4 * STRIDE);
[[SPRITE.left, SPRITE.bottom], [SPRITE.right, SPRITE.bottom], [SPRITE.left, SPRITE.top], [SPRITE.right, SPRITE.top]]
    .forEach(function (c, v) { local[v * STRIDE] = c[0]; local[v * STRIDE + 1] = c[1]; });
drawInfo.setRender2dBufferToNative(local);
drawInfo.vbBuffer = vData;
drawInfo.ibBuffer = new Uint16Array([0, 1, 2, 1, 3, 2]);
drawInfo.iDataBuffer = iData;
drawInfo.setMeshBuffer(meshBuffer);
drawInfo.material = spriteMaterial;
drawInfo.stride = STRIDE;
var drawAttrs = new DataView(drawInfo.getAttrSharedBufferForJS());
drawAttrs.setUint32(24, 1, true); // dataHash
drawAttrs.setUint32(16, 4, true); // vbCount
drawInfo.ibCount = 6;
drawInfo.vertDirty = true;
entity.addDynamicRenderDrawInfo(drawInfo);
batcher.syncRootNodesToNative([scene]);

if (!CUSTOM) {
    // ---- the pipeline's view of the camera ------------------------------------------------------------------------
    function rect(r) { return [r.x, r.y, r.width, r.height].join(','); }
    checkEq('the render area is the window', rect(nr.RenderPipeline.getRenderArea(camera)), '0,0,64,64');
    checkEq('so is the scissor at scale 1', rect(pipeline.getScissor(camera)), '0,0,64,64');
    var viewport = pipeline.getViewport(camera);
    checkEq('the viewport adds the depth range',
            [viewport.width, viewport.height, viewport.minDepth, viewport.maxDepth].join(),
            '64,64,0,1');
    var clearColour = pipeline.getClearcolor(camera);
    checkEq('the clear colour with alpha 0', [clearColour.x, clearColour.y, clearColour.z, clearColour.w].join(),
            '0.25,0.5,0.75,0');
}

// ---- frames -------------------------------------------------------------------------------------------------------
var colour = off.framebuffer.colorTextures[0];
function frame(n) {
    root.frameMove(0.016, n);
    return readBack(colour);
}
// A device object made only to read the counter: the number it gets, and how many one probe takes.
function probe() {
    var buffer = device.createBuffer({ usage: 0x8, memUsage: 1, size: 16, stride: 16 }, false);
    var id = buffer.objectID;
    buffer.destroy();
    return id;
}
var probeCost = -probe() + probe();
var first = frame(1);
// The custom pipeline's window depth-stencil carries its last access into the next frame, so its first frame
// enters from nothing and every later one from that access: frames are alike from the second on.
if (CUSTOM) first = frame(2);
var before = probe();
var second = frame(CUSTOM ? 3 : 2);
var made = probe() - before - probeCost;
checkEq('the second frame makes no device object', made, 0);
var differing = 0;
for (var i = 0; i < first.length; ++i) if (first[i] !== second[i]) ++differing;
checkEq('the second frame is the first', differing, 0);
check('the sprite went through the batcher', drawInfo.vertDirty === false && vData[0] === Math.fround(SPRITE.left), vData[0]);
var saved = fu.getWritablePath() + (CUSTOM ? 'custom-scene.rgba' : 'forward-scene.rgba');
checkEq('the frame is saved', fu.writeDataToFile(second, saved), true);
console.log('SAVED ' + saved);

if (!CUSTOM) {
    // ---- what the activated pipeline hands out beside its frames --------------------------------------------------
    var bindings = pipeline.getGlobalBindings();
    checkEq('the pipeline adds no global binding of its own', typeof bindings + ':' + Object.keys(bindings).length,
            'object:0');
    checkEq('no query ran, so the box is not occluded', pipeline.isOccluded(camera, box), false);
    var quadIndices = device.createBuffer({ usage: 0x4 | 0x2, memUsage: 1, size: 12, stride: 2 }, false);
    var quad = pipeline.createQuadInputAssembler(quadIndices, null, null);
    check('a quad input assembler with a vertex buffer of its own', quad instanceof gfx.InputAssembler &&
          quad.vertexBuffers.length === 1 && quad.vertexBuffers[0].size === 64 && quad.vertexBuffers[0].stride === 16 &&
          quad.indexBuffer === quadIndices && quad.attributes.map(function (a) { return a.name; }).join() ===
          'a_position,a_texCoord');
    var quadVertices = device.createBuffer({ usage: 0x8 | 0x2, memUsage: 1, size: 64, stride: 16 }, false);
    checkEq('or over the vertex buffer given', pipeline.createQuadInputAssembler(quadIndices, quadVertices, null)
            .vertexBuffers[0] === quadVertices, true);
}

// ---- onto the game window -----------------------------------------------------------------------------------------
var gameWindow = gameWindowOrFinish();
if (gameWindow) {
    var handle = gameWindow.handle, width = gameWindow.width, height = gameWindow.height;
    // The root made its main window on the game window: a window system gives one window one surface, so the same
    // window adopted once more gets no render window (and the root keeps no swapchain for it).
    var windowId = jsb.Root.createSystemWindow({ title: 'forward-scene', width: width, height: height,
                                                 externalHandle: handle });
    check('a system window adopts the game window', windowId > 0, windowId);
    checkEq('but gets no second surface on it', root.createRenderWindowFromSystemWindow(windowId), null);
    var onScreen = root.mainWindow;
    check('the main window is the game window\'s size', onScreen.width === width && onScreen.height === height &&
          onScreen.swapchain !== null, onScreen.width + 'x' + onScreen.height);
    // The custom pipeline's script draws `camera` and `screenCamera`.
    var screenCamera = clearingCamera(root, 'a camera on it', { name: 'screen', node: cameraNode, projection: 1,
                                                                 priority: 1, window: onScreen }, renderScene,
                                      CLEAR_COLOUR);
    console.log('WINDOW ' + width + 'x' + height);
    var frames = 2;
    // A resize of the game window resizes the main window (its swapchain and camera); a few frames later the
    // test takes its screenshot of the new size.
    var resizedAt = 0;
    jsb.onResize = function (e) {
        if (e.width === onScreen.width && e.height === onScreen.height) return;
        onScreen.resize(e.width, e.height);
        resizedAt = frames;
    };
    window.gameTick = function () {
        root.frameMove(0.016, ++frames);
        if (frames === 5) console.log('STEP presented');
        if (resizedAt > 0 && frames === resizedAt + 3) {
            console.log('STEP resized ' + onScreen.width + 'x' + onScreen.height);
        }
        if (frames === 3000) finish(); // the test has long taken its screenshot and stopped the game
    };
}
