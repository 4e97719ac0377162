// What the lights and deferred pages' games share: a point light over their plane, the camera straight above it, and
// the frames that draw it.
// Each game loads it as top-down.js beside its main.js and hands it the engine.js it loaded.

// A point light of the scene at `at`, reaching `range` units, of `color`; its node and itself, which the game keeps.
exports.pointLight = function (scene, at, range, color) {
    const light = new jsb.PointLight();
    light.initialize();
    const node = new jsb.Node('bulb');
    node.setWorldPosition(at.x, at.y, at.z);
    light.node = node;
    light.range = range;
    light.color = color;
    scene.getRenderScene().addPointLight(light);
    return { light, node };
};

// A camera of the scene straight above, looking down (its -z axis along -y), orthographic: 150 window pixels a unit;
// its node and itself, which the game keeps.
exports.camera = function (engine, root, scene) {
    const node = new jsb.Node('camera');
    node.setWorldPosition(0, 10, 0);
    node.setWorldRotation(...engine.axisAngle({ x: 1, y: 0, z: 0 }, -Math.PI / 2));
    const camera = engine.createCamera(root, scene, { node, projection: engine.Projection.ORTHO,
                                                      clearColor: { x: 0.1, y: 0.1, z: 0.1, w: 1 } });
    camera.orthoHeight = 2;
    return { camera, node };
};

// The frames: the root draws the scene in each; the third writes `drawn`.
exports.run = function (engine, root, drawn) {
    let frames = 0;
    engine.run(root, () => {
        if (++frames === 3) console.log(drawn);
    });
};
