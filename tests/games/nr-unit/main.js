// The classic pipeline's classes seen from script: records and their conversions, queue descriptions, flows and
// stages with their lists, the scene data and its views, the debug view and a pipeline's defines. Bad calls are
// marked for the native test, which reads their log lines; quiet sections must write none.
require('check.js');

function stage(name) { var s = new nr.RenderStage(); s._name = name; return s; }
function names(list) { return list.map(function (s) { return s === null ? '-' : s._name; }).join(); }

['RenderObject', 'RenderPass', 'RenderQueueDesc', 'RenderFlow', 'RenderStage', 'DebugView', 'GlobalDSManager',
    'PipelineSceneData', 'ForwardPipeline', 'UBOSkinning', 'SHADOWMAP', 'RenderTargetInfo', 'RenderPassDesc',
    'RenderTextureDesc', 'FrameBufferDesc', 'InternalBindingDesc', 'InternalBindingInst', 'UBODeferredLight',
    'ForwardFlow', 'ForwardStage', 'ShadowFlow', 'ShadowStage', 'ReflectionProbeFlow', 'ReflectionProbeStage']
    .forEach(function (name) { checkEq('__isJSB on ' + name, nr[name] && nr[name].__isJSB, true); });

// ---- records ------------------------------------------------------------------------------------------------
mark('quiet records');
var ro = new nr.RenderObject();
checkEq('a new render object is at depth 0', ro.depth, 0);
checkEq('a new render object has no model', ro.model, null);
ro.depth = '2.5';
checkEq('a depth string is read as a number', ro.depth, 2.5);
var pass = new nr.RenderPass();
pass.priority = 3; pass.hash = 0x10203; pass.depth = 0.5; pass.shaderID = 7;
check('a render pass keeps its keys', pass.priority === 3 && pass.hash === 0x10203 && pass.depth === 0.5 &&
    pass.shaderID === 7 && pass.subModel === null);
pass.subModel = null;
checkEq('a null sub-model reads null', pass.subModel, null);
var desc = new nr.RenderQueueDesc(true, 1, ['default', 'forward-add']);
check('a queue description takes its three arguments', desc.isTransparent && desc.sortMode === 1 &&
    desc.stages.join() === 'default,forward-add');
desc.sortMode = 7;
checkEq('any sort mode is kept', desc.sortMode, 7);
var create = new nr.RenderQueueCreateInfo();
create.sortFunc = function (a, b) { return a.depth < b.depth; };
create.sortFunc = null;
create.phases = 6;
checkEq('phases are kept', create.phases, 6);
var layouts = new nr.DescriptorSetLayoutInfos();
checkEq('new layout infos have no bindings', layouts.bindings.length, 0);
nr.UBOSkinning.initLayout(30);
var empty = new nr.UBOGlobal(1, 2, 3);
check('a uniform block record ignores its arguments', empty instanceof nr.UBOGlobal);

// ---- flows, stages and their lists --------------------------------------------------------------------------
mark('quiet flows');
var info = new nr.RenderFlowInfo();
info.name = 'F'; info.priority = 2;
info.stages = [stage('a'), stage('b'), stage('c')];
info.stages = [stage('x'), null, stage('z')];
checkEq('a null element keeps the stage in its slot', names(info.stages), 'x,b,z');
var shortInfo = new nr.RenderFlowInfo();
shortInfo.stages = [stage('x'), null, stage('z')];
checkEq('a new slot stays empty', names(shortInfo.stages), 'x,-,z');
var flow = new nr.RenderFlow();
check('initialize answers true', flow.initialize(shortInfo) === true);
checkEq('a flow drops empty stages', names(flow._stages), 'x,z');
checkEq('the flow takes the name', flow._name, '');
flow._name = 12;
checkEq('a number name is printed', flow._name, '12');
var late = stage('late'); late._priority = 9;
var early = stage('early'); early._priority = 1;
flow._stages = [late, null, early];
flow.activate(null);
checkEq('activation orders the stages by priority', names(flow._stages), 'early,late');
checkEq('an activated stage knows its flow', early.getFlow(), flow);
checkEq('a missing stage name finds nothing', flow.getRenderstageByName('nothing'), null);
checkEq('a stage is found by name', flow.getRenderstageByName('late'), late);
flow.render(null);
flow.destroy();
checkEq('a destroyed flow has no stages', flow._stages.length, 0);

