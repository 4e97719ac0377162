// The core binding unit seen from script: member frames, constructor forms, engine objects, file utilities and
// windows. Bad calls are marked for the native test, which reads their log lines.
require('check.js');

function close(a, b) { return Math.abs(a - b) < 1e-5; }
function sameList(a, b) {
    if (!a || a.length !== b.length) return false;
    for (var i = 0; i < a.length; ++i) if (!close(a[i], b[i])) return false;
    return true;
}
function floatsOf(v) { return Array.prototype.slice.call(new Float32Array(v.underlyingData())); }
function bytesOf(c) { return Array.prototype.slice.call(c._data); }

var classes = ['Vec2', 'Color', 'Vec3', 'Vec4', 'Mat3', 'Mat4', 'Quat', 'QZObject', 'JSBNativeDataHolder', 'Device',
               'ISystemWindow', 'ISystemWindowInfo', 'ISystemWindowManager', 'FileUtils', 'PlistParser'];
classes.forEach(function (name) {
    checkEq('__isJSB on ' + name, jsb[name] && jsb[name].__isJSB, true);
});

// ---- constructor forms read back through underlyingData and _data -------------------------------------------
var F = function (list) { return new Float32Array(list); };
var ident3 = [1, 0, 0, 0, 1, 0, 0, 0, 1];
var ident4 = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
var seq16 = []; for (var k = 0; k < 16; ++k) seq16.push(k + 1);
var m4 = new jsb.Mat4(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1);
var half = Math.sqrt(0.5);
var forms = [
    ['Vec2()', function () { return new jsb.Vec2(); }, [0, 0]],
    ['Vec2(x, y)', function () { return new jsb.Vec2(1.5, -2); }, [1.5, -2]],
    ['Vec2(Float32Array of 3)', function () { return new jsb.Vec2(F([7, 8, 9])); }, [7, 8]],
    ['Vec2(ArrayBuffer)', function () { return new jsb.Vec2(F([3, 4]).buffer); }, [3, 4]],
    ['Vec2(typed array at an offset)', function () { return new jsb.Vec2(F([1, 2, 3, 4]).subarray(2)); }, [3, 4]],
    ['Vec2(Vec2)', function () { return new jsb.Vec2(new jsb.Vec2(5, 6)); }, [5, 6]],
    ['Vec2(plain object)', function () { return new jsb.Vec2({ x: 9, y: 10 }); }, [9, 10]],
    ['Vec3()', function () { return new jsb.Vec3(); }, [0, 0, 0]],
    ['Vec3(x, y, z)', function () { return new jsb.Vec3(1, 2, 3); }, [1, 2, 3]],
    ['Vec3(raw)', function () { return new jsb.Vec3(F([4, 5, 6, 7])); }, [4, 5, 6]],
    ['Vec3(Vec3)', function () { return new jsb.Vec3(new jsb.Vec3(1, 2, 3)); }, [1, 2, 3]],
    ['Vec3(start, end)', function () { return new jsb.Vec3(new jsb.Vec3(1, 2, 3), new jsb.Vec3(4, 6, 8)); }, [3, 4, 5]],
    ['Vec4()', function () { return new jsb.Vec4(); }, [0, 0, 0, 0]],
    ['Vec4(x, y, z, w)', function () { return new jsb.Vec4(1, 2, 3, 4); }, [1, 2, 3, 4]],
    ['Vec4(raw)', function () { return new jsb.Vec4(F([4, 3, 2, 1])); }, [4, 3, 2, 1]],
    ['Vec4(Vec4)', function () { return new jsb.Vec4(new jsb.Vec4(1, 2, 3, 4)); }, [1, 2, 3, 4]],
    ['Vec4(start, end)', function () { return new jsb.Vec4(new jsb.Vec4(1, 1, 1, 1), new jsb.Vec4(2, 3, 4, 5)); }, [1, 2, 3, 4]],
    ['Quat()', function () { return new jsb.Quat(); }, [0, 0, 0, 1]],
    ['Quat(x, y, z, w)', function () { return new jsb.Quat(0.1, 0.2, 0.3, 0.9); }, [0.1, 0.2, 0.3, 0.9]],
    ['Quat(raw)', function () { return new jsb.Quat(F([0, 0, 1, 0])); }, [0, 0, 1, 0]],
    ['Quat(Mat4 identity)', function () { return new jsb.Quat(new jsb.Mat4()); }, [0, 0, 0, 1]],
    ['Quat(axis z, 0)', function () { return new jsb.Quat(new jsb.Vec3(0, 0, 2), 0); }, [0, 0, 0, 1]],
    ['Quat(axis z, pi/2)', function () { return new jsb.Quat(new jsb.Vec3(0, 0, 2), Math.PI / 2); }, [0, 0, half, half]],
    ['Quat(zero axis, a)', function () { return new jsb.Quat(new jsb.Vec3(0, 0, 0), 1); }, [0, 0, 0, Math.cos(0.5)]],
    ['Mat3()', function () { return new jsb.Mat3(); }, ident3],
    ['Mat3(nine numbers)', function () { return new jsb.Mat3(1, 2, 3, 4, 5, 6, 7, 8, 9); }, [1, 2, 3, 4, 5, 6, 7, 8, 9]],
    ['Mat3(raw)', function () { return new jsb.Mat3(F([9, 8, 7, 6, 5, 4, 3, 2, 1, 0])); }, [9, 8, 7, 6, 5, 4, 3, 2, 1]],
    ['Mat3(Mat3)', function () { return new jsb.Mat3(new jsb.Mat3(1, 2, 3, 4, 5, 6, 7, 8, 9)); }, [1, 2, 3, 4, 5, 6, 7, 8, 9]],
    ['Mat3(Mat4)', function () { return new jsb.Mat3(m4); }, [1, 2, 3, 4, 5, 6, 7, 8, 9]],
    ['Mat3(identity Quat)', function () { return new jsb.Mat3(new jsb.Quat(0, 0, 0, 1)); }, ident3],
    ['Mat3(Quat z 90)', function () { return new jsb.Mat3(new jsb.Quat(0, 0, half, half)); }, [0, 1, 0, -1, 0, 0, 0, 0, 1]],
    ['Mat4()', function () { return new jsb.Mat4(); }, ident4],
    ['Mat4(sixteen numbers)', function () { return new (Function.prototype.bind.apply(jsb.Mat4, [null].concat(seq16)))(); }, seq16],
    ['Mat4(raw)', function () { return new jsb.Mat4(F(seq16)); }, seq16],
    ['Mat4(Mat4)', function () { return new jsb.Mat4(m4); }, [1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1]],
];
forms.forEach(function (f) {
    var v = null;
    try { v = f[1](); } catch (e) { v = null; }
    var got = v && v.underlyingData ? floatsOf(v) : null;
    check('form ' + f[0], sameList(got, f[2]), got);
});

