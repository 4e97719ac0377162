// Reflection probes seen from script: a new probe's fields, settings written before `initialize` (kept for the
// camera it makes), the capture targets, the mirror and the RGBE packing, views of the probe's fields after the
// script let go of the probe. Bad calls are marked for the native test, which reads their log lines; everything
// else is checked here.
require('check.js');

function r(v) { return (Math.abs(v) < 5e-6 ? 0 : Math.round(v * 1000) / 1000); }
function list(a) { return Array.prototype.map.call(a, r).join(','); }
// A math value's own storage (vectors are views of the native object's fields or copies their objects own).
function floats(v, n) { return list(new Float32Array(v.underlyingData()).subarray(0, n)); }
function xyz(v) { return floats(v, 3); }
function xyzw(v) { return list([v.x, v.y, v.z, v.w]); }
// Node transforms come back through the node's float array.
var tmp = new Float32Array(20);
jsb.Node._setTempFloatArray(tmp.buffer);
function worldPos(n) { n._getWorldPosition(); return list(tmp.subarray(0, 3)); }
function euler(n) { n._getEulerAngles(); return list(tmp.subarray(0, 3)); }
function eachEq(prefix, object, table) {
    Object.keys(table).forEach(function (key) {
        var v = typeof object[key] === 'function' ? object[key]() : object[key];
        checkEq(prefix + ' ' + key, v, table[key]);
    });
}

var Probe = jsb.ReflectionProbe;
checkEq('__isJSB on jsb.ReflectionProbe', Probe && Probe.__isJSB, true);

mark('quiet probes');
var device = gfx.DeviceManager.create();
var root = new jsb.Root(device);
root._initialize(null);
var main = root.mainWindow;

// ---- a new probe -------------------------------------------------------------------------------------------------
var fresh = new Probe(7);
eachEq('a new probe', fresh, { getProbeId: 7, resolution: 256, probeType: 0, needRender: false, validate: false,
                               clearFlag: 0, visibility: 0, boundingBox: null, camera: null, node: null,
                               realtimePlanarTexture: null, cubemap: null, previewSphere: null, previewPlane: null,
                               getCameraNode: null, isRGBE: true });
checkEq('its background is white', xyzw(fresh.backgroundColor), '1,1,1,1');
checkEq('its size is zero', xyz(fresh.size), '0,0,0');
checkEq('it has no baked textures', fresh.bakedCubeTextures.length, 0);
checkEq('the id is read as a 32-bit integer', new Probe(2147483648).getProbeId(), -2147483648);

// ---- settings before initialize ----------------------------------------------------------------------------------
var early = new Probe(3);
early.clearFlag = 7;
early.backgroundColor = { x: 0.25, y: 0.5, z: 0.75, w: 1 };
early.visibility = 0x30;
early.size = { x: 1, y: 2, z: 3 };
eachEq('settings kept before initialize', early, { clearFlag: 7, visibility: 0x30, camera: null });
checkEq('the background kept', xyzw(early.backgroundColor), '0.25,0.5,0.75,1');
checkEq('the size kept', xyz(early.size), '1,2,3');
early.updateCameraDir(2);
early.resetCameraParams();
early.packBackgroundColor();
early.syncCameraParams(null);
early.transformReflectionCamera(null);
early.renderPlanarReflection(null);
early.updatePlanarTexture(null);
early.initialize(null, null);
checkEq('initialize without nodes makes no camera', early.camera, null);
early.captureCubemap();
checkEq('a capture without camera still makes the faces', early.bakedCubeTextures.length, 6);
early.destroy();

var probeNode = new jsb.Node('probe');
probeNode.setWorldPosition(0, 2, 0);
var cameraNode = new jsb.Node('capture');
early.initialize(probeNode, cameraNode);
var capture = early.camera;
check('initialize makes the capture camera', capture instanceof jsb.Camera);
check('the camera is the same object each read', early.camera === capture);
eachEq('the camera takes the settings given before', capture, { clearFlag: 7, visibility: 0x30, name: 'capture',
                                                               projectionType: 1, nearClip: 1, farClip: 1000,
                                                               aperture: 19, shutter: 7, iso: 0 });
