// Skinned and morphed models: two unit squares seen face on, each with its top-right corner moved, the left one by
// a joint of a skeleton that the game poses, the right one by a morph target at half its weight.
// engine.js (copied from game/) holds the set-up.
const engine = requireModule('engine.js');
const { root, pipeline } = engine.start();
engine.followWindowSize(root);
const scene = engine.createScene('models');

// A unit square about the origin in the x-y plane, facing +z; its corners bottom-left, bottom-right, top-right
// and top-left. `extra` adds streams of per-vertex values, e.g. joints and weights.
function square(extra) {
    return jsb.MeshUtils.createMesh(Object.assign({
        positions: [-0.5, -0.5, 0, 0.5, -0.5, 0, 0.5, 0.5, 0, -0.5, 0.5, 0],
        indices: [0, 1, 2, 0, 2, 3],
    }, extra));
}
const flag = (name) => ({ name, type: 'boolean' });
// Both draw in the material's uniform colour.
const FLAT = `out vec4 fragColor;
void main() { fragColor = colour; }`;

// ---- a skinned model ---------------------------------------------------------------------------------------------
// 1. Its effect: each vertex moves by the weighted sum of its joints' matrices. The engine hands the joints over in
// the QZSkinning block (a joint is three vectors: the columns of its 3 x 3 part, each with one translation
// component), or in the texture qz_realtimeJoint when the skeleton has more joints than the block holds
// (QZ_USE_REAL_TIME_JOINT_TEXTURE); it sets QZ_USE_SKINNING for a skinned model.
const skinned = engine.createMaterial(engine.createEffect({
    name: 'skinned-square', blocks: ['QZCamera', 'QZLocal'],
    attributes: { a_position: engine.Format.RGB32F, a_joints: engine.Format.RGBA32F, a_weights: engine.Format.RGBA32F },
    uniforms: { colour: { type: engine.Type.FLOAT4, value: [0.9, 0.4, 0.1, 1] } },
    program: {
        defines: [flag('QZ_USE_SKINNING'), flag('QZ_USE_REAL_TIME_JOINT_TEXTURE')],
        builtins: { globals: { blocks: [{ name: 'QZCamera' }] },
                    locals: { blocks: [{ name: 'QZLocal' }, { name: 'QZSkinning' }],
                              samplerTextures: [{ name: 'qz_realtimeJoint' }] } },
    },
    vert: `#if QZ_USE_REAL_TIME_JOINT_TEXTURE
uniform highp sampler2D qz_realtimeJoint;
vec4 jointVector(int j, int row) { return texelFetch(qz_realtimeJoint, ivec2(j, row), 0); }
#else
layout(std140) uniform QZSkinning { highp vec4 qz_joints[QZ_JOINT_UNIFORM_CAPACITY * 3]; };
vec4 jointVector(int j, int row) { return qz_joints[3 * j + row]; }
#endif
mat4 jointMatrix(int j) {
  vec4 a = jointVector(j, 0);
  vec4 b = jointVector(j, 1);
  vec4 c = jointVector(j, 2);
  return mat4(vec4(a.xyz, 0.0), vec4(b.xyz, 0.0), vec4(c.xyz, 0.0), vec4(a.w, b.w, c.w, 1.0));
}
in vec3 a_position;
in vec4 a_joints;
in vec4 a_weights;
void main() {
  vec4 p = vec4(a_position, 1.0);
#if QZ_USE_SKINNING
  p = (a_weights.x * jointMatrix(int(a_joints.x)) + a_weights.y * jointMatrix(int(a_joints.y)) +
       a_weights.z * jointMatrix(int(a_joints.z)) + a_weights.w * jointMatrix(int(a_joints.w))) * p;
#endif
  gl_Position = qz_matViewProj * qz_matWorld * p;
}`,
    frag: FLAT,
}));

// 2. The mesh: each vertex names up to four joints (indices into the skeleton's list) and their weights. The
// top-right corner follows joint 1 alone, the other three joint 0.
const JOINTS = [0, 1, 2, 3].map((v) => (v === 2 ? [1, 0, 0, 0] : [0, 0, 0, 0]));
const skinnedMesh = square({ customAttributes: [
    { attr: { name: 'a_joints', format: engine.Format.RGBA32F }, values: JOINTS.flat() },
    { attr: { name: 'a_weights', format: engine.Format.RGBA32F }, values: JOINTS.map(() => [1, 0, 0, 0]).flat() },
] });

// 3. The skeleton: its joints' paths below the rig's root node, and for each the inverse of its matrix (relative
// to the rig's root) in the pose the mesh was made in: here both at the rig's origin, the identity.
const IDENTITY = new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]);
const skeleton = new jsb.Skeleton();
skeleton.joints = ['hip', 'hip/hand'];
skeleton._setBindposes([IDENTITY, IDENTITY]);

