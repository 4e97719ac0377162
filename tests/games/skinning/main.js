// Deforming models built from script and drawn by the forward pipeline the script made, each frame saved for the
// native test, which computes the images itself. An orthographic camera at z = 5 looks down -z at a 64 x 64
// off-screen window cleared to (0.25, 0.5, 0.75).
// - A bar of two quads, x in [-0.15, 0.15]: the lower one (y in [-1, 0]) follows joint 0, the upper one (y in
//   [0, 1]) joint 1, which sits at the origin and is turned 45 degrees about z. Drawn once by a skinned model of
//   the two-joint skeleton (uniform mode) and once by one whose skeleton has one joint more than the joint
//   uniform capacity (the real-time joint texture); both images must be the same.
// - The primitive box turned to show three faces, coloured by its face normals, with one morph target that lifts
//   every vertex of its top (y = 0.5) by 1, at weight 0.5.
// - The same three models casting their shadows, deformed as they are drawn, onto a plane behind them.
// The script also checks the three model classes and the morph classes as the scripts see them.
require('check.js');
require('scene-game.js');

var RGBA8 = 35, DEPTH_STENCIL = 55, RGB32F = 32, RGBA32F = 44, R32F = 14;
var BOX_ROTATION = unit([0.25, 0.4, 0.05, 0.88]);

var pipeline = new nr.ForwardPipeline();
checkEq('initialize with an empty record', pipeline.initialize({}), true);
checkEq('the root installs it', root.setRenderPipeline(pipeline), true);
var capacityText = /#define QZ_JOINT_UNIFORM_CAPACITY (\d+)/.exec(pipeline.constantMacros);
var CAPACITY = capacityText ? Number(capacityText[1]) : 0;
console.log('CAPACITY ' + CAPACITY);
check('the device holds joints in uniforms', CAPACITY > 2, CAPACITY);

// ---- the classes ----------------------------------------------------------------------------------------------
checkEq('a morph model is a plain kind', new jsb.MorphModel().type, 0);
checkEq('a skinning model is kind 1', new jsb.SkinningModel().type, 1);
var probeBaked = new jsb.BakedSkinningModel();
checkEq('a baked-skinning model is kind 2', probeBaked.type, 2);
checkEq('and not implemented in script', probeBaked.isModelImplementedInJS(), false);
check('the baked model inherits from the morph model, not the skinning model',
      probeBaked instanceof jsb.MorphModel && probeBaked instanceof jsb.Model && !(probeBaked instanceof jsb.SkinningModel));
check('the skinning model too', Object.getPrototypeOf(jsb.SkinningModel.prototype) === jsb.MorphModel.prototype &&
      Object.getPrototypeOf(jsb.MorphModel.prototype) === jsb.Model.prototype);
check('a standard morph rendering answers createInstance',
      Object.getPrototypeOf(jsb.StdMorphRendering.prototype) === jsb.MorphRendering.prototype);
checkEq('syncDataForJS without a model bound releases the model bounds',
        (function () { probeBaked.createBoundingShape({ x: 0, y: 0, z: 0 }, { x: 1, y: 1, z: 1 });
                       probeBaked.syncDataForJS([], undefined, 0, 0, 0, 0, null, new Float32Array(4));
                       return probeBaked.modelBounds; })(), null);
checkEq('updateModelBounds with undefined succeeds', probeBaked.updateModelBounds(undefined), undefined);

// ---- effects ----------------------------------------------------------------------------------------------------
// The main light's orthographic depth in 0..1.
var LIGHT_DEPTH = 'highp float lightDepth(vec4 world) {\n' +
    '  vec4 c = qz_matLightViewProj * world;\n' +
    '  return c.z / c.w * 0.5 + 0.5;\n' +
    '}\n';
