// An effect whose fragment shader has a mistake on its own third line: the compile error must name line 3, and the
// log must say that the box drawn with it draws nothing. The frames go on.
const engine = requireModule('engine.js');
const { root } = engine.start();
const scene = engine.createScene('broken');
const effect = engine.createEffect({
    name: 'broken-lit',
    blocks: ['QZCamera', 'QZLocal'],
    attributes: { a_position: engine.Format.RGB32F, a_normal: engine.Format.RGB32F },
    vert: `in vec3 a_position;
void main() {
  gl_Position = qz_matViewProj * qz_matWorld * vec4(a_position, 1.0);
}`,
    frag: `out vec4 fragColor;
void main() {
  fragColor = vec4(undefinedColour, 1.0);
}`,
});
const boxNode = engine.activate(new jsb.Node('box'));
boxNode.setParent(scene);
engine.createModel(scene, boxNode, jsb.MeshUtils.createMesh(engine.boxGeometry({})), engine.createMaterial(effect));
const cameraNode = new jsb.Node('camera');
cameraNode.setWorldPosition(0, 0, 3);
engine.createCamera(root, scene, { node: cameraNode, clearColor: { x: 0.1, y: 0.1, z: 0.1, w: 1 } });
let frames = 0;
engine.run(root, () => {
    if (++frames === 5) {
        console.log('drew 5 frames');
        __exit();
    }
});