var colorForms = [
    ['Color()', function () { return new jsb.Color(); }, [0, 0, 0, 0]],
    ['Color(r, g, b, a)', function () { return new jsb.Color(1, 2, 3, 4); }, [1, 2, 3, 4]],
    ['Color(300, 0, 0, 0)', function () { return new jsb.Color(300, 0, 0, 0); }, [44, 0, 0, 0]],
    ['Color(raw bytes)', function () { return new jsb.Color(new Uint8Array([9, 8, 7, 6, 5])); }, [9, 8, 7, 6]],
    ['Color(packed)', function () { return new jsb.Color(0x80FF0102); }, [2, 1, 255, 128]],
    ['Color(start, end)', function () { return new jsb.Color(new jsb.Color(10, 20, 30, 40), new jsb.Color(5, 0, 0, 0)); }, [251, 236, 226, 216]],
];
colorForms.forEach(function (f) {
    var c = f[1]();
    checkEq('form ' + f[0], JSON.stringify(bytesOf(c)), JSON.stringify(f[2]));
});
(function () {
    var c = new jsb.Color();
    c._data = new Uint8Array([1, 2, 3, 4]);
    checkEq('_data written from a Uint8Array of 4', JSON.stringify(bytesOf(c)), '[1,2,3,4]');
    c._data = new Float32Array([0]);
    checkEq('_data written from a Float32Array of 1', JSON.stringify(bytesOf(c)), '[0,0,0,0]');
    mark('_data of a wrong size');
    c._data = new Uint8Array([1, 2, 3]);
    checkEq('_data kept after a wrong size', JSON.stringify(bytesOf(c)), '[0,0,0,0]');
    var v = new jsb.Vec3(1, 2, 3);
    new Float32Array(v.underlyingData())[1] = 20;
    checkEq('underlyingData writes reach the native value', floatsOf(v)[1], 20);
})();

