// What the games that build scenes of native nodes without the engine's node class share: stubNodeListeners(), the
// listeners a native node calls on its script object (which the engine's node class would answer) made to do
// nothing on every jsb.Node; activate(node), the node marked active in the hierarchy.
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
