// Images and textures seen from script: jsb.loadImage of files and data: URLs, answered on later frames with the
// pixels widened to RGBA8; jsb.saveImageData writing a PNG that reads back; the asset classes and their records;
// a texture made from a loaded image announcing its device texture and its image; setData keeping the script
// memory it points at. The native test writes rgba.png, grey.png and fixtures.js (inlinePng, a data: URL) first
// and reads the marked sections' lines.
require('check.js');
require('fixtures.js');

var frame = 0;
var pending = 0;
var scriptDone = false;

// The pattern rgba.png holds (the native test's patternRgba).
function patternAt(x, y) {
    return [(x * 37 + y * 11) & 255, (y * 53 + 7) & 255, ((x ^ y) * 29) & 255, (255 - x * 5 - y * 3) & 255];
}
function patternOf(width, height) {
    var out = [];
    for (var y = 0; y < height; ++y) for (var x = 0; x < width; ++x) out = out.concat(patternAt(x, y));
    return out;
}
function bytesOf(typed) { return typed ? Array.prototype.slice.call(typed) : null; }
function sameBytes(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (var i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
}
function collect() { jsb.garbageCollect(); jsb.garbageCollect(); }

// A load whose answer must come from the frame loop, after the script that asked has run to its end.
function loadLater(name, path, verify) {
    pending++;
    var calls = 0;
    var returned = jsb.loadImage(path, function (record) {
        calls++;
        check(name + ' answers from the frame loop, after the script ran', scriptDone);
        check(name + ' answers once', calls === 1, calls);
        verify(record, arguments.length, arguments[1]);
        pending--;
    });
    checkEq(name + ': loadImage returns undefined', returned, undefined);
}

// ---- the classes ----------------------------------------------------------------------------------------------
var classes = ['Error', 'BoundingBox', 'NativeDep', 'Asset', 'TextureBase', 'SimpleTexture', 'ITexture2DSerializeData', 'ITexture2DCreateInfo',
               'Texture2D', 'ITextureCubeMipmap', 'ITextureCubeSerializeMipmapData', 'MipmapAtlasLayoutInfo',
               'TextureCubeMipmapAtlasInfo', 'TextureCubeSerializeData', 'TextureCube', 'BufferAsset',
               'IMemoryImageSource', 'ImageAsset', 'TextAsset', 'BuiltinResMgr'];
classes.forEach(function (name) {
    checkEq('__isJSB on ' + name, jsb[name] && jsb[name].__isJSB, true);
});
var texture = new jsb.Texture2D();
[jsb.SimpleTexture, jsb.TextureBase, jsb.Asset, jsb.QZObject].forEach(function (base) {
    check('a Texture2D is a ' + base.name, texture instanceof base);
});
check('ImageAsset derives from Asset', new jsb.ImageAsset() instanceof jsb.Asset);
check('TextureCube derives from SimpleTexture', new jsb.TextureCube() instanceof jsb.SimpleTexture);
checkEq('setData is the hand-written addition on ImageAsset', typeof jsb.ImageAsset.prototype.setData, 'function');
checkEq('_registerListeners on SimpleTexture', typeof jsb.SimpleTexture.prototype._registerListeners, 'function');
checkEq('_registerGFXSamplerUpdatedListener on TextureBase',
        typeof jsb.TextureBase.prototype._registerGFXSamplerUpdatedListener, 'function');
var bare = new jsb.SimpleTexture();
checkEq('a SimpleTexture made by script has no native object', __isObjectValid(bare), false);
checkEq('its members do nothing', bare.updateImage(), undefined);

// ---- records --------------------------------------------------------------------------------------------------
var dep = new jsb.NativeDep();
checkEq('a new NativeDep is invalid', dep.isValid(), false);
var made = new jsb.NativeDep(true, 'u1', '.png');
checkEq('a NativeDep of three values is valid', made.isValid(), true);
checkEq('its uuid', made.uuid, 'u1');
checkEq('its ext', made.ext, '.png');
checkEq('its native flag', made.__isNative__, true);
made.__isNative__ = NaN;
checkEq('NaN makes the native flag true', made.__isNative__, true);

var error = new jsb.Error();
checkEq('a new Error has no message', error.msg, undefined);
error.msg = 5;
checkEq('a number message is stored as its text', error.msg, '5');
error.msg = null;
checkEq('null clears the message', error.msg, undefined);

function xyz(v) { return v instanceof jsb.Vec3 ? Array.prototype.join.call(new Float32Array(v.underlyingData()), ',') : v; }
var box = new jsb.BoundingBox();
var corner = box.min;
checkEq('a new box has two zero corners', xyz(corner) + ';' + xyz(box.max), '0,0,0;0,0,0');
checkEq('a corner reads as the same view', box.min, corner);
new Float32Array(corner.underlyingData())[0] = 3;
box.max = { x: 4, y: 5, z: 6 };
var described = new jsb.IGeometricInfo();
described.boundingBox = box;
var copied = described.boundingBox;
checkEq('the view and the setter write the box itself', xyz(copied.min) + ';' + xyz(copied.max), '3,0,0;4,5,6');

var createInfo = new jsb.ITexture2DCreateInfo();
['format', 'mipmapLevel', 'baseLevel', 'maxLevel'].forEach(function (f) {
    checkEq('a new ITexture2DCreateInfo leaves ' + f + ' out', createInfo[f], undefined);
});
createInfo.width = 8;
createInfo.format = 36;
checkEq('a create info field reads back', createInfo.width, 8);
checkEq('an optional field reads back', createInfo.format, 36);
createInfo.format = null;
checkEq('null leaves the optional field out again', createInfo.format, undefined);

var memory = new jsb.IMemoryImageSource();
checkEq('a new IMemoryImageSource is RGBA8', memory.format, 35);
memory.mipmapLevelDataSize = new Uint32Array([16, 4]);
checkEq('level sizes from a typed array', memory.mipmapLevelDataSize.join(','), '16,4');

var atlas = new jsb.TextureCubeMipmapAtlasInfo();
var layout = new jsb.MipmapAtlasLayoutInfo();
layout.left = 3;
layout.width = 7;
atlas.layout = [layout, { top: 2, level: 1 }];
checkEq('a layout list of a record and a plain object', atlas.layout.length, 2);
checkEq('the record element', atlas.layout[0].left + ',' + atlas.layout[0].width, '3,7');
checkEq('the plain element', atlas.layout[1].top + ',' + atlas.layout[1].level, '2,1');
var element = atlas.layout[0];
element.left = 99;
checkEq('a layout element is a copy', atlas.layout[0].left, 3);
checkEq('the atlas faces are a view', atlas.atlas, atlas.atlas);

var face = new jsb.ImageAsset();
var faces = new jsb.ITextureCubeMipmap();
checkEq('an empty face reads null', faces.front, null);
faces.front = face;
checkEq('a face reads back its image', faces.front, face);
faces.front = undefined;
checkEq('undefined keeps the face', faces.front, face);

var serialized = new jsb.TextureCubeSerializeData();
serialized.rgbe = NaN;
checkEq('NaN stores true in rgbe', serialized.rgbe, true);
serialized.rgbe = null;
checkEq('null stores false in rgbe', serialized.rgbe, false);
serialized.mipmapMode = -1;
checkEq('the mipmap mode reads signed', serialized.mipmapMode, -1);

// ---- assets ---------------------------------------------------------------------------------------------------
var asset = new jsb.Asset();
['_native', '_nativeUrl', '_uuid', 'uuid', 'nativeUrl'].forEach(function (p) {
    checkEq('a new asset reads an empty ' + p, asset[p], '');
});
checkEq('a new asset is not a default one', asset.isDefault, false);
asset._native = '/textures/a.png';
checkEq('nativeUrl without its leading slash', asset.nativeUrl, 'textures/a.png');
asset._native = '.bin';
asset._uuid = 'u1';
var nativeDep = asset._nativeDep;
checkEq('_nativeDep is a plain object', Object.getPrototypeOf(nativeDep), Object.prototype);
checkEq('_nativeDep', [nativeDep.uuid, nativeDep.ext, nativeDep.__isNative__].join(','), 'u1,.bin,true');
check('each read of _nativeDep is a new object', asset._nativeDep !== nativeDep);
asset.addAssetRef();
asset.addAssetRef();
asset.addAssetRef();
var counts = [asset.getAssetRefCount()];
for (var i = 0; i < 4; ++i) {
    asset.decAssetRef(false);
    counts.push(asset.getAssetRefCount());
}
checkEq('the asset reference count', counts.join(','), '3,2,1,0,0');
asset.initDefault(null);
checkEq('initDefault(null) keeps the uuid', asset._uuid, 'u1');
checkEq('and makes the asset a default one', asset.isDefault, true);
asset.initDefault('u2');
checkEq('initDefault with a uuid stores it', asset.uuid, 'u2');

var text = new jsb.TextAsset();
text.text = 5;
checkEq('a number becomes text', text.text, '5');
text.text = 'some words';
text._nativeUrl = 'text.txt';
checkEq('a text asset reads as its text, not its address', text.toString(), 'some words');
var addressed = new jsb.Asset();
addressed._nativeUrl = 'text.txt';
checkEq('another asset reads as its address', addressed.toString(), 'text.txt');

var bufferAsset = new jsb.BufferAsset();
var whole = new ArrayBuffer(16);
bufferAsset._nativeAsset = new Uint8Array(whole, 4, 4);
checkEq('a buffer asset holds the whole ArrayBuffer behind a view', bufferAsset.buffer(), whole);
checkEq('_nativeAsset reads it too', bufferAsset._nativeAsset, whole);
check('a buffer asset with data is valid', bufferAsset.validate());

var image = new jsb.ImageAsset();
checkEq('a new image asset is RGBA8', image.format, 35);
checkEq('a new image asset has no data', image.getData(), null);
checkEq('and no level sizes', image.getMipmapLevelDataSize().length, 0);
image.format = 36;
checkEq('assigning a format leaves it unfixed', image.isFormatFixed(), false);
image.setFixedFormat(36);
checkEq('setFixedFormat fixes it', image.isFormatFixed(), true);
image.setWidth(-1);
checkEq('setWidth reads unsigned', image.getWidth(), 4294967295);
[[71, false], [72, true], [102, true], [103, false], [1024, true], [1026, true], [1027, false]].forEach(function (c) {
    image.format = c[0];
    checkEq('isCompressed for format ' + c[0], image.isCompressed(), c[1]);
});
image.url = 12;
checkEq('a number url is stored as text', image.url, '12');

// The levels of a chain, as views of its memory.
var chain = new jsb.ImageAsset();
var chainBytes = new Uint8Array(172);
for (var b = 0; b < chainBytes.length; ++b) chainBytes[b] = b;
chain.setData(chainBytes);
chain.setWidth(8);
chain.setHeight(4);
chain.setMipmapLevelDataSize([128, 32, 8, 4]);
var levels = chain.extractMipmaps();
checkEq('four levels', levels.length, 4);
checkEq('their sizes', levels.map(function (l) { return l.getWidth() + 'x' + l.getHeight(); }).join(','),
        '8x4,4x2,2x1,1x1');
checkEq('the third level starts 160 bytes in', levels[2].getData()[0], 160);
var single = new jsb.ImageAsset();
checkEq('an image without level sizes is its own only level', single.extractMipmaps()[0], single);

// ---- setData keeps the memory it points at ------------------------------------------------------------------
(function () {
    var kept = new jsb.ImageAsset();
    var backing = new ArrayBuffer(32);
    var bytes = new Uint8Array(backing);
    for (var k = 0; k < 32; ++k) bytes[k] = k;
    kept.setData(new Uint8Array(backing, 16, 8));
    backing = null;
    bytes = null;
    collect();
    checkEq('setData of a view at byte 16 points at byte 16, after the script let go of the buffer',
            bytesOf(kept.getData()).join(','), '16,17,18,19,20,21,22,23');
    kept.setData(undefined);
    checkEq('setData(undefined) clears the pointer', kept.getData(), null);
    kept.setData(new ArrayBuffer(4));
    checkEq('setData of an ArrayBuffer points at all of it', kept.getData().length, 4);
    kept.setData(0);
    checkEq('setData(0) clears the pointer', kept.getData(), null);
})();

// ---- built-in resources -----------------------------------------------------------------------------------------
var builtins = jsb.BuiltinResMgr.getInstance();
check('the engine has a built-in resource manager', builtins !== null);
if (builtins) {
    checkEq('getInstance reuses its script object', jsb.BuiltinResMgr.getInstance(), builtins);
    checkEq('initBuiltinRes', builtins.initBuiltinRes(), true);
    checkEq('isInitialized after it', builtins.isInitialized(), true);
    var white = builtins.getAsset('white-texture');
    check('white-texture is a Texture2D', white instanceof jsb.Texture2D);
    checkEq('getAsset gives the same object twice', builtins.getAsset('white-texture'), white);
    checkEq('an unknown name gives null', builtins.getAsset('no-such-texture'), null);
    check('default-cube-texture is a TextureCube', builtins.getAsset('default-cube-texture') instanceof jsb.TextureCube);
    var first = new jsb.TextAsset();
    builtins.addAsset('script-asset', first);
    builtins.addAsset('script-asset', new jsb.TextAsset());
    checkEq('a name keeps its first asset', builtins.getAsset('script-asset'), first);
    (function () {
        var own = new jsb.BuiltinResMgr();
        checkEq('a manager made by script is the global one', jsb.BuiltinResMgr.getInstance(), own);
        checkEq('it starts without the built-ins', own.getAsset('white-texture'), null);
    })();
    __jsb_gc__();
    __jsb_gc__();
    checkEq('once it is collected the engine\'s own is the global one again', jsb.BuiltinResMgr.getInstance(), builtins);
}

// ---- textures -----------------------------------------------------------------------------------------------------
texture.setWrapMode(2, 3);
checkEq('setWrapMode of two sets wrapR to wrapS', texture._wrapR, 2);
texture.width = 16;
checkEq('width and _width are one field', texture._width, 16);
texture.create(16, 8);
checkEq('create(16, 8) sizes the texture', texture.width + 'x' + texture.height, '16x8');
checkEq('and makes it RGBA8', texture.getPixelFormat(), 35);
var samplerUpdates = [];
texture._onGFXSamplerUpdated = function (sampler) { samplerUpdates.push(sampler); };
texture._registerGFXSamplerUpdatedListener();
texture.setFilters(1, 1);
checkEq('a sampler setter announces the sampler once', samplerUpdates.length, 1);
checkEq('the announced sampler is the texture\'s device sampler', samplerUpdates[0], texture.getGFXSampler());

// Cubes from groups of six 2D textures, one group per level.
var seven = [];
for (var n = 0; n < 7; ++n) {
    var flat = new jsb.Texture2D();
    var pixel = new jsb.ImageAsset();
    pixel.setData(new Uint8Array(4));
    pixel.setWidth(1);
    pixel.setHeight(1);
    flat.setImage(pixel);
    seven.push(flat);
}
var cube = jsb.TextureCube.fromTexture2DArray(seven);
check('fromTexture2DArray gives a cube', cube instanceof jsb.TextureCube);
checkEq('seven textures make one level', cube.getMipmaps().length, 1);
checkEq('the fifth texture gives the front face', cube.getMipmaps()[0].front, seven[4].getImage());
checkEq('the first gives the right face', cube.getImage().right, seven[0].getImage());
checkEq('an empty array makes a cube without levels', jsb.TextureCube.fromTexture2DArray([]).getMipmaps().length, 0);
checkEq('getImage of a cube without levels', new jsb.TextureCube().getImage(), null);
var cubeAtlas = cube.getMipmapAtlas();
checkEq('getMipmapAtlas gives the same view again', cube.getMipmapAtlas(), cubeAtlas);
cubeAtlas.layout = [{ left: 5, width: 3 }];
checkEq('writing through the view changes the cube\'s atlas', cube.getMipmapAtlas().layout[0].left, 5);
cube.setMipmapAtlasForJS({ layout: [] });
checkEq('the view sees the atlas the cube was given', cubeAtlas.layout.length, 0);
var synced = new jsb.Texture2D();
synced.syncMipmapsForJS([seven[0].getImage(), seven[1].getImage()]);
checkEq('syncMipmapsForJS replaces the list only', synced.getMipmaps()[1], seven[1].getImage());
checkEq('getImage of a texture without mipmaps', new jsb.Texture2D().getImage(), null);

// ---- device objects -----------------------------------------------------------------------------------------------
// A texture hands out its device texture (counted: the script object keeps it), its device sampler (a reference
// the device owns), a view of its sampler description, and device descriptions as new records.
var device2D = new jsb.Texture2D();
device2D.create(64, 32, 35, 3);
var deviceCube = new jsb.TextureCube();
var gfxOf2D = device2D.getGFXTexture();
var samplerOf2D = device2D.getGFXSampler();
var samplerInfoOf2D = device2D.getSamplerInfo();
[
    // name, value, gfx class, whether a second call gives the same object
    ['getGFXTexture', gfxOf2D, gfx.Texture, device2D.getGFXTexture(), true],
    ['getGFXSampler', samplerOf2D, gfx.Sampler, device2D.getGFXSampler(), true],
    ['getSamplerInfo', samplerInfoOf2D, gfx.SamplerInfo, device2D.getSamplerInfo(), true],
    ['getGfxTextureCreateInfo', device2D.getGfxTextureCreateInfo(4, 35, 3, 0), gfx.TextureInfo,
     device2D.getGfxTextureCreateInfo(4, 35, 3, 0), false],
    ['getGfxTextureViewCreateInfo', device2D.getGfxTextureViewCreateInfo(gfxOf2D, 35, 1, 2), gfx.TextureViewInfo,
     device2D.getGfxTextureViewCreateInfo(gfxOf2D, 35, 1, 2), false],
].forEach(function (c) {
    check(c[0] + ' gives a ' + c[2].name, c[1] instanceof c[2], c[1]);
    checkEq(c[0] + (c[4] ? ' gives the same object again' : ' gives a new object each time'), c[1] === c[3], c[4]);
});
checkEq('the device texture is a texture', gfxOf2D.objectType, 3);
checkEq('of the asset\'s size', gfxOf2D.width + 'x' + gfxOf2D.height, '64x32');
checkEq('the device sampler is a sampler', samplerOf2D.objectType, 6);
checkEq('a texture without a device texture gives null', new jsb.Texture2D().getGFXTexture(), null);

// The descriptions: the asset's size with the kind and layer count of its class; the caller's usage, format,
// levels and flags.
var infoFields = ['type', 'usage', 'format', 'width', 'height', 'flags', 'layerCount', 'levelCount', 'samples',
                  'depth'];
function fieldsOf(record, names) { return names.map(function (f) { return record[f]; }).join(','); }
deviceCube.reset({ width: 16, height: 16 });
[
    [device2D, '1,4,35,64,32,0,1,3,1,1'],
    [deviceCube, '3,4,35,16,16,0,6,3,1,1'],
].forEach(function (c) {
    var name = c[0] instanceof jsb.TextureCube ? 'a cube' : 'a 2D texture';
    var first = c[0].getGfxTextureCreateInfo(4, c[0].getPixelFormat(), 3, 0);
    checkEq('the create info of ' + name, fieldsOf(first, infoFields), c[1]);
    first.width = 1;
    checkEq('a create info is a copy of its own', fieldsOf(c[0].getGfxTextureCreateInfo(4, 35, 3, 0), infoFields),
            c[1]);
});
var viewFields = ['type', 'format', 'baseLevel', 'levelCount', 'baseLayer', 'layerCount', 'basePlane', 'planeCount'];
[
    [device2D, '1,35,1,2,0,1,0,1'],
    [deviceCube, '3,35,1,2,0,6,0,1'],
].forEach(function (c) {
    var name = c[0] instanceof jsb.TextureCube ? 'a cube' : 'a 2D texture';
    var view = c[0].getGfxTextureViewCreateInfo(gfxOf2D, 35, 1, 2);
    checkEq('the view info of ' + name, fieldsOf(view, viewFields), c[1]);
    checkEq('it names the device texture it was given', view.texture, gfxOf2D);
});

// The sampler description is the texture's own: a write through the view changes it and leaves the device sampler
// as it was until a sampler setter runs.
samplerInfoOf2D.minFilter = 1;
checkEq('a write through the sampler view reaches the texture', device2D.getSamplerInfo().minFilter, 1);
checkEq('and keeps the device sampler', device2D.getGFXSampler(), samplerOf2D);
device2D.setFilters(1, 1);
check('a sampler setter fetches another device sampler', device2D.getGFXSampler() !== samplerOf2D);
checkEq('which has the new filters', device2D.getGFXSampler().info.magFilter, 1);

// Lifetimes under collection: a device texture kept by script outlives the asset's move to a new one (which
// destroys the old one's device storage); a view of the sampler description keeps a texture script let go of, a
// view description the device texture it names.
var oldDevice = device2D.getGFXTexture();
device2D.create(8, 8);
var viewOfDropped = (function () {
    var dropped = new jsb.Texture2D();
    dropped.create(4, 4);
    dropped.setFilters(1, 2);
    return dropped.getSamplerInfo();
})();
var viewInfoOfDropped = (function () {
    var dropped = new jsb.Texture2D();
    dropped.create(2, 2);
    return device2D.getGfxTextureViewCreateInfo(dropped.getGFXTexture(), 35, 0, 1);
})();
(function () { device2D.getGFXTexture().scratch = true; })();
__jsb_gc__();
__jsb_gc__();
check('a new size gives a new device texture', device2D.getGFXTexture() !== oldDevice);
checkEq('the old one, still held, answers as a destroyed texture', oldDevice.objectType + ':' + oldDevice.width, '3:0');
checkEq('the current one answers after a collection', device2D.getGFXTexture().objectType + ':' +
        device2D.getGFXTexture().width, '3:8');
checkEq('a sampler view outlives the script\'s hold of its texture', viewOfDropped.minFilter + ',' +
        viewOfDropped.magFilter, '1,2');
checkEq('a view description keeps the device texture it names', viewInfoOfDropped.texture instanceof gfx.Texture &&
        viewInfoOfDropped.texture.objectType, 3);

// Uploads from script memory read the level's bytes from where the view starts: whole levels go up quietly, a
// shorter source is refused (the bad calls below).
var uploaded = new jsb.Texture2D();
uploaded.create(4, 4, 35, 3);
uploaded.uploadData(new ArrayBuffer(64));
uploaded.uploadData(new Uint8Array(new ArrayBuffer(80), 16), 0, 0);
uploaded.uploadData(new Uint8Array(new ArrayBuffer(8), 4), 2);

// ---- image loading ----------------------------------------------------------------------------------------------
var loadedTexture = null;
var textureEvents = [];
var imageEvents = [];

function useAsTexture(record) {
    var img = new jsb.ImageAsset();
    img.setData(record.data);
    img.setWidth(record.width);
    img.setHeight(record.height);
    img.format = record.format;
    img.url = 'rgba.png';
    // The record's block may be freed early: the asset keeps its own share.
    jsb.destroyImage(record.data);
    collect();
    checkEq('the image keeps its pixels after destroyImage', sameBytes(bytesOf(img.getData()), patternOf(4, 2)), true);
    var tex = new jsb.Texture2D();
    tex._onGFXTextureUpdated = function (gfxTexture) { textureEvents.push(gfxTexture); };
    tex._onAfterAssignImage = function (assigned) { imageEvents.push(assigned); };
    tex._registerListeners();
    tex.setImage(img);
    checkEq('the texture takes the image size', tex.width + 'x' + tex.height, '4x2');
    checkEq('description', tex.description(), '<qz.Texture2D | Name = rgba.png | Dimension4 x 2>');
    checkEq('getImage gives the image', tex.getImage(), img);
    checkEq('getMipmaps holds the image', tex.getMipmaps()[0], img);
    check('_onGFXTextureUpdated ran for the new device texture', textureEvents.length >= 1, textureEvents.length);
    var gfxTexture = textureEvents[textureEvents.length - 1];
    check('it got the device texture, of the image size', gfxTexture instanceof gfx.Texture &&
          gfxTexture.width + 'x' + gfxTexture.height === '4x2', gfxTexture);
    checkEq('_onAfterAssignImage ran once', imageEvents.length, 1);
    checkEq('with a level of the image', imageEvents[0] instanceof jsb.ImageAsset, true);
    checkEq('of its size', imageEvents[0] && imageEvents[0].getWidth(), 4);
    var before = textureEvents.length;
    tex.releaseTexture();
    checkEq('releasing the texture announces no device texture', textureEvents[before], null);
    loadedTexture = tex;
}

loadLater('a PNG file', 'rgba.png', function (record, count) {
    checkEq('one argument', count, 1);
    checkEq('format', record.format, 35);
    checkEq('size', record.width + 'x' + record.height, '4x2');
    checkEq('no level sizes for a PNG', record.mipmapLevelDataSize.length, 0);
    check('data is a data holder', record.data instanceof jsb.JSBNativeDataHolder);
    checkEq('the record lists its properties in order', Object.keys(record).join(','),
            'data,width,height,format,mipmapLevelDataSize');
    useAsTexture(record);
});
loadLater('a file:// URL', 'file://rgba.png', function (record) {
    checkEq('file:// size', record && record.width + 'x' + record.height, '4x2');
});
loadLater('a data: URL', inlinePng, function (record) {
    checkEq('data: format', record && record.format, 35);
    checkEq('data: size', record && record.width + 'x' + record.height, '2x2');
    var img = new jsb.ImageAsset();
    img.setData(record.data);
    checkEq('data: pixels', sameBytes(bytesOf(img.getData()), patternOf(2, 2)), true);
});
loadLater('an L8 PNG', 'grey.png', function (record) {
    checkEq('grey format widened', record && record.format, 35);
    var img = new jsb.ImageAsset();
    img.setData(record.data);
    checkEq('grey pixels as (v, v, v, 255)', bytesOf(img.getData()).join(','), '7,7,7,255,200,200,200,255');
});
mark('undecodable bytes');
loadLater('bytes that are no image', 'data:image/png;base64,aGVsbG8=', function (record, count) {
    checkEq('no argument for bytes that do not decode', count, 0);
});
mark('missing file');
checkEq('a missing file fails at once', jsb.loadImage('missing.png', function () {
    check('no answer for a missing file', false);
}), undefined);
mark('bad base64');
jsb.loadImage('data:image/png;base64,', function () { check('no answer for bad base64', false); });
mark('remote image');
loadLater('an image over HTTP', serverBase + '/rgba.png', function (record) {
    checkEq('remote size', record && record.width + 'x' + record.height, '4x2');
    var img = new jsb.ImageAsset();
    img.setData(record.data);
    checkEq('remote pixels', sameBytes(bytesOf(img.getData()), patternOf(4, 2)), true);
});
// Downloads that fail call back with no record and why: a refused connection, a missing file, a body without
// bytes.
[['http://127.0.0.1:1/x.png', /^Couldn't connect to server$/],
 [serverBase + '/missing.png', /^HTTP response code said error$/],
 [serverBase + '/empty.png', /^The response has no bytes\.$/]].forEach(function (failing) {
    loadLater('the failed download of ' + failing[0], failing[0], function (record, count, why) {
        checkEq(failing[0] + ': no record', record, undefined);
        checkEq(failing[0] + ': the record and why', count, 2);
        check(failing[0] + ': why it failed', failing[1].test(String(why)), why);
    });
});
mark('empty path');
var emptyCalls = [];
jsb.loadImage('', function () { emptyCalls.push(arguments.length); });
checkEq('the empty path is answered at once with nothing', emptyCalls.join(','), '0');
mark('loadImage with one argument');
jsb.loadImage('rgba.png');
mark('loadImage of an object path');
jsb.loadImage({}, function () { check('no answer for an object path', false); });
mark('destroyImage without arguments');
jsb.destroyImage();
mark('loads done');

// ---- saving -----------------------------------------------------------------------------------------------------
var outPath = jsb.FileUtils.getInstance().getWritablePath() + 'saved.png';
var shortPath = jsb.FileUtils.getInstance().getWritablePath() + 'short.png';
var savedPixels = new Uint8Array(patternOf(3, 2));
pending++;
checkEq('saveImageData returns undefined', jsb.saveImageData(savedPixels, 3, 2, outPath, function (ok) {
    checkEq('the save succeeded', ok, true);
    check('the save answers from the frame loop', scriptDone);
    loadLater('the saved PNG', outPath, function (record) {
        checkEq('saved size', record && record.width + 'x' + record.height, '3x2');
        var img = new jsb.ImageAsset();
        img.setData(record.data);
        checkEq('saved pixels read back', sameBytes(bytesOf(img.getData()), patternOf(3, 2)), true);
    });
    pending--;
}), undefined);
savedPixels = null;
collect(); // the save keeps its pixels alive
mark('short pixel data');
var shortAnswered = false;
jsb.saveImageData(new Uint8Array(8), 2, 2, shortPath, function () { shortAnswered = true; });
mark('saveImageData with three arguments');
jsb.saveImageData(new Uint8Array(16), 2, 2);
mark('saveImageData to an object path');
jsb.saveImageData(new Uint8Array(16), 2, 2, {}, function () { check('no answer for an object path', false); });
mark('bad calls');

// ---- bad calls, for the native test -------------------------------------------------------------------------------
mark('decAssetRef with two arguments');
asset.decAssetRef(true, true);
mark('initDefault of true');
asset.initDefault(true);
mark('getNativeAsset');
checkEq('getNativeAsset gives undefined', asset.getNativeAsset(), undefined);
mark('setNativeAsset');
asset.setNativeAsset({});
mark('uploadData of a string');
texture.uploadData('text');
mark('fromTexture2DArray of a number');
jsb.TextureCube.fromTexture2DArray(5);
mark('create with one argument');
texture.create(16);
mark('NativeDep with two arguments');
new jsb.NativeDep(true, 'u');
mark('url of true');
image.url = true;
checkEq('a failed url assignment keeps the url', image.url, '12');
mark('setData with two arguments');
image.setData(new Uint8Array(4), 1);
mark('setData of a plain object');
image.setData({});
mark('setData on an object without native object');
jsb.ImageAsset.prototype.setData.call({}, new Uint8Array(4));
mark('uploadData of a short view');
uploaded.uploadData(new Uint8Array(new ArrayBuffer(80), 20));
mark('uploadData of a short view at level 2');
uploaded.uploadData(new Uint8Array(new ArrayBuffer(8), 5), 2);
mark('getGfxTextureViewCreateInfo of a texture asset');
device2D.getGfxTextureViewCreateInfo(device2D, 35, 0, 1);
mark('getWidth with one argument');
image.getWidth(1);
mark('msg of true');
error.msg = true;
checkEq('a refused message is left empty', error.msg, '');
mark('bad calls done');

scriptDone = true;
window.gameTick = function () {
    frame++;
    if ((pending === 0 && frame > 200) || frame > 600) {
        checkEq('every load and save answered', pending, 0);
        checkEq('the short save never called back', shortAnswered, false);
        check('the short save wrote nothing', !jsb.FileUtils.getInstance().isFileExist(shortPath));
        check('a texture was made from a loaded image', loadedTexture !== null);
        // The game ends with a load and a save still running: the script engine goes down with them in flight.
        jsb.loadImage('rgba.png', function () {});
        jsb.saveImageData(new Uint8Array(patternOf(3, 2)), 3, 2,
                          jsb.FileUtils.getInstance().getWritablePath() + 'late.png', function () {});
        finish();
    }
};