// ---- failures: counts on every member kind, overloads, constructions, class tests ---------------------------
var fu = jsb.FileUtils.getInstance();
var failures = [
    ['method with a missing argument', function () { return fu.isFileExist(); }],
    ['method with one argument too many', function () { return fu.getWritablePath(1); }],
    ['static with an argument', function () { return jsb.Device.getDPI(1); }],
    ['setter with a wrong kind', function () { var o = new jsb.QZObject('keep'); o.name = {}; return o.name; }],
    ['overload with no form of the count', function () { return fu.addSearchPath('a', true, 3); }],
    ['overload form that fails', function () { return fu.renameFile({}, 'b'); }],
    ['constructor count no form takes', function () { return new jsb.Mat4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }],
    ['QZObject from a boolean', function () { return new jsb.QZObject(true); }],
    ['data holder from a number', function () { return new jsb.JSBNativeDataHolder(5); }],
    ['data holder with two arguments', function () { return new jsb.JSBNativeDataHolder(1, 2); }],
    ['Vec2 from a Vec2', function () { return new jsb.Vec2(new jsb.Vec2(1, 2)); }],
    ['Vec3 from a Vec4', function () { return new jsb.Vec3(new jsb.Vec4(1, 2, 3, 4)); }],
    ['Vec2 from a short buffer', function () { return new jsb.Vec2(new Float32Array([1])); }],
    ['Mat4 from an empty holder', function () { return new jsb.Mat4(new jsb.JSBNativeDataHolder()); }],
    ['Color packed after the raw form', function () { return new jsb.Color(0x01020304); }],
    ['method on an object of another class', function () { return jsb.FileUtils.prototype.isFileExist.call(new jsb.Vec2(1, 2), 'x'); }],
    ['window createWindow with five arguments', function () { return jsb.ISystemWindow.prototype.createWindow.call(new jsb.ISystemWindow(), 'a', 1, 2, 3, 4); }],
    ['zip size slot of a number', function () { return fu.getFileDataFromZip('none.zip', 'a', 5); }],
    ['zip size slot too short', function () { return fu.getFileDataFromZip('none.zip', 'a', new Uint8Array(2)); }],
    ['writeDataToFile of a text', function () { return fu.writeDataToFile('text', fu.getWritablePath() + 'x.bin'); }],
    ['setSearchPaths of a number', function () { return fu.setSearchPaths(5); }],
    ['value map holding a big integer', function () { return fu.writeValueMapToFile({ big: 10n }, fu.getWritablePath() + 'big.plist'); }],
    ['value list holding itself', function () {
        return keepsTheSave('a value list holding itself', function (p) {
            var list = [1]; list.push(list); return fu.writeValueVectorToFile(list, p);
        });
    }],
    ['value list nested past the limit', function () {
        return keepsTheSave('a value list nested past the limit', function (p) {
            var list = []; for (var i = 0; i < 1001; ++i) list = [list]; return fu.writeValueVectorToFile(list, p);
        });
    }],
    ['value map holding itself', function () {
        return keepsTheSave('a value map holding itself', function (p) {
            var map = { a: 1 }; map.self = map; return fu.writeValueMapToFile(map, p);
        });
    }],
    ['writeToFile of a value map nested past the limit', function () {
        return keepsTheSave('a value map nested past the limit', function (p) {
            var map = {}; for (var i = 0; i < 1000; ++i) map = { m: map }; return fu.writeToFile(map, p);
        });
    }],
    ['externalHandle of null', function () { var i = new jsb.ISystemWindowInfo(); i.externalHandle = null; return i.externalHandle; }],
    ['externalHandle of an unknown window', function () { var i = new jsb.ISystemWindowInfo(); i.externalHandle = 12345; return i.externalHandle; }],
    ['onError of a number', function () { return jsb.onError(5); }],
];
// A value that cannot be saved whole fails the call and leaves the earlier save as it was.
function keepsTheSave(what, write) {
    var path = fu.getWritablePath() + 'kept.plist';
    check('the earlier save of ' + what, fu.writeValueMapToFile({ saved: 'yes' }, path) === true);
    var before = fu.getStringFromFile(path);
    var result = write(path);
    check(what + ' is not saved', result !== true, String(result));
    checkEq(what + ' leaves the earlier save', fu.getStringFromFile(path), before);
    return result;
}
failures.forEach(function (f) {
    mark(f[0]);
    var threw = false, result;
    try { result = f[1](); } catch (e) { threw = true; }
    check('no exception from ' + f[0], !threw);
});
mark('end of failures');
(function () {
    var o = new jsb.QZObject(true);
    checkEq('failed construction leaves no native object', o.name, undefined);
    checkEq('failed construction: methods do nothing', o.toString(), undefined);
    var v = new jsb.Vec3(new jsb.Vec4(1, 2, 3, 4));
    checkEq('Vec3 from a Vec4 has no native value', v.underlyingData(), undefined);
    checkEq('a wrong-class this gives undefined', jsb.FileUtils.prototype.isFileExist.call(new jsb.Vec2(1, 2), 'x'), undefined);
    var slot = new Uint32Array([77]);
    checkEq('zip of a missing file returns null', fu.getFileDataFromZip('none.zip', 'a', slot), null);
    checkEq('zip of a missing file writes 0 into the slot', slot[0], 0);
    var w = new Uint8Array(6); w[0] = 9;
    fu.getFileDataFromZip('none.zip', 'a', new Uint8Array(w.buffer, 1, 4));
    checkEq('size slot at an odd offset is written in place', JSON.stringify(Array.prototype.slice.call(w)), '[9,0,0,0,0,0]');
})();

