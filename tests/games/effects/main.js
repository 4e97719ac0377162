// Effects seen from script: the effect registry (first registration wins, look-ups by name then uuid, the
// layout-valid flag, removal), the pass, state and shader records built from plain objects and read back, the
// variant values of defines, combinations, properties and editor hints, and record views outliving every script
// reference to their owner under __jsb_gc__(). The native test reads the marked sections' lines.
require('check.js');

var E = jsb.EffectAsset;
function collect() { for (var i = 0; i < 3; ++i) { __jsb_gc__(); var junk = []; for (var j = 0; j < 200; ++j) junk.push(new jsb.IPassInfoFull()); } }
function same(a, b) { return JSON.stringify(a) === JSON.stringify(b); }
function clearRegistry() { Object.keys(E.getAll()).forEach(function (name) { E.remove(name); }); }

// ---- the classes ----------------------------------------------------------------------------------------------
['IPropertyInfo', 'RasterizerStateInfo', 'DepthStencilStateInfo', 'BlendTargetInfo', 'BlendStateInfo', 'IPassStates',
 'IPassInfoFull', 'ITechniqueInfo', 'IBlockInfo', 'ISamplerTextureInfo', 'ITextureInfo', 'ISamplerInfo', 'IBufferInfo',
 'IImageInfo', 'IInputAttachmentInfo', 'IAttributeInfo', 'IDefineInfo', 'IBuiltin', 'IBuiltinInfo', 'IBuiltins',
 'IDescriptorInfo', 'IShaderSource', 'IShaderInfo'].forEach(function (name) {
    checkEq('__isJSB on ' + name, jsb[name] && jsb[name].__isJSB, true);
    checkEq(name + ' inherits from nothing', Object.getPrototypeOf(jsb[name].prototype), Object.prototype);
});
checkEq('__isJSB on EffectAsset', E.__isJSB, true);
check('an EffectAsset is an Asset', new E() instanceof jsb.Asset);

// ---- the registry ---------------------------------------------------------------------------------------------
mark('registry');
clearRegistry();
var all = E.getAll();
check('getAll of an empty registry is an empty plain object',
      typeof all === 'object' && all !== null && !Array.isArray(all) && Object.keys(all).length === 0, all);

function makeEffect(name, uuid) {
    var effect = new E();
    effect._name = name;
    effect._uuid = uuid;
    effect.techniques = [{ name: 'opaque', passes: [{ program: 'unlit' }] },
                         { passes: [{ program: 'unlit' }, { program: 'unlit', priority: 2 }] }];
    effect.shaders = [{ name: 'unlit', glsl3: { vert: 'void main() { gl_Position = vec4(0.0); }', frag: 'void main() {}' } }];
    return effect;
}

E.setLayoutValid();
checkEq('the layout is valid once declared so', E.isLayoutValid(), true);
var unlit = makeEffect('effects-unlit', 'u-unlit');
E.register(unlit);
checkEq('a registration makes the layout invalid', E.isLayoutValid(), false);
E.setLayoutValid();
checkEq('setLayoutValid makes it valid again', E.isLayoutValid(), true);
[['by name', 'effects-unlit', unlit], ['by uuid', 'u-unlit', unlit], ['an unknown text', 'effects-none', null]]
    .forEach(function (c) { checkEq('get ' + c[0], E.get(c[1]), c[2]); });
checkEq('the effect from plain records is valid', unlit.validate(), true);
checkEq('its second technique has two passes', unlit.techniques[1].passes.length, 2);
checkEq('its shader keeps the GLSL 3 fragment source', unlit.shaders[0].glsl3.frag, 'void main() {}');
checkEq('an effect without techniques or shaders is not valid', new E().validate(), false);
checkEq('getAll holds the effect under its name', E.getAll()['effects-unlit'], unlit);

E.register(null);
checkEq('register(null) leaves the layout valid', E.isLayoutValid(), true);
checkEq('register(null) adds nothing', Object.keys(E.getAll()).length, 1);
E.register({});
checkEq('registering a plain object changes nothing', E.isLayoutValid(), true);

