// A scene built from script and drawn by the forward pipeline the script made: a root, a render scene, a camera
// clearing to (0.25, 0.5, 0.75, 1), and the primitive box (its geometry written next to this file by the native
// test) made into a mesh, with a material of an effect written here whose colour is the surface normal lit by the
// main light's direction. Frames go into a 64 x 64 off-screen render window through root.frameMove; the window's
// colour target is read back through the device and saved for the native test, which computes the image itself.
require('check.js');

var device = gfx.DeviceManager.create();
var fu = jsb.FileUtils.getInstance();
console.log('DEVICE ' + device.renderer);

var SIZE = 64;
var RGBA8 = 35, DEPTH_STENCIL = 55, RGB32F = 32;
// The camera's node and the box's rotation: the native test casts its rays from the same camera.
var CAMERA_Z = 2.5;
var BOX_ROTATION = (function (q) {
    var n = Math.sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return q.map(function (v) { return v / n; });
})([0.2, 0.35, 0.05, 0.9131]);

var root = new jsb.Root(device);
root._initialize(null);
var builtins = jsb.BuiltinResMgr.getInstance();
if (builtins && !builtins.isInitialized()) builtins.initBuiltinRes();

// ---- the pipeline -------------------------------------------------------------------------------------------------
var pipeline = new nr.ForwardPipeline();
check('the script\'s pipeline is the instance', nr.RenderPipeline.getInstance() === pipeline);
checkEq('initialize with an empty record', pipeline.initialize({}), true);
checkEq('it made the shadow, probe and forward flows', pipeline._flows.map(function (f) { return f._name; }).join(),
        'ShadowFlow,ReflectionProbeFlow,ForwardFlow');
checkEq('the root installs it', root.setRenderPipeline(pipeline), true);
check('the activated pipeline has its constant header', pipeline.constantMacros.indexOf('#define') >= 0);

// ---- the effect and its material ---------------------------------------------------------------------------------
var CAMERA_BLOCK = 'layout(std140) uniform QZCamera {\n' +
    '  highp mat4 qz_matView; highp mat4 qz_matViewInv; highp mat4 qz_matProj; highp mat4 qz_matProjInv;\n' +
    '  highp mat4 qz_matViewProj; highp mat4 qz_matViewProjInv; highp vec4 qz_cameraPos;\n' +
    '  mediump vec4 qz_surfaceTransform; mediump vec4 qz_screenScale; mediump vec4 qz_exposure;\n' +
    '  mediump vec4 qz_mainLitDir; mediump vec4 qz_mainLitColor;\n' +
    '};\n';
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
                    builtins: { globals: { blocks: [{ name: 'QZCamera' }] }, locals: { blocks: [{ name: 'QZLocal' }] } } }];
effect.techniques = [{ name: 'opaque', passes: [{ program: 'forward-box' }] }];
effect.onLoaded();
var material = new jsb.Material();
material.initialize({ effectAsset: effect });
checkEq('the material has one pass', material.getPasses().length, 1);

// ---- the scene ----------------------------------------------------------------------------------------------------
var renderScene = root.createScene({ name: 'forward' });
var off = root.createWindow({ title: 'off', width: SIZE, height: SIZE,
                              renderPassInfo: { colorAttachments: [{ format: RGBA8 }],
                                                depthStencilAttachment: { format: DEPTH_STENCIL } } });
check('a 64 x 64 render window with a framebuffer', off.width === SIZE && off.height === SIZE && off.framebuffer !== null);

var cameraNode = new jsb.Node('camera');
cameraNode.setWorldPosition(0, 0, CAMERA_Z);
var camera = root.createCamera();
checkEq('the camera initialises on the window', camera.initialize({ name: 'forward', node: cameraNode, projection: 1,
                                                                      priority: 0, window: off }), true);
camera.attachToScene(renderScene);
renderScene.addCamera(camera);
camera.clearFlag = 7;
camera.clearColor = { x: 0.25, y: 0.5, z: 0.75, w: 1 };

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

// ---- the pipeline's view of the camera ----------------------------------------------------------------------------
function rect(r) { return [r.x, r.y, r.width, r.height].join(','); }
checkEq('the render area is the window', rect(nr.RenderPipeline.getRenderArea(camera)), '0,0,64,64');
checkEq('so is the scissor at scale 1', rect(pipeline.getScissor(camera)), '0,0,64,64');
var viewport = pipeline.getViewport(camera);
checkEq('the viewport adds the depth range', [viewport.width, viewport.height, viewport.minDepth, viewport.maxDepth].join(),
        '64,64,0,1');
var clearColour = pipeline.getClearcolor(camera);
checkEq('the clear colour with alpha 0', [clearColour.x, clearColour.y, clearColour.z, clearColour.w].join(),
        '0.25,0.5,0.75,0');

// ---- frames -------------------------------------------------------------------------------------------------------
var colour = off.framebuffer.colorTextures[0];
function frame(n) {
    root.frameMove(0.016, n);
    var pixels = new Uint8Array(SIZE * SIZE * 4);
    device.copyTextureToBuffers(colour, [pixels], [{ texExtent: { width: SIZE, height: SIZE, depth: 1 } }]);
    return pixels;
}
var first = frame(1);
var saved = fu.getWritablePath() + 'forward-scene.rgba';
checkEq('the frame is saved', fu.writeDataToFile(first, saved), true);
console.log('SAVED ' + saved);
finish();
