// The graphics device seen from script: the records (defaults, plain objects, copy, views and list copies), the
// enumerations as numbers, device objects made from script, a frame recorded by the script that draws a triangle,
// read back through the device, and the device's own answers. The same game runs on the GLES3 device and on the
// empty device; bad calls are marked for the native test, which reads their log lines.
require('check.js');

var device = gfx.DeviceManager.create();
var onGL = device.renderer.indexOf('llvmpipe') >= 0;
console.log('DEVICE ' + (onGL ? 'gles3' : 'empty') + ' ' + device.gfxAPI + ' ' + device.renderer);

var classes = ['Size', 'DeviceCaps', 'DeviceOptions', 'Offset', 'Rect', 'Extent', 'TextureSubresLayers',
    'TextureSubresRange', 'TextureCopy', 'TextureBlit', 'BufferTextureCopy', 'Viewport', 'Color', 'MarkerInfo',
    'BindingMappingInfo', 'SwapchainInfo', 'DeviceInfo', 'BufferInfo', 'BufferViewInfo', 'DrawInfo', 'DispatchInfo',
    'IndirectBuffer', 'TextureInfo', 'TextureViewInfo', 'SamplerInfo', 'Uniform', 'UniformBlock',
    'UniformSamplerTexture', 'UniformSampler', 'UniformTexture', 'UniformStorageImage', 'UniformStorageBuffer',
    'UniformInputAttachment', 'ShaderStage', 'Attribute', 'ShaderInfo', 'InputAssemblerInfo', 'ColorAttachment',
    'DepthStencilAttachment', 'SubpassInfo', 'SubpassDependency', 'RenderPassInfo', 'ResourceRange',
    'GeneralBarrierInfo', 'TextureBarrierInfo', 'BufferBarrierInfo', 'FramebufferInfo', 'DescriptorSetLayoutBinding',
    'DescriptorSetLayoutInfo', 'DescriptorSetInfo', 'PipelineLayoutInfo', 'InputState', 'RasterizerState',
    'DepthStencilState', 'BlendTarget', 'BlendState', 'PipelineStateInfo', 'CommandBufferInfo', 'QueueInfo',
    'QueryPoolInfo', 'FormatInfo', 'MemoryStatus', 'DynamicStencilStates', 'DynamicStates', 'GFXObject', 'Buffer',
    'CommandBuffer', 'DescriptorSet', 'DescriptorSetLayout', 'Framebuffer', 'InputAssembler', 'PipelineLayout',
    'PipelineState', 'QueryPool', 'Queue', 'RenderPass', 'Shader', 'Swapchain', 'Texture', 'GeneralBarrier',
    'Sampler', 'TextureBarrier', 'BufferBarrier', 'Device', 'DeviceManager'];
checkEq('85 classes', classes.length, 85);
checkEq('the namespace holds exactly the classes', Object.keys(gfx).join(','), classes.join(','));
classes.forEach(function (name) { checkEq('__isJSB on ' + name, gfx[name] && gfx[name].__isJSB, true); });
['Buffer', 'Texture', 'Sampler', 'CommandBuffer', 'Queue', 'Swapchain', 'BufferBarrier'].forEach(function (name) {
    check(name + ' derives from GFXObject', gfx[name].prototype instanceof gfx.GFXObject);
});

// Members on the prototypes (the hand-written device members included: five on Device, two on Buffer, three on
// CommandBuffer, and Texture's initialize in place of the generated one), accessors and statics.
var totals = { proto: 0, accessors: 0, readOnly: 0, statics: 0 };
classes.forEach(function (name) {
    var proto = gfx[name].prototype;
    Object.getOwnPropertyNames(proto).forEach(function (n) {
        if (n === 'constructor') return;
        totals.proto++;
        var d = Object.getOwnPropertyDescriptor(proto, n);
        if (d.get) {
            totals.accessors++;
            if (!d.set) totals.readOnly++;
        }
    });
    totals.statics += Object.getOwnPropertyNames(gfx[name]).filter(function (n) {
        return ['length', 'name', 'prototype', 'arguments', 'caller', '__isJSB'].indexOf(n) < 0;
    }).length;
});
checkEq('443 accessors', totals.accessors, 443);
checkEq('68 of them read-only', totals.readOnly, 68);
checkEq('200 methods and 10 hand-written ones', totals.proto - totals.accessors, 210);
checkEq('11 static methods', totals.statics, 11);

function same(a, b) { return JSON.stringify(a) === JSON.stringify(b); }
function fields(record, names) {
    var out = {};
    names.forEach(function (n) { out[n] = record[n]; });
    return out;
}

