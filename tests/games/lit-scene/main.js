// Four scenes built from script and drawn by one forward pipeline the script made, each seen from straight above
// by an orthographic camera on a 64 x 64 off-screen render window:
// - "shadow": a box over a plane, lit by a directional main light whose shadow map (a fixed area) darkens the
//   plane where the box hides the light;
// - "point": a plane brightened by a point light's additive pass, by less the farther from the light, and not at
//   all beyond its range;
// - "spot": a box over a plane under a spot light pointing down, whose additive pass reads the light's own shadow
//   map;
// - "probe": a box beside a cube reflection probe over a plane; the probe's six faces are captured once, with the
//   effect's "default" pass drawn under the RGBE-output define, and read back face by face.
// The effects are written here: the base passes, the "shadow-caster" passes writing the depth along the light
// into the map, and the "forward-add" passes. The frames and the faces are read back through the device and saved
// for the native test, which computes every image itself from the values below. With a game window (under an X
// server) the four scenes are drawn on it too, one per quarter, every tick.
require('check.js');
require('scene-game.js');

var RGBA8 = 35, DEPTH_STENCIL = 55, RGB32F = 32;
var ONE = 1, LESS_EQUAL = 3;


var pipeline = new nr.ForwardPipeline();
checkEq('initialize with an empty record', pipeline.initialize({}), true);
checkEq('the root installs it', root.setRenderPipeline(pipeline), true);
var sceneData = pipeline.pipelineSceneData;
var shadowsInfo = new jsb.ShadowsInfo();
shadowsInfo.enabled = true;
shadowsInfo.type = 1; // shadow maps
shadowsInfo.shadowMapSize = 1024;
shadowsInfo.activate(sceneData.shadows);
checkEq('shadow maps are on', sceneData.shadows.type, 1);

// ---- effects ------------------------------------------------------------------------------------------------------
var LIGHT_BLOCK = 'layout(std140) uniform QZForwardLight {\n' +
    '  highp vec4 qz_lightPos; highp vec4 qz_lightColor; highp vec4 qz_lightSizeRangeAngle; highp vec4 qz_lightDir;\n' +
    '  highp vec4 qz_lightBoundingSizeVS;\n' +
    '};\n';
// The depth a shadow map holds: along the light's view over its range for a spot light (type 2 in the block),
// the orthographic depth in 0..1 for the main light.
var LIGHT_DEPTH = 'highp float lightDepth(vec4 world) {\n' +
    '  if (qz_shadowLPNNInfo.x > 1.5) return -(qz_matLightView * world).z / qz_shadowNFLSInfo.y;\n' +
    '  vec4 c = qz_matLightViewProj * world;\n' +
    '  return c.z / c.w * 0.5 + 0.5;\n' +
    '}\n';
// 1 where a map holds something nearer to the light than the fragment.
function shadowTest(sampler) {
    return 'uniform highp sampler2D ' + sampler + ';\n' + LIGHT_DEPTH +
        'float shadowed(vec3 p) {\n' +
        '  vec4 world = vec4(p, 1.0);\n' +
        '  vec4 c = qz_matLightViewProj * world;\n' +
        '  vec2 uv = c.xy / c.w * 0.5 + 0.5;\n' +
        '  return lightDepth(world) - 0.002 > texture(' + sampler + ', uv).r ? 1.0 : 0.0;\n' +
        '}\n';
}
var LIT_VS = 'precision highp float;\n' + CAMERA_BLOCK + LOCAL_BLOCK +
    'in vec3 a_position;\nin vec3 a_normal;\nout vec3 v_world;\nout vec3 v_normal;\n' +
    'void main() {\n' +
    '  vec4 w = qz_matWorld * vec4(a_position, 1.0);\n' +
    '  v_world = w.xyz;\n' +
    '  v_normal = mat3(qz_matWorld) * a_normal;\n' +
    '  gl_Position = qz_matViewProj * w;\n' +
    '}\n';
