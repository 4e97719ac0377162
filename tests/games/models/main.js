// Models and sub-models seen from script: a model built from a mesh and a material in a render scene, its state
// and defaults, the render scene's model list, the root destroying a model, a model implemented in script whose
// hooks run its own methods (which reach the engine through their base), sub-model and instanced-block records,
// and the objects a model keeps by plain pointer staying alive. Bad calls are marked for the native test, which
// reads their log lines; quiet sections must write none.
require('check.js');

function near(a, b) { return Math.abs(a - b) < 1e-5; }

['Model', 'SubModel', 'IInstancedAttributeBlock'].forEach(function (name) {
    checkEq('__isJSB on jsb.' + name, jsb[name] && jsb[name].__isJSB, true);
});

var device = gfx.DeviceManager.create();
var root = new jsb.Root(device);
root._initialize(null);

var effect = new jsb.EffectAsset();
effect._name = 'models-unlit';
effect.techniques = [{ passes: [{ program: 'models-unlit' }] }];
effect.shaders = [{ name: 'models-unlit', hash: 4343,
                    blocks: [{ name: 'Constants', binding: 0, members: [{ name: 'mainColor', type: 16, count: 1 }] }],
                    glsl3: { vert: 'void main() { gl_Position = vec4(0.0); }', frag: 'void main() {}' } }];
effect.onLoaded();
var material = new jsb.Material();
material.initialize({ effectAsset: effect });
checkEq('the material has one pass', material.getPasses().length, 1);

var quad = jsb.MeshUtils.createMesh({ positions: [-1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0],
                                      indices: [0, 3, 1, 3, 2, 1] });
var subMesh = quad.renderingSubMeshes[0];
check('a rendering sub-mesh to draw', subMesh instanceof jsb.RenderingSubMesh);

// ---- a new model's state --------------------------------------------------------------------------------------
mark('quiet defaults');
var fresh = new jsb.Model();
var defaults = {
    type: 0, visFlags: 0, priority: 0, tetrahedronIndex: -1, reflectionProbeId: -1, reflectionProbeBlendId: -1,
    reflectionProbeBlendWeight: 0, reflectionProbeType: 0, shadowBias: 0, shadowNormalBias: 0, updateStamp: 0,
    enabled: false, receiveShadow: false, castShadow: false, inited: false, isDynamicBatching: false,
    useLightProbe: false, bakeToReflectionProbe: true, receiveDirLight: true, _localDataUpdated: false,
    node: null, transform: null, scene: null, worldBounds: null, _worldBounds: null, modelBounds: null,
    _modelBounds: null, localBuffer: null, worldBoundBuffer: null,
};
Object.keys(defaults).forEach(function (key) { checkEq('a new model: ' + key, fresh[key], defaults[key]); });
check('a new model has no sub-models', Array.isArray(fresh.subModels) && fresh.subModels.length === 0 &&
      fresh._subModels.length === 0);
checkEq('nor SH data', fresh.getLocalSHData(), null);
checkEq('nor an SH buffer', fresh.getLocalSHBuffer(), null);
fresh.initialize();
check('initialize enables it and makes it receive shadows',
      fresh.enabled === true && fresh.receiveShadow === true && fresh.inited === true);
fresh.enabled = false;
fresh.initialize();
checkEq('initialize runs once', fresh.enabled, false);

fresh.visFlags = 2147483648;
checkEq('bit 31 of the visibility flags reads negative', fresh.visFlags, -2147483648);
fresh.scene = null;
checkEq('a null scene leaves the local data flag', fresh._localDataUpdated, false);
fresh.attachToScene(null);
checkEq('attachToScene with null sets it', fresh._localDataUpdated, true);
fresh._localDataUpdated = false;
fresh.reflectionProbeId = 3;
check('a probe id is stored without asking for an upload',
      fresh.reflectionProbeId === 3 && fresh._localDataUpdated === false);
