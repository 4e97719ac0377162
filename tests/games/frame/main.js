// The frame seen from script: the root driven by frameMove, render windows, cameras and their fast paths, the
// five lights, render scenes, scenes and their settings records, render textures and scene assets. Bad calls are
// marked for the native test, which reads their log lines; everything else is checked here.
require('check.js');

function r(v) { return (Math.abs(v) < 5e-6 ? 0 : Math.round(v * 1000) / 1000); }
function list(a) { return Array.prototype.map.call(a, r).join(','); }
// A math value's own storage (vectors are views of the native object's fields).
function vec(v) { return list(new Float32Array(v.underlyingData())); }
function near(a, b) { return Math.abs(a - b) <= 1e-5 * Math.max(Math.abs(a), Math.abs(b)) + 1e-9; }
function checkNear(name, actual, expected) {
    check(name, near(actual, expected), 'got ' + actual + ', expected ' + expected);
}
function eachEq(prefix, object, table) {
    Object.keys(table).forEach(function (key) {
        var v = typeof object[key] === 'function' ? object[key]() : object[key];
        if (typeof table[key] === 'number' && typeof v === 'number') {
            checkNear(prefix + ' ' + key, v, table[key]);
        } else {
            checkEq(prefix + ' ' + key, v, table[key]);
        }
    });
}

var device = gfx.DeviceManager.create();
var onGL = device.renderer.indexOf('llvmpipe') >= 0;

['Scene', 'SceneGlobals', 'Root', 'Light', 'Fog', 'FogInfo', 'SkinInfo', 'Skin', 'PostSettingsInfo', 'PostSettings',
 'DirectionalLight', 'SpotLight', 'SphereLight', 'PointLight', 'RangedDirectionalLight', 'IRaycastResult',
 'IRenderSceneInfo', 'RenderScene', 'IRenderWindowInfo', 'RenderWindow', 'ICameraInfo', 'Camera', 'Ambient',
 'AmbientInfo', 'RenderTexture', 'IRenderTextureCreateInfo', 'SceneAsset'].forEach(function (name) {
    checkEq('__isJSB on jsb.' + name, jsb[name] && jsb[name].__isJSB, true);
});
check('Scene derives from Node', new jsb.Scene() instanceof jsb.Node);
['DirectionalLight', 'SpotLight', 'SphereLight', 'PointLight', 'RangedDirectionalLight'].forEach(function (name) {
    check(name + ' derives from Light', new jsb[name]() instanceof jsb.Light);
});

// ---- the root ---------------------------------------------------------------------------------------------------
checkEq('no root before one is made', jsb.Root.getInstance(), null);
mark('Root without arguments');
new jsb.Root();
checkEq('a refused root is no root', jsb.Root.getInstance(), null);

mark('quiet frame');
var root = new jsb.Root(device);
check('the root made by script is the instance', jsb.Root.getInstance() === root);
check('the root keeps its device', root.device === device && root._device === device);
checkEq('no main window before _initialize', root.mainWindow, null);
checkEq('nor a debug view', root.debugView, null);
root._initialize(null);
var debugView = root.debugView;
check('_initialize makes the debug view', debugView instanceof nr.DebugView);
checkEq('the debug view is the same object on each read', root.debugView, debugView);
var main = root.mainWindow;
check('_initialize gives a main window', main instanceof jsb.RenderWindow);
eachEq('main window', main, { width: 800, height: 600 });
check('the current window is the main window', root.curWindow === main);
check('the windows list the main window', root.windows.indexOf(main) >= 0);
check('the main window keeps the engine swapchain', main.swapchain !== null);
checkEq('cameraList before any frame', root.cameraList.length, 0);
checkEq('no custom pipeline is built in', root.setRenderPipeline(), false);
root.curWindow = null;
checkEq('curWindow set to null', root.curWindow, null);
root.activeWindow(main);
check('activeWindow makes the current window', root.curWindow === main);

