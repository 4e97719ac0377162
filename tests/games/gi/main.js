// The light-probe classes seen from script: probe records with their views and copies, the tetrahedra a Delaunay
// builds, the probe data and its list assignments, and the probe settings mirrored into the renderer's. Bad calls
// are marked for the native test, which reads their log lines; quiet sections must write none.
require('check.js');

function close(a, b) { return Math.abs(a - b) < 1e-5; }
function floatsOf(v) { return Array.prototype.slice.call(new Float32Array(v.underlyingData())); }
function sameFloats(v, list) {
    var f = floatsOf(v);
    if (f.length !== list.length) return false;
    for (var i = 0; i < f.length; ++i) if (!close(f[i], list[i])) return false;
    return true;
}
function setX(v, x) { new Float32Array(v.underlyingData())[0] = x; }
function churn() {
    // Collect, then allocate the freed sizes again, so that memory a view points into would be reused.
    for (var j = 0; j < 3; ++j) {
        __jsb_gc__();
        var junk = [];
        for (var n = 0; n < 500; ++n) junk.push(new jsb.Tetrahedron(), new jsb.Vertex(), new jsb.CircumSphere());
    }
    __jsb_gc__();
}
var ident3 = [1, 0, 0, 0, 1, 0, 0, 0, 1];
function vec(x, y, z) { return new jsb.Vec3(x, y, z); }
function corners() { return [vec(0, 0, 0), vec(1, 0, 0), vec(0, 1, 0), vec(0, 0, 1)]; }
function nine(base) {
    var list = [];
    for (var i = 0; i < 9; ++i) list.push(vec(base + i, base, -i));
    return list;
}

['Vertex', 'CircumSphere', 'Tetrahedron', 'Delaunay', 'LightProbesData', 'LightProbes', 'LightProbeInfo']
    .forEach(function (name) { checkEq('__isJSB on ' + name, jsb[name] && jsb[name].__isJSB, true); });

// ---- records: defaults, views, copies -----------------------------------------------------------------------
mark('quiet records');
var vertex = new jsb.Vertex();
check('a default vertex is at the origin', sameFloats(vertex.position, [0, 0, 0]) && sameFloats(vertex.normal, [0, 0, 0]));
checkEq('a default vertex has no coefficients', vertex.coefficients.length, 0);
var placed = new jsb.Vertex(vec(1, 2, 3));
check('Vertex(position)', sameFloats(placed.position, [1, 2, 3]) && sameFloats(placed.normal, [0, 0, 0]));
check('Vertex(plain position)', sameFloats(new jsb.Vertex({x: 4, y: 5, z: 6}).position, [4, 5, 6]));
var position = placed.position;
check('position read twice is one view', placed.position === position && position instanceof jsb.Vec3);
setX(position, 9);
check('writing the view writes the vertex', sameFloats(placed.position, [9, 2, 3]));
placed.position = {x: -1, y: -2, z: -3};
check('assigning the position is seen through the view', sameFloats(position, [-1, -2, -3]));
placed.coefficients = [vec(1, 1, 1), {x: 2, y: 2, z: 2}];
var c1 = placed.coefficients, c2 = placed.coefficients;
check('coefficients are copies, new on every read', c1 !== c2 && c1[0] !== c2[0] && c1[0] instanceof jsb.Vec3);
check('coefficients read back', c1.length === 2 && sameFloats(c1[1], [2, 2, 2]));
setX(c1[0], 50);
check('changing a coefficient copy leaves the vertex', sameFloats(placed.coefficients[0], [1, 1, 1]));

var tetra = new jsb.Tetrahedron();
check('a default tetrahedron', tetra.invalid === false && tetra.vertex0 === -1 && tetra.vertex3 === -1 &&
      JSON.stringify(tetra.neighbours) === '[-1,-1,-1,-1]');
check('its matrix is the identity, offset and sphere zero', sameFloats(tetra.matrix, ident3) &&
      sameFloats(tetra.offset, [0, 0, 0]) && tetra.sphere.radiusSquared === 0 && sameFloats(tetra.sphere.center, [0, 0, 0]));
var offset = tetra.offset;
check('offset read twice is one object', tetra.offset === offset);
check('matrix and sphere are views too', tetra.matrix === tetra.matrix && tetra.sphere === tetra.sphere &&
      tetra.sphere instanceof jsb.CircumSphere && tetra.sphere.center === tetra.sphere.center);
