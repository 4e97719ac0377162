// The geometry shapes seen from script (namespace "ns"): constructors with their defaults, field views, the
// conversions of vectors, planes and frusta with their messages, the frustum's vertices and planes, the sphere
// tests, splines, the shared memory of the shapes with its field tables, and lifetime under __jsb_gc__().
// Math values carry no fields of their own in script: their memory is read and written through underlyingData.
function vec(v) { return Array.prototype.slice.call(new Float32Array(v.underlyingData())); }
function xyz(v) { return vec(v).join(','); }
function setX(v, x) { new Float32Array(v.underlyingData())[0] = x; }
function near(a, b) { return Math.abs(a - b) < 1e-5; }
function floats(buffer) { return Array.prototype.slice.call(new Float32Array(buffer)); }

var shapes = ['ShapeBase', 'AABB', 'Line', 'Plane', 'Frustum', 'Capsule', 'Sphere', 'Triangle', 'Ray', 'Spline'];
shapes.forEach(function (name) {
    checkEq('__isJSB on ns.' + name, ns[name] && ns[name].__isJSB, true);
    if (name !== 'ShapeBase') check(name + ' inherits from ShapeBase', new ns[name]() instanceof ns.ShapeBase);
});

// ---- constructors and their defaults ---------------------------------------------------------------------
mark('quiet shapes');
var box = new ns.AABB();
checkEq('AABB() centre', xyz(box.center), '0,0,0');
checkEq('AABB() half extents', xyz(box.halfExtents), '1,1,1');
checkEq('AABB _type', box._type, 8);
checkEq('AABB of six', xyz(new ns.AABB(1, 2, 3, 4, 5, 6).halfExtents), '4,5,6');
[['Ray', 1], ['Line', 2], ['Sphere', 4], ['Plane', 32], ['Triangle', 64], ['Frustum', 128], ['Capsule', 512],
 ['Spline', 1024]].forEach(function (t) { checkEq(t[0] + ' _type', new ns[t[0]]()._type, t[1]); });
var line = new ns.Line(1);
checkEq('Line(1) start', xyz(line.s), '1,0,0');
checkEq('Line(1) end', xyz(line.e), '0,0,-1');
checkEq('Ray() direction', xyz(new ns.Ray().d), '0,0,-1');
checkEq('Ray of six', xyz(new ns.Ray(1, 2, 3, 4, 5, 6).d), '4,5,6');
var sphere = new ns.Sphere(1, 2);
checkEq('Sphere(1, 2) centre', xyz(sphere._center), '1,2,0');
checkEq('Sphere(1, 2) radius', sphere._radius, 1);
checkEq('Sphere of four radius', new ns.Sphere(0, 0, 0, 3)._radius, 3);
var tri = new ns.Triangle(9);
checkEq('Triangle(9) a', xyz(tri.a), '9,0,0');
checkEq('Triangle(9) b', xyz(tri.b), '1,0,0');
checkEq('Triangle(9) c', xyz(tri.c), '0,1,0');
checkEq('Triangle of nine c', xyz(new ns.Triangle(1, 2, 3, 4, 5, 6, 7, 8, 9).c), '7,8,9');
var plane = new ns.Plane();
checkEq('Plane() normal', xyz(plane.n), '0,1,0');
checkEq('Plane() distance', plane.d, 0);
checkEq('Plane of four', new ns.Plane(0, 0, 2, 5).d, 5);
var capsule = new ns.Capsule(1, 2, 0);
checkEq('Capsule(1, 2, 0) ellipse centre 0', xyz(capsule.ellipseCenter0), '2,0,0');
checkEq('Capsule(1, 2, 0) ellipse centre 1', xyz(capsule.ellipseCenter1), '-2,0,0');
checkEq('Capsule() radius, half height, axis', [new ns.Capsule().radius, new ns.Capsule().halfHeight,
        new ns.Capsule().axis].join(','), '0.5,0.5,1');