// ---- QZObject names and flags --------------------------------------------------------------------------------
var objectCases = [
    ['no argument', function () { return new jsb.QZObject(); }, '', 0, true],
    ['a name', function () { return new jsb.QZObject('hero'); }, 'hero', 0, true],
    ['the number 5', function () { return new jsb.QZObject(5); }, '5', 0, true],
    ['hideFlags all ones over flag 1', function () { var o = new jsb.QZObject('a'); o._objFlags = 1; o.hideFlags = 0xFFFFFFFF; return o; }, 'a', 0x619, false],
    ['_objFlags of -1', function () { var o = new jsb.QZObject('b'); o._objFlags = -1; return o; }, 'b', -1, false],
    ['_objFlags of NaN', function () { var o = new jsb.QZObject('c'); o._objFlags = NaN; return o; }, 'c', 0, true],
    ['_objFlags of 2^32 + 8', function () { var o = new jsb.QZObject('d'); o._objFlags = 4294967304; return o; }, 'd', 8, true],
    ['_name of an object', function () { var o = new jsb.QZObject('old'); o._name = {}; return o; }, '', 0, true],
    ['name of an object', function () { var o = new jsb.QZObject('old'); o.name = {}; return o; }, 'old', 0, true],
    ['name of a number', function () { var o = new jsb.QZObject('old'); o.name = 2.5; return o; }, '2.5', 0, true],
    ['destruct', function () { var o = new jsb.QZObject('gone'); o.destruct(); return o; }, '', 0, true],
];
objectCases.forEach(function (c) {
    var o = c[1]();
    checkEq('QZObject ' + c[0] + ': name', o.name, c[2]);
    checkEq('QZObject ' + c[0] + ': _name', o._name, c[2]);
    checkEq('QZObject ' + c[0] + ': _objFlags', o._objFlags, c[3]);
    checkEq('QZObject ' + c[0] + ': isValid', o.isValid, c[4]);
});
(function () {
    var o = new jsb.QZObject('x');
    o._objFlags = 1;
    checkEq('hideFlags reads the masked bits', (o.hideFlags = 0xFFFFFFFF, o.hideFlags), 0x618);
    var q = new jsb.QZObject('queued');
    checkEq('_destroy queues', q._destroy(), true);
    checkEq('_destroy twice before the pass', q._destroy(), true);
    checkEq('queued object is still valid', q.isValid, true);
    q._destroyImmediate();
    checkEq('destroyed at once while queued', q.isValid, false);
    jsb.QZObject.deferredDestroy();
    checkEq('toString of a plain object', q.toString(), '');
    var r = new jsb.QZObject('later');
    r._destroy();
    jsb.QZObject.deferredDestroy();
    checkEq('destroyed by the pass', r.isValid, false);
    checkEq('_destroy of a queued and destroyed object', r._destroy(), true);
    var t = new jsb.QZObject('now');
    t._destroyImmediate();
    mark('_destroy after destruction');
    checkEq('_destroy after destruction fails', t._destroy(), false);
    mark('_destroyImmediate twice');
    t._destroyImmediate();
    mark('end of QZObject');
})();