fresh.updateReflectionProbeId();
checkEq('updateReflectionProbeId asks for one', fresh._localDataUpdated, true);
[[0, false], [1, false], [2, false], [3, true], [-1, true]].forEach(function (c) {
    fresh.type = c[0];
    checkEq('type ' + c[0] + ' implemented in script', fresh.isModelImplementedInJS(), c[1]);
});
fresh.type = 0;

fresh.createBoundingShape(undefined, { x: 1, y: 1, z: 1 });
check('bounds need both points', fresh.modelBounds === null && fresh.worldBounds === null);
fresh.createBoundingShape({ x: -1, y: -2, z: -3 }, { x: 1, y: 2, z: 3 });
check('both points make both boxes', fresh.modelBounds instanceof ns.AABB && fresh.worldBounds instanceof ns.AABB &&
      fresh.modelBounds !== fresh.worldBounds);
checkEq('the same box object on each read', fresh.worldBounds, fresh._worldBounds);
var shared = new ns.AABB(5, 0, 0, 1, 1, 1);
fresh.setBounds(shared);
check('setBounds shares the box as the world bounds', fresh.worldBounds === shared);
fresh.modelBounds = null;
checkEq('model bounds set to null', fresh.modelBounds, null);

fresh.useLightProbe = true;
fresh._initLocalSHDescriptors(0);
var sh = fresh.getLocalSHData();
check('a model using light probes has 28 SH floats', sh instanceof Float32Array && sh.length === 28);
checkEq('the same typed array on every call', fresh.getLocalSHData(), sh);
check('and an SH buffer of 112 bytes', fresh.getLocalSHBuffer() !== null && fresh.getLocalSHBuffer().size === 112);
sh[3] = 7;
fresh.clearSHUBOs();
checkEq('clearSHUBOs zeroes the floats script sees', sh[3], 0);
mark('quiet defaults done');

mark('destroy with an argument');
fresh.destroy(1);
checkEq('a refused destroy destroys nothing', fresh.getLocalSHBuffer() !== null, true);
mark('createBoundingShape of a number');
fresh.createBoundingShape(5, { x: 1, y: 1, z: 1 });
mark('initSubModel with a node as its sub-mesh');
fresh.initSubModel(0, new jsb.Node('not a sub-mesh'), material);
checkEq('nothing was built', fresh.subModels.length, 0);

mark('quiet ghost');
var ghost = Object.create(jsb.Model.prototype);
checkEq('a getter without native model reads undefined', ghost.type, undefined);
mark('quiet ghost done');

// ---- a model in a render scene --------------------------------------------------------------------------------
mark('quiet scene');
var renderScene = root.createScene({ name: 'models' });
var node = new jsb.Node('model-node');
node.setWorldPosition(1, 2, 3);
var model = new jsb.Model();
model.node = node;
model.transform = node;
model.initSubModel(0, subMesh, material);
check('initSubModel initialises the model', model.inited === true && model.enabled === true);
var subModels = model.subModels;
checkEq('one sub-model', subModels.length, 1);
var subModel = subModels[0];
check('of class SubModel', subModel instanceof jsb.SubModel);
checkEq('the same sub-model object on the next read', model._subModels[0], subModel);
checkEq('owned by the model', subModel.getOwner(), model);
checkEq('over the sub-mesh', subModel.subMesh, subMesh);
check('with an input assembler and a descriptor set',
      subModel.inputAssembler !== null && subModel.descriptorSet !== null);
checkEq('one pass', subModel.passes.length, 1);
checkEq('the material\'s pass', subModel.getPass(0), material.getPasses()[0]);
checkEq('one shader per pass', subModel.shaders.length, 1);
checkEq('getPass past the end', subModel.getPass(1), null);
check('the model patches of the sub-model', subModel.patches.some(function (p) {
    return p.name === 'QZ_RECEIVE_SHADOW' && p.value === true;
}));
check('a local block of 224 bytes', model.localBuffer !== null && model.localBuffer.size === 224);
var patches = model.getMacroPatches(0);
checkEq('the macro patches in the table order', patches.map(function (p) { return p.name; }).join(','),
        'QZ_RECEIVE_SHADOW,QZ_USE_REFLECTION_PROBE,QZ_DISABLE_DIRECTIONAL_LIGHT');

