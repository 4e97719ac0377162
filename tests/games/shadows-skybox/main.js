// Shadows and the sky box seen from script, without a pipeline: the records' and runtime objects' defaults, the
// record setters that only store while nothing is attached, the underscore accessors, activation into objects
// made by script, and the conversions of plain objects. Bad calls are marked for the native test.
require('check.js');

function r(v) { return (Math.abs(v) < 5e-6 ? 0 : Math.round(v * 100000) / 100000); }
function list(a) { return Array.prototype.map.call(a, r).join(','); }
function vec(v) { return list(new Float32Array(v.underlyingData())); }
function colour(c) { return Array.prototype.join.call(c._data, ','); }
function eachEq(prefix, object, table) {
    Object.keys(table).forEach(function (key) {
        var v = typeof object[key] === 'function' ? object[key]() : object[key];
        if (typeof v === 'number') v = r(v);
        checkEq(prefix + ' ' + key, v, table[key]);
    });
}

['ShadowsInfo', 'Shadows', 'SkyboxInfo', 'Skybox'].forEach(function (name) {
    checkEq('__isJSB on jsb.' + name, jsb[name] && jsb[name].__isJSB, true);
});

// ---- shadows ------------------------------------------------------------------------------------------------------
mark('quiet shadows');
var info = new jsb.ShadowsInfo();
eachEq('a new shadows record', info, { enabled: false, type: 0, planeHeight: 0, planeBias: 1, maxReceived: 4,
                                       shadowMapSize: 1024, _resource: null, _distance: 0 });
checkEq('its plane direction', vec(info.planeDirection), '0,1,0');
checkEq('its shadow colour', colour(info.shadowColor), '0,0,0,76');
checkEq('its size', vec(info._size), '1024,1024');

var shadows = new jsb.Shadows();
eachEq('a new shadows object', shadows, { enabled: false, type: 2, distance: 0, planeBias: 1, maxReceived: 4,
                                          shadowMapDirty: false, material: null, instancingMaterial: null,
                                          getShadowMapSize: 1024 });
checkEq('its light matrix', vec(shadows.matLight), '1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1');
checkEq('its four-float colour', list(shadows.getShadowColor4f()), '0,0,0,0.29804');
check('getShadowColor4f is a Float32Array', shadows.getShadowColor4f() instanceof Float32Array);

// Unattached, every public setter only stores.
[['enabled', true], ['type', 1], ['planeHeight', 3], ['planeBias', 0.5], ['maxReceived', 2],
 ['shadowMapSize', 512]].forEach(function (e) {
    info[e[0]] = e[1];
    checkEq('unattached ' + e[0] + ' reads back', info[e[0]], e[1]);
});
info.shadowColor = { r: 255, g: 0, b: 0, a: 128 };
info.planeDirection = { x: 1, y: 0, z: 0 };
checkEq('unattached shadowColor', colour(info.shadowColor), '255,0,0,128');
checkEq('unattached planeDirection', vec(info._normal), '1,0,0');
checkEq('shadowMapSize sets both sides', vec(info._size), '512,512');
checkEq('still unattached', info._resource, null);
info._size = { x: 300, y: 200 };
checkEq('shadowMapSize reads the width', info.shadowMapSize, 300);
info.enabled = true; // unchanged: nothing at all

info.setPlaneFromNode(new jsb.Node('plane'));
checkEq('plane from a node at the origin: normal', vec(info.planeDirection), '0,1,0');
checkEq('plane from a node at the origin: height', info.planeHeight, 0);
info.planeHeight = 5;

// Activation into an object made by script: the record is attached and pushes from then on.
info._size = { x: 1024, y: 1024 };
shadows.size = { x: 1024.05, y: 1024.05 };
shadows.shadowMapDirty = false;
info.activate(shadows);
check('activate attaches the shadows', info._resource === shadows);
eachEq('activated', shadows, { enabled: true, type: 1, distance: 5, maxReceived: 2, planeBias: 0.5,
                               shadowMapDirty: false });
checkEq('a width within 0.1 keeps the size', Math.round(shadows.getShadowMapSize() * 100) / 100, 1024.05);
checkEq('the colour goes along', list(shadows.getShadowColor4f()), '1,0,0,0.50196');
info.shadowMapSize = 2048;
checkEq('the size setter pushes', shadows.getShadowMapSize(), 2048);
checkEq('and marks the maps', shadows.shadowMapDirty, true);
info._planeBias = 9;
checkEq('_planeBias stores only', shadows.planeBias, 0.5);
shadows.enabled = false;
shadows.type = 1;
checkEq('a disabled shadows object reads type 2', shadows.type, 2);
shadows.destroy();
checkEq('destroy without materials leaves none', shadows.material, null);

