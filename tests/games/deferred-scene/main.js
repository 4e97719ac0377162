// A plane lit by three point lights and a small emissive patch on it, drawn by the deferred pipeline the script
// made (G-buffer, lighting, bloom, post-process), seen from straight above by an orthographic camera on a 64 x 64
// off-screen render window. The three effects the pipeline draws its full-screen passes with are written here:
// "pipeline/deferred-lighting" (the plane's colour times an ambient term and the lights' falloff, plus the
// emissive colour), "pipeline/bloom" (eight passes: prefilter, downsample, upsample, combine and the spare level
// passes) and "pipeline/post-process" (a copy). One frame is saved with bloom off and one with bloom on; the native
// test computes the first image itself from the values printed below and checks the second against it. The
// stages' own records and the bloom stage's properties are checked on the way. A second scene, two tilted quads on
// the plane under the main light alone, is saved too; with a file "forward.txt" beside the game the script draws
// only that scene, through the forward pipeline, for the test to compare the two pipelines' images. On the game
// window the first scene is drawn with bloom off, or on when a file "window-bloom.txt" is beside the game.
require('check.js');
require('scene-game.js');

var RGBA8 = 35, DEPTH_STENCIL = 55, RGB32F = 32, SAMPLER2D = 28, FLOAT4 = 16, FRAGMENT = 0x10;

var SCENE = {
    orthoHeight: 2, albedo: [0.8, 0.8, 0.8], ambient: 0.2,
    lights: [{ at: [-1, 0.5, -0.75], range: 1.6, colour: [1, 0.3, 0.2] },
             { at: [1, 0.5, -0.5], range: 1.4, colour: [0.2, 1, 0.3] },
             { at: [0.25, 0.5, 1], range: 1.8, colour: [0.3, 0.4, 1] }],
    patch: { at: [0.5, 0.05, 0.5], half: 0.1537, emissive: [4, 4, 4] },
    clear: [0.1, 0.1, 0.1],
};
console.log('SCENE ' + JSON.stringify(SCENE));
var MAIN_LIT = { albedo: [0.8, 0.8, 0.8], ambient: 0.2,
                 quads: [{ at: [-0.7, 0.3, -0.2], half: 0.5, tilt: 0.6, albedo: [0.9, 0.5, 0.2] },
                         { at: [0.8, 0.3, 0.4], half: 0.5, tilt: -0.5, albedo: [0.2, 0.6, 0.9] }],
                 light: { direction: [-0.36, -0.9, -0.24], colour: [1, 0.95, 0.8] } };
MAIN_LIT.light.direction = unit(MAIN_LIT.light.direction);
var FORWARD = fu.isFileExist('forward.txt');
var WINDOW_BLOOM = fu.isFileExist('window-bloom.txt');
console.log('PIPELINE ' + (FORWARD ? 'forward' : 'deferred'));


// ---- the pipeline's effects ---------------------------------------------------------------------------------------
var QUAD_VS = 'precision highp float;\nin vec2 a_position;\nin vec2 a_texCoord;\nout vec2 v_uv;\nout vec2 v_ndc;\n' +
    'void main() { v_uv = a_texCoord; v_ndc = a_position; gl_Position = vec4(a_position, 0.0, 1.0); }\n';
// The light arrays of the deferred light block: ten entries each, the count in the first direction's w.
var LIGHT_BLOCK = 'layout(std140) uniform QZForwardLight {\n' +
    '  highp vec4 qz_lightPos[10]; highp vec4 qz_lightColor[10]; highp vec4 qz_lightSizeRangeAngle[10];\n' +
    '  highp vec4 qz_lightDir[10]; highp vec4 qz_lightBoundingSizeVS[10];\n' +
    '};\n';