// What a vertex shader declares and ends with: the camera's view for the base pass, the light's depth for the
// "shadow-caster" pass.
function vertexHead(caster) {
    return 'precision highp float;\n' + LOCAL_BLOCK +
        (caster ? SHADOW_BLOCK + LIGHT_DEPTH + 'out float v_depth;\n' : CAMERA_BLOCK);
}
function vertexTail(caster, position) {
    return caster
        ? '  vec4 w = qz_matWorld * ' + position + ';\n  v_depth = lightDepth(w);\n  gl_Position = qz_matLightViewProj * w;\n}\n'
        : '  gl_Position = qz_matViewProj * qz_matWorld * ' + position + ';\n}\n';
}
var CASTER_FS = 'precision highp float;\nin float v_depth;\nout vec4 fragColor;\n' +
    'void main() { fragColor = vec4(v_depth, 0.0, 0.0, 1.0); }\n';
// A joint is three vectors: the columns of its 3 x 3 part, each followed by one translation component.
function skinVS(caster) { return vertexHead(caster) +
    '#if QZ_USE_REAL_TIME_JOINT_TEXTURE\n' +
    'uniform highp sampler2D qz_realtimeJoint;\n' +
    'vec4 jointVector(int j, int row) { return texelFetch(qz_realtimeJoint, ivec2(j, row), 0); }\n' +
    '#else\n' +
    'layout(std140) uniform QZSkinning { highp vec4 qz_joints[QZ_JOINT_UNIFORM_CAPACITY * 3]; };\n' +
    'vec4 jointVector(int j, int row) { return qz_joints[3 * j + row]; }\n' +
    '#endif\n' +
    'mat4 jointMatrix(int j) {\n' +
    '  vec4 a = jointVector(j, 0); vec4 b = jointVector(j, 1); vec4 c = jointVector(j, 2);\n' +
    '  return mat4(vec4(a.xyz, 0.0), vec4(b.xyz, 0.0), vec4(c.xyz, 0.0), vec4(a.w, b.w, c.w, 1.0));\n' +
    '}\n' +
    'in vec3 a_position;\nin vec4 a_joints;\nin vec4 a_weights;\n' +
    'void main() {\n' +
    '  vec4 p = vec4(a_position, 1.0);\n' +
    '#if QZ_USE_SKINNING\n' +
    '  mat4 skin = a_weights.x * jointMatrix(int(a_joints.x)) + a_weights.y * jointMatrix(int(a_joints.y)) +\n' +
    '              a_weights.z * jointMatrix(int(a_joints.z)) + a_weights.w * jointMatrix(int(a_joints.w));\n' +
    '  p = skin * p;\n' +
    '#endif\n' + vertexTail(caster, 'p');
}
var SKIN_FS = 'precision highp float;\nout vec4 fragColor;\nvoid main() { fragColor = vec4(0.9, 0.4, 0.1, 1.0); }\n';
// The displacements of target t at vertex v are element t x V + v of the position texture.
function morphVS(caster) { return vertexHead(caster) +
    '#if QZ_USE_MORPH\n' +
    'layout(std140) uniform QZMorph { highp vec4 qz_displacementWeights[15]; highp vec4 qz_displacementTextureInfo; };\n' +
    'uniform highp sampler2D qz_PositionDisplacements;\n' +
    'in float a_vertexId;\n' +
    '#endif\n' +
    'in vec3 a_position;\n' + (caster ? '' : 'in vec3 a_normal;\nout vec3 v_normal;\n') +
    'void main() {\n' +
    '  vec3 p = a_position;\n' +
    '#if QZ_USE_MORPH && QZ_MORPH_TARGET_HAS_POSITION\n' +
    '  int width = int(qz_displacementTextureInfo.x);\n' +
    '  int vertices = int(qz_displacementTextureInfo.z);\n' +
    '  for (int t = 0; t < QZ_MORPH_TARGET_COUNT; ++t) {\n' +
    '    int element = t * vertices + int(a_vertexId);\n' +
    '    vec3 d = texelFetch(qz_PositionDisplacements, ivec2(element % width, element / width), 0).xyz;\n' +
    '    p += qz_displacementWeights[t / 4][t % 4] * d;\n' +
    '  }\n' +
    '#endif\n' +
    (caster ? '' : '  v_normal = mat3(qz_matWorld) * a_normal;\n') + vertexTail(caster, 'vec4(p, 1.0)');
}
var MORPH_FS = 'precision highp float;\nin vec3 v_normal;\nout vec4 fragColor;\n' +
    'void main() { fragColor = vec4(normalize(v_normal) * 0.5 + 0.5, 1.0); }\n';

