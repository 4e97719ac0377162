// Materials and passes seen from script: a material made from an effect registered from plain records, its
// property setters read back through the passes' uniform block views (a colour in linear space when the property
// asks for it), its warnings for names and pass indices it does not have, the "texture size is 0" warning, a
// second initialisation refused, the hash of its passes, one "_onPassesUpdated" per rebuild, a pass skipped by an
// absent switch define, the pass and program-library classes, and bad calls with their lines. The native test
// reads the marked sections' lines.
require('check.js');

function near(a, b) { return Math.abs(a - b) < 1e-3; }
function floats(view, from, n) { return Array.prototype.slice.call(view, from, from + n); }
// A math value's floats, through the memory of its object; a number as itself.
function values(v) {
    if (typeof v === 'number') return [v];
    return v && typeof v.underlyingData === 'function' ? Array.prototype.slice.call(new Float32Array(v.underlyingData())) : v;
}
function nearAll(actual, expected) {
    if (!actual || actual.length !== expected.length) return false;
    for (var i = 0; i < expected.length; ++i) if (!near(actual[i], expected[i])) return false;
    return true;
}
var FLOAT2 = 14, FLOAT4 = 16, SAMPLER2D = 28, FRAGMENT = 0x10;
var source = { vert: 'void main() { gl_Position = vec4(0.0); }', frag: 'void main() {}' };

// ---- an effect from plain records -------------------------------------------------------------------------------
mark('effect');
var builtins = jsb.BuiltinResMgr.getInstance();
if (builtins && !builtins.isInitialized()) builtins.initBuiltinRes();
var lib = jsb.ProgramLib.getInstance();
check('the engine has its program library', lib instanceof jsb.ProgramLib);
checkEq('getInstance gives the same object twice', jsb.ProgramLib.getInstance(), lib);

function makeEffect(name, lit) {
    var effect = new jsb.EffectAsset();
    effect._name = name;
    effect._uuid = 'u-' + name;
    effect.shaders = [
        { name: name + '-lit', hash: 7001, glsl3: source,
          blocks: [{ name: 'Constants', binding: 0, stageFlags: FRAGMENT,
                     members: [{ name: 'mainColor', type: FLOAT4, count: 1 }, { name: 'tiling', type: FLOAT2, count: 1 }] }],
          samplerTextures: [{ name: 'mainTexture', binding: 1, type: SAMPLER2D, count: 2, stageFlags: FRAGMENT }] },
        { name: name + '-shadow', hash: 7002, glsl3: source,
          blocks: [{ name: 'Shadow', binding: 0, stageFlags: FRAGMENT, members: [{ name: 'bias', type: FLOAT4, count: 1 }] }] },
    ];
    effect.techniques = [{ name: 'opaque', passes: [
        { program: name + '-lit', properties: { mainColor: lit, tiling: { type: FLOAT2 }, mainTexture: { type: SAMPLER2D } } },
        { program: name + '-shadow', switch: 'USE_SHADOW' },
    ] }];
    jsb.EffectAsset.register(effect);
    lib.register(effect);
    return effect;
}
var effect = makeEffect('mat-a', { type: FLOAT4, linear: false });
var plainEffect = makeEffect('mat-b', { type: FLOAT4 });
var template = lib.getTemplate('mat-a-lit');
check('register defines the effect\'s programs', lib.hasProgram('mat-a-lit') && lib.hasProgram('mat-a-shadow'));
check('getTemplate gives the program record', template instanceof jsb.IProgramInfo, template);
checkEq('the program names its effect', template && template.effectName, 'mat-a');
check('a program record is a shader record', template instanceof jsb.IShaderInfo);
checkEq('with the shader record\'s name', template && template.name, 'mat-a-lit');
checkEq('getTemplate of an unknown name is null', lib.getTemplate('mat-none'), null);
checkEq('so is its descriptor-set layout', lib.getDescriptorSetLayout(null, 'mat-none'), null);
checkEq('hasProgram of the empty name', lib.hasProgram(''), false);
checkEq('getTemplateInfo of an unknown name is null', lib.getTemplateInfo('mat-none'), null);
var defineReads = [template.defines, template.defines];
check('two reads of defines give two arrays', Array.isArray(defineReads[0]) && defineReads[0] !== defineReads[1]);
mark('effect done');