renderScene.addModel(model);
checkEq('addModel lists the model', renderScene.models.length, 1);
checkEq('as the same object', renderScene.models[0], model);
checkEq('and tells the model its scene', model.scene, renderScene);
check('with its local data to upload', model._localDataUpdated === true);
renderScene.update(4);
checkEq('the render scene updates the model', model.updateStamp, 4);
checkEq('and its local data went up', model._localDataUpdated, false);
model.reflectionProbeType = 2;
check('the probe type reaches the sub-model and its patches', subModel.getReflectionProbeType() === 2 &&
      model.getMacroPatches(0).some(function (p) { return p.name === 'QZ_USE_REFLECTION_PROBE' && p.value === 2; }));
renderScene.removeModel(model);
check('removeModel empties the list and clears the scene', renderScene.models.length === 0 && model.scene === null);
renderScene.addModel(model);
root.destroyModel(model);
check('destroyModel takes the model out of its scene', renderScene.models.length === 0 && model.scene === null);
check('and destroys it', model.subModels.length === 0 && model.inited === false && model.localBuffer === null);
root.destroyModel(null);
model.initSubModel(0, subMesh, material);
checkEq('a destroyed model builds its sub-models again', model.subModels.length, 1);
renderScene.addModel(model);
renderScene.addModel(new jsb.Model());
renderScene.removeModels();
check('removeModels empties the list and destroys the models',
      renderScene.models.length === 0 && model.subModels.length === 0);
mark('quiet scene done');

// ---- instanced attributes: the sub-models' views of a name take the values given --------------------------------
mark('quiet instanced attributes');
var tinted = new jsb.Model();
tinted.initSubModel(0, subMesh, material);
var tintedSub = tinted.subModels[0];
tinted._updateInstancedAttributes([{ name: 'a_tint', format: 44, isInstanced: true },
                                   { name: '7', format: 35, isInstanced: true }], tintedSub);
var instances = new nr.InstancedBuffer(material.getPasses()[0]);
// The first instance's bytes, as the instanced buffer takes them from the sub-model.
function instanceBytes() {
    instances.destroy();
    instances.merge(tintedSub, 0);
    var items = instances.getInstances();
    return items.length === 1 && items[0].stride === 20 ? items[0].data : null;
}
function tint() { var b = instanceBytes(); return b ? Array.prototype.join.call(new Float32Array(b, 0, 4), ',') : 'none'; }
function bytes7() { var b = instanceBytes(); return b ? Array.prototype.join.call(new Uint8Array(b, 16, 4), ',') : 'none'; }
checkEq('a new block is zero', tint(), '0,0,0,0');
tinted._setInstancedAttribute('a_tint', [1, 0.5, 0, 1]);
checkEq('an array of numbers is written as floats', tint(), '1,0.5,0,1');
tinted._setInstancedAttribute(7, new Uint8Array([9, 8, 7, 6]));
checkEq('a typed array, under the text of a number', bytes7(), '9,8,7,6');
tinted._setInstancedAttribute('a_tint', new Float32Array([0.25, 0.25, 2, 3]));
checkEq('a Float32Array', tint(), '0.25,0.25,2,3');
tinted._setInstancedAttribute('a_tint', new Uint8ClampedArray(16));
checkEq('a Uint8ClampedArray writes nothing', tint(), '0.25,0.25,2,3');
tinted._setInstancedAttribute(null, [5, 5, 5, 5]);
checkEq('null names no attribute', tint(), '0.25,0.25,2,3');
checkEq('_setInstancedAttribute leaves the result undefined', tinted._setInstancedAttribute('a_tint', [1]), undefined);
mark('quiet instanced attributes done');
mark('_setInstancedAttribute with a plain object');
checkEq('a refused value gives undefined', tinted._setInstancedAttribute('a_tint', { 0: 1 }), undefined);
mark('_setInstancedAttribute with a boolean name');
tinted._setInstancedAttribute(true, [4, 4, 4, 4]);
mark('_setInstancedAttribute with a name only');
tinted._setInstancedAttribute('a_tint');
checkEq('refused calls write nothing', tint(), '1,0.25,2,3');
instances.destroy();