// A material of the base pass and, for the shadow frames, a "shadow-caster" pass of the same deformation.
function effectOf(name, hash, vs, fs, attributes, blocks, samplers, defines) {
    function shader(suffix, globals, vert, frag, used) {
        return { name: name + suffix, hash: hash + (suffix ? 1 : 0), glsl3: { vert: vert, frag: frag },
                 attributes: attributes.filter(function (a) { return used.indexOf(a.name) < 0; }), defines: defines,
                 builtins: { globals: { blocks: globals.map(function (b) { return { name: b }; }) },
                             locals: { blocks: blocks.map(function (b) { return { name: b }; }),
                                       samplerTextures: samplers.map(function (s) { return { name: s }; }) } } };
    }
    var material = materialOf(loadedEffect(name, [shader('', ['QZCamera'], vs(false), fs, []),
                                                  shader('-caster', ['QZShadow'], vs(true), CASTER_FS, ['a_normal'])],
        [{ name: 'opaque', passes: [{ program: name }, { program: name + '-caster', phase: 'shadow-caster' }] }]));
    checkEq(name + ' has a base and a caster pass', material.getPasses().length, 2);
    return material;
}
function flag(name) { return { name: name, type: 'boolean' }; }
var skinMaterial = effectOf('skinned-bar', 27101, skinVS, SKIN_FS,
    [{ name: 'a_position', format: RGB32F }, { name: 'a_joints', format: RGBA32F }, { name: 'a_weights', format: RGBA32F }],
    ['QZLocal', 'QZSkinning'], ['qz_realtimeJoint'],
    [flag('QZ_USE_SKINNING'), flag('QZ_USE_REAL_TIME_JOINT_TEXTURE')]);
var morphMaterial = effectOf('morphed-box', 27103, morphVS, MORPH_FS,
    [{ name: 'a_position', format: RGB32F }, { name: 'a_normal', format: RGB32F }, { name: 'a_vertexId', format: R32F }],
    ['QZLocal', 'QZMorph'], ['qz_PositionDisplacements'],
    [flag('QZ_USE_MORPH'), flag('QZ_MORPH_TARGET_HAS_POSITION'),
     { name: 'QZ_MORPH_TARGET_COUNT', type: 'number', range: [0, 60] }]);

// ---- the scene ----------------------------------------------------------------------------------------------------
stubNodeListeners();
var scene = activate(new jsb.Scene('skinning'));
scene._load();
var renderScene = scene.getRenderScene();
var off = root.createWindow({ title: 'off', width: SIZE, height: SIZE,
                              renderPassInfo: { colorAttachments: [{ format: RGBA8 }],
                                                depthStencilAttachment: { format: DEPTH_STENCIL } } });
var cameraNode = new jsb.Node('camera');
cameraNode.setWorldPosition(0, 0, 5);
var camera = root.createCamera();
checkEq('the camera initialises on the window', camera.initialize({ name: 'skinning', node: cameraNode, projection: 0,
                                                                      priority: 0, window: off }), true);
camera.orthoHeight = 1.25;
camera.attachToScene(renderScene);
renderScene.addCamera(camera);
camera.clearFlag = 7;
camera.clearColor = { x: 0.25, y: 0.5, z: 0.75, w: 1 };

// ---- the bar ------------------------------------------------------------------------------------------------------
var W = 0.15;
var quad = function (y0, y1) { return [-W, y0, 0, W, y0, 0, W, y1, 0, -W, y1, 0]; };
var barGeometry = {
    positions: quad(-1, 0).concat(quad(0, 1)),
    indices: [0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7],
    customAttributes: [
        { attr: { name: 'a_joints', format: RGBA32F }, values: [].concat.apply([], [0, 0, 0, 0, 1, 1, 1, 1].map(function (j) { return [j, 0, 0, 0]; })) },
        { attr: { name: 'a_weights', format: RGBA32F }, values: [].concat.apply([], [0, 1, 2, 3, 4, 5, 6, 7].map(function () { return [1, 0, 0, 0]; })) },
    ],
};
var barMesh = jsb.MeshUtils.createMesh(barGeometry);
check('the bar is a mesh of one sub-mesh', barMesh instanceof jsb.Mesh && barMesh.renderingSubMeshes.length === 1);