var CASTER_VS = 'precision highp float;\n' + LOCAL_BLOCK + SHADOW_BLOCK + LIGHT_DEPTH +
    'in vec3 a_position;\nout float v_depth;\n' +
    'void main() {\n' +
    '  vec4 w = qz_matWorld * vec4(a_position, 1.0);\n' +
    '  v_depth = lightDepth(w);\n' +
    '  gl_Position = qz_matLightViewProj * w;\n' +
    '}\n';
var CASTER_FS = 'precision highp float;\nin float v_depth;\nout vec4 fragColor;\n' +
    'void main() { fragColor = vec4(v_depth, 0.0, 0.0, 1.0); }\n';
function colour(c) { return 'vec3(' + c.map(function (v) { return v.toFixed(4); }).join(', ') + ')'; }
var FS_HEAD = 'precision highp float;\nin vec3 v_world;\nin vec3 v_normal;\nout vec4 fragColor;\n';
// Lit by the main light, darkened where its map hides it.
function mainLitFS(albedo) {
    return FS_HEAD + CAMERA_BLOCK + SHADOW_BLOCK + shadowTest('qz_shadowMap') +
        'void main() {\n' +
        '  vec3 n = normalize(v_normal);\n' +
        '  float lit = 0.3 + 0.7 * max(dot(n, -qz_mainLitDir.xyz), 0.0) * (1.0 - shadowed(v_world));\n' +
        '  fragColor = vec4(' + colour(albedo) + ' * lit, 1.0);\n' +
        '}\n';
}
function ambientFS(albedo) {
    return FS_HEAD + 'void main() { fragColor = vec4(' + colour(albedo) + ' * 0.25, 1.0); }\n';
}
// The light's colour, falling off linearly to nothing at its range; with the light's map, nothing in its shadow.
function additiveFS(albedo, withShadow) {
    return FS_HEAD + LIGHT_BLOCK + (withShadow ? SHADOW_BLOCK + shadowTest('qz_spotShadowMap') : '') +
        'void main() {\n' +
        '  float d = length(v_world - qz_lightPos.xyz);\n' +
        '  float a = 0.6 * max(0.0, 1.0 - d / qz_lightSizeRangeAngle.y);\n' +
        (withShadow ? '  a *= 1.0 - shadowed(v_world);\n' : '') +
        '  fragColor = vec4(qz_lightColor.rgb * ' + colour(albedo) + ' * a, 1.0);\n' +
        '}\n';
}
// The probe scene's flat colours; captured with the define, as the probe stores them: RGB over a shared exponent
// of base 1.1 (offset 128) in alpha.
function flatFS(albedo) {
    return FS_HEAD +
        'void main() {\n' +
        '  vec3 c = ' + colour(albedo) + ';\n' +
        '#if QZ_USE_RGBE_OUTPUT\n' +
        '  float m = max(max(c.r, c.g), c.b);\n' +
        '  float e = clamp(ceil(log(m) / log(1.1)) + 128.0, 0.0, 255.0);\n' +
        '  fragColor = vec4(c / pow(1.1, e - 128.0), e / 255.0);\n' +
        '#else\n' +
        '  fragColor = vec4(c, 1.0);\n' +
        '#endif\n' +
        '}\n';
}

var POSITION = { name: 'a_position', format: RGB32F };
var NORMAL = { name: 'a_normal', format: RGB32F };
var nextHash = 42001;
function program(name, vs, fs, blocks, samplers, extra) {
    var shader = { name: name, hash: nextHash++, glsl3: { vert: vs, frag: fs }, attributes: [POSITION, NORMAL],
                   builtins: { globals: { blocks: blocks.globals.map(function (n) { return { name: n }; }),
                                          samplerTextures: samplers.map(function (n) { return { name: n }; }) },
                               locals: { blocks: blocks.locals.map(function (n) { return { name: n }; }) } } };
    if (extra) Object.keys(extra).forEach(function (k) { shader[k] = extra[k]; });
    return shader;
}
var ADDITIVE = { phase: 'forward-add',
                 blendState: { targets: [{ blend: true, blendSrc: ONE, blendDst: ONE, blendSrcAlpha: ONE, blendDstAlpha: ONE }] },
                 depthStencilState: { depthFunc: LESS_EQUAL, depthWrite: false } };