// ---- defaults ---------------------------------------------------------------------------------------------------
var U32 = 4294967295;
var defaults = [
    ['BufferInfo', { usage: 0, memUsage: 0, size: 0, stride: 1, flags: 0 }],
    ['TextureInfo', { type: 1, usage: 0, format: 0, width: 0, height: 0, flags: 0, layerCount: 1, levelCount: 1,
                      samples: 1, depth: 1, externalRes: undefined }],
    ['TextureViewInfo', { texture: null, type: 1, format: 0, baseLevel: 0, levelCount: 1, baseLayer: 0, layerCount: 1,
                          basePlane: 0, planeCount: 1 }],
    ['SamplerInfo', { minFilter: 2, magFilter: 2, mipFilter: 0, addressU: 0, addressV: 0, addressW: 0,
                      maxAnisotropy: 0, cmpFunc: 7 }],
    ['QueryPoolInfo', { type: 0, maxQueryObjects: 32767, forceWait: true }],
    ['SwapchainInfo', { windowId: 0, windowHandle: undefined, vsyncMode: 1, width: 0, height: 0 }],
    ['DeviceOptions', { enableBarrierDeduce: true }],
    ['Viewport', { left: 0, top: 0, width: 0, height: 0, minDepth: 0, maxDepth: 1 }],
    ['Extent', { width: 0, height: 0, depth: 1 }],
    ['TextureSubresLayers', { mipLevel: 0, baseArrayLayer: 0, layerCount: 1 }],
    ['TextureSubresRange', { baseMipLevel: 0, levelCount: 1, baseArrayLayer: 0, layerCount: 1 }],
    ['ResourceRange', { width: 0, height: 0, depthOrArraySize: 0, firstSlice: 0, numSlices: 0, mipLevel: 0,
                        levelCount: 0, basePlane: 0, planeCount: 0 }],
    ['DescriptorSetLayoutBinding', { binding: U32, descriptorType: 0, count: 0, stageFlags: 0, access: 1,
                                     viewDimension: 0, sampleType: 0, format: 0 }],
    ['ShaderInfo', { name: '', hash: U32 }],
    ['UniformStorageImage', { set: 0, binding: 0, name: '', type: 0, count: 0, memoryAccess: 3, flattened: 0 }],
    ['UniformStorageBuffer', { set: 0, binding: 0, name: '', count: 0, memoryAccess: 3, flattened: 0 }],
    ['ColorAttachment', { format: 0, sampleCount: 1, loadOp: 1, storeOp: 0, barrier: null }],
    ['SubpassInfo', { depthStencil: U32, depthStencilResolve: U32, shadingRate: U32, depthResolveMode: 0 }],
    ['RasterizerState', { isDiscard: 0, polygonMode: 0, shadeModel: 0, cullMode: 2, isFrontFaceCCW: 1,
                          depthBiasEnabled: 0, depthBias: 0, depthBiasClamp: 0, depthBiasSlop: 0, isDepthClip: 1,
                          isMultisample: 0, lineWidth: 1 }],
    ['DepthStencilState', { depthTest: 1, depthWrite: 1, depthFunc: 1, stencilReadMaskFront: U32,
                            stencilWriteMaskBack: U32, stencilRefFront: 1 }],
    ['BlendTarget', { blend: 0, blendSrc: 1, blendDst: 0, blendEq: 0, blendSrcAlpha: 1, blendDstAlpha: 0,
                      blendAlphaEq: 0, blendColorMask: 15 }],
    ['DeviceCaps', { uboOffsetAlignment: 1, clipSpaceMinZ: -1, screenSpaceSignY: 1, clipSpaceSignY: 1,
                     supportQuery: false, maxTextureSize: 0 }],
    ['DynamicStates', { lineWidth: 1, depthBiasSlope: 0 }],
    ['InputAssemblerInfo', { indexBuffer: null, indirectBuffer: null }],
];
defaults.forEach(function (d) {
    var record = new gfx[d[0]](1, 2, 3); // arguments are not looked at
    var names = Object.keys(d[1]);
    check('defaults of ' + d[0], same(fields(record, names), d[1]), fields(record, names));
});
var mapping = new gfx.BindingMappingInfo();
check('every binding-mapping list starts as [0]',
      ['maxBlockCounts', 'maxSamplerTextureCounts', 'maxSamplerCounts', 'maxTextureCounts', 'maxBufferCounts',
       'maxImageCounts', 'maxSubpassInputCounts', 'setIndices'].every(function (n) { return same(mapping[n], [0]); }));
var pso = new gfx.PipelineStateInfo();
checkEq('a pipeline-state record draws triangle lists', pso.primitive, 7);
checkEq('its rasterizer culls back faces', pso.rasterizerState.cullMode, 2);
checkEq('its blend state has one target', pso.blendState.targets.length, 1);
checkEq('that target writes every channel', pso.blendState.targets[0].blendColorMask, 15);