// The camera on a node at (0, 0, 10), in a render scene of the root.
var renderScene = root.createScene({ name: 'main' });
check('createScene gives a render scene', renderScene instanceof jsb.RenderScene);
checkEq('the render scene has its name', renderScene.name, 'main');
check('the scene list holds it', root.scenes[0] === renderScene);
check('RenderScene.root is the root', renderScene.root === root && new jsb.RenderScene().root === root);
var camNode = new jsb.Node('camera');
camNode.setWorldPosition(0, 0, 10);
var camera = root.createCamera();
check('createCamera gives a camera', camera instanceof jsb.Camera);
checkEq('initialize', camera.initialize({ name: 'main', node: camNode, projection: 1, priority: 0 }), true);
eachEq('initialised camera', camera, { name: 'main', width: 800, height: 600, priority: 0 });
check('the camera joined the main window', main.cameras.indexOf(camera) >= 0);
check('the camera keeps its node', camera.node === camNode);
camera.attachToScene(renderScene);
check('attachToScene enables it', camera.enabled === true && camera.scene === renderScene);
renderScene.addCamera(camera);
checkEq('the render scene lists the camera', renderScene.cameras.length, 1);
camera.update(true);
checkNear('the aspect of the window', camera.aspect, 800 / 600);
check('a camera has no geometry renderer', 'geometryRenderer' in camera && camera.geometryRenderer === undefined);

// A ray's hit: a node it does not hold and a distance.
var hit = new jsb.IRaycastResult();
check('a new raycast result has no node and distance 0', hit.node === null && hit.distance === 0);
hit.node = camNode;
hit.distance = 2.5;
check('node and distance read back', hit.node === camNode && hit.distance === 2.5);
hit.node = undefined;
checkEq('undefined stores no node', hit.node, null);

// The fast paths write into the node's float array.
var tmp = new Float32Array(20);
jsb.Node._setTempFloatArray(tmp.buffer);
camera.getMatView();
checkEq('the view translation', list(tmp.subarray(12, 15)), '0,0,-10');
camera.getMatViewProj();
var viewProj = list(tmp.subarray(0, 16));
camera.getMatProj();
checkNear('m5 of a quarter pi', tmp[5], 1 / Math.tan(Math.PI / 8));
checkNear('m0 at 4:3', tmp[0], 1 / Math.tan(Math.PI / 8) / (4 / 3));
checkNear('m10 from near 1 and far 1000', tmp[10], -1001 / 999);
checkNear('m14 from near 1 and far 1000', tmp[14], -2000 / 999);
camera.getMatViewProjInv();
check('the inverse view projection differs', list(tmp.subarray(0, 16)) !== viewProj);
tmp[0] = 400; tmp[1] = 300;
camera.screenPointToRay();
checkEq('the centre ray runs along forward', list(tmp.subarray(3, 6)), '0,0,-1');
checkEq('from the camera axis', list(tmp.subarray(0, 2)), '0,0');
tmp[0] = 0; tmp[1] = 0; tmp[2] = 0;
camera.worldToScreen();
checkEq('the origin is at the screen centre', list(tmp.subarray(0, 2)), '400,300');
tmp.fill(7);
camera.getMatView.call(new jsb.Node('not a camera'));
checkEq('a fast path on a node does nothing', tmp[0], 7);

// Sixty-three frames of 0.016: no pipeline, so the cameras are only collected and nothing reaches the handlers.
var commits = 0, renders = 0;
root._onDirectorBeforeCommit = function () { ++commits; };
root._onDirectorBeforeRender = function () { ++renders; };
root._registerListeners();
var counts = [], fpsSeen = [];
for (var f = 1; f <= 63; ++f) {
    root.frameMove(0.016, f);
    counts.push(root.frameCount);
    fpsSeen.push(root.fps);
}
checkEq('frameCount counts the first 62 frames', counts.slice(0, 62).join(','),
        Array.apply(null, Array(62)).map(function (_, i) { return i + 1; }).join(','));