setX(offset, 5);
var stored = new jsb.LightProbesData();
stored.tetrahedrons = [tetra];
check('writing x of the offset view changes the tetrahedron', sameFloats(stored.tetrahedrons[0].offset, [5, 0, 0]));
new Float32Array(tetra.matrix.underlyingData())[4] = 3;
tetra.sphere.radiusSquared = 2.5;
tetra.sphere.center = {x: 1, y: 1, z: 1};
stored.tetrahedrons = [tetra];
var copy = stored.tetrahedrons[0];
check('matrix and sphere views write the tetrahedron', copy.matrix !== tetra.matrix &&
      sameFloats(copy.matrix, [1, 0, 0, 0, 3, 0, 0, 0, 1]) && copy.sphere.radiusSquared === 2.5 &&
      sameFloats(copy.sphere.center, [1, 1, 1]));
tetra.vertex2 = 4.7;
tetra.invalid = 1;
tetra.neighbours = [1, 2, 3, 4, 5];
check('numbers, booleans and the neighbours', tetra.vertex2 === 4 && tetra.invalid === true &&
      JSON.stringify(tetra.neighbours) === '[1,2,3,4]');
check('neighbours are a new array on every read', tetra.neighbours !== tetra.neighbours);
tetra.matrix = new jsb.Mat3(2, 0, 0, 0, 2, 0, 0, 0, 2);
check('assigning the matrix', sameFloats(tetra.matrix, [2, 0, 0, 0, 2, 0, 0, 0, 2]));
var sphere = new jsb.CircumSphere();
sphere.init(vec(1, 0, 0), vec(-1, 0, 0), vec(0, 1, 0), {x: 0, y: 0, z: 1});
check('init: the unit sphere', close(sphere.radiusSquared, 1) && sameFloats(sphere.center, [0, 0, 0]));
tetra.sphere = sphere;
check('a wrapped sphere is copied whole', close(tetra.sphere.radiusSquared, 1) && tetra.sphere !== sphere);
tetra.sphere = {center: {x: 3, y: 0, z: 0}};
check('a plain sphere keeps what it leaves out', close(tetra.sphere.radiusSquared, 1) && sameFloats(tetra.sphere.center, [3, 0, 0]));
tetra.sphere = {radiusSquared: 1, center: {x: 0, y: 0, z: 0}};
checkEq('a point on the sphere is not inside', tetra.isInCircumSphere(vec(1, 0, 0)), false);
checkEq('nor one within the margin', tetra.isInCircumSphere(vec(0.9999997, 0, 0)), false);
checkEq('a point well inside is', tetra.isInCircumSphere({x: 0.5, y: 0, z: 0}), true);

// ---- Delaunay and the tetrahedron constructors --------------------------------------------------------------
var delaunay = new jsb.Delaunay(corners().map(function (p) { return new jsb.Vertex(p); }));
var outer = new jsb.Tetrahedron(delaunay, 0, 1, 2);
check('four arguments make an outer cell', outer.vertex3 === -1 && outer.isOuterCell() && !outer.isInnerTetrahedron() &&
      outer.sphere.radiusSquared === 0 && outer.contain(-1) && outer.contain(2) && !outer.contain(3));
var inner = new jsb.Tetrahedron(delaunay, 0, 1, 2, 3);
check('five make an inner tetrahedron with its sphere', inner.isInnerTetrahedron() && close(inner.sphere.radiusSquared, 0.75) &&
      sameFloats(inner.sphere.center, [0.5, 0.5, 0.5]) && JSON.stringify(inner.neighbours) === '[-1,-1,-1,-1]');
var stray = new jsb.Tetrahedron(null, 0, 1, 2, 99);
check('without a Delaunay the sphere stays zero', stray.vertex3 === 99 && stray.sphere.radiusSquared === 0);

// Builds from the list the constructor converted, kept with the Delaunay after the script's array is gone.
var kept = (function () { return new jsb.Delaunay([{position: {x: 0, y: 0, z: 0}}, {position: {x: 2, y: 0, z: 0}},
                                                   {position: {x: 0, y: 2, z: 0}}, {position: {x: 0, y: 0, z: 2}}]); })();