// The lighting pass is the second subpass of the G-buffer's render pass: outputs 0 to 2 are the G-buffer targets
// (written back as read, so that they keep their contents), output 3 the lit colour.
var LIGHTING_FS = 'precision highp float;\n' + CAMERA_BLOCK + LIGHT_BLOCK +
    'uniform sampler2D gbuffer_albedoMap;\nuniform sampler2D gbuffer_normalMap;\nuniform sampler2D gbuffer_emissiveMap;\n' +
    'uniform sampler2D depth_stencil;\nin vec2 v_uv;\nin vec2 v_ndc;\n' +
    'layout(location = 0) out vec4 o_albedo;\nlayout(location = 1) out vec4 o_normal;\n' +
    'layout(location = 2) out vec4 o_emissive;\nlayout(location = 3) out vec4 fragColor;\n' +
    'void main() {\n' +
    '  vec4 albedo = texture(gbuffer_albedoMap, v_uv);\n' +
    '  vec4 normal = texture(gbuffer_normalMap, v_uv);\n' +
    '  vec4 emissive = texture(gbuffer_emissiveMap, v_uv);\n' +
    '  o_albedo = albedo; o_normal = normal; o_emissive = emissive;\n' +
    '  float d = texture(depth_stencil, v_uv).r;\n' +
    '  vec4 world = qz_matViewProjInv * vec4(v_ndc, d * 2.0 - 1.0, 1.0);\n' +
    '  vec3 p = world.xyz / world.w;\n' +
    '  vec3 n = normalize(normal.xyz);\n' +
    '  vec3 lit = vec3(' + SCENE.ambient + ');\n' +
    '  lit += qz_mainLitColor.rgb * max(dot(n, -qz_mainLitDir.xyz), 0.0);\n' +
    '  int count = int(qz_lightDir[0].w);\n' +
    '  for (int i = 0; i < 10; ++i) {\n' +
    '    if (i >= count) break;\n' +
    '    vec3 l = qz_lightPos[i].xyz - p;\n' +
    '    float att = clamp(1.0 - length(l) / qz_lightSizeRangeAngle[i].y, 0.0, 1.0);\n' +
    '    lit += qz_lightColor[i].rgb * att * max(dot(n, normalize(l)), 0.0);\n' +
    '  }\n' +
    '  fragColor = vec4(albedo.rgb * lit + emissive.rgb, 1.0);\n' +
    '}\n';
var BLOOM_BLOCK = 'layout(std140) uniform BloomUBO { highp vec4 bloomParams; };\n';
function bloomFS(body, combine) {
    return 'precision highp float;\n' + BLOOM_BLOCK + 'uniform sampler2D inputTexture;\n' +
        (combine ? 'uniform sampler2D bloomTexture;\n' : '') +
        'in vec2 v_uv;\nin vec2 v_ndc;\nout vec4 fragColor;\nvoid main() {\n' + body + '}\n';
}
// Prefilter keeps what is above the threshold; the scaling passes take one linear tap; combine adds the bloom.
var PREFILTER_FS = bloomFS('  vec3 c = texture(inputTexture, v_uv).rgb;\n' +
                           '  fragColor = vec4(max(c - vec3(bloomParams.z), vec3(0.0)), 1.0);\n');
var SCALE_FS = bloomFS('  fragColor = vec4(texture(inputTexture, v_uv).rgb, 1.0);\n');
// The lit colour is read at the camera's place in it (v_uv); the bloom chain's own textures cover the camera's
// area whole, so the combine pass reads the last of them across the screen.
var COMBINE_FS = bloomFS('  vec3 bloom = texture(bloomTexture, v_ndc * 0.5 + 0.5).rgb;\n' +
                         '  fragColor = vec4(texture(inputTexture, v_uv).rgb + bloom * bloomParams.w, 1.0);\n', true);
var POST_FS = 'precision highp float;\nuniform sampler2D outputResultMap;\nin vec2 v_uv;\nin vec2 v_ndc;\nout vec4 fragColor;\n' +
    'void main() { fragColor = vec4(texture(outputResultMap, v_uv).rgb, 1.0); }\n';

var QUAD_ATTRIBUTES = [{ name: 'a_position', format: 21 }, { name: 'a_texCoord', format: 21 }];
var nextHash = 44001;
function quadProgram(name, fs, blocks, samplers, builtinGlobals, builtinLocals) {
    return { name: name, hash: nextHash++, glsl3: { vert: QUAD_VS, frag: fs }, attributes: QUAD_ATTRIBUTES,
             blocks: blocks, samplerTextures: samplers,
             builtins: { globals: { blocks: (builtinGlobals || []).map(function (n) { return { name: n }; }) },
                         locals: { blocks: (builtinLocals || []).map(function (n) { return { name: n }; }) } } };
}
function sampler(name, binding) { return { name: name, binding: binding, type: SAMPLER2D, count: 1, stageFlags: FRAGMENT }; }
var NO_DEPTH = { depthStencilState: { depthTest: false, depthWrite: false } };
function effectOf(name, shaders, passes) {
    return loadedEffect(name, shaders, [{ name: 'default', passes: passes.map(function (program) {
        return { program: program, depthStencilState: NO_DEPTH.depthStencilState };
    }) }]);
}
effectOf('pipeline/deferred-lighting',
         [quadProgram('deferred-lighting', LIGHTING_FS, [],
                      [sampler('gbuffer_albedoMap', 0), sampler('gbuffer_normalMap', 1), sampler('gbuffer_emissiveMap', 2),
                       sampler('depth_stencil', 3)], ['QZCamera'], ['QZForwardLight'])],
         ['deferred-lighting']);