// ---- a material -------------------------------------------------------------------------------------------------
mark('material');
var m = new jsb.Material();
check('a new material is an asset', m instanceof jsb.Asset);
checkEq('it has no passes', m.getPasses().length, 0);
checkEq('and hash 0', m.hash, 0);
checkEq('getHash of it is 0', jsb.Material.getHash(m), 0);
checkEq('getHash of null is 0', jsb.Material.getHash(null), 0);
checkEq('its parent is null', m.parent, null);
var updates = 0;
m._onPassesUpdated = function () { ++updates; checkEq('_onPassesUpdated gets no argument', arguments.length, 0); };
m._registerPassesUpdatedListener();

m.initialize({ effectName: 'mat-a', defines: { USE_COLOR: true } });
var passes = m.getPasses();
checkEq('initialize builds one pass per pass the switch lets through', passes.length, 1);
checkEq('and announces the rebuild once', updates, 1);
checkEq('effectName reads the effect\'s name', m.effectName, 'mat-a');
checkEq('effectAsset is the effect\'s script object', m.effectAsset, effect);
check('the pass is a Pass', passes[0] instanceof jsb.Pass);
checkEq('it keeps the material\'s define', passes[0].defines.USE_COLOR, true);
checkEq('_defines reads the define record', m._defines[0].USE_COLOR, true);
checkEq('getHash is the XOR of the pass hashes', jsb.Material.getHash(m), passes[0].hash);
checkEq('and hash reads it', m.hash, passes[0].hash);

var blocks = passes[0].blocks;
check('blocks holds one Float32Array per block', Array.isArray(blocks) && blocks.length === 1 && blocks[0] instanceof Float32Array, blocks);
checkEq('a second read gives the same array', passes[0].blocks, blocks);
check('over the pass\'s root block', blocks[0].buffer === passes[0].getRootBlock());

// The colour table: the property with `linear` (false here) is written in linear space; without it as given.
[
    ['linear set to false', m, [1, 0.2520, 0, 1]],
].forEach(function (c) {
    c[1].setPropertyColor('mainColor', { r: 255, g: 128, b: 0, a: 255 });
    check('setPropertyColor with ' + c[0], nearAll(floats(c[1].getPasses()[0].blocks[0], 0, 4), c[2]),
          floats(c[1].getPasses()[0].blocks[0], 0, 4));
});
var plain = new jsb.Material();
plain.initialize({ effectName: 'mat-b' });
plain.setPropertyColor('mainColor', { r: 255, g: 128, b: 0, a: 255 });
check('setPropertyColor without linear writes the colour as given',
      nearAll(floats(plain.getPasses()[0].blocks[0], 0, 4), [1, 128 / 255, 0, 1]), floats(plain.getPasses()[0].blocks[0], 0, 4));

[
    ['name and value', function () { m.setPropertyVec2('tiling', { x: 2, y: 3 }); }, [2, 3]],
    ['name, value and -1', function () { m.setPropertyVec2('tiling', { x: 4, y: 5 }, -1); }, [4, 5]],
    ['name, value and pass 0', function () { m.setPropertyVec2('tiling', { x: 6, y: 7 }, 0); }, [6, 7]],
].forEach(function (c) {
    c[1]();
    check('setPropertyVec2 with ' + c[0], nearAll(floats(blocks[0], 4, 2), c[2]), floats(blocks[0], 4, 2));
});
// A stored math value is a view of the material's own value: its class's object, the same on every read.
var tiling = m._getProperty('tiling');
check('_getProperty gives a Vec2 of the stored value', tiling instanceof jsb.Vec2 && nearAll(values(tiling), [6, 7]),
      values(tiling));