churn();
function shapeOf(list) {
    var innerAt = [], outerAt = [];
    list.forEach(function (t, i) { (t.isInnerTetrahedron() ? innerAt : outerAt).push(i); });
    return {inner: innerAt, outer: outerAt};
}
function linked(list) {
    var s = shapeOf(list);
    if (s.inner.length !== 1 || s.outer.length !== 4) return false;
    var i0 = s.inner[0], into = list[i0].neighbours.slice().sort().join(',');
    var cells = s.outer.every(function (k) {
        var n = list[k].neighbours;
        var others = n.slice(0, 3).sort().join(',');
        var expected = s.outer.filter(function (o) { return o !== k; }).sort().join(',');
        return n[3] === i0 && others === expected;
    });
    return cells && into === s.outer.slice().sort().join(',');
}
var built = kept.build();
check('the Delaunay builds 1 inner tetrahedron and 4 outer cells, linked', built.length === 5 && linked(built));
check('build gives copies', built[0] instanceof jsb.Tetrahedron && kept.build()[0] !== built[0]);

// ---- the probe data ---------------------------------------------------------------------------------------------
var data = new jsb.LightProbesData();
check('new data is empty', data.empty() && !data.hasCoefficients() && data.probes.length === 0);
data.updateProbes(corners());
checkEq('one probe per point', data.probes.length, 4);
check('empty while only the tetrahedra are missing', data.empty());
data.updateTetrahedrons();
var tetrahedra = data.tetrahedrons;
check('4 probes build 1 inner tetrahedron and 4 outer cells from script', tetrahedra.length === 5 && linked(tetrahedra));
check('and it is no longer empty', !data.empty());
var hull = data.probes;
check('every hull probe has a unit normal', hull.every(function (p) {
    var n = floatsOf(p.normal); return close(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1);
}));
var first = data.probes, second = data.probes;
check('probes read twice: two arrays', first !== second && first.length === second.length);
check('with different element objects', first[0] !== second[0] && first[0].position !== second[0].position);
setX(first[1].position, 42);
check('changing an element changes only that copy', sameFloats(data.probes[1].position, [1, 0, 0]) &&
      sameFloats(first[1].position, [42, 0, 0]));

var innerIndex = shapeOf(tetrahedra).inner[0];
var weights = new jsb.Vec4(9, 9, 9, 9);
checkEq('the walk finds the inner tetrahedron', data.getInterpolationWeights(vec(0.1, 0.2, 0.3), 0, weights), innerIndex);
check('the weights argument is left alone', sameFloats(weights, [9, 9, 9, 9]));
var outIndex = data.getInterpolationWeights({x: 5, y: 5, z: 5}, innerIndex, weights);
check('a far point ends in an outer cell', tetrahedra[outIndex].isOuterCell());
var blended = [vec(7, 7, 7)];
checkEq('no blending without coefficients', data.getInterpolationSHCoefficients(innerIndex, weights, blended), false);
var baked = data.probes;
baked.forEach(function (p, i) { p.coefficients = nine(i); });
data.probes = baked;
check('with coefficients', data.hasCoefficients());
checkEq('blending answers true', data.getInterpolationSHCoefficients(innerIndex, new jsb.Vec4(0.25, 0.25, 0.25, 0.25), blended), true);
check('and leaves the array passed in as it was', blended.length === 1 && sameFloats(blended[0], [7, 7, 7]));

// In place against fresh: a missing property keeps the old element's value only with the underscore.
var list = data.tetrahedrons;
list[0].vertex1 = 7;
data.tetrahedrons = list;
data._tetrahedrons = [{vertex0: 1}];
var kept0 = data.tetrahedrons;
check('_tetrahedrons reads into the old element', kept0.length === 1 && kept0[0].vertex0 === 1 && kept0[0].vertex1 === 7);
data.tetrahedrons = list;
data.tetrahedrons = [{vertex0: 1}];
var fresh0 = data.tetrahedrons[0];
check('tetrahedrons reads into a new element', fresh0.vertex0 === 1 && fresh0.vertex1 === -1 &&
      JSON.stringify(fresh0.neighbours) === '[-1,-1,-1,-1]' && sameFloats(fresh0.matrix, ident3));
data._probes = [{normal: {x: 0, y: 0, z: 1}}];
check('_probes reads into the old element too', data.probes.length === 1 && sameFloats(data.probes[0].position, [0, 0, 0]) &&
      data.probes[0].coefficients.length === 9);