function translation(x, y, z) {
    var m = new Float32Array(16);
    m[0] = m[5] = m[10] = m[15] = 1;
    m[12] = x; m[13] = y; m[14] = z;
    return m;
}
// Joint 0 at (0, -1, 0), joint 1 one unit above it at the origin; `extra` joints more that no vertex follows.
function barSkeleton(extra) {
    var skeleton = new jsb.Skeleton();
    var joints = ['j0', 'j0/j1'];
    var bindposes = [translation(0, 1, 0), translation(0, 0, 0)];
    for (var i = 0; i < extra; ++i) {
        joints.push('j0/unused' + i);
        bindposes.push(translation(0, 0, 0));
    }
    skeleton.joints = joints;
    skeleton._setBindposes(bindposes);
    return skeleton;
}
var HALF = Math.PI / 8; // half of 45 degrees
function barRig(name) {
    var rigRoot = new jsb.Node(name);
    var j0 = new jsb.Node('j0');
    j0.setPositionInternal(0, -1, 0, true);
    j0.setParent(rigRoot);
    var j1 = new jsb.Node('j1');
    j1.setPositionInternal(0, 1, 0, true);
    j1.setRotationInternal(0, 0, Math.sin(HALF), Math.cos(HALF), true);
    j1.setParent(j0);
    return rigRoot;
}
function skinnedBar(name, extra) {
    var rigRoot = barRig(name);
    var skeleton = barSkeleton(extra);
    var model = new jsb.SkinningModel();
    model.node = rigRoot;
    model.bindSkeleton(skeleton, rigRoot, barMesh);
    model.initSubModel(0, barMesh.renderingSubMeshes[0], skinMaterial);
    model.enabled = true;
    return { model: model, skeleton: skeleton, root: rigRoot };
}
var uniformBar = skinnedBar('uniform-bar', 0);
var textureBar = skinnedBar('texture-bar', CAPACITY - 1); // two joints plus CAPACITY - 1: one past the capacity
checkEq('the texture bar\'s skeleton has one joint more than the capacity', textureBar.skeleton.joints.length,
        CAPACITY + 1);
checkEq('a skinning model binds its transform node to the skinning root', uniformBar.model.transform, uniformBar.root);
check('the uniform bar patches name uniform mode', uniformBar.model.getMacroPatches(0).some(function (p) {
    return p.name === 'QZ_USE_REAL_TIME_JOINT_TEXTURE' && p.value === false; }));
check('the texture bar patches name texture mode', textureBar.model.getMacroPatches(0).some(function (p) {
    return p.name === 'QZ_USE_REAL_TIME_JOINT_TEXTURE' && p.value === true; }));

// ---- the morphed box ----------------------------------------------------------------------------------------------
var box = JSON.parse(fu.getStringFromFile('box.json'));
var boxMesh = jsb.MeshUtils.createMesh(box);
var vertexCount = box.positions.length / 3;
// The mesh's data with one displacement per vertex appended: (0, 1, 0) for the top's vertices, 0 elsewhere.
(function () {
    var structure = boxMesh.getStruct();
    var data = boxMesh.data;
    var bytes = new Uint8Array(data.byteLength + vertexCount * 12);
    bytes.set(data);
    var displacements = new Float32Array(bytes.buffer, data.byteLength, vertexCount * 3);
    for (var v = 0; v < vertexCount; ++v) displacements[3 * v + 1] = box.positions[3 * v + 1] > 0 ? 1 : 0;
    var info = new jsb.Mesh.ICreateInfo();
    info.struct = {
        vertexBundles: structure.vertexBundles, primitives: structure.primitives,
        minPosition: structure.minPosition, maxPosition: structure.maxPosition,
        morph: { subMeshMorphs: [{ attributes: ['a_position'],
                                   targets: [{ displacements: [{ offset: data.byteLength, length: vertexCount * 12,
                                                                 count: vertexCount * 3, stride: 12 }] }] }] },
    };
    info.data = bytes;
    boxMesh.reset(info);
    boxMesh.initialize();
})();
var rendering = boxMesh.morphRendering;
check('initialising a mesh with morph data made its morph rendering', rendering instanceof jsb.StdMorphRendering);
var instance = rendering.createInstance();
check('its instance is a MorphRenderingInstance', instance instanceof jsb.MorphRenderingInstance);
checkEq('one target blends on the GPU', instance.requiredPatches(0).map(function (p) { return p.name; }).join(),
        'QZ_USE_MORPH,QZ_MORPH_TARGET_COUNT,QZ_MORPH_TARGET_HAS_POSITION,QZ_MORPH_TARGET_USE_TEXTURE');