// ---- numbers and enumerations ------------------------------------------------------------------------------------
var info = new gfx.BufferInfo();
info.flags = 0x80000000;
checkEq('an enumeration with bit 31 reads back signed', info.flags, -2147483648);
info.usage = -1;
checkEq('an enumeration set to -1 reads -1', info.usage, -1);
info.size = -1;
checkEq('an unsigned field set to -1 reads 4294967295', info.size, U32);
info.size = 4294967296 + 5;
checkEq('an unsigned field keeps the low 32 bits', info.size, 5);
info.stride = 2.9;
checkEq('numbers are truncated', info.stride, 2);
var attribute = new gfx.Attribute();
attribute.isNormalized = 2;
checkEq('a number sets a boolean field', attribute.isNormalized, true);
attribute.isNormalized = NaN;
checkEq('NaN sets a boolean field', attribute.isNormalized, true);
attribute.isNormalized = null;
checkEq('null clears a boolean field', attribute.isNormalized, false);
var raster = new gfx.RasterizerState();
raster.isFrontFaceCCW = true;
checkEq('a 32-bit switch reads a number', raster.isFrontFaceCCW, 1);
raster.isFrontFaceCCW = -1;
checkEq('a 32-bit switch keeps 32 bits', raster.isFrontFaceCCW, U32);
var offset = new gfx.Offset();
offset.x = -7;
checkEq('a signed field reads back signed', offset.x, -7);
var barrier = new gfx.BufferBarrierInfo();
barrier.discardContents = 5;
checkEq('a 64-bit field reads back as a number', barrier.discardContents, 5);

// ---- plain objects, copy, views and list copies -----------------------------------------------------------------
var pool = new gfx.QueryPoolInfo();
pool.maxQueryObjects = 9;
pool.forceWait = false;
var returned = pool.copy({ type: 1 });
check('copy returns the record itself', returned === pool);
check('copy resets what the object does not name',
      same(fields(pool, ['type', 'maxQueryObjects', 'forceWait']), { type: 1, maxQueryObjects: 32767, forceWait: true }));
var a = new gfx.TextureInfo();
a.width = 64; a.height = 32; a.format = 35;
var b = new gfx.TextureInfo();
b.copy(a);
check('copy of a wrapped record takes every field',
      same(fields(b, ['width', 'height', 'format', 'type']), { width: 64, height: 32, format: 35, type: 1 }));
var caps = new gfx.DeviceCaps();
var wg = caps.maxComputeWorkGroupSize;
check('a nested record reads back as the same view', wg === caps.maxComputeWorkGroupSize);
wg.x = 12;
checkEq('a write through the view reaches the record', new gfx.DeviceCaps().copy(caps).maxComputeWorkGroupSize.x, 12);
var copyHolder = new gfx.TextureCopy();
copyHolder.srcOffset = { x: 1, y: 2, z: 3 };
copyHolder.srcOffset = { x: 5 };
check('a nested setter writes only the properties it is given',
      same(fields(copyHolder.srcOffset, ['x', 'y', 'z']), { x: 5, y: 2, z: 3 }));
var shaderInfo = new gfx.ShaderInfo();
shaderInfo.stages = [{ stage: 1, source: 'one' }, { stage: 16, source: 'two' }];
var stages = shaderInfo.stages;
check('a list reads back as a new array of copies', stages !== shaderInfo.stages && stages[0] !== shaderInfo.stages[0]);
stages[0].source = 'changed';
checkEq('changing a copy leaves the record', shaderInfo.stages[0].source, 'one');
shaderInfo.stages = [{ source: 'only' }];
check('a list converts in place: kept elements keep what the object lacks',
      same(shaderInfo.stages.map(function (s) { return [s.stage, s.source]; }), [[1, 'only']]));
shaderInfo.name = 12;
checkEq('a number becomes the text of a string field', shaderInfo.name, '12');
shaderInfo.copy({ name: 'n' });
check('copy of a shader info empties its lists and resets its hash',
      shaderInfo.stages.length === 0 && shaderInfo.hash === U32 && shaderInfo.name === 'n');
var blend = new gfx.BlendState();
var targets = blend.targets;
targets[0].blend = 1;
checkEq('changing an element of targets leaves the blend state', blend.targets[0].blend, 0);
blend.setTarget(3, { blend: 1 });
check('setTarget grows the list with default targets',
      blend.targets.length === 4 && blend.targets[3].blend === 1 && blend.targets[1].blendSrc === 1);
blend.setTarget(-1, {});
checkEq('setTarget refuses a negative index', blend.targets.length, 4);
var psoView = new gfx.PipelineStateInfo();
var bs = psoView.blendState;
check('the blend state of a pipeline record is a view', bs === psoView.blendState);
bs.isA2C = 1;
psoView.rasterizerState.lineWidth = 3;
var psoCopy = new gfx.PipelineStateInfo();
psoCopy.copy(psoView);
check('writes through views reach the pipeline record',
      psoCopy.blendState.isA2C === 1 && psoCopy.rasterizerState.lineWidth === 3);
var viewport = new gfx.Viewport();
viewport.maxDepth = 0.5;
viewport.reset();
checkEq('reset restores the defaults', viewport.maxDepth, 1);
var swap = new gfx.SwapchainInfo();
swap.windowHandle = 0;
checkEq('a null window handle reads undefined', swap.windowHandle, undefined);
var tex = new gfx.TextureInfo();
tex.externalRes = 7;
checkEq('a texture name reads back', tex.externalRes, 7);

