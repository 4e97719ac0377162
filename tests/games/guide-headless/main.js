// Without a display (SDL_VIDEODRIVER=dummy) the game runs as it does in a window: frames, drawing into the main
// window (which nobody sees), off-screen drawing, audio, HTTP and the store all work; only input never comes.
// This one draws a lit box into an off-screen picture and saves it as a PNG in the writable folder.
const engine = requireModule('engine.js');
const SIZE = 128;

const { device, root } = engine.start();
const scene = engine.createScene('headless');
const effect = engine.createEffect({
    name: 'headless-lit',
    blocks: ['QZCamera', 'QZLocal'],
    attributes: { a_position: engine.Format.RGB32F, a_normal: engine.Format.RGB32F },
    vert: `in vec3 a_position;
in vec3 a_normal;
out vec3 v_normal;
void main() {
  v_normal = mat3(qz_matWorldIT) * a_normal;
  gl_Position = qz_matViewProj * qz_matWorld * vec4(a_position, 1.0);
}`,
    frag: `in vec3 v_normal;
out vec4 fragColor;
void main() {
  fragColor = vec4(vec3(0.9, 0.3, 0.3) * (0.3 + 0.7 * max(dot(normalize(v_normal), -qz_mainLitDir.xyz), 0.0)), 1.0);
}`,
});
const boxNode = engine.activate(new jsb.Node('box'));
boxNode.setParent(scene);
boxNode.setWorldRotation(...engine.axisAngle({ x: 1, y: 1, z: 0 }, 0.6));
engine.createModel(scene, boxNode, jsb.MeshUtils.createMesh(engine.boxGeometry()), engine.createMaterial(effect));
engine.createMainLight(scene, { x: -0.3, y: -0.6, z: -0.7 });

// The camera draws into an off-screen window, not into the game window.
const picture = engine.createRenderTarget(root, SIZE, SIZE);
const cameraNode = new jsb.Node('camera');
cameraNode.setWorldPosition(0, 0, 3);
engine.createCamera(root, scene, { node: cameraNode, window: picture, clearColor: { x: 1, y: 1, z: 1, w: 1 } });

let frames = 0;
engine.run(root, () => {
    if (++frames !== 2) return; // the first frame has drawn: read it back in the next tick
    const path = jsb.FileUtils.getInstance().getWritablePath() + 'box.png';
    jsb.saveImageData(engine.readPixels(device, picture), SIZE, SIZE, path, (saved) => {
        console.log(saved ? 'saved ' + path : 'could not save ' + path);
        __exit();
    });
});