var fresh = new jsb.Shadows();
mark('shadows initialize from a partial object');
fresh.initialize({ type: 1, enabled: true, planeHeight: 2, maxReceived: 3.7, size: 256 });
eachEq('initialize from a plain object', fresh, { enabled: true, type: 1, distance: 2, maxReceived: 3,
                                                  getShadowMapSize: 256, planeBias: 1 });
mark('shadows initialize of a number');
fresh.initialize(5);
mark('getShadowMapSize with an argument');
fresh.getShadowMapSize(1);

// ---- sky box ------------------------------------------------------------------------------------------------------
mark('quiet sky box');
var sky = new jsb.SkyboxInfo();
eachEq('a new sky-box record', sky, { useHDR: true, enabled: false, envLightingType: 0, useIBL: false,
                                      applyDiffuseMap: false, envmap: null, diffuseMap: null, reflectionMap: null,
                                      skyboxMaterial: null, rotationAngle: 0, _resource: null, _envmapHDR: null,
                                      _envmapLDR: null, _diffuseMapHDR: null, _diffuseMapLDR: null,
                                      _reflectionHDR: null, _reflectionLDR: null, _editableMaterial: null });
var box = new jsb.Skybox();
eachEq('a new sky box', box, { useHDR: true, enabled: false, useIBL: false, useDiffuseMap: false, model: null,
                               getSkyboxMaterial: null, isRGBE: false, isUsingConvolutionMap: false, envmap: null,
                               diffuseMap: null, getReflectionMap: null, getRotationAngle: 0 });

var cube = new jsb.TextureCube();
sky._envmapHDR = cube;
check('_envmapHDR stores', sky._envmapHDR === cube);
sky._envmapHDR = null;
check('null keeps the stored map', sky._envmapHDR === cube);
sky._envmap = null;
checkEq('_envmap clears the same field', sky._envmapHDR, null);

mark('15001 lighting type without a map');
sky.envLightingType = 2;
checkEq('without a map the lighting type stays 0', sky.envLightingType, 0);
mark('quiet sky box setters');
sky._envmapHDR = cube;
sky.envLightingType = 5;
checkEq('with a map any type is stored', sky.envLightingType, 5);
sky.useIBL = true;
sky._envLightingType = 0;
checkEq('useIBL reads the lighting type', sky.useIBL, false);
sky.useIBL = true;
checkEq('useIBL of an unattached record changes nothing', sky.useIBL, false);
sky.applyDiffuseMap = true;
checkEq('applyDiffuseMap of an unattached record changes nothing', sky.applyDiffuseMap, false);
sky.rotationAngle = 1.5;
checkEq('rotationAngle stores', sky.rotationAngle, 1.5);
sky.enabled = true;
checkEq('enabled stores', sky._enabled, true);
sky.setMaterialProperty('environmentMap', 1);
sky.setMaterialProperty('environmentMap', 1, 0);
checkEq('setMaterialProperty on an unattached record does nothing', sky._resource, null);
sky.useHDR = false;
checkEq('useHDR stores', sky.useHDR, false);
sky.useHDR = true;

box.setSkyboxMaterial(new jsb.Material());
checkEq('setSkyboxMaterial is not the drawing material', box.getSkyboxMaterial(), null);
box.setEnvMaps(null, null);
checkEq('setEnvMaps(null, null) stores none', box.envmap, null);
box.useDiffuseMap = true;
checkEq('useDiffuseMap drops the diffuse map', box.diffuseMap, null);
mark('skybox initialize from a partial object');
box.initialize({ useIBL: true, enabled: true });
eachEq('initialize from a plain object', box, { enabled: true, useIBL: false });
mark('quiet sky box methods');
box.setRotationAngle(2);
checkEq('rotation angle', box.getRotationAngle(), 2);
mark('skybox initialize of a number');
box.initialize(5);
mark('setMaterialProperty with four arguments');
sky.setMaterialProperty('a', 1, 0, 0);
mark('setEnvMaps with one argument');
box.setEnvMaps(null);

// ---- the scene globals' slots --------------------------------------------------------------------------------------
mark('quiet scene globals');
var globals = new jsb.SceneGlobals();
check('the globals hold a shadows record', globals.getShadowsInfo() instanceof jsb.ShadowsInfo);
check('and a sky-box record', globals.getSkyboxInfo() instanceof jsb.SkyboxInfo);
globals.setShadowsInfo(info);
check('setShadowsInfo stores the record', globals.getShadowsInfo() === info);
globals.setSkyboxInfo(null);
checkEq('setSkyboxInfo(null) clears it', globals.getSkyboxInfo(), null);

mark('end');
finish();