checkEq('asking again gives the same object', m._getProperty('tiling'), tiling);
checkEq('the tables show the same object', m._propsInternal[0].tiling, tiling);
m.setPropertyVec2('tiling', { x: 8, y: 9 });
check('a later value of the same kind shows through it', nearAll(values(tiling), [8, 9]), values(tiling));
new Float32Array(tiling.underlyingData())[0] = 6;
var twin = new jsb.Material();
twin.copy(m);
check('a write through it writes the stored value', nearAll(values(twin._getProperty('tiling')), [6, 9]),
      values(twin._getProperty('tiling')));
check('a copy stores a value of its own', twin._getProperty('tiling') !== tiling);
// A value of another kind takes the memory: the views of the old one let go of it first.
m._propsInternal = [{ tiling: 5 }, {}];
checkEq('the tables hold the new kind', m._getProperty('tiling'), 5);
checkEq('the old view holds nothing', __isObjectValid(tiling), false);
twin.copy(m);
m.setPropertyVec2('tiling', { x: 6, y: 7 });
checkEq('_getProperty of a name no table holds is null', m._getProperty('nothing'), null);
mark('material done');

// ---- the array setters ------------------------------------------------------------------------------------------
mark('property arrays');
var FLOAT = 13, INT = 5, FLOAT3 = 15, MAT3 = 21, MAT4 = 25;
var arrayEffect = new jsb.EffectAsset();
arrayEffect._name = 'mat-arrays';
arrayEffect.shaders = [{ name: 'mat-arrays', hash: 7003, glsl3: source,
    blocks: [{ name: 'Arrays', binding: 0, stageFlags: FRAGMENT, members: [
        { name: 'f', type: FLOAT, count: 2 }, { name: 'i', type: INT, count: 2 }, { name: 'v2', type: FLOAT2, count: 2 },
        { name: 'v3', type: FLOAT3, count: 2 }, { name: 'v4', type: FLOAT4, count: 2 },
        { name: 'c', type: FLOAT4, count: 2 }, { name: 'q', type: FLOAT4, count: 2 },
        { name: 'm3', type: MAT3, count: 2 }, { name: 'm4', type: MAT4, count: 2 }] }],
    samplerTextures: [{ name: 'tex', binding: 1, type: SAMPLER2D, count: 2, stageFlags: FRAGMENT },
                      { name: 'gtex', binding: 2, type: SAMPLER2D, count: 2, stageFlags: FRAGMENT }] }];
arrayEffect.techniques = [{ passes: [{ program: 'mat-arrays' }] }];
jsb.EffectAsset.register(arrayEffect);
lib.register(arrayEffect);
var listed = new jsb.Material();
listed.initialize({ effectAsset: arrayEffect });
function matrix(n, from) {
    var m = {};
    for (var k = 0; k < n * n; ++k) m['m' + (k < 10 ? '0' : '') + k] = from + k;
    return m;
}
var white = builtins.getAsset('white-texture'), black = builtins.getAsset('black-texture');
[
    ['Float32', 'f', [0.5, 1.5], [[0.5], [1.5]]],
    ['Int32', 'i', [3, -4], [[3], [-4]]],
    ['Vec2', 'v2', [{ x: 1, y: 2 }, { x: 3, y: 4 }], [[1, 2], [3, 4]]],
    ['Vec3', 'v3', [{ x: 1, y: 2, z: 3 }, { x: 4, y: 5, z: 6 }], [[1, 2, 3], [4, 5, 6]]],
    ['Vec4', 'v4', [{ x: 1, y: 2, z: 3, w: 4 }, { x: 5, y: 6, z: 7, w: 8 }], [[1, 2, 3, 4], [5, 6, 7, 8]]],
    ['Quaternion', 'q', [{ x: 0, y: 0, z: 0, w: 1 }, { x: 1, y: 0, z: 0, w: 0 }], [[0, 0, 0, 1], [1, 0, 0, 0]]],
    ['Mat3', 'm3', [matrix(3, 1), matrix(3, 10)], [[1, 2, 3, 4, 5, 6, 7, 8, 9], [10, 11, 12, 13, 14, 15, 16, 17, 18]]],
    ['Mat4', 'm4', [matrix(4, 1), matrix(4, 20)], [
        [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16],
        [20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35]]],
].forEach(function (c) {
    listed['setProperty' + c[0] + 'Array'](c[1], c[2]);
    var stored = listed._getProperty(c[1]);
    check('setProperty' + c[0] + 'Array stores the list', Array.isArray(stored) && stored.length === 2 &&
          nearAll(values(stored[0]), c[3][0]) && nearAll(values(stored[1]), c[3][1]),
          stored && stored.map(values));
});
listed.setPropertyColorArray('c', [{ r: 255, g: 0, b: 0, a: 255 }, { r: 0, g: 0, b: 255, a: 128 }]);
var colours = listed._getProperty('c');
check('setPropertyColorArray stores Colors', Array.isArray(colours) && colours[1] instanceof jsb.Color &&
      Array.prototype.join.call(colours[1]._data, ',') === '0,0,255,128', colours);