mark('standard unregistered');
checkEq('"standard" unregistered gives null', E.get('standard'), null);
mark('standard done');

var first = makeEffect('effects-shared', 'u-first');
var second = makeEffect('effects-shared', 'u-second');
E.register(first);
E.register(second);
checkEq('two effects under one name keep the first', E.get('effects-shared'), first);
checkEq('the second is found by nothing', E.get('u-second'), null);
second._destroy();
checkEq('destroying the second leaves the first', E.get('effects-shared'), first);
mark('remove by effect');
E.remove(first);
mark('registry after removal');
checkEq('the by-effect remove takes the first out', E.get('effects-shared'), null);

var renamed = makeEffect('effects-old', 'u-renamed');
E.register(renamed);
renamed._name = 'effects-new';
E.remove('effects-old');
checkEq('the old name of a renamed effect removes nothing', E.get('u-renamed'), renamed);
E.remove('u-renamed');
checkEq('its uuid removes it', E.get('u-renamed'), null);

var reads = [unlit.techniques, unlit.techniques];
check('two reads of techniques give two arrays', reads[0] !== reads[1]);
check('of distinct objects', reads[0][0] !== reads[1][0]);
reads[0][0].name = 'changed';
checkEq('an element is a copy', unlit.techniques[0].name, 'opaque');
unlit.techniques = null;
checkEq('null empties the techniques', unlit.techniques.length, 0);
unlit.hideInEditor = 1;
checkEq('hideInEditor reads a number as a flag', unlit.hideInEditor, true);

// ---- records --------------------------------------------------------------------------------------------------
mark('records');
var full = new jsb.IPassInfoFull();
var states = new jsb.IPassStates();
var stateNames = ['priority', 'primitive', 'stage', 'rasterizerState', 'depthStencilState', 'blendState',
                  'dynamicStates', 'phase', 'pass', 'subpass'];
stateNames.forEach(function (f) {
    checkEq('a new IPassStates leaves ' + f + ' unset', states[f], undefined);
    checkEq('a new IPassInfoFull leaves ' + f + ' unset', full[f], undefined);
});
[['program', ''], ['passIndex', 0], ['subpassID', 4294967295], ['embeddedMacros', undefined],
 ['propertyIndex', undefined], ['switch', undefined], ['properties', undefined], ['stateOverrides', undefined]]
    .forEach(function (c) { checkEq('a new IPassInfoFull reads ' + c[0], full[c[0]], c[1]); });
check('a new IPassInfoFull has empty defines', same(full.defines, {}), full.defines);
var shader = new jsb.IShaderInfo();
checkEq('a new IShaderInfo has hash 0xFFFFFFFF', shader.hash, 4294967295);
['defines', 'attributes', 'blocks', 'samplerTextures', 'samplers', 'textures', 'buffers', 'images', 'subpassInputs',
 'descriptors'].forEach(function (f) { check('a new IShaderInfo has an empty ' + f, same(shader[f], []), shader[f]); });
[['IBufferInfo', 'binding', 4294967295], ['ISamplerInfo', 'binding', 4294967295], ['ISamplerInfo', 'set', 0],
 ['IBlockInfo', 'binding', 4294967295], ['IShaderSource', 'compute', undefined], ['BlendStateInfo', 'targets', undefined]]
    .forEach(function (c) { checkEq('a new ' + c[0] + ' reads ' + c[1], new jsb[c[0]]()[c[1]], c[2]); });

// Numbers written and read back: unsigned fields wrap, enumerations read signed.
[[new jsb.IBlockInfo(), 'stageFlags', -1, -1], [new jsb.IBlockInfo(), 'binding', -1, 4294967295],
 [new jsb.IBlockInfo(), 'binding', 3.9, 3], [shader, 'hash', -1, 4294967295],
 [new jsb.IPassInfoFull(), 'dynamicStates', 4294967295, -1], [new jsb.IPassInfoFull(), 'priority', 2.9, 2],
 [new jsb.DepthStencilStateInfo(), 'stencilReadMaskFront', -1, 4294967295],
 [new jsb.DepthStencilStateInfo(), 'depthFunc', -1, -1], [new jsb.BlendTargetInfo(), 'blendColorMask', 4294967295, -1],
 [new jsb.IPassStates(), 'priority', null, undefined], [new jsb.DepthStencilStateInfo(), 'depthTest', 0, false]]
    .forEach(function (c) {
        c[0][c[1]] = c[2];
        checkEq(c[1] + ' set to ' + c[2] + ' reads', c[0][c[1]], c[3]);
    });

