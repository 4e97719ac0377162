// What the games that build scenes of native objects without the engine's script classes share:
// stubNodeListeners(), the listeners a native node calls on its script object (which the engine's node class would
// answer) made to do nothing on every jsb.Node; activate(node), the node marked active in the hierarchy;
// clearingCamera(...), a camera on a window that clears it before it draws a render scene.
function stubNodeListeners() {
    ['_onActiveNode', '_onChildAdded', '_onChildRemoved', '_onLocalPositionRotationScaleUpdated',
     '_onLocalPositionUpdated', '_onLocalRotationUpdated', '_onLocalScaleUpdated', '_onReAttach',
     '_onRemovePersistRootNode', '_onSceneUpdated', '_onSiblingIndexChanged'].forEach(function (name) {
        jsb.Node.prototype[name] = function () {};
    });
}
function activate(node) {
    new Uint8Array(node._initAndReturnSharedBuffer())[16] |= 1; // active in the hierarchy
    return node;
}
// A camera of `root` initialised from `info` (its name, node, projection, priority and window), which the check
// `checkName` holds; then its orthoHeight and viewport where given, and it draws `renderScene`, clearing colour,
// depth and stencil to `clear` ({ x, y, z, w }) first.
function clearingCamera(root, checkName, info, renderScene, clear, orthoHeight, viewport) {
    var camera = root.createCamera();
    checkEq(checkName, camera.initialize(info), true);
    if (orthoHeight !== undefined) camera.orthoHeight = orthoHeight;
    if (viewport) camera.viewport = viewport;
    camera.attachToScene(renderScene);
    renderScene.addCamera(camera);
    camera.clearFlag = 7;
    camera.clearColor = clear;
    return camera;
}