// ---- file utilities ------------------------------------------------------------------------------------------
mark('quiet files');
(function () {
    var dir = fu.getWritablePath();
    var path = dir + 'kit-note.txt';
    checkEq('getInstance twice is one object', jsb.FileUtils.getInstance(), fu);
    checkEq('writeStringToFile', fu.writeStringToFile('hello kit', path), true);
    var cases = [
        ['isFileExist', function (p) { return fu.isFileExist(p); }, true, false],
        ['getStringFromFile', function (p) { return fu.getStringFromFile(p); }, 'hello kit', ''],
        ['getDataFromFile length', function (p) { var b = fu.getDataFromFile(p); return b instanceof ArrayBuffer ? b.byteLength : -1; }, 9, 0],
        ['getFileSize', function (p) { return fu.getFileSize(p); }, 9, 0],
        ['getValueMapFromFile keys', function (p) { return Object.keys(fu.getValueMapFromFile(p)).length; }, 0, 0],
        ['getValueVectorFromFile length', function (p) { return fu.getValueVectorFromFile(p).length; }, 0, 0],
    ];
    cases.forEach(function (c) {
        checkEq(c[0] + ' of a present file', c[1](path), c[2]);
        checkEq(c[0] + ' of a missing file', c[1](dir + 'no-such-file.txt'), c[3]);
    });
    // Sparse files the test leaves beside the game: sizes past what 32 bits hold come whole, as numbers.
    checkEq('getFileSize past 2 GiB', fu.getFileSize(fu.fullPathForFilename('sparse-2g.bin')), 2147483651);
    checkEq('getFileSize past 4 GiB', fu.getFileSize(fu.fullPathForFilename('sparse-4g.bin')), 4294967297);
    checkEq('fullPathForFilename of a present file', fu.fullPathForFilename(path), path);
    checkEq('fullPathForFilename of a missing file', fu.fullPathForFilename('no-such-file.txt'), '');
    var bytes = new Uint8Array([1, 2, 3, 250]);
    checkEq('writeDataToFile', fu.writeDataToFile(bytes, dir + 'kit.bin'), true);
    checkEq('bytes read back', JSON.stringify(Array.prototype.slice.call(new Uint8Array(fu.getDataFromFile(dir + 'kit.bin')))), '[1,2,3,250]');
    checkEq('writeValueMapToFile', fu.writeValueMapToFile({ name: 'kit', size: 3, list: [1, 'two'] }, dir + 'kit.plist'), true);
    var map = fu.getValueMapFromFile(dir + 'kit.plist');
    checkEq('value map read back: name', map.name, 'kit');
    checkEq('value map read back: list', JSON.stringify(map.list), '[1,"two"]');
    check('a whole script number is written as a real', /<key>size<\/key>\s*<real>3/.test(fu.getStringFromFile(dir + 'kit.plist')),
          fu.getStringFromFile(dir + 'kit.plist'));
    var plist = '<?xml version="1.0"?><plist version="1.0"><dict><key>a</key><string>b</string></dict></plist>';
    checkEq('getValueMapFromData', fu.getValueMapFromData(plist, plist.length).a, 'b');
    checkEq('getValueMapFromData with a size past the text', fu.getValueMapFromData(plist, 100000).a, 'b');
    checkEq('getValueMapFromData with a negative size', Object.keys(fu.getValueMapFromData(plist, -5)).length, 0);
    checkEq('renameFile by full paths', fu.renameFile(dir + 'kit.bin', dir + 'kit2.bin'), true);
    checkEq('renameFile in a folder', fu.renameFile(dir, 'kit2.bin', 'kit3.bin'), true);
    checkEq('renamed file exists', fu.isFileExist(dir + 'kit3.bin'), true);
    checkEq('getFileExtension', fu.getFileExtension('a/b/C.PNG'), '.png');
    checkEq('getFileDir', fu.getFileDir('a/b/c.png'), 'a/b');
    checkEq('createDirectory', fu.createDirectory(dir + 'kitdir/'), true);
    checkEq('isDirectoryExist', fu.isDirectoryExist(dir + 'kitdir/'), true);
    checkEq('removeDirectory', fu.removeDirectory(dir + 'kitdir/'), true);
    checkEq('removeFile', fu.removeFile(path), true);

    var original = fu.getOriginalSearchPaths();
    fu.setSearchPaths(['first/', 'second/']);
    fu.addSearchPath('last/');
    fu.addSearchPath('front/', true);
    var orig = fu.getOriginalSearchPaths();
    checkEq('addSearchPath appends and puts in front', JSON.stringify(orig), JSON.stringify(['front/', 'first/', 'second/', 'last/']));
    mark('search paths of a number');
    fu.setSearchPaths(5);
    checkEq('setSearchPaths of a number keeps the paths', fu.getOriginalSearchPaths().length, 4);
    mark('quiet search paths');
    fu.setSearchPaths(undefined);
    checkEq('setSearchPaths(undefined) empties the original paths', fu.getOriginalSearchPaths().length, 0);
    checkEq('only the resource root is searched then', JSON.stringify(fu.getSearchPaths()), JSON.stringify([fu.getDefaultResourceRootPath()]));
    fu.setSearchPaths(original);
})();

