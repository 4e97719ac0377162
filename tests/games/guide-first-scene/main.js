// A first scene: a box lit by the main light, seen by a camera, turning. engine.js (copied from game/) holds the
// set-up calls and the effect plumbing.
const engine = requireModule('engine.js');

// 1. The device, the root over the game window and the forward pipeline.
const { root } = engine.start();
engine.followWindowSize(root);

// 2. A scene: the nodes, models, lights and cameras the pipeline draws.
const scene = engine.createScene('first');

// 3. A material: an effect of one vertex and one fragment shader over the engine's camera and model blocks.
const effect = engine.createEffect({
    name: 'first-lit',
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
  float light = max(dot(normalize(v_normal), -qz_mainLitDir.xyz), 0.0);
  fragColor = vec4(vec3(0.2, 0.5, 0.9) * (0.3 + 0.7 * light), 1.0);
}`,
});
const material = engine.createMaterial(effect);

// 4. A mesh, a node to place it and a model that draws the mesh with the material.
const mesh = jsb.MeshUtils.createMesh(engine.boxGeometry({ width: 1, height: 1, length: 1 }));
const boxNode = engine.activate(new jsb.Node('box'));
boxNode.setParent(scene);
engine.createModel(scene, boxNode, mesh, material);

// 5. The main light, shining down and away from the camera.
engine.createMainLight(scene, { x: -0.5, y: -0.8, z: -0.6 });

// 6. A camera three units in front of the box; it draws into the game window.
const cameraNode = new jsb.Node('camera');
cameraNode.setWorldPosition(0, 0, 3);
engine.createCamera(root, scene, { node: cameraNode, clearColor: { x: 0.1, y: 0.1, z: 0.1, w: 1 } });

// 7. The frame: turn the box, then the root draws.
const TURNS_PER_SECOND = 0.25;
let angle = 0;
let frames = 0;
engine.run(root, (dt) => {
    angle += dt * TURNS_PER_SECOND * 2 * Math.PI;
    boxNode.setWorldRotation(...engine.axisAngle({ x: 0, y: 1, z: 0 }, angle));
    if (++frames === 30) {
        console.log('drew 30 frames of the first scene');
        __exit();
    }
});