capsule.axis = 2;
checkEq('setting axis leaves the ellipse centres', xyz(capsule.ellipseCenter0), '2,0,0');
checkEq('Capsule rotation is a quaternion view', capsule.rotation instanceof jsb.Quat && vec(capsule.rotation)[3], 1);
checkEq('ShapeBase(7) _type', new ns.ShapeBase(7)._type, 7);
var spline = new ns.Spline();
checkEq('Spline() mode', spline.getMode(), 2);
checkEq('Spline() knots', spline.getKnotCount(), 0);

// ---- views of fields ------------------------------------------------------------------------------------------
var c1 = box.center, c2 = box.center;
check('reading center twice gives one object', c1 === c2 && c1 instanceof jsb.Vec3);
setX(c1, 5);
checkEq('writing a view changes the box', vec(box.center)[0], 5);
box.center = new jsb.Vec3(1, 2, 3);
checkEq('a Vec3 assigned to a field is copied in', xyz(c1), '1,2,3');
box._type = 99;
checkEq('_type is a plain number field', box._type, 99);
sphere._radius = 2.5;
checkEq('a number field reads back', sphere._radius, 2.5);
plane.d = '4';
checkEq('a number field reads text as a number', plane.d, 4);
mark('end of quiet shapes');

mark('center from an object with only x');
box.center = { x: 7 };
checkEq('only x changes', xyz(box.center), '7,2,3');
mark('center from a number');
box.center = 5;
checkEq('a number leaves the centre', xyz(box.center), '7,2,3');
mark('rotation from a string');
capsule.rotation = 'no';

// ---- constructor failures -----------------------------------------------------------------------------------
mark('AABB with three arguments');
var bad = new ns.AABB(1, 2, 3);
checkEq('a refused AABB has no fields', bad.center, undefined);
mark('ShapeBase without arguments');
new ns.ShapeBase();
mark('Line with seven arguments');
new ns.Line(1, 2, 3, 4, 5, 6, 7);
mark('Frustum from a number');
new ns.Frustum(5);

// ---- frusta ----------------------------------------------------------------------------------------------
mark('quiet frusta');
var f = new ns.Frustum();
var identity = new jsb.Mat4();
ns.Frustum.createPerspective(f, Math.PI / 2, 1, 1, 10, identity);
var vs = f.vertices;
checkEq('eight vertices', vs.length, 8);
check('vertex 0 of a 90 degree frustum', near(vec(vs[0])[0], 1) && near(vec(vs[0])[1], 1) && near(vec(vs[0])[2], -1), xyz(vs[0]));
check('vertex 4 of a 90 degree frustum', near(vec(vs[4])[0], 10) && near(vec(vs[4])[1], 10) && near(vec(vs[4])[2], -10), xyz(vs[4]));
var planes = f.planes;
checkEq('six planes', planes.length, 6);
check('the planes are Plane objects', planes[4] instanceof ns.Plane);
check('near plane normal', near(vec(planes[4].n)[0], 0) && near(vec(planes[4].n)[1], 0) && near(vec(planes[4].n)[2], -1),
      xyz(planes[4].n));