var rect = new gfx.Rect();
var plain = rect.copy({ x: 1, y: -2, width: 3, height: 4 });
check('Rect.copy gives a new plain object', plain !== rect && Object.getPrototypeOf(plain) === Object.prototype &&
                                            same(plain, { x: 1, y: -2, width: 3, height: 4 }));
check('and the rectangle holds the values', same(fields(rect, ['x', 'y', 'width', 'height']), plain));
var dyn = new gfx.DynamicStates();
var scissor = dyn.scissor;
check('the scissor reads back as a new plain object', scissor !== dyn.scissor && scissor.width === 0);
scissor.x = 5;
checkEq('changing it leaves the record', dyn.scissor.x, 0);
dyn.scissor = { x: 1, y: 2, width: 30, height: 40 };
check('assigning a whole rectangle sets it', same(dyn.scissor, { x: 1, y: 2, width: 30, height: 40 }));

mark('scissor of two properties');
dyn.scissor = { x: 7, y: 8 };
check('the missing properties keep their values', same(dyn.scissor, { x: 7, y: 8, width: 30, height: 40 }));
mark('list setter given a plain object');
mapping.maxBlockCounts = [1, 2];
mapping.maxBlockCounts = {};
check('a failed list setter leaves the list', same(mapping.maxBlockCounts, [1, 2]));
mark('quiet lists');
mapping.maxBlockCounts = new Uint32Array([9, 8, 7]);
check('a typed array gives its 32-bit values', same(mapping.maxBlockCounts, [9, 8, 7]));
mapping.maxBlockCounts = null;
check('null empties a list', same(mapping.maxBlockCounts, []));
mark('string field given a boolean');
var named = new gfx.ShaderInfo();
named.name = true;
checkEq('a boolean empties a string field', named.name, '');
mark('copy without arguments');
pool.copy();
mark('window handle of a string');
swap.windowHandle = 'window';
mark('window handle of an unknown window');
swap.windowHandle = 123456;
checkEq('an unknown window handle is refused', swap.windowHandle, undefined);
mark('texture name of an object');
tex.externalRes = {};
checkEq('an object is no texture name', tex.externalRes, 7);
mark('record list element of a number');
var dsl = new gfx.DescriptorSetLayoutInfo();
dsl.bindings = [{ binding: 3 }, 5];
check('a list keeps converting after a bad element', dsl.bindings.length === 2 && dsl.bindings[0].binding === 3);
mark('sampler without arguments');
var bare = new gfx.Sampler();
checkEq('a sampler that failed to construct reads undefined', bare.hash, undefined);
mark('GFXObject members on a record');
var objectID = Object.getOwnPropertyDescriptor(gfx.GFXObject.prototype, 'objectID').get;
objectID.call(new gfx.BufferInfo());
mark('quiet records');
var sampler = new gfx.Sampler({});
check('a sampler made from an empty object has the defaults',
      same(fields(sampler.info, ['minFilter', 'magFilter', 'mipFilter', 'cmpFunc']),
           { minFilter: 2, magFilter: 2, mipFilter: 0, cmpFunc: 7 }), fields(sampler.info, ['minFilter', 'magFilter', 'mipFilter', 'cmpFunc']));
checkEq('its hash is the packed record', sampler.hash, gfx.Sampler.computeHash(new gfx.SamplerInfo()));
checkEq('unpackFromHash gives the record back', gfx.Sampler.unpackFromHash(sampler.hash).cmpFunc, 7);
var base = new gfx.GFXObject(3);
check('a base object has its type and a fresh id', base.objectType === 3 && base.objectID > 0 && base.typedID === 0);
checkEq('getObjectID of null is 0', gfx.GFXObject.getObjectID(null), 0);
checkEq('getObjectID of the base object', gfx.GFXObject.getObjectID(base), base.objectID);
var gb = new gfx.GeneralBarrier({ type: 1 });
check('a general barrier keeps its info', gb.info.type === 1 && gb.info.prevAccesses === 0);
checkEq('Buffer.computeHash of an empty object hashes the defaults', gfx.Buffer.computeHash({}),
        gfx.Buffer.computeHash(new gfx.BufferInfo()));

// ---- lifetime: a view keeps what it views ---------------------------------------------------------------------
var heldView = (function () {
    var holder = new gfx.TextureCopy();
    holder.srcOffset.x = 9;
    return holder.srcOffset;
})();
var heldCaps = (function () { return new gfx.DeviceCaps().maxComputeWorkGroupCount; })();
for (var round = 0; round < 3; ++round) {
    __jsb_gc__();
    var junk = [];
    for (var n = 0; n < 2000; ++n) junk.push(new gfx.TextureCopy());
}
checkEq('a view outlives the script object of its record', heldView.x, 9);
heldCaps.y = 4;
checkEq('and stays writable', heldCaps.y, 4);

