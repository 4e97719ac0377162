// Level-of-detail groups and levels seen from script, and the render scene's LOD members. Bad calls are marked
// for the native test, which reads their log lines; everything else is checked here.
require('check.js');

// A vector's own storage (vectors read from a group are views of its fields).
function vec(v) { return Array.prototype.join.call(new Float32Array(v.underlyingData()), ','); }
function bytes(a) { return (a instanceof Uint8Array ? 'u8:' : '?:') + Array.prototype.join.call(a, ','); }
function levels(thresholds) {
    return thresholds.map(function (t) {
        var lod = new jsb.LODData();
        lod.screenUsagePercentage = t;
        return lod;
    });
}
function groupOf(thresholds) {
    var group = new jsb.LODGroup();
    levels(thresholds).forEach(function (lod) { group.insertLOD(group.lodCount, lod); });
    return group;
}
function thresholdsOf(group) {
    return group.lodDataArray.map(function (lod) { return lod === null ? 'null' : lod.screenUsagePercentage; }).join(',');
}
// A perspective camera on a node at (0, 0, z): a camera that was never updated has the identity projection.
function cameraAt(z, projection) {
    var camera = new jsb.Camera(null);
    camera.projectionType = projection === undefined ? 1 : projection;
    var node = new jsb.Node('eye');
    node.setWorldPosition(0, 0, z);
    camera.node = node;
    return camera;
}

['LODData', 'LODGroup'].forEach(function (name) {
    checkEq('__isJSB on jsb.' + name, jsb[name] && jsb[name].__isJSB, true);
});

// ---- levels -------------------------------------------------------------------------------------------------------
mark('quiet lod data');
var lod = new jsb.LODData(1, 2, 3); // arguments are ignored
checkEq('a new level has threshold 1', lod.screenUsagePercentage, 1);
check('a new level has no models', Array.isArray(lod.models) && lod.models.length === 0);
check('models is a new array on every read', lod.models !== lod.models);
lod.screenUsagePercentage = 0.25;
checkEq('the threshold is stored', lod.screenUsagePercentage, 0.25);
lod.addModel(null);
lod.addModel(null);
check('a null model is an empty entry', lod.models.length === 2 && lod.models[0] === null);
lod.eraseModel(null);
checkEq('eraseModel(null) removes the first empty entry', lod.models.length, 1);
lod.clearModels();
checkEq('clearModels empties the list', lod.models.length, 0);

// ---- groups -------------------------------------------------------------------------------------------------------
mark('quiet lod groups');
var group = new jsb.LODGroup('ignored');
[['lodCount', 0], ['enabled', true], ['objectSize', 1], ['node', null], ['scene', null]].forEach(function (p) {
    checkEq('a new group reads ' + p[0], group[p[0]], p[1]);
});
checkEq('a new group is centred at the origin', vec(group.localBoundaryCenter), '0,0,0');
checkEq('a new group has no locked levels', bytes(group.getLockedLODLevels()), 'u8:');
checkEq('a new group has no lock change', group.isLockLevelChanged(), false);

[
    // thresholds before, operation, thresholds after
    ['insertLOD(5) of two levels appends', [0, 1], function (g, l) { g.insertLOD(5, l); }, '0,1,9'],
    ['insertLOD(256) inserts first', [0, 1], function (g, l) { g.insertLOD(256, l); }, '9,0,1'],
    ['insertLOD(1) inserts before level 1', [0, 1], function (g, l) { g.insertLOD(1, l); }, '0,9,1'],
    ['updateLOD(1) replaces level 1', [0, 1], function (g, l) { g.updateLOD(1, l); }, '0,9'],
    ['eraseLOD(257) removes level 1', [0, 1], function (g) { g.eraseLOD(257); }, '0'],
    ['insertLOD of null stores an empty level', [0], function (g) { g.insertLOD(0, null); }, 'null,0'],
    ['clearLODs', [0, 1, 2], function (g) { g.clearLODs(); }, ''],
].forEach(function (c) {
    var g = groupOf(c[1]);
    c[2](g, levels([9])[0]);
    checkEq(c[0], thresholdsOf(g), c[3]);
    checkEq(c[0] + ': lodCount', g.lodCount, c[3] === '' ? 0 : c[3].split(',').length);
});
var pair = groupOf([0.5, 0]);
check('lodDataArray is a new array holding the same levels',
      pair.lodDataArray !== pair.lodDataArray && pair.lodDataArray[1] === pair.lodDataArray[1]);