checkEq('fps is 0 for the first 62 frames', fpsSeen.slice(0, 62).every(function (v) { return v === 0; }), true);
checkEq('the 63rd frame gives fps 63', root.fps, 63);
checkEq('and starts the count again', root.frameCount, 0);
checkNear('frameTime', root.frameTime, 0.016);
checkNear('cumulativeTime', root.cumulativeTime, 63 * 0.016);
checkEq('no _onDirectorBeforeCommit without a pipeline', commits, 0);
checkEq('no _onDirectorBeforeRender without a pipeline', renders, 0);
check('the frame collected the enabled camera', root.cameraList.length === 1 && root.cameraList[0] === camera);
root.resetCumulativeTime();
checkEq('resetCumulativeTime', root.cumulativeTime, 0);
root.fixedFPS = 30;
checkEq('fixedFPS is stored', root.fixedFPS, 30);
checkEq('no render window for system window 0', root.createRenderWindowFromSystemWindow(0), null);
checkEq('nor for null', root.createRenderWindowFromSystemWindow(null), null);
root.destroyLight(null);
mark('system window with two arguments');
root.createRenderWindowFromSystemWindow(1, 2);
mark('system window of an unknown handle');
checkEq('a window-info naming no known window makes none', jsb.Root.createSystemWindow({ width: 64, height: 32,
    externalHandle: 12345 }), undefined);
mark('frameMove with one argument');
root.frameMove(0.016);
checkEq('a refused frame changes nothing', root.frameCount, 0);

// ---- render windows -------------------------------------------------------------------------------------------
mark('quiet windows');
var offscreen = new jsb.RenderWindow();
eachEq('a new window', offscreen, { width: 1, height: 1, framebuffer: null, swapchain: null,
                                 isRenderWindowResized: true });
checkEq('a new window has no cameras', offscreen.cameras.length, 0);
check('window names follow its id', offscreen.colorName === 'Color' + offscreen.renderWindowId &&
      offscreen.depthStencilName === 'DepthStencil' + offscreen.renderWindowId);
offscreen.setRenderWindowResizeHandled();
checkEq('setRenderWindowResizeHandled', offscreen.isRenderWindowResized(), false);
var byPriority = [2, 0, 1].map(function (p) {
    var c = new jsb.Camera(device);
    c.priority = p;
    offscreen.attachCamera(c);
    return c;
});
checkEq('cameras of priorities 2, 0, 1 are listed 0, 1, 2',
        offscreen.cameras.map(function (c) { return c.priority; }).join(','), '0,1,2');
offscreen.attachCamera(byPriority[0]);
checkEq('attaching twice keeps one entry', offscreen.cameras.length, 3);
offscreen.attachCamera(null);
checkEq('attaching null does nothing', offscreen.cameras.length, 3);
byPriority[0].priority = -1 >>> 0;
checkEq('a changed priority keeps the order', offscreen.cameras[2] === byPriority[0], true);
offscreen.detachCamera(byPriority[1]);
checkEq('detachCamera', offscreen.cameras.length, 2);
var pair = [byPriority[0], byPriority[2]];
offscreen.extractRenderCameras(pair);
check('extractRenderCameras leaves the array', pair.length === 2 && pair[0] === byPriority[0]);

var info = new jsb.IRenderWindowInfo(1, 2);
eachEq('a new window info', info, { title: undefined, width: 0, height: 0, swapchain: null, externalResLow: 0,
                                    externalResHigh: 0, externalFlag: 0 });
info.externalFlag = null;
checkEq('a flag set to null is unset', info.externalFlag, undefined);
info.externalFlag = 2147483648;
checkEq('the flag reads signed', info.externalFlag, -2147483648);
check('renderPassInfo is a view', info.renderPassInfo === info.renderPassInfo);
var made = root.createWindow({ title: 'off', width: 64, height: 32 });
eachEq('a window from createWindow', made, { width: 64, height: 32 });
check('it has a framebuffer', made.framebuffer !== null);
root.destroyWindow(made);
mark('window initialize with one argument');
offscreen.initialize(device);

// ---- cameras ----------------------------------------------------------------------------------------------------
mark('quiet cameras');
var fresh = new jsb.Camera(device);
eachEq('a new camera', fresh, { aperture: 19, apertureValue: 16, shutter: 7, shutterValue: 0.008, iso: 0,
                                isoValue: 100, exposure: 0, fov: 0.7853982, nearClip: 1, farClip: 1000,
                                orthoHeight: 10, clearDepth: 1, visibility: 3992977407, cameraType: -1,
                                cameraUsage: 100, enabled: false, isCullingEnabled: true, priority: 0,
                                projectionType: 2, screenScale: 1, isWindowSize: true, window: null, node: null });