check('near plane distance', near(planes[4].d, 1), planes[4].d);
check('the planes getter gives the same plane objects', f.planes[2] === planes[2]);
setX(vs[7], 42);
checkEq('a vertex view writes the frustum', vec(f.vertices[7])[0], 42);
var ortho = new ns.Frustum();
ortho.createOrthographic(4, 2, 1, 5, identity);
check('member createOrthographic fills the frustum', near(vec(ortho.vertices[0])[0], 2) && near(vec(ortho.vertices[4])[2], -5));
ns.Frustum.prototype.createOrthographic(ortho, 8, 2, 1, 5, identity);
check('static createOrthographic (six arguments) fills its target', near(vec(ortho.vertices[0])[0], 4));
ns.Frustum.createPerspective(null, 1, 1, 1, 2, identity);
check('a null target builds nothing', true);
var copy = new ns.Frustum(f);
check('a copied frustum has the vertices', near(vec(copy.vertices[4])[0], 10));
check('a copied frustum owns new planes', copy.planes[4] !== f.planes[4] && near(copy.planes[4].d, 1));
copy.planes[4].d = 77;
check('changing a copied plane leaves the source', near(f.planes[4].d, 1));
var fromPlain = new ns.Frustum({ planes: f.planes, vertices: f.vertices });
check('a frustum from a plain object', near(fromPlain.planes[4].d, 1) && vec(fromPlain.vertices[7])[0] === 42);
var held = f.planes[0];
f.planes = [{ n: { x: 1, y: 0, z: 0 }, d: 3 }, planes[1], planes[2], planes[3], planes[4], planes[5]];
check('planes setter writes into the existing plane objects', held.d === 3 && vec(held.n)[0] === 1);
var bigSphere = new ns.Sphere(0, 0, -5, 1);
checkEq('sphere against a frustum', bigSphere.intersect(copy), false);
var pf = new ns.Frustum();
ns.Frustum.createPerspective(pf, Math.PI / 2, 1, 1, 10, identity);
checkEq('sphere inside a perspective frustum', bigSphere.intersect(pf), true);
checkEq('sphere far behind the far plane', new ns.Sphere(0, 0, -50, 1).intersect(pf), false);
checkEq('sphere tangent to a plane from the front', new ns.Sphere(0, 1, 0, 1).intersect(new ns.Plane(0, 1, 0, 0)), 1);
checkEq('sphere in front of a plane', new ns.Sphere(0, 3, 0, 1).intersect(new ns.Plane(0, 1, 0, 0)), 0);
checkEq('sphere behind a plane', new ns.Sphere(0, -3, 0, 1).intersect(new ns.Plane(0, 1, 0, 0)), -1);
checkEq('an unnormalised normal scales the radius', new ns.Sphere(0, 0.75, 0, 1).intersect(new ns.Plane(0, 2, 0, 0)), 1);
mark('end of quiet frusta');

mark('vertices from four elements');
var v4 = new ns.Frustum();
v4.vertices = [{ x: 1, y: 1, z: 1 }, { x: 2, y: 2, z: 2 }, { x: 3, y: 3, z: 3 }, { x: 4, y: 4, z: 4 }];
checkEq('vertex 3 is replaced', xyz(v4.vertices[3]), '4,4,4');
checkEq('vertex 4 is left', xyz(v4.vertices[4]), '0,0,0');
mark('planes from four elements');
v4.planes = [planes[0], planes[1], planes[2], planes[3]];
mark('intersect with a number');
checkEq('a refused intersect gives nothing', sphere.intersect(5), undefined);
mark('intersect with an empty object');
checkEq('an empty object is a default frustum', sphere.intersect({}), true);
mark('createPerspective with five arguments');
ns.Frustum.createPerspective(f, 1, 1, 1, 2);
mark('createOrthographic with a bad matrix');
ortho.createOrthographic(1, 1, 1, 2, 5);
mark('createOrthographic of a box target');
ns.Frustum.prototype.createOrthographic(box, 1, 1, 1, 2, identity);
checkEq('a box is no frustum target', xyz(box.center), '7,2,3');

