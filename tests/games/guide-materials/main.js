// A material's colours, textures and uniforms from script: one effect with a colour and a texture of its own,
// three materials made from it, each showing a square of its own. engine.js (copied from game/) holds the set-up.
const engine = requireModule('engine.js');
const { root } = engine.start();
engine.followWindowSize(root);
const scene = engine.createScene('materials');

// 1. One effect: its own uniform `tint` and texture `mainTexture`, with the values a new material starts with.
const effect = engine.createEffect({
    name: 'tinted',
    blocks: ['QZCamera', 'QZLocal'],
    attributes: { a_position: engine.Format.RGB32F, a_texCoord: engine.Format.RG32F },
    uniforms: { tint: { type: engine.Type.FLOAT4, value: [1, 1, 1, 1] } },
    textures: { mainTexture: 'white' },
    vert: `in vec3 a_position;
in vec2 a_texCoord;
out vec2 v_uv;
void main() {
  v_uv = a_texCoord;
  gl_Position = qz_matViewProj * qz_matWorld * vec4(a_position, 1.0);
}`,
    frag: `in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = tint * texture(mainTexture, v_uv); }`,
});

// 2. A square of two units facing the camera: u runs to the right, v downwards (v = 0 is a texture's top row).
const square = jsb.MeshUtils.createMesh({
    positions: [-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0],
    uvs: [0, 0, 1, 0, 0, 1, 1, 1],
    indices: [0, 2, 1, 1, 2, 3],
    minPos: { x: -1, y: -1, z: 0 }, maxPos: { x: 1, y: 1, z: 0 }, boundingRadius: Math.SQRT2,
});
function show(material, x) {
    const node = engine.activate(new jsb.Node('square'));
    node.setParent(scene);
    node.setWorldPosition(x, 0, 0);
    engine.createModel(scene, node, square, material);
}

// 3. A colour: bytes 0..255, written into `tint` as they are divided by 255.
const orange = engine.createMaterial(effect);
orange.setPropertyColor('tint', { r: 255, g: 128, b: 0, a: 255 });
show(orange, -2.5);

// 4. A texture: a Texture2D of 2 x 2 texels, drawn with the nearest texel (no blending between them).
const checker = new jsb.Texture2D();
checker.create(2, 2); // RGBA, 8 bits a channel
checker.uploadData(new Uint8Array([255, 255, 255, 255, 0, 0, 0, 255,
                                   0, 0, 0, 255, 255, 255, 255, 255])); // the top row first
checker.setFilters(engine.Filter.POINT, engine.Filter.POINT);
const board = engine.createMaterial(effect);
board.setPropertyTextureBase('mainTexture', checker);
board.setPropertyVec4('tint', { x: 0.5, y: 1, z: 0.5, w: 1 });
show(board, 0);

// 5. A uniform set through the pass: the handle is looked up once, and setUniform writes it without the material
// keeping the value (a later setProperty or resetUniforms overrides it). Fit for a value that changes every frame.
const blue = engine.createMaterial(effect);
const pass = blue.getPasses()[0];
const tintHandle = pass.getHandle('tint');
pass.setUniform(tintHandle, { x: 0.2, y: 0.4, z: 1, w: 1 });
show(blue, 2.5);

// An orthographic camera six units high: 100 window pixels a unit in the 800 x 600 window.
const cameraNode = new jsb.Node('camera');
cameraNode.setWorldPosition(0, 0, 5);
const camera = engine.createCamera(root, scene, { node: cameraNode, projection: engine.Projection.ORTHO,
                                                  clearColor: { x: 0.1, y: 0.1, z: 0.1, w: 1 } });
camera.orthoHeight = 3; // half the height the camera sees

let frames = 0;
engine.run(root, () => {
    if (++frames === 3) console.log('drew three materials of one effect');
});