// ---- the device ---------------------------------------------------------------------------------------------------
mark('device');
check('the device manager gives the engine device', device instanceof gfx.Device);
check('the device manager gives one device', gfx.DeviceManager.create() === device);
check('a device manager made by script is a bare object', new gfx.DeviceManager() instanceof gfx.DeviceManager);
check('the device queue is one script object', device.queue === device.queue && device.queue instanceof gfx.Queue);
check('the device command buffer is one script object', device.commandBuffer === device.commandBuffer);
check('capabilities are a view', device.capabilities === device.capabilities);
check('the binding mapping is the engine default', same(device.bindingMappingInfo().maxBlockCounts, [4, 0, 7, 0]) &&
                                                     same(device.bindingMappingInfo().setIndices, [0, 2, 1, 3]));
checkEq('getMaxSampleCount', device.getMaxSampleCount(35, 16, 0), 1);
checkEq('the command buffer is primary', device.commandBuffer.type, 0);
checkEq('the queue is a graphics queue', device.queue.type, 0);
check('the command buffer\'s queue is the device queue', device.commandBuffer.queue === device.queue);
checkEq('getObjectID of a device object', gfx.GFXObject.getObjectID(device.queue), device.queue.objectID);
check('a device object has its own type', device.commandBuffer.objectType > 0);
var cached = device.getSampler({ minFilter: 1, magFilter: 1 });
check('the sampler cache gives one sampler per record', cached === device.getSampler({ minFilter: 1, magFilter: 1 }));
checkEq('a cached sampler has its record', cached.info.minFilter, 1);
var queryPool = device.createQueryPool(new gfx.QueryPoolInfo());
check('a query pool from script', queryPool instanceof gfx.QueryPool && queryPool.getMaxQueryObjects() === 32767);
checkEq('a fresh pool has no result', queryPool.hasResult(4), false);
checkEq('a missing result reads the big integer 0', queryPool.getResult(4), 0n);
checkEq('after reading it the pool has the result', queryPool.hasResult(4), true);
if (onGL) {
    checkEq('the GLES3 device', device.gfxAPI, 2);
    checkEq('its name', device.deviceName, 'GLES3');
    check('its capabilities are read from the driver', device.capabilities.maxTextureSize >= 2048);
} else {
    checkEq('the empty device has no API', device.gfxAPI, 0);
    checkEq('the empty device has every format feature but UNKNOWN\'s', device.getFormatFeatures(35), -1);
    checkEq('and none for UNKNOWN', device.getFormatFeatures(0), 0);
    checkEq('the empty device has no features', device.hasFeature(0), false);
}

// ---- device objects from script -------------------------------------------------------------------------------------
var SIZE = 16;
var target = device.createTexture({ usage: 0x10 | 0x1, format: 35, width: SIZE, height: SIZE }, false);
check('createTexture gives a texture', target instanceof gfx.Texture);
check('the texture has the info it was made with', target.width === SIZE && target.height === SIZE &&
                                                   target.format === 35 && target.info.levelCount === 1);
check('the texture info is a view', target.info === target.info);
check('getRaw gives the texture script can use', target.getRaw() === target);
var swapchain = device.createSwapchain({ width: 8, height: 8 });
check('createSwapchain', swapchain instanceof gfx.Swapchain && swapchain.getWindowHandle() === undefined);
check('the device lists the swapchain', device.getSwapchains().indexOf(swapchain) >= 0);
var lonelyInfo = (function () {
    return device.createTexture({ usage: 0x4, format: 35, width: 4, height: 2 }, false).info;
})();
__jsb_gc__();
__jsb_gc__();
check('a texture info view keeps its texture', lonelyInfo.width === 4 && lonelyInfo.height === 2);
var viewTexture = device.createTexture({ texture: target, format: 35 }, true);
check('createTexture with the view flag makes a view', viewTexture.isTextureView() && viewTexture.viewInfo.texture === target);
var rp = device.createRenderPass({ colorAttachments: [{ format: 35 }] });
check('createRenderPass', rp instanceof gfx.RenderPass && rp.getColorAttachments().length === 1);
check('its attachments are copies', rp.getColorAttachments()[0] !== rp.getColorAttachments()[0]);
var fb = device.createFramebuffer({ renderPass: rp, colorTextures: [target] });
check('createFramebuffer keeps its render pass', fb.renderPass === rp);
check('its colour textures are the script objects', fb.colorTextures.length === 1 && fb.colorTextures[0] === target);
var VS = 'in vec2 a_position;\nvoid main() { gl_Position = vec4(a_position, 0.0, 1.0); }';
var FS = 'precision mediump float;\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }';
var shader = device.createShader({ name: 'triangle', stages: [{ stage: 1, source: VS }, { stage: 16, source: FS }],
                                   attributes: [{ name: 'a_position', format: 21 }] });
