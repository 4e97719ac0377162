// The custom render pipeline from script: a render graph, built in every frame, that draws the scene into a
// target of its own and then, in a second pass, draws that target onto the game window through a full-screen quad
// that inverts its colours. forward.layout (the layout graph the graph's passes are checked against) is shipped
// beside main.js.
const engine = requireModule('engine.js');
const { device, root } = engine.start();
const LoadOp = { LOAD: 0, CLEAR: 1, DISCARD: 2 };
const StoreOp = { STORE: 0, DISCARD: 1 };

// 1. The custom pipeline takes the place of the forward one: the factory reads the layout graph, and a root
// without a pipeline object asks jsb.buildRenderPipeline for the graph of every frame.
const layout = new Uint8Array(jsb.FileUtils.getInstance().getDataFromFile('forward.layout'));
if (render.Factory.init(device, layout) === null || !root.setRenderPipeline(null)) {
    throw new Error('the custom pipeline did not start');
}

// 2. Its programs lay their uniforms out by rate: the model's block (rate 0) and the material's (rate 1).
const SCENE_PROGRAM = { descriptors: [{ rate: 0, blocks: [{ name: 'QZLocal', members: [], stageFlags: 1 }] },
                                      { rate: 1 }] };
const scene = engine.createScene('graph');
const material = engine.createMaterial(engine.createEffect({
    name: 'graph-flat',
    blocks: ['QZCamera', 'QZLocal'],
    attributes: { a_position: engine.Format.RGB32F },
    vert: `in vec3 a_position;
void main() { gl_Position = qz_matViewProj * qz_matWorld * vec4(a_position, 1.0); }`,
    frag: `out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.75, 0.25, 1.0); }`,
    program: SCENE_PROGRAM,
}));
const squareNode = engine.activate(new jsb.Node('square'));
squareNode.setParent(scene);
squareNode.setWorldPosition(1.5, 1, 0); // right of the centre and up: a pass that turned the picture would show
engine.createModel(scene, squareNode, jsb.MeshUtils.createMesh({
    positions: [-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0], indices: [0, 2, 1, 1, 2, 3],
    minPos: { x: -1, y: -1, z: 0 }, maxPos: { x: 1, y: 1, z: 0 }, boundingRadius: Math.SQRT2,
}), material);
const cameraNode = new jsb.Node('camera');
cameraNode.setWorldPosition(0, 0, 5);
const camera = engine.createCamera(root, scene, { node: cameraNode, projection: engine.Projection.ORTHO,
                                                  clearColor: { x: 0.1, y: 0.2, z: 0.4, w: 1 } });
camera.orthoHeight = 3; // 100 window pixels a unit in the 800 x 600 window

// 3. The added pass's material: a full-screen quad sampling the first pass's target. A pass samples a target
// under a slot name the layout graph gives its pass (forward.layout has qz_shadowMap, qz_environment,
// qz_spotShadowMap and qz_diffuseMap).
const invert = engine.createMaterial(engine.createEffect({
    name: 'graph-invert',
    attributes: { a_position: engine.Format.RG32F, a_texCoord: engine.Format.RG32F },
    vert: `in vec2 a_position;
in vec2 a_texCoord;
out vec2 v_uv;
void main() { v_uv = a_texCoord; gl_Position = vec4(a_position, 0.0, 1.0); }`,
    frag: `uniform sampler2D qz_spotShadowMap;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = vec4(1.0 - texture(qz_spotShadowMap, v_uv).rgb, 1.0); }`,
    program: { builtins: { globals: { samplerTextures: [{ name: 'qz_spotShadowMap' }] } },
               descriptors: [{ rate: 0 }, { rate: 1 }] },
}));

// 4. The graph of a frame: resources by name, then passes that write and read them, each with its queues.
const SCENE_OBJECTS = 0x1 | 0x2 | 0x4; // opaque, masked and blended
const UI_OBJECTS = 0x10; // the 2D batches
jsb.buildRenderPipeline = function () {
    const p = render.Factory.createPipeline();
    p.beginSetup();
    const { width, height } = camera.window;
    p.addRenderWindow('window', engine.Format.RGBA8, width, height, camera.window, 'windowDepth');
    p.addRenderTarget('scene', engine.Format.RGBA8, width, height);
    p.addDepthStencil('sceneDepth', engine.Format.DEPTH_STENCIL, width, height);

    // The scene into 'scene', cleared to the camera's colour.
    const first = p.addRenderPass(width, height, 'default');
    const c = camera.clearColor;
    first.addRenderTarget('scene', LoadOp.CLEAR, StoreOp.STORE, { x: c.x, y: c.y, z: c.z, w: c.w });
    first.addDepthStencil('sceneDepth', LoadOp.CLEAR, StoreOp.STORE, 1, 0, engine.ClearFlag.ALL);
    const objects = first.addQueue(0, 'default');
    objects.addSceneOfCamera(camera, {}, SCENE_OBJECTS);
    objects.addScene(camera, UI_OBJECTS);

    // The added pass: 'scene' read under the slot qz_spotShadowMap, the quad drawn onto the window.
    const second = p.addRenderPass(width, height, 'default');
    second.addRenderTarget('window', LoadOp.CLEAR, StoreOp.STORE, { x: 0, y: 0, z: 0, w: 1 });
    second.addDepthStencil('windowDepth', LoadOp.CLEAR, StoreOp.STORE, 1, 0, engine.ClearFlag.ALL);
    second.addTexture('scene', 'qz_spotShadowMap');
    second.addQueue(0, 'default').addFullscreenQuad(invert, 0);
    p.endSetup();
};

let frames = 0;
engine.run(root, () => {
    if (++frames === 3) console.log('drew the scene through two passes');
});