var vectors = listed._getProperty('v4');
check('elements of a list are views of their own', vectors[0] instanceof jsb.Vec4 && vectors[0] !== vectors[1] &&
      listed._getProperty('v4')[1] === vectors[1]);
var v4 = listed.getPasses()[0].getHandle('v4');
check('the second element reaches the uniform block', nearAll(values(listed.getPasses()[0]._getUniform(v4 + 4)), [5, 6, 7, 8]),
      values(listed.getPasses()[0]._getUniform(v4 + 4)));
listed.setPropertyTextureBaseArray('tex', [white, black]);
var textures = listed._getProperty('tex');
check('setPropertyTextureBaseArray stores the textures', textures.length === 2 && textures[0] === white &&
      textures[1] === black);
listed.setPropertyGFXTextureArray('gtex', [white.getGFXTexture(), black.getGFXTexture()]);
var deviceTextures = listed._getProperty('gtex');
check('setPropertyGFXTextureArray stores the device textures', deviceTextures.length === 2 &&
      deviceTextures[0] === white.getGFXTexture() && deviceTextures[1] === black.getGFXTexture());
listed.setPropertyVec4Array('v4', [{ x: 9, y: 9, z: 9, w: 9 }]);
checkEq('a list of another length lets the views of the old one go', __isObjectValid(vectors[0]), false);
mark('property arrays done');

mark('number as name');
m.setPropertyFloat32(1.5, 2);
mark('null texture');
m.setPropertyTextureBase('mainTexture', null);

mark('illegal name');
m.setPropertyVec4('nothing', { x: 1, y: 2, z: 3, w: 4 });
mark('illegal index');
m.setPropertyVec4('mainColor', { x: 1, y: 2, z: 3, w: 4 }, 2);
mark('illegal index read');
checkEq('_getProperty beyond the passes is null', m._getProperty('tiling', 2), null);
mark('texture size');
var empty = new jsb.Texture2D();
empty.create(4, 4);
empty.getGFXTexture().resize(0, 0);
m.setPropertyTextureBase('mainTexture', empty);
m.setPropertyNull('mainTexture'); // nothing stored to bind again at the rebuilds below
mark('second initialize');
var hashBefore = m.hash;
m.initialize({ effectName: 'mat-a' });
mark('second initialize done');
checkEq('an empty stored value reads undefined', m._getProperty('mainTexture'), undefined);
checkEq('a second initialize keeps the passes', m.getPasses()[0], passes[0]);
checkEq('and announces nothing', updates, 1);
checkEq('and keeps the hash', m.hash, hashBefore);

