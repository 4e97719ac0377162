// The 2D classes seen from script: two sprites built from render entities and draw infos over typed arrays that
// a mesh buffer shares, run through the batcher's update and upload; the attribute blocks seen through their
// views and through the accessors; and bad calls, marked for the native test, which reads their lines.
require('check.js');
require('scene-parts.js');

function near(a, b) { return Math.abs(a - b) < 1e-5; }
var FLOAT4 = 16, FRAGMENT = 0x10;
var classes = ['MeshBufferLayout', 'UIMeshBuffer', 'Render2dLayout', 'LocalDSBF', 'RenderDrawInfo', 'RenderEntity',
               'UIModelProxy', 'RecordedRendererInfo', 'Batcher2d'];
classes.forEach(function (name) { checkEq('__isJSB on n2d.' + name, n2d[name] && n2d[name].__isJSB, true); });

mark('quiet frame');
var device = gfx.DeviceManager.create();
var root = new jsb.Root(device);
root._initialize(null);
var builtins = jsb.BuiltinResMgr.getInstance();
if (builtins && !builtins.isInitialized()) builtins.initBuiltinRes();
var lib = jsb.ProgramLib.getInstance();
var effect = new jsb.EffectAsset();
effect._name = 'sprite-2d';
effect._uuid = 'u-sprite-2d';
effect.shaders = [{ name: 'sprite-2d', hash: 7101, glsl3: { vert: 'void main() { gl_Position = vec4(0.0); }', frag: 'void main() {}' },
                    blocks: [{ name: 'Constants', binding: 0, stageFlags: FRAGMENT, members: [{ name: 'tint', type: FLOAT4, count: 1 }] }] }];
effect.techniques = [{ name: 'opaque', passes: [{ program: 'sprite-2d' }] }];
jsb.EffectAsset.register(effect);
lib.register(effect);
var material = new jsb.Material();
material.initialize({ effectName: 'sprite-2d' });

stubNodeListeners();
function activeNode(name, parent) {
    var node = activate(new jsb.Node(name));
    if (parent) node.setParent(parent);
    return node;
}
var scene = activeNode('root');

var batcher = new n2d.Batcher2d(root);
checkEq('initialize answers true', batcher.initialize(), true);
var attributes = batcher.getDefaultAttribute();
checkEq('three default attributes', attributes.length, 3);
var mesh = new n2d.UIMeshBuffer();
mesh.initialize(attributes, false);
var layout = new Uint32Array(4);
mesh.syncSharedBufferToNative(layout);
var vData = new Float32Array(2 * 4 * 9);
var iData = new Uint16Array(12);
mesh.vData = vData;
mesh.iData = iData;
batcher.syncMeshBuffersToNative(0, [mesh]);

var sprites = [];
[[10, 20], [30, 40]].forEach(function (at, k) {
    var node = activeNode('sprite' + k, scene);
    node.setPositionInternal(at[0], at[1], 0, false);
    var entity = new n2d.RenderEntity(1);
    entity.node = node;
    var block = new Uint8Array(entity.getEntitySharedBufferForJS());
    block[10] |= 1; // enabled
    block[4] = 51; block[5] = 102; block[6] = 255;
    var draw = new n2d.RenderDrawInfo();
    var local = new Float32Array(4 * 9);
    [[0, 0], [1, 0], [0, 1], [1, 1]].forEach(function (c, v) { local[v * 9] = c[0]; local[v * 9 + 1] = c[1]; });
    var indices = new Uint16Array([0, 1, 2, 1, 3, 2].map(function (i) { return i + 4 * k; }));
    draw.setRender2dBufferToNative(local);
    draw.vbBuffer = new Float32Array(vData.buffer, k * 4 * 9 * 4, 4 * 9);
    draw.ibBuffer = indices;
    draw.iDataBuffer = iData;
    draw.setMeshBuffer(mesh);
    draw.material = material;
    draw.stride = 9;
    var attrs = new DataView(draw.getAttrSharedBufferForJS());
    attrs.setUint32(24, 77, true); // dataHash
    attrs.setUint32(16, 4, true);  // vbCount
    draw.ibCount = 6;
    draw.vertDirty = true;
    entity.addDynamicRenderDrawInfo(draw);
    sprites.push({ node: node, entity: entity, draw: draw, local: local, indices: indices });
});
checkEq('dataHash written through the view', sprites[0].draw.dataHash, 77);
checkEq('vbCount written through the view', sprites[1].draw.vbCount, 4);
layout[0] = vData.byteLength;
layout[1] = 8;