checkEq('and the background as its clear colour', xyzw(capture.clearColor), '0.25,0.5,0.75,1');
check('the probe keeps its nodes', early.node === probeNode && early.getCameraNode() === cameraNode);
var box = early.boundingBox;
check('initialize makes the box', box instanceof ns.AABB && early.boundingBox === box);
checkEq('centred on the node', xyz(box.center), '0,2,0');
checkEq('with the size as half extents', xyz(box.halfExtents), '1,2,3');
var planar = early.realtimePlanarTexture;
check('and the planar target', planar instanceof jsb.RenderTexture);
eachEq('sized like the main window', planar, { width: main.width, height: main.height });
early.clearFlag = 2;
checkEq('the clear flag now writes through', capture.clearFlag, 2);
early.backgroundColor = { x: 0, y: 0, z: 0, w: 1 };
checkEq('the background now writes through', xyzw(capture.clearColor), '0,0,0,1');
early.packBackgroundColor();
checkEq('black packs to exponent 128', xyzw(capture.clearColor), list([0.5 / 255, 0.5 / 255, 0.5 / 255, 128 / 255]));
early.backgroundColor = { x: 2, y: 1, z: 0.5, w: 1 };
early.packBackgroundColor();
checkEq('(2, 1, 0.5) packs to exponent 136', r(capture.clearColor.w * 255), 136);
probeNode.setWorldPosition(0, 3, 0);
early.size = { x: 4, y: 4, z: 4 };
checkEq('the size setter recentres the box', xyz(box.center) + ' ' + xyz(box.halfExtents), '0,3,0 4,4,4');

// ---- the mirror ----------------------------------------------------------------------------------------------------
probeNode.setWorldPosition(0, 2, 0);
var viewerNode = new jsb.Node('viewer');
viewerNode.setWorldPosition(0, 5, 3);
var viewer = root.createCamera();
viewer.initialize({ name: 'viewer', node: viewerNode, projection: 1, priority: 4 });
viewer.update(true);
early.probeType = 1;
early.renderPlanarReflection(viewer);
checkEq('a camera at (0, 5, 3) mirrors to (0, -1, 3)', worldPos(cameraNode), '0,-1,3');
eachEq('after renderPlanarReflection', early, { needRender: true });
eachEq('the capture camera follows the viewer', capture, { priority: 3, width: viewer.width });
var area = early.renderArea();
check('renderArea gives a Vec2', area instanceof jsb.Vec2);
checkEq('a planar probe renders at the main window size', floats(area, 2), list([main.width, main.height]));
early.switchProbeType(0, viewer);
eachEq('switchProbeType(0) stops rendering and keeps the type', early, { needRender: false, probeType: 1 });
early.switchProbeType(1, viewer);
checkEq('switchProbeType(1) renders the reflection', early.needRender(), true);
early.setNeedRender(false);
checkEq('setNeedRender', early.needRender(), false);
early.updatePlanarTexture(root.createScene({ name: 'empty' }));

// ---- faces and capture targets -------------------------------------------------------------------------------------
var cube = new Probe(9);
cube.resolution = 128;
var first = cube.renderArea(), second = cube.renderArea();
checkEq('a cube probe renders resolution x resolution', floats(first, 2), '128,128');
check('each renderArea is a new object', first !== second);
cube.initBakedTextures();
var faces = cube.bakedCubeTextures;
cube.initBakedTextures();
check('initBakedTextures twice leaves six', cube.bakedCubeTextures.length === 6 &&
      cube.bakedCubeTextures.every(function (t, i) { return t === faces[i]; }));
check('the faces are render textures named capture', faces.every(function (t) {
    return t instanceof jsb.RenderTexture && t.name === 'capture' && t.width === 128;
}));
cube.resolution = 128;
check('the same resolution leaves the faces', faces.every(function (t) { return t.width === 128; }));
cube.resolution = 32;
check('a new resolution resizes all six', faces.every(function (t) { return t.width === 32 && t.height === 32; }));
cube.initialize(new jsb.Node('cube'), new jsb.Node('cube camera'));
cube.captureCubemap();
check('a capture draws into the first face', cube.camera.window === faces[0].window);
checkEq('at the resolution', cube.camera.width, 32);
checkEq('and needs rendering', cube.needRender(), true);
cube.updateCameraDir(1);
checkEq('face 1 turns the camera node to (0, 90, 0)', euler(cube.getCameraNode()), '0,90,0');
cube.updateCameraDir(9);
checkEq('a face outside 0..5 changes nothing', euler(cube.getCameraNode()), '0,90,0');
cube.destroy();
eachEq('after destroy', cube, { camera: null, realtimePlanarTexture: null, needRender: false });
checkEq('the faces are gone', cube.bakedCubeTextures.length, 0);
cube.initBakedTextures();
checkEq('and made anew', cube.bakedCubeTextures.length, 6);
cube.enable();
cube.enable();
cube.disable();
cube.disable();