// ---- rebuilds -----------------------------------------------------------------------------------------------------
mark('rebuilds');
var withShadow = new jsb.Material();
var shadowUpdates = 0;
withShadow._onPassesUpdated = function () { ++shadowUpdates; };
withShadow._registerPassesUpdatedListener();
withShadow.initialize({ effectName: 'mat-a', defines: { USE_SHADOW: true } });
var both = withShadow.getPasses();
checkEq('a switch define set keeps its pass', both.length, 2);
both.forEach(function (p) { p._updatePassHash(); });
check('the two passes hash apart', both[0].hash !== 0 && both[1].hash !== 0 && both[0].hash !== both[1].hash,
      [both[0].hash, both[1].hash]);
checkEq('getHash is the XOR of both passes\' hashes', jsb.Material.getHash(withShadow), (both[0].hash ^ both[1].hash) >>> 0);
checkEq('one announcement for one build', shadowUpdates, 1);
withShadow.copy(m);
checkEq('copy rebuilds: a second announcement', shadowUpdates, 2);
checkEq('with the source\'s passes', withShadow.getPasses().length, 1);
checkEq('and the hash follows them', withShadow.hash, withShadow.getPasses()[0].hash);
withShadow.copy(null);
checkEq('copy of null announces nothing', shadowUpdates, 2);
withShadow.resetUniforms();
checkEq('resetUniforms announces nothing', shadowUpdates, 2);

// ---- material descriptions --------------------------------------------------------------------------------------
mark('descriptions');
var info = new jsb.IMaterialInfo();
checkEq('a new description is empty', info.isEmpty(), true);
info.technique = 0;
checkEq('technique 0 makes it not empty', info.isEmpty(), false);
info.technique = undefined;
checkEq('undefined unsets it again', info.isEmpty(), true);
[
    ['an array of two objects', [{ A: 1 }, { B: true }], function (v) { return Array.isArray(v) && v.length === 2 && v[1].B === true; }],
    ['one object', { A: 'x' }, function (v) { return !Array.isArray(v) && v.A === 'x'; }],
].forEach(function (c) {
    info.defines = c[1];
    check('defines set to ' + c[0] + ' reads back as given', c[2](info.defines), info.defines);
});
info.effectAsset = effect;
checkEq('effectAsset reads the effect back', info.effectAsset, effect);
info.effectAsset = {};
checkEq('a plain object is no effect', info.effectAsset, null);

// ---- the pass and its records -----------------------------------------------------------------------------------
mark('pass');
var pass = passes[0];
var handle = pass.getHandle('tiling');
check('getHandle of a uniform is a handle', handle > 0, handle);
checkEq('its offset is after mainColor', jsb.Pass.getOffsetFromHandle(handle), 4);
checkEq('getHandle of a missing name is 0', pass.getHandle('nothing'), 0);
checkEq('getBinding of a missing name has all bits set', pass.getBinding('nothing'), 4294967295);
[['getTypeFromHandle', 63], ['getBindingFromHandle', 63], ['getCountFromHandle', 255], ['getOffsetFromHandle', 4095]]
    .forEach(function (c) { checkEq(c[0] + ' of all bits', jsb.Pass[c[0]](4294967295), c[1]); });