// ---- scene data, its views and the global descriptor sets ---------------------------------------------------
mark('quiet scene data');
var data = new nr.PipelineSceneData();
check('new scene data', data.isHDR && data.csmSupported && data.shadingScale === 1);
checkEq('the fog is the same view each time', data.fog, data.fog);
data.addRenderObject({ depth: '2.5' });
data.addValidPunctualLight(null);
checkEq('a null light is kept as null', data.validPunctualLights[0], null);
data.validPunctualLights = null;
checkEq('null empties the lights', data.validPunctualLights.length, 0);
data.shadingScale = 0.5;
checkEq('the shading scale is kept', data.shadingScale, 0.5);
var manager = new nr.GlobalDSManager();
manager.activate(null);
manager.bindTexture(4, null);
manager.update();
checkEq('an inactive manager makes no sets', manager.getOrCreateDescriptorSet(null), null);
nr.GlobalDSManager.setDescriptorSetLayout();
var view = new nr.DebugView();
view.enableCompositeMode(3, false);
check('a composite mode switched off enables the view', view.isEnabled());
view.reset();
check('reset disables it', !view.isEnabled());

mark('quiet descriptions');
var texture = new nr.RenderTextureDesc();
check('a new texture description follows the window', texture.type === 1 && texture.usage === 16 &&
    texture.format === 0 && texture.width === -1 && texture.height === -1 && texture.name === '');
var passDesc = new nr.RenderPassDesc();
passDesc.colorAttachments = [{ format: 5 }];
check('attachments read as copies', passDesc.colorAttachments !== passDesc.colorAttachments &&
    passDesc.colorAttachments[0].format === 5 && passDesc.colorAttachments[0] instanceof gfx.ColorAttachment);
checkEq('the depth-stencil attachment is one view', passDesc.depthStencilAttachment, passDesc.depthStencilAttachment);
passDesc.depthStencilAttachment = { format: 3 };
check('only the format given changes', passDesc.depthStencilAttachment.format === 3 &&
    passDesc.depthStencilAttachment.depthLoadOp === 1);
var framebufferDesc = new nr.FrameBufferDesc();
framebufferDesc.colorTextures = ['c0'];
framebufferDesc.depthStencilTexture = null;
check('a framebuffer names its textures', framebufferDesc.colorTextures.join() === 'c0' &&
    framebufferDesc.depthStencilTexture === '');
var bindingInst = new nr.InternalBindingInst();
bindingInst.type = -1;
bindingInst.blockInfo.name = 'QZLocal';
check('a binding keeps its description', bindingInst instanceof nr.InternalBindingDesc && bindingInst.type === -1 &&
    bindingInst.blockInfo.name === 'QZLocal' && bindingInst.buffer === null && bindingInst.texture === null);

mark('quiet concrete flows');
var forwardInfo = nr.ForwardStage.getInitializeInfo();
checkEq('the forward stage hands out one record', nr.ForwardStage.getInitializeInfo(), forwardInfo);
var forwardFlow = new nr.ForwardFlow();
forwardFlow.initialize({});
check('a forward flow makes its forward stage', forwardFlow._stages.length === 1 &&
    forwardFlow._stages[0] instanceof nr.ForwardStage && forwardFlow._stages[0]._name === 'ForwardStage');