check('createShader', shader instanceof gfx.Shader && shader.name === 'triangle' && shader.stages.length === 2);
var vertices = new Float32Array([-1, -1, 1, -1, -1, 1]);
var vb = device.createBuffer({ usage: 0x8 | 0x2, memUsage: 1, size: vertices.byteLength, stride: 8 }, false);
check('createBuffer', vb instanceof gfx.Buffer && vb.size === 24 && vb.stride === 8 && vb.count === 3);
vb.update(vertices);
var ia = device.createInputAssembler({ attributes: [{ name: 'a_position', format: 21 }], vertexBuffers: [vb] });
check('createInputAssembler', ia instanceof gfx.InputAssembler && ia.vertexBuffers[0] === vb);
ia.vertexCount = 3;
checkEq('the draw record of the input assembler', ia.drawInfo.vertexCount, 3);
var layout = device.createPipelineLayout({ setLayouts: [] });
var state = device.createPipelineState({ shader: shader, pipelineLayout: layout, renderPass: rp,
                                         inputState: { attributes: [{ name: 'a_position', format: 21 }] },
                                         rasterizerState: { cullMode: 0 } });
check('createPipelineState', state instanceof gfx.PipelineState && state.shader === shader &&
                             state.renderPass === rp && state.getPipelineLayout() === layout);
checkEq('the pipeline state keeps its rasterizer state', state.rasterizerState.cullMode, 0);
checkEq('and the default blend target', state.blendState.targets[0].blendColorMask, 15);

// ---- descriptor sets, barriers, queues and record lists -----------------------------------------------------------
mark('quiet objects');
var setLayout = device.createDescriptorSetLayout({ bindings: [{ binding: 0, descriptorType: 0x10, count: 1,
                                                                stageFlags: 16 }] });
check('a layout keeps its bindings', setLayout.bindings.length === 1 && setLayout.bindings[0].binding === 0 &&
                                     setLayout.getDescriptorCount() === 1);
var set = device.createDescriptorSet({ layout: setLayout });
check('a descriptor set keeps its layout', set.layout === setLayout);
checkEq('a binding with nothing bound gives null', set.getTexture(0), null);
set.bindTexture(0, target);
set.bindSampler(0, cached);
check('bound objects come back as their script objects', set.getTexture(0) === target && set.getTexture(0, 0) === target &&
                                                        set.getSampler(0) === cached);
checkEq('the JSB form reports the dirty flag', set.bindTextureJSB(0, target, 0, 0), true);
set.update();
var general = device.getGeneralBarrier({ type: 1 });
check('the barrier cache gives one barrier per record', general === device.getGeneralBarrier({ type: 1 }) &&
                                                        general.info.type === 1);
var bufferBarrier = device.getBufferBarrier({ size: 4 });
checkEq('a buffer barrier answers through methods', bufferBarrier.getInfo().size, 4);
checkEq('its hash is the record hash', bufferBarrier.getHash(), gfx.BufferBarrier.computeHash({ size: 4 }));
device.queue.submit([]);
device.queue.submit(null, 0);
var drawn = device.createInputAssembler({ attributes: [{ name: 'a_position', format: 21 }], vertexBuffers: [vb] });
drawn.vertexCount = 9;
drawn.drawInfo = { firstVertex: 2 };
check('assigning a draw record replaces it whole', drawn.vertexCount === 0 && drawn.firstVertex === 2);
drawn.vertexOffset = -1;
checkEq('vertexOffset of an input assembler reads unsigned', drawn.vertexOffset, U32);
var fbA = new gfx.FramebufferInfo();
var fbB = new gfx.FramebufferInfo();
fbB.colorTextures = [target, null];
fbA.copy(fbB);
fbB.colorTextures = [];
check('a copied texture list is the copy\'s own', fbA.colorTextures.length === 2 && fbA.colorTextures[0] === target &&
                                                  fbA.colorTextures[1] === null);
var layoutBinding = new gfx.DescriptorSetLayoutBinding();
layoutBinding.binding = 3;
layoutBinding.copy({ count: 2 });
check('copy of a layout binding resets its binding', layoutBinding.binding === U32 && layoutBinding.count === 2);
var indirect = new gfx.IndirectBuffer();
indirect.drawInfos = [{ vertexCount: 3 }, { vertexCount: 6 }];
checkEq('draw infos convert in place', indirect.drawInfos[1].vertexCount, 6);
indirect.copy({});
checkEq('copy without drawInfos empties the list', indirect.drawInfos.length, 0);
var depthState = new gfx.DepthStencilState();
depthState.depthFunc = 3;
depthState.copy({ depthTest: 0 });
check('copy with one field resets the others', depthState.depthTest === 0 && depthState.depthFunc === 1);
checkEq('a device object on a record member is the script object',
        new gfx.PipelineStateInfo().copy({ shader: shader }).shader, shader);