group.enabled = false;
group.objectSize = 2.5;
checkEq('enabled is stored', group.enabled, false);
checkEq('objectSize is stored', group.objectSize, 2.5);
var groupNode = new jsb.Node('group');
group.node = groupNode;
check('the node is kept', group.node === groupNode);
group.node = null;
checkEq('a null node clears it', group.node, null);
group.localBoundaryCenter = new jsb.Vec3(1, 2, 3);
checkEq('localBoundaryCenter from a Vec3', vec(group.localBoundaryCenter), '1,2,3');
var centre = group.localBoundaryCenter;
new Float32Array(centre.underlyingData())[0] = 7;
checkEq('the centre read is a view of the group', vec(group.localBoundaryCenter), '7,2,3');

// Locking: the flag follows the comparison with the stored 8-bit levels.
[
    ['lock [1, 2]', [1, 2], false, true, 'u8:1,2'],
    ['lock [1, 2] again', [1, 2], true, false, 'u8:1,2'],
    ['lock [-1]', [-1], true, true, 'u8:255'],
    ['lock [-1] again: -1 against 255', [-1], true, true, 'u8:255'],
    ['lock an Int32Array', new Int32Array([3, 4]), true, true, 'u8:3,4'],
    ['lock the bytes of one int32', new Uint8Array([5, 0, 0, 0]), true, true, 'u8:5'],
    ['lock null', null, true, true, 'u8:'],
    ['lock undefined while unlocked', undefined, true, false, 'u8:'],
].forEach(function (c) {
    if (c[2]) group.resetLockChangeFlag();
    group.lockLODLevels(c[1]);
    checkEq(c[0] + ': changed', group.isLockLevelChanged(), c[3]);
    checkEq(c[0] + ': levels', bytes(group.getLockedLODLevels()), c[4]);
});
group.lockLODLevels([1, 2]);
var locked = group.getLockedLODLevels();
group.lockLODLevels([9]);
checkEq('the locked levels read are a copy', bytes(locked), 'u8:1,2');

// Level choice: thresholds (0.5, 0.25, 0), projection element 5 = 1, size 1, scale 1.
var chooser = groupOf([0.5, 0.25, 0]);
checkEq('no node: the first zero threshold', chooser.getVisibleLODLevel(cameraAt(4)), 2);
checkEq('no node and no zero threshold', groupOf([0.5]).getVisibleLODLevel(cameraAt(4)), -1);
var withEmpty = groupOf([0]);
withEmpty.insertLOD(0, null);
checkEq('an empty level never qualifies', withEmpty.getVisibleLODLevel(cameraAt(4)), 1);
chooser.node = new jsb.Node('chooser');
[
    ['distance 4', 4, 1, 2],
    ['distance 1', 1, 1, 0],
    ['distance 2.9 truncated to 2', 2.9, 1, 1],
    ['closer than one unit', 0.5, 1, 0],
    ['orthographic', 100, 0, 0],
].forEach(function (c) {
    checkEq('getVisibleLODLevel at ' + c[0], chooser.getVisibleLODLevel(cameraAt(c[1], c[2])), c[3]);
});
checkEq('a group with a node and no camera', chooser.getVisibleLODLevel(null), -1);
checkEq('nothing qualifies', groupOf([0.9, 0.8]).getVisibleLODLevel(cameraAt(4)), -1);

var renderScene = new jsb.RenderScene();
chooser.attachToScene(renderScene);
check('attachToScene stores the scene', chooser.scene === renderScene);
checkEq('attachToScene does not list the group', renderScene.lodGroups.length, 0);
chooser.detachFromScene();
checkEq('detachFromScene clears it', chooser.scene, null);

// ---- the render scene's LOD members -------------------------------------------------------------------------------
mark('quiet render scene lod');
var uninitialised = new jsb.RenderScene();
uninitialised.addLODGroup(chooser);
checkEq('a scene never initialised lists the group', uninitialised.lodGroups.length, 1);
checkEq('and culls nothing', uninitialised.isCulledByLod(cameraAt(4), null), false);
uninitialised.update(1);
uninitialised.removeLODGroup(chooser);