checkEq('a sub-mesh the mesh does not have needs nothing', instance.requiredPatches(3).length, 0);
var boxNode = new jsb.Node('box');
boxNode.setWorldRotation(BOX_ROTATION[0], BOX_ROTATION[1], BOX_ROTATION[2], BOX_ROTATION[3]);
var morphed = new jsb.MorphModel();
morphed.node = boxNode;
morphed.transform = boxNode;
morphed.setMorphRendering(instance);
morphed.initSubModel(0, boxMesh.renderingSubMeshes[0], morphMaterial);
instance.setWeights(0, [0.5]);
instance.setWeights(5, [1]); // past the sub-meshes: nothing
morphed.enabled = true;

// ---- frames -------------------------------------------------------------------------------------------------------
var colour = off.framebuffer.colorTextures[0];
var stamp = 0;
function frameOf(model) {
    renderScene.addModel(model);
    root.frameMove(0.016, ++stamp);
    root.frameMove(0.016, ++stamp);
    var pixels = readBack(colour);
    renderScene.removeModel(model);
    return pixels;
}
function save(name, pixels) {
    var path = fu.getWritablePath() + name + '.rgba';
    checkEq('the ' + name + ' frame is saved', fu.writeDataToFile(pixels, path), true);
    console.log('SAVED ' + name + ' ' + path);
}
var uniformFrame = frameOf(uniformBar.model);
var textureFrame = frameOf(textureBar.model);
var boxFrame = frameOf(morphed);
var differing = 0;
for (var i = 0; i < uniformFrame.length; ++i) if (uniformFrame[i] !== textureFrame[i]) ++differing;
checkEq('both skinning modes draw the same image', differing, 0);
save('bar-uniform', uniformFrame);
save('bar-texture', textureFrame);
save('box-morph', boxFrame);

// ---- shadows ------------------------------------------------------------------------------------------------------
// The bars and the box again, over a plane at z = SHADOW.planeZ facing the camera, under a main light shining along
// SHADOW.light whose shadow map covers a fixed area: the map takes the models' "shadow-caster" passes, so the plane
// darkens where the bent bar and the lifted box hide it (unlit: 0.3 of the albedo; lit: plus 0.7 times the cosine).
var SHADOW = { planeZ: -2, light: [0.3, 0, -1], plane: [0.9, 0.9, 0.9] };
console.log('SHADOW ' + JSON.stringify(SHADOW));
var shadowsInfo = new jsb.ShadowsInfo();
shadowsInfo.enabled = true;
shadowsInfo.type = 1; // shadow maps
shadowsInfo.shadowMapSize = 2048;
shadowsInfo.activate(pipeline.pipelineSceneData.shadows);
checkEq('shadow maps are on', pipeline.pipelineSceneData.shadows.type, 1);
var PLANE_FS = 'precision highp float;\n' + CAMERA_BLOCK + SHADOW_BLOCK + LIGHT_DEPTH +
    'uniform highp sampler2D qz_shadowMap;\nin vec3 v_world;\nin vec3 v_normal;\nout vec4 fragColor;\n' +
    'void main() {\n' +
    '  vec4 c = qz_matLightViewProj * vec4(v_world, 1.0);\n' +
    '  float hidden = lightDepth(vec4(v_world, 1.0)) - 0.002 > texture(qz_shadowMap, c.xy / c.w * 0.5 + 0.5).r ? 1.0 : 0.0;\n' +
    '  float lit = 0.3 + 0.7 * max(dot(normalize(v_normal), -qz_mainLitDir.xyz), 0.0) * (1.0 - hidden);\n' +
    '  fragColor = vec4(vec3(' + SHADOW.plane.join(', ') + ') * lit, 1.0);\n' +
    '}\n';