// A material of an effect of one technique whose passes are [program, pass description] pairs.
function material(name, shaders, passes) {
    var made = materialOf(loadedEffect(name, shaders, [{ name: 'opaque', passes: passes.map(function (p) {
        var pass = { program: p[0] };
        Object.keys(p[1] || {}).forEach(function (k) { pass[k] = p[1][k]; });
        return pass;
    }) }]));
    checkEq(name + ' has its passes', made.getPasses().length, passes.length);
    return made;
}
var CASTER = program('caster', CASTER_VS, CASTER_FS, { globals: ['QZShadow'], locals: ['QZLocal'] }, []);
CASTER.attributes = [POSITION];
function mainLitMaterial(name, albedo, casts) {
    var lit = program(name, LIT_VS, mainLitFS(albedo), { globals: ['QZCamera', 'QZShadow'], locals: ['QZLocal'] },
                      ['qz_shadowMap']);
    return material(name, casts ? [lit, CASTER] : [lit], casts ? [[name], ['caster', { phase: 'shadow-caster' }]] : [[name]]);
}
function additiveMaterial(name, albedo, shadowed, casts) {
    var base = program(name, LIT_VS, ambientFS(albedo), { globals: ['QZCamera'], locals: ['QZLocal'] }, []);
    var add = program(name + '-add', LIT_VS, additiveFS(albedo, shadowed),
                      { globals: ['QZCamera'].concat(shadowed ? ['QZShadow'] : []), locals: ['QZLocal', 'QZForwardLight'] },
                      shadowed ? ['qz_spotShadowMap'] : []);
    var shaders = [base, add];
    var passes = [[name], [name + '-add', ADDITIVE]];
    if (casts) {
        shaders.push(CASTER);
        passes.push(['caster', { phase: 'shadow-caster' }]);
    }
    return material(name, shaders, passes);
}
function flatMaterial(name, albedo) {
    var flat = program(name, LIT_VS, flatFS(albedo), { globals: ['QZCamera'], locals: ['QZLocal'] }, [],
                       { defines: [{ name: 'QZ_USE_RGBE_OUTPUT', type: 'boolean' }] });
    return material(name, [flat], [[name]]);
}

// ---- geometry -----------------------------------------------------------------------------------------------------
var boxMesh = jsb.MeshUtils.createMesh(JSON.parse(fu.getStringFromFile('box.json')));
function planeMesh(s) {
    return jsb.MeshUtils.createMesh({ positions: [-s, 0, -s, -s, 0, s, s, 0, s, s, 0, -s],
                                      normals: [0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0], indices: [0, 1, 2, 0, 2, 3] });
}
var plane = planeMesh(4);
function model(renderScene, mesh, mat, at, half, casts) {
    var node = new jsb.Node('model');
    node.setWorldPosition(at[0], at[1], at[2]);
    var made = new jsb.Model();
    made.node = node;
    made.transform = node;
    made.initSubModel(0, mesh.renderingSubMeshes[0], mat);
    made.createBoundingShape({ x: -half[0], y: -half[1], z: -half[2] }, { x: half[0], y: half[1], z: half[2] });
    made.castShadow = !!casts;
    made.enabled = true;
    renderScene.addModel(made);
    return made;
}

// Quaternions as [x, y, z, w].
function axisAngle(axis, angle) {
    var s = Math.sin(angle / 2);
    return [axis[0] * s, axis[1] * s, axis[2] * s, Math.cos(angle / 2)];
}
function multiply(a, b) {
    return [a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]];
}
var DOWN = axisAngle([1, 0, 0], -Math.PI / 2); // turns the forward axis -z to -y
function node(name, at, rotation) {
    var made = new jsb.Node(name);
    made.setWorldPosition(at[0], at[1], at[2]);
    if (rotation) made.setWorldRotation(rotation[0], rotation[1], rotation[2], rotation[3]);
    return made;
}