// 4. The rig: nodes named as the paths say. Moving a joint's node poses the model.
const rig = new jsb.Node('rig');
const RIG_AT = { x: -1.2, y: 0, z: 0 };
rig.setWorldPosition(RIG_AT.x, RIG_AT.y, RIG_AT.z);
const hip = new jsb.Node('hip');
hip.setParent(rig);
const hand = new jsb.Node('hand');
hand.setParent(hip);
const skinnedModel = new jsb.SkinningModel();
skinnedModel.node = rig;
skinnedModel.bindSkeleton(skeleton, rig, skinnedMesh); // the model is placed by the rig's root from here
skinnedModel.initSubModel(0, skinnedMesh.renderingSubMeshes[0], skinned);
skinnedModel.enabled = true;
scene.getRenderScene().addModel(skinnedModel);
const CAPACITY = Number(/#define QZ_JOINT_UNIFORM_CAPACITY (\d+)/.exec(pipeline.constantMacros)[1]);
console.log('a skinned model of 2 joints, ' + CAPACITY + ' fit the uniform block');

// ---- a morphed model ---------------------------------------------------------------------------------------------
// 5. Its effect: each vertex moves by the sum of its targets' displacements times their weights. The engine hands
// the displacements over in the texture qz_PositionDisplacements (target t's of vertex v at element t x V + v) and
// the weights in the QZMorph block, and numbers the vertices in a_vertexId.
const morphed = engine.createMaterial(engine.createEffect({
    name: 'morphed-square', blocks: ['QZCamera', 'QZLocal'],
    attributes: { a_position: engine.Format.RGB32F, a_vertexId: engine.Format.R32F },
    uniforms: { colour: { type: engine.Type.FLOAT4, value: [0.2, 0.6, 0.9, 1] } },
    program: {
        defines: [flag('QZ_USE_MORPH'), flag('QZ_MORPH_TARGET_HAS_POSITION'),
                  { name: 'QZ_MORPH_TARGET_COUNT', type: 'number', range: [0, 60] }],
        builtins: { globals: { blocks: [{ name: 'QZCamera' }] },
                    locals: { blocks: [{ name: 'QZLocal' }, { name: 'QZMorph' }],
                              samplerTextures: [{ name: 'qz_PositionDisplacements' }] } },
    },
    vert: `#if QZ_USE_MORPH
layout(std140) uniform QZMorph { highp vec4 qz_displacementWeights[15]; highp vec4 qz_displacementTextureInfo; };
uniform highp sampler2D qz_PositionDisplacements;
in float a_vertexId;
#endif
in vec3 a_position;
void main() {
  vec3 p = a_position;
#if QZ_USE_MORPH && QZ_MORPH_TARGET_HAS_POSITION
  int width = int(qz_displacementTextureInfo.x);
  int vertices = int(qz_displacementTextureInfo.z);
  for (int t = 0; t < QZ_MORPH_TARGET_COUNT; ++t) {
    int element = t * vertices + int(a_vertexId);
    vec3 d = texelFetch(qz_PositionDisplacements, ivec2(element % width, element / width), 0).xyz;
    p += qz_displacementWeights[t / 4][t % 4] * d;
  }
#endif
  gl_Position = qz_matViewProj * qz_matWorld * vec4(p, 1.0);
}`,
    frag: FLAT,
}));

// 6. The mesh again, with one morph target: its displacements (x, y, z a vertex, 4 floats each a number) after the
// mesh's own data, named in the mesh's structure. The target moves the top-right corner by (0.6, 0.4, 0).
const morphedMesh = square({});
const DELTAS = [0, 0, 0, 0, 0, 0, 0.6, 0.4, 0, 0, 0, 0];
const own = morphedMesh.data;
const bytes = new Uint8Array(own.byteLength + DELTAS.length * 4);
bytes.set(own);
new Float32Array(bytes.buffer, own.byteLength, DELTAS.length).set(DELTAS);
const structure = morphedMesh.getStruct();
const info = new jsb.Mesh.ICreateInfo();
info.struct = {
    vertexBundles: structure.vertexBundles, primitives: structure.primitives,
    minPosition: structure.minPosition, maxPosition: structure.maxPosition,
    morph: { subMeshMorphs: [{ attributes: ['a_position'], targets: [{ displacements: [
        { offset: own.byteLength, length: DELTAS.length * 4, count: DELTAS.length, stride: 12 }] }] }] },
};
info.data = bytes;
morphedMesh.reset(info);
morphedMesh.initialize();

// 7. A morph model over an instance of the mesh's morph rendering, whose weights the game sets: one a target, for
// each sub-mesh.
const morphs = morphedMesh.morphRendering.createInstance();
const morphNode = new jsb.Node('morphed');
morphNode.setWorldPosition(1, 0, 0);
const morphedModel = new jsb.MorphModel();
morphedModel.node = morphNode;
morphedModel.transform = morphNode;
morphedModel.setMorphRendering(morphs);
morphedModel.initSubModel(0, morphedMesh.renderingSubMeshes[0], morphed);
morphedModel.enabled = true;
scene.getRenderScene().addModel(morphedModel);
morphs.setWeights(0, [0.5]);

// ---- the view and the frames -------------------------------------------------------------------------------------
// An orthographic camera at z = 5 looking down -z: 150 window pixels a unit.
const cameraNode = new jsb.Node('camera');
cameraNode.setWorldPosition(0, 0, 5);
const camera = engine.createCamera(root, scene, { node: cameraNode, projection: engine.Projection.ORTHO,
                                                  clearColor: { x: 0.1, y: 0.1, z: 0.1, w: 1 } });
camera.orthoHeight = 2;

// The pose: the hand slides over half a second from the rig's origin to (0.5, 0.25), then holds there.
const REACH = { x: 0.5, y: 0.25 };
let elapsed = 0;
let framesHeld = 0;
engine.run(root, (dt) => {
    elapsed += dt;
    const t = Math.min(elapsed / 0.5, 1);
    hand.setWorldPosition(RIG_AT.x + REACH.x * t, RIG_AT.y + REACH.y * t, RIG_AT.z);
    if (t === 1 && ++framesHeld === 3) console.log('posed the joint and the morph target');
});