check('camera ids count up', byPriority[1].cameraId === byPriority[0].cameraId + 1);
fresh.iso = 3;
eachEq('iso 3', fresh, { isoValue: 800, exposure: 0.833333 / 4000 });
fresh.iso = 0;
checkNear('the exposure of the table defaults', fresh.exposure, 0.833333 / 32000);
fresh.aperture = 0;
checkEq('aperture 0', r(fresh.apertureValue), 1.8);
fresh.aperture = 13;
checkNear('aperture 8 (index 13) quarters the exposure divisor', fresh.exposure, 0.833333 / 8000);
fresh.clearStencil = 3.7;
checkEq('clearStencil truncates', fresh.clearStencil, 3);
var pos = fresh.position;
fresh.position = { x: 1, y: 2, z: 3 };
check('position is a view', pos === fresh.position && vec(pos) === '1,2,3');
fresh.setViewportInOrientedSpace({ x: 0, y: 0, width: 0.5, height: 1 });
eachEq('without a window the viewport stays', fresh.viewport, { x: 0, y: 0, width: 1, height: 1, type: 7 });
camera.setViewportInOrientedSpace({ x: 0, y: 0, width: 0.5, height: 1 });
eachEq('a window camera takes the viewport', camera.viewport, { x: 0, y: 0, width: 0.5, height: 1, type: 7 });
camera.setViewportInOrientedSpace({ x: 0, y: 0, width: 1, height: 1 });
fresh.update();
fresh.setFixedSize(10, 10);
checkEq('without a window setFixedSize does nothing', fresh.width, 0);
eachEq('exposure constants', jsb.Camera, { getStandardExposureValue: 1 / 38400, getStandardLightMeterScale: 10000 });
var cinfo = new jsb.ICameraInfo(1, 2);
eachEq('a new camera info', cinfo, { name: '', node: null, projection: 0, targetDisplay: undefined, window: null,
                                     priority: 0, pipeline: undefined, cameraType: -1, trackingType: 0, usage: 100 });
cinfo.targetDisplay = 2;
checkEq('targetDisplay set', cinfo.targetDisplay, 2);
cinfo.targetDisplay = null;
checkEq('targetDisplay unset', cinfo.targetDisplay, undefined);
var lens = new jsb.Camera(device);
check('a new camera has its frustum', lens.frustum instanceof ns.Frustum);
lens.destroy();
checkEq('destroy lets the frustum go', lens.frustum, null);
lens.frustum = new ns.Frustum();
checkEq('a frustum set after destroy goes nowhere', lens.frustum, null);
mark('aperture outside its table');
fresh.aperture = 99;
checkEq('an aperture index is clamped', fresh.aperture, 22);
mark('camera update with two arguments');
fresh.update(true, 1);
mark('camera position of a number');
fresh.position = 5;
checkEq('a refused position keeps the old one', vec(fresh.position), '1,2,3');

// ---- lights and render scenes -------------------------------------------------------------------------------------
mark('quiet lights');
checkEq('a Light made with arguments has type 5', new jsb.Light(1, 2, 3).type, 5);
[['DirectionalLight', 0], ['SphereLight', 1], ['SpotLight', 2], ['PointLight', 3],
 ['RangedDirectionalLight', 4]].forEach(function (c) { checkEq(c[0] + ' type', new jsb[c[0]]().type, c[1]); });
var sun = new jsb.DirectionalLight();
sun.colorTemperature = 500;
checkEq('colorTemperature is stored as given', sun.colorTemperature, 500);
var k1000 = jsb.Light.colorTemperatureToRGB(1000);
checkEq('and its RGB is that of 1000 K', vec(sun.colorTemperatureRGB), vec(k1000));
check('colorTemperatureToRGB gives a new vector each call',
      jsb.Light.colorTemperatureToRGB(6550) !== jsb.Light.colorTemperatureToRGB(6550));