var BLOOM_UBO = [{ name: 'BloomUBO', binding: 0, stageFlags: FRAGMENT, members: [{ name: 'bloomParams', type: FLOAT4, count: 1 }] }];
effectOf('pipeline/bloom',
         [quadProgram('bloom-prefilter', PREFILTER_FS, BLOOM_UBO, [sampler('inputTexture', 1)]),
          quadProgram('bloom-scale', SCALE_FS, BLOOM_UBO, [sampler('inputTexture', 1)]),
          quadProgram('bloom-combine', COMBINE_FS, BLOOM_UBO, [sampler('inputTexture', 1), sampler('bloomTexture', 2)])],
         // prefilter, downsample, upsample, combine, and the passes of levels 1 to 5 beyond them
         ['bloom-prefilter', 'bloom-scale', 'bloom-scale', 'bloom-combine', 'bloom-scale', 'bloom-scale', 'bloom-scale',
          'bloom-scale']);
effectOf('pipeline/post-process', [quadProgram('post-process', POST_FS, [], [sampler('outputResultMap', 0)])],
         ['post-process']);

// ---- the pipeline -------------------------------------------------------------------------------------------------
if (!FORWARD) {
    var pipeline = new nr.DeferredPipeline();
    check('the script\'s pipeline is the instance', nr.RenderPipeline.getInstance() === pipeline);
    checkEq('initialize with an empty record', pipeline.initialize({}), true);
    checkEq('it made the shadow and main flows', pipeline._flows.map(function (f) { return f._name; }).join(),
            'ShadowFlow,MainFlow');
    var mainFlow = pipeline._flows[1];
    check('the main flow is a MainFlow', mainFlow instanceof nr.MainFlow && mainFlow instanceof nr.RenderFlow);
    checkEq('with its four stages in order', mainFlow._stages.map(function (s) { return s._name + ':' + s._priority; }).join(),
            'GbufferStage:10,LightingStage:15,BloomStage:19,PostProcessStage:20');
    var bloomStage = pipeline.getRenderstageByName('BloomStage');
    check('the bloom stage is a BloomStage', bloomStage instanceof nr.BloomStage && bloomStage instanceof nr.RenderStage);
    checkEq('its defaults', [bloomStage.threshold, bloomStage.intensity, bloomStage.iterations].join(),
            '1,0.800000011920929,2');
    checkEq('before a render it has no buffers', bloomStage.getDownsampleUBO().length + ':' +
            bloomStage.getDownsampleUBO().every(function (b) { return b === null; }) + ':' + bloomStage.getSampler(), '6:true:null');
    bloomStage.iterations = 0;
    checkEq('iterations 0 reads as 1', bloomStage.iterations, 1);
    bloomStage.iterations = 9;
    checkEq('iterations 9 reads as 6', bloomStage.iterations, 6);
    bloomStage.iterations = 2;
    checkEq('the G-buffer stage\'s record', nr.GbufferStage.getInitializeInfo().name + ':' +
            nr.GbufferStage.getInitializeInfo().renderQueues.length, 'GbufferStage:2');
    checkEq('the main flow\'s record', nr.MainFlow.getInitializeInfo().name, 'MainFlow');
    var elem = new nr.RenderElem();
    elem.passIndex = 3;
    checkEq('a render element keeps its indices', elem.passIndex + ':' + elem.modelIndex, '3:0');

    checkEq('the root installs it', root.setRenderPipeline(pipeline), true);
    checkEq('it is the deferred pipeline type', pipeline.macros ? pipeline.macros.QZ_PIPELINE_TYPE : 1, 1);
    check('it renders with the deferred pipeline', root.useDeferredPipeline === true);
    checkEq('the pipeline fills no light list of its own', pipeline.getLightsUBO() + ':' + pipeline.getValidLights().length,
            'null:0');
} else {
    var forward = new nr.ForwardPipeline();
    checkEq('the forward pipeline initialises', forward.initialize({}), true);
    checkEq('the forward pipeline installs', root.setRenderPipeline(forward), true);
}