var PLANE_VS = 'precision highp float;\n' + CAMERA_BLOCK + LOCAL_BLOCK +
    'in vec3 a_position;\nin vec3 a_normal;\nout vec3 v_world;\nout vec3 v_normal;\n' +
    'void main() {\n' +
    '  vec4 w = qz_matWorld * vec4(a_position, 1.0);\n' +
    '  v_world = w.xyz;\n  v_normal = mat3(qz_matWorld) * a_normal;\n  gl_Position = qz_matViewProj * w;\n' +
    '}\n';
var planeMaterial = materialOf(loadedEffect('shadow-plane', [{
    name: 'shadow-plane', hash: 27105, glsl3: { vert: PLANE_VS, frag: PLANE_FS },
    attributes: [{ name: 'a_position', format: RGB32F }, { name: 'a_normal', format: RGB32F }],
    builtins: { globals: { blocks: [{ name: 'QZCamera' }, { name: 'QZShadow' }],
                           samplerTextures: [{ name: 'qz_shadowMap' }] },
                locals: { blocks: [{ name: 'QZLocal' }] } } }],
    [{ name: 'opaque', passes: [{ program: 'shadow-plane' }] }]));
var z = SHADOW.planeZ;
var planeMesh = jsb.MeshUtils.createMesh({ positions: [-3, -3, z, 3, -3, z, 3, 3, z, -3, 3, z],
                                           normals: [0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1], indices: [0, 1, 2, 0, 2, 3] });
var planeNode = new jsb.Node('plane');
var planeModel = new jsb.Model();
planeModel.node = planeNode;
planeModel.transform = planeNode;
planeModel.initSubModel(0, planeMesh.renderingSubMeshes[0], planeMaterial);
planeModel.createBoundingShape({ x: -3, y: -3, z: z }, { x: 3, y: 3, z: z });
planeModel.enabled = true;
renderScene.addModel(planeModel);
(function () {
    var dir = unit(SHADOW.light);
    var sun = new jsb.Node('sun');
    sun.setWorldPosition(-dir[0] * 8, -dir[1] * 8, -dir[2] * 8);
    var turn = -Math.asin(dir[0]) / 2; // about y, taking the forward axis -z to the light's direction
    sun.setWorldRotation(0, Math.sin(turn), 0, Math.cos(turn));
    var light = new jsb.DirectionalLight();
    light.initialize();
    light.node = sun;
    light.direction = { x: dir[0], y: dir[1], z: dir[2] };
    castFixedAreaShadows(renderScene, light, 3);
})();
// Casters are culled by their world bounds: the skinned bars' follow their joints, the box's hold its lifted top.
uniformBar.model.createBoundingShape({ x: -1, y: -1, z: -0.1 }, { x: 1, y: 1, z: 0.1 });
textureBar.model.createBoundingShape({ x: -1, y: -1, z: -0.1 }, { x: 1, y: 1, z: 0.1 });
morphed.createBoundingShape({ x: -0.5, y: -0.5, z: -0.5 }, { x: 0.5, y: 1, z: 0.5 });
[uniformBar.model, textureBar.model, morphed].forEach(function (m) { m.castShadow = true; });
var uniformShadow = frameOf(uniformBar.model);
var textureShadow = frameOf(textureBar.model);
var boxShadow = frameOf(morphed);
differing = 0;
for (var k = 0; k < uniformShadow.length; ++k) if (uniformShadow[k] !== textureShadow[k]) ++differing;
checkEq('both skinning modes cast the same shadow', differing, 0);
save('shadow-bar-uniform', uniformShadow);
save('shadow-bar-texture', textureShadow);
save('shadow-box-morph', boxShadow);

// Unbinding leaves the model without joints; destroying the instance keeps the script object.
uniformBar.model.bindSkeleton(uniformBar.skeleton, uniformBar.root, null);
instance.destroy();
check('the instance outlives its destroy', instance instanceof jsb.MorphRenderingInstance);
finish();