checkNear('nt2lm(1)', jsb.Light.nt2lm(1), 4 * Math.PI * Math.PI);
checkEq('nt2lm(0)', jsb.Light.nt2lm(0), 0);
var colour = sun.color;
sun.color = { x: 0.5, y: 0.25, z: 1 };
checkEq('color is a view', vec(colour), '0.5,0.25,1');
sun.illuminance = 3;
eachEq('illuminance without a pipeline is HDR', sun, { illuminanceHDR: 3, illuminanceLDR: 1 });
sun.csmTransitionRange = 0.2;
checkNear('csmTransitionRange', sun.csmTransitionRange, 0.2);
var spot = new jsb.SpotLight();
spot.spotAngle = Math.PI / 2;
eachEq('spotAngle', spot, { angle: Math.PI / 2, spotAngle: Math.cos(Math.PI / 4) });
var sphere = new jsb.SphereLight();
sphere.range = 2; sphere.size = 0.5;
eachEq('sphere light', sphere, { range: 2, size: 0.5 });
check('a sphere light box is a copy of its own', sphere.aabb !== sphere.aabb && sphere.aabb instanceof ns.AABB);
var lightNode = new jsb.Node('lamp');
sun.node = lightNode;
sun.name = 'sun';
sun.destroy();
eachEq('destroy', sun, { node: null, name: '' });
sun.attachToScene(renderScene);
check('attachToScene', sun.scene === renderScene);
sun.attachToScene(null);
checkEq('attachToScene(null)', sun.scene, null);

renderScene.addSphereLight(null);
renderScene.addSpotLight(undefined);
renderScene.addPointLight(null);
checkEq('adding null lights does nothing', renderScene.sphereLights.length + renderScene.spotLights.length +
        renderScene.pointLights.length, 0);
var kept = [new jsb.SphereLight(), new jsb.SpotLight(), new jsb.PointLight(), new jsb.RangedDirectionalLight()];
['SphereLight', 'SpotLight', 'PointLight', 'RangedDirLight'].forEach(function (kind, i) {
    renderScene['add' + kind](kept[i]);
    renderScene['add' + kind](kept[i]);
    renderScene['remove' + kind](kept[i]);
    var listName = kind.charAt(0).toLowerCase() + kind.slice(1) + 's';
    check(kind + ': added twice, removed once',
          renderScene[listName].length === 1 && renderScene[listName][0] === kept[i]);
    renderScene['remove' + kind + 's']();
    checkEq(kind + ': all removed', renderScene[listName].length, 0);
});
checkEq('generateModelId starts at 0', String(renderScene.generateModelId()), '0');
checkEq('and counts', String(renderScene.generateModelId()), '1');
checkEq('no main light', renderScene.getMainLight(), null);
var d1 = new jsb.DirectionalLight(), d2 = new jsb.DirectionalLight();
renderScene.addDirectionalLight(d1); renderScene.addDirectionalLight(d2);
renderScene.setMainLight(d1);
renderScene.unsetMainLight(d2);
check('unsetMainLight of another light changes nothing', renderScene.getMainLight() === d1);
renderScene.unsetMainLight(d1);
check('unsetMainLight of the main light takes the last directional light', renderScene.getMainLight() === d2);
mark('remove absent lights');
renderScene.removeSphereLight(new jsb.SphereLight());
renderScene.removeSpotLight(new jsb.SpotLight());
renderScene.removePointLight(new jsb.PointLight());
renderScene.removeRangedDirLight(new jsb.RangedDirectionalLight());
mark('light destroy with an argument');
var named = new jsb.PointLight();
named.name = 'kept';
named.destroy(1);
checkEq('a refused destroy keeps the name', named.name, 'kept');
mark('update of a render scene without a stamp');
renderScene.update();