// ---- the four scenes ----------------------------------------------------------------------------------------------
// The values the native test computes its images from.
// The boxes stand off the pixel grids of both the 64 x 64 frames and the window's quarters, so that no pixel
// centre lies on an edge, where rasterisation and the test's rays may decide differently.
var SCENES = {
    shadow: { orthoHeight: 2, plane: [0.9, 0.9, 0.9], box: [0.9, 0.5, 0.2], boxAt: [-0.5 + 1 / 128, 1, 1 / 128],
              light: [0.5, -1, 0] },
    point: { orthoHeight: 2, plane: [0.9, 0.9, 0.9], lightAt: [0.5, 1, 0.25], range: 1.5, colour: [1, 0.8, 0.4] },
    spot: { orthoHeight: 2, plane: [0.9, 0.9, 0.9], box: [0.4, 0.6, 0.9], boxAt: [1 / 128, 1, 1 / 128], lightAt: [0, 3, 0],
            range: 6, angle: 2 * Math.PI / 3, colour: [1, 1, 1] },
    probe: { orthoHeight: 3, plane: [0.3, 0.6, 0.3], box: [0.8, 0.3, 0.2], boxAt: [2, 1, 0.14], probeAt: [0, 2, 0],
             background: [0.2, 0.4, 0.6] },
};
console.log('SCENES ' + JSON.stringify(SCENES));

var renderScenes = {};
var offWindows = {};
var cameras = {};
var cameraNode = node('camera', [0, 10, 0], DOWN);
// Cameras are drawn by priority: the probe's scene first, so that its capture is of its own scene.
var ORDER = ['probe', 'shadow', 'point', 'spot'];
function offscreen(name) {
    return root.createWindow({ title: name, width: SIZE, height: SIZE,
                               renderPassInfo: { colorAttachments: [{ format: RGBA8 }],
                                                 depthStencilAttachment: { format: DEPTH_STENCIL } } });
}
function camera(name, window, priority, viewport) {
    return clearingCamera(root, name + ' camera initialises',
                          { name: name, node: cameraNode, projection: 0, priority: priority, window: window },
                          renderScenes[name], { x: 0.1, y: 0.1, z: 0.1, w: 1 }, SCENES[name].orthoHeight, viewport);
}
ORDER.forEach(function (name, i) {
    renderScenes[name] = root.createScene({ name: name });
    offWindows[name] = offscreen(name);
    cameras[name] = camera(name, offWindows[name], i);
});

// "shadow": the main light shines along SCENES.shadow.light from a node placed 8 units back along it, turned so
// that its forward axis is that direction; its map covers a fixed area 8 units across.
(function () {
    var s = SCENES.shadow;
    var rs = renderScenes.shadow;
    model(rs, plane, mainLitMaterial('shadow-plane', s.plane, false), [0, 0, 0], [4, 0, 4], false);
    model(rs, boxMesh, mainLitMaterial('shadow-box', s.box, true), s.boxAt, [0.5, 0.5, 0.5], true);
    var dir = unit([s.light[0], s.light[1]]).concat([0]);
    var light = new jsb.DirectionalLight();
    light.initialize();
    light.node = node('sun', [-dir[0] * 8, -dir[1] * 8, 0],
                      multiply(axisAngle([0, 0, 1], Math.atan2(dir[0], -dir[1])), DOWN));
    light.direction = { x: dir[0], y: dir[1], z: 0 };
    castFixedAreaShadows(rs, light, 4);
})();

// "point": the plane alone, with one point light above it.
(function () {
    var s = SCENES.point;
    var rs = renderScenes.point;
    model(rs, plane, additiveMaterial('point-plane', s.plane, false, false), [0, 0, 0], [4, 0, 4], false);
    var light = new jsb.PointLight();
    light.initialize();
    light.node = node('bulb', s.lightAt);
    light.range = s.range;
    light.color = { x: s.colour[0], y: s.colour[1], z: s.colour[2] };
    rs.addPointLight(light);
})();