var shadowFlow = new nr.ShadowFlow();
var shadowStage = new nr.ShadowStage();
shadowFlow.initialize({ name: 'shadows', stages: [shadowStage] });
shadowFlow.activate(null);
checkEq('a stage given to a flow knows it', shadowStage.getFlow(), shadowFlow);
shadowStage.setUsage(null, null, null, 2);
shadowStage.setUsage(null, null, null);
shadowStage.clearFramebuffer(null);
shadowFlow.render(null);
shadowFlow.destroy();
var probeFlow = new nr.ReflectionProbeFlow();
probeFlow.initialize({});
checkEq('the probe flow makes its stage', probeFlow._stages[0]._name, 'ReflectionStage');
probeFlow._stages[0].setUsage(null, null);
var layerInfo = new nr.ShadowTransformInfo(1);
layerInfo.copyToValidFrustum(new ns.Frustum());
var instances = new nr.InstancedBuffer(null);
checkEq('a new instanced buffer has no blocks', instances.getInstances().length, 0);
// An item's instance bytes: copies both ways.
var item = new nr.InstancedItem();
checkEq('a new item has no instance bytes', item.data, null);
var source = new Uint8Array([1, 2, 3, 4, 5]);
item.data = source.subarray(1, 4);
checkEq('a typed array gives the bytes of its view', Array.prototype.join.call(new Uint8Array(item.data), ','), '2,3,4');
source[2] = 9;
checkEq('the item keeps a copy', new Uint8Array(item.data)[1], 3);
check('each read is a new buffer', item.data instanceof ArrayBuffer && item.data !== item.data);
new Uint8Array(item.data)[0] = 7;
checkEq('writing a read copy leaves the item', new Uint8Array(item.data)[0], 2);
item.data = new Float32Array([1.5]).buffer;
checkEq('an ArrayBuffer gives all of its bytes', new Float32Array(item.data)[0], 1.5);
item.data = null;
checkEq('null empties them', item.data, null);
var skinData = new nr.PipelineSceneData();
skinData.standardSkinModel = new jsb.Model();
check('the scene data holds its skin model', skinData.standardSkinModel instanceof jsb.Model &&
    skinData.getGeometryRendererMaterials().length === 0);
skinData.destroy();
checkEq('destroy lets go of it', skinData.standardSkinModel, null);

mark('quiet pipeline');
var pipeline = new nr.ForwardPipeline();
pipeline.setValue('A', 2.9);
pipeline.setValue('B', true);
pipeline.setValue('C', 'text');
var macros = pipeline.getMacros();
check('defines take the kind of their value', macros.A === 2 && macros.B === true && macros.C === 'text');
check('a new pipeline', !pipeline.clusterEnabled && !pipeline.bloomEnabled && pipeline.isRenderQueueReset());
check('its scene data is a live object', pipeline.pipelineSceneData === pipeline.pipelineSceneData);

// ---- bad input ----------------------------------------------------------------------------------------------
mark('initLayout with two arguments');
nr.UBOSkinning.initLayout(1, 2);
mark('setValue with one argument');
pipeline.setValue('D');
mark('setValue with a boolean name');
pipeline.setValue(true, 1);
check('nothing was defined', pipeline.getMacros().D === undefined);
mark('sortFunc of a number');
create.sortFunc = 3;
mark('reading sortFunc');
var ignored = create.sortFunc;
mark('stages of a number');
info.stages = 5;
checkEq('a failed list keeps the stages', names(info.stages), 'x,b,z');
mark('_stages with a DebugView');
flow._stages = [stage('only'), view];
mark('activate with a DebugView');
flow.activate(view);
mark('stage activate with scene data for the pipeline');
early.activate(data, flow);
mark('render object with a flow as model');
data.addRenderObject({ depth: 1, model: flow });
mark('subModel of a flow');
pass.subModel = flow;
checkEq('a refused sub-model stays null', pass.subModel, null);
mark('light of a stage');
data.addValidPunctualLight(early);
mark('manager activate with a stage');
manager.activate(early);
mark('RenderQueueDesc with one argument');
try { new nr.RenderQueueDesc(true); } catch (e) {}
mark('setUsage with two arguments');
shadowStage.setUsage(null, null);
mark('reading a valid frustum');
checkEq('a frustum is not handed to script', layerInfo.getValidFrustum(), undefined);
mark('binding buffer of a flow');
bindingInst.buffer = forwardFlow;
mark('instance bytes of a number');
item.data = new Uint8Array([6]);
item.data = 5;
checkEq('refused bytes keep the ones held', new Uint8Array(item.data)[0], 6);
mark('members of an object without native object');
var bare = Object.create(nr.RenderFlow.prototype);
check('read nothing and do nothing', bare.getRenderstageByName('x') === undefined && bare._name === undefined);
bare._tag = 3;

mark('end');
finish();
