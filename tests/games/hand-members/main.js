// Hand-written members called with receivers of other classes, and sizes given by script. Every call must fail
// with its message (or do nothing when the receiver has no native object at all) and leave every receiver as it
// was; the native test reads the messages after each mark.
require('check.js');

var manager = jsb.ISystemWindowManager.getInstance();
var receivers = [
    ['Vec3', function () { return new jsb.Vec3(1, 2, 3); }],
    ['Mat4', function () { return new jsb.Mat4(); }],
    ['Color', function () { return new jsb.Color(1, 2, 3, 4); }],
    ['QZObject', function () { return new jsb.QZObject('receiver'); }],
    ['buffer pool', function () { return new jsb.NativeBufferPool(0, 2, 4); }],
    ['buffer allocator', function () { return new jsb.NativeBufferAllocator(0); }],
    ['window info', function () { return new jsb.ISystemWindowInfo(); }],
    ['window', function () { return manager.getWindow(1); }],
    ['data holder', function () { return new jsb.JSBNativeDataHolder(new Uint8Array([5, 6, 7, 8])); }],
    ['file utilities', function () { return jsb.FileUtils.getInstance(); }],
    ['canvas', function () { return new jsb.CanvasRenderingContext2D(4, 4); }],
    ['plain object', function () { return {}; }],
];

function accessor(cls, name, half) { return Object.getOwnPropertyDescriptor(cls.prototype, name)[half]; }
var files = jsb.FileUtils.prototype;
var canvas = jsb.ICanvasRenderingContext2D.prototype;
// Name, member, arguments, the receiver of its own class.
var members = [
    ['FileUtils.listFilesRecursively', files.listFilesRecursively, function () { return ['.', []]; }, 'file utilities'],
    ['FileUtils.getFileDataFromZip', files.getFileDataFromZip, function () { return ['none.zip', 'a', new Uint32Array(1)]; }, 'file utilities'],
    ['FileUtils.getValueMapFromData', files.getValueMapFromData, function () { return ['<plist/>', 8]; }, 'file utilities'],
    ['Vec3.underlyingData', jsb.Vec3.prototype.underlyingData, function () { return []; }, 'Vec3'],
    ['Mat4.underlyingData', jsb.Mat4.prototype.underlyingData, function () { return []; }, 'Mat4'],
    ['Color._data get', accessor(jsb.Color, '_data', 'get'), function () { return []; }, 'Color'],
    ['Color._data set', accessor(jsb.Color, '_data', 'set'), function () { return [new Uint8Array([9, 9, 9, 9])]; }, 'Color'],
    ['NativeBufferAllocator.alloc', jsb.NativeBufferAllocator.prototype.alloc, function () { return [0, 8]; }, 'buffer allocator'],
    ['NativeBufferAllocator.free', jsb.NativeBufferAllocator.prototype.free, function () { return [0]; }, 'buffer allocator'],
    ['NativeBufferPool.allocateNewChunk', jsb.NativeBufferPool.prototype.allocateNewChunk, function () { return []; }, 'buffer pool'],
    ['canvas._setCanvasBufferUpdatedCallback', canvas._setCanvasBufferUpdatedCallback, function () { return [function () {}]; }, 'canvas'],
    ['canvas.fillRect', canvas.fillRect, function () { return [0, 0, 4, 4, { fillStyle: '#f00' }]; }, 'canvas'],
    ['canvas.fillText', canvas.fillText, function () { return ['a', 0, 4, undefined, { font: '4px sans-serif' }]; }, 'canvas'],
    ['canvas.strokeText', canvas.strokeText, function () { return ['a', 0, 4, 10, {}]; }, 'canvas'],
    ['canvas.measureText', canvas.measureText, function () { return ['a', {}]; }, 'canvas'],
];

var made = {};
receivers.forEach(function (r) { made[r[0]] = r[1](); });

members.forEach(function (m) {
    receivers.forEach(function (r) {
        if (r[0] === m[3]) return;
        mark(m[0] + ' on ' + r[0]);
        var threw = false, result;
        try { result = m[1].apply(made[r[0]], m[2]()); } catch (e) { threw = true; }
        check(m[0] + ' on ' + r[0] + ' throws nothing', !threw);
        checkEq(m[0] + ' on ' + r[0] + ' gives nothing', result, undefined);
    });
});
mark('end of foreign receivers');