// ---- windows ---------------------------------------------------------------------------------------------------
mark('quiet windows');
(function () {
    var info = new jsb.ISystemWindowInfo();
    var defaults = [['title', ''], ['x', -1], ['y', -1], ['width', -1], ['height', -1], ['flags', -1], ['externalHandle', undefined]];
    defaults.forEach(function (d) { checkEq('window info default ' + d[0], info[d[0]], d[1]); });
    info.width = 320;
    info.title = 'kit';
    checkEq('window info width written', info.width, 320);

    var manager = jsb.ISystemWindowManager.getInstance();
    check('window manager exists', !!manager);
    if (!manager) return;
    checkEq('window manager is one object', jsb.ISystemWindowManager.getInstance(), manager);
    checkEq('getWindow(0) is null', manager.getWindow(0), null);
    checkEq('processEvent gives nothing back', manager.processEvent(), undefined);
    var main = manager.getWindow(1);
    check('main window wrapped', !!main);
    checkEq('main window id', main && main.getWindowId(), 1);
    checkEq('getWindow twice is one object', manager.getWindow(1), main);
    var size = main.getViewSize();
    checkEq('getViewSize type', size.type, 6);
    var windows = manager.getWindows();
    check('getWindows has window 1', !!windows['1']);
    checkEq('getWindows twice gives the same objects', manager.getWindows()['1'], windows['1']);
    var handle = main.getWindowHandle();
    var withHandle = new jsb.ISystemWindowInfo();
    withHandle.externalHandle = handle;
    checkEq('a known window handle is accepted', withHandle.externalHandle, handle === 0 ? undefined : handle);
    mark('unknown handle refused');
    withHandle.externalHandle = 12345;
    checkEq('unknown handle is refused and the old one kept', withHandle.externalHandle, handle === 0 ? undefined : handle);
})();