mark('removeModel of a model not in the scene');
renderScene.removeModel(new jsb.Model());
mark('addModel of a node');
renderScene.addModel(node);
checkEq('a node is not listed', renderScene.models.length, 0);
mark('destroyModel of a camera');
root.destroyModel(root.createCamera());

// ---- a model implemented in script ----------------------------------------------------------------------------
mark('quiet script model');
var scripted = new jsb.Model();
scripted.type = 3;
var calls = { updateUBOs: [], updateTransform: [], getMacroPatches: [] };
scripted.updateUBOs = function (stamp) {
    calls.updateUBOs.push(stamp);
    jsb.Model.prototype.updateUBOs.call(this, stamp); // the base: the engine path
};
scripted.updateTransform = function (stamp) {
    calls.updateTransform.push(stamp);
};
scripted.getMacroPatches = function (index) {
    calls.getMacroPatches.push(index);
    return [{ name: 'SCRIPT_PATCH', value: index + 1 }];
};
checkEq('_registerListeners leaves the result undefined', scripted._registerListeners(), undefined);
scripted.initialize();
renderScene.addModel(scripted);
renderScene.update(5);
checkEq('the render scene ran the script\'s updateUBOs', calls.updateUBOs.join(','), '5');
checkEq('whose base ran the engine path', scripted.updateStamp, 5);
checkEq('and the script\'s updateTransform', calls.updateTransform.join(','), '5');
// Called from script again: the flag was cleared, so the hook goes to script once more.
jsb.Model.prototype.updateUBOs.call(scripted, 9);
checkEq('calledFromJS was false afterwards', calls.updateUBOs.join(','), '5,9');
checkEq('the stamp of the second run', scripted.updateStamp, 9);
var scriptPatches = jsb.Model.prototype.getMacroPatches.call(scripted, 2);
check('the script\'s patches come back', scriptPatches.length === 1 && scriptPatches[0].name === 'SCRIPT_PATCH' &&
      scriptPatches[0].value === 3 && calls.getMacroPatches.join(',') === '2');
scripted.setCalledFromJS(true);
jsb.Model.prototype.updateUBOs.call(scripted, 11);
check('with the flag set the hook runs natively', calls.updateUBOs.length === 2 && scripted.updateStamp === 11);
jsb.Model.prototype.updateUBOs.call(scripted, 12);
checkEq('and keeps doing so until cleared', calls.updateUBOs.length, 2);
scripted.setCalledFromJS(false);
var silent = new jsb.Model();
silent.type = 3;
silent.updateUBOs(6);
checkEq('a script model without listeners ignores its hooks', silent.updateStamp, 0);
silent._registerListeners();
silent.updateUBOs(6);
checkEq('with listeners and no method of its own its base runs the engine path', silent.updateStamp, 6);
renderScene.removeModel(scripted);
mark('quiet script model done');

mark('_registerListeners without native model');
jsb.Model.prototype._registerListeners.call({});
mark('_setInstancedAttribute without native model');
jsb.Model.prototype._setInstancedAttribute.call({}, 'a_tint', [1, 2]);
mark('_setInstancedAttribute of a number');
scripted._setInstancedAttribute('a_tint', 4);