// ---- the scene ----------------------------------------------------------------------------------------------------
stubNodeListeners();
var LIT_VS = 'precision highp float;\n' + CAMERA_BLOCK +
    'layout(std140) uniform QZLocal { highp mat4 qz_matWorld; highp mat4 qz_matWorldIT; };\n' +
    'in vec3 a_position;\nin vec3 a_normal;\nout vec3 v_normal;\n' +
    'void main() {\n  v_normal = mat3(qz_matWorld) * a_normal;\n' +
    '  gl_Position = qz_matViewProj * qz_matWorld * vec4(a_position, 1.0);\n}\n';
function vec3Text(v) { return 'vec3(' + v.map(function (x) { return x.toFixed(6); }).join(', ') + ')'; }
function gbufferFS(albedo, emissive) {
    return 'precision highp float;\nin vec3 v_normal;\nlayout(location = 0) out vec4 o_albedo;\n' +
        'layout(location = 1) out vec4 o_normal;\nlayout(location = 2) out vec4 o_emissive;\n' +
        'void main() {\n  o_albedo = vec4(' + vec3Text(albedo) + ', 1.0);\n  o_normal = vec4(normalize(v_normal), 1.0);\n' +
        '  o_emissive = vec4(' + vec3Text(emissive) + ', 1.0);\n}\n';
}
// A material of one opaque pass drawing the lit vertex shader with the fragment shader `frag`.
function litMaterial(name, frag) {
    return materialOf(loadedEffect(name, [{ name: name, hash: nextHash++, glsl3: { vert: LIT_VS, frag: frag },
        attributes: [{ name: 'a_position', format: RGB32F }, { name: 'a_normal', format: RGB32F }],
        builtins: { globals: { blocks: [{ name: 'QZCamera' }] }, locals: { blocks: [{ name: 'QZLocal' }] } } }],
        [{ name: 'opaque', passes: [{ program: name }] }]));
}
function surface(name, albedo, emissive) { return litMaterial(name, gbufferFS(albedo, emissive)); }
function planeMesh(s) {
    return jsb.MeshUtils.createMesh({ positions: [-s, 0, -s, -s, 0, s, s, 0, s, s, 0, -s],
                                      normals: [0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0], indices: [0, 1, 2, 0, 2, 3] });
}
var DOWN = [-Math.sin(Math.PI / 4), 0, 0, Math.cos(Math.PI / 4)]; // turns the forward axis -z to -y
var scene = root.createScene({ name: 'deferred' });
function model(mesh, mat, at, half, into, tilt) {
    var node = new jsb.Node('model');
    node.setWorldPosition(at[0], at[1], at[2]);
    if (tilt) node.setWorldRotation(0, 0, Math.sin(tilt / 2), Math.cos(tilt / 2)); // about z
    var made = new jsb.Model();
    made.node = node;
    made.transform = node;
    made.initSubModel(0, mesh.renderingSubMeshes[0], mat);
    made.createBoundingShape({ x: -half, y: -0.01, z: -half }, { x: half, y: 0.01, z: half });
    made.enabled = true;
    (into || scene).addModel(made);
    return made;
}
model(planeMesh(4), surface('deferred-plane', SCENE.albedo, [0, 0, 0]), [0, 0, 0], 4);
model(planeMesh(SCENE.patch.half), surface('deferred-patch', [0, 0, 0], SCENE.patch.emissive), SCENE.patch.at,
      SCENE.patch.half);
SCENE.lights.forEach(function (l, i) {
    var light = new jsb.PointLight();
    light.initialize();
    var node = new jsb.Node('bulb' + i);
    node.setWorldPosition(l.at[0], l.at[1], l.at[2]);
    light.node = node;
    light.range = l.range;
    light.color = { x: l.colour[0], y: l.colour[1], z: l.colour[2] };
    scene.addPointLight(light);
});

var off = root.createWindow({ title: 'off', width: SIZE, height: SIZE,
                              renderPassInfo: { colorAttachments: [{ format: RGBA8 }],
                                                depthStencilAttachment: { format: DEPTH_STENCIL } } });