// Numbers by the field's rule: unsigned fields keep the low 32 bits (NaN 0), signed ones saturate to -2147483648
// outside their range (NaN too), decimal text is read as its number.
var numberCases = [
    ['NaN in an unsigned field', 'BufferInfo', 'size', NaN, 0],
    ['decimal text in an unsigned field', 'BufferInfo', 'size', '12', 12],
    ['3000000000 in a signed field', 'Viewport', 'left', 3000000000, -2147483648],
    ['-3000000000 in a signed field', 'Viewport', 'top', -3000000000, -2147483648],
    ['NaN in a signed field', 'Offset', 'y', NaN, -2147483648],
    ['-2.9 in a signed field', 'Offset', 'x', -2.9, -2],
    ['the largest signed value', 'DrawInfo', 'vertexOffset', 2147483647, 2147483647],
];
numberCases.forEach(function (c) {
    var record = new gfx[c[1]]();
    record[c[2]] = c[3];
    checkEq(c[0], record[c[2]], c[4]);
});
var proxied = new gfx.ShaderInfo();
proxied.stages = new Proxy([{ stage: 1, source: 'through a proxy' }], {});
check('a Proxy of an array converts as its array',
      proxied.stages.length === 1 && proxied.stages[0].source === 'through a proxy');
check('a device buffer answers as a base object', vb.objectType === 2 && vb.objectID > 0 &&
                                                  vb.objectID === gfx.GFXObject.getObjectID(vb) && vb.typedID >= 0,
      [vb.objectType, vb.objectID, vb.typedID]);

// Lifetime of what the device hands out: a collected swapchain is deleted and leaves the device's list, a cached
// barrier belongs to the device and outlives every script object of it.
var swapchainsBefore = device.getSwapchains().length;
(function () {
    device.createSwapchain({ width: 4, height: 4 });
    device.createQueryPool(new gfx.QueryPoolInfo());
    checkEq('a new swapchain is listed', device.getSwapchains().length, swapchainsBefore + 1);
    device.getGeneralBarrier({ type: 2, prevAccesses: 5 });
})();
for (var sweepRound = 0; sweepRound < 3; ++sweepRound) {
    __jsb_gc__();
    var litter = [];
    for (var l = 0; l < 2000; ++l) litter.push(new gfx.TextureCopy());
}
checkEq('a collected swapchain leaves the device\'s list', device.getSwapchains().length, swapchainsBefore);
check('the listed swapchain is still the script\'s', device.getSwapchains().indexOf(swapchain) >= 0);
checkEq('a collected barrier lives on in the device\'s cache',
        device.getGeneralBarrier({ type: 2, prevAccesses: 5 }).info.prevAccesses, 5);

mark('a number field given text that is no number');
var texted = new gfx.BufferInfo();
texted.size = 7;
texted.size = '7 apples';
checkEq('text that is no number leaves the field', texted.size, 7);
mark('a signed field given text that is no number');
var textedViewport = new gfx.Viewport();
textedViewport.left = -3;
textedViewport.left = 'left';
checkEq('and leaves a signed field', textedViewport.left, -3);
mark('record list of a typed array');
var typedBindings = new gfx.DescriptorSetLayoutInfo();
typedBindings.bindings = [{ binding: 1 }];
typedBindings.bindings = new Uint32Array(2);
checkEq('a typed array is no record list', typedBindings.bindings.length, 1);
mark('bindBuffer with five arguments');
set.bindBuffer(0, null, 0, 0, 0);
mark('pipelineBarrier with a buffer list shorter than its barriers');
device.commandBuffer.pipelineBarrier(null, [bufferBarrier], [], [], []);
mark('draw without an input assembler');
device.commandBuffer.draw(null);
mark('submit of an empty entry');
device.queue.submit([null]);
mark('a texture member on a buffer');
gfx.Texture.prototype.resize.call(vb, 1, 1);

// ---- a frame recorded from script ---------------------------------------------------------------------------------
mark('frame');
var cmd = device.commandBuffer;
var clear = new gfx.Color();
clear.z = 1; clear.w = 1;
cmd.begin();
cmd.beginRenderPass(rp, fb, { x: 0, y: 0, width: SIZE, height: SIZE }, [clear], 1, 0);
cmd.bindPipelineState(state);
cmd.bindInputAssembler(ia);
cmd.draw(ia);
cmd.endRenderPass();
cmd.end();
device.flushCommands([cmd]);
device.queue.submit([cmd]);
device.present();
var pixels = new Uint8Array(SIZE * SIZE * 4);
pixels.fill(7);
device.copyTextureToBuffers(target, [pixels], [{ texExtent: { width: SIZE, height: SIZE, depth: 1 } }]);
function pixel(x, y) { var i = (y * SIZE + x) * 4; return Array.prototype.slice.call(pixels, i, i + 4).join(','); }
console.log('PIXELS ' + pixel(2, 2) + ' ' + pixel(13, 13));
if (onGL) {
    checkEq('the triangle is red below the diagonal', pixel(2, 2), '255,0,0,255');
    checkEq('the clear colour is above it', pixel(13, 13), '0,0,255,255');
    check('the draw was counted', cmd.numDrawCalls >= 0);
} else {
    checkEq('the empty device reads nothing back', pixel(2, 2), '7,7,7,7');
}