var pass = new jsb.IPassInfoFull();
pass.blendState = { isA2C: false, isIndepend: true, blendColor: { x: 1, y: 0, z: 0, w: 1 }, targets: [{}] };
pass.blendState = { isA2C: true };
checkEq('a blendState of only isA2C sets it', pass.blendState.isA2C, true);
['isIndepend', 'blendColor', 'targets'].forEach(function (f) {
    checkEq('and leaves ' + f + ' unset', pass.blendState[f], undefined);
});
checkEq('reading blendState twice gives one view', pass.blendState, pass.blendState);
pass.depthStencilState = { depthTest: true };
checkEq('a depth-stencil state of depthTest only', pass.depthStencilState.depthWrite, undefined);

var source = new jsb.IPassInfoFull();
source.pass = 'other';
source.priority = 3;
source.phase = 'forward';
var overridden = new jsb.IPassStates();
overridden.pass = 'kept';
overridden.stage = 7;
overridden.overrides(source);
[['pass', 'kept'], ['priority', 3], ['phase', 'forward'], ['stage', 7]].forEach(function (c) {
    checkEq('overrides: ' + c[0], overridden[c[0]], c[1]);
});
var fromInfo = new jsb.IPassStates(source);
[['pass', undefined], ['priority', 3], ['phase', 'forward'], ['stage', undefined]].forEach(function (c) {
    checkEq('IPassStates from a pass: ' + c[0], fromInfo[c[0]], c[1]);
});
var fromStates = new jsb.IPassInfoFull(overridden);
[['pass', undefined], ['priority', 3], ['stage', 7], ['subpassID', 4294967295], ['program', '']].forEach(function (c) {
    checkEq('IPassInfoFull from states: ' + c[0], fromStates[c[0]], c[1]);
});
var plainStates = new jsb.IPassInfoFull({ priority: 5, pass: 'p' });
checkEq('IPassInfoFull from a plain object leaves the pass out', plainStates.pass, undefined);

var property = new jsb.IPropertyInfo();
property.handleInfo = ['albedo', 16, 5];
check('handleInfo reads as a triple', same(property.handleInfo, ['albedo', 16, 5]), property.handleInfo);
property.handleInfo = [];
check('an empty handleInfo is an empty name and two zeros', same(property.handleInfo, ['', 0, 0]), property.handleInfo);

var glsl = new jsb.IShaderInfo();
checkEq('getSource("glsl3") is the accessor\'s object', glsl.getSource('glsl3'), glsl.glsl3);
[['GLSL3'], [''], ['glsl2'], [3]].forEach(function (c) {
    checkEq('getSource(' + JSON.stringify(c[0]) + ')', glsl.getSource(c[0]), null);
});
glsl.getSource('glsl1').vert = 'v1';
checkEq('a source view writes the shader', glsl.glsl1.vert, 'v1');

mark('defines element of an object name');
glsl.defines = [{ name: 'USE_A' }, { name: {} }];
mark('defines done');
checkEq('the element before the failing one converts', glsl.defines[0].name, 'USE_A');
checkEq('the list keeps its length', glsl.defines.length, 2);