// Every receiver is as it was, and works on.
function floats(v) { return JSON.stringify(Array.prototype.slice.call(new Float32Array(v.underlyingData()))); }
checkEq('Vec3 kept its value', floats(made['Vec3']), '[1,2,3]');
checkEq('Mat4 kept its value', floats(made['Mat4']), JSON.stringify([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]));
checkEq('Color kept its value', JSON.stringify(Array.prototype.slice.call(made['Color']._data)), '[1,2,3,4]');
checkEq('QZObject kept its name', made['QZObject'].name, 'receiver');
checkEq('buffer pool still allocates', made['buffer pool'].allocateNewChunk().byteLength, 16);
checkEq('buffer allocator still allocates', made['buffer allocator'].alloc(3, 24).byteLength, 24);
checkEq('window info kept its defaults', made['window info'].width, -1);
checkEq('window kept its id', made['window'].getWindowId(), 1);
checkEq('window kept its view size', made['window'].getViewSize().type, 6);
checkEq('data holder kept its bytes', JSON.stringify(Array.prototype.slice.call(new jsb.Color(made['data holder'])._data)), '[5,6,7,8]');
var listing = [];
files.listFilesRecursively.call(made['file utilities'], fileDir(), listing);
check('file utilities still list', listing.length > 0, listing.length);
var canvasPixels = null;
made['canvas']._setCanvasBufferUpdatedCallback(function (p) { canvasPixels = Array.prototype.slice.call(p); });
made['canvas'].fillRect(0, 0, 4, 4, { fillStyle: '#0f0' });
made['canvas'].fetchData();
checkEq('canvas still draws', canvasPixels && canvasPixels.slice(0, 4).join(','), '0,255,0,255');
checkEq('canvas kept its font', made['canvas']._font, '10px sans-serif');
function fileDir() { return jsb.FileUtils.getInstance().getDefaultResourceRootPath(); }
for (var round = 0; round < 3; ++round) {
    __jsb_gc__();
    manager.processEvent();
}
check('window events pumped after the foreign calls', true);

// Sizes from script: only a whole number from 0 to the largest 32-bit length is one.
var badSizes = [['-1', -1], ['1.5', 1.5], ['NaN', NaN], ['Infinity', Infinity], ['-Infinity', -Infinity],
                ['2^32', 4294967296], ['the text 8', '8'], ['undefined', undefined], ['an object', {}]];
badSizes.forEach(function (b) {
    mark('createExternalArrayBuffer of ' + b[0]);
    checkEq('createExternalArrayBuffer of ' + b[0] + ' gives nothing', jsb.createExternalArrayBuffer(b[1]), undefined);
});
checkEq('createExternalArrayBuffer(16)', jsb.createExternalArrayBuffer(16).byteLength, 16);
checkEq('createExternalArrayBuffer(0)', jsb.createExternalArrayBuffer(0), null);
var allocator = new jsb.NativeBufferAllocator(0);
badSizes.slice(0, 3).forEach(function (b) {
    mark('alloc of ' + b[0] + ' bytes');
    checkEq('alloc of ' + b[0] + ' bytes gives nothing', allocator.alloc(1, b[1]), undefined);
});
checkEq('alloc of 8 bytes', allocator.alloc(1, 8).byteLength, 8);
[['entry bits -1', [0, -1, 12]], ['entry size -12', [0, 4, -12]], ['entry bits 1.5', [0, 1.5, 4]], ['entry size NaN', [0, 4, NaN]]]
    .forEach(function (p) {
        mark('pool of ' + p[0]);
        var pool = new jsb.NativeBufferPool(p[1][0], p[1][1], p[1][2]);
        checkEq('pool of ' + p[0] + ' has no chunks to give', pool.allocateNewChunk(), undefined);
    });
badSizes.slice(0, 3).forEach(function (b) {
    mark('inflateMemory with a hint of ' + b[0]);
    checkEq('inflateMemory with a hint of ' + b[0] + ' gives nothing', jsb.zipUtils.inflateMemory(new Uint8Array([1, 2, 3]), b[1]), undefined);
});
mark('end of sizes');

finish();