// ---- the scene under the main light alone ---------------------------------------------------------------------------
// Forward, the quads' one pass lights them; deferred, their G-buffer pass leaves that to the lighting effect.
function forwardFS(albedo) {
    return 'precision highp float;\n' + CAMERA_BLOCK + 'in vec3 v_normal;\nout vec4 fragColor;\n' +
        'void main() {\n  vec3 n = normalize(v_normal);\n' +
        '  vec3 lit = vec3(' + MAIN_LIT.ambient + ') + qz_mainLitColor.rgb * max(dot(n, -qz_mainLitDir.xyz), 0.0);\n' +
        '  fragColor = vec4(' + vec3Text(albedo) + ' * lit, 1.0);\n}\n';
}
function mainLitSurface(name, albedo) {
    return FORWARD ? litMaterial(name, forwardFS(albedo)) : surface(name, albedo, [0, 0, 0]);
}
var mainLitScene = root.createScene({ name: 'main-light' });
model(planeMesh(4), mainLitSurface('main-lit-plane', MAIN_LIT.albedo), [0, 0, 0], 4, mainLitScene);
MAIN_LIT.quads.forEach(function (q, i) {
    model(planeMesh(q.half), mainLitSurface('main-lit-quad' + i, q.albedo), q.at, q.half, mainLitScene, q.tilt);
});
var sun = new jsb.DirectionalLight();
sun.direction = { x: MAIN_LIT.light.direction[0], y: MAIN_LIT.light.direction[1], z: MAIN_LIT.light.direction[2] };
sun.color = { x: MAIN_LIT.light.colour[0], y: MAIN_LIT.light.colour[1], z: MAIN_LIT.light.colour[2] };
mainLitScene.addDirectionalLight(sun);
mainLitScene.setMainLight(sun);

// ---- frames -------------------------------------------------------------------------------------------------------
var colour = off.framebuffer.colorTextures[0];
function frame(n) {
    root.frameMove(0.016, n);
    return readBack(colour);
}
function save(name, pixels) {
    var path = fu.getWritablePath() + 'deferred-scene-' + name + '.rgba';
    checkEq('the ' + name + ' frame is saved', fu.writeDataToFile(pixels, path), true);
    console.log('SAVED ' + name + ' ' + path);
}
var CLEAR_COLOUR = { x: SCENE.clear[0], y: SCENE.clear[1], z: SCENE.clear[2], w: 1 };
var cameraNode = new jsb.Node('camera');
cameraNode.setWorldPosition(0, 10, 0);
cameraNode.setWorldRotation(DOWN[0], DOWN[1], DOWN[2], DOWN[3]);
// Two frames of the main light's scene on the off-screen window, from frame number `first`.
function mainLitFrames(first) {
    var mainCamera = clearingCamera(root, 'a camera on the main light\'s scene',
                                    { name: 'main-light', node: cameraNode, projection: 0, priority: 0, window: off },
                                    mainLitScene, CLEAR_COLOUR, SCENE.orthoHeight);
    frame(first);
    save('main-light', frame(first + 1));
    mainLitScene.removeCamera(mainCamera);
}

if (FORWARD) {
    mainLitFrames(1);
    finish();
} else {
    var camera = clearingCamera(root, 'the camera initialises',
                                { name: 'deferred', node: cameraNode, projection: 0, priority: 0, window: off }, scene,
                                CLEAR_COLOUR, SCENE.orthoHeight);

    frame(1);
    var plain = frame(2);
    save('plain', plain);
    check('before bloom runs its stage has no buffers', bloomStage.getPrefilterUBO() === null);
    pipeline.bloomEnabled = true;
    frame(3);
    var bloomed = frame(4);
    save('bloom', bloomed);
    check('bloom made its buffers and sampler', bloomStage.getPrefilterUBO() !== null && bloomStage.getCombineUBO() !== null &&
          bloomStage.getDownsampleUBO().every(function (b) { return b !== null; }) && bloomStage.getSampler() !== null);
    checkEq('and stays on', pipeline.bloomEnabled, true);

    // The main light's scene alone, without bloom.
    scene.removeCamera(camera);
    pipeline.bloomEnabled = false;
    mainLitFrames(5);
    scene.addCamera(camera);

    // ---- onto the game window -------------------------------------------------------------------------------------
    var gameWindow = gameWindowOrFinish();
    if (gameWindow) {
        var width = gameWindow.width, height = gameWindow.height;
        var onScreen = root.mainWindow;
        // The window's camera alone from here: the pipeline's targets follow the largest window.
        scene.removeCamera(camera);
        pipeline.bloomEnabled = WINDOW_BLOOM;
        clearingCamera(root, 'a camera on the window',
                       { name: 'screen', node: cameraNode, projection: 0, priority: 1, window: onScreen }, scene,
                       CLEAR_COLOUR, SCENE.orthoHeight);
        console.log('WINDOW ' + width + 'x' + height + ' bloom ' + (WINDOW_BLOOM ? 'on' : 'off'));
        var frames = 6;
        window.gameTick = function () {
            root.frameMove(0.016, ++frames);
            if (frames === 9) console.log('STEP presented');
            if (frames === 3000) finish();
        };
    }
}