// ---- variants -------------------------------------------------------------------------------------------------
var variantPass = new jsb.IPassInfoFull();
variantPass.defines = { A: 3.9, B: true, C: 'text' };
variantPass.defines = { D: {} };
[['A', 3], ['B', true], ['C', 'text'], ['D', undefined]].forEach(function (c) {
    checkEq('a define value from ' + c[0], variantPass.defines[c[0]], c[1]);
});
checkEq('defines merge', Object.keys(variantPass.defines).length, 4);
var combined = new E();
mark('combination of an empty list');
combined.combinations = [{ A: [true, false], B: [1, 2], C: ['x'] }, { E: [] }];
mark('combination done');
var combinations = combined.combinations;
[[0, 'A', [true, false]], [0, 'B', [1, 2]], [0, 'C', ['x']], [1, 'E', []]].forEach(function (c) {
    check('combination ' + c[0] + ' candidates of ' + c[1], same(combinations[c[0]][c[1]], c[2]), combinations[c[0]][c[1]]);
});
check('a combination keeps its order', same(Object.keys(combinations[0]), ['A', 'B', 'C']), Object.keys(combinations[0]));
var valued = new jsb.IPropertyInfo();
valued.value = [1, 'a', 2];
check('a property value from [1, "a", 2]', same(valued.value, [1, 0, 2]), valued.value);
valued.value = 'white';
checkEq('a property value from a text', valued.value, 'white');
valued.value = 5;
checkEq('a number is a fresh value of nothing', valued.value, undefined);
valued.editor = { bytes: new Uint8Array(new Float32Array([1.5, -2]).buffer), flag: true, n: 0.5, text: 'slider' };
[['bytes', [1.5, -2]], ['flag', true], ['n', 0.5], ['text', 'slider']].forEach(function (c) {
    check('an editor value from ' + c[0], same(valued.editor[c[0]], c[1]), valued.editor[c[0]]);
});
var define = new jsb.IDefineInfo();
define.editor = { a: true, b: 'x' };
checkEq('a define editor of a boolean', define.editor.a, true);
checkEq('and of a text', define.editor.b, 'x');
mark('range of a plain object');
define.range = { notAList: 1 };
mark('range done');
check('a range of a plain object is set and empty', same(define.range, []), define.range);
define.range = undefined;
checkEq('undefined unsets the range', define.range, undefined);
var builtins = new jsb.IBuiltins();
builtins.statistics = { CC_A: 1 };
builtins.statistics = { CC_B: 2.7 };
[['CC_A', 1], ['CC_B', 2]].forEach(function (c) { checkEq('statistics merge: ' + c[0], builtins.statistics[c[0]], c[1]); });

// ---- lifetime -------------------------------------------------------------------------------------------------
mark('lifetime');
// Views whose owners script no longer holds: the view keeps the owner, so its writes land in live memory.
var globals = (function () { return new jsb.IBuiltins().globals; })();
var blend = (function () { var p = new jsb.IPassInfoFull(); p.blendState = { isA2C: true }; return p.blendState; })();
var entry = (function () { var p = new jsb.IPassInfoFull(); p.properties = { albedo: { type: 5 } }; return p.properties.albedo; })();
var sourceView = (function () { return new jsb.IShaderInfo().getSource('glsl4'); })();
collect();
globals.blocks = [{ name: 'CCGlobal', defines: ['USE_GLOBAL'] }];
checkEq('globals.blocks after its owner went out of reach', globals.blocks[0].name, 'CCGlobal');
blend.targets = [{ blend: true }, {}];
checkEq('a pass\'s blendState after its pass went out of reach', blend.targets.length, 2);
checkEq('it keeps its flag', blend.isA2C, true);
entry.type = 9;
checkEq('a property entry view after its pass went out of reach', entry.type, 9);
sourceView.frag = 'f4';
checkEq('a source view after its shader went out of reach', sourceView.frag, 'f4');