checkEq('initialize', renderScene.initialize({ name: 'lod' }), true);
var eye = cameraAt(4);
renderScene.addCamera(eye);
check('a new scene has no LOD groups', Array.isArray(renderScene.lodGroups) && renderScene.lodGroups.length === 0);
renderScene.addLODGroup(chooser);
renderScene.addLODGroup(chooser);
check('addLODGroup lists the group, twice when added twice',
      renderScene.lodGroups.length === 2 && renderScene.lodGroups[0] === chooser && chooser.scene === renderScene);
check('lodGroups is a new array on every read', renderScene.lodGroups !== renderScene.lodGroups);
renderScene.update(1);
checkEq('a model in no group is never culled', renderScene.isCulledByLod(eye, null), false);
renderScene.removeLODGroup(chooser);
check('removeLODGroup removes the first entry and clears the scene',
      renderScene.lodGroups.length === 1 && chooser.scene === null);
renderScene.removeLODGroup(chooser);
checkEq('the second entry goes as well', renderScene.lodGroups.length, 0);
renderScene.update(2);

// Groups whose script objects go: one removed before the refresh that would have taken its levels, one the scene
// still lists, then the scene emptied.
mark('quiet lod lifetime');
(function () {
    var g = groupOf([0.5, 0]);
    g.node = new jsb.Node('short-lived');
    renderScene.addLODGroup(g);
    renderScene.removeLODGroup(g);
})();
__jsb_gc__();
__jsb_gc__();
renderScene.update(3);
(function () {
    var g = groupOf([0]);
    g.node = new jsb.Node('kept');
    renderScene.addLODGroup(g);
})();
__jsb_gc__();
__jsb_gc__();
renderScene.update(4);
check('a listed group outlives its script object',
      renderScene.lodGroups.length === 1 && renderScene.lodGroups[0].lodCount === 1);
renderScene.destroy();
__jsb_gc__();
renderScene.update(5);
checkEq('destroy empties the LOD groups', renderScene.lodGroups.length, 0);
renderScene.addCamera(eye);

// ---- bad input ----------------------------------------------------------------------------------------------------
var twoLevels = groupOf([0.5, 0]);
mark('eraseLOD(300) of two levels');
twoLevels.eraseLOD(300);
checkEq('eraseLOD(300) changes nothing', twoLevels.lodCount, 2);
mark('eraseLOD(0) of no levels');
new jsb.LODGroup().eraseLOD(0);
mark('updateLOD(3) of two levels');
twoLevels.updateLOD(3, new jsb.LODData());
checkEq('updateLOD(3) changes nothing', thresholdsOf(twoLevels), '0.5,0');
mark('remove an absent LOD group');
renderScene.removeLODGroup(twoLevels);

group.lockLODLevels([1, 2]);
group.resetLockChangeFlag();
mark('lockLODLevels of a number');
group.lockLODLevels(5);
checkEq('a refused lock keeps the levels', bytes(group.getLockedLODLevels()), 'u8:1,2');
checkEq('and the flag', group.isLockLevelChanged(), false);
mark('lockLODLevels of the bytes getLockedLODLevels gives');
group.lockLODLevels(group.getLockedLODLevels());
checkEq('two bytes are no int32: refused', bytes(group.getLockedLODLevels()), 'u8:1,2');
mark('lockLODLevels without arguments');
group.lockLODLevels();
mark('insertLOD with one argument');
group.insertLOD(0);
mark('getVisibleLODLevel without arguments');
group.getVisibleLODLevel();
mark('localBoundaryCenter of a number');
group.localBoundaryCenter = 5;
checkEq('a refused centre keeps its value', vec(group.localBoundaryCenter), '7,2,3');
mark('localBoundaryCenter of an object with only x');
group.localBoundaryCenter = { x: 1 };
checkEq('the rest of the centre reads 0', vec(group.localBoundaryCenter), '1,0,0');
mark('addModel of a Vec3');
lod.addModel(new jsb.Vec3(1, 2, 3));
checkEq('a refused model is not added', lod.models.length, 0);
mark('addLODGroup of a level');
renderScene.addLODGroup(new jsb.LODData());
checkEq('a refused group is not added', renderScene.lodGroups.length, 0);
mark('LOD members on a receiver of another class');
jsb.LODGroup.prototype.eraseLOD.call(new jsb.Node('not a group'), 0);
mark('end');
finish();
