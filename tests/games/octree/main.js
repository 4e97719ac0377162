// The octree classes seen from script: the settings record's defaults, its own fields against the setters that
// also reach the octree it was activated on, an octree made by script, the box record with its tests, and the
// member-less node class. Bad calls are marked for the native test, which reads their log lines; quiet sections
// must write none.
require('check.js');

function r(v) { return (Math.abs(v) < 5e-6 ? 0 : Math.round(v * 1000) / 1000); }
function vec(v) { return Array.prototype.map.call(new Float32Array(v.underlyingData()), r).join(','); }

mark('quiet records');
['OctreeInfo', 'BBox', 'OctreeNode', 'Octree'].forEach(function (name) {
    checkEq('__isJSB on jsb.' + name, jsb[name] && jsb[name].__isJSB, true);
});
var node = new jsb.OctreeNode();
check('an octree node made by script has no members', Object.getOwnPropertyNames(jsb.OctreeNode.prototype).length === 1);
check('and is still an octree node', node instanceof jsb.OctreeNode);

var info = new jsb.OctreeInfo();
[['_enabled', false], ['enabled', false], ['_depth', 8], ['depth', 8]].forEach(function (c) {
    checkEq('a new record: ' + c[0], info[c[0]], c[1]);
});
[['_minPos', '-1024,-1024,-1024'], ['minPos', '-1024,-1024,-1024'], ['_maxPos', '1024,1024,1024'],
 ['maxPos', '1024,1024,1024']].forEach(function (c) {
    checkEq('a new record: ' + c[0], vec(info[c[0]]), c[1]);
});
check('minPos is a view: the same object again', info.minPos === info.minPos);
check('and the same field as _minPos', info.minPos === info._minPos);

// Not activated: every setter stores into the record alone.
info.enabled = true;
info.minPos = { x: -5, y: -6, z: -7 };
info.maxPos = new jsb.Vec3(50, 60, 70);
info.depth = 0;
[['enabled', true], ['depth', 0]].forEach(function (c) { checkEq('unattached ' + c[0], info[c[0]], c[1]); });
checkEq('unattached minPos', vec(info.minPos), '-5,-6,-7');
checkEq('unattached maxPos', vec(info._maxPos), '50,60,70');
info._depth = 4;
info._enabled = false;
info.activate(null);
checkEq('activate(null) leaves the record as it is', info._depth, 4);

var octree = new jsb.Octree();
[['isEnabled', false], ['getMaxDepth', 8]].forEach(function (c) { checkEq('a new octree: ' + c[0], octree[c[0]](), c[1]); });
checkEq('a new octree has no world box', vec(octree.getMinPos()) + ' ' + vec(octree.getMaxPos()), '0,0,0 0,0,0');
check('getMinPos is a view', octree.getMinPos() === octree.getMinPos());

info.activate(octree);
checkEq('activate copies the depth', octree.getMaxDepth(), 4);
checkEq('and the bounds', vec(octree.getMinPos()) + ' ' + vec(octree.getMaxPos()), '-5,-6,-7 50,60,70');
checkEq('and the switch', octree.isEnabled(), false);
info.enabled = true;
checkEq('enabled reaches the octree', octree.isEnabled(), true);
info.minPos = { x: 1, y: 2, z: 3 };
checkEq('minPos reaches the octree at once', vec(octree.getMinPos()), '1,2,3');
info._minPos = { x: 9, y: 9, z: 9 };
checkEq('_minPos does not', vec(octree.getMinPos()), '1,2,3');
checkEq('but is the record\'s', vec(info.minPos), '9,9,9');
info.maxPos = { x: 11, y: 12, z: 13 };
checkEq('maxPos reaches the octree', vec(octree.getMaxPos()), '11,12,13');
info.depth = 0;
checkEq('depth 0 reaches the octree as 1', octree.getMaxDepth(), 1);
info._depth = 6;
checkEq('_depth does not', octree.getMaxDepth(), 1);

octree.setMaxDepth(0);
checkEq('setMaxDepth(0) keeps one level', octree.getMaxDepth(), 1);
octree.setMaxDepth(5);
octree.setMinPos({ x: -1, y: -1, z: -1 });
octree.setMaxPos(new jsb.Vec3(2, 2, 2));
checkEq('the octree setters store', vec(octree.getMinPos()) + ' ' + vec(octree.getMaxPos()) + ' ' +
        octree.getMaxDepth(), '-1,-1,-1 2,2,2 5');
octree.setEnabled(false);
checkEq('setEnabled', octree.isEnabled(), false);
octree.initialize(new jsb.OctreeInfo());
checkEq('initialize copies a record', vec(octree.getMinPos()) + ' ' + octree.getMaxDepth(), '-1024,-1024,-1024 8');
octree.initialize(null);
checkEq('initialize(null) changes nothing', octree.getMaxDepth(), 8);
octree.resize({ x: -1024, y: -1024, z: -1024 }, { x: 1024, y: 1024, z: 1024 }, 8);
octree.resize({ x: 0, y: 0, z: 0 }, { x: 1, y: 1, z: 1 }, 0);
checkEq('resize stores the depth, 0 as 1', octree.getMaxDepth(), 1);
checkEq('resize leaves the world fields', vec(octree.getMinPos()), '-1024,-1024,-1024');
octree.insert(null);
octree.update(undefined);
octree.remove(null);
var frustum = new ns.Frustum();
var seen = [1, 2];
checkEq('queryVisibility returns nothing', octree.queryVisibility(null, frustum, false, seen), undefined);
checkEq('and leaves the array as it was', seen.join(','), '1,2');
checkEq('queryVisibility with null as the list', octree.queryVisibility(null, frustum, true, null), undefined);

