// What the scene games start with: the device (its renderer printed as "DEVICE <name>"), the file utilities, the
// 64-pixel size of their targets and the root on the device with the built-in resources; then what their shaders
// declare of the pipeline's blocks (the camera, the model's world matrices and the shadow constants, member for
// member as the pipeline lays them out), and unit(v), v scaled to length 1, the form the games write their
// directions and rotations in; loadedEffect(name, shaders, techniques) and materialOf(effect), an effect asset and a
// material on it; castFixedAreaShadows(scene, light, size), a shadowed main light; readBack(texture), the SIZE x SIZE
// RGBA8 texture's bytes; and what scene-parts.js gives (stubNodeListeners, activate and clearingCamera).
require('scene-parts.js');

var device = gfx.DeviceManager.create();
var fu = jsb.FileUtils.getInstance();
console.log('DEVICE ' + device.renderer);
var SIZE = 64;

var root = new jsb.Root(device);
root._initialize(null);
var builtins = jsb.BuiltinResMgr.getInstance();
if (builtins && !builtins.isInitialized()) builtins.initBuiltinRes();

var CAMERA_BLOCK = 'layout(std140) uniform QZCamera {\n' +
    '  highp mat4 qz_matView; highp mat4 qz_matViewInv; highp mat4 qz_matProj; highp mat4 qz_matProjInv;\n' +
    '  highp mat4 qz_matViewProj; highp mat4 qz_matViewProjInv; highp vec4 qz_cameraPos;\n' +
    '  mediump vec4 qz_surfaceTransform; mediump vec4 qz_screenScale; mediump vec4 qz_exposure;\n' +
    '  mediump vec4 qz_mainLitDir; mediump vec4 qz_mainLitColor;\n' +
    '};\n';
var LOCAL_BLOCK = 'layout(std140) uniform QZLocal { highp mat4 qz_matWorld; highp mat4 qz_matWorldIT; };\n';
var SHADOW_BLOCK = 'layout(std140) uniform QZShadow {\n' +
    '  highp mat4 qz_matLightView; highp mat4 qz_matLightViewProj;\n' +
    '  highp vec4 qz_shadowInvProjDepthInfo; highp vec4 qz_shadowProjDepthInfo; highp vec4 qz_shadowProjInfo;\n' +
    '  highp vec4 qz_shadowNFLSInfo; highp vec4 qz_shadowWHPBInfo; highp vec4 qz_shadowLPNNInfo;\n' +
    '  highp vec4 qz_shadowColor; highp vec4 qz_planarNDInfo;\n' +
    '};\n';

function unit(v) {
    var n = Math.sqrt(v.reduce(function (sum, x) { return sum + x * x; }, 0));
    return v.map(function (x) { return x / n; });
}

// The effect asset `name` (uuid "u-" + name) of `shaders` and `techniques`, loaded; a material on an effect.
function loadedEffect(name, shaders, techniques) {
    var effect = new jsb.EffectAsset();
    effect._name = name;
    effect._uuid = 'u-' + name;
    effect.shaders = shaders;
    effect.techniques = techniques;
    effect.onLoaded();
    return effect;
}
function materialOf(effect) {
    var made = new jsb.Material();
    made.initialize({ effectAsset: effect });
    return made;
}

// Makes the directional `light` the main light of `scene`, casting shadows over a fixed area `orthoSize` across, from
// 0.1 to 20 units along its direction.
function castFixedAreaShadows(scene, light, orthoSize) {
    light.shadowEnabled = true;
    light.shadowFixedArea = true;
    light.shadowOrthoSize = orthoSize;
    light.shadowNear = 0.1;
    light.shadowFar = 20;
    scene.addDirectionalLight(light);
    scene.setMainLight(light);
}

function readBack(texture) {
    var pixels = new Uint8Array(SIZE * SIZE * 4);
    device.copyTextureToBuffers(texture, [pixels], [{ texExtent: { width: SIZE, height: SIZE, depth: 1 } }]);
    return pixels;
}