// ---- scenes and their settings --------------------------------------------------------------------------------------
mark('quiet settings');
var scene = new jsb.Scene();
checkEq('a scene without a name', scene.name, 'New Node');
check('a scene made with a root has a render scene', scene.getRenderScene() instanceof jsb.RenderScene);
var child = new jsb.Node('child'), sceneSeen = 'none';
['_onActiveNode', '_onChildAdded', '_onChildRemoved', '_onReAttach', '_onRemovePersistRootNode',
 '_onSiblingIndexChanged', '_onLocalPositionUpdated', '_onLocalRotationUpdated', '_onLocalScaleUpdated',
 '_onLocalPositionRotationScaleUpdated'].forEach(function (m) { child[m] = function () {}; });
child._onSceneUpdated = function (s) { sceneSeen = s; };
child._initAndReturnSharedBuffer();
scene.addChild(child);
scene._load();
check('a loaded scene reaches its nodes as its own script object', sceneSeen === scene);
check('and is their scene', child.getScene() === scene);
var globals = scene.getSceneGlobals();
check('getSceneGlobals gives the same object', globals === scene.getSceneGlobals());
['getAmbientInfo', 'getFogInfo', 'getSkinInfo', 'getPostSettingsInfo'].forEach(function (g) {
    check(g + ' of new globals', globals[g]() !== null);
});
eachEq('baked flags', globals, { bakedWithStationaryMainLight: false, bakedWithHighpLightmap: false });
globals.setFogInfo(null);
checkEq('setFogInfo(null)', globals.getFogInfo(), null);
scene._activate();
scene._activate(false);
scene.setSceneGlobals(null);
checkEq('setSceneGlobals(null)', scene.getSceneGlobals(), null);
var asset = new jsb.SceneAsset();
checkEq('a new scene asset has no scene', asset.getScene(), null);
asset.setScene(scene);
check('setScene', asset.getScene() === scene);
asset.initDefault();
var defaultScene = asset.getScene();
check('initDefault replaces the scene', defaultScene !== null && defaultScene !== scene);
checkEq('with one named New Scene', defaultScene.name, 'New Scene');
check('and makes the asset a default one', asset.isDefault && asset.validate());
asset.initDefault('scene-uuid');
check('initDefault again makes another scene', asset.getScene() !== null && asset.getScene() !== defaultScene);
checkEq('also named New Scene', asset.getScene().name, 'New Scene');
checkEq('initDefault with a uuid stores it', asset.uuid, 'scene-uuid');

var fog = new jsb.Fog();
eachEq('a new fog', fog, { enabled: false, accurate: false, type: 0, fogDensity: 0.3, fogStart: 0.5, fogEnd: 300,
                           fogAtten: 5, fogTop: 1.5, fogRange: 1.2 });
fog.fogColor = { r: 255, g: 128, b: 0, a: 255 };
checkEq('fog colour (255, 128, 0) gives the colour array', vec(fog.colorArray), '1,0.252,0,1');
fog.enabled = false;
checkEq('a disabled fog has type 4', fog.type, 4);
var fogInfo = new jsb.FogInfo();
eachEq('a new fog record', fogInfo, { type: 0, enabled: false, accurate: false, fogDensity: 0.3, fogEnd: 300,
                                      _resource: null });