// ---- splines ------------------------------------------------------------------------------------------------
mark('quiet splines');
var lin = new ns.Spline(0, [new jsb.Vec3(0, 0, 0), new jsb.Vec3(1, 0, 0), new jsb.Vec3(1, 1, 0)]);
checkEq('linear spline at 0.75', xyz(lin.getPoint(0.75)), '1,0.5,0');
checkEq('linear spline at 1 is the last knot', xyz(lin.getPoint(1)), '1,1,0');
checkEq('getPoint on segment 0', xyz(lin.getPoint(0.5, 0)), '0.5,0,0');
check('getPoint gives distinct objects', lin.getPoint(0) !== lin.getPoint(0) && lin.getPoint(0) instanceof jsb.Vec3);
checkEq('getPoints(1) is the start', lin.getPoints(1).map(xyz).join(' '), '0,0,0');
checkEq('getPoints(0) is empty', lin.getPoints(0).length, 0);
checkEq('getPoints(3)', lin.getPoints(3).map(xyz).join(' '), '0,0,0 1,0,0 1,1,0');
lin.addKnot({ x: 2, y: 2, z: 2 });
lin.insertKnot(99, new jsb.Vec3(3, 3, 3));
checkEq('insertKnot past the end appends', xyz(lin.getKnot(4)), '3,3,3');
lin.insertKnot(0, new jsb.Vec3(-1, 0, 0));
checkEq('insertKnot before the first', xyz(lin.getKnot(0)), '-1,0,0');
lin.setKnot(1, new jsb.Vec3(5, 5, 5));
lin.removeKnot(2);
checkEq('knots after editing', lin.getKnots().map(xyz).join(' '), '-1,0,0 5,5,5 1,1,0 2,2,2 3,3,3');
var k = lin.getKnot(0);
setX(k, 100);
checkEq('a knot read is a copy', vec(lin.getKnot(0))[0], -1);
lin.clearKnots();
checkEq('clearKnots', lin.getKnotCount(), 0);
lin.setModeAndKnots(1, [new jsb.Vec3(0, 0, 0), new jsb.Vec3(0, 1, 0), new jsb.Vec3(1, 1, 0), new jsb.Vec3(1, 0, 0)]);
checkEq('setModeAndKnots', lin.getMode() + ':' + lin.getKnotCount(), '1:4');
lin.setMode(0);
checkEq('setMode', lin.getMode(), 0);
var created = ns.Spline.create(0, [new jsb.Vec3(1, 2, 3), new jsb.Vec3(4, 5, 6)]);
check('create gives a Spline', created instanceof ns.Spline && created.getKnotCount() === 2);
checkEq('create with a mode only', ns.Spline.create(1).getMode(), 1);
var cloned = ns.Spline.clone({ _mode: 0, _knots: [{ x: 9, y: 9, z: 9 }] });
checkEq('clone of a plain object', cloned.getMode() + ':' + xyz(cloned.getKnot(0)), '0:9,9,9');
var target = new ns.Spline();
checkEq('copy returns its target', ns.Spline.copy(target, created), target);
checkEq('copy took the knots', target.getKnotCount(), 2);
mark('end of quiet splines');
mark('bezier spline with six knots');
var bez = new ns.Spline(1, [1, 2, 3, 4, 5, 6].map(function (i) { return new jsb.Vec3(i, 0, 0); }));
checkEq('too few Bezier knots give zero', xyz(bez.getPoint(0.5)), '0,0,0');
mark('spline knots of a number');
lin.setKnots(5);
mark('getPoint with three arguments');
lin.getPoint(1, 2, 3);
// A count is a whole number from 0: -1 must not become four billion points.
[['-1', -1], ['1.5', 1.5], ['NaN', NaN], ['2^32', 4294967296]].forEach(function (c) {
    mark('getPoints of ' + c[0]);
    checkEq('getPoints of ' + c[0] + ' gives nothing', lin.getPoints(c[1]), undefined);
    checkEq('getPoints of ' + c[0] + ' on segment 0 gives nothing', lin.getPoints(c[1], 0), undefined);
});

// ---- shared memory and field tables ------------------------------------------------------------------------
mark('quiet memory');
[['Line', 48], ['Plane', 40], ['Ray', 48], ['Triangle', 64], ['Sphere', 40], ['AABB', 56], ['Capsule', 88]]
    .forEach(function (t) {
        checkEq(t[0] + ' underlyingData length', new ns[t[0]]().underlyingData().byteLength, t[1]);
    });