// A view whose storage goes while the owner lives loses its native object instead of reaching the freed memory.
var holder = new jsb.IPassInfoFull();
holder.blendState = { isA2C: true, targets: [{}] };
holder.properties = { albedo: { type: 5 } };
var gone = holder.blendState;
var goneEntry = holder.properties.albedo;
holder.blendState = null;
holder.properties = { other: { type: 1 } };
checkEq('an unset blendState reads undefined', holder.blendState, undefined);
checkEq('its old view reads nothing', gone.isA2C, undefined);
gone.targets = [{}, {}];
checkEq('and writes nothing', gone.targets, undefined);
checkEq('a replaced property entry\'s view reads nothing', goneEntry.type, undefined);
checkEq('the new property table', holder.properties.other.type, 1);
holder.blendState = { isIndepend: true };
checkEq('a new blendState has a view of its own', holder.blendState === gone, false);
holder.blendState = { isA2C: true, blendColor: { x: 1, y: 2, z: 3, w: 4 } };
var kept = holder.blendState;
var color = kept.blendColor;
checkEq('a blend colour view reads the colour', color.y, 2);
holder.blendState = { isIndepend: false };
checkEq('a blendState set again keeps its view', holder.blendState, kept);
checkEq('whose colour went unset', kept.blendColor, undefined);
checkEq('and the colour\'s old view reads nothing', color.y, undefined);

// ---- bad calls ------------------------------------------------------------------------------------------------
mark('register an image asset');
E.register(new jsb.ImageAsset());
checkEq('the registry is unchanged', Object.keys(E.getAll()).length, 1);
mark('get of a boolean');
E.get(true);
mark('remove of an image asset');
E.remove(new jsb.ImageAsset());
mark('techniques of a plain object');
var keeps = makeEffect('effects-keeps', 'u-keeps');
keeps.techniques = { passes: [] };
checkEq('a failed techniques assignment keeps the list', keeps.techniques.length, 2);
mark('program of true');
var badPass = new jsb.IPassInfoFull();
badPass.program = true;
checkEq('a failed program assignment leaves it empty', badPass.program, '');
mark('phase of an object');
badPass.phase = {};
checkEq('a failed phase assignment leaves it set and empty', badPass.phase, '');
mark('overrides without argument');
overridden.overrides();
mark('overrides of a foreign record');
overridden.overrides(new jsb.IPassStates());
checkEq('a failed override leaves the states', overridden.priority, 3);
mark('getSource of an object');
glsl.getSource({});
mark('IPassInfoFull with two arguments');
new jsb.IPassInfoFull({}, {});
mark('targets of a plain object');
var badBlend = new jsb.BlendStateInfo();
badBlend.targets = {};
check('a failed targets assignment leaves them set and empty', same(badBlend.targets, []), badBlend.targets);
mark('combination of an object');
combined.combinations = [{ A: { length: 2, 0: true, 1: false } }];
check('a combination value that is no array is no list', combined.combinations[0].A === undefined,
      combined.combinations[0].A);
mark('fromGFXBlendState without argument');
badBlend.fromGFXBlendState();
mark('bad calls done');

var fromDevice = new jsb.BlendStateInfo();
fromDevice.fromGFXBlendState({});
[['isA2C', false], ['isIndepend', false]].forEach(function (c) {
    checkEq('fromGFXBlendState of an empty object: ' + c[0], fromDevice[c[0]], c[1]);
});
checkEq('fromGFXBlendState takes the device\'s default target', fromDevice.targets[0].blendColorMask, 15);
var depth = new jsb.DepthStencilStateInfo();
depth.fromGFXDepthStencilState({});
[['depthTest', true], ['depthFunc', 1], ['stencilFuncFront', 7], ['stencilReadMaskBack', 4294967295],
 ['stencilTestBack', false]].forEach(function (c) {
    checkEq('fromGFXDepthStencilState of an empty object: ' + c[0], depth[c[0]], c[1]);
});
var seen = new jsb.IPassInfoFull();
seen.blendState = { isA2C: true };
seen.blendState.isA2C = false;
checkEq('a write through the blendState view reaches the pass', new jsb.IPassStates(seen).blendState.isA2C, false);
var rasterizer = new jsb.RasterizerStateInfo();
rasterizer.fromGFXRasterizerState({ lineWidth: 2 });
checkEq('fromGFXRasterizerState sets every field', rasterizer.lineWidth, 2);
check('and the flags', rasterizer.isDiscard === false, rasterizer.isDiscard);

clearRegistry();
finish();