var renderScene = new jsb.RenderScene();
checkEq('a render scene not activated has no octree', renderScene.getOctree(), null);
checkEq('and updateOctree moves nothing', renderScene.updateOctree(null), undefined);
var sceneGlobals = new jsb.SceneGlobals();
check('new scene globals carry an octree record', sceneGlobals.getOctreeInfo() instanceof jsb.OctreeInfo);
checkEq('with the default depth', sceneGlobals.getOctreeInfo().depth, 8);
sceneGlobals.setOctreeInfo(info);
check('setOctreeInfo', sceneGlobals.getOctreeInfo() === info);
sceneGlobals.setOctreeInfo(null);
checkEq('setOctreeInfo(null)', sceneGlobals.getOctreeInfo(), null);

// Boxes.
var empty = new jsb.BBox();
checkEq('a box of no arguments', vec(empty.min) + ' ' + vec(empty.max), '0,0,0 0,0,0');
var unit = new jsb.BBox({ x: 0, y: 0, z: 0 }, { x: 1, y: 1, z: 1 });
check('min is a view of the box', unit.min === unit.min);
checkEq('a box of two corners', vec(unit.min) + ' ' + vec(unit.max), '0,0,0 1,1,1');
var around = new jsb.BBox(new ns.AABB(1, 2, 3, 1, 2, 3));
checkEq('a box around an AABB', vec(around.min) + ' ' + vec(around.max), '0,0,0 2,4,6');
[['a point on the far corner', { x: 1, y: 1, z: 1 }, true], ['a point inside', new jsb.Vec3(0.5, 0.5, 0.5), true],
 ['a point past the box', { x: 1.5, y: 0.5, z: 0.5 }, false],
 ['a box inside', new jsb.BBox({ x: 0.2, y: 0.2, z: 0.2 }, { x: 0.8, y: 0.8, z: 0.8 }), true]].forEach(function (c) {
    checkEq('contain: ' + c[0], unit.contain(c[1]), c[2]);
});
[['boxes touching on a face', { min: { x: 1, y: 0, z: 0 }, max: { x: 2, y: 1, z: 1 } }, true],
 ['boxes apart', new jsb.BBox({ x: 1.5, y: 0, z: 0 }, { x: 2, y: 1, z: 1 }), false],
 ['a plain object without min, below the box', { max: { x: -0.5, y: -0.5, z: -0.5 } }, false]].forEach(function (c) {
    checkEq('intersect: ' + c[0], unit.intersect(c[1]), c[2]);
});
var centre = unit.getCenter();
checkEq('getCenter', vec(centre), '0.5,0.5,0.5');
check('getCenter gives a new vector each call', unit.getCenter() !== centre);
new Float32Array(centre.underlyingData())[0] = 7;
checkEq('that holds its own copy', vec(unit.getCenter()), '0.5,0.5,0.5');
unit.min = { x: -1, y: -1, z: -1 };
checkEq('min writes the corner', vec(unit.min), '-1,-1,-1');

mark('box of an empty object');
var fromEmpty = new jsb.BBox({});
checkEq('a box of an empty object', vec(fromEmpty.min) + ' ' + vec(fromEmpty.max), '-1,-1,-1 1,1,1');
mark('box of three arguments');
new jsb.BBox(1, 2, 3);
mark('box of a number');
new jsb.BBox(5);
mark('contain without arguments');
checkEq('contain() is false', unit.contain(), undefined);
mark('contain of a number');
unit.contain(3);
mark('queryVisibility with a plain object');
octree.queryVisibility(null, frustum, false, { a: 1 });
mark('queryVisibility with three arguments');
octree.queryVisibility(null, frustum, false);
mark('minPos of a number');
info.minPos = 4;
checkEq('a refused minPos leaves the record', vec(info.minPos), '9,9,9');
mark('getMaxDepth with an argument');
octree.getMaxDepth(1);

// An octree made by script goes with its script object; the record activated on it is detached, not left
// writing into freed memory.
mark('quiet lifetime');
var orphan = new jsb.OctreeInfo();
(function () { orphan.activate(new jsb.Octree()); })();
for (var g = 0; g < 3; ++g) { __jsb_gc__(); var junk = []; for (var j = 0; j < 300; ++j) junk.push(new jsb.Octree()); }
junk = null;
__jsb_gc__();
orphan.minPos = { x: 3, y: 3, z: 3 };
orphan.depth = 2;
checkEq('the detached record still takes values', vec(orphan.minPos) + ' ' + orphan.depth, '3,3,3 2');

mark('end');
finish();