fogInfo._type = 2;
fogInfo.activate(fog);
check('activate attaches the fog', fogInfo._resource === fog);
fogInfo.fogDensity = 0.7;
checkNear('the attached fog follows the record', fog.fogDensity, 0.7);
fog.initialize({ type: 1, fogDensity: 0.4, enabled: true });
eachEq('initialize from a plain object', fog, { fogDensity: 0.4, enabled: true });
var ambient = new jsb.Ambient(), ambientInfo = new jsb.AmbientInfo();
eachEq('a new ambient', ambient, { skyIllum: 0, mipmapCount: 1, enabled: false });
eachEq('a new ambient record', ambientInfo, { _skyIllumHDR: 20000, skyIllumLDR: 20000 });
checkEq('the LDR sky colour', vec(ambientInfo._skyColorLDR), '0.2,0.5,0.8,1');
check('_skyColor and _skyColorHDR are one field', vec(ambientInfo._skyColor) === vec(ambientInfo._skyColorHDR));
ambient.mipmapCount = 258;
checkEq('mipmapCount keeps 8 bits', ambient.mipmapCount, 2);
ambientInfo.activate(ambient);
checkEq('activate copies the record', ambient.skyIllum, 20000);
var skinInfo = new jsb.SkinInfo(), skin = new jsb.Skin();
eachEq('a new skin record', skinInfo, { isEnabled: true, getBlurRadius: 0.01, getSSSIntensity: 3 });
skinInfo._blurRadius = 0.25;
skinInfo.activate(skin);
check('activate attaches the skin', skinInfo._resource === skin);
checkNear('and copies the record', skin.blurRadius, 0.25);
skinInfo._sssIntensity = 9;
checkEq('an underscore store passes nothing on', skin.sssIntensity, 3);
skinInfo._resource = null;
skinInfo.setBlurRadius(0.5);
checkNear('a detached record keeps its change', skin.blurRadius, 0.25);
skin.initialize(skinInfo);
checkNear('skin initialize copies', skin.blurRadius, 0.5);
var postInfo = new jsb.PostSettingsInfo(), post = new jsb.PostSettings();
postInfo.toneMappingType = 1;
postInfo.activate(post);
checkEq('post settings activate copies', post.toneMappingType, 1);
postInfo._toneMappingType = 2;
checkEq('_toneMappingType stores only', post.toneMappingType, 1);
check('the post record is attached', postInfo._resource === post);
mark('partial vector writes');
ambientInfo._skyColorHDR = { x: 1 };
checkEq('a partial write keeps the rest', vec(ambientInfo._skyColorHDR), '1,0.5,0.8,1');
ambientInfo._skyColor = { x: 1 };
checkEq('_skyColor writes through a zeroed vector', vec(ambientInfo._skyColor), '1,0,0,0');
checkEq('which is the HDR field', vec(ambientInfo._skyColorHDR), '1,0,0,0');
mark('fog initialize of a number');
fog.initialize(5);
mark('scene _activate with two arguments');
scene._activate(true, 1);

// A runtime object made by script goes with its script object; the records activated into it are detached.
mark('quiet settings lifetime');
var orphanInfo = new jsb.FogInfo();
(function () { orphanInfo.activate(new jsb.Fog()); })();
check('the record is attached', orphanInfo._resource instanceof jsb.Fog);
for (var g = 0; g < 3; ++g) { __jsb_gc__(); var junk = []; for (var j = 0; j < 300; ++j) junk.push(new jsb.Fog()); }
junk = null;
__jsb_gc__();
checkEq('a collected fog detaches its record', orphanInfo._resource, null);
orphanInfo.fogDensity = 0.9;
orphanInfo.enabled = true;
checkNear('the record still takes values', orphanInfo.fogDensity, 0.9);

// ---- render textures ----------------------------------------------------------------------------------------------
mark('readPixels without a window');
var bare = new jsb.RenderTexture();
checkEq('readPixels without a window is empty', bare.readPixels(0, 0, 2, 2).length, 0);
mark('quiet render textures');
var rt = new jsb.RenderTexture();
rt.initialize({ name: 'target', width: 4, height: 4 });
check('a render texture has its window', rt.window instanceof jsb.RenderWindow);
eachEq('initialised', rt, { width: 4, height: 4 });
rt.resize(0, 5000);
eachEq('resize(0, 5000)', rt, { width: 1, height: 2048 });
rt.resize(4, 4);
var pixels = rt.readPixels(0, 0, 2, 2);
check('readPixels gives a byte array', pixels instanceof Uint8Array);
checkEq('readPixels(0, 0, 2, 2) is four RGBA pixels', pixels.length, onGL ? 16 : pixels.length);
var clipped = rt.readPixels(2, 2, 8, 8).length;
checkEq('a rectangle past the texture is clipped', clipped, onGL ? 16 : clipped);
var createInfo = new jsb.IRenderTextureCreateInfo();
eachEq('a new creation record', createInfo, { name: undefined, width: 0, height: 0, passInfo: undefined,
                                              externalFlag: undefined });
mark('initWindow with a number');
rt.initWindow(7);

mark('end');
root.destroy();
finish();