// "spot": the spot light points straight down on the box and the plane, with shadows.
(function () {
    var s = SCENES.spot;
    var rs = renderScenes.spot;
    model(rs, plane, additiveMaterial('spot-plane', s.plane, true, false), [0, 0, 0], [4, 0, 4], false);
    model(rs, boxMesh, additiveMaterial('spot-box', s.box, true, true), s.boxAt, [0.5, 0.5, 0.5], true);
    var light = new jsb.SpotLight();
    light.initialize();
    light.node = node('lamp', s.lightAt, DOWN);
    light.range = s.range;
    light.spotAngle = s.angle;
    light.color = { x: s.colour[0], y: s.colour[1], z: s.colour[2] };
    light.shadowEnabled = true;
    rs.addSpotLight(light);
})();

// "probe": a cube probe at SCENES.probe.probeAt, clearing to its background, 64 pixels a face; its camera draws into
// a window of the face size and is not drawn as a camera of its own.
var probe = (function () {
    var s = SCENES.probe;
    var rs = renderScenes.probe;
    var planeModel = model(rs, plane, flatMaterial('probe-plane', s.plane), [0, 0, 0], [4, 0, 4], false);
    var boxModel = model(rs, boxMesh, flatMaterial('probe-box', s.box), s.boxAt, [0.5, 0.5, 0.5], false);
    planeModel.bakeToReflectionProbe = true;
    boxModel.bakeToReflectionProbe = true;
    root.tempWindow = offscreen('probe-temp');
    var made = new jsb.ReflectionProbe(1);
    made.resolution = SIZE;
    made.clearFlag = 7;
    made.backgroundColor = { x: s.background[0], y: s.background[1], z: s.background[2], w: 1 };
    made.visibility = 0xFFFFFFFF;
    made.size = { x: 5, y: 5, z: 5 };
    made.probeType = 0;
    made.initialize(node('probe', s.probeAt), node('probe-camera', s.probeAt));
    made.camera.enabled = false;
    made.enable();
    made.captureCubemap();
    checkEq('the probe asks for its capture', made.needRender(), true);
    checkEq('with six faces', made.bakedCubeTextures.length, 6);
    return made;
})();

// ---- frames -------------------------------------------------------------------------------------------------------
function save(name, pixels) {
    var path = fu.getWritablePath() + 'lit-scene-' + name + '.rgba';
    checkEq(name + ' is saved', fu.writeDataToFile(pixels, path), true);
    console.log('SAVED ' + name + ' ' + path);
}
var frames = 0;
root.frameMove(0.016, ++frames);
checkEq('the cube probe was captured once', probe.needRender(), false);
var faces = probe.bakedCubeTextures.map(function (t) { return readBack(t.window.framebuffer.colorTextures[0]); });
root.frameMove(0.016, ++frames);
var facesAgain = probe.bakedCubeTextures.map(function (t) { return readBack(t.window.framebuffer.colorTextures[0]); });
checkEq('and not again', facesAgain.every(function (f, i) {
    return f.every(function (v, j) { return v === faces[i][j]; });
}), true);
faces.forEach(function (f, i) { save('face' + i, f); });
ORDER.forEach(function (name) { save(name, readBack(offWindows[name].framebuffer.colorTextures[0])); });

// ---- onto the game window -----------------------------------------------------------------------------------------
if (gameWindowOrFinish()) {
    var onScreen = root.mainWindow;
    var quarters = { probe: [0, 0.5, 0.5, 0.5], shadow: [0.5, 0.5, 0.5, 0.5], point: [0, 0, 0.5, 0.5],
                     spot: [0.5, 0, 0.5, 0.5] };
    ORDER.forEach(function (name, i) {
        var q = quarters[name];
        var made = camera(name, onScreen, 4 + i, { x: q[0], y: q[1], width: q[2], height: q[3] });
        var area = nr.RenderPipeline.getRenderArea(made);
        console.log('VIEW ' + name + ' ' + [area.x, area.y, area.width, area.height].join(' '));
    });
    console.log('WINDOW ' + onScreen.width + 'x' + onScreen.height);
    window.gameTick = function () {
        root.frameMove(0.016, ++frames);
        if (frames === 5) console.log('STEP presented');
        if (frames === 3000) finish(); // the test has long taken its screenshot and stopped the game
    };
}