data.probes = [{normal: {x: 0, y: 0, z: 1}}];
checkEq('probes starts from a new element', data.probes[0].coefficients.length, 0);
data.probes = undefined;
checkEq('undefined empties the probes', data.probes.length, 0);
data.updateProbes(corners());
data._probes = null;
checkEq('null empties them in place', data.probes.length, 0);
data.reset();
check('reset empties both lists', data.empty() && data.tetrahedrons.length === 0);

// ---- the settings ---------------------------------------------------------------------------------------------
var info = new jsb.LightProbeInfo(1, 2, 3);
var resource = new jsb.LightProbes('ignored');
check('new settings', info.giScale === 1 && info._giSamples === 1024 && info.bounces === 2 && info.showProbe === true &&
      info.showConvex === false && info.data === null && resource.lightProbeSphereVolume === 1 && resource._data === null);
checkEq('LightProbes without data is empty', resource.empty(), true);
info.giScale = 2;
info._bounces = 5;
info.activate(null, resource);
check('activate copies the settings', resource.giScale === 2 && resource.bounces === 5);
info.giScale = 3;
checkEq('giScale reaches the resource', resource.giScale, 3);
info._giScale = 4;
check('_giScale does not', info.giScale === 4 && resource.giScale === 3);
resource._bounces = 9;
info.bounces = 5;
checkEq('an unchanged value is not mirrored', resource.bounces, 9);
info.giSamples = -1;
checkEq('unsigned settings read the unsigned way', info.giSamples, 4294967295);
info.reduceRinging = NaN;
resource.reduceRinging = 0;
info.reduceRinging = NaN;
check('NaN is written and mirrored every time', isNaN(info.reduceRinging) && isNaN(resource.reduceRinging));
info.showWireframe = 0;
check('booleans by the boolean rule', info.showWireframe === false && resource.showWireframe === false);
var shared = new jsb.LightProbesData();
info.data = shared;
check('data is shared with the resource', info.data === shared && resource.data === shared && resource._data === shared);
info._data = null;
checkEq('null leaves _data', info.data, shared);
info.data = null;
check('null clears data and the resource', info.data === null && resource.data === null);
info._data = shared;
check('_data does not reach the resource', info.data === shared && resource.data === null);
var copied = new jsb.LightProbes();
copied.initialize(info);
check('initialize copies settings and data', copied.giScale === 4 && copied.data === shared && copied.empty());
copied.data = undefined;
checkEq('undefined clears a LightProbes data', copied.data, null);
copied._data = shared;
copied._data = undefined;
checkEq('and leaves its _data', copied._data, shared);
checkEq('no node: not unique', info.isUniqueNode(), false);
checkEq('addNode without a node', info.addNode(null), false);
checkEq('removeNode without a node', info.removeNode(undefined), false);
info.update();
check('update without nodes leaves empty data', info.data === shared && shared.empty() && shared.probes.length === 0);
info.clearSHCoefficients();
info.onProbeBakeCleared();
info.onProbeBakeFinished();

// Probe groups need the scene's node class.
if (typeof jsb.Node === 'function') {
    var groups = new jsb.LightProbeInfo();
    var a = new jsb.Node('a'), b = new jsb.Node('b');
    checkEq('addNode of a new node', groups.addNode(a), true);
    checkEq('addNode of the same node again', groups.addNode(a), false);
    checkEq('one node: unique', groups.isUniqueNode(), true);
    groups.addNode(b);
    checkEq('two nodes: not unique', groups.isUniqueNode(), false);
    groups.syncData(a, [vec(0, 0, 0), vec(1, 0, 0)]);
    groups.syncData(b, [vec(0, 1, 0), vec(0, 0, 1)]);
    groups.update();
    checkEq('update() builds the tetrahedra from the nodes', groups.data.tetrahedrons.length, 5);
    groups.syncData(b, [vec(0, 2, 0), vec(0, 0, 2)]);
    groups.update(undefined);
    check('update(undefined) moves the probes but keeps the tetrahedra', sameFloats(groups.data.probes[3].position, [0, 0, 2]) &&
          close(groups.data.tetrahedrons[shapeOf(groups.data.tetrahedrons).inner[0]].sphere.radiusSquared, 0.75));
    checkEq('removeNode', groups.removeNode(a), true);
    checkEq('removeNode again', groups.removeNode(a), false);
}

