// Material instances seen from script: an instance copies its parent material, its passes are pass instances over
// the parent's passes, state and define changes reach "_onRebuildPSO" once per pass change and never inside a
// silent change, a script callback gets the sub-model index and the instance itself, and the instance info record
// reads wrapped and plain objects. Bad calls are marked for the native test, which reads their log lines.
require('check.js');

var device = gfx.DeviceManager.create();
var root = new jsb.Root(device);

var effect = new jsb.EffectAsset();
effect._name = 'instances-unlit';
effect.techniques = [{ passes: [{ program: 'instances-unlit' }, { program: 'instances-unlit' }] }];
effect.shaders = [{ name: 'instances-unlit', hash: 4242,
                    defines: [{ name: 'USE_FOG', type: 'boolean' }],
                    blocks: [{ name: 'Constants', binding: 0, members: [{ name: 'mainColor', type: 16, count: 1 }] }],
                    glsl3: { vert: 'void main() { gl_Position = vec4(0.0); }', frag: 'void main() {}' } }];
effect.onLoaded();

var parent = new jsb.Material();
parent.initialize({ effectAsset: effect });
checkEq('the parent has two passes', parent.getPasses().length, 2);

// ---- construction ---------------------------------------------------------------------------------------------
mark('quiet construction');
var info = new jsb.IMaterialInstanceInfo('ignored', 7);
check('a new info has no parent and index 0', info.parent === null && info.subModelIdx === 0);
info.parent = parent;
info.subModelIdx = 4;
check('an info keeps the material it is given', info.parent === parent && info.subModelIdx === 4);
var mi = new jsb.MaterialInstance(info);
check('an instance is a material', mi instanceof jsb.MaterialInstance && mi instanceof jsb.Material);
check('the instance names its parent', mi.parent === parent);
var passes = mi.getPasses();
var parentPasses = parent.getPasses();
checkEq('one pass instance per parent pass', passes.length, 2);
[0, 1].forEach(function (i) {
    check('pass ' + i + ' is a pass instance', passes[i] instanceof jsb.PassInstance && passes[i] instanceof jsb.Pass);
    check('pass ' + i + ' names its parent pass', passes[i].parent === parentPasses[i]);
});
checkEq('the hash is the exclusive-or of the pass hashes', mi.hash, (passes[0].hash ^ passes[1].hash) >>> 0);
var plain = new jsb.MaterialInstance({ parent: parent });
checkEq('a plain info without subModelIdx gives index 0', (function () {
    var got = -1;
    plain.setRebuildPSOCallback(function (n) { got = n; });
    plain.onPassStateChange(false);
    return got;
})(), 0);
checkEq('a plain info copies the parent too', plain.getPasses().length, 2);

// ---- the rebuild forwarder ------------------------------------------------------------------------------------
mark('quiet rebuilds');
var calls = 0, asItself = 0;
mi._onRebuildPSO = function () { ++calls; if (this === mi && arguments.length === 0) ++asItself; };
mi._registerListeners();
[
    ['a cull mode on pass 0', function () { mi.overridePipelineStates({ rasterizerState: { cullMode: 1 } }, 0); }, 1],
    ['no depth test on every pass', function () { mi.overridePipelineStates({ depthStencilState: { depthTest: false } }); }, 2],
    ['a new define on pass 1', function () { mi.recompileShaders({ USE_FOG: true }, 1); }, 1],
    ['the same define again', function () { mi.recompileShaders({ USE_FOG: true }, 1); }, 0],
    ['pass 99 of two', function () { mi.recompileShaders({ USE_FOG: false }, 99); }, 0],
    ['states for pass 5 of two', function () { mi.overridePipelineStates({ rasterizerState: { cullMode: 0 } }, 5); }, 0],
    ['a define on every pass', function () { mi.recompileShaders({ USE_FOG: false }); }, 2],
].forEach(function (step) {
    var before = calls;
    step[1]();
    checkEq('_onRebuildPSO after ' + step[0], calls - before, step[2]);
});
checkEq('every call was on the instance itself, without arguments', asItself, calls);
var rs = passes[0].rasterizerState, ds = passes[0].depthStencilState;
check('overrides accumulate on a pass', rs.cullMode === 1 && !ds.depthTest, [rs.cullMode, ds.depthTest]);
checkEq('the other pass keeps its cull mode', passes[1].rasterizerState.cullMode, 2);
checkEq('the parent keeps its states', parentPasses[0].rasterizerState.cullMode, 2);

var beforeSilent = calls, hashBefore = mi.hash;
passes[0].beginChangeStatesSilently();
mi.overridePipelineStates({ rasterizerState: { cullMode: 0 } }, 0);
mi.recompileShaders({ USE_FOG: true }, 0);
checkEq('nothing inside the silent brackets', calls, beforeSilent);
check('the hash still changes inside them', mi.hash !== hashBefore);
passes[0].endChangeStatesSilently();
mi.overridePipelineStates({ rasterizerState: { cullMode: 1 } }, 0);
checkEq('once again after them', calls, beforeSilent + 1);

// ---- a script callback ----------------------------------------------------------------------------------------
var got = [];
mi.setRebuildPSOCallback(function (index, material) { got.push([index, material === mi, this === mi]); });
mi.overridePipelineStates({ rasterizerState: { cullMode: 2 } }, 1);
check('the callback gets the index and the instance', got.length === 1 && got[0][0] === 4 && got[0][1] && got[0][2],
      JSON.stringify(got));
checkEq('the forwarder it replaced is not called', calls, beforeSilent + 1);
mark('callback of a number');
mi.setRebuildPSOCallback(5);
mi.onPassStateChange(false);
checkEq('a refused callback keeps the one before', got.length, 2);
mi.setRebuildPSOCallback(null);
mi.overridePipelineStates({ rasterizerState: { cullMode: 1 } });
checkEq('null clears the callback', got.length, 2);

// ---- bad calls ------------------------------------------------------------------------------------------------
mark('MaterialInstance without arguments');
new jsb.MaterialInstance();
mark('MaterialInstance of a number');
new jsb.MaterialInstance(3);
mark('PassInstance with one argument');
new jsb.PassInstance(parentPasses[0]);
mark('PassInstance without a parent pass');
new jsb.PassInstance(null, mi);
mark('recompileShaders without arguments');
mi.recompileShaders();
mark('recompileShaders of a number');
mi.recompileShaders(5);
mark('overridePipelineStates with three arguments');
mi.overridePipelineStates({}, 0, 1);
mark('registerListeners on a plain object');
jsb.MaterialInstance.prototype._registerListeners.call({});

mark('quiet pass instance');
var loose = new jsb.PassInstance(parentPasses[1], mi);
check('a script pass instance names its parent', loose.parent === parentPasses[1]);

mark('end');
root.destroy();
finish();