mark('render pass with one colour object');
cmd.begin();
cmd.beginRenderPass(rp, fb, { x: 0, y: 0, width: SIZE, height: SIZE }, clear, 1, 0);
cmd.endRenderPass();
cmd.end();
mark('quiet uploads');
var small = device.createTexture({ usage: 0x4 | 0x2 | 0x1, format: 35, width: 4, height: 4 }, false);
var texels = new Uint8Array(64);
for (var i = 0; i < 64; ++i) texels[i] = (i * 7) % 256;
var region = new gfx.BufferTextureCopy();
region.texExtent = { width: 4, height: 4, depth: 1 };
device.copyBuffersToTexture([texels], small, [region]);
var back = new Uint8Array(64);
device.copyTextureToBuffers(small, [back.buffer], [region]);
if (onGL) {
    check('texels written from script read back unchanged', Array.prototype.join.call(back) === Array.prototype.join.call(texels));
} else {
    checkEq('the empty device copies nothing back', back[5], 0);
}
cmd.begin();
cmd.updateBuffer(vb, vertices);
cmd.copyBuffersToTexture([texels], small, [region]);
cmd.end();
check('the one-argument device manager form gives the same device', gfx.DeviceManager.create(new gfx.DeviceInfo()) === device);
mark('copyBuffersToTexture of a plain object');
device.copyBuffersToTexture({}, small, [region]);
mark('execute past the list');
cmd.execute([cmd], 2);
mark('updateBuffer past the buffer');
cmd.updateBuffer(vb, new Uint8Array(100));
mark('frame with a short colour list');
cmd.begin();
cmd.beginRenderPass(rp, fb, { x: 0, y: 0, width: SIZE, height: SIZE }, [], 1, 0);
cmd.end();
mark('read back into a short block');
device.copyTextureToBuffers(target, [new Uint8Array(16)], [{ texExtent: { width: SIZE, height: SIZE, depth: 1 } }]);
mark('read back into a number');
device.copyTextureToBuffers(target, [1234], [{ texExtent: { width: SIZE, height: SIZE, depth: 1 } }]);
mark('buffer update past the data');
vb.update(vertices, 100);
mark('setScissor with a number');
cmd.setScissor(3);
mark('begin with four arguments');
cmd.begin(null, 0, null, 1);
mark('descriptor offsets past the memory');
cmd.bindDescriptorSet(0, null, 4, new Uint32Array(2));
mark('copyTexture counting more regions than given');
cmd.copyTexture(target, small, { srcOffset: { x: 0 } }, 2);
mark('blitTexture counting more regions than given');
cmd.blitTexture(target, small, { srcOffset: { x: 0 } }, 3, 0);
mark('a pointer field given an object of another class');
var passField = new gfx.FramebufferInfo();
passField.renderPass = rp;
passField.renderPass = target;
checkEq('a device object of another class is stored as null', passField.renderPass, null);
mark('custom command of a number');
cmd.customCommand(5);
mark('acquire with a count past the list');
device.acquire([], 2);
mark('bindPipelineState given an input assembler');
cmd.bindPipelineState(ia);
mark('draw given a pipeline state');
cmd.draw(state);
mark('quiet end');
cmd.customCommand(null);
cmd.customCommand(function () {});

// ---- the device destroyed: its script objects refuse every call ---------------------------------------------------
var heldTextureInfo = target.info;
var heldCapabilities = device.capabilities;
var heldLimits = heldCapabilities.maxComputeWorkGroupSize;
var heldBlend = state.blendState;
var heldBlendTargets = state.blendState.targets;
var bufferInfo = new gfx.BufferInfo();
mark('device destroyed');
device.destroy();
var refused = [
    ['a command buffer method', function () { return cmd.begin(); }],
    ['a command buffer member of its own', function () { return cmd.draw(ia); }],
    ['a number getter', function () { return cmd.numDrawCalls; }],
    ['a view of a texture', function () { return heldTextureInfo.width; }],
    ['a view of a view of the device', function () { return heldLimits.x; }],
    ['a written view', function () { heldBlend.isA2C = 0; }],
    ['a base object getter', function () { return vb.objectID; }],
    ['a hand-written buffer member', function () { return vb.update(vertices); }],
    ['a hand-written device member', function () { return device.createBuffer({ size: 4 }, false); }],
    ['a device method', function () { return device.present(); }],
    ['a second destroy', function () { return device.destroy(); }],
    ['the device the manager still gives', function () { return gfx.DeviceManager.create().renderer; }],
];
refused.forEach(function (c) {
    mark('after destroy: ' + c[0]);
    checkEq(c[0] + ' answers undefined', c[1](), undefined);
});
mark('quiet after destroy');
check('a list copied before stays a script array', heldBlendTargets.length === 1 && heldBlendTargets[0].blendColorMask === 15);
bufferInfo.size = 8;
checkEq('records are no device objects and still work', bufferInfo.size, 8);
check('a retired object keeps its class', cmd instanceof gfx.CommandBuffer && device instanceof gfx.Device);
vb = ia = state = target = cmd = heldTextureInfo = heldBlend = null;
__jsb_gc__();
__jsb_gc__();
finish();