var fields = {
    Line: [['s', 24, 12], ['e', 36, 12]], Plane: [['n', 24, 12], ['d', 36, 4]], Ray: [['o', 24, 12], ['d', 36, 12]],
    Triangle: [['a', 24, 12], ['b', 36, 12], ['c', 48, 12]], Sphere: [['_center', 28, 12], ['_radius', 24, 4]],
    AABB: [['center', 24, 12], ['halfExtents', 36, 12]],
    Capsule: [['radius', 24, 4], ['halfHeight', 28, 4], ['axis', 32, 4], ['center', 36, 12], ['rotation', 48, 16],
              ['ellipseCenter0', 64, 12], ['ellipseCenter1', 76, 12]],
};
Object.keys(fields).forEach(function (shape) {
    var table = ns[shape].__nativeFields__;
    checkEq(shape + ' field table names in order', Object.keys(table).join(','),
            fields[shape].map(function (f) { return f[0]; }).join(','));
    fields[shape].forEach(function (f) {
        var e = table[f[0]];
        checkEq(shape + '.' + f[0] + ' place', [e.fieldName, e.fieldOffset, e.fieldSize].join(','), f.join(','));
    });
});
checkEq('Frustum has no underlyingData', ns.Frustum.prototype.underlyingData, undefined);
var mem = new ns.Sphere(1, 2, 3, 4);
var memory = mem.underlyingData();
var view = new Float32Array(memory, 24, 4);
checkEq('the sphere seen in memory', Array.prototype.slice.call(view).join(','), '4,1,2,3');
view[0] = 9;
checkEq('a write through memory is the radius', mem._radius, 9);
new Int32Array(memory, 16, 1)[0] = 12;
checkEq('the type at byte 16', mem._type, 12);
var boxMemory = new ns.AABB(0, 0, 0, 1, 1, 1).underlyingData();
checkEq('the box valid byte is 1', new Uint8Array(boxMemory, 48, 1)[0], 1);
mark('end of quiet memory');
mark('underlyingData without native object');
ns.Sphere.prototype.underlyingData.call({});

// ---- the unit's members on receivers of other classes ---------------------------------------------------------
mark('shape members on foreign receivers');
var foreignCalls = 0, foreignThrew = 0;
shapes.forEach(function (name) {
    var proto = ns[name].prototype;
    Object.getOwnPropertyNames(proto).forEach(function (member) {
        if (member === 'constructor') return;
        var d = Object.getOwnPropertyDescriptor(proto, member);
        var receiver = name === 'AABB' ? new jsb.Vec3(1, 2, 3) : new ns.AABB();
        var calls = [];
        if (typeof d.value === 'function') {
            [0, 1, 2, 3, 4, 5, 6].forEach(function (n) {
                calls.push(function () { d.value.apply(receiver, [1, 2, 3, 4, 5, 6].slice(0, n)); });
            });
        }
        if (d.get) calls.push(function () { d.get.call(receiver); });
        if (d.set) calls.push(function () { d.set.call(receiver, new jsb.Vec3(1, 1, 1)); });
        calls.forEach(function (call) { ++foreignCalls; try { call(); } catch (e) { ++foreignThrew; } });
    });
});
check('the shape members were called on foreign receivers', foreignCalls > 100, foreignCalls);
checkEq('and threw nothing', foreignThrew, 0);
mark('end of foreign receivers');
checkEq('the box receiver kept its centre', xyz(box.center), '7,2,3');

// ---- lifetime under __jsb_gc__() ------------------------------------------------------------------------------
mark('quiet shape lifetime');
(function () {
    var fr = new ns.Frustum();
    var keptPlane = fr.planes[3];
    keptPlane.d = 12;
    fr = null;
    for (var i = 0; i < 3; ++i) { __jsb_gc__(); var junk = []; for (var j = 0; j < 500; ++j) junk.push(new ns.Frustum()); }
    checkEq('a plane outlives its collected frustum', keptPlane.d, 12);
    var owner = new ns.AABB(1, 2, 3, 1, 1, 1);
    var centre = owner.center;
    var bytes = owner.underlyingData();
    owner = null;
    for (var n = 0; n < 3; ++n) { __jsb_gc__(); var more = []; for (var m = 0; m < 500; ++m) more.push(new ns.AABB()); }
    checkEq('a field view keeps its box alive', xyz(centre), '1,2,3');
    checkEq('underlyingData keeps its box alive', floats(bytes).slice(6, 9).join(','), '1,2,3');
    var many = [];
    for (var q = 0; q < 200; ++q) many.push(new ns.Spline(0, [new jsb.Vec3(q, 0, 0), new jsb.Vec3(0, q, 0)]).getKnots());
    many = null;
    __jsb_gc__();
    check('splines and their knot copies are collected without trouble', true);
})();
mark('end of shape lifetime');
globalThis.geometryDone = true;