// ---- views kept after their owners are dropped --------------------------------------------------------------
mark('quiet views');
var views = (function () {
    var t = new jsb.Tetrahedron();
    t.offset = {x: 1, y: 2, z: 3};
    t.matrix = new jsb.Mat3(1, 2, 3, 4, 5, 6, 7, 8, 9);
    t.sphere = {radiusSquared: 5, center: {x: 7, y: 8, z: 9}};
    var v = new jsb.Vertex(vec(4, 5, 6));
    var d = new jsb.LightProbesData();
    d.updateProbes([vec(10, 11, 12)]);
    return {offset: t.offset, matrix: t.matrix, sphere: t.sphere, center: new jsb.Tetrahedron().sphere.center,
            position: v.position, element: d.probes[0].position, centerOfDropped: t.sphere.center};
})();
churn();
check('an offset outlives its tetrahedron', sameFloats(views.offset, [1, 2, 3]));
check('a matrix outlives its tetrahedron', sameFloats(views.matrix, [1, 2, 3, 4, 5, 6, 7, 8, 9]));
check('a sphere outlives its tetrahedron', views.sphere.radiusSquared === 5 && sameFloats(views.sphere.center, [7, 8, 9]));
check('a centre outlives its sphere view and tetrahedron', sameFloats(views.centerOfDropped, [7, 8, 9]) &&
      sameFloats(views.center, [0, 0, 0]));
check('a position outlives its vertex', sameFloats(views.position, [4, 5, 6]));
check('a position outlives the list copy it views', sameFloats(views.element, [10, 11, 12]));
setX(views.offset, 11);
churn();
check('and can still be written', sameFloats(views.offset, [11, 2, 3]));

// The settings keep the resource they mirror into, whatever the script still holds.
var mirror = new jsb.LightProbeInfo();
(function () { mirror.activate(undefined, new jsb.LightProbes()); })();
churn();
mirror.giScale = 7;
mirror.data = new jsb.LightProbesData();
check('a dropped resource is still written safely', mirror.giScale === 7);
views = null;

// ---- bad calls ----------------------------------------------------------------------------------------------
mark('Vertex with two arguments');
check('gives an object without native record', new jsb.Vertex(vec(1, 2, 3), 1).position === undefined);
mark('Vertex from a boolean');
new jsb.Vertex(true);
mark('Tetrahedron with three arguments');
new jsb.Tetrahedron(delaunay, 0, 1);
mark('Tetrahedron from another class');
new jsb.Tetrahedron(vertex, 0, 1, 2);
mark('Delaunay without arguments');
new jsb.Delaunay();
mark('Delaunay from a number');
new jsb.Delaunay(5);
mark('probes of a plain object');
data.updateProbes(corners());
data.probes = {length: 1};
checkEq('a plain object leaves the probes', data.probes.length, 4);
mark('_probes of a number');
data._probes = 3;
checkEq('a number leaves them in place', data.probes.length, 4);
mark('probes with a bad element');
data.probes = [{position: {x: 1, y: 1, z: 1}}, {position: {x: 1}}, 5];
checkEq('bad elements are logged and the list still converts', data.probes.length, 3);
mark('neighbours of a short array');
tetra.neighbours = [9, 9];
checkEq('a short array leaves the neighbours', JSON.stringify(tetra.neighbours), '[1,2,3,4]');
mark('sphere of a number');
tetra.sphere = 3;
mark('getInterpolationWeights with two arguments');
data.getInterpolationWeights(vec(0, 0, 0), 0);
mark('update with two arguments');
info.update(true, true);
mark('activate with an object for the scene');
var other = new jsb.LightProbes();
other.giScale = 8;
info.activate({}, other);
checkEq('a refused activation copies nothing', other.giScale, 8);
mark('_data of an empty object');
info._data = {};
checkEq('_data of an object without data leaves it', info.data, shared);
mark('data of a Vertex');
info.data = vertex;
checkEq('data of another class leaves it', info.data, shared);
mark('initialize of a Vertex');
copied.initialize(vertex);
mark('contain on a Vertex');
jsb.Tetrahedron.prototype.contain.call(vertex, 1);
mark('members of an object without native object');
var bare = Object.create(jsb.Tetrahedron.prototype);
check('read nothing and do nothing', bare.contain(1) === undefined && bare.offset === undefined);
bare.vertex0 = 3;

mark('end');
finish();