batcher.syncRootNodesToNative([scene]);
batcher.update();
checkEq('the batcher wrote the indices of both draws', layout[2], 12);
checkEq('and marked the layout dirty', layout[3], 1);
batcher.uploadBuffers();
checkEq('dirtyMark reads 0 after the upload', layout[3], 0);
checkEq('indexOffset is reset after the upload', layout[2], 0);
sprites.forEach(function (s, k) {
    checkEq('vertDirty reads 0 again ' + k, s.draw.vertDirty, false);
    var base = k * 36;
    check('world position x of sprite ' + k, near(vData[base + 9], [11, 31][k]), vData[base + 9]);
    check('world position y of sprite ' + k, near(vData[base + 18 + 1], [21, 41][k]), vData[base + 19]);
    check('colour of sprite ' + k, near(vData[base + 5], 0.2) && near(vData[base + 6], 0.4) && near(vData[base + 7], 1) &&
          near(vData[base + 8], 1), Array.prototype.slice.call(vData, base + 5, base + 9));
});
check('the index data holds both quads', Array.prototype.join.call(iData, ',') === '0,1,2,1,3,2,4,5,6,5,7,6',
      Array.prototype.join.call(iData, ','));
batcher.reset();

// ---- the attribute blocks ---------------------------------------------------------------------------------------
var info = new n2d.RenderDrawInfo(1, 2, 3);
var view = info.getAttrSharedBufferForJS();
check('one ArrayBuffer per draw info', view === info.getAttrSharedBufferForJS() && view.byteLength === 28);
check('another draw info has its own', new n2d.RenderDrawInfo().getAttrSharedBufferForJS() !== view);
var bytes = new Uint8Array(view);
info.drawInfoType = 5;
checkEq('drawInfoType 5 in byte 0', bytes[0], 5);
info.drawInfoType = 300;
checkEq('300 stored as 44', bytes[0], 44);
bytes[2] = 2;
info.isMeshBuffer = true;
checkEq('isMeshBuffer keeps bit 1', bytes[2], 3);
check('and reads back', info.isMeshBuffer === true && info.isVertexPositionInWorld() === true);
info.isMeshBuffer = false;
checkEq('clearing it keeps bit 1', bytes[2], 2);
new DataView(view).setUint32(16, 1234, true);
checkEq('vbCount seen without a call', info.vbCount, 1234);
info.ibCount = 0x01020304;
checkEq('ibCount seen in the view', new DataView(view).getUint32(20, true), 0x01020304);
info.stride = 300;
checkEq('stride truncated to 8 bits', info.stride, 44);
info.accId = 65537;
checkEq('accId truncated to 16 bits', info.accId, 1);
checkEq('a model only on a model draw', (info.drawInfoType = 0, info.model = null, info.model), null);
checkEq('getLocalDes before any local set', info.getLocalDes(), null);
checkEq('getMeshBuffer without one', info.getMeshBuffer(), null);
info.setMeshBuffer(mesh);
checkEq('getMeshBuffer gives the mesh buffer', info.getMeshBuffer(), mesh);
checkEq('resetMeshIA changes nothing', info.resetMeshIA(), undefined);
checkEq('no vertex data yet reads null', new n2d.RenderDrawInfo().vbBuffer, null);

var entity = new n2d.RenderEntity(0);
var eb = new Uint8Array(entity.getEntitySharedBufferForJS());
checkEq('a new entity block', Array.prototype.join.call(eb, ','), '0,0,0,0,255,255,255,255,0,0,0,0');
check('opacity and alpha start at 1', entity.getOpacity() === 1 && entity.getColorAlpha() === 1);
eb[7] = 128;
check('alpha from byte 7', near(entity.getColorAlpha(), 128 / 255));
entity.setUseLocal(true);
checkEq('use local is bit 1 of byte 10', eb[10], 2);
[[2, true, true, false], [4, false, true, true], [0, false, false, false], [5, false, false, false]].forEach(function (c) {
    eb[8] = c[0];
    check('mask mode ' + c[0], entity.getIsMask() === c[1] && entity.getIsMaskInverted() === c[2] &&
          entity.getIsSubMask() === c[3]);
});
entity.staticDrawInfoSize = 300;
checkEq('staticDrawInfoSize 300 stored as 44', entity.staticDrawInfoSize, 44);
checkEq('the count follows it', entity.getRenderDrawInfosSize(), 44);
checkEq('no draw info past the four slots', entity.getRenderDrawInfoAt(4), null);
checkEq('nor a static one', entity.getStaticRenderDrawInfo(4), null);
var slots = entity.getStaticRenderDrawInfos();
check('four static slots', slots.length === 4 && slots[3] instanceof n2d.RenderDrawInfo);
checkEq('a slot asked twice is one object', entity.getStaticRenderDrawInfo(3), slots[3]);
entity.staticDrawInfoSize = 2;
entity.clearStaticRenderDrawInfos();
checkEq('cleared', entity.getRenderDrawInfosSize(), 0);
checkEq('type 256 is a static entity', new n2d.RenderEntity(256).getRenderDrawInfosSize(), 0);
var first = activeNode('first');
var second = activeNode('second');
entity.node = first;
entity.node = second;
checkEq('the entity follows its node', entity.node, second);