// ---- lifetime under __jsb_gc__() ------------------------------------------------------------------------------
mark('quiet lifetime');
(function () {
    var before = jsb.FileUtils.getInstance();
    before.kitTag = 'kept';
    __jsb_gc__();
    checkEq('FileUtils stays the same script object', jsb.FileUtils.getInstance().kitTag, 'kept');
    var a = jsb.Device.getSafeAreaEdge(), b = jsb.Device.getSafeAreaEdge();
    check('getSafeAreaEdge gives distinct Vec4 objects', a !== b && a instanceof jsb.Vec4);
    checkEq('getSafeAreaEdge copy reads', floatsOf(a).length, 4);
    a = b = null;
    for (var i = 0; i < 200; ++i) jsb.Device.getSafeAreaEdge();
    __jsb_gc__();
    var buffer = new jsb.Vec3(7, 8, 9).underlyingData();
    var holderBuffer = new Uint8Array([5, 6, 7, 8]);
    var holder = new jsb.JSBNativeDataHolder(holderBuffer);
    holderBuffer = null;
    for (var j = 0; j < 3; ++j) { __jsb_gc__(); var junk = []; for (var n = 0; n < 1000; ++n) junk.push(new jsb.Vec3(n, n, n)); }
    checkEq('underlyingData buffer outlives its dropped vector', JSON.stringify(Array.prototype.slice.call(new Float32Array(buffer))), '[7,8,9]');
    checkEq('a holder keeps its script buffer', JSON.stringify(bytesOf(new jsb.Color(holder))), '[5,6,7,8]');
    holder.destroy();
    holder.destroy();
    holder = null;
    __jsb_gc__();
    check('a borrowed holder is released without freeing script memory', true);
    var e = new jsb.JSBNativeDataHolder();
    e.destroy(); e.destroy();
    check('an empty holder is destroyed twice', true);
})();

mark('end of lifetime');
var parser = new jsb.PlistParser(1, 2, 3);
checkEq('PlistParser with three arguments: init', parser.init('UTF-8'), true);
// The hand-written file reads and parser members sit on the unit's own prototypes.
['listFilesRecursively', 'readTextFile', 'readDataFile', 'readJsonFile'].forEach(function (name) {
    checkEq('FileUtils.' + name + ' on the unit prototype', Object.getOwnPropertyNames(jsb.FileUtils.prototype).indexOf(name) >= 0, true);
});
check('PlistParser.getInstance gives a PlistParser', jsb.PlistParser.getInstance() instanceof jsb.PlistParser);

finish();