pass.setUniform(handle, { x: 8, y: 9 });
check('setUniform writes through to the block view', nearAll(floats(blocks[0], 4, 2), [8, 9]), floats(blocks[0], 4, 2));
checkEq('and marks the root buffer dirty', pass.rootBufferDirty, true);
pass.update();
checkEq('update uploads it', pass.rootBufferDirty, false);
var back = pass._getUniform(handle);
check('_getUniform gives a Vec2 of the value', back instanceof jsb.Vec2 && nearAll(values(back), [8, 9]), values(back));
new Float32Array(back.underlyingData())[0] = 1;
check('of its own: changing it leaves the pass', near(values(pass._getUniform(handle))[0], 8));
check('each read is a new object', pass._getUniform(handle) !== back);
blocks[0][4] = 11;
checkEq('a write through the view is the pass\'s data', values(pass._getUniform(handle))[0], 11);
pass.setDynamicState(16, 0.5);
var dynamics = pass.dynamics;
check('dynamics names the flag in decimal', dynamics['16'] instanceof jsb.PassDynamicsValue && near(dynamics['16'].value, 0.5), dynamics);
checkEq('properties views the pass\'s property records', pass.properties.mainColor instanceof jsb.IPropertyInfo, true);
checkEq('rasterizerState is a view of the pass\'s record', pass.rasterizerState, pass.rasterizerState);
checkEq('the pass program', pass.program, 'mat-a-lit');
var computed = jsb.Pass.getPassHash(pass);
checkEq('_updatePassHash stores what getPassHash computes', pass._updatePassHash(), computed);
checkEq('and hash reads it', pass.hash, computed);
checkEq('getPassHash of null is 0', jsb.Pass.getPassHash(null), 0);
var patches = [new jsb.IMacroPatch('a', 1), new jsb.IMacroPatch('ab', true)];
[[patches[0], patches[1], true], [patches[1], patches[0], false], [patches[0], patches[0], false]]
    .forEach(function (c) { checkEq('compare ' + c[0].name + ' with ' + c[1].name, jsb.IMacroPatch.compare(c[0], c[1]), c[2]); });
checkEq('a patch keeps its value', patches[1].value, true);
var ref = new jsb.IBlockRef();
checkEq('a new block reference has no data', ref.data, null);
checkEq('and count 0', ref.count, 0);
ref.count = 5;
checkEq('count is a number', ref.count, 5);
mark('pass done');

// ---- bad inputs -------------------------------------------------------------------------------------------------
mark('setPropertyVec4 of a number');
m.setPropertyVec4('mainColor', 5);
mark('setPropertyFloat32 with four arguments');
m.setPropertyFloat32('mainColor', 1, 0, 0);
mark('initialize with a number');
m.initialize(7);
mark('effectAsset of an image');
m._effectAsset = new jsb.ImageAsset();
mark('setPropertyTextureBase of a node');
m.setPropertyTextureBase('mainTexture', new jsb.Node());
mark('setUniform of a string');
pass.setUniform(handle, 'red');
mark('getHandle with four arguments');
pass.getHandle('tiling', 0, 0, 0);
mark('IMacroPatch with one argument');
new jsb.IMacroPatch('a');
mark('resetUniforms with two arguments');
m.resetUniforms(true, true);
mark('blocks of an object without native pass');
checkEq('reads undefined', Object.getOwnPropertyDescriptor(jsb.Pass.prototype, 'blocks').get.call(Object.create(jsb.Pass.prototype)),
        undefined);
mark('bad calls done');
checkEq('after the bad calls the effect is kept', m.effectAsset, effect);
check('and the block is unchanged', near(blocks[0][4], 11), floats(blocks[0], 4, 2));
m._effectAsset = null;
checkEq('_effectAsset set to null keeps the effect', m.effectAsset, effect);
m.effectAsset = null;
checkEq('effectAsset set to null removes it', m.effectAsset, null);

mark('reinitialised');
var oldView = pass.blocks[0];
pass.initialize(pass.getPassInfoFull());
var newBlocks = pass.blocks;
check('a pass initialised again gives views of its new root block',
      newBlocks.length === 1 && newBlocks[0] !== oldView && newBlocks[0].buffer === pass.getRootBlock());
// The old block's memory lives on with the view that script still holds (or the view is detached, for a block
// made before the script engine ran): either way it is no longer the pass's.
check('the view of the old root block is not the pass\'s memory', oldView.buffer !== pass.getRootBlock());
if (oldView.length) { oldView[0] = 99; }
check('writing it leaves the new block alone', newBlocks[0][0] !== 99);
pass.setUniform(pass.getHandle('tiling'), { x: 3, y: 1 });
check('the new views show the new root block', nearAll(floats(newBlocks[0], 4, 2), [3, 1]), floats(newBlocks[0], 4, 2));

finish();