var layoutRecord = new n2d.MeshBufferLayout();
layoutRecord.dirtyMark = -1;
checkEq('dirtyMark -1 reads 4294967295', layoutRecord.dirtyMark, 4294967295);
var vertex = new n2d.Render2dLayout();
vertex.uv = { x: 1, y: 2 };
var uv = vertex.uv;
var uvFloats = new Float32Array(uv.underlyingData());
check('uv from a plain object', uv instanceof jsb.Vec2 && uvFloats[0] === 1 && uvFloats[1] === 2);
checkEq('uv read again is the same view', vertex.uv, uv);
check('a new vertex record is zero', Array.prototype.join.call(new Float32Array(new n2d.Render2dLayout().color.underlyingData()), ',') === '0,0,0,0');
checkEq('getModel without a model', new n2d.UIModelProxy().getModel(), null);
// A model proxy: a model over a node, one sub-model per draw info of the node's entity, models given to the draws.
var proxyNode = activeNode('proxied', scene);
var proxyEntity = new n2d.RenderEntity(1);
proxyEntity.node = proxyNode;
var proxyDraws = [new n2d.RenderDrawInfo(), new n2d.RenderDrawInfo()];
proxyDraws.forEach(function (d) {
    d.material = material;
    d.drawInfoType = 1; // a model's draw
    proxyEntity.addDynamicRenderDrawInfo(d);
});
var proxy = new n2d.UIModelProxy();
proxy.initModel(proxyNode);
var proxied = proxy.getModel();
check('initModel makes an initialised model over the node', proxied instanceof jsb.Model && proxied.inited === true &&
      proxied.node === proxyNode && proxied.transform === proxyNode);
proxy.activeSubModels();
checkEq('activeSubModels makes one sub-model per draw info', proxied.subModels.length, 2);
check('with the draws\' material', proxied.subModels[1].getPass(0) === material.getPasses()[0]);
proxy.activeSubModels();
checkEq('and no more for the same draws', proxied.subModels.length, 2);
var drawnBy = [new jsb.Model(), new jsb.Model()];
proxy.updateModels(drawnBy[0]);
proxy.attachDrawInfo();
checkEq('attachDrawInfo waits for a model per draw info', proxyDraws[0].model, null);
proxy.updateModels(drawnBy[1]);
proxy.attachDrawInfo();
check('then gives each draw its model', proxyDraws[0].model === drawnBy[0] && proxyDraws[1].model === drawnBy[1]);
proxy.clearModels();
proxy.destroy();
checkEq('destroy lets the model go', proxy.getModel(), null);
var a1 = batcher.getDefaultAttribute(), a2 = batcher.getDefaultAttribute();
check('two reads give two arrays of other objects', a1 !== a2 && a1[0] !== a2[0]);
a1[0].name = 'changed';
checkEq('changing a copy leaves the list', batcher.getDefaultAttribute()[0].name, 'a_position');
batcher.syncRootNodesToNative(undefined);
batcher.update();
batcher.reset();
mark('quiet frame done');

// ---- bad calls --------------------------------------------------------------------------------------------------
mark('Batcher2d with two arguments');
var broken = new n2d.Batcher2d(root, root);
checkEq('a refused batcher does nothing', broken.update(), undefined);
mark('RenderEntity without arguments');
new n2d.RenderEntity();
mark('initialize with three arguments');
mesh.initialize(attributes, false, 1);
mark('initialize of a plain object');
mesh.initialize({});
mark('setRender2dBufferToNative of a number');
info.setRender2dBufferToNative(3);
mark('syncSharedBufferToNative of a short buffer');
mesh.syncSharedBufferToNative(new Uint8Array(8));
mark('end');

// ---- lifetime: a draw info an entity lists lives as long as the entity lists it ---------------------------------
// The script objects are dropped at once; collections run on later frames, as weak references hold their targets
// until the frame that made them ends.
var holdingEntity = new n2d.RenderEntity(1);
var listedRef, removedRef, clearedRef;
(function () {
    var listed = new n2d.RenderDrawInfo();
    listed.ibCount = 42;
    holdingEntity.addDynamicRenderDrawInfo(listed);
    listedRef = new WeakRef(listed);
    var removed = new n2d.RenderDrawInfo();
    holdingEntity.addDynamicRenderDrawInfo(removed);
    holdingEntity.removeDynamicRenderDrawInfo();
    removedRef = new WeakRef(removed);
    var clearing = new n2d.RenderEntity(1);
    var cleared = new n2d.RenderDrawInfo();
    clearing.addDynamicRenderDrawInfo(cleared);
    clearing.setDynamicRenderDrawInfo(cleared, 0);
    clearing.clearDynamicRenderDrawInfos();
    clearedRef = new WeakRef(cleared);
})();
var lifetimeFrames = 0;
window.gameTick = function () {
    __jsb_gc__();
    if (++lifetimeFrames < 3) return;
    window.gameTick = function () {};
    check('a listed draw info outlives its dropped script object', listedRef.deref() !== undefined);
    check('the entity gives that object', holdingEntity.getRenderDrawInfoAt(0) === listedRef.deref());
    checkEq('with its values', holdingEntity.getRenderDrawInfoAt(0).ibCount, 42);
    check('a removed draw info is collected', removedRef.deref() === undefined);
    check('so is one set again and cleared', clearedRef.deref() === undefined);
    finish();
};