// ---- plain members -------------------------------------------------------------------------------------------------
var reflected = Probe.reflect({ x: 0, y: 2, z: 0 }, { x: 0, y: 1, z: 0 }, 0);
check('reflect gives a Vec3', reflected instanceof jsb.Vec3);
checkEq('reflect (0, 2, 0) in y = 0', xyz(reflected), '0,-2,0');
checkEq('a non-unit normal gives the same', xyz(Probe.reflect({ x: 0, y: 2, z: 0 }, { x: 0, y: 5, z: 0 }, 0)), '0,-2,0');
checkEq('an offset moves the plane', xyz(Probe.reflect({ x: 1, y: 5, z: 3 }, { x: 0, y: 1, z: 0 }, 2)), '1,-1,3');
var sphere = new jsb.Node('sphere');
fresh.previewSphere = sphere;
fresh.previewPlane = sphere;
check('preview nodes are kept', fresh.previewSphere === sphere && fresh.previewPlane === sphere);
fresh.previewSphere = null;
checkEq('and cleared', fresh.previewSphere, null);
fresh.setCameraNode(sphere);
check('setCameraNode', fresh.getCameraNode() === sphere);
fresh.updateBoundingBox();
checkEq('updateBoundingBox without a node does nothing', fresh.boundingBox, null);

// ---- views keep their owner ----------------------------------------------------------------------------------------
var size = fresh.size;
check('size is a view', size === fresh.size);
fresh.size = { x: 5, y: 6, z: 7 };
checkEq('the view sees the new size', xyz(size), '5,6,7');
new Float32Array(size.underlyingData())[0] = 9;
checkEq('writes through the view reach the probe', xyz(fresh.size), '9,6,7');
var colourOfDropped = (function () {
    var dropped = new Probe(11);
    dropped.backgroundColor = { x: 0.1, y: 0.2, z: 0.3, w: 0.4 };
    dropped.enable();
    return dropped.backgroundColor;
})();
var sizeOfDropped = (function () {
    var dropped = new Probe(12);
    dropped.size = { x: 3, y: 2, z: 1 };
    return dropped.size;
})();
__jsb_gc__();
__jsb_gc__();
checkEq('a colour view outlives the script\'s hold of its probe', xyzw(colourOfDropped), '0.1,0.2,0.3,0.4');
checkEq('so does a size view', xyz(sizeOfDropped), '3,2,1');

// ---- bad calls -----------------------------------------------------------------------------------------------------
mark('ReflectionProbe without arguments');
new Probe();
mark('size of a number');
fresh.size = 5;
checkEq('a refused size keeps the old one', xyz(fresh.size), '9,6,7');
mark('backgroundColor of a string');
fresh.backgroundColor = 'red';
mark('initialize with a render scene');
fresh.initialize(root.createScene({ name: 'not a node' }), cameraNode);
checkEq('a refused initialize makes nothing', fresh.camera, null);
mark('renderPlanarReflection of a node');
early.renderPlanarReflection(viewerNode);
mark('setNeedRender with two arguments');
fresh.setNeedRender(true, 1);
checkEq('a refused setNeedRender changes nothing', fresh.needRender(), false);
mark('reflect of a number');
checkEq('a refused reflect gives undefined', Probe.reflect(5, { x: 0, y: 1, z: 0 }, 0), undefined);
mark('getProbeId on a node');
checkEq('a member on another class gives undefined', Probe.prototype.getProbeId.call(new jsb.Node('n')),
        undefined);
mark('getProbeId on a plain object');
checkEq('a member on an object without native object gives undefined',
        Probe.prototype.getProbeId.call(Object.create(Probe.prototype)), undefined);

mark('end');
early.destroy();
root.destroy();
finish();