// ---- sub-models -----------------------------------------------------------------------------------------------
mark('quiet sub-models');
var a = new jsb.SubModel();
var b = new jsb.SubModel();
checkEq('ids count up', b.getId() - a.getId(), 1);
var subDefaults = { priority: 128, subMesh: null, inputAssembler: null, descriptorSet: null };
Object.keys(subDefaults).forEach(function (key) { checkEq('a new sub-model: ' + key, a[key], subDefaults[key]); });
check('no patches, shaders or passes', a.patches.length === 0 && a.shaders.length === 0 && a.passes.length === 0);
checkEq('getReflectionProbeType', a.getReflectionProbeType(), 0);
check('getShader of a new sub-model', a.getShader(0) === null && a.getShader(-1) === null);
a.setReflectionProbeType(2);
check('setReflectionProbeType changes only the type', a.getReflectionProbeType() === 2 && a.priority === 128);
a.initialize(subMesh, material.getPasses(), [{ name: 'B_PATCH', value: 1 }, { name: 'A_PATCH', value: true }]);
checkEq('initialize sorts the patches by name', a.patches.map(function (p) { return p.name; }).join(','),
        'A_PATCH,B_PATCH');
// Without a pipeline the program library makes no shader: one empty slot per pass.
checkEq('and one shader slot per pass', a.shaders.length, 1);
a.shaders = undefined;
checkEq('undefined empties the shaders', a.shaders.length, 0);
a.shaders = [null, null];
checkEq('an array sets them', a.shaders.length, 2);
a.setOwner(fresh);
checkEq('setOwner', a.getOwner(), fresh);
var onePass = material.getPasses()[0];
a.passes = [onePass, onePass];
checkEq('two passes, two shaders', a.shaders.length, 2);
a.destroy();
check('destroy releases what initialize made', a.subMesh === null && a.inputAssembler === null && a.priority === 128);

var block = new jsb.IInstancedAttributeBlock();
check('a new block is empty', block.buffer === null && block.views.length === 0 && block.attributes.length === 0);
var bytes = new Uint8Array(16);
block.buffer = bytes;
checkEq('buffer is the typed array given', block.buffer, bytes);
block.views = [new Float32Array(bytes.buffer, 0, 4)];
checkEq('a view', block.views.length, 1);
block.views = undefined;
checkEq('undefined empties the views', block.views.length, 0);
block.attributes = [{ name: 'a_tint', format: 44, isInstanced: true }];
check('attributes are copies', block.attributes[0].name === 'a_tint' && block.attributes[0] !== block.attributes[0]);
block.attributes = undefined;
checkEq('undefined empties the attributes', block.attributes.length, 0);
mark('quiet sub-models done');

var nine = [];
for (var i = 0; i < 9; ++i) nine.push(onePass);
var c = new jsb.SubModel();
c.initialize(subMesh, [onePass], []);
mark('nine passes');
c.passes = nine;
checkEq('nine passes are refused', c.passes.length, 1);
mark('passes set to undefined');
c.passes = undefined;
checkEq('no list is refused', c.passes.length, 1);
mark('a pass list holding a node');
c.passes = [onePass, new jsb.Node('not a pass')];
checkEq('a list with a missing pass is refused', c.passes.length, 1);
mark('shaders of a plain object');
c.shaders = { length: 1 };
checkEq('a plain object leaves the shaders', c.shaders.length, 1);
mark('initialize with two arguments');
c.initialize(subMesh, [onePass]);
mark('setOwner of a node');
c.setOwner(node);
checkEq('the owner is unchanged', c.getOwner(), null);

// ---- what a model and a sub-model keep by plain pointer stays alive ------------------------------------------
mark('quiet lifetime');
var keeper = new jsb.Model();
var keeperSub = new jsb.SubModel();
(function () {
    keeper.scene = root.createScene({ name: 'kept' });
    root.destroyScene(keeper.scene);
    keeper.attachToScene(new jsb.RenderScene());
    keeperSub.setOwner(new jsb.Model());
})();
__jsb_gc__();
__jsb_gc__();
check('the scene a model names is alive', keeper.scene instanceof jsb.RenderScene && keeper.scene.models.length === 0);
check('the owner a sub-model names is alive', keeperSub.getOwner() instanceof jsb.Model &&
      keeperSub.getOwner().type === 0);
var orphan = new jsb.Model();
(function () { new jsb.RenderScene().addModel(orphan); })();
__jsb_gc__();
__jsb_gc__();
checkEq('a model whose render scene went names none', orphan.scene, null);
mark('quiet lifetime done');

finish();
